#pragma once

// Reading a report log (--report-log) back in tests.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mdx::test {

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

}  // namespace mdx::test
