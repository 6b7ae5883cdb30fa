#include "system/program_launcher.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "base/unique_fd.h"
#include "ini/ini.h"

extern char** environ;

namespace mdx {

namespace {

constexpr std::array<std::string_view, 13> kUsualTerminals{
    "x-terminal-emulator",
    "gnome-terminal",
    "konsole",
    "xfce4-terminal",
    "mate-terminal",
    "lxterminal",
    "qterminal",
    "tilix",
    "terminator",
    "alacritty",
    "kitty",
    "foot",
    "xterm",
};
constexpr std::array<std::string_view, 8> kUsualCalculators{
    "gnome-calculator", "kcalc",        "galculator",  "mate-calc",
    "qalculate-gtk",    "qalculate-qt", "speedcrunch", "xcalc",
};

// [Programs] holds a command line per program; a command longer than 255 bytes is cut there.
constexpr const char* kProgramsSection = "Programs";
constexpr std::size_t kProgramSettingWidth = 256;

constexpr std::string_view settingKey(Program program) {
    return program == Program::Calculator ? "CALCULATOR" : "TERMINAL";
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The part of startDetached that runs in the forked children: only async-signal-safe calls,
// everything else was prepared before the fork.
[[noreturn]] void execDetached(const char* path, char* const argv[], const char* home,
                               int errorPipe) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
        _exit(grandchild < 0 ? 1 : 0);
    }
    // The program gets a clean signal state: the command line blocks SIGTERM and SIGINT in
    // every thread, and ignored signals would stay ignored across exec.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &byDefault, nullptr);
    }
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
    }
    if (home != nullptr) {
        [[maybe_unused]] const int ignored = chdir(home);
    }
    // The mouse's device nodes and sockets are not the program's business.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(path, argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(errorPipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

CommandLine splitCommandLine(std::string_view text) {
    CommandLine words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<CommandLine> programCandidates(Program program, std::string_view setting,
                                           std::string_view terminalVariable) {
    std::vector<CommandLine> candidates;
    auto add = [&candidates](CommandLine command) {
        if (!command.empty()) {
            candidates.push_back(std::move(command));
        }
    };
    add(splitCommandLine(setting));
    if (program == Program::Terminal) {
        add(splitCommandLine(terminalVariable));
        for (const std::string_view name : kUsualTerminals) {
            add({std::string(name)});
        }
    } else {
        for (const std::string_view name : kUsualCalculators) {
            add({std::string(name)});
        }
    }
    return candidates;
}

std::string findExecutable(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return isExecutableFile(name) ? name : std::string();
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string_view path =
        pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find(':', begin), path.size());
        const std::string_view folder = path.substr(begin, end - begin);
        // An empty entry means the current folder, which is not searched here.
        if (!folder.empty()) {
            std::string candidate = std::string(folder) + '/' + name;
            if (isExecutableFile(candidate)) {
                return candidate;
            }
        }
        begin = end + 1;
    }
    return {};
}

bool startDetached(const CommandLine& argv) {
    if (argv.empty()) {
        return false;
    }
    const std::string path = findExecutable(argv[0]);
    if (path.empty()) {
        return false;
    }
    std::vector<char*> arguments;
    for (const std::string& word : argv) {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    const char* home = std::getenv("HOME");

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return false;
    }
    UniqueFd readEnd(errorPipe[0]);
    UniqueFd writeEnd(errorPipe[1]);
    const pid_t child = fork();
    if (child == 0) {
        readEnd.reset();
        execDetached(path.c_str(), arguments.data(), home, writeEnd.get());
    }
    writeEnd.reset();
    if (child < 0) {
        return false;
    }
    // The intermediate child ends as soon as it has forked the program.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; a failed one sends its errno first.
    int execError = 0;
    ssize_t got;
    do {
        got = read(readEnd.get(), &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    readEnd.reset();
    const bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return forked && got == 0;
}

bool DesktopProgramLauncher::launch(Program program) {
    // Read as written: the quotes of a value like "/opt/my tools/calc" group its words.
    const std::string setting = ini::readRawString(configPath_, kProgramsSection,
                                                   settingKey(program), kProgramSettingWidth);
    const char* terminalVariable = std::getenv("TERMINAL");
    for (const CommandLine& command :
         programCandidates(program, setting, terminalVariable != nullptr ? terminalVariable : "")) {
        if (startDetached(command)) {
            return true;
        }
    }
    return false;
}

}  // namespace mdx
