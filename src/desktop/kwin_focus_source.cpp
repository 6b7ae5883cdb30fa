/*
 * Installs a script inside KWin that reports the active window to the program's own bus service.
 * start() connects to the bus, writes the script to a file, clears a loaded script of the same
 * name, then loads the new one and runs it by the id KWin returns. No window data passes through
 * this object; it keeps the connection so that its destructor can unload the script.
 */
#include "desktop/kwin_focus_source.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "desktop/kwin_focus_script.h"
#include "desktop/shell_bus.h"
#include "ini/atomic_file.h"
#include "system/runtime_dir.h"

namespace mdx {

namespace {
// A namespace of its own: a unity build puts other files' helpers beside these.
namespace kwin_script {

constexpr const char* kKWinName = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kScriptInterface = "org.kde.kwin.Script";
constexpr const char* kScriptFile = "kwin-focus.js";

class KWinFocusSource final : public FocusSource {
  public:
    explicit KWinFocusSource(std::string busAddress) : busAddress_(std::move(busAddress)) {}
    // bus_ is still open here, as members are destroyed only after this body.
    ~KWinFocusSource() override {
        if (loaded_) {
            unload();
        }
    }
    KWinFocusSource(const KWinFocusSource&) = delete;
    KWinFocusSource& operator=(const KWinFocusSource&) = delete;

    std::string_view name() const override { return "KWin script"; }

    // The listener is fed by the program's service, which the script calls.
    Status start(FocusListener) override {
        if (loaded_) {
            return {};
        }
        Result<shell_bus::BusPtr> bus = shell_bus::open(busAddress_);
        if (!bus) {
            return bus.status();
        }
        bus_ = std::move(bus).value();
        // Checked before the file is written, so no script is written where KWin isn't running.
        if (!shell_bus::hasOwner(bus_.get(), kKWinName)) {
            return Status::error("KWin (org.kde.KWin) is not on the session bus");
        }
        const Result<std::filesystem::path> folder = runtimeDir();
        if (!folder) {
            return folder.status();
        }
        const std::filesystem::path file = *folder / kScriptFile;
        // loadScript is given only a path, so the file must be complete before the call.
        if (Status written = replaceFile(file, kKWinFocusScript); !written) {
            return written;
        }
        // A script left loaded by a run that ended without unloading it would refuse the name.
        unload();
        const std::string plugin(kKWinFocusPlugin);
        shell_bus::BusError error;
        sd_bus_message* reply = nullptr;
        const int result = sd_bus_call_method(bus_.get(), kKWinName, kScriptingPath,
                                              kScriptingInterface, "loadScript", error.get(),
                                              &reply, "ss", file.c_str(), plugin.c_str());
        if (result < 0) {
            return Status::error("KWin refused the focus script: " + error.text(result));
        }
        // Takes over the reply so that it is released on every return below; reply stays usable
        // for reading meanwhile.
        const shell_bus::MessagePtr owned(reply);
        std::int32_t id = -1;
        // A call that succeeds can still answer with a negative id, which counts as not loaded.
        if (sd_bus_message_read(reply, "i", &id) < 0 || id < 0) {
            return Status::error("KWin did not load the focus script " + file.string());
        }
        loaded_ = true;
        // A script that loaded but won't run is unloaded at once, and loaded_ is cleared so that
        // the destructor doesn't unload it again and start() can be tried anew.
        if (Status ran = run(id); !ran) {
            unload();
            loaded_ = false;
            return ran;
        }
        return {};
    }

  private:
    // The script's object is /Scripting/Script<id> on Plasma 6 and /<id> on Plasma 5.
    Status run(std::int32_t id) {
        const std::string number = std::to_string(id);
        std::string reason;
        // For id 4 this tries /Scripting/Script4, then /4, and stops at the first that runs. If
        // both fail, the reason given is that of the second.
        for (const std::string& path :
             {std::string(kScriptingPath) + "/Script" + number, "/" + number}) {
            shell_bus::BusError error;
            const int result =
                sd_bus_call_method(bus_.get(), kKWinName, path.c_str(), kScriptInterface, "run",
                                   error.get(), nullptr, "");
            if (result >= 0) {
                return {};
            }
            reason = error.text(result);
        }
        return Status::error("KWin did not run the focus script: " + reason);
    }

    // The result is ignored, since start() also calls this when no such script may be loaded. bus_
    // must be open.
    void unload() {
        const std::string plugin(kKWinFocusPlugin);
        shell_bus::BusError error;
        sd_bus_call_method(bus_.get(), kKWinName, kScriptingPath, kScriptingInterface,
                           "unloadScript", error.get(), nullptr, "s", plugin.c_str());
    }

    std::string busAddress_;
    shell_bus::BusPtr bus_;
    bool loaded_ = false;
};

}  // namespace kwin_script
}  // namespace

std::unique_ptr<FocusSource> makeKWinFocusSource(std::string busAddress) {
    return std::make_unique<kwin_script::KWinFocusSource>(std::move(busAddress));
}

}  // namespace mdx
