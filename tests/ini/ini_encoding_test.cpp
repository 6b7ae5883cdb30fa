// Files in UTF-16LE, UTF-8 (with and without BOM) and GBK read and keep their encoding.

#include <gtest/gtest.h>

#include <string>

#include "ini/ini.h"
#include "ini/text_encoding.h"
#include "ini_test_files.h"
#include "support/literal_bytes.h"

namespace mdx::ini {
namespace {

using test::bytes;

// ASCII text as UTF-16LE bytes.
std::string utf16(std::string_view ascii) {
    // Each character becomes its own byte and a zero high byte, so "k" gives 6B 00. That holds for
    // ASCII only; the tests add other characters as raw bytes.
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(TextEncoding, DetectsFromTheFirstBytes) {
    // A byte order mark decides first. Without one, text that is valid UTF-8, including empty and
    // plain ASCII text, is Utf8, and the rows that break a UTF-8 rule fall to Gbk.
    const struct {
        std::string bytes;
        TextEncoding expected;
    } cases[] = {
        {"", TextEncoding::Utf8},
        {"[S]\r\nk=v\r\n", TextEncoding::Utf8},
        {"k=中文", TextEncoding::Utf8},
        {"\xEF\xBB\xBFk=v", TextEncoding::Utf8Bom},
        {"\xFF\xFE", TextEncoding::Utf16Le},
        {"\xFF\xFEk\0", TextEncoding::Utf16Le},
        {"k=\xD6\xD0\xCE\xC4", TextEncoding::Gbk},
        {"k=\xC0\x80", TextEncoding::Gbk},          // overlong UTF-8
        {"k=\xED\xA0\x80", TextEncoding::Gbk},      // a surrogate in UTF-8
        {"k=\xF4\x90\x80\x80", TextEncoding::Gbk},  // above U+10FFFF
        {"k=\xE4\xB8", TextEncoding::Gbk},          // cut sequence
        {"\xFE\xFFk", TextEncoding::Gbk},           // big-endian BOM is not recognised
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectEncoding(c.bytes), c.expected) << test::shown(c.bytes);
    }
}

TEST(TextEncoding, DecodesBrokenInputToReplacementCharacters) {
    // The literal is split because \xFF directly followed by b would be read as one longer hex
    // escape.
    EXPECT_EQ(decodeText("a\xFF"
                         "b",
                         TextEncoding::Utf8),
              "a\uFFFDb");
    // The units are 0061, D800 and 0062. D800 is a high surrogate with no low one after it, so it
    // alone is replaced and the b that follows is kept.
    EXPECT_EQ(decodeText(bytes("a\0\x00\xD8"
                               "b\0"),
                         TextEncoding::Utf16Le),
              "a\uFFFDb");
    // Three bytes are one whole unit and a half; the half gives one replacement character.
    EXPECT_EQ(decodeText(bytes("a\0b"), TextEncoding::Utf16Le), "a\uFFFD");
    // Only the byte FF is replaced: decoding picks up again at b, and D6 D0 still pairs up as one
    // character.
    EXPECT_EQ(decodeText("a\xFF"
                         "b\xD6\xD0",
                         TextEncoding::Gbk),
              "a\uFFFDb中");
    EXPECT_EQ(decodeText("\xD6", TextEncoding::Gbk), "\uFFFD");
}

TEST(TextEncoding, EncodesOrRefuses) {
    // Above U+FFFF a character takes two units: 1F600 less 10000 is F600, whose upper ten bits 3D
    // give D83D and lower ten bits 200 give DE00, each stored low byte first.
    EXPECT_EQ(encodeText("a\U0001F600", TextEncoding::Utf16Le), bytes("a\0\x3D\xD8\x00\xDE"));
    EXPECT_EQ(encodeText("中文", TextEncoding::Gbk), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(encodeText("\U0001F600", TextEncoding::Gbk), std::nullopt);
    // The input itself must be valid UTF-8, even when the target is UTF-8 and nothing has to be
    // converted.
    EXPECT_EQ(encodeText("\xFF", TextEncoding::Utf8), std::nullopt);
    EXPECT_EQ(encodeText("\xFF", TextEncoding::Utf16Le), std::nullopt);
    EXPECT_EQ(encodeText("\xFF", TextEncoding::Gbk), std::nullopt);
}

TEST(IniEncoding, Utf16ReadsAndWritesUtf16) {
    test::TempDir folder;
    const auto file = folder / "macro.dat";
    // The raw bytes are the units 4E2D and 6587, low byte first, for 中文. The line ends are mixed
    // on purpose: LF twice and a final CR LF.
    const std::string before = "\xFF\xFE" + utf16("[Macros]\r\nname=") + bytes("\x2D\x4E\x87\x65") +
                               utf16("\nraw=\"x\"\r\n");
    test::writeFile(file, before);
    EXPECT_EQ(readString(file, "macros", "NAME", 256), "中文");
    EXPECT_EQ(readString(file, "Macros", "raw", 256), "x");

    ASSERT_TRUE(writeString(file, "Macros", "new", "文"));
    ASSERT_TRUE(writeString(file, "Other", "k", "1"));
    // Cutting 4 bytes drops the final CR LF, two units, which the next piece puts back before
    // new=. So the old bytes stay as they were, LF ends included, and no second byte order mark
    // appears.
    EXPECT_EQ(test::readFile(file), before.substr(0, before.size() - 4) + utf16("\r\nnew=") +
                                        bytes("\x87\x65") + utf16("\r\n[Other]\r\nk=1\r\n"));
    EXPECT_EQ(readString(file, "Macros", "new", 256), "文");
}

TEST(IniEncoding, Utf16LineEndsAreWholeUnits) {
    test::TempDir folder;
    const auto file = folder / "u.ini";
    // U+0A0D (Gurmukhi) holds the bytes of CR and LF, but is no line end.
    test::writeFile(file, "\xFF\xFE" + utf16("[S]\r\nk=") + bytes("\x0D\x0A") + utf16("\r\n"));
    // A search for single CR or LF bytes would end the line right after the equals sign and read
    // an empty value.
    EXPECT_EQ(readString(file, "S", "k", 256), "\u0A0D");
}

TEST(IniEncoding, BrokenUtf16KeptByteExact) {
    test::TempDir folder;
    const auto file = folder / "u.ini";
    // 00 D8 is the lone surrogate D800. Decoding the whole file and encoding it again would turn
    // it into U+FFFD, so lines that a write does not touch have to be carried over as bytes.
    const std::string lone = "\xFF\xFE" + utf16("[S]\r\nx=") + bytes("\x00\xD8") + utf16("\r\n");
    test::writeFile(file, lone);
    ASSERT_TRUE(writeString(file, "S", "y", "1"));
    EXPECT_EQ(test::readFile(file), lone + utf16("y=1\r\n"));
}

TEST(IniEncoding, OddUtf16FileGetsAWholeUnitBeforeNewLines) {
    test::TempDir folder;
    const auto file = folder / "u.ini";
    // The "!" is a single byte, half a unit, at the end of a file that also lacks a final line
    // break. The write fills the unit up with FF; otherwise the CR that follows would pair with
    // the stray byte and all later text would be read one byte off.
    test::writeFile(file, "\xFF\xFE" + utf16("[S]\r\nx=1") + "!");
    ASSERT_TRUE(writeString(file, "T", "y", "2"));
    EXPECT_EQ(test::readFile(file),
              "\xFF\xFE" + utf16("[S]\r\nx=1") + "!\xFF" + utf16("\r\n[T]\r\ny=2\r\n"));
}

TEST(IniEncoding, GbkTrailBytesAreNotSyntax) {
    test::TempDir folder;
    const auto file = folder / "gbk.ini";
    // 0x81 0x5D is one character whose second byte is ']'; 0x81 0x5C ends in '\'.
    test::writeFile(file,
                    "[A\x81\x5D"
                    "B]\r\nk=\x81\x5C\r\n");
    // A byte-wise search for the bracket would end the name inside the character, and the section
    // would not be found.
    EXPECT_EQ(readString(file, "A乚B", "k", 256), "乗");
    // A buffer of 2 leaves room for one UTF-16 unit, whatever the character's size in bytes: two
    // in GBK, three in UTF-8.
    EXPECT_EQ(readString(file, "A乚B", "k", 2), "乗");
}

TEST(IniEncoding, CharacterGbkCannotHoldIsRefused) {
    test::TempDir folder;
    const auto file = folder / "gbk.ini";
    const std::string before = "[S]\r\nk=\xD6\xD0\r\n";
    test::writeFile(file, before);
    // The first write could be stored by itself. It must not be, since a batch is applied whole or
    // not at all.
    const Write writes[] = {{"S", "a", "1"}, {"S", "k", "\U0001F600"}};
    const Status status = writeStrings(file, writes);
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find("encoding"), std::string::npos) << status.message();
    EXPECT_EQ(test::readFile(file), before);
}

TEST(IniEncoding, InvalidUtf8TextIsRefused) {
    test::TempDir folder;
    const auto file = folder / "u.ini";
    EXPECT_FALSE(writeString(file, "S", "k", "\xFF"));
    EXPECT_FALSE(writeString(file, "S\xC0\x80", "k", "1"));
    // The text is checked before anything is created, so a refused write leaves no empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(IniEncoding, NewFilesAreUtf8WithoutBom) {
    test::TempDir folder;
    const auto file = folder / "new.ini";
    ASSERT_TRUE(writeString(file, "中", "键", "值"));
    EXPECT_EQ(test::readFile(file), "[中]\r\n键=值\r\n");
}

}  // namespace
}  // namespace mdx::ini
