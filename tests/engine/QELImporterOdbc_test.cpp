// The engine end to end: text files into SQLite and PostgreSQL tables
// through the ODBC writer.

#include "EngineTestSupport.h"
#include "ODBCImporterDMUn.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QStringList readLines(const QString &FileName)
{
    QString text = QString::fromUtf8(ReadFile(FileName));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList joinedRows(const QString &Conn, const QString &Sql)
{
    QStringList rows;
    for (const QStringList &row : QueryRows(Conn, Sql))
        rows << row.join(QLatin1Char('|'));
    return rows;
}

void exec(const QString &Conn, const QStringList &Sql)
{
    QString msg;
    ASSERT_TRUE(ExecSql(Conn, Sql, msg)) << msg.toStdString();
}

// processed = inserted + updated + deleted + rejected + filtered
void expectCountersAddUp(const tQELImporter &E)
{
    EXPECT_EQ(E.Processed, E.Inserted + E.Updated + E.Deleted + E.Rejected + E.Filtered);
}

const char *const kOrdersTable =
    " (CUSTOMERID varchar(10), ORDERNO integer primary key, ORDERDATE date, AMOUNT numeric(10,2))";

} // namespace

// The sample configuration as the demo hands it over: Orders.csv next to
// it, the data source ODBC_FOXPRO_TARMOX on a SQLite file.
TEST(SampleImport, SampleConfigurationLoadsOrdersIntoSqlite)
{
    TInvariantSettings fixed(FixedEngineClock);
    const QString db = QString::fromLocal8Bit(qgetenv("VX_ODBC_SAMPLE_DB"));
    ASSERT_FALSE(db.isEmpty()) << "the test ODBC configuration names no sample database";
    const QString conn = QStringLiteral("DRIVER={SQLite3};Database=") + db + QLatin1Char(';');
    exec(conn, {QStringLiteral("drop table if exists Orders"), QStringLiteral("create table Orders") + kOrdersTable});

    QTemporaryDir out;
    const QString samples = SourceDir() + QStringLiteral("/samples");
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(samples));

    tQELImporter E;
    E.SetLogFileName(out.filePath(QStringLiteral("Orders.log")));
    E.LoggingEnabled = true;
    E.RejectedFileName = out.filePath(QStringLiteral("Orders.bad"));
    E.WriteRejected = true;
    E.ReaderConnection.SourceType = dsText;
    E.SetTargetType(dtODBC);
    TDataTargetRec target;
    target.Server = "ODBC_FOXPRO_TARMOX";
    E.SetDataTarget(target);
    E.Script = QString::fromUtf8(ReadFile(samples + QStringLiteral("/Orders.trm"))).split(QLatin1Char('\n'));
    E.LoadScript(E.Script);
    ASSERT_TRUE(E.ScriptParsed);
    QString msg;
    const bool ok = E.RunImport(msg);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(ok) << msg.toStdString();

    const QStringList rows = joinedRows(conn, QStringLiteral("select * from Orders order by ORDERNO"));
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows.first(), QStringLiteral("ALFKI|10248|11/03/2024|1980.17"));
    EXPECT_EQ(rows.last(), QStringLiteral("BOTTM|10287|08/07/2024|1960.84"));
    EXPECT_EQ(E.Inserted, 40);
    EXPECT_EQ(E.Rejected, 0);
    expectCountersAddUp(E);
    EXPECT_FALSE(QFile::exists(E.RejectedFileName)); // nothing rejected, no file

    QStringList log = ReadLog(E.LogFileName);
    const QStringList expected = {
        "Information|Starting...",
        "Information|Target Table: Orders",
        "Information|Trasnformation Type:  ADD Records",
        "Information|Found: 1 File(s) to read",
        "Information|Path: ",
        "Information|Mask: Orders.csv",
        "Information|Source File: Orders.csv",
        "Information|Read 40 Line(s)",
        "Information|Processed : 40 Record(s)",
        "Information|Records per second : 1",
        "Information|Rejected : 0 Record(s)",
        "Information|Inserted : 40 Record(s)",
        "Information|Updated : 0 Record(s)",
        "Information|Deleted : 0 Record(s)",
        "Information|Filtered : 0 Record(s)",
        "Information|Time Taken : 00:00:00",
        "Information|Transformation is finished",
    };
    EXPECT_EQ(log, expected);
}

namespace {
// An import into a SQL Server target: the stand-in bulk-copy library puts
// the rows into a SQLite file.
class SqlServerImport : public ::testing::Test {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    TFakeBcp Bcp;
    TSqliteDb Db;
    QTemporaryDir Dir;
    ScriptSpec Layout;
    tQELImporter E;

    // Table orders with the columns CUSTOMERID (the given type) and ORDERNO;
    // Lines the source file.
    void Make(const char *CustomerIdType, const QByteArray &Lines)
    {
        ASSERT_TRUE(Bcp.Loaded());
        exec(Db.ConnectionString(), {QStringLiteral("create table orders (CUSTOMERID %1, ORDERNO integer)")
                                         .arg(QLatin1String(CustomerIdType))});
        Layout.SourceFile = Dir.filePath(QStringLiteral("in.csv"));
        Layout.Table = QStringLiteral("orders");
        Layout.SourceFields = {"CUSTOMERID", "ORDERNO"};
        for (const QString &f : Layout.SourceFields)
            Layout.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
        WriteFile(Layout.SourceFile, Lines);
        E.SetLogFileName(Dir.filePath(QStringLiteral("run.log")));
        E.LoggingEnabled = true;
        E.ReaderConnection.SourceType = dsText;
        E.SetTargetType(dtSqlServer);
        TDataTargetRec target;
        target.Server = "localhost";
        target.Database = WideToAnsi(Db.Path());
        E.SetDataTarget(target);
        E.Script = BuildScript(Layout);
        E.LoadScript(E.Script);
    }
};
} // namespace

// New records go through the bulk copy, which is handed the loader log next
// to the log.
TEST_F(SqlServerImport, NewRecordsGoThroughTheBulkCopyWithTheLoaderLog)
{
    Make("varchar(10)", "ALFKI,1\nANATR,2\n");
    QString msg;
    ASSERT_TRUE(E.RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(E.Inserted, 2);
    EXPECT_EQ(joinedRows(Db.ConnectionString(), QStringLiteral("select * from orders order by ORDERNO")),
              QStringList({"ALFKI|1", "ANATR|2"}));
    EXPECT_TRUE(Bcp.Log().contains(Dir.filePath(QStringLiteral("runLD.log")))) << Bcp.Log().toStdString();
    EXPECT_TRUE(ReadLog(E.LogFileName).contains(QStringLiteral("Information|Target Table: [") + Db.Path() +
                                                QStringLiteral("]..[orders]")));
}

// The server saves one row fewer than a batch held and cannot say which: the
// log names the records the batch was sent from, and none of them is
// counted inserted beyond what was saved.
TEST_F(SqlServerImport, RowsABatchDidNotSaveAreNamedAndNotCountedInserted)
{
    // Record 2 is refused before it is sent; records 1, 3 and 4 make the
    // first batch, record 5 the completion's.
    Layout.ExtraSource = {QStringLiteral("WriteRejected=True")};
    Make("varchar(5)", "ALFKI,1\nTOO LONG,2\nANATR,3\nBONAP,4\nCACTU,5\n");
    E.RejectedFileName = Dir.filePath(QStringLiteral("rejected.csv"));
    E.BatchSize = 3;
    Bcp.Unsaved(1);
    QString msg;
    EXPECT_FALSE(E.RunImport(msg));
    const QString lost = QStringLiteral("1 of the 3 rows sent from records 1 to 4 were not saved by the server; "
                                        "see the loader log");
    EXPECT_EQ(msg, lost);
    EXPECT_EQ(E.Processed, 5);
    EXPECT_EQ(E.Inserted, 3);
    EXPECT_EQ(E.Rejected, 2);
    const QStringList errors = ReadLog(E.LogFileName).filter(QRegularExpression(QStringLiteral("^Error\\|")));
    EXPECT_EQ(errors, QStringList({QStringLiteral("Error|Record/Line:2 Record Rejected: Field: CUSTOMERID Message: "
                                                  "Value 'TOO LONG' is too long for field CUSTOMERID"),
                                   QStringLiteral("Error|") + lost, QStringLiteral("Error|") + lost}));
    // Only the record known to be refused can go to the rejected-records file.
    EXPECT_EQ(ReadFile(E.RejectedFileName), QByteArray("\xEF\xBB\xBF" "TOO LONG,2\n"));
}

// A batch the server does not save ends the run. Every record read is
// counted once: the batch's as rejected (the one in hand also in the
// rejected-records file), with the server's reason; the table holds what
// the batches before it saved. Alike whether records wait for their batch
// or are written one at a time (AbortOnError).
TEST_F(SqlServerImport, AFailedBatchCountsEveryRecordOnce)
{
    Layout.ExtraSource = {QStringLiteral("WriteRejected=True")};
    Make("varchar(10)", "A,1\nB,2\nC,3\nD,4\nE,5\nF,6\nG,7\n");
    E.RejectedFileName = Dir.filePath(QStringLiteral("rejected.csv"));
    const QString reason = QStringLiteral("The batch sent from records 4 to 6 was not saved: bcp_batch failed:");
    for (bool oneAtATime : {false, true}) {
        SCOPED_TRACE(oneAtATime ? "one at a time" : "batched");
        exec(Db.ConnectionString(), {QStringLiteral("delete from orders")});
        QFile::remove(E.RejectedFileName);
        Bcp.Reset();
        Bcp.FailAfter("bcp_batch", 1);
        E.LoadScript(E.Script); // the run names the table as the server does
        E.BatchSize = 3;
        E.AbortOnError = oneAtATime;
        QString msg;
        EXPECT_FALSE(E.RunImport(msg));
        EXPECT_TRUE(msg.startsWith(reason)) << msg.toStdString();
        EXPECT_EQ(E.Processed, 6);
        EXPECT_EQ(E.Inserted, 3);
        EXPECT_EQ(E.Rejected, 3);
        EXPECT_EQ(E.Processed, E.Inserted + E.Rejected + E.Filtered);
        EXPECT_EQ(joinedRows(Db.ConnectionString(), QStringLiteral("select * from orders order by ORDERNO")),
                  QStringList({"A|1", "B|2", "C|3"}));
        EXPECT_EQ(ReadFile(E.RejectedFileName), QByteArray("\xEF\xBB\xBF" "F,6\n"));
    }
}

// A row the bulk copy does not take is rejected with its record number, the
// driver's reason and the record as read.
TEST_F(SqlServerImport, ARowTheBulkCopyRefusesIsLoggedWithItsRecord)
{
    Make("varchar(10)", "ALFKI,1\nANATR,2\n");
    Bcp.Fail("bcp_sendrow");
    QString msg;
    EXPECT_TRUE(E.RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(E.Rejected, 2);
    const QStringList errors = ReadLog(E.LogFileName).filter(QRegularExpression(QStringLiteral("^Error\\|")));
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    const char *const records[] = {"ALFKI,1", "ANATR,2"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(errors[i].startsWith(QStringLiteral("Error|Record/Line:%1 Record Rejected: bcp_sendrow failed: ").arg(i + 1)))
            << errors[i].toStdString();
        EXPECT_TRUE(errors[i].endsWith(QStringLiteral(" (record as read: '%1')").arg(QLatin1String(records[i]))))
            << errors[i].toStdString();
    }
}

// A SQL Server run that adds and updates, its records going through its
// statements rather than the bulk copy, ends where another program dropped
// its table, as every writer's run does.
TEST_F(SqlServerImport, ATableDroppedDuringTheRunEndsItThere)
{
    QByteArray lines;
    for (int i = 1; i <= 20; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
    Layout.Transformation = QStringLiteral("ADDUPDATE");
    Layout.Blocks = {};
    Make("varchar(10)", lines);
    Layout.Blocks[1].Key = true;
    E.Script = BuildScript(Layout);
    E.LoadScript(E.Script);
    E.CommitData = true;
    E.onPreview = [this](const TQELFieldDefs &, bool &, bool, int RecNo, int) {
        if (RecNo == 5)
            exec(Db.ConnectionString(), {QStringLiteral("drop table orders")});
    };
    QString msg;
    EXPECT_FALSE(E.RunImport(msg));
    const QString expected = QStringLiteral("The run ended at Record/Line:6: the database answered that the target "
                                            "table, or a column or other object its statements name, does not exist. "
                                            "The table keeps the 5 records written. Record/Line:6 was not written. "
                                            "Driver: ");
    EXPECT_TRUE(msg.startsWith(expected)) << msg.toStdString();
    EXPECT_EQ(E.Processed, 6);
    EXPECT_EQ(ReadLog(E.LogFileName).filter(QRegularExpression(QStringLiteral("^Error\\|"))),
              QStringList{QStringLiteral("Error|") + msg});
}

// ---------------------------------------------------------------- both databases

// What a run leaves for its user to see.
struct RunOutcome {
    bool Ok = false;
    QString Msg;
    int64_t Processed = 0, Inserted = 0, Rejected = 0;
    QStringList Log, Rows;
    QByteArray RejectedFile;
};

// Got fared as Want did: the same result, counts, log, rows and rejected records.
static void ExpectSameOutcome(const RunOutcome &Got, const RunOutcome &Want)
{
    EXPECT_EQ(Got.Ok, Want.Ok);
    EXPECT_EQ(Got.Inserted, Want.Inserted);
    EXPECT_EQ(Got.Rejected, Want.Rejected);
    EXPECT_EQ(Got.Log, Want.Log);
    EXPECT_EQ(Got.Rows, Want.Rows);
    EXPECT_EQ(Got.RejectedFile, Want.RejectedFile);
}

class EngineOdbc : public vxtest::TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;
    QString Conn, Table;
    ScriptSpec Spec;
    std::unique_ptr<tQELImporter> E;

    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Conn = cs;
        Table = UniqueName(QStringLiteral("e9_orders"));
        exec({QStringLiteral("create table ") + Table + kOrdersTable});
        Spec.SourceFile = Dir.filePath(QStringLiteral("in.csv"));
        Spec.HeaderLines = 1;
        Spec.Table = Table;
        Spec.SourceFields = {"CUSTOMERID", "ORDERNO", "ORDERDATE", "AMOUNT"};
        for (const QString &f : Spec.SourceFields)
            Spec.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
        Spec.Blocks[1].Key = true;
        Spec.Blocks[2].Format = QStringLiteral("DD/MM/YYYY");
    }
    void TearDown() override
    {
        E.reset();
        TDbTest::TearDown();
    }

    // Runs the script over the file's lines (a header line comes first).
    bool Import(const QByteArray &Lines, QString &Msg, const std::function<void(tQELImporter &)> &Adjust = {})
    {
        WriteFile(Spec.SourceFile, "CUSTOMERID,ORDERNO,ORDERDATE,AMOUNT\r\n" + Lines);
        E = OdbcTextEngine(Dir, Conn);
        E->Script = BuildScript(Spec);
        E->Script.replace(E->Script.indexOf(QStringLiteral("LineTerminator={LF}")),
                          QStringLiteral("LineTerminator={CR}+{LF}"));
        E->LoadScript(E->Script);
        if (Adjust)
            Adjust(*E);
        return E->RunImport(Msg);
    }
    QStringList Rows() { return joinedRows(Conn, QStringLiteral("select * from ") + Table + " order by ORDERNO"); }
    // Import into the emptied table with a log of its own.
    RunOutcome Outcome(const QByteArray &Lines, const std::function<void(tQELImporter &)> &Adjust)
    {
        exec({QStringLiteral("delete from ") + Table});
        QFile::remove(Dir.filePath(QStringLiteral("run.log")));
        RunOutcome o;
        o.Ok = Import(Lines, o.Msg, Adjust);
        o.Processed = E->Processed;
        o.Inserted = E->Inserted;
        o.Rejected = E->Rejected;
        o.Log = ReadLog(E->LogFileName);
        o.Rows = Rows();
        o.RejectedFile = ReadFile(E->RejectedFileName);
        return o;
    }
    int BatchRows() const { return dynamic_cast<const TODBCImporterDM &>(*E->Writer).BatchRows(); }
    // A trigger whose refusal of the record with ORDERNO = No ends the whole
    // transaction: SQLite's RAISE(ROLLBACK), PostgreSQL's driver with
    // Protocol=7.4-1.
    void EndTheTransactionAt(int No)
    {
        const QString trigger = UniqueName(QStringLiteral("e9_end"));
        const QString no = QString::number(No);
        if (isPostgres()) {
            exec({QStringLiteral("create function ") + trigger +
                      QStringLiteral("() returns trigger as $$ begin if new.ORDERNO = %1 then raise exception 'no %1'; "
                                     "end if; return new; end $$ language plpgsql")
                          .arg(no),
                  QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
                      QStringLiteral(" for each row execute function ") + trigger + QStringLiteral("()")});
            Conn += QStringLiteral("Protocol=7.4-1;");
        } else {
            exec({QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
                  QStringLiteral(" when new.ORDERNO = %1 begin select raise(ROLLBACK, 'no %1'); end").arg(no)});
        }
    }
};

// A duplicate key alone before a record the engine rejects, one in the
// middle of a batch of 3, then a key too big for its parameter.
const QByteArray kDuplicates = "A,1,01/01/2024,1\r\nB,2,01/01/2024,2\r\nC,3,01/01/2024,3\r\nD,2,01/01/2024,4\r\n"
                               "E,5,31/02/2024,5\r\nF,6,01/01/2024,6\r\nG,7,01/01/2024,7\r\nH,7,01/01/2024,8\r\n"
                               "K,99999999999,01/01/2024,11\r\nI,9,01/01/2024,9\r\nJ,10,01/01/2024,10\r\n";


QByteArray sampleOrders()
{
    QByteArray all = ReadFile(SourceDir() + QStringLiteral("/samples/Orders.csv"));
    return all.mid(all.indexOf('\n') + 1);
}

TEST_P(EngineOdbc, SampleOrdersAreAddedWithEveryValue)
{
    QString msg;
    ASSERT_TRUE(Import(sampleOrders(), msg)) << msg.toStdString();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows[0], QStringLiteral("ALFKI|10248|11/03/2024|1980.17"));
    // The layer shows dates in the locale's short format; SQLite keeps no trailing zero.
    EXPECT_EQ(rows[3], isSqlite() ? QStringLiteral("AROUT|10251|17/04/2024|197.1")
                                  : QStringLiteral("AROUT|10251|17/04/2024|197.10"));
    EXPECT_EQ(E->Inserted, 40);
    expectCountersAddUp(*E);
}

