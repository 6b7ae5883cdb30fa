#pragma once

// Encoders of the mouse's commands: each turns profile values or macro state into the bytes of
// one feature report. They only compose; DeviceLink applies the patch to the shared buffer and
// sends it. Values outside the tables (possible only in an edited file) are sent as the nearest
// valid value.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/command_tables.h"
#include "device/feature_report.h"
#include "profile/mouse_profile.h"

namespace mdx {

// The six key slots of the keys-held report; 0 is an empty slot.
using PressedKeys = std::array<std::uint8_t, 6>;

constexpr ReportPatch commandPatch(Command command) {
    return ReportPatch{}.set(0, kFeatureReportId).set(1, static_cast<std::uint8_t>(command));
}

constexpr std::uint8_t lowByte(std::int64_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// 0x10: the function number of one button (button 0-7 in buttonFunction order).
constexpr ReportPatch encodeButtonFunction(int button, ButtonFunction code) {
    return commandPatch(Command::ButtonFunction)
        .set(2, reportIndex[static_cast<std::size_t>(std::clamp(button, 0, kButtonCount - 1))])
        .set(3, mouseFunctionOf(code).parameter);
}

// 0x11: leaves byte 0 alone; the report ID is already there. The wheel has two states.
constexpr ReportPatch encodeWheel(std::int32_t wheelStatus) {
    return ReportPatch{}
        .set(1, static_cast<std::uint8_t>(Command::Wheel))
        .set(2, lowByte(std::clamp(wheelStatus, 0, 1)))
        .set(3, 0);
}

// The stage enable mask: bit i set when stage i is enabled.
constexpr std::uint8_t dpiEnableMask(const MouseProfile& profile) {
    std::uint8_t mask = 0;
    for (int i = 0; i < kDpiStageCount; ++i) {
        if (profile.dpiEnabled[static_cast<std::size_t>(i)] != 0) {
            mask = static_cast<std::uint8_t>(mask | (1u << i));
        }
    }
    return mask;
}

// 0x09: one DPI stage (0-3) with the current stage (0x40 + 0-3) and the enable mask.
constexpr ReportPatch encodeDpiStage(const MouseProfile& profile, int stage) {
    const auto index = static_cast<std::size_t>(std::clamp(stage, 0, kDpiStageCount - 1));
    const std::uint8_t code = dpiCodeOf(profile.dpiSet[index]);
    const int level = std::clamp(profile.dpiLevel, 0, kDpiStageCount - 1);
    return commandPatch(Command::DpiStage)
        .set(2, lowByte(0x40 + level))
        .set(3, lowByte(code * 16 + 8 + static_cast<int>(index)))
        .set(4, dpiEnableMask(profile));
}

// 0x13: the LED mode.
constexpr ReportPatch encodeLed(std::uint8_t ledStatus) {
    return commandPatch(Command::Led)
        .set(2, 0x7F)
        .set(3, lowByte(0x10 + ledParameterOf(ledStatus)));
}

// 0x12: the fire (repeat) time in steps of 8 ms, big-endian. A negative time is sent as 0 and a
// time beyond two bytes as the largest.
constexpr ReportPatch encodeFireTime(std::int32_t fireTime) {
    const std::int32_t steps = std::clamp(fireTime / 8, 0, 0xFFFF);
    return commandPatch(Command::FireTime)
        .set(2, lowByte(steps / 256))
        .set(3, lowByte(steps % 256))
        .set(4, 0)
        .set(5, 0)
        .set(6, 0)
        .set(7, 0);
}

// 0x15: the keys the mouse holds down on the computer.
constexpr ReportPatch encodeKeysHeld(const PressedKeys& keys) {
    ReportPatch patch = commandPatch(Command::KeysHeld);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        patch.set(2 + i, keys[i]);
    }
    return patch;
}

// 0x16: the mouse buttons held (a clear bit is a held button). Byte 2 is not written.
constexpr ReportPatch encodeMouseButtonsHeld(std::uint8_t buttonState) {
    return commandPatch(Command::MouseButtonsHeld).set(3, buttonState);
}

// 0x17: one consumer-page usage; leaves byte 0 alone like 0x11.
constexpr ReportPatch encodeConsumerKey(std::uint16_t usage) {
    return ReportPatch{}
        .set(1, static_cast<std::uint8_t>(Command::ConsumerKey))
        .set(2, lowByte(usage >> 8))
        .set(3, lowByte(usage));
}

// 0x20: the program ends; the mouse goes back to working alone.
constexpr ReportPatch encodeExit() {
    return commandPatch(Command::Exit).set(2, 0).set(3, 0);
}

// The bytes each command writes; everything else on the wire is left over from earlier reports.
static_assert(encodeButtonFunction(0, 0).written == bytesMask({0, 1, 2, 3}));
static_assert(encodeWheel(0).written == bytesMask({1, 2, 3}));
static_assert(encodeDpiStage(MouseProfile{}, 0).written == bytesMask({0, 1, 2, 3, 4}));
static_assert(encodeLed(0).written == bytesMask({0, 1, 2, 3}));
static_assert(encodeFireTime(0).written == bytesMask({0, 1, 2, 3, 4, 5, 6, 7}));
static_assert(encodeKeysHeld({}).written == bytesMask({0, 1, 2, 3, 4, 5, 6, 7}));
static_assert(encodeMouseButtonsHeld(0xFF).written == bytesMask({0, 1, 3}));
static_assert(encodeConsumerKey(0).written == bytesMask({1, 2, 3}));
static_assert(encodeExit().written == bytesMask({0, 1, 2, 3}));

}  // namespace mdx
