// Runs on the wizard's progress page with the real engine and SQLite,
// PostgreSQL or MariaDB through unixODBC: exports into a folder or a file, a stop in
// the middle, the log and rejected pages, a start from the host's command line.
#include "WizardTestSupport.h"
#include "WizardUn.h"
#include "WizardRunText.h"

#include "OdbcTestSupport.h"
#include "SqlEditorUn.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAction>
#include <Qsci/qsciscintilla.h>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace wiztest;

namespace {
class WizardRun : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(Tables());
        w = std::make_unique<TWizardFrm>();
        w->Timer1->setInterval(0);
        w->feLog->SetFileName(dir.filePath("run.log"));
        w->feRejected->SetFileName(dir.filePath("run.tab"));
        out = dir.filePath("out");
        QDir().mkpath(out);
    }
    virtual QStringList Tables() const
    {
        return {"create table Orders (Id integer, Customer varchar(20))",
                "insert into Orders values (1, 'Smith, J')", "insert into Orders values (2, 'Lee')",
                "create table LineItems (OrderId integer, Item varchar(20))", "insert into LineItems values (1, 'Pen')",
                "create table Notes (Id integer)"};
    }
    // An export of the listed tables of this test's database into the folder.
    void exportTables(const QStringList &Tables)
    {
        w->SetExportMode(true);
        w->SetTargetDbType(dtODBC);
        w->cbTdServer->setEditText(cs);
        w->cbDbType2->setEditText("ODBC");
        w->cbServer->setEditText(cs);
        w->rbOdbcTables->setChecked(true);
        w->SetSourceTableItems(Tables);
        w->deExport->SetFileName(out);
        w->cbDataDelimeter->setEditText(";");
        w->cbDataQuote->setEditText("\"");
    }
    QString table(const QString &Name) const { return isPostgres() ? schema + "." + Name.toLower() : Name; }
    bool runToTheEnd()
    {
        QString msg;
        EXPECT_TRUE(w->StartRun(msg)) << msg.toStdString();
        EXPECT_EQ(w->ActivePage(), wpProgress);
        return WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); });
    }

    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    QString out;
    std::unique_ptr<TWizardFrm> w;
};

// Exports of the one table Orders, a name every database takes.
class WizardExport : public WizardRun {
protected:
    QStringList Tables() const override
    {
        return {"create table Orders (Id integer, Customer varchar(20))",
                "insert into Orders values (1, 'Smith, J')", "insert into Orders values (2, 'Lee')"};
    }
};
} // namespace

TEST_P(WizardRun, ExportsEachTableIntoTheFolderAndShowsTheLog)
{
    exportTables({table("Orders"), table("LineItems")});
    w->SetSqlBeforeText("create table Marks (Id integer)");
    w->SetSqlAfterText("insert into Marks values (7)");
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    // The page keeps the records of every table, then what ran after them.
    const QString status = w->MStatus->text();
    const QString files = "\nRecords:  3\n\nExported: " + out + "/" + table("LineItems") +
                          ".txt: 1 Records\nExported: " + out + "/" + table("Orders") + ".txt: 2 Records\n";
    EXPECT_TRUE(status.startsWith("Exporting Data\n")) << status.toStdString();
    EXPECT_TRUE(status.contains(files)) << status.toStdString();
    EXPECT_TRUE(status.endsWith("\n\nExecuting Sql After:\n\ninsert into Marks values (7)\n\nExecution Completed\n"
                                "Click next to check the log file"))
        << status.toStdString();
    w->show();
    SaveScreenshot(*w, QStringLiteral("exported-tables"));
    // The wizard's delimiter and qualifier; column names come as the driver reports them.
    const QByteArray orders = ReadBytes(out + "/" + table("Orders") + ".txt").toLower();
    EXPECT_EQ(orders, "\"id\";\"customer\"\r\n\"1\";\"smith, j\"\r\n\"2\";\"lee\"\r\n");
    EXPECT_EQ(ReadBytes(out + "/" + table("LineItems") + ".txt").toLower(),
              "\"orderid\";\"item\"\r\n\"1\";\"pen\"\r\n");
    EXPECT_EQ(rows("select Id from Marks"), (QList<QStringList>{{"7"}}));

    w->NextClick();
    ASSERT_EQ(w->ActivePage(), wpLog);
    QStringList descriptions;
    for (int i = 0; i < w->lvLog->topLevelItemCount(); ++i)
        descriptions << w->lvLog->topLevelItem(i)->text(3);
    EXPECT_TRUE(descriptions.contains("Export File: " + out + "/" + table("Orders") + ".txt"))
        << descriptions.join('\n').toStdString();
    EXPECT_TRUE(descriptions.contains("Exported: 2 Records"));
    // The byte-order mark of the log file is not part of the first line's type.
    ASSERT_GT(w->lvLog->topLevelItemCount(), 0);
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(1), "Information");
    // The log prints (a PDF here) and previews.
    const QString pdf = dir.filePath("log.pdf");
    prompts.Answers = {pdf};
    w->tbPrintLog->click();
    EXPECT_TRUE(ReadBytes(pdf).startsWith("%PDF")) << prompts.Messages.size();
    bool previewed = false;
    WhenModal([&](QWidget *Modal) {
        previewed = Modal->windowTitle() == "Print Preview";
        Modal->close();
    });
    w->ToolButton30->click();
    EXPECT_TRUE(previewed);
    w->findChild<QToolButton *>("tbClearLog")->click();
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 0);
    EXPECT_EQ(QFileInfo(w->feLog->FileName()).size(), 0);
}

