// Binding, connections, transactions and diagnostics of the ODBC layer, on
// SQLite through the private configuration and on a scripted driver manager.

#include "ODBCHMessages.h"
#include "ODBCHUn.h"
#include "OdbcTestSupport.h"
#include "TestSupport.h"
#include "qeltools.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Turns a UTF-8 C string into a QString, so expected texts can be written as plain literals.
QString Q(const char *S) { return QString::fromUtf8(S); }

// Counts the rows of a table through a connection of its own, so only committed rows are seen.
int CountRows(const QString &Cs, const QString &Table)
{
    const auto rows = QueryRows(Cs, QStringLiteral("select count(*) from ") + Table);
    // An empty result gives -1, a value no count can take, so a query that returns nothing fails
    // the comparison instead of passing as zero.
    return rows.isEmpty() ? -1 : rows[0][0].toInt();
}

// Runs the layer on the scripted driver manager for one test.
class ScriptedOdbc : public ::testing::Test {
protected:
    // The order matters: the bound library is dropped first, so the next load binds the fake named
    // here, and then the fake's scripted answers and log are cleared for this test.
    void SetUp() override
    {
        // An assertion failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(Fake.Loaded()) << "fake driver manager not built";
        UnloadOdbc();
        SetOdbcLibraryName(FakeLibraryPath("VX_FAKE_ODBC_LIBRARY"));
        Fake.Get<void()>("fakeodbc_reset")();
    }
    // Puts the default library name back, so later tests in the same process bind the real driver
    // manager again.
    void TearDown() override
    {
        UnloadOdbc();
        SetOdbcLibraryName(QStringLiteral("libodbc.so.2"));
    }
    // Scripts the return code that the fake gives for the named function, or for an entry such as
    // "SQLAllocHandle.env" or "attr 1219".
    void Answer(const char *Function, int Rc) { Fake.Get<void(const char *, int)>("fakeodbc_answer")(Function, Rc); }
    // Sets how many diagnostic records the fake reports after a failing call. The fake numbers its
    // messages from 1.
    void DiagRecords(int N) { Fake.Get<void(int)>("fakeodbc_diag_records")(N); }
    // Text log of the calls the fake received, with their arguments. Tests search it for calls and
    // compare their positions.
    QString Log() { return Q(Fake.Get<const char *()>("fakeodbc_log")()); }

    // Built as a member, so the fake is loaded in the test process before SetUp checks that it
    // loaded.
    TFakeLibrary Fake{FakeLibraryPath("VX_FAKE_ODBC_LIBRARY")};
};
} // namespace

TEST(OdbcConnect, ByDataSourceOrConnectionString)
{
    TSqliteDb db;
    // MsgStart is the expected start of the error text. It is empty for cases that connect.
    struct Case {
        QString Target, User;
        bool Ok;
        const char *MsgStart;
    } cases[] = {
        {SqliteDsn(), {}, true, ""},
        {db.ConnectionString(), {}, true, ""},
        // the driver keyword in any case makes a connection string
        {QStringLiteral("driver={SQLite3};database=%1;").arg(db.Path()), {}, true, ""},
        // a user name given beside a connection string goes with it
        {db.ConnectionString(), QStringLiteral("sa"), true, ""},
        // a data source named by keyword is a connection string too
        {QStringLiteral("DSN=") + SqliteDsn(), QStringLiteral("sa"), true, ""},
        {QStringLiteral("NoSuchDsn"), {}, false, "SQLConnect Failed: IM002 "},
        {QStringLiteral("DRIVER={No Such Driver};"), {}, false, "SQLDriverConnect Failed: 01000 "},
    };
    // Each case gets fresh handles. A plain name goes through SQLConnect, and anything with a
    // keyword goes through SQLDriverConnect, as the expected message prefixes show.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        TOdbcEnv env;
        TOdbcDbc dbc;
        QString msg;
        EXPECT_EQ(OdbcConnect(env, dbc, c.Target, c.User, {}, msg), c.Ok) << msg.toStdString();
        if (c.Ok)
            EXPECT_EQ(msg, QString());
        else
            EXPECT_TRUE(msg.startsWith(Q(c.MsgStart))) << msg.toStdString();
        // A failed connect releases both handles, and a good one keeps both, so the allocation
        // state equals the outcome.
        EXPECT_EQ(env.Allocated(), c.Ok);
        EXPECT_EQ(dbc.Allocated(), c.Ok);
        if (c.Ok) {
            EXPECT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("select 1"), msg)) << msg.toStdString();
        }
        OdbcDisconnect(env, dbc);
        EXPECT_FALSE(env.Allocated() || dbc.Allocated());
        OdbcDisconnect(env, dbc); // a second release does nothing
        // No environment may outlive the disconnect, or the driver manager would stay bound.
        EXPECT_EQ(OpenOdbcEnvironments(), 0);
    }
}

