// The connection browser: servers, tables and trial connections of the
// "ODBC", "ORACLE" and "SQL SERVER" kinds.

#include "AdoConnectionString.h"
#include "OdbcTestSupport.h"
#include "OracleFake.h"
#include "TestSupport.h"
#include "impDMun.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Installs a fake Oracle as the client's driver while it lives.
struct FakeOracle {
    // Shared so the test can script the fake's answers and read the calls it recorded while the
    // client uses the same object.
    std::shared_ptr<TFakeOracleDriver> driver = std::make_shared<TFakeOracleDriver>();
    FakeOracle() { SetDefaultOracleDriver(driver); }
    // Clearing the default on destruction keeps the fake from reaching code that runs after this
    // object goes out of scope.
    ~FakeOracle() { SetDefaultOracleDriver(nullptr); }
};

// Runs Call and returns the Message of any EQelError it throws, or "<no error>" when it returns
// normally; exceptions of other types propagate to the test.
QString raised(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const EQelError &e) {
        return e.Message;
    }
    return QStringLiteral("<no error>");
}
} // namespace

TEST(impDM, ListServers)
{
    QTemporaryDir dir;
    // Points the client at the temporary folder, so each case's tnsnames.ora is the one listed; it
    // is unset again before the ODBC listing.
    qputenv("TNS_ADMIN", dir.path().toLocal8Bit());
    TimpDM dm;
    // Starts non-empty so every case also checks that ListServers replaces the list's contents: an
    // empty expectation means "stale" must be gone too.
    QStringList list{"stale"};
    struct Case {
        QByteArray tnsnames;
        const char *kind;
        QStringList expected;
    };
    const Case cases[] = {
        {"ORCL = (DESCRIPTION = (ADDRESS = (HOST = a)))\r\nPROD=(x)\r\n", "ORACLE", {"ORCL", "PROD"}},
        {"", "ORACLE", {}},
        {"ORCL=(x)\n", "Oracle", {}}, // kinds are compared exactly here
        {"", "DB2", {}},
    };
    for (const Case &c : cases) {
        WriteFile(dir.filePath("tnsnames.ora"), c.tnsnames);
        dm.ListServers(QString::fromUtf8(c.kind), list);
        EXPECT_EQ(list, c.expected) << c.kind << c.tnsnames.constData();
    }
    qunsetenv("TNS_ADMIN");

    // The data sources of the private configuration.
    dm.ListServers("ODBC", list);
    // Only membership is checked, since the configuration may hold other data sources.
    EXPECT_TRUE(list.contains(SqliteDsn())) << list.join(',').toStdString();
}

TEST(impDM, OdbcTablesAndConnection)
{
    TSqliteDb db;
    QString msg;
    // The tables are created b before a, and the result is sorted below, so the order ListTables
    // returns them in does not matter.
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {"create table b(x int)", "create table a(x int)"}, msg));
    TimpDM dm;
    QStringList list;
    dm.ListTables("ODBC", db.ConnectionString(), {}, {}, {}, list, false, true);
    list.sort();
    EXPECT_EQ(list, (QStringList{"a", "b"}));
    EXPECT_NO_THROW(dm.TestConnection("odbc", db.ConnectionString(), {}, {}, {}));

    // Failures carry the driver's text, never the password.
    const QString bad = QStringLiteral("DSN=NoSuchSource;PWD=hunter2");
    // A bad DSN with PWD in the connection string, the same string for listing, and a password
    // passed separately: each must fail without echoing the password.
    for (const QString &text : {raised([&] { dm.TestConnection("ODBC", bad, {}, {}, {}); }),
                                raised([&] { dm.ListTables("ODBC", bad, {}, {}, {}, list, false, true); }),
                                raised([&] { dm.TestConnection("ODBC", "NoSuchSource", {}, "u", "hunter2"); })}) {
        EXPECT_NE(text, "<no error>");
        EXPECT_FALSE(text.contains("hunter2")) << text.toStdString();
    }
}

TEST(impDM, OracleTablesAndConnection)
{
    FakeOracle ora;
    // The fake answers the query containing "all_tables" with one column and two rows, the second
    // a quoted name holding a space.
    ora.driver->AddAnswer("all_tables", {{"X", 1, 60, 0, 0, true}},
                          {{QString("SCOTT.EMP")}, {QString("SCOTT.\"MY DEPT\"")}});
    TimpDM dm;
    QStringList list;
    for (bool views : {true, false}) {
        // Cleared on each pass so exactly one query is checked per views setting.
        ora.driver->Calls.clear();
        dm.ListTables("ORACLE", "ORCL", {}, "scott", "tiger", list, false, views);
        EXPECT_EQ(list, (QStringList{"SCOTT.EMP", "SCOTT.\"MY DEPT\""}));
        ASSERT_EQ(ora.driver->Calls.size(), 1u);
        const QStringList sql = ora.driver->Calls[0].Sql.split('\n');
        ASSERT_EQ(sql.size(), 8);
        EXPECT_TRUE(sql[0].startsWith("select owner||'.'||Decode(INSTRB(table_name,' ', 1, 1),0,table_name,"));
        EXPECT_TRUE(sql[0].endsWith("')  from all_tables where owner=user "));
        EXPECT_TRUE(sql[3].endsWith("')  from all_views where owner=user "));
        EXPECT_EQ(sql[1], views ? "" : "/*");
        EXPECT_EQ(sql[4], views ? "" : "*/");
        EXPECT_EQ(sql[6], "order by 1");
    }
    EXPECT_EQ(ora.driver->LastUser, "scott");
    EXPECT_EQ(ora.driver->LastPassword, "tiger");
    EXPECT_EQ(ora.driver->LastDatabase, "ORCL");
    // Zero open links shows that listing logs off after its query.
    EXPECT_EQ(ora.driver->OpenLinks, 0); // logged off after listing

    // Any case: the session stays logged on after a trial.
    dm.TestConnection("Oracle", "XE", {}, "u", "p");
    EXPECT_EQ(ora.driver->LastDatabase, "XE");
    // Unlike listing, a successful trial leaves the os session connected.
    EXPECT_TRUE(dm.os.Connected());

    // The fake's next logon fails with this error; its text comes back unchanged and the session
    // ends up disconnected.
    ora.driver->LogOnError = EOracleError(1017, "ORA-01017: invalid username/password; logon denied");
    EXPECT_EQ(raised([&] { dm.TestConnection("ORACLE", "XE", {}, "u", "bad"); }),
              "ORA-01017: invalid username/password; logon denied");
    EXPECT_FALSE(dm.os.Connected());
}

