#include "cli/commands.h"

int main(int argc, char** argv) {
    return mdx::cli::runCommandLine(argc, argv);
}
