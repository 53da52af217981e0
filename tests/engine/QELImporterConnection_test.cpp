// A connection to the target that breaks during a run: the run ends where it
// broke, says so once, and the table holds what the message says.

#include "EngineTestSupport.h"
#include "OracleFakeRun.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QStringList joinedRows(const QString &Conn, const QString &Sql)
{
    QStringList rows;
    for (const QStringList &row : QueryRows(Conn, Sql))
        rows << row.join(QLatin1Char('|'));
    return rows;
}

QStringList errorLines(const QStringList &Log) { return Log.filter(QRegularExpression(QStringLiteral("^Error\\|"))); }

// Lines "N<i>,<i>" for records First to Last.
QByteArray records(int First, int Last, const char *LineEnd = "\n")
{
    QByteArray lines;
    for (int i = First; i <= Last; ++i)
        lines += "N" + QByteArray::number(i) + "," + QByteArray::number(i) + LineEnd;
    return lines;
}

} // namespace

// The server is reached through a forwarder of the test's own, which the
// test cuts: the server other tests share stays up.
class LostConnection : public TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;
    QString Table;
    ScriptSpec Spec;
    std::unique_ptr<TTcpForwarder> Forwarder;
    std::unique_ptr<tQELImporter> E;

    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Forwarder = std::make_unique<TTcpForwarder>();
        ASSERT_TRUE(Forwarder->Ready());
        Table = UniqueName(QStringLiteral("lc_items"));
        exec({QStringLiteral("create table ") + Table + " (NAME varchar(20), ID integer primary key)"});
        Spec.SourceFile = Dir.filePath(QStringLiteral("in.csv"));
        Spec.Table = Table;
        Spec.SourceFields = {"NAME", "ID"};
        for (const QString &f : Spec.SourceFields)
            Spec.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
    }
    void TearDown() override
    {
        E.reset();
        Forwarder.reset();
        TDbTest::TearDown();
    }
    // An engine that reaches the table through the forwarder.
    tQELImporter &Engine()
    {
        E = OdbcTextEngine(Dir, Forwarder->Through(cs));
        QFile::remove(E->LogFileName);
        return *E;
    }
    bool Import(const QByteArray &Lines, bool CommitData, int BatchSize, QString &Msg)
    {
        WriteFile(Spec.SourceFile, Lines);
        tQELImporter &e = Engine();
        e.Script = BuildScript(Spec);
        e.LoadScript(e.Script);
        e.CommitData = CommitData;
        e.BatchSize = BatchSize;
        // The connection breaks at the first progress report (the end of a
        // short file), after the records before it were written.
        e.onProgress = [this](TStatusInfo &, bool &) { Forwarder->Cut(); };
        return e.RunImport(Msg);
    }
    int64_t TableRows()
    {
        return joinedRows(cs, QStringLiteral("select count(*) from ") + Table).value(0).toLongLong();
    }
};

TEST_P(LostConnection, AnImportEndsWhereItBrokeAndSaysWhatTheTableKeeps)
{
    struct Case {
        bool CommitData;
        int BatchSize;
        int64_t At;          // the record being written when the break showed
        const char *NotWritten;
    };
    // 600 records are written before the first report; after it, a batch of
    // 600 fails at record 1200, or the next record alone.
    const Case cases[] = {
        {true, 0, 1200, "Records/Lines 601 to 1200 were not written."},
        {false, 0, 1200, "Records/Lines 601 to 1200 were not written."},
        {true, 1, 601, "Record/Line:601 was not written."},
        {false, 1, 601, "Record/Line:601 was not written."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("commit %1, batch size %2").arg(c.CommitData).arg(c.BatchSize).toStdString());
        exec({QStringLiteral("delete from ") + Table});
        Forwarder = std::make_unique<TTcpForwarder>();
        QString msg;
        EXPECT_FALSE(Import(records(1, 3000), c.CommitData, c.BatchSize, msg));
        const QString kept =
            c.CommitData ? QStringLiteral("The table keeps the 600 records written. ")
                         : QStringLiteral("Transformation rolled back: the table keeps none of the 600 records written. ");
        const QString expected =
            QStringLiteral("The connection to the database was lost at Record/Line:%1; the run ended there. ")
                .arg(c.At) +
            kept + QLatin1String(c.NotWritten) + QStringLiteral(" Driver: ");
        EXPECT_TRUE(msg.startsWith(expected)) << msg.toStdString();
        EXPECT_GT(msg.size(), expected.size()); // the driver's words follow
        // The reading stopped there, and the log says it once.
        EXPECT_EQ(E->Processed, c.At);
        EXPECT_EQ(errorLines(ReadLog(E->LogFileName)), QStringList{QStringLiteral("Error|") + msg});
        EXPECT_EQ(E->Inserted, c.CommitData ? 600 : 0);
        EXPECT_EQ(E->Rejected, c.At - 600);
        EXPECT_EQ(ReadFile(E->RejectedFileName), "\xEF\xBB\xBF" + records(601, int(c.At), "\n")); // as the source ends its lines
        EXPECT_EQ(TableRows(), c.CommitData ? 600 : 0);
    }
}

