#pragma once
// How long a test waits for what is sure to come (a report, a window, a key, a file another
// process writes): long enough for a 2-core machine running two test jobs and a build beside
// them under a sanitizer. Only a failing test waits this long.
#include <chrono>
#include <functional>
#include <thread>

namespace mdx::test {

inline constexpr std::chrono::seconds kPatience{60};
// The same for Qt's waits, which take milliseconds as an int.
inline constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());

// Checks condition every step until it holds (true) or patience ran out (false): for what
// another process does where no event tells of it.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds step = std::chrono::milliseconds(10),
                      std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace mdx::test
