/*
 * Tests the Oracle client layer against TFakeOracleDriver, which exposes the last logon, an event
 * list and each executed call with its SQL, bound values and commit state. OracleFixture gives
 * each test a fake shared with a TOracleSession that has preset logon fields. Tests call LogOn
 * first, then build a TOracleQuery, TOracleScript or TOracleLoader on that session, and finally
 * inspect fake->Calls and fake->Events. The free functions from OracleSql (placeholder rewriting,
 * type codes, charset widths and date formats) are checked without a session.
 */
#include "OracleFake.h"
#include "OracleSql.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using TCall = TFakeOracleDriver::TCall;

// fake is declared before session because the session is built from it; the test and the session
// hold the same driver object.
struct OracleFixture : testing::Test {
    std::shared_ptr<TFakeOracleDriver> fake = std::make_shared<TFakeOracleDriver>();
    TOracleSession session{fake};
    void SetUp() override
    {
        session.LogonUsername = QStringLiteral("scott");
        // The password is set through SetLogonPassword, and the fake later shows it as
        // LastPassword.
        session.SetLogonPassword(QStringLiteral("tiger"));
        session.LogonDatabase = QStringLiteral("ORCL");
    }
};

// Builds the field description the fake returns: name, type code, size, precision and scale, with
// the last member set to true.
TOracleFieldInfo field(const char *name, int type, int size = 0, int precision = 0, int scale = 0)
{
    return {QString::fromLatin1(name), type, size, precision, scale, true};
}

} // namespace

TEST(OracleSql, PlaceholdersOutsideQuotesAndComments)
{
    // A placeholder's position in this list is the number written to order, and names match
    // without regard to case, so ":tb" matches TB.
    const QStringList names{QStringLiteral("TB"), QStringLiteral("F1")};
    struct Case {
        const char *sql;
        const char *odbc;
        std::vector<int> order;
    };
    // Each :name outside quotes and comments becomes '?', and order gets one entry per '?',
    // repeated for a repeated name ({0, 0}). Text in single quotes, double quotes, backticks, line
    // comments and block comments is kept. "::", ":=" and HH24:MI inside quotes are not
    // placeholders. Unknown names such as :tbx stay as written and add nothing to order. After an
    // unclosed quote or comment, the rest of the text is left unchanged.
    const Case cases[] = {
        {"select * from t where a=:tb and b=:F1", "select * from t where a=? and b=?", {0, 1}},
        {"x=:TB or y=:tb", "x=? or y=?", {0, 0}},
        {"select ':tb', \":tb\" from t where c=:f1", "select ':tb', \":tb\" from t where c=?", {1}},
        {"select 'it''s :tb' from t where a=:tb", "select 'it''s :tb' from t where a=?", {0}},
        // names in a database's own quotes (the client writes them so for MariaDB)
        {"insert into t (`a:F1`, `b``:tb`) values (:f1, :tb)", "insert into t (`a:F1`, `b``:tb`) values (?, ?)",
         {1, 0}},
        {"-- :tb here\nwhere a=:tb /* :f1 */ and b=:f1", "-- :tb here\nwhere a=? /* :f1 */ and b=?", {0, 1}},
        {"select to_char(d,'HH24:MI:SS'), a::text from t where x:=:f1", "select to_char(d,'HH24:MI:SS'), a::text from t where x:=?", {1}},
        {"where a=:tbx and b=:other", "where a=:tbx and b=:other", {}},
        {"select 'open :tb", "select 'open :tb", {}},
        {"/* open :tb", "/* open :tb", {}},
    };
    for (const Case &c : cases) {
        std::vector<int> order;
        EXPECT_EQ(OracleSqlToOdbc(QString::fromUtf8(c.sql), names, order), QString::fromUtf8(c.odbc)) << c.sql;
        EXPECT_EQ(order, c.order) << c.sql;
    }
}

