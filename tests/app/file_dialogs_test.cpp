/*
 * Checks what the file dialogs ask for, how the chosen name is treated, and how a profile is
 * imported and exported through them. The first tests compare requests, then swap Qt's dialog for
 * a lambda that records the request and returns a set answer, then open Qt's own dialog and cancel
 * it from a timer. The transfer tests use a chooser that names one file, so no dialog opens, and
 * compare the profile in memory, the files on disk and the messages shown.
 */
#include "app/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "app/profile_transfer.h"
#include "app/window_fixture.h"
#include "ini/ini.h"
#include "profile/profile_io.h"
#include "support/temp_dir.h"

namespace mdx::app {
namespace {

const QString kData = QStringLiteral("/data/folder");

TEST(FileDialogs, EachKindHasItsFilterTheSaveDialogsItsSuffixAndAllStartInTheDataFolder) {
    const FileDialogs dialogs("/data/folder");
    struct Case {
        TransferFile file;
        FileDialogMode mode;
        FileDialogRequest request;
    };
    // Only the save requests carry a suffix; it is written without a dot and matches the extension
    // in their filter.
    const Case cases[] = {
        {TransferFile::Profile,
         FileDialogMode::Open,
         {FileDialogMode::Open, "All Files(*.ini)", "", kData}},
        {TransferFile::Profile,
         FileDialogMode::Save,
         {FileDialogMode::Save, "All Files(*.ini)", "ini", kData}},
        {TransferFile::Macros,
         FileDialogMode::Open,
         {FileDialogMode::Open, "All Files(*.dat)", "", kData}},
        {TransferFile::Macros,
         FileDialogMode::Save,
         {FileDialogMode::Save, "All Files(*.dat)", "dat", kData}},
    };
    for (const Case& c : cases) {
        const FileDialogRequest request = dialogs.request(c.file, c.mode);
        EXPECT_EQ(request, c.request)
            << request.filter.toStdString() << " " << request.defaultSuffix.toStdString();
    }
}

TEST(FileDialogs, TheChooserGetsTheRequestAndASavedNameWithoutSuffixGetsOne) {
    std::vector<FileDialogRequest> asked;
    QString answer;
    QWidget parent;
    // The lambda takes the place of Qt's dialog. It holds answer by reference, so setting answer
    // in the loop below decides what the next call returns.
    const FileDialogs dialogs("/data/folder", [&](QWidget* owner, const FileDialogRequest& r) {
        EXPECT_EQ(owner, &parent);
        asked.push_back(r);
        return answer;
    });
    struct Case {
        TransferFile file;
        FileDialogMode mode;
        QString answer;
        std::optional<std::filesystem::path> chosen;
    };
    // A suffix is added only when saving a name that has none: "/x/mine" becomes "/x/mine.ini",
    // while "/x/keys.txt" stays as it is although macros use "dat". Opening leaves "/x/mine"
    // alone, and an empty answer means no choice in either mode.
    const Case cases[] = {
        {TransferFile::Profile, FileDialogMode::Save, "", std::nullopt},
        {TransferFile::Profile, FileDialogMode::Save, "/x/mine", "/x/mine.ini"},
        {TransferFile::Profile, FileDialogMode::Save, "/x/mine.ini", "/x/mine.ini"},
        {TransferFile::Macros, FileDialogMode::Save, "/x/keys", "/x/keys.dat"},
        {TransferFile::Macros, FileDialogMode::Save, "/x/keys.txt", "/x/keys.txt"},
        {TransferFile::Profile, FileDialogMode::Open, "/x/mine", "/x/mine"},
        {TransferFile::Macros, FileDialogMode::Open, "", std::nullopt},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        EXPECT_EQ(dialogs.choose(&parent, c.file, c.mode), c.chosen) << c.answer.toStdString();
        // Stops here if the chooser was not called, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), dialogs.request(c.file, c.mode));
    }
}

// What Qt's dialog was set up with, read from inside its loop; then it is cancelled.
struct SeenDialog {
    QStringList filters;
    QString suffix;
    QString folder;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    // Starts at a value other than the ExistingFile that the open check expects, so a dialog that
    // was never read cannot pass by default.
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool asksBeforeOverwrite = false;
};

SeenDialog showAndCancel(const FileDialogRequest& request) {
    SeenDialog seen;
    // The timer has to be set before showFileDialog, which does not return until the dialog
    // closes; it fires inside the dialog's own event loop, when the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        QPointer<QFileDialog> dialog =
            qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // Filled by position, so the order here must follow the members of SeenDialog. The last
        // value is negated because Qt's option says not to ask.
        seen = {dialog->nameFilters(),      dialog->defaultSuffix(),
                dialog->directory().path(), dialog->acceptMode(),
                dialog->fileMode(),         !dialog->testOption(QFileDialog::DontConfirmOverwrite)};
        dialog->reject();
    });
    // A rejected dialog gives an empty string, the same answer that choose() turns into no path.
    EXPECT_TRUE(showFileDialog(nullptr, request).isEmpty());
    return seen;
}

