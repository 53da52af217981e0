/*
 * Tests how the engine's RunExport writes query results to delimited files. In the first half,
 * TRowsEngine hands the engine a TRowsWriter for dtODBC, and the Export fixture keeps a pointer W
 * to it. Tests set W's rows and faults, run an export into a temporary folder, and then check the
 * files there, the log and whether the writer's cursor was released. The second half,
 * ExportFromDatabase, exports real tables for each database parameter and compares the bytes
 * written. Some of those files are imported back, and the copy is compared with the original
 * table. The last test sets an environment variable that makes the driver refuse to return a value
 * whole.
 */
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace vxtest;

// Exports into delimited files: the file layout from real tables and queries
// (SQLite and PostgreSQL), and part files, failures and progress over a
// writer whose rows are held in memory.

namespace {

// A writer whose export cursor delivers rows from memory. It can fail or
// raise at a given row and tells whether its cursor is still open.
class TRowsWriter : public TImporterDM {
public:
    // Each entry becomes one field description in OpenExport. Every row in Rows needs at least
    // this many values, because FetchExportRow copies Rows[FNext][i] for every field.
    QStringList Columns{QStringLiteral("ID"), QStringLiteral("NAME")};
    // Rows are served in order. A fetch past the last row ends the cursor without an error, which
    // is how a normal export ends.
    QList<QStringList> Rows;
    // -1 never matches, because FNext starts at 0. For example, FailAt 3 with five rows delivers
    // rows 0 to 2, and the fourth fetch fails with "connection lost".
    int FailAt = -1;  // the fetch of this row (0-based) fails
    // The throw comes before the FailAt check, so if both name the same row, the throw wins. The
    // throw leaves CursorOpen true, so a later check that it is false holds only if the engine
    // fetches again with Stop set.
    int ThrowAt = -1; // the fetch of this row raises
    // When this is non-empty, OpenExport fails with this text before any field is described or the
    // cursor is opened.
    QString OpenError;
    // Set by a successful OpenExport. Cleared only by FetchExportRow: on a fetch with Stop, on a
    // failure, or at the end of Rows.
    bool CursorOpen = false;
    // Counts every call to OpenExport, failing ones included. RefusedBeforeAnythingIsOpened uses
    // it to show that the writer was never reached.
    int Opened = 0;

    // The query text is ignored. Rewinding FNext makes every export on the same writer start again
    // at row 0.
    bool OpenExport(const QString &, TODBCFieldDescs &Fields, QString &Err) override
    {
        ++Opened;
        if (!OpenError.isEmpty()) {
            Err = OpenError;
            return false;
        }
        Fields.clear();
        for (const QString &c : Columns) {
            TODBCFieldDesc d;
            d.Name = c;
            Fields.push_back(d);
        }
        FNext = 0;
        CursorOpen = true;
        return true;
    }
    // Returns true with a row's values in Fields, or false to end the cursor; an empty Err marks
    // the normal end, a non-empty one a failure. A call with Stop set means the caller is
    // releasing the cursor, so nothing is delivered. The EXPECT reports any fetch made after the
    // cursor closed.
    bool FetchExportRow(TODBCFieldDescs &Fields, bool &Stop, QString &Err) override
    {
        EXPECT_TRUE(CursorOpen) << "fetch on a closed cursor";
        // Cleared first, so a normal end at the last row reports no error left over from an
        // earlier call.
        Err.clear();
        if (Stop) {
            CursorOpen = false;
            return true;
        }
        if (FNext == ThrowAt)
            throw EQelError(QStringLiteral("driver crashed"));
        // The end of Rows and FailAt both return false; only FailAt fills Err, and that is how the
        // engine tells a failure from the end. With five rows and FailAt 3, the file keeps rows 1
        // to 3.
        if (FNext == FailAt || FNext >= Rows.size()) {
            if (FNext == FailAt)
                Err = QStringLiteral("connection lost");
            CursorOpen = false;
            return false;
        }
        // Values are matched by position: Fields[0] gets the ID text and Fields[1] the NAME text.
        for (size_t i = 0; i < Fields.size(); ++i)
            Fields[i].Value = Rows[FNext][qsizetype(i)];
        ++FNext;
        return true;
    }

private:
    // The 0-based index of the next row to deliver. OpenExport resets it.
    int FNext = 0;
};

// Any target type other than dtODBC gets nullptr. RefusedBeforeAnythingIsOpened expects that to be
// reported as "No writer for the target type".
class TRowsEngine : public tQELImporter {
public:
    // Points to the writer most recently created. The engine owns that writer through the returned
    // unique_ptr, so the pointer is usable only while the engine keeps it.
    TRowsWriter *Rows = nullptr;

protected:
    std::unique_ptr<TImporterDM> CreateWriter(TDataTargetType Type) override
    {
        if (Type != dtODBC)
            return nullptr;
        // The raw pointer is taken before ownership moves to the engine with the return.
        auto w = std::make_unique<TRowsWriter>();
        Rows = w.get();
        return w;
    }
};

// Rows 1..N as ID and NAME "nI".
QList<QStringList> NumberedRows(int N)
{
    QList<QStringList> rows;
    for (int i = 1; i <= N; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("n%1").arg(i)};
    return rows;
}

// The file text for rows First..Last of NumberedRows, comma and double quote.
QByteArray NumberedLines(int First, int Last, bool Header = true)
{
    // Lines end in CR LF, as the export writes them. An empty range gives the header alone; for
    // example, NumberedLines(1, 0) is the file of an export with no rows.
    QByteArray text = Header ? "\"ID\",\"NAME\"\r\n" : "";
    // For i = 3, this line is "3","n3" followed by CR LF.
    for (int i = First; i <= Last; ++i)
        text += QStringLiteral("\"%1\",\"n%1\"\r\n").arg(i).toUtf8();
    return text;
}

// Each test gets a fresh engine, writer and temporary folder.
class Export : public ::testing::Test {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;
    TRowsEngine E;
    TRowsWriter *W = nullptr;

    // The log goes into the test's folder, so Log() and Files() can read it back or leave it out.
    void SetUp() override
    {
        E.SetLogFileName(Path(QStringLiteral("run.log")));
        E.LoggingEnabled = true;
        // The ASSERT below confirms that this call has already created the writer through
        // CreateWriter.
        E.SetTargetType(dtODBC);
        W = E.Rows;
        ASSERT_NE(W, nullptr);
    }
    QString Path(const QString &Name) const { return Dir.path() + QLatin1Char('/') + Name; }
    // The query text is fixed, since TRowsWriter ignores it. The delimiter is a comma and the
    // quote a double quote, with a header; Split, RowsPerFile and Append are passed through as
    // given.
    bool Run(const QString &FileName, QString &Msg, bool Split = false, int RowsPerFile = 0, bool Append = false)
    {
        return E.RunExport(QStringLiteral("select ID, NAME from T"), FileName, QStringLiteral(","),
                           QStringLiteral("\""), true, Msg, Append, Split, RowsPerFile);
    }
    // Returns an empty list when there is no log file, so a run that logged nothing compares equal
    // to QStringList().
    QStringList Log() const
    {
        return QFile::exists(Path(QStringLiteral("run.log"))) ? ReadLog(Path(QStringLiteral("run.log")))
                                                              : QStringList();
    }
    // Only files are removed. Folders such as a.b stay in place, and the split cases need them.
    void RemoveFiles()
    {
        for (const auto &[name, content] : Files())
            QFile::remove(Path(name));
    }
    // Every file of the folder but the log, with its content.
    std::map<QString, QByteArray> Files() const
    {
        std::map<QString, QByteArray> files;
        // Subdirectories are walked so that parts written under a.b are found. Their names are
        // made relative to the folder, for example "a.b/out_0.txt".
        QDirIterator it(Dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(Dir.path()).relativeFilePath(path);
            if (name != QLatin1String("run.log"))
                files[name] = ReadFile(path);
        }
        return files;
    }
};

} // namespace

