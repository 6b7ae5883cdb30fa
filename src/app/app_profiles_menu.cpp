/*
 * Answers each appProfilesRequested signal of the window by opening the dialog over it, asking for
 * the language at that moment rather than when connecting.
 */
#include "app/app_profiles_menu.h"

#include <utility>

#include "app/app_profiles_dialog.h"
#include "app/main_window.h"

namespace mdx::app {

void connectAppProfiles(MainWindow& window, AppRulesAccess access) {
    QObject::connect(&window, &MainWindow::appProfilesRequested, &window,
                     [&window, access = std::move(access)] {
                         openAppProfiles(window, window.uiLanguage(), access);
                     });
}

}  // namespace mdx::app
