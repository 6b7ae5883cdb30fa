/*
 * Asks GNOME Shell over the session bus whether the program's extension runs, and turns the answer
 * into a state with a line of text for the user. stateOf goes step by step: reach the bus, find
 * the Shell, call GetExtensionInfo, parse the dictionary, map the state number; the first step
 * that fails decides the report. The focus source uses the same report to start or to refuse, and
 * delivers no focus changes itself.
 */
#include "desktop/gnome_focus_source.h"

#include <string>
#include <utility>

#include "desktop/shell_bus.h"

namespace mdx {

namespace {
// A namespace of its own: a unity build puts other files' helpers beside these.
namespace gnome_extension {

constexpr const char* kShellName = "org.gnome.Shell";
constexpr const char* kShellPath = "/org/gnome/Shell";
constexpr const char* kExtensionsInterface = "org.gnome.Shell.Extensions";
// The Shell's ExtensionState values this needs (GNOME 45 added the passing ones, 7 and 8);
// 6 (initialized) is a disabled one not yet run.
constexpr double kStateEnabled = 1;
constexpr double kStateDisabled = 2;
constexpr double kStateInitialized = 6;
constexpr double kStateDisabling = 7;
constexpr double kStateEnabling = 8;

// The extension's state and its error text from GetExtensionInfo's a{sv}; an empty dictionary
// is an extension the Shell does not know.
struct ExtensionInfo {
    bool known = false;
    double state = 0;
    std::string error;
};

// Returns a negative number when the message has another shape than expected, and 0 when the
// dictionary was read to its end. Keys may come in any order, and those not needed are skipped.
int readInfo(sd_bus_message* reply, ExtensionInfo& info) {
    int result = sd_bus_message_enter_container(reply, 'a', "{sv}");
    // Entering gives 0 at the end of the array, which ends the loop. The test of result comes
    // first so that an error from the previous entry is not overwritten.
    while (result >= 0 && (result = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
        info.known = true;
        const char* key = nullptr;
        if ((result = sd_bus_message_read(reply, "s", &key)) < 0) {
            break;
        }
        const std::string_view name = key;
        if (name == "state") {
            // The variant must hold a double; another type fails the read and with it the whole
            // parse.
            result = sd_bus_message_read(reply, "v", "d", &info.state);
        } else if (name == "error") {
            const char* text = nullptr;
            result = sd_bus_message_read(reply, "v", "s", &text);
            // The text points into the message, so it is copied.
            info.error = text != nullptr ? text : "";
        } else {
            result = sd_bus_message_skip(reply, "v");
        }
        if (result >= 0) {
            result = sd_bus_message_exit_container(reply);
        }
    }
    return result;
}

std::string enableHint() {
    return "gnome-extensions enable " + std::string(kGnomeExtensionUuid);
}

class GnomeFocusSource final : public FocusSource {
  public:
    explicit GnomeFocusSource(std::string busAddress) : busAddress_(std::move(busAddress)) {}

    std::string_view name() const override { return "GNOME Shell extension"; }

    // The listener is fed by the program's service, which the extension calls.
    Status start(FocusListener) override {
        // Checked once per start; an extension disabled later is not noticed here.
        GnomeExtensionReport report = gnomeExtensionState(busAddress_);
        if (report.state != GnomeExtensionState::Enabled) {
            return Status::error(std::move(report.text));
        }
        return {};
    }

  private:
    std::string busAddress_;
};

GnomeExtensionReport stateOf(const std::string& busAddress) {
    const std::string uuid(kGnomeExtensionUuid);
    Result<shell_bus::BusPtr> bus = shell_bus::open(busAddress);
    if (!bus) {
        return {GnomeExtensionState::NoShell, bus.message()};
    }
    if (!shell_bus::hasOwner(bus->get(), kShellName)) {
        return {GnomeExtensionState::NoShell, "GNOME Shell is not on the session bus"};
    }
    shell_bus::BusError error;
    sd_bus_message* reply = nullptr;
    const int result =
        sd_bus_call_method(bus->get(), kShellName, kShellPath, kExtensionsInterface,
                           "GetExtensionInfo", error.get(), &reply, "s", uuid.c_str());
    if (result < 0) {
        return {GnomeExtensionState::NoShell,
                "GNOME Shell did not tell its extensions: " + error.text(result)};
    }
    // Owns the reply from here on, so that each return below releases it.
    const shell_bus::MessagePtr owned(reply);
    ExtensionInfo info;
    if (readInfo(reply, info) < 0) {
        return {GnomeExtensionState::NoShell,
                "GNOME Shell told its extensions in a form not known"};
    }
    if (!info.known) {
        return {GnomeExtensionState::NotInstalled,
                "the GNOME Shell extension " + uuid +
                    " is not installed (it comes with the package; log out and in after "
                    "installing it), then: " +
                    enableHint()};
    }
    // Enabling counts as enabled, and disabling as disabled below, since each is on its way there.
    // The numbers arrive as doubles, but small whole numbers are exact in them, so == is reliable.
    if (info.state == kStateEnabled || info.state == kStateEnabling) {
        return {GnomeExtensionState::Enabled, "the GNOME Shell extension " + uuid + " is enabled"};
    }
    if (info.state == kStateDisabled || info.state == kStateInitialized ||
        info.state == kStateDisabling) {
        return {GnomeExtensionState::Disabled,
                "the GNOME Shell extension " + uuid + " is not enabled: " + enableHint()};
    }
    // Reached by the states not named above, and by a dictionary without a state, which leaves
    // info.state at 0. The Shell's own error text is preferred when there is one.
    std::string why =
        info.error.empty() ? "it is not made for this version of GNOME Shell" : info.error;
    return {GnomeExtensionState::Failed,
            "the GNOME Shell extension " + uuid + " does not run: " + why};
}

}  // namespace gnome_extension
}  // namespace

GnomeExtensionReport gnomeExtensionState(const std::string& busAddress) {
    return gnome_extension::stateOf(busAddress);
}

std::unique_ptr<FocusSource> makeGnomeFocusSource(std::string busAddress) {
    return std::make_unique<gnome_extension::GnomeFocusSource>(std::move(busAddress));
}

}  // namespace mdx
