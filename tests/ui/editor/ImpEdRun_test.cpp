// The mapping editor on its own: the option dialogs' rounds, reading
// scripts, script files and the recent list, the mapping check, an import
// and a preview run from the editor, the log and rejected-records pages,
// printing and the theme.

#include "DMToolsUn.h"
#include "DataPreviewUn.h"
#include "EditorTestSupport.h"
#include "FormStorageUn.h"
#include "OdbcTestSupport.h"
#include "QELImporter.h"
#include "UiTestSupport.h"
#include "qelProgrUn.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDevice>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace edtest;

namespace {

// ORDERNO is the key and CUSTOMERID may not be null, so a CSV line with an empty customer is the
// one record that a run should reject.
const char *const kOrders = "create table orders (ORDERNO integer primary key, CUSTOMERID varchar(10) not null, "
                            "AMOUNT numeric(10,2))";

// Each test gets its own database, temporary folder, prompts and editor. The last four fields
// record each call the editor makes to RunEngineDialog.
class EditorRun : public testing::Test {
protected:
    vxtest::TSqliteDb Db;
    QTemporaryDir Dir;
    // The tests read Messages and Asked from here and queue Answers for the file prompts the
    // editor raises.
    TFakePrompts Prompts;
    TImpEdFrm F;
    int DialogRuns = 0;
    bool LastPreview = false;
    bool RunOk = false;
    QString RunMsg;

    void SetUp() override
    {
        QString msg;
        // The orders table must exist before mapOrders lists its columns as target rows.
        ASSERT_TRUE(vxtest::ExecSql(Db.ConnectionString(), {QString::fromLatin1(kOrders)}, msg)) << msg.toStdString();
        // The progress and preview dialogs: the engine as they would run it.
        F.RunEngineDialog = [this](TImpEdFrm &, const std::function<void(tQELImporter &)> &Setup, bool Preview) {
            // The counter lets a test tell whether a check stopped a run before any dialog was
            // reached.
            ++DialogRuns;
            LastPreview = Preview;
            tQELImporter E;
            Setup(E);
            // The result and message are kept, so a test can check how the import went after the
            // click returns.
            RunOk = E.RunImport(RunMsg);
        };
        // The log and rejected files go into the test's own folder. APreviewWritesNothing relies
        // on run.log not existing until a run writes it.
        F.SetLogFile(path("run.log"));
        F.SetRejectedFile(path("rejected.tab"));
    }
    QString path(const char *Name) const { return Dir.filePath(QLatin1String(Name)); }

    // orders from a CSV with one record whose customer is missing.
    void mapOrders()
    {
        // The target comes first: RefreshTargetFields lists the three orders columns as rows
        // before the source is read.
        F.SetTargetType(dtODBC);
        F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
        F.RefreshTargetFields();
        TReaderConnection c = TextSource(WriteFile(path("orders.csv"), "ORDERNO,CUSTOMERID,AMOUNT\r\n"
                                                                         "1,ALFKI,10.50\r\n2,,20\r\n3,ANATR,30\r\n"));
        // One header line comes before the three records in orders.csv.
        c.HeaderLines = 1;
        F.SetSourceConnection(c);
        F.RefreshSourceGrid();
        F.AutoFormatGridItmClick();
        F.SetFirstLineAsFiedsNames1Click();
        // Makes target rows 1 to 3 current in turn and drops source column c on each, so ORDERNO,
        // CUSTOMERID and AMOUNT map in column order.
        for (int c = 1; c <= 3; ++c) {
            F.gFieldsList->setCurrentIndex(F.FieldsList->index(c - 1, fcField));
            F.HandleDrop(0, c);
        }
        // A record without a customer is rejected before it reaches the table.
        F.SetIfNullClick(QStringLiteral("Reject"));
        // With this set, a rejected record is written to rejected.tab and appears on the rejected
        // page.
        F.FWriteRejected = true;
    }
    // Joins each row with | in key order. AMOUNT comes back as the database prints it, for example
    // 10.5 for the CSV's 10.50.
    QStringList ordersInDb() const
    {
        QStringList r;
        for (const QStringList &row : vxtest::QueryRows(Db.ConnectionString(),
                                                        QStringLiteral("select * from orders order by ORDERNO")))
            r << row.join(QLatin1Char('|'));
        return r;
    }
    // Writes a script with only a Datasource section and a filter. The recent-list test opens
    // these files and checks that the filter was read.
    QString scriptFile(const char *Name, const QString &Filter = QStringLiteral("[ORDERNO] > 0"))
    {
        return WriteFile(path(Name), ScriptFileBytes({"Datasource", "Filter=" + Filter}));
    }
    // The captions of the five recent-file actions, in menu order, with empty text for unused
    // slots.
    QStringList recent() const
    {
        QStringList r;
        for (QAction *a : {F.f1, F.f2, F.f3, F.f4, F.f5})
            r << a->text();
        return r;
    }
};

} // namespace

// ---------------------------------------------------------------- runs

