/*
 * Collects the facts a system check is judged on: the mouse's hidraw nodes, the udev rules, the
 * data folder, the desktop session and the processes already running. gatherCheckFacts calls the
 * probes one after another through the functions held in a CheckSystem, and linuxCheckSystem fills
 * that with the ones that ask this machine. What goes wrong is kept in the facts as a state or a
 * text, so the later probes still run. The data folder has to be probed before the notification
 * and application profile settings, because both are read from the config.ini found there.
 */
#include "cli/check_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/status.h"
#include "desktop/desktop_notices.h"
#include "desktop/desktop_session.h"
#include "desktop/system_settings.h"
#include "device/hidraw_transport.h"
#include "device/report_descriptor.h"
#include "device/transport.h"
#include "ini/ini.h"
#include "ini/regular_file.h"
#include "ini/text_encoding.h"
#include "profile/app_profiles.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"
#include "system/instance_lock.h"
#include "system/runtime_dir.h"
#include "system/unix_socket.h"

namespace mdx::cli {

namespace fs = std::filesystem;

namespace {

struct EncodingName {
    TextEncoding encoding;
    const char* name;
};
constexpr EncodingName kEncodingNames[] = {
    {TextEncoding::Utf8, "UTF-8"},
    {TextEncoding::Utf8Bom, "UTF-8 with BOM"},
    {TextEncoding::Utf16Le, "UTF-16LE"},
    {TextEncoding::Gbk, "GBK"},
};

// An encoding without a row in the table comes out as "unknown", so a new enumerator needs a row
// to be named in the report.
std::string encodingName(TextEncoding encoding) {
    for (const EncodingName& entry : kEncodingNames) {
        if (entry.encoding == encoding) {
            return entry.name;
        }
    }
    return "unknown";
}

// The error_code overload returns false for a failed lookup instead of throwing, so a folder that
// can't be searched counts as not holding the file.
bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// What the program would trip over in config.ini: it reads missing keys as 0, so a file that
// lost its sections still loads, but not as the user left it.
std::vector<std::string> configWarnings(const fs::path& file) {
    std::vector<std::string> warnings;
    const ini::Snapshot config = ini::snapshot(file);
    const std::string current = config.readString(kInitSection, kCurConfigKey, kInitCheckWidth);
    const int number = ini::toInt(current);
    // Tested before the range, so that an empty value is reported as missing and not as a number
    // with nothing to quote.
    if (current.empty()) {
        warnings.emplace_back("[Init] CurConfig is missing");
    } else if (number < 1 || number > kUserProfileCount) {
        warnings.push_back("[Init] CurConfig is " + current + ", not a profile 1-5");
    }
    std::string missing;
    for (int n = 1; n <= kUserProfileCount; ++n) {
        if (!hasProfileKeys(file, n)) {
            // Joins the sections into one warning: if profiles 2 and 4 have no keys, the text
            // holds the section name of 2, a comma, then that of 4.
            missing += (missing.empty() ? "" : ", ") + configSection(n);
        }
    }
    if (!missing.empty()) {
        warnings.push_back("no profile keys in " + missing);
    }
    return warnings;
}

// The files the program writes (constMacro.dat is only read).
constexpr std::string_view kWrittenDataFiles[] = {"config.ini", "Macro_EN.dat", "Macro_CN.dat"};

// The early returns leave encoding, writeError and warnings untouched, so those fields speak only
// of a file whose bytes were read.
DataFileFacts probeDataFile(const fs::path& dir, const std::string& name) {
    DataFileFacts facts;
    facts.name = name;
    const fs::path path = dir / name;
    // Whatever stands in the file's place is looked at, never read without end or waited on.
    const RegularFileRead read = readRegularFile(path, kMaxSettingsFileBytes);
    switch (read.state) {
        case RegularFileRead::State::Read:
            break;
        // Sets nothing, so the default state of DataFileFacts is what stands for a missing file.
        case RegularFileRead::State::Missing:
            return facts;
        case RegularFileRead::State::Unreadable:
            facts.state = DataFileState::Unreadable;
            facts.error = read.problem();
            return facts;
        case RegularFileRead::State::Folder:
        case RegularFileRead::State::NotRegular:
        case RegularFileRead::State::TooLarge:
            facts.state = DataFileState::NotAFile;
            facts.error = read.problem();
            return facts;
    }
    facts.state = DataFileState::Readable;
    facts.encoding = encodingName(detectEncoding(read.bytes));
    // Write access matters only for the files the program writes, so a read-only constMacro.dat
    // gets no writeError. AT_EACCESS tests with the effective user and group, as a real open
    // would, where plain access() uses the real ones.
    if (std::ranges::find(kWrittenDataFiles, name) != std::end(kWrittenDataFiles) &&
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        facts.writeError = std::strerror(errno);
    }
    // Comes after the read above, so configWarnings is only given a path that was just seen to be
    // a regular file within the size limit.
    if (name == "config.ini") {
        facts.warnings = configWarnings(path);
    }
    return facts;
}

// Every write replaces a file through a new one beside it, so the folder must take new files.
Status checkFolderWritable(const fs::path& dir) {
    // mkstemp writes the name it chose over the X characters, so it needs this mutable string, and
    // the unlink below relies on the changed text. Creating a real file also finds what permission
    // bits don't show, such as a file system with no room for another file.
    std::string temporary = (dir / ".check.XXXXXX").string();
    if (!UniqueFd(::mkstemp(temporary.data())).valid()) {
        return Status::error(std::strerror(errno));
    }
    ::unlink(temporary.c_str());
    return {};
}

// Whether a rule line names the mouse's vendor and product (hex digits in either case).
bool matchesTheMouse(std::string_view rules) {
    std::size_t start = 0;
    while (start < rules.size()) {
        std::size_t end = rules.find('\n', start);
        // A last line without a newline ends at the end of the text; start then becomes one past
        // the size, which ends the loop.
        end = end == std::string_view::npos ? rules.size() : end;
        std::string line(rules.substr(start, end - start));
        start = end + 1;
        // Lowering the line lets one search find idVendor and hex digits in either case. The
        // lambda takes unsigned char because tolower is undefined for negative values other than
        // EOF.
        std::ranges::transform(line, line.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        // Each id must follow its own key, with both on the same line: ATTRS{idVendor}=="18f8",
        // ATTRS{idProduct}=="1286" matches, while swapped ids don't. The quotes in the search keep
        // a longer value such as "12860" from matching.
        const std::size_t vendor = line.find("idvendor");
        const std::size_t product = line.find("idproduct");
        if (vendor != std::string::npos && product != std::string::npos &&
            line.find("\"18f8\"", vendor) != std::string::npos &&
            line.find("\"1286\"", product) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Connecting tells a listening process from a socket file left behind, which would refuse. The &&
// keeps connectTo from being given an address that socketAddress failed to fill, and the temporary
// UniqueFd ends the connection at once.
bool socketAnswers(const fs::path& socketPath) {
    sockaddr_un address;
    return socketAddress(socketPath, address) && UniqueFd(connectTo(address)).valid();
}

// An `mdx-gmouse run` of this user other than this process, found by its command line.
// The `mdx-gmouse run` processes of this user: more than one means each press acts twice (a
// second one refuses to start, but an older version or one started by hand beside it may run).
int residentRuns() {
    constexpr std::size_t kMaxCommandLine = 64 * 1024;
    int runs = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Process folders in /proc have names made of digits only; the rest, and this process
        // itself, are passed over.
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            pid == std::to_string(::getpid())) {
            continue;
        }
        struct stat info {};
        // A process that ended since the folder was listed fails the stat and is skipped like one
        // of another user.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) {
            continue;
        }
        const RegularFileRead read = readRegularFile(entry.path() / "cmdline", kMaxCommandLine);
        const std::string_view arguments = read.bytes;
        // Arguments in cmdline are each ended by a NUL: "/usr/bin/mdx-gmouse", NUL, "run", NUL
        // gives end = 19, and command starts at "run". Without a NUL, as in the empty cmdline of a
        // kernel thread, command stays empty and can't match. The views point into read.bytes, so
        // read has to outlive them.
        const std::size_t end = arguments.find('\0');
        const std::string_view program = arguments.substr(0, end);
        const std::string_view command =
            end == std::string_view::npos ? std::string_view() : arguments.substr(end + 1);
        // Only the file name of the program counts, so the install folder doesn't matter, but
        // "run" must be the whole first argument.
        if (fs::path(program).filename() == "mdx-gmouse" &&
            command.substr(0, command.find('\0')) == "run") {
            ++runs;
        }
    }
    return runs;
}

}  // namespace

std::vector<MouseNodeFacts> probeMouseNodes(HidrawEnumerator& enumerator,
                                            const std::function<int(const std::string&)>& open) {
    std::vector<MouseNodeFacts> nodes;
    for (const HidrawNode& found : enumerator.findNodes(kMouseVendorId, kMouseProductId)) {
        MouseNodeFacts node;
        node.devnode = found.devnode;
        if (const auto descriptor = parseReportDescriptor(found.reportDescriptor)) {
            node.descriptorValid = true;
            for (const TopLevelCollection& collection : descriptor->collections) {
                node.collections.push_back({collection.usagePage, collection.usage});
            }
            const MouseCollections mouse = findMouseCollections(*descriptor);
            node.hasInput = mouse.hasInput();
            node.hasFeature = mouse.hasFeature();
        }
        // A node that has neither collection, or whose descriptor didn't parse, is listed without
        // an attempt to open it.
        if (node.hasInput || node.hasFeature) {
            const UniqueFd fd(open(node.devnode));
            // Saved before a later call can change errno; it is used for both the outcome and the
            // text.
            const int error = errno;
            if (fd.valid()) {
                node.open = OpenOutcome::Opened;
            } else {
                node.open = error == EACCES || error == EPERM ? OpenOutcome::PermissionDenied
                            : error == EBUSY                  ? OpenOutcome::Busy
                                                              : OpenOutcome::Failed;
                node.openError = std::strerror(error);
            }
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

UdevFacts probeUdev(const std::vector<fs::path>& ruleDirs, const fs::path& controlSocket) {
    UdevFacts facts;
    std::vector<fs::path> seen;
    for (const fs::path& dir : ruleDirs) {
        // /lib is a link to /usr/lib on merged-/usr systems: one file, listed once.
        std::error_code error;
        const fs::path listed = dir / kUdevRuleName;
        // Resolves links and accepts a path whose last parts don't exist, so missing rules can be
        // compared too.
        const fs::path rule = fs::weakly_canonical(listed, error);
        if (std::ranges::find(seen, rule) != seen.end()) {
            continue;
        }
        seen.push_back(rule);
        const RegularFileRead read = readRegularFile(listed, kMaxSettingsFileBytes);
        if (read.state == RegularFileRead::State::Missing) {
            continue;
        }
        // A link to /dev/null, the usual way to switch a packaged rule off, is reported too.
        if (!read.ok()) {
            // Names the path as listed, since the resolved path of a rule linked to /dev/null
            // would no longer tell which rule it is.
            facts.badRules.push_back(listed.string() + " " + read.problem());
        } else if (!matchesTheMouse(read.bytes)) {
            facts.badRules.push_back(listed.string() + " does not match the mouse 18f8:1286");
        } else {
            facts.installedRules.push_back(rule);
        }
    }
    struct stat info {};
    // Tells only that a socket stands at this path; no connection is made.
    facts.running = ::stat(controlSocket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    return facts;
}

DataFolderFacts probeDataFolder(const DataDirSearch& search) {
    DataFolderFacts facts;
    // The first folder with a config.ini wins, so the order of defaultsDirs is a priority. It runs
    // before the search for the data folder, so the defaults are known even if that fails.
    for (const fs::path& defaults : search.defaultsDirs) {
        if (pathExists(defaults / "config.ini")) {
            facts.defaults = defaults;
            break;
        }
    }
    const Result<DataPaths> located = locateDataDir(search);
    if (!located) {
        // path stays empty on this return, and gatherCheckFacts tests for that before it reads any
        // settings.
        facts.error = located.message();
        return facts;
    }
    facts.path = located->dataDir();
    facts.writeError = checkFolderWritable(facts.path).message();
    for (const char* name : kDefaultDataFiles) {
        facts.files.push_back(probeDataFile(facts.path, name));
    }
    return facts;
}

DesktopSettingsFacts probeDesktopSettings() {
    const std::unique_ptr<SystemSettings> settings =
        desktopSettingsForSession(currentDesktopSession({kMouseVendorId, kMouseProductId}));
    const DesktopSupport support = settings->support();
    return DesktopSettingsFacts{support.family, support.canSetPointerSpeed(),
                                support.canSetWheelLines()};
}

RunningFacts probeRunning() {
    RunningFacts facts;
    if (const Result<fs::path> location = runtimeDirLocation()) {
        if (const Status problem = privateDirProblem(*location); !problem) {
            facts.runtimeDirProblem = problem.message();
        }
    }
    // runtimeDir() is used only if no problem was recorded above; otherwise the bare location
    // still lets the lock and the socket be looked up.
    if (const Result<fs::path> dir =
            facts.runtimeDirProblem.empty() ? runtimeDir() : runtimeDirLocation()) {
        // `run` holds the same lock and names itself there.
        const std::optional<InstanceHolder> holder = findInstance(*dir);
        facts.window = holder && holder->kind != InstanceLock::kRun;
        facts.simulated = socketAnswers(*dir / "sim.sock");
    }
    // Counted from the process list and not from the lock, so it works even when no runtime folder
    // was found.
    facts.runs = residentRuns();
    return facts;
}

// The values are matched to the members of CheckSystem by position, so a member added or moved
// there needs the same change here.
CheckSystem linuxCheckSystem() {
    return CheckSystem{
        std::make_unique<UdevEnumerator>(),
        [](const std::string& devnode) { return ::open(devnode.c_str(), O_RDWR | O_CLOEXEC); },
        {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"},
        "/run/udev/control",
        probeDesktopSettings,
        [] { return trayPresenceOf(askSystemTray()); },
        currentDisplaySession,
        probeRunning,
        [] { return findNotificationServer(); },
        [] { return gnomeExtensionState(); },
    };
}

CheckFacts gatherCheckFacts(CheckSystem& system, const DataDirSearch& search) {
    CheckFacts facts;
    facts.nodes = probeMouseNodes(*system.enumerator, system.openNode);
    facts.udev = probeUdev(system.udevRuleDirs, system.udevControlSocket);
    facts.data = probeDataFolder(search);
    facts.desktop = system.desktopSettings();
    facts.tray = system.tray();
    facts.session = system.session();
    facts.running = system.running();
    facts.notices.server = system.notificationServer();
    // Without a data folder there is no setting to read, and the two fallbacks differ:
    // notifications count as enabled, application profiles as disabled.
    facts.notices.enabled =
        facts.data.path.empty() || readNotifications(facts.data.path / "config.ini");
    facts.gnomeExtension.report = system.gnomeExtension();
    facts.gnomeExtension.appProfiles =
        !facts.data.path.empty() && readAppProfiles(facts.data.path / "config.ini").enabled;
    return facts;
}

}  // namespace mdx::cli