// A key of the export configuration that nothing reads is said in the log
// and on the page, as an import's are; the export runs all the same.
TEST_P(WizardExport, KeysAnExportConfigurationPassesOverAreWarnedOf)
{
    exportTables({table("Orders")});
    QString msg;
    ASSERT_TRUE(w->ApplyConfigText("EXPORT\r\nDatasource\r\nSourceIsTable=True\r\nSourceTables=" + table("Orders") +
                                       "\r\nDatatarget\r\nDelimiter=;\r\nExportDirectry=/elsewhere\r\n",
                                   msg))
        << msg.toStdString();
    w->deExport->SetFileName(out);
    ASSERT_TRUE(runToTheEnd());
    const QString warning = "Configuration script line 7: unknown key ExportDirectry, ignored";
    EXPECT_TRUE(w->MStatus->text().contains("\n" + warning + "\n")) << w->MStatus->text().toStdString();
    w->show();
    SaveScreenshot(*w, QStringLiteral("export-configuration-warnings"));
    EXPECT_TRUE(ReadBytes(w->feLog->FileName()).contains("Warning\t"));
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(w->feLog->FileName())).contains(warning));
    EXPECT_EQ(ReadBytes(out + "/" + table("Orders") + ".txt").count('\n'), 3);

    // Another configuration has its own warnings, or none.
    ASSERT_TRUE(w->ApplyConfigText("EXPORT\r\nDatasource\r\nSourceIsTable=True\r\nSourceTables=" + table("Orders") +
                                       "\r\nDatatarget\r\nDelimiter=;\r\n",
                                   msg));
    w->deExport->SetFileName(out);
    ASSERT_TRUE(runToTheEnd());
    EXPECT_FALSE(w->MStatus->text().contains(warning)) << w->MStatus->text().toStdString();
}

TEST_P(WizardRun, ExportsAStatementIntoOneFile)
{
    exportTables({});
    w->rbOdbcStatemet->setChecked(true);
    w->SetSelectStatementText(isPostgres() ? "select Id from " + table("Orders") + " order by Id" :
                                             "select Id from Orders order by Id");
    const QString file = dir.filePath("orders.txt");
    w->feExport->SetFileName(file);
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_EQ(ReadBytes(file).toLower(), "\"id\"\r\n\"1\"\r\n\"2\"\r\n");
}

TEST_P(WizardRun, AStopEndsTheExportAndLeavesTheRemainingTables)
{
    exportTables({table("Orders"), table("LineItems"), table("Notes")});
    w->SetSqlBeforeText("create table Marks (Id integer)");
    w->SetSqlAfterText("insert into Marks values (7)");
    ASSERT_NO_FATAL_FAILURE(StartAndStopTheRun(*w));
    EXPECT_FALSE(QFile::exists(out + "/" + table("Notes") + ".txt"));
    EXPECT_EQ(rows("select count(*) from Marks"), (QList<QStringList>{{"0"}})); // no SQL after
    // The page and the log say that the user stopped the export.
    EXPECT_TRUE(w->MStatus->text().contains("\nStopped by the user")) << w->MStatus->text().toStdString();
    EXPECT_TRUE(ReadBytes(w->feLog->FileName()).contains("Warning\t"));
    EXPECT_EQ(w->PageSubtitle(wpProgress), "    The export process was stopped");
}