TEST(FileDialogs, QtsDialogGetsTheFilterSuffixFolderAndOverwriteQuestion) {
    test::TempDir data;
    const FileDialogs dialogs(data.path());
    const QString folder = QString::fromStdString(data.path().string());

    const SeenDialog save =
        showAndCancel(dialogs.request(TransferFile::Profile, FileDialogMode::Save));
    EXPECT_EQ(save.filters, QStringList{"All Files(*.ini)"});
    EXPECT_EQ(save.suffix, "ini");
    EXPECT_EQ(save.folder, folder);
    EXPECT_EQ(save.acceptMode, QFileDialog::AcceptSave);
    EXPECT_TRUE(save.asksBeforeOverwrite);

    const SeenDialog open =
        showAndCancel(dialogs.request(TransferFile::Macros, FileDialogMode::Open));
    EXPECT_EQ(open.filters, QStringList{"All Files(*.dat)"});
    EXPECT_EQ(open.suffix, "");
    EXPECT_EQ(open.folder, folder);
    EXPECT_EQ(open.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode, QFileDialog::ExistingFile);
}

// The window's profile import and export, through a chooser that answers one file.
class ProfileTransferTest : public WindowFixture {
  protected:
    // The language is set before the rig is built, and the settings are loaded last, through the
    // session that the rig holds.
    void SetUp() override {
        WindowFixture::SetUp();
        setLanguage("1");
        window = rig(false);
        window->session->loadSettings();
    }
    // Drops the rig while the fixture and its temporary folder still exist.
    void TearDown() override { window.reset(); }

    // Gives the same file for every request, so it serves import and export alike. The path is
    // captured by copy and does not depend on the argument's lifetime.
    FileDialogs answering(const std::filesystem::path& file) {
        return FileDialogs(data, [file](QWidget*, const FileDialogRequest&) {
            return QString::fromStdString(file.string());
        });
    }
    ProfileStore& profiles() { return window->session->profiles(); }

    // A profile unlike the shipped ones, in the values a profile file can hold.
    static MouseProfile edited(MouseProfile profile) {
        // Changes the copy that was passed in, so a caller can still compare with the profile it
        // started from.
        profile.buttonFunction = {2, 1, 42, 14, 30, 31, 6, 39};
        profile.dpiSet = {1, 5, 9, 11};
        profile.dpiEnabled = {1, 0, 1, 1};
        profile.dpiLevel = 2;
        profile.fireTime = 123;
        profile.ledStatus = 3;
        return profile;
    }

    std::unique_ptr<WindowRig> window;
};

