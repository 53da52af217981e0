/*
 * Keeps the catalogue's object list and a per-table column cache, both read through the
 * connection. Refresh empties both and reloads the objects, Fields fills the cache on first
 * request, and Find maps a name as a statement writes it to a listed object.
 */
#include "QbMetadata.h"

bool TQbMetadata::Refresh(QString &Msg)
{
    FObjects.clear();
    FFields.clear();
    // Without a connection both lists stay empty and the refresh counts as a success.
    if (!FConnection)
        return true;
    return FConnection->ListTables(FObjects, Msg);
}

const TAdoTableInfo *TQbMetadata::Find(const QStringList &Name) const
{
    const QString wanted = Name.join(QLatin1Char('.'));
    const TAdoTableInfo *byLast = nullptr;
    int lastMatches = 0;
    for (const TAdoTableInfo &o : FObjects) {
        if (o.Name.join(QLatin1Char('.')).compare(wanted, Qt::CaseInsensitive) == 0)
            return &o;
        if (Name.size() == 1 && o.Name.last().compare(Name[0], Qt::CaseInsensitive) == 0) {
            byLast = &o;
            ++lastMatches;
        }
    }
    // A lone name that several objects end in, such as ORDERS in two schemas, is ambiguous and
    // gives null.
    return lastMatches == 1 ? byLast : nullptr;
}

QStringList TQbMetadata::Fields(const QStringList &Table)
{
    if (!FConnection || Table.isEmpty())
        return {};
    const TAdoTableInfo *object = Find(Table);
    const QStringList name = object ? object->Name : Table;
    // The key is upper-cased so that A.b and a.B share one cache entry.
    const QString key = name.join(QLatin1Char('.')).toUpper();
    auto it = FFields.find(key);
    if (it != FFields.end())
        return it->second;
    QStringList columns;
    QString msg;
    // A table the catalogue cannot describe has no known fields: the
    // statement still runs, and the server says what is wrong with it.
    if (!FConnection->ListColumns(name, columns, msg))
        columns.clear();
    // Failed reads are cached as empty too, so a table is asked about once until the next Refresh.
    FFields[key] = columns;
    return columns;
}

QString TQbMetadata::IdentifierQuote()
{
    QString quote, msg;
    if (!FConnection || !FConnection->IdentifierQuote(quote, msg) || quote.trimmed().isEmpty())
        return QStringLiteral("\"");
    return quote.trimmed();
}
