#pragma once

// What `mdx-gmouse check` tells a new user: the facts gathered from the system (see
// check_system.h), judged into one finding per line with a verdict and, where something is
// wrong, the fix in one sentence. The text and the --json output print the same report.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/desktop_notices.h"
#include "desktop/desktop_probe.h"
#include "desktop/gnome_focus_source.h"

namespace mdx::cli {

// How opening a node of the mouse went. NotNeeded: the node carries no vendor collection, so
// the program never opens it.
enum class OpenOutcome : std::uint8_t { Opened, PermissionDenied, Busy, Failed, NotNeeded };

struct CollectionUsage {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
};

struct MouseNodeFacts {
    std::string devnode;
    bool descriptorValid = false;
    std::vector<CollectionUsage> collections;
    bool hasInput = false;    // the vendor collection the mouse's button reports come from
    bool hasFeature = false;  // the vendor collection the settings go to
    OpenOutcome open = OpenOutcome::NotNeeded;
    std::string openError;  // strerror text when the open failed
};

struct UdevFacts {
    std::vector<std::filesystem::path> installedRules;  // every copy of the mouse's rule found
    // What stands under the rule's name but is no rule for the mouse (a folder, another
    // device's rule), as "path is a folder, not a file". One in /etc hides the packaged rule.
    std::vector<std::string> badRules;
    bool running = false;  // udev's control socket is there
};

// NotAFile: a folder, a FIFO, a device or a file too large stands in the file's place.
enum class DataFileState : std::uint8_t { Readable, Missing, Unreadable, NotAFile };

struct DataFileFacts {
    std::string name;
    DataFileState state = DataFileState::Missing;
    std::string error;     // why it cannot be read ("is a folder, not a file")
    std::string encoding;  // "UTF-8", "UTF-8 with BOM", "UTF-16LE", "GBK"
    std::vector<std::string> warnings;
    std::string writeError;  // why a file the program writes cannot be written; empty when it can
};

struct DataFolderFacts {
    std::filesystem::path path;
    std::string error;               // why the folder cannot be used; empty when it can
    std::string writeError;          // why no file can be created in it; empty when one can
    std::filesystem::path defaults;  // the folder of the installed default files, if any
    std::vector<DataFileFacts> files;
};

struct DesktopSettingsFacts {
    std::string backend;  // "gnome", "kde", "none", ...
    bool pointerSpeed = false;
    bool wheelLines = false;
};

struct RunningFacts {
    bool window = false;     // holds the single-instance lock
    int runs = 0;            // the `mdx-gmouse run`s of this user
    bool simulated = false;  // a simulated mouse answers on the sim-control socket
    // Why the folder of the sockets and the lock is refused ("... owned by another user").
    std::string runtimeDirProblem;
};

struct NoticeFacts {
    std::optional<NotificationServer> server;  // none: no server runs or can be started
    bool enabled = true;                       // not turned off in config.ini
};

struct GnomeExtensionFacts {
    GnomeExtensionReport report;  // NoShell outside GNOME Shell
    bool appProfiles = false;     // application profiles are on in config.ini
};

struct CheckFacts {
    std::vector<MouseNodeFacts> nodes;  // the hidraw nodes of the mouse, sorted
    UdevFacts udev;
    DataFolderFacts data;
    DesktopSettingsFacts desktop;
    TrayPresence tray = TrayPresence::Unknown;
    DisplaySession session = DisplaySession::None;
    RunningFacts running;
    NoticeFacts notices;
    GnomeExtensionFacts gnomeExtension;
};

enum class Verdict : std::uint8_t { Ok, Warning, Problem, Unknown };
std::string_view verdictName(Verdict verdict);

struct Finding {
    std::string topic;  // "mouse", "access", "udev rule", "data folder", "tray", ...
    Verdict verdict = Verdict::Ok;
    std::string detail;
    std::string fix;  // one sentence; empty when nothing needs doing
};

struct CheckReport {
    CheckFacts facts;
    std::vector<Finding> findings;
    bool mouseUsable = false;
    int exitCode = 0;  // 0 usable mouse, 2 no usable mouse, 1 another problem
};

CheckReport judgeCheckFacts(CheckFacts facts);

// One line per finding: "[verdict] topic: detail. Fix: sentence".
void printCheckReport(const CheckReport& report, std::ostream& out);
nlohmann::ordered_json checkReportJson(const CheckReport& report);

}  // namespace mdx::cli
