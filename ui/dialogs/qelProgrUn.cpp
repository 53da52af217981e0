/*
 * Shows the progress window of an import and runs the import from inside it. Once the window is
 * shown, a one-second single-shot timer starts QELImp.RunImport. During the run, QELImp's progress
 * callback fills fifteen fixed lines and the bar, and its message callback keeps events flowing.
 * FRan, FRunning, FStop and FCloseResult coordinate the run with Cancel and closing: a close
 * requested during the run only sets FStop, and Timer1Timer carries it out after RunImport
 * returns. The "Close once finished" box is read from RegAuto and saved back to it.
 */
#include "qelProgrUn.h"
#include "DMToolsUn.h"
#include "StyleManagerUn.h"
#include "qeltools.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {
// Registry key under which the "Close once finished" box is stored.
const QString kClosed = QStringLiteral("cbClosed.Checked");
constexpr int kLines = 15;
}

TProgresFrm::TProgresFrm(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgresFrm"));
    setWindowTitle(QStringLiteral("Processing Data"));

    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    LB->setFont(OriginalFont(QStringLiteral("Courier New"), 9));
    LB->setFocusPolicy(Qt::NoFocus);
    LB->setSelectionMode(QAbstractItemView::NoSelection);
    LB->setWordWrap(true);
    // All fifteen lines in view.
    LB->setMinimumHeight(kLines * QFontMetrics(LB->font()).lineSpacing() + 2 * LB->frameWidth() + 6);
    QPalette p = LB->palette();
    p.setColor(QPalette::Base, ColorFromBgr(0xF0FBFF)); // cream
    LB->setPalette(p);

    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setFormat(QStringLiteral("Progress...[%p%]"));
    pb->setAlignment(Qt::AlignCenter);
    pb->setRange(0, 100);
    pb->setValue(0);
    pb->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid palette(mid); background: palette(base); color: red; height: 18px; }"
        "QProgressBar::chunk { margin: 1px; width: 8px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef6ff, stop:0.5 #b9d9f7, stop:1 #8fc0ee); }"));

    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setFixedSize(75, 25);
    BtnCancel->setAutoDefault(false);
    cbClosed = new QCheckBox(QStringLiteral("Close once finished"), this);
    cbClosed->setObjectName(QStringLiteral("cbClosed"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbClosed);
    bottom->addStretch();
    bottom->addWidget(BtnCancel);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(8, 8, 8, 8);
    l->setSpacing(6);
    l->addWidget(LB, 1);
    l->addWidget(pb);
    l->addLayout(bottom);
    resize(std::max(538, sizeHint().width()), std::max(272, sizeHint().height()));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single shot, so the import starts once, a second after the window is shown.
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    QELImp.onProgress = [this](TStatusInfo &Value, bool &StopLoad) { QELImpProgress(Value, StopLoad); };
    // Without it the window would neither paint nor see the button during the run.
    QELImp.onProcessMessages = [] { QCoreApplication::processEvents(); };

    cbClosed->setChecked(RegAuto.ReadBool(kClosed, false));
}

void TProgresFrm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // FRan keeps a later show from starting a second run.
    if (!FRan && !FRunning)
        Timer1->start();
}

void TProgresFrm::ClearProgressLines()
{
    LB->setUpdatesEnabled(false);
    LB->clear();
    for (int i = 0; i < kLines; ++i)
        LB->addItem(QString());
    LB->setUpdatesEnabled(true);
}

