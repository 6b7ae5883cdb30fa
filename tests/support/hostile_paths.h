#pragma once

// What a hostile or careless user can leave where the program expects one of its files: each
// kind made at a given path, for tables of "every file the program reads" cases.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace mdx::test {

enum class HostilePath {
    Folder,         // a folder in the file's place
    Fifo,           // a FIFO nobody writes to: opening it for reading would wait forever
    LinkToDevZero,  // endless bytes behind a symbolic link
    Unreadable,     // a regular file without read permission (root reads it all the same)
    DanglingLink,   // a symbolic link to nothing
};

inline constexpr HostilePath kHostilePaths[] = {HostilePath::Folder, HostilePath::Fifo,
                                                HostilePath::LinkToDevZero, HostilePath::Unreadable,
                                                HostilePath::DanglingLink};

inline std::string hostileName(HostilePath kind) {
    switch (kind) {
        case HostilePath::Folder:
            return "Folder";
        case HostilePath::Fifo:
            return "Fifo";
        case HostilePath::LinkToDevZero:
            return "LinkToDevZero";
        case HostilePath::Unreadable:
            return "Unreadable";
        case HostilePath::DanglingLink:
            return "DanglingLink";
    }
    return "Unknown";
}

// Whether the kind is hostile for this process: root reads files without read permission.
inline bool hostileForThisProcess(HostilePath kind) {
    return kind != HostilePath::Unreadable || ::geteuid() != 0;
}

// Replaces whatever is at path with the hostile kind; content goes into the unreadable file.
inline void makeHostile(const std::filesystem::path& path, HostilePath kind,
                        std::string_view content = "[Macros]\nmacroNum=0\n") {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (kind) {
        case HostilePath::Folder:
            std::filesystem::create_directory(path);
            break;
        case HostilePath::Fifo:
            ::mkfifo(path.c_str(), 0600);
            break;
        case HostilePath::LinkToDevZero:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case HostilePath::Unreadable:
            writeFile(path, content);
            std::filesystem::permissions(path, std::filesystem::perms::none);
            break;
        case HostilePath::DanglingLink:
            std::filesystem::create_symlink(path.parent_path() / "nothing-here", path);
            break;
    }
}

}  // namespace mdx::test
