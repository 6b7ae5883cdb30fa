#pragma once

// Starts the desktop's calculator and terminal for the button functions 39 and 40.
//
// Each program is tried from an ordered list of usual commands; the first one found on PATH is
// started. A user can put a command of their own first with the keys "CALCULATOR" and
// "TERMINAL" of section "Programs" in config.ini, for example
//
//     [Programs]
//     TERMINAL=foot --app-id scratch
//
// The value is split into words at blanks (double quotes keep blanks inside a word) and run
// directly, never through a shell. Programs are started detached: in their own session, not
// children of this process, never waited for. A program that cannot be found is ignored.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mdx {

enum class Program { Calculator, Terminal };

class ProgramLauncher {
  public:
    virtual ~ProgramLauncher() = default;
    // True when one of the program's commands was started.
    virtual bool launch(Program program) = 0;
};

using CommandLine = std::vector<std::string>;

// Words of a command line: blanks separate, double quotes group, nothing else is special.
CommandLine splitCommandLine(std::string_view text);

// The commands tried for program, in order: the user's setting (when not empty), for the
// terminal then $TERMINAL (terminalVariable, when not empty), then the usual commands.
std::vector<CommandLine> programCandidates(Program program, std::string_view setting,
                                           std::string_view terminalVariable);

// The executable that argv[0] names: itself when it holds a slash, else the first match on
// PATH. Empty when there is none.
std::string findExecutable(const std::string& name);

// Starts argv detached (own session, stdin from /dev/null, in the home folder, reparented to
// init so no zombie is left). True when the program was executed.
bool startDetached(const CommandLine& argv);

// The real launcher: reads the user's setting from configPath at each start, so an edit of
// config.ini takes effect without a restart.
class DesktopProgramLauncher final : public ProgramLauncher {
  public:
    explicit DesktopProgramLauncher(std::filesystem::path configPath)
        : configPath_(std::move(configPath)) {}
    bool launch(Program program) override;

  private:
    std::filesystem::path configPath_;
};

}  // namespace mdx