TEST_F(ProfileTransferTest, ImportKeepsTheProfileInMemoryUntilItIsSaved) {
    const MouseProfile before = profiles().profile().get();
    const MouseProfile other = edited(before);
    // Without a difference the import check below would pass even if nothing had been read.
    ASSERT_NE(other, before);
    const fs::path file = fs::path(temp.path().toStdString()) / "other.ini";
    // Stored under kTransferConfig, the number an import looks for, and not under the current
    // profile's number.
    ASSERT_TRUE(saveProfile(file, kTransferConfig, other));
    // The file's text and the current number are taken before the import, to show afterwards that
    // neither has moved.
    const std::string config = test::readFile(data / "config.ini");
    const int current = profiles().currentConfig();

    ASSERT_TRUE(importProfileFromWindow(window->window.get(), *window->session, answering(file)));
    EXPECT_EQ(profiles().profile().get(), other);
    EXPECT_EQ(profiles().currentConfig(), current);
    EXPECT_EQ(test::readFile(data / "config.ini"), config);
    EXPECT_TRUE(window->messages.empty());

    // Only this explicit save brings the imported values into config.ini, under the number that
    // was current all along.
    ASSERT_TRUE(profiles().saveCurrentProfile());
    EXPECT_EQ(loadProfile(data / "config.ini", current, false, UiLanguage::english()), other);
}

TEST_F(ProfileTransferTest, ExportWritesAFileThatImportsBackEqualAndKeepsItsOtherSections) {
    const MouseProfile exported = edited(profiles().profile().get());
    // Changes the profile in memory only; the reselection further down relies on config.ini still
    // holding the old values.
    profiles().profile().set(exported);
    // Typed without a suffix, into a file that has a section of its own.
    const fs::path typed = fs::path(temp.path().toStdString()) / "mine";
    const fs::path file = fs::path(temp.path().toStdString()) / "mine.ini";
    ASSERT_TRUE(ini::writeString(file, "Other", "Kept", "yes"));

    // The chooser answers "mine", so the export must write "mine.ini", leave no file called
    // "mine", and keep the section already in "mine.ini".
    ASSERT_TRUE(exportProfileFromWindow(window->window.get(), *window->session, answering(typed)));
    EXPECT_FALSE(fs::exists(typed));
    EXPECT_EQ(ini::readString(file, "Other", "Kept", 16), "yes");

    // Selecting the current number again drops the edits in memory. Otherwise the profile would
    // equal the exported one before the import had run.
    profiles().selectProfile(profiles().currentConfig());
    ASSERT_NE(profiles().profile().get(), exported);
    ASSERT_TRUE(importProfileFromWindow(window->window.get(), *window->session, answering(file)));
    EXPECT_EQ(profiles().profile().get(), exported);
}

TEST_F(ProfileTransferTest, ARefusedFileOrACancelChangesNothing) {
    const MouseProfile before = profiles().profile().get();
    // config.ini has no section "Config7": the message names the missing key.
    EXPECT_FALSE(importProfileFromWindow(window->window.get(), *window->session,
                                         answering(data / "config.ini")));
    EXPECT_EQ(profiles().profile().get(), before);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_TRUE(window->messages[0].contains("Config7")) << window->messages[0].toStdString();

    const FileDialogs cancelled(data, [](QWidget*, const FileDialogRequest&) { return QString(); });
    const std::string config = test::readFile(data / "config.ini");
    EXPECT_FALSE(importProfileFromWindow(window->window.get(), *window->session, cancelled));
    EXPECT_FALSE(exportProfileFromWindow(window->window.get(), *window->session, cancelled));
    EXPECT_EQ(profiles().profile().get(), before);
    EXPECT_EQ(test::readFile(data / "config.ini"), config);
    // Still the one message from the refused import: a cancel is silent.
    EXPECT_EQ(window->messages.size(), 1u);

    // A folder that is not there: the export says why.
    EXPECT_FALSE(exportProfileFromWindow(window->window.get(), *window->session,
                                         answering(data / "missing" / "mine.ini")));
    EXPECT_EQ(window->messages.size(), 2u);
}

}  // namespace
}  // namespace mdx::app
