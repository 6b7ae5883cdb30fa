// Arbitrary bytes as an INI file: parsing must not crash, must give back every byte unchanged,
// and a write followed by a fresh parse must read back what was written.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ini/ini_document.h"
#include "ini/text_encoding.h"

namespace {

// Aborts instead of using assert, so a broken rule stops the fuzzer in builds with NDEBUG too.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Models what the parser drops around a value. For " a b" followed by a tab, first is 1 and the
// last kept index is 3, so three characters, "a b", remain. The result is a view into text and
// must not outlive it.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\v\f\r\x1A";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mdx::ini::Document;
    FuzzedDataProvider input(data, size);
    const std::string section = input.PickValueInArray({"S", "Config1", "Macros", "a b", ""});
    const std::string key = input.PickValueInArray({"k", "DPI_SET0", "1", "x y"});
    const std::string value = input.ConsumeRandomLengthString(64);
    // Must be taken last, as it uses up whatever the earlier picks left over.
    const std::string file = input.ConsumeRemainingBytesAsString();

    Document document = Document::parse(file);
    check(document.bytes() == file && document.hasBytes(file));
    if (const auto found = document.find(section, key)) {
        check(mdx::isValidUtf8(*found));
        const std::string_view shown = mdx::ini::unquote(*found);
        check(mdx::utf16Length(mdx::utf16Prefix(shown, 4)) <= 4);
    }

    const auto edit = document.set(section, key, value);
    // A line break would split the value over two lines of the file, so set must refuse it and
    // leave the document as it was.
    if (value.find_first_of("\r\n") != std::string::npos) {
        check(!edit.status && !edit.changed);
        check(document.bytes() == file);
        return 0;
    }
    if (!edit.status) {
        check(document.bytes() == file);
        return 0;
    }
    const std::string written = document.bytes();
    // An edit that writes the text already there must report no change.
    check(edit.changed == (written != file));
    const Document again = Document::parse(written);
    if (mdx::isAscii(value)) {
        const auto found = again.find(section, key);
        check(found && *found == trimmed(value));
    }
    Document erased = again;
    // Erasing a key that was found has to remove at least one byte.
    if (erased.eraseKey(section, key)) {
        check(erased.bytes().size() < written.size());
    }
    return 0;
}
