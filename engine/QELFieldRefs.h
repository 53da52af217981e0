#pragma once
// Source field names in expressions and configuration scripts: how a run
// resolves them (rewriting them into field accessors), and renaming the
// source fields of a script so that every reference keeps naming its field.

#include "QelTypes.h"

#include <QStringList>

// Rewrites the source field names in an expression into field accessors:
// "NAME" in double quotes becomes GetSFS(i) (the value as text), the bare
// name GetSFF(i) (the value as a number). Whole names only, without regard
// to case, the longest name first; text in quotes, function names and the
// accessors written are never rewritten; empty names are skipped.
QString CompileFieldRefs(const QString &Expression, const TFieldMaps &Fields);

// Rewrites Expression, whose names refer to Fields, to name the same fields
// by the names of Renamed (the same fields in the same order), so that a run
// reads it exactly as before: every reference names its field's new name,
// and a quoted text that would name a field under the new names is quoted
// with single quotes instead. False, with Expression unchanged, when that
// cannot be done (two fields given one name, a field left without one).
bool RenameFieldRefs(QString &Expression, const TFieldMaps &Fields, const TFieldMaps &Renamed);

// The references of one field rule, its mapping kind given: the MappedTo
// value of a "Mapped To" field, and where it can of any other; the
// expression of a "Calculated" field. False, with both unchanged, when a
// reference a run reads cannot follow.
bool RenameFieldRule(TMappingType Mapping, QString &MappedTo, QString &Expression, const TFieldMaps &Fields,
                     const TFieldMaps &Renamed);

// Gives the source fields of a script (Fields, as read from Lines) the names
// of Renamed: rewrites the SourceFields lines, and every MappedTo value, the
// Calculated expression of every Calculated field and the Filter, so that a
// run of the new lines resolves them to the same fields (each block as
// RenameFieldRule renames a rule). False, with Lines unchanged, when some
// reference a run reads could not keep naming its field.
bool RenameScriptSourceFields(QStringList &Lines, const TFieldMaps &Fields, const TFieldMaps &Renamed);
