#pragma once

// The action executor: for the press published in ActionState, follows the mouse's DPI /
// report-rate switch and carries out the button's software function (consumer key, calculator,
// terminal, macro). ButtonWorkers runs it; one action runs at a time.

#include <functional>
#include <stop_token>

#include "macro/notifier.h"
#include "profile/mouse_profile.h"
#include "runtime/action_output.h"
#include "runtime/action_state.h"
#include "runtime/follow_up_store.h"
#include "runtime/macro_player.h"
#include "runtime/macro_source.h"
#include "runtime/step_timer.h"
#include "system/program_launcher.h"

namespace mdx {

struct ExecutorContext {
    ActionState& state;
    SharedProfile& profile;
    MacroSource& macros;
    ActionOutput& output;
    FollowUpStore& store;
    ProgramLauncher& launcher;
    Notifier& notifier;
    StepTimer& timer;
};

class ActionExecutor {
  public:
    explicit ActionExecutor(ExecutorContext context);

    // Carries out the press published in ActionState. Returns false when stop cut a macro short
    // (its keys are then released). beforeSlowWork is called once when the action is about to
    // wait or may take long: before saving to config.ini or starting a program, and after a
    // macro's first report, before its first wait. An action that is over once its report is
    // sent (a consumer key) never calls it.
    bool runAction(std::stop_token stop, const std::function<void()>& beforeSlowWork = {});

  private:
    void followDpiSwitch(std::uint8_t dpiStage);
    void followPollingSwitch();
    bool carryOut(ButtonFunction code, int macroMode, std::stop_token stop,
                  const std::function<void()>& slowWorkStarts);

    ExecutorContext context_;
    MacroPlayer player_;
};

}  // namespace mdx
