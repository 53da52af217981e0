/*
 * Pairs a line edit with a browse button. The button opens an open-file, save-file or folder
 * dialog, picked by the kind, starting from the current name. A chosen name is written back and
 * reported through afterDialog. Typing and SetFileName reach textChanged through the forwarded
 * edit signal.
 */
#include "ImpEdFileEdit.h"

#include "UiPrompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFileEdit::TFileEdit(TKind Kind, QWidget *Parent) : QWidget(Parent), FKind(Kind)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setIcon(style()->standardIcon(Kind == fkDirectory ? QStyle::SP_DirOpenIcon : QStyle::SP_DialogOpenButton));
    Button->setAutoRaise(true);
    // The button never takes focus, and the focus proxy sends the widget's focus to the edit.
    Button->setFocusPolicy(Qt::NoFocus);
    l->addWidget(Edit, 1);
    l->addWidget(Button);
    setFocusProxy(Edit);
    connect(Button, &QToolButton::clicked, this, &TFileEdit::Browse);
    connect(Edit, &QLineEdit::textChanged, this, &TFileEdit::textChanged);
}

QString TFileEdit::FileName() const
{
    return Edit->text();
}

void TFileEdit::SetFileName(const QString &Name)
{
    Edit->setText(Name);
}

void TFileEdit::Browse()
{
    QString name;
    switch (FKind) {
    case fkOpenFile: name = UiPrompts().OpenFileName(this, DialogTitle, FileName(), Filter); break;
    case fkSaveFile: name = UiPrompts().SaveFileName(this, DialogTitle, FileName(), Filter, QString()); break;
    case fkDirectory: name = UiPrompts().DirectoryName(this, DialogTitle, FileName()); break;
    }
    // A cancelled dialog gives an empty name: the box keeps its text and nothing is emitted.
    if (name.isEmpty())
        return;
    SetFileName(name);
    emit afterDialog(name);
}
