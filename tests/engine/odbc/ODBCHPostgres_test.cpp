// The ODBC layer against the PostgreSQL server the test script starts.

#include "ODBCHUn.h"
#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Runs the ODBC layer against a PostgreSQL server, skipping each test when no connection string is
// set. SetUp creates a fresh schema for the test and TearDown drops it with cascade. FieldsOf
// turns GetOdbcTableFields' column descriptions into writer field definitions, and Insert binds
// those as parameters of a prepared insert; QueryRows then reads the values back as text. Other
// tests open queries directly, fetch row by row or in 200-row blocks, and check how each server
// type is described and rendered, including values longer than the sizes the driver reports.
QString Q(const char *S) { return QString::fromUtf8(S); }

// Each test works in a schema of its own, dropped afterwards.
class Postgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves Schema empty, which TearDown checks before dropping anything.
        Cs = PostgresConnectionString();
        if (Cs.isEmpty())
            GTEST_SKIP() << "PostgreSQL test server not started (VX_PG_ODBC unset; scripts/test starts it)";
        // A unique name keeps this schema apart from any left by another run.
        Schema = UniqueName(QStringLiteral("vx_odbc"));
        Exec({QStringLiteral("create schema ") + Schema});
    }
    void TearDown() override
    {
        if (!Schema.isEmpty())
            Exec({QStringLiteral("drop schema ") + Schema + QStringLiteral(" cascade")});
    }
    // Uses the fixture's connection unless another connection string is given; a failed ASSERT
    // ends only this helper.
    void Exec(const QStringList &Sql, const QString &ConnectionString = {})
    {
        QString msg;
        ASSERT_TRUE(ExecSql(ConnectionString.isEmpty() ? Cs : ConnectionString, Sql, msg)) << msg.toStdString();
    }
    // Qualifies a name with the test's schema: T("num") gives the schema name, a dot and num.
    QString T(const char *Name) const { return Schema + QLatin1Char('.') + Q(Name); }

    TInvariantSettings Settings;
    QString Cs, Schema;
};

// Field definitions for every column of a table, as a writer makes them.
TQELFieldDefs FieldsOf(const QString &Cs, const QString &Table)
{
    // If the description fails, the test is marked failed but the function goes on; an empty descs
    // gives no fields, and the callers' size checks stop there.
    TODBCFieldDescs descs;
    QString msg;
    EXPECT_TRUE(GetOdbcTableFields(Cs, {}, {}, {}, Table, descs, msg)) << msg.toStdString();
    TQELFieldDefs fields(descs.size());
    for (size_t i = 0; i < descs.size(); ++i) {
        fields[i].Name = descs[i].Name;
        fields[i].Length = descs[i].ColumnSize;
        fields[i].BindType = descs[i].BindType;
        fields[i].Precision = descs[i].Precision;
        fields[i].BufferLength = descs[i].BufferLength;
        // Every field is marked fkChar whatever the column's type; the other members are copied in
        // column order.
        fields[i].FieldKind = fkChar;
    }
    return fields;
}

// Fields is taken by non-const reference because AnsiValue is filled here and BindOdbcParameter
// may set ErrorMessage.
void Insert(const QString &Cs, const QString &Table, TQELFieldDefs &Fields)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    QString msg;
    ASSERT_TRUE(OdbcConnect(env, dbc, Cs, {}, {}, msg)) << msg.toStdString();
    QString marks;
    for (size_t i = 0; i < Fields.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    ASSERT_TRUE(PrepareOdbcStatement(env, dbc, stmt, QStringLiteral("insert into %1 values (%2)").arg(Table, marks), msg))
        << msg.toStdString();
    for (size_t i = 0; i < Fields.size(); ++i) {
        // AnsiValue is filled before BindOdbcParameter is called; ODBC parameters are one-based,
        // hence i + 1.
        Fields[i].AnsiValue = WideToAnsi(Fields[i].Value);
        ASSERT_TRUE(BindOdbcParameter(stmt, Fields[i], SQLUSMALLINT(i + 1))) << Fields[i].ErrorMessage.toStdString();
    }
    // Executes once through the Odbc function table, and prints the statement's diagnostics on
    // failure.
    const SQLRETURN rc = Odbc.SQLExecute(stmt);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << OdbcErrorText(stmt).toStdString();
}
} // namespace

