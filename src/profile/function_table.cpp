#include "profile/function_table.h"

#include <algorithm>

namespace mdx {

bool isLastPrimaryClick(const std::array<ButtonFunction, kButtonCount>& buttons, int button) {
    for (int i = 0; i < kButtonCount; ++i) {
        if (i != button && buttons[i] == kPrimaryClick) {
            return false;
        }
    }
    return true;
}

void keepPrimaryClick(std::array<ButtonFunction, kButtonCount>& buttons, int button) {
    if (std::find(buttons.begin(), buttons.end(), kPrimaryClick) != buttons.end()) {
        return;
    }
    // The last button has no next one and takes the primary click itself.
    buttons[std::clamp(button + 1, 0, kButtonCount - 1)] = kPrimaryClick;
}

}  // namespace mdx
