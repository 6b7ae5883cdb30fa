// The check command: its facts gathered against fake hidraw nodes, udev folders and data
// folders, the verdicts and exit codes judged from them, and the program's own --json output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/check_report.h"
#include "cli/check_system.h"
#include "desktop/desktop_probe.h"
#include "source_paths.h"
#include "support/fake_notification_server.h"
#include "support/hid_descriptors.h"
#include "support/hostile_paths.h"
#include "support/private_bus.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "system/runtime_dir.h"

namespace mdx::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::cat;
using test::HostilePath;
using test::kFeature7;
using test::kInput6;
using test::kMouse1;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Stands in for the search for the mouse: it ignores the vendor and product asked for and returns
// the nodes the test listed, in the same order.
class FakeEnumerator : public HidrawEnumerator {
  public:
    explicit FakeEnumerator(std::vector<HidrawNode> nodes) : nodes_(std::move(nodes)) {}
    std::vector<HidrawNode> findNodes(std::uint16_t, std::uint16_t) override { return nodes_; }

  private:
    std::vector<HidrawNode> nodes_;
};

// udev's control socket is a socket; a plain file of that name is no running udev.
void makeSocket(const fs::path& path) {
    // Leaves a socket file at `path` for probeUdev() to find. Nothing listens on it, so udev must
    // be judged running by the kind of file and not by an answer to a connection.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less than the array size, because the copy below takes one byte more than the text,
    // its closing zero. A failed ASSERT_ returns from this function only; the fixture's
    // constructor goes on.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // bind() is what creates the file. Closing the descriptor afterwards does not remove it, so
    // the socket stays for the whole test.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Read from the source tree before main() starts, so the tests judge the shipped rule itself and
// not a copy of its text.
const std::string kPackagedRule =
    readFile(fs::path(MDX_SOURCE_DIR) / "res/udev/70-mdx-gmouse.rules");

// A small config.ini that gives the check nothing to complain about: a current profile within
// range and all five profile sections. Tests append an [Options] section to it, which works
// because the text ends with a complete line.
const std::string kGoodConfig = [] {
    std::string text = "[Init]\nCurConfig=1\nVER_SEL=1\n";
    for (int n = 1; n <= 5; ++n) {
        text += "[Config" + std::to_string(n) + "]\nK0=1\nDPI_LEVEL=0\n";
    }
    return text;
}();

// One machine as the check sees it: the mouse's nodes with the errno each open gives (0: it
// opens), udev's rule folders and control socket, a data folder and the desktop's answers.
class CheckFixture : public testing::Test {
  protected:
    // Both rule folders start empty, so a test begins without an installed rule until it calls
    // installRule() or writes one. The data folder holds config.ini alone; tests that judge the
    // macro files add them.
    CheckFixture() {
        fs::create_directories(dir_ / "etc-rules");
        fs::create_directories(dir_ / "lib-rules");
        fs::create_directories(dir_ / "data");
        writeFile(dir_ / "data" / "config.ini", kGoodConfig);
        makeSocket(dir_ / "control");
        search_.explicitDir = dir_ / "data";
    }

    void installRule() { writeFile(dir_ / "lib-rules" / "70-mdx-gmouse.rules", kPackagedRule); }

    // Runs the real gathering and judging over the fixture's fields. The system is built anew on
    // every call, so a test can change a field and call check() again to see what that one change
    // does.
    CheckReport check() {
        // The members are filled by position, so the entries must keep the order of CheckSystem's
        // declaration.
        CheckSystem system{
            std::make_unique<FakeEnumerator>(nodes_),
            [this](const std::string& devnode) {
                // Every attempt is recorded, including those that fail, so a test can tell which
                // nodes were touched. The list is not cleared between calls.
                opened_.push_back(devnode);
                // Looking up a node that has no entry creates one with 0, which means it opens.
                // Otherwise this behaves like open(2): errno is set and -1 returned.
                if (const int error = openErrors_[devnode]; error != 0) {
                    errno = error;
                    return -1;
                }
                // A real descriptor, since the code under test closes what it is given; /dev/null
                // takes the place of the device.
                return ::open("/dev/null", O_RDWR | O_CLOEXEC);
            },
            {dir_ / "etc-rules", dir_ / "lib-rules"},
            udevRunning_ ? dir_ / "control" : dir_ / "no-control",
            [this] { return desktop_; },
            [this] { return tray_; },
            [this] { return session_; },
            [this] { return running_; },
            [this] { return notificationServer_; },
            [this] { return gnomeExtension_; },
        };
        return judgeCheckFacts(gatherCheckFacts(system, search_));
    }

    TempDir dir_;
    DataDirSearch search_;
    // Empty means no mouse is plugged in, which ends the check with kExitNoMouse. Tests of other
    // subjects therefore list a usable node first, so that the exit code depends on their own
    // subject.
    std::vector<HidrawNode> nodes_;
    std::map<std::string, int> openErrors_;
    std::vector<std::string> opened_;
    // When false, check() passes the path of a socket that does not exist; the real one stays in
    // the folder.
    bool udevRunning_ = true;
    // From here on the defaults describe a desktop without trouble, apart from the notification
    // server, which is absent until a test sets one.
    DesktopSettingsFacts desktop_{"kde", true, true};
    TrayPresence tray_ = TrayPresence::Present;
    DisplaySession session_ = DisplaySession::X11;
    RunningFacts running_;
    std::optional<NotificationServer> notificationServer_;
    GnomeExtensionReport gnomeExtension_;
};

// Collects the findings of one topic in the order of the report. The pointers lead into `report`,
// so it must outlive them; do not pass a temporary.
std::vector<const Finding*> findingsOf(const CheckReport& report, std::string_view topic) {
    std::vector<const Finding*> found;
    for (const Finding& finding : report.findings) {
        if (finding.topic == topic) {
            found.push_back(&finding);
        }
    }
    return found;
}

// For topics that must occur exactly once. If the topic is absent, the test fails but goes on with
// a static blank finding, so callers can read its fields without a check. The reference otherwise
// points into `report` and is valid only as long as the report is.
const Finding& only(const CheckReport& report, std::string_view topic) {
    const auto found = findingsOf(report, topic);
    EXPECT_EQ(found.size(), 1u) << topic;
    static const Finding none{"none", Verdict::Unknown, "", ""};
    return found.empty() ? none : *found.front();
}

// One machine and the findings it must give. access and accessDetails run in parallel and must
// have the same length. The name becomes part of the test's name, where GoogleTest takes letters
// and digits but no spaces.
struct MouseCase {
    const char* name;
    std::vector<HidrawNode> nodes;
    std::map<std::string, int> openErrors;
    int exitCode;
    Verdict mouse;
    std::vector<Verdict> access;             // one per node the program opens, in node order
    std::vector<std::string> accessDetails;  // a part of each access line
};

class MouseVerdicts : public CheckFixture, public testing::WithParamInterface<MouseCase> {};

TEST_P(MouseVerdicts, JudgesTheNodesAndTheirAccess) {
    const MouseCase& c = GetParam();
    nodes_ = c.nodes;
    openErrors_ = c.openErrors;
    const CheckReport report = check();

    EXPECT_EQ(report.exitCode, c.exitCode);
    // In these cases the mouse is the only thing that can fail, so being usable and ending with
    // kExitOk have to agree.
    EXPECT_EQ(report.mouseUsable, c.exitCode == kExitOk);
    EXPECT_EQ(only(report, "mouse").verdict, c.mouse) << only(report, "mouse").detail;
    const auto access = findingsOf(report, "access");
    // ASSERT_ because the loop indexes the expected lists with the positions of the findings; with
    // different sizes it would read past their end.
    ASSERT_EQ(access.size(), c.access.size());
    for (std::size_t i = 0; i < access.size(); ++i) {
        EXPECT_EQ(access[i]->verdict, c.access[i]) << access[i]->detail;
        EXPECT_NE(access[i]->detail.find(c.accessDetails[i]), std::string::npos)
            << access[i]->detail;
        // A fix is given exactly when the verdict is not ok: a problem without advice fails here,
        // and so does advice where nothing is wrong.
        EXPECT_EQ(access[i]->fix.empty(), c.access[i] == Verdict::Ok) << access[i]->fix;
    }
    // Only nodes with a vendor collection are opened, and each is closed again.
    for (const std::string& devnode : opened_) {
        // In the cases below, /dev/hidraw0 is always the ordinary mouse node.
        EXPECT_NE(devnode, "/dev/hidraw0") << "the ordinary mouse node was opened";
    }
}

// The "mouse" finding says whether the needed collections were found, "access" whether their nodes
// open. A node that is found but refuses to open therefore gives ok for the mouse, a problem for
// its access, and kExitNoMouse all the same. One refused node out of two is enough for that. Empty
// access lists mean no node qualified for opening, as with the unreadable descriptor.
INSTANTIATE_TEST_SUITE_P(
    Check, MouseVerdicts,
    testing::Values(MouseCase{"NoMouse", {}, {}, kExitNoMouse, Verdict::Problem, {}, {}},
                    MouseCase{"OneInterface",
                              {{"/dev/hidraw3", cat({kInput6, kFeature7})}},
                              {},
                              kExitOk,
                              Verdict::Ok,
                              {Verdict::Ok},
                              {"/dev/hidraw3 opens"}},
                    MouseCase{"TwoInterfacesBesideAnOrdinaryMouseNode",
                              {{"/dev/hidraw0", kMouse1},
                               {"/dev/hidraw1", kInput6},
                               {"/dev/hidraw2", kFeature7}},
                              {},
                              kExitOk,
                              Verdict::Ok,
                              {Verdict::Ok, Verdict::Ok},
                              {"/dev/hidraw1", "/dev/hidraw2"}},
                    MouseCase{"NodeNotReadable",
                              {{"/dev/hidraw3", cat({kInput6, kFeature7})}},
                              {{"/dev/hidraw3", EACCES}},
                              kExitNoMouse,
                              Verdict::Ok,
                              {Verdict::Problem},
                              {"permission denied"}},
                    MouseCase{"SettingsNodeNotReadable",
                              {{"/dev/hidraw1", kInput6}, {"/dev/hidraw2", kFeature7}},
                              {{"/dev/hidraw2", EACCES}},
                              kExitNoMouse,
                              Verdict::Ok,
                              {Verdict::Ok, Verdict::Problem},
                              {"/dev/hidraw1", "permission denied"}},
                    MouseCase{"NodeBusy",
                              {{"/dev/hidraw3", cat({kInput6, kFeature7})}},
                              {{"/dev/hidraw3", EBUSY}},
                              kExitNoMouse,
                              Verdict::Ok,
                              {Verdict::Problem},
                              {"busy"}},
                    MouseCase{"NodeFailsOtherwise",
                              {{"/dev/hidraw3", cat({kInput6, kFeature7})}},
                              {{"/dev/hidraw3", ENODEV}},
                              kExitNoMouse,
                              Verdict::Ok,
                              {Verdict::Problem},
                              {"cannot open"}},
                    MouseCase{"SettingsCollectionMissing",
                              {{"/dev/hidraw0", kMouse1}, {"/dev/hidraw1", kInput6}},
                              {},
                              kExitNoMouse,
                              Verdict::Problem,
                              {Verdict::Ok},
                              {"/dev/hidraw1"}},
                    MouseCase{"DescriptorUnreadable",
                              {{"/dev/hidraw3", Bytes{0xA1, 0x01}}},
                              {},
                              kExitNoMouse,
                              Verdict::Problem,
                              {},
                              {}}),
    [](const testing::TestParamInfo<MouseCase>& info) { return info.param.name; });

// A permission problem's fix depends on where udev stands.
TEST_F(CheckFixture, PermissionFixFollowsTheRuleAndUdev) {
    // The same EACCES is judged three times while the surroundings change: first without a rule,
    // then with one, then with udev stopped. The rule stays installed for the last step, so the
    // changed advice there comes from udev alone.
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    openErrors_ = {{"/dev/hidraw3", EACCES}};

    const CheckReport noRule = check();
    EXPECT_NE(only(noRule, "access").fix.find("copy 70-mdx-gmouse.rules"), std::string::npos)
        << only(noRule, "access").fix;
    EXPECT_EQ(only(noRule, "udev").verdict, Verdict::Warning);

    installRule();
    const CheckReport notApplied = check();
    // The rule is in place but the node is still refused, so the advice names the installed file
    // and tells how to have udev load it, where it said to copy the file before.
    const std::string& fix = only(notApplied, "access").fix;
    EXPECT_NE(fix.find((dir_ / "lib-rules" / "70-mdx-gmouse.rules").string()), std::string::npos)
        << fix;
    EXPECT_NE(fix.find("udevadm control --reload"), std::string::npos) << fix;
    EXPECT_EQ(only(notApplied, "udev").verdict, Verdict::Ok);

    udevRunning_ = false;
    const CheckReport noUdev = check();
    EXPECT_NE(only(noUdev, "access").fix.find("udev is not running"), std::string::npos);
    EXPECT_EQ(only(noUdev, "udev").verdict, Verdict::Warning);
    // A stopped udev is only a warning; the exit code still comes from the node that cannot be
    // opened.
    EXPECT_EQ(noUdev.exitCode, kExitNoMouse);
}

// On merged-/usr systems /lib is a link to /usr/lib: the one rule is listed once.
TEST_F(CheckFixture, RuleSeenThroughALinkedFolderCountsOnce) {
    fs::create_directories(dir_ / "usr/lib/udev/rules.d");
    writeFile(dir_ / "usr/lib/udev/rules.d/70-mdx-gmouse.rules", kPackagedRule);
    fs::create_directory_symlink(dir_ / "usr/lib", dir_ / "lib");
    // Both library paths lead to the same file, so counting path texts would give 2. The "etc"
    // folder was never created, which must be tolerated as a folder without rules.
    const UdevFacts facts = probeUdev(
        {dir_ / "etc", dir_ / "usr/lib/udev/rules.d", dir_ / "lib/udev/rules.d"}, dir_ / "control");
    EXPECT_EQ(facts.installedRules.size(), 1u);
    EXPECT_TRUE(facts.running);
}

// Only a regular file holding this mouse's match is the rule; anything else of that name hides
// the packaged one. Only a socket is udev's control socket.
TEST_F(CheckFixture, TheRuleMustMatchTheMouseAndTheControlMustBeASocket) {
    const fs::path rule = dir_ / "etc-rules" / "70-mdx-gmouse.rules";
    // `make` puts one variant in place of the rule and runs only when its turn comes. A null `bad`
    // means the variant must pass without a "udev rule" finding.
    const struct Case {
        const char* name;
        std::function<void()> make;
        bool installed;
        const char* bad;  // a part of the bad-rule line, when there is one
    } cases[] = {
        {"packaged", [&] { writeFile(rule, kPackagedRule); }, true, nullptr},
        {"upper-case hex",
         [&] {
             writeFile(rule,
                       "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"18F8\", "
                       "ATTRS{idProduct}==\"1286\", MODE=\"0660\"\n");
         },
         true, nullptr},
        {"link to the packaged",
         [&] {
             writeFile(dir_ / "packaged.rules", kPackagedRule);
             fs::create_symlink(dir_ / "packaged.rules", rule);
         },
         true, nullptr},
        {"folder", [&] { fs::create_directory(rule); }, false, "is a folder"},
        {"fifo", [&] { test::makeHostile(rule, HostilePath::Fifo); }, false, "not a regular file"},
        {"switched off", [&] { fs::create_symlink("/dev/null", rule); }, false,
         "not a regular file"},
        {"another device",
         [&] {
             writeFile(rule,
                       "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"046d\", "
                       "ATTRS{idProduct}==\"1286\", TAG+=\"uaccess\"\n");
         },
         false, "does not match the mouse 18f8:1286"},
        {"commented out",
         [&] { writeFile(rule, "# ATTRS{idVendor}==\"18f8\", ATTRS{idProduct}==\"1286\"\n"); },
         false, "does not match"},
        {"empty", [&] { writeFile(rule, ""); }, false, "does not match"},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // The previous variant has to go first, since create_symlink and create_directory need the
        // name to be free. remove_all does not follow links, so it deletes the link to /dev/null
        // or to packaged.rules and leaves the target alone.
        fs::remove_all(rule, ignored);
        c.make();
        nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
        const CheckReport report = check();
        const UdevFacts& udev = report.facts.udev;
        // No other folder holds a rule here, so a rejected file has to leave the list of installed
        // rules empty.
        EXPECT_EQ(udev.installedRules.size(), c.installed ? 1u : 0u) << c.name;
        if (c.bad == nullptr) {
            EXPECT_TRUE(udev.badRules.empty()) << c.name;
            EXPECT_TRUE(findingsOf(report, "udev rule").empty()) << c.name;
            continue;
        }
        ASSERT_EQ(udev.badRules.size(), 1u) << c.name;
        const Finding& bad = only(report, "udev rule");
        EXPECT_EQ(bad.verdict, Verdict::Problem) << c.name;
        EXPECT_NE(bad.detail.find(rule.string()), std::string::npos) << bad.detail;
        EXPECT_NE(bad.detail.find(c.bad), std::string::npos) << c.name << ": " << bad.detail;
        // The node opens in every variant, so the bad rule alone is what turns the exit code into
        // a failure.
        EXPECT_EQ(report.exitCode, kExitFailure) << c.name;
    }

    // An empty list of rule folders leaves only the control path to judge. The socket counts as
    // running; a plain file, a folder and an absent path do not.
    EXPECT_TRUE(probeUdev({}, dir_ / "control").running);
    writeFile(dir_ / "plain-control", "");
    EXPECT_FALSE(probeUdev({}, dir_ / "plain-control").running);
    EXPECT_FALSE(probeUdev({}, dir_.path()).running);
    EXPECT_FALSE(probeUdev({}, dir_ / "absent").running);
}

// Whatever stands in place of one of the data files, the check reads it without waiting or
// reading without end, and says what is wrong: never ok.
TEST_F(CheckFixture, EveryHostileDataFileIsAFindingNotACrashOrAHang) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    const struct {
        HostilePath kind;
        const char* says;  // a part of the file's finding
    } kinds[] = {
        {HostilePath::Folder, "is a folder"},
        {HostilePath::Fifo, "is not a regular file"},
        {HostilePath::LinkToDevZero, "is not a regular file"},
        {HostilePath::Unreadable, "cannot be read: Permission denied"},
        {HostilePath::DanglingLink, "missing"},
    };
    for (const char* name : kDefaultDataFiles) {
        for (const auto& kind : kinds) {
            // Some kinds do no harm to some users: root, for one, can read a file whatever its
            // permissions say. Such a kind would yield no finding, so it is skipped.
            if (!test::hostileForThisProcess(kind.kind)) {
                continue;
            }
            const std::string what = std::string(name) + " " + test::hostileName(kind.kind);
            // Puts every data file back into a good state before one is spoiled, so a finding can
            // only come from that one. Removing comes before writing because the last round may
            // have left a folder, a link to /dev/zero or a FIFO, and opening a FIFO for writing
            // waits until a reader appears.
            for (const char* file : kDefaultDataFiles) {
                fs::remove_all(dir_ / "data" / file);
                writeFile(dir_ / "data" / file, std::string_view(file) == "config.ini"
                                                    ? kGoodConfig
                                                    : "[Macros]\nmacroNum=0\n");
            }
            test::makeHostile(dir_ / "data" / name, kind.kind);

            const CheckReport report = check();
            const auto found = findingsOf(report, name);
            if (found.empty()) {
                // Without a usable config.ini the folder itself is the problem.
                EXPECT_EQ(only(report, "data folder").verdict, Verdict::Problem) << what;
                continue;
            }
            ASSERT_EQ(found.size(), 1u) << what;
            EXPECT_NE(found[0]->verdict, Verdict::Ok) << what;
            // The verdict alone is not enough: the text has to name the kind of obstacle, so that
            // a folder and a FIFO can be told apart, and the next check wants a fix as well.
            EXPECT_NE(found[0]->detail.find(kind.says), std::string::npos)
                << what << ": " << found[0]->detail;
            EXPECT_FALSE(found[0]->fix.empty()) << what;
        }
    }
}

