/*
 * Turns an ADO-style connection string into a target and opens a TOracleSession over it, either
 * through the Oracle client or through an ODBC driver. SetConnectionString keeps any parse error
 * in FError, and the public calls return that error before touching the database. Open creates the
 * session lazily, so run, Execute and the queries connect on demand. run commits right after each
 * statement, and queryRows gathers the rows into a TAdoRecordset. Table and column listings use
 * the ODBC catalogue helpers for ODBC targets and the Oracle dictionary views otherwise, and the
 * identifier quote is asked for once and kept in FQuote.
 */
#include "AdoConnection.h"

#include "OracleClient.h"

#include "ODBCHUn.h"

TAdoConnection::TAdoConnection() = default;
TAdoConnection::~TAdoConnection() = default;

void TAdoConnection::SetConnectionString(const QString &ConnectionString)
{
    // Closing first means no session outlives the string it was opened from, and clearing FQuote
    // makes the quote be asked for again, since the new target may quote differently.
    Close();
    FError.clear();
    FQuote.clear();
    // A string that does not convert leaves a default target and the message in FError, which Open
    // and the listings then return instead of connecting.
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
    // The Oracle route logs on to the Oracle database name, and the other routes log on to the
    // ODBC name.
    FSession->LogonDatabase = FTarget.Route == TAdoTarget::arOracle ? FTarget.OracleDatabase : FTarget.Odbc;
    try {
        FSession->LogOn();
        return true;
    } catch (const EQelError &e) {
        // Dropping the failed session keeps Connected false, so the next Open builds a fresh
        // session and tries again.
        FSession.reset();
        Msg = MaskPasswords(e.Message);
        return false;
    }
}

void TAdoConnection::Close() { FSession.reset(); }

