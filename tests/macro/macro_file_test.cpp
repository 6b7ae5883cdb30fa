/*
 * Covers the INI-style macro file in both directions: saveMacroFile writes a MacroStore out, and
 * loadMacroFile reads one back into the user or the constant table. Most tests build a store or
 * raw file bytes in a scratch folder, load the result and compare slots byte for byte. Loading
 * returns nothing that is checked here; its outcome shows in the store's counts and loadProblem
 * and in the messages the recording notifier collects. The tests with a MacroEditor drive the same
 * save through its button, which writes to store.macroFilePath, so that path has to be set before
 * the button is pressed.
 */
#include "macro/macro_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "macro/key_codes.h"
#include "macro/macro_editor.h"
#include "macro/macro_record.h"
#include "support/hostile_paths.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

class MacroFileTest : public ::testing::Test {
  protected:
    fs::path writeFile(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        test::writeFile(path, bytes);
        return path;
    }
    static std::string readFile(const fs::path& path) { return test::readFile(path); }
    // A file with "macroNum" = count and records of macros named "r0", "r1", ... for
    // records keys 0..records-1.
    fs::path fileWith(const std::string& count, int records) {
        // The count is pasted in as text, so callers can pass values that are no number, such as
        // "junk" or "7x". Each call returns the same path, so load one file before building the
        // next.
        std::string text = "[Macros]\r\nmacroNum=" + count + "\r\n";
        for (int i = 0; i < records; ++i) {
            text += std::to_string(i) + "=" + encodeRecord(named(i)) + "\r\n";
        }
        return writeFile("macros.dat", text);
    }
    // Name and key code both depend on i, so a record loaded into the wrong slot fails the byte
    // comparison. For i = 2 the slot is named "r2" and its one event has code 6.
    static MacroSlot named(int i) {
        MacroSlot slot{};
        setSlotName(slot, u"r" + utf8ToUtf16(std::to_string(i)));
        slot.repeatCount = 1;
        slot.eventCount = 1;
        setEventAt(slot, 0, {static_cast<std::uint8_t>(4 + i), kActionPress, 30});
        return slot;
    }

    // Declared before dir because members are initialised in declaration order and dir is taken
    // from scratch.path().
    test::TempDir scratch;
    const fs::path dir = scratch.path();
    MacroStore store;
    test::RecordingNotifier notifier;
};

// Pins the exact bytes of a new file: the section line, macroNum, keys counted from 0, and CRLF
// after each line including the last. The records are compared with encodeRecord's own output, so
// their inner layout is left to the record tests.
TEST_F(MacroFileTest, SaveWritesOneRecordPerMacro) {
    store.createMacro(u"ab");
    MacroSlot& slot = store.userMacros[0];
    slot.eventCount = 2;
    setEventAt(slot, 0, {4, kActionPress, 50});
    setEventAt(slot, 1, {4, kActionRelease, 30});
    store.createMacro(u"second");
    const fs::path path = dir / "out.dat";
    ASSERT_TRUE(saveMacroFile(store, path).ok());
    EXPECT_EQ(readFile(path), "[Macros]\r\nmacroNum=2\r\n0=" + encodeRecord(store.userMacros[0]) +
                                  "\r\n1=" + encodeRecord(store.userMacros[1]) + "\r\n");
}

