#pragma once

// The desktop notices of a resident instance: a DPI stage switched by the mouse's button or a
// script, and a profile chosen from outside the window (the tray, a script, another program's
// edit). The window's own changes show in the window and get none. `[Options] Notifications=0`
// in config.ini turns them off; it is read at each change, so an edit counts without a restart.

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/desktop_notices.h"
#include "session/resident_state.h"

namespace mdx {

// Which stage a user sees: its place among the stages that are on (the ones the DPI button
// cycles through) and how many are on.
struct StagePlace {
    int number = 1;
    int count = 1;
};

// The notice a change gives, in the language of after, or none.
std::optional<Notice> noticeOfChange(const ResidentState& before, const ResidentState& after,
                                     ChangeSource source, StagePlace stage);

class StateNotices final : public ResidentStateListener {
  public:
    // busAddress empty: the user's session bus.
    explicit StateNotices(std::filesystem::path configPath, std::string busAddress = {});

    // Returns at once: the notice is sent from a thread of its own.
    void stateChanged(const ResidentState& before, const ResidentState& after,
                      ChangeSource source) override;

  private:
    StagePlace stagePlace(int stage) const;

    const std::filesystem::path configPath_;
    DesktopNotices notices_;
};

}  // namespace mdx
