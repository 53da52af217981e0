#pragma once
// Small controls the connection dialogs are built from: a combo box that
// reports its drop-down and the user's entering, and a captioned radio group
// addressed by item index.

#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QButtonGroup;
class QRadioButton;

// A new control with the object name the form gives it, so tests find it.
template <class W> W *WithName(W *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}
// A combo box that takes only list choices, or (Editable) any typed text too.
QComboBox *NewDlgCombo(QWidget *Parent, const char *Name, const QStringList &Items, bool Editable);

// One row of controls in a widget of its own (so hiding the row hides them
// all): Stretching takes the spare width, a null entry stands for a stretch.
QWidget *NewRowWidget(QWidget *Parent, const char *Name, std::initializer_list<QWidget *> Widgets,
                      QWidget *Stretching);

// The "Array Size:" box of the loading options, starting at 1000: 0 reads
// "Automatic" (the writer chooses the size), 1 writes every record alone,
// and no value goes beyond what a writer takes.
QSpinBox *NewArraySizeSpin(QWidget *Parent, const char *Name);

// Sorts names as the sorted lists and combos show them: without regard to case first.
void SortNames(QStringList &Names);
// Replaces the items of a combo box, keeping the text of an editable one.
void SetComboItems(QComboBox *Combo, QStringList Items, bool Sorted);

// A combo box that runs OnDropDown just before its list opens and OnEnter
// when the user moves the focus into it (by mouse, Tab or shortcut; not when
// its window comes back after a message box). Both run under GuardSlot.
class TDropDownCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDropDownCombo(QWidget *Parent = nullptr, bool Editable = true);
    std::function<void()> OnDropDown;
    std::function<void()> OnEnter;
    void showPopup() override;
    // The databases of a SQL Server as the items (sorted, the typed text
    // kept); a failing list shows its message with passwords masked and
    // leaves the items. A call while one runs (its error box open) does
    // nothing. True when the items were replaced.
    bool ListDatabases(const QString &Server, const QString &User, const QString &Password);

protected:
    void focusInEvent(QFocusEvent *Event) override;

private:
    bool FListing = false;
};

// Radio buttons in a captioned box; ItemIndex is -1 while none is chosen.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent = nullptr, int Columns = 1);
    int ItemIndex() const;
    void SetItemIndex(int Index); // out of range: none chosen
    QRadioButton *Button(int Index) const { return FButtons.value(Index); }
    int Count() const { return int(FButtons.size()); }

signals:
    void Clicked(int Index); // the user chose an item

private:
    QButtonGroup *FGroup;
    QList<QRadioButton *> FButtons;
};
