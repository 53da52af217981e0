// Catalogue listings and result sets of the ODBC layer on SQLite.

#include "ODBCHUn.h"
#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Checks the ODBC layer against a SQLite database the fixture creates: listing data sources,
// tables and primary keys, quoting names, describing a table's columns, and turning fetched values
// into text. Each test fills the database through Exec. It then calls either a one-shot catalogue
// helper that takes the connection string, or OpenOdbcQuery, reads with FetchOdbcRow until a
// result other than ofRow, and releases env, dbc and stmt with CloseOdbcStatement. A
// TInvariantSettings member lives beside the database for the whole test.
QString Q(const char *S) { return QString::fromUtf8(S); }

// Runs the statements through ExecSql and fails the test with its message if it reports failure.
// The ASSERT returns only from this helper, so the calling test goes on after a failure.
void Exec(const TSqliteDb &Db, const QStringList &Sql)
{
    QString msg;
    ASSERT_TRUE(ExecSql(Db.ConnectionString(), Sql, msg)) << msg.toStdString();
}

// Members are built in declaration order, so Settings exists before Db is created and outlives it.
class Catalogue : public ::testing::Test {
protected:
    TInvariantSettings Settings;
    TSqliteDb Db;
};
} // namespace

TEST_F(Catalogue, DataSourcesIncludeLongNames)
{
    QStringList list;
    QString msg;
    EXPECT_TRUE(ListDataSources(list, msg)) << msg.toStdString();
    // The usual and the long SQLite names must both be listed; on failure the second check prints
    // the whole comma-joined list.
    EXPECT_TRUE(list.contains(SqliteDsn()));
    EXPECT_TRUE(list.contains(LongSqliteDsn())) << list.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(OdbcLoaded()); // released at the end of the listing
}

