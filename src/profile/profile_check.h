#pragma once

// The checks that keep a profile which would take away the primary click from the mouse. Reading
// a profile keeps the file's rules (a missing key reads as 0); these run before a profile is
// sent or imported, and a refusal changes nothing, neither the mouse nor a file.

#include <filesystem>

#include "base/status.h"
#include "profile/mouse_profile.h"
#include "profile/ui_language.h"

namespace mdx {

// True when at least one button has the primary click (code 1).
bool keepsPrimaryClick(const MouseProfile& profile);

// Before profile, read from section "Config" + number of configFile (or the factory section when
// fromDefaults), is sent: the section must hold profile keys and the profile a primary click.
// The message names the section and the way out, in the interface language (0 Chinese).
Status checkSendable(const std::filesystem::path& configFile, int number, bool fromDefaults,
                     const MouseProfile& profile, UiLanguage uiLanguage);

// Before a profile file is imported: its section "Config7" must hold every profile key, each a
// decimal number whose loaded value (after the 8-bit and enable-flag rules) lies in the range the
// window keeps it in, with a DPI stage on and current and a primary click: what the window could
// have produced. The message names the first bad key.
Status checkImportable(const std::filesystem::path& file, UiLanguage uiLanguage);

}  // namespace mdx
