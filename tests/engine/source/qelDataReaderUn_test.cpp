#include "qelDataReaderUn.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

using Record = std::vector<QString>; // "<null>" for a null value

const QString kNull = QStringLiteral("<null>");

TFieldMaps fields(int n)
{
    TFieldMaps f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        f[size_t(i)].Name = "F" + QByteArray::number(i + 1);
    return f;
}

TFieldMaps fixedFields(std::initializer_list<std::pair<int, int>> cols)
{
    TFieldMaps f;
    for (auto [s, e] : cols) {
        TFieldMap m;
        m.Name = "C" + QByteArray::number(int(f.size()) + 1);
        m.StartPos = s;
        m.EndPos = e;
        f.push_back(m);
    }
    return f;
}

// A reader over files in a temporary folder, recording records and log lines.
struct Harness {
    QTemporaryDir dir;
    TDataReader reader;
    TReaderConnection conn;
    std::vector<Record> records;
    QStringList log;
    std::function<void(const TTrValues &)> onRecord;

    Harness()
    {
        conn.SourceType = dsText;
        conn.Delimited = true;
        conn.Delimiter = ",";
        conn.LineTerminator = "{CR}+{LF}";
        reader.onWriteToLog = [this](const QString &s, const QString &m) { log << s + QLatin1Char('|') + m; };
        reader.onSetData = [this](const TTrValues &v) {
            Record r;
            for (const TTrValue &x : v)
                r.push_back(x.IsNull ? kNull : x.Value);
            records.push_back(r);
            if (onRecord)
                onRecord(v);
        };
    }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QString write(const QString &name, const QByteArray &bytes) { return vxtest::WriteFile(path(name), bytes); }
    void run(const QString &file, const TFieldMaps &f)
    {
        conn.SourceFile = file.toUtf8();
        reader.SetConnection(conn);
        reader.SetSourceFields(f);
        reader.Run();
    }
    bool logged(const QString &line) const { return log.contains(line); }
    QStringList logStarting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : log)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};

// A fixed clock the test moves by hand.
struct FixedClock {
    QDateTime current{QDate(2024, 3, 1), QTime(9, 0, 0)};
    FixedClock()
    {
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.Now = [this] { return current; };
        SetFormatSettings(fs);
    }
    ~FixedClock() { SetFormatSettings(TFormatSettings::Invariant()); }
    void advance(int secs) { current = current.addSecs(secs); }
};

} // namespace

