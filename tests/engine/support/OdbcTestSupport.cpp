/*
 * Test helpers for the database tests. They provide fixed DSN names, a test.sqlite file inside
 * FDir, connection strings read from the environment, and names unique within a process. ExecSql
 * and QueryRows wrap the ODBC helpers and report failures to the running test. TFakeLibrary loads
 * a shared library by path and looks up its symbols.
 */
#include "OdbcTestSupport.h"

#include "ODBCHUn.h"

#include <QCoreApplication>
#include <QDir>

#include <dlfcn.h>

namespace vxtest {
QString SqliteDsn() { return QStringLiteral("VxSQLite"); }
// This DSN is exactly 40 characters long.
QString LongSqliteDsn() { return QStringLiteral("VxSQLite_Data_Source_Name_Of_40_Chars_XY"); }

// FPath is built from FDir, so FDir must be declared before FPath, because members are initialised
// in declaration order.
TSqliteDb::TSqliteDb() : FPath(FDir.filePath(QStringLiteral("test.sqlite"))) {}

QString TSqliteDb::ConnectionString() const
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1;Timeout=100000;").arg(FPath);
}

QString PostgresConnectionString(bool Unicode)
{
    return qEnvironmentVariable(Unicode ? "VX_PG_ODBC" : "VX_PG_ODBC_ANSI");
}

QString UniqueName(const QString &Prefix)
{
    static int counter = 0;
    // The name joins the process id and a per-process counter: UniqueName("t") gives t_<pid>_1,
    // then t_<pid>_2.
    return QStringLiteral("%1_%2_%3").arg(Prefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

bool ExecSql(const QString &ConnectionString, const QStringList &Statements, QString &Msg)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!OdbcConnect(env, dbc, ConnectionString, {}, {}, Msg))
        return false;
    for (const QString &sql : Statements)
        if (!ExecOdbcDirect(dbc, sql, Msg)) {
            // The failing statement is put in front of the driver's message so the caller can see
            // which one broke.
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
    if (!OpenOdbcQuery(env, dbc, stmt, ConnectionString, {}, {}, {}, Sql, descs, msg, false, false)) {
        // A query that cannot be opened yields no rows and a non-fatal test failure.
        ADD_FAILURE() << "query failed: " << Sql.toStdString() << msg.toStdString();
        return rows;
    }
    TOdbcFetch r;
    while ((r = FetchOdbcRow(stmt, descs, msg)) == ofRow) {
        QStringList row;
        for (const TODBCFieldDesc &d : descs)
            row << d.Value;
        rows << row;
    }
    // Rows fetched before the error are still returned.
    if (r == ofError)
        ADD_FAILURE() << "fetch failed: " << msg.toStdString();
    CloseOdbcStatement(env, dbc, stmt, descs);
    return rows;
}

QString FakeLibraryPath(const char *EnvName) { return qEnvironmentVariable(EnvName); }

TFakeLibrary::TFakeLibrary(const QString &Path)
{
    // RTLD_NOW resolves every symbol at load time. If loading fails, FHandle stays null and Symbol
    // returns nullptr.
    FHandle = dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_LOCAL);
}

TFakeLibrary::~TFakeLibrary()
{
    if (FHandle)
        dlclose(FHandle);
}

void *TFakeLibrary::Symbol(const char *Name) const { return FHandle ? dlsym(FHandle, Name) : nullptr; }
} // namespace vxtest
