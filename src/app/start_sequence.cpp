/*
 * Holds one optional action per start step and runs them in enum order until one fails or a stop
 * is requested. The enum value is the index into both the actions and the names.
 */
#include "app/start_sequence.h"

namespace mdx::app {

namespace {

// The names must stand in the order of StartStep, as they are looked up by position.
constexpr std::array<std::string_view, kStartStepCount> kStepNames{
    "start workers", "system menu",           "window icon",         "read CurConfig",
    "read language", "load profile",          "set title",           "set skins folder",
    "load layouts",  "create macro controls", "load warning layout", "create fonts",
    "shape window",  "load macros",           "init macro panel",    "load menus",
    "open device",   "apply profile",         "add tray icon",
};

std::size_t indexOf(StartStep step) {
    return static_cast<std::size_t>(step);
}

}  // namespace

std::string_view startStepName(StartStep step) {
    return indexOf(step) < kStartStepCount ? kStepNames[indexOf(step)] : "end";
}

void StartSequence::set(StartStep step, Step action) {
    // at() throws for StartStep::Count, which has no slot.
    steps_.at(indexOf(step)) = std::move(action);
}

bool StartSequence::isSet(StartStep step) const {
    return static_cast<bool>(steps_.at(indexOf(step)));
}

StartStep StartSequence::run(const std::function<bool()>& stopRequested) const {
    for (std::size_t i = 0; i < kStartStepCount; ++i) {
        // An unset step is skipped without asking stopRequested, and a step that returned false
        // ends the run before it is asked.
        if (steps_[i] && (!steps_[i]() || (stopRequested && stopRequested()))) {
            return static_cast<StartStep>(i);
        }
    }
    return StartStep::Count;
}

}  // namespace mdx::app