// A server's connection string with the user name and password beside it,
// as typed into boxes of their own, connects on every driver; where the
// string names its own, they stand.
TEST(OdbcConnect, ServerConnectionStringWithUserAndPasswordBesideIt)
{
    const struct {
        const char *Name;
        QString Cs, User, Password;
    } servers[] = {
        {"PostgreSQL", PostgresConnectionString(), qEnvironmentVariable("VX_PG_USER"),
         qEnvironmentVariable("VX_PG_PASSWORD")},
        {"MariaDB", MariaDbConnectionString(), qEnvironmentVariable("VX_MARIADB_USER"),
         qEnvironmentVariable("VX_MARIADB_PASSWORD")},
    };
    int tried = 0;
    for (const auto &s : servers) {
        // A server without a configured connection string is skipped. The test is skipped as a
        // whole only when none ran.
        if (s.Cs.isEmpty())
            continue;
        ++tried;
        SCOPED_TRACE(s.Name);
        QString bare = s.Cs;
        // Strips every UID=...; and PWD=...; pair in any letter case, so the credentials can only
        // come from the separate arguments. For example "Server=h;UID=u;PWD=p;" becomes
        // "Server=h;". The assertion below makes sure the configured string held at least one such
        // pair.
        bare.remove(QRegularExpression(QStringLiteral("(UID|PWD)=[^;]*;"), QRegularExpression::CaseInsensitiveOption));
        ASSERT_NE(bare, s.Cs);
        TOdbcEnv env;
        TOdbcDbc dbc;
        QString msg;
        EXPECT_TRUE(OdbcConnect(env, dbc, bare, s.User, s.Password, msg)) << msg.toStdString();
        EXPECT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("select 1"), msg)) << msg.toStdString();
        OdbcDisconnect(env, dbc);
        // A wrong password beside the stripped string must fail in SQLDriverConnect.
        EXPECT_FALSE(OdbcConnect(env, dbc, bare, s.User, QStringLiteral("wrong"), msg));
        EXPECT_TRUE(msg.startsWith(QStringLiteral("SQLDriverConnect Failed: "))) << msg.toStdString();
        // With the full string, its own UID and PWD win over the wrong pair given beside it.
        EXPECT_TRUE(OdbcConnect(env, dbc, s.Cs, QStringLiteral("nobody"), QStringLiteral("wrong"), msg))
            << msg.toStdString();
        OdbcDisconnect(env, dbc);
    }
    if (tried == 0)
        GTEST_SKIP() << "no database server started (scripts/test starts them)";
}

