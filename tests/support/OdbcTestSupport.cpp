#include "OdbcTestSupport.h"

#include "ODBCHUn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace vxtest {
QString SqliteDsn() { return QStringLiteral("VxSQLite"); }
QString LongSqliteDsn() { return QStringLiteral("VxSQLite_Data_Source_Name_Of_40_Chars_XY"); }

// FPath is built from FDir in the initialiser, which works because FDir is declared before FPath.
TSqliteDb::TSqliteDb() : FPath(FDir.filePath(QStringLiteral("test.sqlite"))) {}

TTimeStampRec Stamp(int16_t Y, uint16_t M, uint16_t D, uint16_t H, uint16_t N, uint16_t S, uint32_t Ms)
{
    TTimeStampRec r;
    r.Year = Y;
    r.Month = M;
    r.Day = D;
    r.Hour = H;
    r.Minute = N;
    r.Second = S;
    // Milliseconds become nanoseconds: 250 gives 250000000; values up to 999 stay well inside
    // uint32_t.
    r.Fractions = Ms * 1000000u; // nanoseconds
    return r;
}

// Lock guards Cut, Sockets and Pumps between the accepting thread and Cut.
struct TTcpForwarder::TImpl {
    int Listener = -1;
    int Port = 0;
    sockaddr_in Target{};
    std::mutex Lock;
    bool Cut = false;
    std::vector<int> Sockets;
    std::vector<std::thread> Pumps;
    std::thread Acceptor;

    // Copies what comes from A to B until either side ends.
    static void Pump(int A, int B)
    {
        char buf[65536];
        for (;;) {
            // A return of 0 (peer closed) or below (error) ends the copying.
            const ssize_t n = recv(A, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            // send may take only part of the buffer, so the rest is sent until all n bytes are
            // out. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t m = send(B, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (m <= 0)
                    return;
                sent += m;
            }
        }
        // Closing only B's sending half passes the end of stream on while the opposite pump keeps
        // running.
        shutdown(B, SHUT_WR);
    }
    void Accept()
    {
        for (;;) {
            // accept fails once Cut shuts the listener down, which ends this thread.
            const int client = accept(Listener, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            // A client whose server connection cannot be opened is dropped, and accepting goes on.
            if (server < 0 || connect(server, reinterpret_cast<const sockaddr *>(&Target), sizeof Target) != 0) {
                close(client);
                if (server >= 0)
                    close(server);
                continue;
            }
            std::lock_guard<std::mutex> guard(Lock);
            Sockets.push_back(client);
            Sockets.push_back(server);
            // A pair accepted while Cut ran is shut down at once and gets no pumps, so no data
            // passes after a cut.
            if (Cut) {
                shutdown(client, SHUT_RDWR);
                shutdown(server, SHUT_RDWR);
                continue;
            }
            // One pump per direction.
            Pumps.emplace_back(Pump, client, server);
            Pumps.emplace_back(Pump, server, client);
        }
    }
};

TTcpForwarder::TTcpForwarder() : F(std::make_unique<TImpl>())
{
    const QByteArray host = qgetenv("VX_PG_HOST");
    const int port = qEnvironmentVariableIntValue("VX_PG_PORT");
    F->Target.sin_family = AF_INET;
    F->Target.sin_port = htons(uint16_t(port));
    // A missing port or unreadable host leaves Listener at -1 and Port at 0, so Ready() is false.
    if (port <= 0 || inet_pton(AF_INET, host.isEmpty() ? "127.0.0.1" : host.constData(), &F->Target.sin_addr) != 1)
        return;
    sockaddr_in here{};
    here.sin_family = AF_INET;
    // Port 0 from the zeroed address lets the system choose a free loopback port, which
    // getsockname then reads back.
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof here;
    F->Listener = socket(AF_INET, SOCK_STREAM, 0);
    if (F->Listener < 0 || bind(F->Listener, reinterpret_cast<sockaddr *>(&here), sizeof here) != 0
        || listen(F->Listener, 8) != 0 || getsockname(F->Listener, reinterpret_cast<sockaddr *>(&here), &len) != 0) {
        if (F->Listener >= 0)
            close(F->Listener);
        F->Listener = -1;
        return;
    }
    F->Port = ntohs(here.sin_port);
    // The thread starts only after Port is known.
    F->Acceptor = std::thread([this] { F->Accept(); });
}

TTcpForwarder::~TTcpForwarder()
{
    // Cut joins every thread before the descriptors are closed, so no pump is left using a closed
    // socket.
    Cut();
    for (int s : F->Sockets)
        close(s);
    if (F->Listener >= 0)
        close(F->Listener);
}

bool TTcpForwarder::Ready() const { return F->Port > 0; }
int TTcpForwarder::Port() const { return F->Port; }

QString TTcpForwarder::Through(const QString &ConnectionString) const
{
    QString cs = ConnectionString;
    // Only the literal "PORT=<VX_PG_PORT>;" is replaced: "PORT=5432;" becomes e.g. "PORT=40123;".
    // A string that writes the port any other way comes back unchanged.
    cs.replace(QStringLiteral("PORT=") + qEnvironmentVariable("VX_PG_PORT") + QLatin1Char(';'),
               QStringLiteral("PORT=%1;").arg(Port()));
    return cs;
}

void TTcpForwarder::Cut()
{
    {
        std::lock_guard<std::mutex> guard(F->Lock);
        // A second Cut returns at once.
        if (F->Cut)
            return;
        F->Cut = true;
        if (F->Listener >= 0)
            shutdown(F->Listener, SHUT_RDWR); // accept returns
        for (int s : F->Sockets)
            shutdown(s, SHUT_RDWR);
    }
    // Joining happens outside the lock, because Accept takes the same lock and would otherwise
    // never reach its next accept.
    if (F->Acceptor.joinable())
        F->Acceptor.join();
    for (std::thread &t : F->Pumps)
        t.join();
}

QString TSqliteDb::ConnectionString() const
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1;Timeout=100000;").arg(FPath);
}

