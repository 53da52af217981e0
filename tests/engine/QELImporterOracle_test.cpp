// The engine end to end into an Oracle table through the Oracle writer over
// the in-memory client: rows the database refuses inside an array or a load.

#include "EngineTestSupport.h"
#include "OracleFake.h"
#include "OracleImporterDmUn.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

TOracleFieldInfo column(const char *Name, int Type, int Size = 0, int Precision = 0)
{
    return {QString::fromLatin1(Name), Type, Size, Precision, 0, true};
}

// Table T (ID NUMBER(10) primary key, NAME VARCHAR2(20)); inserting any ID
// listed in Refused fails with a duplicate key.
class TOracleEngine : public tQELImporter {
public:
    std::shared_ptr<TFakeOracleDriver> Fake = std::make_shared<TFakeOracleDriver>();
    std::vector<int> Refused;

    TOracleImporterDm &Oracle() { return dynamic_cast<TOracleImporterDm &>(*Writer); }
    // The IDs inserted and committed, in order.
    std::vector<int> CommittedIds() const
    {
        std::vector<int> ids;
        for (const TFakeOracleDriver::TCall &c : Fake->CallsMatching(QStringLiteral("^insert into \"T\""),
                                                                     TFakeOracleDriver::fsCommitted))
            ids.push_back((c.Values.count("F1") ? c.Values.at("F1") : c.Values.at("V1")).toInt());
        return ids;
    }

protected:
    std::unique_ptr<TImporterDM> CreateWriter(TDataTargetType Type) override
    {
        if (Type != dtOracle)
            return nullptr;
        Fake->AddAnswer(QStringLiteral("all_constraints"), {column("COLUMN_NAME", 1)}, {{QStringLiteral("ID")}});
        Fake->AddAnswer(QStringLiteral("all_Tab_Columns"),
                        {column("TABLE_NAME", 1), column("COLUMN_NAME", 1), column("DATA_TYPE", 1),
                         column("DATA_LENGTH", 2), column("DATA_SCALE", 2), column("COLUMN_ID", 2),
                         column("NULLABLE", 1), column("DATA_DEFAULT", 1), column("COMMENTS", 1)},
                        {{"T", "ID", "NUMBER", 10, 0, 1, "N", QVariant(), QVariant()},
                         {"T", "NAME", "VARCHAR2", 20, 0, 2, "Y", QVariant(), QVariant()}});
        Fake->AddAnswer(QStringLiteral("^select \\* from \"T\" where 1=0$"),
                        {column("ID", 2, 22, 10), column("NAME", 1, 20)});
        Fake->AddAnswer(QStringLiteral("^select count"), {column("REC_COUNT", 2)}, {{0}});
        Fake->ErrorHook = [this](const TFakeOracleDriver::TCall &c) -> std::optional<EOracleError> {
            if (!c.Sql.startsWith(QLatin1String("insert")))
                return std::nullopt;
            const int id = (c.Values.count("F1") ? c.Values.at("F1") : c.Values.at("V1")).toInt();
            if (std::find(Refused.begin(), Refused.end(), id) == Refused.end())
                return std::nullopt;
            return EOracleError(1, QStringLiteral("ORA-00001: unique constraint (SALES.T_PK) violated"));
        };
        return std::make_unique<TOracleImporterDm>(Fake);
    }
};

// What a run leaves for its user to see.
struct Outcome {
    bool Ok = false;
    QString Msg;
    std::vector<int64_t> Counters; // processed, inserted, rejected
    QStringList Log;
    QByteArray RejectedFile;
    std::vector<int> Committed;
    int ArrayRows = 0;
};

class OracleEngine : public ::testing::Test {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;

    QString Path(const QString &Name) const { return Dir.path() + QLatin1Char('/') + Name; }

    Outcome Run(const QByteArray &Lines, const std::vector<int> &Refused,
                const std::function<void(TOracleEngine &)> &Adjust, const QString &Transformation = "ADD",
                const QStringList &Extra = {})
    {
        ScriptSpec layout;
        layout.SourceFile = Path(QStringLiteral("in.csv"));
        layout.SourceFields = {QStringLiteral("ID"), QStringLiteral("NAME")};
        layout.Blocks = {{QStringLiteral("ID"), QStringLiteral("Mapped To"), QStringLiteral("ID")},
                       {QStringLiteral("NAME"), QStringLiteral("Mapped To"), QStringLiteral("NAME")}};
        layout.Blocks[0].Key = true;
        layout.Transformation = Transformation;
        layout.ExtraSource = QStringList{QStringLiteral("WriteRejected=True")} + Extra;
        WriteFile(layout.SourceFile, Lines);
        QFile::remove(Path(QStringLiteral("run.log")));
        QFile::remove(Path(QStringLiteral("rejected.txt")));

        TOracleEngine e;
        e.Refused = Refused;
        e.SetLogFileName(Path(QStringLiteral("run.log")));
        e.LoggingEnabled = true;
        e.RejectedFileName = Path(QStringLiteral("rejected.txt"));
        e.ReaderConnection.SourceType = dsText;
        e.SetTargetType(dtOracle);
        TDataTargetRec t;
        t.Server = "ORCL";
        t.UserName = "sales";
        e.SetDataTarget(t);
        e.Script = BuildScript(layout);
        e.LoadScript(e.Script);
        EXPECT_TRUE(e.ScriptParsed);
        if (Adjust)
            Adjust(e);
        Outcome o;
        o.Ok = e.RunImport(o.Msg);
        o.Counters = {e.Processed, e.Inserted, e.Rejected};
        o.Log = ReadLog(Path(QStringLiteral("run.log")), Dir.path());
        o.RejectedFile = ReadFile(Path(QStringLiteral("rejected.txt")));
        o.Committed = e.CommittedIds();
        o.ArrayRows = e.Oracle().BatchRows();
        return o;
    }
};

