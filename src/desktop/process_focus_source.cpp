/*
 * Finds the running process that best matches a list of executables and reports it as the
 * application in front. start() launches one thread that loops: it asks for the rules, scans the
 * process folder, calls the listener if the result differs from the last one told, and waits on
 * the timer. The timer's stop() is what ends the loop, so the destructor calls it before joining.
 */
#include "desktop/process_focus_source.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace mdx {

namespace {
// A namespace of its own: a unity build puts other files' helpers beside these.
namespace process_scan {

// Lowers byte by byte; the lambda takes an unsigned char because std::tolower is undefined for
// negative values other than EOF.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The file name of a process's executable; the kernel marks one removed since it started.
std::optional<std::string> executableOf(const std::filesystem::path& processDir) {
    std::error_code error;
    // Reads the link's text without following it, so it works after the executable was removed:
    // "/opt/Game (deleted)" then yields Game.
    const std::filesystem::path target = std::filesystem::read_symlink(processDir / "exe", error);
    if (error) {
        return std::nullopt;  // gone meanwhile, a kernel thread, or another user's
    }
    std::string name = target.filename().string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (name.ends_with(kDeleted)) {
        name.resize(name.size() - kDeleted.size());
    }
    return name;
}

FocusedApplication bestMatch(const std::filesystem::path& procRoot,
                             const std::vector<std::string>& rules) {
    std::vector<std::string> wanted;
    wanted.reserve(rules.size());
    for (const std::string& rule : rules) {
        wanted.push_back(lowered(rule));
    }
    FocusedApplication best;
    // One past the last rule means no match yet.
    std::size_t bestRank = wanted.size();
    std::error_code error;
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end;
         it.increment(error)) {
        const std::string pidText = it->path().filename().string();
        // Process folders have names made of digits alone. Nine digits at most keep std::stoi
        // below from overflowing an int: 999999999 fits.
        if (!allDigits(pidText) || pidText.size() > 9) {
            continue;
        }
        const std::optional<std::string> executable = executableOf(it->path());
        if (!executable) {
            continue;
        }
        // An executable with no rule gets rank wanted.size(); one listed twice takes its first
        // place.
        const auto found = std::find(wanted.begin(), wanted.end(), lowered(*executable));
        const auto rank = static_cast<std::size_t>(found - wanted.begin());
        const int pid = std::stoi(pidText);
        // With rules a, b: pid 900 running b takes rank 1, pid 950 running a beats it with rank 0,
        // and pid 120 running a then wins the tie. The check against wanted.size() keeps unmatched
        // processes from tying with the initial rank.
        if (rank < bestRank || (rank == bestRank && rank < wanted.size() && pid < best.pid)) {
            bestRank = rank;
            best = FocusedApplication{};
            best.pid = pid;
            best.executable = *executable;
        }
    }
    return best;
}

class ProcessFocusSource final : public FocusSource {
  public:
    ProcessFocusSource(std::filesystem::path procRoot, RuleExecutables ruleExecutables,
                       std::unique_ptr<ScanTimer> timer)
        : procRoot_(std::move(procRoot)),
          ruleExecutables_(std::move(ruleExecutables)),
          timer_(std::move(timer)) {}
    ~ProcessFocusSource() override {
        timer_->stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    ProcessFocusSource(const ProcessFocusSource&) = delete;
    ProcessFocusSource& operator=(const ProcessFocusSource&) = delete;

    std::string_view name() const override { return "running processes (/proc)"; }

    Status start(FocusListener listener) override {
        if (thread_.joinable()) {
            return Status::error("the process scan is already running");
        }
        std::error_code error;
        if (!std::filesystem::is_directory(procRoot_, error)) {
            return Status::error(procRoot_.string() + " cannot be read, so running programs " +
                                 "cannot be found");
        }
        // The thread uses this object's members, so it must be joined before they go.
        thread_ = std::thread([this, listener = std::move(listener)] { run(listener); });
        return {};
    }

  private:
    // Runs on the scan thread, and so does the listener: one that blocks delays the next scan and
    // the destructor's join.
    void run(const FocusListener& listener) {
        // Starts empty, so a first scan without a match tells nothing.
        FocusedApplication told;
        do {
            const std::vector<std::string> rules = ruleExecutables_();
            FocusedApplication now =
                rules.empty() ? FocusedApplication{} : bestMatch(procRoot_, rules);
            if (now != told) {
                told = std::move(now);
                listener(told);
            }
        } while (timer_->wait());
    }

    std::filesystem::path procRoot_;
    RuleExecutables ruleExecutables_;
    std::unique_ptr<ScanTimer> timer_;
    std::thread thread_;
};

}  // namespace process_scan
}  // namespace

std::unique_ptr<FocusSource> makeProcessFocusSource(std::filesystem::path procRoot,
                                                    RuleExecutables ruleExecutables,
                                                    std::unique_ptr<ScanTimer> timer) {
    return std::make_unique<process_scan::ProcessFocusSource>(
        std::move(procRoot), std::move(ruleExecutables), std::move(timer));
}

}  // namespace mdx
