/*
 * Checks how layout ini files become tables: a value is split at its commas into seven fields, an
 * entry is looked up by section and number, and the loaders turn entries into areas, rectangles
 * and names. Problems are told to a notifier, not returned, so the tests pass a recording one and
 * compare its messages and exit requests. Files are written to a scratch folder, except where a
 * missing one is the point.
 */
#include "skin/layout_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "skin/layout_loaders.h"
#include "skin_test_support.h"

namespace mdx::skin {
namespace {

using test::RecordingNotifier;
using test::ScratchSkins;

struct SplitCase {
    const char* value;
    std::array<const char*, kLayoutFieldCount> fields;
    bool tooManyCommas;
};

TEST(SplitLayoutValue, FieldsBetweenCommas) {
    // The last field takes all that follows the sixth comma, further commas and spaces included,
    // and the flag is then set. Fields that are not there come out empty, the same as fields left
    // blank.
    const SplitCase cases[] = {
        {"A,120,300,64,24,B,0", {"A", "120", "300", "64", "24", "B", "0"}, false},
        {"A,10,20,30,40,,0", {"A", "10", "20", "30", "40", "", "0"}, false},
        {"A,10,20,30,40", {"A", "10", "20", "30", "40", "", ""}, false},
        {"A,1,2,3,4,B, C,0", {"A", "1", "2", "3", "4", "B", " C,0"}, true},
        {"A B", {"A B", "", "", "", "", "", ""}, false},
        {"A,B", {"A", "B", "", "", "", "", ""}, false},
        {"", {"", "", "", "", "", "", ""}, false},
        {",,,,,,", {"", "", "", "", "", "", ""}, false},
        {"名称,1,2,3,4,保存,0", {"名称", "1", "2", "3", "4", "保存", "0"}, false},
    };
    for (const SplitCase& c : cases) {
        const LayoutFields fields = splitLayoutValue(c.value);
        for (int k = 0; k < kLayoutFieldCount; ++k) {
            EXPECT_EQ(fields.field[k], c.fields[k]) << c.value << " field " << k;
        }
        EXPECT_EQ(fields.tooManyCommas, c.tooManyCommas) << c.value;
    }
}

TEST(readLayoutEntry, ReportsMoreThanSixCommasOncePerEntry) {
    ScratchSkins skins;
    // Entry 0 has a comma within its caption and so seven in all, while entry 1 has the six
    // allowed. One message after both reads shows that the second added none.
    const auto file =
        skins.write("layout.ini", "[BUTTONPOS]\r\n0=A,1,2,3,4,B, C,0\r\n1=A,1,2,3,4,B,0\r\n");
    RecordingNotifier notifier;
    LayoutReader reader(UiLanguage::chinese(), notifier);
    const LayoutFields bad = reader.readLayoutEntry(file, "BUTTONPOS", 0);
    EXPECT_EQ(bad.field[5], "B");
    EXPECT_EQ(bad.field[6], " C,0");
    reader.readLayoutEntry(file, "BUTTONPOS", 1);
    EXPECT_EQ(notifier.messages, std::vector<std::string>{"加载ini错误！"});
    // A malformed entry is reported, but the program may go on.
    EXPECT_EQ(notifier.exitRequests, 0);
}

TEST(readLayoutEntry, CutsValuesAt259Characters) {
    ScratchSkins skins;
    const std::string caption(300, 'x');
    const auto file = skins.write("layout.ini", "[BUTTONPOS]\r\n7=A,1,2,3,4," + caption + ",0\r\n");
    RecordingNotifier notifier;
    const LayoutFields fields =
        LayoutReader(UiLanguage::chinese(), notifier).readLayoutEntry(file, "BUTTONPOS", 7);
    // "A,1,2,3,4," takes 10 of the 259 characters, which leaves 249 for the caption. The cut also
    // drops the ",0" at the end, so the last field is empty.
    EXPECT_EQ(fields.field[5], std::string(259 - 10, 'x'));
    EXPECT_EQ(fields.field[6], "");
}

TEST(readLayoutEntry, MissingKeySectionOrFileGivesEmptyFields) {
    ScratchSkins skins;
    const auto file = skins.write("layout.ini", "[BUTTONPOS]\r\n0=A,1,2,3,4,B,0\r\n");
    RecordingNotifier notifier;
    LayoutReader reader(UiLanguage::chinese(), notifier);
    EXPECT_EQ(reader.readLayoutEntry(file, "BUTTONPOS", 1).field, LayoutFields{}.field);
    EXPECT_EQ(reader.readLayoutEntry(file, "OTHER", 0).field, LayoutFields{}.field);
    // Checked before the file that does not exist is tried: a missing key or section is silent,
    // and a missing file is reported.
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(reader.readLayoutEntry(skins.path() / "gone.ini", "BUTTONPOS", 0).field,
              LayoutFields{}.field);
    EXPECT_EQ(notifier.messages,
              std::vector<std::string>{"找不到配置文件：" + (skins.path() / "gone.ini").string()});
}

TEST(LayoutLoaders, FillEveryTableFromItsFile) {
    ScratchSkins skins;
    // The entries are sparse on purpose, with first and last numbers among them, so that a loader
    // stopping early or skipping an index would show.
    skins.write("INI_EN/skin_main_en.ini",
                "[BUTTONPOS]\r\n0=save,120,300,64,24,Save,0\r\n123=last,1,2,3,4,End,0\r\n"
                "[FUN_STRING]\r\n0=never\r\n1=Left Click\r\n7=A,B\r\n54=Last Name\r\n");
    skins.write("INI_EN/skin_color_en.ini", "[BUTTONPOS]\r\n12=c,5,6,7,8,Colour,0\r\n");
    skins.write("INI_EN/skin_advance_en.ini",
                "[BUTTONPOS]\r\n51=a,1,1,1,1,Adv,0\r\n"
                "[EDIT]\r\n3=repeat,10,20,30,40,,0\r\n4=name,1,2,3,4\r\n"
                "[MACRODISPLAY]\r\n1=list,5,5,10,10,,0\r\n2=events,-5,0,20,abc,,0\r\n");
    skins.write("INI_EN/LBWarning_en.ini", "[BUTTONPOS]\r\n2=msg,0,0,100,20,Sure?,0\r\n");
    RecordingNotifier notifier;
    SkinLayouts layouts;
    // Put there to show that loading clears an entry the file does not mention.
    layouts.mainLayout[5].caption = "stale";
    loadAllLayouts(skins.path(), UiLanguage::english(), layouts, notifier);

    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(layouts.mainLayout[0], (LayoutArea{120, 300, 64, 24, "Save"}));
    EXPECT_EQ(layouts.mainLayout[5], LayoutArea{});
    EXPECT_EQ(layouts.mainLayout[123], (LayoutArea{1, 2, 3, 4, "End"}));
    // The file does have an entry 0, but function names are read from 1 on, so it stays empty.
    EXPECT_EQ(layouts.functionNames[0], "");
    EXPECT_EQ(layouts.functionNames[1], "Left Click");
    // A name ends at its first comma: "A,B" gives "A".
    EXPECT_EQ(layouts.functionNames[7], "A");
    EXPECT_EQ(layouts.functionNames[8], "");
    EXPECT_EQ(layouts.functionNames[54], "Last Name");
    EXPECT_EQ(layouts.colourLayout[12], (LayoutArea{5, 6, 7, 8, "Colour"}));
    EXPECT_EQ(layouts.advancedLayout[51], (LayoutArea{1, 1, 1, 1, "Adv"}));
    // The file gives x, y, width and height, and the table holds left, top, right and bottom: 10 +
    // 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(layouts.repeatFieldRect, (LayoutRect{10, 20, 40, 60}));
    // This entry stops after its height; the missing caption and last field do no harm.
    EXPECT_EQ(layouts.nameFieldRect, (LayoutRect{1, 2, 4, 6}));
    EXPECT_EQ(layouts.macroListRect, (LayoutRect{5, 5, 15, 15}));
    // "abc" is read as a height of 0, so bottom equals top. A negative x is kept: -5 + 20 = 15.
    EXPECT_EQ(layouts.eventListRect, (LayoutRect{-5, 0, 15, 0}));
    EXPECT_EQ(layouts.warningLayout[2], (LayoutArea{0, 0, 100, 20, "Sure?"}));
}

TEST(LayoutLoaders, MissingFileIsReportedOnceAndEndsTheProgram) {
    ScratchSkins skins;
    skins.write("INI_CN/skin_main.ini", "[BUTTONPOS]\r\n0=save,1,2,3,4,保存,0\r\n");
    RecordingNotifier notifier;
    SkinLayouts layouts;
    // An old entry that must be gone afterwards, even though there is no file to replace it from.
    layouts.mainLayout[0] = {9, 9, 9, 9, "old"};
    loadMainLayout(skins.path(), UiLanguage::english(), layouts, notifier);
    EXPECT_EQ(notifier.messages,
              std::vector<std::string>{"Configuration file not found: " +
                                       (skins.path() / "INI_EN" / "skin_main_en.ini").string()});
    // Without its layout file the program cannot go on, so the loader asks for the exit as well as
    // giving the message.
    EXPECT_EQ(notifier.exitRequests, 1);
    EXPECT_EQ(layouts.mainLayout[0], LayoutArea{});

    // The same folder does hold the Chinese file, so the load in that language succeeds and fills
    // the entry just cleared.
    RecordingNotifier chinese;
    loadMainLayout(skins.path(), UiLanguage::chinese(), layouts, chinese);
    EXPECT_TRUE(chinese.messages.empty());
    EXPECT_EQ(chinese.exitRequests, 0);
    EXPECT_EQ(layouts.mainLayout[0], (LayoutArea{1, 2, 3, 4, "保存"}));
}

TEST(LayoutLoaders, ChineseFilesForLanguageZeroOnly) {
    EXPECT_STREQ(layoutFileName(LayoutFile::Main, UiLanguage::chinese()), "INI_CN/skin_main.ini");
    EXPECT_STREQ(layoutFileName(LayoutFile::Main, UiLanguage::english()),
                 "INI_EN/skin_main_en.ini");
    // Settings above and below the known ones, 7 and -1, both lead to the English files.
    EXPECT_STREQ(layoutFileName(LayoutFile::Warning, UiLanguage::fromSetting(7)),
                 "INI_EN/LBWarning_en.ini");
    EXPECT_STREQ(layoutFileName(LayoutFile::Advanced, UiLanguage::fromSetting(-1)),
                 "INI_EN/skin_advance_en.ini");
}

TEST(LayoutArea, RightAndBottomSaturate) {
    // Right and bottom stop at the limits of the type: INT32_MAX + 5 stays INT32_MAX and INT32_MIN
    // - 5 stays INT32_MIN, so numbers from an edited file cannot turn a rectangle inside out by
    // wrapping.
    EXPECT_EQ(rectOf({10, 20, 30, 40, ""}), (LayoutRect{10, 20, 40, 60}));
    EXPECT_EQ(rectOf({INT32_MAX, INT32_MIN, 5, -5, ""}),
              (LayoutRect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}));
}

}  // namespace
}  // namespace mdx::skin