// With Split set, part k (counting from 0) is named with "_k" before the last extension of the
// file name. Each part holds up to RowsPerFile rows under its own header. A RowsPerFile of 0, or
// zero rows, still gives exactly one part.
TEST_F(Export, SplitBeginsEachPartWithItsFirstRow)
{
    struct Part {
        const char *name;
        int first, last;
    };
    struct Case {
        int rows;
        bool split;
        int rowsPerFile;
        const char *fileName;
        std::vector<Part> parts;
    };
    // For example, 250 rows split by 100 give three parts of 100, 100 and 50 rows, each starting
    // with the header.
    const Case cases[] = {
        {5, true, 2, "out.txt", {{"out_0.txt", 1, 2}, {"out_1.txt", 3, 4}, {"out_2.txt", 5, 5}}},
        {3, true, 1, "out.txt", {{"out_0.txt", 1, 1}, {"out_1.txt", 2, 2}, {"out_2.txt", 3, 3}}},
        // Exactly k parts of RowsPerFile rows: no part with a header alone.
        {4, true, 2, "out.txt", {{"out_0.txt", 1, 2}, {"out_1.txt", 3, 4}}},
        {5, true, 5, "out.txt", {{"out_0.txt", 1, 5}}},
        {5, true, 0, "out.txt", {{"out_0.txt", 1, 5}}},
        {5, false, 2, "out.txt", {{"out.txt", 1, 5}}},
        {0, true, 2, "out.txt", {{"out_0.txt", 1, 0}}},
        {0, false, 0, "out.txt", {{"out.txt", 1, 0}}},
        // The number goes before the extension of the file name only.
        {3, true, 2, "out", {{"out_0", 1, 2}, {"out_1", 3, 3}}},
        {3, true, 2, "a.b/out", {{"a.b/out_0", 1, 2}, {"a.b/out_1", 3, 3}}},
        {3, true, 2, "a.b/out.x.csv", {{"a.b/out.x_0.csv", 1, 2}, {"a.b/out.x_1.csv", 3, 3}}},
        {250, true, 100, "big.txt", {{"big_0.txt", 1, 100}, {"big_1.txt", 101, 200}, {"big_2.txt", 201, 250}}},
    };
    // One fixture is shared by all cases, so each case starts by clearing the folder and refilling
    // the writer's rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, split " << c.split << " by " << c.rowsPerFile
                                        << " into " << c.fileName);
        RemoveFiles();
        // This is recreated for every case. The dot in the folder name checks that only the file
        // name's own extension is split.
        QDir(Dir.path()).mkpath(QStringLiteral("a.b"));
        W->Rows = NumberedRows(c.rows);
        QString msg;
        ASSERT_TRUE(Run(Path(QString::fromUtf8(c.fileName)), msg, c.split, c.rowsPerFile)) << msg.toStdString();
        std::map<QString, QByteArray> expected;
        for (const Part &p : c.parts)
            expected[QString::fromUtf8(p.name)] = NumberedLines(p.first, p.last);
        EXPECT_EQ(Files(), expected);
        // Every successful export, split or not, must leave the cursor released.
        EXPECT_FALSE(W->CursorOpen);
    }
    // None of the successful exports writes a log line.
    EXPECT_EQ(Log(), QStringList());
}

