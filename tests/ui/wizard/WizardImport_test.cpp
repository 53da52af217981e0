// Imports through the wizard, end to end: the sample configuration loaded
// through the load page and read by the mapping editor, the pages of a text
// import, the data preview, the Ready summary, the run on the progress page
// with the real engine into SQLite or PostgreSQL, the log and rejected pages;
// reruns with other transformation types and a stop in the middle.
#include "WizardTestSupport.h"
#include "WizardRunText.h"
#include "WizardUn.h"

#include "ImpEdUnit.h"
#include "OdbcTestSupport.h"
#include "PreviewGrid.h"
#include "SqlEditorUn.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using namespace wiztest;

namespace {
QString active(const TWizardFrm &W) { return QString::fromUtf8(WizardPageText(W.ActivePage()).Name); }

// Sets a value in the field block of Field ("IfError", "Key", ...).
void setFieldRule(QString &Script, const QString &Field, const QString &Key, const QString &Value)
{
    const qsizetype block = Script.indexOf("Field=" + Field + "\r\n");
    ASSERT_GE(block, 0) << Field.toStdString();
    const qsizetype at = Script.indexOf("\r\n" + Key + "=", block) + 2;
    const qsizetype end = Script.indexOf("\r\n", at);
    Script.replace(at, end - at, Key + "=" + Value);
}

class WizardImport : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec({"create table orders (CUSTOMERID varchar(10), ORDERNO integer primary key, ORDERDATE date, "
              "AMOUNT numeric(10,2))"});
        csv = dir.filePath("Orders.csv");
        QByteArray data = ReadBytes(VX_SOURCE_DIR "/samples/Orders.csv");
        data += "BADNO,x2,01/02/2024,1.00\r\n";
        WriteBytes(csv, data);
        // The sample configuration, aimed at this test's database and file.
        script = QString::fromUtf8(ReadBytes(VX_SOURCE_DIR "/samples/Orders.trm"));
        script.replace("\r\n", "\n").replace("\n", "\r\n");
        script.replace("Server=ODBC_FOXPRO_TARMOX", "Server=" + cs);
        script.replace("SourceFile=Orders.csv", "SourceFile=" + csv);
        script.replace("TargetTable=Orders", "TargetTable=orders");
        setFieldRule(script, "ORDERNO", "IfError", "Reject");
        setFieldRule(script, "ORDERNO", "Key", "True");
        cfg = dir.filePath("orders.trm");
        WriteBytes(cfg, script.toUtf8());

        w = std::make_unique<TWizardFrm>();
        w->FParseConnection = true;
        w->FSourceConnectionEnabled = w->FImportConnectionEnabled = w->FTargetConnectionEnabled = true;
        w->Timer1->setInterval(0);
    }
    void load()
    {
        QString msg;
        ASSERT_TRUE(w->LoadConfigFile(cfg, msg)) << msg.toStdString();
        w->feLog->SetFileName(dir.filePath("orders.log"));
        w->feRejected->SetFileName(dir.filePath("orders.tab"));
    }
    bool run()
    {
        QString msg;
        EXPECT_TRUE(w->StartRun(msg)) << msg.toStdString();
        return WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); });
    }
    // Counts from now on the statements that insert into orders: the SQLite
    // driver writes each statement it runs into its trace file (named in the
    // configuration's connection), a PostgreSQL trigger counts them. MariaDB
    // has no statement triggers: a row trigger notes the connection and the
    // start of its statement, which every row of one statement shares.
    void countInsertStatements()
    {
        if (isMariaDb()) {
            exec({"create table insert_statements (c bigint, t datetime(6), primary key (c, t))",
                  "create trigger count_inserts after insert on orders for each row "
                  "insert ignore into insert_statements values (connection_id(), now(6))"});
        } else if (isPostgres()) {
            exec({"create table insert_statements (n integer)",
                  "create function count_insert() returns trigger language plpgsql as "
                  "'begin insert into insert_statements values (1); return null; end'",
                  "create trigger count_inserts after insert on orders for each statement "
                  "execute function count_insert()"});
        } else {
            trace = dir.filePath("sqlite.trace");
            script.replace("Server=" + cs, "Server=" + cs + "Tracefile=" + trace + ";");
            WriteBytes(cfg, script.toUtf8());
        }
    }
    // The statements counted since the last call.
    int takeInsertStatements()
    {
        if (isPostgres() || isMariaDb()) {
            const int n = rows("select count(*) from insert_statements").value(0).value(0).toInt();
            exec({"delete from insert_statements"});
            return n;
        }
        int n = 0;
        // Executed statements stand in the trace without "--"; an insert may
        // begin with a WITH clause.
        for (const QByteArray &l : ReadBytes(trace).split('\n')) {
            const QByteArray t = l.trimmed().toLower();
            n += !t.startsWith("--") && t.contains("insert into ") ? 1 : 0;
        }
        QFile::remove(trace);
        return n;
    }
    QStringList log() const
    {
        QStringList out;
        for (const QString &l : QString::fromUtf8(ReadBytes(dir.filePath("orders.log"))).split("\r\n"))
            out << l.section('\t', 2);
        return out;
    }

    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    QString csv, cfg, script, trace;
    std::unique_ptr<TWizardFrm> w;
};
} // namespace

