/*
 * Carries out the profile, DPI stage and reload calls on a session and turns each resulting Status
 * into a ServiceReply. The calling thread blocks while its work waits behind earlier applies and
 * runs. The stage call also checks, under the folder lock, that the stage is on before it applies
 * it.
 */
#include "session/resident_calls.h"

#include <functional>
#include <string>

#include "ini/atomic_file.h"

namespace mdx {

namespace {

ServiceReply replyOf(const Status& status) {
    if (status) {
        return std::nullopt;
    }
    return ServiceError{mouse_bus::kErrorFailed, status.message()};
}

ServiceReply onApplyThread(Session& session, const std::function<ServiceReply()>& work) {
    ServiceReply reply;
    // Capturing reply by reference works because runOnApplyThread returns only after the job has
    // run.
    session.runOnApplyThread([&] { reply = work(); });
    return reply;
}

ServiceReply setStage(Session& session, int stage, ChangeSource source) {
    const std::filesystem::path& config = session.profiles().configPath();
    // Held across the check and the apply: nobody switches the profile in between.
    const FolderLock lock(config);
    const ProfileStore::Stored stored = session.profiles().readStored();
    // Stages count from 1 and levels from 0: stage 3 looks at dpiEnabled[2]. The range is not
    // checked here, so stage must already be 1-4.
    const int level = stage - 1;
    if (stored.profile.dpiEnabled[static_cast<std::size_t>(level)] == 0) {
        return ServiceError{mouse_bus::kErrorStageOff, "DPI stage " + std::to_string(stage) +
                                                           " is off in profile " +
                                                           std::to_string(stored.number)};
    }
    return replyOf(session.applyStoredAtStage(level, source));
}

}  // namespace

ServiceReply applyProfileCall(Session& session, int profile, ChangeSource source) {
    return onApplyThread(session,
                         [&] { return replyOf(session.applyStoredProfile(profile, source)); });
}

ServiceReply setDpiStageCall(Session& session, int stage, ChangeSource source) {
    return onApplyThread(session, [&] { return setStage(session, stage, source); });
}

ServiceReply reloadCall(Session& session) {
    return onApplyThread(session, [&] { return replyOf(session.reloadFiles()); });
}

}  // namespace mdx
