/*
 * Tests the import progress dialog: its fixed texts, the status lines and progress bar it fills
 * from each TStatusInfo report, and real imports into SQLite started by calling Timer1Timer
 * directly or by exec. Every test starts from no stored settings through TFreshSettings, because
 * the "Close once finished" box is saved to the registry store and read back by the next dialog.
 * The engine d.QELImp reports through onProgress, which tests wrap so they can act in the middle
 * of a run. The Stop flag the handler hands back is how a cancel, Esc or close reaches the engine.
 */
#include "qelProgrUn.h"
#include "OrdersFixture.h"
#include "StoredSettings.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Collects the list box's lines in order, so a test can compare the whole status text at once.
QStringList lines(const TProgresFrm &D)
{
    QStringList s;
    for (int i = 0; i < D.LB->count(); ++i)
        s << D.LB->item(i)->text();
    return s;
}

using ProgressDialog = TFreshSettings;

} // namespace

TEST_F(ProgressDialog, Texts)
{
    TProgresFrm d;
    EXPECT_EQ(d.windowTitle(), "Processing Data");
    EXPECT_EQ(d.BtnCancel->text(), "Cancel");
    EXPECT_EQ(d.cbClosed->text(), "Close once finished");
    EXPECT_FALSE(d.cbClosed->isChecked());
    EXPECT_EQ(d.pb->format(), "Progress...[%p%]");
    EXPECT_EQ(d.Timer1->interval(), 1000);
    // The title bar has no close box, which leaves Cancel and Esc as the ways out.
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
}

// The labels as they stand; lines 1 to 4 keep the first event's values.
TEST_F(ProgressDialog, StatusLines)
{
    TProgresFrm d;
    d.ClearProgressLines();
    TStatusInfo v;
    v.Source = "Orders.csv";
    v.Target = "Orders";
    v.Operation = "ADD Records";
    v.Started = "15/01/2003 13:45:30";
    v.TimeTaken = "00:00:01";
    v.TimeLeft = "00:00:09";
    v.RecPerSec = "600";
    v.Records = "600";
    v.Inserted = "590";
    v.Deleted = "0";
    v.Updated = "1";
    v.Rejected = "9";
    v.Filtered = "0";
    v.Errors = "2";
    // stop starts as true to prove that QELImpProgress clears it when nothing was cancelled.
    bool stop = true;
    d.QELImpProgress(v, stop);
    EXPECT_FALSE(stop);
    // Source stays Orders.csv from the first report, while Inserted shows the second report's
    // 1190.
    v.Source = "Other.csv";
    v.Inserted = "1190";
    d.QELImpProgress(v, stop);
    EXPECT_EQ(lines(d), QStringList({"",
                                     "    Source:   Orders.csv",
                                     "    Target:   Orders",
                                     "    ADD Records",
                                     "    Started:  15/01/2003 13:45:30",
                                     "    Time:     00:00:01",
                                     "    Time Left:00:00:09",
                                     "    Rec/Sec:  600",
                                     "    Records:  600",
                                     "    Inserted:  1190",
                                     "    Deleted:  0",
                                     "    Updated:  1",
                                     "    Rejected:  9",
                                     "    Filtered:  0",
                                     "    Errors:   2"}));
}

// A total of zero or less shows a busy bar (maximum 0). Otherwise the position is scaled so 64-bit
// totals fit the int bar: 3·2^38 of 2^40 reads 75%, and a position past the total stops at 100%.
TEST_F(ProgressDialog, ProgressBarScalesAndIsBusyWithoutTotal)
{
    TProgresFrm d;
    d.ClearProgressLines();
    struct Case {
        int64_t Total, Position;
        int Percent; // -1: busy
    };
    const Case cases[] = {{0, 0, -1}, {-1, 5, -1}, {200, 50, 25}, {200, 300, 100},
                          {int64_t(1) << 40, int64_t(3) << 38, 75}, {INT64_MAX, INT64_MAX / 2, 50}};
    for (const Case &c : cases) {
        TStatusInfo v;
        v.Total = c.Total;
        v.Position = c.Position;
        bool stop = false;
        d.QELImpProgress(v, stop);
        if (c.Percent < 0) {
            EXPECT_EQ(d.pb->maximum(), 0) << c.Total;
        } else {
            ASSERT_GT(d.pb->maximum(), 0) << c.Total;
            EXPECT_EQ(qRound(100.0 * d.pb->value() / d.pb->maximum()), c.Percent) << c.Total;
        }
    }
}

