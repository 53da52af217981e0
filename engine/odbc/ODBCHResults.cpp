// ODBC access layer: describing, binding and fetching result sets.

#include "ODBCHInternal.h"
#include "qeltools.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Columns wider than this are read piecewise rather than bound, so a block of
// 200 rows stays a sane size.
constexpr int MaxBoundChars = 8000;
constexpr size_t Align = alignof(SQLLEN);

size_t AlignUp(size_t N) { return (N + Align - 1) / Align * Align; }

// The bind type and buffer of a result column from its SQL type.
void MapResultColumn(TODBCFieldDesc &D)
{
    const int size = D.ColumnSize;
    auto text = [&](int CType, int BytesPerChar, int Terminator) {
        D.BindType = CType;
        D.BufferLength = size > 0 && size <= MaxBoundChars ? size * BytesPerChar + Terminator : 0;
    };
    switch (D.SqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        text(SQL_C_CHAR, 4, 1); // 8-bit text is UTF-8 here: up to 4 bytes a character
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        text(SQL_C_WCHAR, 2, 2);
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        D.BindType = SQL_C_WCHAR;
        D.BufferLength = 0;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        D.BindType = SQL_C_BINARY;
        D.BufferLength = 0;
        break;
    case SQL_BIT:
        D.BindType = SQL_C_BIT;
        D.BufferLength = 2;
        break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
        D.BindType = SQL_C_SHORT;
        D.BufferLength = 2;
        break;
    case SQL_INTEGER:
        D.BindType = SQL_C_LONG;
        D.BufferLength = 4;
        break;
    case SQL_BIGINT:
        D.BindType = SQL_C_SBIGINT; // a double would lose digits
        D.BufferLength = 8;
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // As text, so no digit is lost: sign, point and terminator besides the digits.
        D.BindType = SQL_C_CHAR;
        D.BufferLength = qBound(66, size + 3, MaxBoundChars);
        break;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        D.BindType = SQL_C_DOUBLE;
        D.BufferLength = 8;
        break;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        D.BindType = SQL_C_TIMESTAMP;
        D.BufferLength = 16;
        D.ColumnSize = 16;
        D.Scale = 0;
        break;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        D.BindType = D.SqlType;
        D.BufferLength = 6;
        D.Scale = 0;
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        D.BindType = D.SqlType;
        D.BufferLength = 16;
        D.ColumnSize = 16;
        D.Scale = 0;
        break;
    case SQL_GUID:
        D.BindType = SQL_C_WCHAR;
        D.ColumnSize = 36;
        D.BufferLength = 2 * 36 + 2;
        break;
    default:
        // Anything else is read whole as text.
        D.BindType = SQL_C_WCHAR;
        D.BufferLength = 0;
        break;
    }
}

// How a result column is fetched, from the binding DescribeOdbcColumn gave
// it. Numbers, dates and times travel as text too, so none is bent to fit
// a C structure: the driver's text is formatted here, and a text that is no
// such value stays as it is. UTF-16 buffers hold a surrogate pair for every
// character. A bound value longer than its buffer is read again whole.
// SQLite's text is read as its own UTF-8: the driver's UTF-16 loses a bit
// of every character beyond U+FFFFF.
void MapFetchColumn(TODBCFieldDesc &D, bool WideChars, bool Sqlite)
{
    const bool bounded = D.ColumnSize > 0 && D.ColumnSize <= MaxBoundChars;
    if (D.KindTagged) {
        // A letter, then the value's text: bytes as hexadecimal digits.
        const bool binary = D.SqlType == SQL_BINARY || D.SqlType == SQL_VARBINARY || D.SqlType == SQL_LONGVARBINARY;
        D.BindType = SQL_C_CHAR;
        D.BufferLength = bounded && !binary ? qMax(D.ColumnSize * 4, 64) + 2 : 0;
        return;
    }
    if (Sqlite && !WideChars) {
        switch (D.SqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            D.BindType = SQL_C_CHAR;
            D.BufferLength = bounded && D.SqlType != SQL_LONGVARCHAR && D.SqlType != SQL_WLONGVARCHAR
                                 ? D.ColumnSize * 4 + 1
                                 : 0;
            return;
        default:
            break;
        }
    }
    switch (D.SqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        if (!WideChars)
            break;
        [[fallthrough]];
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        D.BindType = SQL_C_WCHAR;
        D.BufferLength = D.ColumnSize > 0 && D.ColumnSize <= MaxBoundChars ? D.ColumnSize * 4 + 2 : 0;
        break;
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_DATE:
    case SQL_TYPE_DATE:
    case SQL_TIME:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
    case SQL_GUID: // 8-bit drivers may give it no UTF-16
        D.BindType = SQL_C_CHAR;
        D.BufferLength = 40;
        break;
    default:
        break;
    }
}

