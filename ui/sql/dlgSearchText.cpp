/*
 * Builds the search dialog, with a second text row in replace mode, and keeps each editable text
 * box's items and the option checkboxes in the fs settings store. Free helpers turn a box's items
 * into CRLF-joined history text and back, and move an accepted text to the top of its box. Closing
 * through done saves everything, first promoting the typed texts when the dialog is accepted. The
 * constructors restore what was saved.
 */
#include "dlgSearchText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString crlf = QStringLiteral("\r\n");
constexpr int historyLines = 10;
}

QString ComboHistory(const QComboBox &Box)
{
    // Only the first ten items go into the history text. For example, with 12 items, items 0 to 9
    // are joined and the last two are dropped.
    QStringList lines;
    for (int i = 0; i < Box.count() && i < historyLines; ++i)
        lines << Box.itemText(i);
    return lines.join(crlf);
}

void SetComboHistory(QComboBox &Box, const QString &Value)
{
    // clear() also empties the edit field, so the typed text is kept and put back afterwards.
    const QString text = Box.currentText();
    Box.clear();
    // Splitting an empty string would give one empty item, so an empty history leaves the box with
    // no items.
    if (!Value.isEmpty())
        Box.addItems(Value.split(crlf));
    Box.setEditText(text);
}

void MoveTextToTop(QComboBox &Box, const QString &Text)
{
    if (Text.isEmpty())
        return;
    // The match is exact and case-sensitive, so "Foo" and "foo" are kept as separate entries.
    const int at = Box.findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        Box.removeItem(at);
    // For example, with items ["b", "a"] and Text "a", "a" is removed from index 1 and reinserted
    // at 0, giving ["a", "b"] with "a" selected.
    Box.insertItem(0, Text);
    Box.setCurrentIndex(0);
    Box.setEditText(Text);
}

// The plain dialog restores right after building. The replace constructor goes through the
// two-argument form, which does not restore, because a virtual call from a base constructor would
// not reach the replace override.
TTextSearchDialog::TTextSearchDialog(QWidget *Owner) : TTextSearchDialog(Owner, false) { RestoreSettings(); }

