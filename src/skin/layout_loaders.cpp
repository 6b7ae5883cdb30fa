#include "skin/layout_loaders.h"

#include <span>

#include "platform/ini.h"
#include "skin/layout_entry.h"

namespace mdx::skin {
namespace {

constexpr const char* kAreaSection = "BUTTONPOS";

std::filesystem::path layoutPath(const std::filesystem::path& skinsDir, LayoutFile file,
                                 int uiLanguage) {
    return skinsDir / layoutFileName(file, uiLanguage);
}

LayoutArea areaFrom(const LayoutFields& fields) {
    return {ini::toInt(fields.field[1]), ini::toInt(fields.field[2]), ini::toInt(fields.field[3]),
            ini::toInt(fields.field[4]), fields.field[5]};
}

void readAreas(LayoutReader& reader, const std::filesystem::path& path,
               std::span<LayoutArea> table) {
    for (std::size_t n = 0; n < table.size(); ++n) {
        table[n] = areaFrom(reader.ReadLayoutEntry(path, kAreaSection, static_cast<int>(n)));
    }
}

}  // namespace

void LoadMainLayout(const std::filesystem::path& skinsDir, int uiLanguage, SkinLayouts& layouts,
                    Notifier& notifier) {
    LayoutReader reader(notifier);
    const auto path = layoutPath(skinsDir, LayoutFile::Main, uiLanguage);
    readAreas(reader, path, layouts.mainLayout);
    for (int code = 1; code < kFunctionNameCount; ++code) {
        layouts.functionNames[code] = reader.ReadLayoutEntry(path, "FUN_STRING", code).field[0];
    }
}

void LoadColourLayout(const std::filesystem::path& skinsDir, int uiLanguage, SkinLayouts& layouts,
                      Notifier& notifier) {
    LayoutReader reader(notifier);
    readAreas(reader, layoutPath(skinsDir, LayoutFile::Colour, uiLanguage), layouts.colourLayout);
}

void LoadAdvancedLayout(const std::filesystem::path& skinsDir, int uiLanguage, SkinLayouts& layouts,
                        Notifier& notifier) {
    LayoutReader reader(notifier);
    const auto path = layoutPath(skinsDir, LayoutFile::Advanced, uiLanguage);
    readAreas(reader, path, layouts.advancedLayout);
    const LayoutArea repeatField = areaFrom(reader.ReadLayoutEntry(path, "EDIT", 3));
    const LayoutArea nameField = areaFrom(reader.ReadLayoutEntry(path, "EDIT", 4));
    const LayoutArea macroList = areaFrom(reader.ReadLayoutEntry(path, "MACRODISPLAY", 1));
    const LayoutArea eventList = areaFrom(reader.ReadLayoutEntry(path, "MACRODISPLAY", 2));
    layouts.repeatFieldRect = rectOf(repeatField);
    layouts.nameFieldRect = rectOf(nameField);
    layouts.macroListRect = rectOf(macroList);
    layouts.eventListRect = rectOf(eventList);
}

void LoadWarningLayout(const std::filesystem::path& skinsDir, int uiLanguage, SkinLayouts& layouts,
                       Notifier& notifier) {
    LayoutReader reader(notifier);
    readAreas(reader, layoutPath(skinsDir, LayoutFile::Warning, uiLanguage), layouts.warningLayout);
}

void LoadAllLayouts(const std::filesystem::path& skinsDir, int uiLanguage, SkinLayouts& layouts,
                    Notifier& notifier) {
    LoadMainLayout(skinsDir, uiLanguage, layouts, notifier);
    LoadColourLayout(skinsDir, uiLanguage, layouts, notifier);
    LoadAdvancedLayout(skinsDir, uiLanguage, layouts, notifier);
    LoadWarningLayout(skinsDir, uiLanguage, layouts, notifier);
}

}  // namespace mdx::skin
