#pragma once

// Fakes shared by the tests of this folder: desktop settings that record what they are asked,
// and the shared temporary folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/system_settings.h"
#include "support/temp_dir.h"

namespace mdx::test {

// Desktop settings in memory. Each call is noted as "get speed", "set speed 18", ...; onSet runs
// at every set so a test can see what else had happened by then.
class FakeSettings final : public SystemSettings {
  public:
    std::string_view name() const override { return "fake"; }
    DesktopSupport support() const override { return {"fake", "", ""}; }
    std::optional<int> pointerSpeed() override {
        calls.push_back("get speed");
        return speedReadable ? std::optional<int>(speed) : std::nullopt;
    }
    Status setPointerSpeed(int value) override {
        calls.push_back("set speed " + std::to_string(value));
        speed = value;
        if (onSet) {
            onSet();
        }
        return {};
    }
    std::optional<int> wheelScrollLines() override {
        calls.push_back("get wheel");
        return wheelReadable ? std::optional<int>(wheelLines) : std::nullopt;
    }
    Status setWheelScrollLines(int value) override {
        calls.push_back("set wheel " + std::to_string(value));
        wheelLines = value;
        if (onSet) {
            onSet();
        }
        return {};
    }

    bool speedReadable = true;
    bool wheelReadable = true;
    int speed = 10;
    int wheelLines = 3;
    std::vector<std::string> calls;
    std::function<void()> onSet;
};

}  // namespace mdx::test
