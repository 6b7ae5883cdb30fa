#pragma once

// One value of a layout file: seven comma-separated fields, no quoting.

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "macro/notifier.h"
#include "profile/ui_language.h"

namespace mdx::skin {

constexpr int kLayoutFieldCount = 7;
// The longest value a layout file can hold, in UTF-16 units; longer values are cut.
constexpr std::size_t kLayoutValueBuffer = 260;

inline constexpr std::string_view kMalformedLayoutMessage = "加载ini错误！";

struct LayoutFields {
    std::array<std::string, kLayoutFieldCount> field{};
    // More than six commas: field 6 keeps the rest, commas included.
    bool tooManyCommas = false;
};

// Splits a value: field k is the text between comma k and comma k + 1, field 6 everything after
// the sixth comma; missing fields are empty.
LayoutFields splitLayoutValue(std::string_view value);

// Reads the entries of the layout files of one load. A missing file is reported once (a message
// naming it in the interface language, and an exit request), however many keys are read from it.
class LayoutReader {
  public:
    LayoutReader(UiLanguage uiLanguage, Notifier& notifier)
        : uiLanguage_(uiLanguage), notifier_(notifier) {}

    LayoutFields readLayoutEntry(const std::filesystem::path& file, std::string_view section,
                                 int n);

  private:
    UiLanguage uiLanguage_;
    Notifier& notifier_;
    std::set<std::filesystem::path> reportedMissing_;
};

}  // namespace mdx::skin
