#pragma once
#include "UiPrompts.h"
#include <QAbstractItemView>
#include <QList>
#include <QStringList>
#include <functional>

class QIcon;
class QWidget;

// Answers every message box, input box and file dialog without a window while
// it lives, and records what was asked.
class TFakePrompts : public TUiPrompts {
public:
    TFakePrompts();
    ~TFakePrompts() override;

    struct TMessage {
        TMsgDlgType Type;
        QString Text;
        QMessageBox::StandardButtons Buttons;
    };
    QList<TMessage> Messages;
    // Replies to message boxes, first first; when none is left: OK if offered, else No, else Cancel.
    QList<QMessageBox::StandardButton> Replies;
    // Answers to file and directory dialogs, input boxes and print dialogs, first first; when none is
    // left they are cancelled. A print dialog's answer is the PDF file the printer then writes to; a
    // printer set-up dialog takes any answer as OK.
    QStringList Answers;
    // Caption and filter (or prompt) of every file dialog and input box asked.
    QStringList Asked;

    QMessageBox::StandardButton MessageDlg(QWidget *, TMsgDlgType Type, const QString &Text,
                                           QMessageBox::StandardButtons Buttons) override;
    bool InputQuery(QWidget *, const QString &Caption, const QString &Prompt, QString &Value) override;
    QString OpenFileName(QWidget *, const QString &Caption, const QString &, const QString &Filter) override;
    QString SaveFileName(QWidget *, const QString &Caption, const QString &, const QString &Filter,
                         const QString &) override;
    QString DirectoryName(QWidget *, const QString &Caption, const QString &) override;
    bool PrintDialog(QWidget *, QPrinter &Printer) override;
    bool PrinterSetupDialog(QWidget *, QPrinter &Printer) override;

private:
    QString NextAnswer(const QString &What, bool &Given);
};

// Runs Action from the event loop as soon as a new modal window is shown (one
// that is not the modal window active now), so a test can drive a dialog it is
// about to open with exec(). Fails the test if none appears.
void WhenModal(std::function<void(QWidget *Modal)> Action);

// Runs the event loop (timers included) until Done() holds; a generous bound
// turns a hang into a failure. True when Done() holds.
bool WaitUntil(const std::function<bool()> &Done);

// Writes a PNG of every window shown into $VX_SCREENSHOT_DIR, when set.
void InstallScreenshots();
// Writes a PNG of the window as it is now, when $VX_SCREENSHOT_DIR is set.
void SaveScreenshot(QWidget &Window, const QString &Name);

// A remark of at least Size characters, in words with a non-ASCII letter,
// as a long text column of a real file holds.
QString LongRemark(qsizetype Size);

// The tool tip a pointer resting on the cell at Index brings up in View, or
// empty when none shows. A tip hides only after a delay: ask for cells
// without one first.
QString ToolTipAt(QAbstractItemView &View, const QModelIndex &Index);

// True when the icon draws something at 16 by 16, not an empty square.
bool HasPicture(const QIcon &Icon);
