#pragma once

// Where the executor gets the macros it plays: a consistent copy of one slot, taken under the
// macro store's lock, so an edit on another thread never reaches a pass half-way.

#include <array>
#include <cstdint>

namespace mdx {

enum class MacroTable { User, Constant };

struct MacroStepCopy {
    std::uint8_t code = 0;
    std::uint8_t action = 0;
    std::uint16_t delayMs = 0;
};

struct MacroCopy {
    std::uint8_t repeatEnabled = 0;
    std::uint16_t repeatCount = 0;
    std::uint8_t eventCount = 0;
    std::array<MacroStepCopy, 255> steps{};
};

class MacroSource {
  public:
    virtual ~MacroSource() = default;
    // slot is 0-11 for the user table, 0-7 for the constant table.
    virtual MacroCopy copyMacro(MacroTable table, int slot) = 0;
};

}  // namespace mdx
