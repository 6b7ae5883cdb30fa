#pragma once

// The INI store: every persistent setting is read and written one value at a time through here,
// with the behaviour of the Windows private-profile functions (users bring files written on
// Windows). Paths are absolute. Texts are UTF-8 in the program; each file keeps its own
// encoding (UTF-16LE with BOM, UTF-8 with or without BOM, or GBK).
//
// Reads parse a file once and reuse the result until the file changes on disk. Writes replace
// the file atomically and are serialised, between the threads of this process and between
// processes, by the folder's advisory lock (FolderLock). A caller that reads, changes and writes
// back holds a FolderLock of the file around all of it; the writes inside join that lock.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace mdx::ini {

// GetPrivateProfileString: the value of key in section, or "" when the file, the section or the
// key is missing. bufferSize counts UTF-16 code units including the terminator, so at most
// bufferSize - 1 units are returned; bufferSize 0 or 1 gives "". A character above U+FFFF takes
// two units and is left out whole when only one unit is left (Windows would return half of the
// surrogate pair, which UTF-8 cannot hold).
std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::size_t bufferSize);

// readString, but the value as written: quotes around the whole value are kept, for values
// that are parsed further (a command line whose quotes group words).
std::string readRawString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::size_t bufferSize);

// readString followed by toInt.
int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            std::size_t bufferSize);

class Document;

// The file as it is on disk now, parsed: reads many keys with one look at the disk (a whole
// profile). It keeps this version even when the file changes afterwards. A missing or
// unreadable file gives an empty snapshot.
class Snapshot {
  public:
    std::string readString(std::string_view section, std::string_view key,
                           std::size_t bufferSize) const;
    std::string readRawString(std::string_view section, std::string_view key,
                              std::size_t bufferSize) const;
    int readInt(std::string_view section, std::string_view key, std::size_t bufferSize) const;
    // GetPrivateProfileSection: the keys of the section in file order with their values as
    // readString gives them; a key spelled again further down (in any case) is left out.
    std::vector<std::pair<std::string, std::string>> readSection(std::string_view section) const;

  private:
    friend Snapshot snapshot(const std::filesystem::path& file);
    explicit Snapshot(std::shared_ptr<const Document> document) : document_(std::move(document)) {}
    std::shared_ptr<const Document> document_;
};

Snapshot snapshot(const std::filesystem::path& file);

// The parse cache behind readString, readInt and snapshot; on by default, thread-safe. A file is
// parsed once and reused while its size, times (nanoseconds) and inode are unchanged. File times
// advance in ticks (up to 2 s on FAT), so for 2 s after a change each read also reads the bytes
// and compares them with the parsed version (no parse when equal).
// Switched off, every read opens and parses the file again: the baseline of re-parsing per key
// for benchmarks. To measure the steady state, let a freshly written file age 2 s first.
void setParseCacheEnabled(bool enabled);

// _wtoi: leading blanks, one optional sign, decimal digits up to the first other character;
// no digits give 0; overflow clamps to INT_MAX / INT_MIN.
int toInt(std::string_view text);

struct Write {
    std::string section;
    std::string key;
    std::string value;
};

// WritePrivateProfileString of one value. Refuses line breaks (CR, LF) in any of the texts and
// characters the file's encoding cannot hold; a missing folder, a read-only file or folder and a
// folder in the file's place are errors that leave the old file as it was. Every error names the
// file, so callers pass it on without a prefix of their own.
Status writeString(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value);

// Several writes as one atomic replacement; the bytes equal those of the single writes in order.
// Nothing is written when any of them is refused.
Status writeStrings(const std::filesystem::path& file, std::span<const Write> writes);

// Remove the first matching key line, or the first section of that name with all its lines up
// to the next section. Removing what does not exist changes nothing.
Status deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
Status deleteSection(const std::filesystem::path& file, std::string_view section);

}  // namespace mdx::ini
