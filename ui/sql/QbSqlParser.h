#pragma once
// Reads a SELECT statement back into the builder's query: the select list
// (fields, expressions, aliases, DISTINCT), FROM with tables, aliases and
// joins (ANSI joins, Access' parentheses, or joins in the WHERE clause with
// Oracle's "(+)"), WHERE, GROUP BY and ORDER BY. That is what the SQL writer
// produces; anything else is an error with its position.

#include "QbQueryModel.h"

#include <functional>

// The fields of a table (by its name parts), to tell which table an
// unqualified field belongs to and to spell fields as the catalogue does.
// An empty list means unknown.
using TQbFieldLookup = std::function<QStringList(const QStringList &Table)>;

struct TQbParseResult {
    enum TStatus { prOk, prNotSelect, prError };
    TStatus Status = prOk;
    TQbQuery Query;   // prOk: the statement (empty for an empty text)
    QString Message;  // prError: what is wrong and where
    int Position = 0; // prError: offset of the fault in the text
};

TQbParseResult QbParseSql(const QString &Sql, const TQbFieldLookup &Fields = {});

// A column typed into the grid: a field of one of the query's tables when
// the text names one ("e.name", or "name" when only one table has it),
// otherwise a free expression.
TQbColumn QbResolveColumn(const TQbQuery &Query, const QString &Text, const TQbFieldLookup &Fields = {});
