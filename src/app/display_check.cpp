/*
 * Explains a window that cannot open, in two cases. missingDisplayMessage answers when none of
 * three environment variables names anything; DisplayFailureGuard sends Qt's messages through
 * onQtMessage while it lives, which ends the process on a fatal one. The displaced handler sits in
 * previousHandler, and the messages not dealt with here go on to it. There is one such slot, so
 * guards must not be nested: the inner one would store onQtMessage itself, and forwarding would
 * call it without end.
 */
#include "app/display_check.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace mdx::app {

namespace {

constexpr std::string_view kWithoutWindow =
    "; for a session without a window, use 'mdx-gmouse run' (see mdx-gmouse run --help)";

// An unset variable and an empty one both come out as an empty view. The view points into the
// environment, so it must not outlive a change of the variable.
std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// With DISPLAY=:0 and QT_QPA_PLATFORM=xcb set, this gives " (DISPLAY=:0, QT_QPA_PLATFORM=xcb)",
// leading space included.
std::string namedDisplays(const DisplayEnvironment& environment) {
    std::string names;
    const auto add = [&names](std::string_view name, std::string_view value) {
        if (!value.empty()) {
            names += names.empty() ? " (" : ", ";
            names.append(name).append("=").append(value);
        }
    };
    add("DISPLAY", environment.display);
    add("WAYLAND_DISPLAY", environment.waylandDisplay);
    add("QT_QPA_PLATFORM", environment.qtPlatform);
    return names.empty() ? names : names + ")";
}

QtMessageHandler previousHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "mdx-gmouse: no display could be opened%s%s\n",
                     namedDisplays(DisplayEnvironment::ofProcess()).c_str(),
                     std::string(kWithoutWindow).c_str());
        std::fflush(stderr);
        // Nothing was started yet: no lock is held and nothing was sent to the mouse.
        std::_Exit(1);
    }
    // The platform loader's own lines lead up to the advice to reinstall; the line above
    // replaces them.
    if (context.category != nullptr && std::string_view(context.category) == "qt.qpa.plugin") {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
    }
}

}  // namespace

DisplayEnvironment DisplayEnvironment::ofProcess() {
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("QT_QPA_PLATFORM")};
}

std::optional<std::string> missingDisplayMessage(const DisplayEnvironment& environment) {
    if (!environment.display.empty() || !environment.waylandDisplay.empty() ||
        !environment.qtPlatform.empty()) {
        return std::nullopt;
    }
    return "mdx-gmouse: no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)" +
           std::string(kWithoutWindow);
}

DisplayFailureGuard::DisplayFailureGuard() {
    previousHandler = qInstallMessageHandler(onQtMessage);
}

DisplayFailureGuard::~DisplayFailureGuard() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

}  // namespace mdx::app