TEST_F(MacroFileTest, SaveAndLoadGiveBackTheSameSlots) {
    // The third name has 19 UTF-16 units, the longest that setSlotName keeps.
    const char16_t* names[] = {u"复制", u"Copy", u"a name of nineteen!", u"x"};
    for (const char16_t* name : names) {
        store.createMacro(name);
    }
    for (int i = 0; i < 4; ++i) {
        MacroSlot& slot = store.userMacros[i];
        slot.repeatEnabled = static_cast<std::uint8_t>(i % 2);
        // Gives 1, 1001, 2001 and 3001. Values above 255 need both bytes of the count: 3001 is
        // stored as 185 and 11.
        slot.repeatCount = static_cast<std::uint16_t>(1000 * i + 1);
        for (int k = 0; k < kSlotEventCapacity; ++k) {  // valid and stale events
            // Codes go through both key maps first, because the file holds virtual keys and some
            // usages come back changed. This way the store already holds what the loader will
            // return. k * 257 puts k into both bytes of the third value, so a dropped high byte
            // shows up.
            setEventAt(slot, k,
                       {virtualKeyToUsage(usageToVirtualKey(k)),
                        static_cast<std::uint8_t>(1 + k % 2), static_cast<std::uint16_t>(k * 257)});
        }
        // Counts of 0, 3, 6 and 9 leave most events past the end of their macro, and those must
        // survive the file too.
        slot.eventCount = static_cast<std::uint8_t>(i * 3);
    }
    const fs::path path = dir / "round.dat";
    ASSERT_TRUE(saveMacroFile(store, path).ok());

    MacroStore loaded;
    loadMacroFile(loaded, path, MacroTable::User, UiLanguage::chinese(), notifier);
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(loaded.userMacroCount, 4);
    // Loading the user table selects the last macro, here 4 - 1.
    EXPECT_EQ(loaded.currentMacro, 3);
    for (int i = 0; i < kUserSlotCount; ++i) {
        EXPECT_TRUE(sameBytes(loaded.userMacros[i], store.userMacros[i])) << i;
    }
}

TEST_F(MacroFileTest, KeysBeyondTheCountStayInTheFile) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        store.createMacro(name);
    }
    const fs::path path = dir / "shrink.dat";
    ASSERT_TRUE(saveMacroFile(store, path).ok());
    // deleteMacro moves later macros down, so the higher index goes first; the other way round,
    // index 2 would already lie past the end.
    store.deleteMacro(2);
    store.deleteMacro(1);
    ASSERT_TRUE(saveMacroFile(store, path).ok());
    const std::string text = readFile(path);
    EXPECT_NE(text.find("macroNum=1\r\n"), std::string::npos);
    // Saving into an existing file updates the keys it writes and leaves the others. The loader
    // therefore has to go by macroNum and not by which keys it finds, as the empty slot 1 below
    // confirms.
    EXPECT_NE(text.find("\r\n2="), std::string::npos);

    MacroStore loaded;
    loadMacroFile(loaded, path, MacroTable::User, UiLanguage::chinese(), notifier);
    EXPECT_EQ(loaded.userMacroCount, 1);
    EXPECT_TRUE(sameBytes(loaded.userMacros[1], MacroSlot{}));
}

