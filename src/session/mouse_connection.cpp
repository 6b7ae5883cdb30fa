#include "session/mouse_connection.h"

#include <utility>

#include "device/hidraw_transport.h"
#include "device/logging_transport.h"
#include "device/simulated_mouse.h"
#include "platform/desktop_session.h"

namespace mdx {

namespace {

constexpr const char* kBrand = "MIRODEX";

}  // namespace

RealMouseOpener hidrawMouseOpener() {
    return [](std::string* problem) { return openHidrawMouse(problem); };
}

Result<OpenedMouse> openMouse(const MouseOptions& options, const RealMouseOpener& openReal) {
    OpenedMouse opened;
    if (options.simulate) {
        auto simulated = std::make_unique<SimulatedMouse>();
        opened.simulated = simulated.get();
        opened.transport = std::move(simulated);
    } else {
        opened.transport = openReal(&opened.problem);
        if (!opened.transport) {
            return opened;
        }
    }
    if (options.reportLog) {
        Status status;
        opened.reportLogError = std::make_shared<ReportLogError>();
        opened.transport =
            LoggingTransport::wrap(std::move(opened.transport), options.reportLog->string(), status,
                                   {}, opened.reportLogError);
        if (!opened.transport) {
            return status;
        }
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
    if (uiLanguage != 0) {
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
