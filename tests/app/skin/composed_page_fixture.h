#pragma once

// The delivered skin (its English layouts and its images) and the page state of the factory
// profile, for the tests that compose pages.

#include <gtest/gtest.h>

#include <QRect>

#include "app/skin/skin_images.h"
#include "skin/layout_loaders.h"
#include "skin/page_state.h"
#include "source_paths.h"
#include "support/recording_notifier.h"

namespace mdx::skin {

inline QRect qRectOf(const LayoutArea& area) {
    return {area.x, area.y, area.width, area.height};
}

class ComposedPageFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        loadAllLayouts(MDX_SOURCE_DIR "/res/skins", UiLanguage::english(), layouts, notifier);
        ASSERT_TRUE(notifier.messages.empty());
        state.uiLanguage = UiLanguage::english();
        state.currentConfig = 1;
        state.profile.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 13};
        state.profile.dpiSet = {4, 6, 8, 10};
        state.profile.dpiEnabled = {1, 1, 1, 1};
        state.profile.fireTime = 50;
    }

    QRect main(int n) const { return qRectOf(layouts.mainLayout[n]); }
    QRect advanced(int n) const { return qRectOf(layouts.advancedLayout[n]); }
    QRect colour(int n) const { return qRectOf(layouts.colourLayout[n]); }

    mdx::test::RecordingNotifier notifier;
    SkinLayouts layouts;
    SkinImages images{MDX_SOURCE_DIR "/res/skins"};
    PageState state;
};

}  // namespace mdx::skin
