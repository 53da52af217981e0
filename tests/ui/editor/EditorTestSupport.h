/*
 * Builds the fixtures the editor tests share: files written to and read back from disk, text and
 * ODBC source connections, target records, and field blocks in the editor's script layout. It also
 * looks up a field list's rows by name. SelectField and FieldRow both resolve names through RowOf,
 * so all three match the same row for a given name.
 */
#pragma once
// Small helpers the mapping editor's tests share.

#include "ImpEdScriptText.h"
#include "ImpEdUnit.h"
#include "qeltools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTableView>
#include "SqlEditorUn.h"

#include <Qsci/qsciscintilla.h>

namespace edtest {

// Writes bytes to a file (folders made); returns its path.
inline QString WriteFile(const QString &Path, const QByteArray &Bytes)
{
    // Every missing parent folder is created first, so a path inside a fresh temporary directory
    // can be written in one call. An empty QString return means that opening the file or writing
    // all the bytes failed.
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        return {};
    return QFileInfo(Path).absoluteFilePath();
}

// Returns an empty array for a file that cannot be opened as well as for an empty file, so callers
// cannot tell the two apart.
inline QByteArray ReadFile(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The quote and the line terminator are always the same. A test that needs header lines or other
// settings changes the returned record, as mapOrders does with HeaderLines.
inline TReaderConnection TextSource(const QString &File, bool Delimited = true, const QByteArray &Delimiter = ",")
{
    TReaderConnection c;
    c.SourceType = dsText;
    c.SourceFile = WideToAnsi(File);
    c.Delimited = Delimited;
    c.Delimiter = Delimiter;
    c.Quote = "\"";
    c.LineTerminator = "{CR}+{LF}";
    return c;
}

// A table of an ODBC data source; Tables is the list the table combo offers.
inline TReaderConnection TableSource(const QString &Server, const QByteArray &Tables, const QByteArray &Table)
{
    TReaderConnection c;
    c.SourceType = dsODBC;
    c.ServerName = WideToAnsi(Server);
    c.SourceIsTable = true;
    c.SourceTables = Tables;
    c.SourceTable = Table;
    return c;
}

inline TDataTargetRec Target(const QString &Server, const QString &Table)
{
    TDataTargetRec t;
    t.Server = WideToAnsi(Server);
    t.TargetTable = WideToAnsi(Table);
    return t;
}

// The rows' field names, upper-cased (PostgreSQL folds unquoted names to lower case).
inline QStringList FieldNames(const TImpEdFrm &F)
{
    QStringList names;
    for (const TFieldRow &r : F.FieldsList->Rows())
        names << r.Field.toUpper();
    return names;
}

// Scans the rows in their current order, which may be sorted, and compares names without case. It
// returns the first position that matches, or -1 when no row does.
inline int RowOf(const TImpEdFrm &F, const QString &Field)
{
    for (int i = 0; i < F.FieldsList->Count(); ++i)
        if (F.FieldsList->Row(i).Field.compare(Field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

inline void SelectField(TImpEdFrm &F, const QString &Field)
{
    // The index is taken in the field column, so the grid's current row becomes the named field's
    // row.
    F.gFieldsList->setCurrentIndex(F.FieldsList->index(RowOf(F, Field), fcField));
}

inline const TFieldRow &FieldRow(const TImpEdFrm &F, const QString &Field)
{
    return F.FieldsList->Row(RowOf(F, Field));
}

inline QString PageTextOf(const TSqlEditorFrm *Page)
{
    return Page->smEditor->text();
}

// A field block as the editor writes it.
inline QString Block(const QString &Field, const QString &Mapping, const QString &MappedTo = QString(),
                     const QString &IfNull = QStringLiteral("Ignore"), const QString &IfError = QStringLiteral("Reject"),
                     bool Key = false)
{
    // Every line ends in CR LF and the block ends with an empty line, so blocks can be appended
    // straight after a script header. Calculated, Format and Default are always empty. A test that
    // needs a calculation replaces the empty Calculated line in the returned text.
    return QStringLiteral("Field=%1\r\nMapping=%2\r\nMappedTo=%3\r\nCalculated=\r\nFormat=\r\nDefault=\r\n"
                          "IfNull=%4\r\nIfError=%5\r\nKey=%6\r\n\r\n")
        .arg(Field, Mapping, MappedTo, IfNull, IfError, Key ? QStringLiteral("True") : QStringLiteral("False"));
}

} // namespace edtest