TEST_F(Catalogue, QuoteOdbcName)
{
    // Plain names and one with a single quote pass unchanged, and the empty name stays empty.
    // Names with a space, dollar, hyphen, dot or brackets are wrapped in double quotes. An inner
    // double quote is doubled, so x"y z becomes "x""y z".
    const std::pair<const char *, const char *> cases[] = {
        {"Orders", "Orders"}, {"Order Details", "\"Order Details\""}, {"Sheet1$", "\"Sheet1$\""},
        {"a-b", "\"a-b\""},   {"", ""},                               {"x\"y z", "\"x\"\"y z\""},
        {"dot.ted", "\"dot.ted\""}, {"[br]", "\"[br]\""},              {"o'q", "o'q"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteOdbcName(Q(c.first)), Q(c.second));
}

TEST_F(Catalogue, TablesAndViewsAreListed)
{
    // A name that needs quoting, a plain table and a view: views must be listed too, and names
    // come back already quoted as QuoteOdbcName quotes them.
    Exec(Db, {Q("create table \"Order Details\" (a integer)"), Q("create table plain (b integer)"),
              Q("create view v1 as select * from plain")});
    QStringList list;
    QString msg;
    ASSERT_TRUE(ListOdbcTables(Db.ConnectionString(), {}, {}, list, msg, false)) << msg.toStdString();
    // The driver's order is not relied on; after sorting, the quoted name comes first because a
    // double quote sorts before letters.
    list.sort();
    EXPECT_EQ(list, QStringList({Q("\"Order Details\""), Q("plain"), Q("v1")}));
    // The listing must close every ODBC environment it opened before returning.
    EXPECT_EQ(OpenOdbcEnvironments(), 0);
}

TEST_F(Catalogue, PrimaryKeysUpperCased)
{
    Exec(Db, {Q("create table orders (shop integer, no integer, note varchar(10), primary key (shop, no))")});
    // The bare, schema-qualified and bracket-qualified names must all give the key columns in key
    // order, shop then no, upper-cased.
    for (const char *table : {"orders", "main.orders", "[x].orders"}) {
        QStringList keys;
        QString msg;
        ASSERT_TRUE(ListPrimaryKeys(Db.ConnectionString(), {}, {}, Q(table), keys, msg)) << msg.toStdString();
        EXPECT_EQ(keys, QStringList({Q("SHOP"), Q("NO")})) << table;
    }
}

TEST_F(Catalogue, TableFieldsOfExactlyThatTable)
{
    // "my_tab" is also a pattern matching "myxtab", whose columns must stay out.
    Exec(Db, {Q("create table myxtab (x1 integer, x2 integer, x3 integer, x4 integer)"),
              Q("create table my_tab (id integer not null, name varchar(20), amount double, born date)")});
    TODBCFieldDescs descs;
    QString msg;
    ASSERT_TRUE(GetOdbcTableFields(Db.ConnectionString(), {}, {}, {}, Q("my_tab"), descs, msg)) << msg.toStdString();
    // Four, not eight: myxtab also has four columns, so eight would mean its columns matched the
    // pattern too.
    ASSERT_EQ(descs.size(), 4u);
    const struct {
        const char *Name;
        int BindType;
        bool Mandatory;
    } expected[] = {// SQLite's INTEGER holds 64 bits, though its driver calls it SQL_INTEGER.
                    {"id", SQL_BIGINT, true}, {"name", SQL_C_CHAR, false}, {"amount", SQL_C_DOUBLE, false},
                    {"born", SQL_TYPE_DATE, false}};
    // ColumnNo is one-based, so descriptor i carries i + 1; only id, declared not null, is
    // mandatory.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(descs[i].Name, Q(expected[i].Name));
        EXPECT_EQ(descs[i].ColumnNo, int(i + 1));
        EXPECT_EQ(descs[i].BindType, expected[i].BindType) << expected[i].Name;
        EXPECT_EQ(descs[i].Mandatory, expected[i].Mandatory) << expected[i].Name;
    }
    // name is varchar(20), so ColumnSize is 20 and BufferLength is one more, 21, leaving room for
    // a terminating null.
    EXPECT_EQ(descs[1].ColumnSize, 20);
    EXPECT_EQ(descs[1].BufferLength, 21);

    // A table that does not exist fails with exactly this message, and the failure path must also
    // leave no environment open.
    EXPECT_FALSE(GetOdbcTableFields(Db.ConnectionString(), {}, {}, {}, Q("missing"), descs, msg));
    EXPECT_EQ(msg, Q("The table missing does not exist"));
    EXPECT_EQ(OpenOdbcEnvironments(), 0);
}

TEST_F(Catalogue, ValueTextsOfEachType)
{
    // The first row fills every type; the second is null everywhere except a timestamp at
    // midnight.
    Exec(Db, {Q("create table v (i integer, s smallint, b bigint, d double, c varchar(10), n nvarchar(10), "
                "dt date, ts timestamp, tm time)"),
              Q("insert into v values (-7, 12, 9007199254740993, 1.5, 'Grüße', 'Łódź', '2009-05-27', "
                "'2009-05-27 13:45:10.250', '13:45:10')"),
              Q("insert into v values (null, null, null, null, null, null, null, '2009-05-27 00:00:00', null)")});
    const auto rows = QueryRows(Db.ConnectionString(), Q("select * from v"));
    ASSERT_EQ(rows.size(), 2);
    // Dates and timestamps come back as dd/MM/yyyy text, and the timestamp's .250 fraction is
    // dropped. The bigint must keep every digit and the non-ASCII texts every character.
    EXPECT_EQ(rows[0], QStringList({Q("-7"), Q("12"), Q("9007199254740993"), Q("1.5"), Q("Grüße"), Q("Łódź"),
                                    Q("27/05/2009"), Q("27/05/2009 13:45:10"), Q("13:45:10")}));
    // Nulls become empty strings; a timestamp at midnight shows as its date alone, 27/05/2009.
    EXPECT_EQ(rows[1], QStringList({{}, {}, {}, {}, {}, {}, {}, Q("27/05/2009"), {}}));
}

