#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mdx::cli {

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the command could not do its job (file unreadable, unwritable)
constexpr int kExitNoMouse = 2;  // no mouse found
constexpr int kExitUsage = 64;   // the command line itself is wrong

// The arguments of one command: "--flag", "--option VALUE" and positionals, checked against the
// names the command accepts.
class Args {
  public:
    // flags take no value, options take one. On an unknown or incomplete argument error() is set.
    Args(std::span<const std::string_view> args, std::set<std::string_view> flags,
         std::set<std::string_view> options);

    bool has(std::string_view flag) const;
    std::optional<std::string> value(std::string_view option) const;
    const std::vector<std::string>& positionals() const { return positionals_; }
    const std::string& error() const { return error_; }

  private:
    std::vector<std::string> flagsSeen_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> positionals_;
    std::string error_;
};

// A whole decimal number from lowest to highest, or nothing.
std::optional<int> parseNumber(std::string_view text, int lowest, int highest);

}  // namespace mdx::cli
