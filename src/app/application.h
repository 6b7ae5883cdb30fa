#pragma once

// CMDX_GMouseApp: one running program per user, the main window for the life of the process,
// and the end of the process through ExitDriver only.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/driver_session.h"

namespace mdx::app {

class CMDX_GMouseDlg;

// The options of the window (the words after the program name when no subcommand is given).
struct WindowOptions {
    bool hidden = false;    // start in the tray (the autostart entry)
    bool simulate = false;  // the simulated mouse instead of the real one
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> screenshotDir;
};

// Whether the words after the program name are window options (none at all included) rather
// than a subcommand.
bool isWindowInvocation(std::span<const std::string_view> args);

// Parses window options; on an unknown or incomplete option returns nothing and sets error.
std::optional<WindowOptions> parseWindowOptions(std::span<const std::string_view> args,
                                                std::string& error);

class CMDX_GMouseApp {
  public:
    // Makes the session of the mouse for the options given (the device part provides it).
    using SessionFactory = std::unique_ptr<DriverSession> (*)(const WindowOptions&);

    CMDX_GMouseApp(WindowOptions options, std::filesystem::path runtimeFolder,
                   SessionFactory makeSession);
    ~CMDX_GMouseApp();

    // Runs the program in the QApplication that exists; returns the exit status.
    int exec();

  private:
    WindowOptions options_;
    std::filesystem::path runtimeFolder_;
    SessionFactory makeSession_;
};

}  // namespace mdx::app
