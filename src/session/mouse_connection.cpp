/*
 * Decides which transport and which desktop settings a command works with, and words the messages
 * for a command that has no mouse. openMouse takes the simulated mouse or whatever the opener
 * yields, then wraps it in the report log if one is asked for. systemSettingsFor looks at the same
 * simulate flag, so the two must be given the same options. A real mouse that could not be opened
 * is no error of openMouse: the problem travels inside a successful result, and noMouseMessage
 * turns it into text.
 */
#include "session/mouse_connection.h"

#include <utility>

#include "desktop/desktop_session.h"
#include "device/hidraw_transport.h"
#include "device/logging_transport.h"
#include "device/simulated_mouse.h"
#include "profile/ui_language.h"

namespace mdx {

namespace {

constexpr const char* kBrand = "MIRODEX";

}  // namespace

RealMouseOpener hidrawMouseOpener() {
    return [] { return openHidrawMouse(); };
}

Result<OpenedMouse> openMouse(const MouseOptions& options, const RealMouseOpener& openReal) {
    OpenedMouse opened;
    if (options.simulate) {
        auto simulated = std::make_unique<SimulatedMouse>();
        // Taken before the move, which empties the local pointer; the object itself stays at its
        // address when transport takes it over.
        opened.simulated = simulated.get();
        opened.transport = std::move(simulated);
    } else {
        MouseOpening real = openReal();
        if (!real.transport) {
            opened.problem = std::move(real.problem);
            return opened;
        }
        opened.transport = std::move(real.transport);
    }
    if (options.reportLog) {
        // Shared between the logging wrapper and the caller, so the caller can still look at the
        // error after handing the transport on.
        opened.reportLogError = std::make_shared<ReportLogError>();
        Result<std::unique_ptr<Transport>> logged = LoggingTransport::wrap(
            std::move(opened.transport), options.reportLog->string(), {}, opened.reportLogError);
        if (!logged) {
            return logged.status();
        }
        opened.transport = std::move(logged).value();
    }
    return opened;
}

std::filesystem::path simulatedDesktopFile(const std::filesystem::path& dataDir) {
    return dataDir / "simulated-desktop.ini";
}

std::unique_ptr<SystemSettings> systemSettingsFor(const MouseOptions& options,
                                                  const std::filesystem::path& dataDir) {
    if (options.simulate) {
        return makeFileSettings(simulatedDesktopFile(dataDir));
    }
    return desktopSettingsForSession(currentDesktopSession({kMouseVendorId, kMouseProductId}));
}

std::string plugInPrompt(UiLanguage uiLanguage) {
    if (uiLanguage.isEnglish()) {
        return std::string("Please plug-in【") + kBrand + "】USB Mouse";
    }
    return std::string("请插入【") + kBrand + "】USB鼠标";
}

std::string noAccessMessage(std::string_view devnode, UiLanguage uiLanguage) {
    const std::string node(devnode);
    if (uiLanguage.isEnglish()) {
        return "The mouse was found at " + node +
               " but cannot be opened: permission denied. Install the udev rule " +
               std::string(kUdevRuleName) + " (see the README) and plug the mouse in again.";
    }
    return "已找到鼠标 " + node + "，但无法打开：没有权限。请安装 udev 规则 " +
           std::string(kUdevRuleName) + "（见 README），然后重新插入鼠标。";
}

std::string noMouseMessage(const MouseProblem& problem, std::string_view command,
                           UiLanguage uiLanguage) {
    // For a command "apply" the prefix is "mdx-gmouse apply: ". The plug-in prompt goes out
    // without it, and a problem of kind None gets that prompt too.
    const std::string prefix = "mdx-gmouse " + std::string(command) + ": ";
    switch (problem.kind) {
        case MouseProblem::Kind::None:
        case MouseProblem::Kind::NotPluggedIn:
            return plugInPrompt(uiLanguage);
        case MouseProblem::Kind::NoAccess:
            return prefix + noAccessMessage(problem.node, uiLanguage);
        case MouseProblem::Kind::Other:
            break;
    }
    return prefix + problem.text;
}

}  // namespace mdx
