/*
 * Answers three questions about a database before a transfer: which servers a kind offers, which
 * tables or views a connection holds, and whether a connection can be made. "ODBC" goes through
 * the ODBC helper calls, "ORACLE" through the session os and its prepared query ods, and "SQL
 * SERVER" through the ADO connection adc. The Oracle and SQL Server paths log on or open first and
 * log off or close when done; TestConnection is the one exception, since it leaves an Oracle
 * session logged on. Every failure passes through raise, which masks passwords before throwing.
 */
#include "impDMun.h"

#include "ODBCHUn.h"
#include "qeltools.h"

namespace {
// Each of the user's own tables as OWNER.NAME; a name holding a blank, found by INSTRB, is put in
// double quotes so the text can be used in SQL as it stands.
const QString kTables = QStringLiteral(
    "select owner||'.'||Decode(INSTRB(table_name,' ', 1, 1),0,table_name,'\"'||table_name||'\"')  from all_tables "
    "where owner=user ");
const QString kViews = QStringLiteral(
    "select owner||'.'||Decode(INSTRB(view_name,' ', 1, 1),0,view_name,'\"'||view_name||'\"')  from all_views "
    "where owner=user ");

// Every table and view of the connection as [catalog].[schema].[name]; kNoViews is appended to
// leave the views out.
const QString kSqlServerTables = QStringLiteral(
    "SELECT '['+TABLE_CATALOG + '].[' + TABLE_SCHEMA + '].[' + TABLE_NAME+']' AS Expr1 FROM   INFORMATION_SCHEMA.TABLES");
const QString kNoViews = QStringLiteral(" where table_type<>'VIEW'");

// Every error text is masked here, including the texts that come back from the clients.
[[noreturn]] void raise(const QString &Message) { throw EQelError(MaskPasswords(Message)); }

// The one SQLOLEDB connection string of the system.
QString SqlServerAdoString(const QString &Server, const QString &Database, const QString &UserName,
                           const QString &Password)
{
    TReaderConnection c;
    c.SourceType = dsSqlServer;
    c.ServerName = WideToAnsi(Server);
    c.Database = WideToAnsi(Database);
    c.UserName = WideToAnsi(UserName);
    c.Password = WideToAnsi(Password);
    return ReaderConnectionToAdo(c);
}
} // namespace

TimpDM::TimpDM() : ods(&os), odsSeq(&os)
{
    ods.ReadBuffer = 100;
    // Eight SQL lines: the tables query, an empty slot, union all, the views query, a second empty
    // slot, an empty line, the ordering, and an empty line; ListTables fills the two slots to
    // comment the views out.
    ods.SQL = QStringList{kTables, QString(), QStringLiteral("union all"), kViews,
                          QString(), QString(), QStringLiteral("order by 1"), QString()};
    odsSeq.ReadBuffer = 100;
    odsSeq.SQL = QStringList{QStringLiteral("select sequence_name||'.nextval' from user_sequences order by 1")};
}

TimpDM::~TimpDM() = default;

void TimpDM::ListServers(const QString &Kind, QStringList &List)
{
    List.clear();
    QString msg;
    if (Kind == QLatin1String("ODBC")) {
        ListDataSources(List, msg);
    } else if (Kind == QLatin1String("ORACLE")) {
        // "A=B=" names A and B; text after the last "=" is no name.
        QStringList pieces = GetTnsAliases().split(QLatin1Char('='));
        // Example: "A=B=" splits into A, B and an empty piece, and the empty piece is dropped; an
        // empty alias text gives an empty list.
        pieces.removeLast();
        List = pieces;
    } else if (Kind == QLatin1String("SQL SERVER")) {
        BrowseSqlServers(List, msg);
    }
}

void TimpDM::LogOnOracle(const QString &Server, const QString &UserName, const QString &Password)
{
    // Any earlier session is ended first, so the new credentials take effect; a logon error is
    // raised again with its passwords masked.
    os.LogOff();
    os.LogonUsername = UserName;
    os.SetLogonPassword(Password);
    os.LogonDatabase = Server;
    try {
        os.LogOn();
    } catch (const EQelError &e) {
        raise(e.Message);
    }
}

void TimpDM::OpenSqlServer(const QString &Server, const QString &Database, const QString &UserName,
                           const QString &Password)
{
    // Closed first so the new connection string applies to a fresh open.
    adc.Close();
    adc.SetConnectionString(SqlServerAdoString(Server, Database, UserName, Password));
    QString msg;
    if (!adc.Open(msg))
        raise(msg);
}

void TimpDM::ListTables(const QString &Kind, const QString &Server, const QString &Database,
                        const QString &UserName, const QString &Password, QStringList &List,
                        bool ShowSystemTables, bool IncludeViews)
{
    if (Kind == QLatin1String("ODBC")) {
        QString msg;
        if (!ListOdbcTables(Server, UserName, Password, List, msg, ShowSystemTables))
            raise(msg.isEmpty() ? QStringLiteral("Could not list the tables of ") + Server : msg);
    } else if (Kind == QLatin1String("ORACLE")) {
        LogOnOracle(Server, UserName, Password);
        ods.SQL[1] = IncludeViews ? QString() : QStringLiteral("/*");
        ods.SQL[4] = IncludeViews ? QString() : QStringLiteral("*/");
        try {
            ods.Execute();
            List.clear();
            for (; !ods.Eof(); ods.Next())
                List << ods.FieldAsString(0);
        } catch (const EQelError &e) {
            // The session is logged off on every outcome: here before raising, and after the loop
            // once the read is complete.
            os.LogOff();
            raise(e.Message);
        }
        os.LogOff();
    } else if (Kind == QLatin1String("SQL SERVER")) {
        OpenSqlServer(Server, Database, UserName, Password);
        TAdoRecordset rows;
        QString msg;
        // Example without views: ...INFORMATION_SCHEMA.TABLES where table_type<>'VIEW' order by 1.
        const QString sql = kSqlServerTables + (IncludeViews ? QString() : kNoViews) + QStringLiteral(" order by 1");
        const bool ok = adc.OpenQuery(sql, 0, rows, msg);
        // Closed before ok is checked, so a failed query also leaves no connection open.
        adc.Close();
        if (!ok)
            raise(msg);
        List.clear();
        for (const std::vector<QVariant> &row : rows.Rows)
            List << (row.empty() ? QString() : row[0].toString());
    }
}

void TimpDM::TestConnection(const QString &Kind, const QString &Server, const QString &Database,
                            const QString &UserName, const QString &Password)
{
    // Unlike ListServers and ListTables, case is ignored here and SQL Server has three accepted
    // spellings.
    const QString kind = Kind.toUpper();
    if (kind == QLatin1String("ODBC")) {
        TOdbcEnv env;
        TOdbcDbc dbc;
        QString msg;
        const bool ok = OdbcConnect(env, dbc, Server, UserName, Password, msg);
        // Disconnected whether or not the connect succeeded.
        OdbcDisconnect(env, dbc);
        if (!ok)
            raise(msg.isEmpty() ? QStringLiteral("Could not connect to ") + Server : msg);
    } else if (kind == QLatin1String("ORACLE")) {
        LogOnOracle(Server, UserName, Password);
    } else if (kind == QLatin1String("SQL SERVER") || kind == QLatin1String("SQLSERVER") ||
               kind == QLatin1String("MS SQL SERVER")) {
        OpenSqlServer(Server, Database, UserName, Password);
        adc.Close();
    } else {
        raise(QStringLiteral("Unknown database type: ") + Kind);
    }
}
