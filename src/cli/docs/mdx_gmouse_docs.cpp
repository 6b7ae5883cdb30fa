// Build tool: writes the bash completion script or the manual page source of mdx-gmouse, made
// from the same parser the program uses.

#include <fstream>
#include <iostream>
#include <string_view>

#include "cli/command_docs.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
    if (argc != 3 ||
        (std::string_view(argv[1]) != "completion" && std::string_view(argv[1]) != "man")) {
        std::cerr << "usage: mdx-gmouse-docs completion|man OUTPUT\n";
        return 64;
    }
    mdx::cli::CommandLine line = mdx::cli::buildCommandLine();
    std::ofstream out(argv[2]);
    out << (std::string_view(argv[1]) == "completion" ? mdx::cli::bashCompletion(*line.app)
                                                      : mdx::cli::manPageSource(*line.app));
    return out.good() ? 0 : 1;
}
