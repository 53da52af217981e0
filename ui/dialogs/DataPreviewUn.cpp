/*
 * Builds the data preview dialog and drives one check-only run of the import engine each time it
 * is shown. The constructor puts the grid and the message under Panel2 and the record count box at
 * the front of Panel1's bar, and binds the engine's preview, progress and message-pump handlers to
 * this dialog. showEvent queues FormShow for the event loop, and FormShow runs the engine. The
 * preview handler adds each record to the grid model and asks the engine to stop at the count.
 * While the run is inside, done only records the result and raises FStop, and FormShow calls done
 * again once the engine returns.
 */
#include "DataPreviewUn.h"
#include "UiPrompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {
// The storage key for "Records to Show" under fs's path; the constructor reads it and done writes
// it.
const QString kRecords = QStringLiteral("rseRecords.Value");
}

TDataPreviewFrm::TDataPreviewFrm(QWidget *Owner) : TDlgFrm(Owner)
{
    setObjectName(QStringLiteral("DataPreviewFrm"));
    setWindowTitle(QStringLiteral("Data Preview"));
    setSizeGripEnabled(true);
    fs.AppStoragePath = QStringLiteral("DTPRV\\");
    resize(645, 396 + Panel1->height());
    CancelBtn->hide();

    Rows = new TPreviewGridModel(this);
    sg = new TPreviewGridView(Panel2);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setModel(Rows);
    lbError = new TPreviewMessage(Panel2);
    lbError->setObjectName(QStringLiteral("lbError"));
    auto *l = new QVBoxLayout(Panel2);
    l->setContentsMargins(8, 8, 8, 0);
    l->setSpacing(4);
    l->addWidget(sg, 1);
    l->addWidget(lbError);

    auto *label = new QLabel(QStringLiteral("Records to Show:"), Panel1);
    rseRecords = new QSpinBox(Panel1);
    rseRecords->setObjectName(QStringLiteral("rseRecords"));
    rseRecords->setToolTip(QStringLiteral("Records to Show"));
    rseRecords->setRange(0, std::numeric_limits<int>::max());
    rseRecords->setMinimumWidth(80);
    label->setBuddy(rseRecords);
    // Panel1's layout must be a horizontal box layout. Inserting at 0 and 1 puts the label and the
    // box before whatever the bar already holds.
    auto *bar = static_cast<QHBoxLayout *>(Panel1->layout());
    bar->setContentsMargins(8, 0, 8, 0);
    bar->insertWidget(0, label);
    bar->insertWidget(1, rseRecords);

    // The value is 100 when nothing has been stored yet.
    rseRecords->setValue(fs.ReadInteger(kRecords, 100));

    QELImp.onPreview = [this](const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step) {
        QELImpPreview(Data, StopLoad, Rejected, RecNo, Step);
    };
    // Records the filter drops reach no preview event: closing stops the run here too.
    QELImp.onProgress = [this](TStatusInfo &, bool &StopLoad) {
        // OR keeps a stop the engine already asked for, and FStop adds the stop that closing asks
        // for.
        StopLoad = StopLoad || FStop;
        FStopAsked = FStopAsked || StopLoad;
    };
    // Pumping events is what lets OK, Esc and the close box reach done during the run and set
    // FStop.
    QELImp.onProcessMessages = [] { QCoreApplication::processEvents(); };
}

void TDataPreviewFrm::setVisible(bool Visible)
{
    // The placement is restored only when a hidden dialog is shown, so showing an already visible
    // one does not move it.
    if (Visible && !isVisible())
        fs.RestorePlacement(*this);
    TDlgFrm::setVisible(Visible);
}

void TDataPreviewFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    // Runs once the window is on the screen.
    if (!FRan)
        QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TDataPreviewFrm::FormShow()
{
    // FRan blocks a second run in the same showing, FRunning blocks a nested run entered through
    // processEvents, and isVisible blocks a queued call that fires after the dialog has closed.
    if (FRan || FRunning || !isVisible())
        return;
    FRan = true;
    FRunning = true;
    FStop = false;
    lbError->hide();
    // AddRecord appends, so the grid is emptied before every run.
    Rows->Clear();
    QELImp.CheckOnly = true; // a preview writes nothing, whoever set the engine up
    FStopAsked = false;
    QString msg;
    // A run this dialog stopped wrote nothing either: the engine's report of
    // undoing it is no failure of the preview.
    const bool ok = QELImp.RunImport(msg) || FStopAsked;
    FRunning = false;
    if (ok)
        rseRecords->setValue(Rows->RecordCount());
    lbError->ShowRun(ok, msg, QELImp.Warnings());
    // A close asked for during the run is replayed here; done now sees FRunning false and really
    // closes.
    if (FCloseResult != mrNone)
        done(FCloseResult);
}

void TDataPreviewFrm::QELImpPreview(const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step)
{
    Rows->AddRecord(Data, Rejected, RecNo, Step);
    // With the box at 100, the hundredth record stops the load. With 0, the first record already
    // stops it, because a count of 1 is at least 0.
    StopLoad = FStop || Rows->RecordCount() >= rseRecords->value();
    FStopAsked = FStopAsked || StopLoad;
}

void TDataPreviewFrm::done(int Result)
{
    if (FRunning) {
        // The engine is still inside this dialog: stop it, close when it returns.
        FStop = true;
        FCloseResult = Result;
        return;
    }
    // Both flags are reset so that the next showing starts clean and showEvent queues a new run.
    FCloseResult = mrNone;
    FRan = false;
    // A hidden dialog saves neither its placement nor the count.
    if (isVisible()) {
        fs.SavePlacement(*this);
        fs.WriteInteger(kRecords, rseRecords->value());
    }
    TDlgFrm::done(Result);
}
