#pragma once

// The button functions the program carries out itself when the mouse reports a press.

#include <array>

#include "profile/mouse_profile.h"

namespace mdx {

enum class SoftwareAction { None, ConsumerKey, ConstantMacro, Calculator, Terminal, UserMacro };

struct SoftwareFunction {
    SoftwareAction action = SoftwareAction::None;
    int slot = 0;  // macro slot for the two macro actions
};

namespace detail {
struct SoftwareRange {
    ButtonFunction first;
    ButtonFunction last;
    SoftwareAction action;
};
constexpr std::array kSoftwareRanges{
    SoftwareRange{21, 30, SoftwareAction::ConsumerKey},
    SoftwareRange{31, 38, SoftwareAction::ConstantMacro},
    SoftwareRange{39, 39, SoftwareAction::Calculator},
    SoftwareRange{40, 40, SoftwareAction::Terminal},
    SoftwareRange{41, 52, SoftwareAction::UserMacro},
};
}  // namespace detail

// Every other code does nothing here: the mouse carries it out, or it has no function.
constexpr SoftwareFunction softwareFunction(ButtonFunction code) {
    for (const detail::SoftwareRange& range : detail::kSoftwareRanges) {
        if (code >= range.first && code <= range.last) {
            return {range.action, code - range.first};
        }
    }
    return {};
}

}  // namespace mdx
