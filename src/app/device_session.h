#pragma once

// The window's session with the mouse: the profile store of the data folder, the mouse (real or
// simulated, optionally behind the report log), the desktop settings that go with it, and the
// state applyProfile leaves for the painters and the runtime.

#include <atomic>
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
#include "runtime/button_runtime.h"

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
    ActionState& actionState() { return runtime_.actionState(); }
    // The simulated mouse when --simulate chose it and it is open; null otherwise.
    SimulatedMouse* simulatedMouse() const { return simulated_; }
    // Told of the mouse's removal (an exit request), of repaints after an apply or a DPI change
    // by the runtime, and of the runtime's messages. Set it before startWorkers().
    void setNotifier(Notifier* notifier) { forward_.target = notifier; }

    void startWorkers() override;
    bool openDevice() override;
    void applyProfile() override;
    void exitDevice() override;
    void stopWorkers() override;

  private:
    // The window is made after the session: until it is there, messages go to standard error.
    struct ForwardingNotifier final : Notifier {
        std::atomic<Notifier*> target = nullptr;
        StderrNotifier fallback;
        Notifier& to() {
            Notifier* window = target.load();
            return window ? *window : fallback;
        }
        void showMessage(std::string_view text) override { to().showMessage(text); }
        void requestRepaint() override { to().requestRepaint(); }
        void requestExit() override { to().requestExit(); }
    };

    MouseOptions options_;
    DataPaths paths_;
    RealMouseOpener openReal_;
    ProfileStore store_;
    MacroStore macros_;
    std::unique_ptr<SystemSettings> settings_;
    ForwardingNotifier forward_;
    std::unique_ptr<DeviceLink> link_;
    SimulatedMouse* simulated_ = nullptr;
    std::unique_ptr<SimControlServer> simControl_;
    AppliedState applied_;
    // Destroyed before the link it sends through.
    ButtonRuntime runtime_;
};

}  // namespace mdx::app
