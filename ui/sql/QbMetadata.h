#pragma once
// What the query builder knows of a database: its tables, views and
// synonyms and, read when first asked, their columns. Read through a
// TAdoConnection that the caller owns; without one the builder works
// offline and knows nothing.

#include "AdoConnection.h"
#include "QbSqlParser.h"

#include <map>

class TQbMetadata {
public:
    explicit TQbMetadata(TAdoConnection *Connection = nullptr) : FConnection(Connection) {}

    bool Online() const { return FConnection && FConnection->Connected(); }
    TAdoConnection *Connection() const { return FConnection; }
    // Reads the list of objects again and forgets the columns read so far.
    bool Refresh(QString &Msg);
    const std::vector<TAdoTableInfo> &Objects() const { return FObjects; }
    // The catalogue's object for a name as a statement writes it: the same
    // parts ignoring case, or a name alone that only one object ends in.
    const TAdoTableInfo *Find(const QStringList &Name) const;
    // The columns of a table, read once; empty when unknown or offline.
    QStringList Fields(const QStringList &Table);
    TQbFieldLookup Lookup()
    {
        return [this](const QStringList &Table) { return Fields(Table); };
    }
    // The driver's identifier quote ('"' when it cannot be asked).
    QString IdentifierQuote();

private:
    TAdoConnection *FConnection;
    std::vector<TAdoTableInfo> FObjects;
    std::map<QString, QStringList> FFields; // by upper-cased dotted name
};