TEST_P(EngineOdbc, AddUpdateTwiceUpdatesInsteadOfDuplicating)
{
    Spec.Transformation = QStringLiteral("ADDUPDATE");
    QString msg;
    ASSERT_TRUE(Import(sampleOrders(), msg)) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 40);

    QByteArray second = sampleOrders();
    second.replace("1980.17", "1.50");
    second += "NEWCO,20000,01/01/2025,5.00\r\n";
    ASSERT_TRUE(Import(second, msg)) << msg.toStdString();
    EXPECT_EQ(E->Updated, 40);
    EXPECT_EQ(E->Inserted, 1);
    expectCountersAddUp(*E);
    const QStringList rows = Rows();
    EXPECT_EQ(rows.size(), 41);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("ALFKI|10248|11/03/2024|1.5"))) << rows[0].toStdString();
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("NEWCO|20000|01/01/2025|5"))) << rows.last().toStdString();
}

TEST_P(EngineOdbc, DeleteRemovesTheRecordsOfTheFile)
{
    QString msg;
    ASSERT_TRUE(Import(sampleOrders(), msg)) << msg.toStdString();
    Spec.Transformation = QStringLiteral("DELETE");
    ASSERT_TRUE(Import("ALFKI,10248,,\r\nX,10250,,\r\nX,10287,,\r\n", msg)) << msg.toStdString();
    EXPECT_EQ(E->Deleted, 3);
    expectCountersAddUp(*E);
    const QStringList rows = Rows();
    EXPECT_EQ(rows.size(), 37);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("ANATR|10249")));
}

TEST_P(EngineOdbc, BadRowsGoToTheRejectedFileAndGoodRowsToTheTable)
{
    const QByteArray lines = "GOOD1,1,01/02/2024,1.00\r\n"
                             "TOOLONGNAME1,2,01/02/2024,1.00\r\n"
                             "BADNO,x2,01/02/2024,1.00\r\n"
                             "BADDATE,4,31/02/2024,1.00\r\n"
                             "BADAMT,5,01/02/2024,ten\r\n"
                             "GOOD2,6,,2.50\r\n";
    QString msg;
    ASSERT_TRUE(Import(lines, msg)) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 2);
    EXPECT_EQ(E->Rejected, 4);
    expectCountersAddUp(*E);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("GOOD1|1|01/02/2024|1"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("GOOD2|6||2.5"))) << rows[1].toStdString();
    EXPECT_EQ(readLines(E->RejectedFileName),
              QStringList({"\xEF\xBB\xBFTOOLONGNAME1,2,01/02/2024,1.00", "BADNO,x2,01/02/2024,1.00",
                           "BADDATE,4,31/02/2024,1.00", "BADAMT,5,01/02/2024,ten"}));
}

TEST_P(EngineOdbc, NumbersPaddedWithBlanksAreNumbersAndBlankNumbersNull)
{
    // As fixed-width text gives them: left-aligned, padded to the column.
    QString msg;
    ASSERT_TRUE(Import("A,1        ,,  2.50  \r\nB,   2,,      \r\n", msg)) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 2);
    EXPECT_EQ(E->Rejected, 0);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("A|1||2.5"))) << rows[0].toStdString();
    EXPECT_EQ(rows[1], QStringLiteral("B|2||"));
}

TEST_P(EngineOdbc, RowsTheDatabaseRefusesAreRejectedAndCommittedRowsStay)
{
    QString msg;
    // Each statement commits: a duplicate key refused by the database costs
    // that record only.
    ASSERT_TRUE(Import("A,1,,1\r\nB,1,,2\r\nC,3,,3\r\n", msg, [](tQELImporter &e) {
        e.CommitData = true;
    })) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 2);
    EXPECT_EQ(E->Rejected, 1);
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_EQ(readLines(E->RejectedFileName), QStringList({"\xEF\xBB\xBF" "B,1,,2"}));

    // In one transaction the same refusal rolls the run back.
    exec({QStringLiteral("delete from ") + Table});
    EXPECT_FALSE(Import("A,1,,1\r\nB,1,,2\r\nC,3,,3\r\n", msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("rolled back"))) << msg.toStdString();
    EXPECT_TRUE(Rows().isEmpty());
}

// After a rollback the counters say what the table holds, and the message
// names the first failing record and why.
TEST_P(EngineOdbc, ARollbackLeavesCountersAtWhatTheTableHolds)
{
    QString msg;
    EXPECT_FALSE(Import("A,1,,1\r\nB,2,,2\r\nC,1,,3\r\nD,4,,4\r\n", msg));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(E->Inserted, 0);
    EXPECT_EQ(E->Updated, 0);
    EXPECT_EQ(E->Rejected, 1);
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Transformation rolled back\r\nRecord/Line:3 Record Rejected: Insert failed: ")))
        << msg.toStdString();
    const QStringList log = ReadLog(E->LogFileName);
    EXPECT_TRUE(log.contains(QStringLiteral("Information|Rolled Back : 3 Record(s)"))) << log.join('\n').toStdString();
}