QString PostgresConnectionString(bool Unicode)
{
    // Unicode chooses between the two environment variables; either may be empty.
    return qEnvironmentVariable(Unicode ? "VX_PG_ODBC" : "VX_PG_ODBC_ANSI");
}

TSqlServerOnPostgres::TSqlServerOnPostgres()
    : FSavedSysIni(qgetenv("ODBCSYSINI")), FSavedPort(qgetenv("PGPORT"))
{
    const QByteArray port = qgetenv("VX_PG_PORT");
    QFile list(QDir(QString::fromLocal8Bit(FSavedSysIni)).filePath(QStringLiteral("odbcinst.ini")));
    // Any early return leaves FReady false and the environment untouched, so the destructor
    // restores nothing.
    if (port.isEmpty() || !FDir.isValid() || !list.open(QIODevice::ReadOnly))
        return;
    // The PostgreSQL entry's driver library, then the same list with "SQL Server" pointing at it.
    const QString text = QString::fromUtf8(list.readAll());
    const qsizetype section = text.indexOf(QLatin1String("[PostgreSQL Unicode]"));
    const qsizetype driver = text.indexOf(QLatin1String("Driver="), section);
    // Driver= is searched after the section header; a missing header is rejected here whatever
    // that search found.
    if (section < 0 || driver < 0)
        return;
    // The library path is the rest of the Driver= line (7 characters past its start), trimmed.
    // With no newline after it, the negative length takes the rest of the text.
    const QString library = text.mid(driver + 7, text.indexOf(QLatin1Char('\n'), driver) - driver - 7).trimmed();
    QString changed = text;
    // Renaming any existing [SQL Server] section leaves the appended one as the only section of
    // that name.
    changed.replace(QLatin1String("[SQL Server]"), QLatin1String("[SQL Server on SQLite]"));
    changed += QLatin1String("\n[SQL Server]\nDriver=") + library + QLatin1Char('\n');
    QFile out(FDir.filePath(QStringLiteral("odbcinst.ini")));
    if (!out.open(QIODevice::WriteOnly) || out.write(changed.toUtf8()) < 0)
        return;
    out.close();
    // The environment changes only once the new list is written. PGPORT supplies the port that SQL
    // Server connection strings do not carry.
    qputenv("ODBCSYSINI", QFile::encodeName(FDir.path()));
    qputenv("PGPORT", port);
    Host = qEnvironmentVariable("VX_PG_HOST");
    Database = qEnvironmentVariable("VX_PG_DATABASE");
    UserName = qEnvironmentVariable("VX_PG_USER");
    Password = qEnvironmentVariable("VX_PG_PASSWORD");
    FReady = true;
}