// The files are written when their log is not: the page says why the log
// is missing lines.
TEST_P(WizardRun, ALogTheDiskDoesNotTakeIsShownOnThePage)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    exportTables({table("Orders")});
    w->feLog->SetFileName("/dev/full");
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(ReadBytes(out + "/" + table("Orders") + ".txt").count('\n'), 3);
    const QString status = w->MStatus->text();
    EXPECT_TRUE(status.contains("\nCannot write log file /dev/full No space left on device. The log ends before the "
                                "line: "))
        << status.toStdString();
}

// A table picked from the list, where a name with a blank shows in quotes,
// is shown on the Ready page and named in its file without them.
TEST_P(WizardRun, AListedNamesQuotesStayOutOfTheFileAndTheCaption)
{
    exec({"create table \"Order Lines\" (Id integer)", "insert into \"Order Lines\" values (3)"});
    exportTables({});
    w->RefreshSourceTables();
    const QList<QListWidgetItem *> listed = w->lbAlTables->findItems("\"Order Lines\"", Qt::MatchEndsWith);
    ASSERT_EQ(listed.size(), 1);
    w->lbAlTables->setCurrentItem(listed.first());
    w->sbRight->click();
    ASSERT_EQ(w->SourceTableItems(), QStringList{listed.first()->text()});
    // PostgreSQL lists a table with its catalogue and schema.
    const QString name = isPostgres() ? QString(listed.first()->text()).remove('"') : QString("Order Lines");
    w->SetActivePage(wpReady);
    const QStringList ready = w->ReadyLabel->text().split('\n');
    EXPECT_TRUE(ready.contains("  " + name)) << w->ReadyLabel->text().toStdString();
    EXPECT_FALSE(w->ReadyLabel->text().contains('"')) << w->ReadyLabel->text().toStdString();
    w->show();
    SaveScreenshot(*w, QStringLiteral("ready-order-lines"));
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{name + ".txt"});
    EXPECT_EQ(ReadBytes(out + "/" + name + ".txt").toLower(), QByteArray("\"id\"\r\n\"3\"\r\n"));
}

// A table whose file cannot be written fails alone; the others are exported.
TEST_P(WizardRun, FailedExportsAreLoggedAndTheRunGoesOn)
{
    exportTables({table("Orders"), table("Notes")});
    QDir().mkpath(out + "/" + table("Orders") + ".txt"); // a folder where the file would go
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    // The run went on, and failed all the same.
    EXPECT_EQ(w->PageSubtitle(wpProgress), "    The export process failed");
    EXPECT_FALSE(w->MStatus->text().contains("Execution Completed"));
    EXPECT_TRUE(QFile::exists(out + "/" + table("Notes") + ".txt"));
    const QByteArray log = ReadBytes(w->feLog->FileName());
    EXPECT_TRUE(log.contains("Error\t")) << log.toStdString();
    EXPECT_TRUE(log.contains("Execution of Export failed"));
    const QString status = w->MStatus->text();
    EXPECT_TRUE(status.contains("Execution of Export failed\nCannot create file " + out + "/" + table("Orders") +
                                ".txt"))
        << status.toStdString();
}

// A table that is not there ends the export before a file is written or
// the SQL after runs, whichever of the tables it is.
TEST_P(WizardRun, AnExportOfATableThatIsNotThereWritesNoFile)
{
    exportTables({table("Orders"), "NoSuchTable", table("Notes")});
    w->SetSqlAfterText("create table Marks (Id integer)");
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    const QString status = w->MStatus->text();
    EXPECT_TRUE(status.endsWith("Execution of Export failed\nThe table NoSuchTable does not exist"))
        << status.toStdString();
    EXPECT_TRUE(ReadBytes(w->feLog->FileName()).contains("The table NoSuchTable does not exist"));
    QString msg;
    EXPECT_FALSE(vxtest::ExecSql(cs, {"select * from Marks"}, msg)) << "the SQL after ran";
}

// An export with no table to export fails saying so, with a mask that
// matches none and with an empty list alike.
TEST_P(WizardRun, AnExportWithNoTableFailsAndSaysWhy)
{
    const struct {
        bool Mask;
        const char *Why;
    } cases[] = {{true, "Could not find any tables to read"}, {false, "The configuration names no source table"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        exportTables({});
        w->cbODBCUseMask->setChecked(c.Mask);
        w->ODBCMaskEdt->setText("NoSuch*");
        ASSERT_TRUE(runToTheEnd());
        EXPECT_EQ(w->PageSubtitle(wpProgress), "    The export process failed");
        const QString status = w->MStatus->text();
        EXPECT_TRUE(status.endsWith(QString("Execution of Export failed\n") + c.Why)) << status.toStdString();
        EXPECT_FALSE(status.contains("Execution Completed")) << status.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList());
    }
}

