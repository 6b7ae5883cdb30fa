/*
 * Reads or changes one key of an INI-like file by working on its list of lines, so that a write
 * alters a single entry and carries the other lines over as text. Both entry points turn the group
 * into its header text, look for that line, and scan from there to the next line that starts with
 * '['. The writer takes its FolderLock before reading and holds it until the file is replaced, so
 * its change is based on what it read under the lock. Reading takes no lock.
 */
#include "platform/kde_config.h"

#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace mdx {

namespace {

std::string headerOf(const KdeGroup& group) {
    std::string header;
    for (const std::string& name : group) {
        header += '[' + name + ']';
    }
    return header;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A file that cannot be opened gives no lines, because the first getline fails; the writer then
// starts from an empty list. Binary mode keeps a trailing '\r' in the line, which the comparisons
// trim away and a rewrite puts back.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The key of a "key=value" line, trimmed; empty for other lines.
std::string_view keyOf(std::string_view line) {
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equals));
}

bool isHeader(std::string_view line) {
    return trimmed(line).starts_with('[');
}

// The index of the group's header line, or lines.size().
std::size_t findGroup(const std::vector<std::string>& lines, const std::string& header) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The whole trimmed line must match, so "[A]" does not find "[A][B]".
        if (trimmed(lines[i]) == header) {
            return i;
        }
    }
    return lines.size();
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

}  // namespace

std::optional<std::string> readKdeConfig(const std::filesystem::path& file, const KdeGroup& group,
                                         std::string_view key) {
    const std::vector<std::string> lines = linesOf(file);
    // A missing group gives lines.size() + 1 here, so the loop body never runs and the result is
    // nothing.
    for (std::size_t i = findGroup(lines, headerOf(group)) + 1;
         i < lines.size() && !isHeader(lines[i]); ++i) {
        if (keyOf(lines[i]) == key) {
            const std::string_view line = lines[i];
            // Only the first '=' splits the line: "a=b=c" has the value "b=c", and "a=" gives an
            // empty string rather than nothing.
            return std::string(trimmed(line.substr(line.find('=') + 1)));
        }
    }
    return std::nullopt;
}

Status writeKdeConfig(const std::filesystem::path& file, const KdeGroup& group,
                      std::string_view key, std::string_view value) {
    const std::string header = headerOf(group);
    // The header holds every group name, so this one check covers them all. A line break would
    // turn one entry into several lines and could start another group.
    if (hasLineBreak(header) || hasLineBreak(key) || hasLineBreak(value)) {
        return Status::error("a KDE setting cannot hold a line break");
    }
    const FolderLock lock(file);
    if (!lock.status()) {
        return lock.status();
    }
    std::vector<std::string> lines = linesOf(file);
    const std::string entry = std::string(key) + '=' + std::string(value);
    std::size_t at = findGroup(lines, header);
    if (at == lines.size()) {
        if (!lines.empty() && !trimmed(lines.back()).empty()) {
            lines.emplace_back();
        }
        lines.push_back(header);
        lines.push_back(entry);
    } else {
        // A new entry goes after the last non-blank line of the group, which keeps the blank lines
        // before the next header in place. With "[A]", "x=1", "", "[B]" the index ends at 2, just
        // before the blank line.
        std::size_t insertAt = at + 1;
        bool replaced = false;
        for (std::size_t i = at + 1; i < lines.size() && !isHeader(lines[i]); ++i) {
            if (keyOf(lines[i]) == key) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            if (!trimmed(lines[i]).empty()) {
                insertAt = i + 1;
            }
        }
        if (!replaced) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        }
    }
    std::string bytes;
    for (const std::string& line : lines) {
        // getline removed the '\n', so it is put back on each line; a last line that had none
        // gains one.
        bytes += line + '\n';
    }
    return replaceFile(file, bytes);
}

}  // namespace mdx
