// Values of the types real schemas use, through the engine into SQLite and
// PostgreSQL: each lands as the database reads its text, or is refused as
// what it is not, never read as another value.

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QString Q(const char *S) { return QString::fromUtf8(S); }

// What a run leaves for its user to see.
struct TOutcome {
    bool Ok = false;
    QString Msg;
    int64_t Inserted = 0, Rejected = 0;
    QStringList Errors; // the log's error lines
};

class EngineValues : public TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;
    QString Table;

    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Table = UniqueName(QStringLiteral("e9_values"));
    }

    // A table of the columns ("name type"), with a field mapped to each.
    ScriptSpec TableScript(const QStringList &Columns)
    {
        exec({QStringLiteral("create table ") + Table + QStringLiteral(" (") + Columns.join(QStringLiteral(", ")) +
              QLatin1Char(')')});
        ScriptSpec s;
        s.SourceFile = Dir.filePath(QStringLiteral("in.txt"));
        s.Delimiter = QStringLiteral("TAB");
        s.Table = Table;
        for (const QString &c : Columns) {
            const QString name = c.section(QLatin1Char(' '), 0, 0);
            s.SourceFields << name.toUpper();
            s.Blocks.push_back({name, QStringLiteral("Mapped To"), name.toUpper()});
        }
        return s;
    }

    // Imports the lines (values separated by tabs) into the emptied table.
    TOutcome Import(const ScriptSpec &S, const QByteArray &Lines, int BatchSize = 0)
    {
        exec({QStringLiteral("delete from ") + Table});
        WriteFile(S.SourceFile, Lines);
        const QString log = Dir.filePath(QStringLiteral("run.log"));
        QFile::remove(log);
        tQELImporter e;
        e.SetLogFileName(log);
        e.LoggingEnabled = true;
        e.ReaderConnection.SourceType = dsText;
        e.SetTargetType(dtODBC);
        TDataTargetRec target;
        target.Server = WideToAnsi(cs);
        e.SetDataTarget(target);
        e.Script = BuildScript(S);
        e.LoadScript(e.Script);
        e.BatchSize = BatchSize;
        TOutcome o;
        o.Ok = e.RunImport(o.Msg);
        o.Inserted = e.Inserted;
        o.Rejected = e.Rejected;
        o.Errors = ReadLog(log).filter(QRegularExpression(QStringLiteral("^Error\\|")));
        return o;
    }

    QStringList Rows(const QString &Select)
    {
        QStringList out;
        for (const QStringList &row : rows(Select))
            out << row.join(QLatin1Char('|'));
        return out;
    }
    // The same as one text, readable when a comparison fails.
    std::string Lines(const QString &Select) { return Rows(Select).join(QLatin1Char('\n')).toStdString(); }
};

// An SQL literal of a text, or NULL for an empty one.
QString Literal(const QString &V)
{
    if (V.isEmpty())
        return QStringLiteral("NULL");
    QString v = V;
    return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The same on PostgreSQL alone, for its own types.
class PostgresValues : public EngineValues {};

} // namespace

