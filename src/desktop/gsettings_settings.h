#pragma once

// Pointer speed through GSettings, in-process: the GNOME family's mouse schema, or Cinnamon's
// own. Neither desktop has a wheel lines setting.

#include <filesystem>
#include <memory>

#include "desktop/system_settings.h"

namespace mdx {

enum class GSettingsDesktop { Gnome, Cinnamon };

// Where the settings live. By default the installed schemas and the user's settings backend
// (dconf); tests and benchmarks use compiled schemas of their own and a backend in memory.
struct GSettingsStore {
    std::filesystem::path schemaDir;  // empty: the installed schemas
    bool inMemory = false;
};

// A missing schema or key is not an error here: the backend then reports in support() that
// the pointer speed is not available, and reads and writes nothing.
std::unique_ptr<SystemSettings> makeGSettingsSettings(GSettingsDesktop desktop,
                                                      const GSettingsStore& store = {});

}  // namespace mdx
