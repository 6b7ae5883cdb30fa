#include "runtime/macro_player.h"

#include <algorithm>
#include <utility>

namespace mdx {

namespace {

// A report later than this is a stall (a busy machine, a laptop that slept), not scheduling
// jitter: the schedule restarts from now instead of sending the missed steps with shortened
// gaps. Smaller lateness is made up, so the timing does not drift.
constexpr auto kStallLimit = std::chrono::milliseconds(5);

}  // namespace

int macroPassCount(MacroTable table, const MacroSlot& macro, int macroMode) {
    if (table == MacroTable::Constant) {
        return 1;
    }
    if (macroMode != 0) {
        return kHeldRepeatPasses;
    }
    return macro.repeatEnabled != 0 ? macro.repeatCount : 1;
}

StepSchedule::StepSchedule(StepTimer& timer, std::stop_token stop,
                           std::function<void()> beforeFirstSleep)
    : timer_(timer),
      stop_(std::move(stop)),
      beforeFirstSleep_(std::move(beforeFirstSleep)),
      deadline_(timer.now()) {}

bool StepSchedule::waitForDeadline() {
    if (beforeFirstSleep_ && deadline_ > timer_.now()) {
        std::exchange(beforeFirstSleep_, nullptr)();
    }
    if (!timer_.waitUntil(deadline_, stop_)) {
        return false;
    }
    const auto now = timer_.now();
    if (now - deadline_ > kStallLimit) {
        deadline_ = now;
    }
    return true;
}

bool MacroPlayer::play(MacroTable table, int slot, int macroMode, std::stop_token stop,
                       std::function<void()> beforeFirstSleep) {
    StepSchedule schedule(timer_, stop, std::move(beforeFirstSleep));
    MacroSlot macro = macros_.copyMacro(table, slot);
    const int passes = macroPassCount(table, macro, macroMode);
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            // An edit made during the previous pass plays from here on.
            macro = macros_.copyMacro(table, slot);
        }
        if (!playPass(macro, schedule)) {
            output_.releaseMouseButtons();
            output_.releaseKeys();
            return false;
        }
        if (stopRequested_.load() != 0) {
            break;
        }
    }
    return true;
}

bool MacroPlayer::playPass(const MacroSlot& macro, StepSchedule& schedule) {
    for (int k = 0; k < macro.eventCount; ++k) {
        const MacroEvent step = eventAt(macro, k);
        if (!schedule.waitForDeadline()) {
            return false;
        }
        output_.sendKeyEvent(step.code, step.action);
        schedule.advance(std::max<std::chrono::milliseconds>(
            std::chrono::milliseconds(step.delayMs), kMinStepTime));
    }
    return releaseAll(schedule);
}

bool MacroPlayer::releaseAll(StepSchedule& schedule) {
    schedule.advance(kReleaseAllWait);
    if (!schedule.waitForDeadline()) {
        return false;
    }
    output_.releaseMouseButtons();
    schedule.advance(kReleaseAllWait);
    if (!schedule.waitForDeadline()) {
        return false;
    }
    output_.releaseKeys();
    return true;
}

}  // namespace mdx