// The export folder: relative to the working folder, one that must exist,
// and none at all is refused rather than taken for the root folder.
TEST_P(WizardExport, TheExportFolderIsTheOneNamedOrTheRunSaysWhy)
{
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const struct {
        QString Folder;
        const char *Failure; // nullptr: the file is written
    } cases[] = {{"out", nullptr}, {"", "Export Directory Was Not Specified"}, {"missing", "Cannot create file "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        exportTables({table("Orders")});
        w->deExport->SetFileName(c.Folder);
        QFile::remove(out + "/" + table("Orders") + ".txt");
        ASSERT_TRUE(runToTheEnd());
        EXPECT_EQ(QFile::exists(out + "/" + table("Orders") + ".txt"), !c.Failure);
        if (c.Failure) {
            EXPECT_TRUE(w->MStatus->text().contains("Execution of Export failed\n" + QString(c.Failure)))
                << w->MStatus->text().toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists("/" + table("Orders") + ".txt"));
    QDir::setCurrent(saved);
}

TEST_P(WizardRun, AConfigurationOnTheCommandLineRunsAtShowingAndCloses)
{
    exportTables({table("Orders")});
    w->FParseConnection = true;
    const QString cfg = dir.filePath("job.cfg");
    QString msg;
    ASSERT_TRUE(w->SaveConfigFile(cfg, msg)) << msg.toStdString();
    QDir(out).removeRecursively();
    QDir().mkpath(out);

    TWizardFrm host;
    RunAsHostWith(host, cfg, dir.filePath("job.log"), dir.filePath("job.tab"));
    EXPECT_TRUE(QFile::exists(out + "/" + table("Orders") + ".txt"));
    EXPECT_TRUE(QFile::exists(dir.filePath("job.log")));
}

TEST_P(WizardRun, ARunCannotStartInsideARun)
{
    exportTables({table("Orders")});
    QString msg;
    ASSERT_TRUE(w->StartRun(msg));
    bool refused = false;
    QTimer again;
    again.setSingleShot(true);
    QObject::connect(&again, &QTimer::timeout, [&] {
        QString m;
        refused = w->IsRunning() && !w->StartRun(m) && m == "A transfer is running already";
    });
    again.start(0);
    w->SetSqlBeforeText("create table Marks (Id integer)"); // gives the loop a turn inside the run
    ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); }));
    EXPECT_TRUE(refused);
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
}

TEST_P(WizardRun, AStopBeforeTheTickCancelsTheRunAndTheNextStartRuns)
{
    exportTables({table("Orders")});
    const QString file = out + "/" + table("Orders") + ".txt";
    // Each way out of the progress page while the run waits for its tick.
    struct Way {
        const char *Name;
        std::function<void()> Leave;
        bool Hides = false; // the wizard closes: its tick never comes
    };
    const Way ways[] = {
        {"Stop", [&] { w->BtnCancel->click(); }},
        {"Back", [&] { w->BackClick(); }},
        {"Next", [&] { w->NextClick(); }},
        {"To Start Page", [&] { w->StartClick(); }},
        {"To Last Page", [&] { w->LastClick(); }},
        {"a page the host chooses", [&] { w->SetActivePage(wpLogging); }},
        {"Cancel", [&] { w->CancelClick(); }, true},
        {"Close", [&] { w->close(); }, true},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.Name);
        QFile::remove(w->feLog->FileName());
        w->show();
        QString msg;
        ASSERT_TRUE(w->StartRun(msg)) << msg.toStdString();
        EXPECT_EQ(w->PageSubtitle(wpProgress), "    Click Stop to interrupt export process");
        way.Leave();
        ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(file));
        if (!way.Hides) {
            // The progress page and the log say why nothing ran.
            EXPECT_EQ(w->BtnCancel->text(), "Stopped");
            EXPECT_EQ(w->MStatus->text(), StoppedBeforeStartText());
            EXPECT_EQ(w->PageSubtitle(wpProgress), "    The export process was stopped");
            EXPECT_TRUE(ReadBytes(w->feLog->FileName()).contains(StoppedBeforeStartText().toUtf8()));
        }
    }
    // A stop asked for in an earlier showing does not cancel the next run.
    w->show();
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_EQ(w->PageSubtitle(wpProgress), "    The export process is finished");
    EXPECT_TRUE(QFile::exists(file));
}

