#pragma once
// A file or folder name box with a browse button, as the editor's source,
// log and rejected-records pages use it. The dialogs go through UiPrompts().

#include <QWidget>

class QLineEdit;
class QToolButton;

class TFileEdit : public QWidget {
    Q_OBJECT
public:
    enum TKind { fkOpenFile, fkSaveFile, fkDirectory };
    explicit TFileEdit(TKind Kind, QWidget *Parent = nullptr);

    QString FileName() const;
    // Shows a name; textChanged fires, afterDialog does not.
    void SetFileName(const QString &Name);
    // "Name|pattern|Name|pattern", as the program writes filters.
    QString Filter;
    QString DialogTitle;

    QLineEdit *Edit;
    QToolButton *Button;

    // Shows the dialog; a chosen name is shown and reported.
    void Browse();

signals:
    void afterDialog(const QString &Name);
    void textChanged(const QString &Name);

private:
    TKind FKind;
};
