/*
 * Picks one source of the focused application and starts it. The desktop family gives an ordered
 * list of kinds, the caller's makers turn a kind into an object, and the first object whose start
 * succeeds goes to the caller, who then owns it. Reasons for failed starts gather on the way and
 * become the error only when the list runs out.
 */
#include "session/focus_sources.h"

namespace mdx {

std::vector<FocusSourceKind> focusSourceOrder(DesktopFamily family) {
    using enum FocusSourceKind;
    switch (family) {
        case DesktopFamily::Gnome:
            // The extension follows Wayland and X11 windows alike.
            return {GnomeShell, Processes};
        case DesktopFamily::KdeWayland:
            return {KWin, Processes};
        case DesktopFamily::KdeX11:
        case DesktopFamily::Cinnamon:
        case DesktopFamily::OtherX11:
            // The X11 source starts on any display it reaches, and waits for a window manager
            // that has not told the active window yet (at login): the processes stand in only
            // for a display that does not answer.
            return {X11, Processes};
        case DesktopFamily::OtherWayland:
            return {Wlroots, Processes};
        case DesktopFamily::NoDisplay:
            break;
    }
    return {Processes};
}

namespace {

// Null means that the kind has no maker, which the caller treats as a kind to pass over and not as
// a failure. Only the two shell sources get the bus address.
std::unique_ptr<FocusSource> make(FocusSourceKind kind, const FocusSourceMakers& makers,
                                  const FocusSourceContext& context) {
    switch (kind) {
        case FocusSourceKind::X11:
            return makers.x11 ? makers.x11() : nullptr;
        case FocusSourceKind::Wlroots:
            return makers.wlroots ? makers.wlroots() : nullptr;
        case FocusSourceKind::KWin:
            return makers.kwin ? makers.kwin(context.busAddress) : nullptr;
        case FocusSourceKind::GnomeShell:
            return makers.gnomeShell ? makers.gnomeShell(context.busAddress) : nullptr;
        case FocusSourceKind::Processes:
            return makers.processes ? makers.processes("/proc", context.ruleExecutables) : nullptr;
    }
    return nullptr;
}

}  // namespace

Result<std::unique_ptr<FocusSource>> startFocusSource(DesktopFamily family,
                                                      const FocusSourceMakers& makers,
                                                      const FocusSourceContext& context,
                                                      const FocusListener& listener) {
    std::string tried;
    for (const FocusSourceKind kind : focusSourceOrder(family)) {
        std::unique_ptr<FocusSource> source = make(kind, makers, context);
        if (!source) {
            continue;
        }
        const Status started = source->start(listener);
        if (started) {
            // Sources that failed before this one are already gone, as each is destroyed at the
            // end of its turn in the loop.
            return source;
        }
        // Two failed starts give "A: reason; B: reason".
        tried +=
            (tried.empty() ? "" : "; ") + std::string(source->name()) + ": " + started.message();
    }
    // An empty text means that no kind had a maker that gave an object, since a failed start adds
    // at least its ": ".
    return Result<std::unique_ptr<FocusSource>>::failure(
        tried.empty() ? "no source of the application in front for this desktop" : tried);
}

}  // namespace mdx
