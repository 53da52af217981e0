#pragma once
#include "FormStorageUn.h"
#include <QDialog>
#include <functional>

class QPushButton;
class QKeyEvent;

// Modal results as callers read them; OK is QDialog::Accepted.
constexpr int mrNone = -1;
constexpr int mrOk = QDialog::Accepted;
constexpr int mrCancel = QDialog::Rejected;

// The base of the program's modal dialogs: a client panel for the content and
// OK / Cancel at the bottom right. Enter acts as OK (a multi-line editor or a
// grid cell editor keeps its Enter), Escape as Cancel. The window position is
// kept in the form storage fs (path "DlgFrm\"; descendants change the path or
// switch it off). The caller owns the dialog and deletes it; a dialog never
// deletes itself.
class TDlgFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDlgFrm(QWidget *Owner = nullptr);

    QWidget *Panel1;        // button bar along the bottom
    QWidget *Panel2;        // client panel: descendants put their content here
    QWidget *Panel3;        // right part of the button bar
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    TFormStorage fs{QStringLiteral("DlgFrm\\")};

    int ModalResult() const { return FModalResult; }
    // As in a modal form: any result but mrNone closes the dialog with it,
    // once the running OK handler (if any) has returned.
    void SetModalResult(int Result);

    void setVisible(bool Visible) override;
    void done(int Result) override;

protected:
    // The OK button's click handler. Clicking OK sets the result OK and then runs it
    // (the handler may keep the dialog open with SetModalResult(mrNone)); Enter runs
    // only the handler. Without a handler, both close the dialog with OK.
    std::function<void()> OnOKBtnClick;

    void keyPressEvent(QKeyEvent *Event) override;

private:
    void RunOKHandler(int Preset);

    int FModalResult = mrNone;
    bool FInOKHandler = false;
};