// With Append set, the header and rows are added after a file's existing content; without it, the
// file is replaced.
TEST_F(Export, AppendAddsHeaderAndRowsToAnExistingFile)
{
    // Three rows split by 2 reach two parts, so out_1.txt does not exist before the run.
    W->Rows = NumberedRows(3);
    struct Case {
        bool append;
        bool split;
        std::map<QString, QByteArray> expected;
    };
    // Without Split, out_0.txt is a bystander and stays unchanged. With Split, out.txt stays
    // "old"; part 0 gets "part" followed by a new header and rows 1 to 2, and part 1 is created
    // holding row 3.
    const Case cases[] = {
        {true, false, {{"out.txt", "old\r\n" + NumberedLines(1, 3)}, {"out_0.txt", "part\r\n"}}},
        {false, false, {{"out.txt", NumberedLines(1, 3)}, {"out_0.txt", "part\r\n"}}},
        // Each part is appended to when it exists and created when not.
        {true, true, {{"out.txt", "old\r\n"}, {"out_0.txt", "part\r\n" + NumberedLines(1, 2)},
                      {"out_1.txt", NumberedLines(3, 3)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "append " << c.append << " split " << c.split);
        RemoveFiles();
        // Both files are rewritten before each case, because the previous case may have changed
        // them.
        WriteFile(Path(QStringLiteral("out.txt")), "old\r\n");
        WriteFile(Path(QStringLiteral("out_0.txt")), "part\r\n");
        QString msg;
        ASSERT_TRUE(Run(Path(QStringLiteral("out.txt")), msg, c.split, 2, c.append)) << msg.toStdString();
        EXPECT_EQ(Files(), c.expected);
    }
}

// Each case makes one step of an export fail, then checks the message, the log, the files left
// behind and that the cursor was released.
TEST_F(Export, FailureReturnsFalseLogsAndReleasesTheCursor)
{
    // On systems that have it, /dev/full opens for writing, but every write fails with "No space
    // left on device". The two cases that need it are added only when it exists.
    const bool haveFull = QFile::exists(QStringLiteral("/dev/full"));
    struct Case {
        const char *what;
        std::function<void(TRowsWriter &)> setup;
        QString fileName;        // under the folder unless absolute
        bool split;
        const char *message;     // start of ErrMsg
        bool logged;
        std::map<QString, QByteArray> files;
    };
    const QStringList exportFailed{QStringLiteral("Error|Export failed")};
    // "missing/out.txt" fails because its folder does not exist. The second-part case puts a
    // folder named out_1.txt in the way. A query that fails to open logs nothing; every other case
    // logs "Export failed" followed by the message.
    std::vector<Case> cases = {
        {"fetch error after 3 rows", [](TRowsWriter &w) { w.FailAt = 3; }, "out.txt", false, "connection lost", true,
         {{"out.txt", NumberedLines(1, 3)}}},
        {"fetch error after a full part", [](TRowsWriter &w) { w.FailAt = 2; }, "out.txt", true, "connection lost",
         true, {{"out_0.txt", NumberedLines(1, 2)}}},
        {"fetch raises after 3 rows", [](TRowsWriter &w) { w.ThrowAt = 3; }, "out.txt", false, "driver crashed", true,
         {{"out.txt", NumberedLines(1, 3)}}},
        {"file cannot be created", {}, "missing/out.txt", false, "Cannot create file ", true, {}},
        {"second part cannot be created", [&](TRowsWriter &) { QDir(Dir.path()).mkpath("out_1.txt"); }, "out.txt",
         true, "Cannot create file ", true, {{"out_0.txt", NumberedLines(1, 2)}}},
        {"query fails to open", [](TRowsWriter &w) { w.OpenError = QStringLiteral("no such table: T"); }, "out.txt",
         false, "no such table: T", false, {}},
    };
    // Both /dev/full cases expect the same message: row 1 is named as the row where the export
    // stopped, and none of its rows is held.
    if (haveFull) {
        cases.push_back({"write fails when the file is closed", {}, "/dev/full", false,
                         "Cannot write file /dev/full: No space left on device. The export stopped at row 1; the file "
                         "holds none of its rows.",
                         true, {}});
        // 20000 rows make the failure show while rows are still being written, whereas the five
        // rows of the case above reach the file only when it is closed.
        cases.push_back({"write fails mid-way", [](TRowsWriter &w) { w.Rows = NumberedRows(20000); }, "/dev/full",
                         false,
                         "Cannot write file /dev/full: No space left on device. The export stopped at row 1; the file "
                         "holds none of its rows.",
                         true, {}});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveFiles();
        // Removes the folder that the second-part case created. QDir::rmdir returns false when
        // there is nothing to remove, and the result is ignored.
        QDir(Dir.path()).rmdir(QStringLiteral("out_1.txt"));
        // Each case's log is checked on its own, so the previous case's log is removed first.
        QFile::remove(Path(QStringLiteral("run.log")));
        W->Rows = NumberedRows(5);
        // Every fault is reset, so the case's setup turns on at most the one it names.
        W->FailAt = W->ThrowAt = -1;
        W->OpenError.clear();
        if (c.setup)
            c.setup(*W);
        // Absolute names such as /dev/full are used as they are; the others are placed under the
        // test's folder.
        const QString file = c.fileName.startsWith('/') ? c.fileName : Path(c.fileName);
        QString msg;
        EXPECT_FALSE(Run(file, msg, c.split, 2));
        EXPECT_TRUE(msg.startsWith(QString::fromUtf8(c.message))) << msg.toStdString();
        // A logged failure writes two Error lines: "Export failed", then the message itself.
        EXPECT_EQ(Log(), c.logged ? exportFailed + QStringList{QStringLiteral("Error|") + msg} : QStringList());
        EXPECT_EQ(Files(), c.files);
        EXPECT_FALSE(W->CursorOpen);
    }
}

// A disk that takes part of the file: the export says why in the system's
// words and which rows the file holds, and it holds those whole.
TEST_F(Export, AFullDiskSaysWhichRowsTheFileHolds)
{
    // Each line is at least 10 bytes, so 20000 rows need well over the 100000-byte limit set
    // below. The write therefore fails partway through the file.
    W->Rows = NumberedRows(20000);
    const QString file = Path(QStringLiteral("out.txt"));
    QString msg;
    {
        // The block limits this object's life to the run. If no limit can be set, the test is
        // skipped.
        TFileSizeLimit limit(100000);
        if (!limit.Set())
            GTEST_SKIP() << "no file size limit can be set here";
        EXPECT_FALSE(Run(file, msg));
    }
    // The message names the row that could not be written and the last row the file holds. The
    // checks below require the first to be the second plus one.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Cannot write file ") + QRegularExpression::escape(file) +
                           QStringLiteral(": File too large\\. The export stopped at row (\\d+); the file holds rows 1 "
                                          "to (\\d+)\\.$"))
            .match(msg);
    ASSERT_TRUE(m.hasMatch()) << msg.toStdString();
    const int last = m.captured(2).toInt();
    EXPECT_EQ(m.captured(1).toInt(), last + 1);
    // The failure must come well into the file, not at its first row.
    EXPECT_GT(last, 1000);
    // The file must hold the header and rows 1 to last whole, with no partial line after them.
    EXPECT_EQ(ReadFile(file), NumberedLines(1, last));
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("Error|Export failed"), QStringLiteral("Error|") + msg}));
    EXPECT_FALSE(W->CursorOpen);
}

// The checks here fail before the writer's OpenExport is reached, so neither failure creates a
// file or writes a log line.
TEST_F(Export, RefusedBeforeAnythingIsOpened)
{
    QString msg;
    // An empty file name is refused with its own message, and Opened stays 0.
    EXPECT_FALSE(Run(QString(), msg));
    EXPECT_EQ(msg, "Export File Was Not Specified");
    EXPECT_EQ(W->Opened, 0);

    // TRowsEngine::CreateWriter returns nullptr for dtText, so the engine has no writer for this
    // export.
    E.SetTargetType(dtText);
    EXPECT_FALSE(Run(Path(QStringLiteral("out.txt")), msg));
    EXPECT_EQ(msg, "No writer for the target type");
    EXPECT_EQ(Files(), (std::map<QString, QByteArray>{}));
    EXPECT_EQ(Log(), QStringList());
}

// Checks when progress is reported, how the reported fields are filled, that a stop from the
// handler ends the export, and that an export cannot start inside another one.
TEST_F(Export, ProgressAtTheFirstRowEveryHundredAndTheEnd)
{
    struct Report {
        QByteArray records, recPerSec, timeTaken, started, timeLeft;
        int64_t position;
    };
    std::vector<Report> reports;
    int pumped = 0;
    int stopAt = -1;
    QString nested;
    E.onProcessMessages = [&] { ++pumped; };
    // Set to 7 beforehand; each report's Position of 0 then shows that the export sets this field
    // itself.
    E.StatusInfo.Position = 7;
    // Records every report, asks for a stop when the record count reaches stopAt, and tries to
    // start a second export from inside the report.
    E.onProgress = [&](TStatusInfo &S, bool &Stop) {
        reports.push_back({S.Records, S.RecPerSec, S.TimeTaken, S.Started, S.TimeLeft, S.Position});
        if (S.Records.toInt() == stopAt)
            Stop = true;
        QString msg;
        // A nested export is refused with "A transfer is already running" and must not create
        // inner.txt; the checks after the loop test both.
        if (E.RunExport(QStringLiteral("select 1"), Path(QStringLiteral("inner.txt")), QString(), QString(), true,
                        msg))
            nested = QStringLiteral("ran");
        else
            nested = msg;
    };
    auto records = [&] {
        QList<QByteArray> r;
        for (const Report &p : reports)
            r << p.records;
        return r;
    };

    struct Case {
        int rows;
        int stopAt;
        QList<QByteArray> records;
        int pumped;
        int written;
    };
    // Reports come at row 1, at every hundredth row, and once more at the end, even when the last
    // row is itself a hundredth: 200 rows give 1, 100, 200, 200. In every case pumped is one less
    // than the number of reports.
    const Case cases[] = {
        {250, -1, {"1", "100", "200", "250"}, 3, 250},
        {200, -1, {"1", "100", "200", "200"}, 3, 200},
        {1, -1, {"1", "1"}, 1, 1},
        {0, -1, {"0"}, 0, 0},
        // A stop ends the export after the current row; what was written stays.
        {250, 100, {"1", "100", "100"}, 2, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, stop at " << c.stopAt);
        reports.clear();
        pumped = 0;
        stopAt = c.stopAt;
        // The writer is refilled for every case; OpenExport rewinds it to the first row.
        W->Rows = NumberedRows(c.rows);
        QString msg;
        ASSERT_TRUE(Run(Path(QStringLiteral("out.txt")), msg)) << msg.toStdString();
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(pumped, c.pumped);
        // After a stop at 100, the file keeps rows 1 to 100 whole, and the export still returns
        // true.
        EXPECT_EQ(ReadFile(Path(QStringLiteral("out.txt"))), NumberedLines(1, c.written));
        EXPECT_FALSE(W->CursorOpen);
        for (const Report &r : reports) {
            // The clock stands still: no time passes.
            EXPECT_EQ(r.recPerSec, "1");
            EXPECT_EQ(r.timeTaken, "00:00:00");
            EXPECT_EQ(r.started, "15/01/2003 13:45:30");
            EXPECT_EQ(r.timeLeft, "00:00:00");
            EXPECT_EQ(r.position, 0);
        }
    }
    EXPECT_EQ(nested, "A transfer is already running");
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("inner.txt"))));

    // Without a handler nothing is reported and nothing pumped.
    E.onProgress = nullptr;
    // With no handler, progress is still counted in StatusInfo; nothing is reported and no
    // messages are pumped.
    pumped = 0;
    W->Rows = NumberedRows(150);
    QString msg;
    EXPECT_TRUE(Run(Path(QStringLiteral("out.txt")), msg));
    EXPECT_EQ(pumped, 0);
    EXPECT_EQ(E.StatusInfo.Records, "150");
}

