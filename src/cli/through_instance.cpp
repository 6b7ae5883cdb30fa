/*
 * Turns a finished file change into one request to the resident instance, a reload or the apply of
 * a numbered profile, and turns the answer into an exit status. A refusal is reported as a
 * failure, while an instance that ended during the reload or the apply counts as none, so the
 * caller carries on by itself.
 */
#include "cli/through_instance.h"

#include <iostream>
#include <string>

#include "cli/args.h"
#include "cli/data_folder.h"
#include "cli/running_instance.h"

namespace mdx::cli {

std::optional<int> throughRunningInstance(std::string_view command,
                                          const InstanceRequest& request) {
    std::optional<RunningInstance> instance = RunningInstance::find();
    if (!instance) {
        return std::nullopt;
    }
    if (!request.applyProfile) {
        if (const InstanceReply reloaded = instance->reload()) {
            // It ended meanwhile: without an instance, the files are all there is to change.
            if (instanceEnded(*reloaded)) {
                return std::nullopt;
            }
            return fail(command,
                        "the files are written, but the running instance did not read them: " +
                            reloaded->message,
                        kExitFailure);
        }
        std::cout << request.reloadedMessage << '\n';
        return kExitOk;
    }
    int profile = *request.applyProfile;
    // Zero is resolved here, before the call: if the state names profile 3 as current, 3 is what
    // gets applied and what the closing message prints.
    if (profile == 0) {
        const Result<ResidentState> state = instance->state();
        if (!state) {
            return fail(command, "the running instance did not answer: " + state.message(),
                        kExitFailure);
        }
        profile = state.value().currentProfile;
    }
    if (const InstanceReply applied = instance->applyProfile(profile)) {
        // It ended meanwhile: the command applies what the files hold as without an instance.
        if (instanceEnded(*applied)) {
            return std::nullopt;
        }
        return fail(command, applied->message, kExitFailure);
    }
    std::cout << "The running instance applied profile " << profile << ".\n";
    return kExitOk;
}

}  // namespace mdx::cli
