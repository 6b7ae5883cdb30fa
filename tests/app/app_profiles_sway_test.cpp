// The whole program on a wlroots desktop: `run --stay` with the simulated mouse under a headless
// sway, two windows of the tests' own with their app_ids, focus moved with swaymsg. The rule's
// profile goes out byte for byte as the device layer composes it; a window without a rule brings
// back the profile from before. Skipped where sway or its tools are missing.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "source_paths.h"
#include "support/composed_apply.h"
#include "support/patience.h"
#include "support/report_log.h"
#include "support/sway_session.h"
#include "wl_toplevel_path.h"

namespace {

namespace fs = std::filesystem;
using mdx::test::SwaySession;

class AppProfilesOnSway : public ::testing::Test {
  protected:
    std::optional<SwaySession> session;
    QString program;
    QString toplevel;
    fs::path data;
    fs::path log;

    void SetUp() override {
        if (const QString missing = SwaySession::missingTool(); !missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString();
        }
        session.emplace();
        ASSERT_TRUE(session->error().isEmpty()) << session->error().toStdString();
        program = session->install(MDX_BINARY, "bin/mdx-gmouse");
        toplevel = session->install(MDX_WL_TOPLEVEL, "bin/wl-toplevel");
        data = fs::path(session->path("data").toStdString());
        fs::create_directories(data);
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / file, data / file);
        }
        session->giveToUser(data);
        log = fs::path(session->path("home/reports.jsonl").toStdString());
    }

    // The program's command line, as the session's user.
    mdx::test::CommandResult command(QStringList args) {
        return session->run(program, args << "--data-dir" << QString::fromStdString(data));
    }

    // A window with app_id, once sway lists it; sway puts it in front.
    QProcess& open(const QString& appId) {
        QProcess& window = session->start(toplevel, {appId});
        EXPECT_TRUE(mdx::test::waitUntil(
            [&] {
                return QJsonDocument(session->tree())
                    .toJson()
                    .contains("\"" + appId.toUtf8() + "\"");
            },
            std::chrono::milliseconds(50)))
            << session->output(window).toStdString();
        return window;
    }
    void focus(const QString& appId) {
        const mdx::test::CommandResult result =
            session->run("swaymsg", {QStringLiteral("[app_id=\"%1\"] focus").arg(appId)});
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    }

    // The feature reports, once there are at least count of them.
    std::vector<std::string> reportsUpTo(std::size_t count, const QProcess& resident) {
        std::vector<std::string> sent;
        EXPECT_TRUE(mdx::test::waitUntil([&] {
            sent = mdx::test::featureReports(log);
            return sent.size() >= count;
        })) << sent.size()
            << " reports; " << session->output(resident).toStdString();
        return sent;
    }
    // The apply after the first `after` reports is profile's, as the device layer composes it.
    void expectApply(int profile, std::size_t after, const QProcess& resident) {
        const std::vector<std::string> sent =
            reportsUpTo(after + mdx::test::kApplyReports, resident);
        ASSERT_GE(sent.size(), after + mdx::test::kApplyReports);
        const auto first = sent.begin() + static_cast<std::ptrdiff_t>(after);
        EXPECT_EQ(std::vector(first, first + mdx::test::kApplyReports),
                  mdx::test::composedApply(data / "config.ini", profile))
            << "profile " << profile;
    }
};

TEST_F(AppProfilesOnSway, TheRulesWindowAppliesItsProfileAndAWindowWithoutOneTheOneBefore) {
    // The rule matches the app_id whatever its case.
    ASSERT_EQ(command({"apps", "set", "Mdx.Test.Alpha", "3"}).exitCode, 0);
    ASSERT_EQ(command({"apps", "on"}).exitCode, 0);
    open("mdx.test.alpha");
    open("mdx.test.beta");
    QProcess& resident = session->start(
        program, {"run", "--stay", "--simulate", "--report-log", QString::fromStdString(log),
                  "--data-dir", QString::fromStdString(data)});
    // The start's reports of profile 1; beta, in front, has no rule.
    reportsUpTo(mdx::test::kStartReports, resident);

    focus("mdx.test.alpha");
    std::size_t after = mdx::test::kStartReports;
    ASSERT_NO_FATAL_FAILURE(expectApply(3, after, resident));
    focus("mdx.test.beta");
    after += mdx::test::kApplyReports;
    ASSERT_NO_FATAL_FAILURE(expectApply(1, after, resident));
    EXPECT_EQ(mdx::test::featureReports(log).size(), after + mdx::test::kApplyReports)
        << "one apply for each settled change";

    // The source lets go of the compositor as the program ends through its exit sequence.
    resident.terminate();
    ASSERT_TRUE(resident.waitForFinished(mdx::test::kPatienceMs));
    EXPECT_EQ(resident.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(resident.exitCode(), 0) << session->output(resident).toStdString();
    EXPECT_EQ(mdx::test::featureReports(log).back(), "0720000000000000")
        << "the exit report ends the log";
}

}  // namespace
