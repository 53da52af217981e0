#pragma once
// The progress dialog: runs one import of its engine and shows the run's
// status lines, a progress bar and a button to stop it.
//
// The caller sets QELImp up for the import (ReaderConnection, SetTargetType,
// SetDataTarget, Script and LoadScript, the log and rejected-record files,
// the loading options) and runs exec(); the import starts a second after the
// dialog shows (Timer1). The engine's onProgress and onProcessMessages belong
// to the dialog. Afterwards the caller may read the engine's counters and
// Succeeded(). The caller deletes the dialog.
//
// "Cancel", Esc or closing the window during the run stop it; the dialog
// closes once the run has returned. After the run the button says "Close".
// A failed run leaves its message as the only line; a successful run's
// message (a warning of the reader) follows the status lines. With "Close
// once finished" ticked (kept under "Transformation Progress\", restored when
// the dialog is made) a successful run without a message closes the dialog
// by itself.

#include "FormStorageUn.h"
#include "QELImporter.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

class TProgresFrm : public QDialog {
    Q_OBJECT
public:
    explicit TProgresFrm(QWidget *Owner = nullptr);

    tQELImporter QELImp;
    QListWidget *LB;
    QProgressBar *pb;
    QPushButton *BtnCancel;
    QCheckBox *cbClosed; // "Close once finished"
    QTimer *Timer1;
    TFormStorage RegAuto{QStringLiteral("Transformation Progress\\")};

    void Timer1Timer();
    void QELImpProgress(TStatusInfo &Value, bool &StopLoad);
    void BtnCancelClick();
    void ClearProgressLines();
    bool Running() const { return FRunning; }
    bool Succeeded() const { return FSucceeded; }

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void SetBar(int64_t Total, int64_t Position);

    bool FStop = false; // asked to stop
    bool FRunning = false;
    bool FRan = false;
    bool FSucceeded = false;
    int FCloseResult = -1; // a close asked for during the run
};