void TProgresFrm::Timer1Timer()
{
    Timer1->stop();
    if (FRan || FRunning)
        return;
    // The flags are set before RunImport, because processEvents during the run can deliver
    // showEvent or done again.
    FRan = true;
    FRunning = true;
    FStop = false;
    ClearProgressLines();
    QString msg;
    FSucceeded = QELImp.RunImport(msg);
    FRunning = false;
    if (!FSucceeded) {
        // Never a blank line in place of a reason; what the run counted
        // stays above it.
        if (QELImp.Processed > 0) {
            // Shows the last counts once more using a copy, so the engine's StatusInfo is not
            // changed; the stop flag it returns is ignored.
            TStatusInfo counted = QELImp.StatusInfo;
            bool stop = false;
            QELImpProgress(counted, stop);
            LB->addItem(QString());
        } else {
            // Nothing was counted, so the blank lines are dropped and only the reason shows.
            LB->clear();
        }
        LB->addItem(msg.trimmed().isEmpty() ? QStringLiteral("The import failed.") : msg);
        LB->scrollToBottom();
        BtnCancel->setText(QStringLiteral("Close"));
    } else if (!FStop) {
        // The after-script text, if there is any, replaces the progress lines.
        const QString after = TrimCtl(QELImp.SqlAfter.join(QLatin1Char('\n')));
        if (!after.isEmpty()) {
            LB->clear();
            LB->addItem(after);
            QCoreApplication::processEvents();
        }
        // A run that succeeded may still say something the user must see (a
        // line terminator the file does not use): the dialog stays open for it.
        if (!msg.isEmpty()) {
            LB->addItem(QString());
            LB->addItem(msg);
            LB->scrollToBottom();
        }
        BtnCancel->setText(QStringLiteral("Close"));
        // Closes on its own only when no close is pending and the run left no message. For
        // example, a warning keeps the window open even with the box checked.
        if (cbClosed->isChecked() && FCloseResult < 0 && msg.isEmpty())
            FCloseResult = QDialog::Accepted;
    }
    // A close requested during the run, or set by the auto-close above, is carried out now that
    // RunImport has returned.
    if (FCloseResult >= 0)
        done(FCloseResult);
}

void TProgresFrm::QELImpProgress(TStatusInfo &Value, bool &StopLoad)
{
    // Rebuilds the lines when a failure or the after-script text has cleared them.
    if (LB->count() < kLines)
        ClearProgressLines();
    auto set = [this](int Line, const QString &Label, const QByteArray &V) {
        LB->item(Line)->setText(Label + AnsiToWide(V));
    };
    LB->setUpdatesEnabled(false);
    // Source, target, operation and start time are written once, on the first report.
    if (LB->item(1)->text().isEmpty()) {
        set(1, QStringLiteral("    Source:   "), Value.Source);
        set(2, QStringLiteral("    Target:   "), Value.Target);
        set(3, QStringLiteral("    "), Value.Operation);
        set(4, QStringLiteral("    Started:  "), Value.Started);
    }
    set(5, QStringLiteral("    Time:     "), Value.TimeTaken);
    set(6, QStringLiteral("    Time Left:"), Value.TimeLeft);
    set(7, QStringLiteral("    Rec/Sec:  "), Value.RecPerSec);
    set(8, QStringLiteral("    Records:  "), Value.Records);
    set(9, QStringLiteral("    Inserted:  "), Value.Inserted);
    set(10, QStringLiteral("    Deleted:  "), Value.Deleted);
    set(11, QStringLiteral("    Updated:  "), Value.Updated);
    set(12, QStringLiteral("    Rejected:  "), Value.Rejected);
    set(13, QStringLiteral("    Filtered:  "), Value.Filtered);
    set(14, QStringLiteral("    Errors:   "), Value.Errors);
    LB->setUpdatesEnabled(true);
    SetBar(Value.Total, Value.Position);
    // The engine sees true here after Cancel, or after any close requested during the run.
    StopLoad = FStop;
}

void TProgresFrm::SetBar(int64_t Total, int64_t Position)
{
    if (Total <= 0) {
        pb->setRange(0, 0); // size unknown: a busy bar
        return;
    }
    // QProgressBar counts in int: halve both until the total fits.
    int shift = 0;
    // For example, a Total of 4294967296 is still above INT_MAX after one shift (2147483648) but
    // fits after two, giving a range of 0 to 1073741824.
    while ((Total >> shift) > INT_MAX)
        ++shift;
    pb->setRange(0, int(Total >> shift));
    // Position is clamped to 0 to Total first, so the value never leaves the bar's range.
    pb->setValue(int(std::clamp<int64_t>(Position, 0, Total) >> shift));
}

void TProgresFrm::BtnCancelClick()
{
    // FStop is set before reject, so a run in progress stops even though done only defers the
    // close.
    FStop = true;
    reject();
}

void TProgresFrm::done(int Result)
{
    if (FRunning) {
        // The engine is still inside this dialog: stop it, close when it returns.
        FStop = true;
        FCloseResult = Result;
        return;
    }
    // The timer is stopped so that closing before the import starts never launches it.
    Timer1->stop();
    FCloseResult = -1;
    // The box is saved only when the window is on screen.
    if (isVisible())
        RegAuto.WriteBool(kClosed, cbClosed->isChecked());
    QDialog::done(Result);
}
