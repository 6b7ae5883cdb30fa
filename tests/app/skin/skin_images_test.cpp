// The delivered image set and the image cache.

#include "app/skin/skin_images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRawFont>
#include <QTemporaryDir>

#include "app/skin/skin_fonts.h"
#include "macro/notifier.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/recording_notifier.h"

namespace mdx::skin {
namespace {

const QString kSkins = QStringLiteral(MDX_SOURCE_DIR "/res/skins");

// The mask gives the size that the images listed with it must have. The pointers refer to string
// literals, so nothing here has to be freed.
struct ImageSet {
    const char* mask;
    std::vector<const char*> images;
};

TEST(DeliveredImages, EverySetSharesTheSizeOfItsMask) {
    const ImageSet sets[] = {
        {"main_mask.jpg",
         {"main_normal.jpg", "main_over.jpg", "main_down.jpg", "advanced_normal.jpg",
          "advanced_over.jpg", "advanced_down.jpg", "color_normal_pink.jpg", "color_over_red.jpg",
          "color_down_purple.jpg", "color_normal_gray.jpg", "color_over_blue.jpg"}},
        {"menu_mask.jpg", {"menu_normal.jpg", "menu_over.jpg", "menu_down.jpg"}},
        {"advanced menu_mask.jpg",
         {"advanced menu_normal.jpg", "advanced menu_over.jpg", "advanced menu_down.jpg"}},
        {"warning_mask.jpg", {"warning_normal.jpg", "warning_over.jpg"}},
    };
    SkinImages images(kSkins);
    for (const ImageSet& set : sets) {
        const QImage mask = images.loadSkinImage(QString::fromLatin1(set.mask));
        ASSERT_FALSE(mask.isNull()) << set.mask;
        for (const char* name : set.images) {
            const QImage image = images.loadSkinImage(QString::fromLatin1(name));
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), mask.size()) << name;
        }
    }
    // The menus take their row height from the mask: ten and twelve rows with a bottom line.
    const QImage menu = images.loadSkinImage(QStringLiteral("menu_mask.jpg"));
    const QImage submenu = images.loadSkinImage(QStringLiteral("advanced menu_mask.jpg"));
    // With rows of 20 pixels, for example, the menu would be 201 high: 201 / 10 is 20 and the
    // remainder 1 is the bottom line. The submenu's remainder is not checked, as the division
    // drops it.
    EXPECT_EQ(menu.height() / 10, submenu.height() / 12);
    EXPECT_EQ(menu.height() % 10, 1);
    const QSize main = images.loadSkinImage(QStringLiteral("main_mask.jpg")).size();
    EXPECT_GE(main.width(), 700);
    EXPECT_LE(main.width(), 900);
}

TEST(SkinImages, DecodesOnceAndDropsTheCacheWithTheSkin) {
    QTemporaryDir scratch;
    ASSERT_TRUE(QFile::copy(kSkins + "/main_mask.jpg", scratch.filePath("main_mask.jpg")));
    SkinImages images(scratch.path());
    const QImage first = images.loadSkinImage(QStringLiteral("main_mask.jpg"));
    ASSERT_FALSE(first.isNull());
    // With the file gone, a second decoding can't succeed, so the equal cacheKey below proves that
    // the image came from memory.
    QFile::remove(scratch.filePath("main_mask.jpg"));
    EXPECT_EQ(images.loadSkinImage(QStringLiteral("main_mask.jpg")).cacheKey(), first.cacheKey());
    // Setting the same folder again is enough to empty the cache: the next load goes to the disk
    // and finds no file.
    images.setSkinsDir(scratch.path());
    EXPECT_TRUE(images.loadSkinImage(QStringLiteral("main_mask.jpg")).isNull());
    EXPECT_TRUE(images.loadSkinImage(QStringLiteral("none.jpg")).isNull());
}

// Every character a page, a menu or the warning window can show is in the language's font:
// Chinese text is drawn with a CJK font, not replacement boxes.
void expectFontCovers(const QFont& font, UiLanguage uiLanguage, const QStringList& families) {
    // QRawFont stands for the font that was really matched, so its family name reveals a
    // substitute where the QFont would still report the requested name.
    const QRawFont raw = QRawFont::fromFont(font);
    // An ASSERT in a helper leaves only the helper; the calling test carries on with its next
    // line.
    ASSERT_TRUE(raw.isValid());
    EXPECT_TRUE(families.contains(raw.familyName())) << raw.familyName().toStdString();
    mdx::test::RecordingNotifier notifier;
    SkinLayouts layouts;
    loadAllLayouts(MDX_SOURCE_DIR "/res/skins", uiLanguage, layouts, notifier);
    ASSERT_TRUE(notifier.messages.empty());
    // The Chinese text must stay at index 1, because it is removed by that position for English,
    // whose font needn't have those characters. The captions are therefore appended after it.
    QStringList texts{QStringLiteral("[↓]0123456789[↑]ms"), QStringLiteral("Stop Record 停止录制")};
    // The parameter is generic so that one lambda takes each of the layout tables, whatever their
    // lengths.
    const auto addAll = [&](const auto& table) {
        for (const LayoutArea& area : table) {
            texts << QString::fromStdString(area.caption);
        }
    };
    addAll(layouts.mainLayout);
    addAll(layouts.colourLayout);
    addAll(layouts.advancedLayout);
    addAll(layouts.warningLayout);
    for (const std::string& name : layouts.functionNames) {
        texts << QString::fromStdString(name);
    }
    if (uiLanguage.isEnglish()) {
        texts.removeAt(1);
    }
    for (const QString& text : texts) {
        // toUcs4() joins surrogate pairs, so a character beyond U+FFFF is looked up once as a
        // whole and not as two halves that no font has.
        for (const char32_t c : text.toUcs4()) {
            EXPECT_TRUE(raw.supportsCharacter(c))
                << "U+" << std::hex << static_cast<unsigned>(c) << " in " << text.toStdString();
        }
    }
}

// Either of the two families will do, so the test passes on a system that has just one of them.
TEST(SkinFonts, ChineseCaptionsUseACjkFont) {
    const QFont font = chineseFont();
    EXPECT_EQ(font.pixelSize(), 12);
    expectFontCovers(font, UiLanguage::chinese(),
                     {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")});
    EXPECT_EQ(languageFont(UiLanguage::chinese()), font);
}

TEST(SkinFonts, EnglishCaptionsUseTheMonospaceFont) {
    const QFont font = englishFont();
    EXPECT_EQ(font.pixelSize(), 14);
    expectFontCovers(font, UiLanguage::english(), {QStringLiteral("DejaVu Sans Mono")});
    EXPECT_EQ(languageFont(UiLanguage::english()), font);
    // A language made from setting 2 must get the English font as well, so the Chinese font isn't
    // what remains for anything other than English.
    EXPECT_EQ(languageFont(UiLanguage::fromSetting(2)), font);
}

}  // namespace
}  // namespace mdx::skin
