#pragma once

// The two tables of macro slots: the user's macros (recorded and edited on the macro panel) and
// the constant macros (only read). The window owns the one store of the process.
//
// The tables are written on the user-interface thread only, always under slotLock. The action
// executor reads a slot from its own thread by copying it under the same lock (copyUserMacro,
// copyConstMacro) at the start of each pass, so a pass plays one consistent version of the slot.
// Reads on the user-interface thread need no lock.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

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

    mutable std::mutex slotLock;

    // A copy of a slot taken under slotLock; an index outside the table gives a blank slot.
    MacroSlot copyUserMacro(int index) const;
    MacroSlot copyConstMacro(int index) const;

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
};

}  // namespace mdx