TEST_F(EditorRun, AnImportFromTheEditorFillsTheTableTheLogAndTheRejectedPage)
{
    mapOrders();
    // The check passes, the dialog runs once, and record 2 is rejected for its empty customer
    // while records 1 and 3 land.
    F.ToolButton11Click();
    ASSERT_EQ(DialogRuns, 1);
    EXPECT_FALSE(LastPreview);
    EXPECT_TRUE(RunOk) << RunMsg.toStdString();
    EXPECT_EQ(ordersInDb(), QStringList({"1|ALFKI|10.5", "3|ANATR|30"}));

    // Switching to page 3 reads run.log into lvLog. Column 0 numbers the lines, column 1 holds the
    // type and column 3 the text.
    F.TB->setCurrentIndex(3);
    ASSERT_GT(F.lvLog->topLevelItemCount(), 3);
    EXPECT_EQ(F.lvLog->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(F.lvLog->topLevelItem(0)->text(1), QStringLiteral("Information"));
    EXPECT_EQ(F.lvLog->topLevelItem(0)->text(3), QStringLiteral("Starting..."));
    EXPECT_FALSE(F.lvLog->findItems(QStringLiteral("Transformation is finished"), Qt::MatchExactly, 3).isEmpty());

    // Page 4 shows the rejected file, which holds the record as it was read from the CSV.
    F.TB->setCurrentIndex(4);
    EXPECT_TRUE(PageTextOf(F.seRejected).contains(QLatin1String("2,,20"))) << PageTextOf(F.seRejected).toStdString();

    // Clearing the log and the rejected records leaves only the byte-order mark.
    F.tbClearLogClick();
    EXPECT_EQ(F.lvLog->topLevelItemCount(), 0);
    EXPECT_EQ(ReadFile(path("run.log")), QByteArray("\xEF\xBB\xBF"));
    // The page's own Clear All action empties both the editor and the file.
    F.seRejected->tbClearAll->trigger();
    EXPECT_TRUE(PageTextOf(F.seRejected).isEmpty());
    EXPECT_EQ(ReadFile(path("rejected.tab")), QByteArray("\xEF\xBB\xBF"));
}

TEST_F(EditorRun, APreviewWritesNothing)
{
    mapOrders();
    // The preview goes through the same dialog with Preview set. It neither inserts rows nor
    // creates the log file.
    F.tbDataPreviewClick();
    ASSERT_EQ(DialogRuns, 1);
    EXPECT_TRUE(LastPreview);
    EXPECT_TRUE(ordersInDb().isEmpty());
    EXPECT_FALSE(QFile::exists(path("run.log")));
}

// The progress and preview dialogs the editor opens by itself.
TEST_F(EditorRun, TheProgressAndPreviewDialogsRunTheEditorsSetUp)
{
    mapOrders();
    // Takes a default editor's RunEngineDialog, so the editor's own progress and preview dialogs
    // open. WhenModal handles each one as it appears.
    F.RunEngineDialog = TImpEdFrm().RunEngineDialog;
    int rows = -1;
    WhenModal([&](QWidget *M) {
        auto *d = qobject_cast<TDataPreviewFrm *>(M);
        ASSERT_NE(d, nullptr);
        // FormShow fills the preview grid, and its row count is read before the dialog is
        // dismissed with reject.
        d->FormShow();
        rows = d->Rows->rowCount();
        d->reject();
    });
    F.tbDataPreviewClick();
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(ordersInDb().isEmpty());

    bool succeeded = false;
    WhenModal([&](QWidget *M) {
        auto *d = qobject_cast<TProgresFrm *>(M);
        ASSERT_NE(d, nullptr);
        // The timer handler is called directly, so the run takes place inside this handler.
        // Succeeded is read before Cancel closes the dialog.
        d->cbClosed->setChecked(false);
        d->Timer1Timer();
        succeeded = d->Succeeded();
        d->BtnCancel->click();
    });
    F.ToolButton11Click();
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(ordersInDb(), QStringList({"1|ALFKI|10.5", "3|ANATR|30"}));
    // The real progress dialog writes the rejected record too, just as the engine run in SetUp
    // does.
    EXPECT_TRUE(ReadFile(path("rejected.tab")).contains("2,,20"));
}

TEST_F(EditorRun, NothingMappedStopsBothRunsWithTheSameBox)
{
    // The target fields are listed but nothing is mapped, so both the import and the preview are
    // refused before any dialog opens.
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
    F.RefreshTargetFields();
    F.ToolButton11Click();
    F.tbDataPreviewClick();
    EXPECT_EQ(DialogRuns, 0);
    ASSERT_EQ(Prompts.Messages.size(), 2);
    for (const auto &m : Prompts.Messages) {
        EXPECT_EQ(m.Type, mtError);
        EXPECT_TRUE(m.Text.startsWith(QLatin1String("You have not mapped anything.\r\n")));
    }
    // A closed list runs nothing and says nothing.
    TImpEdFrm G;
    G.RunEngineDialog = F.RunEngineDialog;
    G.ToolButton11Click();
    EXPECT_FALSE(G.CheckScript(true));
    EXPECT_EQ(Prompts.Messages.size(), 2);
}

TEST_F(EditorRun, CheckScriptSaysWhatIsWrongOrThatAllIsWell)
{
    mapOrders();
    F.tbCheckScriptClick();
    ASSERT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Prompts.Messages[0].Type, mtInformation);
    EXPECT_EQ(Prompts.Messages[0].Text, QStringLiteral("No errors have been found"));
    // An update without a key makes the check fail. The import is then refused as well, leaving
    // DialogRuns at 0.
    F.FTargetRec.TransformationType = ttUPDATE;
    F.tbCheckScriptClick();
    ASSERT_EQ(Prompts.Messages.size(), 2);
    EXPECT_EQ(Prompts.Messages[1].Text, QStringLiteral("Please specify update key \r\n"));
    F.ToolButton11Click();
    EXPECT_EQ(DialogRuns, 0);
}

// Check Script says what a run would say of the configuration's names: a
// block for a column the table lacks is a warning, a configuration that
// leaves no column to write or names no target table cannot run.
TEST_F(EditorRun, CheckScriptNamesBlocksWithoutAColumnAndAMissingTargetTable)
{
    // Two bracketed source fields and a target without a TargetTable line. Each case adds its own
    // table line and blocks.
    const QString head = QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nSourceFile=%1\r\n\r\n"
                                        "SourceFields\r\n:[ORDERNO]=[1,1]\r\n:[CUSTOMERID]=[1,1]\r\n\r\n"
                                        "DataTarget\r\nDataTargetType=ODBC\r\nServer=%2\r\n")
                             .arg(WriteFile(path("orders.csv"), "1,ALFKI\r\n"), Db.ConnectionString());
    // The quoted, mixed-case name is not part of the warning in the first case, so it still
    // matches the CUSTOMERID column.
    const QString customer = Block(QStringLiteral("\"CustomerId\""), QStringLiteral("Mapped To"),
                                   QStringLiteral("[CUSTOMERID]"));
    const QString nope = Block(QStringLiteral("NOPE"), QStringLiteral("Mapped To"), QStringLiteral("[ORDERNO]"));
    const QString warning = QStringLiteral("Field block NOPE names no column of table orders; it is ignored");
    struct Case {
        QString Script;
        TMsgDlgType Type;
        QString Text;
    } cases[] = {
        {head + QStringLiteral("TargetTable=orders\r\n\r\n") + customer + nope, mtWarning,
         warning + QStringLiteral("\r\nNo errors have been found")},
        {head + QStringLiteral("TargetTable=orders\r\n\r\n") + nope, mtError,
         warning + QStringLiteral("\r\nNo field block maps a column of table orders: there is no column to write")},
        {head + QStringLiteral("\r\n") + customer, mtError, QStringLiteral("The configuration names no target table")},
    };
    // The target options dialog is refused. The third case names no table, and reading that script
    // opens the dialog.
    F.ParseConnection = true;
    F.EditTargetOptions = [](TImpEdFrm &, TTargetSettings &) { return false; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        F.LoadScriptText(c.Script);
        Prompts.Messages.clear();
        F.tbCheckScriptClick();
        ASSERT_FALSE(Prompts.Messages.isEmpty());
        EXPECT_EQ(Prompts.Messages.last().Type, c.Type);
        EXPECT_EQ(Prompts.Messages.last().Text, c.Text);
        F.ToolButton11Click();
        // Only the case that ends in a warning may start a run; an error stops it before the
        // dialog.
        EXPECT_EQ(DialogRuns, c.Type == mtWarning ? 1 : 0);
        // Reset so each case counts only its own run.
        DialogRuns = 0;
    }
}

