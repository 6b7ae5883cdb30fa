#include "runtime/config_follow_up_store.h"

#include "profile/profile_io.h"

namespace mdx {

void ConfigFollowUpStore::saveDpiLevel(int dpiLevel) {
    MouseProfile profile;
    profile.dpiLevel = dpiLevel;
    mdx::saveDpiLevel(configPath_, currentConfig_(), profile);
}

void ConfigFollowUpStore::savePollingRate(int pollingRate) {
    MouseProfile profile;
    profile.pollingRate = static_cast<std::uint8_t>(pollingRate);
    mdx::savePollingRate(configPath_, currentConfig_(), profile);
}

}  // namespace mdx
