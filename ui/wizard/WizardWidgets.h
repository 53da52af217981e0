#pragma once
// Small makers for the wizard's controls: each gets its object name, so
// tests and the control object find it by the name the form gives it.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

template <class W> W *Named(W *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

inline QRadioButton *NewRadio(QWidget *Parent, const char *Name, const QString &Caption, bool Checked = false)
{
    auto *r = Named(new QRadioButton(Caption, Parent), Name);
    r->setChecked(Checked);
    return r;
}

inline QCheckBox *NewCheck(QWidget *Parent, const char *Name, const QString &Caption, bool Checked = false)
{
    auto *c = Named(new QCheckBox(Caption, Parent), Name);
    c->setChecked(Checked);
    return c;
}

// Combos that hold what a configuration sets, whatever it is, are editable;
// ReadOnlyText ones take no typing but still show such a text.
enum TComboKind { ckList, ckText, ckReadOnlyText };
QComboBox *NewCombo(QWidget *Parent, const char *Name, const QStringList &Items, TComboKind Kind,
                    const QString &Shown = QString());

inline QSpinBox *NewSpin(QWidget *Parent, const char *Name, int Min, int Max, int Value)
{
    auto *s = Named(new QSpinBox(Parent), Name);
    s->setRange(Min, Max);
    s->setValue(Value);
    s->setMinimumWidth(90);
    return s;
}

inline QLineEdit *NewEdit(QWidget *Parent, const char *Name, const QString &Hint = QString())
{
    auto *e = Named(new QLineEdit(Parent), Name);
    e->setToolTip(Hint);
    return e;
}

inline QGroupBox *NewGroup(QWidget *Parent, const QString &Caption, const char *Name = nullptr)
{
    auto *g = new QGroupBox(Caption, Parent);
    if (Name)
        g->setObjectName(QLatin1String(Name));
    return g;
}

// The content layout of a page: margins that keep controls off the header
// and the route map.
QVBoxLayout *PageLayout(QWidget *Page);

// Sets a combo's text: an editable one shows any text, a list one selects
// the item when it has it.
void SetComboText(QComboBox *Box, const QString &Text);