TEST_P(WizardImport, TheSampleConfigurationFillsTheControlsAndComesBack)
{
    load();
    EXPECT_FALSE(w->IsExportMode());
    EXPECT_EQ(w->GetTargetDbType(), dtODBC);
    EXPECT_EQ(w->cbTdServer->currentText(), cs);
    EXPECT_EQ(w->cbtdTables->currentText(), "orders");
    EXPECT_TRUE(w->rbADD->isChecked());
    EXPECT_TRUE(w->rbText->isChecked());
    EXPECT_EQ(w->feText->FileName(), csv);
    EXPECT_TRUE(w->rbDelimited->isChecked());
    EXPECT_EQ(w->cbDataDelimeter->currentText(), ", "); // as the sample writes them, blank and all
    EXPECT_EQ(w->cbDataQuote->currentText(), "\" ");
    EXPECT_EQ(w->rseHeaderLines->value(), 1);
    EXPECT_TRUE(w->rbOnceCompleted->isChecked()); // the sample commits once, at the end
    ASSERT_TRUE(w->ise->FieldsList->Active());
    EXPECT_EQ(w->ise->FieldsList->rowCount(), 4);

    // Saved as the wizard saves: no byte-order mark, CR LF, the same settings.
    const QString saved = dir.filePath("saved.trm");
    QString msg;
    ASSERT_TRUE(w->SaveConfigFile(saved, msg)) << msg.toStdString();
    const QByteArray bytes = ReadBytes(saved);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    for (const QString &line : QStringList{"DataSourceType=TEXT", "Server=" + cs, "TargetTable=orders", "SourceFile=" + csv,
                                "HeaderLines=1", "MappedTo=[ORDERNO]", "Format=DD/MM/YYYY", "IfError=Reject"})
        EXPECT_TRUE(bytes.contains((line + "\r\n").toUtf8())) << line.toStdString();
    TWizardFrm again;
    again.FParseConnection = true;
    ASSERT_TRUE(again.LoadConfigFile(saved, msg)) << msg.toStdString();
    EXPECT_EQ(again.cbTdServer->currentText(), cs);
    EXPECT_EQ(again.feText->FileName(), csv);
    EXPECT_EQ(again.BuildConfigText().toUtf8(), bytes);

    // Without the flag the wizard keeps its own connections and hands them on.
    TWizardFrm own;
    own.cbDbType->setEditText("ODBC");
    own.cbTdServer->setEditText("mine");
    ASSERT_TRUE(own.LoadConfigFile(saved, msg)) << msg.toStdString();
    EXPECT_EQ(own.cbTdServer->currentText(), "mine");
    EXPECT_EQ(own.ise->FTargetRec.Server, "mine");
    EXPECT_EQ(own.feText->FileName(), "");
    EXPECT_TRUE(own.ise->SqlBeforeText().isEmpty());
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.first().Text.toStdString();
}

// The sample leaves the batch size to the engine (0, "Automatic"): it stays
// so through the array size box, the configuration text, saving and loading,
// and the run writes the records in batches; 1 writes them one at a time.
TEST_P(WizardImport, TheBatchSizeSurvivesTheWizardAndReachesTheRun)
{
    countInsertStatements();
    const QString sample = script;
    ASSERT_TRUE(sample.contains("\r\nBatchSize=0\r\n"));
    struct Case {
        int Given, Kept;
        const char *Shown;
        int Statements; // INSERT statements of a run of the 40 good records; 0: not run
    };
    for (const Case &c : {Case{0, 0, "Automatic", 1}, Case{1, 1, "1", 40}, Case{50000, 50000, "50000", 0},
                          Case{kMaxBatchSize + 1, kMaxBatchSize, "65535", 0}}) {
        SCOPED_TRACE(c.Given);
        script = QString(sample).replace("BatchSize=0", "BatchSize=" + QString::number(c.Given));
        WriteBytes(cfg, script.toUtf8());
        load();
        EXPECT_EQ(w->rseArraySize->value(), c.Kept);
        EXPECT_EQ(w->rseArraySize->text(), c.Shown);
        const QString kept = "\r\nBatchSize=" + QString::number(c.Kept) + "\r\n";
        EXPECT_TRUE(w->BuildConfigText().contains(kept)) << w->BuildConfigText().toStdString();

        const QString saved = dir.filePath("saved.trm");
        QString msg;
        ASSERT_TRUE(w->SaveConfigFile(saved, msg)) << msg.toStdString();
        EXPECT_TRUE(QString::fromUtf8(ReadBytes(saved)).contains(kept));
        TWizardFrm again;
        again.FParseConnection = true;
        ASSERT_TRUE(again.LoadConfigFile(saved, msg)) << msg.toStdString();
        EXPECT_EQ(again.rseArraySize->value(), c.Kept);

        if (c.Statements == 0)
            continue;
        exec({"delete from orders"});
        takeInsertStatements();
        ASSERT_TRUE(run());
        EXPECT_EQ(w->BtnCancel->text(), "Finished") << w->MStatus->text().toStdString();
        EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
        EXPECT_EQ(takeInsertStatements(), c.Statements);
    }
}

TEST_P(WizardImport, AUserWalksATextImportIntoTheDatabase)
{
    w->SetActivePage(wpOpen);
    w->rbOpenConf->setChecked(true);
    prompts.Answers = {cfg};
    w->feOpen->Browse();
    w->feLog->SetFileName(dir.filePath("orders.log"));
    w->feRejected->SetFileName(dir.filePath("orders.tab"));
    QStringList seen{active(*w)};
    while (w->ActivePage() != wpReady) {
        const TWizardPage before = w->ActivePage();
        w->NextClick();
        ASSERT_NE(w->ActivePage(), before) << active(*w).toStdString() << ": "
                                          << (prompts.Messages.isEmpty() ? "" : prompts.Messages.last().Text.toStdString());
        seen << active(*w);
    }
    EXPECT_EQ(seen, (QStringList{"OpenP", "OperationTypeP", "DSTypeP", "UseMaskP", "TextExcelP", "CrossTableP",
                                 "TargetConnectionP", "TransformationsP", "MappingP", "DataPreviewP", "SqlBeforeP",
                                 "SqlAfterP", "LoggingP", "ReadyP"}));

    // The preview shows every record of the file (fewer than asked), the bad one marked.
    EXPECT_EQ(w->FPreviewCount, 9 + 41);
    EXPECT_EQ(w->rseRecords->value(), 41);
    const TPreviewGridModel &grid = *w->PreviewRows;
    ASSERT_EQ(grid.RecordCount(), 41);
    EXPECT_EQ(grid.Cell(8, 1), "Line No");
    EXPECT_EQ(grid.Cell(8, 3), "Rejected");
    EXPECT_EQ(grid.Cell(9, 3), "[   ]");
    EXPECT_EQ(grid.Cell(9 + 40, 3), "[ x ]");
    // Its order number was refused: the fields after it were never read and
    // show the source's text, not the record before's values.
    EXPECT_EQ(grid.Cell(9 + 40, 6), "01/02/2024");
    EXPECT_EQ(grid.Cell(9 + 40, 7), "1.00");
    EXPECT_FALSE(w->lbPreviewMessage->isVisible());
    EXPECT_TRUE(QStringList({grid.Cell(1, 4), grid.Cell(1, 5), grid.Cell(1, 6), grid.Cell(1, 7)})
                    .contains("ORDERNO", Qt::CaseInsensitive));

    const QString summary = w->ReadyLabel->text();
    EXPECT_TRUE(summary.contains("Configuration File:\n  " + cfg)) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Source type is a text file\n Source File:\n  " + csv));
    EXPECT_TRUE(summary.contains(" Target Table:orders\n\nTrasnformation Type:\n  ADD Records\n"));
    EXPECT_TRUE(summary.contains("Rejected File:\n  " + dir.filePath("orders.tab")));

    w->NextClick();
    ASSERT_EQ(active(*w), "ProgressP");
    ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); }));
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_TRUE(w->MStatus->text().endsWith("Execution Completed\nClick next to check the log file"))
        << w->MStatus->text().toStdString();
    EXPECT_TRUE(w->MStatus->text().contains("Inserted:  40"));
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
    EXPECT_EQ(rows("select CUSTOMERID, AMOUNT from orders where ORDERNO = 10248").value(0).value(0), "ALFKI");
    EXPECT_TRUE(log().contains("Inserted : 40 Record(s)")) << log().join('\n').toStdString();
    EXPECT_TRUE(log().contains("Rejected : 1 Record(s)"));
    EXPECT_EQ(ReadBytes(dir.filePath("orders.tab")), "\xEF\xBB\xBF" "BADNO,x2,01/02/2024,1.00\r\n");

    w->NextClick();
    ASSERT_EQ(active(*w), "LogP");
    ASSERT_GT(w->lvLog->topLevelItemCount(), 5);
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(1), "Information");
    w->NextClick();
    ASSERT_EQ(active(*w), "RejectedP");
    EXPECT_EQ(w->seRejected->smEditor->text(), "BADNO,x2,01/02/2024,1.00\r\n");
    w->NextClick();
    EXPECT_EQ(active(*w), "SaveP");
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.first().Text.toStdString();

    // Finish saves the settings as they were run.
    const QString saved = dir.filePath("again.trm");
    w->cbSave->setChecked(true);
    w->feSave->SetFileName(saved);
    w->FinishButton->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(ReadBytes(saved).contains("TargetTable=orders\r\n"));
}

