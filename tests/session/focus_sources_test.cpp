/*
 * Checks which source of the focused application startFocusSource picks for each desktop family,
 * and what it does when that source fails to start. Makers supplies factories for fake sources
 * that note their name when started, so a test can read both the winner and the order of attempts.
 * A failed first choice leads to the process source, and the error lists every reason once that
 * fails as well.
 */
#include "session/focus_sources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace mdx {
namespace {

// A source that starts or refuses, and records that it was tried.
class FakeSource final : public FocusSource {
  public:
    // Keeps a reference to the caller's list, so the Makers object that owns it has to outlive the
    // source.
    FakeSource(std::string name, bool works, std::vector<std::string>& tried)
        : name_(std::move(name)), works_(works), tried_(tried) {}
    std::string_view name() const override { return name_; }
    // The listener is dropped, since these tests look only at which source starts. The error text
    // turns up again in the joined message below.
    Status start(FocusListener) override {
        tried_.push_back(name_);
        return works_ ? Status() : Status::error("not offered here");
    }

  private:
    std::string name_;
    bool works_;
    std::vector<std::string>& tried_;
};

// The factories point back to this object, so it must neither move nor go away while they are in
// use.
struct Makers {
    std::vector<std::string> tried;
    std::vector<std::string> busAddresses;

    // Every source works except those named in failing.
    FocusSourceMakers all(const std::vector<std::string>& failing = {}) {
        // Copies the list of failing names, because the argument is often a temporary that is gone
        // by the time a factory runs.
        const auto fake = [this, failing](const std::string& name) {
            const bool works = std::find(failing.begin(), failing.end(), name) == failing.end();
            return std::make_unique<FakeSource>(name, works, tried);
        };
        return {[=] { return fake("x11"); }, [=] { return fake("wlroots"); },
                [=, this](std::string bus) {
                    busAddresses.push_back(bus);
                    return fake("kwin");
                },
                [=](std::string) { return fake("gnome"); },
                [=](std::filesystem::path root, std::function<std::vector<std::string>()>) {
                    // Checked on every fallback, including those where the caller passes empty
                    // options.
                    EXPECT_EQ(root, "/proc");
                    return fake("processes");
                }};
    }
};

TEST(FocusSources, EachDesktopGetsItsSource) {
    const std::vector<std::pair<DesktopFamily, std::string>> cases = {
        {DesktopFamily::OtherX11, "x11"},        {DesktopFamily::KdeX11, "x11"},
        {DesktopFamily::Cinnamon, "x11"},        {DesktopFamily::KdeWayland, "kwin"},
        {DesktopFamily::Gnome, "gnome"},         {DesktopFamily::OtherWayland, "wlroots"},
        {DesktopFamily::NoDisplay, "processes"},
    };
    for (const auto& [family, expected] : cases) {
        // A new object for each family keeps the attempts of one case out of the next.
        Makers makers;
        auto started = startFocusSource(family, makers.all(), {"unix:path=/bus", {}}, {});
        ASSERT_TRUE(started) << expected;
        EXPECT_EQ((*started)->name(), expected);
    }
    Makers kde;
    ASSERT_TRUE(startFocusSource(DesktopFamily::KdeWayland, kde.all(), {"unix:path=/bus", {}}, {}));
    // The address has to arrive unchanged and the factory must be called just once.
    EXPECT_EQ(kde.busAddresses, std::vector<std::string>{"unix:path=/bus"});
}

TEST(FocusSources, ASourceThatDoesNotStartFallsBackToTheProcesses) {
    Makers makers;
    auto started = startFocusSource(DesktopFamily::OtherWayland, makers.all({"wlroots"}), {}, {});
    ASSERT_TRUE(started);
    EXPECT_EQ((*started)->name(), "processes");
    // The process source is tried only after the desktop's own one, never beside it.
    EXPECT_EQ(makers.tried, (std::vector<std::string>{"wlroots", "processes"}));

    Makers none;
    auto failed = startFocusSource(DesktopFamily::Gnome, none.all({"gnome", "processes"}), {}, {});
    ASSERT_FALSE(failed);
    // Each reason carries the name of its source, in the order they were tried.
    EXPECT_EQ(failed.message(), "gnome: not offered here; processes: not offered here");
    // A build without any source says so.
    EXPECT_EQ(startFocusSource(DesktopFamily::OtherX11, {}, {}, {}).message(),
              "no source of the application in front for this desktop");
}

}  // namespace
}  // namespace mdx