// The texts a file holds for PostgreSQL's own types land as the server's
// input of the same texts (what its loader makes of them): nothing is cut
// at a size the driver reports, no fraction of a second is lost, and a time
// stamp with an offset is that instant.
TEST_P(PostgresValues, TypesLandAsTheServerReadsTheirText)
{
    const QStringList columns = {"id int4",      "v varchar",    "j json",       "jb jsonb",
                                 "a int4[]",     "tm time",      "iv interval",  "ts timestamp",
                                 "tz timestamptz", "u uuid",     "b bytea",      "n numeric"};
    const QString json256 = QStringLiteral("[\"") + QString(252, QLatin1Char('x')) + QStringLiteral("\"]");
    const QList<QStringList> values = {
        {"1", QString(300, QLatin1Char('v')), json256, Q("{\"k\": \"v\", \"n\": [1, 2.50]}"), "{1,2,3}", "12:34:56.5",
         "1 year 2 months 3 days 4 hours 5 minutes 6 seconds", "2024-03-01 12:34:56.123456",
         "2024-03-01 12:34:56+05:45", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}", "\\x0102ff", "1e-70"},
        {"2", Q("Zoë \xF0\x9F\x98\x80"), "[]", "{}", "{}", "12:34", "P1Y2M", "2024-03-31T02:30:00.5",
         "2024-03-01 23:59:59.999999-05:30", "6F9619FF8B86D011B42D00C04FC964FF", "\\x00",
         "123456789012345678901234567890.123456789"},
        {"3", "", "null", "[1, {\"a\": null}]", "{{1,2},{3,4}}", "24:00:00", "-1 day +02:03", "2024-02-29 24:00:00",
         "2024-03-01T12:34:56.25Z", "", "", "-0.5"},
    };
    ScriptSpec s = TableScript(columns);
    const QString ref = Table + QStringLiteral("_ref");
    exec({QStringLiteral("create table ") + ref + QStringLiteral(" as select * from ") + Table + " where 1=2"});
    QByteArray lines;
    for (const QStringList &row : values) {
        lines += row.join(QLatin1Char('\t')).toUtf8() + '\n';
        QStringList literals;
        for (const QString &v : row)
            literals << Literal(v);
        exec({QStringLiteral("insert into ") + ref + " values (" + literals.join(", ") + ")"});
    }
    QStringList texts;
    for (const QString &c : columns)
        texts << c.section(QLatin1Char(' '), 0, 0) + QStringLiteral("::text");
    const QString select = QStringLiteral("select ") + texts.join(", ") + " from %1 order by id";
    const QStringList expected = Rows(select.arg(ref));
    ASSERT_EQ(expected.size(), 3);
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "record by record" : "batched");
        const TOutcome o = Import(s, lines, batch);
        EXPECT_TRUE(o.Ok) << o.Msg.toStdString();
        EXPECT_EQ(o.Inserted, 3) << o.Errors.join('\n').toStdString();
        EXPECT_EQ(Rows(select.arg(Table)), expected);
    }
}

// An integer column takes decimal numbers only, and a date without a format
// must be wholly a date: anything else is a conversion error, which the
// field's If Error rule handles, as it does a date its format cannot read.
TEST_P(EngineValues, TextsThatAreNoValueOfTheirColumnFollowIfError)
{
    ScriptSpec s = TableScript({"id integer", "n integer", "ts timestamp", "tf timestamp"});
    s.Blocks[3].Format = QStringLiteral("YYYY-MM-DD HH:NN:SS");
    const QByteArray lines = "1\t12\t2024-03-01 12:00:00\t2024-03-01 12:00:00\n"
                             "2\t$10\t\t\n"
                             "3\t0x10\t\t\n"
                             "4\t\t2024-03-01 25:00:00\t\n"
                             "5\t\t2024-03-01 BC\t\n"
                             "6\t\t2024-03-01 12:00:00 trailing\t\n"
                             "7\t\t\t2024-03-01 25:00:00\n"
                             "8\t\t\t2024-13-01 12:00:00\n";
    const QString select = QStringLiteral("select id, n, ts, tf from ") + Table + " order by id";
    const QString good = QStringLiteral("1|12|01/03/2024 12:00:00|01/03/2024 12:00:00");
    for (int f : {1, 2, 3})
        s.Blocks[f].Default = f == 1 ? QStringLiteral("7") : QStringLiteral("2000-01-01 00:00:00");

    for (const char *rule : {"Reject", "Set To Null", "Set To Default"}) {
        SCOPED_TRACE(rule);
        for (int f : {1, 2, 3})
            s.Blocks[f].IfError = Q(rule);
        const TOutcome o = Import(s, lines);
        const QString r = Q(rule);
        if (r == QLatin1String("Reject")) {
            EXPECT_EQ(o.Inserted, 1);
            EXPECT_EQ(o.Rejected, 7);
            EXPECT_EQ(Rows(select), QStringList{good});
            // Each record's line gives its own value.
            const char *const shown[] = {"$10", "0x10", "2024-03-01 25:00:00", "2024-03-01 BC",
                                         "2024-03-01 12:00:00 trailing", "2024-03-01 25:00:00", "2024-13-01 12:00:00"};
            ASSERT_EQ(o.Errors.size(), 7) << o.Errors.join('\n').toStdString();
            for (int i = 0; i < 7; ++i) {
                EXPECT_TRUE(o.Errors[i].startsWith(QStringLiteral("Error|Record/Line:%1 Record Rejected: ").arg(i + 2)))
                    << o.Errors[i].toStdString();
                EXPECT_TRUE(o.Errors[i].contains(Q(shown[i]))) << o.Errors[i].toStdString();
            }
            EXPECT_TRUE(o.Errors[0].contains(QStringLiteral("Can't convert value $10 to ")))
                << o.Errors[0].toStdString();
        } else {
            const QString n = r == QLatin1String("Set To Null") ? QString() : QStringLiteral("7");
            const QString d = r == QLatin1String("Set To Null") ? QString() : QStringLiteral("01/01/2000");
            EXPECT_EQ(o.Inserted, 8) << o.Errors.join('\n').toStdString();
            EXPECT_EQ(Rows(select), QStringList({good, "2|" + n + "||", "3|" + n + "||", "4||" + d + "|",
                                                 "5||" + d + "|", "6||" + d + "|", "7|||" + d, "8|||" + d}));
        }
    }
}