TEST_P(WizardImport, ARerunAddsAndUpdatesByTheKey)
{
    load();
    ASSERT_TRUE(run());
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
    exec({"update orders set AMOUNT = 0", "delete from orders where ORDERNO = 10250"});
    w->rbADDUPDATE->setChecked(true);
    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_TRUE(w->MStatus->text().contains("Inserted:  1")) << w->MStatus->text().toStdString();
    EXPECT_TRUE(w->MStatus->text().contains("Updated:  39"));
    EXPECT_EQ(rows("select count(*) from orders where AMOUNT = 0"), (QList<QStringList>{{"0"}}));
}

TEST_P(WizardImport, SettingsChangedAfterLoadingReachTheRun)
{
    exec({"create table orders2 (CUSTOMERID varchar(10), ORDERNO integer primary key, ORDERDATE date, "
          "AMOUNT numeric(10,2))"});
    load();
    // As a host does after loading a file: another table, log and rejected file.
    w->cbtdTables->setEditText("orders2");
    w->feLog->SetFileName(dir.filePath("other.log"));
    w->cbRejectedRecords->setChecked(false);
    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_EQ(rows("select count(*) from orders2"), (QList<QStringList>{{"40"}}));
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"0"}}));
    EXPECT_TRUE(QFile::exists(dir.filePath("other.log")));
    EXPECT_FALSE(QFile::exists(dir.filePath("orders.tab"))); // the visible box decides
}

// After a run into one table the user goes back and picks another: later
// runs say nothing of the first table's columns, which the mapping page
// never shows and a saved configuration does not hold. A block of the
// configuration's own for a column its table lacks is still said.
TEST_P(WizardImport, AnotherTablePickedAfterARunWarnsOnlyOfWhatIsSetUpNow)
{
    exec({"create table lines6 (ORDERNO integer, ITEMNO integer)"});
    load();
    ASSERT_TRUE(run());
    EXPECT_FALSE(w->MStatus->text().contains("Field block")) << w->MStatus->text().toStdString();
    w->SetActivePage(wpTargetConnection);
    w->cbtdTables->setEditText("lines6");
    w->SetActivePage(wpMapping);
    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_EQ(rows("select count(*) from lines6"), (QList<QStringList>{{"40"}}));
    ASSERT_TRUE(run());
    EXPECT_FALSE(w->MStatus->text().contains("Field block")) << w->MStatus->text().toStdString();
    EXPECT_FALSE(log().join('\n').contains("Field block")) << log().join('\n').toStdString();
    EXPECT_FALSE(w->BuildConfigText().contains("Field=AMOUNT"));

    script.replace("Field=AMOUNT\r\n", "Field=NOPE\r\n");
    WriteBytes(cfg, script.toUtf8());
    load();
    ASSERT_TRUE(run());
    EXPECT_TRUE(w->MStatus->text().contains("Field block NOPE names no column of table orders; it is ignored"))
        << w->MStatus->text().toStdString();
}

// A rule the configuration holds is what the mapping page shows, Abort too,
// and Abort can be picked in both rule boxes.
TEST_P(WizardImport, TheRuleBoxesShowAndOfferAbort)
{
    setFieldRule(script, "ORDERNO", "IfError", "Abort");
    setFieldRule(script, "ORDERNO", "IfNull", "abort");
    WriteBytes(cfg, script.toUtf8());
    load();
    w->SetActivePage(wpMapping);
    TImpEdFrm &ed = *w->ise;
    ed.gFieldsList->setCurrentIndex(ed.FieldsList->index(1, fcField));
    ASSERT_EQ(ed.FieldsList->Row(1).Field.toUpper(), "ORDERNO");
    EXPECT_EQ(ed.cbIfError->currentText(), "Abort");
    EXPECT_EQ(ed.cbIfNull->currentText(), "Abort");
    for (QComboBox *box : {ed.cbIfError, ed.cbIfNull})
        EXPECT_GE(box->findText("Abort"), 0) << box->objectName().toStdString();
    // Picked for another field, it reaches the configuration.
    ed.gFieldsList->setCurrentIndex(ed.FieldsList->index(0, fcField));
    ed.cbIfNull->setCurrentIndex(ed.cbIfNull->findText("Abort"));
    emit ed.cbIfNull->activated(ed.cbIfNull->currentIndex());
    const QString text = w->BuildConfigText();
    const auto block = [&](const QString &Field) {
        const qsizetype at = text.indexOf("Field=" + Field + "\r\n", 0, Qt::CaseInsensitive);
        return at < 0 ? QString() : text.mid(at, text.indexOf("\r\n\r\n", at) - at);
    };
    EXPECT_TRUE(block("CUSTOMERID").contains("\r\nIfNull=Abort\r\n")) << text.toStdString();
    EXPECT_TRUE(block("ORDERNO").contains("\r\nIfNull=Abort\r\nIfError=Abort\r\n")) << text.toStdString();
    w->show();
    w->SetActivePage(wpMapping);
    ed.gFieldsList->setCurrentIndex(ed.FieldsList->index(1, fcField));
    SaveScreenshot(*w, QStringLiteral("mapping-rule-abort"));
}

