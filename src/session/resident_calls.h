#pragma once

// The work behind the bus service's methods, on a resident session: what `run` answers them
// with, and what the window can share. Each reads the files again under the data folder's lock
// before it writes, so another program's edit is never overwritten with something older, and
// tells the session's state listeners that the change came from source. Each runs on the
// session's apply thread, after the applies, plugs and resumes before it, and returns when done.

#include "session/resident_state.h"
#include "session/session.h"

namespace mdx {

// The profile button followed by the apply.
ServiceReply applyProfileCall(Session& session, int profile, ChangeSource source);
// The current profile's DPI stage (1-4) stored and applied; refused with kErrorStageOff, with
// nothing written or sent, when that stage is off.
ServiceReply setDpiStageCall(Session& session, int stage, ChangeSource source);
// config.ini and the macro files read again, and the stored profile applied.
ServiceReply reloadCall(Session& session);

}  // namespace mdx