// Fractions of a second keep their digits, with a format or without; a
// stamp with an offset keeps it where the column is text (SQLite), and is
// refused with the server's words where the column has no place for it
// (MariaDB's datetime).
TEST_P(EngineValues, TimestampsKeepTheirDigits)
{
    const QString type = isMariaDb() ? QStringLiteral("datetime(6)") : QStringLiteral("timestamp");
    ScriptSpec s = TableScript({"id integer", "ts " + type, "tf " + type});
    s.Blocks[2].Format = QStringLiteral("YYYY-MM-DD HH:NN:SS.FFFFFF");
    const QByteArray first = "1\t2024-03-01 12:34:56.123456\t2024-03-01 12:34:56.000123\n",
                     offset = "2\t2024-03-01T12:34:56.5+05:45\t2024-03-01 12:34:56.500000\n";
    const QString text = isPostgres() ? QStringLiteral("ts::text, tf::text")
                         : isMariaDb() ? QStringLiteral("cast(ts as char), cast(tf as char)")
                                       : QStringLiteral("ts || '', tf || ''");
    const QString select = QStringLiteral("select ") + text + " from " + Table + " order by id";
    if (isMariaDb()) {
        TOutcome o = Import(s, first);
        EXPECT_EQ(o.Inserted, 1) << o.Errors.join('\n').toStdString();
        EXPECT_EQ(Rows(select), QStringList{"2024-03-01 12:34:56.123456|2024-03-01 12:34:56.000123"});
        o = Import(s, offset);
        EXPECT_EQ(o.Rejected, 1);
        ASSERT_EQ(o.Errors.size(), 2) << o.Errors.join('\n').toStdString();
        EXPECT_TRUE(o.Errors[0].startsWith(QStringLiteral("Error|Record/Line:1 Record Rejected: Insert failed: 22007 ")))
            << o.Errors[0].toStdString();
        EXPECT_TRUE(o.Errors[0].contains(QStringLiteral("Incorrect datetime value: '2024-03-01 12:34:56.5+05:45'")))
            << o.Errors[0].toStdString();
        EXPECT_TRUE(Rows(select).isEmpty());
        return;
    }
    const TOutcome o = Import(s, first + offset);
    EXPECT_EQ(o.Inserted, 2) << o.Errors.join('\n').toStdString();
    // PostgreSQL's timestamp without a time zone drops the offset, as its own loader does.
    EXPECT_EQ(Rows(select), QStringList({"2024-03-01 12:34:56.123456|2024-03-01 12:34:56.000123",
                                         isPostgres() ? "2024-03-01 12:34:56.5|2024-03-01 12:34:56.5"
                                                      : "2024-03-01 12:34:56.5+05:45|2024-03-01 12:34:56.500"}));
}

