/*
 * Connects a session to the profile switcher and runs the focus source that feeds it. refresh
 * reads the configuration and starts or drops the source; the source reports through the
 * switcher's listener, and the switcher calls back into the hooks built here.
 */
#include "session/application_profiles.h"

#include <algorithm>
#include <functional>
#include <iostream>

#include "profile/app_profiles.h"

namespace mdx {

namespace {

SwitchHooks sessionHooks(Session& session, ApplicationProfiles::Apply apply) {
    return {
        [&session] { return session.residentState().currentProfile; },
        [apply = std::move(apply)](int profile) {
            // A reply that holds a value is a failure; an empty one means the profile was applied.
            if (const ServiceReply failed = apply(profile)) {
                std::cerr << "mdx-gmouse: profile " << profile
                          << " of the application in front: " << failed->message << '\n';
            }
        },
        [](std::string_view problem) { std::cerr << "mdx-gmouse: " << problem << '\n'; },
    };
}

}  // namespace

ApplicationProfiles::ApplicationProfiles(Session& session, DesktopFamily family,
                                         FocusSourceMakers makers, Apply apply,
                                         std::string busAddress, std::chrono::milliseconds settle)
    : session_(session),
      family_(family),
      makers_(std::move(makers)),
      busAddress_(std::move(busAddress)),
      switcher_(session.paths().configPath(), sessionHooks(session, std::move(apply)), settle) {}

ApplicationProfiles::~ApplicationProfiles() {
    std::lock_guard guard(sourceLock_);
    // The source's listener points into switcher_, so the source must go while the switcher still
    // exists.
    source_.reset();
}

void ApplicationProfiles::refresh() {
    const std::filesystem::path config = session_.paths().configPath();
    const AppProfiles profiles = readAppProfiles(config);
    const bool wanted = profiles.enabled && !profiles.rules.empty();
    // Held through the start as well, so two concurrent calls cannot both find source_ empty and
    // start one each.
    std::lock_guard guard(sourceLock_);
    if (!wanted) {
        source_.reset();
        return;
    }
    // A running source is kept when rules change, since the callback below reads them anew at each
    // call.
    if (source_) {
        return;
    }
    // Best first: when several run, the highest profile number wins.
    FocusSourceContext context{busAddress_, [config] {
                                   std::vector<AppRule> rules = readAppProfiles(config).rules;
                                   // Stable, so rules for the same profile keep their order:
                                   // profiles 2, 5, 5 become 5, 5, 2 with the two fives as they
                                   // were listed.
                                   std::ranges::stable_sort(rules, std::greater{},
                                                            &AppRule::profile);
                                   std::vector<std::string> executables;
                                   for (AppRule& rule : rules) {
                                       executables.push_back(std::move(rule.id));
                                   }
                                   return executables;
                               }};
    Result<std::unique_ptr<FocusSource>> started =
        startFocusSource(family_, makers_, context, switcher_.listener());
    if (started) {
        source_ = std::move(started).value();
        // Forgetting the last failure after a success lets the same message be printed if a later
        // start fails again.
        lastFailure_.clear();
    } else if (started.message() != lastFailure_) {
        lastFailure_ = started.message();
        std::cerr << "mdx-gmouse: application profiles follow only what the desktop tells the bus "
                     "service: "
                  << lastFailure_ << '\n';
    }
}

}  // namespace mdx
