/*
 * Checks how a macro store creates, deletes, selects and copies macros held in a fixed array of
 * slots. Macros occupy the front of the array, userMacroCount says how many there are, and
 * currentMacro is the one the repeat settings act on. Slots beyond the count may still hold old
 * bytes, so several tests compare whole slots and not just names. The last test runs a copying
 * thread against edits to show that a copy never mixes two versions of a slot.
 */
#include "macro/macro_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "macro/key_codes.h"

namespace mdx {
namespace {

// A store holding macros named "m0", "m1", ... with one event each (code 4 + i).
void fill(MacroStore& store, int count) {
    // Every slot gets its own name, key code and repeat count, so a slot that ends up in the wrong
    // place is recognisable. The helper returns void because ASSERT_EQ needs that, and a failure
    // there leaves the helper but not the calling test.
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(store.createMacro(u"m" + std::u16string(1, char16_t(u'0' + i))),
                  CreateResult::Added);
        MacroSlot& slot = store.userMacros[i];
        slot.eventCount = 1;
        setEventAt(slot, 0, {static_cast<std::uint8_t>(4 + i), kActionPress, 30});
        slot.repeatEnabled = 1;
        slot.repeatCount = static_cast<std::uint16_t>(10 + i);
    }
}

TEST(MacroStore, CreateAddsFindsAndRefuses) {
    MacroStore store;
    EXPECT_EQ(store.createMacro(u""), CreateResult::Refused);
    // The length is given explicitly because a view built from the pointer alone would end at the
    // leading null and be just another empty name.
    EXPECT_EQ(store.createMacro(std::u16string_view(u"\0x", 2)), CreateResult::Refused);
    fill(store, 3);
    EXPECT_EQ(store.userMacroCount, 3);
    EXPECT_EQ(store.currentMacro, 2);

    // An existing name adds nothing but becomes the selected macro.
    EXPECT_EQ(store.createMacro(u"m1"), CreateResult::Existing);
    EXPECT_EQ(store.currentMacro, 1);
    EXPECT_EQ(store.userMacroCount, 3);
    EXPECT_EQ(store.findMacroByName(u"m1"), 1);
    EXPECT_EQ(store.findMacroByName(u"M1"), 3);  // case matters; none gives the count

    for (int i = 3; i < kMaxUserMacros; ++i) {
        EXPECT_EQ(store.createMacro(u"x" + std::u16string(1, char16_t(u'a' + i))),
                  CreateResult::Added);
    }
    EXPECT_EQ(store.userMacroCount, 12);
    EXPECT_EQ(store.createMacro(u"one more"), CreateResult::Refused);
    // The check for a full store comes before the name lookup, so nothing is selected here either.
    EXPECT_EQ(store.createMacro(u"m1"), CreateResult::Refused);  // even an existing name
    EXPECT_TRUE(sameBytes(store.userMacros[12], MacroSlot{}));
}

TEST(MacroStore, CreateCutsLongNamesAndFindsThemAgain) {
    MacroStore store;
    const std::u16string longName = u"a name much longer than nineteen";
    EXPECT_EQ(store.createMacro(longName), CreateResult::Added);
    EXPECT_EQ(slotName(store.userMacros[0]), longName.substr(0, 19));
    // The lookup has to shorten the name to 19 characters as well. Comparing the full name with
    // the stored one would find no match and add a second macro.
    EXPECT_EQ(store.createMacro(longName), CreateResult::Existing);
    EXPECT_EQ(store.userMacroCount, 1);
}

TEST(MacroStore, CreateResetsTheReusedSlot) {
    MacroStore store;
    // A former macro's bytes left in slot 0 by loading a shorter file.
    MacroSlot& ghost = store.userMacros[0];
    // The old name is longer than the new one, so the comparison below also catches characters
    // left over behind "new".
    setSlotName(ghost, u"old name here");
    ghost.repeatEnabled = 1;
    ghost.repeatCount = 99;
    ghost.eventCount = 3;
    setEventAt(ghost, 2, {7, kActionPress, 500});
    ASSERT_EQ(store.createMacro(u"new"), CreateResult::Added);

    MacroSlot expected{};
    setSlotName(expected, u"new");
    expected.repeatCount = 1;
    EXPECT_TRUE(sameBytes(store.userMacros[0], expected));
}

TEST(MacroStore, DeleteClosesTheGap) {
    MacroStore store;
    fill(store, 5);
    store.deleteMacro(2);
    EXPECT_EQ(store.userMacroCount, 4);
    // The selection moves to the macro before the deleted one, and stays at 0 when the first is
    // deleted.
    EXPECT_EQ(store.currentMacro, 1);
    EXPECT_EQ(slotName(store.userMacros[2]), u"m3");
    EXPECT_EQ(slotName(store.userMacros[3]), u"m4");
    // The code moves along with the name: m4 was filled with 4 + 4.
    EXPECT_EQ(store.userMacros[3].steps[0].code, 8);
    // The vacated slot 4 keeps its name and steps but plays nothing.
    const MacroSlot& vacated = store.userMacros[4];
    EXPECT_EQ(slotName(vacated), u"m4");
    EXPECT_EQ(vacated.eventCount, 0);
    EXPECT_EQ(vacated.repeatEnabled, 0);
    EXPECT_EQ(vacated.repeatCount, 1);
    EXPECT_EQ(vacated.steps[0].code, 8);

    store.deleteMacro(0);
    EXPECT_EQ(store.currentMacro, 0);
    EXPECT_EQ(slotName(store.userMacros[0]), u"m1");

    // Three macros remain at indexes 0 to 2, so 3 is the first index that must be refused.
    store.deleteMacro(3);  // outside the set of 3: nothing
    store.deleteMacro(-1);
    EXPECT_EQ(store.userMacroCount, 3);
}

TEST(MacroStore, DeletingTheOnlyMacro) {
    MacroStore store;
    fill(store, 1);
    store.deleteMacro(0);
    EXPECT_EQ(store.userMacroCount, 0);
    EXPECT_EQ(store.currentMacro, 0);
    store.deleteMacro(0);
    EXPECT_EQ(store.userMacroCount, 0);
}

TEST(MacroStore, RepeatSettings) {
    MacroStore store;
    fill(store, 2);
    store.currentMacro = 0;
    struct Case {
        long long value;
        int stored;
    };
    // Values are clamped to 1 to 65535 before they are narrowed to 16 bits. Plain narrowing would
    // turn both 65536 and 1LL << 40 into 0.
    for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{1, 1}, Case{500, 500}, Case{65535, 65535},
                         Case{65536, 65535}, Case{1LL << 40, 65535}}) {
        EXPECT_EQ(store.setRepeatCount(c.value), c.stored);
        EXPECT_EQ(store.userMacros[0].repeatCount, c.stored);
    }
    EXPECT_EQ(store.userMacros[1].repeatCount, 11);

    // Any nonzero value counts as on, so 7 toggles to 0, and the next toggle stores exactly 1.
    store.userMacros[0].repeatEnabled = 7;
    store.toggleRepeat();
    EXPECT_EQ(store.userMacros[0].repeatEnabled, 0);
    store.toggleRepeat();
    EXPECT_EQ(store.userMacros[0].repeatEnabled, 1);
}