TEST_F(Postgres, SameTableNameInTwoSchemas)
{
    const QString other = UniqueName(QStringLiteral("vx_other"));
    // Both schemas hold a table named t with different columns, so only the qualifier can pick the
    // right one.
    Exec({QStringLiteral("create schema ") + other, QStringLiteral("create table %1.t (a integer, b text)").arg(Schema),
          QStringLiteral("create table %1.t (x varchar(5), y integer, z integer)").arg(other)});
    for (const auto &c : {std::make_pair(Schema, QStringList{Q("a"), Q("b")}),
                          std::make_pair(other, QStringList{Q("x"), Q("y"), Q("z")})}) {
        TODBCFieldDescs descs;
        QString msg;
        ASSERT_TRUE(GetOdbcTableFields(Cs, {}, {}, {}, c.first + Q(".t"), descs, msg)) << msg.toStdString();
        QStringList names;
        for (const auto &d : descs)
            names << d.Name;
        EXPECT_EQ(names, c.second);
    }
    TODBCFieldDescs descs;
    QString msg;
    // x, declared varchar(5), reports ColumnSize 5, and y binds as SQL_INTEGER.
    ASSERT_TRUE(GetOdbcTableFields(Cs, {}, {}, {}, other + Q(".t"), descs, msg));
    EXPECT_EQ(descs[0].ColumnSize, 5);
    EXPECT_EQ(descs[1].BindType, SQL_INTEGER);
    // TearDown drops only Schema, so the second schema is dropped here; a failed ASSERT above
    // skips this line and leaves it behind.
    Exec({QStringLiteral("drop schema ") + other + QStringLiteral(" cascade")});
}

TEST_F(Postgres, NumbersKeepEveryDigit)
{
    // n has 20 integer and 10 fraction digits, b holds the largest 64-bit value and d has 38
    // digits. Every digit must survive the text binding and the read back.
    Exec({QStringLiteral("create table %1 (n numeric(30,10), b bigint, d decimal(38,0))").arg(T("num"))});
    TQELFieldDefs f = FieldsOf(Cs, T("num"));
    ASSERT_EQ(f.size(), 3u);
    f[0].Value = Q("12345678901234567890.0123456789");
    f[1].Value = Q("9223372036854775807");
    f[2].Value = Q("-12345678901234567890123456789012345678");
    Insert(Cs, T("num"), f);
    const auto rows = QueryRows(Cs, QStringLiteral("select n, b, d from %1").arg(T("num")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], QStringList({f[0].Value, f[1].Value, f[2].Value}));
}

TEST_F(Postgres, TimeUuidBooleanAndTimestampFractions)
{
    Exec({QStringLiteral("create table %1 (tm time, u uuid, flag boolean, ts timestamp)").arg(T("kinds"))});
    // Ms is the timestamp's milliseconds, and Fraction is the three digits to_char's MS prints for
    // it, so 5 ms reads back as .005.
    const struct {
        const char *Time, *Uuid, *Flag;
        uint32_t Ms;
        const char *Fraction;
    } cases[] = {{"13:45:10", "6f9619ff-8b86-d011-b42d-00c04fc964ff", "1", 250, "250"},
                 {"00:00:01", "00000000-0000-0000-0000-000000000001", "0", 5, "005"},
                 {"23:59:59", "ffffffff-ffff-ffff-ffff-ffffffffffff", "1", 0, "000"}};
    for (const auto &c : cases) {
        TQELFieldDefs f = FieldsOf(Cs, T("kinds"));
        ASSERT_EQ(f.size(), 4u);
        f[0].Value = Q(c.Time);
        f[1].Value = Q(c.Uuid);
        f[2].Value = Q(c.Flag);
        f[3].Value = Q("x");
        // The timestamp column is expected to carry TimeStamp's value; the expected text below is
        // built from these Stamp arguments, not from Value.
        f[3].TimeStamp = Stamp(2009, 5, 27, 13, 45, 10, c.Ms);
        Insert(Cs, T("kinds"), f);
        // Selecting by uuid finds this case's row among those left by earlier cases; flag::int
        // prints the boolean as 0 or 1.
        const auto rows = QueryRows(Cs, QStringLiteral("select tm, u, flag::int, to_char(ts, 'YYYY-MM-DD HH24:MI:SS.MS') "
                                                       "from %1 where u = '%2'")
                                            .arg(T("kinds"), Q(c.Uuid)));
        ASSERT_EQ(rows.size(), 1);
        // The uuid is expected upper-cased.
        EXPECT_EQ(rows[0], QStringList({Q(c.Time), Q(c.Uuid).toUpper(), Q(c.Flag), Q("2009-05-27 13:45:10.") + Q(c.Fraction)}));
    }
}

