#include "session/mouse_connection.h"

#include <utility>

#include "device/hidraw_transport.h"
#include "device/logging_transport.h"
#include "device/simulated_mouse.h"
#include "platform/desktop_session.h"
#include "platform/ui_language.h"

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
        opened.simulated = simulated.get();
        opened.transport = std::move(simulated);
    } else {
        Result<std::unique_ptr<Transport>> real = openReal();
        if (!real) {
            opened.problem = real.message();
            return opened;
        }
        opened.transport = std::move(real).value();
    }
    if (options.reportLog) {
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

std::string plugInPrompt(int uiLanguage) {
    if (UiLanguage(uiLanguage).isEnglish()) {
        return std::string("Please plug-in【") + kBrand + "】USB Mouse";
    }
    return std::string("请插入【") + kBrand + "】USB鼠标";
}

std::string noMouseMessage(std::string_view problem, std::string_view command, int uiLanguage) {
    if (problem.empty() || problem == kMouseNotPluggedIn) {
        return plugInPrompt(uiLanguage);
    }
    return "mdx-gmouse " + std::string(command) + ": " + std::string(problem);
}

}  // namespace mdx
