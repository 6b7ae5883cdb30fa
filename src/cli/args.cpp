#include "cli/args.h"

#include <algorithm>
#include <charconv>

namespace mdx::cli {

Args::Args(std::span<const std::string_view> args, std::set<std::string_view> flags,
           std::set<std::string_view> options) {
    for (std::size_t i = 0; i < args.size() && error_.empty(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--")) {
            positionals_.emplace_back(arg);
        } else if (flags.contains(arg)) {
            flagsSeen_.emplace_back(arg);
        } else if (options.contains(arg)) {
            if (i + 1 == args.size()) {
                error_ = "option " + std::string(arg) + " needs a value";
            } else {
                options_.emplace_back(std::string(arg), std::string(args[++i]));
            }
        } else {
            error_ = "unknown option " + std::string(arg);
        }
    }
}

bool Args::has(std::string_view flag) const {
    return std::find(flagsSeen_.begin(), flagsSeen_.end(), flag) != flagsSeen_.end();
}

std::optional<std::string> Args::value(std::string_view option) const {
    for (auto it = options_.rbegin(); it != options_.rend(); ++it) {
        if (it->first == option) {
            return it->second;
        }
    }
    return std::nullopt;
}

std::optional<int> parseNumber(std::string_view text, int lowest, int highest) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < lowest ||
        number > highest) {
        return std::nullopt;
    }
    return number;
}

}  // namespace mdx::cli
