/*
 * Simulates the mouse in memory: it takes feature reports, keeps the settings they write and hands
 * out the input reports that button presses cause. Commands enter through sendFeatureReport() and
 * applyFeature(), which change state_ or record the key and button events a host would see.
 * press(), release() and switchToStage() fill inputQueue_, and readInputReport() blocks until
 * there is a report, a wake or an unplug. deviceLock_ guards this shared state, and callbacks run
 * after it is released. plug() brings the mouse back with factory settings.
 */
#include "device/simulated_mouse.h"

#include <algorithm>
#include <string>
#include <utility>

#include "device/command_tables.h"

namespace mdx {

namespace {

// Two vendor collections, input report 6 and feature report 7, each with seven 8-bit fields: 56
// bits, or 8 bytes with the ID. The reports built and checked below have to agree with these
// numbers.
constexpr std::array<std::uint8_t, 50> kReportDescriptor{
    0x06, 0x00, 0xFF,  // Usage Page (0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x06,        //   Report ID (6)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x07,        //   Report Count (7)
    0x09, 0x01,        //   Usage (1)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0xC0,              // End Collection
    0x06, 0x01, 0xFF,  // Usage Page (0xFF01)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x07,        //   Report ID (7)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x07,        //   Report Count (7)
    0x09, 0x01,        //   Usage (1)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// What the mouse does with a button's function byte (command 0x10, byte 3).
enum class ButtonRole : std::uint8_t {
    Own,         // a click, scroll or the like, done by the mouse alone
    Reported,    // 0: the program's function; the mouse only reports the button
    DpiCycle,    // next enabled stage
    DpiUp,       // next enabled stage
    DpiDown,     // previous enabled stage
    ReportRate,  // next report rate; the program follows it
};

constexpr bool switchesStages(ButtonRole role) {
    return role == ButtonRole::DpiCycle || role == ButtonRole::DpiUp || role == ButtonRole::DpiDown;
}

// Unlisted values fall to Own, so a byte without a rule here makes the button silent and is not an
// error.
constexpr ButtonRole roleOf(std::uint8_t functionByte) {
    switch (functionByte) {
        case 0:
            return ButtonRole::Reported;
        case 6:
            return ButtonRole::DpiCycle;
        case 10:
            return ButtonRole::ReportRate;
        case 11:
            return ButtonRole::DpiDown;
        case 12:
            return ButtonRole::DpiUp;
        default:
            return ButtonRole::Own;
    }
}

// Fresh from the factory: the default functions, stages 1000/1600/2400/4000 DPI, all enabled.
constexpr std::array<std::uint8_t, 8> kFactoryFunctionBytes{1, 2, 3, 5, 4, 12, 11, 9};
constexpr std::array<std::uint8_t, 4> kFactoryStageDpiCodes{5, 7, 11, 14};

// Byte 2 of an input report when the button goes up; a press has 0 or a stage number 0-3 there, so
// the two cannot be confused.
constexpr std::uint8_t kReleased = 0x80;
constexpr int kMouseButtonCode = 240;  // host button codes 240-242 for bits 0-2

}  // namespace

std::span<const std::uint8_t> SimulatedMouse::reportDescriptor() {
    return kReportDescriptor;
}

namespace {

SimulatedMouseState factoryState() {
    SimulatedMouseState state;
    state.buttonFunctionByte = kFactoryFunctionBytes;
    state.stageDpiCode = kFactoryStageDpiCodes;
    state.stageEnableMask = 0x0F;
    return state;
}

}  // namespace

SimulatedMouse::SimulatedMouse() : state_(factoryState()) {}

Status SimulatedMouse::sendFeatureReport(std::span<const std::uint8_t> report) {
    // The size test comes first: it guards report[0] against an empty report and lets
    // first<kReportLength>() below take its bytes.
    if (report.size() != kReportLength || report[0] != kFeatureReportId) {
        return Status::error("not a feature report of the mouse");
    }
    std::lock_guard lock(deviceLock_);
    if (unplugged_) {
        return Status::error("the mouse is unplugged");
    }
    if (!applyFeature(report.first<kReportLength>())) {
        return Status::error("the mouse does not take this command");
    }
    return {};
}

// Called with deviceLock_ held. Each case checks its bytes before it writes, so a refused report
// leaves state_ as it was.
bool SimulatedMouse::applyFeature(std::span<const std::uint8_t, kReportLength> r) {
    switch (static_cast<Command>(r[1])) {
        case Command::ButtonFunction: {
            // r[2] carries the button's number as used in reports; its place in reportIndex is the
            // button's index in state_.
            const auto* slot = std::find(reportIndex.begin(), reportIndex.end(), r[2]);
            if (slot == reportIndex.end()) {
                return false;
            }
            state_.buttonFunctionByte[slot - reportIndex.begin()] = r[3];
            return true;
        }
        case Command::Wheel:
            state_.wheel = r[2];
            return true;
        case Command::DpiStage: {
            // r[2] names the stage in use. r[3] has the stage being written in its low half,
            // offset by 8, and the DPI code in its high half: 0x42 and 0xBA select stage 2 and
            // give stage 10 - 8 = 2 the code 11.
            const int stage = (r[3] & 0x0F) - 8;
            if (r[2] < 0x40 || r[2] > 0x43 || stage < 0 || stage > 3) {
                return false;
            }
            state_.dpiStage = r[2] - 0x40;
            state_.stageDpiCode[stage] = r[3] >> 4;
            state_.stageEnableMask = r[4] & 0x0F;
            return true;
        }
        case Command::Led:
            if (r[2] != 0x7F || r[3] < 0x10) {
                return false;
            }
            state_.ledParameter = r[3] - 0x10;
            return true;
        case Command::FireTime:
            state_.fireTime = static_cast<std::uint16_t>(r[2] * 256 + r[3]);
            return true;
        case Command::KeysHeld:
            setKeysHeld(r.subspan<2, 6>());
            return true;
        case Command::MouseButtonsHeld:
            setButtonsHeld(r[3]);
            return true;
        case Command::ConsumerKey:
            hostEvents_.push_back(
                {HostEvent::Kind::Consumer, static_cast<std::uint16_t>(r[2] * 256 + r[3])});
            return true;
        case Command::Exit:
            ++state_.exitReports;
            return true;
        default:
            return false;
    }
}

// Compares the old and new sets and records only the differences, releases before presses; 0 is an
// empty slot. With 4 and 5 held, a report of 5 and 6 records up 4 and down 6.
void SimulatedMouse::setKeysHeld(std::span<const std::uint8_t> keys) {
    const auto holds = [](std::span<const std::uint8_t> set, std::uint8_t key) {
        return std::find(set.begin(), set.end(), key) != set.end();
    };
    for (std::uint8_t key : state_.keysHeld) {
        if (key != 0 && !holds(keys, key)) {
            hostEvents_.push_back({HostEvent::Kind::KeyUp, key});
        }
    }
    for (std::uint8_t key : keys) {
        if (key != 0 && !holds(state_.keysHeld, key)) {
            hostEvents_.push_back({HostEvent::Kind::KeyDown, key});
        }
    }
    // Copied last, because both loops compare against the old set.
    std::copy(keys.begin(), keys.end(), state_.keysHeld.begin());
}

void SimulatedMouse::setButtonsHeld(std::uint8_t buttons) {
    for (int bit = 0; bit < 3; ++bit) {
        // A clear bit means held: going from 0xFF to 0xFE records ButtonDown with code 240.
        const bool wasHeld = (state_.buttonsHeld & (1 << bit)) == 0;
        const bool isHeld = (buttons & (1 << bit)) == 0;
        if (wasHeld != isHeld) {
            hostEvents_.push_back({isHeld ? HostEvent::Kind::ButtonDown : HostEvent::Kind::ButtonUp,
                                   static_cast<std::uint16_t>(kMouseButtonCode + bit)});
        }
    }
    state_.buttonsHeld = buttons;
}

// Every DPI button wraps round: up from the last enabled stage is the first, down from the
// first is the last. Stages that are off are passed over; with none on the stage stays.
std::uint8_t SimulatedMouse::switchStage(std::uint8_t functionByte) {
    // Going down adds three instead of taking one away, which is the same modulo 4 and keeps the
    // operand of % from going negative: from stage 0 it gives (0 + 3) % 4 = 3.
    const int step = roleOf(functionByte) == ButtonRole::DpiDown ? kStageCount - 1 : 1;
    // With stages 0 and 2 on, going up from 0 passes 1 and stops at 2. The last try lands on the
    // present stage again, so a stage that is the only one enabled stays.
    for (int tries = 1; tries <= kStageCount; ++tries) {
        const int stage = (state_.dpiStage + tries * step) % kStageCount;
        if (stageEnabled(stage)) {
            state_.dpiStage = static_cast<std::uint8_t>(stage);
            break;
        }
    }
    return state_.dpiStage;
}

bool SimulatedMouse::stageEnabled(int stage) const {
    return ((state_.stageEnableMask >> stage) & 1) != 0;
}

// Needs deviceLock_ held and a valid button; the caller notifies inputArrived_ after releasing the
// lock.
void SimulatedMouse::queueReport(int button, std::uint8_t byte2) {
    inputQueue_.push_back({kInputReportId, static_cast<std::uint8_t>(0xF0 + reportIndex[button]),
                           byte2, 0, 0, 0, 0, 0});
}

// The function byte is read under the lock that feature reports take, so a newly written function
// applies from the next event on. True does not promise a report: Own buttons queue none.
bool SimulatedMouse::queueButtonEvent(int button, bool pressed) {
    if (button < 0 || button >= static_cast<int>(reportIndex.size())) {
        return false;
    }
    {
        std::lock_guard lock(deviceLock_);
        if (unplugged_) {
            return false;
        }
        const std::uint8_t functionByte = state_.buttonFunctionByte[button];
        std::uint8_t byte2 = pressed ? 0 : kReleased;
        switch (roleOf(functionByte)) {
            case ButtonRole::Own:
                return true;
            case ButtonRole::Reported:
                break;
            case ButtonRole::ReportRate:
                if (pressed) {
                    state_.reportRateStep = (state_.reportRateStep + 1) % 4;
                }
                break;
            case ButtonRole::DpiCycle:
            case ButtonRole::DpiUp:
            case ButtonRole::DpiDown:
                if (pressed) {
                    // A press reports the stage it led to, so arriving at stage 0 looks like a
                    // plain press; the release keeps 0x80.
                    byte2 = switchStage(functionByte);
                }
                break;
        }
        queueReport(button, byte2);
    }
    inputArrived_.notify_all();
    return true;
}

Status SimulatedMouse::switchToStage(int stage) {
    if (stage < 0 || stage >= kStageCount) {
        return Status::error("the mouse has DPI stages 1-" + std::to_string(kStageCount));
    }
    {
        std::lock_guard lock(deviceLock_);
        if (unplugged_) {
            return Status::error("the simulated mouse is unplugged");
        }
        if (!stageEnabled(stage)) {
            return Status::error("DPI stage " + std::to_string(stage + 1) +
                                 " is off in the profile the mouse holds");
        }
        // An input report has to name a button, so the first one with a stage function lends its
        // number, whatever its direction. With the factory bytes that is button 5.
        const auto* dpiButton = std::ranges::find_if(
            state_.buttonFunctionByte,
            [](std::uint8_t function) { return switchesStages(roleOf(function)); });
        if (dpiButton == state_.buttonFunctionByte.end()) {
            return Status::error("no button of the mouse switches DPI stages");
        }
        const int button = static_cast<int>(dpiButton - state_.buttonFunctionByte.begin());
        state_.dpiStage = static_cast<std::uint8_t>(stage);
        // Both reports go in under one lock, so no other button event can come between the press
        // and its release.
        queueReport(button, state_.dpiStage);
        queueReport(button, kReleased);
    }
    inputArrived_.notify_all();
    return {};
}

bool SimulatedMouse::press(int button) {
    return queueButtonEvent(button, true);
}

bool SimulatedMouse::release(int button) {
    return queueButtonEvent(button, false);
}

ReadResult SimulatedMouse::readInputReport(std::vector<std::uint8_t>& report) {
    std::unique_lock lock(deviceLock_);
    inputArrived_.wait(lock, [this] { return unplugged_ || wakePending_ || !inputQueue_.empty(); });
    // The order of these tests matters: an unplug beats a wake, and a wake beats queued reports,
    // which stay for the next read.
    if (unplugged_) {
        return ReadResult::Gone;
    }
    if (wakePending_) {
        wakePending_ = false;
        return ReadResult::Woken;
    }
    report.assign(inputQueue_.front().begin(), inputQueue_.front().end());
    inputQueue_.pop_front();
    return ReadResult::Report;
}

void SimulatedMouse::wake() {
    {
        std::lock_guard lock(deviceLock_);
        // Set under the lock so that a reader between its check and its sleep cannot miss it; with
        // no reader waiting, the flag is kept for the next read.
        wakePending_ = true;
    }
    inputArrived_.notify_all();
}

void SimulatedMouse::setRemovalCallback(std::function<void()> onRemoved) {
    std::unique_lock lock(deviceLock_);
    if (!unplugged_) {
        onRemoved_ = std::move(onRemoved);
        return;
    }
    // Released before the call so that the callback can use the mouse, whose methods take the same
    // lock.
    lock.unlock();
    if (onRemoved) {
        onRemoved();  // removed before anyone listened: tell the newcomer at once
    }
}

void SimulatedMouse::unplug() {
    std::function<void()> onRemoved;
    {
        std::lock_guard lock(deviceLock_);
        if (unplugged_) {
            return;
        }
        unplugged_ = true;
        inputQueue_.clear();
        // Moved out, where plug() copies its callback: a listener registers again for the next
        // removal. A second unplug() returns above without calling anything.
        onRemoved = std::move(onRemoved_);
    }
    inputArrived_.notify_all();
    if (onRemoved) {
        onRemoved();
    }
}

bool SimulatedMouse::plug() {
    std::function<void()> onPlugged;
    {
        std::lock_guard lock(deviceLock_);
        if (!unplugged_) {
            return false;
        }
        // A wake that came while unplugged stays: it may be a worker's stop that its read has
        // not seen yet, and dropping it leaves that read blocked.
        unplugged_ = false;
        // Settings written before the unplug are gone, while hostEvents_ is left alone and its
        // record runs on.
        state_ = factoryState();
        onPlugged = onPlugged_;
    }
    if (onPlugged) {
        onPlugged();
    }
    return true;
}

void SimulatedMouse::setPlugCallback(std::function<void()> onPlugged) {
    std::lock_guard lock(deviceLock_);
    onPlugged_ = std::move(onPlugged);
}

// Returns a copy taken under the lock, so the caller sees one consistent moment while reports keep
// coming.
SimulatedMouseState SimulatedMouse::state() const {
    std::lock_guard lock(deviceLock_);
    return state_;
}

std::vector<HostEvent> SimulatedMouse::hostEvents() const {
    std::lock_guard lock(deviceLock_);
    return hostEvents_;
}

std::size_t SimulatedMouse::pendingInputReports() const {
    std::lock_guard lock(deviceLock_);
    return inputQueue_.size();
}

}  // namespace mdx