TEST_P(WizardImport, KeylessUpdatesAndDeletesNeverStart)
{
    load();
    ASSERT_TRUE(run());
    setFieldRule(script, "ORDERNO", "Key", "False");
    WriteBytes(cfg, script.toUtf8());
    load();
    for (QRadioButton *type : {w->rbDELETE, w->rbUPDATE, w->rbADDUPDATE, w->rbADDONLY}) {
        type->setChecked(true);
        QString msg;
        EXPECT_FALSE(w->StartRun(msg)) << type->objectName().toStdString();
        EXPECT_FALSE(msg.isEmpty());
        EXPECT_FALSE(w->Timer1->isActive());
    }
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
}

TEST_P(WizardImport, AFieldMappedToNoSourceFieldIsNamedAndTheRunNeverStarts)
{
    script.replace("MappedTo=[AMOUNT]", "MappedTo=[NOPE]");
    WriteBytes(cfg, script.toUtf8());
    load();
    QString msg;
    EXPECT_FALSE(w->StartRun(msg));
    // PostgreSQL names its columns in lower case.
    EXPECT_EQ(msg.compare("Target field: AMOUNT is mapped to \"[NOPE]\", which is not a source field\r\n",
                          Qt::CaseInsensitive),
              0)
        << msg.toStdString();
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"0"}}));

    // The preview shows the records and names the field as a run would.
    w->show();
    w->SetActivePage(wpDataPreview);
    w->RefreshDataPreview();
    EXPECT_EQ(w->PreviewRows->RecordCount(), 41);
    EXPECT_TRUE(w->lbPreviewMessage->isVisible());
    EXPECT_EQ(w->lbPreviewMessage->text().compare(
                  "Target field: AMOUNT is mapped to \"[NOPE]\", which is not a source field", Qt::CaseInsensitive),
              0)
        << w->lbPreviewMessage->text().toStdString();
    SaveScreenshot(*w, "preview-unknown-field");
}

// A date column without a Format passes the wizard's check before a run:
// the run reads ISO 8601 dates and refuses, record by record, what is no
// date.
TEST_P(WizardImport, ADateColumnWithoutAFormatRuns)
{
    QString data = QString::fromUtf8(ReadBytes(csv));
    data.replace(QRegularExpression("(\\d\\d)/(\\d\\d)/(\\d{4})"), "\\3-\\2-\\1");
    data.replace(",2024-02-02,", ",2024-02-30,");
    WriteBytes(csv, data.toUtf8());
    setFieldRule(script, "ORDERDATE", "Format", "");
    setFieldRule(script, "ORDERDATE", "IfError", "Reject");
    WriteBytes(cfg, script.toUtf8());
    load();
    ASSERT_TRUE(run());
    EXPECT_TRUE(w->MStatus->text().contains("Execution Completed")) << w->MStatus->text().toStdString();
    // The day the calendar does not have and the order number that is none.
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"39"}}));
    EXPECT_EQ(rows("select ORDERNO, ORDERDATE from orders where ORDERNO in (10248, 10287) order by ORDERNO"),
              (QList<QStringList>{{"10248", "2024-03-11"}, {"10287", "2024-07-08"}}));
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.value(0).Text.toStdString();
}

// A stop in the middle: the page and the log say that the user stopped the
// run, at which record, and what the table keeps; the counters say what it holds.
TEST_P(WizardImport, AStopKeepsWhatWasCommitted)
{
    QByteArray lines = "CUSTOMERID,ORDERNO,ORDERDATE,AMOUNT\r\n";
    for (int i = 1; i <= 1500; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    WriteBytes(csv, lines);
    struct Case {
        const char *Name;
        QRadioButton *Commit;
        int Kept;
        const char *Keeps;
    };
    const Case cases[] = {
        {"every statement", w->RadioButton1, 600, "The table keeps the 600 records written."},
        {"once completed", w->rbOnceCompleted, 0,
         "Transformation rolled back: the table keeps none of the 600 records written."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        exec({"delete from orders"});
        QFile::remove(dir.filePath("orders.log"));
        load();
        c.Commit->setChecked(true);
        // Stop is pressed before the first progress report (600 records):
        // the run stops there.
        ASSERT_NO_FATAL_FAILURE(StartAndStopTheRun(*w));
        EXPECT_EQ(rows("select count(*) from orders").value(0).value(0).toInt(), c.Kept);
        const QString stopped = QStringLiteral("Stopped by the user at record 600. ") + QLatin1String(c.Keeps);
        const QString page = w->MStatus->text();
        EXPECT_TRUE(page.endsWith("\n\n" + stopped)) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("\nInserted:  %1\n").arg(c.Kept))) << page.toStdString();
        EXPECT_TRUE(page.contains("\nTime Left:00:00:00\n")) << page.toStdString();
        EXPECT_EQ(w->PageSubtitle(wpProgress), "    The import process was stopped");
        w->show();
        SaveScreenshot(*w, QStringLiteral("stopped-") + QLatin1String(c.Name));
        const QStringList logged = log();
        EXPECT_TRUE(logged.contains(stopped)) << logged.join('\n').toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("Inserted : %1 Record(s)").arg(c.Kept)));
    }
}

// A run that fails keeps on the page what it counted, above why it failed:
// here a key the run wrote before, in one transaction, rolls it all back.
TEST_P(WizardImport, AFailedRunKeepsItsCountersOnThePage)
{
    WriteBytes(csv, ReadBytes(csv) + "ALFKI,10248,11/03/2024,1.00\r\n");
    load();
    w->rbOnceCompleted->setChecked(true);
    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    EXPECT_EQ(w->PageSubtitle(wpProgress), "    The import process failed");
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"0"}}));
    const QString page = w->MStatus->text();
    for (const char *counted : {"\nRecords:  40\n", "\nInserted:  0\n", "\nRejected:  2\n", "\nErrors:   0\n"})
        EXPECT_TRUE(page.contains(QLatin1String(counted))) << counted << "\n" << page.toStdString();
    const qsizetype reason = page.indexOf("\n\nTransformation rolled back");
    EXPECT_GT(reason, page.indexOf("\nErrors:")) << page.toStdString();
    // The record the database refused is why it rolled back, not the one rejected before it.
    EXPECT_GT(page.indexOf("Record/Line:42 Record Rejected: Insert failed: "), reason) << page.toStdString();
    w->show();
    SaveScreenshot(*w, QStringLiteral("failed-with-counters"));
}

