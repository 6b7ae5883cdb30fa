/*
 * Builds the factory state of the user profiles and stores it in config.ini. All sections are
 * gathered into one list and written by a single call at the end, so each loadProfile still reads
 * the file as it was before the reset.
 */
#include "profile/factory_defaults.h"

#include <vector>

#include "ini/ini.h"
#include "profile/function_table.h"
#include "profile/profile_io.h"

namespace mdx {

MouseProfile factoryProfile1(std::int32_t macroMode) {
    MouseProfile profile;
    profile.buttonFunction = defaultButtonFunctions;
    profile.dpiLevel = 0;
    profile.wheelStatus = 0;
    profile.macroMode = macroMode;
    profile.dpiSet = {4, 6, 8, 10};
    profile.dpiEnabled = {1, 1, 1, 1};
    profile.ledStatus = 0;
    profile.pointerSpeed = 4;
    profile.wheelSpeed = 2;
    profile.pollingRate = 2;
    profile.fireTime = 50;
    return profile;
}

Status writeFactoryProfiles(const std::filesystem::path& configPath, UiLanguage uiLanguage,
                            std::int32_t macroMode) {
    std::vector<ini::Write> writes = profileWrites(1, factoryProfile1(macroMode));
    // Counts down to 2 only, since profile 1 is built in and already heads the list.
    for (int number = kUserProfileCount; number >= 2; --number) {
        const MouseProfile factory = loadProfile(configPath, number, true, uiLanguage);
        const std::vector<ini::Write> profile = profileWrites(number, factory);
        writes.insert(writes.end(), profile.begin(), profile.end());
    }
    return ini::writeStrings(configPath, writes);
}

}  // namespace mdx
