/*
 * Registers recording functions with a StartSequence, runs it, and checks that the steps ran in
 * the sequence's own order and that run returns the failing step, or Count when none failed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/start_sequence.h"

namespace mdx::app {
namespace {

TEST(StartSequence, RunsTheStepsInOrderAndStopsAtTheFirstThatFails) {
    StartSequence sequence;
    std::vector<StartStep> ran;
    // Set in another order than the one expected below, so a sequence that followed the set calls
    // would fail.
    for (const StartStep step : {StartStep::AddTrayIcon, StartStep::ReadLanguage,
                                 StartStep::StartWorkers, StartStep::OpenDevice}) {
        sequence.set(step, [&ran, step] {
            ran.push_back(step);
            return true;
        });
    }
    EXPECT_EQ(sequence.run(), StartStep::Count);
    EXPECT_EQ(ran, (std::vector<StartStep>{StartStep::StartWorkers, StartStep::ReadLanguage,
                                           StartStep::OpenDevice, StartStep::AddTrayIcon}));

    ran.clear();
    // A second set replaces the step's function; the other three stay set.
    sequence.set(StartStep::OpenDevice, [&ran] {
        ran.push_back(StartStep::OpenDevice);
        return false;
    });
    EXPECT_EQ(sequence.run(), StartStep::OpenDevice);
    EXPECT_EQ(ran, (std::vector<StartStep>{StartStep::StartWorkers, StartStep::ReadLanguage,
                                           StartStep::OpenDevice}));
    // Never set here, yet the first run still got through to Count.
    EXPECT_FALSE(sequence.isSet(StartStep::LoadLayouts));
    EXPECT_EQ(startStepName(StartStep::OpenDevice), "open device");
    EXPECT_EQ(startStepName(StartStep::AddTrayIcon), "add tray icon");
}

}  // namespace
}  // namespace mdx::app
