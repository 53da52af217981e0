#pragma once
// Rules of the wizard's connection pages, without a window: the database
// type texts and what each type shows, the kinds handed to the connection
// browser, and the connection string the query builder gets.

#include "QelTypes.h"

#include <QString>

// The type combos hold "ORACLE", "SQL SERVER" or "ODBC" (or what a
// configuration set): exactly "ORACLE" is Oracle, exactly "SQL SERVER" is
// SQL Server, any other text ODBC.
TDataTargetType TargetDbTypeFromText(const QString &Text);
QString TargetDbTypeText(TDataTargetType Type);

// What choosing a target database type shows on the target page.
struct TTargetTypeView {
    bool Known = false;   // one of the three types; any other text changes nothing
    QString ServerLabel;  // "Data Source:", "Tns Name:", "Server Name:"
    int AdvancedTab = 0;  // loading options: 0 Oracle, 1 SQL Server, 2 ODBC
    bool ShowDatabase = false;
    QString Separator;    // the statement separator after the choice
};
TTargetTypeView TargetTypeView(const QString &Kind, const QString &Separator);

// Label of the import connection's server combo.
QString SourceServerLabel(TDataSourceType Type);
// Kind names of the connection browser for a database source: "ODBC",
// "SQL SERVER", "ORACLE"; the connection check says "SQLSERVER".
QString SourceListKind(TDataSourceType Type);
QString SourceCheckKind(TDataSourceType Type);

// The query builder's connection string for the export tab's database,
// made by the engine's builder so every value is quoted as it must be.
QString ExportQueryBuilderConnection(const QString &Kind, const QString &Server, const QString &UserName,
                                     const QString &Password, const QString &Database);
