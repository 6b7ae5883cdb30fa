/*
 * Converts between the 1-20 pointer speeds and the -1..1 acceleration, as numbers and as text, and
 * supplies the backend that refuses every change. Text becomes a speed through parseAcceleration
 * and then speedOfAcceleration; accelerationOfSpeed and formatAcceleration lead back.
 */
#include "desktop/system_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace mdx {

namespace {

// The neutral speed is not in the middle: 9 steps lie below it and 10 above. As doubles they also
// keep the divisions below from truncating.
constexpr double kSpeedsBelowNeutral = kNeutralPointerSpeed - kMinPointerSpeed;
constexpr double kSpeedsAboveNeutral = kMaxPointerSpeed - kNeutralPointerSpeed;

class UnsupportedSettings final : public SystemSettings {
  public:
    explicit UnsupportedSettings(DesktopSupport support) : support_(std::move(support)) {}

    std::string_view name() const override { return "none"; }
    DesktopSupport support() const override { return support_; }
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    Status setPointerSpeed(int) override { return Status::error(support_.pointerSpeedProblem); }
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    Status setWheelScrollLines(int) override { return Status::error(support_.wheelLinesProblem); }

  private:
    const DesktopSupport support_;
};

}  // namespace

double accelerationOfSpeed(int speed) {
    const int clamped = std::clamp(speed, kMinPointerSpeed, kMaxPointerSpeed);
    const int offset = clamped - kNeutralPointerSpeed;
    // Speed 4 gives -6 / 9, about -0.67; speed 15 gives 5 / 10 = 0.5.
    return offset < 0 ? offset / kSpeedsBelowNeutral : offset / kSpeedsAboveNeutral;
}

int speedOfAcceleration(double acceleration) {
    // NaN would pass through clamp and leave lround without a defined result; parseAcceleration
    // accepts "nan" and "inf".
    if (!std::isfinite(acceleration)) {
        return kNeutralPointerSpeed;
    }
    const double a = std::clamp(acceleration, -1.0, 1.0);
    const double scale = a < 0 ? kSpeedsBelowNeutral : kSpeedsAboveNeutral;
    // Halves round away from zero: 0.25 * 10 = 2.5 gives 13, and -0.5 * 9 = -4.5 gives 5.
    return kNeutralPointerSpeed + static_cast<int>(std::lround(a * scale));
}

std::optional<double> parseAcceleration(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "0.5x" stops early and yields nothing, as does a leading
    // blank.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string formatAcceleration(double acceleration) {
    char buffer[32];
    // to_chars ignores the locale, so the decimal mark stays a point.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), acceleration);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::unique_ptr<SystemSettings> makeUnsupportedSettings(std::string family,
                                                        std::string pointerSpeedProblem,
                                                        std::string wheelLinesProblem) {
    return std::make_unique<UnsupportedSettings>(DesktopSupport{
        std::move(family), std::move(pointerSpeedProblem), std::move(wheelLinesProblem)});
}

}  // namespace mdx