// Connected to count the rows an UPDATE finds, a MariaDB connection keeps
// the other options of its data source or connection string: here the one
// that lets a statement text hold several statements.
TEST(OdbcConnect, CountingFoundRowsKeepsTheOtherOptions)
{
    VX_REQUIRE_MARIADB(cs);
    QTemporaryDir dir;
    // Writes a private odbc.ini defining VxFoundRows with the same Option value that the third
    // case appends to its connection string.
    WriteFile(dir.filePath(QStringLiteral("odbc.ini")),
              "[VxFoundRows]\nDriver=MariaDB\nServer=" + qgetenv("VX_MARIADB_HOST") + "\nPort=" +
                  qgetenv("VX_MARIADB_PORT") + "\nDatabase=" + qgetenv("VX_MARIADB_DATABASE") +
                  "\nOption=67108864\n");
    // ODBCINI is saved here and restored after the loop, so the private file only serves this
    // test.
    const QByteArray savedIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));
    const QString user = qEnvironmentVariable("VX_MARIADB_USER"), password = qEnvironmentVariable("VX_MARIADB_PASSWORD");
    const struct {
        const char *Name;
        QString Source;
        bool Several; // the options let a text hold several statements
    } cases[] = {
        {"data source", QStringLiteral("VxFoundRows"), true},
        {"data source by keyword", QStringLiteral("DSN=VxFoundRows;"), true},
        {"connection string with the option", cs + QStringLiteral("OPTION=67108864;"), true},
        {"connection string without", cs, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TOdbcEnv env;
        TOdbcDbc dbc;
        QString msg;
        ASSERT_TRUE(OdbcConnectCountingFoundRows(env, dbc, c.Source, user, password, msg)) << msg.toStdString();
        // A text holding two statements succeeds only where the source's options allow several
        // statements. The expected result is whatever Several says for the case.
        EXPECT_EQ(ExecOdbcDirect(dbc, QStringLiteral("set @vx_a = 1; set @vx_b = 2"), msg), c.Several)
            << msg.toStdString();
        OdbcDisconnect(env, dbc);
        // An update of a row to the values it holds counts the row.
        ASSERT_TRUE(OdbcConnectCountingFoundRows(env, dbc, c.Source, user, password, msg)) << msg.toStdString();
        TOdbcStmt stmt;
        QString table = UniqueName(QStringLiteral("found"));
        ASSERT_TRUE(ExecOdbcDirect(dbc, "create table " + table + " (id int primary key, v int)", msg));
        ASSERT_TRUE(ExecOdbcDirect(dbc, "insert into " + table + " values (1, 1)", msg));
        // The update sets v to the value it already holds. A connection counting found rows
        // reports 1 here, where counting changed rows would give 0.
        ASSERT_TRUE(PrepareOdbcStatement(env, dbc, stmt, "update " + table + " set v = 1 where id = 1", msg));
        ASSERT_TRUE(SQL_SUCCEEDED(Odbc.SQLExecute(stmt)));
        SQLLEN rows = -1;
        Odbc.SQLRowCount(stmt, &rows);
        EXPECT_EQ(rows, 1);
        stmt.Free();
        // The result is ignored: the table name is unique, and a leftover table does not affect
        // the checks.
        ExecOdbcDirect(dbc, "drop table " + table, msg);
        OdbcDisconnect(env, dbc);
    }
    qputenv("ODBCINI", savedIni);
}

TEST(OdbcConnect, TransactionsCommitAndRollBack)
{
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {QStringLiteral("create table t (a integer)")}, msg)) << msg.toStdString();
    TOdbcEnv env;
    TOdbcDbc dbc;
    ASSERT_TRUE(OdbcConnect(env, dbc, db.ConnectionString(), {}, {}, msg)) << msg.toStdString();
    // Autocommit is off from here, so the insert below stays invisible to CountRows until a
    // commit.
    ASSERT_TRUE(OdbcBeginTransaction(dbc, msg)) << msg.toStdString();
    ASSERT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("insert into t values (1)"), msg));
    ASSERT_TRUE(OdbcRollback(dbc, msg)) << msg.toStdString();
    EXPECT_EQ(CountRows(db.ConnectionString(), QStringLiteral("t")), 0);
    // After the rollback, the connection is still in a transaction, so these two inserts are only
    // counted after the commit.
    ASSERT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("insert into t values (2)"), msg));
    ASSERT_TRUE(ExecOdbcDirect(dbc, QStringLiteral("insert into t values (3)"), msg));
    ASSERT_TRUE(OdbcCommit(dbc, msg)) << msg.toStdString();
    EXPECT_EQ(CountRows(db.ConnectionString(), QStringLiteral("t")), 2);
    OdbcDisconnect(env, dbc);
}