// set, apply and import replace files through a new one in the folder: a folder that takes no
// new file, or a file without write permission, is a problem before they fail.
TEST_F(CheckFixture, AnUnwritableFolderOrFileIsAProblem) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes whatever the permissions say; the read-only mount case "
                        "covers root";
    }
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    writeFile(dir_ / "data" / "Macro_EN.dat", "[Macros]\nmacroNum=0\n");
    writeFile(dir_ / "data" / "constMacro.dat", "[Macros]\nmacroNum=0\n");
    // Two files get the same permissions but different verdicts: Macro_EN.dat is a file the
    // program writes, so lacking write permission is a problem, while constMacro.dat stays ok.
    fs::permissions(dir_ / "data" / "Macro_EN.dat", fs::perms::owner_read);
    fs::permissions(dir_ / "data" / "constMacro.dat", fs::perms::owner_read);
    CheckReport report = check();
    EXPECT_EQ(report.exitCode, kExitFailure);
    EXPECT_EQ(only(report, "data folder").verdict, Verdict::Ok);
    EXPECT_EQ(only(report, "Macro_EN.dat").verdict, Verdict::Problem);
    EXPECT_NE(only(report, "Macro_EN.dat").detail.find("cannot be written"), std::string::npos);
    EXPECT_EQ(only(report, "constMacro.dat").verdict, Verdict::Ok) << "only ever read";

    // Without the write bit the folder can still be listed and its files opened, but no new file
    // can be created in it, which is the case to be found.
    fs::permissions(dir_ / "data", fs::perms::owner_read | fs::perms::owner_exec);
    report = check();
    // Restored right after the check and before any assertion, so the temporary folder can be
    // emptied at the end even if the test fails.
    fs::permissions(dir_ / "data", fs::perms::owner_all);
    EXPECT_EQ(only(report, "data folder").verdict, Verdict::Problem);
    EXPECT_NE(only(report, "data folder").detail.find("no file can be created in it"),
              std::string::npos);
    // The three are config.ini, Macro_EN.dat and constMacro.dat; a fourth entry would be a file
    // left over from testing whether the folder takes one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "data"), fs::directory_iterator()), 3)
        << "the probe leaves no file behind";
}