// A field rule that aborts the run at record 6 of 10: the page keeps what the
// run counted, says where it was aborted and what the table keeps, and the
// run ends failed (no completion, no full bar), committed as it went or
// rolled back. A wizard started on that configuration stays open on it.
TEST_P(WizardImport, AnAbortedRunEndsFailedAndStaysOpen)
{
    QByteArray lines = "CUSTOMERID,ORDERNO,ORDERDATE,AMOUNT\r\n";
    for (int i = 1; i <= 10; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) +
                 (i == 6 ? ",31/02/2024,6.00\r\n" : ",01/01/2024,1.00\r\n");
    WriteBytes(csv, lines);
    setFieldRule(script, "ORDERDATE", "IfError", "Abort");
    WriteBytes(cfg, script.toUtf8());
    struct Case {
        const char *Name;
        QRadioButton *Commit;
        int Kept;
        const char *Keeps;
    };
    const Case cases[] = {
        {"every statement", w->RadioButton1, 5, "The table keeps the 5 records written."},
        {"once completed", w->rbOnceCompleted, 0,
         "Transformation rolled back: the table keeps none of the 5 records written."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        exec({"delete from orders"});
        load();
        c.Commit->setChecked(true);
        ASSERT_TRUE(run());
        EXPECT_EQ(w->BtnCancel->text(), "Finished");
        EXPECT_EQ(w->PageSubtitle(wpProgress), "    The import process failed");
        EXPECT_LT(w->pb->value(), w->pb->maximum());
        const QString page = w->MStatus->text();
        EXPECT_FALSE(page.contains("Execution Completed")) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("\nInserted:  %1\n").arg(c.Kept))) << page.toStdString();
        EXPECT_TRUE(page.contains("\n\nExecution Aborted at Record/Line:6. " + QString::fromLatin1(c.Keeps) +
                                  "\r\nRecord/Line:6 Record Rejected: Can't apply format DD/MM/YYYY for  field "))
            << page.toStdString();
        EXPECT_EQ(rows("select count(*) from orders").value(0).value(0).toInt(), c.Kept);
        w->show();
        SaveScreenshot(*w, QStringLiteral("aborted-") + QLatin1String(c.Name));
        w->hide();
    }

    exec({"delete from orders"});
    TWizardFrm host;
    RunAsHostToItsFailure(host, cfg);
    EXPECT_TRUE(host.MStatus->text().contains("Execution Aborted at Record/Line:6.")) << host.MStatus->text().toStdString();
    EXPECT_TRUE(host.RunFailure().startsWith("Execution Aborted at Record/Line:6.")) << host.RunFailure().toStdString();
    host.close();
}

// A Linux text file read with the default line terminator {CR}+{LF} is one
// line, the header: the preview and the run find no record, and both say why
// (the run still completes, as it imported all there was).
TEST_P(WizardImport, AWrongLineTerminatorIsShownByThePreviewAndTheRun)
{
    WriteBytes(csv, ReadBytes(csv).replace("\r\n", "\n"));
    load();
    const QString warning = "The line terminator {CR}+{LF} does not occur in file " + csv + ": its lines end with {LF}";
    w->show();
    w->SetActivePage(wpDataPreview);
    w->RefreshDataPreview();
    EXPECT_EQ(w->PreviewRows->RecordCount(), 0);
    EXPECT_EQ(w->rseRecords->value(), 0);
    EXPECT_TRUE(w->lbPreviewMessage->isVisible());
    EXPECT_EQ(w->lbPreviewMessage->text(), warning) << w->lbPreviewMessage->text().toStdString();
    SaveScreenshot(*w, "preview-warning");

    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    const QString status = w->MStatus->text();
    EXPECT_TRUE(status.endsWith("Inserted:  0\nDeleted:  0\nUpdated:  0\nRejected:  0\nFiltered:  0\nErrors:   0\n\n" +
                                warning + "\n\nExecution Completed\nClick next to check the log file"))
        << status.toStdString();
    SaveScreenshot(*w, "run-warning");
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"0"}}));

    // The right terminator: the preview shows the records and nothing under them.
    w->cbLineTerminator->setCurrentText("{LF}");
    w->rseRecords->setValue(100);
    w->SetActivePage(wpMapping);
    w->NextClick();
    ASSERT_EQ(w->ActivePage(), wpDataPreview);
    EXPECT_EQ(w->PreviewRows->RecordCount(), 41);
    EXPECT_FALSE(w->lbPreviewMessage->isVisible());
    w->hide();
}

// A file whose lines the settings read otherwise than it may mean: a quote
// never closed rejects its record, a lone CR inside a record and values past
// the last source field are read as configured. The preview page and the
// progress page show the rejection and say what was read so.
TEST_P(WizardImport, RecordsReadOtherThanTheFileMeansAreShownByThePreviewAndTheRun)
{
    QByteArray data = ReadBytes(csv);
    data.replace("ANATR,10249", "\"ANATR,10249")
        .replace("BERGS,10252", "BER\rGS,10252")
        .replace("627.77\r\n", "627.77,x\r\n");
    WriteBytes(csv, data);
    load();
    const QStringList warnings = {
        "1 record(s) of file " + csv + " hold a lone CR or LF, the first at record 5: the line terminator {CR}+{LF} "
                                       "ends a record only where both stand together, so they stay in the values",
        "1 record(s) of file " + csv + " hold more values than the 4 source field(s), the first at record 7: the "
                                       "values after the last source field are not read"};
    w->show();
    w->SetActivePage(wpDataPreview);
    w->rseRecords->setValue(100);
    w->RefreshDataPreview();
    ASSERT_EQ(w->PreviewRows->RecordCount(), 41);
    for (int r = 0; r < 41; ++r)
        EXPECT_EQ(w->PreviewRows->Cell(TPreviewGridModel::FixedRows + r, 3), r == 1 || r == 40 ? "[ x ]" : "[   ]")
            << r;
    EXPECT_EQ(w->lbPreviewMessage->text(), warnings.join('\n'));
    SaveScreenshot(*w, "preview-odd-records");

    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished");
    const QString status = w->MStatus->text();
    EXPECT_TRUE(status.contains("\nRejected:  2\n")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("\n\n" + warnings.join("\r\n") +
                                "\n\nExecution Completed\nClick next to check the log file"))
        << status.toStdString();
    SaveScreenshot(*w, "run-odd-records");
    EXPECT_EQ(rows("select CUSTOMERID from orders where ORDERNO in (10249, 10252) order by ORDERNO"),
              (QList<QStringList>{{"BER\rGS"}}));
    EXPECT_EQ(ReadBytes(dir.filePath("orders.tab")),
              "\xEF\xBB\xBF\"ANATR,10249,02/02/2024,4108.16\r\nBADNO,x2,01/02/2024,1.00\r\n");
    w->hide();
}

