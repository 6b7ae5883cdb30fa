/*
 * Drives the control socket of the simulated mouse from end to end: a text command goes in through
 * a Unix socket, the server applies it to a SimulatedMouse in the same process, and the test reads
 * the effect from the mouse's state and its queue of input reports. The fixture starts a server on
 * a socket in a temporary folder; sendSimCommand is the regular client, while rawExchange sends
 * bytes as they are. Tests look at the queue right after a reply, so the mouse must have acted
 * before the reply goes out. Separate tests cover the command parser, leftover socket files and
 * the runtime folder.
 */
#include "device/sim_control.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/simulated_mouse.h"
#include "support/fake_settings.h"
#include "system/runtime_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// Connects, sends raw bytes, and returns the reply line.
std::string rawExchange(const fs::path& socketPath, const std::string& bytes,
                        bool closeWrite = true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of the array, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return "connect failed";
    }
    if (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error;
        // otherwise SIGPIPE would end the whole test program. The result is dropped because the
        // reply is what the tests judge.
        [[maybe_unused]] ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Ends the sending direction alone: the server sees end of input, and the reply can still come
    // back. With closeWrite false the server has to give up on its own.
    if (closeWrite) {
        ::shutdown(fd, SHUT_WR);
    }
    std::string reply;
    char buffer[256];
    // A stream may deliver the reply in pieces, so reading goes on until the server closes the
    // connection or an error occurs. A server that kept the connection open would block the caller
    // here.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return reply;
}

TEST(SimCommand, ParsesExactlyTheFiveCommands) {
    using K = SimCommand::Kind;
    // Buttons run from 0 to 7 and DPI stages from 1 to 4; both ends of each range are tried here
    // and the values just outside them below. Commands without a number carry 0.
    EXPECT_EQ(parseSimCommand("press 0"), (SimCommand{K::Press, 0}));
    EXPECT_EQ(parseSimCommand("press 7"), (SimCommand{K::Press, 7}));
    EXPECT_EQ(parseSimCommand("release 3"), (SimCommand{K::Release, 3}));
    EXPECT_EQ(parseSimCommand("unplug"), (SimCommand{K::Unplug, 0}));
    EXPECT_EQ(parseSimCommand("plug"), (SimCommand{K::Plug, 0}));
    EXPECT_EQ(parseSimCommand("dpi-stage 1"), (SimCommand{K::DpiStage, 1}));
    EXPECT_EQ(parseSimCommand("dpi-stage 4"), (SimCommand{K::DpiStage, 4}));
    // Near misses: the match is exact in case, spacing and length. "press 10" must not pass as
    // "press 1" with something behind it, nor "plugin" as "plug", and the line end has to be gone
    // before parsing.
    for (const char* bad : {"",
                            "press",
                            "press ",
                            "press 8",
                            "press -1",
                            "press 10",
                            "press  1",
                            "press 1 ",
                            " press 1",
                            "PRESS 1",
                            "release x",
                            "unplug now",
                            "unplug\r",
                            "plug 1",
                            "plugin",
                            "press\t1",
                            "press 1\n",
                            "dpi-stage 0",
                            "dpi-stage 5",
                            "dpi-stage",
                            "dpi-stage 12",
                            "dpi-stage 2 ",
                            "dpi_stage 2"}) {
        EXPECT_EQ(parseSimCommand(bad), std::nullopt) << '"' << bad << '"';
    }
    // The explicit length 8 keeps the NUL behind the seven characters of "press 1". Built from the
    // plain literal, the view would end before it and hold a valid command.
    EXPECT_EQ(parseSimCommand(std::string_view("press 1\0", 8)), std::nullopt);
}