TEST_F(CheckFixture, ARuntimeFolderOthersCanReachIsAProblem) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    // Only the text of the problem is supplied, and no such folder is touched. The test shows that
    // this text reaches the finding and that the exit code becomes a failure although the mouse
    // itself is usable.
    running_.runtimeDirProblem = "runtime folder /run/user/1000/mdx-gmouse: owned by another user";
    const CheckReport report = check();
    EXPECT_EQ(report.exitCode, kExitFailure);
    const Finding& folder = only(report, "runtime folder");
    EXPECT_EQ(folder.verdict, Verdict::Problem);
    EXPECT_NE(folder.detail.find("owned by another user"), std::string::npos);
    EXPECT_NE(folder.fix.find("Remove"), std::string::npos);
}

TEST_F(CheckFixture, TwoResidentProgramsAreAWarning) {
    struct Case {
        bool window;
        int runs;
        Verdict expected;
        std::string_view detail;
    };
    // One resident program of either kind is fine; two are a warning, whether they are a window
    // and a run or two runs without a window. The detail is compared as a whole, so it also fixes
    // the wording and the comma between the parts.
    const Case cases[] = {
        {false, 0, Verdict::Ok, "no window or `mdx-gmouse run` of yours is running"},
        {true, 0, Verdict::Ok, "the window runs"},
        {false, 1, Verdict::Ok, "`mdx-gmouse run` runs"},
        {true, 1, Verdict::Warning, "the window runs, `mdx-gmouse run` runs"},
        {false, 2, Verdict::Warning, "2 `mdx-gmouse run`s run"},
    };
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.detail));
        running_.window = c.window;
        running_.runs = c.runs;
        const CheckReport report = check();
        const Finding& running = only(report, "running");
        EXPECT_EQ(running.verdict, c.expected);
        EXPECT_EQ(running.detail, c.detail);
    }
}