TEST(MacroStore, CopiesAreTakenUnderTheSlotLock) {
    MacroStore store;
    fill(store, 2);
    EXPECT_TRUE(sameBytes(store.copyUserMacro(1), store.userMacros[1]));
    // An index outside the array yields a zeroed slot, not a read out of bounds.
    EXPECT_TRUE(sameBytes(store.copyUserMacro(13), MacroSlot{}));
    EXPECT_TRUE(sameBytes(store.copyConstMacro(-1), MacroSlot{}));

    // The executor copies while the window edits; each copy is one whole version of the slot.
    store.userMacros[0].repeatCount = 0;
    // The filled slot has a repeat count of 10 and a delay of 30. Both must be equal before the
    // thread starts, or its first copy would fail the comparison.
    store.userMacros[0].delays[0] = 0;
    std::atomic<bool> done = false;
    std::thread executor([&] {
        while (!done) {
            const MacroSlot copy = store.copyUserMacro(0);
            ASSERT_EQ(copy.repeatCount, copy.delays[0]);
        }
    });
    for (int i = 1; i < 2000; ++i) {
        // Both fields change inside one withSlots call, so a copy sees either the old pair or the
        // new one. Two separate calls would let a copy fall between them.
        store.withSlots([&] {
            store.userMacros[0].repeatCount = static_cast<std::uint16_t>(i);
            store.userMacros[0].delays[0] = static_cast<std::uint16_t>(i);
        });
    }
    store.currentMacro = 0;
    for (int i = 0; i < 200; ++i) {
        store.toggleRepeat();
    }
    // The thread loops until this flag is set, so it must come before the join.
    done = true;
    executor.join();
}

}  // namespace
}  // namespace mdx