// The warnings are about the configuration the user has now: after another
// table is picked, the blocks the editor wrote for the table before are not
// warned of (the field list never shows them, a saved configuration does
// not hold them); a block the configuration itself holds still is.
TEST_F(EditorRun, AnotherTableLeavesNoWarningsOfTheTableBefore)
{
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(Db.ConnectionString(),
                                {QStringLiteral("create table lines6 (ORDERNO integer, ITEMNO integer)")}, msg))
        << msg.toStdString();
    const QString text =
        QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nSourceFile=%1\r\n\r\nSourceFields\r\n"
                       ":[ORDERNO]=[1,1]\r\n:[CUSTOMERID]=[1,1]\r\n\r\nDataTarget\r\nDataTargetType=ODBC\r\n"
                       "Server=%2\r\nTargetTable=orders\r\n\r\n")
            .arg(WriteFile(path("orders.csv"), "1,ALFKI\r\n"), Db.ConnectionString()) +
        Block(QStringLiteral("ORDERNO"), QStringLiteral("Mapped To"), QStringLiteral("[ORDERNO]")) +
        Block(QStringLiteral("CUSTOMERID"), QStringLiteral("Mapped To"), QStringLiteral("[CUSTOMERID]"));
    // Picks a table through the target options: the handler replaces only the table name and
    // accepts.
    const auto pickTable = [this](const QString &Table) {
        F.EditTargetOptions = [Table](TImpEdFrm &, TTargetSettings &S) {
            S.TargetRec.TargetTable = Table.toUtf8();
            return true;
        };
        F.tbTargetPropertiesClick();
    };
    // Runs Check Script afresh and returns the last message, or an empty string if none was shown.
    const auto checked = [this] {
        Prompts.Messages.clear();
        F.tbCheckScriptClick();
        return Prompts.Messages.isEmpty() ? QString() : Prompts.Messages.last().Text;
    };
    F.ParseConnection = true;
    // Runs twice: once after GetScriptLines has written the script from the editor, once with the
    // text just as it was loaded. After the table switch, neither may warn of the orders blocks.
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "the editor wrote the script" : "as the configuration was read");
        F.LoadScriptText(text);
        ASSERT_EQ(checked(), QStringLiteral("No errors have been found"));
        if (written)
            F.GetScriptLines(); // as a run or a save does
        pickTable(QStringLiteral("lines6"));
        EXPECT_EQ(F.FieldsList->Row(0).MappedTo, QStringLiteral("[ORDERNO]")); // a column of both keeps its rule
        EXPECT_EQ(checked(), QStringLiteral("No errors have been found"));
        // The run against lines6 must succeed, with no field-block message in RunMsg.
        F.ToolButton11Click();
        EXPECT_TRUE(RunOk) << RunMsg.toStdString();
        EXPECT_FALSE(RunMsg.contains(QStringLiteral("Field block"))) << RunMsg.toStdString();
        // Back to the first table: its columns are listed with their rules again.
        pickTable(QStringLiteral("orders"));
        EXPECT_EQ(checked(), QStringLiteral("No errors have been found"));
    }
    // A block of the configuration's own for a column the table lacks.
    F.LoadScriptText(text + Block(QStringLiteral("NOPE"), QStringLiteral("Mapped To"), QStringLiteral("[ORDERNO]")));
    EXPECT_EQ(checked(), QStringLiteral("Field block NOPE names no column of table orders; it is ignored\r\n"
                                        "No errors have been found"));
}