TEST(impDM, UnknownKindFails)
{
    TimpDM dm;
    EXPECT_EQ(raised([&] { dm.TestConnection("Db2", "s", {}, {}, {}); }), "Unknown database type: Db2");
}

TEST(impDM, SqlServerThroughItsDriverName)
{
    // The test configuration's "SQL Server" driver is SQLite: the database is the file.
    TSqliteDb db;
    TimpDM dm;
    // Each of these spellings is accepted as the SQL Server kind, and no trial leaves adc
    // connected.
    for (const char *kind : {"SQL SERVER", "SqlServer", "ms sql server"})
        EXPECT_NO_THROW(dm.TestConnection(kind, "srv", db.Path(), "sa", "pw")) << kind;
    EXPECT_FALSE(dm.adc.Connected());
    // SQLite has no INFORMATION_SCHEMA: the driver's text comes back, without the password.
    QStringList list;
    // The password holds a ";" so the check also catches a leak of the part before it.
    const QString text = raised([&] { dm.ListTables("SQL SERVER", "srv", db.Path(), "sa", "s3cr;et", list, false, true); });
    EXPECT_TRUE(text.contains("INFORMATION_SCHEMA")) << text.toStdString();
    EXPECT_FALSE(text.contains("s3cr")) << text.toStdString();
}

TEST(impDM, SqlServerTablesOnPostgres)
{
    VX_REQUIRE_POSTGRES(cs);
    // The catalogue query adds texts with "+", as SQL Server does.
    const QString schema = UniqueName("vx_dm");
    QString msg;
    // Defines "+" on text, since the catalogue query joins texts with it; any leftover operator is
    // dropped first.
    ASSERT_TRUE(ExecSql(cs, {"drop operator if exists public.+ (text, text)",
                             "create operator public.+ (leftarg = text, rightarg = text, function = textcat)",
                             "create schema " + schema, "create table " + schema + ".t(x int)",
                             "create view " + schema + ".v as select x from " + schema + ".t"},
                        msg))
        << msg.toStdString();
    // Its destructor runs even when an assertion returns early, dropping the schema and operator
    // and restoring the driver name and PGPORT.
    struct Cleanup {
        QString cs, schema;
        ~Cleanup()
        {
            QString m;
            ExecSql(cs, {"drop schema " + schema + " cascade", "drop operator if exists public.+ (text, text)"}, m);
            SetSqlServerOdbcDriver(QStringLiteral("SQL Server"));
            qunsetenv("PGPORT");
        }
    } cleanup{cs, schema};
    // The SQL Server driver name stands for PostgreSQL here; its port comes from the environment.
    SetSqlServerOdbcDriver(QStringLiteral("PostgreSQL Unicode"));
    qputenv("PGPORT", qgetenv("VX_PG_PORT"));
    const QString host = qEnvironmentVariable("VX_PG_HOST"), database = qEnvironmentVariable("VX_PG_DATABASE"),
                  user = qEnvironmentVariable("VX_PG_USER"), password = qEnvironmentVariable("VX_PG_PASSWORD");
    TimpDM dm;
    // Names come back as [database].[schema].[name]; filtering on this prefix keeps only the
    // objects of this test's schema.
    const QString prefix = "[" + database + "].[" + schema + "].[";
    for (bool views : {false, true}) {
        QStringList list;
        dm.ListTables("SQL SERVER", host, database, user, password, list, false, views);
        const QStringList ours = list.filter(prefix);
        EXPECT_EQ(ours, views ? (QStringList{prefix + "t]", prefix + "v]"}) : (QStringList{prefix + "t]"}));
    }
    EXPECT_NO_THROW(dm.TestConnection("SQL SERVER", host, database, user, password));
    // A wrong password must raise an error whose text does not contain it.
    const QString text = raised([&] { dm.TestConnection("SQL SERVER", host, database, user, "wrong-pass"); });
    EXPECT_NE(text, "<no error>");
    EXPECT_FALSE(text.contains("wrong-pass")) << text.toStdString();
}