const QString kDuplicate = QStringLiteral("1 ORA-00001: unique constraint (SALES.T_PK) violated");
// The log line of record 2, "2,two", refused for a duplicate key.
const QString kSecondRefused =
    QStringLiteral("Record/Line:2 Record Rejected: ") + kDuplicate + QStringLiteral(" (record as read: '2,two')");

// A user sees the same of both runs: result, message, counters, log,
// rejected-records file and table.
void ExpectSameRun(const Outcome &Batched, const Outcome &Alone)
{
    EXPECT_EQ(Batched.Ok, Alone.Ok);
    EXPECT_EQ(Batched.Msg, Alone.Msg);
    EXPECT_EQ(Batched.Counters, Alone.Counters);
    EXPECT_EQ(Batched.Log, Alone.Log);
    EXPECT_EQ(Batched.RejectedFile, Alone.RejectedFile);
    EXPECT_EQ(Batched.Committed, Alone.Committed);
}

} // namespace

// Record 2 of three is refused inside an array or a load: at every array
// size, with every array committed or one transaction, the record reaches
// the rejected-records file, the log says why, the counters and the table
// agree, and a rolled-back run's message names the record and the reason:
// exactly as when every record is written alone.
TEST_F(OracleEngine, ARecordRefusedInsideAnArrayIsRejectedAsItself)
{
    const QByteArray lines = "1,one\n2,two\n3,three\n";
    for (const bool directPath : {false, true})
        for (const bool commit : {true, false}) {
            auto run = [&](int BatchSize) {
                return Run(lines, {2}, [&](TOracleEngine &e) {
                    e.UseOracleDirectPath = directPath;
                    e.CommitData = commit;
                    e.BatchSize = BatchSize;
                });
            };
            SCOPED_TRACE(testing::Message() << "direct path " << directPath << " commit " << commit);
            const Outcome alone = run(1);
            // The loader saves its rows whatever the commit setting.
            const bool rolledBack = !commit && !directPath;
            EXPECT_EQ(alone.Ok, !rolledBack);
            EXPECT_EQ(alone.Msg, rolledBack ? QStringLiteral("Transaction was rolled back\r\n") + kSecondRefused
                                            : QString());
            EXPECT_EQ(alone.Counters, (std::vector<int64_t>{3, rolledBack ? 0 : 2, 1}));
            EXPECT_EQ(alone.RejectedFile, QByteArray("\xEF\xBB\xBF" "2,two\n"));
            EXPECT_EQ(alone.Log.filter(QStringLiteral("Error|")),
                      QStringList(QStringLiteral("Error|") + kSecondRefused) +
                          (rolledBack ? QStringList{QStringLiteral("Error|Transaction was rolled back")} : QStringList()));
            EXPECT_EQ(alone.Log.contains(QStringLiteral("Information|Rolled Back : 2 Record(s)")), rolledBack);
            EXPECT_EQ(alone.Committed, (rolledBack ? std::vector<int>{} : std::vector<int>{1, 3}));

            for (const int batch : {0, 100}) {
                SCOPED_TRACE(batch);
                const Outcome batched = run(batch);
                if (!directPath) {
                    EXPECT_EQ(batched.ArrayRows, batch == 0 ? kDefaultArrayRows : batch);
                }
                ExpectSameRun(batched, alone);
            }
        }
}