// An update or delete whose key matches no row changed nothing: it is
// counted in neither, and the log says how many there were.
TEST_P(EngineOdbc, UpdatesAndDeletesThatMatchNoRowAreNotCounted)
{
    QString msg;
    ASSERT_TRUE(Import("A,1,,1\r\nB,2,,2\r\nC,3,,3\r\n", msg)) << msg.toStdString();
    const QByteArray changes = "A,1,,10\r\nX,7,,70\r\nB,2,,20\r\nY,8,,80\r\nZ,9,,90\r\nC,3,,30\r\n";
    Spec.Transformation = QStringLiteral("UPDATE");
    ASSERT_TRUE(Import(changes, msg)) << msg.toStdString();
    EXPECT_EQ(E->Updated, 3);
    EXPECT_EQ(E->Unmatched, 3);
    EXPECT_EQ(E->Rejected, 0);
    EXPECT_TRUE(ReadLog(E->LogFileName).contains(QStringLiteral("Information|Matched No Row : 3 Record(s)")));
    EXPECT_EQ(Rows().size(), 3);

    Spec.Transformation = QStringLiteral("DELETE");
    ASSERT_TRUE(Import(changes, msg)) << msg.toStdString();
    EXPECT_EQ(E->Deleted, 3);
    EXPECT_EQ(E->Unmatched, 3);
    EXPECT_TRUE(ReadLog(E->LogFileName).contains(QStringLiteral("Information|Matched No Row : 3 Record(s)")));
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_P(EngineOdbc, AStopInTheMiddleRollsBackOrKeepsWhatWasCommitted)
{
    QByteArray lines;
    for (int i = 1; i <= 1500; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    const auto stopAtFirstReport = [](tQELImporter &e) {
        e.onProgress = [](TStatusInfo &, bool &stop) { stop = true; };
    };
    QString msg;
    EXPECT_FALSE(Import(lines, msg, stopAtFirstReport));
    EXPECT_EQ(E->Processed, 600);
    EXPECT_TRUE(Rows().isEmpty());
    // The message, the counters and the log say what the table holds.
    EXPECT_EQ(msg, QStringLiteral("Stopped by the user at record 600. Transformation rolled back: the table keeps "
                                  "none of the 600 records written."));
    EXPECT_EQ(E->Inserted, 0);
    QStringList log = ReadLog(E->LogFileName);
    for (const QString &line : {QStringLiteral("Error|Transformation rolled back"),
                                QStringLiteral("Information|Inserted : 0 Record(s)"),
                                QStringLiteral("Information|Rolled Back : 600 Record(s)"),
                                QStringLiteral("Warning|") + msg})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join('\n').toStdString();

    QFile::remove(E->LogFileName);
    msg.clear();
    ASSERT_TRUE(Import(lines, msg, [&](tQELImporter &e) {
        stopAtFirstReport(e);
        e.CommitData = true;
    })) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 600);
    EXPECT_EQ(Rows().size(), 600);
    EXPECT_EQ(msg, QStringLiteral("Stopped by the user at record 600. The table keeps the 600 records written."))
        << msg.toStdString();
    log = ReadLog(E->LogFileName);
    EXPECT_TRUE(log.contains(QStringLiteral("Information|Inserted : 600 Record(s)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Warning|") + msg));
}

// A rule that aborts the run (IfError or IfNull "Abort", AbortOnError)
// fails it at its record, whether the records before it were committed as
// they went or go back with the run's one transaction.
TEST_P(EngineOdbc, AnAbortedRunFailsAndSaysWhatTheTableKeeps)
{
    // Record 6 of 10 has a date that does not exist and no amount.
    QByteArray lines;
    for (int i = 1; i <= 10; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) +
                 (i == 6 ? ",31/02/2024,\r\n" : ",01/01/2024,1.00\r\n");
    struct Case {
        const char *Name;
        std::function<void(ScriptSpec &)> Rule;
        QString Reason;
    };
    const QString badDate = QStringLiteral("Can't apply format DD/MM/YYYY for  field ORDERDATE(DATE) value 31/02/2024");
    const Case cases[] = {
        {"IfError=Abort", [](ScriptSpec &S) { S.Blocks[2].IfError = QStringLiteral("Abort"); }, badDate},
        {"IfNull=Abort",
         [](ScriptSpec &S) {
             S.Blocks[2].IfError = QStringLiteral("Set To Null");
             S.Blocks[3].IfNull = QStringLiteral("Abort");
         },
         QStringLiteral("Field AMOUNT can't contain null")},
        {"AbortOnError", [](ScriptSpec &S) { S.ExtraSource = {QStringLiteral("AbortOnError=True")}; }, badDate},
    };
    const ScriptSpec plain = Spec;
    for (const Case &c : cases)
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Name << (commit ? " committed as it goes" : " one transaction"));
            Spec = plain;
            c.Rule(Spec);
            exec({QStringLiteral("delete from ") + Table});
            QFile::remove(Dir.filePath(QStringLiteral("run.log")));
            QString msg;
            EXPECT_FALSE(Import(lines, msg, [&](tQELImporter &e) { e.CommitData = commit; }));
            const QString aborted =
                QStringLiteral("Execution Aborted at Record/Line:6. ") +
                (commit ? QStringLiteral("The table keeps the 5 records written.")
                        : QStringLiteral("Transformation rolled back: the table keeps none of the 5 records written."));
            const QString reason = QStringLiteral("Record/Line:6 Record Rejected: ") + c.Reason;
            // PostgreSQL names its columns in lower case.
            EXPECT_EQ(msg.compare(aborted + QStringLiteral("\r\n") + reason, Qt::CaseInsensitive), 0)
                << msg.toStdString();
            EXPECT_TRUE(E->Aborted());
            EXPECT_FALSE(E->StoppedByUser());
            EXPECT_EQ(E->Processed, 6);
            EXPECT_EQ(E->Inserted, commit ? 5 : 0);
            EXPECT_EQ(Rows().size(), commit ? 5 : 0);
            const QStringList log = ReadLog(E->LogFileName);
            EXPECT_TRUE(log.contains(QStringLiteral("Error|Execution Aborted")));
            EXPECT_TRUE(log.contains(QStringLiteral("Error|") + aborted)) << log.join('\n').toStdString();
        }
}

// New records are written in batches; whatever happens in the middle of a
// batch, a run ends exactly as when every record is written alone.
TEST_P(EngineOdbc, BatchedRunsEndAsRecordByRecordRuns)
{
    QByteArray many;
    for (int i = 1; i <= 1500; ++i)
        many += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    struct Case {
        const char *Name;
        QByteArray Lines;
        std::vector<int> Batches;
        std::function<void(tQELImporter &)> Adjust = {};
        bool AbortOnBadDate = false;
    };
    const Case cases[] = {
        {"duplicates", kDuplicates, {3, 2000, 0}},
        // The first progress report (600 records) falls inside a batch of 250.
        {"stop", many, {250}, [](tQELImporter &e) { e.onProgress = [](TStatusInfo &, bool &stop) { stop = true; }; }},
        // A record aborts the run while a batch with a duplicate key waits.
        {"abort",
         "A,1,01/01/2024,1\r\nB,1,01/01/2024,2\r\nC,3,01/01/2024,3\r\nD,4,31/02/2024,4\r\nE,5,01/01/2024,5\r\n",
         {3, 2000}, {}, true},
    };
    auto run = [&](const Case &c, bool Commit, int Batch) {
        Spec.Blocks[2].IfError = c.AbortOnBadDate ? QStringLiteral("Abort") : QStringLiteral("Reject");
        const RunOutcome o = Outcome(c.Lines, [&](tQELImporter &e) {
            if (c.Adjust)
                c.Adjust(e);
            e.CommitData = Commit;
            e.BatchSize = Batch;
        });
        // 0: the writer's default for the database; PostgreSQL takes at
        // most 6000 parameters, 4 per record.
        EXPECT_EQ(BatchRows(), Batch > 1 ? std::min(Batch, isPostgres() ? 1500 : Batch)
                               : Batch == 0 ? (isSqlite() ? 200 : 600)
                                            : 0);
        return o;
    };
    if (isSqlite())
        Conn += QStringLiteral("SyncPragma=off;"); // 600 commits need not each wait for the disk
    std::map<std::string, RunOutcome> reference; // committed record by record
    for (const Case &c : cases)
        for (bool commit : {true, false}) {
            const RunOutcome alone = run(c, commit, 1);
            if (commit)
                reference[c.Name] = alone;
            for (int batch : c.Batches) {
                SCOPED_TRACE(std::string(c.Name) + (commit ? " commit-per-statement" : " one transaction") +
                             " batch " + std::to_string(batch));
                const RunOutcome batched = run(c, commit, batch);
                ExpectSameOutcome(batched, alone);
                EXPECT_EQ(batched.Msg, alone.Msg);
                EXPECT_EQ(batched.Processed, alone.Processed);
            }
        }
    // The cases do what they are about.
    // 99999999999 is too big for PostgreSQL's and MariaDB's integer; SQLite's holds 64 bits.
    EXPECT_EQ(reference["duplicates"].Inserted, isSqlite() ? 8 : 7);
    EXPECT_EQ(reference["duplicates"].RejectedFile,
              "\xEF\xBB\xBF" "D,2,01/01/2024,4\r\nE,5,31/02/2024,5\r\nH,7,01/01/2024,8\r\n" +
                  QByteArray(isSqlite() ? "" : "K,99999999999,01/01/2024,11\r\n"));
    EXPECT_EQ(reference["stop"].Inserted, 600);
    EXPECT_EQ(reference["abort"].Inserted, 2);
    EXPECT_EQ(reference["abort"].Processed, 4);
}

// A batch that fails once inside the run's transaction (a trigger refuses
// one of its rows, and takes it the next time). Where the failure costs the
// statement alone, a savepoint takes back the batch and the run goes on
// whole; where it ends the transaction (PostgreSQL's driver with
// Protocol=7.4-1, SQLite's RAISE(ROLLBACK)), what was written before it is
// gone, and the run fails and is rolled back. Either way the counters say
// what the table holds.
TEST_P(EngineOdbc, ABatchFailingOnceInsideTheTransactionLeavesTheCountersTrue)
{
    QByteArray lines;
    for (int i = 1; i <= 14; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    const QString trigger = UniqueName(QStringLiteral("e9_fail"));
    struct Case {
        const char *Name;
        QString Setting; // added to the connection string
        const char *Raise; // SQLite: how the trigger fails
        bool Kept;
    };
    // No failure of MariaDB's ends the transaction, short of a deadlock.
    const Case cases[] = {
        {"statement", {}, "ABORT", true},
        {"transaction", isPostgres() ? QStringLiteral("Protocol=7.4-1;") : QString(), "ROLLBACK", false},
    };
    const QString base = Conn;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        if (isMariaDb() && !c.Kept)
            continue;
        if (isMariaDb()) {
            // A variable of the session keeps its count through a roll-back.
            exec({QStringLiteral("drop trigger if exists ") + trigger,
                  QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
                      QStringLiteral(" for each row begin if new.ORDERNO = 8 then set @vx_fails = coalesce(@vx_fails, "
                                     "0) + 1; if @vx_fails = 1 then signal sqlstate '45000' set message_text = "
                                     "'fails once'; end if; end if; end")});
        } else if (isPostgres()) {
            // A sequence keeps its count through a roll-back: the first
            // insert of record 8 fails, the next one passes.
            exec({QStringLiteral("drop sequence if exists ") + trigger,
                  QStringLiteral("create sequence ") + trigger,
                  QStringLiteral("create or replace function ") + trigger +
                      QStringLiteral("() returns trigger as $$ begin if new.ORDERNO = 8 then if nextval('") +
                      trigger +
                      QStringLiteral("') = 1 then raise exception 'fails once'; end if; end if; return new; end $$ "
                                     "language plpgsql"),
                  QStringLiteral("drop trigger if exists ") + trigger + QStringLiteral(" on ") + Table,
                  QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
                      QStringLiteral(" for each row execute function ") + trigger + QStringLiteral("()")});
        } else {
            // Record 8 fails inside a statement of several rows only (the
            // one before it changed more than one).
            exec({QStringLiteral("drop trigger if exists ") + trigger,
                  QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
                      QStringLiteral(" when new.ORDERNO = 8 and changes() > 1 begin select raise(") + c.Raise +
                      QStringLiteral(", 'fails in a batch'); end")});
        }
        Conn = base + c.Setting;
        const RunOutcome o = Outcome(lines, [](tQELImporter &e) { e.BatchSize = 3; });
        EXPECT_EQ(BatchRows(), 3);
        EXPECT_EQ(o.Ok, c.Kept) << o.Msg.toStdString();
        EXPECT_EQ(o.Rows.size(), c.Kept ? 14 : 0);
        EXPECT_EQ(o.Inserted, o.Rows.size());
        EXPECT_EQ(o.Rejected, 0);
        if (!c.Kept) {
            EXPECT_TRUE(o.Msg.startsWith(QStringLiteral("A batch of 3 records failed and the database ended the "
                                                        "transaction with it, so what was written before it is "
                                                        "lost:")))
                << o.Msg.toStdString();
            EXPECT_TRUE(o.Msg.contains(QStringLiteral(". Transformation rolled back"))) << o.Msg.toStdString();
            EXPECT_TRUE(o.Log.contains(QStringLiteral("Information|Rolled Back : 14 Record(s)")))
                << o.Log.join('\n').toStdString();
        }
        if (isPostgres()) {
            EXPECT_EQ(joinedRows(cs, QStringLiteral("select last_value from ") + trigger), QStringList{"2"});
        }
    }
    Conn = base;
}

