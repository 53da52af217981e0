#pragma once
// The decisions of the source options dialog, kept apart from its widgets so
// tests call them without a window: what each source kind shows, what OK
// refuses, how the chosen tables are written and read back, and which
// tables the search box and the table mask pick.

#include "QelTypes.h"

#include <QString>
#include <QStringList>

// What the dialog shows for one source kind.
struct TReaderLayout {
    bool TextTab = false;       // the "Text" page and the group "Lines to Skip:"
    bool ConnectionTab = false; // the connection page
    QString ConnectionCaption;  // its tab caption
    QString ServerLabel;        // caption of the server combo; empty: left as it is
    QString FileFilter;         // filter of the file edit; empty: left as it is
    bool OdbcAdmin = false;     // "ODBC Administrator" and "Disable Bulk Fetch"
    bool Login = false;         // user name and password with their labels
    bool FileEdit = false;      // the file edit and the Excel/Access mask
    bool FolderEdit = false;
    bool Database = false;
    bool ExcelVersion = false;
    bool AccessVersion = false;
    bool Server = false;        // the server combo; its list is filled for the kind
};
TReaderLayout ReaderLayout(TDataSourceType Type);

// The kind name the connection browser lists servers and tables by.
QString ReaderServerKind(TDataSourceType Type); // "ODBC", "SQL SERVER" or "ORACLE"

// Types whose tables or statement the dialog edits (ODBC to Oracle).
bool IsDatabaseSource(TDataSourceType Type);

// The first check OK fails, or an empty text when all pass. The statement
// and the table list are those of C.
QString CheckReaderConnection(const TReaderConnection &C);

// The source table kept on OK: Current when it is one of Tables (sorted),
// else the first of them, else empty.
QString ChooseSourceTable(const QString &Current, const QStringList &Tables);

// The names a table mask selects: the whole name matches Mask, case counts.
// An empty mask selects nothing and says so with False (the caller then
// leaves its selection as it is).
bool MaskTables(const QStringList &Names, const QString &Mask, QStringList &Selected);