// Where the engine needs each record's outcome at once (a stop at the first
// error, or a type that looks rows up first) the row is written by its own
// record, whatever the array size.
TEST_F(OracleEngine, ARecordWhoseOutcomeIsNeededAtOnceIsWrittenAtOnce)
{
    const QByteArray lines = "1,one\n2,two\n3,three\n";
    for (const bool directPath : {false, true}) {
        SCOPED_TRACE(directPath);
        auto adjust = [&](TOracleEngine &e) {
            e.UseOracleDirectPath = directPath;
            e.CommitData = true;
            e.BatchSize = 100;
        };
        const Outcome aborted = Run(lines, {2}, adjust, QStringLiteral("ADD"), {QStringLiteral("AbortOnError=True")});
        const QString abortedAt = QStringLiteral("Execution Aborted at Record/Line:2. The table keeps the 1 record written.");
        EXPECT_FALSE(aborted.Ok);
        EXPECT_EQ(aborted.Msg, abortedAt + QStringLiteral("\r\n") + kSecondRefused);
        EXPECT_EQ(aborted.Counters, (std::vector<int64_t>{2, 1, 1}));
        EXPECT_EQ(aborted.RejectedFile, QByteArray("\xEF\xBB\xBF" "2,two\n"));
        EXPECT_EQ(aborted.Log.filter(QStringLiteral("Error|")),
                  QStringList({QStringLiteral("Error|") + kSecondRefused, QStringLiteral("Error|Execution Aborted"),
                               QStringLiteral("Error|Transaction was rolled back"), QStringLiteral("Error|") + abortedAt}));
        EXPECT_EQ(aborted.Committed, std::vector<int>{1});

        const Outcome addOnly = Run(lines, {2}, adjust, QStringLiteral("ADDONLY"));
        EXPECT_TRUE(addOnly.Ok) << addOnly.Msg.toStdString();
        EXPECT_EQ(addOnly.Counters, (std::vector<int64_t>{3, 2, 1}));
        EXPECT_EQ(addOnly.RejectedFile, QByteArray("\xEF\xBB\xBF" "2,two\n"));
        EXPECT_EQ(addOnly.Log.filter(QStringLiteral("Error|")), QStringList(QStringLiteral("Error|") + kSecondRefused));
        EXPECT_EQ(addOnly.Committed, (std::vector<int>{1, 3}));
    }
}

// Thousands of records with refused rows at the edges of arrays and of the
// progress reports: the batched run ends as the run of single rows does.
TEST_F(OracleEngine, RefusedRowsAtTheEdgesOfArraysOfAManyRecordRun)
{
    QByteArray lines;
    for (int i = 1; i <= 2500; ++i)
        lines += QByteArray::number(i) + ",name " + QByteArray::number(i) + "\n";
    const std::vector<int> refused = {1, 100, 101, 600, 601, 1000, 1001, 2500};
    QByteArray rejected = "\xEF\xBB\xBF";
    for (const int id : refused)
        rejected += QByteArray::number(id) + ",name " + QByteArray::number(id) + "\n";
    for (const bool directPath : {false, true}) {
        auto run = [&](int BatchSize) {
            return Run(lines, refused, [&](TOracleEngine &e) {
                e.UseOracleDirectPath = directPath;
                e.CommitData = true;
                e.BatchSize = BatchSize;
            });
        };
        SCOPED_TRACE(directPath);
        const Outcome alone = run(1);
        EXPECT_TRUE(alone.Ok) << alone.Msg.toStdString();
        EXPECT_EQ(alone.Counters, (std::vector<int64_t>{2500, 2500 - int64_t(refused.size()), int64_t(refused.size())}));
        EXPECT_EQ(alone.RejectedFile, rejected);
        EXPECT_EQ(alone.Committed.size(), 2500 - refused.size());
        for (const int batch : {0, 100, 1000}) {
            SCOPED_TRACE(batch);
            ExpectSameRun(run(batch), alone);
        }
    }
}

// A commit that fails ends its transaction: the rows it should have saved
// are not counted inserted (an array's are rejected, the loader's rolled
// back), what earlier commits saved stays counted, and a connection lost on
// the commit says what the table keeps.
TEST_F(OracleEngine, AFailedCommitKeepsTheCountOfWhatEarlierCommitsSaved)
{
    const QByteArray lines = "1,one\n2,two\n3,three\n4,four\n5,five\n6,six\n";
    const EOracleError lost(3113, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    const EOracleError refused(2091, QStringLiteral("ORA-02091: transaction rolled back"));
    struct Case {
        const char *Name;
        bool Commit, DirectPath;
        int FailingCommit; // counted from 1: the loader's start commits once
        const EOracleError &Error;
        std::vector<int64_t> Counters; // processed, inserted, rejected
        std::vector<int> Committed;
    };
    const Case cases[] = {
        {"commit every array, connection lost", true, false, 2, lost, {4, 2, 2}, {1, 2}},
        {"commit every array, commit refused", true, false, 2, refused, {6, 4, 2}, {1, 2, 5, 6}},
        {"one transaction", false, false, 1, refused, {6, 0, 0}, {}},
        {"direct path", false, true, 2, refused, {6, 0, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const Outcome o = Run(lines, {}, [&](TOracleEngine &e) {
            e.UseOracleDirectPath = c.DirectPath;
            e.CommitData = c.Commit;
            e.BatchSize = 2;
            e.Fake->CommitError = c.Error;
            e.Fake->FailingCommit = c.FailingCommit;
        });
        EXPECT_EQ(o.Counters, c.Counters);
        EXPECT_EQ(o.Committed, c.Committed);
        if (&c.Error == &lost) {
            EXPECT_EQ(o.Msg, QStringLiteral("The connection to the database was lost at Record/Line:4; the run ended "
                                            "there. The table keeps the 2 records written. Records/Lines 3 to 4 "
                                            "were not written. Driver: ORA-03113: end-of-file on communication "
                                            "channel"));
        }
    }
}
