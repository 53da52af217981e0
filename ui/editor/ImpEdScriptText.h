#pragma once
// The mapping editor's state as an import configuration script: writing it
// line by line in the script's order, reading one back through the engine's
// script reader with the editor's own resets and gates, and the bytes of a
// script file (UTF-8 with byte-order mark, CR LF after every line).

#include "ImpEdFieldsList.h"
#include "QelTypes.h"
#include "TargetOptUn.h"

#include <QStringList>

#include <vector>

// What a script holds of the editor.
struct TImpEdScript {
    TReaderConnection Source;
    TTargetSettings Target; // the target, its loading options and the rejected-records format
    QString Filter;
    TFieldMaps SourceFields;          // one per source column, names and positions as written
    bool FieldsListOpen = false;      // no field blocks are written while the list is closed
    std::vector<TFieldRow> Rows;      // the field blocks, in list order
    QStringList SqlBefore, SqlAfter;  // lines
    QStringList Warnings;             // the lines its reader skipped
};

// The defaults a source hands out: an empty delimiter or quote becomes one
// blank, a 0 first field, block count or block length becomes 1.
void CompleteSourceConnection(TReaderConnection &C);

QString SourceTypeWord(TDataSourceType T); // "TEXT" for none and entered
QString TargetTypeWord(TDataTargetType T); // "UNKNOWN" for any but ODBC, ORACLE, SQLSERVER

// The script's lines (without line ends).
QStringList WriteImpEdScript(const TImpEdScript &S);

// Reads Lines over S, which holds the editor's present state: the editor's
// resets first, then what the script sets. Without ParseConnection the
// source and target types and connection values stay; with
// DisableDataSource the file source types are ignored. False with the
// reader's message (naming the line) when a line cannot be read; S is then
// unchanged. Field blocks are not read here (the target field refresh does).
bool ReadImpEdScript(const QStringList &Lines, bool ParseConnection, bool DisableDataSource, TImpEdScript &S,
                     QString &Msg);

// The field blocks of a script as rows of the field list, one per target
// field in the order of its first block, each read as a listing of the
// target's fields reads it.
std::vector<TFieldRow> ReadFieldBlockRows(const QStringList &Lines);

// The editor names source fields in brackets ([CODE]; [F2] for the second
// when it has no name). Gives the source fields of S, read from Lines, those
// names, and rewrites Lines and S's filter so that every mapping, Calculated
// expression and filter names the same fields as before, as a run resolves
// them. False, with nothing changed, when some of them could not follow: the
// script then keeps its own names.
bool BracketSourceFieldNames(QStringList &Lines, TImpEdScript &S);

// A script file's bytes: the UTF-8 byte-order mark, then every line followed by CR LF.
QByteArray ScriptFileBytes(const QStringList &Lines);
// A script file's lines: UTF-8 or UTF-16 by their byte-order mark, else
// UTF-8 when valid, else Windows-1252; split at CR LF, CR and LF alike.
QStringList ScriptFileLines(const QByteArray &Bytes);

// The Template page shows a script with the values of its Password lines (of
// the Datasource and DataTarget sections) replaced by ScriptPasswordMask();
// Hidden keeps each section's value. Unmasking puts them back on the lines
// still holding the mask; a password typed over the mask is taken as typed.
struct TScriptPasswords {
    QString Source, Target;
};
const QString &ScriptPasswordMask();
QStringList MaskScriptPasswords(QStringList Lines, TScriptPasswords &Hidden);
QStringList UnmaskScriptPasswords(QStringList Lines, const TScriptPasswords &Hidden);
