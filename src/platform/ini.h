#pragma once

// The INI store: every persistent setting is read and written one value at a time through here,
// with the behaviour of the Windows private-profile functions (users bring files written on
// Windows). Paths are absolute. Texts are UTF-8 in the program; each file keeps its own
// encoding (UTF-16LE with BOM, UTF-8 with or without BOM, or GBK).
//
// Reads parse a file once and reuse the result until the file changes on disk. Writes replace
// the file atomically and are serialised between the threads of this process and, with an
// advisory lock, between processes.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace mdx::ini {

// GetPrivateProfileString: the value of key in section, or "" when the file, the section or the
// key is missing. bufferSize counts UTF-16 code units including the terminator, so at most
// bufferSize - 1 units are returned; bufferSize 0 or 1 gives "". A character above U+FFFF takes
// two units and is left out whole when only one unit is left (Windows would return half of the
// surrogate pair, which UTF-8 cannot hold).
std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::size_t bufferSize);

// readString followed by toInt.
int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            std::size_t bufferSize);

// The parse cache behind readString, on by default. A file is parsed once and reused while its
// size, times (nanoseconds) and inode are unchanged; for two seconds after a change the bytes
// are also compared, since file times advance in ticks. Switched off, every read opens and
// parses the file again: benchmarks use that as the baseline of re-parsing per key.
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
// folder in the file's place are errors that leave the old file as it was.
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
