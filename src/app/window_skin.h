#pragma once

// The skin of the main window: the images and layouts of the skins folder, the macros the pages
// name, the start steps that load them and shape the window, the composed page the window
// paints, and the screenshots of every page.

#include <QImage>
#include <filesystem>

#include "macro/macro_store.h"
#include "platform/status.h"
#include "skin/layout.h"
#include "skin/page_state.h"
#include "skin/qt/skin_images.h"

namespace mdx::app {

class MainWindow;
class DeviceSession;

class WindowSkin {
  public:
    WindowSkin(MainWindow& window, DeviceSession& session);

    // Fills in the start steps of the skin and the macros and makes the window paint the page.
    void connect();

    // What the painter shows of a page in the current state.
    skin::PageState pageState(skin::Page page) const;
    QImage composePage(skin::Page page);

    // Writes main.png, advanced.png and colour.png into dir (created when missing).
    Status writeScreenshots(const std::filesystem::path& dir);

    const skin::SkinLayouts& layouts() const { return layouts_; }

  private:
    bool loadMacros();
    bool shapeWindow();

    MainWindow& window_;
    DeviceSession& session_;
    skin::SkinImages images_;
    skin::SkinLayouts layouts_;
};

}  // namespace mdx::app
