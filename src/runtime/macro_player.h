#pragma once

// Plays a macro through the mouse: every step is one key or button report, followed by the
// step's delay but at least 15 ms; every pass ends with releaseAll. Steps run on absolute
// deadlines of the steady clock, so the time spent sending does not add up into drift.

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>

#include "runtime/action_output.h"
#include "runtime/macro_source.h"
#include "runtime/step_timer.h"

namespace mdx {

constexpr std::chrono::milliseconds kMinStepTime{15};
constexpr std::chrono::milliseconds kReleaseAllWait{10};  // before each report of releaseAll
constexpr int kHeldRepeatPasses = 10000;                  // macroMode 1: repeat while held

// How often a macro plays: a constant macro once; a user macro 10000 times while macroMode is
// not 0 (the release stops it), else its repeat count when repeat is on (0 plays nothing).
int macroPassCount(MacroTable table, const MacroSlot& macro, int macroMode);

// The deadlines of one playback: each one the previous one plus the wait.
class StepSchedule {
  public:
    // beforeFirstSleep, if set, is called once, when a deadline first lies ahead.
    StepSchedule(StepTimer& timer, std::stop_token stop, std::function<void()> beforeFirstSleep);
    // Waits for the current deadline; false when stop was requested. After a stall of more
    // than 5 ms the schedule restarts from now instead of sending the missed steps back to back.
    bool waitForDeadline();
    void advance(std::chrono::milliseconds wait) { deadline_ += wait; }

  private:
    StepTimer& timer_;
    std::stop_token stop_;
    std::function<void()> beforeFirstSleep_;
    StepTimer::Clock::time_point deadline_;
};

class MacroPlayer {
  public:
    MacroPlayer(MacroSource& macros, ActionOutput& output, StepTimer& timer,
                const std::atomic<int>& stopRequested)
        : macros_(macros), output_(output), timer_(timer), stopRequested_(stopRequested) {}

    // Plays slot of table. Stops between passes when stopRequested is set; a stop of stop
    // (shutdown) cuts the pass short, releases everything at once and returns false.
    // beforeFirstSleep is called once, after the first report, before the first wait.
    bool play(MacroTable table, int slot, int macroMode, std::stop_token stop,
              std::function<void()> beforeFirstSleep = {});

  private:
    bool playPass(const MacroSlot& macro, StepSchedule& schedule);
    bool releaseAll(StepSchedule& schedule);

    MacroSource& macros_;
    ActionOutput& output_;
    StepTimer& timer_;
    const std::atomic<int>& stopRequested_;
};

}  // namespace mdx