// A hand-written fixed-width script names its source fields without
// brackets. The editor brackets them and the mappings follow, so the script
// runs as it did before the editor read it; a mapping to a name that is no
// source field is what the check reports, and the import does not start.
// A mapping to [CODE] names no field of a script whose field is CODE: it
// would name one once bracketed, so that script keeps its names.
TEST_F(EditorRun, HandWrittenSourceFieldNamesKeepTheirMappingsAndUnknownOnesAreReported)
{
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(Db.ConnectionString(),
                                {QStringLiteral("create table items (CODE varchar(10), QTY integer, NOTE varchar(10))")},
                                msg))
        << msg.toStdString();
    // Each field takes ten characters, matching the positions [1,10], [11,20] and [21,30] in
    // SourceFields.
    const QString file = WriteFile(path("items.txt"), "A1        5         first     \r\n"
                                                      "B2        7         second    \r\n");
    const QString head = QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=%1\r\n\r\n"
                                        "SourceFields\r\n:CODE=[1,10]\r\n:QTY=[11,20]\r\n:NOTE=[21,30]\r\n\r\n"
                                        "DataTarget\r\nDataTargetType=ODBC\r\nServer=%2\r\nTargetTable=items\r\n\r\n")
                             .arg(file, Db.ConnectionString());
    F.ParseConnection = true;
    // Mappings written CODE, qty and NOTE, without brackets and in any case, come out as [CODE],
    // [QTY] and [NOTE] in the written lines.
    F.LoadScriptText(head + Block(QStringLiteral("CODE"), QStringLiteral("Mapped To"), QStringLiteral("CODE")) +
                     Block(QStringLiteral("QTY"), QStringLiteral("Mapped To"), QStringLiteral("qty")) +
                     Block(QStringLiteral("NOTE"), QStringLiteral("Mapped To"), QStringLiteral("NOTE")));
    const QStringList lines = F.GetScriptLines();
    for (const char *line : {":[CODE]=[1,10]", "MappedTo=[CODE]", "MappedTo=[QTY]", "MappedTo=[NOTE]"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
    F.tbCheckScriptClick();
    ASSERT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Prompts.Messages[0].Text, QStringLiteral("No errors have been found"));
    F.ToolButton11Click();
    EXPECT_TRUE(RunOk) << RunMsg.toStdString();
    // trim removes the padding that the fixed-width fields carry into the VARCHAR columns.
    EXPECT_EQ(vxtest::QueryRows(Db.ConnectionString(),
                                QStringLiteral("select trim(CODE), QTY, trim(NOTE) from items order by CODE")),
              (QList<QStringList>{{"A1", "5", "first"}, {"B2", "7", "second"}}));

    // Here a mapping already uses [CODE], so the SourceFields line stays :CODE=[1,10] as written
    // and all three mappings fail the check.
    F.LoadScriptText(head + Block(QStringLiteral("CODE"), QStringLiteral("Mapped To"), QStringLiteral("[CODE]")) +
                     Block(QStringLiteral("QTY"), QStringLiteral("Mapped To"), QStringLiteral("[NOPE]")) +
                     Block(QStringLiteral("NOTE"), QStringLiteral("Mapped To"), QStringLiteral("[NOTE] ")));
    EXPECT_TRUE(F.GetScriptLines().contains(QStringLiteral(":CODE=[1,10]")));
    F.tbCheckScriptClick();
    ASSERT_EQ(Prompts.Messages.size(), 2);
    EXPECT_EQ(Prompts.Messages[1].Type, mtError);
    EXPECT_EQ(Prompts.Messages[1].Text,
              QStringLiteral("Target field: CODE is mapped to \"[CODE]\", which is not a source field\r\n"
                             "Target field: QTY is mapped to \"[NOPE]\", which is not a source field\r\n"
                             "Target field: NOTE is mapped to \"[NOTE] \", which is not a source field\r\n"));
    F.ToolButton11Click();
    // DialogRuns is still 1 from the first import, so the second click did not start another.
    EXPECT_EQ(DialogRuns, 1);
}

// A date column without a Format passes Check Script, and its ISO 8601
// values land. A key the reader does not know is named, with its line, by
// Check Script (which finds no error) and by the run.
TEST_F(EditorRun, DatesNeedNoFormatAndSkippedKeysAreSaid)
{
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(Db.ConnectionString(),
                                {QStringLiteral("create table events (ID integer, AT timestamp, DAY date)")}, msg))
        << msg.toStdString();
    // Timestamps in two ISO 8601 forms: one with a space, one with T and a fraction of a second.
    const QString file = WriteFile(path("events.csv"), "ID,AT,DAY\r\n1,2024-03-01 12:34:56,2024-03-01\r\n"
                                                       "2,2024-03-02T08:00:00.5,2024-03-02\r\n");
    const QStringList head = {"Datasource", "DataSourceType=TEXT", "Delimited=True", "Delimiter=,",
                              "HeaderLines=1", "Qoute=\"", "SourceFile=" + file, "", "SourceFields", ":ID=[1,10]",
                              ":AT=[11,20]", ":DAY=[21,30]", "", "DataTarget", "DataTargetType=ODBC",
                              "Server=" + Db.ConnectionString(), "TargetTable=events", ""};
    F.ParseConnection = true;
    F.LoadScriptText(head.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                     Block(QStringLiteral("ID"), QStringLiteral("Mapped To"), QStringLiteral("ID")) +
                     Block(QStringLiteral("AT"), QStringLiteral("Mapped To"), QStringLiteral("AT")) +
                     Block(QStringLiteral("DAY"), QStringLiteral("Mapped To"), QStringLiteral("DAY")));
    const QString warning = QStringLiteral("Configuration script line 6: unknown key Qoute, ignored");
    F.tbCheckScriptClick();
    ASSERT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Prompts.Messages[0].Type, mtWarning);
    EXPECT_EQ(Prompts.Messages[0].Text, warning + QStringLiteral("\r\nNo errors have been found"));

    F.ToolButton11Click();
    ASSERT_EQ(DialogRuns, 1);
    EXPECT_TRUE(RunOk) << RunMsg.toStdString();
    // The run succeeds and its message is exactly the warning; the log file holds it under the
    // Warning type.
    EXPECT_EQ(RunMsg, warning);
    // Record 2's stored AT value does not carry the .5 fraction from the file.
    EXPECT_EQ(vxtest::QueryRows(Db.ConnectionString(), QStringLiteral("select ID, AT, DAY from events order by ID")),
              (QList<QStringList>{{"1", "2024-03-01 12:34:56", "2024-03-01"},
                                  {"2", "2024-03-02 08:00:00", "2024-03-02"}}));
    const QByteArray log = ReadFile(path("run.log"));
    EXPECT_TRUE(log.contains("Warning\t") && log.contains(warning.toUtf8())) << log.toStdString();
}

