#pragma once

// The window's session with the mouse: the profile store of the data folder, the mouse (real or
// simulated, optionally behind the report log), the desktop settings that go with it, and the
// state ApplyProfile leaves for the painters and the runtime.

#include <memory>

#include "app/driver_session.h"
#include "device/apply_profile.h"
#include "device/device_link.h"
#include "device/mouse_connection.h"
#include "device/sim_control.h"
#include "macro/macro_store.h"
#include "platform/data_dir.h"
#include "platform/notifier.h"
#include "platform/system_settings.h"
#include "profile/profile_store.h"
#include "runtime/action_state.h"

namespace mdx::app {

class DeviceSession final : public DriverSession {
  public:
    // Opens the real mouse; tests pass one that finds none.
    explicit DeviceSession(MouseOptions options, DataPaths paths,
                           RealMouseOpener openReal = defaultOpener());
    ~DeviceSession() override;

    static RealMouseOpener defaultOpener();

    const DataPaths& paths() const { return paths_; }
    ProfileStore& store() { return store_; }
    MacroStore& macros() { return macros_; }
    const AppliedState& applied() const { return applied_; }
    ActionState& actionState() { return actionState_; }
    // The simulated mouse when --simulate chose it and it is open; null otherwise.
    SimulatedMouse* simulatedMouse() const { return simulated_; }
    // Told of the mouse's removal (an exit request) and of repaints after an apply.
    void setNotifier(Notifier* notifier) { notifier_ = notifier; }

    void startWorkers() override;
    bool openDevice() override;
    void applyProfile() override;
    void exitDevice() override;
    void stopWorkers() override;

  private:
    MouseOptions options_;
    DataPaths paths_;
    RealMouseOpener openReal_;
    ProfileStore store_;
    MacroStore macros_;
    std::unique_ptr<SystemSettings> settings_;
    std::unique_ptr<DeviceLink> link_;
    SimulatedMouse* simulated_ = nullptr;
    std::unique_ptr<SimControlServer> simControl_;
    ActionState actionState_;
    AppliedState applied_;
    Notifier* notifier_ = nullptr;
};

}  // namespace mdx::app