// ---------------------------------------------------------------- real databases

namespace {


// The Information line logged when rows are fetched in blocks. ErrorWhileFetchingFailsTheExport
// expects it only on PostgreSQL.
const QString kBulkFetch = QStringLiteral("Information|Using Bulk Fetch");

// Each database parameter gets a table T with three rows. Row 1 holds plain values and a NULL
// note. Row 2 holds non-ASCII text, a NULL date, a midnight timestamp and a note containing the
// delimiter and quote characters. Row 3 holds an empty name, a NULL timestamp and a note padded
// with blanks.
class ExportFromDatabase : public vxtest::TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;
    QString Conn;
    QString T;
    std::unique_ptr<tQELImporter> E;

    void SetUp() override
    {
        TDbTest::SetUp();
        // If the base class skipped the test or failed, no table or engine is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        Conn = cs;
        T = UniqueName(QStringLiteral("x10_people"));
        Exec({"create table " + T +
                  R"( ("ID" integer, "NAME" varchar(40), "BORN" date, "SEEN" timestamp, "NOTE" varchar(40)))",
              "insert into " + T + " values (1, 'plain', '2003-01-15', '2003-01-15 13:45:30', NULL)",
              "insert into " + T + " values (2, 'Zoë “€” 東京', NULL, '1999-12-31 00:00:00', 'a;b\"c')",
              "insert into " + T + " values (3, '', '1999-12-31', NULL, ' x ')"});
        // A test can call MakeEngine again to replace this engine with one whose connection string
        // has extra settings.
        MakeEngine(Conn);
    }
    void TearDown() override
    {
        E.reset();
        TDbTest::TearDown();
    }
    // Any engine made earlier is destroyed when E is reassigned. Its log goes to run.log in the
    // test's folder.
    void MakeEngine(const QString &Connection)
    {
        E = std::make_unique<tQELImporter>();
        E->SetLogFileName(Path(QStringLiteral("run.log")));
        E->LoggingEnabled = true;
        E->SetTargetType(dtODBC);
        TDataTargetRec t;
        t.Server = WideToAnsi(Connection);
        E->SetDataTarget(t);
    }
    void Exec(const QStringList &Sql)
    {
        QString msg;
        ASSERT_TRUE(ExecSql(Conn, Sql, msg)) << msg.toStdString();
    }
    QString Path(const QString &Name) const { return Dir.path() + QLatin1Char('/') + Name; }
    // A statement for the engine, which runs it as written: MariaDB reads
    // names in backquotes, double quotes as texts.
    QString own(const QString &Sql) const { return isMariaDb() ? QString(Sql).replace('"', '`') : Sql; }
    // Imports an exported file (CR LF lines) as Layout describes it; the
    // number of records inserted, or -1 when the run failed.
    int64_t ImportBack(const ScriptSpec &Layout)
    {
        // A separate engine with its own log, import.log, so the export's run.log is left as the
        // export wrote it.
        tQELImporter in;
        in.SetLogFileName(Path(QStringLiteral("import.log")));
        in.LoggingEnabled = true;
        in.SetTargetType(dtODBC);
        TDataTargetRec t;
        t.Server = WideToAnsi(Conn);
        in.SetDataTarget(t);
        in.Script = BuildScript(Layout);
        // Makes the import read lines ending in CR LF, which is how the export ends every line.
        in.Script.replace(in.Script.indexOf(QStringLiteral("LineTerminator={LF}")),
                          QStringLiteral("LineTerminator={CR}+{LF}"));
        in.LoadScript(in.Script);
        QString msg;
        const bool ok = in.RunImport(msg);
        EXPECT_TRUE(ok) << msg.toStdString();
        // A failed run returns -1, so the caller's ASSERT_EQ against the expected count fails and
        // prints the import log.
        return ok ? in.Inserted : -1;
    }
};


} // namespace

