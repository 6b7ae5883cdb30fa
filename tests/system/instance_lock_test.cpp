// The lock of the one resident program: the first holder is named to later starts, and a name
// left in the file by a holder that is gone (or that is no kind of ours) is not.

#include "system/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/ended_process.h"
#include "support/temp_dir.h"
#include "system/window_instance.h"

namespace mdx {
namespace {

TEST(InstanceLock, ALaterStartFindsTheHolderNamed) {
    test::TempDir dir;
    for (const std::string_view kind : {InstanceLock::kRun, InstanceLock::kWindow}) {
        SCOPED_TRACE(std::string(kind));
        const InstanceLock first(dir.path(), kind);
        ASSERT_EQ(first.state(), InstanceLock::State::Held);
        const InstanceLock second(dir.path(), InstanceLock::kRun);
        EXPECT_EQ(second.state(), InstanceLock::State::TakenByOther);
        EXPECT_EQ(second.holderKind(), kind);
        EXPECT_EQ(second.holderPid(), ::getpid());
        EXPECT_EQ(second.holderText(),
                  std::string(kind) + ", process " + std::to_string(::getpid()));
    }
    // Each holder let go when it ended.
    EXPECT_EQ(InstanceLock(dir.path(), InstanceLock::kWindow).state(), InstanceLock::State::Held);
}

TEST(InstanceLock, ANameThatIsNotARunningHoldersIsNotGiven) {
    const std::string records[] = {
        "run " + std::to_string(test::endedProcess()) + "\n",  // a holder that crashed
        "shell " + std::to_string(::getpid()) + "\n",          // no kind of ours
        "",                                                    // a holder that never said
        "run\n",
    };
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        test::TempDir dir;
        const auto file = dir / std::string(window_instance::kLockFile);
        test::writeFile(file, record);
        // A holder that does not write its name, as an older version of the program.
        const int holder = ::open(file.c_str(), O_RDWR);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const InstanceLock later(dir.path(), InstanceLock::kRun);
        EXPECT_EQ(later.state(), InstanceLock::State::TakenByOther);
        EXPECT_EQ(later.holderKind(), "");
        EXPECT_EQ(later.holderText(), "another instance");
        ::close(holder);
    }
}

TEST(InstanceLock, FindingTheHolderLeavesTheLockToTheNextStart) {
    test::TempDir dir;
    EXPECT_FALSE(findInstance(dir.path()));
    {
        const InstanceLock run(dir.path(), InstanceLock::kRun);
        const std::optional<InstanceHolder> holder = findInstance(dir.path());
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->kind, InstanceLock::kRun);
        EXPECT_EQ(holder->pid, ::getpid());
    }
    EXPECT_FALSE(findInstance(dir.path())) << "the file stays, its holder is gone";
    EXPECT_EQ(InstanceLock(dir.path(), InstanceLock::kWindow).state(), InstanceLock::State::Held);
}

TEST(InstanceLock, AFolderThatCannotHoldTheFileIsNotAvailable) {
    test::TempDir dir;
    const InstanceLock lock(dir / "missing", InstanceLock::kRun);
    EXPECT_EQ(lock.state(), InstanceLock::State::NotAvailable);
    EXPECT_NE(lock.error().find("instance.lock"), std::string::npos);
}

}  // namespace
}  // namespace mdx
