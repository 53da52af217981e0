#pragma once
// A database connection opened from an ADO-style connection string, for the
// parts that check connections, list tables and run statements: over the
// ODBC layer, or over the Oracle client for the Oracle provider. Every
// statement is saved as soon as it has run. Failures come back as False with
// a message that never shows a password; the password itself is kept only to
// open the connection and cannot be read back.

#include "AdoConnectionString.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TOracleQuery;
class TOracleSession;

// The rows of a query; a null value is a null QVariant.
struct TAdoRecordset {
    QStringList FieldNames;
    std::vector<std::vector<QVariant>> Rows;
};

// A table, view or synonym of a connection, its name in parts, unquoted:
// schema (or Oracle owner) and name, or the name alone where the driver has
// no schemas.
struct TAdoTableInfo {
    enum TKind { tkTable, tkView, tkSynonym };
    QStringList Name;
    TKind Kind = tkTable;
};

class TAdoConnection {
public:
    TAdoConnection();
    ~TAdoConnection();
    TAdoConnection(const TAdoConnection &) = delete;
    TAdoConnection &operator=(const TAdoConnection &) = delete;

    // Closes an open connection; the string is checked by Open.
    void SetConnectionString(const QString &ConnectionString);
    QString Provider() const { return FTarget.Provider; }

    bool Open(QString &Msg); // nothing to do when open
    void Close();
    bool Connected() const;

    // Runs a statement and discards any result.
    bool Execute(const QString &Sql, QString &Msg);
    // At most MaxRecords rows (all when below 1).
    bool OpenQuery(const QString &Sql, int MaxRecords, TAdoRecordset &Result, QString &Msg);
    // The tables and views of the connection: the ODBC catalogue's names, or
    // OWNER.NAME of the logged-on Oracle user.
    bool ListTables(QStringList &List, QString &Msg);
    // The same with each name in parts and its kind; system tables left out.
    bool ListTables(std::vector<TAdoTableInfo> &List, QString &Msg);
    // The column names of a table named by its parts, in table order.
    bool ListColumns(const QStringList &Table, QStringList &Columns, QString &Msg);
    // The character the database quotes identifiers with (blank: none).
    bool IdentifierQuote(QString &Quote, QString &Msg);

private:
    // Runs Sql (after Bind set its variables), hands the executed query to
    // Read and saves the work.
    bool run(const QString &Sql, QString &Msg, const std::function<void(TOracleQuery &)> &Read,
             const std::function<void(TOracleQuery &)> &Bind = nullptr);
    bool queryRows(const QString &Sql, const std::function<void(TOracleQuery &)> &Bind, int MaxRecords,
                   TAdoRecordset &Result, QString &Msg);
    TAdoTarget FTarget;
    QString FError; // of the connection string
    QString FQuote; // the identifier quote, once asked
    std::unique_ptr<TOracleSession> FSession;
};