TEST_F(MacroFileTest, MacroNumReadsTwoDigitsAndFitsTheTable) {
    struct Case {
        std::string macroNum;
        int records;
        int userCount;
        int constCount;
    };
    // Only the first two characters of macroNum count, so "100" gives 10. Negative and non-numeric
    // text gives 0, and digits before other text are kept, so "7x" gives 7. The result is then cut
    // to the table: "99" becomes 12 user macros or 13 constant ones. With "5" and two records the
    // count stays 5.
    const Case cases[] = {
        {"2", 3, 2, 2},     {"0", 3, 0, 0},    {"99", 14, 12, 13}, {"100", 14, 10, 10},
        {"-5", 3, 0, 0},    {"junk", 3, 0, 0}, {"7x", 7, 7, 7},    {"", 3, 0, 0},
        {"13", 13, 12, 13}, {"5", 2, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macroNum);
        const fs::path path = fileWith(c.macroNum, c.records);
        MacroStore loaded;
        loadMacroFile(loaded, path, MacroTable::User, UiLanguage::chinese(), notifier);
        // Loaded into the same store on purpose: the user count and currentMacro are checked after
        // this call, so loading constants must not touch them. For "99" currentMacro has to stay
        // 11.
        loadMacroFile(loaded, path, MacroTable::Constant, UiLanguage::chinese(), notifier);
        EXPECT_EQ(loaded.userMacroCount, c.userCount);
        EXPECT_EQ(loaded.currentMacro, std::max(c.userCount - 1, 0));
        EXPECT_EQ(loaded.constMacroCount, c.constCount);
        for (int i = 0; i < c.constCount; ++i) {
            // A declared record without a key gives an all-zero slot.
            const MacroSlot expected = i < c.records ? named(i) : MacroSlot{};
            EXPECT_TRUE(sameBytes(loaded.constMacros[i], expected)) << i;
            if (i < c.userCount) {
                EXPECT_TRUE(sameBytes(loaded.userMacros[i], expected)) << i;
            }
        }
        // Index 12 lies past the twelve user macros a file can fill. It stays zero even for "99"
        // and "13", whose files do hold a record 12.
        EXPECT_TRUE(sameBytes(loaded.userMacros[12], MacroSlot{}));
    }
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(MacroFileTest, SlotsPastTheCountKeepWhatTheyHeld) {
    for (int i = 0; i < 4; ++i) {
        // Starting at 10 makes the old slots differ from the file's "r0" and "r1", so kept and
        // loaded slots can be told apart.
        store.userMacros[i] = named(10 + i);
    }
    loadMacroFile(store, fileWith("2", 2), MacroTable::User, UiLanguage::chinese(), notifier);
    EXPECT_TRUE(sameBytes(store.userMacros[0], named(0)));
    EXPECT_TRUE(sameBytes(store.userMacros[2], named(12)));
    EXPECT_TRUE(sameBytes(store.userMacros[3], named(13)));
}

TEST_F(MacroFileTest, MissingFileShowsTheMessageAndEmptiesTheSet) {
    store.createMacro(u"kept");
    store.createMacro(u"bytes");
    loadMacroFile(store, dir / "absent.dat", MacroTable::User, UiLanguage::chinese(), notifier);
    EXPECT_EQ(notifier.messages,
              (std::vector<std::string>{"找不到配置文件：" + (dir / "absent.dat").string()}));
    EXPECT_EQ(store.userMacroCount, 0);
    EXPECT_EQ(store.currentMacro, 0);
    // Only the counts and the selection are reset; the bytes of the slots stay.
    EXPECT_EQ(slotName(store.userMacros[1]), u"bytes");

    loadMacroFile(store, dir / "absent.dat", MacroTable::Constant, UiLanguage::english(), notifier);
    // An assertion, because the next check indexes messages[1]. The notifier still holds the
    // Chinese message from the first load.
    ASSERT_EQ(notifier.messages.size(), 2u);
    EXPECT_EQ(notifier.messages[1],
              "Configuration file not found: " + (dir / "absent.dat").string());
    EXPECT_EQ(store.constMacroCount, 0);
    EXPECT_TRUE(store.loadProblem.empty()) << "a missing file is not saved around";
}

// A macro file that is there but cannot be read shows no macros, says why, and the editor does
// not save the empty set over it.
TEST_F(MacroFileTest, AFileThatCannotBeReadIsNamedAndNotSavedOver) {
    const fs::path path = dir / "Macro_EN.dat";
    const std::string held = "[Macros]\r\nmacroNum=1\r\n0=" + encodeRecord(named(0)) + "\r\n";
    for (const test::HostilePath kind : test::kHostilePaths) {
        if (!test::hostileForThisProcess(kind) || kind == test::HostilePath::DanglingLink) {
            continue;  // a dangling link is a missing file
        }
        const std::string what = test::hostileName(kind);
        test::makeHostile(path, kind, held);
        // The notifier is shared by all rounds, so it is emptied to let each one expect exactly
        // one message at index 0.
        notifier.messages.clear();
        MacroStore loaded;
        // loadMacroFile gets its path as an argument, but the editor saves to this one. Both must
        // name the same file for the refusal to be tested.
        loaded.macroFilePath = path;
        loadMacroFile(loaded, path, MacroTable::User, UiLanguage::english(), notifier);
        ASSERT_EQ(notifier.messages.size(), 1u) << what;
        EXPECT_TRUE(notifier.messages[0].starts_with(path.string())) << notifier.messages[0];
        EXPECT_NE(notifier.messages[0].find("nothing is written over it"), std::string::npos);
        EXPECT_EQ(loaded.userMacroCount, 0) << what;
        EXPECT_EQ(loaded.loadProblem, notifier.messages[0]) << what;

        // symlink_status looks at a link itself and does not follow it, so replacing a link by a
        // regular file would be noticed.
        const auto before = fs::symlink_status(path).type();
        MacroEditor editor(loaded, notifier);
        const Status saved = editor.saveButton();
        EXPECT_FALSE(saved.ok()) << what;
        EXPECT_EQ(saved.message(), loaded.loadProblem) << what;
        EXPECT_EQ(fs::symlink_status(path).type(), before) << what << ": left in place";

        // The same file, readable again, loads and may be saved.
        fs::remove_all(path);
        test::writeFile(path, held);
        // A successful load clears loadProblem, which is what lets saving go ahead. The editor
        // made before the reload is used again, so it must look at the store's state when the
        // button is pressed.
        loadMacroFile(loaded, path, MacroTable::User, UiLanguage::english(), notifier);
        EXPECT_TRUE(loaded.loadProblem.empty()) << what;
        EXPECT_EQ(loaded.userMacroCount, 1) << what;
        EXPECT_TRUE(editor.saveButton().ok()) << what;
    }
}

TEST_F(MacroFileTest, FilesOfAnotherFormatGiveNoMacros) {
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow,
    // and the E would be one.
    const char binary[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\xff\xfe\0[Macros]\nmacroNum=3";
    const std::string inputs[] = {
        std::string(binary, sizeof binary - 1),
        "just some text\nmacroNum=5\n",
        "[Other]\nmacroNum=5\n0=097\n",
        "[Macros]\nmacroNum=1\n0=" + std::string(70000, '9') + "\n",
    };
    // The first three have no line that opens a [Macros] section, so their macroNum is not used.
    // The last has a valid section and count, and loads as one macro despite its 70000-digit
    // record.
    const int expectedCounts[] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        MacroStore loaded;
        loadMacroFile(loaded, writeFile("other.dat", inputs[i]), MacroTable::User,
                      UiLanguage::chinese(), notifier);
        EXPECT_EQ(loaded.userMacroCount, expectedCounts[i]) << i;
    }
    // Unrecognised content is no error to the user; it just yields no macros.
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(MacroFileTest, OverlongRecordsAndFieldsAbove255) {
    // Every field "999" keeps its low 8 bits, 231; units past 3192 are ignored.
    std::string record;
    // Ten fields more than a record has, to show that the surplus does not spill into the next
    // slot.
    for (std::size_t f = 0; f < kRecordFieldCount + 10; ++f) {
        record += "999";
    }
    MacroStore loaded;
    loadMacroFile(loaded, writeFile("big.dat", "[Macros]\r\nmacroNum=1\r\n0=" + record + "\r\n"),
                  MacroTable::User, UiLanguage::chinese(), notifier);
    ASSERT_EQ(loaded.userMacroCount, 1);
    EXPECT_EQ(loaded.userMacros[0].eventCount, 231);
    // Both bytes of the count are 231, so the value is 231 + 231 * 256 = 59367.
    EXPECT_EQ(loaded.userMacros[0].repeatCount, 231 * 257);
    EXPECT_EQ(loaded.userMacros[0].steps[254].code, virtualKeyToUsage(231));
    EXPECT_TRUE(sameBytes(loaded.userMacros[1], MacroSlot{}));
}

TEST_F(MacroFileTest, UnicodeFilesFromWindowsLoad) {
    const MacroSlot first = named(0);
    const std::string text = "[Macros]\r\nmacroNum=1\r\n0=" + encodeRecord(first) + "\r\n";
    std::string utf16 = "\xff\xfe";
    // Adding a zero high byte is enough for UTF-16LE here because the text is plain ASCII: '['
    // becomes 5B 00.
    for (char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    MacroStore loaded;
    loadMacroFile(loaded, writeFile("windows.dat", utf16), MacroTable::User, UiLanguage::chinese(),
                  notifier);
    ASSERT_EQ(loaded.userMacroCount, 1);
    EXPECT_TRUE(sameBytes(loaded.userMacros[0], first));

    // Saving into it keeps it UTF-16LE with its BOM.
    loaded.userMacros[0].repeatCount = 2;
    ASSERT_TRUE(saveMacroFile(loaded, dir / "windows.dat").ok());
    // The explicit length 4 is needed because the expected bytes end in a zero, where a plain C
    // string would stop.
    EXPECT_EQ(readFile(dir / "windows.dat").substr(0, 4), std::string("\xff\xfe[\0", 4));
    MacroStore again;
    loadMacroFile(again, dir / "windows.dat", MacroTable::User, UiLanguage::chinese(), notifier);
    EXPECT_EQ(again.userMacros[0].repeatCount, 2);
}

// Saving reports failure and does not create the parent folder.
TEST_F(MacroFileTest, SaveIntoAMissingFolderFails) {
    store.createMacro(u"a");
    EXPECT_FALSE(saveMacroFile(store, dir / "no" / "such.dat").ok());
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(MacroFileTest, PanelSaveCorrectsTheRepeatFieldAndWritesTheLanguageFile) {
    MacroEditor editor(store, notifier);
    store.createMacro(u"one");
    store.macroFilePath = dir / "Macro_EN.dat";
    struct Case {
        std::string typed;
        std::string shown;
        int stored;
    };
    // The number is held to 1..65535, and the field text is rewritten only when it was corrected.
    // "70000" therefore turns into "65535", while "8 times" stays as typed and stores 8.
    const Case cases[] = {
        {"12", "12", 12}, {"0", "1", 1},  {"70000", "65535", 65535},
        {"abc", "1", 1},  {"-3", "1", 1}, {"8 times", "8 times", 8},
    };
    for (const Case& c : cases) {
        editor.repeatFieldText = c.typed;
        ASSERT_TRUE(editor.saveButton().ok());
        EXPECT_EQ(editor.repeatFieldText, c.shown) << c.typed;
        MacroStore loaded;
        loadMacroFile(loaded, store.macroFilePath, MacroTable::User, UiLanguage::chinese(),
                      notifier);
        EXPECT_EQ(loaded.userMacros[0].repeatCount, c.stored) << c.typed;
    }
}

TEST_F(MacroFileTest, PanelRepeatButtonShowsTheCountWhileOn) {
    MacroEditor editor(store, notifier);
    store.createMacro(u"one");
    store.setRepeatCount(9);
    editor.repeatButton();
    EXPECT_EQ(store.userMacros[0].repeatEnabled, 1);
    EXPECT_EQ(editor.repeatFieldText, "9");
    EXPECT_TRUE(editor.repeatFieldEnabled);
    // Switching repeat off shows "1" in a disabled field, but this is display only: the stored 9
    // is kept for the next time repeat is switched on.
    editor.repeatButton();
    EXPECT_EQ(store.userMacros[0].repeatEnabled, 0);
    EXPECT_EQ(editor.repeatFieldText, "1");
    EXPECT_FALSE(editor.repeatFieldEnabled);
    EXPECT_EQ(store.userMacros[0].repeatCount, 9);
}

}  // namespace
}  // namespace mdx