TTextSearchDialog::TTextSearchDialog(QWidget *Owner, bool Replace) : QDialog(Owner)
{
    setObjectName(Replace ? QStringLiteral("TextReplaceDialog") : QStringLiteral("TextSearchDialog"));
    setWindowTitle(Replace ? QStringLiteral("Replace text") : QStringLiteral("Search Text"));

    auto *texts = new QGridLayout;
    texts->setColumnStretch(1, 1);
    Label1 = new QLabel(QStringLiteral("&Search for:"), this);
    cbSearchText = NewTextBox("cbSearchText");
    // The buddy lets the label's "&S" mnemonic move focus to the combo box.
    Label1->setBuddy(cbSearchText);
    texts->addWidget(Label1, 0, 0);
    texts->addWidget(cbSearchText, 0, 1);
    if (Replace) {
        ReplaceLabel = new QLabel(QStringLiteral("&Replace with:"), this);
        ReplaceBox = NewTextBox("cbReplaceText");
        ReplaceLabel->setBuddy(ReplaceBox);
        texts->addWidget(ReplaceLabel, 1, 0);
        texts->addWidget(ReplaceBox, 1, 1);
    }

    gbSearchOptions = new QGroupBox(QStringLiteral("Options"), this);
    gbSearchOptions->setObjectName(QStringLiteral("gbSearchOptions"));
    auto *options = new QVBoxLayout(gbSearchOptions);
    auto check = [&](const char *Name, const char *Text) {
        auto *c = new QCheckBox(QLatin1String(Text), gbSearchOptions);
        c->setObjectName(QLatin1String(Name));
        options->addWidget(c);
        return c;
    };
    cbSearchCaseSensitive = check("cbSearchCaseSensitive", "C&ase sensitivity");
    cbSearchWholeWords = check("cbSearchWholeWords", "&Whole words only");
    cbSearchFromCursor = check("cbSearchFromCursor", "Search from &caret");
    cbSearchSelectedOnly = check("cbSearchSelectedOnly", "&Selected text only");

    rgSearchDirection = new QGroupBox(QStringLiteral("Direction"), this);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    auto *direction = new QVBoxLayout(rgSearchDirection);
    rbForward = new QRadioButton(QStringLiteral("&Forward"), rgSearchDirection);
    rbForward->setObjectName(QStringLiteral("rbForward"));
    rbBackward = new QRadioButton(QStringLiteral("&Backward"), rgSearchDirection);
    rbBackward->setObjectName(QStringLiteral("rbBackward"));
    // Forward is the default until RestoreOptions reads a saved direction.
    rbForward->setChecked(true);
    direction->addWidget(rbForward);
    direction->addWidget(rbBackward);
    direction->addStretch();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter in the text boxes, and done then promotes the
    // typed text.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *groups = new QHBoxLayout;
    // The options and direction groups share the row in a 3:2 width ratio.
    groups->addWidget(gbSearchOptions, 3);
    groups->addWidget(rgSearchDirection, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(texts);
    main->addLayout(groups);
    main->addLayout(buttons);
    // The dialog is fixed to its layout's size hint, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);
    cbSearchText->setMinimumWidth(260);
}

QComboBox *TTextSearchDialog::NewTextBox(const char *Name)
{
    auto *b = new QComboBox(this);
    b->setObjectName(QLatin1String(Name));
    b->setEditable(true);
    // The list changes only on OK, so Enter must not add to it first.
    b->setInsertPolicy(QComboBox::NoInsert);
    return b;
}

QString TTextSearchDialog::GetSearchText() const { return cbSearchText->currentText(); }
void TTextSearchDialog::SetSearchText(const QString &Value) { cbSearchText->setEditText(Value); }
QString TTextSearchDialog::GetSearchTextHistory() const { return ComboHistory(*cbSearchText); }
void TTextSearchDialog::SetSearchTextHistory(const QString &Value) { SetComboHistory(*cbSearchText, Value); }
void TTextSearchDialog::SetSearchWholeWords(bool Value) { cbSearchWholeWords->setChecked(Value); }
bool TTextSearchDialog::SearchCaseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
bool TTextSearchDialog::SearchWholeWords() const { return cbSearchWholeWords->isChecked(); }
bool TTextSearchDialog::SearchFromCursor() const { return cbSearchFromCursor->isChecked(); }
bool TTextSearchDialog::SearchSelectionOnly() const { return cbSearchSelectedOnly->isChecked(); }
bool TTextSearchDialog::SearchBackwards() const { return rbBackward->isChecked(); }

void TTextSearchDialog::done(int Result)
{
    // Only an accepted dialog promotes the typed texts into the history lists.
    if (Result == QDialog::Accepted)
        MoveTextsToTop();
    // Settings are saved on cancel as well, so option changes made before cancelling persist.
    SaveSettings();
    QDialog::done(Result);
}

void TTextSearchDialog::MoveTextsToTop() { MoveTextToTop(*cbSearchText, GetSearchText()); }

void TTextSearchDialog::SaveCombo(const QString &Name, const QComboBox &Box) const
{
    QStringList items;
    // Unlike ComboHistory, every item is written here, not just the first ten.
    for (int i = 0; i < Box.count(); ++i)
        items << Box.itemText(i);
    fs.WriteStrings(Name + QStringLiteral(".Items"), items);
    fs.WriteInteger(Name + QStringLiteral(".ItemIndex"), Box.currentIndex());
    fs.WriteString(Name + QStringLiteral(".Text"), Box.currentText());
}

void TTextSearchDialog::RestoreCombo(const QString &Name, QComboBox &Box)
{
    Box.clear();
    Box.addItems(fs.ReadStrings(Name + QStringLiteral(".Items")));
    // A missing index reads as -1, which leaves no item selected.
    Box.setCurrentIndex(fs.ReadInteger(Name + QStringLiteral(".ItemIndex"), -1));
    // The saved text is set after the index, so it overrides whatever text selecting the item put
    // in the edit field.
    Box.setEditText(fs.ReadString(Name + QStringLiteral(".Text")));
}

void TTextSearchDialog::SaveOptions() const
{
    for (const QCheckBox *c : {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor, cbSearchSelectedOnly})
        fs.WriteBool(c->objectName() + QStringLiteral(".Checked"), c->isChecked());
    fs.WriteInteger(QStringLiteral("rgSearchDirection.ItemIndex"), SearchBackwards() ? 1 : 0);
}

void TTextSearchDialog::RestoreOptions()
{
    for (QCheckBox *c : {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor, cbSearchSelectedOnly})
        c->setChecked(fs.ReadBool(c->objectName() + QStringLiteral(".Checked"), false));
    (fs.ReadInteger(QStringLiteral("rgSearchDirection.ItemIndex"), 0) == 1 ? rbBackward : rbForward)
        ->setChecked(true);
}

void TTextSearchDialog::SaveSettings() const
{
    SaveOptions();
    SaveCombo(cbSearchText->objectName(), *cbSearchText);
}

void TTextSearchDialog::RestoreSettings()
{
    RestoreOptions();
    RestoreCombo(cbSearchText->objectName(), *cbSearchText);
}