TEST_F(CheckFixture, BrokenConfigIsAWarningThatKeepsTheMouseUsable) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    // Half a file: the current profile out of range and only one profile left.
    writeFile(dir_ / "data" / "config.ini", "[Init]\r\nCurConfig=9\r\n[Config2]\r\nK0=1\r\n\x01");
    const CheckReport report = check();

    EXPECT_EQ(report.exitCode, kExitOk);
    const Finding& config = only(report, "config.ini");
    EXPECT_EQ(config.verdict, Verdict::Warning);
    EXPECT_NE(config.detail.find("CurConfig is 9"), std::string::npos) << config.detail;
    EXPECT_NE(config.detail.find("Config1, Config3, Config4, Config5"), std::string::npos)
        << config.detail;
    EXPECT_FALSE(config.fix.empty());
}

TEST_F(CheckFixture, ConfigWithoutItsInitSectionIsReported) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    // The first two bytes are the UTF-16LE byte order mark, so the rest is read in that encoding
    // and yields no [Init] section. The finding must name both the encoding and the lost
    // CurConfig, which together explain why the file looks empty.
    writeFile(dir_ / "data" / "config.ini", "\xFF\xFE garbage \x80\x81");
    const CheckReport report = check();
    const Finding& config = only(report, "config.ini");
    EXPECT_EQ(config.verdict, Verdict::Warning);
    EXPECT_NE(config.detail.find("UTF-16LE"), std::string::npos) << config.detail;
    EXPECT_NE(config.detail.find("CurConfig is missing"), std::string::npos) << config.detail;
}

