/*
 * Answers reads from a snapshot of the parsed file and carries out writes on a copy of it. A read
 * asks the process-wide cache for the document, looks up the first match and copies the text out,
 * so the result outlives the snapshot. A write goes through editFile, which locks the folder,
 * loads, edits, replaces the file and hands the new document to the cache. The lock has to come
 * before the load, or another writer's change could be overwritten.
 */
#include "ini/ini.h"

#include <climits>
#include <functional>
#include <memory>

#include "ini/atomic_file.h"
#include "ini/ini_cache.h"
#include "ini/ini_document.h"
#include "ini/leading_int.h"

namespace mdx::ini {
namespace {

ParseCache& parseCache() {
    static ParseCache cache;
    return cache;
}

// Reads the file, applies edit to it and replaces the file when a byte changed. edit returns
// whether it changed something, or an error that cancels the whole write.
using EditFunction = std::function<Status(Document&, bool& changed)>;

// FolderLock serialises the writers of the folder, in this process and in others, and joins a
// read-modify-write of the caller that holds it already.
Status editFile(const std::filesystem::path& file, const EditFunction& edit) {
    FolderLock folderLock(file);
    if (!folderLock.status()) {
        return folderLock.status();
    }
    // A missing file goes on with an empty document, so a write can create it. An unreadable one
    // stops here, or its settings would be replaced by the few being written.
    const Parsed parsed = parseCache().load(file);
    if (parsed.state == FileState::Unreadable) {
        return Status::error("cannot read " + file.string());
    }
    // The loaded document may be shared with the cache and with snapshots on other threads, so the
    // edit works on a copy. An edit that fails halfway just drops that copy.
    auto document = std::make_shared<Document>(*parsed.document);
    bool changed = false;
    if (Status status = edit(*document, changed); !status) {
        return Status::error("cannot write " + file.string() + ": " + status.message());
    }
    if (!changed) {
        return {};
    }
    Status status = replaceFile(file, document->bytes());
    if (status) {
        // Still under the folder lock. From here on the document is shared as const and must not
        // be edited.
        parseCache().wrote(file, std::move(document));
    }
    return status;
}

}  // namespace

Snapshot snapshot(const std::filesystem::path& file) {
    return Snapshot(parseCache().load(file).document);
}

std::string Snapshot::readString(std::string_view section, std::string_view key,
                                 std::size_t bufferSize) const {
    // Also keeps bufferSize - 1 from wrapping round at 0. Quotes come off before units are
    // counted: with bufferSize 4, "abcd" in quotes gives abc here, but the opening quote and ab in
    // readRawString.
    if (bufferSize <= 1) {
        return {};
    }
    const auto value = document_->find(section, key);
    return value ? std::string(utf16Prefix(unquote(*value), bufferSize - 1)) : std::string();
}

std::string Snapshot::readRawString(std::string_view section, std::string_view key,
                                    std::size_t bufferSize) const {
    if (bufferSize <= 1) {
        return {};
    }
    const auto value = document_->find(section, key);
    return value ? std::string(utf16Prefix(*value, bufferSize - 1)) : std::string();
}

int Snapshot::readInt(std::string_view section, std::string_view key,
                      std::size_t bufferSize) const {
    // The cut to bufferSize comes before the conversion: 12345 with bufferSize 4 is read as 123.
    return toInt(readString(section, key, bufferSize));
}

std::vector<std::pair<std::string, std::string>> Snapshot::readSection(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& [name, value] : document_->keys(section)) {
        keys.emplace_back(name, unquote(value));
    }
    return keys;
}

std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::size_t bufferSize) {
    return snapshot(file).readString(section, key, bufferSize);
}

std::string readRawString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::size_t bufferSize) {
    return snapshot(file).readRawString(section, key, bufferSize);
}

int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            std::size_t bufferSize) {
    return snapshot(file).readInt(section, key, bufferSize);
}

void setParseCacheEnabled(bool enabled) {
    parseCache().enabled.store(enabled);
}

int toInt(std::string_view text) {
    return parseLeadingInt(text);
}

Status writeString(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
    const Write write{std::string(section), std::string(key), std::string(value)};
    return writeStrings(file, std::span(&write, 1));
}

Status writeStrings(const std::filesystem::path& file, std::span<const Write> writes) {
    return editFile(file, [&](Document& document, bool& changed) {
        for (const Write& write : writes) {
            // Each write sees the ones before it, so two new keys of a new section share one
            // header.
            const auto edit = document.set(write.section, write.key, write.value);
            if (!edit.status) {
                return edit.status;
            }
            changed = changed || edit.changed;
        }
        return Status();
    });
}

Status deleteKey(const std::filesystem::path& file, std::string_view section,
                 std::string_view key) {
    return editFile(file, [&](Document& document, bool& changed) {
        // A missing file loads as empty, nothing is erased, and so no file is created.
        changed = document.eraseKey(section, key);
        return Status();
    });
}

Status deleteSection(const std::filesystem::path& file, std::string_view section) {
    return editFile(file, [&](Document& document, bool& changed) {
        changed = document.eraseSection(section);
        return Status();
    });
}

}  // namespace mdx::ini
