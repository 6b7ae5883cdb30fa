/*
 * Loads INI files as shared parsed documents and reuses a parse while the file on disk is
 * unchanged. ParseCache::load compares the file's current stamp with the remembered one; a settled
 * match returns at once, anything else reads the bytes again and parses them only if they differ.
 * The lock covers the entry table but not file reads or parsing, so a slow disk does not hold up
 * other threads' lookups.
 */
#include "platform/ini_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

namespace mdx::ini {
namespace {

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

Stamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::int64_t now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// One read of a file; without a stamp the bytes are still usable but cannot be cached.
struct DiskRead {
    FileState state = FileState::Missing;
    std::string bytes;
    std::optional<Stamp> stamp;  // set when the bytes are those of this stamp
    std::int64_t readStart = 0;

    static DiskRead failed(FileState state) {
        DiskRead disk;
        disk.state = state;
        return disk;
    }
};

// Only regular files are read (O_NONBLOCK: a FIFO in the file's place must not hang us).
DiskRead readFile(const std::filesystem::path& file) {
    // Taken before the open, so a write during the read counts as recent when load decides whether
    // the stamp is settled.
    const std::int64_t start = now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return DiskRead::failed(errno == ENOENT || errno == ENOTDIR ? FileState::Missing
                                                                    : FileState::Unreadable);
    }
    struct stat before {};
    struct stat after {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        ::close(fd);
        // A folder counts as Missing, other non-regular files as Unreadable. If fstat failed,
        // before is still zeroed, which also gives Unreadable.
        return DiskRead::failed(S_ISDIR(before.st_mode) ? FileState::Missing
                                                        : FileState::Unreadable);
    }
    DiskRead disk;
    disk.readStart = start;
    disk.bytes.resize(static_cast<std::size_t>(before.st_size));
    std::size_t size = 0;
    for (;;) {
        // A full buffer also needs room to detect the end, since a read of 0 bytes returns 0 like
        // end of file. A 100-byte file fills 100, grows to 4196, reads 0 and is cut back to 100.
        if (size == disk.bytes.size()) {
            disk.bytes.resize(size + 4096);  // the file grew while we read
        }
        const ssize_t got = ::read(fd, disk.bytes.data() + size, disk.bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return DiskRead::failed(FileState::Unreadable);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    disk.bytes.resize(size);
    disk.state = FileState::Read;
    // Equal stamps around the read tie the bytes to one version of the file; a change in between
    // leaves the stamp unset.
    if (::fstat(fd, &after) == 0 && stampOf(before) == stampOf(after)) {
        disk.stamp = stampOf(after);
    }
    ::close(fd);
    return disk;
}

// One shared instance, so callers get a document to search even when the read failed.
std::shared_ptr<const Document> emptyDocument() {
    static const auto empty = std::make_shared<const Document>(Document::parse({}));
    return empty;
}

}  // namespace

Parsed parseFile(const std::filesystem::path& file) {
    DiskRead disk = readFile(file);
    if (disk.state != FileState::Read) {
        return {disk.state, emptyDocument()};
    }
    return {FileState::Read, std::make_shared<const Document>(Document::parse(disk.bytes))};
}

Parsed ParseCache::load(const std::filesystem::path& file) {
    if (!enabled.load(std::memory_order_relaxed)) {
        return parseFile(file);
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Drops the stale entry; parseFile then finds out whether the path is missing or
        // unreadable.
        forget(file);
        return parseFile(file);
    }
    // Holds its own reference, so the document survives if another thread evicts the entry after
    // the lock is released.
    std::shared_ptr<const Document> known;
    {
        std::lock_guard lock(cacheLock_);
        const auto entry = entries_.find(file.native());
        if (entry != entries_.end()) {
            entry->second.lastUse = ++useCount_;
            if (entry->second.settled && entry->second.stamp == stampOf(st)) {
                return {FileState::Read, entry->second.document};
            }
            known = entry->second.document;
        }
    }
    DiskRead disk = readFile(file);
    if (disk.state != FileState::Read) {
        forget(file);
        return {disk.state, emptyDocument()};
    }
    // Unchanged bytes keep the old document and save the parse, for instance when the file was
    // only touched.
    auto document = known && known->hasBytes(disk.bytes)
                        ? known
                        : std::make_shared<const Document>(Document::parse(disk.bytes));
    if (disk.stamp) {
        // The later of both times must be more than a tick older than the read. With a tick of 2
        // s, a change 3 s before it is settled, one 1 s before is not and the next load compares
        // bytes again.
        const bool settled = std::max(disk.stamp->modified, disk.stamp->changed) <
                             disk.readStart - timestampTick_.count();
        remember(file, *disk.stamp, document, settled);
    } else {
        forget(file);
    }
    return {FileState::Read, document};
}

void ParseCache::wrote(const std::filesystem::path& file,
                       std::shared_ptr<const Document> document) {
    struct stat st {};
    if (enabled.load(std::memory_order_relaxed) && ::stat(file.c_str(), &st) == 0) {
        // Stored unsettled, so the next load reads the file and keeps this document only if the
        // bytes match.
        remember(file, stampOf(st), std::move(document), false);
    }
}

void ParseCache::remember(const std::filesystem::path& file, const Stamp& stamp,
                          std::shared_ptr<const Document> document, bool settled) {
    std::lock_guard lock(cacheLock_);
    // Replacing a known path does not grow the map, so only a new path evicts the entry with the
    // lowest lastUse.
    if (entries_.size() >= kMaxFiles && !entries_.contains(file.native())) {
        entries_.erase(std::min_element(
            entries_.begin(), entries_.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
    }
    entries_.insert_or_assign(file.native(),
                              Entry{stamp, std::move(document), settled, ++useCount_});
}

void ParseCache::forget(const std::filesystem::path& file) {
    std::lock_guard lock(cacheLock_);
    entries_.erase(file.native());
}

}  // namespace mdx::ini
