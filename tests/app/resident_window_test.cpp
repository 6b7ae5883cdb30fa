#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/resident_window.h"
#include "app/window_fixture.h"
#include "ini/ini.h"
#include "profile/profile_io.h"
#include "session/mouse_service.h"
#include "support/mouse_bus_client.h"
#include "support/patience.h"
#include "support/private_bus.h"

namespace mdx::app {
namespace {

// The tray menu: Show Window, a separator, profiles 1-5, a separator, Exit Driver.
constexpr int kFirstProfileItem = 2;

QStringList profileItems(MainWindow& window) {
    QStringList texts;
    const QList<QAction*> actions = window.trayMenu().popupMenu()->actions();
    for (int profile = 1; profile <= 5; ++profile) {
        texts.append(actions[kFirstProfileItem + profile - 1]->text());
    }
    return texts;
}

// The checked profile of the tray menu, 0 for none.
int checkedProfile(MainWindow& window) {
    const QList<QAction*> actions = window.trayMenu().popupMenu()->actions();
    int checked = 0;
    for (int index = 0; index < actions.size(); ++index) {
        if (actions[index]->isChecked()) {
            EXPECT_EQ(checked, 0) << "two checked items";
            checked = index - kFirstProfileItem + 1;
        }
    }
    return checked;
}

QAction* profileItem(MainWindow& window, int profile) {
    return window.trayMenu().popupMenu()->actions()[kFirstProfileItem + profile - 1];
}

// Waits for what another thread does while this, the window's thread, runs its events.
bool waitWithEvents(const std::function<bool()>& condition) {
    return test::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// A call made on a thread of its own, as the service makes it, answered while the window's
// thread runs its events.
template <class Call>
auto callFromAnotherThread(const Call& call) {
    auto reply = std::async(std::launch::async, call);
    EXPECT_TRUE(waitWithEvents(
        [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return reply.get();
}

class ResidentWindowTest : public StartedWindowFixture {
  protected:
    std::unique_ptr<ResidentWindow> resident;

    void SetUp() override {
        StartedWindowFixture::SetUp();
        ASSERT_EQ(featureReports(log).size(), test::kStartReports);
        resident = std::make_unique<ResidentWindow>(*window, *skin, *mouse->session);
        mouse->session->addStateListener(resident.get());
    }
    void TearDown() override {
        mouse->session->removeStateListener(resident.get());
        resident.reset();
        StartedWindowFixture::TearDown();
    }

    MouseProfile section(int number) const {
        return loadProfile(data / "config.ini", number, false, UiLanguage::english());
    }
    std::vector<std::string> sentSinceStart() const {
        const std::vector<std::string> all = featureReports(log);
        return {all.begin() + std::ptrdiff_t(test::kStartReports), all.end()};
    }

    // The fifteen reports one apply of profile n sends, from a session of its own on a copy of
    // the data folder.
    std::vector<std::string> reportsOfProfile(int n) {
        const fs::path other = fs::path(temp.path().toStdString()) / ("alone" + std::to_string(n));
        fs::create_directories(other);
        fs::copy_file(data / "config.ini", other / "config.ini",
                      fs::copy_options::overwrite_existing);
        const fs::path otherLog = other / "reports.jsonl";
        fs::remove(otherLog);
        {
            Session alone(MouseOptions{true, otherLog}, DataPaths(other, other), [] {
                return MouseOpening{nullptr, MouseProblem::other("none")};
            });
            alone.loadSettings();
            alone.profiles().selectProfile(n);
            EXPECT_TRUE(alone.openMouse());
            EXPECT_TRUE(alone.apply());
        }
        return featureReports(otherLog);
    }

    void clickMain(int area) {
        const skin::LayoutArea& place = skin->layouts().mainLayout[area];
        const QPoint at(place.x + place.width / 2, place.y + place.height / 2);
        for (const auto& [type, button] : {std::pair{QEvent::MouseMove, Qt::NoButton},
                                           std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                           std::pair{QEvent::MouseButtonRelease, Qt::LeftButton}}) {
            QMouseEvent event(type, at, window->mapToGlobal(at), button,
                              type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(window, &event);
        }
    }
};

TEST_F(WindowFixture, TheTrayMenuListsTheFiveProfilesWithTheCurrentOneChecked) {
    ASSERT_TRUE(ini::writeString(data / "config.ini", "Init", "CurConfig", "2"));
    const struct {
        const char* verSel;
        QStringList items;
    } cases[] = {
        {"1", {"Profile 1", "Profile 2", "Profile 3", "Profile 4", "Profile 5"}},
        {"0", {"配置 1", "配置 2", "配置 3", "配置 4", "配置 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verSel);
        setLanguage(c.verSel);
        auto started = rig(true);
        ASSERT_TRUE(started->start());
        MainWindow& window = *started->window;
        EXPECT_EQ(profileItems(window), c.items);
        EXPECT_EQ(checkedProfile(window), 2);
        // The language switch reloads the menu; the check stays.
        window.setUiLanguage(window.uiLanguage().isEnglish() ? UiLanguage::chinese()
                                                             : UiLanguage::english());
        window.applyLanguage();
        EXPECT_EQ(checkedProfile(window), 2);
        EXPECT_EQ(window.trayIcon().menu(), window.trayMenu().popupMenu());
    }
}

TEST_F(ResidentWindowTest, ChoosingProfileThreeInTheTrayAppliesAndChecksIt) {
    const std::vector<std::string> expected = reportsOfProfile(3);
    ASSERT_EQ(expected.size(), test::kApplyReports);
    ASSERT_NE(expected, reportsOfProfile(1)) << "profiles 1 and 3 must differ";
    // An unsaved edit of profile 1 is dropped, as by the profile button.
    clickMain(42);

    profileItem(*window, 3)->trigger();
    EXPECT_EQ(sentSinceStart(), expected);
    EXPECT_TRUE(waitWithEvents([&] {
        return window->trayIcon().tip().contains(QStringLiteral("Profile 3, DPI"));
    })) << window->trayIcon().tip().toStdString();
    EXPECT_EQ(ini::readInt(data / "config.ini", "Init", "CurConfig", 16), 3);
    EXPECT_EQ(section(6), section(3)) << "stored as the applied profile";
    EXPECT_EQ(mouse->session->profiles().profile().get(), section(3));
    EXPECT_EQ(checkedProfile(*window), 3);
    EXPECT_TRUE(mouse->messages.empty());
}

TEST_F(ResidentWindowTest, TheTipAndTheCheckFollowEveryChangeFromAnyThread) {
    const QString title = QStringLiteral("MIRODEX R520V GAMING MOUSE");
    const struct {
        ResidentState state;
        QString tip;
        int checked;
    } cases[] = {
        {{3, 2, 1600, true, UiLanguage::english()}, title + " — Profile 3, DPI 1600 (stage 2)", 3},
        {{5, 4, 4800, true, UiLanguage::chinese()},
         QStringLiteral("米罗德R520V竞技游戏鼠标 — 配置 5，DPI 4800（第 4 档）"),
         5},
        {{5, 4, 4800, false, UiLanguage::english()}, title + " - mouse disconnected", 5},
    };
    ResidentState before = window->shownState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip.toStdString());
        std::thread([&] { resident->stateChanged(before, c.state, ChangeSource::Service); }).join();
        EXPECT_TRUE(waitWithEvents([&] { return window->trayIcon().tip() == c.tip; }))
            << window->trayIcon().tip().toStdString();
        EXPECT_EQ(checkedProfile(*window), c.checked);
        before = c.state;
    }
}

TEST_F(ResidentWindowTest, ServiceCallsRunOnTheWindowsThreadAndReplyWhenDone) {
    EXPECT_EQ(callFromAnotherThread([&] { return resident->applyProfile(4); }), std::nullopt);
    EXPECT_EQ(sentSinceStart(), reportsOfProfile(4)) << "done before the reply";
    EXPECT_EQ(ini::readInt(data / "config.ini", "Init", "CurConfig", 16), 4);
    EXPECT_TRUE(waitWithEvents([&] { return checkedProfile(*window) == 4; }))
        << "the tray follows a change from outside";

    // A stage that is off: refused, nothing written or sent.
    ASSERT_TRUE(ini::writeString(data / "config.ini", "Config4", "DPI_SET_EN2", "0"));
    const std::string before = ini::readString(data / "config.ini", "Config4", "DPI_LEVEL", 16);
    const ServiceReply off = callFromAnotherThread([&] { return resident->setDpiStage(3); });
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->name, mouse_bus::kErrorStageOff);
    EXPECT_EQ(off->message, "DPI stage 3 is off in profile 4");
    EXPECT_EQ(ini::readString(data / "config.ini", "Config4", "DPI_LEVEL", 16), before);
    EXPECT_EQ(featureReports(log).size(), test::kStartReports + test::kApplyReports);

    EXPECT_EQ(callFromAnotherThread([&] { return resident->setDpiStage(2); }), std::nullopt);
    EXPECT_EQ(section(4).dpiLevel, 1);
    EXPECT_EQ(section(6).dpiLevel, 1) << "applied";
    EXPECT_EQ(mouse->session->profiles().profile().get().dpiLevel, 1) << "the page shows it";
    EXPECT_EQ(featureReports(log).size(), test::kStartReports + 2 * test::kApplyReports);

    window->hide();
    EXPECT_EQ(callFromAnotherThread([&] { return resident->showWindow(); }), std::nullopt);
    EXPECT_TRUE(window->isVisible());

    EXPECT_EQ(callFromAnotherThread([&] { return resident->quit(); }), std::nullopt);
    EXPECT_TRUE(waitWithEvents([&] { return window->hasExited(); }));
    EXPECT_EQ(featureReports(log).back(), "0720000000000000") << "the exit sequence ran";
}

// `mdx-gmouse language cn` beside the window: the file says Chinese, and Reload switches the
// whole window as its own language button does.
TEST_F(ResidentWindowTest, AReloadAfterALanguageChangeSwitchesTheWindow) {
    setLanguage("0");
    EXPECT_EQ(callFromAnotherThread([&] { return resident->reload(); }), std::nullopt);
    EXPECT_FALSE(window->uiLanguage().isEnglish());
    EXPECT_EQ(profileItems(*window)[0], QStringLiteral("配置 1"));
    EXPECT_EQ(checkedProfile(*window), 1);
    EXPECT_TRUE(waitWithEvents([&] {
        return window->trayIcon().tip().startsWith(
            QStringLiteral("米罗德R520V竞技游戏鼠标 — 配置 1"));
    })) << window->trayIcon().tip().toStdString();
    EXPECT_EQ(mouse->session->macros().macroFilePath,
              mouse->session->paths().userMacroPath(UiLanguage::chinese()));
}

// The service's thread waits for the window's; the window that ends stops the service, which
// waits for that thread: the end answers the waiting call, and the call's work is not done.
TEST_F(ResidentWindowTest, AnEndingWindowAnswersTheCallsThatWait) {
    std::future<ServiceReply> waiting =
        std::async(std::launch::async, [&] { return resident->applyProfile(2); });
    window->exitProgram();
    ASSERT_EQ(waiting.wait_for(test::kPatience), std::future_status::ready);
    const ServiceReply reply = waiting.get();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->name, mouse_bus::kErrorFailed);
    EXPECT_EQ(reply->message, "the program is ending");
    QCoreApplication::processEvents();
    EXPECT_EQ(featureReports(log).size(), test::kStartReports + 1) << "only the exit report";
    EXPECT_EQ(callFromAnotherThread([&] { return resident->reload(); })->message,
              "the program is ending");
}

// A switch of the application profiles waits while the window holds an edit it has not
// applied, and says why in the window's language; after the apply it may switch again.
TEST_F(ResidentWindowTest, AnApplicationSwitchWaitsForUnappliedEdits) {
    const auto held = [&] {
        return callFromAnotherThread([&] { return resident->applicationSwitchHeld(); });
    };
    EXPECT_EQ(held(), "");
    clickMain(42);  // wheel reversed, not applied
    EXPECT_NE(held().find("not applied"), std::string::npos) << held();
    EXPECT_EQ(callFromAnotherThread([&] { return resident->applyProfile(1); }), std::nullopt);
    EXPECT_EQ(held(), "") << "the apply dropped the edit";
}

// Another program changes the profile while the window is open and has an unsaved edit, then
// tells the window through the bus: `mdx-gmouse set dpi1=800 --apply` itself, Reload after a
// file edit, and ApplyProfile after one. The window shows the new value at once, and its next
// save keeps it.
TEST_F(ResidentWindowTest, AChangeFromAnotherProgramIsShownAndKeptByTheNextSave) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    Result<std::unique_ptr<MouseService>> service =
        MouseService::start(*resident, mouse->session->residentState(), bus.address());
    ASSERT_TRUE(service) << service.message();
    test::MouseBusClient client(bus.address());
    ASSERT_TRUE(client.connected());

    // The command first (dpi1=800 is DPI value index 3), then the calls after a file edit.
    const struct {
        const char* method;  // null: the command
        std::optional<std::uint32_t> argument;
        std::size_t reportsSent;
    } cases[] = {{nullptr, std::nullopt, test::kApplyReports},
                 {"Reload", std::nullopt, test::kApplyReports},
                 {"ApplyProfile", 1, test::kApplyReports}};
    int dpiStep = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method ? c.method : "mdx-gmouse set dpi1=800 --apply");
        const std::size_t sentBefore = featureReports(log).size();
        clickMain(42);  // wheel reversed, not saved
        ASSERT_NE(mouse->session->profiles().profile().get().wheelStatus, section(1).wheelStatus);
        ASSERT_NE(section(1).dpiSet[0], dpiStep);
        if (c.method == nullptr) {
            const std::string command = "env DBUS_SESSION_BUS_ADDRESS='" + bus.address() +
                                        "' '" MDX_BINARY "' set dpi1=800 --apply --data-dir '" +
                                        data.string() + "' >/dev/null";
            EXPECT_EQ(callFromAnotherThread([&] { return std::system(command.c_str()); }), 0);
        } else {
            ASSERT_TRUE(ini::writeString(data / "config.ini", "Config1", "DPI_SET0",
                                         std::to_string(dpiStep)));
            const test::MouseBusClient::Reply reply =
                callFromAnotherThread([&] { return client.call(c.method, c.argument); });
            EXPECT_TRUE(reply.ok()) << reply.errorName << ": " << reply.errorMessage;
        }
        EXPECT_EQ(skin->pageState(skin::Page::Main).profile.dpiSet[0], dpiStep) << "shown at once";
        EXPECT_EQ(mouse->session->profiles().profile().get(), section(1))
            << "the unsaved edit was dropped";
        EXPECT_EQ(featureReports(log).size(), sentBefore + c.reportsSent);
        EXPECT_EQ(section(6).dpiSet[0], dpiStep) << "the mouse has it";

        clickMain(0);  // save
        EXPECT_EQ(section(1).dpiSet[0], dpiStep);
        ++dpiStep;
    }
    EXPECT_TRUE(mouse->messages.empty());
    service->reset();
}

}  // namespace
}  // namespace mdx::app