// A database source names its fields after its columns when the editor
// reads it. A hand-written script that named them otherwise (C and Q for
// the columns CODE and QTY) has its mappings, calculation and filter follow
// those names, so the editor writes the rows the engine writes from the
// script itself.
TEST_F(EditorRun, ADatabaseSourceNamesItsFieldsAndTheScriptFollows)
{
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(Db.ConnectionString(),
                                {QStringLiteral("create table src (CODE varchar(10), QTY integer)"),
                                 QStringLiteral("insert into src values ('A1', 1), ('A2', 2), ('A3', 3)"),
                                 QStringLiteral("create table items (CODE varchar(10), QTY integer, NOTE varchar(10))")},
                                msg))
        << msg.toStdString();
    // The script names its source fields C and Q while the select returns CODE and QTY. It maps
    // QTY to lower-case q, calculates NOTE as "C", and filters on Q.
    const QString script =
        QStringLiteral("Datasource\r\nDataSourceType=ODBC\r\nOdbcDsnName=%1\r\nSourceIsTable=False\r\n"
                       "SelectStatement=select CODE, QTY from src\r\nFilter=Q > 1\r\n\r\n"
                       "SourceFields\r\n:C=[1,10]\r\n:Q=[11,20]\r\n\r\n"
                       "DataTarget\r\nDataTargetType=ODBC\r\nServer=%1\r\nTargetTable=items\r\n\r\n")
            .arg(Db.ConnectionString()) +
        Block(QStringLiteral("CODE"), QStringLiteral("Mapped To"), QStringLiteral("C")) +
        Block(QStringLiteral("QTY"), QStringLiteral("Mapped To"), QStringLiteral("q")) +
        Block(QStringLiteral("NOTE"), QStringLiteral("Calculated")).replace(QStringLiteral("Calculated=\r\n"),
                                                                            QStringLiteral("Calculated=\"C\"\r\n"));
    // Reads the target rows and then empties the table, so the editor's run can be compared
    // against the same text as the engine's.
    const auto items = [&] {
        QStringList r;
        for (const QStringList &row : vxtest::QueryRows(
                 Db.ConnectionString(), QStringLiteral("select CODE, QTY, NOTE from items order by CODE")))
            r << row.join(u'|');
        vxtest::ExecSql(Db.ConnectionString(), {QStringLiteral("delete from items")}, msg);
        return r.join(u' ').toStdString();
    };

    // The engine alone, given the same script, sets the expected rows. Only Q > 1 passes, which
    // leaves A2 and A3, each with NOTE equal to CODE.
    tQELImporter alone;
    alone.ReaderConnection.SourceType = dsODBC;
    alone.ReaderConnection.ServerName = WideToAnsi(Db.ConnectionString());
    alone.SetTargetType(dtODBC);
    alone.SetDataTarget(Target(Db.ConnectionString(), QStringLiteral("items")));
    alone.Script = script.split(QStringLiteral("\r\n"));
    alone.LoadScript(alone.Script);
    ASSERT_TRUE(alone.RunImport(msg)) << msg.toStdString();
    ASSERT_EQ(items(), "A2|2|A2 A3|3|A3");

    F.ParseConnection = true;
    F.LoadScriptText(script);
    // The positions of a database source's fields are its grid's.
    const QString text = F.GetScriptLines().join(u'\n');
    for (const char *line : {"\n:[CODE]=[", "\n:[QTY]=[", "\nFilter=[QTY] > 1\n", "\nMappedTo=[CODE]\n",
                             "\nMappedTo=[QTY]\n", "\nCalculated=\"[CODE]\"\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    F.tbCheckScriptClick();
    ASSERT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Prompts.Messages[0].Text, QStringLiteral("No errors have been found"));
    F.ToolButton11Click();
    EXPECT_TRUE(RunOk) << RunMsg.toStdString();
    EXPECT_EQ(items(), "A2|2|A2 A3|3|A3");
}

// ---------------------------------------------------------------- option dialogs

TEST_F(EditorRun, TargetOptionsTakeTheListAfterTypeAndTableAndTheRestAfterIt)
{
    // With the missing table, listing throws EQelError. The type, commit flag and batch size are
    // already applied by then; the separator and KeepNulls are not.
    F.FSqlSeparator = QStringLiteral("GO");
    F.EditTargetOptions = [&](TImpEdFrm &, TTargetSettings &S) {
        EXPECT_EQ(S.SqlSeparator, QStringLiteral("GO"));
        S.TargetType = dtODBC;
        S.TargetRec = Target(Db.ConnectionString(), QStringLiteral("missing"));
        S.CommitData = true;
        S.BatchSize = 50;
        S.SqlSeparator = QStringLiteral("/");
        S.KeepNulls = true;
        return true;
    };
    EXPECT_THROW(F.tbTargetPropertiesClick(), EQelError);
    EXPECT_EQ(F.FTargetType, dtODBC);
    EXPECT_TRUE(F.FCommitData);
    EXPECT_EQ(F.FBatchSize, 50);
    EXPECT_EQ(F.FSqlSeparator, QStringLiteral("GO")); // the table could not be listed: the rest stays
    EXPECT_FALSE(F.FKeepNulls);

    F.EditTargetOptions = [&](TImpEdFrm &, TTargetSettings &S) {
        S.TargetRec = Target(Db.ConnectionString(), QStringLiteral("orders"));
        S.SqlSeparator = QStringLiteral("/");
        S.KeepNulls = true;
        S.RejectedDelimiter = QStringLiteral("TAB");
        return true;
    };
    F.tbTargetPropertiesClick();
    EXPECT_EQ(F.FieldsList->Count(), 3);
    EXPECT_EQ(F.FSqlSeparator, QStringLiteral("/"));
    // The separator also reaches the writer connection, as bytes.
    EXPECT_EQ(F.FWriterConnection.SqlSeparator, QByteArray("/"));
    EXPECT_TRUE(F.FKeepNulls);
    // The first tab's caption names the table just picked.
    EXPECT_EQ(F.TB->tabText(0), QStringLiteral("Target Table: orders"));

    F.EditTargetOptions = [](TImpEdFrm &, TTargetSettings &S) {
        S.SqlSeparator = QStringLiteral("changed");
        return false; // Cancel
    };
    F.tbTargetPropertiesClick();
    EXPECT_EQ(F.FSqlSeparator, QStringLiteral("/"));
}

TEST_F(EditorRun, SourceOptionsReplaceTheSourceAndReadItAgain)
{
    const QString csv = WriteFile(path("s.csv"), "A;B\r\n1;2\r\n");
    // The dialog receives the connection already completed with a space delimiter, and replaces it
    // with a semicolon-delimited text source.
    F.EditSourceOptions = [&](TImpEdFrm &, TReaderConnection &R) {
        EXPECT_EQ(R.Delimiter, QByteArray(" ")); // handed out completed
        R = TextSource(csv, true, ";");
        return true;
    };
    F.tbSourcePropertiesClick();
    EXPECT_EQ(F.FSourceConnection.SourceFile, WideToAnsi(csv));
    // Accepting reads the source again. With no header lines, both lines of s.csv become preview
    // rows.
    EXPECT_TRUE(F.FGridReady);
    EXPECT_EQ(F.FPreviewRows.size(), 2u);
}