// A real import into SQLite; the box ticked closes the dialog after it.
TEST_F(ProgressDialog, ImportsAndClosesOnceFinished)
{
    TOrdersFixture orders(1500);
    TProgresFrm d;
    orders.SetUp(d.QELImp);
    d.QELImp.LoggingEnabled = true;
    d.cbClosed->setChecked(true);
    // An interval of 0 makes the timer that starts the import fire at once inside exec.
    d.Timer1->setInterval(0);
    int events = 0;
    // The wrapper keeps the dialog's own handler, counts reports and saves a screenshot at the
    // first one.
    d.QELImp.onProgress = [&](TStatusInfo &V, bool &Stop) {
        d.QELImpProgress(V, Stop);
        if (++events == 1)
            SaveScreenshot(d, QStringLiteral("running"));
    };
    d.exec();
    EXPECT_TRUE(d.Succeeded());
    EXPECT_GE(events, 2);
    EXPECT_EQ(orders.TableRows(), 1500);
    EXPECT_EQ(d.QELImp.Inserted, 1500);
    EXPECT_EQ(d.BtnCancel->text(), "Close");
    EXPECT_TRUE(lines(d).at(1).startsWith("    Source:   ")) << lines(d).join('|').toStdString();
    EXPECT_EQ(lines(d).at(2), "    Target:   Orders");

    // Only cbClosed.Checked is stored, as "TRUE", with no window placement, and a second dialog
    // reads it back ticked.
    EXPECT_EQ(Stored(QStringLiteral("Transformation Progress"), QStringLiteral("cbClosed.Checked")), "TRUE");
    EXPECT_EQ(Stored(QStringLiteral("Transformation Progress"), QStringLiteral("Left")), "<none>"); // no placement
    TProgresFrm again;
    EXPECT_TRUE(again.cbClosed->isChecked());
}

// Cancel in the middle: the run stops at the next report, the dialog stays
// until the run has returned, and the counters say what the table holds.
TEST_F(ProgressDialog, CancelStopsTheRunAndClosesAfterIt)
{
    // Cancel clicked during the first report must not hide the dialog while the engine is running.
    // Calling QELImpProgress again then sets Stop, at most one more report follows, and exec
    // returns Rejected.
    TOrdersFixture orders(6000);
    TProgresFrm d;
    orders.SetUp(d.QELImp);
    d.Timer1->setInterval(0);
    int events = 0, eventsAfterCancel = 0;
    d.QELImp.onProgress = [&](TStatusInfo &V, bool &Stop) {
        EXPECT_TRUE(d.isVisible()); // never closed under the engine
        d.QELImpProgress(V, Stop);
        if (++events == 1) {
            d.BtnCancel->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.Running());
            d.QELImpProgress(V, Stop);
            EXPECT_TRUE(Stop);
        } else {
            ++eventsAfterCancel;
        }
    };
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.Running());
    EXPECT_LT(d.QELImp.Processed, 6000);
    // The Inserted counter equals the table's row count, so rows written before the stop are kept
    // and counted.
    EXPECT_EQ(orders.TableRows(), d.QELImp.Inserted);
    EXPECT_LE(eventsAfterCancel, 1);
}

// Esc and the close box during the run stop it the same way.
TEST_F(ProgressDialog, EscapeAndCloseDuringTheRunWaitForIt)
{
    // QDialog calls reject() for Esc, and close() stands for the close box. Each must leave the
    // dialog visible until the run returns.
    for (bool escape : {true, false}) {
        TOrdersFixture orders(3000);
        TProgresFrm d;
        orders.SetUp(d.QELImp);
        d.Timer1->setInterval(0);
        d.QELImp.onProgress = [&](TStatusInfo &V, bool &Stop) {
            d.QELImpProgress(V, Stop);
            // Once the dialog is hidden there is nothing left to close, so later reports only
            // update it.
            if (!d.isVisible())
                return;
            if (escape)
                d.reject();
            else
                d.close();
            EXPECT_TRUE(d.isVisible());
        };
        d.exec();
        EXPECT_LT(d.QELImp.Processed, 3000) << escape;
        EXPECT_EQ(orders.TableRows(), d.QELImp.Inserted) << escape;
    }
}

