#pragma once

// The dialog of the profiles that follow the application in front: the rules as a list, each
// with its profile, added from the applications recently in front or by typing an id, and the
// switch that turns them on. OK stores the edits, Cancel drops them.

#include <QDialog>
#include <QString>

#include "app/app_profiles.h"
#include "profile/ui_language.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace mdx::app {

class AppProfilesDialog : public QDialog {
    Q_OBJECT

  public:
    AppProfilesDialog(const AppRules& shown, UiLanguage language,
                      std::function<Status(const AppRules&)> save, QWidget* parent);

    // The rules and the switch as edited; recent as shown.
    AppRules edited() const;
    // A rule of profile 1 for id (without blanks around it), selected; an empty id or one that
    // has a rule is refused with the reason shown.
    bool addRule(const QString& id);

    // Stores the edits through save and closes; a refusal or a failed save keeps it open.
    void accept() override;

  private:
    void addRow(const AppRule& rule);
    void removeSelected();
    void showProblem(const QString& text);

    UiLanguage language_;
    AppRules shown_;
    std::function<Status(const AppRules&)> save_;
    QCheckBox* enabled_;
    QTableWidget* rules_;
    QComboBox* newId_;
    QPushButton* add_;
    QPushButton* remove_;
    QLabel* problem_;
};

// Opens the dialog over parent without waiting for it, with the rules load() gives; a dialog
// already open comes to the front instead.
void openAppProfiles(QWidget& parent, UiLanguage language, const AppRulesAccess& access);

}  // namespace mdx::app
