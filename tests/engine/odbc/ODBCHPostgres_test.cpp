// The ODBC layer against the PostgreSQL server the test script starts.

#include "ODBCHUn.h"
#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
QString Q(const char *S) { return QString::fromUtf8(S); }

// Each test works in a schema of its own, dropped afterwards.
class Postgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        Cs = PostgresConnectionString();
        if (Cs.isEmpty())
            GTEST_SKIP() << "PostgreSQL test server not started (VX_PG_ODBC unset; scripts/test starts it)";
        Schema = UniqueName(QStringLiteral("vx_odbc"));
        Exec({QStringLiteral("create schema ") + Schema});
    }
    void TearDown() override
    {
        if (!Schema.isEmpty())
            Exec({QStringLiteral("drop schema ") + Schema + QStringLiteral(" cascade")});
    }
    void Exec(const QStringList &Sql, const QString &ConnectionString = {})
    {
        QString msg;
        ASSERT_TRUE(ExecSql(ConnectionString.isEmpty() ? Cs : ConnectionString, Sql, msg)) << msg.toStdString();
    }
    QString T(const char *Name) const { return Schema + QLatin1Char('.') + Q(Name); }

    TInvariantSettings Settings;
    QString Cs, Schema;
};

// Field definitions for every column of a table, as a writer makes them.
TQELFieldDefs FieldsOf(const QString &Cs, const QString &Table)
{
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
        fields[i].FieldKind = fkChar;
    }
    return fields;
}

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
        Fields[i].AnsiValue = WideToAnsi(Fields[i].Value);
        ASSERT_TRUE(BindOdbcParameter(stmt, Fields[i], SQLUSMALLINT(i + 1))) << Fields[i].ErrorMessage.toStdString();
    }
    const SQLRETURN rc = Odbc.SQLExecute(stmt);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << OdbcErrorText(stmt).toStdString();
}
} // namespace

TEST_F(Postgres, SameTableNameInTwoSchemas)
{
    const QString other = UniqueName(QStringLiteral("vx_other"));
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
    ASSERT_TRUE(GetOdbcTableFields(Cs, {}, {}, {}, other + Q(".t"), descs, msg));
    EXPECT_EQ(descs[0].ColumnSize, 5);
    EXPECT_EQ(descs[1].BindType, SQL_INTEGER);
    Exec({QStringLiteral("drop schema ") + other + QStringLiteral(" cascade")});
}

TEST_F(Postgres, NumbersKeepEveryDigit)
{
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
        f[3].TimeStamp = Stamp(2009, 5, 27, 13, 45, 10, c.Ms);
        Insert(Cs, T("kinds"), f);
        const auto rows = QueryRows(Cs, QStringLiteral("select tm, u, flag::int, to_char(ts, 'YYYY-MM-DD HH24:MI:SS.MS') "
                                                       "from %1 where u = '%2'")
                                            .arg(T("kinds"), Q(c.Uuid)));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], QStringList({Q(c.Time), Q(c.Uuid).toUpper(), Q(c.Flag), Q("2009-05-27 13:45:10.") + Q(c.Fraction)}));
    }
}

// A query the server answers with a notice has run: the notice comes back
// as a warning, as a writer's statement would log it.
TEST_F(Postgres, AQueryWithAWarningSucceedsWithIt)
{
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
    for (const TODBCFieldDesc &d : descs)
        kinds << SqlTypeToFieldKind(AsciiUpper(d.TypeName));
    EXPECT_EQ(kinds, QList<int>({fkSmallInt, fkInteger, fkInteger, fkFloat, fkFloat, fkFloat, fkInteger,
                                 fkTimeStamp, fkDate, fkChar, fkChar, fkTimeStamp}));
}

TEST_F(Postgres, NonAsciiThroughBothDrivers)
{
    Exec({QStringLiteral("create table %1 (v varchar(40), t text)").arg(T("texts"))});
    const QString value = Q("Grüße Łódź 漢字 €");
    for (bool unicode : {true, false}) {
        const QString cs = PostgresConnectionString(unicode);
        TQELFieldDefs f = FieldsOf(cs, T("texts"));
        ASSERT_EQ(f.size(), 2u);
        f[0].Value = value;
        f[1].Value = value + (unicode ? Q(" W") : Q(" A"));
        Insert(cs, T("texts"), f);
    }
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
    EXPECT_EQ(QueryRows(Cs, count), QList<QStringList>{{Q("0")}});
    ASSERT_TRUE(OdbcCommit(dbc, msg)) << msg.toStdString();
    EXPECT_EQ(QueryRows(Cs, count), QList<QStringList>{{Q("1")}});
    ASSERT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("insert into %1 values (2)").arg(T("tx")), msg));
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
    EXPECT_TRUE(tables.contains(Schema + Q(".orders")) || tables.contains(Q("vxtest.") + Schema + Q(".orders")))
        << tables.join(',').toStdString();
    ASSERT_TRUE(ListPrimaryKeys(Cs, {}, {}, T("orders"), keys, msg)) << msg.toStdString();
    EXPECT_EQ(keys, QStringList({Q("SHOP"), Q("NO")}));
}
