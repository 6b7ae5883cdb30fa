#include "cli/profile_json.h"

#include <vector>

namespace mdx::cli {

namespace {

// Bytes as numbers, not as characters.
template <class Array>
std::vector<int> numbers(const Array& values) {
    return {values.begin(), values.end()};
}

}  // namespace

nlohmann::ordered_json profileJson(const MouseProfile& p) {
    return {
        {"buttonFunction", numbers(p.buttonFunction)},
        {"dpiLevel", p.dpiLevel},
        {"wheelStatus", p.wheelStatus},
        {"macroMode", p.macroMode},
        {"dpiSet", numbers(p.dpiSet)},
        {"dpiEnabled", numbers(p.dpiEnabled)},
        {"ledStatus", int{p.ledStatus}},
        {"pointerSpeed", int{p.pointerSpeed}},
        {"wheelSpeed", int{p.wheelSpeed}},
        {"pollingRate", int{p.pollingRate}},
        {"fireTime", p.fireTime},
    };
}

nlohmann::ordered_json showJson(int currentConfig, int uiLanguage, const MouseProfile& profile) {
    return {{"currentConfig", currentConfig},
            {"uiLanguage", uiLanguage},
            {"profile", profileJson(profile)}};
}

}  // namespace mdx::cli
