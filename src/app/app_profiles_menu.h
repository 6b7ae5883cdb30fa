#pragma once

// The menus' "Application profiles…" item opens the dialog over the window, in its language.

#include "app/app_profiles.h"

namespace mdx::app {

class MainWindow;

void connectAppProfiles(MainWindow& window, AppRulesAccess access);

}  // namespace mdx::app