// The reason logged for a rejected record is its own, not that of the
// record rejected before it, on the batched and the record-by-record path.
TEST_P(EngineValues, EachRejectedRecordLogsItsOwnReason)
{
    ScriptSpec s = TableScript({"id integer", "f double precision"});
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "record by record" : "batched");
        const TOutcome o = Import(s, "1\t1e-400\n2\tabc\n3\t1.5\n", batch);
        EXPECT_EQ(o.Inserted, 1);
        ASSERT_EQ(o.Errors.size(), 2) << o.Errors.join('\n').toStdString();
        EXPECT_TRUE(o.Errors[0].contains(QStringLiteral("1e-400"))) << o.Errors[0].toStdString();
        EXPECT_TRUE(o.Errors[1].contains(QStringLiteral("abc"))) << o.Errors[1].toStdString();
        EXPECT_FALSE(o.Errors[1].contains(QStringLiteral("1e-400"))) << o.Errors[1].toStdString();
    }
}

// Reading and writing a date makes no use of the local time zone: the same
// file gives the same rows whatever TZ says, also for a wall-clock time that
// a daylight-saving change skips there.
TEST_P(EngineValues, DatesAreWrittenTheSameInEveryTimeZone)
{
    // MariaDB's timestamp is an instant in the session's time zone: its
    // datetime is the wall-clock time the others' timestamp is.
    const QString type = isMariaDb() ? QStringLiteral("datetime(2)") : QStringLiteral("timestamp");
    ScriptSpec s = TableScript({"id integer", "ts " + type, "tf " + type, "d date"});
    s.Blocks[2].Format = QStringLiteral("DD/MM/YYYY HH:NN:SS");
    const QByteArray lines = "1\t2024-03-31 02:30:00\t31/03/2024 02:30:00\t2024-03-31\n"
                             "2\t2024-10-27 02:30:00.25\t27/10/2024 02:30:00\t2024-10-27\n";
    const QString text = isPostgres()  ? QStringLiteral("ts::text, tf::text, d::text")
                         : isMariaDb() ? QStringLiteral("cast(ts as char), cast(tf as char), cast(d as char)")
                                       : QStringLiteral("ts || '', tf || '', d || ''");
    const QString select = QStringLiteral("select id, ") + text + " from " + Table + " order by id";
    const QByteArray saved = qgetenv("TZ");
    QList<QStringList> seen;
    for (const char *zone : {"UTC", "Europe/Berlin"}) {
        qputenv("TZ", zone);
        tzset();
        const TOutcome o = Import(s, lines);
        EXPECT_EQ(o.Inserted, 2) << zone << o.Errors.join('\n').toStdString();
        seen << Rows(select);
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    // The SQLite driver writes milliseconds; MariaDB shows the column's two digits.
    const QString ms = isPostgres() ? QString() : isMariaDb() ? QStringLiteral(".00") : QStringLiteral(".000");
    EXPECT_EQ(seen[0], QStringList({"1|2024-03-31 02:30:00" + ms + "|2024-03-31 02:30:00" + ms + "|2024-03-31",
                                    "2|2024-10-27 02:30:00.25" + QString(isSqlite() ? "0" : "") +
                                        "|2024-10-27 02:30:00" + ms + "|2024-10-27"}));
    EXPECT_EQ(seen[1], seen[0]);
}

// Every value lands whole or its record is refused, never cut: a U+FEFF
// inside a value is a character (only the file's leading mark is a mark),
// a NUL is kept where the server can store it and refused with the field
// and the reason where it cannot (PostgreSQL), and the doubles at the
// range's ends keep every digit.
TEST_P(EngineValues, EveryValueLandsWholeOrIsRefused)
{
    ScriptSpec s = TableScript({"t varchar(20)", "id integer", "f double precision"});
    const QString ref = Table + QStringLiteral("_ref");
    exec({QStringLiteral("create table ") + ref + QStringLiteral(" (t varchar(20), id integer, f double precision)")});
    const QString nul = isPostgres()  ? QString()
                        : isMariaDb() ? QStringLiteral("concat('ab', char(0), 'cd')")
                                      : QStringLiteral("'ab' || char(0) || 'cd'");
    const struct {
        const char *Line; // without its id and double
        QString Text;     // the same as SQL, for the reference row; empty: refused
        const char *Double;
    } cases[] = {
        {"plain", "'plain'", "-0"},
        {"\xEF\xBB\xBFlead", Q("'\xEF\xBB\xBFlead'"), "-1.7976931348623157e308"},
        {"mid\xEF\xBB\xBF" "bom", Q("'mid\xEF\xBB\xBF" "bom'"), "1.7976931348623157e308"},
        {"tail\xEF\xBB\xBF", Q("'tail\xEF\xBB\xBF'"), "4.9406564584124654e-324"},
        {"ab\0cd", nul, "2.2250738585072014e-308"},
    };
    QByteArray lines = "\xEF\xBB\xBF"; // the file's own mark
    for (int i = 0; i < 5; ++i) {
        const auto &c = cases[i];
        lines += QByteArray(c.Line, i == 4 ? 5 : qstrlen(c.Line)) + '\t' + QByteArray::number(i + 1) + '\t' +
                 c.Double + '\n';
        const QString f = isPostgres()  ? QStringLiteral("'%1'::float8").arg(c.Double)
                          : isMariaDb() ? QString::fromLatin1(c.Double) + (std::strchr(c.Double, 'e') ? "" : "e0")
                                        : QString::fromLatin1(c.Double);
        if (!c.Text.isEmpty())
            exec({QStringLiteral("insert into %1 values (%2, %3, %4)").arg(ref, c.Text).arg(i + 1).arg(f)});
    }
    const QString select = isPostgres()  ? QStringLiteral("select id, encode(convert_to(t, 'UTF8'), 'hex'), f::text "
                                                          "from %1 order by id")
                           : isMariaDb() ? QStringLiteral("select id, hex(t), cast(f as char) from %1 order by id")
                                         : QStringLiteral("select id, hex(t), quote(f) from %1 order by id");
    const QStringList expected = Rows(select.arg(ref));
    ASSERT_EQ(expected.size(), isPostgres() ? 4 : 5);
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "record by record" : "batched");
        const TOutcome o = Import(s, lines, batch);
        EXPECT_EQ(Lines(select.arg(Table)), expected.join('\n').toStdString()) << o.Errors.join('\n').toStdString();
        if (isPostgres()) {
            EXPECT_EQ(o.Rejected, 1);
            ASSERT_EQ(o.Errors.size(), 1);
            EXPECT_TRUE(o.Errors[0].contains(QStringLiteral("field t holds a NUL character (code 0) at position 3, "
                                                            "which PostgreSQL cannot store")))
                << o.Errors[0].toStdString();
        } else {
            EXPECT_EQ(o.Rejected, 0) << o.Errors.join('\n').toStdString();
        }
    }
}