// An export on the command line that fails (a folder that is not there, a
// table that is not there, no statement to run, a SQL script after it that
// fails) stays open on its failure, with the reason on the page, as a failed
// import does.
class WizardFailedExport : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec({"create table Orders (Id integer, Customer varchar(20))", "insert into Orders values (1, 'Lee')"});
    }
    QString table(const QString &Name) const { return isPostgres() ? schema + "." + Name.toLower() : Name; }

    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
};

TEST_P(WizardFailedExport, OnTheCommandLineItStaysOpenAndSaysWhy)
{
    struct Case {
        const char *Name;
        std::function<void(TWizardFrm &)> Set;
        QString Reason;
    };
    const QString missing = dir.filePath("missing");
    const Case cases[] = {
        {"no such folder", [&](TWizardFrm &W) { W.deExport->SetFileName(missing); },
         "Execution of Export failed\n" "Cannot create file " + missing + "/" + table("Orders") + ".txt"},
        {"no such table", [&](TWizardFrm &W) { W.SetSourceTableItems({"NoSuchTable"}); },
         "Execution of Export failed\nThe table NoSuchTable does not exist"},
        {"no statement",
         [&](TWizardFrm &W) {
             W.rbOdbcStatemet->setChecked(true);
             W.SetSelectStatementText("");
             W.feExport->SetFileName(dir.filePath("orders.txt"));
         },
         "Execution of Export failed\nThe export has no SQL statement"},
        {"SQL after", [&](TWizardFrm &W) { W.SetSqlAfterText("insert into NoSuchTable values (1)"); },
         "Execution of Sql After failed\nStatement failed: insert into NoSuchTable values (1) Error: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TWizardFrm w;
        w.SetExportMode(true);
        w.SetTargetDbType(dtODBC);
        w.cbTdServer->setEditText(cs);
        w.cbDbType2->setEditText("ODBC");
        w.cbServer->setEditText(cs);
        w.rbOdbcTables->setChecked(true);
        w.SetSourceTableItems({table("Orders")});
        w.deExport->SetFileName(dir.path());
        c.Set(w);
        w.FParseConnection = true;
        const QString cfg = dir.filePath("job.cfg");
        QFile::remove(dir.filePath("job.log"));
        QString msg;
        ASSERT_TRUE(w.SaveConfigFile(cfg, msg)) << msg.toStdString();

        TWizardFrm host;
        RunAsHostToItsFailure(host, cfg);
        EXPECT_EQ(host.PageSubtitle(wpProgress), "    The export process failed");
        const QString status = host.MStatus->text();
        EXPECT_FALSE(status.contains("Execution Completed")) << status.toStdString();
        EXPECT_TRUE(status.contains(c.Reason)) << status.toStdString();
        EXPECT_TRUE(host.RunFailure().startsWith(QString(c.Reason).replace("\n", "\r\n")))
            << host.RunFailure().toStdString();
        EXPECT_TRUE(ReadBytes(dir.filePath("job.log")).contains("Error\t")); // the log has it too
        SaveScreenshot(host, QStringLiteral("export-failed-") + QLatin1String(c.Name));
        host.close();
    }
}

VX_INSTANTIATE_DB_TEST_SUITE(WizardFailedExport);

TEST(WizardRejected, RejectedPageShowsAndClearsTheFile)
{
    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    TWizardFrm w;
    const QString file = dir.filePath("run.tab");
    WriteBytes(file, "\xEF\xBB\xBF" "1;\"bad date\"\r\n");
    w.feRejected->SetFileName(file);
    w.SetActivePage(wpRejected);
    EXPECT_EQ(w.seRejected->smEditor->text(), "1;\"bad date\"\r\n");
    EXPECT_FALSE(w.seRejected->tbOpen->isVisible() || w.seRejected->ToolButton1->isVisible());
    w.seRejected->tbClearAll->trigger();
    EXPECT_EQ(w.seRejected->smEditor->text(), "");
    EXPECT_EQ(ReadBytes(file), "");
}

VX_INSTANTIATE_DB_TEST_SUITE(WizardRun);
VX_INSTANTIATE_DB_TEST_SUITE(WizardExport);