TEST(DataReader, DelimitedLines)
{
    struct Case {
        const char *delimiter, *quote;
        int count;
        QByteArray lines;
        std::vector<Record> expected;
    };
    const QString N = kNull;
    const Case cases[] = {
        // No value of the line before stays behind.
        {",", "", 3, "a,b\r\nx\r\n", {{"a", "b", N}, {"x", N, N}}},
        {",", "\"", 2, "\"a,b\",c\r\n", {{"a,b", "c"}}},
        {",", "\"", 2, "\"a\"\"b\",c\r\n", {{"a\"\"b", "c"}}}, // doubled quote kept
        {",", "\"", 2, "x\"y,z\r\n", {{"x\"y", "z"}}},         // quote in the middle
        {",", "\"", 2, "\"abc,d\r\n", {{"abc,d", N}}},          // unclosed quote
        {",", "\"", 2, " \"a\",b\r\n", {{" \"a\"", "b"}}},      // blank before the quote
        {",", " \" ", 2, "\"a,b\",c\r\n", {{"a,b", "c"}}},       // the quote is trimmed
        {",", "", 2, "a,b,c,d\r\n", {{"a", "b"}}},              // extra fields dropped
        {",", "", 3, "a,,c\r\n,\r\n\r\n", {{"a", N, "c"}, {N, N, N}, {N, N, N}}},
        {"||", "", 3, "a|||b\r\n", {{"a", "|b", N}}},           // delimiters do not overlap
        {"||", "''", 2, "''a||b''||c\r\n''open\r\n", {{"a||b", "c"}, {"open", N}}},
        {"TAB", "", 2, "a\tb\r\n", {{"a", "b"}}},
        {"", "", 2, "a b\r\n", {{"a", "b"}}},                    // an empty delimiter is a blank
        // UTF-8 lines are split as bytes: letters of several bytes, a
        // delimiter and a quote of several bytes.
        {",", "\"", 3, "😀,\"é,ü\",日本\r\n", {{"😀", "é,ü", "日本"}}},
        {"§", "«", 3, "a§«b§c«§d€\r\n«x\r\n", {{"a", "b§c", "d€"}, {"x", N, N}}},
        // A line that is no UTF-8 is read as Windows-1252, each line on its own.
        {",", "", 2, "caf\xE9,\xC3\xA9t\xE9\r\n\xC3\xA9,x\r\n", {{"café", "Ã©té"}, {"é", "x"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        Harness h;
        h.conn.Delimiter = c.delimiter;
        h.conn.Quote = c.quote;
        h.run(h.write("d.csv", c.lines), fields(c.count));
        EXPECT_EQ(h.records, c.expected);
    }
}

TEST(DataReader, FixedWidthColumns)
{
    Harness h;
    h.conn.Delimited = false;
    h.run(h.write("f.txt", "abcdefghij\r\nabc\r\nabcdef\r\n"), fixedFields({{5, 7}, {1, 2}, {6, 20}}));
    const QString N = kNull;
    EXPECT_EQ(h.records, (std::vector<Record>{{"efg", "ab", "fghij"}, {N, "ab", N}, {"ef", "ab", "f"}}));
}

TEST(DataReader, CrossTableLineGivesEveryBlock)
{
    // The blocks of a cross-table line are cut by the engine; the reader
    // hands out the whole line's values.
    Harness h;
    h.conn.Delimiter = ";";
    h.conn.CrossTable = true;
    h.conn.FirstField = 2;
    h.conn.Blocks = 2;
    h.conn.BlockLength = 2;
    h.run(h.write("x.txt", "K1;A1;B1;A2;B2\r\nK2;C1;D1;C2;D2\r\n"), fields(5));
    EXPECT_EQ(h.records, (std::vector<Record>{{"K1", "A1", "B1", "A2", "B2"}, {"K2", "C1", "D1", "C2", "D2"}}));
}

TEST(DataReader, HeaderFooterAndEncodings)
{
    struct Case {
        QByteArray bytes;
        const char *terminator;
    };
    QByteArray utf16;
    utf16.append("\xFF\xFE");
    for (QChar c : QStringLiteral("h1\r\nh2\r\nh3\r\n1\r\n2\r\n3\r\n4\r\n5\r\nf1\r\nf2\r\n")) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const Case cases[] = {
        {"h1\r\nh2\r\nh3\r\n1\r\n2\r\n3\r\n4\r\n5\r\nf1\r\nf2", "{CR}+{LF}"},
        {"h1\nh2\nh3\n1\n2\n3\n4\n5\nf1\nf2\n", "{LF}"},
        {"\xEF\xBB\xBFh1\rh2\rh3\r1\r2\r3\r4\r5\rf1\rf2\r", "{CR}"},
        {utf16, "{CR}+{LF}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terminator);
        Harness h;
        h.conn.HeaderLines = 3;
        h.conn.FooterLines = 2;
        h.conn.LineTerminator = c.terminator;
        h.run(h.write("t.txt", c.bytes), fields(1));
        EXPECT_EQ(h.records, (std::vector<Record>{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
        EXPECT_TRUE(h.logged("Information|Read 5 Line(s)")) << h.log.join('\n').toStdString();
    }
}

TEST(DataReader, ProgressEvery600RecordsAndAtTheEnd)
{
    FixedClock clock;
    Harness h;
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += "r" + QByteArray::number(i) + "\r\n";
    std::vector<std::pair<QByteArray, int64_t>> seen;
    h.reader.onProgress = [&](TStatusInfo &s, bool &) { seen.push_back({s.Records, s.Position}); };
    h.run(h.write("p.csv", bytes), fields(1));
    const int64_t at600 = bytes.indexOf("r600\r\n");
    EXPECT_EQ(seen, (std::vector<std::pair<QByteArray, int64_t>>{
                        {"600", at600}, {"1200", bytes.size()}, {"1200", bytes.size()}}));
    EXPECT_EQ(h.reader.StatusInfo().Total, bytes.size());
    EXPECT_EQ(h.reader.StatusInfo().Source, h.path("p.csv").toUtf8());
}

TEST(DataReader, StopDuringARun)
{
    struct Listener : TTrO {
        int records = 0, finished = 0;
        void SetData(const TTrValues &v) override { ++records; TTrO::SetData(v); }
        void Finish() override { ++finished; }
    };
    for (bool fromProgress : {false, true}) {
        SCOPED_TRACE(fromProgress);
        Harness h;
        Listener l;
        h.reader.Listeners.push_back(&l);
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i)
            bytes += "x\r\n";
        if (fromProgress)
            h.reader.onProgress = [](TStatusInfo &, bool &stop) { stop = true; };
        else
            h.onRecord = [&](const TTrValues &) {
                if (h.records.size() == 3)
                    h.reader.Stop();
            };
        h.write("a.csv", bytes);
        h.write("b.csv", bytes);
        h.conn.FileUseMask = true;
        h.conn.FileMask = "*.csv";
        h.run(h.path("a.csv"), fields(1));
        const size_t expected = fromProgress ? 600 : 3;
        EXPECT_EQ(h.records.size(), expected); // the second file is not read
        EXPECT_EQ(l.records, int(expected));
        EXPECT_EQ(l.finished, 1);
        EXPECT_TRUE(h.reader.Cancel);
        EXPECT_TRUE(h.logged(QStringLiteral("Information|Processed : %1 Record(s)").arg(expected)));
        EXPECT_EQ(h.logStarting("Information|Source File: ").size(), 1);
    }
}

TEST(DataReader, FilesMatchingAMask)
{
    Harness h;
    h.write("b.csv", "b1\r\nb2\r\n");
    h.write("A.CSV", "a1\r\n");
    h.write("c.txt", "c1\r\n");
    QDir(h.dir.path()).mkdir("sub.csv");
    QStringList changed;
    h.reader.onSourceChanged = [&] { changed << QString::fromUtf8(h.reader.Connection().SourceFile); };
    h.conn.FileUseMask = true;
    h.conn.FileMask = "*.csv";
    h.run(h.path("ignored.txt"), fields(1));
    EXPECT_EQ(changed, (QStringList{h.path("A.CSV"), h.path("b.csv")}));
    EXPECT_EQ(h.records, (std::vector<Record>{{"a1"}, {"b1"}, {"b2"}}));
    const QString folder = h.dir.path() + QLatin1Char('/');
    const QStringList head = h.log.mid(0, 3);
    EXPECT_EQ(head, (QStringList{"Information|Found: 2 File(s) to read", "Information|Path: " + folder,
                                 "Information|Mask: *.csv"}));
    EXPECT_EQ(h.logStarting("Information|Read ").size(), 2);
    EXPECT_TRUE(h.logged("Information|Processed : 3 Record(s)"));
}

TEST(DataReader, NoFileFoundEndsWithoutSummary)
{
    for (bool useMask : {true, false}) {
        Harness h;
        h.conn.FileUseMask = useMask;
        h.conn.FileMask = "*.none";
        h.run(h.path("missing.csv"), fields(1));
        const QString mask = useMask ? QStringLiteral("*.none") : QStringLiteral("missing.csv");
        EXPECT_EQ(h.log, (QStringList{"Error|Could not find any files to read: " + h.dir.path() + "/" + mask,
                                      "Information|Path: " + h.dir.path() + QLatin1Char('/'),
                                      "Information|Mask: " + mask}));
    }
}

TEST(DataReader, FileThatCannotBeOpenedIsSkipped)
{
    Harness h;
    h.write("a.csv", "a\r\n");
    h.write("b.csv", "b\r\n");
    // The first file disappears between the listing and its reading.
    h.reader.onSourceChanged = [&] {
        if (h.reader.Connection().SourceFile.endsWith("a.csv"))
            QFile::remove(h.path("a.csv"));
    };
    h.conn.FileUseMask = true;
    h.conn.FileMask = "*.csv";
    h.run(h.path("x"), fields(1));
    const QStringList errors = h.logStarting("Error|");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Error|Cannot open source file " + h.path("a.csv") +
                                     " Or file name is empty  Cannot open file"))
        << errors[0].toStdString();
    EXPECT_EQ(h.records, (std::vector<Record>{{"b"}}));
}

TEST(DataReader, RejectedRecordsFile)
{
    Harness h;
    const QString rejected = h.path("rej.txt");
    h.reader.WriteRejected = true;
    h.reader.SetRejectedFile(rejected);
    h.onRecord = [&](const TTrValues &v) {
        if (v[0].Value.startsWith(QLatin1Char('x')))
            h.reader.MarkRejected();
    };
    h.conn.Quote = "\"";
    // A line of Windows-1252 is written as the UTF-8 of its text.
    const QString source = h.write("s.csv", "x1,\"q\"\r\nok\r\nx\xC3\xA9,2\r\nx\xE9,3\r\n");
    h.run(source, fields(2));
    EXPECT_EQ(h.reader.RejectedCount(), 3);
    EXPECT_TRUE(h.logged("Information|Rejected : 3 Record(s)"));
    const QByteArray once = "\xEF\xBB\xBFx1,\"q\"\r\nx\xC3\xA9,2\r\nx\xC3\xA9,3\r\n";
    EXPECT_EQ(vxtest::ReadFile(rejected), once);
    // A second run appends without a second mark.
    h.run(source, fields(2));
    EXPECT_EQ(vxtest::ReadFile(rejected), once + once.mid(3));

    // No file name: counted, nothing written.
    Harness n;
    n.reader.WriteRejected = true;
    n.onRecord = [&](const TTrValues &) { n.reader.MarkRejected(); };
    n.run(n.write("s.csv", "a\r\nb\r\n"), fields(1));
    EXPECT_EQ(n.reader.RejectedCount(), 2);
    EXPECT_EQ(QDir(n.dir.path()).entryList(QDir::Files), QStringList{"s.csv"});
}

// A rejected line ends as the source's lines end, so that the source's own
// settings (with no header or footer lines) read the file back to the same
// values; the byte-order mark is skipped as the file is read.
TEST(DataReader, TheRejectedRecordsFileReadsBackWithTheSourcesSettings)
{
    const struct {
        const char *terminator;
        QByteArray end;
    } cases[] = {{"{CR}+{LF}", "\r\n"}, {"{LF}", "\n"}, {"{CR}", "\r"}, {"{LF}+{CR}", "\n\r"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terminator);
        Harness h;
        h.conn.LineTerminator = c.terminator;
        h.conn.Quote = "\"";
        h.conn.HeaderLines = 1;
        h.reader.WriteRejected = true;
        h.reader.SetRejectedFile(h.path("rej.tab"));
        h.onRecord = [&](const TTrValues &v) {
            if (v[0].Value.startsWith(QLatin1Char('x')))
                h.reader.MarkRejected();
        };
        const QByteArray e = c.end;
        h.run(h.write("s.csv", "h1,h2" + e + "x1,\"a,b\"" + e + "ok,c" + e + "x2,\xC3\xA9" + e), fields(2));
        EXPECT_EQ(vxtest::ReadFile(h.path("rej.tab")), "\xEF\xBB\xBFx1,\"a,b\"" + e + "x2,\xC3\xA9" + e);

        Harness back;
        back.conn = h.conn;
        back.conn.HeaderLines = 0;
        back.run(h.path("rej.tab"), fields(2));
        EXPECT_EQ(back.records, (std::vector<Record>{{"x1", "a,b"}, {"x2", "\u00E9"}}));
        EXPECT_TRUE(back.reader.Warnings().isEmpty()) << back.reader.Warnings().join('\n').toStdString();
    }
}

TEST(DataReader, RejectedFileThatCannotBeCreatedStopsTheRun)
{
    Harness h;
    h.reader.WriteRejected = true;
    h.reader.SetRejectedFile(h.path("no/such/folder/rej.txt"));
    h.onRecord = [&](const TTrValues &) { h.reader.MarkRejected(); };
    try {
        h.run(h.write("s.csv", "a\r\nb\r\n"), fields(1));
        FAIL() << "no error";
    } catch (const EQelError &e) {
        EXPECT_TRUE(e.Message.startsWith("Cannot access(Create) file of rejected records" + h.path("no/")))
            << e.Message.toStdString();
    }
    EXPECT_TRUE(h.reader.Cancel);
    EXPECT_EQ(h.records.size(), 1u);
}

TEST(DataReader, HandlerExceptionReleasesFilesAndAllowsANewRun)
{
    auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System).size(); };
    Harness h;
    h.reader.WriteRejected = true;
    h.reader.SetRejectedFile(h.path("rej.txt"));
    bool fail = true;
    h.onRecord = [&](const TTrValues &) {
        h.reader.MarkRejected();
        if (h.records.size() == 2 && fail)
            throw EQelError(QStringLiteral("handler failed"));
    };
    const QString source = h.write("s.csv", "a\r\nb\r\nc\r\n");
    const auto before = openFiles();
    EXPECT_THROW(h.run(source, fields(1)), EQelError);
    EXPECT_EQ(openFiles(), before);
    fail = false;
    h.records.clear();
    h.run(source, fields(1));
    EXPECT_EQ(h.records.size(), 3u);
    EXPECT_EQ(vxtest::ReadFile(h.path("rej.txt")), "\xEF\xBB\xBF" "a\r\na\r\nb\r\nc\r\n");
}

TEST(DataReader, LogLinesInTheReadersOwnName)
{
    Harness h;
    h.conn.Name = QStringLiteral("Orders");
    h.reader.ReaderDriven = true;
    h.run(h.write("s.csv", "a\r\n"), fields(1));
    EXPECT_TRUE(h.logged("I|Reader:{Orders}\tSource File: " + h.path("s.csv")));
    EXPECT_TRUE(h.logStarting("I|Reader:{Orders}\tInserted").isEmpty());
    Harness e;
    e.run(e.write("s.csv", "a\r\n"), fields(1));
    EXPECT_TRUE(e.logged("Information|Inserted :  Record(s)"));
}

TEST(DataReader, FinalStatusIsTimedFromTheRunStart)
{
    FixedClock clock;
    Harness h;
    h.write("a.csv", "a\r\n");
    h.write("b.csv", "b\r\n");
    h.reader.onSourceChanged = [&] { clock.advance(10); };
    h.onRecord = [&](const TTrValues &) { clock.advance(2); };
    QByteArray finalTaken;
    h.reader.onProgress = [&](TStatusInfo &s, bool &) { finalTaken = s.TimeTaken; };
    h.conn.FileUseMask = true;
    h.conn.FileMask = "*.csv";
    h.run(h.path("x"), fields(1));
    EXPECT_EQ(finalTaken, "00:00:24");
    EXPECT_TRUE(h.logged("Information|Time Taken : 00:00:24"));
    EXPECT_TRUE(h.logged("Information|Records per second : 0.08")); // 2 records in 24 s
    EXPECT_EQ(h.reader.StatusInfo().Started, "01/03/2024 09:00:00");
}

namespace {
// Exposes the status arithmetic.
struct StatusProbe : TDataReader {
    void at(int64_t total, int64_t pos, int64_t recs, int secs, FixedClock &clock)
    {
        FStatusInfo.Total = total;
        FProgressPos = pos;
        FCurRecNo = recs;
        FClockStart = clock.current;
        clock.advance(secs);
        UpdateStatus();
    }
};
} // namespace

TEST(DataReader, TimeLeftAndRate)
{
    FixedClock clock;
    struct Case {
        int64_t total, pos, recs;
        int secs;
        const char *left, *rate, *taken;
        bool stopped = false;
    };
    const Case cases[] = {
        {100, 25, 10, 30, "00:01:30", "0.33", "00:00:30"},
        {6000000000LL, 2000000000LL, 7, 10, "00:00:20", "0.7", "00:00:10"}, // past 32 bits
        {0, 0, 0, 5, "00:00:00", "0", "00:00:05"},
        {100, 0, 0, 5, "00:00:00", "0", "00:00:05"},
        {100, 100, 3, 3, "00:00:00", "1", "00:00:03"},
        {100, 150, 3, 3, "00:00:00", "1", "00:00:03"},
        {-5, 3, 3, 3, "00:00:00", "1", "00:00:03"},
        {100, 50, 9, 0, "00:00:00", "1", "00:00:00"}, // no time elapsed
        {100, 25, 10, 30, "00:00:00", "0.33", "00:00:30", true}, // a stopped reading has nothing left
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.pos);
        StatusProbe p;
        if (c.stopped)
            p.Stop();
        p.at(c.total, c.pos, c.recs, c.secs, clock);
        EXPECT_EQ(p.StatusInfo().TimeLeft, c.left);
        EXPECT_EQ(p.StatusInfo().RecPerSec, c.rate);
        EXPECT_EQ(p.StatusInfo().TimeTaken, c.taken);
    }
}

TEST(DataReader, FieldCountOfADelimitedFile)
{
    struct Case {
        QByteArray bytes;
        bool delimited;
        int expected;
    };
    const Case cases[] = {
        {"a,b,\r\nc,d,\r\ne\r\n", true, 2},
        {"a,b,c\r\n\r\n", true, 3},
        {"\r\n\r\n\r\n", true, 4},
        {"\r\na,b,c\r\n", true, 4}, // a blank first line sets 4 before the wider line
        {"", true, 0},
        {"a,b,c", false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        Harness h;
        h.conn.Delimited = c.delimited;
        h.conn.SourceFile = h.write("g.csv", c.bytes).toUtf8();
        h.reader.SetConnection(h.conn);
        EXPECT_EQ(h.reader.GetFieldCount(), c.expected);
    }
    Harness m;
    m.conn.SourceFile = m.path("missing.csv").toUtf8();
    m.reader.SetConnection(m.conn);
    EXPECT_EQ(m.reader.GetFieldCount(), 0);
    ASSERT_EQ(m.log.size(), 1);
    EXPECT_TRUE(m.log[0].startsWith("Error|Cannot open source file "));
}

TEST(DataReader, TableListText)
{
    struct Case {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"a;b", {"a", "b"}},
        {" a ; b ", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a", ""}},
        {"\"x y\";\"q\"\"t\"", {"x y", "q\"t"}},
        {"", {}},
        // Quotes the list does not need belong to the name.
        {"\"Orders\";orders", {"\"Orders\"", "orders"}},
        {"\"Sales Dept\".q1; s.\"Order Lines\"", {"\"Sales Dept\".q1", "s.\"Order Lines\""}},
        {"[Order Lines] `a b`", {"[Order Lines]", "`a b`"}},
        {"\"\";x", {"", "x"}},
        {"x\"; y", {"x\"", "y"}}, // a quote never closed is a character
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitTableList(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SplitTableList, JoinedListsReadBackUnchanged)
{
    const struct {
        QStringList items;
        const char *text;
    } cases[] = {
        {{"a", "b"}, "a;b"},
        {{"a", "", "b"}, "a;;b"},
        {{"a", ""}, "a;"},
        {{""}, "\"\""},
        {{}, ""},
        {{"x y", "q\"t", "s;t", "[db].[t]"}, R"("x y";"q""t";"s;t";[db].[t])"},
        {{"tab\there"}, "\"tab\there\""},
        {{"\"Orders\"", "db.public.\"Order Lines\""}, R"("""Orders""";"db.public.""Order Lines""")"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(JoinTableList(c.items), QString::fromUtf8(c.text));
        EXPECT_EQ(SplitTableList(JoinTableList(c.items)), c.items) << c.text;
    }
}

TEST(SplitTableList, MaskChoosesTheTablesOwnNameWithCase)
{
    struct Case {
        const char *Table, *Mask;
        bool Matches;
    } cases[] = {
        {"CUST2009", "CUST*", true},
        {"cust2009", "CUST*", false},
        {"XCUST", "CUST*", false},
        {"[db].[t1]", "[db].[t?]", true},
        {"db.public.mx1", "mx*", true},
        {"db.public.mx1", "d*", false}, // the catalog is no part of the name
        {"db.public.mx1", "public.mx?", true},
        {"db.other.mx1", "public.mx?", false},
        {"\"Order Lines\"", "Order*", true},
        {"db.public.\"Order Lines\"", "\"Order*\"", true},
        {"\"a.b\"", "a.*", true},
        {"\"Mx1\"", "mx*", false},
        {"anything", "*", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TableMatchesMask(QString::fromUtf8(c.Table), QString::fromUtf8(c.Mask)), c.Matches)
            << c.Table << " " << c.Mask;
}

namespace {
// A database source whose table list and reads are stand-ins.
struct TableReader : TDataReader {
    QStringList tables;
    QStringList read;
    bool listFails = false;
    void GetTableList(QStringList &List) override
    {
        if (listFails)
            throw EQelError(QStringLiteral("list failed"));
        List = tables;
    }
    void ReadOdbcSource() override { read << QString::fromUtf8(Connection().SourceTable); }
    // Every name is a table but "nope".
    QStringList lookedUp;
    bool FindSourceTables(const QStringList &Names, QList<TSqlTable> &Tables, QString &Err) override
    {
        lookedUp << Names;
        for (const QString &n : Names) {
            if (n == QLatin1String("nope")) {
                Err = QStringLiteral("The table nope does not exist");
                return false;
            }
            Tables << SqlTableAsWritten(n, QStringLiteral("\""), nfAsWritten);
        }
        return true;
    }
};
} // namespace

TEST(DataReader, TablesOfADatabaseSource)
{
    struct Case {
        bool useMask;
        const char *mask, *sourceTables;
        bool listFails;
        QStringList read;
        const char *error;
        const char *sourceTable = "";
    };
    const Case cases[] = {
        {true, "A*", "", false, {"Alpha"}, nullptr},
        {true, "*", "", false, {"Alpha", "alpha", "Beta"}, nullptr},
        {true, "Z*", "", false, {}, "Error|Could not find any tables to read"},
        {true, "A*", "", true, {}, "Error|list failed"},
        {false, "", "t1; t2", false, {"t1", "t2"}, nullptr},
        {false, "", "t1;;t2;", false, {"t1", "t2"}, nullptr},
        {false, "", "", false, {"Orders"}, nullptr, "Orders"},
        {false, "", "t1", false, {"t1"}, nullptr, "Orders"},
        {false, "", "", false, {}, "Error|The configuration names no source table"},
        // No table is read when one of them is missing.
        {false, "", "t1;nope;t2", false, {}, "Error|The table nope does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + c.sourceTables + c.sourceTable);
        TableReader r;
        QStringList log;
        r.onWriteToLog = [&](const QString &s, const QString &m) { log << s + QLatin1Char('|') + m; };
        r.tables = {"Alpha", "alpha", "Beta"};
        r.listFails = c.listFails;
        TReaderConnection conn;
        conn.SourceType = dsODBC;
        conn.SourceIsTable = true;
        conn.OdbcUseMask = c.useMask;
        conn.OdbcMask = c.mask;
        conn.SourceTables = c.sourceTables;
        conn.SourceTable = c.sourceTable;
        r.SetConnection(conn);
        EXPECT_EQ(r.Run(), c.error == nullptr);
        EXPECT_EQ(r.read, c.read);
        if (c.error) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.error))) << log.join('\n').toStdString();
        }
        if (c.useMask && !c.read.isEmpty()) {
            EXPECT_TRUE(log.contains(QStringLiteral("Information|Found: %1 Tables(s) to read").arg(c.read.size())));
        }
        EXPECT_TRUE(log.contains("Information|Processed : 0 Record(s)")); // the run ends as usual
    }
}

TEST(DataReader, DatabaseSourceThatCannotBeReachedFailsTheRun)
{
    SetDefaultOracleDriver(nullptr); // no Oracle client
    for (TDataSourceType t : {dsODBC, dsOracle, dsEntered}) {
        TDataReader r;
        QStringList log;
        r.onWriteToLog = [&](const QString &s, const QString &m) { log << s + QLatin1Char('|') + m; };
        TReaderConnection conn;
        conn.SourceType = t;
        conn.SelectStatement = "select 1";
        r.SetConnection(conn);
        EXPECT_FALSE(r.Run()) << int(t);
        const QStringList errors = log.filter(QStringLiteral("Error|"));
        ASSERT_EQ(errors.size(), 1) << int(t) << log.join('\n').toStdString();
        EXPECT_GT(errors[0].size(), 8) << int(t); // with the reason
    }
}

// A chosen terminator that never occurs in a file holding another one reads
// the whole file as one line: the run says so and which terminator it found.
TEST(DataReader, AWrongLineTerminatorIsNamed)
{
    struct Case {
        const char *chosen;
        QByteArray content;
        const char *found; // nullptr: no warning
    };
    const Case cases[] = {
        {"{LF}", "H\rA,1\rB,2\r", "{CR}"},
        {"{CR}+{LF}", "H\nA,1\nB,2\n", "{LF}"},
        {"{CR}", "H\r\nA,1\r\n", nullptr},       // it occurs: lines end one early, as configured
        {"{LF}", "H\r\nA,1\r\nB,2\r\n", nullptr}, // it occurs
        {"{CR}+{LF}", "A,1", nullptr},             // one line without any terminator
        {"{CR}+{LF}", "H\nA,1\r\n", nullptr},      // it occurs once, at the end
        {"{EOF}", "H\nA,1\n", nullptr},            // the whole file is meant as one line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " " + c.content.toStdString());
        Harness h;
        h.conn.LineTerminator = c.chosen;
        h.conn.HeaderLines = 1;
        const QString file = h.write("in.csv", c.content);
        h.run(file, fields(2));
        // A CR LF pair cut in two is warned of apart (below).
        const QStringList warnings = h.logStarting(QStringLiteral("Warning|The line terminator"));
        if (!c.found) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            EXPECT_TRUE(h.reader.Warnings().filter(QStringLiteral("The line terminator")).isEmpty());
            continue;
        }
        const QString expected = QStringLiteral("The line terminator %1 does not occur in file %2: its lines end with %3")
                                     .arg(QString::fromLatin1(c.chosen), file, QString::fromLatin1(c.found));
        EXPECT_EQ(warnings, QStringList({QStringLiteral("Warning|") + expected}));
        EXPECT_EQ(h.reader.Warnings(), QStringList({expected}));
        EXPECT_TRUE(h.records.empty()); // reading went on as configured: one header line
    }
}

// A quoted value that reaches the end of its line without its closing quote
// took the fields after it: the record says so while it is handed out, its
// values as read. A last value closed at the line's end is a whole value.
TEST(DataReader, AQuoteTheLineNeverClosesMarksItsRecord)
{
    struct Case {
        const char *quote;
        QByteArray lines;
        std::vector<Record> values;
        QStringList errors; // per record, empty when it can be taken as read
    };
    const QString N = kNull;
    auto open = [](const char *Field, const char *Value, const char *Quote = "\"") {
        return QStringLiteral("Source field %1: the quote %3 is not closed before the end of the line: %2")
            .arg(QLatin1String(Field), QString::fromUtf8(Value), QLatin1String(Quote));
    };
    const Case cases[] = {
        {"\"", "1,\"abc\r\n2,x\r\n", {{"1", "abc", N}, {"2", "x", N}}, {open("F2", "\"abc"), ""}},
        {"\"", "1,x\r\n2,\"abc", {{"1", "x", N}, {"2", "abc", N}}, {"", open("F2", "\"abc")}},
        {"\"", "\"abc,2,3\r\n4,5,6\r\n", {{"abc,2,3", N, N}, {"4", "5", "6"}}, {open("F1", "\"abc,2,3"), ""}},
        {"\"", "1,\"a,b,3\r\n", {{"1", "a,b,3", N}}, {open("F2", "\"a,b,3")}},
        {"\"", "1,2,\"\r\n", {{"1", "2", N}}, {open("F3", "\"")}},
        {"''", "''open\r\n", {{"open", N, N}}, {open("F1", "''open", "''")}},
        // Closed: at the line's end, as the last value, or never opened.
        {"\"", "1,2,\"abc\"\r\n", {{"1", "2", "abc"}}, {""}},
        {"\"", "1,\"a,\"b\"\r\n", {{"1", "a,\"b", N}}, {""}},
        {"\"", "1,2,\"\"\r\n", {{"1", "2", N}}, {""}},
        {"\"", "1,x\"y,3\r\n", {{"1", "x\"y", "3"}}, {""}},
        {"", "1,\"abc\r\n", {{"1", "\"abc", N}}, {""}},
        {"\"", "1,2,3,\"x\r\n", {{"1", "2", "3"}}, {""}}, // in a value past the source fields
        // The value as a log line names one: escaped, and cut after 200 characters.
        {"\"", "1,\"a\tb\x01,c\r\n", {{"1", "a\tb\x01,c", N}}, {open("F2", "\"a\\tb\\x01,c")}},
        {"\"", "1,\"" + QByteArray(300, 'x') + "\r\n", {{"1", QString(300, QLatin1Char('x')), N}},
         {open("F2", ("\"" + QByteArray(199, 'x') + "\u2026[301 characters]").constData())}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        Harness h;
        h.conn.Quote = c.quote;
        QStringList errors;
        h.onRecord = [&](const TTrValues &) { errors << h.reader.RecordError(); };
        h.run(h.write("q.csv", c.lines), fields(3));
        EXPECT_EQ(h.records, c.values);
        EXPECT_EQ(errors.join(QLatin1Char('\n')).toStdString(), c.errors.join(QLatin1Char('\n')).toStdString());
    }
}

// Records that the settings read other than the file may mean: a lone CR or
// LF inside a record whose terminator is a pair, values past the last
// source field (a quoted value cut at a doubled quote said with them), and
// the half of a CR LF pair that a single terminator leaves in the record.
// Each is read as configured, and each kind is warned of once per file with
// how many records and the first one.
TEST(DataReader, RecordsReadOtherThanTheFileMayMeanAreWarnedOf)
{
    struct Case {
        const char *terminator;
        int header, fields;
        QByteArray content;
        size_t records;
        std::vector<std::pair<int, int>> lone, extra; // {count, first}, none when empty
        bool oneLine = false; // the terminator never occurs: that alone is warned of
        std::vector<std::pair<int, int>> cut = {}, half = {};
    };
    const Case cases[] = {
        {"{CR}+{LF}", 0, 3, "1,a,b\r\n2,c,d\n3,e,f\r4,g,h\r\n5,i,j\r\n", 3, {{1, 2}}, {{1, 2}}},
        {"{CR}+{LF}", 0, 2, "1,a\r\n2\r,b\r\n3,c\n\r\n4,d\r", 4, {{3, 2}}, {}}, // a CR at the very end is lone too
        {"{LF}+{CR}", 0, 2, "1,a\n\r2,b\r\n\r3,c\n\r", 3, {{1, 2}}, {}},
        {"{CR}+{LF}", 1, 2, "h\r,x,y,z\r\n1,a\r\n", 1, {}, {}}, // header lines are no records
        {"{CR}+{LF}", 0, 2, "1,a,\r\n2,b,,\r\n", 2, {}, {}},      // trailing delimiters hold no value
        {"{CR}+{LF}", 0, 2, "1,a,x\r\n2,b\r\n3,c,y,z\r\n", 3, {}, {{2, 1}}},
        {"{CR}+{LF}", 0, 2, "1,a\n2,b\n", 1, {}, {}, true},
        // "" before the delimiter ends a quoted value: the rest of it became values
        {"{LF}", 0, 2, "1,\"He said \"\"yes\"\", then left\"\n2,\"a\"\"\"\n3,\"b\"\"\",x\n", 3, {}, {{2, 1}}, false, {{2, 1}}},
        {"{LF}", 0, 2, "1,\"a\",b\n", 1, {}, {{1, 1}}, false, {}},
        // CR LF lines read with {LF} keep their CR, with {CR} the next LF
        {"{LF}", 0, 2, "1,a\r\n2,b\n3,c\r\n", 3, {}, {}, false, {}, {{2, 1}}},
        {"{LF}", 1, 2, "h\r\n1,a\r\n", 1, {}, {}, false, {}, {{1, 1}}}, // header lines are no records
        {"{CR}", 0, 2, "1,a\r\n2,b\r\n", 3, {}, {}, false, {}, {{2, 2}}},
        {"{LF}", 0, 2, "1,a\n2,b\n", 2, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        Harness h;
        h.conn.LineTerminator = c.terminator;
        h.conn.HeaderLines = c.header;
        h.conn.Quote = "\"";
        const QString file = h.write("m.csv", c.content);
        h.run(file, fields(c.fields));
        EXPECT_EQ(h.records.size(), c.records);
        QStringList expected;
        for (auto [count, first] : c.lone)
            expected << QStringLiteral("%1 record(s) of file %2 hold a lone CR or LF, the first at record %3: the line "
                                       "terminator %4 ends a record only where both stand together, so they stay in "
                                       "the values")
                            .arg(count)
                            .arg(file)
                            .arg(first)
                            .arg(QLatin1String(c.terminator));
        for (auto [count, first] : c.extra)
            expected << QStringLiteral("%1 record(s) of file %2 hold more values than the %3 source field(s), the "
                                       "first at record %4: the values after the last source field are not read")
                                .arg(count)
                                .arg(file)
                                .arg(c.fields)
                                .arg(first) +
                            (c.cut.empty() ? QString()
                                           : QStringLiteral(". In %1 of them, the first at record %2, a quoted value "
                                                            "ends at a doubled quote followed by the delimiter "
                                                            "(\"\",): such a value is cut there, and the rest of it "
                                                            "becomes values of its own")
                                                 .arg(c.cut[0].first)
                                                 .arg(c.cut[0].second));
        for (auto [count, first] : c.half) {
            const bool lf = QLatin1String(c.terminator) == QLatin1String("{LF}");
            expected << QStringLiteral("%1 record(s) of file %2 %3, the first at record %4: the line terminator %5 "
                                       "ends a record at the %6 of a CR LF pair, so the %7 stays in the record; for a "
                                       "file whose lines end with CR LF, use LineTerminator={CR}+{LF}")
                            .arg(count)
                            .arg(file)
                            .arg(lf ? "end with a CR" : "begin with an LF")
                            .arg(first)
                            .arg(QLatin1String(c.terminator))
                            .arg(lf ? "LF" : "CR", lf ? "CR" : "LF");
        }
        if (c.oneLine)
            expected << QStringLiteral("The line terminator {CR}+{LF} does not occur in file ") + file +
                            QStringLiteral(": its lines end with {LF}");
        EXPECT_EQ(h.reader.Warnings().join('\n').toStdString(), expected.join('\n').toStdString());
        QStringList logged;
        for (const QString &w : expected)
            logged << QStringLiteral("Warning|") + w;
        EXPECT_EQ(h.logStarting(QStringLiteral("Warning|")), logged);
    }
}

// A file cut short while it is read (here from the progress report after
// record 600) ends the run at its new end: the records before it are handed
// out as they were, none is made up past it, and the run fails naming the
// file and both sizes.
TEST(DataReader, AFileCutShortWhileReadEndsTheRun)
{
    QByteArray bytes;
    for (int i = 1; i <= 10000; ++i)
        bytes += QByteArray::number(100000 + i) + ",abcdefghijklm\r\n"; // 22 bytes a line, past one read buffer
    struct Case {
        qint64 cutAt;
        size_t records;
    };
    const Case cases[] = {
        {22 * 5000, 5000},     // at a line's end
        {22 * 5000 - 9, 4999}, // inside a line: its start is no record
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cutAt);
        Harness h;
        const QString file = h.write("big.csv", bytes);
        h.reader.onProgress = [&](TStatusInfo &, bool &) {
            if (h.records.size() == 600)
                QFile::resize(file, c.cutAt);
        };
        try {
            h.run(file, fields(2));
            FAIL() << "no error";
        } catch (const EQelError &e) {
            EXPECT_EQ(e.Message, QStringLiteral("Reading stopped at record %1: The file \"%2\" became shorter while "
                                                "it was read: it held %3 bytes when it was opened, %4 now")
                                     .arg(c.records + 1)
                                     .arg(file)
                                     .arg(bytes.size())
                                     .arg(c.cutAt));
        }
        ASSERT_EQ(h.records.size(), c.records);
        EXPECT_EQ(h.records.back(), (Record{QString::number(100000 + c.records), "abcdefghijklm"}));
    }
}

// Numbers from a configuration may be anything an int holds: header and
// footer lines and fixed-width positions at both ends of the range read
// without overflow.
TEST(DataReader, ConfigurationNumbersAsLargeAsAnIntHolds)
{
    struct Case {
        int header, footer;
        bool delimited;
        TFieldMaps fields;
        std::vector<Record> expected;
    };
    const QString N = kNull;
    const Case cases[] = {
        {INT_MAX, 0, true, fields(1), {}},
        {0, INT_MAX, true, fields(1), {}},
        {INT_MIN, INT_MIN, true, fields(1), {{"abcdef"}, {"gh"}}},
        {0, 0, false, fixedFields({{INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}, {3, INT_MIN}, {5, 6}}),
         {{"abcdef", N, N, "ef"}, {"gh", N, N, N}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.header << " " << c.footer);
        Harness h;
        h.conn.HeaderLines = c.header;
        h.conn.FooterLines = c.footer;
        h.conn.Delimited = c.delimited;
        h.run(h.write("n.txt", "abcdef\r\ngh\r\n"), c.fields);
        EXPECT_EQ(h.records, c.expected);
    }
}
