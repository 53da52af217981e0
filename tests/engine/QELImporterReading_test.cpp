// What a run makes of a configuration and a file as they are written:
// blank numbers and dates under each If Null rule, in fixed-width and
// delimited files; a zone after what a Format reads; keys the reader does
// not know and blank lines inside field blocks; numbers and dates in the
// locale of their own category.

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QString Q(const char *S) { return QString::fromUtf8(S); }

struct TOutcome {
    bool Ok = false;
    QString Msg;
    int64_t Inserted = 0, Rejected = 0;
    QStringList Warnings;
    QStringList Log; // "Status|Message"
};

class EngineReading : public TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;

    // ReadTheLog: the log's dates are those of the fixed invariant settings.
    TOutcome Run(const QStringList &Script, const QByteArray &File, bool ReadTheLog = true)
    {
        WriteFile(Dir.filePath(QStringLiteral("in.txt")), File);
        auto e = OdbcTextEngine(Dir, cs);
        QFile::remove(Dir.filePath(QStringLiteral("run.log")));
        e->Script = Script;
        e->LoadScript(e->Script);
        TOutcome o;
        o.Ok = e->RunImport(o.Msg);
        o.Inserted = e->Inserted;
        o.Rejected = e->Rejected;
        o.Warnings = e->Warnings();
        if (ReadTheLog)
            o.Log = ReadLog(Dir.filePath(QStringLiteral("run.log")));
        return o;
    }
    QStringList Rows(const QString &Sql)
    {
        QStringList out;
        for (const QStringList &row : rows(Sql))
            out << row.join(QLatin1Char('|'));
        return out;
    }
};

} // namespace

// A value of blanks only is empty in a number, date or time column (and in
// a field read by a Format), fixed-width or delimited: Ignore writes NULL,
// Reject rejects the record, Set To Default writes the default. A text
// column keeps its blanks.
TEST_P(EngineReading, BlankNumbersAndDatesFollowIfNull)
{
    exec({QStringLiteral("create table blanks (id integer, n integer, f double precision, d date, ts timestamp, "
                         "tf timestamp, t varchar(10), tm time)")});
    struct Column {
        const char *Name;
        int Width;
        const char *Value, *Default, *Format;
    };
    const Column columns[] = {
        {"id", 3, nullptr, nullptr, ""},
        {"n", 5, "5", "7", ""},
        {"f", 8, "2.25", "1.5", ""},
        {"d", 10, "2024-03-01", "2000-01-01", ""},
        {"ts", 19, "2024-03-01 12:34:56", "2000-01-01 00:00:00", ""},
        {"tf", 10, "01/03/2024", "01/01/2000", "DD/MM/YYYY"},
        {"t", 5, "abcde", nullptr, ""},
        {"tm", 8, "12:34:56", "12:00:00", ""},
    };
    // Line 1: blanks but for the id; line 2: a value in every column.
    QByteArray fixed, delimited;
    for (int line = 1; line <= 2; ++line) {
        QStringList values;
        for (const Column &c : columns) {
            const QString v = c.Value ? (line == 1 ? QString(c.Width, QLatin1Char(' ')) : Q(c.Value))
                                      : QString::number(line);
            values << v;
            fixed += v.leftJustified(c.Width).toUtf8();
        }
        delimited += values.join(QLatin1Char('\t')).toUtf8() + '\n';
        fixed += '\n';
    }
    const QString select = QStringLiteral("select id, n, f, d, ts, tf, ") +
                           (isMariaDb() ? QStringLiteral("concat('[', t, ']')") : QStringLiteral("'[' || t || ']'")) +
                           QStringLiteral(", tm from blanks order by id");
    const QString second = QStringLiteral("2|5|2.25|01/03/2024|01/03/2024 12:34:56|01/03/2024|[abcde]|12:34:56");

    for (const bool isFixed : {false, true}) {
        for (const char *rule : {"Ignore", "Reject", "Set To Default"}) {
            SCOPED_TRACE(std::string(isFixed ? "fixed-width, " : "delimited, ") + rule);
            exec({QStringLiteral("delete from blanks")});
            ScriptSpec s;
            s.SourceFile = Dir.filePath(QStringLiteral("in.txt"));
            s.Delimiter = QStringLiteral("TAB");
            s.Table = QStringLiteral("blanks");
            for (const Column &c : columns) {
                s.SourceFields << Q(c.Name).toUpper();
                FieldBlock b(Q(c.Name), QStringLiteral("Mapped To"), Q(c.Name).toUpper());
                b.Format = Q(c.Format);
                if (c.Default) {
                    b.IfNull = Q(rule);
                    b.Default = Q(c.Default);
                }
                s.Blocks.push_back(b);
            }
            QStringList script = BuildScript(s);
            if (isFixed) {
                script.replaceInStrings(QStringLiteral("Delimited=True"), QStringLiteral("Delimited=False"));
                int start = 1;
                for (const Column &c : columns) {
                    const QString name = Q(c.Name).toUpper();
                    script.replaceInStrings(QStringLiteral(":%1=[1,1]").arg(name),
                                            QStringLiteral(":%1=[%2,%3]").arg(name).arg(start).arg(start + c.Width - 1));
                    start += c.Width;
                }
            }
            const TOutcome o = Run(script, isFixed ? fixed : delimited);
            const QStringList errors = o.Log.filter(QRegularExpression(QStringLiteral("^Error\\|")));
            const QString r = Q(rule);
            if (r == QLatin1String("Reject")) {
                EXPECT_EQ(o.Inserted, 1);
                EXPECT_EQ(o.Rejected, 1);
                EXPECT_EQ(errors, QStringList{QStringLiteral("Error|Record/Line:1 Record Rejected: Field n can't contain null "
                                                             "(value as read: '     ')")});
                EXPECT_EQ(Rows(select), QStringList{second});
            } else {
                EXPECT_TRUE(o.Ok) << o.Msg.toStdString();
                EXPECT_EQ(o.Inserted, 2) << errors.join(QLatin1Char('\n')).toStdString();
                const QString first = r == QLatin1String("Ignore")
                                          ? QStringLiteral("1||||||[     ]|")
                                          : QStringLiteral("1|7|1.5|01/01/2000|01/01/2000|01/01/2000|[     ]|12:00:00");
                EXPECT_EQ(Rows(select), QStringList({first, second}));
            }
        }
    }
}

