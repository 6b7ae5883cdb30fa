#pragma once

// Wakeups of threads of this process, as the kernel counts them: the context switches in
// /proc/self/task/<tid>/status.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace mdx::bench {

inline std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// Voluntary and involuntary context switches of the threads together.
inline long long contextSwitches(const std::set<std::string>& threads) {
    long long total = 0;
    for (const std::string& tid : threads) {
        std::ifstream status("/proc/self/task/" + tid + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:")) {
                total += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

}  // namespace mdx::bench
