#pragma once

#include "desktop/system_settings.h"

namespace mdx {

// The mouse as the desktop's device lists name it.
inline constexpr MouseIds kMouse{0x18F8, 0x1286};

}  // namespace mdx