// Integer columns take 64-bit integers, and NUMERIC and DECIMAL columns
// every digit of an integer beyond a double's 2^53, on SQLite (whose
// driver calls INTEGER 32-bit and NUMERIC a double) as on PostgreSQL. A
// value beyond 64 bits is refused, not changed.
TEST_P(EngineValues, IntegersAndDecimalsKeepEveryDigit)
{
    // MariaDB's numeric is decimal(10,0) unless given a precision.
    ScriptSpec s = TableScript(isPostgres()  ? QStringList{"id integer", "i bigint", "j bigint", "n numeric",
                                                           "d decimal(30,0)"}
                               : isMariaDb() ? QStringList{"id integer", "i bigint", "j bigint", "n numeric(30,0)",
                                                           "d decimal(30,0)"}
                                             : QStringList{"id integer", "i integer", "j int", "n numeric",
                                                           "d decimal(30,0)"});
    const TOutcome o = Import(s, "1\t9223372036854775807\t-9223372036854775808\t9007199254740993\t"
                                 "-9223372036854775808\n"
                                 "2\t9007199254740993\t-9007199254740993\t-9223372036854775807\t9007199254740993\n"
                                 "3\t9223372036854775808\t\t\t\n");
    EXPECT_EQ(o.Inserted, 2) << o.Errors.join('\n').toStdString();
    ASSERT_EQ(o.Errors.size(), 1);
    EXPECT_TRUE(o.Errors[0].contains(QStringLiteral("Can't convert value 9223372036854775808 to ")))
        << o.Errors[0].toStdString();
    EXPECT_EQ(Lines(QStringLiteral("select id, i, j, n, d from ") + Table + " order by id"),
              "1|9223372036854775807|-9223372036854775808|9007199254740993|-9223372036854775808\n"
              "2|9007199254740993|-9007199254740993|-9223372036854775807|9007199254740993");
}