// A query the server answers with a notice has run: the notice comes back
// as a warning, as a writer's statement would log it.
TEST_F(Postgres, AQueryWithAWarningSucceedsWithIt)
{
    // The function raises a warning and still returns 7.
    Exec({QStringLiteral("create function %1() returns int language plpgsql as "
                         "$$ begin raise warning 'mind the gap'; return 7; end $$").arg(T("noisy"))});
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    TODBCFieldDescs descs;
    QString msg;
    ASSERT_TRUE(OpenOdbcQuery(env, dbc, stmt, Cs, {}, {}, {}, QStringLiteral("select %1() as n").arg(T("noisy")),
                              descs, msg, false, true))
        << msg.toStdString();
    // OpenOdbcQuery succeeds, and the warning's text is in msg.
    EXPECT_TRUE(msg.contains(QStringLiteral("mind the gap"))) << msg.toStdString();
    ASSERT_EQ(FetchOdbcRow(stmt, descs, msg), ofRow);
    EXPECT_EQ(descs.at(0).Value, QStringLiteral("7"));
    CloseOdbcStatement(env, dbc, stmt, descs);
}

// Every column type the server names reaches the value checks of its kind.
TEST_F(Postgres, ServerTypeNamesHaveTheirFieldKinds)
{
    Exec({QStringLiteral("create table %1 (a int2, b int4, c int8, d float4, e float8, f numeric(9,2), "
                         "g bool, h timestamp, i date, j varchar(5), k text, l timestamptz)")
              .arg(T("kinds"))});
    TODBCFieldDescs descs;
    QString msg;
    ASSERT_TRUE(GetOdbcTableFields(Cs, {}, {}, {}, T("kinds"), descs, msg)) << msg.toStdString();
    QList<int> kinds;
    // Each type name is upper-cased before SqlTypeToFieldKind maps it. bool maps to fkInteger,
    // numeric(9,2) to fkFloat, and timestamptz to fkTimeStamp.
    for (const TODBCFieldDesc &d : descs)
        kinds << SqlTypeToFieldKind(AsciiUpper(d.TypeName));
    EXPECT_EQ(kinds, QList<int>({fkSmallInt, fkInteger, fkInteger, fkFloat, fkFloat, fkFloat, fkInteger,
                                 fkTimeStamp, fkDate, fkChar, fkChar, fkTimeStamp}));
}

TEST_F(Postgres, NonAsciiThroughBothDrivers)
{
    Exec({QStringLiteral("create table %1 (v varchar(40), t text)").arg(T("texts"))});
    const QString value = Q("Grüße Łódź 漢字 €");
    // The same value is written once through the Unicode connection and once through the ANSI one;
    // t gets the suffix W or A so the two rows can be told apart.
    for (bool unicode : {true, false}) {
        const QString cs = PostgresConnectionString(unicode);
        TQELFieldDefs f = FieldsOf(cs, T("texts"));
        ASSERT_EQ(f.size(), 2u);
        f[0].Value = value;
        f[1].Value = value + (unicode ? Q(" W") : Q(" A"));
        Insert(cs, T("texts"), f);
    }
    // Both rows must read back alike through either driver; ordering t descending puts the W row
    // before the A row.
    for (bool unicode : {true, false}) {
        const auto rows = QueryRows(PostgresConnectionString(unicode),
                                    QStringLiteral("select v, t from %1 order by t desc").arg(T("texts")));
        ASSERT_EQ(rows.size(), 2) << unicode;
        EXPECT_EQ(rows[0], QStringList({value, value + Q(" W")})) << unicode;
        EXPECT_EQ(rows[1], QStringList({value, value + Q(" A")})) << unicode;
    }
}

