#pragma once

// The main window's start sequence as an ordered table of steps. Each part of the program
// fills in the steps it owns; a step that returns false ends the sequence (no mouse, a missing
// layout file), and the steps after it do not run.

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace mdx::app {

enum class StartStep : std::size_t {
    StartWorkers,         // clear the runtime flags, start the reader and the executor
    SystemMenu,           // the window menu with the About item
    WindowIcon,           // the program icon on the window
    ReadCurConfig,        // "CurConfig" of section "Init"
    ReadLanguage,         // "VER_SEL" of section "Init"
    LoadProfile,          // the current profile into MouseProfile
    SetTitle,             // the title of the language
    SetSkinsFolder,       // where the skin images and layouts are
    LoadLayouts,          // main, colour and advanced page layouts
    CreateMacroControls,  // the macro editor's edit and list controls
    loadWarningLayout,    // the warning window's layout
    CreateFonts,          // the two interface fonts
    ShapeWindow,          // the window's outline from the main mask
    LoadMacros,           // the user macros of the language, then the constant macros
    InitMacroPanel,       // the macro panel's selection
    LoadMenus,            // the macro list menu and the tray menu of the language
    OpenDevice,           // find the mouse; without one, the plug-in prompt and exitDriver
    ApplyProfile,         // wait 5 ms, send the profile to the mouse
    AddTrayIcon,          // the tray icon with the title as tip
    Count,
};

constexpr std::size_t kStartStepCount = static_cast<std::size_t>(StartStep::Count);

std::string_view startStepName(StartStep step);

class StartSequence {
  public:
    using Step = std::function<bool()>;

    // Replaces the action of one step; an unset step does nothing and lets the sequence go on.
    void set(StartStep step, Step action);
    bool isSet(StartStep step) const;

    // Runs the steps in order; stopRequested, when given, is asked after each step (a step may
    // have asked for the end without saying so in its result). Returns StartStep::Count when
    // every step ran, otherwise the step that ended the sequence.
    StartStep run(const std::function<bool()>& stopRequested = {}) const;

  private:
    std::array<Step, kStartStepCount> steps_;
};

}  // namespace mdx::app
