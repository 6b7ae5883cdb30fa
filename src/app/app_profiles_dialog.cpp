/*
 * Lets the user edit which profile goes with which application. The constructor fills a table from
 * the rules it is given, and from then on the table's rows hold the edits; edited() reads them
 * back into rules whenever a check or a save needs them. Adding a rule and pressing OK both pass
 * the list through refusal(), and a refusal or a failed save is shown in a label while the dialog
 * stays open. openAppProfiles loads the rules afresh for each dialog it creates.
 */
#include "app/app_profiles_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "app/menu_texts.h"

namespace mdx::app {

namespace {

// Each value is the index of its row in kWords. A new text goes before Count, which sizes the
// table, and needs its row at the same position.
enum class Text : std::uint8_t {
    Title,
    Enabled,
    IdColumn,
    ProfileColumn,
    NewIdHint,
    Add,
    Remove,
    Ok,
    Cancel,
    EmptyId,
    DuplicateId,
    SaveFailed,
    Count,
};

struct Words {
    Text text;
    std::string_view english;
    std::string_view chinese;
};

// A row left out still compiles as an array, since the end is filled with zeroed rows; their text
// is Title, which inOrder then catches. A %1 must stand in both languages, because arg() fills it
// in whichever is shown.
constexpr std::array<Words, static_cast<std::size_t>(Text::Count)> kWords{{
    {Text::Title, "Application profiles", "应用程序配置"},
    {Text::Enabled, "Switch to the profile of the application in front", "随前台应用程序切换配置"},
    {Text::IdColumn, "Application", "应用程序"},
    {Text::ProfileColumn, "Profile", "配置"},
    {Text::NewIdHint, "Application id, or pick one recently in front",
     "应用程序标识，或选择最近在前台的程序"},
    {Text::Add, "Add", "添加"},
    {Text::Remove, "Remove", "删除"},
    {Text::Ok, "OK", "确定"},
    {Text::Cancel, "Cancel", "取消"},
    {Text::EmptyId, "Type an application id first.", "请先输入应用程序标识。"},
    {Text::DuplicateId, "“%1” has a rule already.", "“%1”已有规则。"},
    {Text::SaveFailed, "The rules were not saved: %1", "规则未能保存：%1"},
}};

// With the rows of Add (5) and Remove (6) swapped, row 5 would hold 6 and the build would stop,
// instead of the buttons showing each other's words.
constexpr bool inOrder() {
    for (std::size_t at = 0; at < kWords.size(); ++at) {
        if (static_cast<std::size_t>(kWords[at].text) != at) {
            return false;
        }
    }
    return true;
}
static_assert(inOrder(), "one row per text, in the order of Text");

// The length is passed along because a string_view need not end in a null character.
QString fromUtf8(std::string_view words) {
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

// Indexes the table directly, without a search, so text may be any value but Count.
QString word(Text text, UiLanguage language) {
    const Words& row = kWords[static_cast<std::size_t>(text)];
    return fromUtf8(language.isEnglish() ? row.english : row.chinese);
}

// Counts on from Profile1: profile 3 gives Profile1 + 2. This needs the profile entries of
// MenuText to be consecutive and profile to start at 1.
QString profileName(int profile, UiLanguage language) {
    return fromUtf8(menuText(
        static_cast<MenuText>(static_cast<int>(MenuText::Profile1) + profile - 1), language));
}

// For comparing only: "Editor" and "editor" fold to the same text, while the rule keeps the id as
// it was written.
QString folded(const QString& id) {
    return id.toCaseFolded();
}

// The first rule the list cannot hold: an empty id, or one that an earlier rule has already
// (the rules match without regard to case).
std::optional<QString> refusal(const std::vector<AppRule>& rules, UiLanguage language) {
    for (std::size_t at = 0; at < rules.size(); ++at) {
        const QString id = QString::fromStdString(rules[at].id);
        if (id.trimmed().isEmpty()) {
            return word(Text::EmptyId, language);
        }
        // Looks only at earlier rules, so the later of two equal ids is the one refused. With
        // "Editor", "viewer", "editor" the match is found at 2 against 0, and the message names
        // "editor".
        for (std::size_t before = 0; before < at; ++before) {
            if (folded(QString::fromStdString(rules[before].id)) == folded(id)) {
                return word(Text::DuplicateId, language).arg(id);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// The widgets are created without a parent; the layout set on the dialog at the end makes them its
// children, which it then deletes.
AppProfilesDialog::AppProfilesDialog(const AppRules& shown, UiLanguage language,
                                     std::function<Status(const AppRules&)> save, QWidget* parent)
    : QDialog(parent),
      language_(language),
      shown_(shown),
      save_(std::move(save)),
      enabled_(new QCheckBox(word(Text::Enabled, language))),
      rules_(new QTableWidget(0, 2)),
      newId_(new QComboBox),
      add_(new QPushButton(word(Text::Add, language))),
      remove_(new QPushButton(word(Text::Remove, language))),
      problem_(new QLabel) {
    setWindowTitle(word(Text::Title, language));
    enabled_->setObjectName(QStringLiteral("enabled"));
    enabled_->setChecked(shown.enabled);

    rules_->setObjectName(QStringLiteral("rules"));
    rules_->setHorizontalHeaderLabels(
        {word(Text::IdColumn, language), word(Text::ProfileColumn, language)});
    rules_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rules_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    rules_->verticalHeader()->hide();
    rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rules_->setSelectionMode(QAbstractItemView::SingleSelection);
    rules_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These rules go in without the check that addRule makes; accept() checks them together with
    // the added ones.
    for (const AppRule& rule : shown.rules) {
        addRow(rule);
    }
    // Tests the same row that removeSelected would take.
    connect(rules_, &QTableWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(rules_->currentRow() >= 0); });

    newId_->setObjectName(QStringLiteral("newId"));
    newId_->setEditable(true);
    // Enter adds the id typed; the list offers the recent ones and keeps no typed text.
    newId_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& id : shown.recent) {
        newId_->addItem(QString::fromStdString(id));
    }
    // The box makes its first item current by itself; without this the field would open with a
    // recent id in it and not the hint.
    newId_->setCurrentIndex(-1);
    const QString hint = word(Text::NewIdHint, language);
    newId_->lineEdit()->setPlaceholderText(hint);
    // The field is as wide as its hint, so that the hint says what goes in; the arrow beside
    // it and the frame need the room of about three characters more.
    newId_->setMinimumWidth(newId_->fontMetrics().horizontalAdvance(hint + QStringLiteral("MMM")));
    newId_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    add_->setObjectName(QStringLiteral("add"));
    add_->setDefault(true);
    connect(add_, &QPushButton::clicked, this, [this] {
        // The field is emptied only once the rule is in the table; a refused id stays there to be
        // corrected.
        if (addRule(newId_->currentText())) {
            newId_->setCurrentIndex(-1);
            newId_->clearEditText();
        }
    });
    remove_->setObjectName(QStringLiteral("remove"));
    remove_->setEnabled(false);
    // Push buttons in a dialog are auto-default, so with the focus here Enter would remove a rule
    // instead of adding one.
    remove_->setAutoDefault(false);
    connect(remove_, &QPushButton::clicked, this, &AppProfilesDialog::removeSelected);

    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(word(Text::Ok, language));
    buttons->button(QDialogButtonBox::Cancel)->setText(word(Text::Cancel, language));
    for (QAbstractButton* button : buttons->buttons()) {
        // Enter belongs to Add: an id typed and Enter must not close the dialog.
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
        }
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &AppProfilesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AppProfilesDialog::reject);

    auto* adding = new QHBoxLayout;
    adding->addWidget(newId_, 1);
    adding->addWidget(add_);
    adding->addWidget(remove_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabled_);
    layout->addWidget(rules_, 1);
    layout->addLayout(adding);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void AppProfilesDialog::addRow(const AppRule& rule) {
    const int row = rules_->rowCount();
    rules_->insertRow(row);
    rules_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(rule.id)));
    auto* profile = new QComboBox;
    for (int each = 1; each <= 5; ++each) {
        // The number is stored with the item, so edited() reads the profile itself and not a
        // position or a translated name.
        profile->addItem(profileName(each, language_), each);
    }
    // A profile outside 1 to 5 is shown as the nearest one, 0 as 1 and 9 as 5, and saving then
    // stores the number shown.
    profile->setCurrentIndex(std::clamp(rule.profile, 1, 5) - 1);
    rules_->setCellWidget(row, 1, profile);
}

// Relies on addRow having put an item in column 0 and a combo box in column 1 of each row. The
// recent ids cannot be edited here and are passed back as they came.
AppRules AppProfilesDialog::edited() const {
    AppRules edits;
    edits.enabled = enabled_->isChecked();
    edits.recent = shown_.recent;
    for (int row = 0; row < rules_->rowCount(); ++row) {
        const auto* profile = qobject_cast<const QComboBox*>(rules_->cellWidget(row, 1));
        edits.rules.push_back(
            {rules_->item(row, 0)->text().toStdString(), profile->currentData().toInt()});
    }
    return edits;
}

// Tries the new rule on a copy of the list, so a refusal leaves the table untouched. An accepted
// rule starts with profile 1, to be changed in its row.
bool AppProfilesDialog::addRule(const QString& id) {
    std::vector<AppRule> rules = edited().rules;
    // Blanks around a typed id are a slip: no application's id has them.
    rules.push_back({id.trimmed().toStdString(), 1});
    if (const std::optional<QString> refused = refusal(rules, language_)) {
        showProblem(*refused);
        return false;
    }
    showProblem(QString());
    addRow(rules.back());
    // Selecting the new row also enables Remove, through the selection signal.
    rules_->selectRow(rules_->rowCount() - 1);
    return true;
}

void AppProfilesDialog::removeSelected() {
    if (const int row = rules_->currentRow(); row >= 0) {
        rules_->removeRow(row);
        // The message may have been about the row just removed.
        showProblem(QString());
    }
}

void AppProfilesDialog::showProblem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

// Closes the dialog only after the check and the save have both succeeded; on either failure the
// edits stay in the table for another try.
void AppProfilesDialog::accept() {
    const AppRules edits = edited();
    if (const std::optional<QString> refused = refusal(edits.rules, language_)) {
        showProblem(*refused);
        return;
    }
    // save_ must hold a function, since calling an empty std::function throws.
    if (const Status saved = save_(edits); !saved) {
        showProblem(word(Text::SaveFailed, language_).arg(QString::fromStdString(saved.message())));
        return;
    }
    QDialog::accept();
}

void openAppProfiles(QWidget& parent, UiLanguage language, const AppRulesAccess& access) {
    for (auto* open : parent.findChildren<AppProfilesDialog*>(Qt::FindDirectChildrenOnly)) {
        // A dialog already open is brought forward with its unsaved edits instead of a second one
        // being made. One that has closed may remain a child until its deferred deletion, hence
        // the test for visibility.
        if (open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    // A child of the window: the desktop places it over the window, wherever that is.
    auto* dialog = new AppProfilesDialog(access.load(), language, access.save, &parent);
    // open() returns at once, so the dialog has to outlive this function and delete itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace mdx::app