// Formatted as UTC date-times: the same fields, without a time-zone lookup
// for every value.
QString DateText(const QDate &D)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(D, QTime(0, 0), Qt::UTC));
}
QString TimeText(const QTime &T)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, QDateTime(QDate(1899, 12, 30), T, Qt::UTC));
}

void SetBinaryText(TODBCFieldDesc &D, QByteArrayView Bytes);

int HexDigit(char C)
{
    return C >= '0' && C <= '9' ? C - '0' : C >= 'A' && C <= 'F' ? C - 'A' + 10 : C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
}

// A value of a kind-tagged column: "t" text, "i" integer, "r" a double in
// enough digits to read back exactly, "b" bytes in hexadecimal digits.
void SetTaggedText(TODBCFieldDesc &D, QByteArrayView S)
{
    const QByteArrayView v = S.isEmpty() ? S : S.sliced(1);
    switch (S.isEmpty() ? 't' : S.front()) {
    case 'b': {
        thread_local QByteArray bytes;
        bytes.resize(v.size() / 2);
        bool hex = v.size() % 2 == 0;
        for (qsizetype i = 0; hex && i < bytes.size(); ++i) {
            const int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
            hex = hi >= 0 && lo >= 0;
            bytes[i] = char(hi << 4 | lo);
        }
        if (hex) {
            SetBinaryText(D, bytes);
            return;
        }
        break;
    }
    case 'r': {
        double x = 0;
        if (ParseFiniteDouble(v, x)) {
            D.Value = ShortestFloatText(x, QLatin1Char('.'));
            D.Kind = vkReal;
            return;
        }
        break; // infinity: the database's text
    }
    case 'i':
        D.Value = QString::fromLatin1(v);
        D.Kind = vkInteger;
        return;
    default:
        break;
    }
    D.Value = AnsiToWide(v);
    D.Kind = vkText;
}

// The value text of a column read as 8-bit text: numbers, dates and times
// in the forms the descriptor asks for, any other text as it stands. Whole
// texts write numbers in the invariant form (a point before the fraction),
// as databases read them, whatever the locale says.
void SetCharText(TODBCFieldDesc &D, QByteArrayView S)
{
    if (D.KindTagged)
        return SetTaggedText(D, S);
    const bool whole = D.Texts == vtWhole;
    D.Kind = vkText;
    switch (D.SqlType) {
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: {
        double v = 0;
        if (ParseFiniteDouble(S, v)) {
            if (whole) {
                D.Value = ShortestFloatText(v, QLatin1Char('.'));
                D.Kind = vkReal;
            } else {
                D.Value = FloatToStr(v);
            }
            return;
        }
        break;
    }
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        if (IsNumberText(S)) { // as SQL writes it
            D.Value = QString::fromLatin1(S);
            if (!whole)
                D.Value.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
            return;
        }
        break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        if (whole)
            D.Kind = vkInteger;
        break;
    case SQL_DATE:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: {
        QDate d;
        QTime t;
        if (!whole && ParseOdbcDateTime(S, d, t)) {
            // The time goes when it is exactly midnight; fractions never show.
            const QTime seconds(t.hour(), t.minute(), t.second());
            D.Value = seconds == QTime(0, 0) ? DateText(d) : DateText(d) + QLatin1Char(' ') + TimeText(seconds);
            return;
        }
        break;
    }
    case SQL_TIME:
    case SQL_TYPE_TIME: {
        QTime t;
        if (!whole && ParseOdbcTime(S, t)) {
            D.Value = TimeText(QTime(t.hour(), t.minute(), t.second()));
            return;
        }
        break;
    }
    default:
        break;
    }
    D.Value = AnsiToWide(S);
}

// Binary values as PostgreSQL writes them: \x and two hexadecimal digits a
// byte, so that reading the text again gives the same bytes. Whole texts
// keep the bytes themselves too, for a target to take as bytes.
void SetBinaryText(TODBCFieldDesc &D, QByteArrayView Bytes)
{
    if (D.Texts == vtWhole) {
        D.Kind = vkBytes;
        D.Bytes = Bytes.toByteArray();
    } else {
        D.Kind = vkText;
    }
    static const char hex[] = "0123456789abcdef";
    D.Value.resize(2 + 2 * Bytes.size());
    QChar *out = D.Value.data();
    *out++ = QLatin1Char('\\');
    *out++ = QLatin1Char('x');
    for (const char c : Bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QLatin1Char(hex[b >> 4]);
        *out++ = QLatin1Char(hex[b & 15]);
    }
}

