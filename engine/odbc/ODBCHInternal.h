#pragma once
// Helpers shared by the source files of the ODBC access layer.

#include "ODBCHMessages.h"
#include "ODBCHUn.h"

#include <QByteArrayView>
#include <QDate>
#include <QLatin1String>
#include <QTime>

#include <functional>

// Text for the wide calls: zero-terminated UTF-16 that stays valid while S lives.
inline SQLWCHAR *WText(const QString &S)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(S.utf16()));
}
// Null for an empty text, as the catalogue calls want "no restriction".
inline SQLWCHAR *WTextOrNull(const QString &S) { return S.isEmpty() ? nullptr : WText(S); }
// Every unit as it stands: a U+FEFF at the start is a character, no byte-order mark.
inline QString FromWText(const SQLWCHAR *S, qsizetype Chars)
{
    return QString(reinterpret_cast<const QChar *>(S), Chars);
}
// UTF-16 text up to its zero terminator, at most MaxChars characters.
QString FromWTextZ(const SQLWCHAR *S, qsizetype MaxChars);

// Statement text for the driver. Text beyond the Basic Multilingual Plane
// loses its surrogate pairs in the wide calls to a driver that has no wide
// entry points (the SQLite driver): the driver manager converts it. On such
// a connection, where 8-bit text is UTF-8, that text goes through the 8-bit
// call; every other text, and every driver of its own wide calls, takes the
// wide call.
SQLRETURN OdbcPrepareText(SQLHDBC Dbc, SQLHSTMT Stmt, const QString &Sql);
SQLRETURN OdbcExecDirectText(SQLHDBC Dbc, SQLHSTMT Stmt, const QString &Sql);
// The system's 8-bit code page is UTF-8.
bool AnsiIsUtf8();

inline QString Prefix(const char *Text) { return QLatin1String(Text); }
// Calls F(state, native error, message) for each diagnostic record of the
// handle, in order; states and messages trimmed.
void ForEachDiagRecord(SQLHANDLE Handle, SQLSMALLINT HandleType,
                       const std::function<void(const QString &, SQLINTEGER, const QString &)> &F);
// Before + the statement + After, followed by the diagnostics of the handle;
// a statement of more than 2,000 characters is cut there, its length said.
QString StatementFailText(const char *Before, const QString &Sql, const char *After, const TOdbcHandle &H);
// SQLColAttribute's SQL_DESC_COUNT: the columns of the statement's result,
// SQL_SUCCESS with 0 for a statement that has none.
SQLRETURN OdbcColumnCount(SQLHSTMT Stmt, SQLLEN &Count);
// Prefix followed by the diagnostics of the handle.
QString FailText(const char *Prefix, SQLHANDLE Handle, SQLSMALLINT HandleType);
inline QString FailText(const char *Text, const TOdbcHandle &H) { return FailText(Text, H.Handle(), H.Type()); }

// Allocates H under Parent; SQL_SUCCESS only. On failure Msg := Text + the
// diagnostics of the new handle, or of the parent when none was allocated,
// and the new handle is freed.
bool AllocChecked(TOdbcHandle &H, SQLHANDLE Parent, const char *Text, QString &Msg);

// "DRIVER={SQL Server};SERVER=..;UID=..;PWD=.." with every value quoted as needed.
QString SqlServerConnectionString(const QString &Server, const QString &UserName, const QString &Password);

// Reads column Column of the current row whole, as text (C type SQL_C_WCHAR or
// SQL_C_CHAR) or as bytes one character each (SQL_C_BINARY). IsNull tells NULL.
bool ReadLongValue(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType, QString &Value, bool &IsNull,
                   QString &Msg);
// The same as the bytes the driver gives (UTF-16 for SQL_C_WCHAR, without
// the terminator); Bytes keeps its capacity from call to call.
bool ReadWholeValue(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType, QByteArray &Bytes, bool &IsNull,
                    QString &Msg);

// The ODBC text forms of dates and times: "yyyy-mm-dd", optionally followed
// by a blank (or "T") and the time; a time is "hh:mm", optionally ":ss" and
// "." with fraction digits. False for any other text (a time zone, "BC",
// "infinity", a year of five digits) and for an impossible date or time.
bool ParseOdbcDateTime(QByteArrayView Text, QDate &Date, QTime &Time);
bool ParseOdbcTime(QByteArrayView Text, QTime &Time);
// A finite number in C notation, and nothing else.
bool ParseFiniteDouble(QByteArrayView Text, double &Value);

// The SQL type a column is taken for where the driver's would bend its
// values: PostgreSQL's money is described as a float, which would round it;
// SQLite's INTEGER as 32-bit though it holds 64 bits, and its NUMERIC and
// DECIMAL as a double or as text. Sqlite: the column is SQLite's.
int ColumnSqlType(const QString &TypeName, int SqlType, bool Sqlite);
