/*
 * Reads and sets the pointer speed by running the gsettings command through the shared runner, and
 * converts between its text and the 1-20 scale. No value is kept between calls, so each read runs
 * the command again.
 */
#include <string>
#include <utility>
#include <vector>

#include "platform/system_settings.h"

namespace mdx {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.peripherals.mouse";
constexpr const char* kSpeedKey = "speed";

class GnomeSettings final : public SystemSettings {
  public:
    explicit GnomeSettings(std::shared_ptr<CommandRunner> runner) : runner_(std::move(runner)) {}

    std::string_view name() const override { return "gnome"; }

    // Output "0.25\n" parses to 0.25 and becomes speed 13. A run without a result and output that
    // is not a number both give nothing.
    std::optional<int> pointerSpeed() override {
        const std::optional<std::string> output =
            runner_->run({"gsettings", "get", kSchema, kSpeedKey});
        if (!output) {
            return std::nullopt;
        }
        const std::optional<double> acceleration = parseAcceleration(*output);
        if (!acceleration) {
            return std::nullopt;
        }
        return speedOfAcceleration(*acceleration);
    }

    Status setPointerSpeed(int speed) override {
        // Speeds outside the scale are clamped in the conversion, so 0 is sent as "-1", just like
        // 1.
        const std::string value = formatAcceleration(accelerationOfSpeed(speed));
        // Only whether the run gave a result matters here; its output is not used.
        if (!runner_->run({"gsettings", "set", kSchema, kSpeedKey, value})) {
            return Status::error("gsettings could not set the pointer speed");
        }
        return {};
    }

    // Reading gives nothing and writing gives an error, so a caller can tell the setting is absent
    // without knowing the backend.
    std::optional<int> wheelScrollLines() override { return std::nullopt; }

    Status setWheelScrollLines(int) override {
        return Status::error("GNOME has no setting for the lines scrolled per wheel notch");
    }

  private:
    std::shared_ptr<CommandRunner> runner_;
};

}  // namespace

std::unique_ptr<SystemSettings> makeGnomeSettings(std::shared_ptr<CommandRunner> runner) {
    return std::make_unique<GnomeSettings>(std::move(runner));
}

}  // namespace mdx