TSqlServerOnPostgres::~TSqlServerOnPostgres()
{
    if (!FReady)
        return;
    qputenv("ODBCSYSINI", FSavedSysIni);
    // A PGPORT that was empty or unset before is removed again.
    if (FSavedPort.isEmpty())
        qunsetenv("PGPORT");
    else
        qputenv("PGPORT", FSavedPort);
}

QString UniqueName(const QString &Prefix)
{
    static int counter = 0;
    // The process id keeps names apart between test programs, and the counter keeps them apart
    // within one: "db_4711_1", then "db_4711_2".
    return QStringLiteral("%1_%2_%3").arg(Prefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

namespace {
// The tests' own statements quote names in double quotes, as SQL does; their
// MariaDB sessions read them so. The engine's connections stay as a user's.
QString TestSession(const QString &ConnectionString)
{
    // The driver name is matched without regard to case, and other drivers get the string
    // unchanged.
    if (!ConnectionString.contains(QLatin1String("{MariaDB}"), Qt::CaseInsensitive))
        return ConnectionString;
    return ConnectionString + QStringLiteral("INITSTMT={SET SESSION sql_mode=CONCAT(@@sql_mode,',ANSI_QUOTES')};");
}
} // namespace

bool ExecSql(const QString &ConnectionString, const QStringList &Statements, QString &Msg)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    // Statements run in order on one connection. The first failure stops the rest and prefixes its
    // message with the statement.
    if (!OdbcConnect(env, dbc, TestSession(ConnectionString), {}, {}, Msg))
        return false;
    for (const QString &sql : Statements)
        if (!ExecOdbcDirect(dbc, sql, Msg)) {
            Msg = sql + QLatin1String(":") + Msg;
            return false;
        }
    OdbcDisconnect(env, dbc);
    return true;
}

QList<QStringList> QueryRows(const QString &ConnectionString, const QString &Sql)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    TODBCFieldDescs descs;
    QString msg;
    QList<QStringList> rows;
    if (!OpenOdbcQuery(env, dbc, stmt, TestSession(ConnectionString), {}, {}, {}, Sql, descs, msg, false, false)) {
        // ADD_FAILURE does not stop the test, so the caller gets an empty list and goes on.
        ADD_FAILURE() << "query failed: " << Sql.toStdString() << msg.toStdString();
        return rows;
    }
    TOdbcFetch r;
    // Each row's texts follow the column order of descs; a fetch error keeps the rows read before
    // it.
    while ((r = FetchOdbcRow(stmt, descs, msg)) == ofRow) {
        QStringList row;
        for (const TODBCFieldDesc &d : descs)
            row << d.Value;
        rows << row;
    }
    if (r == ofError)
        ADD_FAILURE() << "fetch failed: " << msg.toStdString();
    CloseOdbcStatement(env, dbc, stmt, descs);
    return rows;
}

