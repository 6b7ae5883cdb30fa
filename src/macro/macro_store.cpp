/*
 * Keeps the tables of user and constant macros: fills them, copies slots out, and adds, finds,
 * deletes or edits user macros. User macros fill the indices from 0 without gaps, so the count is
 * also the index of the next new one. createMacro and deleteMacro move currentMacro, which
 * setRepeatCount and toggleRepeat then act on.
 */
#include "macro/macro_store.h"

#include <algorithm>

namespace mdx {

namespace {

// The lambda returns by value, so the copy is complete before withSlots releases the lock;
// returning a reference would move the copy outside it.
MacroSlot copySlot(const MacroStore& store, const auto& table, int index) {
    if (index < 0 || index >= static_cast<int>(table.size())) {
        return MacroSlot{};
    }
    return store.withSlots([&] { return table[index]; });
}

bool isUserMacro(const MacroStore& store, int index) {
    return index >= 0 && index < std::min<int>(store.userMacroCount, kMaxUserMacros);
}

}  // namespace

MacroSlot MacroStore::copyUserMacro(int index) const {
    return copySlot(*this, userMacros, index);
}

MacroSlot MacroStore::copyConstMacro(int index) const {
    return copySlot(*this, constMacros, index);
}

void MacroStore::fillTable(MacroTable table, std::span<const MacroSlot> slots) {
    auto& target = table == MacroTable::User ? userMacros : constMacros;
    auto& count = table == MacroTable::User ? userMacroCount : constMacroCount;
    // Surplus slots are dropped: 20 given to a table of 13 store 13. Slots past the filled part
    // keep their old contents.
    const std::size_t filled = std::min(slots.size(), target.size());
    {
        std::lock_guard lock(slotLock_);
        std::copy_n(slots.begin(), filled, target.begin());
    }
    count = static_cast<std::int16_t>(filled);
}

int MacroStore::findMacroByName(std::u16string_view name) const {
    const int count = std::clamp<int>(userMacroCount, 0, kMaxUserMacros);
    for (int i = 0; i < count; ++i) {
        if (slotName(userMacros[i]) == name) {
            return i;
        }
    }
    // Not found is the count itself, so callers test the result with < userMacroCount.
    return userMacroCount;
}

CreateResult MacroStore::createMacro(std::u16string_view name) {
    const std::u16string stored = storableName(name);
    if (userMacroCount >= kMaxUserMacros || stored.empty()) {
        return CreateResult::Refused;
    }
    if (userMacroCount >= 1) {
        // Searches for the storable form, as that is what the slots hold; an overlong name would
        // otherwise miss its own cut version.
        const int existing = findMacroByName(stored);
        if (existing < userMacroCount) {
            currentMacro = existing;
            return CreateResult::Existing;
        }
    }
    const int index = std::max<int>(userMacroCount, 0);
    {
        std::lock_guard lock(slotLock_);
        MacroSlot& slot = userMacros[index];
        // A slot vacated by deleteMacro still holds old steps, so it is cleared first.
        slot = MacroSlot{};
        setSlotName(slot, stored);
        slot.repeatCount = 1;
    }
    currentMacro = index;
    userMacroCount = static_cast<std::int16_t>(index + 1);
    return CreateResult::Added;
}

void MacroStore::deleteMacro(int index) {
    if (!isUserMacro(*this, index)) {
        return;
    }
    const int last = userMacroCount - 1;
    {
        std::lock_guard lock(slotLock_);
        // Deleting 1 of 5 moves slots 2-4 to 1-3 and vacates slot 4; for the last macro the range
        // is empty.
        std::copy(userMacros.begin() + index + 1, userMacros.begin() + last + 1,
                  userMacros.begin() + index);
        // The vacated slot keeps its name, steps and delays; only its header is reset.
        MacroSlot& vacated = userMacros[last];
        vacated.repeatEnabled = 0;
        vacated.repeatCount = 1;
        vacated.eventCount = 0;
    }
    userMacroCount = static_cast<std::int16_t>(last);
    currentMacro = index == 0 ? 0 : index - 1;
}

int MacroStore::setRepeatCount(long long value) {
    // Clamped before narrowing, so 70000 becomes 65535 and 0 becomes 1. The result is returned
    // even if currentMacro is out of range and nothing is stored.
    const int stored = static_cast<int>(std::clamp<long long>(value, 1, kMaxRepeatCount));
    if (currentMacro >= 0 && currentMacro < kMaxUserMacros) {
        std::lock_guard lock(slotLock_);
        userMacros[currentMacro].repeatCount = static_cast<std::uint16_t>(stored);
    }
    return stored;
}

void MacroStore::toggleRepeat() {
    if (currentMacro < 0 || currentMacro >= kMaxUserMacros) {
        return;
    }
    std::lock_guard lock(slotLock_);
    MacroSlot& slot = userMacros[currentMacro];
    slot.repeatEnabled = slot.repeatEnabled != 0 ? 0 : 1;
}

}  // namespace mdx