VX_INSTANTIATE_DB_TEST_SUITE(WizardImport);

TEST_P(WizardImport, AnImportConfigurationOnTheCommandLineRunsAtShowingAndCloses)
{
    TWizardFrm host;
    RunAsHostWith(host, cfg, dir.filePath("orders.log"), dir.filePath("orders.tab"));
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
    EXPECT_EQ(ReadBytes(dir.filePath("orders.tab")), "\xEF\xBB\xBF" "BADNO,x2,01/02/2024,1.00\r\n");
    EXPECT_TRUE(log().contains("Inserted : 40 Record(s)"));
}

// A configuration on the command line whose target cannot be reached: the
// run's tick says why on the page and in the run's log, and the wizard stays
// open as after any failed run.
TEST_P(WizardImport, ACommandLineRunThatCannotStartSaysWhyInItsLog)
{
    WriteBytes(cfg, QString(script).replace("Server=" + cs, "Server=VxNoSuchSource").toUtf8());
    TWizardFrm host;
    RunAsHostToItsFailure(host, cfg);
    const QString status = host.MStatus->text();
    EXPECT_TRUE(status.startsWith("Failed to get list of fields:")) << status.toStdString();
    EXPECT_TRUE(status.contains("Data source name not found")) << status.toStdString();
    const QByteArray logged = ReadBytes(dir.filePath("orders.log"));
    EXPECT_TRUE(logged.startsWith("\xEF\xBB\xBF" "Error\t")) << logged.toStdString();
    EXPECT_EQ(QString::fromUtf8(logged).section('\t', 2), status + "\r\n") << logged.toStdString();
    host.close();
}

TEST_P(WizardImport, OpenAndRunLoadsTheTypedFileNotTheOneLoadedBefore)
{
    exec({"create table orders2 (CUSTOMERID varchar(10), ORDERNO integer primary key, ORDERDATE date, "
          "AMOUNT numeric(10,2))"});
    const QString other = dir.filePath("other.trm");
    WriteBytes(other, QString(script).replace("TargetTable=orders", "TargetTable=orders2").toUtf8());
    w->SetActivePage(wpOpen);
    w->rbOpenConf->setChecked(true);
    prompts.Answers = {other};
    w->feOpen->Browse();
    ASSERT_EQ(w->cbtdTables->currentText(), "orders2");

    w->rbOpenRun->setChecked(true);
    w->feOpen->SetFileName(cfg);
    w->NextClick();
    ASSERT_EQ(active(*w), "ProgressP") << (prompts.Messages.isEmpty() ? "" : prompts.Messages.last().Text.toStdString());
    ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); }));
    EXPECT_EQ(w->BtnCancel->text(), "Finished") << w->MStatus->text().toStdString();
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
    EXPECT_EQ(rows("select count(*) from orders2"), (QList<QStringList>{{"0"}}));
    EXPECT_EQ(w->windowTitle(), "Vexmora Wizard [" + cfg + "]");
}

