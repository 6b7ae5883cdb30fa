#pragma once

// One INI file in memory as a list of lines. Each line keeps its bytes exactly as they are in
// the file, so a write changes only the lines it touches and every other byte (comments,
// padding, LF-only line ends, junk) goes back to disk unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "ini/text_encoding.h"

namespace mdx::ini {

struct Line {
    enum class Kind : std::uint8_t { Other, Section, Key };

    std::string raw;        // the bytes in the file's encoding, line end included
    std::uint32_t eolSize;  // bytes of the line end at the end of raw (0 on a last line)
    Kind kind;
    std::string name;   // the section or key name as spelled in the file, trimmed
    std::string value;  // a key's value, trimmed, quotes not yet removed
};

class Document {
  public:
    // Decodes the whole file, splits the lines (CRLF, LF or CR) and classifies them.
    static Document parse(std::string_view bytes);

    TextEncoding encoding() const { return encoding_; }

    // The stored value of the key (trimmed, quotes kept), or nothing. Names are compared
    // ignoring ASCII case; only the first section of a name and its first key count.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    // The key lines of the section in file order, as (name, stored value) pairs; a name seen
    // before (ignoring case) is left out, as find() never reaches it.
    std::vector<std::pair<std::string_view, std::string_view>> keys(std::string_view section) const;

    // Puts key=value into section; reports whether the file's bytes changed. Fails (leaving the
    // document as it was) when a text cannot be stored in the file's encoding.
    struct Edit {
        Status status;
        bool changed = false;
    };
    Edit set(std::string_view section, std::string_view key, std::string_view value);
    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    std::string bytes() const;
    // Whether bytes() would equal these bytes, without building them.
    bool hasBytes(std::string_view bytes) const;

  private:
    struct Span {
        std::size_t header;  // index of the section's header line
        std::size_t end;     // one past its last line
    };
    std::optional<Span> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const Span& span, std::string_view key) const;
    std::optional<Line> encodeLine(std::string_view text) const;
    void terminate(Line& line) const;

    TextEncoding encoding_ = TextEncoding::Utf8;
    std::vector<Line> lines_;
};

// The value as a reader sees it: one pair of matching quotes removed.
std::string_view unquote(std::string_view value);

// Leading and trailing spaces (only spaces) removed: how name arguments are taken.
std::string_view trimSpaces(std::string_view name);

}  // namespace mdx::ini