TEST_P(ExportFromDatabase, TablesAndQueriesGiveTheseBytes)
{
    // own() swaps the double quotes for backquotes on MariaDB, so one statement text serves every
    // database.
    const QString all = own(R"(select * from )" + T + R"( order by "ID")");
    struct Case {
        QString sql;
        const char *delimiter;
        const char *quote;
        bool header;
        QByteArray expected;
    };
    // Dates are written day/month/year, and a timestamp at midnight is written as its date alone
    // (row 2's SEEN). NULL and empty text both come out as nothing between the quotes.
    const Case cases[] = {
        {all, "TAB", "\"", true,
         "\"ID\"\t\"NAME\"\t\"BORN\"\t\"SEEN\"\t\"NOTE\"\r\n"
         "\"1\"\t\"plain\"\t\"15/01/2003\"\t\"15/01/2003 13:45:30\"\t\"\"\r\n"
         "\"2\"\t\"Zoë “€” 東京\"\t\"\"\t\"31/12/1999\"\t\"a;b\"c\"\r\n"
         "\"3\"\t\"\"\t\"31/12/1999\"\t\"\"\t\" x \"\r\n"},
        // Values are written as they are: a delimiter or quote inside stays.
        {all, ";", "\"", false,
         "\"1\";\"plain\";\"15/01/2003\";\"15/01/2003 13:45:30\";\"\"\r\n"
         "\"2\";\"Zoë “€” 東京\";\"\";\"31/12/1999\";\"a;b\"c\"\r\n"
         "\"3\";\"\";\"31/12/1999\";\"\";\" x \"\r\n"},
        // A quote of blanks writes bare values; a delimiter of several characters.
        {all, "<|>", "  ", true,
         "ID<|>NAME<|>BORN<|>SEEN<|>NOTE\r\n"
         "1<|>plain<|>15/01/2003<|>15/01/2003 13:45:30<|>\r\n"
         "2<|>Zoë “€” 東京<|><|>31/12/1999<|>a;b\"c\r\n"
         "3<|><|>31/12/1999<|><|> x \r\n"},
        {own(R"(select "NAME" as "Who", "ID" * 10 as "Ten" from )" + T + R"( where "ID" >= 2 order by "ID")"), ",",
         "'", true, "'Who','Ten'\r\n'Zoë “€” 東京','20'\r\n'','30'\r\n"},
        {own(R"(select "ID" from )" + T + R"( where "ID" > 5)"), ",", "\"", true, "\"ID\"\r\n"},
    };
    for (const Case &c : cases) {
        // The trace names the query, delimiter and quote of the failing case.
        SCOPED_TRACE(testing::Message() << c.sql.toStdString() << " / " << c.delimiter << " / " << c.quote);
        QString msg;
        const QString file = Path(QStringLiteral("out.txt"));
        ASSERT_TRUE(E->RunExport(c.sql, file, QString::fromUtf8(c.delimiter), QString::fromUtf8(c.quote), c.header,
                                 msg))
            << msg.toStdString();
        EXPECT_EQ(ReadFile(file), c.expected);
        EXPECT_FALSE(OdbcLoaded()); // released after each run, as an import releases it
    }
    // None of the exports in the loop writes an Error line.
    EXPECT_EQ(ReadLog(Path(QStringLiteral("run.log"))).filter(QStringLiteral("Error|")), QStringList());
}

// NUMERIC and DECIMAL are written as the server's exact text: a double
// would lose digits.
TEST_P(ExportFromDatabase, DecimalsKeepEveryDigit)
{
    if (isSqlite())
        GTEST_SKIP() << "SQLite stores such numbers as doubles itself";
    const QString n = UniqueName(QStringLiteral("x10_dec"));
    // The numeric value has 28 integer digits and 10 decimals, far more than a double holds
    // exactly. The decimal 0.1000 keeps its trailing zeros.
    Exec({"create table " + n + " (a numeric(38,10), b decimal(20,4))",
          "insert into " + n + " values (-1234567890123456789012345678.0123456789, 0.1000)"});
    QString msg;
    const QString file = Path(QStringLiteral("out.txt"));
    ASSERT_TRUE(E->RunExport("select a, b from " + n, file, QStringLiteral(","), QString(), false, msg))
        << msg.toStdString();
    // An empty quote and no header give bare values, one row on one CR LF line.
    EXPECT_EQ(ReadFile(file), "-1234567890123456789012345678.0123456789,0.1000\r\n");
}

// TAB, SPACE, CR+LF, CR and LF are names; an empty name means a space. Trailing blanks are trimmed
// before the lookup ("TAB   " is a tab, " ; " becomes " ;"), a leading blank is kept, and "tab" in
// lower case is written literally.
TEST_P(ExportFromDatabase, DelimiterNames)
{
    const QString sql = own(R"(select "ID", "NAME" from )" + T + R"( where "ID" = 1)");
    const struct {
        const char *name;
        const char *delimiter;
    } cases[] = {{"TAB", "\t"}, {"SPACE", " "}, {"", " "}, {"CR+LF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"},
                 {"TAB   ", "\t"}, {";", ";"}, {" ; ", " ;"}, {"tab", "tab"}, {"||", "||"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "delimiter name '" << c.name << "'");
        QString msg;
        const QString file = Path(QStringLiteral("out.txt"));
        ASSERT_TRUE(E->RunExport(sql, file, QString::fromUtf8(c.name), QStringLiteral("\""), true, msg))
            << msg.toStdString();
        const QByteArray d = c.delimiter;
        EXPECT_EQ(ReadFile(file), "\"ID\"" + d + "\"NAME\"\r\n\"1\"" + d + "\"plain\"\r\n");
    }
}

// A query the server rejects fails the export before any file is created or any log line is
// written.
TEST_P(ExportFromDatabase, QueryFailureLeavesNoFileAndNoLog)
{
    QString msg;
    EXPECT_FALSE(E->RunExport(QStringLiteral("select * from no_such_table_x10"), Path(QStringLiteral("out.txt")),
                              QStringLiteral(","), QStringLiteral("\""), true, msg));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.txt"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("run.log"))));
}

TEST_P(ExportFromDatabase, ErrorWhileFetchingFailsTheExport)
{
    // Row 150 of 300 cannot be computed: the database reports the error
    // only when that row is fetched.
    QString sql;
    if (!isPostgres()) {
        QStringList values;
        for (int i = 1; i <= 300; ++i)
            values << QStringLiteral("(%1)").arg(i);
        const QString n = UniqueName(QStringLiteral("x10_n"));
        Exec({"create table " + n + " (N integer)", "insert into " + n + " values " + values.join(',')});
        if (isMariaDb()) {
            // A driver that streams rows (from version 3.1.17 on, asked to
            // here) meets the error at row 150; an older one reads every row
            // as the query runs, and the query fails.
            MakeEngine(Conn + QStringLiteral("NO_CACHE=1;FORWARDONLY=1;"));
            // At N = 150, subtracting 200 from an unsigned value goes below zero, which MariaDB
            // reports as out of range.
            sql = "select N, if(N = 150, cast(N as unsigned) - 200, N) as V from " + n + " order by N";
        } else {
            // Rows are computed as they are fetched.
            MakeEngine(Conn + QStringLiteral("StepAPI=1;"));
            // The absolute value of the smallest 64-bit integer overflows, and SQLite raises an
            // integer overflow error for that row.
            sql = "select N, case when N = 150 then abs(-9223372036854775807 - 1) else N end as V from " + n +
                  " order by N";
        }
    } else {
        // Rows are read from the server 100 at a time.
        MakeEngine(Conn + QStringLiteral(";UseDeclareFetch=1;Fetch=100"));
        // At n = 150 the divisor is zero, so the server reports a division by zero when it
        // computes that row.
        sql = QStringLiteral("select n, 1 / (n - 150) as v from generate_series(1, 300) as n");
    }
    QString msg;
    const QString file = Path(QStringLiteral("out.txt"));
    EXPECT_FALSE(E->RunExport(sql, file, QStringLiteral(","), QString(), false, msg));
    EXPECT_FALSE(msg.isEmpty());
    // The SQLite driver cannot read a value again from a block: rows one at a time.
    const QStringList bulk = isPostgres() ? QStringList{kBulkFetch} : QStringList();
    const QStringList failed = {QStringLiteral("Error|Export failed"), QStringLiteral("Error|") + msg};
    const QStringList log = ReadLog(Path(QStringLiteral("run.log")));
    if (isMariaDb()) // no log when the query failed as it ran
        EXPECT_TRUE(log.isEmpty() || log.mid(log.size() - 2) == failed) << log.join('\n').toStdString();
    else
        EXPECT_EQ(log, bulk + failed);
    // Whatever was written before the error stays: fewer than 150 lines, and the file is either
    // empty or begins with row 1.
    const QByteArray written = ReadFile(file);
    EXPECT_LT(written.count("\r\n"), 150);
    EXPECT_TRUE(written.isEmpty() || written.startsWith("1,"));
}

