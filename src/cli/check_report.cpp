/*
 * Turns the gathered facts about the mouse, udev, the data folder and the desktop into findings,
 * an exit status, and text or JSON output. judgeCheckFacts moves the facts into the report and
 * runs the judge functions one after another; they read report.facts and append to
 * report.findings, so their call order is the order of the output. judgeAccess also sets
 * mouseUsable, which the exit status needs, so the status is worked out after the judges.
 * printCheckReport and checkReportJson only read a finished report, and both take the words for
 * enum values from the name tables here.
 */
#include "cli/check_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "cli/args.h"
#include "device/hidraw_transport.h"

namespace mdx::cli {

namespace {

// Shared by two of the answers in permissionFix. The reload makes udev read the rule files again,
// and the trigger applies them to hidraw nodes that already exist, which is why replugging the
// mouse is offered as the alternative.
constexpr std::string_view kReloadUdev =
    "sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw";

// Gives the tables below a std::string_view element while std::array still deduces its length from
// the list, so a new entry needs no count changed.
struct Named {
    std::string_view name;
};
// Indexed by the numeric value of Verdict, so the order must be that of the enum: Verdict::Problem
// is 2 and gives "problem". The words reach both the text and the JSON.
constexpr std::array kVerdictNames{Named{"ok"}, Named{"warning"}, Named{"problem"},
                                   Named{"unknown"}};
// In the order of OpenOutcome: Busy is 2 and gives "busy".
constexpr std::array kOpenNames{Named{"opened"}, Named{"permission-denied"}, Named{"busy"},
                                Named{"failed"}, Named{"not-needed"}};
// In the order of DataFileState, where NotAFile is 3 and comes last.
constexpr std::array kFileStateNames{Named{"readable"}, Named{"missing"}, Named{"unreadable"},
                                     Named{"not-a-file"}};
// This table and the next follow TrayPresence and DisplaySession, which are declared with the
// desktop code; a change of order there has to be made here too.
constexpr std::array kTrayNames{Named{"present"}, Named{"absent"}, Named{"unknown"}};
constexpr std::array kSessionNames{Named{"x11"}, Named{"wayland"}, Named{"none"},
                                   Named{"x11-unreachable"}};

// Looks a name up by the enum's value. A value past the end of the table makes at() throw
// std::out_of_range, but swapped entries go unnoticed and give a wrong word.
template <std::size_t N, class Enum>
std::string_view nameOf(const std::array<Named, N>& names, Enum value) {
    return names.at(static_cast<std::size_t>(value)).name;
}

// Pads to four digits, so 1 becomes "0001" and 0xff01 becomes "ff01". A 16-bit value needs at most
// four digits and the terminating null, which fits the buffer.
std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Builds one phrase for a node, with usage page and usage in hex: "/dev/hidraw3 (0001:0006,
// ff01:0001, settings)". The opening parenthesis is written first, so each return has to close it.
std::string describeNode(const MouseNodeFacts& node) {
    std::string text = node.devnode + " (";
    // Without a readable descriptor there are no collections to tell of, and the phrase must not
    // claim "no collections".
    if (!node.descriptorValid) {
        return text + "report descriptor unreadable)";
    }
    for (std::size_t i = 0; i < node.collections.size(); ++i) {
        const CollectionUsage& c = node.collections[i];
        text += (i ? ", " : "") + hex4(c.usagePage) + ":" + hex4(c.usage);
    }
    if (node.collections.empty()) {
        text += "no collections";
    }
    if (node.hasInput) {
        text += ", button reports";
    }
    if (node.hasFeature) {
        text += ", settings";
    }
    return text + ")";
}

// Puts the separator between parts: "a" and "b" with ", " give "a, b". It is added once the text
// is no longer empty, so an empty first part leaves no separator in front. An empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : std::string(separator)) + part;
    }
    return text;
}