// Gives each test a fresh mouse with a running server. The server works on mouse_ itself, so tests
// can change or inspect the mouse directly between commands.
class SimControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        socketPath_ = dir_.path() / "sim.sock";
        Result<std::unique_ptr<SimControlServer>> started =
            SimControlServer::start(mouse_, socketPath_);
        // A fatal failure in SetUp also skips the test body, which would otherwise use an empty
        // server_.
        ASSERT_TRUE(started) << started.message();
        server_ = std::move(started).value();
        // Button 0 reported to the computer, so a press shows as an input report.
        const std::array<std::uint8_t, 8> reported{7, 0x10, 1, 0, 0, 0, 0, 0};
        ASSERT_TRUE(mouse_.sendFeatureReport(reported));
    }

    // The input reports queued so far.
    std::vector<std::vector<std::uint8_t>> queuedReports() {
        std::vector<std::vector<std::uint8_t>> reports;
        std::vector<std::uint8_t> report;
        // The count is checked first because reading from an empty queue blocks until something
        // arrives. Reading also drains the queue, so a second call returns just what came since
        // the first.
        while (mouse_.pendingInputReports() > 0 &&
               mouse_.readInputReport(report) == ReadResult::Report) {
            reports.push_back(report);
        }
        return reports;
    }

    // Members are destroyed from the bottom up: the server stops first, while the mouse it acts on
    // and the folder holding its socket still exist. Keep server_ last.
    test::TempDir dir_;
    fs::path socketPath_;
    SimulatedMouse mouse_;
    std::unique_ptr<SimControlServer> server_;
};

TEST_F(SimControlTest, PressAndReleaseReachTheMouse) {
    EXPECT_EQ(sendSimCommand(socketPath_, "press 0").outcome, SimReply::Outcome::Ok);
    EXPECT_EQ(sendSimCommand(socketPath_, "release 0").outcome, SimReply::Outcome::Ok);
    // Byte 0 is the input report ID, byte 1 the code of button 0, and byte 2 tells a press (0)
    // from a release (0x80).
    const std::vector<std::vector<std::uint8_t>> expected{{6, 0xF1, 0, 0, 0, 0, 0, 0},
                                                          {6, 0xF1, 0x80, 0, 0, 0, 0, 0}};
    EXPECT_EQ(queuedReports(), expected);
}

TEST_F(SimControlTest, DpiStageSwitchesTheMouseOrSaysWhyNot) {
    // The factory mouse: buttons 5 and 6 switch DPI stages, all four stages on.
    EXPECT_EQ(sendSimCommand(socketPath_, "dpi-stage 3").outcome, SimReply::Outcome::Ok);
    // The command counts stages from 1 and the mouse from 0, so "dpi-stage 3" shows as 2. The
    // switch looks like a press and release of button 5, whose code is 0xF6.
    const std::vector<std::vector<std::uint8_t>> expected{{6, 0xF6, 2, 0, 0, 0, 0, 0},
                                                          {6, 0xF6, 0x80, 0, 0, 0, 0, 0}};
    EXPECT_EQ(queuedReports(), expected);
    EXPECT_EQ(mouse_.state().dpiStage, 2);

    // 0x40 puts the mouse on stage 0, and the enable mask 0x0D is 1101 in binary: bit 1 is clear,
    // which is stage 2 in the command's counting.
    const std::array<std::uint8_t, 8> stageTwoOff{7, 0x09, 0x40, 0x18, 0x0D, 0, 0, 0};
    ASSERT_TRUE(mouse_.sendFeatureReport(stageTwoOff));
    const SimReply off = sendSimCommand(socketPath_, "dpi-stage 2");
    EXPECT_EQ(off.outcome, SimReply::Outcome::Refused);
    EXPECT_EQ(off.message, "DPI stage 2 is off in the profile the mouse holds");
    EXPECT_TRUE(queuedReports().empty());
    // Still the stage that the feature report set; a refused switch must not move it.
    EXPECT_EQ(mouse_.state().dpiStage, 0);
}

