/*
 * Walks the catalogue of profile fields and writes each under its JSON name, so a field added to
 * the catalogue appears here without further code; showJson wraps the result with the current
 * configuration and the language.
 */
#include "cli/profile_json.h"

#include <string>
#include <vector>

#include "profile/profile_fields.h"

namespace mdx::cli {

nlohmann::ordered_json profileJson(const MouseProfile& profile) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const ProfileField& field : kProfileFields) {
        const std::string name(field.jsonName);
        // A field of one value becomes a plain number, a longer one a list, in index order.
        if (field.member.count == 1) {
            json[name] = field.member.read(profile, 0);
            continue;
        }
        // Bytes as numbers, not as characters.
        std::vector<int> values;
        for (int i = 0; i < field.member.count; ++i) {
            values.push_back(field.member.read(profile, i));
        }
        json[name] = values;
    }
    return json;
}

nlohmann::ordered_json showJson(int currentConfig, UiLanguage uiLanguage,
                                const MouseProfile& profile) {
    return {{"currentConfig", currentConfig},
            {"uiLanguage", uiLanguage.setting()},
            {"profile", profileJson(profile)}};
}

}  // namespace mdx::cli
