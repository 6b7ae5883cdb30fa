#include "macro/macro_store.h"

#include <algorithm>

namespace mdx {

namespace {

MacroSlot copySlot(const MacroStore& store, const auto& table, int index) {
    std::lock_guard lock(store.slotLock);
    if (index < 0 || index >= static_cast<int>(table.size())) {
        return MacroSlot{};
    }
    return table[index];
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

int MacroStore::findMacroByName(std::u16string_view name) const {
    const int count = std::clamp<int>(userMacroCount, 0, kMaxUserMacros);
    for (int i = 0; i < count; ++i) {
        if (slotName(userMacros[i]) == name) {
            return i;
        }
    }
    return userMacroCount;
}

CreateResult MacroStore::createMacro(std::u16string_view name) {
    const std::u16string stored = storableName(name);
    if (userMacroCount >= kMaxUserMacros || stored.empty()) {
        return CreateResult::Refused;
    }
    if (userMacroCount >= 1) {
        const int existing = findMacroByName(stored);
        if (existing < userMacroCount) {
            currentMacro = existing;
            return CreateResult::Existing;
        }
    }
    const int index = std::max<int>(userMacroCount, 0);
    {
        std::lock_guard lock(slotLock);
        MacroSlot& slot = userMacros[index];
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
        std::lock_guard lock(slotLock);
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
    const int stored = static_cast<int>(std::clamp<long long>(value, 1, kMaxRepeatCount));
    if (currentMacro >= 0 && currentMacro < kMaxUserMacros) {
        std::lock_guard lock(slotLock);
        userMacros[currentMacro].repeatCount = static_cast<std::uint16_t>(stored);
    }
    return stored;
}

void MacroStore::toggleRepeat() {
    if (currentMacro < 0 || currentMacro >= kMaxUserMacros) {
        return;
    }
    std::lock_guard lock(slotLock);
    MacroSlot& slot = userMacros[currentMacro];
    slot.repeatEnabled = slot.repeatEnabled != 0 ? 0 : 1;
}

}  // namespace mdx