namespace {
// Repeated("1,", 3) gives "1,1,1,", used to build long texts, JSON and arrays.
QByteArray Repeated(const QByteArray &Pattern, int Times)
{
    QByteArray s;
    for (int i = 0; i < Times; ++i)
        s += Pattern;
    return s;
}
} // namespace

// Every value is written whole: longer than the size the driver reports,
// beyond the basic plane, a date no date structure holds, a time of 24:00,
// binary bytes, text that is no value of the column's declared type. Dates,
// times and numbers keep their formats where they have one.
TEST_P(ExportFromDatabase, EveryValueIsWrittenWhole)
{
    // Each of these characters lies beyond the basic plane and takes four bytes in UTF-8.
    const QByteArray emoji = "😀😀😀😀😀";
    const QByteArray longText = Repeated("aé漢😀z", 60);
    const QByteArray longJson = "[" + Repeated("1,", 200) + "1]";
    struct Table {
        QStringList sql;   // creates and fills the table
        QByteArray expected; // its export, ordered by the first column
    };
    std::vector<Table> tables;
    // t1 is filled on every database; t2 is used only on PostgreSQL and MariaDB.
    const QString t1 = UniqueName(QStringLiteral("x10_whole")), t2 = UniqueName(QStringLiteral("x10_times"));
    if (isPostgres()) {
        tables.push_back(
            {{"create table " + t1 + " (id int, v varchar, j json, a int[], x xml, i interval, n numeric, "
                                     "e varchar(5), c char(5), d date, ts timestamp, b bytea)",
              "insert into " + t1 + " values (1, '" + QString::fromUtf8(longText) + "', '" +
                  QString::fromUtf8(longJson) + "', array_fill(7, array[150]), '<a>" + QString(300, 'y') +
                  "</a>', '1 year 2 mons 3 days 04:05:06.789 ago'::interval - '100 years'::interval, 1e-70, '" +
                  QString::fromUtf8(emoji) + "', '" + QString::fromUtf8(emoji) +
                  "', 'infinity', 'infinity', '\\x0102ff00')",
              "insert into " + t1 + " values (2, '', '{}', '{}', '', '1 day', 0.10, 'abc', 'abc', '10000-01-01', "
                                    "'2024-03-01 12:34:56.123456', '')",
              "insert into " + t1 + " values (3, null, null, null, null, null, null, null, null, "
                                    "'2024-03-01 BC', '2024-03-01 00:00:00', null)"},
             "1;" + longText + ";" + longJson + ";{" + Repeated("7,", 149) + "7};<a>" + QByteArray(300, 'y') +
                 "</a>;-101 years -2 mons -3 days -04:05:06.789;0." + QByteArray(69, '0') + "1;" + emoji + ";" +
                 emoji + ";infinity;infinity;\\x0102ff00\r\n"
                 "2;;{};{};;1 day;0.10;abc;abc  ;10000-01-01;01/03/2024 12:34:56;\\x\r\n"
                 "3;;;;;;;;;2024-03-01 BC;01/03/2024;\r\n"});
        // A time stamp with an offset is written as the server writes it,
        // in the session's time zone.
        const QByteArray zoned =
            QueryRows(Conn, QStringLiteral("select '2024-03-01 12:34:56+02'::timestamptz::text")).value(0).value(0).toUtf8();
        // uuid comes out in upper case, jsonb in the server's own text with a space after each
        // comma, a time's fraction of a second is dropped, and 24:00:00 is kept as written.
        tables.push_back({{"create table " + t2 + " (id int, tm time, tz timestamptz, u uuid, jb jsonb, f float8)",
                           "insert into " + t2 + " values (1, '24:00:00', '2024-03-01 12:34:56+02', "
                                                 "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '" +
                               QString::fromUtf8(longJson) + "', 0.1)",
                           "insert into " + t2 + " values (2, '12:34:56.5', 'infinity', null, '[]', 'Infinity')"},
                          "1;24:00:00;" + zoned + ";A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11;[" +
                              Repeated("1, ", 200) + "1];0.1\r\n"
                              "2;12:34:56;infinity;;[];Infinity\r\n"});
    } else if (isMariaDb()) {
        // A datetime(6) a moment before midnight keeps its day, decimals their
        // scale, unsigned integers their top values, texts their characters
        // beyond the basic plane; times beyond a day or below zero, and the
        // dates no calendar has that a session that is not strict stores,
        // are written as the server writes them.
        tables.push_back(
            {{"create table " + t1 + " (id int, dt datetime(6), d date, ts timestamp(6) null, dec30 decimal(30,10), "
                                     "ub bigint unsigned, b bigint, ui int unsigned, ut tinyint unsigned, "
                                     "m mediumint, v varchar(10), t text, f float, g double, y year, "
                                     "e enum('a','b'), s set('x','y'), bt bit(8), bl blob, j json)",
              "insert into " + t1 + " values (1, '2024-12-31 23:59:59.999999', '9999-12-31', "
                                    "'2024-03-01 12:34:56.5', 12345678901234567890.0123456789, "
                                    "18446744073709551615, -9223372036854775808, 4294967295, 255, -8388608, '" +
                  QString::fromUtf8(emoji + emoji) + "', '" + QString::fromUtf8(longText) + "', 0.1, "
                  "1.7976931348623157e308, 2155, 'b', 'x,y', b'10100101', x'0102ff00', '" +
                  QString::fromUtf8(longJson) + "')",
              "insert into " + t1 + " values (2, '1000-01-01 00:00:00', '1000-01-01', '1970-01-01 00:00:01', "
                                    "-0.0000000001, 0, 9223372036854775807, 0, 0, 8388607, '', '', -1.5, 5e-324, "
                                    "1901, 'a', '', b'0', x'', '[]')",
              "insert into " + t1 + " values (3, null, null, null, null, null, null, null, null, null, null, null, "
                                    "null, null, null, null, null, null, null, null)"},
             "1;31/12/2024 23:59:59;31/12/9999;01/03/2024 12:34:56;12345678901234567890.0123456789;"
             "18446744073709551615;-9223372036854775808;4294967295;255;-8388608;" + emoji + emoji + ";" + longText +
                 ";0.1;1.79769313486231E308;2155;b;x,y;\\xa5;\\x0102ff00;" + longJson + "\r\n"
                 "2;01/01/1000;01/01/1000;01/01/1970 00:00:01;-0.0000000001;0;9223372036854775807;0;0;8388607;;;"
                 "-1.5;4.94065645841247E-324;1901;a;;\\x00;\\x;[]\r\n"
                 "3;;;;;;;;;;;;;;;;;;;\r\n"});
        // An empty sql_mode makes the session not strict, so MariaDB stores the zero dates and
        // zero months inserted below. time(6) values beyond a day or below zero keep six decimals,
        // while a time within the day is written without its fraction.
        tables.push_back({{"create table " + t2 + " (id int, tm time(6), z date, zt datetime)",
                           "set session sql_mode = ''",
                           "insert into " + t2 + " values (1, '838:59:59', '0000-00-00', '0000-00-00 00:00:00'), "
                                                 "(2, '-12:34:56.5', '2024-00-10', '2024-02-00 10:00:00'), "
                                                 "(3, '23:59:59.999999', null, null)"},
                          "1;838:59:59.000000;0000-00-00;0000-00-00 00:00:00\r\n"
                          "2;-12:34:56.500000;2024-00-10;2024-02-00 10:00:00\r\n"
                          "3;23:59:59;;\r\n"});
    } else {
        // SQLite keeps whatever text is inserted into a typed column, such as 'abc' in numeric or
        // a month 13. Those values are written back exactly as they were stored.
        tables.push_back(
            {{"create table " + t1 + " (id integer, d date, n numeric, i integer, r real, ts timestamp, tm time, "
                                     "v varchar(5), j json, b blob)",
              "insert into " + t1 + " values (1, '31/12/2024', 'abc', 'xyz', 'qq', '2024-13-01 10:00:00', "
                                    "'24:00:00', '" + QString::fromUtf8(emoji + emoji) + "', '" +
                  QString::fromUtf8(longJson) + "', x'0102ff00')",
              "insert into " + t1 + " values (2, '2024-02-29', 1.0e-70, 12, 1.5, '2024-03-01 12:34:56.123456', "
                                    "'12:34:56.5', '" + QString::fromUtf8(longText) + "', '[]', x'')",
              "insert into " + t1 + " values (3, null, null, null, null, null, null, null, null, null)"},
             "1;31/12/2024;abc;xyz;qq;2024-13-01 10:00:00;24:00:00;" + emoji + emoji + ";" + longJson +
                 ";\\x0102ff00\r\n"
                 "2;29/02/2024;1.0e-70;12;1.5;01/03/2024 12:34:56;12:34:56;" + longText + ";[];\\x\r\n"
                 "3;;;;;;;;;\r\n"});
    }
    // The tables are created, filled and exported in order. Index 0 is t1, and any later index is
    // t2.
    for (size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(k);
        Exec(tables[k].sql);
        const QString table = k == 0 ? t1 : t2;
        QString msg;
        const QString file = Path(QStringLiteral("out.txt"));
        ASSERT_TRUE(E->RunExport("select * from " + table + " order by 1", file, QStringLiteral(";"), QString(),
                                 false, msg))
            << msg.toStdString();
        const QByteArray written = ReadFile(file);
        EXPECT_EQ(written, tables[k].expected);
        // When the file differs, each line is split on ';' and the first 120 characters of each
        // value are compared. A difference inside a long value is then reported by its line and
        // column.
        if (written != tables[k].expected) { // show where
            const QList<QByteArray> got = written.split('\n'), want = tables[k].expected.split('\n');
            for (qsizetype i = 0; i < qMin(got.size(), want.size()); ++i)
                for (const auto &[a, b] : {std::pair{got[i].split(';'), want[i].split(';')}})
                    for (qsizetype c = 0; c < qMin(a.size(), b.size()); ++c)
                        EXPECT_EQ(a[c].left(120), b[c].left(120)) << "line " << i + 1 << ", column " << c + 1;
        }
    }
    // No value may cause an Error or Warning line, even when the export succeeds.
    EXPECT_EQ(ReadLog(Path(QStringLiteral("run.log"))).filter(QRegularExpression("^(Error|Warning)\\|")),
              QStringList());
}

