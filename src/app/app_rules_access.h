#pragma once

// The application profiles dialog's access to config.ini and to the running switcher.

#include "app/app_profiles.h"
#include "session/application_profiles.h"

namespace mdx::app {

// load: the rules and the switch as config.ini has them, with the applications recently in
// front. save: the rules and the switch as the dialog left them, in one go under the data
// folder's lock; the focus source then starts or stops as they say.
AppRulesAccess appRulesAccess(Session& session, ApplicationProfiles& applications);

// The dialog's rules and switch stored in config.ini under the data folder's lock: rules the
// dialog removed go, the others are written (a hand-written spelling of an id is kept), and an
// id that cannot be stored refuses the whole save before anything is written.
Status storeAppRules(const std::filesystem::path& config, const AppRules& edited);

}  // namespace mdx::app
