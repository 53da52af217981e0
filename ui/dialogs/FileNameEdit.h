#pragma once
// A file or folder name box: a line edit with a browse button whose dialog
// goes through the program's prompts (so tests answer it). Its hint names
// the dialog; a chosen name replaces the text and afterDialog reports it.

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TFileNameEdit : public QWidget {
    Q_OBJECT
public:
    enum TKind { fkOpenFile, fkSaveFile, fkDirectory };
    TFileNameEdit(TKind Kind, const QString &Hint, QWidget *Parent = nullptr);

    QString FileName() const;
    void SetFileName(const QString &Name);
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &Filter) { FFilter = Filter; }
    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button() const { return FButton; }

    // Shows the dialog, as the browse button does. Returns the chosen name,
    // empty when cancelled.
    QString Browse();

signals:
    void afterDialog(const QString &Name);
    void changed();

private:
    TKind FKind;
    QString FHint;
    QString FFilter = QStringLiteral("All Files (*.*)|*.*");
    QLineEdit *FEdit;
    QToolButton *FButton;
};
