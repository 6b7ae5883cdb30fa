/*
 * Passes each follow-up to the single-key writers of profile_io and drops their status, so
 * dpiSaved_ is called even after a failed write.
 */
#include "runtime/config_follow_up_store.h"

#include "profile/profile_io.h"

namespace mdx {

void ConfigFollowUpStore::saveDpiLevel(int dpiLevel) {
    static_cast<void>(mdx::saveDpiLevel(configPath_, currentConfig_(), dpiLevel));
    if (dpiSaved_) {
        dpiSaved_(dpiLevel);
    }
}

void ConfigFollowUpStore::savePollingRate(int pollingRate) {
    static_cast<void>(mdx::savePollingRate(configPath_, currentConfig_(),
                                           static_cast<std::uint8_t>(pollingRate)));
}

}  // namespace mdx
