// A hostile layout file: loading it, hit-testing its areas and planning every page with odd
// state values must never read outside the tables.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "macro/notifier.h"
#include "skin/hit_test.h"
#include "skin/layout_loaders.h"
#include "skin/page_plan.h"

namespace {

// Swallows what the loaders report, since broken layouts are the normal case here.
class NullNotifier final : public mdx::Notifier {
  public:
    void showMessage(std::string_view) override {}
    void requestRepaint() override {}
    void requestExit() override {}
};

// One scratch skins folder per fuzzing process, removed at exit.
class ScratchSkins {
  public:
    ScratchSkins() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mdx-fuzz-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable string and not
        // a literal.
        path_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(path_ / "INI_EN");
    }
    ~ScratchSkins() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& skinsDir() {
    // Built on the first call and destroyed at normal process exit, so all inputs of a run share
    // one folder.
    static const ScratchSkins scratch;
    return scratch.path();
}

// Takes up to four bytes off the front and moves data and size past them. With fewer bytes left
// the rest of the value stays zero, and with none the result is 0. memcpy copes with unaligned
// input.
int takeInt(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t value = 0;
    const std::size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mdx::skin;
    mdx::skin::PageState state;
    state.hoverArea = takeInt(data, size);
    state.hoverAdvancedArea = takeInt(data, size);
    state.hoverColourArea = takeInt(data, size);
    state.currentConfig = takeInt(data, size);
    state.profile.dpiLevel = takeInt(data, size);
    state.profile.fireTime = takeInt(data, size);
    state.profile.buttonFunction[0] = takeInt(data, size);
    state.previewStage = takeInt(data, size);
    // One integer feeds several fields. For 0x04030201 ledStatus becomes 0x02, pointerSpeed 0x03
    // and wheelSpeed 0x04, while all four bytes also fill the start of dpiSet.
    const int bytes = takeInt(data, size);
    std::memcpy(state.profile.dpiSet.data(), &bytes, sizeof bytes);
    state.profile.ledStatus = static_cast<std::uint8_t>(bytes >> 8);
    state.profile.pointerSpeed = static_cast<std::uint8_t>(bytes >> 16);
    state.profile.wheelSpeed = static_cast<std::uint8_t>(bytes >> 24);
    state.uiLanguage = mdx::UiLanguage::english();

    // The nine integers use the first 36 bytes; the rest is the text that all four layout files
    // receive.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto file :
         {LayoutFile::Main, LayoutFile::Colour, LayoutFile::Advanced, LayoutFile::Warning}) {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the layouts are loaded.
        std::ofstream(skinsDir() / layoutFileName(file, mdx::UiLanguage::english()),
                      std::ios::binary | std::ios::trunc)
            << text;
    }
    NullNotifier notifier;
    SkinLayouts layouts;
    loadAllLayouts(skinsDir(), mdx::UiLanguage::english(), layouts, notifier);
    hitTest({state.hoverArea, state.currentConfig}, layouts.mainLayout, state.previewStage);
    // One plan serves all three pages, so planPage also has to cope with what the previous page
    // left in it.
    PagePlan plan;
    for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
        state.currentPage = page;
        planPage(layouts, state, plan);
    }
    return 0;
}