// The real dialogs open from the editor's buttons and come back with OK.
TEST_F(EditorRun, TheRealOptionDialogsComeBackWithTheirSettings)
{
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
    F.FBatchSize = 77;
    // Every dialog that opens is accepted unchanged with its OK button.
    WhenModal([](QWidget *M) { M->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click(); });
    F.tbTargetProperties->trigger();
    EXPECT_EQ(F.FieldsList->Count(), 3);
    // OK keeps the batch size set beforehand, and the rejected delimiter comes back as TAB.
    EXPECT_EQ(F.FBatchSize, 77);
    EXPECT_EQ(F.FRejectedDelimiter, QStringLiteral("TAB"));

    const QString csv = WriteFile(path("r.csv"), "1,2\r\n");
    F.SetSourceConnection(TextSource(csv));
    WhenModal([](QWidget *M) {
        EXPECT_EQ(M->windowTitle(), QStringLiteral("Data Source Options"));
        M->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    });
    F.tbSourceProperties->trigger();
    EXPECT_EQ(F.FSourceConnection.SourceType, dsText);
    EXPECT_TRUE(F.FGridReady);
}

// ---------------------------------------------------------------- scripts and files

TEST_F(EditorRun, AScriptIsReadIntoTheEditorAndItsFieldsListed)
{
    F.ParseConnection = true;
    const QString csv = WriteFile(path("p.csv"), "1,ALFKI,3\r\n");
    // A full script: a text source with a filter, three source fields, an ODBC target with a
    // lower-case separator, one field block, and Sql before and after sections.
    const QString script = QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=True\r\nDelimiter=,\r\n"
                                          "SourceFile=%1\r\nFilter=[AMOUNT] > 1\r\n\r\nSourceFields\r\n"
                                          ":[A]=[1,8]\r\n:[B]=[9,16]\r\n:[C]=[17,24]\r\n\r\nDataTarget\r\n"
                                          "DataTargetType=ODBC\r\nServer=%2\r\nTargetTable=orders\r\nSQL_SEPARATOR=go\r\n\r\n")
                               .arg(csv, Db.ConnectionString()) +
                           Block(QStringLiteral("CUSTOMERID"), QStringLiteral("Mapped To"), QStringLiteral("[B]")) +
                           QStringLiteral("\r\nSqlBefore\r\ndelete from orders\r\nSqlAfter\r\nselect 1\r\n");
    F.LoadScriptText(script);
    EXPECT_EQ(F.FTargetType, dtODBC);
    EXPECT_EQ(F.FieldsList->Count(), 3);
    EXPECT_EQ(FieldRow(F, QStringLiteral("CUSTOMERID")).MappedTo, QStringLiteral("[B]"));
    // Band 0, column 1 shows the target that [B] is mapped to, followed by a space.
    EXPECT_EQ(F.gDataModel->Band(0, 1), QStringLiteral("CUSTOMERID "));
    EXPECT_EQ(F.FFilter, QStringLiteral("[AMOUNT] > 1"));
    // The separator "go" from the script is stored upper-cased.
    EXPECT_EQ(F.FSqlSeparator, QStringLiteral("GO"));
    EXPECT_EQ(F.SqlBeforeText(), QStringLiteral("delete from orders"));
    EXPECT_EQ(F.SqlAfterText(), QStringLiteral("select 1"));
    EXPECT_EQ(F.FPreviewRows.size(), 1u);
    // The script sets no rejected delimiter, and TAB is what the editor holds after reading it.
    EXPECT_EQ(F.FRejectedDelimiter, QStringLiteral("TAB"));

    // A script that cannot be read changes nothing.
    EXPECT_THROW(F.LoadScriptText(QStringLiteral("Datasource\r\nSourceFile=x\r\nBlocks=many\r\n")), EQelError);
    EXPECT_EQ(F.FFilter, QStringLiteral("[AMOUNT] > 1"));
    EXPECT_EQ(F.FieldsList->Count(), 3);
    EXPECT_EQ(AnsiToWide(F.FSourceConnection.SourceFile), csv);

    // A target type without a table opens the target options; a table that
    // cannot be listed is said and reading goes on.
    int asked = 0;
    // The handler counts each time the dialog would open and cancels it.
    F.EditTargetOptions = [&](TImpEdFrm &, TTargetSettings &) { return ++asked, false; };
    F.LoadScriptText(QStringLiteral("DataTarget\r\nDataTargetType=ODBC\r\n"));
    EXPECT_EQ(asked, 1);
    F.LoadScriptText(QStringLiteral("DataTarget\r\nDataTargetType=ODBC\r\nServer=%1\r\nTargetTable=nothere\r\n")
                         .arg(Db.ConnectionString()));
    ASSERT_FALSE(Prompts.Messages.isEmpty());
    EXPECT_EQ(Prompts.Messages.last().Text,
              QLatin1String("Failed to get list of fields:\r\nThe target table nothere does not exist"));
}

TEST_F(EditorRun, TextTypedOnTheTemplatePageTakesEffectWhenThePageIsLeft)
{
    mapOrders();
    // Page 2 is the Template page. Its text is the script as the editor writes it, including an
    // empty Filter line.
    F.TB->setCurrentIndex(2);
    QString text = PageTextOf(F.seScript);
    ASSERT_TRUE(text.contains(QLatin1String("\r\nFilter=\r\n")));
    text.replace(QLatin1String("\r\nFilter=\r\n"), QLatin1String("\r\nFilter=[AMOUNT] > 15\r\n"));
    F.seScript->smEditor->setText(text);
    // Leaving the page reads the typed text back: the filter changes and the mappings stay.
    F.TB->setCurrentIndex(0);
    EXPECT_EQ(F.FFilter, QStringLiteral("[AMOUNT] > 15"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("AMOUNT")).MappedTo, QStringLiteral("[AMOUNT]"));

    // Saving from the page takes what was typed there.
    F.TB->setCurrentIndex(2);
    F.seScript->smEditor->setText(PageTextOf(F.seScript).replace(QLatin1String("Filter=[AMOUNT] > 15"),
                                                                 QLatin1String("Filter=[AMOUNT] > 20")));
    // No file has been saved yet, so Save asks for a name and takes the queued answer.
    Prompts.Answers = {path("typed.trm")};
    F.tbSaveClick();
    EXPECT_TRUE(ReadFile(path("typed.trm")).contains("\r\nFilter=[AMOUNT] > 20\r\n"));
    EXPECT_EQ(F.FFilter, QStringLiteral("[AMOUNT] > 20"));

    // A text that cannot be read keeps the page and the text.
    F.TB->setCurrentIndex(2);
    // HeaderLines=x cannot be read, so leaving the page must fail.
    F.seScript->smEditor->setText(QStringLiteral("Datasource\r\nHeaderLines=x\r\n"));
    F.TB->setCurrentIndex(0);
    // The editor stays on the Template page with the typed text, and the message quotes the line
    // that failed.
    EXPECT_EQ(F.TB->currentIndex(), 2);
    EXPECT_EQ(F.seScript->smEditor->text(), QStringLiteral("Datasource\r\nHeaderLines=x\r\n"));
    EXPECT_EQ(F.FFilter, QStringLiteral("[AMOUNT] > 20"));
    ASSERT_FALSE(Prompts.Messages.isEmpty());
    EXPECT_TRUE(Prompts.Messages.last().Text.contains(QLatin1String("HeaderLines=x")));
}

