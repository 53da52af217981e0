#pragma once
// Writes the builder's query as a SELECT statement in one SQL dialect:
// names quoted as the dialect wants, joins as ANSI joins (nested in
// parentheses for Access, in the WHERE clause with "(+)" for Oracle 8 and
// earlier), key words in upper case, one clause item per line.

#include "QbQueryModel.h"
#include "QbSyntax.h"

// The statement; empty for an empty query. A query without output columns
// selects "*". Without BreakLines the statement is one line.
QString QbWriteSql(const TQbQuery &Query, const TQbSyntax &Syntax, bool BreakLines = true);

// The text a grid row stands for in the statement: a table's field as
// qualifier.name (qualified when the query has more than one table), or the
// free expression.
QString QbColumnText(const TQbQuery &Query, const TQbColumn &Column, const TQbSyntax &Syntax);
// A table as the FROM clause names it: its quoted name parts and its alias.
QString QbSourceText(const TQbDataSource &Source, const TQbSyntax &Syntax);

// A criterion typed without an operator ("5", "'Smith'") compares for
// equality: "= 5". Texts that start with an operator or a comparing key word
// (LIKE, IN, IS, BETWEEN, NOT, ...) stay as they are, trimmed.
QString QbNormaliseCriteria(const QString &Criteria);