// A zone written after the date and time a Format reads places the value
// as it does without a Format: the instant, whatever the session's zone.
TEST_P(EngineReading, AZoneAfterTheFormatIsTheInstant)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no time stamp with a time zone";
    exec({QStringLiteral("create table stamps (id integer, tz timestamptz)")});
    ScriptSpec s;
    s.SourceFile = Dir.filePath(QStringLiteral("in.txt"));
    s.Table = QStringLiteral("stamps");
    s.SourceFields << QStringLiteral("ID") << QStringLiteral("TZ");
    s.Blocks = {FieldBlock(QStringLiteral("id"), QStringLiteral("Mapped To"), QStringLiteral("ID")),
                FieldBlock(QStringLiteral("tz"), QStringLiteral("Mapped To"), QStringLiteral("TZ"))};
    s.Blocks[1].Format = QStringLiteral("YYYY-MM-DD'T'HH:NN:SS");
    // The session's zone is not UTC: a value without a zone is its wall-clock time.
    s.SqlBefore << QStringLiteral("set time zone 'Asia/Kathmandu'");
    const TOutcome o = Run(BuildScript(s), "1,2018-02-07T01:26:13.840Z\n"
                                           "2,2018-02-07T01:26:13+02:00\n"
                                           "3,2018-02-07T01:26:13 -0530\n"
                                           "4,2018-02-07T01:26:13\n");
    EXPECT_TRUE(o.Ok) << o.Msg.toStdString();
    EXPECT_EQ(o.Inserted, 4);
    EXPECT_EQ(Rows(QStringLiteral("select id, (tz at time zone 'UTC')::text from stamps order by id")),
              QStringList({"1|2018-02-07 01:26:13", "2|2018-02-06 23:26:13", "3|2018-02-07 06:56:13",
                           "4|2018-02-06 19:41:13"}));
}

