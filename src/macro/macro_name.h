#pragma once

// What a macro name may be: what the window's name field takes and a slot can keep.

#include <string>
#include <string_view>

#include "base/status.h"

namespace mdx {

// Fails when name cannot be a macro's name: it is empty, longer than the 19 UTF-16 units a slot
// keeps, or holds a control character (C0, DEL or C1), which the name field never takes and
// which would reach a terminal raw when the macros are listed. The message does not repeat the
// name.
Status checkMacroName(std::u16string_view name);

// The name for a terminal: each control character (an old or hand-edited file may hold some)
// becomes U+FFFD, so a listing cannot move the cursor or change colours.
std::u16string printableName(std::u16string_view name);

}  // namespace mdx
