/*
 * Gathers the names of the user macros from the store, slot k at index k, for PageState.
 */
#include "skin/page_state.h"

namespace mdx::skin {

std::array<std::string, kMaxUserMacros> userMacroNames(const MacroStore& store) {
    std::array<std::string, kMaxUserMacros> names;
    for (int k = 0; k < kMaxUserMacros; ++k) {
        names[k] = userMacroName(store, k);
    }
    return names;
}

}  // namespace mdx::skin
