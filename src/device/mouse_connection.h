#pragma once

// Choosing the mouse a command talks to: the real one, or with --simulate the simulated one;
// either wrapped in the report log when --report-log names a file. The desktop settings follow
// the same choice: the simulated mouse gets a desktop of its own in an INI file.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/logging_transport.h"
#include "device/sim_control.h"
#include "device/transport.h"
#include "platform/status.h"
#include "platform/system_settings.h"

namespace mdx {

class SimulatedMouse;

struct MouseOptions {
    bool simulate = false;
    std::optional<std::filesystem::path> reportLog;
    // With simulate: serve `mdx-gmouse sim` on the socket of the user's runtime folder (for a
    // resident process; a one-shot command has no use for it).
    bool serveSimControl = false;
};

// Opens the real mouse; null when there is none, with the reason in problem.
using RealMouseOpener = std::function<std::unique_ptr<Transport>(std::string* problem)>;

struct OpenedMouse {
    std::unique_ptr<Transport> transport;  // null: no mouse
    // The simulated mouse inside transport when it is one; lives as long as transport.
    SimulatedMouse* simulated = nullptr;
    std::string problem;  // why there is no mouse
    // With a report log: its first write error, which fails the command.
    std::shared_ptr<ReportLogError> reportLogError;
    // Drives simulated from outside. It must be destroyed before transport (or whatever took
    // it over); being the last member, it is when the OpenedMouse itself goes.
    std::unique_ptr<SimControlServer> control;
};

// Fails when the report log cannot be opened or the control socket cannot be served. Without a
// mouse, transport stays null and no log file is created.
Status openMouse(const MouseOptions& options, const RealMouseOpener& openReal, OpenedMouse& opened);

// openMouse with the hidraw backend for the real mouse.
Status openMouse(const MouseOptions& options, OpenedMouse& opened);

// The simulated desktop's settings file in the data folder.
std::filesystem::path simulatedDesktopFile(const std::filesystem::path& dataDir);

// The desktop settings that go with the chosen mouse.
std::unique_ptr<SystemSettings> systemSettingsFor(const MouseOptions& options,
                                                  const std::filesystem::path& dataDir);

// The message shown when no mouse is plugged in, in the interface language (0 Chinese).
std::string plugInPrompt(int uiLanguage);

}  // namespace mdx
