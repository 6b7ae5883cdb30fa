#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/ini_document.h"

namespace mdx::ini {
namespace {

// What identifies one version of a file on disk.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds

    explicit Stamp(const struct stat& st)
        : device(st.st_dev),
          inode(st.st_ino),
          size(st.st_size),
          modified(nanoseconds(st.st_mtim)),
          changed(nanoseconds(st.st_ctim)) {}
    bool operator==(const Stamp&) const = default;

    static std::int64_t nanoseconds(const timespec& t) {
        return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
    }
};

// File times come from a clock that advances in ticks (2 s on FAT), so two writes in one tick
// can leave size, times and inode alike. A stamp only identifies the content once its times
// are older than the coarsest tick at the moment the content was read; until then the bytes
// are read and compared (no parse) on every use.
constexpr std::int64_t kTimestampTick = 2'000'000'000;

std::int64_t now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return Stamp::nanoseconds(t);
}

enum class FileState { Read, Missing, Unreadable };

struct Snapshot {
    FileState state = FileState::Missing;
    std::string bytes;
    std::optional<Stamp> stamp;  // set when the bytes are those of this stamp
    bool settled = false;        // the stamp alone identifies the bytes from now on

    static Snapshot failed(FileState state) {
        Snapshot snapshot;
        snapshot.state = state;
        return snapshot;
    }
};

// Only regular files are read (O_NONBLOCK: a FIFO in the file's place must not hang us).
Snapshot readFile(const std::filesystem::path& file) {
    const std::int64_t start = now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Snapshot::failed(errno == ENOENT || errno == ENOTDIR ? FileState::Missing
                                                                    : FileState::Unreadable);
    }
    Snapshot snapshot;
    struct stat before {};
    struct stat after {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        ::close(fd);
        return Snapshot::failed(S_ISDIR(before.st_mode) ? FileState::Missing
                                                        : FileState::Unreadable);
    }
    snapshot.bytes.resize(static_cast<std::size_t>(before.st_size));
    std::size_t size = 0;
    for (;;) {
        if (size == snapshot.bytes.size()) {
            snapshot.bytes.resize(size + 4096);  // the file grew while we read
        }
        const ssize_t got = ::read(fd, snapshot.bytes.data() + size, snapshot.bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return Snapshot::failed(FileState::Unreadable);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    snapshot.bytes.resize(size);
    snapshot.state = FileState::Read;
    if (::fstat(fd, &after) == 0 && Stamp(before) == Stamp(after)) {
        snapshot.stamp = Stamp(after);
        snapshot.settled =
            std::max(snapshot.stamp->modified, snapshot.stamp->changed) < start - kTimestampTick;
    }
    ::close(fd);
    return snapshot;
}

struct Parsed {
    FileState state;
    std::shared_ptr<const Document> document;
};

std::shared_ptr<const Document> emptyDocument() {
    static const auto empty = std::make_shared<const Document>(Document::parse({}));
    return empty;
}

Parsed parseFile(const std::filesystem::path& file) {
    Snapshot snapshot = readFile(file);
    if (snapshot.state != FileState::Read) {
        return {snapshot.state, emptyDocument()};
    }
    return {FileState::Read, std::make_shared<const Document>(Document::parse(snapshot.bytes))};
}

// The parsed files of this process, by path, each with the stamp it was read under.
class ParseCache {
  public:
    Parsed load(const std::filesystem::path& file) {
        if (!enabled.load(std::memory_order_relaxed)) {
            return parseFile(file);
        }
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            forget(file);
            return parseFile(file);
        }
        std::shared_ptr<const Document> known;
        {
            std::lock_guard lock(cacheLock_);
            const auto entry = entries_.find(file.native());
            if (entry != entries_.end()) {
                entry->second.lastUse = ++useCount_;
                if (entry->second.settled && entry->second.stamp == Stamp(st)) {
                    return {FileState::Read, entry->second.document};
                }
                known = entry->second.document;
            }
        }
        Snapshot snapshot = readFile(file);
        if (snapshot.state != FileState::Read) {
            forget(file);
            return {snapshot.state, emptyDocument()};
        }
        auto document = known && known->hasBytes(snapshot.bytes)
                            ? known
                            : std::make_shared<const Document>(Document::parse(snapshot.bytes));
        if (snapshot.stamp) {
            remember(file, *snapshot.stamp, document, snapshot.settled);
        }
        return {FileState::Read, document};
    }

    // A document this process has just written; it is checked against the disk on next use.
    void wrote(const std::filesystem::path& file, std::shared_ptr<const Document> document) {
        struct stat st {};
        if (enabled.load(std::memory_order_relaxed) && ::stat(file.c_str(), &st) == 0) {
            remember(file, Stamp(st), std::move(document), false);
        }
    }

    std::atomic<bool> enabled{true};

  private:
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const Document> document;
        bool settled;
        std::uint64_t lastUse;
    };
    static constexpr std::size_t kMaxFiles = 16;

    void remember(const std::filesystem::path& file, const Stamp& stamp,
                  std::shared_ptr<const Document> document, bool settled) {
        std::lock_guard lock(cacheLock_);
        if (entries_.size() >= kMaxFiles && !entries_.contains(file.native())) {
            entries_.erase(std::min_element(
                entries_.begin(), entries_.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
        }
        entries_.insert_or_assign(file.native(),
                                  Entry{stamp, std::move(document), settled, ++useCount_});
    }

    void forget(const std::filesystem::path& file) {
        std::lock_guard lock(cacheLock_);
        entries_.erase(file.native());
    }

    std::mutex cacheLock_;  // guards entries_ and useCount_
    std::map<std::string, Entry> entries_;
    std::uint64_t useCount_ = 0;
};

ParseCache& parseCache() {
    static ParseCache cache;
    return cache;
}

// Serialises the writers of this process; FolderLock serialises them with other processes.
std::mutex writeLock;

// Reads the file, applies edit to it and replaces the file when a byte changed. edit returns
// whether it changed something, or an error that cancels the whole write.
using EditFunction = std::function<Status(Document&, bool& changed)>;

Status editFile(const std::filesystem::path& file, const EditFunction& edit) {
    std::lock_guard guard(writeLock);
    FolderLock folderLock(file);
    if (!folderLock.status()) {
        return folderLock.status();
    }
    const Parsed parsed = parseCache().load(file);
    if (parsed.state == FileState::Unreadable) {
        return Status::error("cannot read " + file.string());
    }
    auto document = std::make_shared<Document>(*parsed.document);
    bool changed = false;
    if (Status status = edit(*document, changed); !status) {
        return status;
    }
    if (!changed) {
        return {};
    }
    Status status = replaceFile(file, document->bytes());
    if (status) {
        parseCache().wrote(file, std::move(document));
    }
    return status;
}

}  // namespace

