/*
 * Drives the import engine end to end through a test engine whose writer is a fake, and checks
 * plain helper functions for names and field references. Each EngineRun test fills the fixture's
 * ScriptSpec and the Setup callback. Make builds a configured engine and loads the script built
 * from the spec. Run (or RunImport) performs the transfer. The test then compares the fake
 * writer's rows, journal and counters, and the log read back with the directory replaced by <dir>,
 * against expected values. Run creates the engine only when none exists, so a test that changes
 * Spec or Setup after an earlier run resets E first.
 */
#include "EngineTestSupport.h"
#include "ExprTestSupport.h"
#include "TestSupport.h"

#include "OracleImporterDmUn.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Fixture shared by the engine tests. It owns the temporary directory every file lives in, the
// spec the script is built from, the writer set-up callback and the engine. Helpers read back the
// log, the rows and the counters.
class EngineRun : public ::testing::Test {
protected:
    // Kept for the whole test so every status time and log time comes from the fixed engine clock.
    // That is why expected values such as the start time, "Records per second : 1" and "Time Taken
    // : 00:00:00" can be constants.
    TInvariantSettings Fixed{FixedEngineClock};
    // Every file a test writes or expects is under this directory. Log() hands its path to
    // ReadLog, which turns it into <dir>, so expected log lines do not depend on where the
    // directory is.
    QTemporaryDir Dir;
    ScriptSpec Spec;
    // Stays empty until Make. Tests that loop over cases call E.reset() so the next Run builds a
    // new engine from the changed Spec, Setup or TargetType.
    std::unique_ptr<TTestEngine> E;
    // Handed to the engine in Make and used to configure the fake writer's columns and failure
    // switches. Tests replace or wrap it before the engine is made. Replacing it afterwards does
    // nothing to an engine that already exists.
    std::function<void(TFakeWriter &)> Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
    };
    // Read only by Make. A test that switches it to dtSqlServer or back must reset E before the
    // next Run for the change to take effect.
    TDataTargetType TargetType = dtODBC;

    // Default spec: source file in.csv with two source fields, each mapped to the target field of
    // the same name. This matches the default Setup's two columns.
    EngineRun()
    {
        Spec.SourceFile = Path(QStringLiteral("in.csv"));
        Spec.SourceFields = {QStringLiteral("ID"), QStringLiteral("NAME")};
        Spec.Blocks = {{QStringLiteral("ID"), QStringLiteral("Mapped To"), QStringLiteral("ID")},
                       {QStringLiteral("NAME"), QStringLiteral("Mapped To"), QStringLiteral("NAME")}};
    }

    // Joins a file name onto the temporary directory with a forward slash, which Qt accepts on
    // every platform.
    QString Path(const QString &Name) const { return Dir.path() + QLatin1Char('/') + Name; }
    // Writes the source file the spec names. A test that never calls it, as the missing-source
    // test does, runs against a file that does not exist.
    void Source(const QByteArray &Content) { WriteFile(Spec.SourceFile, Content); }

    // A configured engine, as the wizard sets one up.
    void Make()
    {
        // Always a new engine, so a second Make in one test drops the previous engine with its
        // fake writer and counters.
        E = std::make_unique<TTestEngine>();
        // Setup is handed over first, before the target type and data target are set, so that any
        // writer created by the calls below gets it.
        E->Setup = Setup;
        E->SetLogFileName(Path(QStringLiteral("run.log")));
        E->LoggingEnabled = true;
        E->RejectedFileName = Path(QStringLiteral("rejected.txt"));
        E->ReaderConnection.SourceType = dsText;
        // Target type goes in before the data target. The set-up test shows SetDataTarget passing
        // its values straight on to the current writer.
        E->SetTargetType(TargetType);
        TDataTargetRec t;
        t.Server = "DSN";
        t.Database = "SALES";
        t.UserName = "loader";
        E->SetDataTarget(t);
        // The built script is kept on the engine as well as loaded. The second-run and set-up
        // tests reuse this engine without building the script again.
        E->Script = BuildScript(Spec);
        E->LoadScript(E->Script);
        // This assertion returns only from Make, not from the calling test, so a test that goes on
        // after a failed parse will then fail on a null writer or a false run.
        ASSERT_TRUE(E->ScriptParsed);
    }

    // Returns RunImport's result and leaves the run's message in Msg. It makes the engine first
    // only if none exists, so settings changed on E between runs carry over.
    bool Run(QString &Msg)
    {
        if (!E)
            Make();
        return E->RunImport(Msg);
    }

    // ReadLog gets the directory so it can replace it with <dir>. Per the tests' own comments, it
    // also checks the log's byte-order mark and that the file ends with a whole line.
    QStringList Log() const { return ReadLog(Path(QStringLiteral("run.log")), Dir.path()); }
    // Only Error and Warning lines, matched at the start of the line. Information lines such as
    // counts or echoed SQL are left out.
    QStringList Errors() const { return Log().filter(QRegularExpression(QStringLiteral("^(Error|Warning)\\|"))); }
    // One text per stored row, its values joined by commas in the order of the writer's columns.
    // Rows come in the fake's container iteration order, which the expected lists follow.
    QStringList Rows() const
    {
        QStringList r;
        for (const auto &[key, values] : E->Fake->Rows)
            r << values.join(QLatin1Char(','));
        return r;
    }
    // Processed, inserted, updated, deleted, rejected, filtered, failed.
    std::vector<int64_t> Counters() const
    {
        // Same order as the comment above, so an expected vector such as {3, 1, 0, 0, 0, 2, 0}
        // reads as 3 processed, 1 inserted and 2 filtered.
        return {E->Processed, E->Inserted, E->Updated, E->Deleted, E->Rejected, E->Filtered, E->Failed};
    }
};

// Closing lines the reader logs after the last record. Processed always equals the lines read
// here: readerTail(3, 0, 3) gives "Read 3 Line(s)", "Processed : 3 Record(s)", "Rejected : 0" and
// "Inserted : 3", with fixed rate and time lines.
QStringList readerTail(int lines, int rejected, int inserted, int filtered = 0)
{
    return {QStringLiteral("Information|Read %1 Line(s)").arg(lines),
            QStringLiteral("Information|Processed : %1 Record(s)").arg(lines),
            QStringLiteral("Information|Records per second : 1"),
            QStringLiteral("Information|Rejected : %1 Record(s)").arg(rejected),
            QStringLiteral("Information|Inserted : %1 Record(s)").arg(inserted),
            QStringLiteral("Information|Updated : 0 Record(s)"),
            QStringLiteral("Information|Deleted : 0 Record(s)"),
            QStringLiteral("Information|Filtered : %1 Record(s)").arg(filtered),
            QStringLiteral("Information|Time Taken : 00:00:00")};
}

// Opening lines of an ADD run into table T, as the engine writes them, spelling included.
const QStringList kRunHead = {
    QStringLiteral("Information|Starting..."),
    QStringLiteral("Information|Target Table: T"),
    QStringLiteral("Information|Trasnformation Type:  ADD Records"),
};
// The reader's opening lines for the default source file, with the directory already in its <dir>
// form.
const QStringList kReaderHead = {
    QStringLiteral("Information|Found: 1 File(s) to read"),
    QStringLiteral("Information|Path: <dir>/"),
    QStringLiteral("Information|Mask: in.csv"),
    QStringLiteral("Information|Source File: <dir>/in.csv"),
};

} // namespace

// ---------------------------------------------------------------- the run and its log

TEST_F(EngineRun, NormalRunWritesEveryRecordAndTheLogInOrder)
{
    // One before-statement and one after-statement. The padded after-statement checks that the
    // engine trims a statement before running and logging it.
    Spec.SqlBefore = {QStringLiteral("delete from T")};
    Spec.SqlAfter = {QStringLiteral("  update T set NAME = upper(NAME)  ")};
    Source("1,one\n2,two\n3,three\n");
    QString msg;
    ASSERT_TRUE(Run(msg)) << msg.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1,one", "2,two", "3,three"}));
    EXPECT_EQ(Counters(), (std::vector<int64_t>{3, 3, 0, 0, 0, 0, 0}));
    // Field definitions are read and the statement is prepared before Connect, each record gives
    // one Insert, and Finish comes last.
    EXPECT_EQ(E->Fake->Journal,
              QStringList({"GetFieldDefs T", "Prepare T", "Connect", "Insert ", "Insert ", "Insert ", "Finish"}));
    EXPECT_EQ(E->Fake->FSqlBefore, QStringList({"delete from T"}));
    EXPECT_EQ(E->Fake->FSqlAfter, QStringList({"update T set NAME = upper(NAME)"}));

    // Log order: the run head, the before-SQL, the reader's head and tail, the after-SQL, then the
    // closing line. So the before-statement runs before reading starts and the after-statement
    // runs once the reader has finished.
    QStringList expected = kRunHead;
    expected << QStringLiteral("Information|delete from T") << kReaderHead << readerTail(3, 0, 3)
             << QStringLiteral("Information|update T set NAME = upper(NAME)")
             << QStringLiteral("Information|Transformation is finished");
    EXPECT_EQ(Log(), expected);

    // Final status as the last progress report left it.
    EXPECT_EQ(E->StatusInfo.Inserted, "3");
    EXPECT_EQ(E->StatusInfo.Records, "3");
    EXPECT_EQ(E->StatusInfo.Target, "T");
    EXPECT_EQ(E->StatusInfo.Operation, "Inserting Records");
    EXPECT_EQ(E->StatusInfo.Started, "15/01/2003 13:45:30");

    // A second run on the same engine starts from zero and appends to the log
    // without a second byte-order mark (ReadLog checks it).
    ASSERT_TRUE(E->RunImport(msg));
    EXPECT_EQ(E->Processed, 3);
    EXPECT_EQ(Log().size(), 2 * expected.size());
}

