/*
 * Connects the dialog to config.ini and the running switcher through two callbacks. Loading
 * rereads the file and adds the ids of the recent applications; saving stores the edits and then
 * refreshes the applications. Both callbacks keep a reference to the ApplicationProfiles, which
 * must outlive them, and their own copy of the config path.
 */
#include "app/app_rules_access.h"

#include <algorithm>
#include <string>

#include "ini/atomic_file.h"
#include "session/app_switch_plan.h"

namespace mdx::app {

Status storeAppRules(const std::filesystem::path& config, const AppRules& edited) {
    for (const AppRule& rule : edited.rules) {
        if (Status valid = checkAppId(rule.id); !valid) {
            return valid;
        }
    }
    const FolderLock lock(config);
    if (!lock.status()) {
        return lock.status();
    }
    // Ids are compared ignoring case: a stored "Firefox" edited as "firefox" counts as kept, so it
    // is not removed here and goes to the write loop below.
    for (const AppRule& stored : readAppProfiles(config).rules) {
        const bool kept = std::ranges::any_of(edited.rules, [&](const AppRule& rule) {
            return sameIdIgnoringCase(rule.id, stored.id);
        });
        if (!kept) {
            if (Result<bool> removed = removeAppRule(config, stored.id); !removed) {
                return removed.status();
            }
        }
    }
    for (const AppRule& rule : edited.rules) {
        if (Status written = writeAppRule(config, rule.id, rule.profile); !written) {
            return written;
        }
    }
    return writeAppProfilesEnabled(config, edited.enabled);
}

AppRulesAccess appRulesAccess(Session& session, ApplicationProfiles& applications) {
    const std::filesystem::path config = session.paths().configPath();
    return {
        [config, &applications] {
            const AppProfiles stored = readAppProfiles(config);
            AppRules shown{stored.enabled, stored.rules, {}};
            for (const FocusedApplication& application : applications.switcher().recent()) {
                // Applications without an id are left out of the recent list.
                if (std::string id = applicationId(application); !id.empty()) {
                    shown.recent.push_back(std::move(id));
                }
            }
            return shown;
        },
        [config, &applications](const AppRules& edited) {
            Status stored = storeAppRules(config, edited);
            // Runs after a failed store too; the caller still gets the store's status.
            applications.refresh();
            return stored;
        },
    };
}

}  // namespace mdx::app
