// A target that fails every record alike, though its connection holds: the
// table dropped or the right to write it taken by another program, the
// database read-only or full. The run ends at the first such answer, as it
// does when the connection breaks; a record's own error still rejects only
// that record.

#include "EngineTestSupport.h"
#include "OracleFakeRun.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QStringList errorLines(const QStringList &Log) { return Log.filter(QRegularExpression(QStringLiteral("^Error\\|"))); }

// Lines "N<i>,<i>" for records First to Last; Duplicate, when given, is the
// record that repeats the key of the one before it.
QByteArray records(int First, int Last, const char *LineEnd = "\n", int Duplicate = 0)
{
    QByteArray lines;
    for (int i = First; i <= Last; ++i)
        lines += "N" + QByteArray::number(i) + "," + QByteArray::number(i == Duplicate ? i - 1 : i) + LineEnd;
    return lines;
}

QString notWritten(int64_t First, int64_t Last)
{
    return First == Last ? QStringLiteral("Record/Line:%1 was not written.").arg(First)
                         : QStringLiteral("Records/Lines %1 to %2 were not written.").arg(First).arg(Last);
}

const QString kGone = QStringLiteral("the database answered that the target table, or a column or other object its "
                                     "statements name, does not exist");
const QString kDenied = QStringLiteral("the database refused the user the right to write the target table");
const QString kReadOnly = QStringLiteral("the database takes no writes (it is read-only)");
const QString kFull = QStringLiteral("the database is full (it has no room or resources left)");

} // namespace

class TargetFailure : public TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;
    QString Table;
    ScriptSpec Spec;
    std::unique_ptr<tQELImporter> E;

    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each record commits itself: SQLite need not wait for the disk each time.
        if (isSqlite())
            cs += QStringLiteral("SyncPragma=OFF;");
        Table = UniqueName(QStringLiteral("tf_items"));
        Spec.SourceFile = Dir.filePath(QStringLiteral("in.csv"));
        Spec.Table = Table;
        Spec.SourceFields = {"NAME", "ID"};
        Spec.Blocks = {{QStringLiteral("NAME"), QStringLiteral("Mapped To"), QStringLiteral("NAME")},
                       {QStringLiteral("ID"), QStringLiteral("Mapped To"), QStringLiteral("ID")}};
        Spec.Blocks[1].Key = true;
    }
    void TearDown() override
    {
        E.reset();
        TDbTest::TearDown();
    }
    void createTable(int Rows = 0)
    {
        exec({QStringLiteral("drop table if exists ") + Table,
              QStringLiteral("create table ") + Table + " (NAME varchar(20), ID integer primary key)"});
        if (Rows > 0) {
            QStringList values;
            for (int i = 1; i <= Rows; ++i)
                values << QStringLiteral("('old', %1)").arg(i);
            exec({QStringLiteral("insert into ") + Table + " values " + values.join(',')});
        }
    }
    bool import(const QByteArray &Lines, bool CommitData, int BatchSize, QString &Msg,
                std::function<void()> AtFirstReport = {})
    {
        WriteFile(Spec.SourceFile, Lines);
        E = OdbcTextEngine(Dir, cs);
        QFile::remove(E->LogFileName);
        E->Script = BuildScript(Spec);
        E->LoadScript(E->Script);
        E->CommitData = CommitData;
        E->BatchSize = BatchSize;
        bool reported = false;
        E->onProgress = [&](TStatusInfo &, bool &) {
            if (!std::exchange(reported, true) && AtFirstReport)
                AtFirstReport();
        };
        return E->RunImport(Msg);
    }
    int64_t tableRows() { return rows(QStringLiteral("select count(*) from ") + Table).value(0).value(0).toLongLong(); }
};