TEST(OracleSql, TypeCodesAndDateFormats)
{
    // Maps ODBC type codes to Oracle type codes. Several ODBC codes share one Oracle code: 12, -9
    // and 92 all give 1, and 4 and -5 both give 3.
    const std::pair<int, int> odbcToOracle[] = {{12, 1}, {-9, 1}, {1, 96}, {2, 2}, {4, 3}, {-5, 3}, {8, 101},
                                                {91, 12}, {93, 187}, {-1, 112}, {-4, 113}, {92, 1}};
    for (const auto &[odbc, oracle] : odbcToOracle)
        EXPECT_EQ(OracleTypeFromOdbc(odbc), oracle) << odbc;
    EXPECT_EQ(OracleTypeName(1), QStringLiteral("VARCHAR2"));
    EXPECT_EQ(OracleTypeName(-112), QStringLiteral("NCLOB"));
    EXPECT_EQ(OracleTypeName(187), QStringLiteral("TIMESTAMP"));
    // A code that has no name gives an empty string.
    EXPECT_EQ(OracleTypeName(7), QString());
    // Bytes per character for each charset name.
    const std::pair<const char *, int> charsets[] = {
        {"AL32UTF8", 4}, {"UTF8", 3}, {"AL16UTF16", 2}, {"ZHS16GBK", 2}, {"WE8MSWIN1252", 1}, {"US7ASCII", 1}};
    for (const auto &[charset, bytes] : charsets)
        EXPECT_EQ(OracleCharsetBytes(QString::fromLatin1(charset)), bytes) << charset;

    // HH24 and hh both become hh, MI becomes nn, MM becomes mm, FF becomes fff, and a quoted
    // literal such as "T" is kept; lower-case input is accepted.
    const std::pair<const char *, const char *> formats[] = {
        {"YYYY-MM-DD HH24:MI:SS", "yyyy-mm-dd hh:nn:ss"},
        {"YYYY-MM-DD HH24:MI:SS.FF", "yyyy-mm-dd hh:nn:ss.fff"},
        {"dd/mm/yy hh:mi", "dd/mm/yy hh:nn"},
        {"YYYY\"T\"MM", "yyyy\"T\"mm"},
    };
    for (const auto &[oracle, pattern] : formats) {
        QString p;
        ASSERT_TRUE(OracleDateFormatToPattern(QString::fromUtf8(oracle), p)) << oracle;
        EXPECT_EQ(p, QString::fromUtf8(pattern));
    }
    QString p;
    // A format that uses MON or RR has no pattern, so the call returns false.
    EXPECT_FALSE(OracleDateFormatToPattern(QStringLiteral("DD-MON-RR"), p));
}

TEST_F(OracleFixture, SessionLogsOnOnceAndRollsBackOnLogOff)
{
    int hooks = 0;
    // The hook runs before logon, and the user name it sets is the one the fake receives (LastUser
    // hr).
    session.BeforeLogOn = [&](TOracleSession &s) {
        ++hooks;
        s.LogonUsername = QStringLiteral("hr");
    };
    EXPECT_FALSE(session.Connected());
    // Commit before any logon throws.
    EXPECT_THROW(session.Commit(), EOracleError);
    session.LogOn();
    // The second LogOn on a connected session does nothing: the hook count stays at 1.
    session.LogOn();
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(fake->LastUser, QStringLiteral("hr"));
    EXPECT_EQ(fake->LastPassword, QStringLiteral("tiger"));
    EXPECT_EQ(fake->LastDatabase, QStringLiteral("ORCL"));

    TOracleQuery q(&session);
    q.SQL << QStringLiteral("insert into t values (1)");
    // The first insert is committed. The second is still open at LogOff, which rolls it back
    // before logging off, giving the event order checked below.
    q.Execute();
    session.Commit();
    q.Execute();
    session.LogOff();
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(fake->OpenLinks, 0);
    ASSERT_EQ(fake->Calls.size(), 2u);
    EXPECT_EQ(fake->Calls[0].State, TFakeOracleDriver::fsCommitted);
    EXPECT_EQ(fake->Calls[1].State, TFakeOracleDriver::fsRolledBack);
    EXPECT_EQ(fake->Events, QStringList({"LOGON hr@ORCL", "COMMIT", "ROLLBACK", "LOGOFF"}));

    // a query whose session logged off prepares again on the next logon
    EXPECT_THROW(q.Execute(), EOracleError);
    // After a new logon the same query runs again, adding a third call.
    session.LogOn();
    q.Execute();
    EXPECT_EQ(fake->Calls.size(), 3u);
}

