// The poll thread of the watchers: it hands over what is ready, forgets a descriptor that only
// reports errors, lets its owner change the wait between rounds, and ends when stopped, when a
// handler says so, and when its owner is destroyed from a handler.

#include "system/poll_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

#include "support/patience.h"

namespace mdx {
namespace {

using Next = PollThread::Next;

UniqueFd newEventFd() {
    return UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

bool arrives(std::future<void>& future) {
    return future.wait_for(test::kPatience) == std::future_status::ready;
}

TEST(PollThread, HandsOverTheReadyDescriptorAndStopsWhileBlocked) {
    const UniqueFd quiet = newEventFd();
    const UniqueFd ready = newEventFd();
    std::promise<int> handed;
    std::atomic<int> calls = 0;
    PollThread thread;
    ASSERT_TRUE(
        thread.start({{{quiet.get(), POLLIN, 0}, {ready.get(), POLLIN, 0}}}, [&](const pollfd& fd) {
            eventfd_t count = 0;
            ::eventfd_read(fd.fd, &count);
            if (calls++ == 0) {
                handed.set_value(fd.fd);
            }
            return Next::Continue;
        }));
    ::eventfd_write(ready.get(), 1);
    std::future<int> first = handed.get_future();
    ASSERT_EQ(first.wait_for(test::kPatience), std::future_status::ready);
    EXPECT_EQ(first.get(), ready.get());
    thread.stop();  // blocked without a timeout: only the stop wakes it
    EXPECT_EQ(calls, 1);
}

TEST(PollThread, ForgetsADescriptorThatOnlyReportsAnError) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const UniqueFd hungUp(ends[0]);
    ::close(ends[1]);  // the read end reports POLLHUP from now on
    const UniqueFd later = newEventFd();
    std::atomic<int> hangUps = 0;
    std::promise<void> laterSeen;
    PollThread thread;
    ASSERT_TRUE(thread.start({{{hungUp.get(), POLLIN, 0}, {later.get(), POLLIN, 0}}},
                             [&](const pollfd& fd) {
                                 if (fd.fd == hungUp.get()) {
                                     ++hangUps;
                                     return Next::Forget;
                                 }
                                 laterSeen.set_value();
                                 return Next::Finish;
                             }));
    ::eventfd_write(later.get(), 1);
    std::future<void> seen = laterSeen.get_future();
    ASSERT_TRUE(arrives(seen));
    EXPECT_EQ(hangUps, 1);
}

TEST(PollThread, PrepareRunsBeforeEveryWaitAndCanEndTheThread) {
    const UniqueFd never = newEventFd();
    int rounds = 0;  // only the thread touches it until the future is ready
    std::promise<void> finished;
    PollThread thread;
    ASSERT_TRUE(thread.start(
        {{{never.get(), POLLIN, 0}}}, [](const pollfd&) { return Next::Continue; },
        [&](PollThread::Wait& wait) {
            if (++rounds == 4) {
                finished.set_value();
                return Next::Finish;
            }
            wait.timeoutMs = 0;  // a wait that ends at once starts the next round
            return Next::Continue;
        }));
    std::future<void> done = finished.get_future();
    ASSERT_TRUE(arrives(done));
    thread.stop();
    EXPECT_EQ(rounds, 4);
}

TEST(PollThread, AHandlerMayDestroyTheOwnerWhenItFinishes) {
    const UniqueFd ready = newEventFd();
    auto owner = std::make_unique<PollThread>();
    std::promise<void> destroyed;
    ASSERT_TRUE(owner->start({{{ready.get(), POLLIN, 0}}}, [&](const pollfd&) {
        std::promise<void>& signal = destroyed;  // the captures go with the owner
        owner.reset();
        signal.set_value();
        return Next::Finish;
    }));
    ::eventfd_write(ready.get(), 1);
    std::future<void> done = destroyed.get_future();
    ASSERT_TRUE(arrives(done));
    EXPECT_EQ(owner, nullptr);
}

}  // namespace
}  // namespace mdx
