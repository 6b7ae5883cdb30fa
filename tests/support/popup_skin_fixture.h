#pragma once

// A test of one of the window's popups (the function menus, the warning): the shipped skin's
// layouts in English, handed to the popup as the window hands them.

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>

#include "app/popup_skin.h"
#include "skin/layout_loaders.h"
#include "support/recording_notifier.h"
#include "support/widget_input.h"

namespace mdx::test {

class PopupSkinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        skin::loadAllLayouts(std::filesystem::path(shippedSkinsDir().toStdString()),
                             UiLanguage::english(), layouts, notifier);
        ASSERT_TRUE(notifier.messages.empty());
        skin.skinsDir = shippedSkinsDir();
        skin.layouts = &layouts;
        skin.uiLanguage = UiLanguage::english();
    }

    skin::SkinLayouts layouts;
    RecordingNotifier notifier;
    app::PopupSkin skin;
};

}  // namespace mdx::test
