/*
 * Keeps the pointer speed and the wheel lines as two keys in one section of an INI file. The path
 * is the object's whole state: every get and set goes through read() or write() to the ini
 * functions, and no value is cached here.
 */
#include <string>
#include <utility>

#include "desktop/system_settings.h"
#include "ini/ini.h"

namespace mdx {

namespace {

constexpr std::string_view kSection = "Desktop";
constexpr std::string_view kSpeedKey = "MouseSpeed";
constexpr std::string_view kWheelKey = "WheelScrollLines";
constexpr std::size_t kValueBuffer = 16;
constexpr int kDefaultWheelLines = 3;

class FileSettings final : public SystemSettings {
  public:
    explicit FileSettings(std::filesystem::path file) : file_(std::move(file)) {}

    std::string_view name() const override { return "file"; }
    // The two empty problems mark both settings as changeable.
    DesktopSupport support() const override { return {"simulated desktop", "", ""}; }

    std::optional<int> pointerSpeed() override { return read(kSpeedKey, kNeutralPointerSpeed); }
    Status setPointerSpeed(int speed) override { return write(kSpeedKey, speed); }
    std::optional<int> wheelScrollLines() override { return read(kWheelKey, kDefaultWheelLines); }
    Status setWheelScrollLines(int lines) override { return write(kWheelKey, lines); }

  private:
    std::optional<int> read(std::string_view key, int fallback) const {
        const std::string text = ini::readString(file_, kSection, key, kValueBuffer);
        // Empty text gives the fallback, so a file without the keys reads as speed 10 and 3 lines;
        // other text is left to ini::toInt.
        return text.empty() ? fallback : ini::toInt(text);
    }
    Status write(std::string_view key, int value) const {
        // The number is stored as given, not clamped to the 1-20 scale.
        return ini::writeString(file_, kSection, key, std::to_string(value));
    }

    std::filesystem::path file_;
};

}  // namespace

std::unique_ptr<SystemSettings> makeFileSettings(std::filesystem::path file) {
    return std::make_unique<FileSettings>(std::move(file));
}

}  // namespace mdx
