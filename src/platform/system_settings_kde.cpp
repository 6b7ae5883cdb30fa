/*
 * Keeps the pointer speed and the wheel lines in two separate files of one config folder, going
 * through the INI store. A setter writes its file first and then sends a D-Bus signal, because
 * programs that react to it reread what is on disk. The getters go to the file on each call, so
 * changes made by other programs are seen.
 */
#include <string>
#include <utility>

#include "platform/ini.h"
#include "platform/system_settings.h"

namespace mdx {

namespace {

constexpr std::size_t kValueBuffer = 64;
constexpr int kKdeDefaultWheelLines = 3;

// KGlobalSettings::notifyChange(SettingsChanged, SETTINGS_MOUSE): running KDE programs reread
// their mouse settings.
const std::vector<std::string> kNotifyMouseChange{"dbus-send",
                                                  "--session",
                                                  "--type=signal",
                                                  "/KGlobalSettings",
                                                  "org.kde.KGlobalSettings.notifyChange",
                                                  "int32:3",
                                                  "int32:0"};

class KdeSettings final : public SystemSettings {
  public:
    // The folder is used only to build the two file paths, which then stay fixed for the life of
    // the object.
    KdeSettings(std::filesystem::path configDir, std::shared_ptr<CommandRunner> runner)
        : inputFile_(configDir / "kcminputrc"),
          globalsFile_(configDir / "kdeglobals"),
          runner_(std::move(runner)) {}

    std::string_view name() const override { return "kde"; }

    // A missing key is KDE's default: no acceleration change, three lines.
    std::optional<int> pointerSpeed() override {
        const std::string text =
            ini::readString(inputFile_, "Mouse", "XLbInptPointerAcceleration", kValueBuffer);
        // An empty text stands for the default, so a key that is present with an empty value reads
        // the same as a missing one.
        if (text.empty()) {
            return kNeutralPointerSpeed;
        }
        const std::optional<double> acceleration = parseAcceleration(text);
        // Text that is there but is not a number gives nothing, unlike a missing key: the real
        // setting is unknown, so neutral would be a false answer.
        if (!acceleration) {
            return std::nullopt;
        }
        return speedOfAcceleration(*acceleration);
    }

    Status setPointerSpeed(int speed) override {
        // The file holds the acceleration, not the speed: speed 15 is written as "0.5".
        // Out-of-range speeds are clamped on the way.
        Status status = ini::writeString(inputFile_, "Mouse", "XLbInptPointerAcceleration",
                                         formatAcceleration(accelerationOfSpeed(speed)));
        notify(status);
        return status;
    }

    std::optional<int> wheelScrollLines() override {
        const std::string text =
            ini::readString(globalsFile_, "KDE", "WheelScrollLines", kValueBuffer);
        if (text.empty()) {
            return kKdeDefaultWheelLines;
        }
        const int lines = ini::toInt(text);
        // Zero and negative counts are reported as unreadable rather than replaced by the default
        // of three.
        if (lines <= 0) {
            return std::nullopt;
        }
        return lines;
    }

    Status setWheelScrollLines(int lines) override {
        Status status =
            ini::writeString(globalsFile_, "KDE", "WheelScrollLines", std::to_string(lines));
        // The returned status is that of the write alone; the signal cannot turn a stored setting
        // into an error.
        notify(status);
        return status;
    }

  private:
    void notify(const Status& written) {
        // After a failed write there is nothing new to reread, so no signal is sent.
        if (written) {
            runner_->run(kNotifyMouseChange);  // a session without D-Bus rereads at next login
        }
    }

    std::filesystem::path inputFile_;
    std::filesystem::path globalsFile_;
    std::shared_ptr<CommandRunner> runner_;
};

}  // namespace

std::unique_ptr<SystemSettings> makeKdeSettings(std::filesystem::path configDir,
                                                std::shared_ptr<CommandRunner> runner) {
    return std::make_unique<KdeSettings>(std::move(configDir), std::move(runner));
}

}  // namespace mdx
