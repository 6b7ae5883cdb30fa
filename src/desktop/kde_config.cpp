#include "desktop/kde_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ini/atomic_file.h"
#include "ini/regular_file.h"

namespace mdx {

namespace {

// One of KDE's files as read: its lines, none when it is missing.
struct KdeFile {
    std::vector<std::string> lines;
    std::filesystem::path target;  // where a write goes: the file, or a link's target
};

// The user whose files these are: a process run as root for its own session owns the config
// folder; any other user is the real user.
uid_t sessionOwner(const std::filesystem::path& file) {
    if (::geteuid() != 0) {
        return ::getuid();
    }
    struct stat folder {};
    const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
    return ::stat(parent.c_str(), &folder) == 0 ? folder.st_uid : 0;
}

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

// Fails, saying why (without the file's name), when a final symbolic link is not followed: it
// must lead to a regular file of the session's user; target is then the file it leads to.
Status checkLink(const std::filesystem::path& file, struct stat& target) {
    if (::stat(file.c_str(), &target) != 0) {
        return Status::error(errno == ENOENT
                                 ? std::string("is a symbolic link to nothing")
                                 : std::string("cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISREG(target.st_mode)) {
        return Status::error("is a symbolic link to something other than a regular file");
    }
    if (target.st_uid != sessionOwner(file)) {
        return Status::error("is a symbolic link to a file of another user");
    }
    return {};
}

Result<KdeFile> load(const std::filesystem::path& file) {
    KdeFile loaded{{}, file};
    const auto fail = [&](const std::string& why) {
        return Result<KdeFile>::failure(file.string() + " " + why);
    };
    struct stat link {};
    struct stat linked {};
    const bool isLink = ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink) {
        if (const Status followed = checkLink(file, linked); !followed) {
            return fail(followed.message());
        }
        loaded.target = writeTarget(file);
    }
    // The target is read without following links, so it is the file that was checked.
    const RegularFileRead read =
        readRegularFile(loaded.target, kMaxSettingsFileBytes, FinalLink::Refuse);
    if (read.state == RegularFileRead::State::Missing && !isLink) {
        return loaded;
    }
    if (!read.ok()) {
        return fail(read.problem());
    }
    if (isLink && (read.opened.st_dev != linked.st_dev || read.opened.st_ino != linked.st_ino)) {
        return fail("changed while it was read");
    }
    loaded.lines = splitLines(read.bytes);
    return loaded;
}

std::string headerOf(const KdeGroup& group) {
    std::string header;
    for (const std::string& name : group) {
        header += '[' + name + ']';
    }
    return header;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The key of a "key=value" line, trimmed; empty for other lines.
std::string_view keyOf(std::string_view line) {
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equals));
}

bool isHeader(std::string_view line) {
    return trimmed(line).starts_with('[');
}

// The index of the group's header line, or lines.size(). Names match exactly, as KDE has them.
std::size_t findGroup(const std::vector<std::string>& lines, const std::string& header) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]) == header) {
            return i;
        }
    }
    return lines.size();
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

void setEntry(std::vector<std::string>& lines, const std::string& header, std::string_view key,
              std::string entry) {
    const std::size_t at = findGroup(lines, header);
    if (at == lines.size()) {
        if (!lines.empty() && !trimmed(lines.back()).empty()) {
            lines.emplace_back();
        }
        lines.push_back(header);
        lines.push_back(std::move(entry));
        return;
    }
    std::size_t insertAt = at + 1;
    for (std::size_t i = at + 1; i < lines.size() && !isHeader(lines[i]); ++i) {
        if (keyOf(lines[i]) == key) {
            lines[i] = std::move(entry);
            return;
        }
        if (!trimmed(lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

}  // namespace

Status checkKdeConfig(const std::filesystem::path& file) {
    return load(file).status();
}

Result<std::optional<std::string>> readKdeConfig(const std::filesystem::path& file,
                                                 const KdeGroup& group, std::string_view key) {
    const Result<KdeFile> loaded = load(file);
    if (!loaded) {
        return loaded.status();
    }
    const std::vector<std::string>& lines = loaded->lines;
    for (std::size_t i = findGroup(lines, headerOf(group)) + 1;
         i < lines.size() && !isHeader(lines[i]); ++i) {
        if (keyOf(lines[i]) == key) {
            const std::string_view line = lines[i];
            return std::optional<std::string>(trimmed(line.substr(line.find('=') + 1)));
        }
    }
    return std::optional<std::string>();
}

Status writeKdeConfig(const std::filesystem::path& file, const KdeGroup& group,
                      std::string_view key, std::string_view value) {
    const std::string header = headerOf(group);
    if (hasLineBreak(header) || hasLineBreak(key) || hasLineBreak(value)) {
        return Status::error("a KDE setting cannot hold a line break");
    }
    // Checked before the lock too: the lock is taken in the folder a link leads to.
    if (Status usable = checkKdeConfig(file); !usable) {
        return usable;
    }
    const FolderLock lock(file);
    if (!lock.status()) {
        return lock.status();
    }
    Result<KdeFile> loaded = load(file);
    if (!loaded) {
        return loaded.status();
    }
    setEntry(loaded->lines, header, key, std::string(key) + '=' + std::string(value));
    std::string bytes;
    for (const std::string& line : loaded->lines) {
        bytes += line + '\n';
    }
    return replaceFile(loaded->target, bytes);
}

}  // namespace mdx