// The value text of one bound column from its buffer (indicator within the room).
void SetValueFromData(TODBCFieldDesc &D, const unsigned char *Data, SQLLEN Indicator)
{
    D.Indicator = Indicator;
    if (Indicator == SQL_NULL_DATA) {
        D.Value.clear();
        D.Kind = vkText;
        return;
    }
    // The indicator tells the length: a NUL inside a value is part of it.
    if (D.BindType == SQL_C_WCHAR) {
        D.Value = FromWText(reinterpret_cast<const SQLWCHAR *>(Data), Indicator / 2);
        D.Kind = vkText;
        return;
    }
    SetCharText(D, QByteArrayView(reinterpret_cast<const char *>(Data), Indicator));
}

// True when the bound value did not fit its buffer (the driver cut it).
bool Overflowed(const TODBCFieldDesc &D, SQLLEN Indicator)
{
    if (Indicator == SQL_NULL_DATA)
        return false;
    if (Indicator == SQL_NO_TOTAL)
        return true;
    return Indicator > D.BufferLength - (D.BindType == SQL_C_WCHAR ? 2 : 1);
}

QString ColumnFailText(const TODBCFieldDesc &D, const QString &Diagnostics)
{
    return QStringLiteral("Column \"") + D.Name + QStringLiteral("\" could not be read whole:") + Diagnostics;
}

// Reads the column's value of the current row whole with SQLGetData and
// sets its value text. False, with Msg naming the column, on a failure.
bool ReadColumnValue(SQLHSTMT Stmt, TODBCFieldDesc &D, QString &Msg)
{
    // One buffer for every value read this way: no allocation per value.
    thread_local QByteArray bytes;
    bool isNull = false;
    SQLSMALLINT cType = SQLSMALLINT(D.BindType);
    if (!ReadWholeValue(Stmt, SQLUSMALLINT(D.ColumnNo), cType, bytes, isNull, Msg)) {
        Msg = ColumnFailText(D, Msg);
        return false;
    }
    if (isNull) {
        D.Indicator = SQL_NULL_DATA;
        D.Value.clear();
        D.Kind = vkText;
        return true;
    }
    D.Indicator = SQLLEN(bytes.size());
    if (cType == SQL_C_WCHAR) {
        D.Value = FromWText(reinterpret_cast<const SQLWCHAR *>(bytes.constData()), bytes.size() / 2);
        D.Kind = vkText;
    } else if (cType == SQL_C_BINARY)
        SetBinaryText(D, bytes);
    else
        SetCharText(D, bytes);
    return true;
}

unsigned char *SingleRowData(const TODBCFieldDesc &D) { return D.Buffer.get() + sizeof(SQLLEN); }
SQLLEN *SingleRowIndicator(const TODBCFieldDesc &D) { return reinterpret_cast<SQLLEN *>(D.Buffer.get()); }
size_t BlockIndicatorOffset(const TODBCFieldDesc &D) { return AlignUp(D.BlockOffset + size_t(D.BufferLength)); }

bool FreshStatement(TOdbcDbc &Dbc, TOdbcStmt &Stmt, QString &Msg)
{
    return AllocChecked(Stmt, Dbc, msgAllocStmt, Msg);
}

SQLLEN ColumnCount(SQLHSTMT Stmt, bool &Ok)
{
    SQLLEN n = 0;
    Ok = OdbcColumnCount(Stmt, n) == SQL_SUCCESS;
    return n;
}

bool IsDateOrTimestamp(int SqlType)
{
    return SqlType == SQL_DATE || SqlType == SQL_TYPE_DATE || SqlType == SQL_TIMESTAMP ||
           SqlType == SQL_TYPE_TIMESTAMP;
}

bool IsFloat(int SqlType) { return SqlType == SQL_FLOAT || SqlType == SQL_REAL || SqlType == SQL_DOUBLE; }

// Columns the driver would not give whole are read as the database's own
// text: PostgreSQL's driver puts every date into a date structure, also
// those that fit none (infinity, years after 9999, dates BC), turning them
// into other dates without a word, and writes -0 as 0; SQLite's writes
// doubles with 15 digits, too few to read one back. The expression that
// gives column C as such text; empty where the column needs none.
//
// SQLite types each value, not each column (a column of integers may hold
// a text, a column of texts bytes): for whole texts every value comes with
// a letter for its kind (KindTagged). Its doubles are written with 21
// digits, which read back to the same double whatever rounding the last
// digits had, where its own shortest texts are 15 digits.
QString ServerTextColumn(bool Postgres, TOdbcValueTexts Texts, TODBCFieldDesc &D, const QString &C)
{
    if (Postgres)
        return IsDateOrTimestamp(D.SqlType) || IsFloat(D.SqlType) ? C + QStringLiteral("::varchar") : QString();
    if (Texts == vtWhole) {
        D.KindTagged = true;
        return QStringLiteral("case typeof(%1) when 'text' then 't' || %1 when 'integer' then 'i' || %1 "
                              "when 'real' then 'r' || printf('%!.20e', %1) when 'blob' then 'b' || hex(%1) end")
            .arg(C);
    }
    if (IsFloat(D.SqlType) || D.SqlType == SQL_NUMERIC || D.SqlType == SQL_DECIMAL)
        return QStringLiteral("case when typeof(%1) = 'real' then quote(%1) else %1 end").arg(C);
    return QString();
}

