#pragma once

// Driving the simulated mouse from outside its process: a Unix socket in the user's runtime
// folder. A client sends one command line ("press N", "release N" with N = 0-7, "unplug") and
// reads one reply line ("ok" or "error: <why>"). "plug" plugs it in again after "unplug";
// "dpi-stage N" (N = 1-4) makes the mouse switch to DPI stage N and report it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/unique_fd.h"
#include "system/poll_thread.h"

namespace mdx {

class SimulatedMouse;

struct SimCommand {
    enum class Kind : std::uint8_t { Press, Release, Unplug, Plug, DpiStage };
    Kind kind;
    int number = 0;  // the button 0-7, or the DPI stage 1-4

    bool operator==(const SimCommand&) const = default;
};

// Longest command line accepted, newline included.
constexpr std::size_t kMaxSimCommandLength = 32;

// One command line without its newline; nullopt when it is not exactly one of the commands.
std::optional<SimCommand> parseSimCommand(std::string_view line);

// "<runtime folder>/sim.sock".
Result<std::filesystem::path> simSocketPath();

// Serves the socket on a thread of its own until destroyed. Only processes of the same user are
// served (checked with SO_PEERCRED). Peers are served side by side, up to 64 at once, each with
// one second to send its line: a slow or silent peer never delays another's command, so a
// client that gave up waiting never sees its command carried out later.
class SimControlServer {
  public:
    // Fails when the path is in use by a running simulated mouse or cannot be bound.
    static Result<std::unique_ptr<SimControlServer>> start(SimulatedMouse& mouse,
                                                           const std::filesystem::path& socketPath);
    ~SimControlServer();
    SimControlServer(const SimControlServer&) = delete;
    SimControlServer& operator=(const SimControlServer&) = delete;

  private:
    using Clock = std::chrono::steady_clock;
    struct Peer {
        UniqueFd fd;
        Clock::time_point deadline;
        std::string received;
        bool complete;  // received ends in a newline
    };

    SimControlServer(SimulatedMouse& mouse, std::filesystem::path path, UniqueFd listenFd);
    // Answers the peers whose time is up and says what to wait for next.
    PollThread::Next prepare(PollThread::Wait& wait);
    PollThread::Next ready(const pollfd& ready);
    void acceptPeers();
    void answer(Peer& peer);
    // Reads what peer sent; true when its request is whole, too long, or the peer is gone.
    static bool readFrom(Peer& peer);
    std::string reply(Peer& peer);
    std::string execute(std::string_view line);

    SimulatedMouse& mouse_;
    std::filesystem::path path_;
    UniqueFd listenFd_;
    std::vector<Peer> peers_;  // only the thread uses them
    PollThread thread_;
};

struct SimReply {
    enum class Outcome : std::uint8_t {
        Ok,
        NotRunning,  // nothing listens on the socket
        Refused,     // the simulated mouse refused the command; message says why
        Failed,      // the socket could not be used
    };
    Outcome outcome;
    std::string message;
};

// Sends one command line to the simulated mouse at socketPath and waits for its reply.
SimReply sendSimCommand(const std::filesystem::path& socketPath, std::string_view line);

}  // namespace mdx
