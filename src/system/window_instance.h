#pragma once

// How other processes reach the running window: a lock and a socket in the user's runtime
// folder (system/runtime_dir.h). A client sends one request line and reads one reply line.

#include <chrono>
#include <string_view>

namespace mdx::window_instance {

constexpr std::string_view kLockFile = "instance.lock";
constexpr std::string_view kSocketFile = "instance.sock";

// Show and restore the window (a second start asks this).
constexpr std::string_view kShowRequest = "show";
// Run the exit sequence and end; the reply comes once the mouse has its exit report.
constexpr std::string_view kQuitRequest = "quit";
constexpr std::string_view kReply = "ok";

// The longest the window takes to answer a quit: its exit sequence talks to the mouse.
constexpr std::chrono::seconds kQuitPatience{10};

}  // namespace mdx::window_instance