// The query's columns as the driver describes them, with the SQL types they
// are taken for (ColumnSqlType).
bool DescribeQuery(SQLHSTMT Stmt, SQLLEN Count, bool Sqlite, TODBCFieldDescs &Descs, QString &Msg)
{
    Descs.assign(size_t(qMax<SQLLEN>(Count, 0)), TODBCFieldDesc());
    for (size_t i = 0; i < Descs.size(); ++i) {
        TODBCFieldDesc &d = Descs[i];
        if (!DescribeOdbcColumn(Stmt, SQLUSMALLINT(i + 1), d, Msg))
            return false;
        const int type = ColumnSqlType(d.TypeName, d.SqlType, Sqlite);
        if (type != d.SqlType) {
            d.SqlType = d.BindType = type;
            MapResultColumn(d);
        }
    }
    return true;
}

// Returns the query to run: the query inside another that gives some of its
// columns as the database's own text (ServerTextColumn), and in Described
// its columns as the query itself has them; the query as it stands
// (Described empty) when nothing needs this.
QString ServerTextQuery(TOdbcDbc &Dbc, const QString &Sql, bool Postgres, bool Sqlite, TOdbcValueTexts Texts,
                        TODBCFieldDescs &Described)
{
    Described.clear();
    if (!Postgres && !Sqlite)
        return Sql;
    // Described without being run.
    TOdbcStmt stmt;
    QString ignored;
    if (!FreshStatement(Dbc, stmt, ignored) || OdbcPrepareText(Dbc, stmt, Sql) != SQL_SUCCESS)
        return Sql;
    bool ok = false;
    const SQLLEN n = ColumnCount(stmt, ok);
    TODBCFieldDescs descs;
    if (!ok || n <= 0 || !DescribeQuery(stmt, n, Sqlite, descs, ignored))
        return Sql;
    // The query keeps its rows and their order; its columns are renamed by
    // position, so any names (repeated ones too) will do.
    QStringList select, names;
    bool any = false;
    for (size_t i = 0; i < descs.size(); ++i) {
        const QString c = QStringLiteral("vx_q.vx_c%1").arg(i + 1);
        const QString text = ServerTextColumn(Postgres, Texts, descs[i], c);
        any = any || !text.isEmpty();
        select << (text.isEmpty() ? c : text);
        names << QStringLiteral("vx_c%1").arg(i + 1);
    }
    if (!any)
        return Sql;
    QString inner = Sql;
    while (!inner.isEmpty() && (inner.back().isSpace() || inner.back() == QLatin1Char(';')))
        inner.chop(1);
    Described = std::move(descs);
    const QString list = names.join(QStringLiteral(", "));
    const QString columns = select.join(QStringLiteral(", "));
    if (Postgres)
        return QStringLiteral("select ") + columns + QStringLiteral(" from (\n") + inner +
               QStringLiteral("\n) as vx_q(") + list + QLatin1Char(')');
    return QStringLiteral("with vx_q(") + list + QStringLiteral(") as (\n") + inner + QStringLiteral("\n) select ") +
           columns + QStringLiteral(" from vx_q");
}

// What the driver can do with SQLGetData beyond the standard: read bound
// columns, and read within a block of rows.
SQLUINTEGER GetDataExtensions(SQLHDBC Dbc)
{
    SQLUINTEGER v = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetInfoW(Dbc, SQL_GETDATA_EXTENSIONS, &v, sizeof v, nullptr)))
        return 0;
    return v;
}

// The warnings of a fetch that answered SQL_SUCCESS_WITH_INFO, without
// the ones for cut values (01004), which Cut reports.
QString FetchWarning(SQLHSTMT Stmt, bool &Cut)
{
    Cut = false;
    QString text;
    ForEachDiagRecord(Stmt, SQL_HANDLE_STMT, [&](const QString &State, SQLINTEGER, const QString &Message) {
        if (State == QLatin1String("01004"))
            Cut = true;
        else
            text += QLatin1Char(' ') + State + QLatin1Char(' ') + MaskPasswords(Message);
    });
    return text;
}

// The result of a fetch. Warnings of a row go back in Msg; a cut value is
// no warning: the caller reads such values again, or fails when none of
// them shows it was cut (Cut).
TOdbcFetch FetchResult(SQLHSTMT Stmt, SQLRETURN Rc, QString &Msg, bool &Cut)
{
    Cut = false;
    if (Rc == SQL_NO_DATA)
        return ofEnd;
    Msg.clear();
    if (Rc == SQL_SUCCESS_WITH_INFO) {
        Msg = FetchWarning(Stmt, Cut);
        return ofRow;
    }
    if (Rc != SQL_SUCCESS)
        GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, Msg);
    return Rc == SQL_SUCCESS ? ofRow : ofError;
}