std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::size_t bufferSize) {
    if (bufferSize <= 1) {
        return {};
    }
    const Parsed parsed = parseCache().load(file);
    const auto value = parsed.document->find(section, key);
    return value ? std::string(utf16Prefix(unquote(*value), bufferSize - 1)) : std::string();
}

int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            std::size_t bufferSize) {
    return toInt(readString(file, section, key, bufferSize));
}

void setParseCacheEnabled(bool enabled) {
    parseCache().enabled.store(enabled);
}

int toInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    // Accumulated as a negative number: INT_MIN has no positive counterpart.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 - (text[i] - '0');
        if (value < INT_MIN) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    if (negative) {
        return static_cast<int>(value);
    }
    return value < -INT_MAX ? INT_MAX : static_cast<int>(-value);
}

Status writeString(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
    const Write write{std::string(section), std::string(key), std::string(value)};
    return writeStrings(file, std::span(&write, 1));
}

Status writeStrings(const std::filesystem::path& file, std::span<const Write> writes) {
    return editFile(file, [&](Document& document, bool& changed) {
        for (const Write& write : writes) {
            const auto edit = document.set(write.section, write.key, write.value);
            if (!edit.status) {
                return edit.status;
            }
            changed = changed || edit.changed;
        }
        return Status();
    });
}

Status deleteKey(const std::filesystem::path& file, std::string_view section,
                 std::string_view key) {
    return editFile(file, [&](Document& document, bool& changed) {
        changed = document.eraseKey(section, key);
        return Status();
    });
}

Status deleteSection(const std::filesystem::path& file, std::string_view section) {
    return editFile(file, [&](Document& document, bool& changed) {
        changed = document.eraseSection(section);
        return Status();
    });
}

}  // namespace mdx::ini
