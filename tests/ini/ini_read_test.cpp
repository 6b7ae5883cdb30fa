// How values read from INI files written on Windows: one row per rule and edge case.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ini/ini.h"
#include "ini_test_files.h"
#include "support/literal_bytes.h"

namespace mdx::ini {
namespace {

// One row: the bytes of the file, the arguments of readString and the value it must return. The
// file is a std::string so that it can hold zero bytes.
struct ReadCase {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    // Counted in UTF-16 units with one for the terminator, so 5 keeps at most four units; 0 and 1
    // keep nothing.
    std::size_t buffer;
    std::string expected;
};

// GoogleTest finds this function by the type's namespace and prints the row's name in failures
// instead of its contents.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

using test::bytes;

// These two must stay above the table, which copies them when it is built: within one source file,
// globals are initialised from top to bottom.
const std::string kLong3192(3192, 'm');
// Longer than 65535, so neither a line nor a value may be measured in 16 bits.
const std::string kLine70000(70000, 'x');

// Names are compared after trimming, and the first match decides: a key that stands only in a
// second section of the same name is not found. Cutting comes last, after the quotes are gone. In
// a\U0001F600b the middle character takes two of the four units, so a buffer of 4 keeps a and the
// pair, while a buffer of 3 would split the pair and keeps just a.
const ReadCase kReadCases[] = {
    {"names ignore case", "[Sec]\r\nKey=val\r\n", "SEC", "kEY", 256, "val"},
    {"line, name and value trimmed", "  [  Sec  ]  \r\n   Key   =   v a l   \r\n", "Sec", "Key",
     256, "v a l"},
    {"every blank trimmed", "\t[\tSec\x1A]\x1A\r\n\v\fKey\t\x1A=\x1A\t\v\fval\f\t\x1A\r\n", "Sec",
     "Key", 256, "val"},
    {"spaces around arguments ignored", "[Sec]\r\nKey=val\r\n", "  Sec ", " Key  ", 256, "val"},
    {"tabs around arguments kept", "[Sec]\r\nKey=val\r\n", "Sec", "\tKey", 256, ""},
    {"inner blanks of names count", "[S]\r\nmy key=1\r\n", "S", "my  key", 256, ""},
    {"inner blanks matched exactly", "[S]\r\nmy key=1\r\n", "S", "my key", 256, "1"},
    {"quotes removed", "[S]\r\nk=\"val\"\r\n", "S", "k", 256, "val"},
    {"blanks inside quotes kept", "[S]\r\nk= \" v \" \r\n", "S", "k", 256, " v "},
    {"single quotes removed", "[S]\r\nk='v'\r\n", "S", "k", 256, "v"},
    {"one quote kept", "[S]\r\nk=\"val\r\n", "S", "k", 256, "\"val"},
    {"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", 256, "\""},
    {"different quotes kept", "[S]\r\nk=\"v'\r\n", "S", "k", 256, "\"v'"},
    {"one pair only", "[S]\r\nk=\"\"x\"\"\r\n", "S", "k", 256, "\"x\""},
    {"empty quotes", "[S]\r\nk=\"\"\r\n", "S", "k", 256, ""},
    {"no inline comment", "[S]\r\nk=v ; x\r\n", "S", "k", 256, "v ; x"},
    {"comment line", "[S]\r\n;k=1\r\n", "S", ";k", 256, ""},
    {"indented comment line", "[S]\r\n  ;k=1\r\n", "S", "k", 256, ""},
    {"hash line is a key", "[S]\r\n#k=1\r\n", "S", "#k", 256, "1"},
    {"slashes line is a key", "[S]\r\n//k=1\r\n", "S", "//k", 256, "1"},
    {"line without equals", "[S]\r\nbare\r\n", "S", "bare", 256, ""},
    {"first section searched", "[S]\r\na=1\r\n[s]\r\na=2\r\nb=3\r\n", "S", "a", 256, "1"},
    {"later section ignored", "[S]\r\na=1\r\n[s]\r\na=2\r\nb=3\r\n", "S", "b", 256, ""},
    {"first key wins", "[S]\r\na=1\r\nA=2\r\n", "S", "a", 256, "1"},
    {"missing section", "[S]\r\na=1\r\n", "T", "a", 256, ""},
    {"missing key", "[S]\r\na=1\r\n", "S", "b", 256, ""},
    {"empty value", "[S]\r\na=\r\n", "S", "a", 256, ""},
    {"empty file", "", "S", "a", 256, ""},
    {"buffer 5 keeps 4", "[S]\r\nk=abcdefghij\r\n", "S", "k", 5, "abcd"},
    {"buffer 10 keeps 9", "[S]\r\nk=abcdefghij\r\n", "S", "k", 10, "abcdefghi"},
    {"buffer 11 keeps all", "[S]\r\nk=abcdefghij\r\n", "S", "k", 11, "abcdefghij"},
    {"buffer 1 gives empty", "[S]\r\nk=abc\r\n", "S", "k", 1, ""},
    {"buffer 0 gives empty", "[S]\r\nk=abc\r\n", "S", "k", 0, ""},
    {"counts Chinese characters", "[S]\r\nk=中文字符测试\r\n", "S", "k", 5, "中文字符"},
    {"surrogate pair counts two", "[S]\r\nk=a\U0001F600b\r\n", "S", "k", 4, "a\U0001F600"},
    {"surrogate pair not split", "[S]\r\nk=a\U0001F600b\r\n", "S", "k", 3, "a"},
    {"after quotes removed", "[S]\r\nk=\"abcdef\"\r\n", "S", "k", 5, "abcd"},
    {"text after bracket ignored", "[A] junk\r\nk=1\r\n", "A", "k", 256, "1"},
    {"name ends at first bracket", "[B]x]y\r\nk=2\r\n", "B", "k", 256, "2"},
    {"header without bracket", "[C\r\nk=3\r\n", "C", "k", 256, "3"},
    {"empty section name", "[]\r\nk=4\r\n", "", "k", 256, "4"},
    {"first equals splits", "[S]\r\neq=a=b=c\r\n", "S", "eq", 256, "a=b=c"},
    {"empty key name", "[S]\r\n=v\r\n", "S", "", 256, "v"},
    {"lines before any section", "k=0\r\n[S]\r\nk=1\r\n", "S", "k", 256, "1"},
    {"no section has no name", "k=0\r\n[S]\r\nk=1\r\n", "", "k", 256, ""},
    {"3192 characters whole", "[S]\r\nk=" + kLong3192 + "\r\n", "S", "k", 3193, kLong3192},
    {"70000-character line", "[S]\r\nk" + kLine70000 + "\r\nnext=1\r\n", "S", "next", 256, "1"},
    {"70000-character value", "[S]\r\nk=" + kLine70000 + "\r\n", "S", "k", 70001, kLine70000},
    {"LF line ends", "[S]\na=1\nb=2\n", "S", "b", 256, "2"},
    {"CR line ends", "[S]\ra=1\rb=2\r", "S", "b", 256, "2"},
    {"mixed line ends", "[S]\r\na=1\rb=2\n", "S", "b", 256, "2"},
    {"no final newline", "[S]\r\na=1\r\nb=2", "S", "b", 256, "2"},
    {"CR before key is a break", "[S]\r\r\nb=2\r\n", "S", "b", 256, "2"},
    {"binary junk around a section", bytes("\x00\xff[S]\x00\r\n\x01=\x02\r\n[S]\r\nk=1\r\n"), "S",
     "k", 256, "1"},
    {"UTF-16 without BOM reads empty", bytes("[\0S\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0"), "S", "k",
     256, ""},
};

class ReadRule : public ::testing::TestWithParam<ReadCase> {};

// Every case reads the same with the parse cache on and off (off is the benchmark baseline).
TEST_P(ReadRule, ReadsAsOnWindows) {
    const ReadCase& c = GetParam();
    test::TempDir folder;
    const auto file = folder / "case.ini";
    // Each row gets a new folder and file, so nothing cached for an earlier row can answer for it.
    test::writeFile(file, c.file);
    for (const bool cached : {true, false}) {
        setParseCacheEnabled(cached);
        EXPECT_EQ(readString(file, c.section, c.key, c.buffer), c.expected)
            << c.name << (cached ? " (cached)" : " (uncached)");
    }
    // The switch outlives this test, so it is turned on again for the tests that follow. EXPECT
    // does not leave the loop, so a failing row gets here too.
    setParseCacheEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(Ini, ReadRule, ::testing::ValuesIn(kReadCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        // Test names may hold only letters, digits and underscores, so "buffer 5 keeps 4" becomes
        // buffer_5_keeps_4. Rows must still have different names after this change. The cast is
        // needed because isalnum is undefined for negative values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(IniRead, MissingFileAndFolderReadEmpty) {
    test::TempDir folder;
    EXPECT_EQ(readString(folder / "none.ini", "S", "k", 256), "");
    EXPECT_EQ(readString(folder / "none" / "x.ini", "S", "k", 256), "");
    // The missing value reads as empty text, and empty text converts to 0.
    EXPECT_EQ(readInt(folder / "none.ini", "S", "k", 5), 0);
}

TEST(IniRead, FolderInPlaceOfFileReadsEmpty) {
    test::TempDir folder;
    std::filesystem::create_directory(folder / "config.ini");
    // A path that exists but cannot be read as a file gives the same empty result as a missing
    // one.
    EXPECT_EQ(readString(folder / "config.ini", "S", "k", 256), "");
}

TEST(IniRead, ReadIntUsesTheBuffer) {
    test::TempDir folder;
    const auto file = folder / "n.ini";
    test::writeFile(file, "[Init]\r\nCurConfig=123456\r\n");
    // The text is cut before it is converted: a buffer of 5 leaves 1234, while 10 has room for all
    // six digits.
    EXPECT_EQ(readInt(file, "Init", "CurConfig", 5), 1234);
    EXPECT_EQ(readInt(file, "Init", "CurConfig", 10), 123456);
}

struct IntCase {
    const char* text;
    int expected;
};

TEST(IniToInt, ConvertsLikeWtoi) {
    // Blanks are skipped, then at most one sign is taken, then decimal digits up to the first
    // other character. So 0x1A stops at the x and gives 0, 010 is ten, and "- 1" has no digit
    // after its sign. Values out of range stop at INT_MAX or INT_MIN, but leading zeros do not
    // count towards that, however many there are.
    const IntCase cases[] = {
        {"", 0},
        {"12abc", 12},
        {"0x1A", 0},
        {"010", 10},
        {" \t\n\v\f\r-42", -42},
        {"+7", 7},
        {"--1", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"abc", 0},
        {" 1 2", 1},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"0000000000000000000000042", 42},
        {"\xEF\xBC\x91", 0},  // a full-width digit is not a digit
    };
    for (const IntCase& c : cases) {
        // The quotes in the message make leading blanks and the empty text visible.
        EXPECT_EQ(toInt(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace mdx::ini