TEST_F(EngineRun, FailuresAreLoggedInOrderAndFinishRunsAfterEveryConnect)
{
    // One failure each: the message the run must return, the engine's own log lines once the
    // reader's are removed, and the writer calls that follow Connect.
    struct Case {
        const char *name;
        std::function<void(TFakeWriter &)> setup;
        QString filter;
        QStringList log;      // the engine's lines without the reader's
        QStringList journal;  // writer calls after Connect
        const char *message;  // the run's message
    };
    const QStringList tail = {QStringLiteral("Information|Transformation is finished")};
    // Which writer calls follow Connect differs by case: none when the login fails, "Finish
    // cancelled" when a write throws or the filter cannot be compiled, and a normal "Finish" when
    // Finish itself fails. When the field list cannot be read, even the run head is missing from
    // the log.
    const Case cases[] = {
        {"connect fails", [](TFakeWriter &w) { w.ConnectOk = false; }, QString(),
         kRunHead + QStringList{"Error|Login failed"} + tail, {}, "Login failed"},
        {"a write raises", [](TFakeWriter &w) { w.ThrowOnInsert = 1; }, QString(),
         kRunHead + QStringList{"Error|Connection lost"} + tail, {"Insert ", "Insert ", "Finish cancelled"},
         "Connection lost"},
        {"finish fails",
         [](TFakeWriter &w) {
             w.FinishOk = false;
             w.FinishMessage = QStringLiteral("Transaction rolled back");
         },
         QString(), kRunHead + QStringList{"Error|Transaction rolled back"} + tail,
         {"Insert ", "Insert ", "Insert ", "Finish"}, "Transaction rolled back"},
        {"the filter cannot run", nullptr, QStringLiteral("ID >"),
         kRunHead + QStringList{"Error|Cannot execute filter ID > Invalid arguments for operation. Position 11"} + tail,
         {"Finish cancelled"}, "Cannot execute filter ID > Invalid arguments for operation. Position 11"},
        {"the field list cannot be read",
         [](TFakeWriter &w) { w.FieldsError = QStringLiteral("Cannot get list of fields for table T"); }, QString(),
         {"Error|Cannot get list of fields for table T"}, {}, "Cannot get list of fields for table T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no log file and no engine, so the log compared holds this case's
        // run only.
        QFile::remove(Path(QStringLiteral("run.log")));
        E.reset();
        auto base = Setup;
        // The wrapper captures base and c by reference. Both live only in this loop body, so the
        // engine has to be built and run inside the same iteration, which Run does.
        Setup = [&](TFakeWriter &w) {
            base(w);
            if (c.setup)
                c.setup(w);
        };
        Spec.Filter = c.filter;
        Source("1,one\n2,two\n3,three\n");
        QString msg;
        EXPECT_FALSE(Run(msg));
        EXPECT_EQ(msg, QString::fromUtf8(c.message));
        QStringList engineLines = Log();
        // Removes the reader's exact lines for a clean three-record read.
        for (const QString &l : kReaderHead + readerTail(3, 0, 0))
            engineLines.removeAll(l);
        // The negative look-ahead then drops any counter line whatever its number. This leaves
        // only the engine's own lines, which differ between cases.
        engineLines = engineLines.filter(QRegularExpression(QStringLiteral("^(?!Information\\|(Read|Processed|Records per|Rejected|Inserted|Updated|Deleted|Filtered|Time Taken) )")));
        EXPECT_EQ(engineLines, c.log);
        const QStringList &j = E->Fake->Journal;
        const qsizetype connect = j.indexOf(QStringLiteral("Connect"));
        // Everything after Connect. When the run never connected, indexOf gives -1 and the
        // expected journal is empty.
        EXPECT_EQ(connect < 0 ? QStringList() : j.mid(connect + 1), c.journal);
        // Restores the plain Setup before base, which the wrapper refers to, goes out of scope at
        // the end of this iteration.
        Setup = base;
    }
}

TEST_F(EngineRun, ALogThatCannotBeWrittenNeverStopsTheData)
{
    Source("1,one\n2,two\n");
    Make();
    // Changed after Make, so the script and writer are set up as usual and only the log path
    // points into a folder that does not exist.
    E->SetLogFileName(Path(QStringLiteral("missing/folder/run.log")));
    QString msg;
    // The run is reported as failed, yet the records reach the writer and Finish still runs. A log
    // failure is reported through the message only, and only once.
    EXPECT_FALSE(E->RunImport(msg));
    EXPECT_EQ(Rows(), QStringList({"1,one", "2,two"}));
    EXPECT_EQ(E->Fake->Journal.last(), QStringLiteral("Finish"));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Cannot access(Create) log file ") + Path("missing/folder/run.log")))
        << msg.toStdString();
    EXPECT_EQ(msg.count(QStringLiteral("Cannot access")), 1);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing/folder/run.log"))));
}

TEST_F(EngineRun, NoLogAtAllWhenLoggingIsOff)
{
    Source("1,one\n");
    Make();
    // Turned off after Make but before the run, which is enough for no log file to be created at
    // all.
    E->LoggingEnabled = false;
    QString msg;
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("run.log"))));
    EXPECT_EQ(Rows(), QStringList({"1,one"}));
}

TEST_F(EngineRun, AScriptThatWasNotReadRunsNothing)
{
    Source("1,one\n");
    Make();
    // Set to a value no run would leave. If it is still 42 afterwards, the refused run never reset
    // or touched the counters.
    E->Processed = 42;
    // A second script replaces the good one. Its second line has a value the parser refuses, so
    // ScriptParsed drops to false even though an earlier load had succeeded.
    E->LoadScript({QStringLiteral("Datasource"), QStringLiteral("HeaderLines=many")});
    EXPECT_FALSE(E->ScriptParsed);
    QString msg;
    EXPECT_FALSE(E->RunImport(msg));
    // The host learns why.
    EXPECT_EQ(msg, QStringLiteral("Configuration script line 2 is not valid: HeaderLines=many"));
    EXPECT_EQ(E->Processed, 42);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("run.log"))));

    // An importer that was never given a script refuses to run with its own message, even with a
    // target type set.
    tQELImporter never; // no script handed over at all
    never.SetTargetType(dtODBC);
    EXPECT_FALSE(never.RunImport(msg));
    EXPECT_EQ(msg, QStringLiteral("No configuration script was read"));
}

TEST_F(EngineRun, CheckOnlyWritesNothingButStillChecksEveryValue)
{
    Spec.SqlBefore = {QStringLiteral("delete from T")};
    Source("1,one\n2,bad\n3,three\n");
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
        // The writer refuses the value "bad". In check-only mode this must still reject record 2,
        // so values are checked without anything being written.
        w.RefusedValues = {QStringLiteral("bad")};
    };
    Make();
    E->CheckOnly = true;
    int previews = 0;
    QList<bool> rejectedFlags;
    // Called once per record with record numbers counting from 1, step 0 and both field
    // definitions. The rejected flag it receives is collected per record.
    E->onPreview = [&](const TQELFieldDefs &defs, bool &, bool rejected, int recNo, int step) {
        ++previews;
        rejectedFlags << rejected;
        EXPECT_EQ(recNo, previews);
        EXPECT_EQ(step, 0);
        EXPECT_EQ(defs.size(), 2u);
    };
    QString msg;
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_TRUE(E->Fake->Rows.empty());
    // Check-only skips the SQL that would run before the load as well as the writes themselves.
    EXPECT_TRUE(E->Fake->FSqlBefore.isEmpty());
    EXPECT_EQ(rejectedFlags, QList<bool>({false, true, false}));
    EXPECT_EQ(Counters(), (std::vector<int64_t>{3, 0, 0, 0, 1, 0, 0}));
    // Check-only mode writes a different second log line than a normal run's "Target Table" line.
    EXPECT_EQ(Log().mid(0, 2), QStringList({"Information|Starting...", "Information|Checking Data..."}));
}

// A rejected record's preview holds what was read for it: the failing
// field's source text, the source's text for mapped fields never reached,
// nothing for a calculation that failed or was never reached; never the
// previous record's values.
TEST_F(EngineRun, ARejectedRecordsPreviewHoldsOnlyWhatWasReadForIt)
{
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("D", "DATE"), FakeColumn("AMT"), FakeColumn("Q"),
                     FakeColumn("R")};
    };
    // N is a source field with no target column of its own. It is read only by the calculation 10
    // / N, so it can make the calculation fail without any mapping failing.
    Spec.SourceFields = {QStringLiteral("ID"), QStringLiteral("D"), QStringLiteral("AMT"), QStringLiteral("N")};
    FieldBlock date{QStringLiteral("D"), QStringLiteral("Mapped To"), QStringLiteral("D")};
    date.Format = QStringLiteral("DD/MM/YYYY");
    FieldBlock quotient{QStringLiteral("Q"), QStringLiteral("Calculated")};
    quotient.Calculated = QStringLiteral("10 / N");
    Spec.Blocks = {{QStringLiteral("ID"), QStringLiteral("Mapped To"), QStringLiteral("ID")},
                   date,
                   {QStringLiteral("AMT"), QStringLiteral("Mapped To"), QStringLiteral("AMT")},
                   quotient,
                   {QStringLiteral("R"), QStringLiteral("Mapped To"), QStringLiteral("AMT")}};
    // Q = 10 / N: record 1 gives 10 / 2 = 5 and record 4 gives 10 / 5 = 2. Record 3 divides by 0,
    // so its Q fails. Record 2's date 99/99 fails before AMT, Q and R are reached.
    Source("1,11/03/2024,1234.56,2\n"
           "2,99/99/2024,7.00,2\n"   // a bad date: AMT, Q and R never reached
           "3,12/03/2024,8.00,0\n"   // Q fails: R never reached
           "4,13/03/2024,9.00,5\n");
    QList<QStringList> previewed;
    QList<bool> rejectedFlags;
    // The same file is previewed in check-only mode and then really run. The preview values and
    // rejected flags must match in both, so check-only reports what a real run would.
    for (bool checkOnly : {true, false}) {
        SCOPED_TRACE(checkOnly ? "preview" : "run");
        previewed.clear();
        rejectedFlags.clear();
        E.reset();
        Make();
        E->CheckOnly = checkOnly;
        E->onPreview = [&](const TQELFieldDefs &defs, bool &, bool rejected, int, int) {
            QStringList values;
            for (const TQELFieldDef &f : defs)
                values << f.Value;
            previewed << values;
            rejectedFlags << rejected;
        };
        QString msg;
        EXPECT_TRUE(E->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(rejectedFlags, QList<bool>({false, true, true, false}));
        ASSERT_EQ(previewed.size(), 4);
        EXPECT_EQ(previewed[0], QStringList({"1", "11/03/2024", "1234.56", "5", "1234.56"}));
        // Record 2: the source's texts for the AMT and R fields it never reached, and an empty Q
        // instead of record 1's 5.
        EXPECT_EQ(previewed[1], QStringList({"2", "99/99/2024", "7.00", "", "7.00"}));
        EXPECT_EQ(previewed[2], QStringList({"3", "12/03/2024", "8.00", "", "8.00"}));
        EXPECT_EQ(previewed[3], QStringList({"4", "13/03/2024", "9.00", "2", "9.00"}));
    }
    // Only the last, real run writes rows. Dates are stored as 2024-03-11, and records 2 and 3 are
    // missing because they were rejected.
    EXPECT_EQ(Rows(), QStringList({"1,2024-03-11,1234.56,5,1234.56", "4,2024-03-13,9.00,2,9.00"}));
}

// ---------------------------------------------------------------- field rules