// Adds one finding: no node at all, nodes that lack a vendor collection, or nodes that carry both.
// Whether they can be opened is left to judgeAccess, which runs next whatever the outcome here.
void judgeMouse(const CheckFacts& facts, CheckReport& report) {
    const auto& nodes = facts.nodes;
    if (nodes.empty()) {
        report.findings.push_back(
            {"mouse", Verdict::Problem, "no mouse 18f8:1286 among the hidraw nodes",
             "Plug the mouse in (straight into the computer, not through a switch) and run the "
             "check again."});
        return;
    }
    std::vector<std::string> described;
    for (const MouseNodeFacts& node : nodes) {
        described.push_back(describeNode(node));
    }
    // The two collections may sit on different nodes, so each is searched for across all of them
    // rather than expected together on one.
    const bool input = std::ranges::any_of(nodes, &MouseNodeFacts::hasInput);
    const bool feature = std::ranges::any_of(nodes, &MouseNodeFacts::hasFeature);
    if (!input || !feature) {
        report.findings.push_back(
            {"mouse", Verdict::Problem,
             "found " + joined(described, ", ") + " but not both of its vendor collections",
             "Replug the mouse; if this stays, its firmware describes itself in a way this "
             "program cannot drive."});
        return;
    }
    report.findings.push_back({"mouse", Verdict::Ok, "found " + joined(described, ", "), ""});
}

// Picks the advice for a refused open. The order of the tests matters: without a running udev no
// rule can help, so that comes before asking whether one is installed, and the last answer relies
// on installedRules not being empty.
std::string permissionFix(const UdevFacts& udev, const std::string& devnode) {
    if (!udev.running) {
        return "udev is not running here (a container?), so no rule applies: give your user "
               "read and write access to " +
               devnode + ".";
    }
    if (udev.installedRules.empty()) {
        return "Install the package, or copy " + std::string(kUdevRuleName) +
               " into /etc/udev/rules.d, then run `" + std::string(kReloadUdev) +
               "` or replug the mouse.";
    }
    return "The rule " + udev.installedRules.front().string() +
           " is installed but not applied to this node (or you are not the user at the "
           "seat): run `" +
           std::string(kReloadUdev) + "` or replug the mouse.";
}

// Adds a finding for each node the program has to open and decides mouseUsable. That takes a
// successful open for the input collection and one for the feature collection, on the same node or
// on two.
void judgeAccess(const CheckFacts& facts, CheckReport& report) {
    bool inputOpens = false;
    bool featureOpens = false;
    for (const MouseNodeFacts& node : facts.nodes) {
        // Such a node is no fault of the setup, so it gets no line and cannot make the mouse
        // unusable.
        if (node.open == OpenOutcome::NotNeeded) {
            continue;
        }
        // Starts as a problem with the node's name as its detail; the cases append to that, and
        // only a successful open changes the verdict.
        Finding finding{"access", Verdict::Problem, node.devnode, ""};
        switch (node.open) {
            case OpenOutcome::Opened:
                finding.verdict = Verdict::Ok;
                finding.detail += " opens for reading and writing";
                // Collected over the loop, so a later node that fails does not undo what an
                // earlier one provided.
                inputOpens = inputOpens || node.hasInput;
                featureOpens = featureOpens || node.hasFeature;
                break;
            case OpenOutcome::PermissionDenied:
                finding.detail += ": permission denied";
                finding.fix = permissionFix(facts.udev, node.devnode);
                break;
            case OpenOutcome::Busy:
                finding.detail += ": busy, another program holds the mouse";
                finding.fix =
                    "Close the program that holds it (another mouse tool, or a virtual machine "
                    "the mouse is passed to) and run the check again.";
                break;
            case OpenOutcome::Failed:
            // The loop has already skipped NotNeeded; the label is here so that the switch names
            // each value of the enum.
            case OpenOutcome::NotNeeded:
                finding.detail += ": cannot open: " + node.openError;
                finding.fix = "Replug the mouse and run the check again.";
                break;
        }
        report.findings.push_back(std::move(finding));
    }
    // If the input node opens but the feature node is denied, this is false and the exit status
    // becomes kExitNoMouse. With no nodes both flags are still false, which gives the same result.
    report.mouseUsable = inputOpens && featureOpens;
}