TEST(OdbcConnect, FailedListingConnectShowsNoPassword)
{
    QStringList list;
    QString msg;
    // The final false argument and the empty user and password go straight to ListOdbcTables. The
    // failure message repeats the connection string with the password value replaced by ***.
    EXPECT_FALSE(ListOdbcTables(QStringLiteral("DRIVER={No Such Driver};UID=me;PWD=secret;"), {}, {}, list, msg, false));
    EXPECT_EQ(msg, Q("Failed to connect to DSN: DRIVER={No Such Driver};UID=me;PWD=***;"));
}

TEST(OdbcConnect, ConnectionValuesQuotedOnlyWhenNeeded)
{
    // A value is braced only when it holds a ';', a '=' or a brace. Inside the braces every '}' is
    // doubled: "{a}" becomes "{" + "{a}}" + "}" = "{{a}}}".
    const std::pair<const char *, const char *> cases[] = {
        {"plain", "plain"}, {"", ""}, {"with blank", "with blank"}, {"a;b", "{a;b}"}, {"x=y", "{x=y}"},
        {"{a}", "{{a}}}"},  {"}", "{}}}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OdbcValue(Q(c.first)), Q(c.second)) << c.first;
}

TEST(OdbcBinding, DriverManagerStaysWhileEnvironmentsLive)
{
    // Loads are counted, so a second load only adds to the count.
    LoadOdbc();
    LoadOdbc();
    EXPECT_TRUE(OdbcLoaded());
    {
        TOdbcEnv env;
        TOdbcDbc dbc;
        QString msg;
        ASSERT_TRUE(AllocOdbcConnection(env, dbc, msg)) << msg.toStdString();
        EXPECT_EQ(OpenOdbcEnvironments(), 1);
        // With an environment still open, this unload leaves the library bound.
        UnloadOdbc();
        EXPECT_TRUE(OdbcLoaded()); // its handles would dangle otherwise
    }
    EXPECT_EQ(OpenOdbcEnvironments(), 0);
    // After two loads and two unloads, with no environment open, the library is released.
    UnloadOdbc();
    EXPECT_FALSE(OdbcLoaded());
    LoadOdbc(); // binds everything again
    EXPECT_TRUE(OdbcLoaded());
    UnloadOdbc();
}

TEST(OdbcBinding, MissingLibraryRaisesTheSystemMessage)
{
    UnloadOdbc();
    // A path that cannot be loaded raises an EQelError whose message names the library. Nothing
    // stays bound.
    SetOdbcLibraryName(QStringLiteral("/nonexistent/libodbc-missing.so"));
    try {
        LoadOdbc();
        ADD_FAILURE() << "no exception";
    } catch (const EQelError &e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("libodbc-missing.so"))) << e.what();
    }
    EXPECT_FALSE(OdbcLoaded());
    SetOdbcLibraryName(QStringLiteral("libodbc.so.2"));
}

TEST(OdbcBinding, BulkCopyLibraryIsCounted)
{
    // Keeps the fake bulk-copy library loaded in the process for the whole test.
    TFakeLibrary keep(FakeLibraryPath("VX_FAKE_BCP_LIBRARY"));
    SetBcpLibraryName(FakeLibraryPath("VX_FAKE_BCP_LIBRARY"));
    // An unload at count zero does not go below zero.
    UnloadBcp(); // not loaded: nothing changes
    EXPECT_EQ(BcpRefCount(), 0);
    LoadBcp();
    LoadBcp();
    EXPECT_EQ(BcpRefCount(), 2);
    EXPECT_EQ(BcpRoute(), brEntryPoints);
    UnloadBcp();
    EXPECT_EQ(BcpRefCount(), 1);
    // Entry points stay bound until the last unload, then are cleared to null and the route goes
    // back to brNone.
    EXPECT_NE(Bcp.bcp_sendrow, nullptr);
    UnloadBcp();
    EXPECT_EQ(BcpRefCount(), 0);
    EXPECT_EQ(Bcp.bcp_sendrow, nullptr);
    EXPECT_EQ(BcpRoute(), brNone);
}

