#pragma once

// Reading a file the program expects to be a small regular file (its own data files, the
// desktop's settings files, a file named on the command line). Whatever else stands at the path
// (a folder, a FIFO with no writer, a device such as /dev/zero, a link to one) is reported, not
// read: nothing blocks and nothing reads without end.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace mdx {

struct RegularFileRead {
    enum class State { Read, Missing, Folder, NotRegular, Unreadable, TooLarge };
    State state = State::Missing;
    std::string bytes;  // the content when Read
    int error = 0;      // errno when Unreadable
    // The file's status when it was opened and after it was read (when Read): equal ones say
    // that the bytes are those of that version of the file.
    struct stat opened {};
    struct stat closed {};

    bool ok() const { return state == State::Read; }
    // Why the file was not read, in English, to follow the file's name ("is a folder").
    std::string problem() const;
};

enum class FinalLink { Follow, Refuse };

// Reads file when it is a regular file of at most maxBytes. With FinalLink::Refuse a symbolic
// link in the file's own place is NotRegular (links in the folders above it are followed).
RegularFileRead readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                FinalLink link = FinalLink::Follow);

// A limit for the program's INI and macro files: far above any real one, far below memory.
inline constexpr std::size_t kMaxSettingsFileBytes = 16 * 1024 * 1024;

}  // namespace mdx
