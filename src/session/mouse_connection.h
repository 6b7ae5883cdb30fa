#pragma once

// Choosing the mouse a command talks to: the real one, or with --simulate the simulated one;
// either wrapped in the report log when --report-log names a file. The desktop settings follow
// the same choice: the simulated mouse gets a desktop of its own in an INI file.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "desktop/system_settings.h"
#include "device/logging_transport.h"
#include "device/mouse_problem.h"
#include "device/transport.h"
#include "profile/ui_language.h"

namespace mdx {

class SimulatedMouse;

struct MouseOptions {
    bool simulate = false;
    std::optional<std::filesystem::path> reportLog;
};

// Opens the real mouse; fails with the reason when there is none to use.
using RealMouseOpener = std::function<MouseOpening()>;

// The hidraw backend.
RealMouseOpener hidrawMouseOpener();

struct OpenedMouse {
    std::unique_ptr<Transport> transport;  // null: no mouse
    // The simulated mouse inside transport when it is one; lives as long as transport.
    SimulatedMouse* simulated = nullptr;
    MouseProblem problem;  // why there is no mouse
    // With a report log: its first write error, which fails the command.
    std::shared_ptr<ReportLogError> reportLogError;
};

// Fails when the report log cannot be opened. Without a mouse, transport stays null and no log
// file is created.
Result<OpenedMouse> openMouse(const MouseOptions& options, const RealMouseOpener& openReal);

// The simulated desktop's settings file in the data folder.
std::filesystem::path simulatedDesktopFile(const std::filesystem::path& dataDir);

// The desktop settings that go with the chosen mouse.
std::unique_ptr<SystemSettings> systemSettingsFor(const MouseOptions& options,
                                                  const std::filesystem::path& dataDir);

// The message shown when no mouse is plugged in, in the interface language (0 Chinese).
std::string plugInPrompt(UiLanguage uiLanguage);

// Said when the mouse's node is there but the user may not open it: the node, the cause and the
// fix, in the interface language (0 Chinese).
std::string noAccessMessage(std::string_view devnode, UiLanguage uiLanguage);

// What a command prints when it has no mouse: the plug-in prompt when none is plugged in, else
// "mdx-gmouse COMMAND: " and why the mouse that is there cannot be used.
std::string noMouseMessage(const MouseProblem& problem, std::string_view command,
                           UiLanguage uiLanguage);

}  // namespace mdx
