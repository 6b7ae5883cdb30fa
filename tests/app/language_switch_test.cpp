// The language buttons switch the whole window at once: layouts, user macros, menus, font and
// title, with "VER_SEL" stored keeping its other bits; the profile and the mouse stay as they
// were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "app/skin/skin_fonts.h"
#include "app/ui_language.h"
#include "app/window_fixture.h"
#include "ini/ini.h"
#include "macro/macro_file.h"
#include "skin/layout_loaders.h"
#include "support/recording_notifier.h"

namespace mdx::app {
namespace {

// Loads the expected layouts straight from the source tree into a fresh object, so the window's
// copy is compared with an independent load. The notifier is local, and what it collects is not
// checked.
skin::SkinLayouts layoutsOf(UiLanguage uiLanguage) {
    skin::SkinLayouts layouts;
    test::RecordingNotifier notifier;
    skin::loadAllLayouts(fs::path(MDX_SOURCE_DIR) / "res/skins", uiLanguage, layouts, notifier);
    return layouts;
}

// Cuts the names down to userMacroCount, so that names of slots beyond the macros in use cannot
// make two stores differ.
std::vector<std::string> userMacroNames(const MacroStore& store) {
    std::vector<std::string> names;
    for (const std::string& name : skin::userMacroNames(store)) {
        names.push_back(name);
    }
    names.resize(static_cast<std::size_t>(store.userMacroCount));
    return names;
}

// Each round starts in the language opposite to the button it clicks, so every check needs a real
// switch to pass. The stored values show what is replaced: 256 is 0x100 and becomes 257, 0x101, so
// the high bit survives, while 2 becomes 0.
TEST_F(WindowFixture, TheLanguageButtonsSwitchEverythingAtOnceAndStoreTheChoice) {
    const struct {
        const char* verSel;
        int button;  // main area
        UiLanguage target;
        const char* stored;
        const char* trayItem;
    } cases[] = {
        {"2", 17, UiLanguage::chinese(), "0", "显示窗口"},         // 2 reads as English
        {"256", 18, UiLanguage::english(), "257", "Show Window"},  // 256 reads as Chinese
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verSel);
        // The log is removed for each round, so the report count at the end covers this round's
        // start and click and not those of the round before.
        fs::remove(log);
        setLanguage(c.verSel);
        auto mouse = rig(true);
        ASSERT_TRUE(mouse->start());
        MainWindow& window = *mouse->window;
        window.show();
        // Taken before the click, to be compared with the state after it.
        const MouseProfile profile = mouse->session->profiles().profile().get();
        const int currentConfig = mouse->session->profiles().currentConfig();

        // The click goes to the centre of the button's area as laid out in the starting language:
        // x plus half the width, y plus half the height.
        const skin::LayoutArea& area = mouse->skin->layouts().mainLayout[c.button];
        const QPoint at(area.x + area.width / 2, area.y + area.height / 2);
        // The pointer arrives before it presses, as with a real mouse. The held buttons follow
        // Qt's convention: left is held in the press event, and no longer in the release that lets
        // it go.
        for (const QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, window.mapToGlobal(at), button,
                              type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        }

        EXPECT_EQ(ini::readString(data / "config.ini", "Init", "VER_SEL", 16), c.stored);
        EXPECT_EQ(window.uiLanguage(), c.target);
        EXPECT_EQ(window.windowTitle(), languageTitle(c.target));
        EXPECT_EQ(window.font().family(), skin::languageFont(c.target).family());
        const skin::SkinLayouts expected = layoutsOf(c.target);
        EXPECT_EQ(mouse->skin->layouts().mainLayout, expected.mainLayout);
        EXPECT_EQ(mouse->skin->layouts().advancedLayout, expected.advancedLayout);
        EXPECT_EQ(mouse->skin->layouts().functionNames, expected.functionNames);
        EXPECT_EQ(mouse->skin->layouts().warningLayout, expected.warningLayout);
        // An assertion, because front() on an empty list would be undefined.
        ASSERT_FALSE(window.trayMenu().records().empty());
        EXPECT_EQ(window.trayMenu().records().front().text, QString::fromUtf8(c.trayItem));

        // The expected names come from loading the target language's file into a separate store,
        // so the session must have changed both its file path and its contents.
        MacroStore languageMacros;
        test::RecordingNotifier notifier;
        const fs::path macroFile = data / (c.target.isEnglish() ? "Macro_EN.dat" : "Macro_CN.dat");
        loadMacroFile(languageMacros, macroFile, MacroTable::User, c.target, notifier);
        EXPECT_EQ(mouse->session->macros().macroFilePath, macroFile);
        EXPECT_EQ(userMacroNames(mouse->session->macros()), userMacroNames(languageMacros));

        EXPECT_EQ(mouse->session->profiles().profile().get(), profile);
        EXPECT_EQ(mouse->session->profiles().currentConfig(), currentConfig);
        // The reports sent by start() are the whole log, so switching the language wrote nothing
        // to the mouse.
        EXPECT_EQ(featureReports(log).size(), test::kStartReports) << "nothing sent";
        EXPECT_TRUE(mouse->messages.empty());
    }
}

}  // namespace
}  // namespace mdx::app
