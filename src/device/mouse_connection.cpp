/*
 * Builds the mouse connection from the options: a simulated or real transport first, then the
 * report log around it, then the control server for a simulated mouse. The order matters, since
 * each step works on what the one before left in the opened result. The same simulate option also
 * picks file-backed settings over those of the desktop session.
 */
#include "device/mouse_connection.h"

#include <utility>

#include "device/hidraw_transport.h"
#include "device/logging_transport.h"
#include "device/simulated_mouse.h"
#include "platform/desktop_session.h"

namespace mdx {

namespace {

constexpr const char* kBrand = "MIRODEX";

}  // namespace

Status openMouse(const MouseOptions& options, const RealMouseOpener& openReal,
                 OpenedMouse& opened) {
    opened = {};
    if (options.simulate) {
        auto simulated = std::make_unique<SimulatedMouse>();
        // Taken before the move below: afterwards the transport is known only by its base type,
        // and the log wrapper may hide it further.
        opened.simulated = simulated.get();
        opened.transport = std::move(simulated);
    } else {
        opened.transport = openReal(&opened.problem);
        if (!opened.transport) {
            // No real mouse still returns an ok status, so callers must check the transport too
            // and find the reason in problem.
            return {};
        }
    }
    if (options.reportLog) {
        Status status;
        opened.transport = LoggingTransport::wrap(std::move(opened.transport),
                                                  options.reportLog->string(), status);
        if (!opened.transport) {
            // The simulated mouse was moved into wrap and is no longer owned here, so the raw
            // pointer must not outlive it.
            opened.simulated = nullptr;
            return status;
        }
    }
    // With a real mouse the pointer is null, so serveSimControl has no effect.
    if (opened.simulated != nullptr && options.serveSimControl) {
        std::filesystem::path socketPath;
        Status status = simSocketPath(socketPath);
        if (status) {
            status = SimControlServer::start(*opened.simulated, socketPath, opened.control);
        }
        if (!status) {
            opened = {};
            return status;
        }
    }
    return {};
}

Status openMouse(const MouseOptions& options, OpenedMouse& opened) {
    return openMouse(
        options, [](std::string* problem) { return openHidrawMouse(problem); }, opened);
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

}  // namespace mdx
