#include "session/state_notices.h"

#include <cstddef>
#include <string>
#include <utility>

#include "profile/init_settings.h"
#include "profile/mouse_profile.h"
#include "profile/profile_io.h"

namespace mdx {

namespace {

// The words of the notices; Chinese uses the program's words for a profile (配置) and a DPI
// stage (档).
std::string profileText(int profile, UiLanguage language) {
    return (language.isEnglish() ? "Profile " : "配置 ") + std::to_string(profile);
}

std::string stageText(int dpi, StagePlace stage, UiLanguage language) {
    const std::string number = std::to_string(stage.number);
    const std::string count = std::to_string(stage.count);
    return "DPI " + std::to_string(dpi) +
           (language.isEnglish() ? " — stage " + number + " of " + count
                                 : " — 第 " + number + " 档，共 " + count + " 档");
}

bool fromOutsideTheWindow(ChangeSource source) {
    return source == ChangeSource::Tray || source == ChangeSource::Service ||
           source == ChangeSource::Files || source == ChangeSource::Application;
}

bool fromTheButtonOrAScript(ChangeSource source) {
    return source == ChangeSource::MouseButton || source == ChangeSource::Service;
}

}  // namespace

std::optional<Notice> noticeOfChange(const ResidentState& before, const ResidentState& after,
                                     ChangeSource source, StagePlace stage) {
    const std::string profile = profileText(after.currentProfile, after.language);
    const std::string dpi = stageText(after.dpi, stage, after.language);
    if (after.currentProfile != before.currentProfile && fromOutsideTheWindow(source)) {
        return Notice{profile, dpi, std::nullopt};
    }
    if ((after.dpiStage != before.dpiStage || after.dpi != before.dpi) &&
        after.currentProfile == before.currentProfile && fromTheButtonOrAScript(source)) {
        return Notice{dpi, profile, stage.number * 100 / stage.count};
    }
    return std::nullopt;
}

StateNotices::StateNotices(std::filesystem::path configPath, std::string busAddress)
    : configPath_(std::move(configPath)), notices_(std::move(busAddress)) {}

// The caller may be the mouse's input thread: the switch is read here, as it is at the change
// (one look at a file the process keeps parsed), and the stages on the notices' thread.
void StateNotices::stateChanged(const ResidentState& before, const ResidentState& after,
                                ChangeSource source) {
    if (source == ChangeSource::Start || source == ChangeSource::Window ||
        source == ChangeSource::Plug || !readNotifications(configPath_)) {
        return;
    }
    notices_.show([this, before, after, source] {
        return noticeOfChange(before, after, source, stagePlace(after.dpiStage));
    });
}

// The mouse cycles through the stages that are on in the profile it was sent last (the language
// picks only factory sections, so any does here). A stage that
// is off there (a file edited by hand) is shown as one of all four.
StagePlace StateNotices::stagePlace(int stage) const {
    const MouseProfile applied = loadProfile(configPath_, kAppliedConfig, false, UiLanguage());
    StagePlace place{0, 0};
    bool stageOn = false;
    for (int n = 1; n <= kDpiStageCount; ++n) {
        if (applied.dpiEnabled[static_cast<std::size_t>(n - 1)] != 0) {
            ++place.count;
            if (n <= stage) {
                ++place.number;
            }
            stageOn = stageOn || n == stage;
        }
    }
    return stageOn ? place : StagePlace{stage, kDpiStageCount};
}

}  // namespace mdx
