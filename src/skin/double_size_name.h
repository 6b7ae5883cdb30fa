#pragma once

#include <string>
#include <string_view>

namespace mdx::skin {

// The file of a skin image drawn at twice the pixel size, beside the image: "@2x" before the
// extension ("main_normal.jpg" -> "main_normal@2x.jpg", "advanced menu_over.jpg" ->
// "advanced menu_over@2x.jpg"); at the end of a name without one.
std::string doubleSizeName(std::string_view name);

}  // namespace mdx::skin
