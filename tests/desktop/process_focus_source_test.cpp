/*
 * Checks the focus source that looks through a /proc folder for running programs named by the
 * rules and tells its listener when the match changes. Most tests build a small /proc from
 * symbolic links and replace the timer with one they step by hand, so each look ends at a known
 * moment without sleeping. The looks run on another thread than the test, and one mutex guards the
 * rules it reads and the applications it tells. The last tests use the real /proc and the real
 * timer.
 */
#include "desktop/process_focus_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/patience.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::kPatience;

// A timer the test steps: each step() lets the source look once and returns when it waits again.
class SteppedTimer final : public ScanTimer {
  public:
    // Entering here means the look before it has ended, which the raised waits_ tells the test. It
    // then blocks until a ticket or a stop; a stop wins even when tickets are left.
    bool wait() override {
        std::unique_lock lock(mutex_);
        ++waits_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return tickets_ > 0 || stopped_; });
        if (stopped_) {
            return false;
        }
        --tickets_;
        return true;
    }
    // The flag is never cleared, so a wait() begun after this returns false without blocking.
    void stop() override {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    // Waits for the source's first look to end.
    bool waiting() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return waits_ > 0; });
    }
    // Needs the source to be waiting already, or the end of an earlier look would pass for this
    // one. With waits_ at 1, the ticket frees wait(), the source looks, and its next wait() makes
    // it 2, which ends the step. Count and ticket change under one lock, so that return cannot be
    // missed. False means the source did not come back in time.
    bool step() {
        std::unique_lock lock(mutex_);
        const int before = waits_;
        ++tickets_;
        changed_.notify_all();
        return changed_.wait_for(lock, kPatience, [&] { return waits_ > before; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waits_ = 0;
    int tickets_ = 0;
    bool stopped_ = false;
};

// A /proc of the test's own: PID/exe links, and what else /proc holds beside them.
class ProcessFocusSourceTest : public testing::Test {
  protected:
    void SetUp() override {
        // An entry whose name is no PID, which the source has to pass over.
        fs::create_directories(proc() / "self");
        fs::create_directories(proc() / "2");  // a kernel thread: no exe
        addProcess(700, "/usr/bin/bash");
    }

    fs::path proc() const { return dir_.path() / "proc"; }
    void addProcess(int pid, const std::string& executable) {
        const fs::path folder = proc() / std::to_string(pid);
        fs::create_directories(folder);
        // The target need not exist: the tests expect names taken from the link's own text.
        fs::create_symlink(executable, folder / "exe");
    }
    void endProcess(int pid) { fs::remove_all(proc() / std::to_string(pid)); }

    void setRules(std::vector<std::string> rules) {
        const std::lock_guard lock(mutex_);
        rules_ = std::move(rules);
    }
    std::vector<FocusedApplication> told() {
        const std::lock_guard lock(mutex_);
        return told_;
    }

    // Starts the source and lets its first look end.
    void start() {
        auto timer = std::make_unique<SteppedTimer>();
        // Kept before the timer is moved into the source; valid only as long as source_ holds it.
        timer_ = timer.get();
        source_ = makeProcessFocusSource(
            proc(),
            [this] {
                const std::lock_guard lock(mutex_);
                return rules_;
            },
            std::move(timer));
        const Status started = source_->start([this](const FocusedApplication& application) {
            const std::lock_guard lock(mutex_);
            told_.push_back(application);
        });
        ASSERT_TRUE(started) << started.message();
        ASSERT_TRUE(timer_->waiting());
    }

    static FocusedApplication running(const std::string& executable, int pid) {
        FocusedApplication application;
        application.executable = executable;
        application.pid = pid;
        return application;
    }

    test::TempDir dir_;
    std::mutex mutex_;
    std::vector<std::string> rules_;
    std::vector<FocusedApplication> told_;
    SteppedTimer* timer_ = nullptr;  // owned by the source
    // Declared last and so destroyed first: its callbacks use the mutex, rules and list above,
    // which must outlive it.
    std::unique_ptr<FocusSource> source_;
};

struct MatchCase {
    const char* label;
    std::vector<std::string> rules;
    const char* executable;  // "": none told
    int pid;
};

class ProcessMatchTest : public ProcessFocusSourceTest,
                         public testing::WithParamInterface<MatchCase> {};

// Which running process stands for the application in front.
TEST_P(ProcessMatchTest, TellsTheBestRunningMatch) {
    addProcess(1200, "/usr/games/Shooter");
    addProcess(1100, "/opt/Racer/racer.bin");
    // The same program as 1100 with a lower PID, though added later: FirstRuleWins expects 1050.
    addProcess(1050, "/opt/Racer/racer.bin");
    // Linux adds this ending to the link once the executable is removed or replaced; the rule
    // "updated" must still match, and the name told is "Updated" without it.
    addProcess(1300, "/home/u/game/Updated (deleted)");
    setRules(GetParam().rules);
    start();
    const MatchCase& c = GetParam();
    // An empty name expects no call at all, which differs from being told an empty application.
    const std::vector<FocusedApplication> expected =
        *c.executable == '\0' ? std::vector<FocusedApplication>{}
                              : std::vector{running(c.executable, c.pid)};
    EXPECT_EQ(told(), expected);
}

// In FirstRuleWins both programs run, so the order of the rules decides and not the PIDs. In
// WholeNamesOnly "racer" must not match "racer.bin", nor "shoot" match "Shooter".
INSTANTIATE_TEST_SUITE_P(
    Rules, ProcessMatchTest,
    testing::Values(MatchCase{"CaseDoesNotMatter", {"SHOOTER"}, "Shooter", 1200},
                    MatchCase{"FirstRuleWins", {"racer.bin", "shooter"}, "racer.bin", 1050},
                    MatchCase{"OnlyRunningOnesCount", {"absent", "shooter"}, "Shooter", 1200},
                    MatchCase{"RemovedExecutable", {"updated"}, "Updated", 1300},
                    MatchCase{"WholeNamesOnly", {"shoot", "racer"}, "", 0},
                    MatchCase{"NoRules", {}, "", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Told once per change: a program with a rule starting, ending, and the rules going away.
TEST_F(ProcessFocusSourceTest, TellsChangesOnly) {
    setRules({"shooter"});
    start();
    EXPECT_TRUE(told().empty());

    addProcess(1200, "/usr/games/shooter");
    ASSERT_TRUE(timer_->step());
    // The second look finds the same process and must add nothing.
    ASSERT_TRUE(timer_->step());
    EXPECT_EQ(told(), std::vector{running("shooter", 1200)});

    endProcess(1200);
    ASSERT_TRUE(timer_->step());
    // An empty application says that no program with a rule runs any longer.
    EXPECT_EQ(told(), (std::vector{running("shooter", 1200), FocusedApplication{}}));

    addProcess(1201, "/usr/games/shooter");
    ASSERT_TRUE(timer_->step());
    // Process 1201 still runs; losing its rule alone must be told as an end.
    setRules({});
    ASSERT_TRUE(timer_->step());
    EXPECT_EQ(told(), (std::vector{running("shooter", 1200), FocusedApplication{},
                                   running("shooter", 1201), FocusedApplication{}}));
}

// Without rules a running program is no application in front; a rule added later is found at
// the next look.
TEST_F(ProcessFocusSourceTest, FindsRulesAddedLater) {
    addProcess(1200, "/usr/games/shooter");
    start();
    ASSERT_TRUE(timer_->step());
    EXPECT_TRUE(told().empty());
    setRules({"shooter"});
    ASSERT_TRUE(timer_->step());
    EXPECT_EQ(told(), std::vector{running("shooter", 1200)});
}

TEST_F(ProcessFocusSourceTest, MissingProcFolderIsAClearError) {
    const auto source = makeProcessFocusSource(dir_.path() / "nothing",
                                               [] { return std::vector<std::string>{"shooter"}; });
    const Status started = source->start([](const FocusedApplication&) {});
    ASSERT_FALSE(started);
    EXPECT_NE(started.message().find("nothing"), std::string::npos) << started.message();
}

// The real /proc: this test program is found by its executable's name.
TEST(ProcessFocusSource, FindsThisProgramInProc) {
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FocusedApplication> told;
    {
        const auto source = makeProcessFocusSource("/proc", [&] {
            // The first rule matches nothing running, so the search has to go on to the second.
            return std::vector<std::string>{"no-such-program", self};
        });
        ASSERT_TRUE(source->start([&](const FocusedApplication& application) {
            const std::lock_guard lock(mutex);
            told.push_back(application);
            changed.notify_all();
        }));
        // Declared after the source, so it is released before the source ends; a callback waiting
        // for the mutex can then finish instead of holding up that end.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return !told.empty(); }));
    }
    EXPECT_EQ(told.front().executable, self);
    EXPECT_GT(told.front().pid, 0);
}

// The real timer: a wait lasts at least the interval, and stop() ends a wait at once.
TEST(ScanTimer, WaitsTheIntervalAndStops) {
    constexpr std::chrono::milliseconds kInterval{40};
    const auto timer = makeScanTimer(kInterval);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(timer->wait());
    // Only the lower bound is checked, since a busy machine may make any wait longer.
    EXPECT_GE(std::chrono::steady_clock::now() - before, kInterval);

    const auto slow = makeScanTimer(std::chrono::hours(1));
    std::atomic<bool> ended = false;
    std::thread waiter([&] { ended = !slow->wait(); });
    // May come before or after the thread enters wait(); both must give false. The hour is far
    // beyond the test's run, so join() returns soon only if stop() ends the wait.
    slow->stop();
    waiter.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(slow->wait());
}

}  // namespace
}  // namespace mdx