TEST_F(Postgres, ManualCommitSeenFromSecondConnection)
{
    Exec({QStringLiteral("create table %1 (a integer)").arg(T("tx"))});
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    ASSERT_TRUE(OdbcConnect(env, dbc, Cs, {}, {}, msg)) << msg.toStdString();
    ASSERT_TRUE(OdbcBeginTransaction(dbc, msg)) << msg.toStdString();
    ASSERT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("insert into %1 values (1)").arg(T("tx")), msg));
    const QString count = QStringLiteral("select count(*) from %1").arg(T("tx"));
    // QueryRows uses a connection of its own, so the uncommitted insert must not be visible to it
    // yet.
    EXPECT_EQ(QueryRows(Cs, count), QList<QStringList>{{Q("0")}});
    ASSERT_TRUE(OdbcCommit(dbc, msg)) << msg.toStdString();
    EXPECT_EQ(QueryRows(Cs, count), QList<QStringList>{{Q("1")}});
    ASSERT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("insert into %1 values (2)").arg(T("tx")), msg));
    // The rolled-back second insert leaves the count at 1.
    ASSERT_TRUE(OdbcRollback(dbc, msg)) << msg.toStdString();
    EXPECT_EQ(QueryRows(Cs, count), QList<QStringList>{{Q("1")}});
    OdbcDisconnect(env, dbc);
}

TEST_F(Postgres, TablesAndKeysOfASchema)
{
    Exec({QStringLiteral("create table %1 (shop integer, no integer, primary key (shop, no))").arg(T("orders"))});
    QStringList tables, keys;
    QString msg;
    ASSERT_TRUE(ListOdbcTables(Cs, {}, {}, tables, msg, false)) << msg.toStdString();
    // The table may be listed as schema.orders, or with vxtest. as a catalog in front of that.
    EXPECT_TRUE(tables.contains(Schema + Q(".orders")) || tables.contains(Q("vxtest.") + Schema + Q(".orders")))
        << tables.join(',').toStdString();
    ASSERT_TRUE(ListPrimaryKeys(Cs, {}, {}, T("orders"), keys, msg)) << msg.toStdString();
    EXPECT_EQ(keys, QStringList({Q("SHOP"), Q("NO")}));
}

namespace {
// A text of N characters, repeating Pattern.
QString Repeated(const QString &Pattern, int N)
{
    // N counts characters, not copies: the pattern is appended until there are at least N
    // characters, then cut to N. Repeated("1,", 3) gives "1,1", and Repeated("1,", 300) holds 150
    // copies.
    QString s;
    while (s.size() < N)
        s += Pattern;
    return s.left(N);
}
} // namespace

