/*
 * Hands out parsed documents and reuses an earlier one when the stamp or the bytes show that the
 * file is the same. While the cache is enabled, load compares stamps first, then reads the file
 * and compares bytes, and parses when neither will do. The mutex is not held during disk access or
 * parsing, so two threads may parse one file at once. Documents are shared as const, so dropping
 * an entry leaves those already handed out intact.
 */
#include "ini/ini_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "ini/regular_file.h"

namespace mdx::ini {
namespace {

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The change time is included because a program can set the modification time back, but not this
// one.
Stamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::int64_t now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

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

// Only regular files are read; a folder in the file's place counts as no file.
DiskRead readFile(const std::filesystem::path& file) {
    // Taken before the read: a time taken after a slow read could make a change look older than it
    // was when the bytes were fetched.
    const std::int64_t start = now();
    RegularFileRead read = readRegularFile(file, kMaxSettingsFileBytes);
    using State = RegularFileRead::State;
    if (read.state == State::Missing || read.state == State::Folder) {
        return DiskRead::failed(FileState::Missing);
    }
    if (read.state != State::Read) {
        return DiskRead::failed(FileState::Unreadable);
    }
    DiskRead disk;
    disk.readStart = start;
    disk.bytes = std::move(read.bytes);
    disk.state = FileState::Read;
    // Differing stamps mean the file changed while it was read; load then keeps no entry for these
    // bytes.
    if (stampOf(read.opened) == stampOf(read.closed)) {
        disk.stamp = stampOf(read.closed);
    }
    return disk;
}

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
        forget(file);
        return parseFile(file);
    }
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
    auto document = known && known->hasBytes(disk.bytes)
                        ? known
                        : std::make_shared<const Document>(Document::parse(disk.bytes));
    if (disk.stamp) {
        // With a tick of 2 s and a read started at 10 s, a file last changed at 7.9 s is settled.
        // One changed at 8.5 s is not, since another write could still get the same times.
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
        // Not settled, since the file has just changed and another program may have replaced it
        // before the stat. The next load compares bytes and, when they are equal, takes this
        // document without parsing.
        remember(file, stampOf(st), std::move(document), false);
    }
}

void ParseCache::remember(const std::filesystem::path& file, const Stamp& stamp,
                          std::shared_ptr<const Document> document, bool settled) {
    std::lock_guard lock(cacheLock_);
    // Makes room only for a new path. The entry used longest ago goes, found by a scan of the
    // whole map, which kMaxFiles keeps short.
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