TEST_F(EngineRun, FieldRulesGiveTheValueOrRejectTheRecord)
{
    // One field C fed from source field V. The last three columns give the stored value
    // ("rejected" for none), the last error line expected, and whether the run must abort.
    struct Case {
        const char *type;   // the column's type
        const char *mapping;
        const char *value;  // the source value
        const char *calculated, *format, *deflt, *ifNull, *ifError;
        const char *stored; // the column's value in the table, or "rejected"
        const char *error;  // the last error line, "" for none
        bool aborted;
    };
    // The if-null rule decides empty input: Ignore stores NULL, Set To Default the default, Reject
    // and Abort reject. The if-error rule decides a failed calculation or format in the same way.
    // A default that fails the format itself still rejects, and the message adds the value as
    // read.
    const Case cases[] = {
        {"VARCHAR", "Mapped To", "abc", "", "", "", "Ignore", "Reject", "abc", "", false},
        {"VARCHAR", "Mapped To", "", "", "", "dflt", "Ignore", "Reject", "NULL", "", false},
        {"VARCHAR", "Mapped To", "", "", "", "dflt", "Set To Default", "Reject", "dflt", "", false},
        {"VARCHAR", "Mapped To", "", "", "", "", "Reject", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Field C can't contain null", false},
        {"VARCHAR", "Mapped To", "", "", "", "", "Abort", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Field C can't contain null", true},
        {"VARCHAR", "Not Mapped", "abc", "", "", "", "Reject", "Reject", "<none>", "", false},
        {"VARCHAR", "SQL Function", "abc", "now()", "", "", "Reject", "Reject", "=now()", "", false},
        {"VARCHAR", "Calculated", "7", "V * 2 + 0.5", "", "", "Ignore", "Reject", "14.5", "", false},
        {"VARCHAR", "Calculated", "7", "V > 2", "", "", "Ignore", "Reject", "True", "", false},
        {"VARCHAR", "Calculated", "7", "\"V\" + 'x'", "", "", "Ignore", "Reject", "7x", "", false},
        {"VARCHAR", "Calculated", "7", "V +", "", "", "Ignore", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Can't calculate expressionV + for  field C VARCHAR", false},
        {"VARCHAR", "Calculated", "7", "V +", "", "d", "Ignore", "Set To Null", "NULL", "", false},
        {"VARCHAR", "Calculated", "7", "V +", "", "d", "Ignore", "Set To Default", "d", "", false},
        {"VARCHAR", "Calculated", "7", "V +", "", "d", "Ignore", "Abort", "rejected",
         "Error|Record/Line:1 Record Rejected: Can't calculate expressionV + for  field C VARCHAR", true},
        {"DATE", "Mapped To", "11/03/2024", "", "DD/MM/YYYY", "", "Ignore", "Reject", "2024-03-11", "", false},
        {"DATE", "Mapped To", "31/02/2024", "", "DD/MM/YYYY", "", "Ignore", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Can't apply format DD/MM/YYYY for  field C(DATE) value 31/02/2024",
         false},
        {"DATE", "Mapped To", "31/02/2024", "", "DD/MM/YYYY", "", "Ignore", "Set To Null", "NULL", "", false},
        {"DATE", "Mapped To", "31/02/2024", "", "DD/MM/YYYY", "01/01/2000", "Ignore", "Set To Default",
         "2000-01-01", "", false},
        {"DATE", "Mapped To", "31/02/2024", "", "DD/MM/YYYY", "soon", "Ignore", "Set To Default", "rejected",
         "Error|Record/Line:1 Record Rejected: Can't apply format DD/MM/YYYY for  field C(DATE) value soon (value as "
         "read: '31/02/2024')",
         false},
        {"DATE", "Mapped To", "31/02/2024", "", "DD/MM/YYYY", "", "Ignore", "Abort", "rejected",
         "Error|Record/Line:1 Record Rejected: Can't apply format DD/MM/YYYY for  field C(DATE) value 31/02/2024",
         true},
        {"DATE", "Mapped To", "", "", "DD/MM/YYYY", "02/01/2000", "Set To Default", "Reject", "2000-01-02", "",
         false},
        // A date column without a format reads ISO 8601, then the locale's short date.
        {"DATE", "Mapped To", "2024-03-11", "", "", "", "Ignore", "Reject", "2024-03-11", "", false},
        {"TIMESTAMP", "Mapped To", "2024-03-11T10:20:30", "", "", "", "Ignore", "Reject", "2024-03-11", "", false},
        {"DATE", "Mapped To", "11/03/2024", "", "", "", "Ignore", "Reject", "2024-03-11", "", false},
        {"DATE", "Mapped To", "someday", "", "", "", "Ignore", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Can't read date for  field C(DATE) value someday", false},
        {"DATE", "Mapped To", "someday", "", "", "", "Ignore", "Set To Null", "NULL", "", false},
        // The writer's checks.
        {"VARCHAR", "Mapped To", "refuse", "", "", "", "Ignore", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Field: C Message: value refused", false},
        {"VARCHAR", "Mapped To", "quiet", "", "", "", "Ignore", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Field: C Message: Value 'quiet' refused", false},
        {"SMALLINT", "Mapped To", "40000", "", "", "", "Ignore", "Reject", "rejected",
         "Error|Record/Line:1 Record Rejected: Field: C Message: Value '40000' is too big for type SMALLINT for  field C",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mapping) + " " + c.value + " " + c.calculated + " " + c.ifNull + " " + c.ifError);
        QFile::remove(Path(QStringLiteral("run.log")));
        E.reset();
        // Captures c by reference, which is valid only within this iteration. That is enough
        // because the engine is reset above and built by Run below.
        Setup = [&](TFakeWriter &w) {
            w.Columns = {FakeColumn("K", "INTEGER"), FakeColumn("C", c.type)};
            w.RefusedValues = {QStringLiteral("refuse")};
            w.SilentlyRefused = {QStringLiteral("quiet")};
        };
        Spec.SourceFields = {QStringLiteral("V")};
        // K is the constant 1, so every stored row starts with "1," and only C differs between
        // cases.
        FieldBlock k{QStringLiteral("K"), QStringLiteral("Calculated")};
        k.Calculated = QStringLiteral("1");
        FieldBlock b{QStringLiteral("C"), QString::fromUtf8(c.mapping), QStringLiteral("V"),
                     QString::fromUtf8(c.calculated), QString::fromUtf8(c.format), QString::fromUtf8(c.deflt),
                     QString::fromUtf8(c.ifNull), QString::fromUtf8(c.ifError)};
        Spec.Blocks = {k, b};
        // A one-line source holding just the case's value, so the record number in every message
        // is 1.
        Source(QByteArray(c.value) + "\n");
        QString msg;
        // An abort fails the run, at its record and for its reason.
        EXPECT_EQ(Run(msg), !c.aborted) << msg.toStdString();
        if (c.aborted)
            EXPECT_EQ(msg, QStringLiteral("Execution Aborted at Record/Line:1. No record was written to the table.\r\n") +
                               QString::fromUtf8(c.error).mid(6));
        const bool rejected = QByteArray(c.stored) == "rejected";
        // Each case processes exactly one record, which is either inserted or rejected. Even an
        // aborted record counts as rejected, not failed.
        EXPECT_EQ(Counters(), (std::vector<int64_t>{1, rejected ? 0 : 1, 0, 0, rejected ? 1 : 0, 0, 0}));
        if (!rejected) {
            EXPECT_EQ(Rows(), QStringList({QStringLiteral("1,") + QString::fromUtf8(c.stored)}));
        }
        const QStringList errors = Errors();
        // The two abort lines are removed so the last remaining error is the rejection's own line,
        // which is compared below.
        QStringList withoutAbort = errors;
        withoutAbort.removeAll(QStringLiteral("Error|Execution Aborted"));
        withoutAbort.removeAll(QStringLiteral("Error|Execution Aborted at Record/Line:1. No record was written to the table."));
        EXPECT_EQ(withoutAbort.isEmpty() ? QString() : withoutAbort.last(), QString::fromUtf8(c.error));
        EXPECT_EQ(errors.contains(QStringLiteral("Error|Execution Aborted")), c.aborted);
        // An abort both sets StopLoad and cancels the writer. Neither happens for a plain
        // rejection.
        EXPECT_EQ(E->StopLoad, c.aborted);
        EXPECT_EQ(E->Fake->Cancelled, c.aborted);
    }
}

// A date column without a format reads the locale's own short date, its
// separator included.
TEST_F(EngineRun, ADateWithoutFormatReadsTheLocalesShortDate)
{
    TFormatSettings fs = FormatSettings();
    // Only the date separator changes from the invariant settings, so "11.03.2024" can be read
    // only if the short date format follows the separator.
    fs.DateSeparator = QLatin1Char('.');
    SetFormatSettings(fs); // the fixture puts the invariant settings back
    Setup = [](TFakeWriter &w) { w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME", "DATE")}; };
    Source("1,11.03.2024\n");
    QString msg;
    EXPECT_TRUE(Run(msg)) << msg.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1,2024-03-11"}));
}

TEST_F(EngineRun, RejectedRecordsGoToTheRejectedFileAndTheRunGoesOn)
{
    // Turns on the rejected-records file that Make already points at rejected.txt.
    Spec.ExtraSource = {QStringLiteral("WriteRejected=True")};
    Setup = [](TFakeWriter &w) {
        // NAME is set up so that an empty value fails the writer's check with the mandatory-field
        // message expected below.
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME", "VARCHAR", 0, true)};
    };
    Source("1,one\n2,\n3,three\n4,\n");
    QString msg;
    EXPECT_TRUE(Run(msg));
    EXPECT_EQ(Rows(), QStringList({"1,one", "3,three"}));
    EXPECT_EQ(Counters(), (std::vector<int64_t>{4, 2, 0, 0, 2, 0, 0}));
    // The file starts with the three mark bytes and keeps each rejected line as read, ended with
    // LF like the source.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("rejected.txt"))), QByteArray("\xEF\xBB\xBF" "2,\n4,\n")); // as the source ends them
    EXPECT_EQ(Errors(), QStringList({"Error|Record/Line:2 Record Rejected: Field: NAME Message: Mandatory field NAME is missing",
                                     "Error|Record/Line:4 Record Rejected: Field: NAME Message: Mandatory field NAME is missing"}));
}

TEST_F(EngineRun, AbortOnErrorStopsAtTheFirstRejection)
{
    Spec.ExtraSource = {QStringLiteral("AbortOnError=True")};
    Setup = [](TFakeWriter &w) {
        // NAME takes at most 3 characters: "one" fits and "three" does not. So record 2 is the
        // first rejection and record 3 is never read, and Processed stays at 2.
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME", "VARCHAR", 3)};
    };
    Source("1,one\n2,three\n3,six\n");
    QString msg;
    EXPECT_FALSE(Run(msg));
    // The abort message reports that record 1, already written, stays in the table.
    EXPECT_EQ(msg, "Execution Aborted at Record/Line:2. The table keeps the 1 record written.\r\n"
                   "Record/Line:2 Record Rejected: Field: NAME Message: Value 'three' is too long for field NAME");
    EXPECT_EQ(Counters(), (std::vector<int64_t>{2, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Errors(), QStringList({"Error|Record/Line:2 Record Rejected: Field: NAME Message: Value 'three' is too long for field NAME",
                                     "Error|Execution Aborted",
                                     "Error|Execution Aborted at Record/Line:2. The table keeps the 1 record written."}));
    EXPECT_TRUE(E->Fake->Cancelled);
    EXPECT_TRUE(E->Aborted());
}

// ---------------------------------------------------------------- filter, variables, previews, stop

TEST_F(EngineRun, FilterDropsRecordsAndANonBooleanFilterWarnsAndPasses)
{
    Source("1,one\n5,five\n9,nine\n");
    // Combines a numeric comparison on ID with a text comparison on the double-quoted NAME. Only
    // record 5 passes: 1 fails ID > 2 and 9 fails the name test.
    Spec.Filter = QStringLiteral("(ID > 2) && (\"NAME\" != 'nine')");
    QString msg;
    EXPECT_TRUE(Run(msg)) << msg.toStdString();
    EXPECT_EQ(Rows(), QStringList({"5,five"}));
    EXPECT_EQ(Counters(), (std::vector<int64_t>{3, 1, 0, 0, 0, 2, 0}));
    // The status counts only records that got through. The 2 filtered out are shown apart.
    EXPECT_EQ(E->StatusInfo.Records, "1");
    EXPECT_EQ(E->StatusInfo.Filtered, "2");

    E.reset();
    QFile::remove(Path(QStringLiteral("run.log")));
    // A filter that gives a number rather than a boolean lets every record through. The log warns
    // once per record: three warnings for three records.
    Spec.Filter = QStringLiteral("1");
    EXPECT_TRUE(Run(msg));
    EXPECT_EQ(E->Inserted, 3);
    EXPECT_EQ(Errors(), QStringList(3, QStringLiteral("Warning|Result of a filter must be boolean: 1")));
    // The run's message, which the wizard shows, says it once.
    EXPECT_EQ(msg, QStringLiteral("Result of a filter must be boolean: 1"));
    EXPECT_EQ(E->Warnings(), QStringList{msg});
    // The same engine runs again after the message is cleared. Its warnings hold the filter
    // warning once more, so they start afresh for each run instead of building up.
    msg.clear();
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_EQ(E->Warnings(), QStringList{msg}); // each run says it afresh
}

TEST_F(EngineRun, SystemVariablesFollowTheRecordAndTheSource)
{
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
    };
    Spec.Blocks[1].Mapping = QStringLiteral("Calculated");
    Spec.Blocks[1].Calculated = QStringLiteral(
        "GetSystemVariable('RECORDNUMBER') + '|' + GetSystemVariable('LINENUMBER') + '|' + "
        "GetSystemVariable('DBUSERNAME') + '|' + GetSystemVariable('BLOCKNUMBER') + '|' + "
        "GetSystemVariable('SYSTEM_DATE') + '|' + GetSystemVariable('SOURCE_FILE_NAME')");
    // This second assignment is the one Make uses, so the earlier Setup above has no effect.
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME", "VARCHAR", 0)};
    };
    Source("1,x\n2,y\n");
    QString msg;
    EXPECT_TRUE(Run(msg));
    // DBUSERNAME comes from the data target's user name set in Make. BLOCKNUMBER is 0 outside a
    // cross table, and SOURCE_FILE_NAME is the full path.
    const QString tail = QStringLiteral("|loader|0|15/01/2003 13:45:30|") + Spec.SourceFile;
    EXPECT_EQ(Rows(), QStringList({"1,2|2" + tail, "2,3|3" + tail})) << Errors().join('\n').toStdString();
    // The machine and OS user names are filled in from the local system even though no expression
    // reads them.
    EXPECT_EQ(E->SystemVariables[svComputerName], LocalComputerName());
    EXPECT_EQ(E->SystemVariables[svOsUserName], LocalUserName());
}

TEST_F(EngineRun, SystemDateFollowsTheClockFromRecordToRecord)
{
    // The clock reading of each record, and the text an expression reads.
    const QDate day(2003, 1, 15);
    struct Case {
        QString TimeFormat;
        std::vector<QDateTime> Clock;
        QStringList Expected;
    };
    const std::vector<Case> cases = {
        {"hh:nn:ss",
         {QDateTime(day, QTime(13, 45, 30, 100)), QDateTime(day, QTime(13, 45, 30, 900)),
          QDateTime(day, QTime(13, 45, 31, 0))},
         {"15/01/2003 13:45:30", "15/01/2003 13:45:30", "15/01/2003 13:45:31"}},
        {"hh:nn:ss.zzz",
         {QDateTime(day, QTime(13, 45, 30, 100)), QDateTime(day, QTime(13, 45, 30, 100)),
          QDateTime(day, QTime(13, 45, 30, 101))},
         {"15/01/2003 13:45:30.100", "15/01/2003 13:45:30.100", "15/01/2003 13:45:30.101"}},
        {"hh:nn",
         {QDateTime(day, QTime(13, 45)), QDateTime(day.addDays(1), QTime(13, 45)),
          QDateTime(day.addDays(1), QTime(13, 46))},
         {"15/01/2003 13:45", "16/01/2003 13:45", "16/01/2003 13:46"}},
    };
    Spec.Blocks[1].Mapping = QStringLiteral("Calculated");
    Spec.Blocks[1].Calculated = QStringLiteral("GetSystemVariable('SYSTEM_DATE')");
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME", "VARCHAR", 0)};
    };
    Source("1,x\n2,y\n3,z\n");
    QDateTime clock;
    Make();
    // Each case runs the same engine: a run never reuses the text of an earlier one.
    for (const Case &c : cases) {
        // Invariant settings with this case's time format. Now reads the local clock variable, so
        // the handler below can move the time between records.
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.LongTimeFormat = c.TimeFormat;
        clock = c.Clock[0];
        fs.Now = [&clock] { return clock; };
        SetFormatSettings(fs);
        // Record numbers start at 1. After record 1 is previewed the clock moves to Clock[1],
        // which record 2 then reads, so record n sees Clock[n-1]. With hh:nn:ss, 30.100 and 30.900
        // both show 30 and 31.000 shows 31.
        E->onPreview = [&](const TQELFieldDefs &, bool &, bool, int RecNo, int) {
            if (size_t(RecNo) < c.Clock.size())
                clock = c.Clock[size_t(RecNo)];
        };
        QString msg;
        ASSERT_TRUE(Run(msg)) << msg.toStdString();
        QStringList dates;
        for (const QString &row : E->Fake->InsertedRows)
            dates << row.section(QLatin1Char(','), 1);
        EXPECT_EQ(dates, c.Expected) << c.TimeFormat.toStdString();
        // The same engine is reused for the next case, so the fake's rows are cleared for the next
        // comparison to see only that run's rows.
        E->Fake->InsertedRows.clear();
        E->Fake->Rows.clear();
    }
}

TEST_F(EngineRun, EveryValueCarriesItsEightBitText)
{
    // Non-ASCII after ASCII, shorter after longer, empty: the 8-bit text
    // bound for the writer always matches the value as it is now.
    Spec.Blocks[1].Mapping = QStringLiteral("Calculated");
    // Every NAME gets a non-ASCII character appended. Record 3's empty NAME becomes just that
    // character, and shorter values follow longer ones.
    Spec.Blocks[1].Calculated = QStringLiteral("\"NAME\" + 'é'");
    Source("1,Zoë's café\n22,ab\n333,\n4,Straße ü\n");
    Make();
    QStringList seen;
    E->onPreview = [&](const TQELFieldDefs &Fields, bool &, bool, int, int) {
        for (const TQELFieldDef &F : Fields) {
            // For every field of every record, the 8-bit copy has to equal the current value
            // converted with toLocal8Bit, not a longer earlier value.
            EXPECT_EQ(F.AnsiValue, F.Value.toLocal8Bit()) << F.Value.toStdString();
            seen << F.Value;
        }
    };
    QString msg;
    ASSERT_TRUE(Run(msg)) << msg.toStdString();
    EXPECT_EQ(seen, QStringList({"1", "Zoë's caféé", "22", "abé", "333", "é", "4", "Straße üé"}));
}

TEST_F(EngineRun, VariablesHoldTheLastRecordEvenWhenNoExpressionReadsThem)
{
    Source("1,x\n2,y\n");
    QString msg;
    EXPECT_TRUE(Run(msg));
    // The record-number variable is one past the last record after two records, so it counts the
    // record that would come next.
    EXPECT_EQ(E->SystemVariables[svRecordNumber], QStringLiteral("3"));
    EXPECT_EQ(E->SystemVariables[svSystemDate], QStringLiteral("15/01/2003 13:45:30"));
}

TEST_F(EngineRun, AStopFromTheProgressHandlerEndsTheReadingAndCancelsTheWriter)
{
    QByteArray content;
    // 1500 one-line records, more than the 600 at which the handler below first gets a report.
    for (int i = 1; i <= 1500; ++i)
        content += QByteArray::number(i) + ",n\n";
    Source(content);
    Make();
    int reports = 0, pumps = 0;
    E->onProcessMessages = [&] { ++pumps; };
    // Each report must show 600 inserted, and the handler stops at the first one. So reading ends
    // at record 600 and the remaining 900 are never written.
    E->onProgress = [&](TStatusInfo &s, bool &stop) {
        ++reports;
        EXPECT_EQ(s.Inserted, "600");
        EXPECT_EQ(s.RecPerSec, "1"); // the clock stands still
        stop = true;
    };
    QString msg;
    // A stop asked for by the user still returns true, while the writer is cancelled rather than
    // finished normally.
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_EQ(E->Processed, 600);
    EXPECT_EQ(E->Fake->Rows.size(), 600u);
    EXPECT_TRUE(E->Fake->Cancelled);
    EXPECT_GE(reports, 1);
    // The message pump runs once per progress report.
    EXPECT_EQ(pumps, reports);
}

// A stopped run says where it stopped and what the table keeps; the
// counters, the status and the log's closing counts say what the table holds.
TEST_F(EngineRun, AStoppedRunSaysWhereItStoppedAndWhatTheTableKeeps)
{
    QByteArray content;
    for (int i = 1; i <= 1500; ++i)
        content += QByteArray::number(i) + ",n\n";
    Source(content);
    struct Case {
        const char *Name;
        bool RollsBackAll;
        int64_t RollsBack; // records written since the last commit, rolled back
        int64_t Kept;
        const char *Keeps;
    };
    // The kept count is 600 minus what the writer rolls back. Example: 100 rolled back since the
    // last commit leaves 500, and the log reports "Rolled Back : 100 Record(s)". One transaction
    // keeps none.
    const Case cases[] = {
        {"every statement committed", false, 0, 600, "The table keeps the 600 records written."},
        {"one transaction", true, 0, 0,
         "Transformation rolled back: the table keeps none of the 600 records written."},
        {"committed arrays stay", false, 100, 500,
         "The table keeps the 500 records committed; the 100 records written after the last commit were rolled "
         "back."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path(QStringLiteral("run.log")));
        // Any rollback makes Finish fail in the fake and the run return false. A stop with nothing
        // rolled back returns true.
        const bool rollsBack = c.RollsBackAll || c.RollsBack > 0;
        Setup = [&](TFakeWriter &w) {
            w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
            w.FinishOk = !rollsBack;
            w.FinishMessage = QStringLiteral("Transformation rolled back");
            w.RollsBackAll = c.RollsBackAll;
            w.RollsBackRows.Inserted = c.RollsBack;
        };
        Make();
        E->onProgress = [](TStatusInfo &, bool &stop) { stop = true; };
        QString msg;
        EXPECT_EQ(E->RunImport(msg), !rollsBack);
        const QString stopped = QStringLiteral("Stopped by the user at record 600. ") + QLatin1String(c.Keeps);
        EXPECT_EQ(msg, stopped);
        EXPECT_TRUE(E->StoppedByUser());
        EXPECT_EQ(E->Processed, 600);
        EXPECT_EQ(E->Inserted, c.Kept);
        // The status shows the kept count, as bytes, not the 600 that were sent.
        EXPECT_EQ(E->StatusInfo.Inserted, QByteArray::number(c.Kept));
        // The closing lines come after the writer's end: the counts as the
        // table holds them, what was rolled back, how the run ended.
        QStringList tail = {QStringLiteral("Information|Processed : 600 Record(s)"),
                            QStringLiteral("Information|Records per second : 1"),
                            QStringLiteral("Information|Rejected : 0 Record(s)"),
                            QStringLiteral("Information|Inserted : %1 Record(s)").arg(c.Kept),
                            QStringLiteral("Information|Updated : 0 Record(s)"),
                            QStringLiteral("Information|Deleted : 0 Record(s)"),
                            QStringLiteral("Information|Filtered : 0 Record(s)"),
                            QStringLiteral("Information|Time Taken : 00:00:00")};
        if (rollsBack)
            tail << QStringLiteral("Error|Transformation rolled back")
                 << QStringLiteral("Information|Rolled Back : %1 Record(s)").arg(600 - c.Kept);
        tail << QStringLiteral("Warning|") + stopped << QStringLiteral("Information|Transformation is finished");
        const QStringList log = Log();
        // Compares only the end of the log. The counts, the rollback error and its count, then the
        // stop warning and the closing line come after the writer has finished.
        EXPECT_EQ(log.mid(log.size() - tail.size()), tail);
    }
}

// A stop the run made itself (an abort) stays a stop whatever the progress
// handler says afterwards, so the writer rolls back; it is not the user's.
TEST_F(EngineRun, AProgressHandlerCannotTakeBackAnAbort)
{
    Spec.ExtraSource = {QStringLiteral("AbortOnError=True")};
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME", "VARCHAR", 3)};
    };
    Source("1,one\n2,three\n3,six\n");
    Make();
    // The handler clears stop on every report. The abort set by the rejected record 2 must still
    // cancel the writer and not count as a stop by the user.
    E->onProgress = [](TStatusInfo &, bool &stop) { stop = false; };
    QString msg;
    EXPECT_FALSE(E->RunImport(msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Execution Aborted at Record/Line:2."))) << msg.toStdString();
    EXPECT_TRUE(E->Fake->Cancelled);
    EXPECT_FALSE(E->StoppedByUser());
    EXPECT_FALSE(msg.contains(QStringLiteral("Stopped by the user"))) << msg.toStdString();
}

// A failed run's message gives the reason first and the warnings after it.
TEST_F(EngineRun, AFailedRunsReasonStandsBeforeItsWarnings)
{
    const QString warning = QStringLiteral("Target field: NAME is mapped to \"NOPE\", which is not a source field");
    struct Case {
        const char *Name;
        std::function<void(TFakeWriter &)> Fail;
        QString Reason;
    };
    const Case cases[] = {
        {"connection refused", [](TFakeWriter &w) { w.ConnectOk = false; }, QStringLiteral("Login failed")},
        {"rolled back",
         [](TFakeWriter &w) {
             w.FinishOk = false;
             w.FinishMessage = QStringLiteral("Transformation rolled back");
             w.RollsBackAll = true;
             // Every insert fails and Finish rolls everything back. The reason therefore holds the
             // rollback message, a CR LF, and the rejection of record 1 with its line as read.
             w.InsertOk = false;
         },
         QStringLiteral("Transformation rolled back\r\nRecord/Line:1 Record Rejected: Insert failed: constraint (record as "
                        "read: '1,one')")},
    };
    // NAME now refers to a source field that does not exist, which produces the one warning each
    // case expects after its failure reason.
    Spec.Blocks[1].MappedTo = QStringLiteral("NOPE");
    Source("1,one\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Setup = [&](TFakeWriter &w) {
            w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
            c.Fail(w);
        };
        Make();
        QString msg;
        EXPECT_FALSE(E->RunImport(msg));
        // Reason first, then CR LF, then the mapping warning. Warnings() holds only the warning.
        EXPECT_EQ(msg, c.Reason + QStringLiteral("\r\n") + warning);
        EXPECT_EQ(E->Warnings(), QStringList({warning}));
    }
}

TEST_F(EngineRun, AStopFromThePreviewHandlerEndsAfterThatRecord)
{
    Source("1,a\n2,b\n3,c\n4,d\n");
    Make();
    // Stopping in the preview of record 2 still writes record 2. Reading ends before record 3, and
    // the run counts as successful.
    E->onPreview = [&](const TQELFieldDefs &defs, bool &stop, bool, int recNo, int) {
        if (recNo == 2) {
            EXPECT_EQ(defs[1].Value, QStringLiteral("b"));
            stop = true;
        }
    };
    QString msg;
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_EQ(Rows(), QStringList({"1,a", "2,b"}));
}

TEST_F(EngineRun, ASecondRunStartedFromAHandlerIsRefused)
{
    Source("1,a\n");
    Make();
    QString inner;
    bool innerResult = true;
    // RunImport is called again on the same engine from inside a handler of the run already going
    // on. It must refuse with a message, and only the outer run's single row is written.
    E->onPreview = [&](const TQELFieldDefs &, bool &, bool, int, int) { innerResult = E->RunImport(inner); };
    QString msg;
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(inner, QStringLiteral("A transfer is already running"));
    EXPECT_EQ(E->Fake->Rows.size(), 1u);
}

// ---------------------------------------------------------------- transformation types

TEST_F(EngineRun, TransformationTypesOverExistsInsertUpdateDelete)
{
    // existsFails makes the existence check itself fail, while fails makes the insert, update or
    // delete fail.
    enum Outcome { ok, fails, existsFails };
    struct Case {
        const char *type;
        bool exists;
        Outcome outcome;
        QStringList calls;                 // writer calls for the record
        std::vector<int64_t> counters;     // inserted, updated, deleted, rejected, failed
    };
    // For ADD, ADDONLY and the insert branch of ADDUPDATE, a failed write counts only as rejected.
    // A failed update, delete or existence check counts as both rejected and failed. ADDONLY skips
    // a row that already exists and counts nothing.
    const Case cases[] = {
        {"ADD", false, ok, {"Insert 7"}, {1, 0, 0, 0, 0}},
        {"ADD", false, fails, {"Insert 7"}, {0, 0, 0, 1, 0}},
        {"ADDONLY", false, ok, {"Exists 7", "Insert 7"}, {1, 0, 0, 0, 0}},
        {"ADDONLY", true, ok, {"Exists 7"}, {0, 0, 0, 0, 0}},
        {"ADDONLY", false, fails, {"Exists 7", "Insert 7"}, {0, 0, 0, 1, 0}},
        {"ADDONLY", false, existsFails, {"Exists 7"}, {0, 0, 0, 1, 1}},
        {"ADDUPDATE", false, ok, {"Exists 7", "Insert 7"}, {1, 0, 0, 0, 0}},
        {"ADDUPDATE", true, ok, {"Exists 7", "Update 7"}, {0, 1, 0, 0, 0}},
        {"ADDUPDATE", true, fails, {"Exists 7", "Update 7"}, {0, 0, 0, 1, 1}},
        {"ADDUPDATE", false, fails, {"Exists 7", "Insert 7"}, {0, 0, 0, 1, 0}},
        {"ADDUPDATE", true, existsFails, {"Exists 7"}, {0, 0, 0, 1, 1}},
        {"UPDATE", true, ok, {"Update 7"}, {0, 1, 0, 0, 0}},
        {"UPDATE", true, fails, {"Update 7"}, {0, 0, 0, 1, 1}},
        {"DELETE", true, ok, {"Delete 7"}, {0, 0, 1, 0, 0}},
        {"DELETE", true, fails, {"Delete 7"}, {0, 0, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.exists ? " existing" : " new") + " outcome " +
                     std::to_string(int(c.outcome)));
        E.reset();
        Setup = [&](TFakeWriter &w) {
            w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
            // Row 7 already exists, keyed by its ID, so Exists finds it.
            if (c.exists)
                w.AddRow(QStringLiteral("7"), {QStringLiteral("7"), QStringLiteral("old")});
            w.InsertOk = w.UpdateOk = w.DeleteOk = c.outcome != fails;
            w.ExistsFails = c.outcome == existsFails;
        };
        Spec.Transformation = QString::fromUtf8(c.type);
        // ID is the key, so the existence check and the update or delete use its value 7.
        Spec.Blocks[0].Key = true;
        Source("7,new\n");
        QString msg;
        EXPECT_TRUE(Run(msg)) << msg.toStdString();
        const QStringList &j = E->Fake->Journal;
        // Skips the three calls before any record (field definitions, Prepare, Connect) and the
        // closing Finish. A five-entry journal gives mid(3, 1), a single call.
        EXPECT_EQ(j.mid(3, j.size() - 4), c.calls);
        EXPECT_EQ((std::vector<int64_t>{E->Inserted, E->Updated, E->Deleted, E->Rejected, E->Failed}), c.counters);
        // The status error count shows the failed counter, not the rejected one.
        EXPECT_EQ(E->StatusInfo.Errors, QByteArray::number(qlonglong(c.counters[4])));
        const QString operation = QString::fromLatin1(E->StatusInfo.Operation);
        EXPECT_FALSE(operation.isEmpty());
    }
}

// ---------------------------------------------------------------- cross tables

TEST_F(EngineRun, CrossTableBlocksAreProcessedOnTheFirstBlocksFields)
{
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("C"), FakeColumn("D"), FakeColumn("B")};
    };
    Spec.SourceFields = {"F1", "F2", "F3", "F4", "F5", "F6"};
    // Blocks start at source field 3, two blocks of two fields each: block 1 is F3 and F4, and
    // block 2 is F5 and F6. So one source line gives two records.
    Spec.ExtraSource = {"CrossTable=True", "FirstField=3", "Blocks=2", "BlockLength=2"};
    Spec.Blocks = {{"C", "Mapped To", "F3"}, {"D", "Mapped To", "F4"},
                   {"B", "Calculated", "", "GetSystemVariable('BLOCKNUMBER') + '/' + GetSystemVariable('RECORDNUMBER')"}};
    Source("A,B,C,D,E,F\n");
    QString msg;
    EXPECT_TRUE(Run(msg)) << msg.toStdString();
    // Block numbers 1 and 2, while the record number goes on from 2 to 3 across the blocks of the
    // same line.
    EXPECT_EQ(E->Fake->InsertedRows, QStringList({"C,D,1/2", "E,F,2/3"}));
    EXPECT_EQ(E->Processed, 2);
    EXPECT_EQ(E->BlockNumber, 2);
}

TEST_F(EngineRun, CrossTableParametersAreCheckedBeforeReading)
{
    struct Case {
        int first, blocks, length;
        bool ok;
    };
    // Each value must be at least 1, and FirstField + Blocks * BlockLength - 1 must not exceed 10.
    // {2, 3, 3} gives 2 + 9 - 1 = 10 and passes, while {2, 4, 3} gives 13 and fails. The huge
    // cases overflow a 32-bit product and still have to be refused.
    const Case cases[] = {
        {2, 3, 3, true},   {2, 4, 3, false},  {1, 1, 10, true},  {0, 1, 1, false}, {11, 1, 1, false},
        {2, 0, 3, false},  {2, 3, 0, false},  {2, -3, -3, false}, {1, 1 << 30, 1 << 30, false},
        {1, 2147483647, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.blocks << " " << c.length);
        E.reset();
        Spec.SourceFields.clear();
        for (int i = 1; i <= 10; ++i)
            Spec.SourceFields << QStringLiteral("F%1").arg(i);
        Spec.ExtraSource = {"CrossTable=True", QStringLiteral("FirstField=%1").arg(c.first),
                            QStringLiteral("Blocks=%1").arg(c.blocks), QStringLiteral("BlockLength=%1").arg(c.length)};
        Spec.Blocks = {{"ID", "Mapped To", "F2"}};
        Source("1,2,3,4,5,6,7,8,9,10\n");
        QString msg;
        EXPECT_EQ(Run(msg), c.ok);
        // A refusal names the rule and the values it was given.
        if (c.ok)
            EXPECT_EQ(msg, QString());
        else
            EXPECT_TRUE(msg.startsWith(QStringLiteral("Wrong pivot table parameters: FirstField, Blocks and BlockLength "
                                                      "must be at least 1 and FirstField + Blocks * BlockLength - 1 "
                                                      "must not exceed the number of source fields; here ")) &&
                        msg.contains(QStringLiteral("FirstField %1 + Blocks %2 * BlockLength %3 - 1 = ")
                                         .arg(c.first)
                                         .arg(c.blocks)
                                         .arg(c.length)) &&
                        msg.endsWith(QStringLiteral(", with 10 source fields")))
                << msg.toStdString();
        // A refused run reads nothing. An accepted one processes one record per block from the
        // single line.
        EXPECT_EQ(E->Processed, c.ok ? c.blocks : 0);
    }
}

TEST_F(EngineRun, CrossTableIsSwitchedOffForADatabaseSource)
{
    Spec.ExtraSource = {"CrossTable=True", "FirstField=9", "Blocks=9", "BlockLength=9"};
    Make();
    // Changed after the script has loaded. The run itself has to notice the database source and
    // switch the cross table off instead of checking its impossible parameters.
    E->ReaderConnection.SourceType = dsODBC;
    QString msg;
    E->RunImport(msg);
    EXPECT_FALSE(msg.startsWith(QStringLiteral("Wrong pivot table parameters")));
    EXPECT_FALSE(E->ReaderConnection.CrossTable);
}

// ---------------------------------------------------------------- loader log

TEST_F(EngineRun, TheLoaderLogIsReadOnlyWhenThisRunsWriterWroteIt)
{
    Source("1,one\n");
    const QString loader = Path(QStringLiteral("runLD.log"));
    // A bulk-copy writer that reports two rows in its error file.
    TargetType = dtSqlServer;
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
    };
    // A stale loader log from before the run. The preview handler below checks that it is gone by
    // the time records are processed.
    WriteFile(loader, "stale line\n");
    Make();
    E->Fake->FinishOk = true;
    QString seenName;
    bool staleSeen = true;
    // Runs while records are processed. It records the loader log name the writer was given and
    // writes two lines into that file as the writer would.
    E->onPreview = [&](const TQELFieldDefs &, bool &, bool, int, int) {
        seenName = E->Fake->FLoaderLogFile;
        staleSeen = QFile::exists(loader);
        WriteFile(loader, "row 1: bad date\r\nrow 2: too long\r\n");
    };
    QString msg;
    EXPECT_TRUE(E->RunImport(msg));
    EXPECT_EQ(seenName, loader);
    EXPECT_FALSE(staleSeen);
    // Each line of the loader log becomes an error line in the run's log, and the file is deleted
    // afterwards.
    EXPECT_EQ(Errors(), QStringList({"Error|row 1: bad date", "Error|row 2: too long"}));
    EXPECT_FALSE(QFile::exists(loader));

    // An ODBC writer uses none: an unrelated file of that name stays untouched.
    E.reset();
    QFile::remove(Path(QStringLiteral("run.log")));
    TargetType = dtODBC;
    // With an ODBC target no loader log name is handed over, so this file is neither read nor
    // deleted.
    WriteFile(loader, "not ours\n");
    EXPECT_TRUE(Run(msg));
    EXPECT_TRUE(E->Fake->FLoaderLogFile.isEmpty());
    EXPECT_EQ(ReadFile(loader), QByteArray("not ours\n"));
    EXPECT_TRUE(Errors().isEmpty());
}

TEST(LoaderLogName, IsTheLogNameWithoutItsExtensionAndLD)
{
    // Only the last extension is replaced. "run.old.log" keeps ".old", a name without an extension
    // just gets "LD.log", and a dot in the directory name is ignored.
    EXPECT_EQ(LoaderLogName(QStringLiteral("/data/run.log")), QStringLiteral("/data/runLD.log"));
    EXPECT_EQ(LoaderLogName(QStringLiteral("/data/run.txt")), QStringLiteral("/data/runLD.log"));
    EXPECT_EQ(LoaderLogName(QStringLiteral("/data.d/run")), QStringLiteral("/data.d/runLD.log"));
    EXPECT_EQ(LoaderLogName(QStringLiteral("/data/run.old.log")), QStringLiteral("/data/run.oldLD.log"));
    EXPECT_EQ(LoaderLogName(QString()), QString());
}

// ---------------------------------------------------------------- names

TEST(QualifySqlServerTable, KeepsEveryPartAndQuotesIt)
{
    const struct {
        const char *db, *table, *expected;
    } cases[] = {
        {"SALES", "dbo.ORDERS", "[SALES].[dbo].[ORDERS]"},
        {"SALES", "ORDERS", "[SALES]..[ORDERS]"},
        {"SALES", "[SALES].[dbo].[ORDERS]", "[SALES].[dbo].[ORDERS]"},
        {"SALES", "[SALES]..[ORDERS]", "[SALES]..[ORDERS]"},
        {"SALES", "OTHER.dbo.ORDERS", "[OTHER].[dbo].[ORDERS]"},
        {"SALES", "dbo.[Odd]]Name]", "[SALES].[dbo].[Odd]]Name]"},
        {"SALES", "dbo.Odd]Name", "[SALES].[dbo].[Odd]]Name]"},
        {"SALES", "\"my schema\".T", "[SALES].[my schema].[T]"},
        {"", "dbo.ORDERS", "[dbo].[ORDERS]"},
        {"", "ORDERS", "[ORDERS]"},
        {"SALES", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QualifySqlServerTable(QString::fromUtf8(c.db), QString::fromUtf8(c.table)), QString::fromUtf8(c.expected))
            << c.table;
}

TEST_F(EngineRun, ASqlServerTargetTableIsQualifiedForTheLog)
{
    TargetType = dtSqlServer;
    Spec.Table = QStringLiteral("dbo.ORDERS");
    Source("1,one\n");
    QString msg;
    EXPECT_TRUE(Run(msg));
    // The engine keeps the fully qualified name for its log and status, while the writer's
    // connection keeps the name from the script.
    EXPECT_EQ(E->DataTarget.TargetTable, "[SALES].[dbo].[ORDERS]");
    EXPECT_TRUE(Log().contains(QStringLiteral("Information|Target Table: [SALES].[dbo].[ORDERS]")));
    EXPECT_EQ(E->Fake->Connection.TargetTable, "dbo.ORDERS"); // the writer keeps the name it was given
}

TEST(CompileFieldRefs, RewritesWholeNamesOnly)
{
    const struct {
        std::vector<const char *> fields;
        const char *expression, *expected;
    } cases[] = {
        {{"A", "B"}, "A AND B", "GetSFF(0) AND GetSFF(1)"},
        {{"A"}, "ANDA + A", "ANDA + GetSFF(0)"},
        {{"", "X"}, "X+1", "GetSFF(1)+1"},
        {{"ID", "PID"}, "PID + ID", "GetSFF(1) + GetSFF(0)"},
        {{"id"}, "ID * Id", "GetSFF(0) * GetSFF(0)"},
        {{"ID"}, "\"ID\" + 'ID' + \"id is\"", "GetSFS(0) + 'ID' + \"id is\""},
        {{"ORDER", "ORDER DATE"}, "ORDER DATE > ORDER", "GetSFF(1) > GetSFF(0)"},
        {{"[CUSTOMERID]"}, "[CUSTOMERID] + \"[CUSTOMERID]\"", "GetSFF(0) + GetSFS(0)"},
        {{"LEFT", "X"}, "LEFT(X, 1) + LEFT", "LEFT(GetSFF(1), 1) + GetSFF(0)"},
        {{"S", "F"}, "S + F", "GetSFF(0) + GetSFF(1)"},
        {{"N", "N"}, "N", "GetSFF(0)"},
        {{"A"}, "'it''s A' + A", "'it''s A' + GetSFF(0)"},
        {{"A"}, "'open A", "'open A"},
        {{"A1"}, "A1+A12+1A1", "GetSFF(0)+A12+1A1"},
    };
    for (const auto &c : cases) {
        TFieldMaps fields;
        for (const char *n : c.fields) {
            TFieldMap f;
            f.Name = n;
            fields.push_back(f);
        }
        EXPECT_EQ(CompileFieldRefs(QString::fromUtf8(c.expression), fields), QString::fromUtf8(c.expected))
            << c.expression;
    }
}

// Renamed references read as the old ones did: the run sees the same
// accessors, and a quoted text that would name a renamed field stays text.
TEST(RenameFieldRefs, ReferencesFollowTheirFieldsAndNothingElseChanges)
{
    const struct {
        std::vector<const char *> fields, renamed;
        // When the rename cannot be done, the function returns false and the expression must come
        // back unchanged.
        const char *expression, *expected; // nullptr: it cannot follow
    } cases[] = {
        {{"CODE", "QTY"}, {"[CODE]", "[QTY]"}, "\"CODE\" + QTY > 1", "\"[CODE]\" + [QTY] > 1"},
        {{"CODE", "QTY"}, {"[CODE]", "[QTY]"}, "'CODE' + \"code is\" + \"[QTY]\" + \"[qty]\"\"\"",
         "'CODE' + \"code is\" + '[QTY]' + '[qty]\"'"},
        {{"CODE"}, {"[CODE]"}, "\"[CODE]\" + 'it''s'", "'[CODE]' + 'it''s'"},
        {{"TRIM"}, {"[TRIM]"}, "Trim(TRIM)", "Trim([TRIM])"},
        {{"ID", "PID"}, {"[ID]", "[PID]"}, "PID + ID + IDX", "[PID] + [ID] + IDX"},
        {{"CODE"}, {"[CODE]"}, "[CODE]", "[[CODE]]"},
        {{"CODE"}, {"[CODE]"}, "'open CODE", "'open CODE"},
        {{"A", "B"}, {"X", "Y"}, "A + B", "X + Y"},
        {{"A", "[A]"}, {"[A]", "[A]"}, "A", "[A]"},    // the first of equal names is the one read
        {{"A", "[A]"}, {"[A]", "[A]"}, "[A]", nullptr}, // the second cannot be named
        {{"A"}, {""}, "A + 1", nullptr},
        {{"CODE"}, {"[CODE]"}, "\"[CODE]\"\"", nullptr}, // an open quote that would start with a name
    };
    const auto maps = [](const std::vector<const char *> &Names) {
        TFieldMaps fields;
        for (const char *n : Names) {
            TFieldMap f;
            f.Name = n;
            fields.push_back(f);
        }
        return fields;
    };
    for (const auto &c : cases) {
        const TFieldMaps fields = maps(c.fields), renamed = maps(c.renamed);
        const QString written = QString::fromUtf8(c.expression);
        QString text = written;
        EXPECT_EQ(RenameFieldRefs(text, fields, renamed), c.expected != nullptr) << c.expression;
        // A refused rename leaves the text exactly as written.
        EXPECT_EQ(text.toStdString(), c.expected ? c.expected : c.expression) << c.expression;
        // Where no quoted text was requoted, the run reads the very same text.
        if (c.expected && text.count(QLatin1Char('\'')) == written.count(QLatin1Char('\'')))
            EXPECT_EQ(CompileFieldRefs(text, renamed), CompileFieldRefs(written, fields)) << c.expression;
    }
}

// ---------------------------------------------------------------- SQL scripts

TEST_F(EngineRun, SqlScriptsRunStatementByStatement)
{
    struct Case {
        const char *script, *separator;
        bool stopOnError;
        QStringList failing;
        QStringList executed;
        int result;
    };
    // The separator matches only on a line of its own, in any case and with surrounding spaces.
    // Empty pieces are skipped, and an empty separator splits at blank lines. The result is the
    // number of failed statements. With stopOnError, nothing after the first failure runs: that
    // gives "a" and "b" and result 1.
    const Case cases[] = {
        {"a1\na2\nGO\nb\ngo\nc", "go", false, {}, {"a1\na2", "b", "c"}, 0},
        {"a\nGO\nGO\nb\n", "GO", false, {}, {"a", "b\n"}, 0},
        {"a\r\n  /  \r\nb", "/", false, {}, {"a", "b"}, 0},
        {"a\n\nb\nc", "", false, {}, {"a", "b\nc"}, 0},
        {"a\nGO\nb\nGO\nc", "GO", true, {"b"}, {"a", "b"}, 1},
        {"a\nGO\nb\nGO\nc", "GO", false, {"b", "c"}, {"a", "b", "c"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // A new engine for each case, so Executed and Journal hold this script's calls only: one
        // ConnectForScript and one Disconnect around all the statements.
        Make();
        E->Fake->FailingStatements = QSet<QString>(c.failing.begin(), c.failing.end());
        EXPECT_EQ(E->RunSqlScript(QString::fromUtf8(c.script), QString::fromUtf8(c.separator), c.stopOnError), c.result);
        EXPECT_EQ(E->Fake->Executed, c.executed);
        EXPECT_EQ(E->Fake->Journal, QStringList({"ConnectForScript", "Disconnect"}));
    }
}

TEST_F(EngineRun, SqlScriptLogFollowsEachStatementsResult)
{
    Make();
    E->Fake->FailingStatements = {QStringLiteral("bad")};
    // With no driver text, the failure is logged with the engine's own fallback message rather
    // than an empty error.
    E->Fake->ExecError.clear(); // the driver says nothing
    EXPECT_EQ(E->RunSqlScript(QStringLiteral("good\n/\nbad"), QStringLiteral("/"), false), 1);
    EXPECT_EQ(Log(), QStringList({"Information|Executing SQL Script...", "Information|Executing Sql...",
                                  "Information|good", "Information|Done", "Information|Executing Sql...",
                                  "Information|bad", "Error|The statement failed without an error message"}));
}

TEST_F(EngineRun, ASqlScriptWhoseConnectionFailsIsNotCountedAsClean)
{
    Make();
    E->Fake->ScriptConnectOk = false;
    // A failed connection returns kSqlScriptNotRun instead of 0 failures, so a caller does not
    // read it as a script that ran without errors.
    EXPECT_EQ(E->RunSqlScript(QStringLiteral("a"), QStringLiteral("GO"), false), kSqlScriptNotRun);
    EXPECT_TRUE(E->Fake->Executed.isEmpty());
    EXPECT_EQ(Log(), QStringList({"Information|Executing SQL Script...", "Error|Failed to connect Login failed"}));

    // An importer with no target type has no writer. Both the script runner and the single
    // statement refuse, and the statement sets a message.
    tQELImporter bare; // no writer for the target type
    EXPECT_EQ(bare.RunSqlScript(QStringLiteral("a"), QStringLiteral("GO"), false), kSqlScriptNotRun);
    QString msg;
    EXPECT_FALSE(bare.RunSqlStatement(QStringLiteral("a"), msg));
    EXPECT_FALSE(msg.isEmpty());
}

// ---------------------------------------------------------------- set-up

TEST_F(EngineRun, TheScriptReachesTheWriterAndCallerSettingsOverrideIt)
{
    Spec.Transformation = QStringLiteral("ADDUPDATE");
    Spec.SqlSeparator = QStringLiteral("go");
    Spec.Table = QStringLiteral("ORDERS");
    Spec.Blocks[0].Key = true;
    Make();
    EXPECT_EQ(E->Fake->Connection.TargetTable, "ORDERS");
    EXPECT_EQ(E->Fake->Connection.TransformationType, ttADDUPDATE);
    // The separator from the script reaches the writer upper-cased.
    EXPECT_EQ(E->Fake->Connection.SqlSeparator, "GO");
    EXPECT_EQ(E->Fake->Connection.Server, "DSN");
    EXPECT_EQ(E->Fake->Connection.UserName, "loader");
    EXPECT_EQ(E->Fake->Connection.TargetType, dtODBC);

    TDataTargetRec t = E->DataTarget;
    t.Server = "OTHER";
    // A new data target reaches the existing writer at once, without another LoadScript.
    E->SetDataTarget(t);
    EXPECT_EQ(E->Fake->Connection.Server, "OTHER");

    // Loading options a host sets after LoadScript reach the writer of the
    // next run, as do changes between runs.
    Source("1,one\n");
    // Options set after LoadScript and before the run. The check below shows they are copied to
    // the writer's connection when the run starts.
    E->CommitData = true;
    E->UseOracleDirectPath = true;
    E->BatchSize = 77;
    E->FireTriggers = E->KeepIdentity = E->KeepNulls = E->CheckConstraints = true;
    QString msg;
    ASSERT_TRUE(E->RunImport(msg)) << msg.toStdString();
    const TWriterConnection &c = E->Fake->Connection;
    EXPECT_TRUE(c.CommitData && c.UseOracleDirectPath && c.FireTriggers && c.KeepIdentity && c.KeepNulls
                && c.CheckConstraints);
    EXPECT_EQ(c.BatchSize, 77);
    E->CommitData = false;
    E->SqlSeparator = "NEXT";
    // A script run also passes the engine's current settings on to the writer, as the changed
    // CommitData and separator show.
    E->RunSqlScript(QStringLiteral("a"), QStringLiteral("NEXT"), false);
    EXPECT_FALSE(E->Fake->Connection.CommitData);
    EXPECT_EQ(E->Fake->Connection.SqlSeparator, "NEXT");

    // Switching to a target type without a writer drops the current writer, so the next run fails
    // with a message instead of using the old one.
    E->SetTargetType(dtText); // no writer for this type
    EXPECT_EQ(E->Writer, nullptr);
    EXPECT_FALSE(E->RunImport(msg));
    EXPECT_FALSE(msg.isEmpty());
}

TEST_F(EngineRun, ASourceThatCannotBeReadFailsTheRun)
{
    // No file matches: the reader logs why and the run must not report success.
    QString msg;
    // Source() was never called, so in.csv does not exist. The run still connects and finishes the
    // writer, as the journal's last entry shows.
    EXPECT_FALSE(Run(msg));
    EXPECT_EQ(msg, QStringLiteral("Could not find any files to read: ") + Spec.SourceFile);
    EXPECT_TRUE(Errors().contains(QStringLiteral("Error|Could not find any files to read: <dir>/in.csv")));
    EXPECT_EQ(E->Processed, 0);
    EXPECT_EQ(E->Fake->Journal.last(), QStringLiteral("Finish"));
}

TEST_F(EngineRun, AWrongLineTerminatorIsInTheRunsMessage)
{
    Spec.HeaderLines = 1;
    // One header line, and CR line ends while the script reads LF. The run succeeds with no
    // records processed and a warning naming the terminator that does occur.
    Source(QByteArray("ID,NAME\r1,one\r2,two\r")); // CR line ends, read with LF
    QString msg;
    EXPECT_TRUE(Run(msg));
    EXPECT_EQ(E->Processed, 0);
    EXPECT_EQ(msg, QStringLiteral("The line terminator {LF} does not occur in file ") + Spec.SourceFile +
                       QStringLiteral(": its lines end with {CR}"));
    EXPECT_TRUE(Errors().contains(QStringLiteral("Warning|The line terminator {LF} does not occur in file "
                                                 "<dir>/in.csv: its lines end with {CR}")));
}

// A value whose quote its line never closes took the fields after it: the
// record is rejected into the rejected-records file, naming the source
// field and the value as read, whatever the filter or the rules would say.
TEST_F(EngineRun, ALineWhoseQuoteIsNeverClosedIsRejected)
{
    struct Case {
        QByteArray content;
        QStringList rows;
        int64_t processed, filtered;
        QByteArray rejected; // the rejected-records file after its mark
        QString reason;      // the rejection's log line after "Record/Line:"
    };
    // %1 is the source field the quote started in and %2 its value as read, which runs to the end
    // of the line.
    const QString open = QStringLiteral(" Record Rejected: Source field %1: the quote \" is not closed before the end "
                                        "of the line: %2");
    // The rejected-records file ends its lines as the source does ({LF}).
    const Case cases[] = {
        {"1,\"one\n2,two\n", {"2,two"}, 2, 0, "1,\"one\n", "1" + open.arg("NAME", "\"one")},
        {"\"1,one\n2,two\n", {"2,two"}, 2, 0, "\"1,one\n", "1" + open.arg("ID", "\"1,one")},
        // The filter would drop the record: it is not asked about a line it cannot read.
        {"2,two\n3,\"th,ree", {"2,two"}, 2, 0, "3,\"th,ree\n", "2" + open.arg("NAME", "\"th,ree")},
        {"1,one\n2,\"two\n3,three\n", {"1,one"}, 3, 1, "2,\"two\n", "2" + open.arg("NAME", "\"two")},
        {"1,\"one, two\"\n", {"1,one, two"}, 1, 0, "", ""}, // closed at the line's end
        // The log line stays one line of three fields: the value is written escaped.
        {"1,\"o\tn\re\n", {}, 1, 0, "1,\"o\tn\re\n", "1" + open.arg("NAME", "\"o\\tn\\re")},
    };
    // The filter drops ID 3. The third case shows that a line with an open quote is rejected
    // without being filtered, while in the fourth case the readable record 3 is filtered.
    Spec.ExtraSource = {QStringLiteral("WriteRejected=True")};
    Spec.Filter = QStringLiteral("ID != 3");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        QFile::remove(Path(QStringLiteral("rejected.txt")));
        QFile::remove(Path(QStringLiteral("run.log")));
        Source(c.content);
        Make();
        QString msg;
        EXPECT_TRUE(E->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(Rows(), c.rows);
        // Each case rejects at most one line, so an empty expected file means no rejection.
        const int64_t rejected = c.rejected.isEmpty() ? 0 : 1;
        EXPECT_EQ(Counters(),
                  (std::vector<int64_t>{c.processed, int64_t(c.rows.size()), 0, 0, rejected, c.filtered, 0}));
        EXPECT_EQ(ReadFile(Path(QStringLiteral("rejected.txt"))),
                  c.rejected.isEmpty() ? QByteArray() : "\xEF\xBB\xBF" + c.rejected);
        EXPECT_EQ(Errors(), c.reason.isEmpty() ? QStringList() : QStringList{"Error|Record/Line:" + c.reason});
        // Checked on the raw log: no line holds more than two tab characters, so the tab and CR in
        // the last case's value must be written escaped.
        for (const QByteArray &line : ReadFile(Path(QStringLiteral("run.log"))).split('\n'))
            EXPECT_LE(line.count('\t'), 2) << line.toStdString();
    }
}

// The file of the issue: lone CR and LF inside a record read with CR LF, and
// the values they added to it, are read as configured and warned of.
TEST_F(EngineRun, MixedLineEndsAreReadAsConfiguredAndWarnedOf)
{
    Spec.SourceFields = {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("NOTE")};
    Spec.ExtraSource = {QStringLiteral("LineTerminator={CR}+{LF}")};
    // With CR LF as terminator, the lone LF after record 2 and the lone CR after "3,e,f" do not
    // end a record. So "2,c,d\n3,e,f\r4,g,h" is one record with too many values, and three records
    // are read in all.
    Source("1,a,b\r\n2,c,d\n3,e,f\r4,g,h\r\n5,i,j\r\n");
    QString msg;
    EXPECT_TRUE(Run(msg));
    // Only ID and NAME are stored, so record 2 shows just "2,c". Its extra values and the embedded
    // line ends never reach a column.
    EXPECT_EQ(Rows(), QStringList({"1,a", "2,c", "5,i"}));
    const QString lone = QStringLiteral("1 record(s) of file <dir>/in.csv hold a lone CR or LF, the first at record 2: "
                                        "the line terminator {CR}+{LF} ends a record only where both stand together, "
                                        "so they stay in the values");
    const QString extra = QStringLiteral("1 record(s) of file <dir>/in.csv hold more values than the 3 source "
                                         "field(s), the first at record 2: the values after the last source field "
                                         "are not read");
    EXPECT_EQ(Errors(), QStringList({"Warning|" + lone, "Warning|" + extra}));
    const QStringList warnings = QStringList{lone, extra}.replaceInStrings(QStringLiteral("<dir>"), Dir.path());
    EXPECT_EQ(E->Warnings(), warnings);
    // The run succeeds, and its message is the two warnings joined by CR LF, with the real
    // directory in place of <dir>.
    EXPECT_EQ(msg, warnings.join(QStringLiteral("\r\n")));
}

// A CR LF file read with {LF}: every record keeps the CR in its last value;
// the run says so once for the file, and in its message.
TEST_F(EngineRun, ACrLfFileReadWithLfIsWarnedOf)
{
    Source("1,one\r\n2,two\r\n3,three\n");
    QString msg;
    EXPECT_TRUE(Run(msg));
    // The first two NAME values keep their trailing CR. The last line ends with LF alone, which is
    // why the count is 2.
    EXPECT_EQ(Rows(), QStringList({"1,one\r", "2,two\r", "3,three"}));
    const QString half = QStringLiteral("2 record(s) of file <dir>/in.csv end with a CR, the first at record 1: the "
                                        "line terminator {LF} ends a record at the LF of a CR LF pair, so the CR "
                                        "stays in the record; for a file whose lines end with CR LF, use "
                                        "LineTerminator={CR}+{LF}");
    EXPECT_EQ(Errors(), QStringList{"Warning|" + half});
    EXPECT_EQ(msg, QString(half).replace(QStringLiteral("<dir>"), Dir.path()));
}

// A source file cut short while the run reads it fails the run at its new
// end: no record is made up past it, and nothing read is committed.
TEST_F(EngineRun, ASourceFileCutShortWhileReadFailsTheRun)
{
    QByteArray content;
    for (int i = 1; i <= 6000; ++i)
        content += QByteArray::number(100000 + i) + ",abcdefghijklmnop\n"; // 24 bytes, past one read buffer
    Source(content);
    Make();
    // Every progress report shortens the file. Reading fails at record 4001, the first record past
    // the new end, and the writer is cancelled.
    E->onProgress = [&](TStatusInfo &, bool &) { QFile::resize(Spec.SourceFile, 24 * 4000); };
    QString msg;
    EXPECT_FALSE(E->RunImport(msg));
    const QString reason = QStringLiteral("Reading stopped at record 4001: The file \"%1\" became shorter while it "
                                          "was read: it held %2 bytes when it was opened, 96000 now")
                               .arg(Spec.SourceFile)
                               .arg(content.size());
    EXPECT_TRUE(msg.startsWith(reason)) << msg.toStdString();
    EXPECT_EQ(E->Processed, 4000);
    EXPECT_TRUE(E->Fake->Cancelled);
    // The message carries the real path, while the log holds it as <dir>.
    EXPECT_TRUE(Errors().contains("Error|" + QString(reason).replace(Dir.path(), QStringLiteral("<dir>"))))
        << Errors().join('\n').toStdString();
}

TEST_F(EngineRun, FieldsMappedToNoSourceFieldAreWarnedOfOnceAndTheRunGoesOn)
{
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME"), FakeColumn("NOTE"), FakeColumn("CODE")};
    };
    // Names match in any case, but as a whole: brackets count.
    Spec.Blocks = {{QStringLiteral("ID"), QStringLiteral("Mapped To"), QStringLiteral("id")},
                   {QStringLiteral("NAME"), QStringLiteral("Mapped To"), QStringLiteral("[NAME]")},
                   {QStringLiteral("NOTE"), QStringLiteral("mapped to"), QStringLiteral("NOPE")},
                   {QStringLiteral("CODE"), QStringLiteral("Calculated"), QStringLiteral("NOPE"), QStringLiteral("'c'")}};
    Source("1,one\n2,two\n");
    QString msg;
    ASSERT_TRUE(Run(msg)) << msg.toStdString();
    // Both unmatched mappings store NULL in every row, and each is warned of once rather than once
    // per record.
    EXPECT_EQ(E->Fake->InsertedRows, QStringList({"1,NULL,NULL,c", "2,NULL,NULL,c"}));
    const QString name = QStringLiteral("Target field: NAME is mapped to \"[NAME]\", which is not a source field");
    const QString note = QStringLiteral("Target field: NOTE is mapped to \"NOPE\", which is not a source field");
    EXPECT_EQ(msg, name + QStringLiteral("\r\n") + note);
    QStringList expected = kRunHead;
    expected << QStringLiteral("Warning|") + name << QStringLiteral("Warning|") + note;
    EXPECT_EQ(Log().mid(0, expected.size()), expected);
    EXPECT_EQ(Errors().size(), 2);
}

TEST_F(EngineRun, RowsAWriterCouldNotSaveAreTakenBackFromInserted)
{
    Source("1,one\n2,two\n3,three\n");
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
        // Two records the writer had accepted are lost at Finish. They move from inserted to
        // rejected, which gives 1 inserted and 2 rejected of 3.
        w.LostAtFinish = 2; // a batch that broke after its records were accepted
        w.FinishOk = false;
        w.FinishMessage = QStringLiteral("batch lost");
    };
    QString msg;
    EXPECT_FALSE(Run(msg));
    EXPECT_EQ(Counters(), (std::vector<int64_t>{3, 1, 0, 0, 2, 0, 0}));
    // Every processed record ends up in exactly one of these counters.
    EXPECT_EQ(E->Processed, E->Inserted + E->Updated + E->Deleted + E->Rejected + E->Filtered);
}

// A log or rejected-records file the disk does not take: the run says so in
// the system's words, where the file stops, and what the table keeps, so
// that a host does not run a committed import again. The files hold whole
// lines only.
TEST_F(EngineRun, AFileTheDiskDoesNotTakeSaysWhyWhereAndWhatTheTableKeeps)
{
    const bool haveFull = QFile::exists(QStringLiteral("/dev/full"));
    Spec.ExtraSource = {QStringLiteral("WriteRejected=True")};
    Setup = [](TFakeWriter &w) {
        w.Columns = {FakeColumn("ID", "INTEGER"), FakeColumn("NAME")};
        w.RefusedValues = {QStringLiteral("bad")};
    };
    QByteArray lines;
    for (int i = 1; i <= 60; ++i)
        lines += QByteArray::number(i) + (i % 2 ? ",good\n" : ",bad\n");
    Source(lines);
    struct Case {
        const char *what;
        QString log, rejected; // file names
        // A size limit in bytes for files the test process writes. With 0, no limit is set.
        long long limit;       // file size limit; 0: none
        QString message;       // a pattern
        int64_t inserted;
    };
    const QString logName = Path(QStringLiteral("run.log"));
    const QString keepsAll = QStringLiteral("\r\nThe table keeps the 30 records written\\.$");
    // With a log limit of 2500 bytes, the log breaks in the middle of a rejection line. The
    // message names that line, and the run still reports all 30 records as kept.
    std::vector<Case> cases = {
        // The log reaches its limit half way through a line.
        {"log under a size limit", logName, Path(QStringLiteral("rejected.txt")), 2500,
         QStringLiteral("^Cannot write log file ") + QRegularExpression::escape(logName) +
             QStringLiteral(" File too large\\. The log ends before the line: Record/Line:(\\d+) Record Rejected: "
                            "Field: NAME Message: value refused") + keepsAll,
         30},
    };
    // These cases run only where /dev/full exists. Writing there fails with the system's no-space
    // error.
    if (haveFull) {
        cases.push_back({"log on a full disk", QStringLiteral("/dev/full"), Path(QStringLiteral("rejected.txt")), 0,
                         QStringLiteral("^Cannot write log file /dev/full No space left on device\\. The log ends "
                                        "before the line: Starting\\.\\.\\.") + keepsAll,
                         30});
        // The first rejected record cannot go into the rejected-records file, so reading stops at
        // record 2 with only record 1 written.
        cases.push_back({"rejected-records file on a full disk", logName, QStringLiteral("/dev/full"), 0,
                         QStringLiteral("^Cannot access\\(Create\\) file of rejected records/dev/full No space left "
                                        "on device\\. Record/Line:2 is not in it; the reading stopped there\\.\r\n"
                                        "The table keeps the 1 record written\\.$"),
                         1});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(logName);
        QFile::remove(Path(QStringLiteral("rejected.txt")));
        E.reset();
        Make();
        E->SetLogFileName(c.log);
        E->RejectedFileName = c.rejected;
        QString msg;
        {
            // Scoped to this block, so the limit object is destroyed right after the run and
            // before the log is read back.
            std::unique_ptr<TFileSizeLimit> limit;
            if (c.limit > 0) {
                limit = std::make_unique<TFileSizeLimit>(c.limit);
                if (!limit->Set())
                    GTEST_SKIP() << "no file size limit can be set here";
            }
            EXPECT_FALSE(E->RunImport(msg));
        }
        const QRegularExpressionMatch m = QRegularExpression(c.message).match(msg);
        EXPECT_TRUE(m.hasMatch()) << msg.toStdString();
        EXPECT_EQ(E->Inserted, c.inserted);
        if (c.log == logName && c.limit > 0) {
            // Whole lines (ReadLog checks the end), the last one the line before the one named.
            const QStringList rejections = Log().filter(QStringLiteral("Record Rejected"));
            ASSERT_FALSE(rejections.isEmpty());
            // Only even records are rejected. If the line the log breaks at names record n, the
            // last rejection the log holds is record n - 2: for 24, the log ends with record 22.
            EXPECT_EQ(rejections.last(),
                      QStringLiteral("Error|Record/Line:%1 Record Rejected: Field: NAME Message: value refused")
                          .arg(m.captured(1).toInt() - 2));
        }
    }
}

TEST(EngineWriters, EveryDatabaseTargetTypeGetsItsWriter)
{
    tQELImporter e;
    // Only the database targets (ODBC, SQL Server, Oracle) get a writer. Text, Excel and no target
    // leave it null.
    const std::pair<TDataTargetType, bool> cases[] = {
        {dtODBC, true}, {dtSqlServer, true}, {dtOracle, true}, {dtText, false}, {dtExcel, false}, {dtNone, false}};
    for (const auto &[type, has] : cases) {
        e.SetTargetType(type);
        EXPECT_EQ(e.Writer != nullptr, has) << int(type);
    }
    e.SetTargetType(dtOracle);
    // The Oracle target's writer is checked to be the Oracle importer type.
    EXPECT_NE(dynamic_cast<TOracleImporterDm *>(e.Writer.get()), nullptr);
}
