#pragma once

// The one resident program of a user: the window or `mdx-gmouse run`. It holds an advisory lock
// (flock) on the lock file of window_instance.h in the runtime folder for as long as it runs,
// and the file names it ("run 1234"), so a start that finds the lock taken can say who runs.
// The kernel drops the lock of a program that crashed; its name in the file is then replaced by
// the next holder's.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace mdx {

// The program holding the lock, as its file names it: kind and pid, or "" and 0 when the file
// names no running program of ours.
struct InstanceHolder {
    std::string kind;
    pid_t pid = 0;
};

class InstanceLock {
  public:
    // The kinds of resident program, as the lock file names them.
    static constexpr std::string_view kWindow = "window";
    static constexpr std::string_view kRun = "run";

    enum class State {
        Held,          // this process is the resident program
        TakenByOther,  // another one runs
        NotAvailable,  // the lock file could not be opened or locked: nobody can tell
    };

    // Tries once, without waiting for the holder, to take the lock in dir (a folder only the
    // user can open, see runtime_dir.h) for a program of kind.
    InstanceLock(const std::filesystem::path& dir, std::string_view kind);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // With TakenByOther: the holder's kind and process, when the file names a running one;
    // "" and 0 otherwise (a holder that never said, as an older version).
    const std::string& holderKind() const { return holder_.kind; }
    pid_t holderPid() const { return holder_.pid; }
    // "run, process 1234", or "another instance" when the holder is not named.
    std::string holderText() const;
    // With NotAvailable: why.
    const std::string& error() const { return error_; }

  private:
    UniqueFd fd_;
    State state_ = State::NotAvailable;
    InstanceHolder holder_;
    std::string error_;
};

// Who holds the lock in dir, without taking it (for `check`); nullopt when nobody does or the
// file cannot be opened.
std::optional<InstanceHolder> findInstance(const std::filesystem::path& dir);

}  // namespace mdx
