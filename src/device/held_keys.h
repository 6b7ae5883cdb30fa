#pragma once

// What the macro player has the mouse hold down: up to six keys and the three main buttons.
// Each macro step changes it and yields the report that tells the mouse.

#include <algorithm>
#include <cstdint>

#include "device/commands.h"

namespace mdx {

// Codes of a macro step: keyboard usages below 240, mouse buttons from 240.
constexpr std::uint8_t kFirstMouseButtonCode = 240;
// Actions of a macro step.
constexpr std::uint8_t kKeyPress = 1;
constexpr std::uint8_t kKeyRelease = 2;

class HeldKeys {
  public:
    // One macro step: the report that follows it (0x15 for keys, 0x16 for buttons), sent even
    // when the step changed nothing.
    constexpr ReportPatch step(std::uint8_t code, std::uint8_t action) {
        if (code < kFirstMouseButtonCode) {
            stepKey(code, action);
            return encodeKeysHeld(pressedKeys);
        }
        stepButton(code, action);
        return encodeMouseButtonsHeld(buttonState);
    }

    constexpr ReportPatch releaseButtons() {
        buttonState = static_cast<std::uint8_t>(buttonState | kButtonBits);
        return encodeMouseButtonsHeld(buttonState);
    }

    constexpr ReportPatch releaseKeys() {
        pressedKeys = {};
        return encodeKeysHeld(pressedKeys);
    }

    PressedKeys pressedKeys{};
    // Bit 0 left, 1 right, 2 middle; a clear bit is a held button. Bits 3-7 stay set.
    std::uint8_t buttonState = 0xFF;

  private:
    static constexpr std::uint8_t kButtonBits = 0x07;

    constexpr void stepKey(std::uint8_t code, std::uint8_t action) {
        if (action == kKeyPress) {
            // A seventh key finds no empty slot and is dropped.
            auto empty = std::ranges::find(pressedKeys, std::uint8_t{0});
            if (empty != pressedKeys.end()) {
                *empty = code;
            }
        } else if (action == kKeyRelease) {
            // The keys after the released one close up; slot 5 is cleared whether or not the
            // key was held, which also lets go of a sixth key when a dropped seventh is released.
            auto held = std::ranges::find(pressedKeys, code);
            if (held != pressedKeys.end()) {
                std::shift_left(held, pressedKeys.end(), 1);
            }
            pressedKeys.back() = 0;
        }
    }

    constexpr void stepButton(std::uint8_t code, std::uint8_t action) {
        const int button = code - kFirstMouseButtonCode;
        if (button > 2) {
            return;
        }
        const auto bit = static_cast<std::uint8_t>(1u << button);
        if (action == kKeyPress) {
            buttonState = static_cast<std::uint8_t>(buttonState & ~bit);
        } else if (action == kKeyRelease) {
            buttonState = static_cast<std::uint8_t>(buttonState | bit);
        }
    }
};

}  // namespace mdx
