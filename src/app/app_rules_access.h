#pragma once

// The application profiles dialog's access to config.ini and to the running switcher.

#include "app/app_profiles.h"
#include "session/application_profiles.h"

namespace mdx::app {

// load: the rules and the switch as config.ini has them, with the applications recently in
// front. save: the rules and the switch as the dialog left them, in one go under the data
// folder's lock; the focus source then starts or stops as they say.
AppRulesAccess appRulesAccess(Session& session, ApplicationProfiles& applications);

}  // namespace mdx::app
