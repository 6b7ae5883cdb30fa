#pragma once

// org.kde.KWin's /Scripting on a private bus: records the scripts it is given to load (file,
// plugin name and the file's text at that moment), the runs and the unloads. The script object
// is where Plasma 6 or Plasma 5 puts it.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/served_bus.h"

namespace mdx::test {

enum class Plasma { Five, Six };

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

  private:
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
        {
            const std::lock_guard lock(self->mutex_);
            ++self->runs_;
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
    std::unique_ptr<ServedBus> bus_;  // last: serving ends before the records go
};

}  // namespace mdx::test