// As a user does it: a new configuration page by page, the file into the
// table, then the table back out into a folder.
TEST_P(WizardImport, AUserImportsAFileFromScratchAndExportsTheTableBack)
{
    const auto pick = [](QComboBox *Combo, const QString &Text) {
        Combo->setCurrentIndex(Combo->findText(Text));
        emit Combo->textActivated(Text);
    };
    w->feLog->SetFileName(dir.filePath("orders.log"));
    w->feRejected->SetFileName(dir.filePath("orders.tab"));
    const QSize normalSize = w->size();
    w->show();
    const auto next = [&](const char *Page) {
        w->NextClick();
        QCoreApplication::processEvents(); // the page laid out as the user sees it
        SaveScreenshot(*w, Page);
        return active(*w) == Page;
    };
    ASSERT_EQ(active(*w), "WelcomeP");
    SaveScreenshot(*w, "WelcomeP");
    ASSERT_TRUE(next("OpenP"));
    ASSERT_TRUE(w->rbCreateConf->isChecked());
    ASSERT_TRUE(next("OperationTypeP"));
    ASSERT_TRUE(next("DSTypeP"));
    ASSERT_TRUE(w->rbText->isChecked());
    ASSERT_TRUE(next("UseMaskP"));
    w->feText->SetFileName(csv);
    ASSERT_TRUE(next("TextExcelP"));
    w->rbDelimited->click();
    w->cbDataDelimeter->setEditText(",");
    w->cbDataQuote->setEditText("\"");
    w->rseHeaderLines->setValue(1);
    ASSERT_TRUE(next("CrossTableP"));
    ASSERT_TRUE(next("TargetConnectionP"));
    pick(w->cbDbType, "ODBC");
    w->cbTdServer->setEditText(cs);
    w->cbtdTables->setEditText("orders");
    ASSERT_TRUE(next("TransformationsP"));
    ASSERT_TRUE(next("MappingP")) << (prompts.Messages.isEmpty() ? "" : prompts.Messages.last().Text.toStdString());

    // The auto map dialog, answered with the file's columns in the table's order.
    ASSERT_TRUE(w->ise->FieldsList->Active());
    ASSERT_EQ(w->ise->FieldsList->rowCount(), 4);
    // The mapping rules beside the field list neither stretch the window nor
    // take the file's preview below several rows.
    QCoreApplication::processEvents();
    QTableView *preview = w->ise->gData;
    EXPECT_GE(preview->rowAt(preview->viewport()->height() - 1) - preview->rowAt(0), 5);
    EXPECT_EQ(w->height(), normalSize.height());
    w->ise->ShowAutoMap = [](TImpEdFrm &F, TAutoMapProposals &Proposals, bool &SetDateFormat) {
        SetDateFormat = true;
        for (const TFieldRow &r : F.FieldsList->Rows())
            Proposals.push_back({r.No, QString("[F%1]").arg(r.No), r.Field,
                                 r.Field.toUpper() == "ORDERDATE" ? "DD/MM/YYYY" : ""});
        return true;
    };
    w->ise->AutoMapData1->trigger();
    ASSERT_TRUE(next("DataPreviewP"));
    EXPECT_EQ(w->PreviewRows->RecordCount(), 41);
    EXPECT_EQ(w->PreviewRows->Cell(9, 4), "ALFKI");
    for (const char *page : {"SqlBeforeP", "SqlAfterP", "LoggingP", "ReadyP"})
        ASSERT_TRUE(next(page)) << page;
    ASSERT_TRUE(next("ProgressP")) << (prompts.Messages.isEmpty() ? "" : prompts.Messages.last().Text.toStdString());
    ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); }));
    SaveScreenshot(*w, "ProgressP");
    EXPECT_EQ(w->BtnCancel->text(), "Finished") << w->MStatus->text().toStdString();
    EXPECT_EQ(rows("select count(*) from orders"), (QList<QStringList>{{"40"}}));
    ASSERT_TRUE(next("LogP"));
    ASSERT_TRUE(next("RejectedP"));
    EXPECT_EQ(w->seRejected->smEditor->text(), "BADNO,x2,01/02/2024,1.00\r\n");

    // Back to the start and out again: the table into a folder.
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    w->StartClick();
    ASSERT_EQ(active(*w), "WelcomeP");
    ASSERT_TRUE(next("OpenP"));
    ASSERT_TRUE(next("OperationTypeP"));
    w->rbExport->click();
    ASSERT_TRUE(next("TextExcelP"));
    w->cbDataDelimeter->setEditText(";");
    ASSERT_TRUE(next("OdbcSourceP"));
    pick(w->cbDbType2, "ODBC");
    w->cbServer->setEditText(cs);
    ASSERT_TRUE(next("ODBCSourceTypeP"));
    w->rbOdbcTables->click();
    ASSERT_TRUE(next("SourceIsTableOrSqlP"));
    // PostgreSQL lists the tables of every schema with their catalogue and schema.
    const QList<QListWidgetItem *> found = isPostgres() ? w->lbAlTables->findItems("." + schema + ".orders", Qt::MatchEndsWith)
                                                        : w->lbAlTables->findItems("orders", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QString table = found.first()->text();
    w->lbAlTables->setCurrentItem(found.first());
    w->sbRight->click();
    ASSERT_EQ(w->SourceTableItems(), QStringList{table});
    for (const char *page : {"SqlBeforeP", "SqlAfterP"})
        ASSERT_TRUE(next(page)) << page;
    ASSERT_TRUE(next("TargetFileP"));
    w->deExport->SetFileName(out);
    ASSERT_TRUE(next("LoggingP"));
    ASSERT_TRUE(next("ReadyP"));
    ASSERT_TRUE(next("ProgressP"));
    ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->IsRunning(); }));
    SaveScreenshot(*w, "ExportProgressP");
    EXPECT_EQ(w->BtnCancel->text(), "Finished") << w->MStatus->text().toStdString();
    const QStringList lines = QString::fromUtf8(ReadBytes(ExportTableFileName(out, table))).split("\r\n");
    ASSERT_EQ(lines.size(), 42) << lines.join('\n').toStdString(); // a header, 40 records, the last line's end
    EXPECT_TRUE(lines.contains("\"ALFKI\";\"10248\";\"2024-03-11\";\"1980.17\"")) << lines.value(1).toStdString();
    ASSERT_TRUE(next("LogP"));
    EXPECT_GT(w->lvLog->topLevelItemCount(), 20);
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.first().Text.toStdString();
}

namespace {
QStringList sourceFieldNames(const TImpEdFrm &F)
{
    QStringList names;
    for (const TFieldMap &f : F.FSourceFields)
        names << AnsiToWide(f.Name);
    return names;
}

QStringList numberedFields(int Count)
{
    QStringList names;
    for (int i = 1; i <= Count; ++i)
        names << QString("[F%1]").arg(i);
    return names;
}
} // namespace

