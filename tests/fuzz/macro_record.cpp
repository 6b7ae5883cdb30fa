// Macro records and whole macro files from arbitrary bytes: the record parser must accept
// anything, re-encoding what it read must read back the same, and loading a file must keep the
// counts inside the tables and the blank user slot 12 all zero.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "macro/macro_file.h"
#include "macro/macro_record.h"

namespace {

class SilentNotifier final : public mdx::Notifier {
  public:
    void showMessage(std::string_view) override {}
    void requestRepaint() override {}
    void requestExit() override {}
};

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("fuzz_macro_record_" + std::to_string(::getpid()) + ".dat");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const mdx::MacroSlot slot = mdx::decodeRecord(input);
    const std::string record = mdx::encodeRecord(slot);
    if (record.size() != mdx::kRecordLength ||
        !mdx::sameBytes(mdx::decodeRecord(std::string_view(record)), slot)) {
        std::abort();
    }

    { std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc) << input; }
    auto store = std::make_unique<mdx::MacroStore>();
    SilentNotifier notifier;
    mdx::loadMacroFile(*store, scratchFile(), mdx::MacroTable::User, mdx::UiLanguage::chinese(),
                       notifier);
    mdx::loadMacroFile(*store, scratchFile(), mdx::MacroTable::Constant, mdx::UiLanguage::chinese(),
                       notifier);
    if (store->userMacroCount < 0 || store->userMacroCount > mdx::kMaxUserMacros ||
        store->constMacroCount < 0 || store->constMacroCount > mdx::kConstSlotCount ||
        store->currentMacro < 0 || store->currentMacro >= mdx::kMaxUserMacros ||
        !mdx::sameBytes(store->userMacros[12], mdx::MacroSlot{})) {
        std::abort();
    }
    return 0;
}