// Judges the rule files apart from the access itself. A missing rule or a stopped udev is only a
// warning, since the mouse may open all the same; when it does not, judgeAccess reports the
// problem.
void judgeUdev(const CheckFacts& facts, CheckReport& report) {
    const UdevFacts& udev = facts.udev;
    std::vector<std::string> rules;
    for (const auto& rule : udev.installedRules) {
        rules.push_back(rule.string());
    }
    // Reported in addition to the finding below, because a bad file in one folder and a proper
    // rule in another can exist together.
    for (const std::string& bad : udev.badRules) {
        report.findings.push_back(
            {"udev rule", Verdict::Problem, bad,
             "Remove it (with sudo): udev reads a file of this name in place of the packaged "
             "rule, so the mouse's nodes stay closed to you."});
    }
    // Tested before the empty list, since installing a rule does nothing while udev is not
    // running. The rules found are still named in the detail.
    if (!udev.running) {
        report.findings.push_back({"udev", Verdict::Warning,
                                   "udev is not running (a container?); rules installed: " +
                                       (rules.empty() ? std::string("none") : joined(rules, ", ")),
                                   "Nothing to do while the mouse opens; otherwise give your user "
                                   "access to its hidraw nodes."});
    } else if (rules.empty()) {
        report.findings.push_back(
            {"udev", Verdict::Warning, std::string(kUdevRuleName) + " is not installed",
             "Install the package (or copy " + std::string(kUdevRuleName) +
                 " into /etc/udev/rules.d) so that you can open the mouse without root."});
    } else {
        report.findings.push_back(
            {"udev", Verdict::Ok, "rule installed: " + joined(rules, ", "), ""});
    }
}

// Adds a finding for the folder and then one for each data file. Only a folder that cannot be used
// at all ends the function early.
void judgeDataFolder(const CheckFacts& facts, CheckReport& report) {
    const DataFolderFacts& data = facts.data;
    // Nothing can be said about the files of an unusable folder, so this one finding stands for
    // them all.
    if (!data.error.empty()) {
        report.findings.push_back(
            {"data folder", Verdict::Problem, data.error,
             "Make the folder readable and writable for you, or name another with --data-dir."});
        return;
    }
    // The files are still judged after this, as they may be readable, or even writable, in a
    // folder that takes no new ones.
    if (!data.writeError.empty()) {
        report.findings.push_back(
            {"data folder", Verdict::Problem,
             data.path.string() + ": no file can be created in it: " + data.writeError,
             "Make the folder writable for you (chmod u+w '" + data.path.string() +
                 "', or remount it read-write), or name another with --data-dir."});
    } else {
        report.findings.push_back({"data folder", Verdict::Ok, data.path.string(), ""});
    }
    for (const DataFileFacts& file : data.files) {
        const std::string path = (data.path / file.name).string();
        // The file's name serves as the topic, so the output has a line such as "config.ini:
        // readable, UTF-8".
        Finding finding{file.name, Verdict::Ok, "", ""};
        switch (file.state) {
            case DataFileState::Readable:
                finding.detail = "readable, " + file.encoding;
                // A write error outranks warnings: with both present the text tells only the write
                // error, while the JSON still lists the warnings under the file.
                if (!file.writeError.empty()) {
                    finding.verdict = Verdict::Problem;
                    finding.detail += "; cannot be written: " + file.writeError;
                    finding.fix = "Give yourself write access: chmod u+w '" + path + "'.";
                } else if (!file.warnings.empty()) {
                    finding.verdict = Verdict::Warning;
                    // Two warnings on a GBK file read "readable, GBK; first; second".
                    finding.detail += "; " + joined(file.warnings, "; ");
                    finding.fix = "Move " + file.name +
                                  " aside and run the check again: the installed default takes "
                                  "its place.";
                }
                break;
            case DataFileState::Missing:
                // Only a missing config.ini is a problem and can turn the exit status into a
                // failure; another missing file is a warning.
                finding.verdict = file.name == "config.ini" ? Verdict::Problem : Verdict::Warning;
                finding.detail = "missing";
                // An empty defaults path means there is no folder to copy from, so the advice
                // changes to reinstalling.
                finding.fix = data.defaults.empty()
                                  ? "Reinstall the package: its default files are missing."
                                  : "Copy it from " + data.defaults.string() + ".";
                break;
            case DataFileState::Unreadable:
                finding.verdict = Verdict::Problem;
                finding.detail = file.error;
                finding.fix = "Give yourself read and write access: chmod u+rw '" + path + "'.";
                break;
            case DataFileState::NotAFile:
                finding.verdict = Verdict::Problem;
                // Here the error is worded as the rest of a sentence, such as "is a folder, not a
                // file", so the path goes in front as its subject.
                finding.detail = path + " " + file.error;
                finding.fix =
                    "Remove or rename it and run the check again: the installed "
                    "default takes its place.";
                break;
        }
        report.findings.push_back(std::move(finding));
    }
}

