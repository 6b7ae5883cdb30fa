#pragma once

// Where the executor gets the macros it plays: a consistent copy of one slot, taken under the
// macro store's lock, so an edit on another thread never reaches a pass half-way.

#include "macro/macro_slot.h"
#include "macro/macro_store.h"

namespace mdx {

class MacroSource {
  public:
    virtual ~MacroSource() = default;
    // slot is 0-11 for the user table, 0-7 for the constant table.
    virtual MacroSlot copyMacro(MacroTable table, int slot) = 0;
};

// The store of the process.
class MacroStoreSource final : public MacroSource {
  public:
    explicit MacroStoreSource(const MacroStore& store) : store_(store) {}
    MacroSlot copyMacro(MacroTable table, int slot) override {
        return table == MacroTable::User ? store_.copyUserMacro(slot) : store_.copyConstMacro(slot);
    }

  private:
    const MacroStore& store_;
};

}  // namespace mdx