TEST_F(CheckFixture, UnusableDataFolderEndsWithOne) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    // This folder is never created. The folder's own finding is enough: config.ini must not be
    // reported a second time as a file of its own.
    search_.explicitDir = dir_ / "nowhere";
    const CheckReport report = check();
    EXPECT_EQ(report.exitCode, kExitFailure);
    EXPECT_EQ(only(report, "data folder").verdict, Verdict::Problem);
    EXPECT_TRUE(findingsOf(report, "config.ini").empty());
}

TEST_F(CheckFixture, NoTrayOrDesktopSettingsAreWarningsWithAFix) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    tray_ = TrayPresence::Absent;
    // Both desktop facts are taken away at once, yet the exit code remains kExitOk, because
    // neither is needed to use the mouse.
    desktop_ = {"none", false, false};
    const CheckReport report = check();

    EXPECT_EQ(report.exitCode, kExitOk);
    EXPECT_EQ(only(report, "tray").verdict, Verdict::Warning);
    EXPECT_NE(only(report, "tray").fix.find("mdx-gmouse run"), std::string::npos);
    EXPECT_EQ(only(report, "desktop settings").verdict, Verdict::Warning);
}

// X11 recording grabs the whole keyboard; on Wayland keys come only with the window's focus.
TEST_F(CheckFixture, TheSessionFindingSaysWhichKeysRecordingTakes) {
    const struct {
        DisplaySession session;
        const char* says;
    } cases[] = {
        {DisplaySession::X11,
         "grabs the keyboard while it records, so it takes the keys typed "
         "into any window"},
        {DisplaySession::Wayland, "takes only keys typed into the mdx-gmouse window"},
    };
    // Both sessions are judged ok: the finding is there to inform, and only its text differs.
    for (const auto& c : cases) {
        session_ = c.session;
        const Finding session = only(check(), "session");  // a copy: the report is a temporary
        EXPECT_EQ(session.verdict, Verdict::Ok);
        EXPECT_NE(session.detail.find(c.says), std::string::npos) << session.detail;
    }
}

// DISPLAY set is not enough: an X server must answer there.
TEST_F(CheckFixture, AnXDisplayWithoutAServerIsAProblem) {
    // Looks for a display number without a socket file, starting high to stay clear of displays in
    // use. If :900 is taken it tries :901, and so on.
    int number = 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        ++number;
    }
    const std::string display = ":" + std::to_string(number);
    EXPECT_FALSE(x11DisplayAnswers(display.c_str()));
    {
        // The variables hold only inside this block, so the real session is asked about a display
        // nobody serves and the environment is as before when the block ends.
        const test::ScopedEnv type("XDG_SESSION_TYPE", "x11");
        const test::ScopedEnv x11("DISPLAY", display);
        EXPECT_EQ(currentDisplaySession(), DisplaySession::X11Unreachable);
    }

    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    // From here the fixture supplies the answer, and the judgement and the JSON name are tested
    // without a display.
    session_ = DisplaySession::X11Unreachable;
    const CheckReport report = check();
    EXPECT_EQ(report.exitCode, kExitFailure);
    const Finding& session = only(report, "session");
    EXPECT_EQ(session.verdict, Verdict::Problem);
    EXPECT_NE(session.detail.find("no X server answers"), std::string::npos) << session.detail;
    EXPECT_EQ(checkReportJson(report)["session"], "x11-unreachable");
}