TEST_F(ProgressDialog, FailedRunShowsOnlyItsMessageAndStaysOpen)
{
    // Each case breaks the run a different way: a dropped target table, or a script that fails to
    // parse. Either way the dialog must stay open with one non-blank line and a Close button.
    struct Case {
        const char *What;
        std::function<void(tQELImporter &, const TOrdersFixture &)> Break;
    };
    const Case cases[] = {
        {"no target table", [](tQELImporter &E, const TOrdersFixture &O) {
             QString msg;
             vxtest::ExecSql(O.Db.ConnectionString(), {QStringLiteral("drop table Orders")}, msg);
             O.SetUp(E);
         }},
        {"a script that was not read", [](tQELImporter &E, const TOrdersFixture &O) {
             O.SetUp(E);
             E.LoadScript({QStringLiteral("SourceFields"), QString(), QStringLiteral(":[A]=nonsense")});
             EXPECT_FALSE(E.ScriptParsed);
         }},
    };
    for (const Case &c : cases) {
        TOrdersFixture orders(10);
        TProgresFrm d;
        c.Break(d.QELImp, orders);
        d.cbClosed->setChecked(true); // only a successful run closes by itself
        d.show();
        // Calling Timer1Timer directly runs the whole import before the next line, with no event
        // loop needed.
        d.Timer1Timer();
        EXPECT_FALSE(d.Succeeded()) << c.What;
        EXPECT_TRUE(d.isVisible()) << c.What;
        ASSERT_EQ(d.LB->count(), 1) << c.What;
        EXPECT_FALSE(d.LB->item(0)->text().trimmed().isEmpty()) << c.What;
        EXPECT_EQ(d.BtnCancel->text(), "Close") << c.What;
        SaveScreenshot(d, QStringLiteral("failed"));
        d.BtnCancel->click();
        EXPECT_FALSE(d.isVisible()) << c.What;
    }
}

// The statements run after the import replace the status lines. The blank "  " entry is not
// listed, and the update sets AMOUNT to 0 in every row, which the sum confirms.
TEST_F(ProgressDialog, SqlAfterReplacesTheLinesOnSuccess)
{
    TOrdersFixture orders(20);
    TProgresFrm d;
    orders.SetUp(d.QELImp, {QStringLiteral("update Orders set AMOUNT = 0"), QStringLiteral("  ")});
    d.show();
    d.Timer1Timer();
    ASSERT_TRUE(d.Succeeded());
    EXPECT_EQ(QStringList({d.LB->item(0)->text()}), QStringList({"update Orders set AMOUNT = 0"}));
    EXPECT_EQ(d.LB->count(), 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(vxtest::QueryRows(orders.Db.ConnectionString(), QStringLiteral("select sum(AMOUNT) from Orders")).value(0).value(0),
              "0");
}

// A run that succeeds with a warning (a file read as one line: nothing
// imported) shows it after the status lines and stays open for it, though
// "Close once finished" is ticked.
TEST_F(ProgressDialog, AWarningOfASuccessfulRunStaysInView)
{
    TOrdersFixture orders(20);
    // The CSV is written with LF line ends, so the file is read as one line and nothing is
    // inserted.
    orders.UseLineFeeds();
    TProgresFrm d;
    orders.SetUp(d.QELImp);
    d.cbClosed->setChecked(true);
    d.show();
    d.Timer1Timer();
    ASSERT_TRUE(d.Succeeded());
    EXPECT_EQ(d.QELImp.Inserted, 0);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.BtnCancel->text(), "Close");
    const QStringList l = lines(d);
    ASSERT_GE(l.size(), 2);
    // The last two lines are a blank line and then the warning naming the file.
    EXPECT_EQ(l.mid(l.size() - 2), QStringList({QString(), QStringLiteral("The line terminator {CR}+{LF} does not occur "
                                                                          "in file ") +
                                                               orders.Csv + QStringLiteral(": its lines end with {LF}")}));
    SaveScreenshot(d, QStringLiteral("warning"));
    d.BtnCancel->click();
    EXPECT_FALSE(d.isVisible());
}

// For people: the window after a run that leaves it open.
TEST_F(ProgressDialog, AfterTheRun)
{
    // With the fixture built this way, the run must end with exactly two rejected records.
    TOrdersFixture orders(1300, {5, 900});
    TProgresFrm d;
    orders.SetUp(d.QELImp);
    d.show();
    d.Timer1Timer();
    EXPECT_TRUE(d.Succeeded());
    EXPECT_EQ(d.QELImp.Rejected, 2);
    EXPECT_EQ(d.BtnCancel->text(), "Close");
    SaveScreenshot(d, QStringLiteral("finished"));
    d.BtnCancel->click();
    EXPECT_FALSE(d.isVisible());
}