// Tells which of the two settings the desktop backend can handle. A desktop without support is a
// warning, so it leaves the exit status alone.
void judgeDesktop(const CheckFacts& facts, CheckReport& report) {
    const DesktopSettingsFacts& desktop = facts.desktop;
    // An empty backend name is treated like "none", which keeps a blank name out of the detail
    // below.
    if (desktop.backend == "none" || desktop.backend.empty()) {
        report.findings.push_back(
            {"desktop settings", Verdict::Warning,
             "no supported desktop (GNOME, KDE): the profiles' pointer speed and wheel lines "
             "are not applied",
             "Set the pointer speed and wheel lines in your desktop's own settings."});
        return;
    }
    const std::string name = desktop.backend;
    Finding finding{"desktop settings", Verdict::Ok, name + ": ", ""};
    finding.detail += std::string("pointer speed ") +
                      (desktop.pointerSpeed ? "can be set" : "cannot be read") + ", wheel lines " +
                      (desktop.wheelLines ? "can be set" : "cannot be set");
    // Only the pointer speed lowers the verdict. With "kde", a settable speed and no wheel lines,
    // the finding stays ok and reads "kde: pointer speed can be set, wheel lines cannot be set".
    if (!desktop.pointerSpeed) {
        finding.verdict = Verdict::Warning;
        finding.fix = name == "gnome" ? "Install the gsettings tool (package libglib2.0-bin)."
                                      : "Check that your desktop's settings files are readable.";
    }
    report.findings.push_back(std::move(finding));
}

// Adds one finding for each possible answer. The Unknown verdict, used when nobody could be asked,
// does not count as a problem in the exit status.
void judgeTray(const CheckFacts& facts, CheckReport& report) {
    switch (facts.tray) {
        case TrayPresence::Present:
            report.findings.push_back({"tray", Verdict::Ok, "a system tray is there", ""});
            break;
        case TrayPresence::Absent:
            report.findings.push_back(
                {"tray", Verdict::Warning,
                 "no system tray: closing the window minimises it instead of hiding it",
                 "Add a tray to your desktop (on GNOME an AppIndicator extension), or keep the "
                 "button functions working without a window with `mdx-gmouse run`."});
            break;
        case TrayPresence::Unknown:
            report.findings.push_back({"tray", Verdict::Unknown,
                                       "neither the session bus nor an X server could be asked",
                                       ""});
            break;
    }
}

// The two working sessions are both ok but explain how macro recording differs between them. No
// session at all is a warning, since `run` works without a window.
void judgeSession(const CheckFacts& facts, CheckReport& report) {
    switch (facts.session) {
        case DisplaySession::X11:
            report.findings.push_back(
                {"session", Verdict::Ok,
                 "X11: macro recording grabs the keyboard while it records, so it takes the "
                 "keys typed into any window",
                 ""});
            break;
        case DisplaySession::Wayland:
            report.findings.push_back(
                {"session", Verdict::Ok,
                 "Wayland: keys reach only the focused window, so macro recording takes only "
                 "keys typed into the mdx-gmouse window",
                 ""});
            break;
        // A problem rather than a warning, because a display is named but does not answer; with a
        // usable mouse this alone makes the exit status 1.
        case DisplaySession::X11Unreachable:
            report.findings.push_back(
                {"session", Verdict::Problem,
                 "X11, but no X server answers at DISPLAY: the window cannot open here",
                 "Start the window from your desktop session (or set DISPLAY to its display), "
                 "or use `mdx-gmouse run` here."});
            break;
        case DisplaySession::None:
            report.findings.push_back(
                {"session", Verdict::Warning,
                 "no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set): the window "
                 "cannot open here",
                 "Start the window from your desktop session, or use `mdx-gmouse run` here."});
            break;
    }
}

// Reports a refused runtime folder, if there is one, and then always one more finding on what is
// running.
void judgeRunning(const CheckFacts& facts, CheckReport& report) {
    const RunningFacts& running = facts.running;
    if (!running.runtimeDirProblem.empty()) {
        report.findings.push_back(
            {"runtime folder", Verdict::Problem, running.runtimeDirProblem,
             "Remove that folder (as its owner or with sudo): the window, `run` and `sim` make it "
             "anew, private to you."});
    }
    // Collects a phrase for each thing that runs; they are joined into one detail, and an empty
    // list means that nothing was found.
    std::vector<std::string> parts;
    if (running.window) {
        parts.emplace_back("the window runs");
    }
    if (running.runs == 1) {
        parts.emplace_back("`mdx-gmouse run` runs");
    } else if (running.runs > 1) {
        parts.emplace_back(std::to_string(running.runs) + " `mdx-gmouse run`s run");
    }
    if (running.simulated) {
        parts.emplace_back("a simulated mouse answers `mdx-gmouse sim`");
    }
    if (parts.empty()) {
        report.findings.push_back(
            {"running", Verdict::Ok, "no window or `mdx-gmouse run` of yours is running", ""});
    } else if ((running.window && running.runs > 0) || running.runs > 1) {
        // Reached when two programs would act on the same press: the window with at least one run,
        // or two runs without a window. A simulated mouse does not count, so the window together
        // with a simulated mouse stays ok.
        report.findings.push_back(
            {"running", Verdict::Warning, joined(parts, ", "),
             "End one of them: both carry out the button functions, so each press acts twice."});
    } else {
        report.findings.push_back({"running", Verdict::Ok, joined(parts, ", "), ""});
    }
}

