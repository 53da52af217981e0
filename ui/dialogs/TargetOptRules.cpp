/*
 * Translates between target kinds and the radio items of the target options dialog, and derives
 * from an item the server texts, the loading page, the default separator and the loading values to
 * hand back. In the four kind mappings, any unknown item or kind falls to the ODBC case.
 */
#include "TargetOptRules.h"

int TargetTypeItem(TDataTargetType T)
{
    switch (T) {
    case dtOracle: return tiOracle;
    case dtSqlServer: return tiSqlServer;
    default: return tiOdbc;
    }
}

TDataTargetType TargetTypeOfItem(int Item)
{
    switch (Item) {
    case tiOracle: return dtOracle;
    case tiSqlServer: return dtSqlServer;
    default: return dtODBC;
    }
}

QString TargetServerKind(int Item)
{
    switch (Item) {
    case tiOracle: return QStringLiteral("ORACLE");
    case tiSqlServer: return QStringLiteral("SQL SERVER");
    default: return QStringLiteral("ODBC");
    }
}

QString TargetServerLabel(int Item)
{
    switch (Item) {
    case tiOracle: return QStringLiteral("Tns Name:");
    case tiSqlServer: return QStringLiteral("Server Name:");
    default: return QStringLiteral("Data Source:");
    }
}

TLoadingPage LoadingPage(int TypeItem, TTransformationType T)
{
    if (TypeItem == tiOracle)
        return lpOracle;
    // Bulk copy is shown only when SQL Server adds all records. SQL Server with any other
    // transformation, and ODBC always, get the commit page.
    if (TypeItem == tiSqlServer && T == ttADD)
        return lpBulkCopy;
    return lpCommit;
}

QString DefaultSeparator(int TypeItem, const QString &Current)
{
    if (!Current.isEmpty())
        return Current;
    if (TypeItem == tiOracle)
        return QStringLiteral("/");
    if (TypeItem == tiSqlServer)
        return QStringLiteral("GO");
    // Reached only with Current empty, so ODBC is given no separator.
    return Current;
}

bool CommitDataFor(int TypeItem, bool CommitEveryArray, bool CommitEveryStatement)
{
    // For example, Oracle with "Commit every Array" unchecked gives false even when "every
    // statement" is chosen on the hidden commit page.
    return TypeItem == tiOracle ? CommitEveryArray : CommitEveryStatement;
}

int BatchSizeFor(int TypeItem, int BatchSize, int ArraySize)
{
    return TypeItem == tiSqlServer ? BatchSize : ArraySize;
}