// Another program drops the table, or takes the right to write it, after
// the first 600 records: the run ends at the first record that meets it,
// whatever statement the transformation type runs (a batch of inserts, one
// insert, the existence check, an update, a delete), reads no further
// record and says once what ended it and what the table keeps. The record
// before it that repeats a key was rejected alone.
TEST_P(TargetFailure, ATableDroppedOrForbiddenDuringTheRunEndsItThere)
{
    struct Break {
        const char *Name;
        QStringList Statements;
        const QString &Cause;
        QStringList Restore; // what lets the test read the table again
    };
    std::vector<Break> breaks = {{"dropped", {QStringLiteral("drop table ") + Table}, kGone, {}}};
    // The test's user owns its tables, and so may take its own rights.
    if (isPostgres())
        breaks.push_back({"forbidden", {QStringLiteral("revoke all on ") + Table + QStringLiteral(" from current_user")},
                          kDenied, {QStringLiteral("grant all on ") + Table + QStringLiteral(" to current_user")}});
    struct Case {
        const char *Type;
        int BatchSize;
        int64_t At; // the record that met the failure
    };
    // A batch of 100 meets it with its last record; one record at a time,
    // the first after the report.
    const Case cases[] = {{"ADD", 100, 700}, {"ADD", 1, 601},   {"ADDONLY", 0, 601},
                          {"ADDUPDATE", 0, 601}, {"UPDATE", 0, 601}, {"DELETE", 0, 601}};
    for (const Break &b : breaks)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << b.Name << " " << c.Type << " batch " << c.BatchSize);
            const bool adds = QByteArray(c.Type) == "ADD";
            const bool existing = QByteArray(c.Type) == "UPDATE" || QByteArray(c.Type) == "DELETE";
            ASSERT_NO_FATAL_FAILURE(createTable(existing ? 3000 : 0));
            Spec.Transformation = QString::fromLatin1(c.Type);
            QString msg;
            EXPECT_FALSE(import(records(1, 3000, "\n", adds ? 300 : 0), true, c.BatchSize, msg,
                                [&] { exec(b.Statements); }));
            const int64_t kept = adds ? 599 : 600;
            const QString expected = QStringLiteral("The run ended at Record/Line:%1: ").arg(c.At) + b.Cause +
                                     QStringLiteral(". The table keeps the %1 records written. ").arg(kept) +
                                     notWritten(601, c.At) + QStringLiteral(" Driver: ");
            EXPECT_TRUE(msg.startsWith(expected)) << msg.toStdString();
            EXPECT_GT(msg.size(), expected.size()); // the driver's words follow
            EXPECT_EQ(E->Processed, c.At);
            EXPECT_EQ(E->Inserted + E->Updated + E->Deleted, kept);
            QStringList errors{QStringLiteral("Error|") + msg};
            QByteArray rejected = records(601, int(c.At), "\n");
            if (adds) {
                errors.prepend(QStringLiteral("Error|Record/Line:300 Record Rejected: "));
                rejected.prepend("N300,299\n");
            }
            const QStringList logged = errorLines(ReadLog(E->LogFileName));
            ASSERT_EQ(logged.size(), errors.size()) << logged.join('\n').toStdString();
            EXPECT_TRUE(logged.first().startsWith(errors.first())) << logged.first().toStdString();
            EXPECT_EQ(logged.last(), errors.last());
            EXPECT_EQ(ReadFile(E->RejectedFileName), "\xEF\xBB\xBF" + rejected);
            if (!b.Restore.isEmpty()) {
                exec(b.Restore);
                const int64_t left = QByteArray(c.Type) == "DELETE" ? 3000 - kept : existing ? 3000 : kept;
                EXPECT_EQ(tableRows(), left);
            }
        }
}

