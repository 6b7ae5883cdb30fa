/*
 * Applies profiles as the application in front changes, on a thread of its own. Callers hand a
 * change to the plan under the lock and wake the thread, which sleeps out the deadline, gathers
 * rules, current profile and blocker, and lets the plan decide. Hooks and blocker run with the
 * lock released, so slow ones do not hold up callers.
 */
#include "session/app_profile_switcher.h"

#include <pthread.h>

#include <system_error>

#include "profile/app_profiles.h"

namespace mdx {

AppProfileSwitcher::AppProfileSwitcher(std::filesystem::path configPath, SwitchHooks hooks,
                                       std::chrono::milliseconds settle)
    : configPath_(std::move(configPath)), hooks_(std::move(hooks)), plan_(settle) {
    // Started in the body, when every member that run() uses is constructed.
    thread_ = std::thread([this] { run(); });
}

AppProfileSwitcher::~AppProfileSwitcher() {
    {
        std::lock_guard guard(lock_);
        // Set under the lock, so the thread cannot test its wait condition, miss this change and
        // then sleep through the notification.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void AppProfileSwitcher::focusChanged(FocusedApplication application) {
    // The process link is read before locking, which keeps file access out of the critical
    // section.
    if (application.executable.empty() && application.pid > 0) {
        application.executable = executableOfProcess("/proc", application.pid);
    }
    {
        std::lock_guard guard(lock_);
        plan_.focusChanged(std::move(application), AppSwitchPlan::Clock::now());
    }
    changed_.notify_all();
}

void AppProfileSwitcher::setBlocker(std::function<std::string()> blocker,
                                    std::function<void(std::string_view)> tell) {
    std::lock_guard guard(lock_);
    blocker_ = std::move(blocker);
    tellBlocked_ = std::move(tell);
}

std::string AppProfileSwitcher::frontId() const {
    std::lock_guard guard(lock_);
    return plan_.frontId();
}

std::vector<FocusedApplication> AppProfileSwitcher::recent() const {
    std::lock_guard guard(lock_);
    return {plan_.recent().begin(), plan_.recent().end()};
}

void AppProfileSwitcher::run() {
    pthread_setname_np(pthread_self(), "mdx-apps");
    std::unique_lock guard(lock_);
    while (true) {
        changed_.wait(guard, [&] { return stopping_ || plan_.deadline(); });
        if (stopping_) {
            return;
        }
        // A change during the wait moves the deadline: wait again for the new one.
        const auto deadline = *plan_.deadline();
        // True means stopping or a moved deadline, and the loop starts over; false means the
        // deadline passed with the change still the latest.
        if (changed_.wait_until(guard, deadline,
                                [&] { return stopping_ || plan_.deadline() != deadline; })) {
            continue;
        }
        // Copied under the lock, because setBlocker may replace both while they are used unlocked
        // below.
        const std::function<std::string()> blocker = blocker_;
        const std::function<void(std::string_view)> tellBlocked = tellBlocked_;
        guard.unlock();
        const AppProfiles profiles = readAppProfiles(configPath_);
        const int current = hooks_.currentProfile();
        const std::string blocked = blocker ? blocker() : std::string();
        guard.lock();
        // The lock was open while the inputs were gathered, so the deadline is compared again
        // before they are used.
        if (plan_.deadline() != deadline) {
            continue;  // a newer change came meanwhile
        }
        const AppSwitchPlan::Step step = plan_.settle({profiles, current, blocked});
        guard.unlock();
        for (const std::string& problem : step.problems) {
            hooks_.sayProblem(problem);
        }
        if (step.blocked && tellBlocked) {
            tellBlocked(*step.blocked);
        }
        if (step.apply) {
            hooks_.apply(*step.apply);
        }
        guard.lock();
    }
}

// With procRoot "/proc" and pid 42, a link /proc/42/exe to /usr/bin/editor gives "editor". The
// error_code overload makes an unreadable link an empty name, not an exception.
std::string executableOfProcess(const std::filesystem::path& procRoot, int pid) {
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::read_symlink(procRoot / std::to_string(pid) / "exe", error);
    return error ? std::string() : target.filename().string();
}

}  // namespace mdx
