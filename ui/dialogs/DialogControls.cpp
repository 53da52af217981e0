/*
 * Builders and small controls for the connection dialogs. The New* functions create named widgets
 * with fixed settings. SortNames and SetComboItems refill combo boxes in one order. TDropDownCombo
 * turns the opening of its list and the user's focus entry into callbacks, and can fill itself
 * with a server's databases. TRadioGroup lays its buttons out column by column and maps each
 * button to its item index through a QButtonGroup.
 */
#include "DialogControls.h"

#include "ODBCHUn.h"
#include "UiPrompts.h"
#include "qeltools.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

QComboBox *NewDlgCombo(QWidget *Parent, const char *Name, const QStringList &Items, bool Editable)
{
    auto *c = WithName(new QComboBox(Parent), Name);
    c->setEditable(Editable);
    // With NoInsert, pressing Enter on typed text does not add it to the list, so the items stay
    // exactly those given.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(Items);
    return c;
}

QWidget *NewRowWidget(QWidget *Parent, const char *Name, std::initializer_list<QWidget *> Widgets,
                      QWidget *Stretching)
{
    auto *row = WithName(new QWidget(Parent), Name);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : Widgets) {
        if (!w) {
            l->addStretch();
            continue;
        }
        // Reparenting moves widgets that were created under another parent into the row.
        w->setParent(row);
        // Only Stretching gets stretch factor 1. When Stretching is null, only the stretches from
        // null entries take the spare width.
        l->addWidget(w, w == Stretching ? 1 : 0);
    }
    return row;
}

QSpinBox *NewArraySizeSpin(QWidget *Parent, const char *Name)
{
    auto *s = WithName(new QSpinBox(Parent), Name);
    // 0 is both the minimum and the value displayed as "Automatic".
    s->setRange(0, kMaxBatchSize);
    s->setSpecialValueText(QStringLiteral("Automatic"));
    s->setValue(1000);
    return s;
}

void SortNames(QStringList &Names)
{
    std::stable_sort(Names.begin(), Names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Ties in the case-insensitive order are broken case-sensitively, so "ABC" sorts before
        // "abc" because 'A' < 'a'. Equal strings keep their order because the sort is stable.
        return c != 0 ? c < 0 : a < b;
    });
}

void SetComboItems(QComboBox *Combo, QStringList Items, bool Sorted)
{
    if (Sorted)
        SortNames(Items);
    // The text is read first because clear empties an editable combo's edit text.
    const QString text = Combo->currentText();
    Combo->clear();
    Combo->addItems(Items);
    if (Combo->isEditable()) {
        // findText gives -1 when the text is not among the new items, which selects nothing;
        // setEditText then puts the typed text back.
        Combo->setCurrentIndex(Combo->findText(text));
        Combo->setEditText(text);
    }
}

TDropDownCombo::TDropDownCombo(QWidget *Parent, bool Editable) : QComboBox(Parent)
{
    setEditable(Editable);
    setInsertPolicy(QComboBox::NoInsert);
}

void TDropDownCombo::focusInEvent(QFocusEvent *Event)
{
    QComboBox::focusInEvent(Event);
    const Qt::FocusReason r = Event->reason();
    // Only user-driven reasons count. Activating the window or closing a popup gives other
    // reasons, so returning from a message box does not run OnEnter.
    if (OnEnter && (r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
                    r == Qt::ShortcutFocusReason))
        GuardSlot(this, OnEnter);
}

void TDropDownCombo::showPopup()
{
    // OnDropDown runs before the base class opens the list, so items it fills in are already
    // shown.
    if (OnDropDown)
        GuardSlot(this, OnDropDown);
    QComboBox::showPopup();
}

bool TDropDownCombo::ListDatabases(const QString &Server, const QString &User, const QString &Password)
{
    // The error box runs its own event loop, and this flag turns away a second listing started
    // from it.
    if (FListing)
        return false;
    FListing = true;
    QStringList databases;
    QString msg;
    const bool ok = ListSqlServerDatabases(Server, User, Password, databases, msg);
    if (ok)
        SetComboItems(this, databases, true);
    else
        ShowError(window(), MaskPasswords(msg));
    FListing = false;
    return ok;
}

TRadioGroup::TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent, int Columns)
    : QGroupBox(Caption, Parent), FGroup(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    // A Columns value below 1 counts as 1, and the row count rounds up. For example, 5 items in 2
    // columns give 3 rows: items 0 to 2 go down the first column and items 3 and 4 down the
    // second.
    const int columns = qMax(1, Columns);
    const int rows = (int(Items.size()) + columns - 1) / columns;
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items[i], this);
        // Each button's id is its item index, so checkedId is ItemIndex directly and is -1 when
        // nothing is checked.
        FGroup->addButton(b, i);
        FButtons << b;
        grid->addWidget(b, i % rows, i / rows);
    }
    // idClicked fires only on clicks; setChecked in SetItemIndex does not emit Clicked.
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int Index)
{
    if (QRadioButton *b = Button(Index)) {
        b->setChecked(true);
        return;
    }
    // A button group keeps one button checked unless it is told otherwise.
    FGroup->setExclusive(false);
    for (QRadioButton *b : FButtons)
        b->setChecked(false);
    FGroup->setExclusive(true);
}
