/*
 * Fills the layout tables of one language from its four files. Each loader picks its file by
 * language, makes a reader for that load and writes its own part of the shared SkinLayouts, so the
 * loaders do not depend on each other's order. Nothing is returned: problems reach the caller
 * through the notifier, and loading carries on after them.
 */
#include "skin/layout_loaders.h"

#include <span>

#include "ini/ini.h"
#include "skin/layout_entry.h"

namespace mdx::skin {
namespace {

constexpr const char* kAreaSection = "BUTTONPOS";

std::filesystem::path layoutPath(const std::filesystem::path& skinsDir, LayoutFile file,
                                 UiLanguage uiLanguage) {
    return skinsDir / layoutFileName(file, uiLanguage);
}

// Fields 1 to 4 are x, y, width and height, and field 5 the caption; fields 0 and 6 are ignored
// here.
LayoutArea areaFrom(const LayoutFields& fields) {
    return {ini::toInt(fields.field[1]), ini::toInt(fields.field[2]), ini::toInt(fields.field[3]),
            ini::toInt(fields.field[4]), fields.field[5]};
}

void readAreas(LayoutReader& reader, const std::filesystem::path& path,
               std::span<LayoutArea> table) {
    // The table's size decides which keys are read, from "0" up to size - 1, so key n must
    // describe the area with index n.
    for (std::size_t n = 0; n < table.size(); ++n) {
        table[n] = areaFrom(reader.readLayoutEntry(path, kAreaSection, static_cast<int>(n)));
    }
}

}  // namespace

void loadMainLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                    SkinLayouts& layouts, Notifier& notifier) {
    // One reader serves both the areas and the names, so a missing file is reported once although
    // well over a hundred keys are read from it.
    LayoutReader reader(uiLanguage, notifier);
    const auto path = layoutPath(skinsDir, LayoutFile::Main, uiLanguage);
    readAreas(reader, path, layouts.mainLayout);
    for (int code = 1; code < kFunctionNameCount; ++code) {
        // The name is the text before the first comma, so a name containing a comma is cut there.
        layouts.functionNames[code] = reader.readLayoutEntry(path, "FUN_STRING", code).field[0];
    }
}

void loadColourLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                      SkinLayouts& layouts, Notifier& notifier) {
    LayoutReader reader(uiLanguage, notifier);
    readAreas(reader, layoutPath(skinsDir, LayoutFile::Colour, uiLanguage), layouts.colourLayout);
}

void loadAdvancedLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                        SkinLayouts& layouts, Notifier& notifier) {
    LayoutReader reader(uiLanguage, notifier);
    const auto path = layoutPath(skinsDir, LayoutFile::Advanced, uiLanguage);
    readAreas(reader, path, layouts.advancedLayout);
    // These entries have the same field order as the areas, so they pass through a LayoutArea
    // before rectOf turns width and height into edges: x = 10 and width = 50 give right = 60.
    const LayoutArea repeatField = areaFrom(reader.readLayoutEntry(path, "EDIT", 3));
    const LayoutArea nameField = areaFrom(reader.readLayoutEntry(path, "EDIT", 4));
    const LayoutArea macroList = areaFrom(reader.readLayoutEntry(path, "MACRODISPLAY", 1));
    const LayoutArea eventList = areaFrom(reader.readLayoutEntry(path, "MACRODISPLAY", 2));
    layouts.repeatFieldRect = rectOf(repeatField);
    layouts.nameFieldRect = rectOf(nameField);
    layouts.macroListRect = rectOf(macroList);
    layouts.eventListRect = rectOf(eventList);
}

void loadWarningLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                       SkinLayouts& layouts, Notifier& notifier) {
    LayoutReader reader(uiLanguage, notifier);
    readAreas(reader, layoutPath(skinsDir, LayoutFile::Warning, uiLanguage), layouts.warningLayout);
}

void loadAllLayouts(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                    SkinLayouts& layouts, Notifier& notifier) {
    // Each call has its own reader, so four missing files give four messages and four exit
    // requests.
    loadMainLayout(skinsDir, uiLanguage, layouts, notifier);
    loadColourLayout(skinsDir, uiLanguage, layouts, notifier);
    loadAdvancedLayout(skinsDir, uiLanguage, layouts, notifier);
    loadWarningLayout(skinsDir, uiLanguage, layouts, notifier);
}

}  // namespace mdx::skin
