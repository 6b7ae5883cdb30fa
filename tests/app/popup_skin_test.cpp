/*
 * Checks what popupSkin() gathers for the popups from a session without a mouse: the skins folder,
 * the caller's layouts, the language and the user macro names. Settings and macros are loaded
 * first.
 */
#include "app/popup_skin.h"

#include <gtest/gtest.h>

#include "app/window_fixture.h"
#include "macro/macro_panel_text.h"

namespace mdx::app {
namespace {

class PopupSkinTest : public WindowFixture {};

TEST_F(PopupSkinTest, TakesTheSkinsFolderTheLanguageAndTheUserMacrosOfTheSession) {
    setLanguage("1");
    auto window = rig(false);
    Session& session = *window->session;
    session.loadSettings();
    session.loadMacros();
    const MacroStore& macros = session.macros();
    // More than one macro, so the loop below would notice names shifted by one.
    ASSERT_GT(macros.userMacroCount, 1) << "the shipped English macros";
    skin::SkinLayouts layouts;

    const PopupSkin skin = popupSkin(session, layouts, UiLanguage::english());
    EXPECT_EQ(skin.skinsDir.toStdString(), session.paths().skinsDir().string());
    // Compared by address: the caller's layouts must outlive the result.
    EXPECT_EQ(skin.layouts, &layouts);
    EXPECT_EQ(skin.uiLanguage, UiLanguage::english());
    EXPECT_EQ(skin.userMacroCount, macros.userMacroCount);
    for (int k = 0; k < macros.userMacroCount; ++k) {
        EXPECT_EQ(skin.userMacroNames[k], userMacroName(macros, k));
        EXPECT_FALSE(skin.userMacroNames[k].empty()) << k;
    }
}

}  // namespace
}  // namespace mdx::app
