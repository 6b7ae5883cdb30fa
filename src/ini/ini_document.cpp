/*
 * Keeps an INI file as a list of lines, each with its raw bytes beside the kind, name and value
 * read from it. parse splits and classifies the bytes, look-ups use the classified fields, and
 * bytes joins the raw parts again, so lines that were not edited come back byte for byte. Look-ups
 * and edits of single keys share findSection and findKey and so agree on the first match. The
 * indexes and views these give are valid only until the next edit.
 */
#include "ini/ini_document.h"

#include <algorithm>
#include <unordered_set>

#include "ini/file_counters.h"

namespace mdx::ini {
namespace {

// The blanks trimmed around lines, names and values; 0x1A is the old end-of-file mark.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Folds ASCII letters only: Key equals KEY, but accented letters still differ by case. The size
// test comes first because std::equal reads as many characters of b as a has.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// Fills kind, name and value of a line from its decoded text.
void classify(Line& line, std::string_view text) {
    text = trimBlanks(text);
    line.kind = Line::Kind::Other;
    if (text.empty() || text.front() == ';') {
        return;
    }
    if (text.front() == '[') {
        // Without a closing bracket, find gives npos and the rest of the line is the name: "[
        // Main" and "[ Main ] x" both give Main.
        const std::string_view inside = text.substr(1);
        line.kind = Line::Kind::Section;
        line.name = trimBlanks(inside.substr(0, inside.find(']')));
        return;
    }
    // The first equals sign splits the line: "a = b=c" gives the name a and the value b=c. A line
    // that starts with the sign is a key with an empty name.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    line.kind = Line::Kind::Key;
    line.name = trimBlanks(text.substr(0, equals));
    line.value = trimBlanks(text.substr(equals + 1));
}

// The line break at unit i of the file, as CR, LF or CRLF; its size in bytes, or 0 when the
// unit there is not a line break.
std::size_t lineBreakAt(std::string_view bytes, std::size_t i, std::size_t unit) {
    // In UTF-16LE the high byte must be 0: the bytes 0A 01 are U+010A, not a line feed. The bound
    // keeps a lone last byte from being read as a unit.
    const auto unitIs = [&](std::size_t at, char c) {
        return at + unit <= bytes.size() && bytes[at] == c && (unit == 1 || bytes[at + 1] == 0);
    };
    if (unitIs(i, '\r')) {
        return unitIs(i + unit, '\n') ? 2 * unit : unit;
    }
    return unitIs(i, '\n') ? unit : 0;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

}  // namespace

std::string_view unquote(std::string_view value) {
    // The size test leaves a value of one quote character alone, since that character is both
    // front and back.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string_view trimSpaces(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

Document Document::parse(std::string_view bytes) {
    fileCounters().iniParses.fetch_add(1, std::memory_order_relaxed);
    Document document;
    document.encoding_ = detectEncoding(bytes);
    bytes.remove_prefix(byteOrderMark(document.encoding_).size());
    const std::size_t unit = codeUnitSize(document.encoding_);
    std::size_t start = 0;
    while (start < bytes.size()) {
        // With one-byte units the search jumps straight to the break; this holds for GBK too,
        // whose second bytes start at 0x40. With two-byte units the loop below steps from start,
        // which stays aligned because the mark and all earlier lines are whole units.
        std::size_t end =
            unit == 1 ? std::min(bytes.find_first_of("\r\n", start), bytes.size()) : start;
        std::size_t eol = 0;
        while (end < bytes.size() && (eol = lineBreakAt(bytes, end, unit)) == 0) {
            end += std::min(unit, bytes.size() - end);
        }
        const std::string_view content = bytes.substr(start, end - start);
        Line line{std::string(bytes.substr(start, end - start + eol)),
                  static_cast<std::uint32_t>(eol),
                  Line::Kind::Other,
                  {},
                  {}};
        // Detection has checked a UTF-8 file; ASCII reads the same in every 8-bit encoding.
        if (document.encoding_ == TextEncoding::Utf8 || (unit == 1 && isAscii(content))) {
            classify(line, content);
        } else {
            // Decoding comes first because the second byte of a GBK character can equal a bracket,
            // and UTF-16 puts a zero byte into each ASCII character. The raw part keeps the
            // original bytes.
            classify(line, decodeText(content, document.encoding_));
        }
        document.lines_.push_back(std::move(line));
        start = end + eol;
    }
    return document;
}

std::optional<Document::Span> Document::findSection(std::string_view section) const {
    section = trimSpaces(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section && equalsIgnoringCase(lines_[i].name, section)) {
            // For the lines [A], x=1, a blank one and [B], the span of A is {0, 3}: end is one
            // past the last line, here the index of [B]. Keys above the first header belong to no
            // section and are not found.
            std::size_t end = i + 1;
            while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) {
                ++end;
            }
            return Span{i, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Document::findKey(const Span& span, std::string_view key) const {
    key = trimSpaces(key);
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (lines_[i].kind == Line::Kind::Key && equalsIgnoringCase(lines_[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> Document::find(std::string_view section,
                                               std::string_view key) const {
    const auto span = findSection(section);
    if (!span) {
        return std::nullopt;
    }
    const auto line = findKey(*span, key);
    if (!line) {
        return std::nullopt;
    }
    return std::string_view(lines_[*line].value);
}

std::vector<std::pair<std::string_view, std::string_view>> Document::keys(
    std::string_view section) const {
    std::vector<std::pair<std::string_view, std::string_view>> found;
    const auto span = findSection(section);
    if (!span) {
        return found;
    }
    std::unordered_set<std::string> seen;  // names in ASCII lower case
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (lines_[i].kind != Line::Kind::Key) {
            continue;
        }
        std::string lower = lines_[i].name;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        // insert reports false for a name seen before, so the first spelling and value win, as in
        // findKey.
        if (seen.insert(std::move(lower)).second) {
            found.emplace_back(lines_[i].name, lines_[i].value);
        }
    }
    return found;
}

// A new line of text ending in CRLF, in the file's encoding.
std::optional<Line> Document::encodeLine(std::string_view text) const {
    auto raw = encodeText(std::string(text) + "\r\n", encoding_);
    if (!raw) {
        return std::nullopt;
    }
    Line line{std::move(*raw),
              static_cast<std::uint32_t>(2 * codeUnitSize(encoding_)),
              Line::Kind::Other,
              {},
              {}};
    classify(line, text);
    return line;
}

// Gives a last line without line end a CRLF, so that a line can follow it.
void Document::terminate(Line& line) const {
    if (line.eolSize != 0) {
        return;
    }
    // Rounds up to whole units before the break is added, or the CRLF would be misaligned: in
    // UTF-16, 7 bytes become 8, then 12.
    const std::size_t unit = codeUnitSize(encoding_);
    // An odd last byte of a UTF-16 file becomes a unit U+FFxx: never a line break or surrogate.
    line.raw.resize((line.raw.size() + unit - 1) / unit * unit, '\xFF');
    line.raw += *encodeText("\r\n", encoding_);
    line.eolSize = static_cast<std::uint32_t>(2 * unit);
}

Document::Edit Document::set(std::string_view section, std::string_view key,
                             std::string_view value) {
    section = trimSpaces(section);
    key = trimSpaces(key);
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        return {Status::error("a line break cannot be stored in an INI file"), false};
    }
    const Status unencodable = Status::error("the file's encoding cannot hold a character of \"" +
                                             std::string(key) + "\"");
    const auto span = findSection(section);
    if (span) {
        if (const auto existing = findKey(*span, key)) {
            Line& old = lines_[*existing];
            // An equal value leaves the line alone, with its own spacing. Quotes count here: "1"
            // in quotes differs from a bare 1.
            if (old.value == value) {
                return {};
            }
            // The name keeps the file's spelling, but blanks around the equals sign go: "Key = 1"
            // set to 2 becomes "Key=2".
            auto line = encodeLine(old.name + "=" + std::string(value));
            if (!line) {
                return {unencodable, false};
            }
            // Swaps the new CRLF for the old line's own end: LF stays LF, and a last line without
            // an end stays without.
            line->raw.resize(line->raw.size() - line->eolSize);
            line->raw.append(old.raw, old.raw.size() - old.eolSize);
            line->eolSize = old.eolSize;
            old = std::move(*line);
            return {{}, true};
        }
    }
    // New lines are encoded before lines_ is touched, here and for the header below, so a refused
    // write leaves the document unchanged.
    auto keyLine = encodeLine(std::string(key) + "=" + std::string(value));
    if (!keyLine) {
        return {unencodable, false};
    }
    if (span) {
        // The new key goes below the last key, or below the header when there is none, so blank
        // lines and comments after it stay at the section's end. With [A], x=1, a blank line and
        // [B], it is inserted at index 2.
        std::size_t after = span->header;
        for (std::size_t i = span->header + 1; i < span->end; ++i) {
            if (lines_[i].kind == Line::Kind::Key) {
                after = i;
            }
        }
        terminate(lines_[after]);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, std::move(*keyLine));
        return {{}, true};
    }
    auto header = encodeLine("[" + std::string(section) + "]");
    if (!header) {
        return {unencodable, false};
    }
    if (!lines_.empty()) {
        terminate(lines_.back());
    }
    lines_.push_back(std::move(*header));
    lines_.push_back(std::move(*keyLine));
    return {{}, true};
}

bool Document::eraseKey(std::string_view section, std::string_view key) {
    const auto span = findSection(section);
    const auto line = span ? findKey(*span, key) : std::nullopt;
    if (!line) {
        return false;
    }
    // Only this line goes. Comments about it remain, and a later key of the same name in the
    // section becomes the one found.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool Document::eraseSection(std::string_view section) {
    const auto span = findSection(section);
    if (!span) {
        return false;
    }
    // The range ends just before the next header, so comments standing directly above that header
    // go too.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
    return true;
}

std::string Document::bytes() const {
    std::string out(byteOrderMark(encoding_));
    for (const Line& line : lines_) {
        out += line.raw;
    }
    return out;
}

bool Document::hasBytes(std::string_view bytes) const {
    const std::string_view bom = byteOrderMark(encoding_);
    if (!bytes.starts_with(bom)) {
        return false;
    }
    bytes.remove_prefix(bom.size());
    for (const Line& line : lines_) {
        if (!bytes.starts_with(line.raw)) {
            return false;
        }
        bytes.remove_prefix(line.raw.size());
    }
    // Bytes left over mean that the file has grown: a document holding only a=1 matches a file
    // with a=1 and b=2 until this point.
    return bytes.empty();
}

}  // namespace mdx::ini