QString UnseenCutText(const QString &Warning)
{
    return QStringLiteral("The driver cut a value short without saying which: 01004") + Warning;
}

QString FirstSqlState(SQLHSTMT Stmt)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR message[8];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    Odbc.SQLGetDiagRecW(SQL_HANDLE_STMT, Stmt, 1, state, &native, message, 8, &length);
    return FromWTextZ(state, 5);
}
} // namespace

bool ReadWholeValue(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType, QByteArray &Bytes, bool &IsNull,
                    QString &Msg)
{
    // Each call returns the next part of the value (text with a terminator)
    // and, when known, how much was left before it: the buffer grows to take
    // the rest at once.
    const int terminator = CType == SQL_C_WCHAR ? 2 : CType == SQL_C_CHAR ? 1 : 0;
    if (Bytes.size() < 4096)
        Bytes.resize(4096);
    qsizetype got = 0;
    IsNull = false;
    for (;;) {
        SQLLEN ind = 0;
        const SQLLEN room = SQLLEN(Bytes.size() - got);
        const SQLRETURN rc = Odbc.SQLGetData(Stmt, Column, CType, Bytes.data() + got, room, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            // An 8-bit driver may know no UTF-16: read its own text instead.
            if (CType == SQL_C_WCHAR && got == 0 && FirstSqlState(Stmt) == QLatin1String("07006")) {
                if (!ReadWholeValue(Stmt, Column, SQL_C_CHAR, Bytes, IsNull, Msg))
                    return false;
                const QString text = AnsiToWide(Bytes);
                Bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
                return true;
            }
            Msg.clear();
            GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, Msg);
            return false;
        }
        if (ind == SQL_NULL_DATA) {
            IsNull = true;
            got = 0;
            break;
        }
        SQLLEN usable = room - terminator;
        if (CType == SQL_C_WCHAR)
            usable &= ~SQLLEN(1);
        if (rc == SQL_SUCCESS || (ind != SQL_NO_TOTAL && ind <= usable)) {
            got += ind == SQL_NO_TOTAL ? usable : qMin(ind, usable);
            break;
        }
        got += usable;
        const qsizetype rest = ind == SQL_NO_TOTAL ? Bytes.size() : qsizetype(ind - usable);
        Bytes.resize(got + rest + terminator);
    }
    Bytes.resize(got);
    return true;
}

bool ReadLongValue(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType, QString &Value, bool &IsNull,
                   QString &Msg)
{
    QByteArray bytes;
    if (!ReadWholeValue(Stmt, Column, CType, bytes, IsNull, Msg))
        return false;
    if (CType == SQL_C_WCHAR)
        Value = FromWText(reinterpret_cast<const SQLWCHAR *>(bytes.constData()), bytes.size() / 2);
    else if (CType == SQL_C_CHAR)
        Value = AnsiToWide(bytes);
    else
        Value = QString::fromLatin1(bytes);
    return true;
}

namespace {
// Reads exactly Count digits at I.
bool Digits(QByteArrayView S, qsizetype &I, int Count, int &Value)
{
    Value = 0;
    for (int k = 0; k < Count; ++k, ++I) {
        if (I >= S.size() || S[I] < '0' || S[I] > '9')
            return false;
        Value = Value * 10 + (S[I] - '0');
    }
    return true;
}

// "hh:mm", then ":ss" and "." with fraction digits, each optional, from I
// to the end of S.
bool TimeFrom(QByteArrayView S, qsizetype I, QTime &Time)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (!Digits(S, I, 2, h) || I >= S.size() || S[I++] != ':' || !Digits(S, I, 2, m))
        return false;
    if (I < S.size()) {
        if (S[I++] != ':' || !Digits(S, I, 2, s))
            return false;
        if (I < S.size()) {
            if (S[I++] != '.' || I >= S.size())
                return false;
            for (int scale = 100; I < S.size(); ++I, scale /= 10) {
                if (S[I] < '0' || S[I] > '9')
                    return false;
                ms += (S[I] - '0') * scale;
            }
        }
    }
    Time = QTime(h, m, s, ms);
    return Time.isValid();
}
} // namespace

bool ParseOdbcDateTime(QByteArrayView S, QDate &Date, QTime &Time)
{
    qsizetype i = 0;
    int y = 0, m = 0, d = 0;
    if (!Digits(S, i, 4, y) || i >= S.size() || S[i++] != '-' || !Digits(S, i, 2, m) || i >= S.size() ||
        S[i++] != '-' || !Digits(S, i, 2, d))
        return false;
    Date = QDate(y, m, d);
    if (!Date.isValid() || y == 0)
        return false;
    Time = QTime(0, 0);
    if (i == S.size())
        return true;
    return (S[i] == ' ' || S[i] == 'T') && TimeFrom(S, i + 1, Time);
}

