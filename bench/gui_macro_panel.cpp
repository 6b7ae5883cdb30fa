// Showing a recorded step in the macro panel's event list, the list painted, against a
// baseline measured in the same run: rebuilding the whole list for every step. Each run records
// a whole macro, 216 steps, then starts again on an empty list.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editable_list.h"
#include "app/macro_panel.h"
#include "app/menu_tree.h"
#include "app/skin_menu.h"
#include "app/ui_language.h"
#include "macro/key_codes.h"
#include "macro/macro_editor.h"
#include "macro/macro_steps_text.h"
#include "macro/notifier.h"
#include "profile/ui_language.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/summary_reporter.h"

namespace {

using namespace mdx;

class QuietNotifier final : public Notifier {
  public:
    void showMessage(std::string_view text) override {
        // A string_view need not end in a zero byte, so the length goes in as the precision.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    void requestRepaint() override {}
    void requestExit() override {}
};

// Plays the recorder's part by writing steps straight into the first macro of the store. Members
// that others are built from are declared first: store and notifier before editor, and all of
// these before window, so they are destroyed after it.
struct PanelRig {
    PanelRig() {
        skin::loadAdvancedLayout(MDX_SOURCE_DIR "/res/skins", UiLanguage::english(), layouts,
                                 notifier);
        menu.load(app::PopupMenu::EventList, UiLanguage::english());
        store.createMacro(u"bench");
        window.resize(800, 642);
        panel = new app::MacroPanel(&window, editor, menu, layouts, UiLanguage::english());
        // Comes after the panel is made, since showing a window also shows the children it already
        // has; one added later needs its own show().
        window.show();
        panel->enterPage();
        editor.recording = 1;
    }

    // The recorder stores step k of the macro and shows it; at the last step the next one
    // starts a new recording.
    void recordStep(bool rebuild) {
        if (step == kMaxMacroSteps) {
            step = 0;
            editor.eventLines.clear();
        }
        store.withSlots([&] {
            MacroSlot& slot = store.userMacros[0];
            // Key codes run from 4 to 29 and presses alternate with releases: step 0 is a press of
            // 4, step 1 a release of 5, and step 26 a press of 4 again.
            setEventAt(slot, step,
                       {static_cast<std::uint8_t>(4 + step % 26),
                        static_cast<std::uint8_t>(step % 2 == 0 ? kActionPress : kActionRelease),
                        kDefaultDelayMs});
            slot.eventCount = static_cast<std::uint8_t>(step + 1);
        });
        // Gets only the indices, so the step has to be in the store by now.
        editor.appendEventLines(0, step);
        if (rebuild) {
            // With the widget emptied, showEditorState() has to fill the list from the start
            // again, at a cost that grows with step.
            panel->eventList()->clear();
        }
        panel->showEditorState();
        // Runs the paint that is still pending, so that it falls within the time runSteps() takes.
        QApplication::processEvents();
        ++step;
    }

    QuietNotifier notifier;
    skin::SkinLayouts layouts;
    app::SkinMenu menu;
    MacroStore store;
    MacroEditor editor{store, notifier};
    QWidget window;
    app::MacroPanel* panel = nullptr;
    int step = 0;
};

void runSteps(benchmark::State& state, bool rebuild) {
    PanelRig rig;
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.recordStep(rebuild);
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(millis.begin(), millis.end());
    // For 864 samples the index is 864 * 99 / 100 = 855, which leaves the 8 slowest above it.
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

void BM_ShowRecordedStep(benchmark::State& state) {
    runSteps(state, false);
}
// Four whole macros, 864 steps, so that each macro length from 1 to 216 comes up equally often.
BENCHMARK(BM_ShowRecordedStep)->Unit(benchmark::kMillisecond)->Iterations(4 * kMaxMacroSteps);

void BM_ShowRecordedStepRebuildingTheList(benchmark::State& state) {
    runSteps(state, true);
}
BENCHMARK(BM_ShowRecordedStepRebuildingTheList)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4 * kMaxMacroSteps);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    mdx::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looked up by benchmark and counter name, so a renamed benchmark has to be renamed here too.
    const double shown = reporter.counter("BM_ShowRecordedStep", "p99_ms");
    const double rebuilt = reporter.counter("BM_ShowRecordedStepRebuildingTheList", "p99_ms");
    std::printf(
        "\n%-34s p99 %8.3f ms (target < 5 ms: %s); rebuilding the list p99 %.3f ms, "
        "ratio %.1fx\n",
        "a recorded step shown", shown, shown < 5 ? "met" : "MISSED", rebuilt,
        shown > 0 ? rebuilt / shown : 0.0);
    benchmark::Shutdown();
    return 0;
}