TEST_F(OracleFixture, FailedLogOnRaisesCodeAndMessage)
{
    // The injected error's code and message reach the caller unchanged, and the session stays
    // disconnected.
    fake->LogOnError = EOracleError(1017, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    try {
        session.LogOn();
        FAIL() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode, 1017);
        EXPECT_TRUE(e.Message.startsWith(QLatin1String("ORA-01017")));
    }
    EXPECT_FALSE(session.Connected());
}

TEST_F(OracleFixture, VariablesAreBoundAsDeclared)
{
    session.LogOn();
    TOracleQuery q(&session);
    q.SQL << QStringLiteral("update t set a=:f1, b=:F2, c=:f3, d=:f4 where e=:f5 and f=:f6");
    // Names may be declared with or without ':' and in any case; VariableIndex(":f2") gives 1, its
    // declaration position.
    q.DeclareVariable(QStringLiteral(":F1"), otInteger);
    q.DeclareVariable(QStringLiteral("f2"), otFloat);
    q.DeclareVariable(QStringLiteral("F3"), otDate);
    q.DeclareVariable(QStringLiteral("F4"), otString);
    q.DeclareVariable(QStringLiteral("F5"), otString);
    q.DeclareVariable(QStringLiteral("F6"), otInteger);
    EXPECT_EQ(q.VariableIndex(QStringLiteral(":f2")), 1);
    // Values are converted to their declared types at Execute: " 12 " becomes qint64 12 with the
    // blanks trimmed, bytes "2.5" become a double, the date text becomes a QDateTime, UTF-8 bytes
    // are decoded, and empty text and a null QVariant both bind as null. Recorded values are keyed
    // by the upper-case name.
    q.SetVariable(QStringLiteral("f1"), QStringLiteral(" 12 "));
    q.SetVariable(QStringLiteral("F2"), QByteArray("2.5"));
    q.SetVariable(QStringLiteral("F3"), QStringLiteral("2024-02-29 13:14:15"));
    q.SetVariable(QStringLiteral("F4"), QByteArray("Zoë"));
    q.SetVariable(QStringLiteral("F5"), QString());
    q.SetVariable(QStringLiteral("F6"), QVariant());
    // Setting a variable that was never declared throws at once.
    EXPECT_THROW(q.SetVariable(QStringLiteral("F7"), 1), EOracleError);
    q.Execute();
    ASSERT_EQ(fake->Calls.size(), 1u);
    const auto &v = fake->Calls[0].Values;
    EXPECT_EQ(v.at("F1"), QVariant(qint64(12)));
    EXPECT_EQ(v.at("F2"), QVariant(2.5));
    EXPECT_EQ(v.at("F3"), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15))));
    EXPECT_EQ(v.at("F4"), QVariant(QStringLiteral("Zoë")));
    EXPECT_TRUE(v.at("F5").isNull()); // empty text is null, as in Oracle
    EXPECT_TRUE(v.at("F6").isNull());

    // "12a" fails conversion at Execute with code 1722, and the fake records no new call, so
    // conversion happens before the driver runs.
    q.SetVariable(QStringLiteral("F1"), QStringLiteral("12a"));
    try {
        q.Execute();
        FAIL() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode, 1722);
    }
    EXPECT_EQ(fake->Calls.size(), 1u);
}