TEST(OdbcBinding, MissingBulkCopyEntryPointIsNamed)
{
    // The library lacks an entry point. Loading names that entry point in the error and leaves the
    // count at zero.
    SetBcpLibraryName(FakeLibraryPath("VX_FAKE_BCP_MISSING_LIBRARY"));
    try {
        LoadBcp();
        ADD_FAILURE() << "no exception";
    } catch (const EQelError &e) {
        EXPECT_TRUE(e.Message.startsWith(Q("Error Getting adress for bcp_moretext\r"))) << e.what();
    }
    EXPECT_EQ(BcpRefCount(), 0);
    EXPECT_EQ(BcpRoute(), brNone);
}

TEST(OdbcDates, Conversions)
{
    SQL_TIMESTAMP_STRUCT ts{};
    DateTimeToSqlTimestamp(ts, QDateTime(QDate(2009, 5, 27), QTime(13, 45, 10, 250)));
    EXPECT_EQ(ts.year, 2009);
    EXPECT_EQ(ts.month, 5);
    EXPECT_EQ(ts.day, 27);
    EXPECT_EQ(ts.hour, 13);
    EXPECT_EQ(ts.minute, 45);
    EXPECT_EQ(ts.second, 10);
    // The fraction is in nanoseconds: 250 ms times 1,000,000 gives 250000000.
    EXPECT_EQ(ts.fraction, 250000000u);
    SQL_DATE_STRUCT d{};
    DateToSqlDate(d, QDateTime(QDate(1999, 12, 31), QTime(23, 59)));
    // Only the date survives the round trip, and the time of day comes back as midnight.
    EXPECT_EQ(SqlDateToDate(d), QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
    // 30 February is no date, so converting it back throws.
    const SQL_DATE_STRUCT bad{2009, 2, 30};
    EXPECT_THROW(SqlDateToDate(bad), EQelError);
}

TEST_F(ScriptedOdbc, DiagnosticRecordsFollowThePrefix)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    ASSERT_TRUE(AllocOdbcConnection(env, dbc, msg)) << msg.toStdString();
    Answer("SQLEndTran", SQL_ERROR);
    EXPECT_FALSE(OdbcCommit(dbc, msg));
    // With no diagnostic records, the message is just the call text and "Failed:".
    EXPECT_EQ(msg, Q("SQLEndTran(SQL_HANDLE_DBC,FHDBC,SQL_COMMIT) Failed:"));
    DiagRecords(2);
    EXPECT_FALSE(OdbcRollback(dbc, msg));
    // Each record adds its state and text after the prefix, separated by blanks.
    EXPECT_EQ(msg, Q("SQLEndTran(SQL_HANDLE_DBC,FHDBC,SQL_ROLLBACK) Failed: HY001 Fake message 1 HY002 Fake message 2"));
    // A handle the driver manager does not know answers with an error, never
    // SQL_NO_DATA: the collection still ends.
    struct {
        short Type;
        uint32_t Magic;
    } stranger{2, 0};
    QString text;
    GetOdbcErrorText(&stranger, SQL_HANDLE_DBC, text);
    EXPECT_EQ(text, QString());
}

TEST_F(ScriptedOdbc, AllocationFailuresReleaseAndReport)
{
    DiagRecords(1);
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    // Success with information is refused for an environment, and the handle it gave is released.
    Answer("SQLAllocHandle.env", SQL_SUCCESS_WITH_INFO); // not good enough for an environment
    EXPECT_FALSE(AllocOdbcConnection(env, dbc, msg));
    EXPECT_EQ(msg, Q("SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, FHENV) Failed: HY001 Fake message 1"));
    EXPECT_FALSE(env.Allocated());
    EXPECT_EQ(OpenOdbcEnvironments(), 0);

    Answer("SQLAllocHandle.env", SQL_SUCCESS);
    // The connection handle failed, so its diagnostics are read from the environment. Afterwards
    // the environment is freed too; handle type 1 is SQL_HANDLE_ENV.
    Answer("SQLAllocHandle.dbc", SQL_ERROR); // no handle: the environment tells why
    EXPECT_FALSE(AllocOdbcConnection(env, dbc, msg));
    EXPECT_EQ(msg, Q("SQLAllocHandle(SQL_HANDLE_DBC, FHENV, fhdbc) Failed: HY001 Fake message 1"));
    EXPECT_FALSE(env.Allocated() || dbc.Allocated());
    EXPECT_EQ(OpenOdbcEnvironments(), 0);
    EXPECT_TRUE(Log().contains(QLatin1String("SQLFreeHandle 1")));
}

