#pragma once

// The names of the program's own session bus service: the service serves them, the commands
// call them, and the desktop's focus scripts call them too.

#include <string_view>

namespace mdx {

// The bus names of the service; scripts rely on them, so they never change.
namespace mouse_bus {
constexpr std::string_view kBusName = "org.mdxgmouse.Mouse1";
constexpr std::string_view kObjectPath = "/org/mdxgmouse/Mouse1";
constexpr std::string_view kInterface = "org.mdxgmouse.Mouse1";
// The method the KWin script and the GNOME Shell extension call with the window in front.
constexpr std::string_view kSetActiveApplication = "SetActiveApplication";
// A profile or stage number out of range.
constexpr std::string_view kErrorInvalidArgument = "org.mdxgmouse.Mouse1.Error.InvalidArgument";
// SetDpiStage of a stage that is off in the current profile.
constexpr std::string_view kErrorStageOff = "org.mdxgmouse.Mouse1.Error.StageOff";
// ShowWindow of `run`, which has no window.
constexpr std::string_view kErrorNoWindow = "org.mdxgmouse.Mouse1.Error.NoWindow";
// The work was tried and failed (a file could not be written, the mouse refused a report).
constexpr std::string_view kErrorFailed = "org.mdxgmouse.Mouse1.Error.Failed";
}  // namespace mouse_bus

}  // namespace mdx
