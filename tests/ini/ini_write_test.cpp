// How writes change INI files: one row per rule, as the exact bytes the file holds afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "ini_test_files.h"

namespace mdx::ini {
namespace {

// One write or deletion to run against the file. Only the fields that the kind needs are filled:
// EraseKey leaves value empty, EraseSection leaves key and value empty, and apply() does not pass
// the empty ones on.
struct Op {
    enum Kind { Put, EraseKey, EraseSection } kind;
    std::string section;
    std::string key;
    std::string value;
};

Op put(std::string section, std::string key, std::string value) {
    return {Op::Put, std::move(section), std::move(key), std::move(value)};
}
Op eraseKey(std::string section, std::string key) {
    return {Op::EraseKey, std::move(section), std::move(key), {}};
}
Op eraseSection(std::string section) {
    return {Op::EraseSection, std::move(section), {}, {}};
}

// One row: ops run in order on the same file, and after is compared once at the end. An absent
// before differs from an empty string: the first creates no file, the second creates one of zero
// bytes. The name becomes part of the test name, so two rows must still differ once punctuation
// and spaces are turned into underscores.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nothing: the file does not exist
    std::vector<Op> ops;
    std::optional<std::string> after;  // nothing: the file still does not exist
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// In the row with two [S] sections, m exists only in the second, yet the first [S] takes the
// write: m=3 is added there and m=2 stays. Added lines end in CRLF, while a changed line keeps its
// own ending, even none at all. Values are passed as UTF-8; in a GBK file 文字 is expected as CE C4
// D7 D6. When adding rows, mind that a \x escape swallows any hex digits directly after it, and
// that a literal converted this way ends at its first NUL.
const WriteCase kWriteCases[] = {
    {"new file", std::nullopt, {put("Sec", "Key", "val")}, "[Sec]\r\nKey=val\r\n"},
    {"new section at the end",
     "[A]\r\na=1\r\n",
     {put("B", "b", "2")},
     "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"new section: last line gets a newline",
     "[A]\r\na=1",
     {put("B", "b", "2")},
     "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"new section: no blank line added",
     "[A]\r\na=1\r\n\r\n",
     {put("B", "b", "2")},
     "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"new section into an empty file", "", {put("S", "k", "v")}, "[S]\r\nk=v\r\n"},
    {"new key after the section's last key",
     std::nullopt,
     {put("A", "a", "1"), put("B", "b", "2"), put("A", "c", "3")},
     "[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2\r\n"},
    {"new key after the last key, not after comments",
     "[A]\r\na=1\r\n; note\r\n\r\n[B]\r\n",
     {put("A", "c", "3")},
     "[A]\r\na=1\r\nc=3\r\n; note\r\n\r\n[B]\r\n"},
    {"new key right after a header without keys",
     "[A]\r\n; note\r\n[B]\r\n",
     {put("A", "c", "3")},
     "[A]\r\nc=3\r\n; note\r\n[B]\r\n"},
    {"new key after a last key without newline",
     "[A]\r\na=1",
     {put("A", "c", "3")},
     "[A]\r\na=1\r\nc=3\r\n"},
    {"new key after a header without newline", "[A]", {put("A", "c", "3")}, "[A]\r\nc=3\r\n"},
    {"changed value: spelling of the file kept",
     "[Sec]\r\nKey=1\r\n",
     {put("SEC", "KEY", "2")},
     "[Sec]\r\nKey=2\r\n"},
    {"changed value: padding of the line dropped",
     "[S]\r\n  k  =  1  \r\n",
     {put("S", "k", "2")},
     "[S]\r\nk=2\r\n"},
    {"changed value: line end of the line kept",
     "[S]\nk=1\nm=2",
     {put("S", "k", "3"), put("S", "m", "4")},
     "[S]\nk=3\nm=4"},
    {"changed value: first of duplicate keys",
     "[S]\r\nk=1\r\nk=2\r\n",
     {put("S", "k", "3")},
     "[S]\r\nk=3\r\nk=2\r\n"},
    {"changed value: first of duplicate sections",
     "[S]\r\nk=1\r\n[S]\r\nm=2\r\n",
     {put("S", "m", "3")},
     "[S]\r\nk=1\r\nm=3\r\n[S]\r\nm=2\r\n"},
    {"other bytes kept",
     "; top\n\n  [A]  \t\nx = 1 \n# hash\n[B]\r\ny=2\r\n\x1A junk line\n",
     {put("A", "x", "5"), put("B", "z", "6")},
     "; top\n\n  [A]  \t\nx=5\n# hash\n[B]\r\ny=2\r\nz=6\r\n\x1A junk line\n"},
    {"value as given",
     std::nullopt,
     {put("S", "k", " \"v\" ; x=y ")},
     "[S]\r\nk= \"v\" ; x=y \r\n"},
    {"names trimmed", std::nullopt, {put("  S ", " k  ", "v")}, "[S]\r\nk=v\r\n"},
    {"same value leaves the file", "[S]\n  k =  1 \n", {put("S", "k", "1")}, "[S]\n  k =  1 \n"},
    {"same quoted value leaves the file",
     "[S]\nk=\"1\"\n",
     {put("S", "k", "\"1\"")},
     "[S]\nk=\"1\"\n"},
    {"delete key", "[S]\r\na=1\r\nb=2\r\n", {eraseKey("s", "A")}, "[S]\r\nb=2\r\n"},
    {"delete last key without newline",
     "[S]\r\na=1\r\nb=2",
     {eraseKey("S", "b")},
     "[S]\r\na=1\r\n"},
    {"delete section",
     "[A]\r\na=1\r\n; c\r\n[B]\r\nb=2\r\n",
     {eraseSection("a")},
     "[B]\r\nb=2\r\n"},
    {"delete first of duplicate sections",
     "[A]\r\na=1\r\n[A]\r\na=2\r\n",
     {eraseSection("A")},
     "[A]\r\na=2\r\n"},
    {"delete missing key",
     "[S]\r\na=1\r\n",
     {eraseKey("S", "b"), eraseKey("T", "a")},
     "[S]\r\na=1\r\n"},
    {"delete missing section", "[S]\r\na=1\r\n", {eraseSection("T")}, "[S]\r\na=1\r\n"},
    {"delete in a missing file",
     std::nullopt,
     {eraseKey("S", "a"), eraseSection("S")},
     std::nullopt},
    {"UTF-8 BOM kept",
     "\xEF\xBB\xBF[S]\r\na=1\r\n",
     {put("S", "b", "中")},
     "\xEF\xBB\xBF[S]\r\na=1\r\nb=中\r\n"},
    {"UTF-8 without BOM kept", "[S]\r\na=中\r\n", {put("S", "a", "文")}, "[S]\r\na=文\r\n"},
    {"GBK kept",
     "[S]\r\na=\xD6\xD0\r\n",
     {put("S", "b", "文字")},
     "[S]\r\na=\xD6\xD0\r\nb=\xCE\xC4\xD7\xD6\r\n"},
    {"GBK replaced value",
     "[\xD6\xD0]\r\na=1\r\n",
     {put("中", "a", "文")},
     "[\xD6\xD0]\r\na=\xCE\xC4\r\n"},
    {"junk bytes of other lines kept",
     "\x80\xFE\xFD\n[S]\nk=1\n",
     {put("S", "k", "2")},
     "\x80\xFE\xFD\n[S]\nk=2\n"},
};

// Holds no state of its own. Each row runs through both tests below, so a row of puts alone is
// checked as single writes and as a batch.
class WriteRule : public ::testing::TestWithParam<WriteCase> {};

Status apply(const std::filesystem::path& file, const Op& op) {
    switch (op.kind) {
        case Op::Put:
            return writeString(file, op.section, op.key, op.value);
        case Op::EraseKey:
            return deleteKey(file, op.section, op.key);
        case Op::EraseSection:
            return deleteSection(file, op.section);
    }
    // Reached only when kind holds none of the three enumerators. The switch has no default, so
    // compilers can warn when a new kind is added without a case.
    return Status::error("unknown operation");
}

TEST_P(WriteRule, GivesTheseBytes) {
    const WriteCase& c = GetParam();
    test::TempDir folder;
    const auto file = folder / "case.ini";
    // Without a before text no file is made, so the first operation meets a path that does not
    // exist.
    if (c.before) {
        test::writeFile(file, *c.before);
    }
    for (const Op& op : c.ops) {
        const Status status = apply(file, op);
        // Deleting something that is not there must also report success, be it a key, a section or
        // the whole file. Stopping at the first failure keeps a later operation from hiding it.
        ASSERT_TRUE(status) << status.message();
    }
    // Deletions must not create the file as a side effect, so its absence is checked instead of
    // its bytes.
    if (!c.after) {
        EXPECT_FALSE(std::filesystem::exists(file));
        return;
    }
    // Both sides pass through shown(), so a mismatch prints CR and LF as visible text, with a
    // break after each LF.
    EXPECT_EQ(test::shown(test::readFile(file)), test::shown(*c.after));
}

// writeStrings gives the bytes of the same writes done one by one, in one replacement.
TEST_P(WriteRule, BatchEqualsSingleWrites) {
    const WriteCase& c = GetParam();
    std::vector<Write> writes;
    for (const Op& op : c.ops) {
        // A batch can only set values, so a row with any deletion ends here and counts as passed.
        // It also makes *c.after below valid, because each row made of puts alone has an after
        // text.
        if (op.kind != Op::Put) {
            return;
        }
        writes.push_back({op.section, op.key, op.value});
    }
    test::TempDir folder;
    const auto file = folder / "case.ini";
    if (c.before) {
        test::writeFile(file, *c.before);
    }
    // Later writes in a batch must see what earlier ones added: for A/a, B/b, A/c the last one
    // joins the [A] that the first created, giving a=1, c=3 and then [B].
    ASSERT_TRUE(writeStrings(file, writes));
    EXPECT_EQ(test::shown(test::readFile(file)), test::shown(*c.after));
}

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique.
// "UTF-8 BOM kept" becomes UTF_8_BOM_kept.
INSTANTIATE_TEST_SUITE_P(Ini, WriteRule, ::testing::ValuesIn(kWriteCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// Reads through the library's own functions rather than comparing bytes. The second write must
// leave the first key intact, and the lower-case config1 and name must find Config1 and NAME.
TEST(IniWrite, ReadsBackWhatItWrote) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    ASSERT_TRUE(writeString(file, "Config1", "DPI_SET0", "3"));
    ASSERT_TRUE(writeString(file, "Config1", "NAME", "中文"));
    EXPECT_EQ(readInt(file, "Config1", "DPI_SET0", 10), 3);
    EXPECT_EQ(readString(file, "config1", "name", 256), "中文");
}

}  // namespace
}  // namespace mdx::ini
