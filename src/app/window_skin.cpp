/*
 * Joins the skin's images and layouts to the window and keeps the state that its painting needs.
 * The window gets its picture from composeWindow, which gathers a PageState from the session, the
 * macro editor and the pointer input and hands it to the compositor. The hooks set in the
 * constructor open the warning and the function menu and switch the language. Repaint requests
 * from the macro editor may come from another thread, so they are queued to the window's thread
 * through queue_.
 */
#include "app/window_skin.h"

#include <QMetaObject>
#include <mutex>
#include <system_error>

#include "app/main_window.h"
#include "app/popup_skin.h"
#include "app/skin/layout_rect.h"
#include "app/skin/mask_region.h"
#include "app/skin/page_compositor.h"
#include "app/warning_dialog.h"
#include "desktop/desktop_session.h"
#include "device/transport.h"
#include "input/capture_for_session.h"
#include "macro/macro_panel_text.h"
#include "profile/ui_language.h"
#include "session/session.h"
#include "skin/layout_loaders.h"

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

// Members are initialised in the order the class declares them. editor_, layouts_ and
// repaintRegion_ stand before input_ and recording_, which are built from them, and must stay
// there.
WindowSkin::WindowSkin(MainWindow& window, Session& session)
    : window_(window),
      session_(session),
      editor_(session.macros(), editorNotifier_),
      input_(window, session, layouts_, repaintRegion_),
      recording_(window, editor_,
                 keyCaptureForSession(currentDesktopSession({kMouseVendorId, kMouseProductId}))) {
    // The page source and the hooks below capture this, so they may be called only while the skin
    // exists.
    window_.setPageSource([this](const QRegion& dirty) { return composeWindow(dirty); });
    PageHooks& hooks = input_.hooks();
    hooks.confirmWarning = [this](QPoint at) {
        // popupSkin is called when the warning opens, not when the hook is set, so the popup
        // follows a language switch made in between. The call returns once the user has answered.
        return WarningDialog::confirm(&window_, at,
                                      popupSkin(session_, layouts_, window_.uiLanguage()));
    };
    hooks.openFunctionMenu = [this](int button, QPoint at) {
        // The choice lands in the in-memory profile; the page repaints once to show it.
        menu_ = openFunctionMenu(&window_, at, button, session_.profiles().profile(),
                                 popupSkin(session_, layouts_, window_.uiLanguage()),
                                 [this] { window_.update(); });
    };
    hooks.switchLanguage = [this](UiLanguage uiLanguage) { switchLanguage(uiLanguage); };
    hooks.closeFunctionMenu = [this] {
        // The pointer becomes null when the menu deletes itself, so a late request to close it
        // does nothing.
        if (menu_) {
            menu_->close();
        }
    };
}

WindowSkin::~WindowSkin() {
    delete panel_;
}

void WindowSkin::EditorNotifier::showMessage(std::string_view text) {
    skin_.window_.showMessage(text);
}

void WindowSkin::EditorNotifier::requestRepaint() {
    // Queued even when the caller is on the window's thread, so the panel is refreshed only after
    // the editor's call has returned to the event loop. With queue_ as the context, calls still
    // waiting are dropped when the skin goes.
    QMetaObject::invokeMethod(
        &skin_.queue_,
        [skin = &skin_] {
            if (skin->panel_) {
                // The lock covers only the panel's reading of the editor; the repaint is requested
                // after it is released.
                skin->session_.macros().withSlots([skin] { skin->panel_->showEditorState(); });
            }
            skin->repaintMacroState();
        },
        Qt::QueuedConnection);
}

void WindowSkin::repaintMacroState() {
    // The areas below belong to the advanced page's layout and mean nothing on another page, so
    // there the whole window is repainted.
    if (input_.controller().currentPage() != skin::Page::Advanced) {
        window_.update();
        return;
    }
    // What the editor's state paints on the skin: each recorded key changes the counters.
    QRegion areas;
    for (const int area : {kRecordArea, kRepeatArea, kKeyDownCountArea, kKeyUpCountArea}) {
        areas += skin::toQRect(skin::rectOf(layouts_.advancedLayout[area]));
    }
    window_.update(areas);
}

void WindowSkin::EditorNotifier::requestExit() {
    skin_.window_.requestExit();
}

void WindowSkin::createMacroPanel() {
    // A second call replaces the panel. Deleting null, as on the first call, does nothing.
    delete panel_;
    panel_ = new MacroPanel(&window_, editor_, window_.macroMenu(), layouts_, window_.uiLanguage());
    panel_->setRecordHook([this](int selection) { recording_.toggle(selection); });
    QObject::connect(panel_, &MacroPanel::countersChanged, &queue_,
                     [this] { repaintMacroState(); });
    // The hook holds its own QPointer to this panel, so a notice that comes after the panel was
    // deleted is ignored.
    recording_.setFocusOnlyNoticeHook([panel = panel_](bool shown) {
        if (panel) {
            panel->showFocusOnlyNotice(shown);
        }
    });
    input_.setMacroPanel(panel_);
}

