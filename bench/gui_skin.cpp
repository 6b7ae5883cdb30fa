// Shaping the main window from its mask, and composing a page after a hover change, each with
// its baseline measured in the same run: the pixel-by-pixel exclusive-or scan, and decoding the
// page's three images on every paint.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "../tests/support/pixelwise_mask.h"
#include "app/skin/mask_region.h"
#include "app/skin/page_compositor.h"
#include "app/skin/skin_images.h"
#include "macro/notifier.h"
#include "profile/ui_language.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/summary_reporter.h"

namespace {

using namespace mdx::skin;

const QString kSkins = QStringLiteral(MDX_SOURCE_DIR "/res/skins");

// Messages go to stderr, which keeps them out of the results printed on stdout. Repaint and exit
// requests do nothing, because no window is open here.
class QuietNotifier final : public mdx::Notifier {
  public:
    void showMessage(std::string_view text) override {
        // A string_view need not end in a zero byte, so the length is passed as the precision,
        // which printf takes as an int.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    void requestRepaint() override {}
    void requestExit() override {}
};

// Both mask benchmarks call this before their loop, so reading and decoding the file stays out of
// the timing.
QImage mainMask() {
    return SkinImages(kSkins).loadSkinImage(QStringLiteral("main_mask.jpg"));
}

void BM_ShapeFromMask(benchmark::State& state) {
    const QImage mask = mainMask();
    for (auto _ : state) {
        benchmark::DoNotOptimize(shapeFromMask(mask));
    }
}
BENCHMARK(BM_ShapeFromMask)->Unit(benchmark::kMillisecond);

void BM_ShapeFromMaskPixelwise(benchmark::State& state) {
    const QImage mask = mainMask();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mdx::skin::test::pixelwiseMaskRegion(mask));
    }
}
// The fixed count of three replaces the library's own search for an iteration count.
BENCHMARK(BM_ShapeFromMaskPixelwise)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both composing benchmarks start from this same page state, so they differ only in how long the
// images are kept. The notifier lives only until the constructor returns.
struct PageFixture {
    PageFixture() {
        QuietNotifier notifier;
        loadAllLayouts(MDX_SOURCE_DIR "/res/skins", mdx::UiLanguage::english(), layouts, notifier);
        page.uiLanguage = mdx::UiLanguage::english();
        page.currentConfig = 1;
        page.profile.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 13};
        page.profile.dpiSet = {4, 6, 8, 10};
        page.profile.dpiEnabled = {1, 1, 1, 1};
    }
    // The pointer moves between two function captions: each paint differs from the last.
    void nextHover() { page.hoverArea = page.hoverArea == 27 ? 28 : 27; }

    SkinLayouts layouts;
    PageState page;
};

void BM_ComposeAfterHoverCached(benchmark::State& state) {
    PageFixture fixture;
    SkinImages images(kSkins);
    // Composing once before the loop loads the images this page needs into the store, so the timed
    // iterations measure composing with them already there.
    benchmark::DoNotOptimize(composePage(images, fixture.layouts, fixture.page));
    for (auto _ : state) {
        fixture.nextHover();
        benchmark::DoNotOptimize(composePage(images, fixture.layouts, fixture.page));
    }
}
BENCHMARK(BM_ComposeAfterHoverCached)->Unit(benchmark::kMillisecond);

// The image store is created and destroyed inside the loop, so each iteration also pays for
// loading the images again.
void BM_ComposeAfterHoverDecoding(benchmark::State& state) {
    PageFixture fixture;
    for (auto _ : state) {
        fixture.nextHover();
        SkinImages images(kSkins);  // nothing kept between paints
        benchmark::DoNotOptimize(composePage(images, fixture.layouts, fixture.page));
    }
}
BENCHMARK(BM_ComposeAfterHoverDecoding)->Unit(benchmark::kMillisecond);

// The ratio is baseline over measured time, so above 1 means faster than the baseline: 2 ms
// against 50 ms prints 25.0x. The target is strict, so exactly 5 ms misses a target of 5. A
// measured time of zero prints a ratio of 0.0 instead of dividing by it.
void printLine(const char* what, double ms, double target, const char* baseline, double base) {
    std::printf("%-32s %8.3f ms (target < %.0f ms: %s); %s %.3f ms, ratio %.1fx\n", what, ms,
                target, ms < target ? "met" : "MISSED", baseline, base, ms > 0 ? base / ms : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is constructed, so this has to come first.
    // A platform already set by the caller is kept; an empty value counts as unset.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    mdx::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printLine("shaping the main mask", reporter.milliseconds("BM_ShapeFromMask"), 5,
              "pixel-by-pixel XOR", reporter.milliseconds("BM_ShapeFromMaskPixelwise"));
    printLine("composing after a hover change", reporter.milliseconds("BM_ComposeAfterHoverCached"),
              3, "decoding every paint", reporter.milliseconds("BM_ComposeAfterHoverDecoding"));
    benchmark::Shutdown();
    return 0;
}
