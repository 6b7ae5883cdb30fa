#pragma once

// The window's start sequence: every step, in the order the program starts, in this one place.
// A step that ends the program (no mouse, a missing layout file) ends the sequence there.

#include <string_view>
#include <vector>

namespace mdx::app {

class MainWindow;
class WindowSkin;

enum class StartMode {
    Window,       // the whole start: workers, mouse, apply, tray
    Screenshots,  // only what composes the pages: no workers, no mouse, no tray
};

// Runs the steps of mode in order; false when a step ended the program.
bool startUp(MainWindow& window, WindowSkin& skin, StartMode mode);

// The names of the steps of mode, in order.
std::vector<std::string_view> startStepNames(StartMode mode);

}  // namespace mdx::app
