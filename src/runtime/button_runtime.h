#pragma once

// The button action runtime as the start sequence sets it up: ActionState, the device event
// reader and the action executor with the real clock, the device link, config.ini and the
// desktop's programs. The window and `mdx-gmouse run` both use it.

#include <filesystem>
#include <functional>

#include "device/device_link.h"
#include "macro/macro_store.h"
#include "macro/notifier.h"
#include "profile/mouse_profile.h"
#include "runtime/action_executor.h"
#include "runtime/action_state.h"
#include "runtime/button_workers.h"
#include "runtime/config_follow_up_store.h"
#include "runtime/device_event_reader.h"
#include "runtime/device_link_output.h"
#include "runtime/macro_source.h"
#include "runtime/step_timer.h"
#include "system/program_launcher.h"

namespace mdx {

struct ButtonRuntimeSetup {
    SharedProfile& profile;
    const MacroStore& macros;
    Notifier& notifier;
    std::filesystem::path configPath;
    std::function<int()> currentConfig;  // read at each save: the user may switch profiles
    // Told, on a worker, of each DPI stage the mouse switched to itself, once it is stored.
    std::function<void(int dpiLevel)> dpiFollowed;
};

class ButtonRuntime {
  public:
    explicit ButtonRuntime(ButtonRuntimeSetup setup);
    ~ButtonRuntime() { stop(); }
    ButtonRuntime(const ButtonRuntime&) = delete;
    ButtonRuntime& operator=(const ButtonRuntime&) = delete;

    // applyProfile sets the follow-up flags here.
    ActionState& actionState() { return state_; }

    // Clears the action flags and starts both workers, idle until a mouse is attached.
    void start();
    // Once a mouse is opened: the reader reads the link's transport, the executor sends through
    // the link. The link must outlive stop().
    void attach(DeviceLink& link);
    // Stops and joins both workers, also in the middle of a macro. Call it before the exit report.
    void stop();

  private:
    ActionState state_;
    MacroStoreSource macros_;
    DeviceLinkOutput output_;
    ConfigFollowUpStore store_;
    DesktopProgramLauncher launcher_;
    SteadyStepTimer timer_;
    DeviceEventReader reader_;
    ActionExecutor executor_;
    ButtonWorkers workers_;
};

}  // namespace mdx
