// ODBC access layer: describing, binding and fetching result sets.

#include "ODBCHInternal.h"
#include "qeltools.h"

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

[[noreturn]] void BadDate() { throw EQelError(QStringLiteral("Invalid argument to date encode")); }

// The value text of one bound column from its data; raises on an impossible date.
void SetValueFromData(TODBCFieldDesc &D, const unsigned char *Data, SQLLEN Indicator)
{
    D.Indicator = Indicator;
    if (Indicator == SQL_NULL_DATA) {
        D.Value.clear();
        return;
    }
    switch (D.BindType) {
    case SQL_C_CHAR: {
        qsizetype n = D.BufferLength - 1;
        if (Indicator >= 0 && Indicator < n)
            n = qsizetype(Indicator);
        const void *zero = memchr(Data, 0, size_t(n));
        if (zero)
            n = static_cast<const unsigned char *>(zero) - Data;
        D.Value = AnsiToWide(QByteArray(reinterpret_cast<const char *>(Data), n));
        if (D.SqlType == SQL_NUMERIC || D.SqlType == SQL_DECIMAL)
            D.Value.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        break;
    }
    case SQL_C_WCHAR:
        D.Value = FromWTextZ(reinterpret_cast<const SQLWCHAR *>(Data), (D.BufferLength - 2) / 2);
        break;
    case SQL_C_BIT:
        D.Value = QString::number(Data[0]);
        break;
    case SQL_C_LONG: {
        SQLINTEGER v;
        memcpy(&v, Data, sizeof v);
        D.Value = QString::number(v);
        break;
    }
    case SQL_C_SHORT: {
        SQLSMALLINT v;
        memcpy(&v, Data, sizeof v);
        D.Value = QString::number(v);
        break;
    }
    case SQL_C_SBIGINT: {
        SQLBIGINT v;
        memcpy(&v, Data, sizeof v);
        D.Value = QString::number(qint64(v));
        break;
    }
    case SQL_C_DOUBLE: {
        double v;
        memcpy(&v, Data, sizeof v);
        D.Value = FloatToStr(v);
        break;
    }
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT v;
        memcpy(&v, Data, sizeof v);
        D.Value = DateText(SqlDateToDate(v).date());
        break;
    }
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME: {
        SQL_TIME_STRUCT v;
        memcpy(&v, Data, sizeof v);
        const QTime t(v.hour, v.minute, v.second);
        if (!t.isValid())
            BadDate();
        D.Value = TimeText(t);
        break;
    }
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT v;
        memcpy(&v, Data, sizeof v);
        const QDate d(v.year, v.month, v.day);
        const QTime t(v.hour, v.minute, v.second);
        if (!d.isValid() || !t.isValid())
            BadDate();
        D.Value = DateText(d);
        if (t != QTime(0, 0))
            D.Value += QLatin1Char(' ') + TimeText(t);
        break;
    }
    default:
        break;
    }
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
    Ok = Odbc.SQLColAttributeW(Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &n) == SQL_SUCCESS;
    return n;
}
} // namespace

static QString FirstSqlState(SQLHSTMT Stmt)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR message[8];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    Odbc.SQLGetDiagRecW(SQL_HANDLE_STMT, Stmt, 1, state, &native, message, 8, &length);
    return FromWTextZ(state, 5);
}

