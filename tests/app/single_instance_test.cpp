/*
 * Checks how several starts on one folder agree on a single running instance, using real lock
 * files and Unix sockets. The first start holds the lock and answers on the socket; a later one
 * asks it to show its window and becomes secondary. The running instance lives on the test's
 * thread and answers while that thread runs an event loop, so its peers mostly work on threads of
 * their own. Other tests leave stale files, send garbage, stay silent or hold the lock without
 * answering.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "app/single_instance.h"
#include "support/patience.h"
#include "system/unix_socket.h"

namespace mdx::app {
namespace {

using Role = SingleInstance::Role;

// Runs the event loop of the running instance until it was asked to show or time ran out.
bool waitForShow(SingleInstance& running, int timeoutMs = test::kPatienceMs) {
    QEventLoop loop;
    bool shown = false;
    // The loop is the context object, so the connection ends with it and the slot cannot touch
    // these locals after the function returns.
    QObject::connect(&running, &SingleInstance::showRequested, &loop, [&] {
        shown = true;
        loop.quit();
    });
    // Ends the loop without setting the flag, so a timeout returns false.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return shown;
}

// A later start, on its own thread as it would be in its own process.
std::future<std::pair<Role, QString>> startLater(const std::filesystem::path& dir) {
    // The folder is captured by value because the thread may outlive the caller's temporary.
    // Callers run the first instance's event loop before get(), since the answer this start waits
    // for comes from their thread.
    return std::async(std::launch::async, [dir] {
        SingleInstance later(dir);
        const Role role = later.start();
        return std::make_pair(role, later.errorString());
    });
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    // A fresh folder for each test, so no lock or socket is shared with another test or a running
    // program.
    QTemporaryDir temp;
    std::filesystem::path dir() const { return temp.path().toStdString(); }
};

TEST_F(SingleInstanceTest, SecondStartAsksTheFirstToShowItsWindow) {
    SingleInstance first(dir());
    ASSERT_EQ(first.start(), Role::Primary);
    EXPECT_TRUE(first.errorString().isEmpty()) << first.errorString().toStdString();

    auto second = startLater(dir());
    EXPECT_TRUE(waitForShow(first));
    const auto [role, error] = second.get();
    EXPECT_EQ(role, Role::Secondary);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // It keeps answering later starts.
    auto third = startLater(dir());
    EXPECT_TRUE(waitForShow(first));
    EXPECT_EQ(third.get().first, Role::Secondary);
}

TEST_F(SingleInstanceTest, OnlyTheUserCanOpenTheSocket) {
    SingleInstance first(dir());
    ASSERT_EQ(first.start(), Role::Primary);
    struct stat info {};
    ASSERT_EQ(stat(first.socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask keeps the bits of group and others: mode 0600 gives 0 and passes, 0644 gives 044
    // and fails.
    EXPECT_EQ(info.st_mode & 077, 0u);
    ASSERT_EQ(stat(first.lockPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, LeftoversOfACrashedInstanceDoNotBlockANewStart) {
    // A socket nobody listens on and a lock file nobody holds, as a killed program leaves them.
    {
        // Never started; it only supplies the paths a real instance would use.
        SingleInstance probe(dir());
        const std::string path = probe.socketPath().string();
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // string::copy() writes no terminator. The zeroed address and the limit of one byte less
        // than the array provide it.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // bind() creates the socket file, and closing the descriptor does not remove it. As
        // listen() was never called, a connection to it is refused.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
        // The file is created but never locked, so its mere existence must not count as a running
        // instance.
        const int lock = open(probe.lockPath().c_str(), O_CREAT | O_RDWR, 0600);
        close(lock);
    }
    SingleInstance restarted(dir());
    ASSERT_EQ(restarted.start(), Role::Primary);
    // Being primary is not enough: this shows that the new instance also took over the stale
    // socket path and answers there.
    auto second = startLater(dir());
    EXPECT_TRUE(waitForShow(restarted));
    EXPECT_EQ(second.get().first, Role::Secondary);
}

TEST_F(SingleInstanceTest, EndingTheFirstLetsTheNextStartRun) {
    {
        // The inner scope destroys the first instance, which has to give up its lock before the
        // next start.
        SingleInstance first(dir());
        ASSERT_EQ(first.start(), Role::Primary);
    }
    SingleInstance next(dir());
    EXPECT_EQ(next.start(), Role::Primary);
}

// `mdx-gmouse quit`: the reply comes only once the exit sequence (the slots) has run.
TEST_F(SingleInstanceTest, AQuitRequestIsAnsweredAfterTheQuitHasRun) {
    SingleInstance first(dir());
    ASSERT_EQ(first.start(), Role::Primary);
    auto quit = std::async(std::launch::async, [path = first.socketPath()] {
        return requestLine(path, window_instance::kQuitRequest, test::kPatience);
    });
    QEventLoop loop;
    // Starts as true, so a quit signal that never comes fails the test as well.
    bool answeredBeforeTheQuit = true;
    QObject::connect(&first, &SingleInstance::quitRequested, &loop, [&] {
        // A wait of zero only polls. If the reply were ready here, it would have been sent before
        // the slots had finished.
        answeredBeforeTheQuit =
            quit.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        loop.quit();
    });
    QTimer::singleShot(test::kPatienceMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(answeredBeforeTheQuit);
    // No event loop runs any more at this point, so the reply must have been sent by the time
    // exec() returned.
    const LineReply reply = quit.get();
    EXPECT_EQ(reply.outcome, LineReply::Outcome::Answered) << reply.message;
    EXPECT_EQ(reply.line, window_instance::kReply);
}

TEST_F(SingleInstanceTest, GarbageFromAPeerIsDroppedAndLaterRequestsStillWork) {
    SingleInstance first(dir());
    ASSERT_EQ(first.start(), Role::Primary);
    auto garbage = std::async(std::launch::async, [path = first.socketPath()] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(path.string()));
        if (!socket.waitForConnected(test::kPatienceMs)) {
            return false;
        }
        socket.write(QByteArray(100, 'x'));
        socket.waitForBytesWritten(test::kPatienceMs);
        // Its result is not used, because it is also false when the server has already hung up.
        // The state checked next covers both cases.
        socket.waitForDisconnected(test::kPatienceMs);
        return socket.state() == QLocalSocket::UnconnectedState;
    });
    // These 500 ms do two things: they let the server read the garbage and hang up, and they show
    // that it does not pass for a request to show the window.
    EXPECT_FALSE(waitForShow(first, 500));
    EXPECT_TRUE(garbage.get()) << "the server hangs up on a bad request";

    auto second = startLater(dir());
    EXPECT_TRUE(waitForShow(first));
    EXPECT_EQ(second.get().first, Role::Secondary);
}

// Runs the event loop of the running instance for a while.
void serveFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_F(SingleInstanceTest, SilentPeersAreHungUpOnAndTakeNoDescriptors) {
    SingleInstance first(dir());
    ASSERT_EQ(first.start(), Role::Primary);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = first.socketPath().string();
    // Copies the terminator too, so the path must be shorter than sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    constexpr int kSilentPeers = 40;
    std::vector<int> peers;
    for (int i = 0; i < kSilentPeers; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // connect() succeeds as soon as the kernel has queued the peer, so all 40 can connect
        // before the event loop runs and the server accepts them.
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        peers.push_back(fd);
    }
    serveFor(200);
    // Both ends live in this process, so /proc/self/fd counts them together. A server keeping one
    // descriptor for each peer would bring the count to at least 80, above the limit of 70.
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    // Our 40 ends, and at most a few of the server's.
    EXPECT_LE(openDescriptors(), kSilentPeers + 30);

    // With the 200 ms before, the peers have now been silent for about 1500 ms, well past the one
    // second they are allowed.
    serveFor(1300);
    int hungUp = 0;
    for (int fd : peers) {
        char byte;
        // recv() returns 0 once the other side has closed. For a connection still open,
        // MSG_DONTWAIT makes it return -1 at once instead of blocking, and the peer is not
        // counted.
        hungUp += recv(fd, &byte, 1, MSG_DONTWAIT) == 0 ? 1 : 0;
        close(fd);
    }
    EXPECT_EQ(hungUp, kSilentPeers) << "every silent peer is hung up on after its second";

    auto later = startLater(dir());
    EXPECT_TRUE(waitForShow(first));
    EXPECT_EQ(later.get().first, Role::Secondary);
}

TEST_F(SingleInstanceTest, ASilentHolderOfTheLockEndsTheSecondStartAfterAWhile) {
    const int holder =
        open((temp.path() + "/instance.lock").toLocal8Bit().constData(), O_CREAT | O_RDWR, 0600);
    // flock() locks belong to the open file, not to the process, so this one also shuts out an
    // instance in the same process that opens the file again.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    SingleInstance second(dir());
    // Nobody listens on the socket, so this start has to give up by itself. The error text tells
    // this ending from a normal second start, which leaves it empty.
    EXPECT_EQ(second.start(), Role::Secondary);
    EXPECT_FALSE(second.errorString().isEmpty());
    close(holder);
}

}  // namespace
}  // namespace mdx::app
