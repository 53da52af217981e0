#pragma once
// Text-level helpers of the Oracle client: named variables, type codes and
// date formats.

#include <QString>
#include <QStringList>

#include <vector>

// A variable name as the client keeps it: upper case, without the colon.
QString OracleVariableName(const QString &Name);

// Turns every ":name" whose name is in Names (upper case, no colon) into "?"
// and appends that name's index to Order, once per occurrence. Text inside
// quotes ('...', "...", `...`) and comments (-- and /* */) is left alone, as
// are undeclared names, "::" and ":=".
QString OracleSqlToOdbc(const QString &Sql, const QStringList &Names, std::vector<int> &Order);

// Oracle's type code for an ODBC SQL data type.
int OracleTypeFromOdbc(int SqlType);
// The name of an Oracle type code ("VARCHAR2" for 1); empty for an unknown code.
QString OracleTypeName(int Code);
// Largest bytes per character of an Oracle character set (AL32UTF8 4,
// UTF8 3, AL16UTF16 and the 16-bit Asian sets 2, the rest 1).
int OracleCharsetBytes(const QString &Charset);
// True for the codes of date and time-stamp columns.
bool IsOracleDateType(int Code);

// Converts an Oracle date format ("YYYY-MM-DD HH24:MI:SS.FF") into the pattern
// letters TryStrToDateTimeByFormat reads ("yyyy-mm-dd hh:nn:ss.fff"). False for an
// element the loader does not read.
bool OracleDateFormatToPattern(const QString &Format, QString &Pattern);
