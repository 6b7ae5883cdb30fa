/*
 * Converts between UTF-8 and the encodings of INI files, and guesses which one a file uses.
 * Decoding replaces what it cannot read with U+FFFD and carries on, while encoding gives up on the
 * whole text at the first character it cannot store, so that no altered text reaches a file. UTF-8
 * and UTF-16LE are handled by hand on top of nextUtf8() and appendUtf8(); GBK goes through iconv.
 */
#include "ini/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace mdx {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr char32_t kReplacement = 0xFFFD;

// One code point of UTF-8 at the start of bytes, or nothing when the sequence there is not
// valid (overlong forms, surrogates and values above U+10FFFF are invalid).
struct CodePoint {
    char32_t value;
    std::size_t size;
};

// The caller must pass at least one byte, as the lead byte is read without a check.
std::optional<CodePoint> nextUtf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return CodePoint{lead, 1};
    }
    std::size_t size;
    char32_t value;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        // min is the smallest value that needs this length; a smaller result is an overlong form.
        // C0 80 would give 0, below 0x80, and is refused.
        size = 2, value = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3, value = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4, value = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < size) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E4 BD A0 starts as 4, becomes 0x13D and ends as
        // 0x4F60.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return CodePoint{value, size};
}

void appendUtf16Le(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

std::string decodeUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto c = nextUtf8(bytes);
        appendUtf8(out, c ? c->value : kReplacement);
        // After a bad sequence only one byte is skipped, so a good character right behind it
        // survives: C3 41 gives U+FFFD and then "A".
        bytes.remove_prefix(c ? c->size : 1);
    }
    return out;
}

std::string decodeUtf16Le(std::string_view bytes) {
    const auto unitAt = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i]) |
                                     static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        // A high surrogate counts only with a low one after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = U+1F600, and the extra step in i skips the second unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is decoded afresh
        // on the next pass.
        appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    if (i < bytes.size()) {  // an odd last byte
        appendUtf8(out, kReplacement);
    }
    return out;
}

std::optional<std::string> encodeUtf16Le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    while (!utf8.empty()) {
        const auto c = nextUtf8(utf8);
        if (!c) {
            return std::nullopt;
        }
        if (c->value >= 0x10000) {
            // The 20 bits above 0x10000 are split in two halves: U+1F600 leaves 0xF600, giving
            // D83D from the top ten bits and DE00 from the low ten.
            appendUtf16Le(out, 0xD800 + ((c->value - 0x10000) >> 10));
            appendUtf16Le(out, 0xDC00 + ((c->value - 0x10000) & 0x3FF));
        } else {
            appendUtf16Le(out, c->value);
        }
        utf8.remove_prefix(c->size);
    }
    return out;
}

// One iconv conversion; glibc provides GBK. A descriptor is not shared between threads, so
// each conversion opens its own.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts what it can. On a sequence it cannot convert it stops and returns false,
    // leaving input at that sequence.
    bool convert(std::string_view& input, std::string& out) {
        // The cast is there because iconv() takes a non-const pointer, though it does not write to
        // the input.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[1024];
        bool converted = true;
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            // E2BIG only says that the buffer is full. What was converted is already in out, and
            // the next pass goes on from where in now points.
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                converted = false;
                break;
            }
        }
        input = std::string_view(in, inLeft);
        return converted;
    }

  private:
    iconv_t cd_;
};

std::string decodeGbk(std::string_view bytes) {
    if (isAscii(bytes)) {
        return std::string(bytes);
    }
    Converter converter("UTF-8", "GBK");
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    // Without a GBK converter the text is read as UTF-8, which keeps its ASCII part and turns
    // invalid bytes into U+FFFD.
    if (!converter.ok()) {
        return decodeUtf8(bytes);
    }
    // convert() has moved bytes up to the sequence it refused, so dropping one byte there and
    // calling again resumes behind it. The input shrinks each time, so the loop ends; a lone lead
    // byte at the end becomes one U+FFFD.
    while (!converter.convert(bytes, out)) {
        appendUtf8(out, kReplacement);
        bytes.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> encodeGbk(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    if (!isValidUtf8(utf8)) {
        return std::nullopt;
    }
    Converter converter("GBK", "UTF-8");
    std::string out;
    // A character GBK lacks fails the whole text, and the part already in out is discarded.
    if (!converter.ok() || !converter.convert(utf8, out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

// The value is not checked, so callers must replace surrogates beforehand. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The order matters: a UTF-8 BOM is itself valid UTF-8, so it must be looked for before the
// validity test. Empty and pure ASCII input count as Utf8.
TextEncoding detectEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LeBom)) {
        return TextEncoding::Utf16Le;
    }
    if (bytes.starts_with(kUtf8Bom)) {
        return TextEncoding::Utf8Bom;
    }
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

std::string_view byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8Bom:
            return kUtf8Bom;
        case TextEncoding::Utf16Le:
            return kUtf16LeBom;
        default:
            return {};
    }
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<std::uint8_t>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        if (static_cast<std::uint8_t>(bytes[0]) < 0x80) {
            bytes.remove_prefix(1);
            continue;
        }
        const auto c = nextUtf8(bytes);
        if (!c) {
            return false;
        }
        bytes.remove_prefix(c->size);
    }
    return true;
}

// A byte order mark is not removed here; left in bytes, it decodes to U+FEFF at the start of the
// text. encodeText() likewise adds none.
std::string decodeText(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            return decodeUtf16Le(bytes);
        case TextEncoding::Gbk:
            return decodeGbk(bytes);
        default:
            return decodeUtf8(bytes);
    }
}

std::optional<std::string> encodeText(std::string_view utf8, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            return encodeUtf16Le(utf8);
        case TextEncoding::Gbk:
            return encodeGbk(utf8);
        default:
            if (!isValidUtf8(utf8)) {
                return std::nullopt;
            }
            return std::string(utf8);
    }
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Continuation bytes are skipped, so each character counts once, at its lead byte. A lead
        // of F0 or more starts a four-byte character, which needs a surrogate pair.
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::string_view utf16Prefix(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        units += byte >= 0xF0 ? 2 : 1;
        // The cut falls at the lead byte of the first character that does not fit. With maxUnits
        // 2, "a" followed by U+1F600 would need 3 units, so only "a" is returned.
        if (units > maxUnits) {
            return utf8.substr(0, i);
        }
    }
    return utf8;
}

}  // namespace mdx