// An export read back by an import gives the table it came from, for the
// types whose text the export keeps whole. (The lengths stay within what
// the import takes of a column whose size the driver does not know.)
TEST_P(ExportFromDatabase, ExportedValuesImportAsTheyWere)
{
    // original is filled and exported; copy has the same columns and receives the file through an
    // import.
    const QString original = UniqueName(QStringLiteral("x10_orig")), copy = UniqueName(QStringLiteral("x10_copy"));
    const QString columns = isPostgres() ? QStringLiteral(" (ID int, T text, J json, A int[], I interval, "
                                                          "N numeric, E varchar(5), C char(5), B bytea, U uuid, "
                                                          "JB jsonb, X xml)")
                                         : QStringLiteral(" (ID integer, V varchar(5), J json, N numeric, T text, "
                                                          "B blob)");
    const QString emoji = QStringLiteral("😀😀😀😀😀");
    QString json = QStringLiteral("[");
    for (int i = 0; i < 100; ++i)
        json += QStringLiteral("1,");
    json += QStringLiteral("1]");
    // 3000 characters, then five characters beyond the basic plane.
    const QString longText = QString(3000, QLatin1Char('w')) + emoji;
    QStringList rows;
    if (isPostgres()) {
        rows << "(1, '" + longText + "', '" + json + "', array_fill(7, array[100]), '3 days 04:05:06.789 ago', "
                "1e-70, 'a😀b', '" + emoji + "', '\\x0102ff00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
                "'{\"a\": [1, 2], \"b\": \"é\"}', '<a>x</a>')"
             << "(2, 'x', '{}', '{1,2}', '1 day', 0.10, 'abc', 'abc', '\\x', null, '{}', '')";
    } else {
        rows << "(1, 'abc', '" + json + "', 1.5, '" + longText + "', null)"
             << "(2, 'a😀b', '[]', 12.25, 'x', null)";
    }
    Exec({"create table " + original + columns, "create table " + copy + columns,
          "insert into " + original + " values " + rows.join(QStringLiteral(", "))});
    QString msg;
    const QString file = Path(QStringLiteral("out.txt"));
    ASSERT_TRUE(E->RunExport("select * from " + original + " order by ID", file, QStringLiteral("TAB"),
                             QStringLiteral("\""), true, msg))
        << msg.toStdString();

    ScriptSpec layout;
    layout.SourceFile = file;
    layout.Delimiter = QStringLiteral("TAB");
    layout.HeaderLines = 1;
    layout.Table = copy;
    // The import's fields come from the copy's own columns, as the driver reports them. Each name
    // is upper-cased as the source field and mapped back to the column name. HeaderLines 1 skips
    // the exported header.
    for (const TODBCFieldDesc &d : [&] {
             TODBCFieldDescs descs;
             QString m;
             EXPECT_TRUE(GetOdbcTableFields(Conn, {}, {}, {}, copy, descs, m)) << m.toStdString();
             return descs;
         }()) {
        layout.SourceFields << d.Name.toUpper();
        layout.Blocks.push_back({d.Name, QStringLiteral("Mapped To"), d.Name.toUpper()});
    }
    ASSERT_EQ(ImportBack(layout), 2) << ReadLog(Path(QStringLiteral("import.log"))).join('\n').toStdString();
    // The whole rows of the two tables must match, in ID order.
    EXPECT_EQ(QueryRows(Conn, "select * from " + copy + " order by ID"),
              QueryRows(Conn, "select * from " + original + " order by ID"));
}

