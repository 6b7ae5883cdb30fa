/*
 * Holds the program's start as one table of named steps and walks it from top to bottom. startUp
 * and startStepNames filter the table through the same test, so the names reported for a mode are
 * those of the steps it would run. Each step gets the window and the skin and returns whether the
 * start may go on; the first refusal or requested exit ends the walk. The order matters, because
 * later steps read what earlier ones stored, such as the language and the layouts.
 */
#include "app/start_up.h"

#include <chrono>
#include <thread>

#include "app/main_window.h"
#include "app/skin/skin_fonts.h"
#include "app/ui_language.h"
#include "app/window_skin.h"

namespace mdx::app {

namespace {

// The mouse takes the first report only a moment after it was opened.
constexpr auto kFirstReportDelay = std::chrono::milliseconds(5);

// A step with forScreenshots set runs in both modes; one without it runs in Window mode alone. run
// returns false to end the program.
struct StartStep {
    std::string_view name;
    bool forScreenshots;
    bool (*run)(MainWindow& window, WindowSkin& skin);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
constexpr StartStep kStartSteps[] = {
    {"start workers", false,
     [](MainWindow& window, WindowSkin&) {
         window.session().startWorkers();
         return true;
     }},
    {"read settings", true,
     [](MainWindow& window, WindowSkin&) {
         // The settings come first, because the title, layout, font and panel steps below ask the
         // window for its language.
         window.session().loadSettings();
         window.takeLanguageFromSession();
         return true;
     }},
    {"set title", true,
     [](MainWindow& window, WindowSkin&) {
         window.setWindowTitle(languageTitle(window.uiLanguage()));
         return true;
     }},
    {"set skins folder", true,
     [](MainWindow&, WindowSkin& skin) {
         // Must come before "shape window", which loads its images from this folder. The layout
         // steps take the path from the session themselves.
         skin.setSkinsFolder();
         return true;
     }},
    {"load page layouts", true,
     [](MainWindow&, WindowSkin& skin) {
         skin.loadPageLayouts();
         return true;
     }},
    {"load warning layout", true,
     [](MainWindow&, WindowSkin& skin) {
         skin.loadWarningLayout();
         return true;
     }},
    {"create fonts", true,
     [](MainWindow& window, WindowSkin&) {
         window.setFont(skin::languageFont(window.uiLanguage()));
         return true;
     }},
    {"shape window", true,
     [](MainWindow&, WindowSkin& skin) {
         // Needs the page layouts, since the repaint region is built from them.
         skin.shapeWindow();
         return true;
     }},
    {"load macros", true,
     [](MainWindow& window, WindowSkin&) {
         window.session().loadMacros();
         return true;
     }},
    {"load menus", true,
     [](MainWindow& window, WindowSkin&) {
         window.applyLanguage();
         return true;
     }},
    {"create macro panel", false,
     [](MainWindow&, WindowSkin& skin) {
         skin.createMacroPanel();
         return true;
     }},
    {"open mouse", false, [](MainWindow& window, WindowSkin&) { return window.openMouse(); }},
    {"release held keys", false,
     [](MainWindow& window, WindowSkin&) {
         std::this_thread::sleep_for(kFirstReportDelay);
         window.session().releaseHeldInput();
         return true;
     }},
    {"apply profile", false,
     [](MainWindow& window, WindowSkin&) {
         // A profile that could not be applied is only reported: the step still returns true, so
         // the tray icon can follow.
         if (const Status stored = window.session().applyStored(); !stored) {
             window.showMessage("mdx-gmouse: " + stored.message());
         }
         return true;
     }},
    {"add tray icon", false,
     [](MainWindow& window, WindowSkin&) {
         window.addTrayIcon();
         return true;
     }},
};

bool runsIn(const StartStep& step, StartMode mode) {
    return mode == StartMode::Window || step.forScreenshots;
}

}  // namespace

bool startUp(MainWindow& window, WindowSkin& skin, StartMode mode) {
    for (const StartStep& step : kStartSteps) {
        if (!runsIn(step, mode)) {
            continue;
        }
        // A step may have asked for the end without saying so in its result (a missing layout
        // file): nothing more is sent to the mouse.
        if (!step.run(window, skin) || window.exitRequested()) {
            window.exitProgram();
            return false;
        }
    }
    return true;
}

// The views point at string literals, so they stay valid after the call. For Screenshots the list
// has 9 of the 15 names, from "read settings" to "load menus".
std::vector<std::string_view> startStepNames(StartMode mode) {
    std::vector<std::string_view> names;
    for (const StartStep& step : kStartSteps) {
        if (runsIn(step, mode)) {
            names.push_back(step.name);
        }
    }
    return names;
}

}  // namespace mdx::app
