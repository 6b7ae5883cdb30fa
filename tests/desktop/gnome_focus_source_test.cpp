/*
 * Checks that the report on the GNOME Shell extension and the start of the focus source agree, for
 * each extension state in a table and for a bus without a shell. A fake shell on a private bus
 * answers GetExtensionInfo from a state and an error text fixed when it is built. Each row gets
 * its own bus and shell, reads the report, then starts a source on the same address and compares
 * the two. The shell has to be serving before the first question, or the bus would look like one
 * without a shell.
 */
#include "desktop/gnome_focus_source.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>

#include "support/private_bus.h"
#include "support/served_bus.h"

namespace mdx {
namespace {

// org.gnome.Shell answering GetExtensionInfo: for the program's extension the given state (and
// error text), or nothing when it is not installed; for any other uuid nothing.
class FakeGnomeShell {
  public:
    // The state and the error text are declared before bus_ and so are set before it is built; a
    // call that arrives early finds them ready.
    FakeGnomeShell(const std::string& address, std::optional<double> state, std::string error)
        : state_(state),
          error_(std::move(error)),
          bus_(address, "org.gnome.Shell", [this](sd_bus* bus) {
              // Passing this as the user data is how the static handler gets back to the object.
              return sd_bus_add_object_vtable(bus, nullptr, "/org/gnome/Shell",
                                              "org.gnome.Shell.Extensions", kVtable, this);
          }) {}
    bool serving() const { return bus_.serving(); }
    const std::string& busError() const { return bus_.error(); }

  private:
    static int info(sd_bus_message* call, void* userdata, sd_bus_error*) {
        const auto* self = static_cast<FakeGnomeShell*>(userdata);
        const char* uuid = nullptr;
        if (const int read = sd_bus_message_read(call, "s", &uuid); read < 0) {
            return read;
        }
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(call, &reply);
        // The container is opened and closed whatever the uuid, so an extension that is not
        // installed gives a valid empty dictionary instead of an error.
        sd_bus_message_open_container(reply, 'a', "{sv}");
        if (self->state_ && uuid == kGnomeExtensionUuid) {
            sd_bus_message_append(reply, "{sv}{sv}{sv}", "uuid", "s", uuid, "state", "d",
                                  *self->state_, "name", "s", "mdx-gmouse");
            // The key is left out when there is no text, so most rows also cover a reply without
            // "error".
            if (!self->error_.empty()) {
                sd_bus_message_append(reply, "{sv}", "error", "s", self->error_.c_str());
            }
        }
        sd_bus_message_close_container(reply);
        // With a null bus sd-bus sends on the bus the reply belongs to. The send keeps what it
        // needs, so the reference held here is dropped right after.
        const int sent = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return sent;
    }
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetExtensionInfo", "s", "a{sv}", info, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    std::optional<double> state_;
    std::string error_;
    test::ServedBus bus_;  // last: serving ends before the state goes
};

struct ShellCase {
    const char* label;
    std::optional<double> state;  // nullopt: not installed
    const char* error;
    GnomeExtensionState expected;
    const char* textHas;
};

// The table rows keep pointers into this string, so it must outlive them and stay unchanged.
const std::string kEnable = "gnome-extensions enable " + std::string(kGnomeExtensionUuid);

class GnomeExtensionStateTest : public testing::TestWithParam<ShellCase> {
  protected:
    test::PrivateBus bus_;
};

// check's line and start() agree: only an enabled extension starts, and whatever keeps it from
// running is said, with the command that enables it where enabling is what is missing.
TEST_P(GnomeExtensionStateTest, TellsTheStateAndHowToEnable) {
    const ShellCase& c = GetParam();
    FakeGnomeShell shell(bus_.address(), c.state, c.error);
    ASSERT_TRUE(shell.serving()) << shell.busError();

    const GnomeExtensionReport report = gnomeExtensionState(bus_.address());
    EXPECT_EQ(report.state, c.expected) << report.text;
    EXPECT_NE(report.text.find(c.textHas), std::string::npos) << report.text;

    // The source is a temporary and is gone after this statement; only the outcome of the start is
    // looked at.
    const Status started =
        makeGnomeFocusSource(bus_.address())->start([](const FocusedApplication&) {});
    // One comparison covers both directions: an enabled extension must start, and any other state
    // must refuse.
    EXPECT_EQ(started.ok(), c.expected == GnomeExtensionState::Enabled) << started.message();
    if (!started) {
        // The refusal has to be the report's text word for word, so the two cannot drift apart.
        EXPECT_EQ(started.message(), report.text);
    }
}

// States 2, 6 and 7 all count as Disabled and must name the enabling command, while 8 counts as
// Enabled just like 1. State 3 must pass on the shell's own error text; state 4 comes without one,
// so the report has to mention the version itself. The labels become test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    States, GnomeExtensionStateTest,
    testing::Values(ShellCase{"NotInstalled", std::nullopt, "", GnomeExtensionState::NotInstalled,
                              kEnable.c_str()},
                    ShellCase{"Disabled", 2.0, "", GnomeExtensionState::Disabled, kEnable.c_str()},
                    ShellCase{"InitializedNotEnabled", 6.0, "", GnomeExtensionState::Disabled,
                              kEnable.c_str()},
                    ShellCase{"Error", 3.0, "TypeError: x is undefined",
                              GnomeExtensionState::Failed, "TypeError: x is undefined"},
                    ShellCase{"OutOfDate", 4.0, "", GnomeExtensionState::Failed, "version"},
                    ShellCase{"Disabling", 7.0, "", GnomeExtensionState::Disabled, kEnable.c_str()},
                    ShellCase{"Enabled", 1.0, "", GnomeExtensionState::Enabled, "is enabled"},
                    ShellCase{"Enabling", 8.0, "", GnomeExtensionState::Enabled, "is enabled"}),
    [](const auto& info) { return std::string(info.param.label); });

// NoShell differs from NotInstalled: here nobody owns the shell's name, while there a shell
// answers with an empty dictionary.
TEST(GnomeExtensionState, NoShellOnTheBus) {
    test::PrivateBus bus;
    const GnomeExtensionReport report = gnomeExtensionState(bus.address());
    EXPECT_EQ(report.state, GnomeExtensionState::NoShell);
    EXPECT_NE(report.text.find("GNOME Shell is not"), std::string::npos) << report.text;
    EXPECT_FALSE(makeGnomeFocusSource(bus.address())->start([](const FocusedApplication&) {}));
}

}  // namespace
}  // namespace mdx
