#pragma once

// Reading a report log (--report-log) back in tests.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mdx::test {

// An apply sends fifteen reports. The start of the window or of `run` sends two before them:
// the release of the mouse buttons, then of the keys, which a run killed during a macro left
// held.
constexpr std::size_t kApplyReports = 15;
constexpr std::size_t kStartReports = 2 + kApplyReports;

// The feature reports of a report log, in order, as the hex of their first eight bytes.
inline std::vector<std::string> featureReports(const std::filesystem::path& log) {
    std::vector<std::string> reports;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"data\": \"");
        if (line.find("\"feature\"") != std::string::npos && at != std::string::npos) {
            reports.push_back(line.substr(at + 9, 16));
        }
    }
    return reports;
}

// The "data" of every logged report, feature and input, in order.
inline std::vector<std::string> loggedReports(const std::filesystem::path& log) {
    std::vector<std::string> reports;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"data\": \"");
        if (at != std::string::npos) {
            reports.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
        }
    }
    return reports;
}

}  // namespace mdx::test