QString MariaDbConnectionString(const QString &Database)
{
    // Without VX_MARIADB_ODBC the result is empty even when a database is named; with one, the
    // string is built from the separate host, port and credential variables.
    if (qEnvironmentVariableIsEmpty("VX_MARIADB_ODBC"))
        return {};
    if (Database.isEmpty())
        return qEnvironmentVariable("VX_MARIADB_ODBC");
    return QStringLiteral("DRIVER={MariaDB};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;")
        .arg(qEnvironmentVariable("VX_MARIADB_HOST"), qEnvironmentVariable("VX_MARIADB_PORT"), Database,
             qEnvironmentVariable("VX_MARIADB_USER"), qEnvironmentVariable("VX_MARIADB_PASSWORD"));
}

void TDbTest::SetUp()
{
    // The server branches create a uniquely named database or schema through the base connection
    // and point cs into it. GTEST_SKIP and ASSERT_TRUE return from SetUp only, which is why
    // subclasses must check before going on.
    if (isMariaDb()) {
        const QString base = MariaDbConnectionString();
        if (base.isEmpty())
            GTEST_SKIP() << "MariaDB test server not started (VX_MARIADB_ODBC unset; scripts/test starts it)";
        schema = UniqueName(QStringLiteral("db"));
        QString msg;
        ASSERT_TRUE(ExecSql(base, {QStringLiteral("create database ") + schema}, msg)) << msg.toStdString();
        cs = MariaDbConnectionString(schema);
    } else if (isPostgres()) {
        const QString base = PostgresConnectionString();
        if (base.isEmpty())
            GTEST_SKIP() << "PostgreSQL test server not started (VX_PG_ODBC unset; scripts/test starts it)";
        schema = UniqueName(QStringLiteral("db"));
        QString msg;
        ASSERT_TRUE(ExecSql(base, {QStringLiteral("create schema ") + schema}, msg)) << msg.toStdString();
        // PostgreSQL gets a schema and reaches it through a search_path set when each connection
        // opens.
        cs = base + QStringLiteral("ConnSettings={set search_path to ") + schema + QStringLiteral("};");
    } else {
        // SQLite leaves schema empty, so TearDown drops nothing and the file goes with its
        // temporary folder.
        db = std::make_unique<TSqliteDb>();
        cs = db->ConnectionString();
    }
}

void TDbTest::TearDown()
{
    QString msg;
    if (schema.isEmpty())
        return;
    // Drop failures are ignored; PostgreSQL's cascade also removes everything inside the schema.
    if (isMariaDb())
        ExecSql(MariaDbConnectionString(), {QStringLiteral("drop database ") + schema}, msg);
    else
        ExecSql(PostgresConnectionString(), {QStringLiteral("drop schema ") + schema + QStringLiteral(" cascade")}, msg);
}

bool TDbTest::isPostgres() const { return QLatin1String(GetParam()) == QLatin1String("postgres"); }
bool TDbTest::isMariaDb() const { return QLatin1String(GetParam()) == QLatin1String("mariadb"); }
bool TDbTest::isSqlite() const { return QLatin1String(GetParam()) == QLatin1String("sqlite"); }

std::string DbParamName(const testing::TestParamInfo<const char *> &Info)
{
    const QLatin1String p(Info.param);
    // Any parameter other than "postgres" or "mariadb" is named SQLite.
    return p == QLatin1String("postgres") ? "PostgreSQL" : p == QLatin1String("mariadb") ? "MariaDB" : "SQLite";
}

void TDbTest::exec(const QStringList &Statements)
{
    QString msg;
    // ASSERT_TRUE returns from exec only; the calling test keeps running unless it checks for a
    // fatal failure.
    ASSERT_TRUE(ExecSql(cs, Statements, msg)) << msg.toStdString();
}