// The driver reports sizes that are no limits (255 for a varchar without a
// length, json and arrays; 32 for an interval; 28 for a numeric) and halves
// characters beyond the basic plane in a varchar(n); it puts every date
// into a date structure, also those that fit none. Every value arrives
// whole: numbers, dates and times in the value texts' formats, anything
// they cannot hold as the server's own text.
TEST_F(Postgres, EveryValueArrivesWholeAsItsText)
{
    const QString emoji = Q("😀😀😀😀😀");
    const QString longJson = Q("[") + Repeated(Q("1,"), 300) + Q("1]");
    // Mixes one-, two-, three- and four-byte UTF-8 characters so that reported sizes and the
    // halving of characters outside the basic plane come into play.
    const QString longText = Repeated(Q("aé漢😀z"), 300);
    const QString longInterval = Q("-101 years -2 mons -3 days -04:05:06.789");
    const struct {
        QString Sql;      // one column
        QString Expected; // its value text
    } cases[] = {
        {Q("'") + longText + Q("'::varchar"), longText},
        {Q("'") + longJson + Q("'::json"), longJson},
        {Q("'") + longJson + Q("'::jsonb"), Q("[") + Repeated(Q("1, "), 450) + Q("1]")},
        {Q("array_fill(7, array[200])"), Q("{") + Repeated(Q("7,"), 399) + Q("}")},
        {Q("xmlelement(name a, '") + Repeated(Q("y"), 300) + Q("')"), Q("<a>") + Repeated(Q("y"), 300) + Q("</a>")},
        {Q("'1 year 2 mons 3 days 04:05:06.789 ago'::interval - '100 years'::interval"), longInterval},
        {Q("1e-70::numeric"), Q("0.") + Repeated(Q("0"), 69) + Q("1")},
        {Q("'") + emoji + Q("'::varchar(5)"), emoji},
        {Q("'") + emoji + Q("'::char(5)"), emoji},
        {Q("'infinity'::date"), Q("infinity")},
        {Q("'-infinity'::date"), Q("-infinity")},
        {Q("'10000-01-01'::date"), Q("10000-01-01")},
        {Q("'2024-03-01 BC'::date"), Q("2024-03-01 BC")},
        {Q("'2024-02-29'::date"), Q("29/02/2024")},
        {Q("'infinity'::timestamp"), Q("infinity")},
        {Q("'2024-03-01 12:34:56.123456'::timestamp"), Q("01/03/2024 12:34:56")},
        {Q("'2024-03-01 00:00:00'::timestamp"), Q("01/03/2024")},
        {Q("'2024-03-01 12:34:56+02'::timestamptz at time zone 'UTC'"), Q("01/03/2024 10:34:56")},
        {Q("'24:00:00'::time"), Q("24:00:00")},
        {Q("'12:34:56.5'::time"), Q("12:34:56")},
        {Q("'\\x0102ff00'::bytea"), Q("\\x0102ff00")},
        {Q("''::bytea"), Q("\\x")},
        {Q("0.1::float8"), Q("0.1")},
        {Q("(1/3.0)::float8"), Q("0.333333333333333")},
        {Q("'Infinity'::float8"), Q("Infinity")},
        {Q("9223372036854775807::bigint"), Q("9223372036854775807")},
        {Q("true"), Q("1")},
        {Q("null::date"), QString()},
        {Q("'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid"), Q("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")},
    };
    // Every case runs through both the Unicode and the ANSI driver, and must give the same text on
    // each.
    for (bool unicode : {true, false}) {
        const QString cs = PostgresConnectionString(unicode);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (unicode ? "Unicode: " : "ANSI: ") << c.Sql.left(80).toStdString());
            const auto rows = QueryRows(cs, Q("select ") + c.Sql + Q(" as v"));
            ASSERT_EQ(rows.size(), 1);
            // value(0) gives an empty string when the row has no column, so a missing column fails
            // the comparison instead of reading out of range.
            EXPECT_EQ(rows[0].value(0), c.Expected);
        }
    }
    // A time-stamp with its offset keeps it: the server's text.
    const auto zoned = QueryRows(Cs + Q(";ConnSettings=set timezone to 'UTC'"),
                                 Q("select '2024-03-01 12:34:56+02'::timestamptz"));
    ASSERT_EQ(zoned.size(), 1);
    EXPECT_EQ(zoned[0].value(0), Q("2024-03-01 10:34:56+00"));
}

// Date columns come as the server's text from a query around the one
// asked for: its rows keep their order, repeated column names stay apart,
// and a query that cannot stand inside another runs as it is, once.
TEST_F(Postgres, DateColumnsKeepOrderNamesAndQueriesThatStandAlone)
{
    Exec({QStringLiteral("create table %1 (id int, d date)").arg(T("days")),
          QStringLiteral("insert into %1 values (1, '2024-01-01'), (2, 'infinity'), (3, '2024-01-03')").arg(T("days"))});
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    TODBCFieldDescs descs;
    QString msg;
    // The trailing semicolon and space, and the repeated d, are part of what the wrapping query
    // must cope with.
    ASSERT_TRUE(OpenOdbcQuery(env, dbc, stmt, Cs, {}, {}, {},
                              QStringLiteral("select d, id, d from %1 order by id desc; ").arg(T("days")), descs, msg,
                              false, false))
        << msg.toStdString();
    // Both d columns keep the name d, and the first one is described as SQL_TYPE_DATE.
    ASSERT_EQ(descs.size(), 3u);
    EXPECT_EQ(descs[0].Name, Q("d"));
    EXPECT_EQ(descs[2].Name, Q("d"));
    EXPECT_EQ(descs[0].SqlType, SQL_TYPE_DATE);
    QStringList rows;
    while (FetchOdbcRow(stmt, descs, msg) == ofRow)
        rows << descs[0].Value + Q("|") + descs[1].Value + Q("|") + descs[2].Value;
    CloseOdbcStatement(env, dbc, stmt, descs);
    // Rows keep the id desc order. infinity, which no dd/MM/yyyy date can show, arrives as the
    // server's text in both d columns.
    EXPECT_EQ(rows, QStringList({Q("03/01/2024|3|03/01/2024"), Q("infinity|2|infinity"), Q("01/01/2024|1|01/01/2024")}));

    // A data-modifying statement may not stand inside another query.
    const auto inserted = QueryRows(
        Cs, QStringLiteral("with n as (insert into %1 values (4, '2024-01-04') returning d, id) select * from n")
                .arg(T("days")));
    // The returned row must match, and a count of id 4 must be 1, so the insert ran exactly once.
    EXPECT_EQ(inserted, QList<QStringList>{QStringList({Q("04/01/2024"), Q("4")})});
    EXPECT_EQ(QueryRows(Cs, QStringLiteral("select count(*) from %1 where id = 4").arg(T("days"))),
              QList<QStringList>{{Q("1")}});
}

