// The focus sources built into the program, one maker each.

#include "session/focus_sources.h"

namespace mdx {

FocusSourceMakers builtFocusSources() {
    return {};
}

}  // namespace mdx