bool ParseOdbcTime(QByteArrayView S, QTime &Time) { return TimeFrom(S, 0, Time); }

bool ParseFiniteDouble(QByteArrayView S, double &Value)
{
    if (S.isEmpty())
        return false;
    const char *end = S.data() + S.size();
    const auto [ptr, ec] = std::from_chars(S.data(), end, Value);
    return ec == std::errc() && ptr == end && std::isfinite(Value);
}

int ColumnSqlType(const QString &TypeName, int SqlType, bool Sqlite)
{
    if (IsFloat(SqlType) && IsMoneyTypeName(TypeName))
        return SQL_DECIMAL;
    if (!Sqlite)
        return SqlType;
    if (SqlType == SQL_INTEGER)
        return SQL_BIGINT;
    const QString base = AsciiUpper(TrimCtl(TypeName.section(QLatin1Char('('), 0, 0)));
    if (base == QLatin1String("NUMERIC"))
        return SQL_NUMERIC;
    if (base == QLatin1String("DECIMAL"))
        return SQL_DECIMAL;
    return SqlType;
}

bool IsSqlite(SQLHDBC Dbc) { return OdbcDbmsName(Dbc).startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive); }

QString OdbcNaNRefusedBy(SQLHDBC Dbc)
{
    const QString dbms = OdbcDbmsName(Dbc);
    return dbms.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive) ? dbms : QString();
}

QString OdbcNulRefusedBy(SQLHDBC Dbc)
{
    const QString dbms = OdbcDbmsName(Dbc);
    return dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ? dbms : QString();
}

bool DescribeOdbcColumn(SQLHSTMT Stmt, SQLUSMALLINT ColumnNo, TODBCFieldDesc &Desc, QString &Msg)
{
    SQLWCHAR typeName[256] = {};
    SQLSMALLINT typeLen = 0;
    if (Odbc.SQLColAttributeW(Stmt, ColumnNo, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeLen, nullptr) !=
        SQL_SUCCESS) {
        Msg = FailText(msgColAttribute, Stmt, SQL_HANDLE_STMT);
        return false;
    }
    // Room for a long name at once: a driver manager that converts a cut
    // name from 8-bit text may garble it.
    std::vector<SQLWCHAR> name(4096);
    SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = Odbc.SQLDescribeColW(Stmt, ColumnNo, name.data(), SQLSMALLINT(name.size()), &nameLen, &dataType,
                                        &size, &digits, &nullable);
    if (rc == SQL_SUCCESS_WITH_INFO && size_t(nameLen) >= name.size()) {
        name.assign(size_t(nameLen) + 1, 0); // a long name, whole
        rc = Odbc.SQLDescribeColW(Stmt, ColumnNo, name.data(), SQLSMALLINT(name.size()), &nameLen, &dataType, &size,
                                  &digits, &nullable);
    }
    if (rc != SQL_SUCCESS) {
        Msg = FailText(msgDescribeCol, Stmt, SQL_HANDLE_STMT);
        return false;
    }
    Desc.TypeName = FromWTextZ(typeName, 255);
    Desc.Name = FromWTextZ(name.data(), qsizetype(name.size()) - 1);
    Desc.SqlType = Desc.BindType = ColumnSqlType(Desc.TypeName, dataType, false);
    Desc.ColumnSize = int(qMin<SQLULEN>(size, SQLULEN(INT_MAX)));
    Desc.Precision = Desc.ColumnSize;
    Desc.Scale = digits;
    Desc.Mandatory = nullable != SQL_NULLABLE;
    Desc.ColumnNo = ColumnNo;
    MapResultColumn(Desc);
    return true;
}

bool ConnectForCatalogue(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                         const QString &Password, TOdbcEnv &Env, TOdbcDbc &Dbc, QString &Msg)
{
    return Database.isEmpty() ? OdbcConnect(Env, Dbc, ServerOrDsn, UserName, Password, Msg)
                              : BcpConnect(UserName, Password, Database, ServerOrDsn, Env, Dbc, Msg);
}