// A database that takes no writes, or that is full, ends the run at the
// first record it refuses for it, with every record committed as it goes
// or in one transaction, which is then rolled back.
TEST_P(TargetFailure, ADatabaseReadOnlyOrFullEndsTheRun)
{
    // Read-only from the start, for the run's own connection (on
    // PostgreSQL for the session, or for the one transaction of the run).
    const auto readOnly = [&](bool Commit) {
        if (isPostgres())
            return QStringList{Commit ? QStringLiteral("set session characteristics as transaction read only")
                                      : QStringLiteral("set transaction read only")};
        return QStringList{isMariaDb() ? QStringLiteral("set session transaction read only")
                                       : QStringLiteral("pragma query_only = 1")};
    };
    // Full after record 600: the servers answer as they do when full; a
    // SQLite database has a page limit of the run's own.
    QStringList full;
    if (isPostgres()) {
        exec({QStringLiteral("create function full_after_600() returns trigger language plpgsql as 'begin if new.id > "
                             "600 then raise exception ''could not extend file: No space left on device'' using errcode "
                             "= ''disk_full''; end if; return new; end'")});
    } else if (isSqlite()) {
        full = {QStringLiteral("pragma max_page_count = 8")};
    }
    const auto makeFull = [&] {
        if (isPostgres())
            exec({QStringLiteral("create trigger full_after_600 before insert on ") + Table +
                  QStringLiteral(" for each row execute function full_after_600()")});
        else if (isMariaDb())
            exec({QStringLiteral("create trigger full_after_600 before insert on ") + Table +
                  QStringLiteral(" for each row begin if new.ID > 600 then signal sqlstate 'HY000' set "
                                 "mysql_errno = 1114, message_text = 'The table is full'; end if; end")});
    };
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed as it goes" : "one transaction");
        {
            SCOPED_TRACE("read-only");
            ASSERT_NO_FATAL_FAILURE(createTable());
            Spec.SqlBefore = readOnly(commit);
            QString msg;
            EXPECT_FALSE(import(records(1, 3000), commit, 1, msg));
            // MariaDB refuses the insert already when the run prepares it,
            // before it reads a record.
            const QString expected =
                isMariaDb() ? QStringLiteral("Prepare Insert Failed : ")
                            : QStringLiteral("The run ended at Record/Line:1: ") + kReadOnly +
                                  QStringLiteral(". No record was written to the table. ") + notWritten(1, 1) +
                                  QStringLiteral(" Driver: ");
            EXPECT_TRUE(msg.startsWith(expected)) << msg.toStdString();
            EXPECT_EQ(E->Processed, isMariaDb() ? 0 : 1);
            EXPECT_EQ(errorLines(ReadLog(E->LogFileName)), QStringList{QStringLiteral("Error|") + msg});
            EXPECT_EQ(tableRows(), 0);
        }
        {
            SCOPED_TRACE("full");
            ASSERT_NO_FATAL_FAILURE(createTable());
            makeFull();
            Spec.SqlBefore = full;
            QString msg;
            EXPECT_FALSE(import(records(1, 3000), commit, 100, msg));
            // The run ends with the batch that met it (or with the record,
            // where records go one at a time); where SQLite's pages run out
            // depends on its version.
            const int64_t at = E->Processed;
            const int64_t first = isSqlite() ? std::max<int64_t>(at - 99, 1) : 601;
            EXPECT_GE(at, first);
            EXPECT_LE(at, first + 99);
            EXPECT_GT(first, 100);
            EXPECT_LT(at, 3000);
            const QString kept = commit ? QStringLiteral("The table keeps the %1 records written.").arg(first - 1)
                                        : QStringLiteral("Transformation rolled back: the table keeps none of the %1 "
                                                         "records written.")
                                              .arg(first - 1);
            const QString expected = QStringLiteral("The run ended at Record/Line:%1: ").arg(at) + kFull +
                                     QStringLiteral(". ") + kept + QLatin1Char(' ') + notWritten(first, at) +
                                     QStringLiteral(" Driver: ");
            EXPECT_TRUE(msg.startsWith(expected)) << msg.toStdString();
            EXPECT_EQ(errorLines(ReadLog(E->LogFileName)), QStringList{QStringLiteral("Error|") + msg});
            EXPECT_EQ(E->Inserted, commit ? first - 1 : 0);
            EXPECT_EQ(tableRows(), commit ? first - 1 : 0);
            EXPECT_EQ(ReadFile(E->RejectedFileName), "\xEF\xBB\xBF" + records(int(first), int(at), "\n"));
        }
    }
}

VX_INSTANTIATE_DB_TEST_SUITE(TargetFailure);

// The Oracle writer reads Oracle's error codes: a table gone, no right to
// write it or a tablespace that cannot grow ends the run at the row that
// met it, one row at a time or inside an array.
TEST(TargetFailureOracle, AnOracleErrorOfTheTargetEndsTheRun)
{
    struct Case {
        int Code;
        const char *Text;
        const QString &Cause;
    };
    const Case cases[] = {{942, "ORA-00942: table or view does not exist", kGone},
                          {1031, "ORA-01031: insufficient privileges", kDenied},
                          {1653, "ORA-01653: unable to extend table HR.T by 128 in tablespace USERS", kFull}};
    for (const Case &c : cases)
        for (int batch : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.Code << " batch " << batch);
            TOracleFakeRun run;
            // The fifth row's insert meets it.
            run.Fake->InjectError(QStringLiteral("^insert"), 4, c.Code, QString::fromLatin1(c.Text));
            EXPECT_FALSE(run.Run(batch));
            const QString &msg = run.Msg;
            const tQELImporter &e = run.E;
            const auto &fake = run.Fake;
            // One row at a time the fifth record meets it after four were
            // written, then rolled back, and the reading ends; an array of
            // 1000 meets it when the run writes its 20 records at the end,
            // tries none after it, and writes none of them.
            const QString expected =
                batch == 1 ? QStringLiteral("The run ended at Record/Line:5: ") + c.Cause +
                                 QStringLiteral(". Transformation rolled back: the table keeps none of the 4 records "
                                                "written. ") +
                                 notWritten(5, 5)
                           : QStringLiteral("The run ended at Record/Line:20: ") + c.Cause +
                                 QStringLiteral(". No record was written to the table. ") + notWritten(1, 20);
            const int at = batch == 1 ? 5 : 20;
            EXPECT_EQ(msg, expected + QStringLiteral(" Driver: ") + QLatin1String(c.Text));
            EXPECT_EQ(errorLines(ReadLog(e.LogFileName)), QStringList{QStringLiteral("Error|") + msg});
            EXPECT_EQ(e.Processed, at);
            EXPECT_EQ(fake->CallsMatching(QStringLiteral("^insert")).size(), 4u); // none after it
            EXPECT_TRUE(fake->CallsMatching(QStringLiteral("^insert"), TFakeOracleDriver::fsCommitted).empty());
        }
}