// SQLite keeps any value in any column, whatever the declared type and
// size. A value longer than its declared size is read whole; one of another
// kind than the declared type arrives as the database's own text. Its driver
// cannot read a value again from a block, so rows come one at a time.
TEST_F(Catalogue, ValuesLongerThanDeclaredOrOfAnotherKindArriveAsStored)
{
    // Row 1 stores text that fits none of the declared types, and row 2 values that do. The
    // recursive select adds one row for each x from 1 to 448. Its json takes 2x characters of 300
    // copies of "1,", so it stops growing at x = 300.
    Exec(Db, {Q("create table odd (id integer, d date, n numeric, i integer, r real, ts timestamp, tm time, "
                "v varchar(5), j json, b blob)"),
              Q("insert into odd values (1, '31/12/2024', 'abc', 'xyz', 'qq', '2024-13-01 10:00:00', '24:00:00', "
                "'😀😀😀😀😀😀😀', '[1,2]', x'0102ff00')"),
              Q("insert into odd values (2, '2024-02-29', '1.0e-70', 12, 1.5, '2024-03-01 12:34:56.123456', "
                "'12:34:56.5', 'abc', null, x'')"),
              Q("insert into odd select 2 + x, '2024-01-01', x, x, x, null, null, 'v' || x, "
                "'[' || substr(replace(hex(zeroblob(300)), '00', '1,'), 1, 2 * x) || '1]', null "
                "from (with recursive c(x) as (select 1 union all select x + 1 from c where x < 448) select x from c)")});
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    TODBCFieldDescs descs;
    QString msg;
    ASSERT_TRUE(OpenOdbcQuery(env, dbc, stmt, Db.ConnectionString(), {}, {}, {}, Q("select * from odd order by id"),
                              descs, msg, true, false))
        << msg.toStdString();
    // This table must report an unbounded field; its rows are then read singly with FetchOdbcRow.
    EXPECT_TRUE(HasUnboundedField(descs));
    QList<QStringList> rows;
    TOdbcFetch r;
    // Each ofRow leaves the row's values in descs[i].Value. The loop ends on the first other
    // result, which must be ofEnd rather than an error, and msg must stay empty for every row.
    while ((r = FetchOdbcRow(stmt, descs, msg)) == ofRow) {
        EXPECT_EQ(msg, QString());
        QStringList row;
        for (const TODBCFieldDesc &d : descs)
            row << d.Value;
        rows << row;
    }
    EXPECT_EQ(r, ofEnd) << msg.toStdString();
    CloseOdbcStatement(env, dbc, stmt, descs);
    // Two inserted rows plus 448 generated ones.
    ASSERT_EQ(rows.size(), 450);
    // Row 1 arrives as stored: unparsable dates and times stay text, the blob is hexadecimal after
    // \x, and seven emoji arrive whole despite varchar(5).
    EXPECT_EQ(rows[0], QStringList({Q("1"), Q("31/12/2024"), Q("abc"), Q("xyz"), Q("qq"), Q("2024-13-01 10:00:00"),
                                    Q("24:00:00"), Q("😀😀😀😀😀😀😀"), Q("[1,2]"), Q("\\x0102ff00")}));
    // A NUMERIC value is SQLite's exact text.
    EXPECT_EQ(rows[1], QStringList({Q("2"), Q("29/02/2024"), Q("1.0e-70"), Q("12"), Q("1.5"), Q("01/03/2024 12:34:56"),
                                    Q("12:34:56"), Q("abc"), QString(), Q("\\x")}));
    // Generated row x sits at index x + 1 with id x + 2; its json holds min(x, 300) copies of
    // "1,".
    for (int x = 1; x <= 448; ++x) {
        SCOPED_TRACE(x);
        const QStringList &row = rows[x + 1];
        ASSERT_EQ(row.size(), 10);
        EXPECT_EQ(row[0], QString::number(x + 2));
        EXPECT_EQ(row[7], Q("v") + QString::number(x));
        EXPECT_EQ(row[8], Q("[") + QString(Q("1,")).repeated(qMin(x, 300)) + Q("1]"));
    }
}