// The Template page never shows a password; runs and files still have it.
TEST_F(EditorRun, TheTemplatePageMasksPasswords)
{
    mapOrders();
    TReaderConnection c = F.GetSourceConnection();
    c.Password = "s3cret";
    F.SetSourceConnection(c);
    F.TB->setCurrentIndex(2);
    EXPECT_FALSE(PageTextOf(F.seScript).contains(QLatin1String("s3cret")));
    // The password line is shown with a fixed mask in place of the password.
    EXPECT_TRUE(PageTextOf(F.seScript).contains(QLatin1String("\r\nPassword=********\r\n")));
    F.TB->setCurrentIndex(0);
    // Leaving the page does not replace the real password with the mask.
    EXPECT_EQ(F.GetSourceConnection().Password, QByteArray("s3cret"));
    EXPECT_TRUE(F.GetScriptLines().contains(QStringLiteral("Password=s3cret")));

    F.TB->setCurrentIndex(2);
    F.ToolButton11Click(); // the run reads the page
    EXPECT_TRUE(RunOk) << RunMsg.toStdString();
    // After the run the page still shows only the mask.
    EXPECT_FALSE(PageTextOf(F.seScript).contains(QLatin1String("s3cret")));

    Prompts.Answers = {path("secret.trm")};
    F.tbSaveAsClick();
    EXPECT_TRUE(ReadFile(path("secret.trm")).contains("\r\nPassword=s3cret\r\n"));
    // Reopening the saved file shows the password masked on the page while the connection keeps
    // it.
    F.OpenScriptFile(path("secret.trm"));
    EXPECT_FALSE(PageTextOf(F.seScript).contains(QLatin1String("s3cret")));
    EXPECT_EQ(F.GetSourceConnection().Password, QByteArray("s3cret"));

    // The page's own Save As writes the password, never the mask; its own
    // Open shows a file's password masked.
    F.TB->setCurrentIndex(2);
    Prompts.Answers = {path("page.trm")};
    // The page's own Save As writes through the same prompt answers.
    F.seScript->tbSaveAs->trigger();
    EXPECT_TRUE(ReadFile(path("page.trm")).contains("\r\nPassword=s3cret\r\n"));
    EXPECT_FALSE(ReadFile(path("page.trm")).contains("********"));
    F.seScript->smEditor->clear();
    Prompts.Answers = {path("page.trm")};
    F.seScript->tbOpen->trigger();
    EXPECT_FALSE(PageTextOf(F.seScript).contains(QLatin1String("s3cret")));
    EXPECT_TRUE(PageTextOf(F.seScript).contains(QLatin1String("\r\nPassword=********\r\n")));
    F.TB->setCurrentIndex(0);
    EXPECT_EQ(F.GetSourceConnection().Password, QByteArray("s3cret"));
}

TEST_F(EditorRun, SaveAsWritesTheScriptForItsOwnerAlone)
{
    mapOrders();
    Prompts.Answers = {path("a.trm")};
    F.tbSaveAsClick();
    // The file prompt's filter ends with the all-files entry and the script-file entry.
    EXPECT_TRUE(Prompts.Asked.last().endsWith(QLatin1String("|All Files [*.*]|*.*|Tarmo Scripts  [*.trm]|*.trm")));
    const QByteArray bytes = ReadFile(path("a.trm"));
    // The file starts with the byte-order mark, then the Datasource section in CR LF lines.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Datasource\r\n\r\nDataSourceType=TEXT\r\n"));
    EXPECT_TRUE(bytes.endsWith("SqlAfter\r\n\r\n"));
    EXPECT_EQ(QFile::permissions(path("a.trm")) & 0x0077, 0); // no group or other rights
    EXPECT_EQ(F.FScriptFileName, path("a.trm"));
    EXPECT_EQ(recent().first(), path("a.trm"));

    // Save writes the current file again, without asking.
    F.FFilter = QStringLiteral("[ORDERNO] > 1");
    F.tbSaveClick();
    EXPECT_TRUE(ReadFile(path("a.trm")).contains("\r\nFilter=[ORDERNO] > 1\r\n"));
    EXPECT_EQ(Prompts.Asked.size(), 1);

    // A file that cannot be written changes neither the file name nor the list.
    Prompts.Answers = {path("no/such/folder/b.trm")};
    // The folder does not exist, so writing throws.
    EXPECT_THROW(F.tbSaveAsClick(), EQelError);
    EXPECT_EQ(F.FScriptFileName, path("a.trm"));
    // Slot 2 is still empty: the failed name was not added.
    EXPECT_EQ(recent().at(1), QString());
}

