/*
 * Pure functions behind the source options dialog; none of them touch a widget. They give the
 * layout for each source kind and the kind name used to list servers and tables. They also run the
 * checks OK applies, choose the table to keep and pick the tables a mask selects.
 */
#include "ReaderPropRules.h"

#include "qelDataReaderUn.h"
#include "qeltools.h"

TReaderLayout ReaderLayout(TDataSourceType Type)
{
    // A kind that the switch does not name keeps this all-false layout, without a connection tab
    // or a text tab.
    TReaderLayout l;
    switch (Type) {
    case dsText:
        l.TextTab = true;
        l.FileFilter = QStringLiteral("All files (*.*)|*.*");
        break;
    case dsExcel:
        l.ConnectionCaption = QStringLiteral("Excel");
        l.FileFilter = QStringLiteral(
            "Excel (*.xls)|*.xls|Excel (*.xlsx)|*.xlsx|Excel (*.xlsm)|*.xlsm|Excel (*.xlsb)|*.xlsb");
        l.FileEdit = l.ExcelVersion = true;
        break;
    case dsAccess:
        l.ConnectionCaption = QStringLiteral("Access");
        l.FileFilter = QStringLiteral("Access (*.mdb)|*.mdb|Access (*.accdb)|*.accdb");
        l.FileEdit = l.AccessVersion = l.Login = true;
        break;
    case dsDbf:
        l.ConnectionCaption = QStringLiteral("DBF");
        l.FolderEdit = true;
        break;
    case dsODBC:
        l.ConnectionCaption = QStringLiteral("ODBC");
        l.ServerLabel = QStringLiteral("Data Source:");
        l.OdbcAdmin = l.Login = l.Server = true;
        break;
    case dsSqlServer:
        l.ConnectionCaption = QStringLiteral("MS SQL Server");
        l.ServerLabel = QStringLiteral("Server Name:");
        l.Login = l.Server = l.Database = true;
        break;
    case dsOracle:
        l.ConnectionCaption = QStringLiteral("Oracle");
        l.ServerLabel = QStringLiteral("Tns:");
        l.Login = l.Server = true;
        break;
    default:
        break;
    }
    // The connection tab shows exactly when a caption was set, so the text kind shows only its
    // text tab.
    l.ConnectionTab = !l.ConnectionCaption.isEmpty();
    return l;
}

QString ReaderServerKind(TDataSourceType Type)
{
    switch (Type) {
    case dsODBC: return QStringLiteral("ODBC");
    case dsSqlServer: return QStringLiteral("SQL SERVER");
    // Every type other than ODBC and SQL Server, not only Oracle, reports as ORACLE.
    default: return QStringLiteral("ORACLE");
    }
}

// This relies on the database kinds forming one run in the enum, from dsODBC to dsOracle.
bool IsDatabaseSource(TDataSourceType Type) { return Type >= dsODBC && Type <= dsOracle; }

QString CheckReaderConnection(const TReaderConnection &C)
{
    const TDataSourceType t = C.SourceType;
    // The checks run in a fixed order and the first one that fails wins. For example, an SQL
    // Server table source with no tables and no server name reports the missing tables.
    if (IsDatabaseSource(t) && C.SourceIsTable) {
        // The run would stop on it: the engine refuses an empty mask with this text.
        if (C.OdbcUseMask && C.OdbcMask.isEmpty())
            return QStringLiteral("The table mask is empty: give a mask such as * to read every table");
        if (C.SourceTables.isEmpty())
            return QStringLiteral("Please provide Source table name");
    }
    // IsBlankText is used, so a statement of only white space counts as missing.
    if (IsDatabaseSource(t) && !C.SourceIsTable && IsBlankText(AnsiToWide(C.SelectStatement)))
        return QStringLiteral("Please provide Source Select Statement");
    // The server and database names are checked for SQL Server only; ODBC and Oracle need only
    // their tables or statement here, and Oracle its TNS name.
    if (t == dsSqlServer && C.ServerName.isEmpty())
        return QStringLiteral("Please provide SQL Server name");
    if (t == dsSqlServer && C.Database.isEmpty())
        return QStringLiteral("Please provide SQL Server Database name");
    if (t == dsOracle && C.OracleDatabase.isEmpty())
        return QStringLiteral("Please provide Oracle TNS name");
    if (t == dsDbf && C.SourceDirectory.isEmpty())
        return QStringLiteral("Please provide Source Directory name");
    if (t == dsExcel && C.SourceFile.isEmpty())
        return QStringLiteral("Please provide Source Excel file name");
    if (t == dsAccess && C.SourceFile.isEmpty())
        return QStringLiteral("Please provide Source Access Database Name");
    return {};
}

QString ChooseSourceTable(const QString &Current, const QStringList &Tables)
{
    // For example, Current "B" with Tables "A","B" keeps "B"; Current "X" gives "A"; an empty list
    // gives an empty name.
    if (Tables.contains(Current))
        return Current;
    return Tables.isEmpty() ? QString() : Tables.first();
}

bool MaskTables(const QStringList &Names, const QString &Mask, QStringList &Selected)
{
    if (Mask.isEmpty())
        return false;
    // Selected is cleared only for a non-empty mask, so a mask that matches nothing still returns
    // true with an empty selection.
    Selected.clear();
    for (const QString &n : Names)
        if (TableMatchesMask(n, Mask))
            Selected << n;
    return true;
}
