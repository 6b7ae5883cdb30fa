#include <iostream>

#include "cli/args.h"
#include "cli/commands.h"

namespace mdx::cli {

int runApply(std::span<const std::string_view>) {
    std::cerr << "mdx-gmouse: 'apply' is not available in this build\n";
    return kExitFailure;
}

}  // namespace mdx::cli
