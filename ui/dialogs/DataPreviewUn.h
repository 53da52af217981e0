#pragma once
// The data preview dialog: a check-only run of its engine (nothing is
// written, no SQL runs) showing what each target field would receive for the
// first records, rejected records marked.
//
// The caller sets QELImp up as for an import (ReaderConnection,
// SetTargetType, SetDataTarget, Script and LoadScript, SetLogFileName) and
// runs exec(); the preview runs as soon as the dialog shows, for as many
// records as "Records to Show" says (at least one). The engine's event
// handlers belong to the dialog. There is nothing to read afterwards; the
// caller deletes the dialog. OK, Esc or the close box during the run stop it,
// and the dialog closes once the run has returned.
//
// Kept under "DTPRV\": the window placement and "Records to Show", which
// after a run is the number of records it showed (a failed run keeps the
// number and shows its error under the grid, where a run that succeeded
// shows what the source reader warned of).

#include "DgUn.h"
#include "PreviewGrid.h"
#include "QELImporter.h"

class QSpinBox;

class TDataPreviewFrm : public TDlgFrm {
    Q_OBJECT
public:
    explicit TDataPreviewFrm(QWidget *Owner = nullptr);

    tQELImporter QELImp;
    TPreviewGridModel *Rows;
    TPreviewGridView *sg;
    QSpinBox *rseRecords; // "Records to Show"
    TPreviewMessage *lbError; // a failed run's message, or the reader's warning

    // The preview run; once per showing.
    void FormShow();
    void QELImpPreview(const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step);
    bool Running() const { return FRunning; }

    void setVisible(bool Visible) override;
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    bool FRunning = false;
    bool FRan = false;
    bool FStop = false;      // closing asked for
    bool FStopAsked = false; // this dialog stopped the run
    int FCloseResult = mrNone; // a close asked for during the run
};