// money is carried as its exact text, and PostgreSQL's own money texts go
// to the server to read: a number of 18 digits keeps its cents, and a
// value beyond the type's bounds is refused with the number the file holds.
TEST_P(PostgresValues, MoneyIsTheServersText)
{
    ScriptSpec s = TableScript({"id integer", "m money"});
    const char *const texts[] = {"1234567890123456.78", "$12.34", "1,234.56", "(12.34)", "-$92,233,720,368,547,758.08",
                                 "92233720368547758.07", "  7.5 "};
    QByteArray lines;
    QStringList expected;
    for (int i = 0; i < 7; ++i) {
        lines += QByteArray::number(i + 1) + '\t' + texts[i] + '\n';
        expected << QString::number(i + 1) + '|' +
                        rows(QStringLiteral("select '%1'::money::text").arg(texts[i])).value(0).value(0);
    }
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "record by record" : "batched");
        const TOutcome o = Import(s, lines, batch);
        EXPECT_EQ(Lines(QStringLiteral("select id, m::text from ") + Table + " order by id"),
                  expected.join('\n').toStdString())
            << o.Errors.join('\n').toStdString();
    }
    const TOutcome o = Import(s, "8\t92233720368547758.08\n9\tabc\n");
    EXPECT_EQ(o.Rejected, 2);
    ASSERT_GE(o.Errors.size(), 2);
    EXPECT_TRUE(o.Errors[0].contains(QStringLiteral("value \"92233720368547758.08\" is out of range for type money")))
        << o.Errors[0].toStdString();
    EXPECT_TRUE(o.Errors[1].contains(QStringLiteral("Can't convert value abc to MONEY"))) << o.Errors[1].toStdString();
}

