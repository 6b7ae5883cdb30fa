#pragma once

// The bash completion script and the manual page source (scdoc), both made from the parser of
// the command line, so they list exactly what it accepts.

#include <CLI/CLI.hpp>
#include <string>

namespace mdx::cli {

std::string bashCompletion(CLI::App& app);

std::string manPageSource(CLI::App& app);

}  // namespace mdx::cli