// A data folder on a read-only mount, which is how root meets an unwritable folder: the check
// runs in a private mount namespace where the folder is bound read-only.
TEST(CheckCommand, AReadOnlyDataFolderIsAProblem) {
    TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directory(data);
    writeFile(data / "config.ini", kGoodConfig);
    // Two steps are needed: the folder is first bound onto itself to make a mount of its own, and
    // the remount then makes that mount read-only. The read-only flag does not reach the rest of
    // the file system.
    const std::string mount = "mount --bind '" + data.string() + "' '" + data.string() +
                              "' && mount -o remount,ro,bind '" + data.string() + "' '" +
                              data.string() + "'";
    // A trial run of the same mounts. Where a user may not create namespaces it fails, and the
    // test is skipped instead of blamed on the program. The mounts vanish with the shell that made
    // them.
    const std::string probe = "unshare -rm sh -c \"" + mount + "\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    // `exec` replaces the inner shell, so the status that comes back is the program's own. The
    // output redirection stands outside the quoted script and goes to the parent folder, since the
    // data folder takes no new file. XDG_CONFIG_HOME points into the temporary folder to keep the
    // user's own settings out.
    const std::string command = "unshare -rm sh -c \"" + mount + " && exec env XDG_CONFIG_HOME='" +
                                (dir / "xdg").string() + "' '" +
                                MDX_BINARY "' check --json --data-dir '" + data.string() +
                                "'\" >'" + (dir / "out").string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const nlohmann::json json = nlohmann::json::parse(readFile(dir / "out"));
    // Only kExitOk is ruled out, because the code also depends on whether a mouse is plugged into
    // the machine running the test.
    EXPECT_NE(WEXITSTATUS(raw), kExitOk);
    EXPECT_NE(json["dataFolder"]["writeError"].get<std::string>().find("Read-only file system"),
              std::string::npos)
        << json["dataFolder"];
    EXPECT_NE(json["dataFolder"]["files"][0]["writeError"], "") << json["dataFolder"];
    // The exit code cannot prove the cause, so the findings are searched for the one about the
    // data folder with the verdict "problem".
    bool folderProblem = false;
    for (const auto& finding : json["findings"]) {
        folderProblem =
            folderProblem || (finding["topic"] == "data folder" && finding["verdict"] == "problem");
    }
    EXPECT_TRUE(folderProblem) << json["findings"];
}

TEST_F(CheckFixture, JsonCarriesTheFactsAndTheFindings) {
    // One node of each kind, an ordinary mouse, the buttons and the settings, with the last one
    // refused, so that "not-needed", "opened" and "permission-denied" all appear in one report.
    nodes_ = {{"/dev/hidraw0", kMouse1}, {"/dev/hidraw1", kInput6}, {"/dev/hidraw2", kFeature7}};
    openErrors_ = {{"/dev/hidraw2", EACCES}};
    installRule();
    tray_ = TrayPresence::Absent;
    // Writing the JSON out and parsing it again checks the text a script would receive, not just
    // the value in memory.
    const nlohmann::json json = nlohmann::json::parse(checkReportJson(check()).dump());

    EXPECT_EQ(json["exitCode"], 2);
    EXPECT_EQ(json["mouseUsable"], false);
    ASSERT_EQ(json["nodes"].size(), 3u);
    EXPECT_EQ(json["nodes"][0]["open"], "not-needed");
    // Usage page 1 with usage 2 is the HID standard's pair for a mouse, which is why this node
    // does not have to be opened.
    EXPECT_EQ(json["nodes"][0]["collections"][0]["usagePage"], 1);
    EXPECT_EQ(json["nodes"][0]["collections"][0]["usage"], 2);
    EXPECT_EQ(json["nodes"][1]["buttonReports"], true);
    EXPECT_EQ(json["nodes"][1]["open"], "opened");
    EXPECT_EQ(json["nodes"][2]["settings"], true);
    EXPECT_EQ(json["nodes"][2]["open"], "permission-denied");
    EXPECT_EQ(json["nodes"][2]["openError"], "Permission denied");
    EXPECT_EQ(json["udev"]["rules"].size(), 1u);
    EXPECT_EQ(json["udev"]["running"], true);
    EXPECT_EQ(json["dataFolder"]["path"], (dir_ / "data").string());
    EXPECT_EQ(json["dataFolder"]["files"][0]["name"], "config.ini");
    EXPECT_EQ(json["dataFolder"]["files"][0]["state"], "readable");
    EXPECT_EQ(json["dataFolder"]["files"][0]["encoding"], "UTF-8");
    EXPECT_EQ(json["desktopSettings"]["backend"], "kde");
    EXPECT_EQ(json["tray"], "absent");
    EXPECT_EQ(json["session"], "x11");
    EXPECT_EQ(json["running"]["window"], false);
    for (const auto& finding : json["findings"]) {
        EXPECT_TRUE(finding.contains("topic") && finding.contains("detail") &&
                    finding.contains("fix"));
    }
    // The order of the findings counts: the mouse comes first, then one access line per vendor
    // node. Index 2 is therefore /dev/hidraw2, the node that was refused.
    EXPECT_EQ(json["findings"][0]["topic"], "mouse");
    EXPECT_EQ(json["findings"][0]["verdict"], "ok");
    EXPECT_EQ(json["findings"][2]["verdict"], "problem");
}