// A database table read as a source reaches a table of the same types
// whole: doubles with every digit (-0, NaN and the range's ends too),
// time stamps and times with their fractions and zones, and values no type
// of the engine holds (infinity, years past 9999 and BC, an offset in
// seconds of local mean time) as the database's own text for the target
// server to read; texts keep a U+FEFF.
TEST_P(EngineValues, DatabaseSourceValuesReachTheTargetWhole)
{
    const QString source = Table + QStringLiteral("_src");
    QStringList columns, fill;
    QString text; // the columns as texts that tell every value apart
    if (isPostgres()) {
        columns = {"id int", "f float8", "r real", "n numeric", "m money", "ts timestamp", "tz timestamptz",
                   "tm time", "d date", "t text"};
        fill = {"(1, 1.7976931348623157e308, 3.4028235e38, 'NaN', '$1,234.56', 'infinity', "
                "'0001-01-01 00:00:00+00', '12:34:56.123456', '10000-01-01', 'mid\uFEFFbom')",
                "(2, '-0', '-0', 1e-70, '-92233720368547758.08', '2024-03-01 12:34:56.123456', "
                "'2024-03-01 12:34:56.5+05:45', '24:00:00', '4713-01-01 BC', '\uFEFFlead')",
                "(3, '-Infinity', 'NaN', 12345678901234567890.123456789, 0, '-infinity', 'infinity', "
                "'00:00:00.000001', '0001-01-01', '')",
                "(4, 5e-324, 1.4e-45, null, null, null, null, null, null, null)"};
        text = QStringLiteral("id, f::text, r::text, n::text, m::text, ts::text, tz::text, tm::text, d::text, "
                              "encode(convert_to(t, 'UTF8'), 'hex')");
    } else if (isMariaDb()) {
        columns = {"id int", "f double", "r float", "i bigint", "n decimal(38,18)", "ts datetime(6)", "tm time(6)",
                   "d date", "t text", "b longblob"};
        fill = {"(1, 1.7976931348623157e308, 3.40282e38, 9223372036854775807, 12345678901234567890.123456789012345678, "
                "'2024-03-01 12:34:56.123456', '12:34:56.123456', '9999-12-31', 'mid\uFEFFbom', x'0102ff00')",
                "(2, -1.7976931348623157e308, -1.17549435e-38, -9223372036854775808, -0.000000000000000001, "
                "'1000-01-01 00:00:00', '00:00:00.000001', '1000-01-01', '\uFEFFlead \U00100041', x'')",
                "(3, 2.2250738585072014e-308, 0.1, 0, 0, '2024-02-29 23:59:59.999999', '23:59:59.999999', "
                "'2024-02-29', '', null)",
                "(4, 0.1, null, null, null, null, null, null, null, null)"};
        // Doubles as the server writes them, which is the shortest text that reads back.
        text = QStringLiteral("id, concat(f), concat(r), i, n, ts, tm, d, hex(t), hex(b), b is null");
    } else {
        columns = {"id integer", "f double", "i integer", "n numeric", "ts timestamp", "t text"};
        fill = {"(1, 1.7976931348623157e308, 9223372036854775807, 9007199254740993, "
                "'2024-03-01 12:34:56.123456', 'mid\uFEFFbom')",
                "(2, -1.7976931348623157e308, -9223372036854775808, 1.5, '2024-03-01T12:34:56.5+05:45', '')",
                "(3, 4.9406564584124654e-324, 0, 12345678901234567, 'not a date', '\uFEFFlead')",
                "(4, 0.1, null, null, null, null)"};
        // A time stamp as the instant it names.
        text = QStringLiteral("id, quote(f), typeof(i), i, quote(n), coalesce(strftime('%Y-%m-%d %H:%M:%f', ts), ts), "
                              "hex(t)");
    }
    exec({"create table " + source + " (" + columns.join(", ") + ")",
          "insert into " + source + " values " + fill.join(", ")});
    ScriptSpec s = TableScript(columns);
    // A zone whose offsets before 1900 are local mean time, in seconds.
    const QString from = isPostgres() ? QString(cs).replace(QStringLiteral("search_path to ") + schema,
                                                            QStringLiteral("search_path to ") + schema +
                                                                QStringLiteral("; set timezone to 'Europe/Amsterdam'"))
                                      : cs;
    for (int batch : {0, 1}) {
        SCOPED_TRACE(batch ? "record by record" : "batched");
        exec({QStringLiteral("delete from ") + Table});
        const auto e = OdbcSourceEngine(Dir, cs, s, from, source);
        e->BatchSize = batch;
        QString msg;
        EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(e->Inserted, 4) << ReadLog(e->LogFileName).join('\n').toStdString();
        const QString select = QStringLiteral("select ") + text + QStringLiteral(" from %1 order by id");
        EXPECT_EQ(Lines(select.arg(Table)), Lines(select.arg(source)));
    }
}

VX_INSTANTIATE_DB_TEST_SUITE(EngineValues);
INSTANTIATE_TEST_SUITE_P(Db, PostgresValues, testing::Values("postgres"), vxtest::DbParamName);