TEST_F(OracleFixture, DescribeFetchAndFieldAccess)
{
    // Format settings apply process-wide; Invariant makes the output below fixed, and the system
    // locale is set back at the end.
    SetFormatSettings(TFormatSettings::Invariant());
    // The answer is picked by a regular expression on the SQL. The two SQL lines are joined with
    // whitespace that \s+ matches.
    fake->AddAnswer(QStringLiteral("^select \\*\\s+from emp"),
                    {field("ID", 2, 22, 10, 0), field("NAME", 1, 30), field("SAL", 2, 22, 8, 2), field("HIRED", 12, 7)},
                    {{qint64(7), QStringLiteral("Ann"), 1234.5, QDateTime(QDate(2020, 1, 2), QTime(0, 0))},
                     {qint64(8), QVariant(), QVariant(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7))}});
    session.LogOn();
    TOracleQuery q(&session);
    q.SQL << QStringLiteral("select *") << QStringLiteral("from emp");
    // Describe fills in the field information without running anything, and Eof stays true until
    // Execute.
    q.Describe();
    EXPECT_TRUE(fake->Calls.empty()) << "describe runs nothing";
    ASSERT_EQ(q.FieldCount(), 4);
    EXPECT_EQ(q.FieldName(2), QStringLiteral("SAL"));
    EXPECT_EQ(q.FieldType(3), 12);
    EXPECT_EQ(q.FieldPrecision(2), 8);
    EXPECT_EQ(q.FieldScale(2), 2);
    EXPECT_TRUE(q.Eof());

    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsInteger(0), 7);
    EXPECT_EQ(q.FieldAsString(1), QStringLiteral("Ann"));
    // Under the invariant settings 1234.5 prints as "1234.5", a date at midnight prints without a
    // time, and the day comes first: 2020-01-02 gives "02/01/2020".
    EXPECT_EQ(q.FieldAsString(2), QStringLiteral("1234.5"));
    EXPECT_EQ(q.FieldAsString(3), QStringLiteral("02/01/2020"));
    q.Next();
    ASSERT_FALSE(q.Eof());
    // A null field reads as empty text and as 0.
    EXPECT_TRUE(q.FieldIsNull(1));
    EXPECT_EQ(q.FieldAsString(1), QString());
    EXPECT_EQ(q.FieldAsInteger(2), 0);
    EXPECT_EQ(q.FieldAsString(3), QStringLiteral("04/03/2021 05:06:07"));
    // Index 4 is past the four fields and throws.
    EXPECT_THROW(q.FieldAsString(4), EOracleError);
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Once past the last row, fields read as null.
    EXPECT_TRUE(q.FieldIsNull(0));
    SetFormatSettings(TFormatSettings::FromSystemLocale());
}

