#pragma once

// Macro steps as a line of text a person types: "ctrl:down 20, c:down 30, c:up 20, ctrl:up 15".
// Each step is a key name of the key table (or a short alias such as ctrl, shift, alt, win, or
// "#" and the key's number for a key without a name), "down" or "up", and the delay after it in
// milliseconds. Only keys that macro files keep are named or read.

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "macro/macro_slot.h"

namespace mdx {

// The most steps and presses a macro may hold: what one recording can store.
constexpr int kMaxMacroSteps = 216;
constexpr int kMaxMacroPresses = 108;

// Parses the text into steps, or says why not (naming a bad step). An empty text gives no steps.
// The step and press limits are checked too.
Result<std::vector<MacroEvent>> parseMacroSteps(std::string_view text);

// The steps of a slot in the same form, with the key table's names; parseMacroSteps reads it
// back to the same steps for every key macro files keep.
std::string macroStepsText(const MacroSlot& slot);

// The key code a name or "#" + number stands for (letter case ignored), or -1 (also for a key
// that macro files cannot keep).
int keyCodeByName(std::string_view name);

}  // namespace mdx
