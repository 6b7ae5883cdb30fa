/*
 * Joins the profile store, the mouse link and the button runtime into one session. openDevice puts
 * the opened transport into a new link and attaches the runtime to it; applyProfile then sends the
 * current profile through that link and records the outcome in the applied state. Messages and
 * exit requests go through one forwarding notifier, which the runtime shares.
 */
#include "app/device_session.h"

#include <iostream>

#include "device/hidraw_transport.h"
#include "device/simulated_mouse.h"

namespace mdx::app {

DeviceSession::DeviceSession(MouseOptions options, DataPaths paths, RealMouseOpener openReal)
    : options_(std::move(options)),
      paths_(std::move(paths)),
      openReal_(std::move(openReal)),
      store_(paths_.configPath()),
      settings_(systemSettingsFor(options_, paths_.dataDir())),
      link_(std::make_unique<DeviceLink>(nullptr)),
      runtime_({store_.profile(), macros_, forward_, paths_.configPath(),
                [this] { return store_.currentConfig(); }}) {}

DeviceSession::~DeviceSession() = default;

RealMouseOpener DeviceSession::defaultOpener() {
    return [](std::string* problem) { return openHidrawMouse(problem); };
}

void DeviceSession::startWorkers() {
    runtime_.start();
}

bool DeviceSession::openDevice() {
    OpenedMouse opened;
    if (const Status status = openMouse(options_, openReal_, opened); !status) {
        std::cerr << "mdx-gmouse: " << status.message() << '\n';
        return false;
    }
    // Opening can succeed without finding a mouse; the reason is printed only if there is one, and
    // the caller gets false.
    if (!opened.transport) {
        if (!opened.problem.empty()) {
            std::cerr << "mdx-gmouse: " << opened.problem << '\n';
        }
        return false;
    }
    // Set before the transport is moved into the link, after which opened.transport is empty.
    opened.transport->setRemovalCallback([this] { forward_.requestExit(); });
    simulated_ = opened.simulated;
    link_ = std::make_unique<DeviceLink>(std::move(opened.transport));
    runtime_.attach(*link_);
    if (simulated_) {
        // Lets "mdx-gmouse sim press N" reach the window's simulated mouse.
        std::filesystem::path socket;
        Status status = simSocketPath(socket);
        if (status) {
            status = SimControlServer::start(*simulated_, socket, simControl_);
        }
        // A control server that cannot start costs only the outside control: the mouse stays open
        // and the result is still true.
        if (!status) {
            std::cerr << "mdx-gmouse: the simulated mouse cannot be driven from outside: "
                      << status.message() << '\n';
        }
    }
    return true;
}

void DeviceSession::applyProfile() {
    DesktopOutcome desktop;
    ApplyTargets targets{*link_, *settings_, runtime_.actionState(), applied_, &forward_, &desktop};
    mdx::applyProfile(store_.configPath(), store_.currentConfig(), store_.profile().get(), targets);
    if (!desktop.complete()) {
        std::cerr << "mdx-gmouse: " << desktop.summary() << '\n';
    }
}

void DeviceSession::exitDevice() {
    // The workers stop first, so that no macro report follows the exit report.
    runtime_.stop();
    mdx::exitDevice(*link_, *settings_);
}

void DeviceSession::stopWorkers() {
    runtime_.stop();
    // Ends the outside control of the simulated mouse, which exitDevice leaves running.
    simControl_.reset();
}

}  // namespace mdx::app