TEST_F(Catalogue, LongValuesReadWhole)
{
    Exec(Db, {Q("create table docs (id integer, body text, raw blob)")});
    // Lengths sit just below, on and above several powers of two, up to past 65536.
    const int lengths[] = {10, 255, 256, 257, 4095, 32767, 32768, 70000, 100000};
    QStringList sql;
    std::vector<QString> expected;
    for (int n : lengths) {
        QString v;
        // SQL text reaches this ANSI driver through the driver manager's
        // UCS-2 conversion: characters of the basic plane only.
        const QString pattern = Q("aé漢Ωz");
        // The five-character pattern is repeated past n and cut. For example, n = 10 gives aé漢Ωz
        // twice, and n = 257 ends on the pattern's second character, é.
        while (v.size() < n)
            v += pattern;
        v.truncate(n);
        expected.push_back(v);
        // The value goes into the literal as is, which relies on the pattern holding no single
        // quote. Ids equal the lengths, so ordering by id desc returns the longest value first.
        sql << QStringLiteral("insert into docs values (%1, '%2', x'00ff41')").arg(n).arg(v);
    }
    // Id 0 comes last and shows that a null body, read after long values, arrives empty with
    // SQL_NULL_DATA.
    sql << Q("insert into docs values (0, null, null)");
    Exec(Db, sql);

    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    TODBCFieldDescs descs;
    QString msg;
    ASSERT_TRUE(OpenOdbcQuery(env, dbc, stmt, Db.ConnectionString(), {}, {}, {},
                              Q("select body, raw from docs order by id desc"), descs, msg, true, false));
    EXPECT_TRUE(HasUnboundedField(descs)); // long values force single rows
    // i counts down from the last length, following the descending id order.
    for (size_t i = std::size(lengths); i-- > 0;) {
        ASSERT_EQ(FetchOdbcRow(stmt, descs, msg), ofRow) << msg.toStdString();
        EXPECT_EQ(descs[0].Value.size(), expected[i].size());
        // On a mismatch, only the first differing position k and eight characters starting at k -
        // 3 are reported, not up to 100000 characters.
        if (descs[0].Value != expected[i]) {
            qsizetype k = 0;
            while (k < descs[0].Value.size() && descs[0].Value[k] == expected[i][k])
                ++k;
            ADD_FAILURE() << lengths[i] << " differs at " << k << ": "
                          << descs[0].Value.mid(qMax<qsizetype>(0, k - 3), 8).toStdString();
        }
        EXPECT_EQ(descs[1].Value, Q("\\x00ff41")); // hexadecimal, so the bytes can be read again
    }
    ASSERT_EQ(FetchOdbcRow(stmt, descs, msg), ofRow);
    EXPECT_EQ(descs[0].Value, QString());
    EXPECT_EQ(descs[0].Indicator, SQL_NULL_DATA);
    EXPECT_EQ(FetchOdbcRow(stmt, descs, msg), ofEnd);
    CloseOdbcStatement(env, dbc, stmt, descs);
}

TEST_F(Catalogue, WideCharsAndFailures)
{
    Exec(Db, {Q("create table w (c varchar(30))"), Q("insert into w values ('Ünïcode 漢字')")});
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    TODBCFieldDescs descs;
    QString msg;
    ASSERT_TRUE(OpenOdbcQuery(env, dbc, stmt, Db.ConnectionString(), {}, {}, {}, Q("select c from w"), descs, msg,
                              false, true));
    EXPECT_EQ(descs[0].BindType, SQL_C_WCHAR);
    ASSERT_EQ(FetchOdbcRow(stmt, descs, msg), ofRow);
    EXPECT_EQ(descs[0].Value, Q("Ünïcode 漢字"));
    CloseOdbcStatement(env, dbc, stmt, descs);

    EXPECT_FALSE(OpenOdbcQuery(env, dbc, stmt, Db.ConnectionString(), {}, {}, {}, Q("select nonsense from w"), descs,
                               msg, false, false));
    EXPECT_TRUE(msg.startsWith(Q("SQLExecDirect(FHSMT,PChar ('select nonsense from w'), SQL_NTS) Failed: HY000 ")))
        << msg.toStdString();
    EXPECT_FALSE(stmt.Allocated() || dbc.Allocated() || env.Allocated());
}