// No exported number is rounded past the double range, integers and
// decimals keep every digit (on SQLite too, whose driver calls INTEGER
// 32-bit and NUMERIC a double), and a U+FEFF in a text is written as the
// character it is; read back by an import, every record lands, money in
// PostgreSQL's own text too.
TEST_P(ExportFromDatabase, NumbersStayWithinTheRangeAndTextsWhole)
{
    const QString original = UniqueName(QStringLiteral("x10_range")), copy = UniqueName(QStringLiteral("x10_back"));
    // MariaDB's integer has 32 bits and its numeric no decimals beyond the default ten digits.
    const QString columns = isPostgres()
                                ? QStringLiteral(" (ID int, F float8, T varchar(20), M money, I bigint, N numeric)")
                            : isMariaDb() ? QStringLiteral(" (ID integer, F double, T varchar(20), M varchar(20), "
                                                           "I bigint, N numeric(20))")
                                          : QStringLiteral(" (ID integer, F double, T varchar(20), M varchar(20), "
                                                           "I integer, N numeric)");
    // The inserted numbers cover the largest and smallest doubles, the smallest subnormal, and the
    // extreme 64-bit integers. 9007199254740993 is 2^53 + 1, which no double holds exactly. Each
    // U+FEFF is written as its three UTF-8 bytes.
    Exec({"create table " + original + columns, "create table " + copy + columns,
          "insert into " + original + " values (1, 1.7976931348623157e308, '\uFEFFlead', '1234567890123456.78', "
          "9223372036854775807, 9007199254740993), (2, -1.7976931348623157e308, 'mid\uFEFF', '-12.34', "
          "-9223372036854775808, -9007199254740993), (3, 4.9406564584124654e-324, 'x', null, null, null)"});
    QString msg;
    const QString file = Path(QStringLiteral("out.txt"));
    ASSERT_TRUE(E->RunExport("select * from " + original + " order by ID", file, QStringLiteral(";"), QString(),
                             false, msg))
        << msg.toStdString();
    // PostgreSQL writes money with its currency sign and group separators. Elsewhere the column is
    // varchar, so the text comes back as inserted.
    const QByteArray money1 = isPostgres() ? "$1,234,567,890,123,456.78" : "1234567890123456.78";
    const QByteArray money2 = isPostgres() ? "-$12.34" : "-12.34";
    // Doubles are written with 15 significant digits and an upper-case E, so the largest double
    // becomes 1.79769313486231E308. The same rounding makes row 3's 4.94065645841247E-324.
    EXPECT_EQ(ReadFile(file).toStdString(),
              ("1;1.79769313486231E308;\xEF\xBB\xBFlead;" + money1 + ";9223372036854775807;9007199254740993\r\n"
               "2;-1.79769313486231E308;mid\xEF\xBB\xBF;" + money2 + ";-9223372036854775808;-9007199254740993\r\n"
               "3;4.94065645841247E-324;x;;;\r\n")
                  .toStdString());

    ScriptSpec layout;
    layout.SourceFile = file;
    layout.Delimiter = QStringLiteral(";");
    layout.Table = copy;
    // This file was written without a header, so HeaderLines is left unset.
    for (const char *c : {"ID", "F", "T", "M", "I", "N"}) {
        layout.SourceFields << QLatin1String(c);
        layout.Blocks.push_back({QLatin1String(c), QStringLiteral("Mapped To"), QLatin1String(c)});
    }
    ASSERT_EQ(ImportBack(layout), 3) << ReadLog(Path(QStringLiteral("import.log"))).join('\n').toStdString();
    // F is left out here because the copy holds the 15-digit values the export wrote. Those values
    // are checked below in each server's own text.
    EXPECT_EQ(QueryRows(Conn, "select ID, T, M, I, N from " + copy + " order by ID"),
              QueryRows(Conn, "select ID, T, M, I, N from " + original + " order by ID"));
    // The server's own text of each double: MariaDB writes no "+" in the exponent.
    const QString f = isPostgres() ? QStringLiteral("F::text") : isMariaDb() ? QStringLiteral("concat(F)")
                                                                            : QStringLiteral("quote(F)");
    // On PostgreSQL and MariaDB, the imported 4.94065645841247E-324 reads back as the smallest
    // subnormal, shown as 5e-324. SQLite's quote() writes it with 15 digits.
    QStringList doubles = {QStringLiteral("1.79769313486231e+308"), QStringLiteral("-1.79769313486231e+308"),
                           isSqlite() ? QStringLiteral("4.94065645841247e-324") : QStringLiteral("5e-324")};
    if (isMariaDb())
        doubles.replaceInStrings(QStringLiteral("e+"), QStringLiteral("e"));
    QStringList back;
    for (const QStringList &row : QueryRows(Conn, "select " + f + " from " + copy + " order by ID"))
        back << row.value(0);
    EXPECT_EQ(back, doubles);
}

VX_INSTANTIATE_DB_TEST_SUITE(ExportFromDatabase);

// A driver that cuts a value and cannot give it whole: the export fails,
// naming the row and the column, and says what the file holds.
TEST(ExportFromDriver, AValueCutForGoodFailsTheExportNamingRowAndColumn)
{
    // Column s is declared varchar(3), but row 2 holds 26 characters, more than the declared size.
    TInvariantSettings fixed{FixedEngineClock};
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(),
                        {"create table w (id integer, s varchar(3))",
                         "insert into w values (1, 'ok'), (2, 'abcdefghijklmnopqrstuvwxyz'), (3, 'ok')"},
                        msg))
        << msg.toStdString();
    // The old value is saved before "refuse" is set. The scope guard restores it, or unsets the
    // variable if it was empty, on every way out of the test, a failed ASSERT included.
    const QByteArray saved = qgetenv("VX_SHIM_GETDATA");
    qputenv("VX_SHIM_GETDATA", "refuse");
    const auto restore = qScopeGuard([&] {
        if (saved.isEmpty())
            qunsetenv("VX_SHIM_GETDATA");
        else
            qputenv("VX_SHIM_GETDATA", saved);
    });
    QTemporaryDir dir;
    tQELImporter e;
    e.SetLogFileName(dir.filePath(QStringLiteral("run.log")));
    e.LoggingEnabled = true;
    e.SetTargetType(dtODBC);
    TDataTargetRec t;
    // The connection names its driver explicitly, so the export goes through that driver and not
    // the one in db.ConnectionString().
    t.Server = WideToAnsi(QStringLiteral("DRIVER={SQLite3 Single Row};Database=") + db.Path() + QLatin1Char(';'));
    e.SetDataTarget(t);
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    EXPECT_FALSE(e.RunExport(QStringLiteral("select * from w order by id"), file, QStringLiteral(","), QString(),
                             false, msg));
    // The message names row 2 and column s and ends by saying the rows before it were exported.
    // The file holds row 1 alone, and the log has the usual two Error lines.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Export stopped at row 2: Column \"s\" could not be read whole:"))) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QStringLiteral(" The rows before it were exported."))) << msg.toStdString();
    EXPECT_EQ(ReadFile(file), "1,ok\r\n");
    EXPECT_EQ(ReadLog(e.LogFileName), (QStringList{"Error|Export failed", "Error|" + msg}));
}
