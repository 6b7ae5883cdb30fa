/*
 * Turns one mouse input report into a press or a stop request in the shared state, choosing from
 * the busy flag and macroMode.
 */
#include "runtime/device_event_reader.h"

namespace mdx {

ReaderEffect DeviceEventReader::handleReport(std::span<const std::uint8_t> report) {
    if (!isButtonEventReport(report)) {
        return ReaderEffect::None;
    }
    const bool busy = state_.executorBusy.load() != 0;
    const int macroMode = profile_.update([](const MouseProfile& p) { return p.macroMode; });
    // The check above guarantees three bytes, so both indexes are in range.
    const ReaderEffect effect = decideButtonEvent(report[1], report[2], busy, macroMode);
    switch (effect) {
        case ReaderEffect::StartAction:
            state_.publishPress(report[1], report[2]);
            break;
        case ReaderEffect::RequestStop:
            state_.stopRequested.store(1);
            break;
        case ReaderEffect::None:
            break;
    }
    return effect;
}

}  // namespace mdx