bool OpenOdbcQuery(TOdbcEnv &Env, TOdbcDbc &Dbc, TOdbcStmt &Stmt, const QString &ServerOrDsn,
                   const QString &Database, const QString &UserName, const QString &Password, const QString &Sql,
                   TODBCFieldDescs &Descs, QString &Msg, bool BulkFetch, bool WideChars, TOdbcValueTexts Texts,
                   const QString &WrittenFile)
{
    Descs.clear();
    bool streaming = false;
    if (!(Database.isEmpty()
              ? OdbcConnectForReading(Env, Dbc, ServerOrDsn, UserName, Password, Msg, WrittenFile, &streaming)
              : BcpConnect(UserName, Password, Database, ServerOrDsn, Env, Dbc, Msg)))
        return false;
    auto fail = [&](const QString &Text) {
        Msg = Text;
        CloseOdbcStatement(Env, Dbc, Stmt, Descs);
        return false;
    };
    const QString dbms = OdbcDbmsName(Dbc);
    const bool sqlite = dbms.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
    const bool postgres = dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    TODBCFieldDescs described;
    SQLRETURN rc = SQL_ERROR;
    for (;;) {
        const QString run = ServerTextQuery(Dbc, Sql, postgres, sqlite, Texts, described);
        if (!FreshStatement(Dbc, Stmt, Msg))
            return fail(Msg);
        // A statement that ran with something to say has run: its warning goes
        // back in Msg, as the writers log theirs.
        rc = OdbcExecDirectText(Dbc, Stmt, run);
        if (!SQL_SUCCEEDED(rc) && !described.empty()) {
            // The query cannot stand inside another: it runs as it is.
            described.clear();
            if (!FreshStatement(Dbc, Stmt, Msg))
                return fail(Msg);
            rc = OdbcExecDirectText(Dbc, Stmt, Sql);
        }
        if (SQL_SUCCEEDED(rc) || !streaming)
            break;
        // A statement the driver cannot read as it goes (a WITH that writes,
        // which no server cursor holds) runs as it always did, read whole.
        Stmt.Free();
        streaming = false;
        if (!OdbcConnect(Env, Dbc, ServerOrDsn, UserName, Password, Msg))
            return false;
    }
    if (!SQL_SUCCEEDED(rc))
        return fail(StatementFailText(msgOpenQueryA, Sql, msgOpenQueryB, Stmt));
    QString warning;
    if (rc == SQL_SUCCESS_WITH_INFO)
        GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, warning);
    bool ok = false;
    const SQLLEN n = ColumnCount(Stmt, ok);
    if (!ok)
        return fail(FailText(msgColAttribute, Stmt));
    if (!described.empty() && SQLLEN(described.size()) == n)
        Descs = std::move(described);
    else if (!DescribeQuery(Stmt, n, sqlite, Descs, Msg))
        return fail(Msg);
    // A value longer than its buffer is read again with SQLGetData: on a
    // bound column, and within a block, only where the driver allows it.
    const SQLUINTEGER extensions = GetDataExtensions(Dbc);
    for (TODBCFieldDesc &d : Descs) {
        d.Texts = Texts;
        MapFetchColumn(d, WideChars, sqlite);
        if (!(extensions & SQL_GD_BOUND))
            d.BufferLength = 0;
        d.RowFetchOnly = d.BufferLength > 0 && !(extensions & SQL_GD_BLOCK);
    }
    Msg = warning;
    if (BulkFetch && !HasUnboundedField(Descs))
        return true;
    for (TODBCFieldDesc &d : Descs) {
        if (d.BufferLength <= 0)
            continue;
        d.Buffer.reset(new unsigned char[sizeof(SQLLEN) + size_t(d.BufferLength)]());
        Odbc.SQLBindCol(Stmt, SQLUSMALLINT(d.ColumnNo), SQLSMALLINT(d.BindType), SingleRowData(d), d.BufferLength,
                        SingleRowIndicator(d));
    }
    return true;
}

bool HasUnboundedField(const TODBCFieldDescs &Descs)
{
    for (const TODBCFieldDesc &d : Descs)
        if (d.BufferLength <= 0 || d.RowFetchOnly)
            return true;
    return false;
}

TOdbcFetch FetchOdbcRow(SQLHSTMT Stmt, TODBCFieldDescs &Descs, QString &Msg)
{
    bool cut = false;
    const TOdbcFetch r = FetchResult(Stmt, Odbc.SQLFetch(Stmt), Msg, cut);
    if (r != ofRow)
        return r;
    const QString warning = Msg;
    bool readAgain = false;
    for (TODBCFieldDesc &d : Descs) {
        if (d.BufferLength > 0 && d.Buffer) {
            const SQLLEN ind = *SingleRowIndicator(d);
            if (!Overflowed(d, ind)) {
                SetValueFromData(d, SingleRowData(d), ind);
                continue;
            }
            readAgain = true;
        }
        if (!ReadColumnValue(Stmt, d, Msg))
            return ofError;
    }
    if (cut && !readAgain) {
        Msg = UnseenCutText(warning);
        return ofError;
    }
    Msg = warning;
    return ofRow;
}