// A refused record in each of 200 batches inside the run's transaction: each
// batch is taken back to its savepoint, written again in parts, and its
// savepoints released, so the last batch costs what the first did. On
// PostgreSQL the backend holds at most 2 transaction-id locks at every
// progress report; on SQLite no savepoint stands inside another and every
// refused batch takes as many statements; exactly the bad records are
// rejected.
TEST_P(EngineOdbc, ARefusedBatchCostsTheSameAtTheEndAsAtTheStart)
{
    QByteArray lines;
    QByteArray bad = "\xEF\xBB\xBF";
    for (int i = 1; i <= 4000; ++i) {
        // The last record of every 20 has the key of the one before it.
        const QByteArray line = "C" + QByteArray::number(i) + "," + QByteArray::number(i % 20 ? i : i - 1) +
                                ",01/01/2024,1.00\r\n";
        lines += line;
        if (i % 20 == 0)
            bad += line;
    }
    const QString application = UniqueName(QStringLiteral("vx_locks"));
    const QString trace = Dir.filePath(QStringLiteral("sqlite.trace"));
    if (isPostgres())
        Conn += QStringLiteral("pqopt={application_name=") + application + QStringLiteral("};");
    if (isSqlite())
        Conn += QStringLiteral("Tracefile=") + trace + QLatin1Char(';');
    QList<int> locks;
    const RunOutcome o = Outcome(lines, [&](tQELImporter &e) {
        e.BatchSize = 20;
        if (isPostgres())
            e.onProgress = [&](TStatusInfo &, bool &) {
                const QList<QStringList> r =
                    rows(QStringLiteral("select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                                        "where l.locktype = 'transactionid' and a.application_name = '") +
                         application + QLatin1Char('\''));
                locks << (r.isEmpty() ? -1 : r[0].value(0).toInt());
            };
    });
    EXPECT_EQ(BatchRows(), 20);
    EXPECT_FALSE(o.Ok); // refused records roll the run back
    EXPECT_EQ(o.Processed, 4000);
    EXPECT_EQ(o.Rejected, 200);
    EXPECT_EQ(o.RejectedFile, bad);
    EXPECT_TRUE(o.Rows.isEmpty());
    if (isPostgres()) {
        ASSERT_GE(locks.size(), 6); // every 600 records, and at the end
        for (int n : locks)
            EXPECT_TRUE(n >= 1 && n <= 2) << n;
    }
    if (isSqlite()) {
        int depth = 0, deepest = 0, statements = -1; // -1: before the first batch
        QList<int> perBatch;
        for (const QByteArray &l : ReadFile(trace).split('\n')) {
            // The one probe after the run's first failure (does a failed
            // statement leave the transaction usable?) is no batch's cost.
            if (l.startsWith("--") || !l.endsWith(';') || l.startsWith("SAVEPOINT vx_check"))
                continue;
            if (l.startsWith("SAVEPOINT vx_batch")) {
                if (statements > 0)
                    perBatch << statements;
                statements = 0;
            }
            if (statements >= 0)
                ++statements;
            if (l.startsWith("SAVEPOINT "))
                deepest = std::max(deepest, ++depth);
            else if (l.startsWith("RELEASE SAVEPOINT "))
                --depth;
        }
        EXPECT_EQ(deepest, 1);
        EXPECT_EQ(depth, 0);
        ASSERT_EQ(perBatch.size(), 199);
        EXPECT_EQ(perBatch.count(perBatch.first()), perBatch.size());
    }
}

// A driver that leaves the transaction aborted after a failed statement
// (PostgreSQL's with Protocol=7.4-0) costs each refused record alone: the
// run's first batch is protected too, and a batch's records are written
// again each in a savepoint of its own.
TEST_P(EngineOdbc, AFailureThatLeavesTheTransactionAbortedCostsItsRecordAlone)
{
    if (!isPostgres())
        GTEST_SKIP() << "a setting of PostgreSQL's driver";
    const RunOutcome usual = Outcome(kDuplicates, [](tQELImporter &e) { e.BatchSize = 3; });
    Conn += QStringLiteral("Protocol=7.4-0;");
    const RunOutcome aborting = Outcome(kDuplicates, [](tQELImporter &e) { e.BatchSize = 3; });
    EXPECT_EQ(usual.Rejected, 4);
    EXPECT_EQ(aborting.Rejected, usual.Rejected);
    EXPECT_EQ(aborting.RejectedFile, usual.RejectedFile);
    EXPECT_EQ(aborting.Log, usual.Log);
    EXPECT_EQ(aborting.Msg, usual.Msg);
}

// A record whose failure ends the whole transaction (SQLite's RAISE(ROLLBACK),
// whose driver does not notice and would let every later statement commit
// itself; PostgreSQL's driver with Protocol=7.4-1), written on its own: the
// records after it do not stay behind the run's roll-back.
TEST_P(EngineOdbc, ARecordEndingTheTransactionLeavesNothingBehind)
{
    if (isMariaDb())
        GTEST_SKIP() << "no failure of MariaDB's ends the transaction, short of a deadlock";
    EndTheTransactionAt(3);
    const RunOutcome o = Outcome("A,1,,1\r\nB,2,,2\r\nC,3,,3\r\nD,4,,4\r\nE,5,,5\r\n",
                                 [](tQELImporter &e) { e.BatchSize = 1; });
    EXPECT_FALSE(o.Ok);
    EXPECT_TRUE(o.Rows.isEmpty()) << o.Rows.join(' ').toStdString();
    EXPECT_EQ(o.Inserted, 0);
    EXPECT_EQ(o.Rejected, 1);
    EXPECT_EQ(o.RejectedFile, QByteArray("\xEF\xBB\xBF" "C,3,,3\r\n"));
}

// A record that ends the transaction in the middle of a batch: where each
// batch commits, it costs that record alone and the counters are the
// table's; in the run's one transaction it costs the run.
TEST_P(EngineOdbc, ARecordEndingTheTransactionInABatch)
{
    if (isMariaDb())
        GTEST_SKIP() << "no failure of MariaDB's ends the transaction, short of a deadlock";
    EndTheTransactionAt(25);
    QByteArray src;
    for (int i = 1; i <= 50; ++i)
        src += "A," + QByteArray::number(i) + ",,1\r\n";
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "every batch commits" : "one transaction");
        const RunOutcome o = Outcome(src, [&](tQELImporter &e) {
            e.BatchSize = 20;
            e.CommitData = commit;
        });
        EXPECT_EQ(o.Ok, commit) << o.Msg.toStdString();
        EXPECT_EQ(o.Rows.size(), commit ? 49 : 0);
        EXPECT_EQ(o.Inserted, o.Rows.size());
        EXPECT_EQ(o.Rejected, 1);
        EXPECT_EQ(o.RejectedFile, QByteArray("\xEF\xBB\xBF" "A,25,,1\r\n"));
    }
}

// A commit the database refuses (a constraint checked at the end) saves
// nothing: the run is rolled back and its counters say so.
TEST_P(EngineOdbc, ACommitTheDatabaseRefusesRollsTheRunBack)
{
    if (!isPostgres())
        GTEST_SKIP() << "a constraint checked at commit";
    Spec.Table = UniqueName(QStringLiteral("e9_deferred"));
    exec({QStringLiteral("create table ") + Spec.Table +
          QStringLiteral(" (CUSTOMERID varchar(10), ORDERNO integer unique deferrable initially deferred, "
                         "ORDERDATE date, AMOUNT numeric(10,2))")});
    QString msg;
    EXPECT_FALSE(Import("A,1,,1\r\nB,2,,2\r\nC,1,,3\r\n", msg));
    EXPECT_TRUE(msg.endsWith(QStringLiteral(" Transformation rolled back"))) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 0);
    EXPECT_EQ(E->Rejected, 0);
    EXPECT_TRUE(joinedRows(Conn, QStringLiteral("select * from ") + Spec.Table).isEmpty());
    EXPECT_TRUE(ReadLog(E->LogFileName).contains(QStringLiteral("Information|Rolled Back : 3 Record(s)")));
}

