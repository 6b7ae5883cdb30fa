/*
 * Drives the application profiles dialog through its own widgets and compares what it shows, what
 * it hands to its save callback and what it says when it refuses. DialogRig builds a dialog over
 * given rules and plays the user's edits; its callback records the rules and answers with a result
 * the test chooses. Edits stay in the dialog until OK passes them to that callback. The menu tests
 * go through a main window instead, where a load callback supplies the rules and counts how often
 * they are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_profiles_dialog.h"
#include "app/app_profiles_menu.h"
#include "app/ui_language.h"
#include "app/window_fixture.h"
#include "support/key_events.h"

namespace mdx::app {
namespace {

// The recent ids are picked by index in the tests: 0 (code) and 2 (mpv) have no rule and can be
// added, while 1 (FIREFOX) and 3 (steam) differ from a rule's id in case alone and are refused as
// long as that rule stands.
const AppRules kShown{
    false,
    {{"Steam", 2}, {"firefox", 4}, {"org.kde.dolphin", 3}},
    {"code", "FIREFOX", "mpv", "steam"},
};

// The dialog over a model, with what its save() was given.
struct DialogRig {
    std::vector<AppRules> saved;
    // A default Status counts as a successful save. The callback reads this field at the click, so
    // a test can set an error after the dialog is built.
    Status saveResult;
    std::unique_ptr<AppProfilesDialog> dialog;

    // The callback holds a pointer to this rig, so a rig has to stay where it was built for as
    // long as its dialog lives.
    explicit DialogRig(const AppRules& shown = kShown, UiLanguage language = UiLanguage::english())
        : dialog(std::make_unique<AppProfilesDialog>(
              shown, language,
              [this](const AppRules& edits) {
                  // Recorded before the result is returned, so a failed save shows up in saved as
                  // well.
                  saved.push_back(edits);
                  return saveResult;
              },
              nullptr)) {}

    template <typename T>
    T* child(const char* name) {
        T* found = dialog->findChild<T*>(QString::fromUtf8(name));
        // ASSERT_NE would need a function returning void; the streamed name tells which child was
        // missing.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableWidget* rules() { return child<QTableWidget>("rules"); }
    QComboBox* newId() { return child<QComboBox>("newId"); }
    // The profile column holds a combo box as a cell widget rather than an item; the cast gives
    // null for a row without one.
    QComboBox* profileBox(int row) { return qobject_cast<QComboBox*>(rules()->cellWidget(row, 1)); }
    QPushButton* button(QDialogButtonBox::StandardButton which) {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    }

    // The edits as a user makes them.
    void addRecent(int index) {
        // Choosing an entry puts its text in the edit field, which is what the add button then
        // takes.
        newId()->setCurrentIndex(index);
        child<QPushButton>("add")->click();
    }
    void type(const char* id) {
        newId()->setEditText(QString::fromUtf8(id));
        child<QPushButton>("add")->click();
    }
    // Profiles count from 1 and the box's entries from 0: profile 5 is entry 4.
    void setProfile(int row, int profile) { profileBox(row)->setCurrentIndex(profile - 1); }
    void remove(int row) {
        // The button removes the selected row and the rows below move up, so later row numbers in
        // a test count from the shortened list.
        rules()->selectRow(row);
        child<QPushButton>("remove")->click();
    }
    void toggle() { child<QCheckBox>("enabled")->click(); }
    QString problem() { return child<QLabel>("problem")->text(); }
};

TEST(AppProfilesDialog, ShowsTheRulesTheSwitchAndTheRecentApplicationsInTheLanguage) {
    for (const UiLanguage language : {UiLanguage::english(), UiLanguage::chinese()}) {
        SCOPED_TRACE(language.setting());
        AppRules shown = kShown;
        // Off in the English round and on in the Chinese one, so both states of the switch are
        // seen.
        shown.enabled = language.isChinese();
        DialogRig rig(shown, language);
        EXPECT_EQ(rig.dialog->windowTitle(), language.isEnglish()
                                                 ? QStringLiteral("Application profiles")
                                                 : QStringLiteral("应用程序配置"));
        EXPECT_EQ(rig.child<QCheckBox>("enabled")->isChecked(), shown.enabled);
        // Fatal, because the loop below dereferences the items of three rows.
        ASSERT_EQ(rig.rules()->rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(rig.rules()->item(row, 0)->text().toStdString(), shown.rules[row].id);
            EXPECT_EQ(rig.profileBox(row)->currentIndex() + 1, shown.rules[row].profile);
        }
        EXPECT_EQ(rig.profileBox(0)->currentText(),
                  language.isEnglish() ? QStringLiteral("Profile 2") : QStringLiteral("配置 2"));
        ASSERT_EQ(rig.newId()->count(), 4);
        EXPECT_EQ(rig.newId()->itemText(2), QStringLiteral("mpv"));
        // A combo box selects its first entry by itself when it is filled. Left so, a click on add
        // would make a rule for "code" that nobody chose.
        EXPECT_TRUE(rig.newId()->currentText().isEmpty()) << "nothing added unasked";
        EXPECT_EQ(rig.dialog->edited(), shown) << "shown as given, the order kept";
    }
}

TEST(AppProfilesDialog, OkSavesTheEditsAndClosesCancelSavesNothing) {
    using Rules = std::vector<AppRule>;
    // Here rules and enabled are the whole state expected after the edit, not the difference. The
    // edit takes the rig as a parameter because it runs twice, once before OK and once before
    // Cancel.
    const struct Case {
        const char* name;
        std::function<void(DialogRig&)> edit;
        Rules rules;
        bool enabled;
    } cases[] = {
        {"nothing changed", [](DialogRig&) {}, kShown.rules, false},
        {"added from the recent ones",
         [](DialogRig& rig) { rig.addRecent(2); },
         {{"Steam", 2}, {"firefox", 4}, {"org.kde.dolphin", 3}, {"mpv", 1}},
         false},
        {"added typed, blanks around dropped, = ; and other scripts kept",
         [](DialogRig& rig) {
             rig.type("  vlc ");
             rig.type("a=b;c");
             rig.type("游戏");
         },
         {{"Steam", 2},
          {"firefox", 4},
          {"org.kde.dolphin", 3},
          {"vlc", 1},
          {"a=b;c", 1},
          {"游戏", 1}},
         false},
        {"profile changed, of a new rule too",
         [](DialogRig& rig) {
             rig.setProfile(1, 5);
             // Adds "code" as the fourth row, index 3, with profile 1; the next line then moves
             // that new row to profile 2.
             rig.addRecent(0);
             rig.setProfile(3, 2);
         },
         {{"Steam", 2}, {"firefox", 5}, {"org.kde.dolphin", 3}, {"code", 2}},
         false},
        {"removed",
         [](DialogRig& rig) { rig.remove(1); },
         {{"Steam", 2}, {"org.kde.dolphin", 3}},
         false},
        {"removed, then added again in other case",
         [](DialogRig& rig) {
             // With the "Steam" rule gone, the recent "steam" no longer collides. It comes back as
             // a new rule: last in the list, in its own spelling and with profile 1 instead of the
             // former 2.
             rig.remove(0);
             rig.addRecent(3);
         },
         {{"firefox", 4}, {"org.kde.dolphin", 3}, {"steam", 1}},
         false},
        {"switched on", [](DialogRig& rig) { rig.toggle(); }, kShown.rules, true},
        {"every rule removed and switched on and off",
         [](DialogRig& rig) {
             for (int left = 3; left > 0; --left) {
                 // Row 0 each time, since the next rule moves up into it.
                 rig.remove(0);
             }
             rig.toggle();
             rig.toggle();
         },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig ok;
        c.edit(ok);
        // Checked before OK, so that an edit the dialog refused shows its message here and not
        // just as a wrong list below.
        EXPECT_TRUE(ok.problem().isEmpty()) << ok.problem().toStdString();
        ok.button(QDialogButtonBox::Ok)->click();
        ASSERT_EQ(ok.saved.size(), 1u);
        EXPECT_EQ(ok.saved[0].rules, c.rules);
        EXPECT_EQ(ok.saved[0].enabled, c.enabled);
        EXPECT_EQ(ok.dialog->result(), QDialog::Accepted);

        // The same edits on a fresh dialog, as the first one has been closed by OK.
        DialogRig cancel;
        c.edit(cancel);
        cancel.button(QDialogButtonBox::Cancel)->click();
        EXPECT_TRUE(cancel.saved.empty());
        EXPECT_EQ(cancel.dialog->result(), QDialog::Rejected);
    }
}

TEST(AppProfilesDialog, RefusesAnEmptyIdAndOneThatHasARuleInTheLanguage) {
    // The message quotes the id as typed, with the blanks around it dropped, and not as the rule
    // spells it: " Org.KDE.Dolphin " is reported as “Org.KDE.Dolphin” although the rule says
    // org.kde.dolphin.
    const struct {
        const char* typed;  // nullptr: the recent "FIREFOX"
        const char* english;
        const char* chinese;
    } cases[] = {
        {"", "Type an application id first.", "请先输入应用程序标识。"},
        {"   ", "Type an application id first.", "请先输入应用程序标识。"},
        {"STEAM", "“STEAM” has a rule already.", "“STEAM”已有规则。"},
        {" Org.KDE.Dolphin ", "“Org.KDE.Dolphin” has a rule already.",
         "“Org.KDE.Dolphin”已有规则。"},
        {nullptr, "“FIREFOX” has a rule already.", "“FIREFOX”已有规则。"},
    };
    for (const UiLanguage language : {UiLanguage::english(), UiLanguage::chinese()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.english);
            DialogRig rig(kShown, language);
            if (c.typed != nullptr) {
                rig.type(c.typed);
            } else {
                rig.addRecent(1);
            }
            EXPECT_EQ(rig.problem(),
                      QString::fromUtf8(language.isEnglish() ? c.english : c.chinese));
            EXPECT_EQ(rig.dialog->edited(), kShown) << "the list unchanged";
            // The next step that goes through clears the message.
            rig.type("mpv");
            EXPECT_TRUE(rig.problem().isEmpty());
            // The three rules shown and mpv; a row left behind by the refused id would make five.
            EXPECT_EQ(rig.rules()->rowCount(), 4);
        }
    }
}

TEST(AppProfilesDialog, OkKeepsTheDialogOpenOverABadListOrAFailedSave) {
    // A hand-edited file can hold two rules for one application.
    AppRules twice = kShown;
    // Becomes row 3 and repeats "firefox" in another case. OK checks the whole list before it
    // calls the save, and the message names the later of the two.
    twice.rules.push_back({"FireFox", 1});
    DialogRig bad(twice);
    bad.button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(bad.saved.empty());
    EXPECT_EQ(bad.problem(), QStringLiteral("“FireFox” has a rule already."));
    bad.remove(3);
    bad.button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(bad.saved.size(), 1u);
    EXPECT_EQ(bad.saved[0].rules, kShown.rules);

    DialogRig failing;
    failing.saveResult = Status::error("config.ini: permission denied");
    // Shown first, because a dialog that was never shown is not visible whether or not OK closed
    // it.
    failing.dialog->show();
    failing.button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(failing.saved.size(), 1u);
    EXPECT_TRUE(failing.dialog->isVisible());
    EXPECT_EQ(failing.problem(),
              QStringLiteral("The rules were not saved: config.ini: permission denied"));
}

TEST(AppProfilesDialog, EnterInTheIdFieldAddsTheIdAndLeavesTheDialogOpen) {
    DialogRig rig;
    rig.dialog->show();
    QLineEdit* field = rig.newId()->lineEdit();
    field->setFocus();
    field->setText(QStringLiteral("mpv"));
    // A line edit passes Return on to its dialog, where it would normally click the default
    // button. The checks below tell whether that happened: the dialog would have closed or saved.
    test::sendKey(field, QEvent::KeyPress, Qt::Key_Return);
    test::sendKey(field, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_TRUE(rig.dialog->isVisible());
    EXPECT_TRUE(rig.saved.empty());
    ASSERT_EQ(rig.rules()->rowCount(), 4);
    EXPECT_EQ(rig.rules()->item(3, 0)->text(), QStringLiteral("mpv"));
    // An editable combo box by default appends the text typed when Return is pressed, which would
    // make this five.
    EXPECT_EQ(rig.newId()->count(), 4) << "the typed id is not offered as a recent one";
    EXPECT_TRUE(field->text().isEmpty());
}

// The window of the simulated mouse, not started: its menus in both languages.
class AppProfilesMenuTest : public WindowFixture {
  protected:
    std::unique_ptr<WindowRig> mouse;
    MainWindow* window = nullptr;
    int loads = 0;

    void SetUp() override {
        WindowFixture::SetUp();
        mouse = rig(true);
        // Borrowed from the rig, so it is valid until TearDown resets mouse.
        window = mouse->window.get();
        connectAppProfiles(*window, {[this] {
                                         ++loads;
                                         return kShown;
                                     },
                                     [](const AppRules&) { return Status(); }});
    }
    void TearDown() override { mouse.reset(); }

    std::vector<AppProfilesDialog*> openDialogs() {
        std::vector<AppProfilesDialog*> open;
        for (auto* dialog : window->findChildren<AppProfilesDialog*>()) {
            // A closed dialog may remain a child of the window for a while, so being a child does
            // not count as open.
            if (dialog->isVisible()) {
                open.push_back(dialog);
            }
        }
        return open;
    }
};

// Looks at the menu's own entries, not into submenus, and wants the exact text, so an entry left
// in the other language gives null.
QAction* actionWithText(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(AppProfilesMenuTest, TheTrayAndTheWindowMenuOpenOneDialogInTheLanguage) {
    for (const UiLanguage language : {UiLanguage::english(), UiLanguage::chinese()}) {
        SCOPED_TRACE(language.setting());
        window->setUiLanguage(language);
        window->applyLanguage();
        window->show();
        const QString item = appProfilesText(language);
        EXPECT_EQ(item, language.isEnglish() ? QStringLiteral("Application profiles…")
                                             : QStringLiteral("应用程序配置…"));

        QAction* tray = actionWithText(*window->trayMenu().popupMenu(), item);
        ASSERT_NE(tray, nullptr);
        tray->trigger();
        ASSERT_EQ(openDialogs().size(), 1u);
        AppProfilesDialog* dialog = openDialogs()[0];
        EXPECT_EQ(dialog->parentWidget(), window) << "placed over the window, not by position";
        EXPECT_EQ(dialog->windowTitle(), language.isEnglish()
                                             ? QStringLiteral("Application profiles")
                                             : QStringLiteral("应用程序配置"));
        EXPECT_EQ(dialog->edited(), kShown);

        window->openWindowMenuAtCorner();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* own = actionWithText(*menu, item);
        ASSERT_NE(own, nullptr);
        own->trigger();
        // trigger() runs the action without a click, so the popup does not close by itself.
        menu->close();
        // Compares the pointer, so a new dialog that replaced the first would fail too.
        EXPECT_EQ(openDialogs(), std::vector<AppProfilesDialog*>{dialog})
            << "the open dialog comes to the front, no second one";

        // Closed so that the next language starts without an open dialog and has to load the rules
        // again.
        dialog->reject();
        QCoreApplication::processEvents();
        EXPECT_TRUE(openDialogs().empty());
    }
    // One load for each language: the tray entry opens the dialog and reads the rules, and the
    // window menu's entry, finding it open, reads nothing.
    EXPECT_EQ(loads, 2) << "the rules read as each dialog opens";
}

}  // namespace
}  // namespace mdx::app
