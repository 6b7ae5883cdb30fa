#pragma once

// The two tables of macro slots: the user's macros (recorded and edited on the macro panel) and
// the constant macros (only read). The window, or a command of the command line, owns the one
// store of the process.
//
// Threads: the owner's thread alone changes the counts, currentMacro, the names and whole
// tables. Two other threads touch slots: the action executor copies one (copyUserMacro,
// copyConstMacro) at the start of each pass, so a pass plays one consistent version of it; and
// while a recording runs, the recorder writes the steps of the slot it records into, and the
// editor's panel state, on the key capture's thread. So every change to a slot's contents is
// made under the store's lock (the methods take it, withSlots for a compound change), and the
// owner's thread reads what the recorder writes only inside withSlots. Its other reads need no
// lock: no other thread writes what they read.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "macro/macro_slot.h"

namespace mdx {

constexpr int kUserSlotCount = 13;  // slot 12 stays all zero: the blank a recording starts from
constexpr int kMaxUserMacros = 12;
constexpr int kConstSlotCount = 13;
constexpr int kMaxRepeatCount = 65535;

enum class MacroTable { User, Constant };

enum class CreateResult {
    Refused,  // twelve macros already, or an empty name
    Added,    // a new macro at the end is now currentMacro
    Existing  // a macro of that name exists and is now currentMacro
};

class MacroStore {
  public:
    std::array<MacroSlot, kUserSlotCount> userMacros{};
    std::int16_t userMacroCount = 0;
    int currentMacro = 0;
    std::array<MacroSlot, kConstSlotCount> constMacros{};
    std::int16_t constMacroCount = 0;
    std::filesystem::path macroFilePath;
    // Why the file the user macros were last loaded from could not be read; empty when it
    // was read or missing. The table then does not show that file, so it is not saved.
    std::string loadProblem;

    // A copy of a slot taken under the lock; an index outside the table gives a blank slot.
    MacroSlot copyUserMacro(int index) const;
    MacroSlot copyConstMacro(int index) const;

    // Runs step() under the lock and returns what it returns. step must not call the store's
    // locking methods, nor wait for a thread that does.
    template <class Step>
    decltype(auto) withSlots(Step&& step) const {
        std::lock_guard lock(slotLock_);
        return std::forward<Step>(step)();
    }

    // Puts slots at the start of table, under the lock, and makes their number its count.
    void fillTable(MacroTable table, std::span<const MacroSlot> slots);

    // Index of the first user macro named exactly name, or userMacroCount.
    int findMacroByName(std::u16string_view name) const;
    // The name is cut to 19 units. A new macro starts from a clean slot: no events, repeat
    // off, repeat count 1.
    CreateResult createMacro(std::u16string_view name);
    // Removes user macro index and closes the gap; nothing for an index outside the set.
    void deleteMacro(int index);
    // Repeat count of currentMacro, clamped to 1..65535; returns the stored value.
    int setRepeatCount(long long value);
    void toggleRepeat();

  private:
    mutable std::mutex slotLock_;
};

}  // namespace mdx