TEST_F(SimControlTest, SocketIsPrivateToTheUser) {
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link to a socket would not pass.
    ASSERT_EQ(::lstat(socketPath_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SimControlTest, RefusesHostileInputAndChangesNothing) {
    const std::string refused[] = {
        "",                             // nothing at all, then EOF
        "press 9\n",                    // no such button
        "press 1",                      // no newline: not a whole line
        std::string(4096, 'A'),         // oversized
        std::string(31, ' ') + "\n",    // blank but within the limit
        "press 0\npress 0\n",           // two commands in one connection
        std::string("press 0\0\n", 9),  // a NUL inside
        "\xff\xfe\x00\x01\n",           // binary junk
    };
    // Each entry gets a connection of its own. The exact wording matters for "press 1", which is a
    // valid command but for its missing newline.
    for (const std::string& bytes : refused) {
        const std::string reply = rawExchange(socketPath_, bytes);
        if (bytes == "press 1") {
            EXPECT_EQ(reply, "error: incomplete command\n");
            continue;
        }
        EXPECT_TRUE(reply.starts_with("error: ")) << reply;
    }
    // These 100 bytes have no newline either, yet the answer is about their length: the size limit
    // takes effect before the line is found incomplete.
    EXPECT_EQ(rawExchange(socketPath_, std::string(100, 'x')), "error: command too long\n");
    // Covers the two-command entry as well: its first line alone would have queued a report, so
    // the server must look at everything sent before it acts.
    EXPECT_TRUE(queuedReports().empty());
    EXPECT_EQ(rawExchange(socketPath_, "press 0\n"), "ok\n");  // still serving
    EXPECT_EQ(queuedReports().size(), 1u);
}

TEST_F(SimControlTest, ASilentPeerIsDroppedAndOthersAreServedAfterIt) {
    // The peer neither sends nor closes, so the reply can come just from the server's own time
    // limit. It is the same reply that an early end of input gets.
    EXPECT_EQ(rawExchange(socketPath_, "", /*closeWrite=*/false), "error: incomplete command\n");
    EXPECT_EQ(sendSimCommand(socketPath_, "press 0").outcome, SimReply::Outcome::Ok);
}

TEST_F(SimControlTest, SilentPeersDoNotDelayACommandOfAnother) {
    // Thirty peers that connect and say nothing: served one at a time, with a second each, they
    // would hold up the command until its client gave up, and it would then be done anyway.
    constexpr int kSilentPeers = 30;
    std::vector<int> silent;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The + 1 copies the terminating zero along with the path.
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.native().size() + 1);
    for (int i = 0; i < kSilentPeers; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // The descriptors stay open while the command below runs; closing them early would give
        // the server an end of input instead of silence.
        silent.push_back(fd);
    }
    // Sent while thirty connections are still waiting, so the server has to attend to them side by
    // side.
    const SimReply reply = sendSimCommand(socketPath_, "press 0");
    EXPECT_EQ(reply.outcome, SimReply::Outcome::Ok) << reply.message;
    EXPECT_EQ(queuedReports().size(), 1u);
    for (int fd : silent) {
        char text[64];
        // The length of the error text is 25 characters, and the newline makes 26. The call blocks
        // until the server drops that peer.
        EXPECT_EQ(::recv(fd, text, sizeof(text), 0), 26) << "error: incomplete command";
        ::close(fd);
    }
    // The queue was emptied above, so anything found here would have come from a silent peer.
    EXPECT_TRUE(queuedReports().empty());
}

TEST_F(SimControlTest, UnplugEndsTheMouseAndLaterPressesAreRefused) {
    EXPECT_EQ(sendSimCommand(socketPath_, "unplug").outcome, SimReply::Outcome::Ok);
    std::vector<std::uint8_t> report;
    // The queue is empty, yet the read returns at once because the mouse is gone.
    EXPECT_EQ(mouse_.readInputReport(report), ReadResult::Gone);
    const SimReply reply = sendSimCommand(socketPath_, "press 0");
    // Refused, not NotRunning: the server outlives the unplugging and passes on the mouse's own
    // answer. Without that, a later "plug" could not arrive.
    EXPECT_EQ(reply.outcome, SimReply::Outcome::Refused);
    EXPECT_EQ(reply.message, "the simulated mouse is unplugged");
}

TEST_F(SimControlTest, PlugBringsAnUnpluggedMouseBackOnlyOnce) {
    // The mouse starts out plugged in, so the first "plug" has nothing to do and is refused.
    EXPECT_EQ(sendSimCommand(socketPath_, "plug").outcome, SimReply::Outcome::Refused);
    EXPECT_EQ(sendSimCommand(socketPath_, "unplug").outcome, SimReply::Outcome::Ok);
    EXPECT_EQ(sendSimCommand(socketPath_, "plug").outcome, SimReply::Outcome::Ok);
    const SimReply again = sendSimCommand(socketPath_, "plug");
    EXPECT_EQ(again.outcome, SimReply::Outcome::Refused);
    EXPECT_EQ(again.message, "the simulated mouse is plugged in already");
    // Just the outcome is checked, since plugging in put back the factory functions and dropped
    // the one SetUp gave to button 0.
    EXPECT_EQ(sendSimCommand(socketPath_, "press 0").outcome, SimReply::Outcome::Ok);
}

TEST_F(SimControlTest, ASecondServerOnTheSamePathIsRefused) {
    SimulatedMouse other;
    // A live server answers on this path, so the newcomer must leave the socket file alone; the
    // command below shows that the first one still receives.
    EXPECT_FALSE(SimControlServer::start(other, socketPath_));
    EXPECT_EQ(sendSimCommand(socketPath_, "press 0").outcome, SimReply::Outcome::Ok);
}

TEST_F(SimControlTest, StoppingRemovesTheSocket) {
    // Destroying the server is what stops it; there is no separate stop call here.
    server_.reset();
    EXPECT_FALSE(fs::exists(socketPath_));
    EXPECT_EQ(sendSimCommand(socketPath_, "press 0").outcome, SimReply::Outcome::NotRunning);
}

TEST_F(SimControlTest, RefusesPeersOfAnotherUser) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    // Open the path to everyone so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    // Connecting to a Unix socket needs write permission on the file as well as access to its
    // folder.
    ASSERT_EQ(::chmod(socketPath_.c_str(), 0666), 0);
    // The child gets a copy of the forking thread alone, so it acts as a pure client and the
    // parent's server answers it. It leaves through _exit, which skips destructors and exit
    // handlers that would otherwise clean up the parent's folder and socket.
    const pid_t child = ::fork();
    if (child == 0) {
        // Must come before the connection is made, since the server is to see the new user ID.
        // Exit code 3 keeps a failed switch apart from a wrong reply, which gives 1.
        if (::setuid(65534) != 0) {
            ::_exit(3);
        }
        ::_exit(rawExchange(socketPath_, "press 0\n") == "error: permission denied\n" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally, hence the order of the two
    // checks.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(queuedReports().empty());
}

TEST(SimControl, StaleSocketOfAnEndedProcessIsReplaced) {
    test::TempDir dir;
    const fs::path path = dir.path() / "sim.sock";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // bind creates the file and closing the descriptor does not remove it, so the path stays
        // with nobody listening behind it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);  // bound, never listened: what a crashed process leaves
    }
    SimulatedMouse mouse;
    const Result<std::unique_ptr<SimControlServer>> server = SimControlServer::start(mouse, path);
    EXPECT_TRUE(server);

    const fs::path notSocket = dir.path() / "file";
    std::ofstream(notSocket) << "keep me";
    // Replacing leftovers is limited to sockets: an ordinary file at the path makes the start fail
    // and must survive it.
    EXPECT_FALSE(SimControlServer::start(mouse, notSocket));
    EXPECT_TRUE(fs::is_regular_file(notSocket));
}

TEST(RuntimeDir, CreatesAPrivateFolderAndRefusesOneThatIsNot) {
    test::TempDir dir;
    const fs::path fresh = dir.path() / "fresh";
    ASSERT_TRUE(ensurePrivateDir(fresh));
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);

    const fs::path open = dir.path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    // A folder of the user's own that is open to others is tightened to owner access rather than
    // refused.
    ASSERT_TRUE(ensurePrivateDir(open));
    EXPECT_EQ(fs::status(open).permissions() & fs::perms::all, fs::perms::owner_all);

    const fs::path link = dir.path() / "link";
    fs::create_directory_symlink(fresh, link);
    // The link's target was accepted a moment ago, so the refusal is about the link itself.
    EXPECT_FALSE(ensurePrivateDir(link));
    const fs::path file = dir.path() / "file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(ensurePrivateDir(file));

    // Giving a folder to another user takes root, so other runs leave this part out.
    if (::getuid() == 0) {  // a folder someone else owns
        const fs::path foreign = dir.path() / "foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(ensurePrivateDir(foreign));
    }
}

TEST(RuntimeDir, FollowsXdgRuntimeDirAndFallsBackToTheCacheFolder) {
    test::TempDir dir;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because setenv may invalidate the pointer from getenv. Later the pointer
    // serves just to tell unset from empty.
    const std::string restore = saved ? saved : "";
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string restoreCache = savedCache ? savedCache : "";
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
    Result<fs::path> found = runtimeDir();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dir.path() / "mdx-gmouse");
    ::setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    // A relative path in the variable is ignored, as if it were not set, and the cache folder
    // takes over under a different folder name.
    found = runtimeDir();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dir.path() / "cache" / "mdx-gmouse-runtime");
    // A variable that was not set is removed again, since an empty value is not the same as none
    // for other code in this process.
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    if (savedCache) {
        ::setenv("XDG_CACHE_HOME", restoreCache.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}

}  // namespace
}  // namespace mdx
