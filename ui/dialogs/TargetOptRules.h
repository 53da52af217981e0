#pragma once
// The decisions of the target options dialog, kept apart from its widgets so
// tests call them without a window: the target kinds and their radio items,
// the loading page a kind and transformation show, and the separator a kind
// starts with.

#include "QelTypes.h"

#include <QString>

// Radio items of "Target Data Base type:", in order.
enum TTargetTypeItem { tiOracle = 0, tiSqlServer = 1, tiOdbc = 2 };
int TargetTypeItem(TDataTargetType T);       // Oracle 0, SQL Server 1, any other 2
TDataTargetType TargetTypeOfItem(int Item);  // 0 Oracle, 1 SQL Server, any other ODBC
QString TargetServerKind(int Item);          // "ORACLE", "SQL SERVER", "ODBC"
QString TargetServerLabel(int Item);         // "Tns Name:", "Server Name:", "Data Source:"

// Pages of the loading panel.
enum TLoadingPage { lpOracle = 0, lpBulkCopy = 1, lpCommit = 2 };
TLoadingPage LoadingPage(int TypeItem, TTransformationType T);

// The separator a kind gets when none is set: "/" for Oracle, "GO" for SQL
// Server; any separator already set stays.
QString DefaultSeparator(int TypeItem, const QString &Current);

// The loading options the dialog hands back. CommitData follows the control
// the kind shows: "Commit every Array" for Oracle, the "Commit:" choice
// ("every statement") for SQL Server and ODBC. BatchSize is "Batch Size:" for
// SQL Server, "Array Size:" for the others.
bool CommitDataFor(int TypeItem, bool CommitEveryArray, bool CommitEveryStatement);
int BatchSizeFor(int TypeItem, int BatchSize, int ArraySize);