bool SetupBulkFetch(SQLHSTMT Stmt, TODBCFieldDescs &Descs, QString &Msg, TOdbcRowBuffer &RowBuffer,
                    SQLULEN *RowsFetched)
{
    // Row-wise layout: each column's data, then its indicator, each aligned
    // for an 8-byte indicator.
    size_t offset = 0;
    for (TODBCFieldDesc &d : Descs) {
        d.BlockOffset = offset;
        offset = BlockIndicatorOffset(d) + sizeof(SQLLEN);
    }
    RowBuffer.RowSize = SQLLEN(AlignUp(offset));
    RowBuffer.Data.reset(new unsigned char[size_t(RowBuffer.RowSize) * OdbcBulkRows]());
    RowBuffer.RowsFetched = RowsFetched;
    const struct {
        SQLINTEGER Attribute;
        SQLPOINTER Value;
    } attrs[] = {{SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(RowBuffer.RowSize)},
                 {SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(OdbcBulkRows))},
                 {SQL_ATTR_ROWS_FETCHED_PTR, RowsFetched}};
    for (const auto &a : attrs)
        if (Odbc.SQLSetStmtAttrW(Stmt, a.Attribute, a.Value, 0) != SQL_SUCCESS) {
            Msg = FailText(msgSetStmtAttr, Stmt, SQL_HANDLE_STMT);
            return false;
        }
    unsigned char *row0 = RowBuffer.Data.get();
    for (TODBCFieldDesc &d : Descs)
        if (d.BufferLength > 0)
            Odbc.SQLBindCol(Stmt, SQLUSMALLINT(d.ColumnNo), SQLSMALLINT(d.BindType), row0 + d.BlockOffset,
                            d.BufferLength, reinterpret_cast<SQLLEN *>(row0 + BlockIndicatorOffset(d)));
    return true;
}

namespace {
SQLLEN BlockIndicator(const TODBCFieldDesc &D, const unsigned char *Row)
{
    SQLLEN ind;
    memcpy(&ind, Row + BlockIndicatorOffset(D), sizeof ind);
    return ind;
}
const unsigned char *BlockRow(const TOdbcRowBuffer &RowBuffer, SQLULEN RowIndex)
{
    return RowBuffer.Data.get() + size_t(RowIndex) * size_t(RowBuffer.RowSize);
}
} // namespace

TOdbcFetch FetchOdbcBulk(SQLHSTMT Stmt, const TODBCFieldDescs &Descs, const TOdbcRowBuffer &RowBuffer, QString &Msg)
{
    bool cut = false;
    const TOdbcFetch r = FetchResult(Stmt, Odbc.SQLFetch(Stmt), Msg, cut);
    if (r != ofRow || !cut)
        return r;
    // A value cut in the block is read again when its row is taken; one
    // that no indicator shows cannot be.
    const SQLULEN rows = RowBuffer.RowsFetched ? *RowBuffer.RowsFetched : 0;
    for (SQLULEN k = 0; k < rows; ++k)
        for (const TODBCFieldDesc &d : Descs)
            if (d.BufferLength > 0 && Overflowed(d, BlockIndicator(d, BlockRow(RowBuffer, k))))
                return ofRow;
    Msg = UnseenCutText(Msg);
    return ofError;
}

bool GetBulkRow(SQLHSTMT Stmt, TODBCFieldDescs &Descs, const TOdbcRowBuffer &RowBuffer, int RowIndex, QString &Msg)
{
    const unsigned char *row = BlockRow(RowBuffer, SQLULEN(RowIndex));
    bool positioned = false;
    for (TODBCFieldDesc &d : Descs) {
        const SQLLEN ind = BlockIndicator(d, row);
        if (!Overflowed(d, ind)) {
            SetValueFromData(d, row + d.BlockOffset, ind);
            continue;
        }
        // The cut value is read whole from its row of the block.
        if (!positioned && !SQL_SUCCEEDED(Odbc.SQLSetPos(Stmt, SQLSETPOSIROW(RowIndex + 1), SQL_POSITION,
                                                          SQL_LOCK_NO_CHANGE))) {
            QString diagnostics;
            GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, diagnostics);
            Msg = ColumnFailText(d, diagnostics);
            return false;
        }
        positioned = true;
        if (!ReadColumnValue(Stmt, d, Msg))
            return false;
    }
    return true;
}

void CloseOdbcStatement(TOdbcEnv &Env, TOdbcDbc &Dbc, TOdbcStmt &Stmt, TODBCFieldDescs &Descs)
{
    if (Stmt.Allocated())
        Odbc.SQLFreeStmt(Stmt, SQL_CLOSE);
    Stmt.Free();
    for (TODBCFieldDesc &d : Descs)
        d.Buffer.reset();
    OdbcDisconnect(Env, Dbc);
}

QString FetchFailText(const QString &Where, const QString &Msg)
{
    return Where + QLatin1Char(':') + (Msg.startsWith(QLatin1Char(' ')) ? Msg : QLatin1Char(' ') + Msg);
}
