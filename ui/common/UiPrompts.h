#pragma once
#include <QMessageBox>
#include <QString>
#include <exception>

class QPrinter;
class QWidget;

// Every message box, input box and file dialog of the program goes through the
// current TUiPrompts, so tests can answer them without a window blocking.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

class TUiPrompts {
public:
    virtual ~TUiPrompts() = default;
    virtual QMessageBox::StandardButton MessageDlg(QWidget *Parent, TMsgDlgType Type, const QString &Text,
                                                   QMessageBox::StandardButtons Buttons);
    // False when cancelled; Value is changed only on OK.
    virtual bool InputQuery(QWidget *Parent, const QString &Caption, const QString &Prompt, QString &Value);
    // File dialogs take filters in the program's "Name|pattern|Name|pattern" form;
    // an empty result means cancelled.
    virtual QString OpenFileName(QWidget *Parent, const QString &Caption, const QString &FileName,
                                 const QString &Filter);
    virtual QString SaveFileName(QWidget *Parent, const QString &Caption, const QString &FileName,
                                 const QString &Filter, const QString &DefaultExt);
    virtual QString DirectoryName(QWidget *Parent, const QString &Caption, const QString &Dir);
    // The print and printer set-up dialogs on Printer; False when cancelled.
    virtual bool PrintDialog(QWidget *Parent, QPrinter &Printer);
    virtual bool PrinterSetupDialog(QWidget *Parent, QPrinter &Printer);
};

// The prompts in force; SetUiPrompts(nullptr) brings back the real windows.
// The object is not owned.
TUiPrompts &UiPrompts();
void SetUiPrompts(TUiPrompts *Prompts);

inline QMessageBox::StandardButton MessageDlg(QWidget *Parent, const QString &Text, TMsgDlgType Type,
                                              QMessageBox::StandardButtons Buttons = QMessageBox::Ok)
{
    return UiPrompts().MessageDlg(Parent, Type, Text, Buttons);
}
inline void ShowMessage(QWidget *Parent, const QString &Text) { MessageDlg(Parent, Text, mtInformation); }
inline void ShowError(QWidget *Parent, const QString &Text) { MessageDlg(Parent, Text, mtError); }

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" -> "Text Files (*.txt);;All Files (*.*)".
QString FilterToQt(const QString &Filter);

// Runs the body of a slot; an exception is shown in an error box instead of
// crossing the event loop. False when the body failed.
template <class F>
bool GuardSlot(QWidget *Parent, F &&Body) noexcept
{
    try {
        Body();
        return true;
    } catch (const std::exception &E) {
        ShowError(Parent, QString::fromUtf8(E.what()));
    } catch (...) {
        ShowError(Parent, QStringLiteral("Unexpected error"));
    }
    return false;
}