// A key the reader does not know is a warning naming its line, in the run's
// log and warnings; a blank line inside a field block does not push its
// last key out of it.
TEST_P(EngineReading, UnknownKeysAreSaidAndBlankLinesInBlocksDoNotCount)
{
    exec({QStringLiteral("create table items (code varchar(10), qty integer)")});
    ScriptSpec s;
    s.SourceFile = Dir.filePath(QStringLiteral("in.txt"));
    s.Table = QStringLiteral("items");
    s.SourceFields << QStringLiteral("CODE") << QStringLiteral("QTY");
    s.Blocks = {FieldBlock(QStringLiteral("code"), QStringLiteral("Mapped To"), QStringLiteral("CODE")),
                FieldBlock(QStringLiteral("qty"), QStringLiteral("Mapped To"), QStringLiteral("QTY"))};
    s.Blocks[1].IfError = QStringLiteral("Set To Null");
    QStringList script = BuildScript(s);
    const qsizetype header = script.indexOf(QStringLiteral("HeaderLines=0"));
    ASSERT_GE(header, 0);
    script[header] = QStringLiteral("HeaderLine=1");
    // Blank lines inside qty's block, before its IfError line.
    const qsizetype block = script.indexOf(QStringLiteral("Field=qty"));
    ASSERT_GE(block, 0);
    script.insert(block + 2, QString());
    script.insert(block + 4, QStringLiteral("   "));
    const QString warning = QStringLiteral("Configuration script line %1: unknown key HeaderLine, ignored").arg(header + 1);

    const TOutcome o = Run(script, "CODE,QTY\nA1,x\nB2,7\n");
    EXPECT_TRUE(o.Ok) << o.Msg.toStdString();
    EXPECT_EQ(o.Warnings, QStringList{warning});
    EXPECT_TRUE(o.Msg.contains(warning)) << o.Msg.toStdString();
    EXPECT_TRUE(o.Log.contains(QStringLiteral("Warning|") + warning)) << o.Log.join(u'\n').toStdString();
    // The header is data, and a quantity that is no number is set to null.
    EXPECT_EQ(o.Inserted, 3);
    EXPECT_EQ(Rows(QStringLiteral("select code, qty from items order by code")),
              QStringList({"A1|", "B2|7", "CODE|"}));
}

// Numbers follow the locale for numbers and dates the locale for dates and
// times, each as LC_ALL, then the category, then LANG say: a decimal comma
// under LC_NUMERIC=de_DE.UTF-8 while LANG names no country. A number written
// in an expression takes a point in every locale.
TEST_P(EngineReading, NumbersAndDatesFollowTheirOwnLocale)
{
    exec({QStringLiteral("create table amounts (id integer, amount double precision, due date, "
                         "twice double precision)")});
    ScriptSpec s;
    s.SourceFile = Dir.filePath(QStringLiteral("in.txt"));
    s.Delimiter = QStringLiteral(";");
    s.Table = QStringLiteral("amounts");
    s.SourceFields << QStringLiteral("ID") << QStringLiteral("AMOUNT") << QStringLiteral("DUE");
    s.Blocks = {FieldBlock(QStringLiteral("id"), QStringLiteral("Mapped To"), QStringLiteral("ID")),
                FieldBlock(QStringLiteral("amount"), QStringLiteral("Mapped To"), QStringLiteral("AMOUNT")),
                FieldBlock(QStringLiteral("due"), QStringLiteral("Mapped To"), QStringLiteral("DUE")),
                FieldBlock(QStringLiteral("twice"), QStringLiteral("Calculated"), QString(),
                           QStringLiteral("AMOUNT * 2.5"))};
    const QByteArray file = "1;1234,50;2024-03-05\n"
                            "2;1234.50;2024-03-05\n"
                            "3;7;05.03.2024\n"
                            "4;7;03/05/2024\n";
    const QStringList all = {"1|1234.5|05/03/2024|3086.25", "2|1234.5|05/03/2024|3086.25", "3|7|05/03/2024|17.5",
                             "4|7|05/03/2024|17.5"};
    const struct {
        const char *All, *Numeric, *Time, *Lang;
        std::vector<int> Ids; // the records read, the others rejected
    } cases[] = {
        {nullptr, "de_DE.UTF-8", nullptr, "C.UTF-8", {1}},
        {nullptr, nullptr, "de_DE.UTF-8", "C.UTF-8", {2, 3}},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", {2, 4}},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {1, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.All ? c.All : "-") + " " + (c.Numeric ? c.Numeric : "-") + " " +
                     (c.Time ? c.Time : "-") + " " + c.Lang);
        exec({QStringLiteral("delete from amounts")});
        TOutcome o;
        {
            const TLocaleEnvironment env({{"LC_ALL", c.All}, {"LC_NUMERIC", c.Numeric}, {"LC_TIME", c.Time},
                                          {"LANG", c.Lang}});
            const TFormatSettings saved = FormatSettings();
            TFormatSettings fs = TFormatSettings::FromSystemLocale();
            fs.Now = saved.Now;
            SetFormatSettings(fs);
            o = Run(BuildScript(s), file, false);
            SetFormatSettings(saved);
        }
        QStringList expected;
        for (int id : c.Ids)
            expected << all[id - 1];
        EXPECT_EQ(o.Rejected, 4 - int(c.Ids.size()));
        EXPECT_EQ(Rows(QStringLiteral("select id, amount, due, twice from amounts order by id")), expected);
    }
}

VX_INSTANTIATE_DB_TEST_SUITE(EngineReading);
