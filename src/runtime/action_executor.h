#pragma once

// The action executor: a worker that sleeps until the device event reader hands it a press,
// then follows the mouse's DPI / report-rate switch and carries out the button's software
// function (consumer key, calculator, terminal, macro). One action runs at a time.

#include <thread>

#include "platform/notifier.h"
#include "platform/program_launcher.h"
#include "profile/mouse_profile.h"
#include "runtime/action_output.h"
#include "runtime/action_state.h"
#include "runtime/follow_up_store.h"
#include "runtime/macro_player.h"
#include "runtime/macro_source.h"
#include "runtime/step_timer.h"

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
    ~ActionExecutor() { stop(); }

    void start();
    // Ends the worker, also in the middle of a macro (whose keys are then released), and joins.
    void stop();

    // Carries out the press published in ActionState (the worker's body; tests call it
    // directly). Returns false when stop cut a macro short.
    bool runAction(std::stop_token stop);

  private:
    void run(std::stop_token stop);
    void followDpiSwitch(std::uint8_t dpiStage);
    void followPollingSwitch();
    bool carryOut(ButtonFunction code, int macroMode, std::stop_token stop);

    ExecutorContext context_;
    MacroPlayer player_;
    std::jthread thread_;
};

}  // namespace mdx