TEST_F(EditorRun, TheRecentListFillsThenShiftsAndSurvivesTheEditor)
{
    QStringList files;
    // Six files; the last name holds an ampersand.
    for (const char *n : {"1.trm", "2.trm", "3.trm", "4.trm", "5.trm", "6&x.trm"})
        files << scriptFile(n);
    Prompts.Answers = files.mid(0, 3);
    for (int i = 0; i < 3; ++i)
        F.tbOpenClick();
    // While the list has empty slots, each new file takes the next slot in order.
    EXPECT_EQ(recent(), QStringList({files[0], files[1], files[2], "", ""}));
    EXPECT_EQ(F.FFilter, QStringLiteral("[ORDERNO] > 0"));
    Prompts.Answers = {files[1]}; // already listed: the order stays
    F.tbOpenClick();
    EXPECT_EQ(recent(), QStringList({files[0], files[1], files[2], "", ""}));
    Prompts.Answers = {files[3], files[4], files[5]};
    for (int i = 0; i < 3; ++i)
        F.tbOpenClick();
    QString shown = files[5];
    // Menu captions double an ampersand so that it is shown rather than marking a shortcut key.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    // Once the five slots are full, a new file goes to the top and the last is dropped. After
    // files 3 and 4 filled the list, files[5] pushed files[4] out, giving 5, 0, 1, 2, 3.
    EXPECT_EQ(recent(), QStringList({shown, files[0], files[1], files[2], files[3]}));
    EXPECT_EQ(F.FScriptFileName, files[5]);

    // A file that cannot be read changes neither the current file nor the list.
    const QString bad = WriteFile(path("bad.trm"), "Datasource\r\nBlocks=many\r\n");
    // Blocks=many cannot be read, so opening throws before anything changes.
    Prompts.Answers = {bad};
    EXPECT_THROW(F.tbOpenClick(), EQelError);
    EXPECT_EQ(F.FScriptFileName, files[5]);
    EXPECT_EQ(recent().at(1), files[0]);

    // Another editor of the same name shows the list when its menu opens, and opens its entries.
    TImpEdFrm G;
    // Emitting aboutToShow makes G read the stored list, so both editors show the same five
    // captions.
    emit G.pmOpen->aboutToShow();
    EXPECT_EQ(recent(), [&] {
        QStringList r;
        for (QAction *a : {G.f1, G.f2, G.f3, G.f4, G.f5})
            r << a->text();
        return r;
    }());
    // The list is stored under the form's name, one caption per action, so f2 holds files[0].
    EXPECT_EQ(TFormStorage(QStringLiteral("ImpEdFrm\\")).ReadString(QStringLiteral("f2.Caption")), files[0]);
    // G opens the first entry; the caption doubles the ampersand, but the opened file name is
    // files[5] as written.
    G.f1Click(0);
    EXPECT_EQ(G.FScriptFileName, files[5]);

    // Save As to a listed name reads the file back instead of listing it again.
    Prompts.Answers = {files[1]};
    F.FFilter = QStringLiteral("[X] = 1");
    F.tbSaveAsClick();
    // The name keeps its place, at position 2.
    EXPECT_EQ(recent().at(2), files[1]);
    // The filter set before saving survives the read-back, so the written file held it.
    EXPECT_EQ(F.FFilter, QStringLiteral("[X] = 1"));
}

TEST_F(EditorRun, ClearLogEndsAReadInProgress)
{
    QByteArray log = "\xEF\xBB\xBF";
    // Enough lines for the read to let events in several times, at every 20th line.
    for (int i = 0; i < 200; ++i)
        log += "Information\t01/01/2024 10:00:00\tline " + QByteArray::number(i) + "\r\n";
    WriteFile(path("run.log"), log);
    F.TB->setCurrentIndex(3);
    EXPECT_EQ(F.lvLog->topLevelItemCount(), 200);
    // The read lets events in every 20 lines; a Clear Log among them ends it.
    QTimer::singleShot(0, &F, [this] { F.tbClearLogClick(); });
    F.tsLogFileShow();
    // The queued Clear Log runs during the read, so fewer than 200 items remain and the file is
    // back to its mark alone.
    EXPECT_LT(F.lvLog->topLevelItemCount(), 200);
    EXPECT_EQ(ReadFile(path("run.log")), QByteArray("\xEF\xBB\xBF"));
}

// ---------------------------------------------------------------- printing and theme

TEST_F(EditorRun, TheLogPrintsWithTheProgramsHeaderAndFooter)
{
    WriteFile(path("run.log"), "\xEF\xBB\xBFInformation\t01/01/2024 10:00:00\tStarting...\r\n");
    // The print prompt's answer is a PDF file name, and the test expects a file with content
    // there.
    Prompts.Answers = {path("log.pdf")};
    F.tbPrintLogClick();
    EXPECT_GT(QFileInfo(path("log.pdf")).size(), 0);
    // The log print gets a four-item header, starting with its title, and a two-item footer, and
    // it is titled with the log's path.
    ASSERT_EQ(F.SynEditPrint.Header.Items.size(), 4);
    EXPECT_EQ(F.SynEditPrint.Header.Items[0].Text, QStringLiteral("Log File"));
    EXPECT_EQ(F.SynEditPrint.Title, path("run.log"));
    EXPECT_EQ(F.SynEditPrint.Footer.Items.size(), 2);

    Prompts.Answers = {path("rejected.pdf")};
    F.SetRejectedFile(path("rejected.tab"));
    // The rejected page prints through its own action, with its own title and the rejected file's
    // path.
    F.seRejected->tbPrint->trigger();
    EXPECT_EQ(F.seRejected->PrintTitle, QStringLiteral("Rejected Records File"));
    EXPECT_EQ(F.seRejected->SynEditPrint.Title, path("rejected.tab"));
    EXPECT_EQ(F.seSqlBefore->PrintTitle, QStringLiteral("Sql Before"));
}

TEST_F(EditorRun, TheThemeReachesTheStyleAndThePrints)
{
    // One theme number reaches the style manager, the print objects of the editor and its pages,
    // and the splitter's colour.
    F.SetTheme(2);
    EXPECT_EQ(F.GetTheme(), 2);
    EXPECT_EQ(F.JvNavPaneStyleManager.Theme(), 2);
    EXPECT_EQ(F.SynEditPrint.Tag, 2);
    EXPECT_EQ(F.seScript->SynEditPrint.Tag, 2);
    EXPECT_EQ(F.sp->palette().color(QPalette::Window), dmTools().SM.StartingButtonColor());
}

TEST_F(EditorRun, SaveToTheRepositoryHandsTheScriptToItsHandler)
{
    F.tbSaveToDBClick(); // no handler: nothing
    QStringList got;
    // The handler receives the script lines, which carry the current filter.
    F.onSaveToDb = [&](QStringList &Lines) { got = Lines; };
    F.FFilter = QStringLiteral("[A] = 2");
    F.tbSaveToDBClick();
    EXPECT_TRUE(got.contains(QStringLiteral("Filter=[A] = 2")));
}