TEST_F(OracleFixture, ArrayExecutionReportsEachFailingRowAndGoesOn)
{
    // Row index 2, counted from 0, fails with code 1, so value 3 is the one not written.
    fake->InjectError(QStringLiteral("^insert"), 2, 1, QStringLiteral("ORA-00001: unique constraint (S.PK) violated"));
    session.LogOn();
    TOracleQuery q(&session);
    q.SQL << QStringLiteral("insert into t (a, b) values (:F1, :F2)");
    q.DeclareVariable(QStringLiteral("F1"), otInteger);
    q.DeclareVariable(QStringLiteral("F2"), otString);
    // F1 gets one value per row, while the single value of F2 is repeated on every row.
    // ExecuteArray(5) uses only the first five values, so 99 is never written.
    q.SetVariable(0, QVariantList{1, 2, 3, 4, 5, 99});
    q.SetVariable(1, QStringLiteral("same"));
    std::vector<std::pair<int, int>> errors;
    // Setting goOn to true makes execution go on with the next row after a failure.
    q.OnArrayError = [&](TOracleQuery &, int row, const EOracleError &e, bool &goOn) {
        errors.emplace_back(row, e.ErrorCode);
        goOn = true;
    };
    q.ExecuteArray(5);
    EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{2, 1}}));
    ASSERT_EQ(fake->Calls.size(), 4u);
    std::vector<qint64> written;
    for (const TCall &c : fake->Calls) {
        written.push_back(c.Values.at("F1").toLongLong());
        EXPECT_EQ(c.Values.at("F2"), QVariant(QStringLiteral("same")));
    }
    EXPECT_EQ(written, (std::vector<qint64>{1, 2, 4, 5}));

    // without a handler the first failing row ends the execution
    fake->Calls.clear();
    // Row index 1 now fails; only row 0 is recorded before the throw.
    fake->InjectError(QStringLiteral("^insert"), 1, 1400, QStringLiteral("ORA-01400: cannot insert NULL"));
    q.OnArrayError = nullptr;
    EXPECT_THROW(q.ExecuteArray(5), EOracleError);
    EXPECT_EQ(fake->Calls.size(), 1u);

    // more rows than an array holds is refused before anything runs
    fake->Calls.clear();
    // The list holds six values, so 5 rows passed and 7 is refused.
    EXPECT_THROW(q.ExecuteArray(7), EOracleError);
    EXPECT_TRUE(fake->Calls.empty());
    // an array value cannot serve a single execution
    EXPECT_THROW(q.Execute(), EOracleError);
}

TEST(OracleScript, SplitsStatements)
{
    struct Case {
        QStringList lines;
        QStringList statements;
    };
    // A ';' at the end of a line ends a statement and is dropped, blank lines are dropped, and
    // lines are joined with '\n'; a last statement without ';' is kept. A begin block or trigger
    // runs until a line holding only '/', keeping its inner ';' and the closing one. A '/' line
    // with nothing pending, even with blanks around it, adds nothing.
    const Case cases[] = {
        {{"create table t (a int);", "", "insert into t", "  values (1);", "commit"},
         {"create table t (a int)", "insert into t\n  values (1)", "commit"}},
        {{"begin", "  x := 1;", "  y := 2;", "end;", "/", "select 1 from dual", "/", "  /  "},
         {"begin\n  x := 1;\n  y := 2;\nend;", "select 1 from dual"}},
        {{"create or replace trigger tr before insert on t", "begin :new.a := 1; end;", "/"},
         {"create or replace trigger tr before insert on t\nbegin :new.a := 1; end;"}},
        {{"", "   ", "/"}, {}},
    };
    for (const Case &c : cases) {
        TOracleScript s;
        s.Lines = c.lines;
        EXPECT_EQ(s.Statements(), c.statements) << c.lines.join('|').toStdString();
    }
}

TEST_F(OracleFixture, ScriptStopsAtFirstError)
{
    // Statements starting with "bad" fail with code 900.
    fake->InjectError(QStringLiteral("^bad"), -1, 900, QStringLiteral("ORA-00900: invalid SQL statement"));
    session.LogOn();
    TOracleScript s(&session);
    s.Lines = QStringList{"insert into t values (1);", "bad;", "insert into t values (2);"};
    // The script throws at the second statement, so only the first was run, recorded without its
    // ';', and the third never runs.
    EXPECT_THROW(s.Execute(), EOracleError);
    ASSERT_EQ(fake->Calls.size(), 1u);
    EXPECT_EQ(fake->Calls[0].Sql, QStringLiteral("insert into t values (1)"));
}

