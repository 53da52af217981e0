#include "OdbcTestSupport.h"

#include "ODBCHUn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace vxtest {
QString SqliteDsn() { return QStringLiteral("VxSQLite"); }
QString LongSqliteDsn() { return QStringLiteral("VxSQLite_Data_Source_Name_Of_40_Chars_XY"); }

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
    r.Fractions = Ms;
    return r;
}

QString TSqliteDb::ConnectionString() const
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1;Timeout=100000;").arg(FPath);
}

QString PostgresConnectionString(bool Unicode)
{
    return qEnvironmentVariable(Unicode ? "VX_PG_ODBC" : "VX_PG_ODBC_ANSI");
}

TSqlServerOnPostgres::TSqlServerOnPostgres()
    : FSavedSysIni(qgetenv("ODBCSYSINI")), FSavedPort(qgetenv("PGPORT"))
{
    const QByteArray port = qgetenv("VX_PG_PORT");
    QFile list(QDir(QString::fromLocal8Bit(FSavedSysIni)).filePath(QStringLiteral("odbcinst.ini")));
    if (port.isEmpty() || !FDir.isValid() || !list.open(QIODevice::ReadOnly))
        return;
    // The PostgreSQL entry's driver library, then the same list with "SQL Server" pointing at it.
    const QString text = QString::fromUtf8(list.readAll());
    const qsizetype section = text.indexOf(QLatin1String("[PostgreSQL Unicode]"));
    const qsizetype driver = text.indexOf(QLatin1String("Driver="), section);
    if (section < 0 || driver < 0)
        return;
    const QString library = text.mid(driver + 7, text.indexOf(QLatin1Char('\n'), driver) - driver - 7).trimmed();
    QString changed = text;
    changed.replace(QLatin1String("[SQL Server]"), QLatin1String("[SQL Server on SQLite]"));
    changed += QLatin1String("\n[SQL Server]\nDriver=") + library + QLatin1Char('\n');
    QFile out(FDir.filePath(QStringLiteral("odbcinst.ini")));
    if (!out.open(QIODevice::WriteOnly) || out.write(changed.toUtf8()) < 0)
        return;
    out.close();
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
    if (FSavedPort.isEmpty())
        qunsetenv("PGPORT");
    else
        qputenv("PGPORT", FSavedPort);
}

QString UniqueName(const QString &Prefix)
{
    static int counter = 0;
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
    if (r == ofError)
        ADD_FAILURE() << "fetch failed: " << msg.toStdString();
    CloseOdbcStatement(env, dbc, stmt, descs);
    return rows;
}

QString FakeLibraryPath(const char *EnvName) { return qEnvironmentVariable(EnvName); }

TFakeLibrary::TFakeLibrary(const QString &Path)
{
    FHandle = dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_LOCAL);
}

TFakeLibrary::~TFakeLibrary()
{
    if (FHandle)
        dlclose(FHandle);
}

void *TFakeLibrary::Symbol(const char *Name) const { return FHandle ? dlsym(FHandle, Name) : nullptr; }

TFakeBcp::TFakeBcp() : FLib(FakeLibraryPath("VX_FAKE_BCP_LIBRARY"))
{
    if (!Loaded())
        return;
    Reset();
    SetBcpLibraryName(FakeLibraryPath("VX_FAKE_BCP_LIBRARY"));
}

TFakeBcp::~TFakeBcp()
{
    while (BcpRefCount() > 0)
        UnloadBcp();
    SetBcpLibraryName({});
}

void TFakeBcp::Reset() { FLib.Get<void()>("fakebcp_reset")(); }
void TFakeBcp::Fail(const char *Function) { FLib.Get<void(const char *)>("fakebcp_fail")(Function); }
void TFakeBcp::Unsaved(int Rows) { FLib.Get<void(int)>("fakebcp_unsaved")(Rows); }
QString TFakeBcp::Log() const { return QString::fromUtf8(FLib.Get<const char *()>("fakebcp_log")()); }
} // namespace vxtest