// The notices are no condition of using the mouse: without a server they are a warning.
TEST_F(CheckFixture, NoticesNameTheServerOrSayNoneRuns) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    installRule();
    // `options` is appended to the good config.ini; an empty text leaves the notices on, as they
    // are without an [Options] section.
    struct Case {
        std::optional<NotificationServer> server;
        std::string options;
        Verdict verdict;
        std::string detail;
    };
    const Case cases[] = {
        {std::nullopt, "", Verdict::Warning,
         "no notification server on the session bus: DPI stage and profile changes are not shown "
         "on the desktop"},
        {NotificationServer{"dunst", "knopwob", "1.9.0"}, "", Verdict::Ok,
         "dunst 1.9.0 (knopwob) shows the DPI stage and profile changes"},
        {NotificationServer{"dunst", "knopwob", "1.9.0"}, "[Options]\nNotifications=0\n",
         Verdict::Ok,
         "dunst 1.9.0 (knopwob) runs; the notices are off ([Options] Notifications=0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        notificationServer_ = c.server;
        writeFile(dir_ / "data" / "config.ini", kGoodConfig + c.options);
        const CheckReport report = check();
        EXPECT_EQ(report.exitCode, kExitOk);
        const Finding& notices = only(report, "notices");
        EXPECT_EQ(notices.verdict, c.verdict);
        // Compared as a whole, not searched for a part: the sentence must put the name, version
        // and vendor in this order.
        EXPECT_EQ(notices.detail, c.detail);
        EXPECT_EQ(notices.fix.empty(), c.verdict == Verdict::Ok);
        const nlohmann::json json = nlohmann::json::parse(checkReportJson(report).dump());
        // Whether notices are enabled comes from the config alone, so it is true even in the case
        // where no server is there to show them.
        EXPECT_EQ(json["notices"]["enabled"], c.options.empty());
        if (c.server) {
            EXPECT_EQ(
                json["notices"]["server"],
                nlohmann::json({{"name", "dunst"}, {"vendor", "knopwob"}, {"version", "1.9.0"}}));
        } else {
            EXPECT_TRUE(json["notices"]["server"].is_null()) << json["notices"];
        }
    }
}

// The Shell extension is said only on GNOME Shell, and is a warning only while application
// profiles, which need it, are on.
TEST_F(CheckFixture, TheGnomeShellExtensionIsToldOnGnomeAndWantedForApplicationProfiles) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    installRule();
    const std::string disabled = "the GNOME Shell extension is not enabled: enable it";
    struct Case {
        GnomeExtensionReport extension;
        bool appProfiles;
        std::optional<Verdict> verdict;  // none: no finding
        std::string detail;
    };
    // The same disabled extension is ok while application profiles are off and a warning once they
    // are on. With the feature off, the detail gets a remark that only those profiles need it.
    const Case cases[] = {
        {{GnomeExtensionState::NoShell, "GNOME Shell is not on the session bus"},
         true,
         std::nullopt,
         ""},
        {{GnomeExtensionState::Enabled, "it is enabled"},
         true,
         Verdict::Ok,
         "it is enabled: application profiles follow the window in front"},
        {{GnomeExtensionState::Disabled, disabled},
         false,
         Verdict::Ok,
         disabled + " (only application profiles need it)"},
        {{GnomeExtensionState::Disabled, disabled}, true, Verdict::Warning, disabled},
        {{GnomeExtensionState::NotInstalled, "not installed"},
         true,
         Verdict::Warning,
         "not installed"},
        {{GnomeExtensionState::Failed, "does not run"}, true, Verdict::Warning, "does not run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        gnomeExtension_ = c.extension;
        // Rewritten in full for every case, so that an [Options] section from the case before does
        // not carry over.
        writeFile(dir_ / "data" / "config.ini",
                  kGoodConfig + (c.appProfiles ? "[Options]\nAppProfiles=1\n" : ""));
        const CheckReport report = check();
        EXPECT_EQ(report.exitCode, kExitOk);
        // Searched by hand because only() would fail the test when the topic is absent, and on a
        // desktop without GNOME Shell absence is the expected result.
        const auto found =
            std::find_if(report.findings.begin(), report.findings.end(),
                         [](const Finding& finding) { return finding.topic == "gnome extension"; });
        if (!c.verdict) {
            EXPECT_EQ(found, report.findings.end());
            continue;
        }
        ASSERT_NE(found, report.findings.end());
        EXPECT_EQ(found->verdict, *c.verdict);
        EXPECT_EQ(found->detail, c.detail);
        EXPECT_EQ(found->fix.empty(), *c.verdict == Verdict::Ok);
        // Reached with a fix only for the disabled extension with application profiles on; the
        // advice must then be a command the user can run as it stands.
        if (c.extension.state == GnomeExtensionState::Disabled && !found->fix.empty()) {
            EXPECT_NE(found->fix.find("gnome-extensions enable mdx-gmouse-focus@mdxgmouse.org"),
                      std::string::npos)
                << found->fix;
        }
    }
}

TEST_F(CheckFixture, TextHasOneLinePerFindingWithItsFix) {
    nodes_ = {{"/dev/hidraw3", cat({kInput6, kFeature7})}};
    openErrors_ = {{"/dev/hidraw3", EBUSY}};
    const CheckReport report = check();
    std::ostringstream out;
    printCheckReport(report, out);

    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // A line break inside a detail or a fix would make more lines than findings, so this also
    // shows that each finding stays on its own line.
    ASSERT_EQ(lines.size(), report.findings.size());
    // The verdict is padded so the topics line up: "[ok]" with six spaces takes the same ten
    // columns as "[problem]" with one.
    EXPECT_TRUE(lines[0].starts_with("[ok]      mouse: found /dev/hidraw3")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("[problem] access: /dev/hidraw3: busy")) << lines[1];
    EXPECT_NE(lines[1].find(". Fix: Close the program"), std::string::npos) << lines[1];
}