// Every way a record is refused gives one log line: the record's number,
// why, and the value as it was read (for a refusal by the database, which
// seldom names either, the record as read); one line, however long the
// value. The lines are the same whether records go one at a time or in
// batches that the database refuses and that are written again record by
// record.
TEST_P(EngineOdbc, EveryRejectionNamesItsRecordAndTheValueAsRead)
{
    Table = UniqueName(QStringLiteral("e9_kinds"));
    exec({QStringLiteral("create table ") + Table +
          " (ORDERNO integer primary key, NAME varchar(5), SMALL smallint, D1 date, D2 date, NOTE varchar(250))"});
    Spec.Table = Table;
    Spec.SourceFields = {"ORDERNO", "NAME", "SMALL", "D1", "D2", "NOTE"};
    Spec.Blocks.clear();
    for (const QString &f : Spec.SourceFields)
        Spec.Blocks.push_back({f, QStringLiteral("Mapped To"), f, {}, QStringLiteral("DD/MM/YYYY")});
    for (int i : {0, 1, 2, 5})
        Spec.Blocks[size_t(i)].Format.clear();
    Spec.Blocks[4].IfError = QStringLiteral("Set To Null"); // D2
    Spec.Blocks[4].IfNull = QStringLiteral("Reject");
    Spec.Blocks[5].IfNull = QStringLiteral("Reject"); // NOTE
    const QByteArray longNote = QByteArray(150, 'a') + "\t" + QByteArray(149, 'b');
    const QByteArray lines = "1,A,1,01/01/2024,01/01/2024,n1\r\n"
                             "2x,B,1,01/01/2024,01/01/2024,n2\r\n"      // no integer
                             "3,C,1,31/02/2024,01/01/2024,n3\r\n"       // no date of the format
                             "4,TOOLONG,1,01/01/2024,01/01/2024,n4\r\n" // longer than the column
                             "5,E, 40000,01/01/2024,01/01/2024,n5\r\n"  // out of the column's range
                             "6,F,1,01/01/2024,01/01/2024,\r\n"         // null
                             "7,G,1,01/01/2024,someday,n7\r\n"          // an error set to null, then null
                             "1,H,1,01/01/2024,01/01/2024,n8\r\n"       // a key the table holds
                             "9,I,1,01/01/2024,01/01/2024," + longNote + "\r\n"
                             "10,J,1,01/01/2024,01/01/2024,n10\r\n"
                             "1,K,1,01/01/2024,01/01/2024,n11\r\n"      // the same, inside a batch
                             "12,L,1,01/01/2024,01/01/2024,n12\r\n";
    const RunOutcome alone = Outcome(lines, [](tQELImporter &e) {
        e.CommitData = true;
        e.BatchSize = 1;
    });
    const RunOutcome batched = Outcome(lines, [](tQELImporter &e) { e.CommitData = true; });
    EXPECT_GT(BatchRows(), 1);
    EXPECT_EQ(batched.Log, alone.Log);
    EXPECT_EQ(batched.Rows, alone.Rows);
    EXPECT_EQ(alone.Inserted, 3);
    EXPECT_EQ(batched.Inserted, 3);

    // The columns' names and types as the database gives them.
    auto field = [&](const char *Name) {
        for (const TQELFieldDef &f : E->FieldDefs)
            if (f.Name.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
                return f;
        ADD_FAILURE() << Name;
        return TQELFieldDef();
    };
    const QString id = field("ORDERNO").Name, name = field("NAME").Name, small = field("SMALL").Name,
                  d1 = field("D1").Name, d2 = field("D2").Name, note = field("NOTE").Name;
    const QString rejected = QStringLiteral("Error|Record/Line:%1 Record Rejected: ");
    const QStringList expected = {
        rejected.arg(2) + "Can't convert value 2x to " + field("ORDERNO").DataType + " for field " + id,
        rejected.arg(3) + "Can't apply format DD/MM/YYYY for  field " + d1 + "(DATE) value 31/02/2024",
        rejected.arg(4) + "Field: " + name + " Message: Value 'TOOLONG' is too long for field " + name,
        rejected.arg(5) + "Field: " + small + " Message: Value ' 40000' is too big for type " +
            field("SMALL").DataType + " for  field " + small,
        rejected.arg(6) + "Field " + note + " can't contain null",
        rejected.arg(7) + "Field " + d2 + " can't contain null (value as read: 'someday')",
        rejected.arg(8) + "Insert failed: *(record as read: '1,H,1,01/01/2024,01/01/2024,n8')",
        rejected.arg(9) + "Field: " + note + " Message: Value '" + QString(150, QLatin1Char('a')) + "\\t" + QString(49, QLatin1Char('b')) +
            QStringLiteral("\u2026[300 characters]' is too long for field ") + note,
        rejected.arg(11) + "Insert failed: *(record as read: '1,K,1,01/01/2024,01/01/2024,n11')",
    };
    const QStringList errors = alone.Log.filter(QRegularExpression(QStringLiteral("^Error\\|")));
    ASSERT_EQ(errors.size(), expected.size()) << errors.join('\n').toStdString();
    for (qsizetype i = 0; i < errors.size(); ++i) {
        // The database's own words stand where the pattern has "*".
        const QStringList parts = expected[i].split(QLatin1Char('*'));
        EXPECT_TRUE(errors[i].startsWith(parts.first()) && errors[i].endsWith(parts.last()) &&
                    !errors[i].contains(QLatin1Char('\n')))
            << errors[i].toStdString() << "\n" << expected[i].toStdString();
    }
}

// Records read from a database go to the rejected-records file as their
// values; a batch keeps them so, for a record refused after the next was read.
TEST_P(EngineOdbc, BatchedRecordsOfADatabaseSourceAreRejectedWithTheirValues)
{
    const QString source = UniqueName(QStringLiteral("e9_source"));
    exec({QStringLiteral("create table ") + source +
              " (CUSTOMERID varchar(10), ORDERNO varchar(20), ORDERDATE varchar(10), AMOUNT varchar(10))",
          QStringLiteral("insert into ") + source +
              " values ('A','1','01/01/2024','1'), ('B','1','02/01/2024','2'), ('C','3','03/01/2024','3')"});
    auto outcome = [&](int Batch) {
        return Outcome({}, [&](tQELImporter &e) {
            e.CommitData = true;
            e.BatchSize = Batch;
            TReaderConnection &rc = e.ReaderConnection;
            rc.SourceType = dsODBC;
            rc.ServerName = WideToAnsi(Conn);
            rc.SourceIsTable = false;
            rc.SelectStatement = WideToAnsi(QStringLiteral("select * from ") + source + " order by CUSTOMERID");
            rc.RejectedDelimiter = QStringLiteral(";");
            rc.RejectedQuote = QStringLiteral("'");
        });
    };
    const RunOutcome alone = outcome(1);
    const RunOutcome batched = outcome(0);
    EXPECT_GT(BatchRows(), 1);
    EXPECT_EQ(alone.Inserted, 2);
    EXPECT_EQ(alone.RejectedFile, "\xEF\xBB\xBF'B';'1';'02/01/2024';'2'\r\n");
    EXPECT_EQ(batched.RejectedFile, alone.RejectedFile);
    EXPECT_EQ(batched.Log, alone.Log);
    EXPECT_EQ(batched.Rows, alone.Rows);
    EXPECT_EQ(batched.Inserted, alone.Inserted);
    EXPECT_EQ(batched.Rejected, alone.Rejected);
}

// A driver that takes no multi-row insert, refusing it when prepared or
// when executed: the run goes on one record at a time, says so once in the
// log, and ends as a run of single records does.
TEST_P(EngineOdbc, ADriverRefusingMultiRowInsertsGetsOneRecordAtATime)
{
    if (!isSqlite())
        GTEST_SKIP() << "the refusing driver stands in for SQLite's";
    const RunOutcome alone = Outcome(kDuplicates, [](tQELImporter &e) { e.BatchSize = 1; });
    Conn.replace(QStringLiteral("{SQLite3}"), QStringLiteral("{SQLite3 Single Row}"));
    for (const char *at : {"prepare", "execute"}) {
        SCOPED_TRACE(at);
        qputenv("VX_SHIM_REFUSE_AT", at);
        RunOutcome refused = Outcome(kDuplicates, [](tQELImporter &e) { e.BatchSize = 3; });
        qunsetenv("VX_SHIM_REFUSE_AT");
        EXPECT_EQ(BatchRows(), 0);
        const QStringList said =
            refused.Log.filter(QStringLiteral("Information|The driver ") +
                               (at == std::string("prepare") ? "takes no" : "refused a") + " multi-row insert");
        ASSERT_EQ(said.size(), 1) << refused.Log.join('\n').toStdString();
        refused.Log.removeOne(said.first());
        ExpectSameOutcome(refused, alone);
    }
}

// Savepoints are found by trying them, whatever the database calls itself.
// Where the database refuses them, records inside the run's one transaction
// are written one at a time, said once in the log with its words; committed
// as they go, they are written in batches. Either way the run ends as a run
// of single records does.
TEST_P(EngineOdbc, WithoutSavepointsTheTransactionTakesOneRecordAtATime)
{
    if (!isSqlite())
        GTEST_SKIP() << "the database of no known kind stands in for SQLite";
    Conn.replace(QStringLiteral("{SQLite3}"), QStringLiteral("{SQLite3 Single Row}"));
    qputenv("VX_SHIM_DBMS", "Unheard-of DB");
    std::map<bool, RunOutcome> alone;
    for (bool commit : {false, true})
        alone[commit] = Outcome(kDuplicates, [&](tQELImporter &e) {
            e.BatchSize = 1;
            e.CommitData = commit;
        });
    for (const char *savepoints : {"take", "refuse"})
        for (bool commit : {false, true}) {
            SCOPED_TRACE(std::string(savepoints) + (commit ? " commit-per-statement" : " one transaction"));
            qputenv("VX_SHIM_SAVEPOINTS", savepoints);
            RunOutcome o = Outcome(kDuplicates, [&](tQELImporter &e) {
                e.BatchSize = 3;
                e.CommitData = commit;
            });
            const bool oneAtATime = !commit && savepoints == std::string("refuse");
            EXPECT_EQ(BatchRows(), oneAtATime ? 0 : 3);
            const QStringList said = o.Log.filter(QStringLiteral("Information|Records are written one at a time"));
            ASSERT_EQ(said.size(), oneAtATime ? 1 : 0) << o.Log.join('\n').toStdString();
            if (oneAtATime) {
                EXPECT_TRUE(said.first().endsWith(QStringLiteral("refused a savepoint to return to: 42000 [shim] "
                                                                 "savepoints are not supported")))
                    << said.first().toStdString();
                o.Log.removeOne(said.first());
            }
            ExpectSameOutcome(o, alone[commit]);
        }
    qunsetenv("VX_SHIM_SAVEPOINTS");
    qunsetenv("VX_SHIM_DBMS");
}

// A batch that fails for a moment (the database locked by another program,
// as the SQLite driver answers it) is written again record by record, and
// the run goes on in batches: it ends as a run of single records does.
TEST_P(EngineOdbc, ABatchThatFailsForAMomentKeepsBatching)
{
    if (!isSqlite())
        GTEST_SKIP() << "the driver that meets a lock stands in for SQLite's";
    Conn += QStringLiteral("SyncPragma=off;"); // a thousand commits need not each wait for the disk
    QByteArray lines;
    for (int i = 1; i <= 1000; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    lines += "DUP,7,01/01/2024,1.00\r\n";
    const RunOutcome alone = Outcome(lines, [](tQELImporter &e) {
        e.BatchSize = 1;
        e.CommitData = true;
    });
    ASSERT_EQ(alone.Inserted, 1000);
    Conn.replace(QStringLiteral("{SQLite3}"), QStringLiteral("{SQLite3 Single Row}"));
    const QString trace = Dir.filePath(QStringLiteral("sqlite.trace"));
    Conn += QStringLiteral("Tracefile=") + trace + QLatin1Char(';');
    qputenv("VX_SHIM_REFUSE_AT", "busy");
    // The first batch of the run, and one after batches were written.
    for (const char *at : {"1", "3"}) {
        SCOPED_TRACE(at);
        qputenv("VX_SHIM_BUSY_AT", at);
        QFile::remove(trace);
        const RunOutcome batched = Outcome(lines, [](tQELImporter &e) { e.CommitData = true; });
        EXPECT_EQ(BatchRows(), 200);
        // The batch that met the lock went again in parts, the first of 128
        // records; the others of 200 went whole.
        int whole = 0, parts = 0;
        for (const QByteArray &l : ReadFile(trace).split('\n'))
            if (!l.startsWith("--") && l.contains("insert into ")) {
                whole += l.count("),(") == 199 ? 1 : 0;
                parts += l.count("),(") == 127 ? 1 : 0;
            }
        EXPECT_EQ(whole, 4);
        EXPECT_EQ(parts, 1);
        ExpectSameOutcome(batched, alone);
    }
    qunsetenv("VX_SHIM_REFUSE_AT");
    qunsetenv("VX_SHIM_BUSY_AT");
}

// A batch savepoint that could not be set for a moment leaves its batch
// unprotected, not lost: its records go one at a time, a failure for a
// moment of the third multi-row insert is no loss of the transaction, and
// the run goes on in batches, ending as a run of single records does.
TEST_P(EngineOdbc, ASavepointThatCouldNotBeSetCostsItsBatchNothing)
{
    if (!isSqlite())
        GTEST_SKIP() << "the driver whose savepoint fails stands in for SQLite's";
    QByteArray lines;
    for (int i = 1; i <= 1000; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    const RunOutcome alone = Outcome(lines, [](tQELImporter &e) { e.BatchSize = 1; });
    ASSERT_TRUE(alone.Ok) << alone.Msg.toStdString();
    Conn.replace(QStringLiteral("{SQLite3}"), QStringLiteral("{SQLite3 Single Row}"));
    qputenv("VX_SHIM_SAVEPOINT_FAILS_AT", "3");
    qputenv("VX_SHIM_REFUSE_AT", "busy");
    qputenv("VX_SHIM_BUSY_AT", "3");
    const RunOutcome batched = Outcome(lines, {});
    qunsetenv("VX_SHIM_SAVEPOINT_FAILS_AT");
    qunsetenv("VX_SHIM_REFUSE_AT");
    qunsetenv("VX_SHIM_BUSY_AT");
    EXPECT_EQ(BatchRows(), 200);
    EXPECT_EQ(batched.Ok, alone.Ok) << batched.Msg.toStdString();
    EXPECT_EQ(batched.Msg, alone.Msg);
    EXPECT_EQ(batched.Log, alone.Log);
    EXPECT_EQ(batched.Inserted, 1000);
    EXPECT_EQ(batched.Rows, alone.Rows);
}

// The SQLite driver compiles an insert again at every execution unless told
// otherwise: a run compiles each form of its insert (one record, a full
// batch, the shorter last one, the halves a refused batch is written again
// in) once, however many batches it writes.
TEST_P(EngineOdbc, EachFormOfTheInsertIsCompiledOnce)
{
    if (!isSqlite())
        GTEST_SKIP() << "the SQLite driver's trace counts the compilations";
    const QString trace = Dir.filePath(QStringLiteral("sqlite.trace"));
    Conn += QStringLiteral("Tracefile=") + trace + QLatin1Char(';');
    QByteArray lines;
    for (int i = 1; i <= 1050; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    lines += "DUP,7,01/01/2024,1.00\r\n";
    const RunOutcome o = Outcome(lines, [](tQELImporter &e) { e.CommitData = true; });
    EXPECT_EQ(o.Inserted, 1050);
    EXPECT_EQ(o.Rejected, 1);
    ASSERT_EQ(BatchRows(), 200);
    int compiled = 0;
    std::map<QByteArray, int> executed; // by form: how many rows it carries
    for (const QByteArray &l : ReadFile(trace).split('\n')) {
        const QByteArray t = l.trimmed().toLower();
        if (!t.contains("insert into "))
            continue;
        compiled += t.startsWith("-- sqlite3_prepare") ? 1 : 0;
        if (!t.startsWith("--"))
            ++executed[t];
    }
    EXPECT_EQ(compiled, int(executed.size()));
    // Five full batches, then the shorter last one (51 records), refused for
    // its duplicate at its end and written again in halves: 32, 16 and 2
    // records, then the last one alone.
    std::map<int, int> byRows;
    for (const auto &[form, times] : executed)
        byRows[int(form.count("),(")) + 1] += times;
    EXPECT_EQ(byRows, (std::map<int, int>{{200, 5}, {51, 1}, {32, 1}, {16, 1}, {2, 1}, {1, 1}}));
}

// Wide tables load at every batch size: a batch never asks the driver for
// more parameters than it takes (PostgreSQL's dropped the connection, and
// crashed, past its limit), and every row arrives.
TEST_P(EngineOdbc, WideTablesLoadWholeAtEveryBatchSize)
{
    struct Case {
        int Columns, Rows;
    };
    // Enough rows for several batches and a shorter last one.
    const Case cases[] = {{13, 1500}, {60, 1000}, {300, 300}, {1000, 100}};
    const int parameterLimit = isPostgres() ? 6000 : isMariaDb() ? 32000 : 32766;
    for (const Case &c : cases) {
        const QString table = UniqueName(QStringLiteral("e9_wide"));
        QStringList columns, fields;
        for (int i = 1; i <= c.Columns; ++i) {
            fields << QStringLiteral("C%1").arg(i);
            columns << fields.last() + QStringLiteral(" integer");
        }
        exec({QStringLiteral("create table ") + table + " (" + columns.join(',') + ")"});
        Spec.Table = table;
        Spec.SourceFields = fields;
        Spec.Blocks.clear();
        for (const QString &f : fields)
            Spec.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
        // Row r holds r * 1000 + column in every column.
        QByteArray lines;
        for (int r = 1; r <= c.Rows; ++r) {
            for (int i = 1; i <= c.Columns; ++i)
                lines += QByteArray::number(r * 1000 + i) + (i < c.Columns ? "," : "\r\n");
        }
        for (int batch : {0, 1000, 65535}) {
            SCOPED_TRACE(QStringLiteral("%1 columns, batch size %2").arg(c.Columns).arg(batch).toStdString());
            exec({QStringLiteral("delete from ") + table});
            QString msg;
            EXPECT_TRUE(Import(lines, msg, [&](tQELImporter &e) {
                e.BatchSize = batch;
                e.CommitData = true;
            })) << msg.toStdString();
            EXPECT_EQ(E->Inserted, c.Rows);
            EXPECT_EQ(E->Rejected, 0);
            const int rows = BatchRows();
            EXPECT_LE(int64_t(rows) * c.Columns, parameterLimit);
            EXPECT_EQ(rows == 0, parameterLimit / c.Columns < 2);
            const QString check = QStringLiteral("select count(*), count(distinct C1), min(C1), max(C%1), "
                                                 "sum(C%1 - C1) from ")
                                      .arg(c.Columns) +
                                  table;
            const QString expected = QStringLiteral("%1|%1|1001|%2|%3")
                                         .arg(c.Rows)
                                         .arg(c.Rows * 1000 + c.Columns)
                                         .arg(c.Rows * (c.Columns - 1));
            EXPECT_EQ(joinedRows(Conn, check).join(' ').toStdString(), expected.toStdString());
        }
    }
}

// Long texts fill a batch long before its count of records: it is written
// early, and every text arrives whole.
TEST_P(EngineOdbc, LongTextsGoThroughBatchesWhole)
{
    const QString table = UniqueName(QStringLiteral("e9_long"));
    const QString text = isMariaDb() ? "longtext" : "text"; // MariaDB's text holds 65,535 bytes
    exec({QStringLiteral("create table ") + table + " (ID integer, NOTE " + text + ")"});
    Spec.Table = table;
    Spec.SourceFields = {"ID", "NOTE"};
    Spec.Blocks = {{"ID", QStringLiteral("Mapped To"), "ID"}, {"NOTE", QStringLiteral("Mapped To"), "NOTE"}};
    const int records = 40, length = 300000;
    QByteArray lines;
    for (int i = 1; i <= records; ++i)
        lines += QByteArray::number(i) + "," + QByteArray(length - 1, 'a' + char(i % 26)) + "z\r\n";
    QString msg;
    ASSERT_TRUE(Import(lines, msg, [](tQELImporter &e) { e.CommitData = true; })) << msg.toStdString();
    EXPECT_EQ(E->Inserted, records);
    EXPECT_GT(BatchRows(), 1);
    const QString check = QStringLiteral("select count(*), sum(length(NOTE)), min(substr(NOTE, %1, 1)) from ")
                              .arg(length) +
                          table;
    EXPECT_EQ(joinedRows(Conn, check), QStringList{QStringLiteral("%1|%2|z").arg(records).arg(records * length)});
    EXPECT_EQ(joinedRows(Conn, QStringLiteral("select substr(NOTE, 1, 3) from ") + table + " where ID = 7"),
              QStringList{QStringLiteral("hhh")});
}

// Values far longer than a batch holds, of one line or several letters of
// several bytes, arrive whole, and the record the database refuses goes to
// the rejected-records file as its line was read, byte for byte.
TEST_P(EngineOdbc, LongValuesArriveAndAreRejectedWhole)
{
    const QString table = UniqueName(QStringLiteral("e9_longkey"));
    const QString type = isMariaDb() ? "longtext" : "text"; // MariaDB's text holds 65,535 bytes
    exec({QStringLiteral("create table ") + table + " (ID integer primary key, NOTE " + type + ")"});
    Spec.Table = table;
    Spec.SourceFields = {"ID", "NOTE"};
    Spec.Blocks = {{"ID", QStringLiteral("Mapped To"), "ID"}, {"NOTE", QStringLiteral("Mapped To"), "NOTE"}};
    struct Note {
        int Id;
        QByteArray Text;
    };
    const QByteArray ascii(5 << 20, 'a');
    QByteArray letters;
    while (letters.size() < (1 << 20))
        letters += "Zoë; 日本/😀 ";
    const Note notes[] = {{1, "short"}, {2, ascii + "z"}, {3, letters}, {2, "y" + ascii}, {4, letters + "!"}};
    QByteArray lines;
    for (const Note &n : notes)
        lines += QByteArray::number(n.Id) + "," + n.Text + "\r\n";
    QString msg;
    ASSERT_TRUE(Import(lines, msg, [](tQELImporter &e) { e.CommitData = true; })) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 4);
    EXPECT_EQ(E->Rejected, 1);
    EXPECT_GT(BatchRows(), 1);
    const QString text = QString::fromUtf8(letters);
    const qsizetype characters = text.toUcs4().size();
    const QStringList expected = {QStringLiteral("1|5|sho"), QStringLiteral("2|%1|aaa").arg(ascii.size() + 1),
                                  QStringLiteral("3|%1|%2").arg(characters).arg(text.left(3)),
                                  QStringLiteral("4|%1|%2").arg(characters + 1).arg(text.left(3))};
    // Lengths in characters, and each text compared whole with what was read.
    const QString length = isMariaDb() ? "char_length" : "length"; // MariaDB's length() counts bytes
    EXPECT_EQ(joinedRows(Conn, QStringLiteral("select ID, ") + length + "(NOTE), substr(NOTE, 1, 3) from " + table +
                                   " order by ID"),
              expected);
    for (const Note &n : {notes[1], notes[2], notes[4]})
        EXPECT_EQ(joinedRows(Conn, QStringLiteral("select NOTE from ") + table + " where ID = " +
                                       QString::number(n.Id))
                      .value(0)
                      .toUtf8(),
                  n.Text);
    EXPECT_EQ(ReadFile(E->RejectedFileName), "\xEF\xBB\xBF" "2,y" + ascii + "\r\n");
}

// A row a trigger skips without a word (SQLite's RAISE(IGNORE), a
// PostgreSQL BEFORE trigger returning NULL) is not written: its record is
// rejected with that said, whether records go in batches or alone, and the
// run, which the database did not refuse, keeps the others. The counters
// equal the table, and the rejected-records file the records skipped.
TEST_P(EngineOdbc, RowsATriggerSkipsAreRejectedNotCounted)
{
    if (isMariaDb())
        GTEST_SKIP() << "a MariaDB trigger cannot skip a row";
    const QString trigger = UniqueName(QStringLiteral("e9_skip"));
    if (isPostgres())
        exec({QStringLiteral("create function ") + trigger +
                  QStringLiteral("() returns trigger as $$ begin if new.ORDERNO % 5 = 0 then return null; end if; "
                                 "return new; end $$ language plpgsql"),
              QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
                  QStringLiteral(" for each row execute function ") + trigger + QStringLiteral("()")});
    else
        exec({QStringLiteral("create trigger ") + trigger + QStringLiteral(" before insert on ") + Table +
              QStringLiteral(" when new.ORDERNO % 5 = 0 begin select raise(IGNORE); end")});
    QByteArray lines, skipped = "\xEF\xBB\xBF";
    for (int i = 1; i <= 23; ++i) {
        const QByteArray line = "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
        lines += line;
        if (i % 5 == 0)
            skipped += line;
    }
    for (bool commit : {false, true})
        for (int batch : {0, 1, 7}) {
            SCOPED_TRACE(std::string(commit ? "commit-per-statement" : "one transaction") + " batch " +
                         std::to_string(batch));
            const RunOutcome o = Outcome(lines, [&](tQELImporter &e) {
                e.CommitData = commit;
                e.BatchSize = batch;
            });
            EXPECT_TRUE(o.Ok) << o.Msg.toStdString();
            EXPECT_EQ(o.Inserted, 19);
            EXPECT_EQ(o.Rows.size(), o.Inserted);
            EXPECT_EQ(o.Rejected, 4);
            EXPECT_EQ(o.RejectedFile, skipped);
            const QStringList said = o.Log.filter(QStringLiteral(
                "Record Rejected: Insert failed: the database wrote no row for the record and gave no reason"));
            EXPECT_EQ(said.size(), 4) << o.Log.join('\n').toStdString();
        }
}

// MariaDB as its users meet it, each case asserting that the table holds
// what Inserted says and the rejected-records file what Rejected says: a
// value an ENUM or SET column refuses in strict mode (which the driver
// answers as a warning with no row written); a session without a strict
// mode, where the server would store what it can of a value (each such
// record refused, naming the field and the value); UPDATE run twice with
// the values the rows hold, through a connection string and through a data
// source whose other options stay; a table without transactions, which keeps
// what was written when the run fails; names with a backtick and a double
// quote.
TEST_P(EngineOdbc, MariaDbImportCases)
{
    if (!isMariaDb())
        GTEST_SKIP() << "MariaDB's own cases";
    struct Case {
        const char *Name;
        QStringList Columns; // "name type"; the first is the key
        QString Table;       // as created (in double quotes) and configured
        QString Engine;      // storage engine, when not the default
        QByteArray Lines;    // tab-separated
        bool Commit;
        QString Setting;     // added to the connection string
        int64_t Inserted, Rejected;
        QStringList Said;    // in the rejection lines, in order
        bool Ok = true;
        QString Transformation = QStringLiteral("ADD");
    };
    QByteArray enums, sets;
    for (int i = 1; i <= 1000; ++i)
        enums += QByteArray::number(i) + (i == 500 ? "\tzz\n" : i % 2 ? "\ta\n" : "\tb\n");
    for (int i = 1; i <= 10; ++i)
        sets += QByteArray::number(i) + (i == 4 ? "\tx,q\n" : "\tx,y\n");
    const QByteArray emoji = QByteArray("\xF0\x9F\x98\x80").repeated(100);
    const QByteArray loose = "1\t1.50\t1\tshort\t2000\n"
                             "2\t12345.67\t1\tshort\t2000\n"
                             "3\t1.50\t-1\tshort\t2000\n"
                             "4\t1.50\t1\t" + emoji + "\t2000\n"
                             "5\t1.50\t1\tshort\t1800\n"
                             "6\t2.50\t2\tfine\t2024\n";
    const QStringList looseColumns = {"ID int", "D decimal(5,2)", "U int unsigned", "T tinytext", "Y year"};
    const QString notStrict = QStringLiteral("InitStmt={SET SESSION sql_mode=''};");
    const QString instead = QStringLiteral("Insert failed: the database changes the value of field ");
    const QStringList changed = {instead + "D ('12345.67') instead of refusing it: Warning 1264 ",
                                 instead + "U ('-1') instead of refusing it: Warning 1264 ",
                                 instead + "T ('" + QString::fromUtf8(emoji).left(200),
                                 instead + "Y ('1800') instead of refusing it: Warning 1264 "};
    const QByteArray names = "1\ta\n2\tb\n2\tc\n3\td\n";
    // A duplicate key beside a value the server would change, in one batch:
    // the records are searched after a failure that leaves the transaction
    // usable, and the changed one is still refused and taken back.
    const QByteArray mixed = "1\t1.50\t1\tshort\t2000\n"
                             "2\t1.50\t1\tshort\t2000\n"
                             "2\t1.50\t1\tshort\t2000\n"
                             "4\t12345.67\t1\tshort\t2000\n"
                             "5\t1.50\t1\tshort\t2000\n"
                             "6\t1.50\t1\tshort\t2000\n"
                             "7\t1.50\t1\tshort\t2000\n"
                             "8\t1.50\t1\tshort\t2000\n";
    const Case cases[] = {
        {"enum, commit as it goes", {"ID int", "E enum('a','b')"}, "e9_enum", {}, enums, true, {}, 999, 1,
         {"Data truncated for column 'E' at row 1"}},
        {"enum, one transaction", {"ID int", "E enum('a','b')"}, "e9_enum", {}, enums, false, {}, 0, 1,
         {"Data truncated for column 'E' at row 1"}, false},
        {"set", {"ID int", "S set('x','y')"}, "e9_set", {}, sets, true, {}, 9, 1,
         {"Data truncated for column 'S' at row 1"}},
        {"no strict mode, commit as it goes", looseColumns, "e9_loose", {}, loose, true, notStrict, 2, 4, changed},
        {"no strict mode, one transaction", looseColumns, "e9_loose", {}, loose, false, notStrict, 0, 4, changed,
         false},
        {"no strict mode, a duplicate beside a changed value", looseColumns, "e9_mixed", {}, mixed, false, notStrict,
         0, 2, {"Duplicate entry '2'", changed.first()}, false},
        {"no transactions", {"ID int", "N varchar(10)"}, "e9_myisam", QStringLiteral("MyISAM"), names, false, {}, 3,
         1, {"Duplicate entry '2'"}, false},
        {"names", {"`ID`\"`` int", "\"N\"\"`` varchar(10)"}, "e9`odd\"name", {}, names, true, {}, 3, 1,
         {"Duplicate entry '2'"}},
        // Nothing to take a changed value back with: the table keeps it, said.
        {"no transactions, no strict mode", looseColumns, "e9_loose_myisam", QStringLiteral("MyISAM"), loose, true,
         notStrict, 6, 0, {}},
    };
    for (const Case &c : cases)
        for (int batch : {0, 1}) {
            SCOPED_TRACE(std::string(c.Name) + (batch ? ", one at a time" : ", in batches"));
            QStringList columns;
            ScriptSpec script;
            script.SourceFile = Dir.filePath(QStringLiteral("cases.txt"));
            script.Delimiter = QStringLiteral("TAB");
            script.Table = c.Table;
            for (const QString &col : c.Columns) {
                // A name in backticks, with "``" for one, or as written.
                QString name = col.section(QLatin1Char(' '), 0, 0);
                if (name.startsWith(QLatin1Char('`')))
                    name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
                const QString quoted = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                       QLatin1Char('"');
                columns << quoted + col.mid(col.indexOf(QLatin1Char(' '))) +
                               (columns.isEmpty() ? QStringLiteral(" primary key") : QString());
                script.SourceFields << QStringLiteral("F%1").arg(columns.size());
                script.Blocks.push_back({name, QStringLiteral("Mapped To"), script.SourceFields.last()});
            }
            const QString table = QLatin1Char('"') + QString(c.Table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                  QLatin1Char('"');
            exec({QStringLiteral("drop table if exists ") + table,
                  QStringLiteral("create table ") + table + " (" + columns.join(", ") + ")" +
                      (c.Engine.isEmpty() ? QString() : QStringLiteral(" engine=") + c.Engine)});
            WriteFile(script.SourceFile, c.Lines);
            QFile::remove(Dir.filePath(QStringLiteral("run.log")));
            E = OdbcTextEngine(Dir, Conn + c.Setting);
            E->Script = BuildScript(script);
            E->LoadScript(E->Script);
            E->CommitData = c.Commit;
            E->BatchSize = batch;
            QString msg;
            const bool ok = E->RunImport(msg);
            EXPECT_EQ(ok, c.Ok) << msg.toStdString();
            const QStringList log = ReadLog(E->LogFileName);
            const QList<QStringList> count = rows(QStringLiteral("select count(*) from ") + table);
            EXPECT_EQ(count.value(0).value(0).toLongLong(), E->Inserted);
            EXPECT_EQ(E->Inserted, c.Inserted) << log.join('\n').toStdString();
            EXPECT_EQ(E->Rejected, c.Rejected);
            const QStringList rejected = readLines(E->RejectedFileName);
            EXPECT_EQ(rejected.size(), E->Rejected);
            const QStringList refusals = log.filter(QStringLiteral("Record Rejected: "));
            ASSERT_EQ(refusals.size(), c.Said.size()) << log.join('\n').toStdString();
            for (qsizetype i = 0; i < refusals.size(); ++i)
                EXPECT_TRUE(refusals[i].contains(c.Said[i])) << refusals[i].toStdString();
            if (!c.Engine.isEmpty() && c.Commit) {
                EXPECT_EQ(log.filter(QStringLiteral("the table keeps the record so, since it cannot take the write "
                                                    "back")).size(),
                          4)
                    << log.join('\n').toStdString();
            } else if (!c.Engine.isEmpty()) {
                // The run failed, and the table keeps what was written: said so.
                EXPECT_TRUE(msg.contains(QStringLiteral("could not be rolled back"))) << msg.toStdString();
                EXPECT_TRUE(msg.contains(QStringLiteral("The table keeps the 3 records written."))) << msg.toStdString();
                EXPECT_EQ(log.filter(QStringLiteral("Information|Records are written one at a time: the table")).size(),
                          batch ? 0 : 1);
            }
        }
}

// An UPDATE is judged as an insert is: a value the server refuses with a
// warning, or would change in a session without a strict mode, refuses its
// record, and the row keeps its values; committed as they go, the others
// stay.
TEST_P(EngineOdbc, MariaDbUpdatesAreJudgedByWhatTheServerDid)
{
    if (!isMariaDb())
        GTEST_SKIP() << "MariaDB's own cases";
    const QString table = UniqueName(QStringLiteral("e9_upd"));
    ScriptSpec script;
    script.SourceFile = Dir.filePath(QStringLiteral("updates.txt"));
    script.Delimiter = QStringLiteral("TAB");
    script.Table = table;
    script.Transformation = QStringLiteral("UPDATE");
    script.SourceFields = {"ID", "E", "D"};
    for (const QString &f : script.SourceFields)
        script.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
    script.Blocks[0].Key = true;
    WriteFile(script.SourceFile, "1\tb\t1.00\n2\tzz\t1.00\n3\ta\t12345.67\n4\tb\t2.00\n");
    for (const char *mode : {"STRICT_TRANS_TABLES", ""}) {
        SCOPED_TRACE(*mode ? "strict" : "not strict");
        exec({QStringLiteral("drop table if exists ") + table,
              QStringLiteral("create table ") + table + " (ID int primary key, E enum('a','b'), D decimal(5,2))",
              QStringLiteral("insert into ") + table + " values (1, 'a', 0), (2, 'a', 0), (3, 'a', 0), (4, 'a', 0)"});
        QFile::remove(Dir.filePath(QStringLiteral("run.log")));
        E = OdbcTextEngine(Dir, Conn + QStringLiteral("InitStmt={SET SESSION sql_mode='%1'};").arg(QLatin1String(mode)));
        E->Script = BuildScript(script);
        E->LoadScript(E->Script);
        E->CommitData = true;
        QString msg;
        EXPECT_TRUE(E->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(E->Updated, 2);
        EXPECT_EQ(E->Failed, 2);
        EXPECT_EQ(E->Rejected, 2);
        EXPECT_EQ(readLines(E->RejectedFileName).size(), 2);
        EXPECT_EQ(joinedRows(Conn, QStringLiteral("select ID, E, D from ") + table + " order by ID"),
                  QStringList({"1|b|1.00", "2|a|0.00", "3|a|0.00", "4|b|2.00"}));
    }
}

// UPDATE run twice with the values its rows already hold counts them
// updated on MariaDB too, connected through a connection string with an
// option of its own or through a data source with the user name and
// password beside it.
TEST_P(EngineOdbc, UpdatesCountTheRowsTheyFindOnMariaDb)
{
    if (!isMariaDb())
        GTEST_SKIP() << "an option of MariaDB's driver";
    QByteArray lines;
    for (int i = 1; i <= 20; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + ",01/01/2024,1.00\r\n";
    QString msg;
    ASSERT_TRUE(Import(lines, msg)) << msg.toStdString();
    QTemporaryDir ini;
    const QByteArray savedIni = qgetenv("ODBCINI");
    WriteFile(ini.filePath(QStringLiteral("odbc.ini")),
              "[VxMariaDb]\nDriver=MariaDB\nServer=" + qgetenv("VX_MARIADB_HOST") + "\nPort=" +
                  qgetenv("VX_MARIADB_PORT") + "\nDatabase=" + schema.toUtf8() + "\nOption=16\n");
    Spec.Transformation = QStringLiteral("UPDATE");
    for (bool dsn : {false, true}) {
        SCOPED_TRACE(dsn ? "data source" : "connection string");
        for (int run = 1; run <= 2; ++run) {
            if (dsn)
                qputenv("ODBCINI", QFile::encodeName(ini.filePath(QStringLiteral("odbc.ini"))));
            const bool ok = Import(lines, msg, [&](tQELImporter &e) {
                if (!dsn) {
                    TDataTargetRec t = e.DataTarget;
                    t.Server = WideToAnsi(Conn + QStringLiteral("OPTION=16;"));
                    e.SetDataTarget(t);
                    return;
                }
                TDataTargetRec t = e.DataTarget;
                t.Server = "VxMariaDb";
                t.UserName = qgetenv("VX_MARIADB_USER");
                t.Password = qgetenv("VX_MARIADB_PASSWORD");
                e.SetDataTarget(t);
            });
            qputenv("ODBCINI", savedIni);
            EXPECT_TRUE(ok) << msg.toStdString();
            EXPECT_EQ(E->Updated, 20);
            EXPECT_EQ(E->Unmatched, 0);
        }
    }
}

VX_INSTANTIATE_DB_TEST_SUITE(EngineOdbc);

// A bulk copy cannot be rolled back: a stop keeps every row it sent, in
// committed batches or in the last one, which its end saves.
TEST_F(SqlServerImport, AStopKeepsEveryRowTheBulkCopySent)
{
    QByteArray lines;
    for (int i = 1; i <= 100; ++i)
        lines += "C" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
    Make("varchar(10)", lines);
    E.BatchSize = 20; // the stop falls inside the second batch
    E.onPreview = [](const TQELFieldDefs &, bool &stop, bool, int RecNo, int) { stop = RecNo == 30; };
    QString msg;
    EXPECT_TRUE(E.RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(msg, QStringLiteral("Stopped by the user at record 30. The table keeps the 30 records written."))
        << msg.toStdString();
    EXPECT_EQ(E.Inserted, 30);
    EXPECT_EQ(joinedRows(Db.ConnectionString(), QStringLiteral("select * from orders")).size(), 30);
}

// ---------------------------------------------------------------- a database source

// A PostgreSQL table read as the source of an import into SQLite: its values
// arrive whole, however long, time stamps and times with their fractions,
// and dates no date structure holds as the server's text; bytes stay the
// bytes they are in a text column, as SQLite keeps them.
TEST(DatabaseSource, PostgresTableIntoSqliteArrivesWhole)
{
    VX_REQUIRE_POSTGRES(pg);
    TInvariantSettings fixed{FixedEngineClock};
    const QString schema = UniqueName(QStringLiteral("e9_src"));
    const QString source = schema + QStringLiteral(".whole");
    QString longText, longJson = QStringLiteral("[");
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("aé漢😀z");
    for (int i = 0; i < 200; ++i)
        longJson += QStringLiteral("1,");
    longJson += QStringLiteral("1]");
    const QString emoji = QStringLiteral("😀😀😀😀😀");
    exec(pg, {"create schema " + schema,
              "create table " + source + " (ID int, V varchar, J json, A int[], I interval, N numeric, "
                                         "E varchar(5), D date, TS timestamp, TM time, B bytea, U uuid)",
              "insert into " + source + " values (1, '" + longText + "', '" + longJson +
                  "', array_fill(7, array[150]), '1 year 2 mons 3 days 04:05:06.789 ago'::interval - "
                  "'100 years'::interval, 1e-70, '" + emoji + "', 'infinity', 'infinity', '24:00:00', "
                  "'\\x0102ff00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11')",
              "insert into " + source + " values (2, 'x', '[]', '{}', '1 day', 0.10, 'abc', '10000-01-01', "
                                        "'2024-03-01 12:34:56.123456', '12:34:56.5', '', null)"});
    struct Drop {
        QString cs, schema;
        ~Drop()
        {
            QString msg;
            ExecSql(cs, {"drop schema " + schema + " cascade"}, msg);
        }
    } drop{pg, schema};

    TSqliteDb target;
    const QStringList columns = {"ID", "V", "J", "A", "I", "N", "E", "D", "TS", "TM", "B", "U"};
    exec(target.ConnectionString(), {"create table whole (" + columns.join(" text, ") + " text)"});
    QTemporaryDir dir;
    const auto e = OdbcSourceEngine(dir, target.ConnectionString(), ByNameLayout(dir, QStringLiteral("whole"), columns),
                                    pg, source);
    QString msg;
    ASSERT_TRUE(e->RunImport(msg)) << msg.toStdString() << ReadLog(e->LogFileName).join('\n').toStdString();
    EXPECT_EQ(e->Inserted, 2);
    const QStringList expected[] = {
        {"1", longText, longJson, "{" + QStringLiteral("7,").repeated(149) + "7}",
         "-101 years -2 mons -3 days -04:05:06.789", "0." + QString(69, '0') + "1", emoji, "infinity", "infinity",
         "24:00:00", "X'0102FF00'", "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"},
        {"2", "x", "[]", "{}", "1 day", "0.10", "abc", "10000-01-01", "2024-03-01 12:34:56.123456", "12:34:56.5", "X''",
         ""},
    };
    const QList<QStringList> rows = QueryRows(target.ConnectionString(), "select * from whole order by ID");
    ASSERT_EQ(rows.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (qsizetype c = 0; c < columns.size(); ++c)
            EXPECT_EQ(rows[r].value(c), expected[r].value(c)) << "row " << r + 1 << ", " << columns[c].toStdString();
}

// ---------------------------------------------------------------- values by value

namespace {
// One database of a path: a fresh SQLite file, or a schema (PostgreSQL) or
// database (MariaDB) of its own, dropped at the end.
struct TPathDb {
    QString Kind, Cs, Base, Schema;
    std::unique_ptr<TSqliteDb> File;

    explicit TPathDb(const QString &K) : Kind(K)
    {
        if (Kind == QLatin1String("sqlite")) {
            File = std::make_unique<TSqliteDb>();
            Cs = File->ConnectionString();
            return;
        }
        Base = Kind == QLatin1String("postgres") ? PostgresConnectionString() : MariaDbConnectionString();
        if (Base.isEmpty())
            return;
        Schema = UniqueName(QStringLiteral("vals"));
        QString msg;
        if (Kind == QLatin1String("postgres")) {
            if (ExecSql(Base, {"create schema " + Schema}, msg))
                Cs = Base + QStringLiteral("ConnSettings={set search_path to ") + Schema + QStringLiteral("};");
        } else if (ExecSql(Base, {"create database " + Schema}, msg)) {
            Cs = MariaDbConnectionString(Schema);
        }
    }
    ~TPathDb()
    {
        QString msg;
        if (!Cs.isEmpty() && Kind == QLatin1String("postgres"))
            ExecSql(Base, {"drop schema " + Schema + " cascade"}, msg);
        else if (!Cs.isEmpty() && Kind == QLatin1String("mariadb"))
            ExecSql(Base, {"drop database " + Schema}, msg);
    }
    bool Is(const char *K) const { return Kind == QLatin1String(K); }
    QString Columns() const
    {
        return Is("postgres")  ? QStringLiteral("id integer, b bytea, d float8, t text, i bigint")
               : Is("mariadb") ? QStringLiteral("id int, b longblob, d double, t longtext character set utf8mb4, "
                                                "i bigint")
                               : QStringLiteral("id integer, b blob, d real, t text, i integer");
    }
    // Bytes and UTF-8 text from hexadecimal digits, so that no driver's
    // conversion touches the values the table starts with.
    QString Bytes(const QByteArray &Hex) const
    {
        return Is("postgres") ? "'\\x" + QString::fromLatin1(Hex) + "'::bytea" : "x'" + QString::fromLatin1(Hex) + "'";
    }
    QString Text(const QByteArray &Hex) const
    {
        return Is("postgres")  ? "convert_from(" + Bytes(Hex) + ", 'UTF8')"
               : Is("mariadb") ? "convert(" + Bytes(Hex) + " using utf8mb4)"
                               : "cast(" + Bytes(Hex) + " as text)";
    }
    // Each row as id|bytes|text|integer: bytes and text in hexadecimal
    // digits (UTF-8), "null" for a null, and on SQLite the storage class
    // where it is not the column's own.
    QStringList Values(const QString &Table) const
    {
        const QString sql =
            Is("sqlite")
                ? "select id, case typeof(b) when 'blob' then lower(hex(b)) else typeof(b) end, "
                  "case typeof(t) when 'text' then lower(hex(t)) else typeof(t) end, "
                  "case typeof(i) when 'integer' then i else typeof(i) end from " + Table + " order by id"
            : Is("postgres") ? "select id, coalesce(encode(b, 'hex'), 'null'), "
                               "coalesce(encode(convert_to(t, 'UTF8'), 'hex'), 'null'), coalesce(i::text, 'null') from " +
                                   Table + " order by id"
                             : "select id, coalesce(lower(hex(b)), 'null'), coalesce(lower(hex(t)), 'null'), "
                               "coalesce(cast(i as char), 'null') from " + Table + " order by id";
        return joinedRows(Cs, sql);
    }
    // The doubles as their bits, read without any text: PostgreSQL's own
    // bytes of each, and on SQLite each value halved or doubled (exact steps)
    // into [2^52, 2^53), where it is an integer. MariaDB: none.
    std::map<int, quint64> DoubleBits(const QString &Table) const
    {
        std::map<int, quint64> bits;
        if (Is("postgres")) {
            for (const QStringList &r : QueryRows(Cs, "select id, encode(float8send(d), 'hex') from " + Table +
                                                          " where d is not null"))
                bits[r[0].toInt()] = r[1].toULongLong(nullptr, 16);
        } else if (Is("sqlite")) {
            const QString lo = QStringLiteral("4503599627370496"), hi = QStringLiteral("9007199254740992");
            const QString sql =
                "with recursive s(id, neg, x, k) as (select id, d < 0, abs(d), 0 from " + Table +
                " where typeof(d) = 'real' and d <> 0 union all select id, neg, "
                "case when x < 1048576 then x * 4294967296 when x < " + lo + " then x * 2 "
                "when x >= 38685626227668133590597632 then x / 4294967296 else x / 2 end, "
                "case when x < 1048576 then k + 32 when x < " + lo + " then k + 1 "
                "when x >= 38685626227668133590597632 then k - 32 else k - 1 end "
                "from s where x < " + lo + " or x >= " + hi + ") "
                "select id, neg, cast(x as integer), k from s where x >= " + lo + " and x < " + hi +
                " union all select id, 0, 0, 0 from " + Table + " where typeof(d) = 'real' and d = 0";
            for (const QStringList &r : QueryRows(Cs, sql)) {
                const double v = std::ldexp(double(r[2].toLongLong()), -r[3].toInt());
                bits[r[0].toInt()] = std::bit_cast<quint64>(r[1] == QLatin1String("1") ? -v : v);
            }
        }
        return bits;
    }
};

// The rows as lines, the first that differ said in full.
void expectRows(const QStringList &Got, const QStringList &Want, const char *What)
{
    EXPECT_EQ(Got.size(), Want.size()) << What;
    int shown = 0;
    for (qsizetype i = 0; i < qMin(Got.size(), Want.size()) && shown < 5; ++i)
        if (Got[i] != Want[i]) {
            ADD_FAILURE() << What << ": " << Got[i].toStdString() << "\n  expected " << Want[i].toStdString();
            ++shown;
        }
}

struct TValuePath {
    const char *From, *To;
};
void PrintTo(const TValuePath &P, std::ostream *Os) { *Os << P.From << " to " << P.To; }

class DatabaseSourcePath : public testing::TestWithParam<TValuePath> {};

std::string PathName(const testing::TestParamInfo<TValuePath> &Info)
{
    auto name = [](const char *K) {
        return std::string(qstrcmp(K, "postgres") == 0 ? "PostgreSQL" : qstrcmp(K, "mariadb") == 0 ? "MariaDB" : "SQLite");
    };
    return name(Info.param.From) + "To" + name(Info.param.To);
}
} // namespace

// A database source's values compared by what they are, not by their
// texts: bytes stay bytes (empty ones too), doubles keep every bit (the
// ends of the range, the smallest subnormal, random bit patterns), text
// keeps every code point (plane 16, U+FEFF), integers their 64 bits. A
// NaN is kept where the target keeps it, and refused with a reason where
// SQLite would store NULL instead. Record by record and batched.
TEST_P(DatabaseSourcePath, ValuesArriveAsTheyAre)
{
    const TValuePath path = GetParam();
    TPathDb from(QLatin1String(path.From));
    if (from.Base.isEmpty() && !from.File)
        GTEST_SKIP() << path.From << " test server not started";
    ASSERT_FALSE(from.Cs.isEmpty());
    TPathDb ownTo(QLatin1String(path.To));
    const bool sameDb = qstrcmp(path.From, path.To) == 0 && !from.Is("sqlite");
    const TPathDb &to = sameDb ? from : ownTo;
    if (to.Base.isEmpty() && !to.File)
        GTEST_SKIP() << path.To << " test server not started";
    ASSERT_FALSE(to.Cs.isEmpty());
    TInvariantSettings fixed{FixedEngineClock};

    struct TRow {
        int Id;
        QByteArray Bytes; // hexadecimal digits; "null" for none
        double D;
        QString Text;
        QString Int;
        bool NullText = false;
    };
    const double minSub = std::numeric_limits<double>::denorm_min();
    std::vector<TRow> cases = {
        {1, "0102ff00", std::numeric_limits<double>::max(), QStringLiteral("mid\uFEFFbom \U00100041\U0010FFFF"),
         "9223372036854775807"},
        {2, "", -std::numeric_limits<double>::max(), QStringLiteral(" "), "-9223372036854775808"},
        {3, "null", std::numeric_limits<double>::min(), QStringLiteral("\uFEFFlead é漢😀"), "0"},
        {4, "00", 0.1, QStringLiteral("\t"), "-1"},
        {5, "3432", 0.30000000000000004, QStringLiteral("42"), "42"},
    };
    if (!from.Is("mariadb"))
        cases.push_back({6, "null", minSub, QStringLiteral("x"), "1"});
    std::mt19937_64 random(58);
    for (int id = 100; id < 2100; ++id) {
        double d;
        do
            d = std::bit_cast<double>(random());
        while (!std::isfinite(d) || (from.Is("mariadb") && std::fpclassify(d) == FP_SUBNORMAL));
        cases.push_back({id, "null", d, QString(), QString::number(qint64(random())), true});
    }

    QStringList fill, expected;
    std::map<int, quint64> expectedBits;
    for (const TRow &c : cases) {
        const QByteArray textHex = c.Text.toUtf8().toHex();
        const QString integer = c.Int == QLatin1String("-9223372036854775808") ? QStringLiteral("(-9223372036854775807 - 1)")
                                                                                : c.Int;
        fill << QStringLiteral("(%1, %2, %3, %4, %5)")
                    .arg(c.Id)
                    .arg(c.Bytes == "null" ? QStringLiteral("null") : from.Bytes(c.Bytes),
                         from.Is("postgres") ? QString::asprintf("'%.16e'::float8", c.D) : QString::asprintf("%.16e", c.D),
                         c.NullText ? QStringLiteral("null") : from.Text(textHex),
                         integer);
        expected << QStringLiteral("%1|%2|%3|%4")
                        .arg(c.Id)
                        .arg(QString::fromLatin1(c.Bytes), c.NullText ? QStringLiteral("null") : QString::fromLatin1(textHex),
                             c.Int);
        expectedBits[c.Id] = std::bit_cast<quint64>(c.D);
    }
    QStringList sourceExpected = expected;
    if (from.Is("postgres")) {
        // NaN: PostgreSQL keeps it, SQLite would make it NULL.
        fill << QStringLiteral("(0, null, 'NaN', null, 0)");
        sourceExpected.prepend(QStringLiteral("0|null|null|0"));
        if (to.Is("postgres")) {
            expected.prepend(QStringLiteral("0|null|null|0"));
            expectedBits[0] = 0x7ff8000000000000ull;
        }
    }
    exec(from.Cs, {"create table src (" + from.Columns() + ")"});
    // A statement of some thousand rows, as every server takes one.
    for (qsizetype i = 0; i < fill.size(); i += 500)
        exec(from.Cs, {"insert into src values " + fill.mid(i, 500).join(QStringLiteral(", "))});
    expectRows(from.Values(QStringLiteral("src")), sourceExpected, "the source as meant");
    if (HasFailure())
        return;
    // The target is held to the source's own doubles (SQLite's reading of a
    // literal may differ from the C library's in the last bit).
    std::map<int, quint64> sourceBits = from.DoubleBits(QStringLiteral("src"));
    if (from.Is("mariadb"))
        sourceBits = expectedBits;
    if (from.Is("postgres"))
        for (const TRow &c : cases)
            ASSERT_EQ(sourceBits[c.Id], std::bit_cast<quint64>(c.D)) << "the source's double of row " << c.Id;
    // dt: the doubles again, as texts.
    exec(to.Cs, {"create table vals (" + to.Columns() + ", dt text)"});

    QTemporaryDir dir;
    ScriptSpec layout = ByNameLayout(dir, QStringLiteral("vals"), {"id", "b", "d", "t", "i"});
    layout.Blocks.push_back({QStringLiteral("dt"), QStringLiteral("Mapped To"), QStringLiteral("d")});
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "record by record, decimal comma" : "batched");
        // A database's value is no export: its numbers keep their point.
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = batch ? QLatin1Char(',') : QLatin1Char('.');
        fs.ThousandSeparator = batch ? QLatin1Char('.') : QLatin1Char(',');
        SetFormatSettings(fs);
        exec(to.Cs, {QStringLiteral("delete from vals")});
        const auto e = OdbcSourceEngine(dir, to.Cs, layout, from.Cs, QStringLiteral("src"));
        e->BatchSize = batch;
        QString msg;
        e->RunImport(msg);
        const QStringList lines = ReadLog(e->LogFileName);
        EXPECT_EQ(e->Inserted, qsizetype(cases.size()) + (expected.size() > qsizetype(cases.size()) ? 1 : 0))
            << msg.toStdString() << lines.join('\n').toStdString();
        if (from.Is("postgres") && to.Is("sqlite")) {
            EXPECT_EQ(e->Rejected, 1);
            EXPECT_EQ(lines.filter(QStringLiteral("Value of field d is NaN (not a number), which SQLite")).size(), 1)
                << lines.join('\n').toStdString();
        }
        expectRows(to.Values(QStringLiteral("vals")), expected, "the target");
        std::map<int, quint64> want = sourceBits;
        const std::map<int, quint64> got = to.Is("mariadb") ? want : to.DoubleBits(QStringLiteral("vals"));
        if (to.Is("sqlite"))
            want.erase(0);
        EXPECT_EQ(got.size(), want.size());
        int wrong = 0;
        for (const auto &[id, b] : want)
            if (auto it = got.find(id); it == got.end() || it->second != b)
                if (++wrong <= 5)
                    ADD_FAILURE() << "double of row " << id << ": " << std::hex << b << " arrived as "
                                  << (it == got.end() ? 0 : it->second);
        EXPECT_EQ(wrong, 0);
        int texts = 0;
        for (const QStringList &r : QueryRows(to.Cs, QStringLiteral("select id, dt from vals where id > 0"))) {
            bool ok = false;
            const double v = r[1].toDouble(&ok); // C locale
            const auto it = want.find(r[0].toInt());
            if ((!ok || it == want.end() || std::bit_cast<quint64>(v) != it->second) && ++texts <= 5)
                ADD_FAILURE() << "double of row " << r[0].toStdString() << " as text: " << r[1].toStdString();
        }
        EXPECT_EQ(texts, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DatabaseSourcePath,
                         testing::Values(TValuePath{"postgres", "sqlite"}, TValuePath{"sqlite", "postgres"},
                                         TValuePath{"sqlite", "sqlite"}, TValuePath{"mariadb", "sqlite"},
                                         TValuePath{"postgres", "postgres"}),
                         PathName);

// SQLite types each value, not each column: a column of no type keeps each
// value's own kind through a SQLite source, and the columns of a statement's
// expressions (whose type no catalogue gives) keep every digit of their
// doubles, DBL_MAX included, as a REAL stored in a NUMERIC column does.
TEST(DatabaseSource, SqliteValuesKeepTheirKindAndDigits)
{
    TInvariantSettings fixed{FixedEngineClock};
    TSqliteDb source, target;
    // The same table in the target, to hold the values to.
    const QStringList fill = {"create table src (id integer, x blob, n numeric)",
                              "insert into src values (1, 42, 0.1 + 0.2), (2, 0.5, 1e-300 / 3), "
                              "(3, 'abc', 2.0 / 3), (4, x'00ff', null), (5, null, 12345678901234567)"};
    exec(source.ConnectionString(), fill);
    exec(target.ConnectionString(), fill + QStringList{"create table vals (id integer, x blob, n numeric, e real, m real)"});
    QTemporaryDir dir;
    const auto e = OdbcSourceEngine(
        dir, target.ConnectionString(), ByNameLayout(dir, QStringLiteral("vals"), {"id", "x", "n", "e", "m"}),
        source.ConnectionString(), QString(),
        QStringLiteral("select id, x, n, n * 3 - 0.1 as e, 1.7976931348623157e308 * (id - 4) as m from src"));
    QString msg;
    ASSERT_TRUE(e->RunImport(msg)) << msg.toStdString() << ReadLog(e->LogFileName).join('\n').toStdString();
    EXPECT_EQ(e->Inserted, 5);
    // Each double is held to the same expression computed in the target:
    // equal only when every bit arrived.
    EXPECT_EQ(joinedRows(target.ConnectionString(),
                         "select v.id, typeof(v.x), quote(v.x), v.x is s.x, v.n is s.n, "
                         "v.e is s.n * 3 - 0.1, v.m is 1.7976931348623157e308 * (v.id - 4) "
                         "from vals v join src s on s.id = v.id order by v.id"),
              QStringList({"1|integer|42|1|1|1|1", "2|real|0.5|1|1|1|1", "3|text|'abc'|1|1|1|1",
                           "4|blob|X'00FF'|1|1|1|1", "5|null|NULL|1|1|1|1"}));
}
