#include "app/window_skin.h"

#include <system_error>

#include "app/device_session.h"
#include "app/main_window.h"
#include "macro/macro_file.h"
#include "macro/macro_panel_text.h"
#include "skin/layout_loaders.h"
#include "skin/qt/mask_region.h"
#include "skin/qt/page_compositor.h"

namespace mdx::app {

namespace {

struct PageFile {
    skin::Page page;
    const char* fileName;
};

constexpr PageFile kPageFiles[] = {
    {skin::Page::Main, "main.png"},
    {skin::Page::Advanced, "advanced.png"},
    {skin::Page::Colour, "colour.png"},
};

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

WindowSkin::WindowSkin(MainWindow& window, DeviceSession& session)
    : window_(window), session_(session) {}

void WindowSkin::connect() {
    StartSequence& steps = window_.startSequence();
    steps.set(StartStep::SetSkinsFolder, [this] {
        images_.setSkinsDir(toQString(session_.paths().skinsDir()));
        return true;
    });
    steps.set(StartStep::LoadLayouts, [this] {
        const auto& skins = session_.paths().skinsDir();
        const int language = window_.uiLanguage();
        skin::loadMainLayout(skins, language, layouts_, window_);
        skin::loadColourLayout(skins, language, layouts_, window_);
        skin::loadAdvancedLayout(skins, language, layouts_, window_);
        return true;
    });
    steps.set(StartStep::loadWarningLayout, [this] {
        skin::loadWarningLayout(session_.paths().skinsDir(), window_.uiLanguage(), layouts_,
                                window_);
        return true;
    });
    steps.set(StartStep::ShapeWindow, [this] { return shapeWindow(); });
    steps.set(StartStep::LoadMacros, [this] { return loadMacros(); });
    window_.setPageSource([this] { return composePage(skin::Page::Main); });
}

bool WindowSkin::shapeWindow() {
    const QImage base = images_.loadSkinImage(skin::pageImageNames(skin::Page::Main).base);
    if (!base.isNull()) {
        window_.setSkinSize(base.size());
    }
    const QImage mask = images_.loadSkinImage(QStringLiteral("main_mask.jpg"));
    if (!mask.isNull()) {
        window_.setShape(skin::shapeFromMask(mask));
    }
    return true;
}

bool WindowSkin::loadMacros() {
    MacroStore& macros = session_.macros();
    const int language = window_.uiLanguage();
    macros.macroFilePath = session_.paths().userMacroPath(language);
    loadMacroFile(macros, macros.macroFilePath, MacroTable::User, language, window_);
    loadMacroFile(macros, session_.paths().constMacroPath(), MacroTable::Constant, language,
                  window_);
    return true;
}

skin::PageState WindowSkin::pageState(skin::Page page) const {
    skin::PageState state;
    state.currentPage = page;
    state.profile = session_.store().profile().get();
    state.currentConfig = session_.store().currentConfig();
    for (std::size_t stage = 0; stage < state.stageDpiCode.size(); ++stage) {
        state.stageDpiCode[stage] = session_.applied().stageDpiCode[stage].load();
    }
    state.uiLanguage = window_.uiLanguage();
    const MacroStore& macros = session_.macros();
    {
        std::lock_guard lock(macros.slotLock);
        state.macro =
            macroPanelView(macros, state.uiLanguage != 0, false, 0, 0, state.profile.macroMode);
        state.userMacroNames = skin::userMacroNames(macros);
    }
    return state;
}

QImage WindowSkin::composePage(skin::Page page) {
    return skin::composePage(images_, layouts_, pageState(page));
}

Status WindowSkin::writeScreenshots(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        return Status::error("cannot create " + dir.string() + ": " + error.message());
    }
    for (const PageFile& file : kPageFiles) {
        const std::filesystem::path path = dir / file.fileName;
        const QImage page = composePage(file.page);
        if (page.isNull()) {
            return Status::error("the skin in " + session_.paths().skinsDir().string() +
                                 " has no images for the pages");
        }
        if (!page.save(toQString(path), "PNG")) {
            return Status::error("cannot write " + path.string());
        }
    }
    return {};
}

}  // namespace mdx::app
