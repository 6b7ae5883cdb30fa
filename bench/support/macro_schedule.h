#pragma once

// The macro the timing benchmarks play, when each of its reports should go out, and how late
// each one went: a macro of key presses and releases with delays as recorded macros have them,
// played from user slot 1 through a transport that timestamps what it sends.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <stop_token>
#include <vector>

#include "device/device_link.h"
#include "macro/macro_store.h"
#include "runtime/device_link_output.h"
#include "runtime/macro_player.h"
#include "runtime_bench_support.h"

namespace mdx::bench {

// Below 15 ms a step still takes 15.
constexpr std::uint16_t kRecordedDelays[] = {5, 15, 20, 32, 0, 17};

inline MacroSlot steppedMacro(int steps) {
    MacroSlot slot{};
    slot.eventCount = static_cast<std::uint8_t>(steps);
    for (int k = 0; k < steps; ++k) {
        const auto key = static_cast<std::uint8_t>(4 + (k / 2) % 20);
        setEventAt(slot, k,
                   {key, static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2),
                    kRecordedDelays[k % std::size(kRecordedDelays)]});
    }
    return slot;
}

// When each report should go out, relative to the first: one per step, then the two of the
// release that ends every macro.
inline std::vector<std::chrono::microseconds> schedule(const MacroSlot& slot) {
    std::vector<std::chrono::microseconds> at;
    std::chrono::microseconds t{0};
    for (int k = 0; k < slot.eventCount; ++k) {
        at.push_back(t);
        t += std::max<std::chrono::microseconds>(
            std::chrono::milliseconds(eventAt(slot, k).delayMs), kMinStepTime);
    }
    at.push_back(t + kReleaseAllWait);
    at.push_back(t + 2 * kReleaseAllWait);
    return at;
}

// How late each report timing saw went out against the schedule of slot from start.
inline std::vector<double> lateness(TimingTransport& timing, const MacroSlot& slot,
                                    Clock::time_point start) {
    const auto planned = schedule(slot);
    const auto sent = timing.sent();
    std::vector<double> late;
    for (std::size_t i = 0; i < sent.size() && i < planned.size(); ++i) {
        late.push_back(microseconds(sent[i].at - start - planned[i]));
    }
    return late;
}

// Plays user macro 1 of store to link with the runtime's player, on this thread; returns when
// play began.
inline Clock::time_point playFirstUserMacro(MacroStore& store, DeviceLink& link) {
    MacroStoreSource macros(store);
    DeviceLinkOutput output;
    output.attach(link);
    SteadyStepTimer timer;
    std::atomic<int> stopRequested = 0;
    MacroPlayer player(macros, output, timer, stopRequested);
    std::stop_source never;
    const auto start = Clock::now();
    player.play(MacroTable::User, 0, 0, never.get_token());
    return start;
}

}  // namespace mdx::bench