void WindowSkin::setSkinsFolder() {
    images_.setSkinsDir(toQString(session_.paths().skinsDir()));
}

void WindowSkin::loadPageLayouts() {
    const auto& skins = session_.paths().skinsDir();
    const UiLanguage language = window_.uiLanguage();
    skin::loadMainLayout(skins, language, layouts_, window_);
    skin::loadColourLayout(skins, language, layouts_, window_);
    skin::loadAdvancedLayout(skins, language, layouts_, window_);
}

void WindowSkin::loadWarningLayout() {
    skin::loadWarningLayout(session_.paths().skinsDir(), window_.uiLanguage(), layouts_, window_);
}

void WindowSkin::switchLanguage(UiLanguage uiLanguage) {
    // A failure to store is only reported; the switch goes on for the running program.
    if (const Status stored = session_.switchLanguage(uiLanguage); !stored) {
        window_.showMessage("mdx-gmouse: the language is used but not stored: " + stored.message());
    }
    // Must come before the loaders, which ask the window for the language and would otherwise read
    // the old layouts again.
    window_.setUiLanguage(uiLanguage);
    loadPageLayouts();
    loadWarningLayout();
    window_.applyLanguage();
    // A start for screenshots creates no panel, so there may be none to refresh.
    if (panel_) {
        panel_->applySkin(layouts_, uiLanguage);
        panel_->refill();
    }
    window_.update();
}

// Each image counts on its own: without the base the window keeps its size, and without the mask
// it keeps its outline and repaintRegion_ stays as it was. The page layouts must be loaded by now,
// as the region is built from them.
void WindowSkin::shapeWindow() {
    const QImage base = images_.loadSkinImage(skin::pageImageNames(skin::Page::Main).base);
    if (!base.isNull()) {
        window_.setSkinSize(base.size());
    }
    const QImage mask = images_.loadSkinImage(QStringLiteral("main_mask.jpg"));
    if (!mask.isNull()) {
        const QRegion shape = skin::shapeFromMask(mask);
        window_.setShape(shape);
        repaintRegion_ = skin::buildRepaintRegion(shape, layouts_);
    }
}

skin::PageState WindowSkin::pageState(skin::Page page) const {
    skin::PageState state;
    state.currentPage = page;
    state.profile = session_.profiles().profile().get();
    state.currentConfig = session_.profiles().currentConfig();
    for (std::size_t stage = 0; stage < state.stageDpiCode.size(); ++stage) {
        state.stageDpiCode[stage] = session_.applied().stageDpiCode[stage].load();
    }
    state.uiLanguage = window_.uiLanguage();
    const MacroStore& macros = session_.macros();
    // The counters and the user macro names are read under one lock, so they belong to the same
    // moment. The profile and the language are filled in above because macroPanelView takes its
    // macro mode and language from them.
    macros.withSlots([&] {
        state.macro =
            macroPanelView(macros, state.uiLanguage.isEnglish(), editor_.recording != 0,
                           editor_.keyDownCount, editor_.keyUpCount, state.profile.macroMode);
        state.userMacroNames = skin::userMacroNames(macros);
    });
    return state;
}

// Starts from the neutral state of the current page, then lets the input add what the pointer
// hovers or presses.
skin::PageState WindowSkin::windowState() const {
    skin::PageState state = pageState(input_.controller().currentPage());
    input_.fillPageState(state);
    return state;
}

QImage WindowSkin::composeWindow(const QRegion& dirty) {
    // At a desktop scale above 1 the page is composed in the screen's pixels: the captions and
    // the double-size images stay sharp.
    return skin::composePage(images_, layouts_, windowState(), dirty, window_.devicePixelRatioF());
}

// Uses neither the pointer's state nor the window's pixel ratio, so a screenshot does not depend
// on the mouse position or the desktop scale.
QImage WindowSkin::composePage(skin::Page page) {
    return skin::composePage(images_, layouts_, pageState(page));
}

Status WindowSkin::writeScreenshots(const std::filesystem::path& dir) {
    std::error_code error;
    // With the error_code this overload reports failure without throwing, and a folder that
    // already exists is no error.
    std::filesystem::create_directories(dir, error);
    if (error) {
        return Status::error("cannot create " + dir.string() + ": " + error.message());
    }
    // The first failure ends the loop and leaves earlier files in place: if colour.png cannot be
    // written, main.png and advanced.png remain.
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
