#include "runtime/device_event_reader.h"

#include <vector>

#include "runtime/input_report_rules.h"

namespace mdx {

void DeviceEventReader::start() {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void DeviceEventReader::attach(Transport& transport) {
    {
        std::lock_guard lock(transportLock_);
        transport_ = &transport;
    }
    transportAttached_.notify_all();
}

void DeviceEventReader::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

Transport* DeviceEventReader::waitForTransport(std::stop_token stop) {
    std::unique_lock lock(transportLock_);
    transportAttached_.wait(lock, stop, [this] { return transport_ != nullptr; });
    return transport_;
}

void DeviceEventReader::run(std::stop_token stop) {
    Transport* transport = waitForTransport(stop);
    if (transport == nullptr) {
        return;
    }
    std::stop_callback wakeReadOnStop(stop, [transport] { transport->wake(); });
    std::vector<std::uint8_t> report;
    while (!stop.stop_requested()) {
        switch (transport->readInputReport(report)) {
            case ReadResult::Report:
                handleReport(report);
                break;
            case ReadResult::Woken:
                break;
            case ReadResult::Gone:
                // The transport reports the removal through its own callback.
                return;
        }
    }
}

void DeviceEventReader::handleReport(std::span<const std::uint8_t> report) {
    if (!isButtonEventReport(report)) {
        return;
    }
    const bool busy = state_.executorBusy.load() != 0;
    const int macroMode = profile_.update([](const MouseProfile& p) { return p.macroMode; });
    switch (decideButtonEvent(report[1], report[2], busy, macroMode)) {
        case ReaderEffect::StartAction:
            state_.publishPress(report[1], report[2]);
            break;
        case ReaderEffect::RequestStop:
            state_.stopRequested.store(1);
            break;
        case ReaderEffect::None:
            break;
    }
}

}  // namespace mdx