// A break after the last record: the SQL after, or the commit, cannot reach
// the database.
TEST_P(LostConnection, ABreakWhileTheRunIsFinishedIsSaidAsSuch)
{
    struct Case {
        bool CommitData;
        QStringList SqlAfter;
        const char *Kept;
    };
    const Case cases[] = {
        {true, {QStringLiteral("delete from ") + Table}, "The table keeps the 10 records written."},
        {false, {QStringLiteral("delete from ") + Table},
         "Transformation rolled back: the table keeps none of the 10 records written."},
        {false, {}, "Transformation rolled back: the table keeps none of the 10 records written."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Kept);
        exec({QStringLiteral("delete from ") + Table});
        Forwarder = std::make_unique<TTcpForwarder>();
        Spec.SqlAfter = c.SqlAfter;
        QString msg;
        EXPECT_FALSE(Import(records(1, 10), c.CommitData, 0, msg));
        const QString expected =
            QStringLiteral("The connection to the database was lost after the last record, while the run was being "
                           "finished. ") +
            QLatin1String(c.Kept) + QStringLiteral(" Driver: ");
        EXPECT_TRUE(msg.startsWith(expected)) << msg.toStdString();
        EXPECT_EQ(errorLines(ReadLog(E->LogFileName)), QStringList{QStringLiteral("Error|") + msg});
        EXPECT_EQ(TableRows(), c.CommitData ? 10 : 0);
        EXPECT_EQ(E->Inserted, c.CommitData ? 10 : 0);
    }
}

// A SQL script stops at the statement that found the connection gone.
TEST_P(LostConnection, ASqlScriptStopsAtTheBreak)
{
    tQELImporter &e = Engine();
    int statements = 0;
    e.onProcessMessages = [&] {
        if (++statements == 2)
            Forwarder->Cut();
    };
    const QString insert = QStringLiteral("insert into ") + Table + QStringLiteral(" values ('%1', %1)");
    const int failures = e.RunSqlScript(insert.arg(1) + "\nGO\n" + insert.arg(2) + "\nGO\n" + insert.arg(3), "GO",
                                        false);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(statements, 2); // the third did not run
    const QStringList errors = errorLines(ReadLog(e.LogFileName));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("Error|The connection to the database was lost; no further statement runs. Driver: ")))
        << errors[0].toStdString();
    EXPECT_EQ(joinedRows(cs, QStringLiteral("select ID from ") + Table), QStringList{QStringLiteral("1")});
}

// An export whose rows come from the server as they are read.
TEST_P(LostConnection, AnExportSaysWhereTheFileEnds)
{
    QStringList values;
    for (int i = 1; i <= 1000; ++i)
        values << QStringLiteral("('N%1', %1)").arg(i);
    exec({QStringLiteral("insert into ") + Table + " values " + values.join(',')});
    tQELImporter &e = Engine();
    TDataTargetRec target = e.DataTarget;
    target.Server += "UseDeclareFetch=1;Fetch=100;";
    e.SetDataTarget(target);
    e.onProgress = [this](TStatusInfo &, bool &) { Forwarder->Cut(); };
    QString msg;
    EXPECT_FALSE(e.RunExport(QStringLiteral("select * from ") + Table + " order by ID", Dir.filePath("out.csv"),
                             QStringLiteral(","), QStringLiteral("\""), true, msg));
    const int rows = ReadFile(Dir.filePath("out.csv")).count('\n') - 1;
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 1000);
    EXPECT_TRUE(msg.startsWith(QStringLiteral("The connection to the database was lost after row %1 of the export; "
                                              "the file holds the rows before it. Driver: ")
                                   .arg(rows)))
        << msg.toStdString();
    EXPECT_EQ(errorLines(ReadLog(e.LogFileName)),
              (QStringList{QStringLiteral("Error|Export failed"), QStringLiteral("Error|") + msg}));
}

INSTANTIATE_TEST_SUITE_P(Db, LostConnection, testing::Values("postgres"), DbParamName);

// The Oracle writer: its client says which errors end the connection.
TEST(LostConnectionOracle, AnArrayInsertEndsTheRunAtTheBreak)
{
    for (int batch : {1, 0}) {
        SCOPED_TRACE(batch);
        TOracleFakeRun run;
        // The fifth row's insert finds the channel closed.
        run.Fake->InjectError(QStringLiteral("^insert"), 4, 3113,
                              QStringLiteral("ORA-03113: end-of-file on communication channel"));
        EXPECT_FALSE(run.Run(batch));
        const QString &msg = run.Msg;
        const tQELImporter &e = run.E;
        const auto &fake = run.Fake;
        // One record at a time the fifth meets the break, after four were
        // written and then rolled back; an array of 1000 meets it when the
        // run writes its 20 records at the end, none of them written.
        const QString where =
            batch == 1 ? QStringLiteral("at Record/Line:5; the run ended there. Transformation rolled back: the table "
                                        "keeps none of the 4 records written.")
                       : QStringLiteral("at Record/Line:20; the run ended there. No record was written to the table.");
        EXPECT_TRUE(msg.startsWith(QStringLiteral("The connection to the database was lost ") + where))
            << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(QStringLiteral("Driver: ORA-03113: end-of-file on communication channel")))
            << msg.toStdString();
        EXPECT_EQ(errorLines(ReadLog(e.LogFileName)), QStringList{QStringLiteral("Error|") + msg});
        // Nothing was tried after the break, and nothing was committed.
        EXPECT_EQ(fake->CallsMatching(QStringLiteral("^insert")).size(), 4u);
        EXPECT_TRUE(fake->CallsMatching(QStringLiteral("^insert"), TFakeOracleDriver::fsCommitted).empty());
        EXPECT_EQ(e.Inserted, 0);
    }
}