TEST_F(ScriptedOdbc, ConnectWithInfoCountsAsConnectedAndNeverPrompts)
{
    Answer("SQLDriverConnect", SQL_SUCCESS_WITH_INFO);
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    EXPECT_TRUE(OdbcConnect(env, dbc, QStringLiteral("DRIVER={X};SERVER=s;"), {}, {}, msg)) << msg.toStdString();
    // Success with information counts as connected. The completion argument 0 is
    // SQL_DRIVER_NOPROMPT, so no dialog can appear.
    EXPECT_TRUE(Log().contains(QLatin1String("SQLDriverConnect DRIVER={X};SERVER=s; completion 0\n")))
        << Log().toStdString();
    OdbcDisconnect(env, dbc);
    EXPECT_FALSE(env.Allocated() || dbc.Allocated());
}

TEST_F(ScriptedOdbc, BulkCopyConnectionAllowsBulkCopyFirst)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    ASSERT_TRUE(BcpConnect(QStringLiteral("sa"), QStringLiteral("p;w}d"), QStringLiteral("Shop"),
                           QStringLiteral("srv"), env, dbc, msg))
        << msg.toStdString();
    const QString log = Log();
    // The bulk-copy attribute must be set on the connection handle before SQLDriverConnect, so its
    // log position must come first.
    const qsizetype bcpOn = log.indexOf(QLatin1String("attr 1219 value 1"));
    const qsizetype connect = log.indexOf(
        QLatin1String("SQLDriverConnect DRIVER={SQL Server};SERVER=srv;UID=sa;PWD={p;w}}d};DATABASE=Shop;"));
    EXPECT_GE(bcpOn, 0) << log.toStdString();
    EXPECT_GT(connect, bcpOn) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("SQLSetEnvAttr 201"))); // pooling off

    // When the attribute fails, the call fails with the SQLSetConnectAttr text and releases both
    // handles.
    Answer("attr 1219", SQL_ERROR);
    DiagRecords(1);
    EXPECT_FALSE(BcpConnect({}, {}, {}, {}, env, dbc, msg));
    EXPECT_EQ(msg, Q("SQLSetConnectAttr(Fhdbc, SQL_COPT_SS_BCP, Pointer(true),SQL_IS_UINTEGER) Failed: HY001 Fake message 1"));
    EXPECT_FALSE(env.Allocated() || dbc.Allocated());
}

TEST_F(ScriptedOdbc, BrowseListsTheServersBetweenBraces)
{
    // The server list is read from between the braces after "Server=", or taken whole when there
    // are none. Quotes around a name are dropped.
    const std::pair<const char *, QStringList> cases[] = {
        {"SERVER:Server={A,B};UID:Login ID=?;PWD:Password=?", {Q("A"), Q("B")}},
        {"A,B", {Q("A"), Q("B")}},
        {"SERVER:Server={\"My Server\",C}", {Q("My Server"), Q("C")}},
    };
    for (const auto &c : cases) {
        Fake.Get<void(const char *)>("fakeodbc_browse_answer")(c.first);
        QStringList list;
        QString msg;
        EXPECT_TRUE(BrowseSqlServers(list, msg)) << msg.toStdString();
        EXPECT_EQ(list, c.second) << c.first;
    }
    // Success with information from SQLBrowseConnect counts as a failure. No environment is left
    // open afterwards.
    Answer("SQLBrowseConnect", SQL_SUCCESS_WITH_INFO);
    QStringList list;
    QString msg;
    EXPECT_FALSE(BrowseSqlServers(list, msg));
    EXPECT_EQ(msg, Q("SQLBrowseConnect Failed:"));
    EXPECT_EQ(OpenOdbcEnvironments(), 0);
}