bool ReadLongValue(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType, QString &Value, bool &IsNull,
                   QString &Msg)
{
    // The standard piecewise loop: each call returns the next part of the
    // value (followed by a terminator for text) until SQL_SUCCESS or SQL_NO_DATA.
    const int terminator = CType == SQL_C_WCHAR ? 2 : CType == SQL_C_CHAR ? 1 : 0;
    constexpr SQLLEN piece = 32768;
    std::vector<unsigned char> buf(piece);
    QByteArray bytes;
    IsNull = false;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = Odbc.SQLGetData(Stmt, Column, CType, buf.data(), piece, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            // An 8-bit driver may know no UTF-16: read its own text instead.
            if (CType == SQL_C_WCHAR && bytes.isEmpty() && FirstSqlState(Stmt) == QLatin1String("07006"))
                return ReadLongValue(Stmt, Column, SQL_C_CHAR, Value, IsNull, Msg);
            Msg.clear();
            GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, Msg);
            return false;
        }
        if (ind == SQL_NULL_DATA) {
            IsNull = true;
            break;
        }
        const SQLLEN room = piece - terminator;
        const bool whole = rc == SQL_SUCCESS || (ind != SQL_NO_TOTAL && ind <= room);
        SQLLEN got = whole ? qMin<SQLLEN>(ind == SQL_NO_TOTAL ? room : ind, room) : room;
        if (CType == SQL_C_WCHAR)
            got &= ~SQLLEN(1);
        bytes.append(reinterpret_cast<const char *>(buf.data()), qsizetype(got));
        if (whole)
            break;
    }
    if (CType == SQL_C_WCHAR)
        Value = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    else if (CType == SQL_C_CHAR)
        Value = AnsiToWide(bytes);
    else
        Value = QString::fromLatin1(bytes);
    return true;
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
    SQLWCHAR name[1024] = {};
    SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (Odbc.SQLDescribeColW(Stmt, ColumnNo, name, 1024, &nameLen, &dataType, &size, &digits, &nullable) !=
        SQL_SUCCESS) {
        Msg = FailText(msgDescribeCol, Stmt, SQL_HANDLE_STMT);
        return false;
    }
    Desc.TypeName = FromWTextZ(typeName, 255);
    Desc.Name = FromWTextZ(name, 1023);
    Desc.SqlType = dataType;
    Desc.BindType = dataType;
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
                   TODBCFieldDescs &Descs, QString &Msg, bool BulkFetch, bool WideChars)
{
    Descs.clear();
    if (!ConnectForCatalogue(ServerOrDsn, Database, UserName, Password, Env, Dbc, Msg))
        return false;
    auto fail = [&](const QString &Text) {
        Msg = Text;
        CloseOdbcStatement(Env, Dbc, Stmt, Descs);
        return false;
    };
    if (!FreshStatement(Dbc, Stmt, Msg))
        return fail(Msg);
    // A statement that ran with something to say has run: its warning goes
    // back in Msg, as the writers log theirs.
    const SQLRETURN rc = OdbcExecDirectText(Dbc, Stmt, Sql);
    if (!SQL_SUCCEEDED(rc))
        return fail(FailText(msgOpenQuery, Stmt));
    QString warning;
    if (rc == SQL_SUCCESS_WITH_INFO)
        GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, warning);
    bool ok = false;
    const SQLLEN n = ColumnCount(Stmt, ok);
    if (!ok)
        return fail(FailText(msgColAttribute, Stmt));
    Descs.resize(size_t(qMax<SQLLEN>(n, 0)));
    for (size_t i = 0; i < Descs.size(); ++i) {
        TODBCFieldDesc &d = Descs[i];
        if (!DescribeOdbcColumn(Stmt, SQLUSMALLINT(i + 1), d, Msg))
            return fail(Msg);
        if (WideChars && d.BindType == SQL_C_CHAR) {
            d.BindType = SQL_C_WCHAR;
            d.BufferLength = (d.BufferLength - 1) / 2 + 2; // the same characters as UTF-16
        }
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
        if (d.BufferLength <= 0)
            return true;
    return false;
}

static TOdbcFetch FetchResult(SQLHSTMT Stmt, SQLRETURN Rc, QString &Msg)
{
    if (Rc == SQL_NO_DATA)
        return ofEnd;
    Msg.clear();
    if (Rc != SQL_SUCCESS)
        GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, Msg);
    return SQL_SUCCEEDED(Rc) ? ofRow : ofError;
}

TOdbcFetch FetchOdbcRow(SQLHSTMT Stmt, TODBCFieldDescs &Descs, QString &Msg)
{
    const TOdbcFetch r = FetchResult(Stmt, Odbc.SQLFetch(Stmt), Msg);
    if (r != ofRow)
        return r;
    try {
        for (TODBCFieldDesc &d : Descs) {
            if (d.BufferLength > 0 && d.Buffer) {
                SetValueFromData(d, SingleRowData(d), *SingleRowIndicator(d));
                continue;
            }
            bool isNull = false;
            if (!ReadLongValue(Stmt, SQLUSMALLINT(d.ColumnNo), SQLSMALLINT(d.BindType), d.Value, isNull, Msg))
                return ofError;
            if (isNull)
                d.Value.clear();
            d.Indicator = isNull ? SQL_NULL_DATA : SQLLEN(d.Value.size());
        }
    } catch (const EQelError &e) {
        Msg = e.Message;
        return ofError;
    }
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

TOdbcFetch FetchOdbcBulk(SQLHSTMT Stmt, QString &Msg) { return FetchResult(Stmt, Odbc.SQLFetch(Stmt), Msg); }

bool GetBulkRow(TODBCFieldDescs &Descs, const TOdbcRowBuffer &RowBuffer, int RowIndex, QString &Msg)
{
    const unsigned char *row = RowBuffer.Data.get() + size_t(RowIndex) * size_t(RowBuffer.RowSize);
    try {
        for (TODBCFieldDesc &d : Descs) {
            SQLLEN ind;
            memcpy(&ind, row + BlockIndicatorOffset(d), sizeof ind);
            SetValueFromData(d, row + d.BlockOffset, ind);
        }
    } catch (const EQelError &e) {
        Msg = e.Message;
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