// Blocks of 200 rows; values longer than their buffer are read again from
// their row of the block, also through a cursor that reads the server's
// rows in portions.
TEST_F(Postgres, BlockFetchDeliversEveryRowWhole)
{
    // 450 rows. Every seventh note is 250 + id characters long, already 257 at id 7, and every
    // fiftieth day is infinity.
    Exec({QStringLiteral("create table %1 (id integer, name varchar(20), note varchar, amount float8, day date)")
              .arg(T("big")),
          QStringLiteral("insert into %1 select i, 'name ' || i, case when i % 7 = 0 then repeat('n', 250 + i) "
                         "else 'short' end, i + 0.25, case when i % 50 = 0 then 'infinity'::date "
                         "else '2024-01-01'::date + i end from generate_series(1, 450) i")
              .arg(T("big"))});
    // Runs once with a plain result set and once with a declare/fetch cursor that reads 100 server
    // rows at a time; the client blocks must stay 200 rows either way.
    for (const QString &cs : {Cs, Cs + Q(";UseDeclareFetch=1;Fetch=100")}) {
        SCOPED_TRACE(cs.toStdString());
        TOdbcEnv env;
        TOdbcDbc dbc;
        TOdbcStmt stmt;
        TODBCFieldDescs descs;
        QString msg;
        ASSERT_TRUE(OpenOdbcQuery(env, dbc, stmt, cs, {}, {}, {}, QStringLiteral("select * from %1 order by id").arg(T("big")),
                                  descs, msg, true, false))
            << msg.toStdString();
        // An unbounded field would force single-row fetches, so none may appear here.
        ASSERT_FALSE(HasUnboundedField(descs));
        TOdbcRowBuffer block;
        SQLULEN fetched = 0;
        // After each FetchOdbcBulk, fetched holds the count of rows in the block just read.
        ASSERT_TRUE(SetupBulkFetch(stmt, descs, msg, block, &fetched)) << msg.toStdString();
        std::vector<SQLULEN> blocks;
        int id = 1;
        TOdbcFetch r;
        while ((r = FetchOdbcBulk(stmt, descs, block, msg)) == ofRow) {
            EXPECT_EQ(msg, QString()); // the cut values are no warning: they are read again
            blocks.push_back(fetched);
            for (int i = 0; i < int(fetched); ++i, ++id) {
                // GetBulkRow moves row i of the block into each descs[].Value, reading values cut
                // short by their buffer again in full.
                ASSERT_TRUE(GetBulkRow(stmt, descs, block, i, msg)) << msg.toStdString();
                ASSERT_EQ(descs[0].Value, QString::number(id));
                ASSERT_EQ(descs[1].Value, QStringLiteral("name %1").arg(id));
                ASSERT_EQ(descs[2].Value, id % 7 == 0 ? QString(250 + id, QLatin1Char('n')) : Q("short")) << id;
                ASSERT_EQ(descs[3].Value, QStringLiteral("%1.25").arg(id));
                ASSERT_EQ(descs[4].Value, id % 50 == 0 ? Q("infinity")
                                                       : QDate(2024, 1, 1).addDays(id).toString(Q("dd/MM/yyyy")));
            }
        }
        EXPECT_EQ(r, ofEnd) << msg.toStdString();
        // 450 rows in blocks of 200 give 200, 200 and then 50.
        EXPECT_EQ(blocks, (std::vector<SQLULEN>{200, 200, 50}));
        CloseOdbcStatement(env, dbc, stmt, descs);
        // Closing the statement must also release the connection and the environment.
        EXPECT_FALSE(stmt.Allocated() || dbc.Allocated() || env.Allocated());
    }
}
