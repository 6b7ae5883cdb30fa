#pragma once

// Application: one running program per user, the main window for the life of the process,
// and the end of the process through exitProgram only.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/window_options.h"
#include "profile/data_dir.h"

namespace mdx::app {

using WindowOptions = cli::WindowArguments;

// Whether the words after the program name are window options (none at all included) rather
// than a subcommand.
bool isWindowInvocation(std::span<const std::string_view> args);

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