TEST_F(OracleFixture, LoaderLoadsDatesNullsAndReportsLostRows)
{
    // GetDefaultColumns learns the columns by describing this zero-row select on the table.
    fake->AddAnswer(QStringLiteral("^select \\* from \"MY T\" where 1=0$"),
                    {field("ID", 2, 22, 10, 0), field("AMOUNT", 2, 22, 12, 2), field("NAME", 1, 5), field("WHEN", 12, 7),
                     field("AT", 187, 11)});
    session.LogOn();
    TOracleLoader l(&session);
    l.TableName = QStringLiteral("\"MY T\"");
    l.GetDefaultColumns();
    ASSERT_EQ(l.Columns.size(), 5u);
    // A number with scale 0 becomes an integer column and one with scale 2 a float column; a
    // string column keeps its size of 5, and the type 12 column gets the default date format.
    EXPECT_EQ(l.Columns[0].DataType, TOracleLoader::lkInteger);
    EXPECT_EQ(l.Columns[1].DataType, TOracleLoader::lkFloat);
    EXPECT_EQ(l.Columns[2].DataType, TOracleLoader::lkString);
    EXPECT_EQ(l.Columns[2].DataSize, 5);
    EXPECT_EQ(l.Columns[3].DateFormat, QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    // The quoted lower-case "name" finds column NAME at index 2.
    EXPECT_EQ(l.ColumnIndex(QStringLiteral("\"name\"")), 2);
    l.Columns[4].DateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF");
    // MaxRows is set before Prepare; rows are counted from 0, so row 4 is refused.
    l.MaxRows = 4;
    l.Prepare();
    // Row 0 is complete. Row 1 holds nulls, and its empty date text also counts as null. Row 2's
    // "toolong" is longer than NAME's size of 5. Row 3's date does not match the column format. So
    // rows 0 and 1 load, and the reported error carries the code of the first lost row, which the
    // message calls row 3, counting from 1.
    const QVariant rows[4][5] = {
        {1, 2.5, QByteArray("abc"), QStringLiteral("2024-01-31 23:59:58"), QStringLiteral("2024-01-31 01:02:03.250")},
        {2, QVariant(), QVariant(), QString(), QVariant()},
        {3, 1.0, QStringLiteral("toolong"), QVariant(), QVariant()},
        {4, 1.0, QStringLiteral("ok"), QStringLiteral("31.01.2024"), QVariant()},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            l.SetData(c, r, rows[r][c]);
    EXPECT_THROW(l.SetData(0, 4, 1), EOracleError);
    try {
        l.Load(4);
        FAIL() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode, 12899);
        EXPECT_TRUE(e.Message.startsWith(QLatin1String("2 of 4 rows not loaded; row 3: ORA-12899"))) << e.what();
    }
    // Column names are quoted in the insert, and values are bound as V1 to V5 in column order.
    const auto loaded =
        fake->CallsMatching(QStringLiteral("^insert into \"MY T\" \\(\"ID\", \"AMOUNT\", \"NAME\", \"WHEN\", \"AT\"\\)"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].Values.at("V1"), QVariant(qint64(1)));
    EXPECT_EQ(loaded[0].Values.at("V3"), QVariant(QStringLiteral("abc")));
    EXPECT_EQ(loaded[0].Values.at("V4"), QVariant(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58))));
    // The .FF part gives 250 milliseconds.
    EXPECT_EQ(loaded[0].Values.at("V5"), QVariant(QDateTime(QDate(2024, 1, 31), QTime(1, 2, 3, 250))));
    for (const char *v : {"V2", "V3", "V4", "V5"})
        EXPECT_TRUE(loaded[1].Values.at(v).isNull()) << v;

    // the next load starts from empty cells
    l.SetData(0, 0, 5);
    // Only cell (0, 0) was set again, so V3 of this row is null.
    l.Load(1);
    const auto again = fake->CallsMatching(QStringLiteral("^insert"));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_TRUE(again[2].Values.at("V3").isNull());
    // Finish commits the three inserts and leaves the loader unprepared.
    l.Finish();
    EXPECT_EQ(fake->CallsMatching(QStringLiteral("^insert"), TFakeOracleDriver::fsCommitted).size(), 3u);
    EXPECT_FALSE(l.Prepared());
}
