/*
 * Turns one published press into its effects on the computer's side. runAction maps the event code
 * to a button, follows a DPI or report-rate switch when that button is flagged for one, then looks
 * up the button's function and carries it out. The follow-ups change the shared profile first,
 * then ask for a repaint and save the single key. Work that may take long is announced through one
 * callback that fires at most once per press.
 */
#include "runtime/action_executor.h"

#include <optional>
#include <utility>

#include "device/command_tables.h"
#include "profile/function_table.h"

namespace mdx {

namespace {

// The button whose input reports carry eventCode (0xF0 + its reportIndex), if any.
std::optional<int> buttonOfEventCode(std::uint8_t eventCode) {
    for (int button = 0; button < kButtonCount; ++button) {
        // The sum is computed as int, so it cannot wrap around: index 5 matches code 0xF5.
        if (reportIndex[button] + 0xF0 == eventCode) {
            return button;
        }
    }
    return std::nullopt;
}

}  // namespace

ActionExecutor::ActionExecutor(ExecutorContext context)
    : context_(context),
      player_(context.macros, context.output, context.timer, context.state.stopRequested) {}

bool ActionExecutor::runAction(std::stop_token stop, const std::function<void()>& beforeSlowWork) {
    ActionState& state = context_.state;
    // Both bytes are copied before any slow work, because once reading is handed over the other
    // worker handles reports while this action still runs.
    const std::uint8_t code = state.pressedCode.load();
    const std::uint8_t value = state.pressedValue.load();
    const std::optional<int> button = buttonOfEventCode(code);
    if (!button) {
        // True means only that no macro was cut short; a code without a button does nothing.
        return true;
    }
    std::function<void()> notCalledYet = beforeSlowWork;
    // Shared by the follow-ups and carryOut, so a press that both saves and starts a program still
    // announces itself once.
    const std::function<void()> slowWorkStarts = [&] {
        if (notCalledYet) {
            // The exchange empties notCalledYet before the call, so later calls find nothing to
            // run. An empty beforeSlowWork is skipped by the same test.
            std::exchange(notCalledYet, nullptr)();
        }
    };
    if (state.dpiButton[*button].load() != 0) {
        slowWorkStarts();
        followDpiSwitch(value);
    }
    if (state.pollingButton[*button].load() != 0) {
        slowWorkStarts();
        followPollingSwitch();
    }
    // Function and macro mode are copied out in one update call, so the action works on its own
    // copies.
    const auto [function, macroMode] = context_.profile.update([&](const MouseProfile& p) {
        return std::pair{p.buttonFunction[*button], p.macroMode};
    });
    return carryOut(function, macroMode, stop, slowWorkStarts);
}

void ActionExecutor::followDpiSwitch(std::uint8_t dpiStage) {
    context_.profile.update([&](MouseProfile& p) { p.dpiLevel = dpiStage; });
    context_.notifier.requestRepaint();
    context_.store.saveDpiLevel(dpiStage);
}

void ActionExecutor::followPollingSwitch() {
    // The mouse steps through its four report rates: 0, 1, 2, 3, 0, ...
    const int rate = context_.profile.update([](MouseProfile& p) {
        // Rate 2 becomes 3, and 3 wraps to 0.
        p.pollingRate = p.pollingRate == 3 ? 0 : p.pollingRate + 1;
        // Returning the new rate lets the save below use exactly this step's result without
        // reading the profile again.
        return int{p.pollingRate};
    });
    context_.notifier.requestRepaint();
    context_.store.savePollingRate(rate);
}

bool ActionExecutor::carryOut(ButtonFunction code, int macroMode, std::stop_token stop,
                              const std::function<void()>& slowWorkStarts) {
    const FunctionInfo& function = functionInfo(code);
    switch (function.action) {
        case ProgramAction::ConsumerKey:
            // slowWorkStarts is left out on purpose: the worker then keeps its turn to read.
            context_.output.sendConsumerKey(function.consumerUsage);
            return true;
        case ProgramAction::StartCalculator:
            slowWorkStarts();
            context_.launcher.launch(Program::Calculator);
            return true;
        case ProgramAction::StartTerminal:
            slowWorkStarts();
            context_.launcher.launch(Program::Terminal);
            return true;
        case ProgramAction::ConstantMacro:
            // The player receives the callback instead of having it called here, so the macro's
            // first report is not delayed by the handover.
            return player_.play(MacroTable::Constant, function.macroSlot, macroMode, stop,
                                slowWorkStarts);
        case ProgramAction::UserMacro:
            return player_.play(MacroTable::User, function.macroSlot, macroMode, stop,
                                slowWorkStarts);
        case ProgramAction::None:
        case ProgramAction::DpiFollowUp:  // followed through ActionState's flags
        case ProgramAction::PollingRateFollowUp:
            break;
    }
    return true;
}

}  // namespace mdx