// A missing server is judged first, as there is then nothing to name in the detail. With a server
// the verdict is ok even when the notices are turned off, because that is the user's choice; only
// the wording changes.
void judgeNotices(const CheckFacts& facts, CheckReport& report) {
    const NoticeFacts& notices = facts.notices;
    if (!notices.server) {
        report.findings.push_back(
            {"notices", Verdict::Warning,
             "no notification server on the session bus: DPI stage and profile changes are not "
             "shown on the desktop",
             "Nothing to do unless you want them: start your desktop's notification server."});
        return;
    }
    // The optional was tested above, so it holds a value here.
    const NotificationServer& server = *notices.server;
    std::string detail = server.name + " " + server.version + " (" + server.vendor + ")";
    detail += notices.enabled ? " shows the DPI stage and profile changes"
                              : " runs; the notices are off ([Options] Notifications=0)";
    report.findings.push_back({"notices", Verdict::Ok, std::move(detail), ""});
}

// Said only in a GNOME Shell session: the extension tells the window in front, which only the
// application profiles need, so it is a warning only while they are on.
void judgeGnomeExtension(const CheckFacts& facts, CheckReport& report) {
    const GnomeExtensionReport& extension = facts.gnomeExtension.report;
    // Outside GNOME Shell the extension has no meaning, so no line is printed at all.
    if (extension.state == GnomeExtensionState::NoShell) {
        return;
    }
    if (extension.state == GnomeExtensionState::Enabled) {
        report.findings.push_back({"gnome extension", Verdict::Ok,
                                   extension.text + ": application profiles follow the window "
                                                    "in front",
                                   ""});
        return;
    }
    // From here on the extension is not enabled. With application profiles off nothing depends on
    // it, so the state is told but stays ok.
    if (!facts.gnomeExtension.appProfiles) {
        report.findings.push_back({"gnome extension", Verdict::Ok,
                                   extension.text + " (only application profiles need it)", ""});
        return;
    }
    // Failed gets its own advice, since switching on an extension that does not work with this
    // shell would not help; the remaining states get the command that enables it.
    report.findings.push_back(
        {"gnome extension", Verdict::Warning, extension.text,
         extension.state == GnomeExtensionState::Failed
             ? "Application profiles do not switch on this GNOME Shell: install a package made "
               "for it, or turn them off (mdx-gmouse apps off)."
             : "Application profiles switch only once it runs: gnome-extensions enable " +
                   std::string(kGnomeExtensionUuid)});
}

}  // namespace

std::string_view verdictName(Verdict verdict) {
    return nameOf(kVerdictNames, verdict);
}

// Takes the facts by value and keeps them in the report, so the JSON can show the raw facts next
// to the findings drawn from them.
CheckReport judgeCheckFacts(CheckFacts facts) {
    CheckReport report;
    report.facts = std::move(facts);
    // Each judge gets the report's own facts together with the report. That works because they
    // change only findings and mouseUsable, so their references into the facts stay valid while
    // findings grows.
    judgeMouse(report.facts, report);
    judgeAccess(report.facts, report);
    judgeUdev(report.facts, report);
    judgeDataFolder(report.facts, report);
    judgeDesktop(report.facts, report);
    judgeTray(report.facts, report);
    judgeSession(report.facts, report);
    judgeRunning(report.facts, report);
    judgeNotices(report.facts, report);
    judgeGnomeExtension(report.facts, report);
    const bool problem = std::ranges::any_of(
        report.findings, [](const Finding& f) { return f.verdict == Verdict::Problem; });
    // An unusable mouse goes before other problems: a broken data folder gives 1 with a usable
    // mouse but 2 without one. Warnings and unknowns alone give 0.
    report.exitCode = !report.mouseUsable ? kExitNoMouse : problem ? kExitFailure : kExitOk;
    return report;
}

