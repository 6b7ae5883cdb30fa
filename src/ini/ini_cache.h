#pragma once

// The parsed INI files of the process, so that reading many keys parses each file once.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ini/ini_document.h"

namespace mdx::ini {

enum class FileState { Read, Missing, Unreadable };

struct Parsed {
    FileState state;
    std::shared_ptr<const Document> document;  // empty when the file is missing or unreadable
};

// The file parsed now, bypassing every cache.
Parsed parseFile(const std::filesystem::path& file);

// What identifies one version of a file on disk.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds
    bool operator==(const Stamp&) const = default;
};

// Parsed files by path, each with the stamp it was read under; thread-safe. A file is parsed
// again only when its bytes changed.
//
// File times come from a clock that advances in ticks (2 s on FAT, a few milliseconds
// elsewhere), so two writes within one tick can leave size, times and inode alike. A stamp
// identifies the content only once the file's times were older than one tick when the content
// was read; until then every use reads the bytes again and compares them (without parsing).
class ParseCache {
  public:
    explicit ParseCache(std::chrono::nanoseconds timestampTick = std::chrono::seconds(2))
        : timestampTick_(timestampTick) {}

    Parsed load(const std::filesystem::path& file);
    // A document this process has just written to file.
    void wrote(const std::filesystem::path& file, std::shared_ptr<const Document> document);

    std::atomic<bool> enabled{true};

  private:
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const Document> document;
        bool settled;  // the stamp alone identifies the bytes
        std::uint64_t lastUse;
    };
    static constexpr std::size_t kMaxFiles = 16;

    void remember(const std::filesystem::path& file, const Stamp& stamp,
                  std::shared_ptr<const Document> document, bool settled);
    void forget(const std::filesystem::path& file);

    const std::chrono::nanoseconds timestampTick_;
    std::mutex cacheLock_;  // guards entries_ and useCount_
    std::map<std::string, Entry> entries_;
    std::uint64_t useCount_ = 0;
};

}  // namespace mdx::ini
