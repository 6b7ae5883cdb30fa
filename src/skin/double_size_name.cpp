#include "skin/double_size_name.h"

namespace mdx::skin {

std::string doubleSizeName(std::string_view name) {
    std::size_t at = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (at == std::string_view::npos || at == 0) {
        at = name.size();
    }
    std::string result(name.substr(0, at));
    result += "@2x";
    result += name.substr(at);
    return result;
}

}  // namespace mdx::skin
