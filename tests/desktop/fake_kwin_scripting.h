#pragma once

// org.kde.KWin's /Scripting on a private bus: records the scripts it is given to load (file,
// plugin name and the file's text at that moment), the runs and the unloads. The script object
// is where Plasma 6 or Plasma 5 puts it. It then does what the program's script does in KWin:
// tells the window active at the run, within the run as KWin runs a script, and each window
// activated after, with the callDBus the script holds (its service, object, interface and
// method), the class and name as strings and the pid as a signed number.

#include <systemd/sd-bus.h>

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/patience.h"
#include "support/served_bus.h"

namespace mdx::test {

enum class Plasma { Five, Six };

// A window as the script reads it.
struct KWinWindow {
    std::string resourceClass;
    std::string resourceName;
    std::int32_t pid = 0;
};

struct LoadedScript {
    std::string file;
    std::string plugin;
    std::string text;
};

class FakeKWinScripting {
  public:
    // loadResult: the id loadScript answers (-1: refused); withScriptObject false: no object
    // answers run.
    FakeKWinScripting(const std::string& address, Plasma plasma, std::int32_t loadResult = 3,
                      bool withScriptObject = true)
        : loadResult_(loadResult) {
        const std::string scriptPath = plasma == Plasma::Six
                                           ? "/Scripting/Script" + std::to_string(loadResult)
                                           : "/" + std::to_string(loadResult);
        bus_ = std::make_unique<ServedBus>(address, "org.kde.KWin", [&](sd_bus* bus) {
            const int result = sd_bus_add_object_vtable(
                bus, nullptr, "/Scripting", "org.kde.kwin.Scripting", kScriptingVtable, this);
            // A refused load leaves no script to run.
            if (result < 0 || !withScriptObject || loadResult < 0) {
                return result;
            }
            return sd_bus_add_object_vtable(bus, nullptr, scriptPath.c_str(), "org.kde.kwin.Script",
                                            kScriptVtable, this);
        });
    }

    bool serving() const { return bus_->serving(); }
    const std::string& error() const { return bus_->error(); }

    std::vector<LoadedScript> loaded() {
        const std::lock_guard lock(mutex_);
        return loaded_;
    }
    int runs() {
        const std::lock_guard lock(mutex_);
        return runs_;
    }
    std::vector<std::string> unloaded() {
        const std::lock_guard lock(mutex_);
        return unloaded_;
    }

    // The window in front when the script runs; while none is set the run tells nothing.
    void setActiveWindow(KWinWindow window) {
        const std::lock_guard lock(mutex_);
        active_ = std::move(window);
    }
    // Another window comes to the front; the script tells it.
    void activate(const KWinWindow& window) {
        setActiveWindow(window);
        bus_->run([&](sd_bus* bus) {
            tell(bus, window);
            return 0;
        });
    }
    // The outcome of each call the script made, in order: "" for a reply, else the error's
    // name. Waits until there are count of them (only a failing test waits long).
    std::vector<std::string> told(std::size_t count) {
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, kPatience, [&] { return told_.size() >= count; });
        return told_;
    }

  private:
    // The script's callDBus, as the program wrote it: the service, object, interface and method
    // come from the script's text.
    void tell(sd_bus* bus, const KWinWindow& window) {
        std::string text;
        {
            const std::lock_guard lock(mutex_);
            text = loaded_.empty() ? std::string() : loaded_.back().text;
        }
        static const std::regex kCall(
            R"re(callDBus\(\s*"([^"]+)",\s*"([^"]+)",\s*"([^"]+)",\s*"([^"]+)")re");
        std::smatch call;
        if (!std::regex_search(text, call, kCall)) {
            record("no callDBus in the script");
            return;
        }
        const int sent = sd_bus_call_method_async(
            bus, nullptr, call.str(1).c_str(), call.str(2).c_str(), call.str(3).c_str(),
            call.str(4).c_str(), &FakeKWinScripting::onReply, this, "ssi",
            window.resourceClass.c_str(), window.resourceName.c_str(), window.pid);
        if (sent < 0) {
            record("not sent");
        }
    }
    static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        static_cast<FakeKWinScripting*>(userdata)->record(
            error != nullptr && error->name != nullptr ? error->name : "");
        return 0;
    }
    void record(std::string outcome) {
        {
            const std::lock_guard lock(mutex_);
            told_.push_back(std::move(outcome));
        }
        answered_.notify_all();
    }

    static int loadScript(sd_bus_message* call, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeKWinScripting*>(userdata);
        const char* file = nullptr;
        const char* plugin = nullptr;
        if (const int read = sd_bus_message_read(call, "ss", &file, &plugin); read < 0) {
            return read;
        }
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::lock_guard lock(self->mutex_);
        self->loaded_.push_back({file, plugin, std::move(text)});
        return sd_bus_reply_method_return(call, "i", self->loadResult_);
    }
    static int unloadScript(sd_bus_message* call, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeKWinScripting*>(userdata);
        const char* plugin = nullptr;
        if (const int read = sd_bus_message_read(call, "s", &plugin); read < 0) {
            return read;
        }
        const std::lock_guard lock(self->mutex_);
        self->unloaded_.emplace_back(plugin);
        return sd_bus_reply_method_return(call, "b", 1);
    }
    static int run(sd_bus_message* call, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeKWinScripting*>(userdata);
        std::optional<KWinWindow> active;
        {
            const std::lock_guard lock(self->mutex_);
            ++self->runs_;
            active = self->active_;
        }
        // The script's first tell leaves before run answers.
        if (active) {
            self->tell(sd_bus_message_get_bus(call), *active);
        }
        return sd_bus_reply_method_return(call, "");
    }

    static constexpr sd_bus_vtable kScriptingVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("loadScript", "ss", "i", loadScript, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("unloadScript", "s", "b", unloadScript, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    static constexpr sd_bus_vtable kScriptVtable[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("run", "", "", run, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    std::int32_t loadResult_;
    std::mutex mutex_;
    std::vector<LoadedScript> loaded_;
    std::vector<std::string> unloaded_;
    int runs_ = 0;
    std::optional<KWinWindow> active_;
    std::vector<std::string> told_;
    std::condition_variable answered_;
    std::unique_ptr<ServedBus> bus_;  // last: serving ends before the records go
};

}  // namespace mdx::test
