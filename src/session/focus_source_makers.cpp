// The focus sources built into the program, one maker each.

#include <utility>

#include "desktop/gnome_focus_source.h"
#include "desktop/kwin_focus_source.h"
#include "desktop/process_focus_source.h"
#include "desktop/wlr_focus_source.h"
#include "desktop/x11_focus_source.h"
#include "session/focus_sources.h"

namespace mdx {

// Calling this builds no source: each lambda runs its make function only when that maker is
// called, so a source that is never tried is never made. All five members get a maker, and string
// and path arguments come by value and are moved onward.
FocusSourceMakers builtFocusSources() {
    FocusSourceMakers makers;
    makers.x11 = [] { return makeX11FocusSource(); };
    makers.wlroots = [] { return makeWlrFocusSource(); };
    makers.kwin = [](std::string bus) { return makeKWinFocusSource(std::move(bus)); };
    makers.gnomeShell = [](std::string bus) { return makeGnomeFocusSource(std::move(bus)); };
    makers.processes = [](std::filesystem::path root,
                          std::function<std::vector<std::string>()> rules) {
        return makeProcessFocusSource(std::move(root), std::move(rules));
    };
    return makers;
}

}  // namespace mdx
