/*
 * Reads one numbered key of a layout section and cuts its value into fixed fields, reporting
 * problems through the notifier while still returning fields to the caller.
 */
#include "skin/layout_entry.h"

#include <string>

#include "ini/ini.h"
#include "profile/file_messages.h"

namespace mdx::skin {

LayoutFields splitLayoutValue(std::string_view value) {
    LayoutFields result;
    int index = 0;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < value.size(); ++pos) {
        if (value[pos] != ',') {
            continue;
        }
        // Once the last field is reached, start stays put, so index cannot run past the array.
        if (index == kLayoutFieldCount - 1) {
            result.tooManyCommas = true;
            continue;
        }
        result.field[index++] = std::string(value.substr(start, pos - start));
        start = pos + 1;
    }
    // The last field has no closing comma: "a,b" stores "b" here, and an empty value stores an
    // empty field 0.
    result.field[index] = std::string(value.substr(start));
    return result;
}

LayoutFields LayoutReader::readLayoutEntry(const std::filesystem::path& file,
                                           std::string_view section, int n) {
    std::error_code error;
    // insert succeeds once per path, which limits the report; the lookup goes on even after the
    // exit request.
    if (!std::filesystem::exists(file, error) && reportedMissing_.insert(file).second) {
        notifier_.showMessage(missingFileMessage(file, uiLanguage_));
        notifier_.requestExit();
    }
    const std::string value = ini::readString(file, section, std::to_string(n), kLayoutValueBuffer);
    LayoutFields fields = splitLayoutValue(value);
    if (fields.tooManyCommas) {
        notifier_.showMessage(kMalformedLayoutMessage);
    }
    return fields;
}

}  // namespace mdx::skin
