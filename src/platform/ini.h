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
// bufferSize - 1 units are returned (never a split surrogate pair).
std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::size_t bufferSize);

// readString followed by toInt.
int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            std::size_t bufferSize);

// _wtoi: leading blanks, one optional sign, decimal digits up to the first other character;
// no digits give 0; overflow clamps to INT_MAX / INT_MIN.
int toInt(std::string_view text);

struct Write {
    std::string section;
    std::string key;
    std::string value;
};

// WritePrivateProfileString of one value. Refuses values with CR or LF and characters the
// file's encoding cannot hold; a missing folder is an error.
Status writeString(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value);

// Several writes as one atomic replacement; the bytes equal those of the single writes in order.
// Nothing is written when any of them is refused.
Status writeStrings(const std::filesystem::path& file, std::span<const Write> writes);

Status deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
Status deleteSection(const std::filesystem::path& file, std::string_view section);

}  // namespace mdx::ini
