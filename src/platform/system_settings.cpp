/*
 * Chooses the settings backend for a desktop and holds the conversions that the backends share. A
 * speed becomes an acceleration and then text on the way out, and text becomes an acceleration and
 * then a speed on the way in. The session entry point only gathers environment values and passes
 * them to systemSettingsFor, which can be called with other values without touching the
 * environment.
 */
#include "platform/system_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace mdx {

namespace {

// These are 9 and 10 as doubles, which makes the divisions by them floating-point ones.
constexpr double kSpeedsBelowNeutral = kNeutralPointerSpeed - kMinPointerSpeed;
constexpr double kSpeedsAboveNeutral = kMaxPointerSpeed - kNeutralPointerSpeed;

class UnsupportedSettings final : public SystemSettings {
  public:
    std::string_view name() const override { return "none"; }
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    Status setPointerSpeed(int) override { return unsupported(); }
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    Status setWheelScrollLines(int) override { return unsupported(); }

  private:
    static Status unsupported() {
        return Status::error("this desktop's mouse settings cannot be changed");
    }
};

// Compares whole entries without regard to case: "ubuntu:GNOME" lists "gnome", while
// "GNOME-Classic" alone does not.
bool listsDesktop(std::string_view desktops, std::string_view wanted) {
    while (!desktops.empty()) {
        const std::size_t colon = desktops.find(':');
        const std::string_view entry = desktops.substr(0, colon);
        // The sizes must be equal first, because std::equal reads as many characters from wanted
        // as entry has.
        if (entry.size() == wanted.size() &&
            std::equal(entry.begin(), entry.end(), wanted.begin(), [](char a, char b) {
                // tolower is undefined for negative values other than EOF, hence the casts for
                // bytes above 0x7F.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
        // After the last entry everything is removed, which ends the loop.
        desktops.remove_prefix(colon == std::string_view::npos ? desktops.size() : colon + 1);
    }
    return false;
}

std::filesystem::path userConfigDir() {
    // A relative path is ignored, as if the variable were not set.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".config";
}

}  // namespace

double accelerationOfSpeed(int speed) {
    const int clamped = std::clamp(speed, kMinPointerSpeed, kMaxPointerSpeed);
    const int offset = clamped - kNeutralPointerSpeed;
    // The two sides have different slopes: speed 5 gives -5 / 9, about -0.56, and speed 15 gives 5
    // / 10 = 0.5.
    return offset < 0 ? offset / kSpeedsBelowNeutral : offset / kSpeedsAboveNeutral;
}

int speedOfAcceleration(double acceleration) {
    // clamp would let a NaN through, and lround has no defined result for it. Infinities also end
    // up at neutral instead of at an end of the scale.
    if (!std::isfinite(acceleration)) {
        return kNeutralPointerSpeed;
    }
    const double a = std::clamp(acceleration, -1.0, 1.0);
    const double scale = a < 0 ? kSpeedsBelowNeutral : kSpeedsAboveNeutral;
    // lround takes halves away from zero: 0.25 gives 2.5, so 3 and speed 13; -0.5 gives -4.5, so
    // -5 and speed 5.
    return kNeutralPointerSpeed + static_cast<int>(std::lround(a * scale));
}

std::optional<double> parseAcceleration(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    double value = 0;
    // from_chars ignores the locale, so the decimal point is a '.' everywhere. The whole text must
    // be used up: "0.5x" and a leading blank are refused. It does accept "nan" and "inf", which
    // speedOfAcceleration handles.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string formatAcceleration(double acceleration) {
    char buffer[32];
    // Writes the shortest text that reads back as the same double. to_chars adds no terminating
    // zero, so the string is built up to end.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), acceleration);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::unique_ptr<SystemSettings> makeUnsupportedSettings() {
    return std::make_unique<UnsupportedSettings>();
}

std::unique_ptr<SystemSettings> systemSettingsFor(std::string_view currentDesktop,
                                                  std::filesystem::path kdeConfigDir,
                                                  std::shared_ptr<CommandRunner> runner) {
    // KDE is looked for first, so a list naming both desktops gets the KDE backend.
    if (listsDesktop(currentDesktop, "KDE")) {
        return makeKdeSettings(std::move(kdeConfigDir), std::move(runner));
    }
    if (listsDesktop(currentDesktop, "GNOME")) {
        return makeGnomeSettings(std::move(runner));
    }
    return makeUnsupportedSettings();
}

std::unique_ptr<SystemSettings> desktopSystemSettings() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset variable becomes an empty list, which leads to the unsupported backend.
    return systemSettingsFor(desktop != nullptr ? desktop : "", userConfigDir(),
                             std::make_shared<ProcessRunner>());
}

}  // namespace mdx