QStringList OracleCatalogueViews()
{
    // Order matters here: all_col_comments reads all_tab_columns, so it comes after it. The views
    // filter on current_schema(), so under TDbTest they show only the test's own schema.
    return {
        QStringLiteral("create function decode(a anyelement, b anyelement, c anycompatible, d anycompatible) "
                       "returns anycompatible language sql as 'select case when a = b then c else d end'"),
        QStringLiteral("create function instrb(s text, t text, p integer, o integer) returns integer "
                       "language sql as 'select position(t in s)'"),
        QStringLiteral("create view all_tables as select current_user::text owner, table_name::text table_name "
                       "from information_schema.tables where table_schema = current_schema() and table_type = 'BASE TABLE'"),
        QStringLiteral("create view all_views as select current_user::text owner, table_name::text view_name "
                       "from information_schema.views where table_schema = current_schema()"),
        QStringLiteral("create view all_tab_columns as select current_user::text owner, table_name::text table_name, "
                       "column_name::text column_name, upper(data_type)::text data_type, "
                       "numeric_precision::integer data_precision, "
                       "coalesce(character_maximum_length, numeric_precision, 0)::integer data_length, "
                       "numeric_scale::integer data_scale, ordinal_position::integer column_id, "
                       "case is_nullable when 'YES' then 'Y' else 'N' end nullable, column_default::text data_default "
                       "from information_schema.columns where table_schema = current_schema()"),
        QStringLiteral("create view all_col_comments as select owner, table_name, column_name, null::text comments "
                       "from all_tab_columns"),
        QStringLiteral("create view all_constraints as select current_user::text owner, constraint_name::text "
                       "constraint_name, case constraint_type when 'PRIMARY KEY' then 'P' else 'C' end constraint_type, "
                       "table_name::text table_name from information_schema.table_constraints "
                       "where table_schema = current_schema()"),
        QStringLiteral("create view all_cons_columns as select current_user::text owner, constraint_name::text "
                       "constraint_name, table_name::text table_name, column_name::text column_name "
                       "from information_schema.key_column_usage where table_schema = current_schema()"),
        QStringLiteral("create view nls_database_parameters as select 'NLS_CHARACTERSET'::text parameter, "
                       "'AL32UTF8'::text value"),
    };
}

QString FakeLibraryPath(const char *EnvName) { return qEnvironmentVariable(EnvName); }

TFakeLibrary::TFakeLibrary(const QString &Path)
{
    // RTLD_NOW resolves every symbol at once, so a library that fails to load or resolve leaves
    // FHandle null and Loaded() false.
    FHandle = dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_LOCAL);
}

TFakeLibrary::~TFakeLibrary()
{
    if (FHandle)
        dlclose(FHandle);
}

// Null when the library is not loaded or lacks the name.
void *TFakeLibrary::Symbol(const char *Name) const { return FHandle ? dlsym(FHandle, Name) : nullptr; }

TFakeBcp::TFakeBcp() : FLib(FakeLibraryPath("VX_FAKE_BCP_LIBRARY"))
{
    // Without the library nothing is reset or chosen, and the test can check Loaded().
    if (!Loaded())
        return;
    // Earlier tests' state in the shared library is cleared before the layer is pointed at it.
    Reset();
    SetBcpLibraryName(FakeLibraryPath("VX_FAKE_BCP_LIBRARY"));
}

TFakeBcp::~TFakeBcp()
{
    // Unloading until the count reaches zero drops every load the layer made, so the next test
    // starts from a fresh load.
    while (BcpRefCount() > 0)
        UnloadBcp();
    SetBcpLibraryName({});
}

// These steering calls go through symbols looked up by name and need Loaded() to be true.
void TFakeBcp::Reset() { FLib.Get<void()>("fakebcp_reset")(); }
void TFakeBcp::Fail(const char *Function) { FLib.Get<void(const char *)>("fakebcp_fail")(Function); }
void TFakeBcp::FailAfter(const char *Function, int Calls)
{
    FLib.Get<void(const char *, int)>("fakebcp_fail_after")(Function, Calls);
}
void TFakeBcp::Unsaved(int Rows) { FLib.Get<void(int)>("fakebcp_unsaved")(Rows); }
// The library's text is copied into a QString as UTF-8.
QString TFakeBcp::Log() const { return QString::fromUtf8(FLib.Get<const char *()>("fakebcp_log")()); }
} // namespace vxtest
