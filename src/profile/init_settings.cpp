#include "profile/init_settings.h"

#include <cstdint>

#include "platform/ini.h"

namespace mdx {

namespace {
constexpr const char* kInitSection = "Init";
constexpr std::size_t kInitBuffer = 5;  // at most 4 digits
}  // namespace

int readCurrentConfig(const std::filesystem::path& configPath) {
    return ini::readInt(configPath, kInitSection, "CurConfig", kInitBuffer);
}

int readUiLanguage(const std::filesystem::path& configPath) {
    return static_cast<std::uint8_t>(
        ini::readInt(configPath, kInitSection, "VER_SEL", kInitBuffer));
}

}  // namespace mdx
