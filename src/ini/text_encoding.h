#pragma once

// The encodings of the INI files users bring from Windows, and the conversions between them
// and the UTF-8 text the program works with.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mdx {

enum class TextEncoding {
    Utf8,     // no BOM; also every new file
    Utf8Bom,  // starts with EF BB BF
    Utf16Le,  // starts with FF FE
    Gbk,      // not valid UTF-8: a file from a Chinese Windows (code page 936)
};

// FF FE: UTF-16LE; EF BB BF: UTF-8 with BOM; valid UTF-8: UTF-8; anything else: GBK.
TextEncoding detectEncoding(std::string_view bytes);

std::string_view byteOrderMark(TextEncoding encoding);

// Bytes of one code unit: 2 for UTF-16LE, 1 otherwise.
inline std::size_t codeUnitSize(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16Le ? 2 : 1;
}

bool isAscii(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// Bytes of the encoding -> UTF-8. Undecodable sequences become U+FFFD, so the result is always
// valid UTF-8.
std::string decodeText(std::string_view bytes, TextEncoding encoding);

// UTF-8 -> bytes of the encoding; nothing when the text is not valid UTF-8 or holds a character
// the encoding cannot represent.
std::optional<std::string> encodeText(std::string_view utf8, TextEncoding encoding);

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t c);

// The number of UTF-16 code units of a valid UTF-8 text (characters above U+FFFF count 2).
std::size_t utf16Length(std::string_view utf8);

// The longest prefix of a valid UTF-8 text that takes at most maxUnits UTF-16 code units,
// never ending inside a surrogate pair.
std::string_view utf16Prefix(std::string_view utf8, std::size_t maxUnits);

}  // namespace mdx
