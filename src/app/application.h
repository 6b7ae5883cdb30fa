#pragma once

// Application: one running program per user, the main window for the life of the process,
// and the end of the process through exitDriver only.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/data_dir.h"

namespace mdx::app {

// The options of the window (the words after the program name when no subcommand is given).
struct WindowOptions {
    bool hidden = false;                             // start in the tray (the autostart entry)
    bool simulate = false;                           // the simulated mouse instead of the real one
    std::optional<std::filesystem::path> reportLog;  // every report to the mouse, one per line
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> screenshotDir;
};

// Whether the words after the program name are window options (none at all included) rather
// than a subcommand.
bool isWindowInvocation(std::span<const std::string_view> args);

// Parses window options; on an unknown or incomplete option returns nothing and sets error.
std::optional<WindowOptions> parseWindowOptions(std::span<const std::string_view> args,
                                                std::string& error);

class Application {
  public:
    Application(WindowOptions options, std::filesystem::path runtimeFolder, DataPaths paths);
    ~Application();

    // Runs the program in the QApplication that exists; returns the exit status.
    int exec();

  private:
    int writeScreenshots();

    WindowOptions options_;
    std::filesystem::path runtimeFolder_;
    DataPaths paths_;
};

// The window's main(): parses the options, finds the data and runtime folders, creates the
// QApplication and runs Application.
int runWindow(int argc, char** argv);

}  // namespace mdx::app
