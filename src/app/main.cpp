/*
 * Starts the window or the command line: a build with the GUI asks isWindowInvocation about the
 * arguments after the program name, and the rest goes to runCommandLine.
 */
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "profile/data_dir.h"

#ifdef MDX_HAVE_GUI
#include "app/application.h"
#endif

int main(int argc, char** argv) {
#ifdef MDX_SOURCE_RESDIR
    mdx::setDevelopmentDefaultsDir(MDX_SOURCE_RESDIR);
#endif
#ifdef MDX_HAVE_GUI
    // No subcommand, or only window options: the window.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (mdx::app::isWindowInvocation(args)) {
        return mdx::app::runWindow(argc, argv);
    }
#endif
    return mdx::cli::runCommandLine(argc, argv);
}
