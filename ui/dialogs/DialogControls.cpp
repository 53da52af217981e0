#include "DialogControls.h"

#include "UiPrompts.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

void SortNames(QStringList &Names)
{
    std::stable_sort(Names.begin(), Names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

void SetComboItems(QComboBox *Combo, QStringList Items, bool Sorted)
{
    if (Sorted)
        SortNames(Items);
    const QString text = Combo->currentText();
    Combo->clear();
    Combo->addItems(Items);
    if (Combo->isEditable()) {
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
    if (OnEnter && (r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
                    r == Qt::ShortcutFocusReason))
        GuardSlot(this, OnEnter);
}

void TDropDownCombo::showPopup()
{
    if (OnDropDown)
        GuardSlot(this, OnDropDown);
    QComboBox::showPopup();
}

TRadioGroup::TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent, int Columns)
    : QGroupBox(Caption, Parent), FGroup(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    const int columns = qMax(1, Columns);
    const int rows = (int(Items.size()) + columns - 1) / columns;
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items[i], this);
        FGroup->addButton(b, i);
        FButtons << b;
        grid->addWidget(b, i % rows, i / rows);
    }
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

TFileNameEdit::TFileNameEdit(TKind Kind, QWidget *Parent) : QWidget(Parent), FKind(Kind)
{
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setIcon(style()->standardIcon(Kind == fkFile ? QStyle::SP_DialogOpenButton : QStyle::SP_DirOpenIcon));
    Button->setToolTip(Kind == fkFile ? QStringLiteral("Browse for a file") : QStringLiteral("Browse for a folder"));
    Button->setFocusPolicy(Qt::TabFocus);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(Edit, 1);
    l->addWidget(Button);
    setFocusProxy(Edit);
    connect(Button, &QToolButton::clicked, this, [this] { GuardSlot(this, [this] { Browse(); }); });
}

QString TFileNameEdit::FileName() const { return Edit->text(); }

void TFileNameEdit::SetFileName(const QString &Name) { Edit->setText(Name); }

void TFileNameEdit::Browse()
{
    const QString name = FKind == fkFile ? UiPrompts().OpenFileName(this, DialogTitle, FileName(), Filter)
                                         : UiPrompts().DirectoryName(this, DialogTitle, FileName());
    if (name.isEmpty())
        return;
    SetFileName(name);
    emit AfterDialog(name);
}
