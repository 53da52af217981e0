/*
 * Runs SQL against a target named by a connection string, holding one session that is opened on
 * first use. SetConnectionString converts the string with AdoToOdbc and keeps any conversion
 * error, which Open and ListTables then report instead of connecting. Open logs a TOracleSession
 * on, passing a driver from OdbcOracleDriver unless the target takes the Oracle route. Execute and
 * OpenQuery both go through run, which opens the session if needed, executes, lets an optional
 * reader walk the result and commits. Error texts pass through MaskPasswords before they reach
 * Msg.
 */
#include "AdoConnection.h"

#include "OracleClient.h"

#include "ODBCHUn.h"

TAdoConnection::TAdoConnection() = default;
TAdoConnection::~TAdoConnection() = default;

void TAdoConnection::SetConnectionString(const QString &ConnectionString)
{
    // The old session is closed first, so a later Open never reuses a session logged on for the
    // previous string.
    Close();
    FError.clear();
    // On a failed conversion the target is reset and FError keeps the reason, so every Open fails
    // with it until a new string converts.
    if (!AdoToOdbc(ConnectionString, FTarget, FError))
        FTarget = TAdoTarget();
}

bool TAdoConnection::Connected() const { return FSession && FSession->Connected(); }

bool TAdoConnection::Open(QString &Msg)
{
    if (Connected())
        return true;
    if (!FError.isEmpty()) {
        Msg = FError;
        return false;
    }
    // ODBC targets reach the ODBC layer straight; Oracle goes through the
    // client (whose driver is ODBC too, unless a test set another).
    FSession = std::make_unique<TOracleSession>(FTarget.Route == TAdoTarget::arOracle ? nullptr : OdbcOracleDriver());
    FSession->LogonUsername = FTarget.UserName;
    FSession->SetLogonPassword(FTarget.Password);
    FSession->LogonDatabase = FTarget.Route == TAdoTarget::arOracle ? FTarget.OracleDatabase : FTarget.Odbc;
    try {
        FSession->LogOn();
        return true;
    } catch (const EQelError &e) {
        // The failed session is dropped so Connected stays false and the next Open tries to log on
        // again.
        FSession.reset();
        Msg = MaskPasswords(e.Message);
        return false;
    }
}

void TAdoConnection::Close() { FSession.reset(); }

bool TAdoConnection::run(const QString &Sql, QString &Msg, const std::function<void(TOracleQuery &)> &Read)
{
    if (!Open(Msg))
        return false;
    try {
        TOracleQuery q(FSession.get());
        // The statement reaches the query as a list of lines split at each newline.
        q.SQL = Sql.split(QLatin1Char('\n'));
        q.Execute();
        if (Read)
            Read(q);
        // The commit follows the reader, so a query is committed too; an exception at any step
        // returns False with the masked message.
        FSession->Commit();
        return true;
    } catch (const EQelError &e) {
        Msg = MaskPasswords(e.Message);
        return false;
    }
}

bool TAdoConnection::Execute(const QString &Sql, QString &Msg) { return run(Sql, Msg, nullptr); }

bool TAdoConnection::OpenQuery(const QString &Sql, int MaxRecords, TAdoRecordset &Result, QString &Msg)
{
    // Result is emptied before the query and again on failure, so a caller never sees rows from a
    // run that failed.
    Result = TAdoRecordset();
    const bool ok = run(Sql, Msg, [&](TOracleQuery &q) {
        for (int i = 0; i < q.FieldCount(); ++i)
            Result.FieldNames << q.FieldName(i);
        // A MaxRecords below 1 means no limit; with MaxRecords 2 the loop stops after two rows
        // even when the query has more.
        for (; !q.Eof() && (MaxRecords < 1 || qsizetype(Result.Rows.size()) < MaxRecords); q.Next()) {
            std::vector<QVariant> row;
            row.reserve(size_t(q.FieldCount()));
            for (int i = 0; i < q.FieldCount(); ++i)
                row.push_back(q.Field(i));
            Result.Rows.push_back(std::move(row));
        }
    });
    if (!ok)
        Result = TAdoRecordset();
    return ok;
}

bool TAdoConnection::ListTables(QStringList &List, QString &Msg)
{
    List.clear();
    if (!FError.isEmpty()) {
        Msg = FError;
        return false;
    }
    // The ODBC route asks the ODBC layer; the other routes query the catalogue for the current
    // user's tables and views as "owner.name", sorted.
    if (FTarget.Route == TAdoTarget::arOdbc)
        return ListOdbcTables(FTarget.Odbc, FTarget.UserName, FTarget.Password, List, Msg, false);
    TAdoRecordset rows;
    if (!OpenQuery(QStringLiteral("select owner||'.'||table_name from all_tables where owner=user\n"
                                  "union all\n"
                                  "select owner||'.'||view_name from all_views where owner=user\n"
                                  "order by 1"),
                   0, rows, Msg))
        return false;
    for (const std::vector<QVariant> &row : rows.Rows)
        List << row.at(0).toString();
    return true;
}
