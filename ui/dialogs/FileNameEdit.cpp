/*
 * Builds the file or folder name box from a line edit and a browse button, and picks the button's
 * icon and dialog by the kind. Browse asks UiPrompts for a name, starting from the current text
 * and the filter. A non-empty answer replaces the text, which fires changed through textChanged,
 * and then fires afterDialog.
 */
#include "FileNameEdit.h"

#include "UiPrompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFileNameEdit::TFileNameEdit(TKind Kind, const QString &Hint, QWidget *Parent)
    : QWidget(Parent), FKind(Kind), FHint(Hint), FEdit(new QLineEdit(this)), FButton(new QToolButton(this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(FEdit, 1);
    l->addWidget(FButton);
    FButton->setIcon(style()->standardIcon(Kind == fkDirectory ? QStyle::SP_DirOpenIcon : QStyle::SP_DialogOpenButton));
    FButton->setToolTip(Hint);
    FEdit->setToolTip(Hint);
    FEdit->setClearButtonEnabled(false);
    // Focus given to the widget passes on to the line edit, so a label's buddy and the tab order
    // reach the text.
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, [this] { GuardSlot(this, [this] { Browse(); }); });
    // This fires for every change of the text, including SetFileName and the name a dialog
    // returns.
    connect(FEdit, &QLineEdit::textChanged, this, &TFileNameEdit::changed);
}

QString TFileNameEdit::FileName() const { return FEdit->text(); }

void TFileNameEdit::SetFileName(const QString &Name) { FEdit->setText(Name); }

QString TFileNameEdit::Browse()
{
    QString name;
    switch (FKind) {
    case fkOpenFile:
        name = UiPrompts().OpenFileName(window(), FHint, FileName(), FFilter);
        break;
    case fkSaveFile:
        name = UiPrompts().SaveFileName(window(), FHint, FileName(), FFilter, QString());
        break;
    case fkDirectory:
        name = UiPrompts().DirectoryName(window(), FHint, FileName());
        break;
    }
    // A cancelled dialog gives an empty name: the text stays as it is and no signal fires.
    if (name.isEmpty())
        return {};
    SetFileName(name);
    emit afterDialog(name);
    return name;
}
