#pragma once
// Reading of an import configuration script: the sections Datasource,
// SourceFields, DataTarget, SqlBefore and SqlAfter, and the per-field blocks.

#include "QelTypes.h"

#include <QStringList>

#include <optional>
#include <vector>

// Keys only the mapping editor reads; the engine never copies them. Each is
// unset when the script lacks it.
struct TImportScriptEditorKeys {
    QString DataSourceType; // the last DataSourceType and DataTargetType words,
    QString DataTargetType; // trimmed and upper-cased (ORACLE included)
    std::optional<QByteArray> SourceServerName, SourceDatabase, SourceUserName, SourcePassword;
    std::optional<QByteArray> TargetServer, TargetDatabase, TargetUserName, TargetPassword;
    std::optional<bool> ShowSystemTables;
    std::optional<QByteArray> Directory;
};

// What a script sets. The caller fills it with its current settings; reading
// resets what every script resets and overwrites what the script holds.
struct TImportScript {
    TReaderConnection Source;
    TDataTargetRec DataTarget; // the script sets TargetTable and TransformationType
    bool UseOracleDirectPath = false;
    bool CommitData = false;
    bool FireTriggers = false;
    bool KeepIdentity = false;
    bool KeepNulls = false;
    bool CheckConstraints = false;
    int BatchSize = 0;
    QByteArray SqlSeparator;
    QString Filter;
    bool AbortOnError = false;
    bool WriteRejected = false;
    TFieldMaps SourceFields;
    QStringList SqlBefore;
    QStringList SqlAfter;
    TImportScriptEditorKeys Editor;
    // Key lines no section reads, as "Configuration script line 9: unknown
    // key HeaderLine, ignored"; the script is read all the same.
    QStringList Warnings;
};

// Reads the script's sections into S. On a malformed line (a number that is
// no number, a bad source field line) returns false with a message naming the
// line; what was read before it stays in S.
bool ReadImportScript(const QStringList &Lines, TImportScript &S, QString &Msg);

// Reads each target field's block (FieldBlockLines: the eight lines after
// it, blank lines not counted) into Defs, matches SourceIndex against
// SourceFields and clears the value fields. A field without a block keeps
// what it has.
bool ReadFieldBlocks(const QStringList &Lines, TQELFieldDefs &Defs, const TFieldMaps &SourceFields,
                     QString &Msg);

// The source field a MappedTo value names: the last whose name equals it
// without regard to case; -1 when none does.
int SourceFieldIndex(const TFieldMaps &SourceFields, const QString &Name);

// The lines where a script names its source fields, found as the readers
// above find them: the SourceFields lines (the n-th names source field n),
// the Filter lines of the Datasource section (the last one counts), and for
// every "Field=" line its block's MappedTo and Calculated lines (-1 when it
// has none) and mapping kind.
struct TFieldBlockLines {
    qsizetype MappedTo = -1, Calculated = -1;
    TMappingType Mapping = mtNotMapped;
};
struct TSourceFieldRefLines {
    std::vector<qsizetype> SourceFields, Filters;
    std::vector<TFieldBlockLines> Blocks;
};
TSourceFieldRefLines SourceFieldRefLines(const QStringList &Lines);

// Field blocks stand before the SQL sections: the index of the first SQL
// section line (the number of lines when there is none).
qsizetype FieldBlocksEnd(const QStringList &Lines);

// The target field names of a script's blocks, in the order of their first
// blocks, each once (names compared without regard to case).
QStringList FieldBlockNames(const QStringList &Lines);

// What is said of a target field mapped to a name that is no source field:
// it gets no value from the source.
QString UnknownSourceFieldText(const QString &Field, const QString &MappedTo);

// Whether a block's Field= name names the column: without regard to case,
// also when the name is written in double quotes or brackets ("Order Id").
bool FieldBlockNamesColumn(const QString &Block, const QString &Column);

// For each column of Defs, the line of its block's "Field=" line, -1 when
// it has none: the first block naming it without regard to case (also in
// quotes). Of columns that differ only in letter case, each takes the first
// block naming it as it is spelled, else the first block naming it without
// regard to case that no column took by its spelling or before it.
std::vector<qsizetype> FieldBlockLines(const QStringList &Lines, const TQELFieldDefs &Defs);

// The blocks of a script that name no column of Defs, each said as a
// warning: "Field block NOPE names no column of table T; it is ignored";
// and a block that names several columns only without regard to case
// (PostgreSQL's id and "ID"), which only the first of them gets.
QStringList UnmatchedFieldBlockWarnings(const QStringList &Lines, const TQELFieldDefs &Defs, const QString &Table);

// The TargetTable a script names (its last such line of DataTarget), as
// written; empty when it names none.
QString ScriptTargetTable(const QStringList &Lines);

// Why a run cannot go on without a target table; says too when nothing of
// the text was recognised as a configuration.
QString NoTargetTableText(const QStringList &Lines);

// Why a run has nothing to write: no field block maps a column of Table.
QString NoColumnToWriteText(const QString &Table);