TEST(TrayPresence, EitherPlaceWithAnOwnerIsATray) {
    struct Case {
        TrayAnswers answers;
        TrayPresence presence;
    };
    // A yes from either place is enough for Present. Without a yes, a single no already means
    // Absent, and Unknown is left for the case where neither place gave an answer.
    const Case cases[] = {
        {{std::nullopt, std::nullopt}, TrayPresence::Unknown},
        {{false, std::nullopt}, TrayPresence::Absent},
        {{std::nullopt, false}, TrayPresence::Absent},
        {{false, false}, TrayPresence::Absent},
        {{true, std::nullopt}, TrayPresence::Present},
        {{false, true}, TrayPresence::Present},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trayPresenceOf(c.answers), c.presence)
            << c.answers.statusNotifierWatcher.value_or(-1) << " "
            << c.answers.x11TrayOwner.value_or(-1);
    }
}

TEST(DisplaySession, SessionTypeFirstThenTheDisplays) {
    struct Case {
        const char* type;
        const char* wayland;
        const char* x11;
        DisplaySession session;
    };
    // A session type of "wayland" or "x11" decides even when the displays point elsewhere, as in
    // the second case, which has both displays set. Without such a type the Wayland display is
    // looked at before the X11 one, and an empty text counts the same as an unset variable.
    const Case cases[] = {
        {"wayland", nullptr, ":0", DisplaySession::Wayland},
        {"x11", "wayland-0", ":0", DisplaySession::X11},
        {"tty", nullptr, nullptr, DisplaySession::None},
        {nullptr, "wayland-0", ":0", DisplaySession::Wayland},
        {"", "", ":1", DisplaySession::X11},
        {nullptr, nullptr, "", DisplaySession::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displaySessionOf(c.type, c.wayland, c.x11), c.session)
            << (c.type ? c.type : "unset");
    }
}

// The built program on this machine, where no such mouse is plugged in. The data folder's name
// is not UTF-8, which JSON cannot carry as it is.
TEST(CheckCommand, ReportsNoMouseAsJsonAndExitsWithTwo) {
    TempDir dir;
    // The byte FF is valid in a Linux file name but not in UTF-8.
    const fs::path data = dir / "data\xFF";
    fs::create_directory(data);
    writeFile(data / "config.ini", kGoodConfig);
    const std::string command = "env XDG_CONFIG_HOME='" + (dir / "xdg").string() + "' '" +
                                MDX_BINARY "' check --json --data-dir '" + data.string() + "' >'" +
                                (dir / "out").string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const nlohmann::json json = nlohmann::json::parse(readFile(dir / "out"));
    // This runs against the real devices, so the expected result only holds on a machine without
    // the mouse.
    if (json["mouseUsable"] == true) {
        GTEST_SKIP() << "a mouse is plugged in";
    }
    EXPECT_EQ(WEXITSTATUS(raw), kExitNoMouse);
    EXPECT_EQ(json["exitCode"], kExitNoMouse);
    // The byte that cannot be carried is replaced by U+FFFD in the output only. The empty error
    // shows that the folder itself was opened by its real name.
    EXPECT_EQ(json["dataFolder"]["path"], (dir / "data\uFFFD").string());
    EXPECT_EQ(json["dataFolder"]["error"], "");

    // check does not take --profile, so this must end with the usage status and not with a report
    // about the mouse.
    const std::string wrong = "'" MDX_BINARY "' check --profile 1 >/dev/null 2>&1";
    const int usage = std::system(wrong.c_str());
    EXPECT_EQ(WEXITSTATUS(usage), kExitUsage);
}

// The built program asks the session bus it is given: first without a notification server on
// it, then with one.
TEST(CheckCommand, NamesTheNotificationServerOfTheSessionBus) {
    TempDir dir;
    writeFile(dir / "config.ini", kGoodConfig);
    test::PrivateBus bus;
    // Runs the program against the private bus and returns what it printed: JSON for "--json", the
    // text report for an empty argument. The exit status is not judged, as it depends on whether a
    // mouse is plugged in.
    const auto check = [&](const char* json) {
        const std::string command = "env DBUS_SESSION_BUS_ADDRESS='" + bus.address() +
                                    "' XDG_CONFIG_HOME='" + (dir / "xdg").string() + "' '" +
                                    MDX_BINARY "' check " + json + " --data-dir '" +
                                    dir.path().string() + "' >'" + (dir / "out").string() + "'";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw));
        return readFile(dir / "out");
    };
    const nlohmann::json none = nlohmann::json::parse(check("--json"));
    EXPECT_TRUE(none["notices"]["server"].is_null()) << none["notices"];
    // The newline at the front requires the finding to start a line of its own.
    EXPECT_NE(check("").find("\n[warning] notices: no notification server"), std::string::npos);

    // Joins the same bus only after the checks without a server are done; started earlier, it
    // would answer those as well. Everything else stays the same, so the changed finding comes
    // from this server.
    test::FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.serving()) << server.error();
    const nlohmann::json found = nlohmann::json::parse(check("--json"));
    EXPECT_EQ(found["notices"]["server"]["name"], "fake-notices") << found["notices"];
    EXPECT_EQ(found["notices"]["server"]["vendor"], "mdx tests");
    EXPECT_EQ(found["notices"]["server"]["version"], "1.2.3");
    EXPECT_EQ(found["notices"]["enabled"], true);
    EXPECT_NE(check("").find("\n[ok]      notices: fake-notices 1.2.3 (mdx tests) shows the DPI "
                             "stage and profile changes\n"),
              std::string::npos);
}

}  // namespace
}  // namespace mdx::cli