// Two files one after the other in one wizard, each typed over the last on
// the Source File page: the second file's fields start from its own columns,
// numbered, fitted, shown from the start; its first line names them when
// the user asks.
TEST_P(WizardImport, EachSourceFileStartsWithItsOwnFieldNames)
{
    const QString birds = dir.filePath("bird strikes.csv"), movies = dir.filePath("movies.csv");
    WriteBytes(birds, BirdStrikesCsv(200));
    WriteBytes(movies, MoviesCsv(60));
    TDataTargetRec target;
    target.Server = WideToAnsi(cs);
    target.TargetTable = "orders";
    w->SetTargetDbType(dtODBC);
    w->SetTargetRec(target);
    w->rbDelimited->setChecked(true);
    w->cbDataDelimeter->setEditText(",");
    w->cbDataQuote->setEditText("\"");
    w->show();
    TImpEdFrm &ise = *w->ise;
    const auto mappingPageOf = [&](const QString &File, const char *FirstLine) {
        w->SetActivePage(wpUseMask);
        QLineEdit *edit = w->feText->Edit();
        edit->selectAll();
        QTest::keyClicks(edit, File);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(w->smEditor->toPlainText().startsWith(FirstLine)) << File.toStdString();
        while (w->ActivePage() != wpMapping) {
            const TWizardPage from = w->ActivePage();
            w->NextClick();
            if (w->ActivePage() == from)
                return false;
        }
        QCoreApplication::processEvents();
        return true;
    };

    ASSERT_TRUE(mappingPageOf(birds, "Record ID,Aircraft Type,"))
        << (prompts.Messages.isEmpty() ? "" : prompts.Messages.last().Text.toStdString());
    EXPECT_EQ(sourceFieldNames(ise), numberedFields(14));
    ise.SetFirstLineAsFiedsNames1Click();
    EXPECT_EQ(sourceFieldNames(ise).value(2), "[AIRPORT NAME]");
    EXPECT_EQ(sourceFieldNames(ise).value(12), "[COST TOTAL $]");
    ise.gDataHeader->resizeSection(2, 400);
    ise.gData->horizontalScrollBar()->setValue(ise.gData->horizontalScrollBar()->maximum());
    ise.gData->verticalScrollBar()->setValue(ise.gData->verticalScrollBar()->maximum());
    ASSERT_GT(ise.gData->horizontalScrollBar()->value(), 0);
    ASSERT_GT(ise.gData->verticalScrollBar()->value(), 0);

    ASSERT_TRUE(mappingPageOf(movies, "Title,Original Title,Année,"));
    EXPECT_EQ(ise.gDataModel->ColumnCount(), 16);
    EXPECT_EQ(sourceFieldNames(ise), numberedFields(16));
    EXPECT_EQ(ise.gDataModel->Band(1, 2), "[F3]");
    EXPECT_EQ(ise.cbVariables->itemText(0), "[F1]");
    EXPECT_LT(ise.gDataHeader->sectionSize(2), 400); // fitted to this file's years
    EXPECT_EQ(ise.gData->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(ise.gData->verticalScrollBar()->value(), 0);
    EXPECT_EQ(ise.gDataModel->index(1, 1).data().toString(), "Le Fabuleux Destin d'Amélie Poulain");
    SaveScreenshot(*w, "second-file");
    ise.SetFirstLineAsFiedsNames1Click();
    EXPECT_EQ(sourceFieldNames(ise).mid(0, 3), (QStringList{"[TITLE]", "[ORIGINAL TITLE]", "[ANNÉE]"}));
    EXPECT_EQ(sourceFieldNames(ise).value(14), "[TAGLINE]");

    // Back to the first file: it starts afresh too.
    ASSERT_TRUE(mappingPageOf(birds, "Record ID,"));
    EXPECT_EQ(sourceFieldNames(ise), numberedFields(14));
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.first().Text.toStdString();
    w->hide();
}

// A configuration brings the names of its fields, which its mappings use:
// they stay on the mapping page whether the configuration's connections or
// the wizard's own are kept (then the wizard's copy of the file is read).
TEST_P(WizardImport, ALoadedConfigurationKeepsItsFieldNames)
{
    const QStringList scriptNames{"[CUSTOMERID]", "[ORDERNO]", "[ORDERDATE]", "[AMOUNT]"};
    load();
    w->SetActivePage(wpMapping);
    EXPECT_EQ(sourceFieldNames(*w->ise), scriptNames);

    const QString copy = dir.filePath("orders copy.csv");
    WriteBytes(copy, ReadBytes(csv));
    TWizardFrm own;
    TDataTargetRec target;
    target.Server = WideToAnsi(cs);
    target.TargetTable = "orders";
    own.SetTargetDbType(dtODBC);
    own.SetTargetRec(target);
    own.feText->SetFileName(copy);
    own.rbDelimited->setChecked(true);
    QString msg;
    ASSERT_TRUE(own.LoadConfigFile(cfg, msg)) << msg.toStdString();
    own.SetActivePage(wpMapping);
    EXPECT_EQ(own.ise->GetSourceConnection().SourceFile, WideToAnsi(copy));
    EXPECT_EQ(sourceFieldNames(*own.ise), scriptNames);
    ASSERT_EQ(own.ise->FPreviewRows.size(), 42u); // the header line, 40 orders and the bad one

    // Another file then starts from its own columns.
    const QString movies = dir.filePath("movies.csv");
    WriteBytes(movies, MoviesCsv(5));
    own.feText->SetFileName(movies);
    own.cbDataDelimeter->setEditText(","); // the sample's format has blanks after its delimiter and quote
    own.cbDataQuote->setEditText("\"");
    own.SetActivePage(wpMapping);
    EXPECT_EQ(sourceFieldNames(*own.ise), numberedFields(16));
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.first().Text.toStdString();
}

// Columns that differ only in letter case (PostgreSQL's id and "ID") keep
// their own rules in the editor's list, in the configuration it writes and
// in the run.
TEST_P(WizardImport, ColumnsThatDifferOnlyInCaseKeepTheirOwnValues)
{
    if (!isPostgres())
        GTEST_SKIP() << "only PostgreSQL keeps columns that differ only in letter case";
    exec({"create table pair (id integer, \"ID\" integer)"});
    const QString in = dir.filePath("pair.csv");
    WriteBytes(in, "1,2\r\n3,4\r\n");
    const auto block = [](const char *Field, const char *From) {
        return QStringLiteral("Field=%1\r\nMapping=Mapped To\r\nMappedTo=%2\r\nCalculated=\r\nFormat=\r\nDefault=\r\n"
                              "IfNull=Ignore\r\nIfError=Reject\r\nKey=False\r\n\r\n")
            .arg(QLatin1String(Field), QLatin1String(From));
    };
    WriteBytes(cfg, (QStringLiteral("Datasource\r\n\r\nDataSourceType=TEXT\r\nDelimited=True\r\nDelimiter=,\r\n"
                                    "Quote=\"\r\nHeaderLines=0\r\nSourceFile=%1\r\n\r\nSourceFields\r\n\r\n:[F1]=[1,1]\r\n"
                                    ":[F2]=[1,1]\r\n\r\nDataTarget\r\n\r\nDataTargetType=ODBC\r\nServer=%2\r\n"
                                    "TargetTable=pair\r\nTransformationType=ADD\r\n\r\n")
                         .arg(in, cs) +
                     block("ID", "[F2]") + block("id", "[F1]"))
                        .toUtf8());
    load();
    w->SetActivePage(wpMapping);
    ASSERT_TRUE(w->ise->FieldsList->Active());
    QStringList mapped;
    for (const TFieldRow &r : w->ise->FieldsList->Rows())
        mapped << r.Field + "=" + r.MappedTo;
    EXPECT_EQ(mapped, QStringList({"id=[F1]", "ID=[F2]"}));
    const QString written = w->ise->GetScriptLines().join("\n");
    EXPECT_TRUE(written.contains("Field=id\nMapping=Mapped To\nMappedTo=[F1]\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("Field=ID\nMapping=Mapped To\nMappedTo=[F2]\n")) << written.toStdString();
    w->SetActivePage(wpReady);
    ASSERT_TRUE(run());
    EXPECT_EQ(w->BtnCancel->text(), "Finished") << w->MStatus->text().toStdString();
    EXPECT_EQ(rows("select id, \"ID\" from pair order by id"), (QList<QStringList>{{"1", "2"}, {"3", "4"}}));
    EXPECT_FALSE(w->MStatus->text().contains("letter case")) << w->MStatus->text().toStdString();
}
