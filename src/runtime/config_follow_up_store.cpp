#include "runtime/config_follow_up_store.h"

#include "profile/profile_io.h"

namespace mdx {

void ConfigFollowUpStore::saveDpiLevel(int dpiLevel) {
    MouseProfile profile;
    profile.dpiLevel = dpiLevel;
    static_cast<void>(mdx::saveDpiLevel(configPath_, currentConfig_(), profile));
}

void ConfigFollowUpStore::savePollingRate(int pollingRate) {
    MouseProfile profile;
    profile.pollingRate = static_cast<std::uint8_t>(pollingRate);
    static_cast<void>(mdx::savePollingRate(configPath_, currentConfig_(), profile));
}

}  // namespace mdx