bool TAdoConnection::run(const QString &Sql, QString &Msg, const std::function<void(TOracleQuery &)> &Read,
                         const std::function<void(TOracleQuery &)> &Bind)
{
    if (!Open(Msg))
        return false;
    try {
        TOracleQuery q(FSession.get());
        // The query takes its text as a list of lines, so the statement is split at each newline.
        q.SQL = Sql.split(QLatin1Char('\n'));
        if (Bind)
            Bind(q);
        q.Execute();
        if (Read)
            Read(q);
        // Every statement, a query included, is committed as soon as it has run. A statement that
        // throws is not committed, but the session stays open for the next call.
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
    return queryRows(Sql, nullptr, MaxRecords, Result, Msg);
}

bool TAdoConnection::queryRows(const QString &Sql, const std::function<void(TOracleQuery &)> &Bind, int MaxRecords,
                               TAdoRecordset &Result, QString &Msg)
{
    // Result is emptied before the run and again after a failure, so a failed query never hands
    // back rows that were only partly read.
    Result = TAdoRecordset();
    const auto read = [&](TOracleQuery &q) {
        for (int i = 0; i < q.FieldCount(); ++i)
            Result.FieldNames << q.FieldName(i);
        // A MaxRecords of 0 or below reads to Eof. With MaxRecords 5, the loop stops after five
        // rows even when the query has more.
        for (; !q.Eof() && (MaxRecords < 1 || qsizetype(Result.Rows.size()) < MaxRecords); q.Next()) {
            std::vector<QVariant> row;
            row.reserve(size_t(q.FieldCount()));
            for (int i = 0; i < q.FieldCount(); ++i)
                row.push_back(q.Field(i));
            Result.Rows.push_back(std::move(row));
        }
    };
    const bool ok = run(Sql, Msg, read, Bind);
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
    if (FTarget.Route == TAdoTarget::arOdbc)
        return ListOdbcTables(FTarget.Odbc, FTarget.UserName, FTarget.Password, List, Msg, false);
    std::vector<TAdoTableInfo> tables;
    if (!ListTables(tables, Msg))
        return false;
    // Each name is joined from its parts, so {"SCOTT","EMP"} becomes "SCOTT.EMP".
    for (const TAdoTableInfo &t : tables)
        List << t.Name.join(QLatin1Char('.'));
    return true;
}

bool TAdoConnection::ListTables(std::vector<TAdoTableInfo> &List, QString &Msg)
{
    List.clear();
    if (!FError.isEmpty()) {
        Msg = FError;
        return false;
    }
    if (FTarget.Route == TAdoTarget::arOdbc) {
        std::vector<TOdbcTableName> names;
        if (!ListOdbcTableNames(FTarget.Odbc, FTarget.UserName, FTarget.Password, names, Msg, false))
            return false;
        for (const TOdbcTableName &n : names) {
            TAdoTableInfo t;
            // The type is compared in upper case, so "system table" is dropped and "BASE TABLE" is
            // kept as a table, while a synonym must be named exactly SYNONYM or ALIAS.
            const QString type = n.Type.toUpper();
            // System views, temporary tables and the like are not offered.
            if (type.contains(QLatin1String("SYSTEM")) || type.contains(QLatin1String("TEMPORARY")))
                continue;
            if (type.contains(QLatin1String("VIEW")))
                t.Kind = TAdoTableInfo::tkView;
            else if (type == QLatin1String("SYNONYM") || type == QLatin1String("ALIAS"))
                t.Kind = TAdoTableInfo::tkSynonym;
            else if (!type.contains(QLatin1String("TABLE")))
                continue;
            // The catalog is the database connected to: the schema names the table.
            if (!n.Schema.isEmpty())
                t.Name << n.Schema;
            t.Name << n.Name;
            List.push_back(t);
        }
        return true;
    }
    TAdoRecordset rows;
    // The third column marks a table with 0 and a view with 1, and owner=user keeps only the
    // logged-on user's objects. MaxRecords 0 reads every row.
    if (!OpenQuery(QStringLiteral("select owner, table_name, 0 from all_tables where owner=user\n"
                                  "union all\n"
                                  "select owner, view_name, 1 from all_views where owner=user\n"
                                  "order by 1, 2"),
                   0, rows, Msg))
        return false;
    for (const std::vector<QVariant> &row : rows.Rows)
        List.push_back({{row.at(0).toString(), row.at(1).toString()},
                        row.at(2).toInt() ? TAdoTableInfo::tkView : TAdoTableInfo::tkTable});
    return true;
}

bool TAdoConnection::IdentifierQuote(QString &Quote, QString &Msg)
{
    if (!FError.isEmpty()) {
        Msg = FError;
        return false;
    }
    if (FQuote.isEmpty()) {
        if (FTarget.Route == TAdoTarget::arOracle)
            FQuote = QStringLiteral("\"");
        else if (!GetOdbcIdentifierQuote(FTarget.Odbc, FTarget.UserName, FTarget.Password, FQuote, Msg))
            return false;
    }
    Quote = FQuote;
    return true;
}

bool TAdoConnection::ListColumns(const QStringList &Table, QStringList &Columns, QString &Msg)
{
    Columns.clear();
    if (!FError.isEmpty()) {
        Msg = FError;
        return false;
    }
    if (FTarget.Route == TAdoTarget::arOracle) {
        TAdoRecordset rows;
        // In a name of two or more parts, the last part is the table and the one before it is the
        // owner. A one-part name is looked up among the user's own tables, so {"SCOTT","EMP"}
        // binds OWNER to SCOTT and TNAME to EMP.
        const bool owned = Table.size() > 1;
        const QString sql = QStringLiteral("select column_name from all_tab_columns where table_name = :TNAME and ") +
                            (owned ? QStringLiteral("owner = :OWNER") : QStringLiteral("owner = user")) +
                            QStringLiteral(" order by column_id");
        const auto bind = [&](TOracleQuery &q) {
            q.DeclareVariable(QStringLiteral("TNAME"), otString);
            q.SetVariable(QStringLiteral("TNAME"), Table.last());
            if (owned) {
                q.DeclareVariable(QStringLiteral("OWNER"), otString);
                q.SetVariable(QStringLiteral("OWNER"), Table.at(Table.size() - 2));
            }
        };
        if (!queryRows(sql, bind, 0, rows, Msg))
            return false;
        for (const std::vector<QVariant> &row : rows.Rows)
            Columns << row.at(0).toString();
        return true;
    }
    QString quote;
    if (!IdentifierQuote(quote, Msg))
        return false;
    // Every part quoted as the driver quotes, so any name reaches its table.
    const QString q = quote.trimmed();
    QStringList parts;
    for (const QString &p : Table)
        parts << (q.isEmpty() ? p : q + QString(p).replace(q, q + q) + q);
    TODBCFieldDescs descs;
    if (!GetOdbcTableFields(FTarget.Odbc, QString(), FTarget.UserName, FTarget.Password, parts.join(QLatin1Char('.')),
                            descs, Msg))
        return false;
    for (const TODBCFieldDesc &d : descs)
        Columns << d.Name;
    return true;
}
