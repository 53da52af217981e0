// The engine end to end: text files into SQLite and PostgreSQL tables
// through the ODBC writer.

#include "EngineTestSupport.h"
#include "ODBCImporterDMUn.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <map>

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

// A SQL Server target adds through the bulk copy (the stand-in library puts
// the rows into SQLite), which is handed the loader log next to the log.
TEST(SqlServerImport, NewRecordsGoThroughTheBulkCopyWithTheLoaderLog)
{
    TInvariantSettings fixed(FixedEngineClock);
    TFakeBcp bcp;
    ASSERT_TRUE(bcp.Loaded());
    TSqliteDb db;
    exec(db.ConnectionString(), {QStringLiteral("create table orders (CUSTOMERID varchar(10), ORDERNO integer)")});
    QTemporaryDir dir;
    ScriptSpec layout;
    layout.SourceFile = dir.filePath(QStringLiteral("in.csv"));
    layout.Table = QStringLiteral("orders");
    layout.SourceFields = {"CUSTOMERID", "ORDERNO"};
    for (const QString &f : layout.SourceFields)
        layout.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
    WriteFile(layout.SourceFile, "ALFKI,1\nANATR,2\n");

    tQELImporter E;
    E.SetLogFileName(dir.filePath(QStringLiteral("run.log")));
    E.LoggingEnabled = true;
    E.ReaderConnection.SourceType = dsText;
    E.SetTargetType(dtSqlServer);
    TDataTargetRec target;
    target.Server = "localhost";
    target.Database = WideToAnsi(db.Path());
    E.SetDataTarget(target);
    E.Script = BuildScript(layout);
    E.LoadScript(E.Script);
    QString msg;
    ASSERT_TRUE(E.RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(E.Inserted, 2);
    EXPECT_EQ(joinedRows(db.ConnectionString(), QStringLiteral("select * from orders order by ORDERNO")),
              QStringList({"ALFKI|1", "ANATR|2"}));
    EXPECT_TRUE(bcp.Log().contains(dir.filePath(QStringLiteral("runLD.log")))) << bcp.Log().toStdString();
    EXPECT_TRUE(ReadLog(E.LogFileName).contains(QStringLiteral("Information|Target Table: [") + db.Path() +
                                                QStringLiteral("]..[orders]")));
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
    EXPECT_EQ(rows[3], !isPostgres() ? QStringLiteral("AROUT|10251|17/04/2024|197.1")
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
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Transformation rolled back\r\nRecord/Line:3 Insert failed: ")))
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
    EXPECT_TRUE(ReadLog(E->LogFileName).contains(QStringLiteral("Error|Transformation rolled back")));

    ASSERT_TRUE(Import(lines, msg, [&](tQELImporter &e) {
        stopAtFirstReport(e);
        e.CommitData = true;
    })) << msg.toStdString();
    EXPECT_EQ(E->Inserted, 600);
    EXPECT_EQ(Rows().size(), 600);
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
                               : Batch == 0 ? (isPostgres() ? 600 : 200)
                                            : 0);
        return o;
    };
    if (!isPostgres())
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
                EXPECT_EQ(batched.Ok, alone.Ok);
                EXPECT_EQ(batched.Msg, alone.Msg);
                EXPECT_EQ(batched.Processed, alone.Processed);
                EXPECT_EQ(batched.Inserted, alone.Inserted);
                EXPECT_EQ(batched.Rejected, alone.Rejected);
                EXPECT_EQ(batched.Log, alone.Log);
                EXPECT_EQ(batched.Rows, alone.Rows);
                EXPECT_EQ(batched.RejectedFile, alone.RejectedFile);
            }
        }
    // The cases do what they are about.
    EXPECT_EQ(reference["duplicates"].Inserted, 7);
    EXPECT_EQ(reference["duplicates"].RejectedFile,
              "\xEF\xBB\xBF" "D,2,01/01/2024,4\r\nE,5,31/02/2024,5\r\nH,7,01/01/2024,8\r\n"
              "K,99999999999,01/01/2024,11\r\n");
    EXPECT_EQ(reference["stop"].Inserted, 600);
    EXPECT_EQ(reference["abort"].Inserted, 2);
    EXPECT_EQ(reference["abort"].Processed, 4);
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
    if (isPostgres())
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
        EXPECT_EQ(refused.Log, alone.Log);
        EXPECT_EQ(refused.Ok, alone.Ok);
        EXPECT_EQ(refused.Inserted, alone.Inserted);
        EXPECT_EQ(refused.Rejected, alone.Rejected);
        EXPECT_EQ(refused.Rows, alone.Rows);
        EXPECT_EQ(refused.RejectedFile, alone.RejectedFile);
    }
}

// A batch that fails for a moment (the database locked by another program,
// as the SQLite driver answers it) is written again record by record, and
// the run goes on in batches: it ends as a run of single records does.
TEST_P(EngineOdbc, ABatchThatFailsForAMomentKeepsBatching)
{
    if (isPostgres())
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
    qputenv("VX_SHIM_REFUSE_AT", "busy");
    // The first batch of the run, and one after batches were written.
    for (const char *at : {"1", "3"}) {
        SCOPED_TRACE(at);
        qputenv("VX_SHIM_BUSY_AT", at);
        const RunOutcome batched = Outcome(lines, [](tQELImporter &e) { e.CommitData = true; });
        EXPECT_EQ(BatchRows(), 200);
        EXPECT_EQ(batched.Log, alone.Log);
        EXPECT_EQ(batched.Ok, alone.Ok);
        EXPECT_EQ(batched.Inserted, alone.Inserted);
        EXPECT_EQ(batched.Rejected, alone.Rejected);
        EXPECT_EQ(batched.Rows, alone.Rows);
        EXPECT_EQ(batched.RejectedFile, alone.RejectedFile);
    }
    qunsetenv("VX_SHIM_REFUSE_AT");
    qunsetenv("VX_SHIM_BUSY_AT");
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
    const int parameterLimit = isPostgres() ? 6000 : 32766;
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
    exec({QStringLiteral("create table ") + table + " (ID integer, NOTE text)"});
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

VX_INSTANTIATE_DB_TEST_SUITE(EngineOdbc);