void printCheckReport(const CheckReport& report, std::ostream& out) {
    for (const Finding& finding : report.findings) {
        const std::string label = "[" + std::string(verdictName(finding.verdict)) + "]";
        // Pads the label to ten characters so that the topics line up: "[ok]" gets six spaces and
        // "[warning]" one. A label of ten or more gets a single space, which also keeps the
        // unsigned subtraction from wrapping around.
        out << label << std::string(label.size() < 10 ? 10 - label.size() : 1, ' ') << finding.topic
            << ": " << finding.detail;
        // Details carry no full stop of their own; the one before "Fix" ends them, and a finding
        // without a fix ends bare.
        if (!finding.fix.empty()) {
            out << ". Fix: " << finding.fix;
        }
        out << '\n';
    }
}

// Builds the arrays first and then moves them into one object. ordered_json keeps the keys in the
// order written here, so the output is stable to read and compare.
nlohmann::ordered_json checkReportJson(const CheckReport& report) {
    using nlohmann::ordered_json;
    const CheckFacts& facts = report.facts;
    ordered_json nodes = ordered_json::array();
    for (const MouseNodeFacts& node : facts.nodes) {
        ordered_json collections = ordered_json::array();
        for (const CollectionUsage& c : node.collections) {
            // Written as plain numbers, unlike the hex of the text output: usage page 0xff01
            // appears as 65281.
            collections.push_back({{"usagePage", c.usagePage}, {"usage", c.usage}});
        }
        nodes.push_back({{"devnode", node.devnode},
                         {"descriptorValid", node.descriptorValid},
                         {"collections", std::move(collections)},
                         {"buttonReports", node.hasInput},
                         {"settings", node.hasFeature},
                         {"open", nameOf(kOpenNames, node.open)},
                         {"openError", node.openError}});
    }
    ordered_json rules = ordered_json::array();
    for (const auto& rule : facts.udev.installedRules) {
        rules.push_back(rule.string());
    }
    ordered_json files = ordered_json::array();
    for (const DataFileFacts& file : facts.data.files) {
        files.push_back({{"name", file.name},
                         {"state", nameOf(kFileStateNames, file.state)},
                         {"error", file.error},
                         {"encoding", file.encoding},
                         {"warnings", file.warnings},
                         {"writeError", file.writeError}});
    }
    // Stays null when no notification server was found, so the "server" key is present either way.
    ordered_json server = nullptr;
    if (const std::optional<NotificationServer>& found = facts.notices.server) {
        server = {{"name", found->name}, {"vendor", found->vendor}, {"version", found->version}};
    }
    ordered_json findings = ordered_json::array();
    for (const Finding& finding : report.findings) {
        // Carries the same topic, detail and fix as the text output; an empty fix is written as an
        // empty string, not left out.
        findings.push_back({{"topic", finding.topic},
                            {"verdict", verdictName(finding.verdict)},
                            {"detail", finding.detail},
                            {"fix", finding.fix}});
    }
    // Enum values go out as words from the name tables, so renaming an entry there changes this
    // output. Under "running", "run" is derived from the count: two runs give "run" true and
    // "runs" 2.
    return {
        {"exitCode", report.exitCode},
        {"mouseUsable", report.mouseUsable},
        {"nodes", std::move(nodes)},
        {"udev",
         {{"rules", std::move(rules)},
          {"badRules", facts.udev.badRules},
          {"running", facts.udev.running}}},
        {"dataFolder",
         {{"path", facts.data.path.string()},
          {"defaults", facts.data.defaults.string()},
          {"error", facts.data.error},
          {"writeError", facts.data.writeError},
          {"files", std::move(files)}}},
        {"desktopSettings",
         {{"backend", facts.desktop.backend},
          {"pointerSpeed", facts.desktop.pointerSpeed},
          {"wheelLines", facts.desktop.wheelLines}}},
        {"tray", nameOf(kTrayNames, facts.tray)},
        {"session", nameOf(kSessionNames, facts.session)},
        {"running",
         {{"window", facts.running.window},
          {"run", facts.running.runs > 0},
          {"runs", facts.running.runs},
          {"simulated", facts.running.simulated},
          {"runtimeDirProblem", facts.running.runtimeDirProblem}}},
        {"notices", {{"server", std::move(server)}, {"enabled", facts.notices.enabled}}},
        {"findings", std::move(findings)},
    };
}

}  // namespace mdx::cli
