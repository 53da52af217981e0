// ODBC access layer: prepared and direct statements, parameter binding and
// the bulk-copy set-up.

#include "ODBCHInternal.h"
#include "qeltools.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>

bool AnsiIsUtf8()
{
    static const bool utf8 = QByteArray(nl_langinfo(CODESET)).toUpper().replace("-", "") == "UTF8";
    return utf8;
}

namespace {
// Whether Sql must take the 8-bit call on this connection. The driver's own
// translation of a sample (no statement runs) shows whether wide text
// reaches it whole; a driver that cannot say keeps the wide call.
bool needsEightBitCall(SQLHDBC Dbc, const QString &Sql)
{
    if (!AnsiIsUtf8() || std::none_of(Sql.begin(), Sql.end(), [](QChar C) { return C.isSurrogate(); }))
        return false;
    const QString sample = QStringLiteral("'\U0001F600'");
    SQLWCHAR out[16] = {};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLNativeSqlW(Dbc, WText(sample), SQL_NTS, out, 16, &length)))
        return false;
    return FromWText(out, qBound<SQLINTEGER>(0, length, 15)) != sample;
}
} // namespace

SQLRETURN OdbcPrepareText(SQLHDBC Dbc, SQLHSTMT Stmt, const QString &Sql)
{
    if (!needsEightBitCall(Dbc, Sql))
        return Odbc.SQLPrepareW(Stmt, WText(Sql), SQL_NTS);
    QByteArray text = Sql.toUtf8();
    return Odbc.SQLPrepare(Stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size()));
}

SQLRETURN OdbcExecDirectText(SQLHDBC Dbc, SQLHSTMT Stmt, const QString &Sql)
{
    if (!needsEightBitCall(Dbc, Sql))
        return Odbc.SQLExecDirectW(Stmt, WText(Sql), SQL_NTS);
    QByteArray text = Sql.toUtf8();
    return Odbc.SQLExecDirect(Stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size()));
}

bool PrepareOdbcStatement(SQLHENV, SQLHDBC Dbc, TOdbcStmt &Stmt, const QString &Sql, QString &Msg)
{
    if (!AllocChecked(Stmt, Dbc, msgPrepareAlloc, Msg))
        return false;
    if (OdbcPrepareText(Dbc, Stmt, Sql) == SQL_SUCCESS)
        return true;
    Msg = StatementFailText(msgPrepareA, Sql, msgPrepareB, Stmt);
    Stmt.Free();
    return false;
}

QString OdbcRepeatedInsert(SQLHDBC Dbc, const QString &Insert)
{
    if (!Insert.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
        || !OdbcDbmsName(Dbc).startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return Insert;
    // The driver takes WITH for a query from SQLite 3.8.5 on.
    SQLWCHAR buf[32] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetInfoW(Dbc, SQL_DBMS_VER, buf, sizeof buf, &len)))
        return Insert;
    const QStringList v = FromWTextZ(buf, 31).split(QLatin1Char('.'));
    const int version = v.value(0).toInt() * 10000 + v.value(1).toInt() * 100 + v.value(2).toInt();
    // The clause would hide a table of its name from the statement (a Sql
    // Function may read one): not used when the statement names it. SQLite
    // compares names without regard to ASCII case.
    const QString name = QStringLiteral("vx prepared once");
    if (version < 30805 || Insert.contains(name, Qt::CaseInsensitive))
        return Insert;
    return QStringLiteral("WITH \"") + name + QStringLiteral("\"(n) AS (SELECT 1) ") + Insert;
}

QString OdbcRowsOfRepeatedInsert(SQLHDBC Dbc, const QString &PreparedInsert)
{
    if (!PreparedInsert.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive)
        || !OdbcDbmsName(Dbc).startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return QString();
    return QStringLiteral("SELECT changes()");
}

bool ExecOdbcDirect(SQLHDBC Dbc, const QString &Sql, QString &Msg)
{
    TOdbcStmt stmt;
    if (!AllocChecked(stmt, Dbc, msgExecAlloc, Msg))
        return false;
    const SQLRETURN rc = OdbcExecDirectText(Dbc, stmt, Sql);
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return true;
    Msg.clear();
    GetOdbcErrorText(stmt, SQL_HANDLE_STMT, Msg);
    return false;
}

namespace {
bool IsDateType(int T) { return T == SQL_DATE || T == SQL_TYPE_DATE; }
bool IsTimeStampType(int T) { return T == SQL_TIMESTAMP || T == SQL_TYPE_TIMESTAMP; }
bool IsTimeType(int T) { return T == SQL_TIME || T == SQL_TYPE_TIME; }

// A time stamp that a timestamp structure cannot carry: one written with a
// zone (the server must place the instant) or with digits below the
// millisecond (which some drivers cut from a structure).
bool NeedsText(const TTimeStampRec &R) { return R.HasZone || R.Fractions % 1000000 != 0; }

// The record as ISO 8601 text: "2024-03-01 12:34:56.123456+02:00" (the date
// left out for a time column, the fraction and the zone when it has them).
QByteArray TimeStampText(const TTimeStampRec &R, bool WithDate)
{
    char text[32];
    const int n = WithDate ? std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", int(R.Year),
                                           unsigned(R.Month), unsigned(R.Day), unsigned(R.Hour), unsigned(R.Minute),
                                           unsigned(R.Second))
                           : std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(R.Hour), unsigned(R.Minute),
                                           unsigned(R.Second));
    QByteArray t(text, n);
    const QByteArray fraction = FractionDigits(R.Fractions, 0, 9);
    if (!fraction.isEmpty())
        t += '.' + fraction;
    if (R.HasZone && WithDate)
        t += ZoneText(R.ZoneMinutes);
    return t;
}

[[noreturn]] void Invalid(const QString &Value, const char *What)
{
    throw EQelError(QLatin1Char('\'') + Value + QLatin1String("' is not a valid ") + QLatin1String(What));
}

// Blanks around a number are no part of it (fixed-width text pads numbers).
int64_t IntegerValue(const QString &Value, int64_t Min, int64_t Max)
{
    int64_t v = 0;
    if (!TryDecimalToInt64(Value, v) || v < Min || v > Max)
        Invalid(Value, "integer value");
    return v;
}

double FloatValue(const QString &Value)
{
    QString t = TrimCtl(Value);
    t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        Invalid(Value, "floating point value");
    return v;
}

// A decimal number as invariant text ("-123.45"), so no digit is lost.
QByteArray DecimalText(const QString &Value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString t = TrimCtl(Value);
    t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    if (!number.match(t).hasMatch())
        Invalid(Value, "floating point value");
    return t.toLatin1();
}

bool BitValue(const QString &Value)
{
    const QString t = TrimCtl(Value);
    if (SameTextAscii(t, u"True"))
        return true;
    if (SameTextAscii(t, u"False"))
        return false;
    return IntegerValue(t, -128, 255) != 0;
}

template <class T> void Store(TQELFieldDef &F, const T &V)
{
    static_assert(sizeof(T) <= sizeof(F.ParamData), "parameter value fits");
    std::memcpy(F.ParamData, &V, sizeof V);
}
} // namespace

namespace {
// A field's value as a parameter: how it is bound, and where its bytes are
// (Text for a text, else the field's own storage; nullptr for a null).
struct TParamValue {
    SQLSMALLINT CType = 0, SqlType = 0, Digits = 0;
    SQLULEN ColumnSize = 0;
    SQLPOINTER Data = nullptr;
};

bool IsBinaryType(int T) { return T == SQL_BINARY || T == SQL_VARBINARY || T == SQL_LONGVARBINARY; }
bool IsCharacterType(int T)
{
    return T == SQL_CHAR || T == SQL_VARCHAR || T == SQL_LONGVARCHAR || T == SQL_WCHAR || T == SQL_WVARCHAR
           || T == SQL_WLONGVARCHAR;
}

enum TKindTaken { ktNot, ktTaken, ktRefused };

// A database source's value whose kind decides its binding: bytes go as
// bytes into any column, for the database to convert as it converts bytes
// (a text column takes them as its characters); a number the writer left
// its kind (a database keeping each value's kind: SQLite) goes as that
// number into a column of bytes, which keeps it as it came, and a double
// into any column but a text one, so that no rounding of the database's
// own text conversion touches it. ktNot: the column's binding takes it;
// ktRefused, with F.ErrorMessage: it is no number of its kind.
TKindTaken takeValueOfKind(SQLHSTMT Stmt, TQELFieldDef &F, TParamBuffer &Text, TParamValue &V)
{
    try {
        switch (F.ValueKind) {
        case vkBytes: {
            const QByteArray &b = F.Bytes;
            V.CType = SQL_C_BINARY;
            V.SqlType = SQL_VARBINARY;
            V.Digits = 0;
            V.Data = const_cast<char *>(b.size() > TParamBuffer::kHoldAbove ? Text.Hold(b)
                                                                              : Text.Assign(b.constData(), size_t(b.size())));
            F.ParamIndicator = b.size();
            V.ColumnSize = SQLULEN(qMax<qsizetype>(b.size(), 1));
            return ktTaken;
        }
        case vkInteger:
            if (!IsBinaryType(F.SqlType))
                return ktNot;
            V.CType = SQL_C_SBIGINT;
            V.SqlType = SQL_BIGINT;
            Store(F, SQLBIGINT(IntegerValue(F.Value, INT64_MIN, INT64_MAX)));
            break;
        case vkReal:
            if (F.SqlType == 0 || IsCharacterType(F.SqlType))
                return ktNot;
            V.CType = SQL_C_DOUBLE;
            V.SqlType = SQL_DOUBLE;
            Store(F, FloatValue(F.Value));
            break;
        default:
            return ktNot;
        }
    } catch (const EQelError &e) {
        F.ErrorMessage = e.Message + Prefix(msgBindField) + F.Name + Prefix(msgBindValue) + LogValue(F.Value) +
                         QLatin1Char(' ');
        GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, F.ErrorMessage);
        return ktRefused;
    }
    V.Digits = 0;
    V.Data = F.ParamData;
    V.ColumnSize = 8;
    F.ParamIndicator = 8;
    return ktTaken;
}

// Converts the field's value into its parameter storage (a text into Text)
// and sets F.ParamIndicator; false, with F.ErrorMessage, when it is no valid
// value.
bool paramValue(SQLHSTMT Stmt, TQELFieldDef &F, TParamBuffer &Text, TParamValue &V)
{
    int type = F.BindType;
    if (!F.Value.isEmpty() && F.ValueKind != vkText)
        if (const TKindTaken k = takeValueOfKind(Stmt, F, Text, V); k != ktNot)
            return k == ktTaken;
    SQLSMALLINT digits = 0;
    SQLULEN columnSize = SQLULEN(qMax(F.BufferLength, 0));
    // A time column takes its value as text, so the server reads fractions
    // and forms a structure has no room for; so does a time stamp that a
    // structure cannot carry.
    const bool stampText = IsTimeStampType(type) && NeedsText(F.TimeStamp);
    const bool timeText = IsTimeType(type);
    if (IsDateType(type)) {
        columnSize = 6;
    } else if (IsTimeStampType(type) && !stampText) {
        const TTimeStampRec &r = F.TimeStamp;
        const bool valid = QDate::isValid(r.Year, r.Month, r.Day) && r.Hour < 24 && r.Minute < 60 && r.Second < 60;
        const bool ms = r.Fractions != 0;
        digits = ms ? 3 : 0;
        columnSize = !valid ? 20 : ms ? 23 : 19;
    }

    if (F.FieldKind == fkWideChar) {
        type = SQL_C_WCHAR;
    } else {
        switch (type) {
        case SQL_LONGVARBINARY:
        case SQL_VARBINARY:
        case SQL_BINARY:
        case SQL_LONGVARCHAR:
        case SQL_CHAR:
        case SQL_VARCHAR:
            // A column holding more bytes than characters needs UTF-16 unless
            // 8-bit text is UTF-8 anyway (which 8-bit drivers also take).
            type = F.BufferLength - 1 == F.Length || F.BufferLength == 0 || AnsiIsUtf8() ? SQL_C_CHAR
                                                                                          : SQL_C_WCHAR;
            break;
        default:
            break;
        }
    }

    // C type and SQL type of the parameter; they differ where the value
    // travels in another form than the column's (64-bit integers, decimals as
    // text, small integers as 16-bit, anything unknown as text).
    SQLSMALLINT cType = SQLSMALLINT(type), sqlType = SQLSMALLINT(type);
    switch (type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_DOUBLE:
    case SQL_C_LONG:
    case SQL_C_SHORT:
    case SQL_C_BIT:
    case SQL_DATE:
    case SQL_TYPE_DATE:
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIME:
    case SQL_TYPE_TIME:
        // Text goes as plain characters, which the server reads as the
        // column's type: a timestamp with a time zone places the instant, a
        // time keeps its fraction.
        if (stampText || timeText) {
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
        }
        break;
    case SQL_FLOAT:
    case SQL_REAL:
        cType = SQL_C_DOUBLE;
        break;
    case SQL_BIGINT:
        cType = SQL_C_SBIGINT;
        break;
    case SQL_TINYINT:
        cType = SQL_C_SSHORT;
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_GUID:
        cType = SQL_C_CHAR;
        break;
    default:
        cType = SQL_C_WCHAR;
        sqlType = SQL_WVARCHAR;
        break;
    }

    const bool emptyDate = (IsDateType(type) || IsTimeStampType(type)) && IsEmptyTimeStamp(F.TimeStamp);
    // A number that is only blanks is no number: null, as an empty value is.
    const bool number = sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL || cType == SQL_C_DOUBLE
                        || cType == SQL_C_SBIGINT || cType == SQL_C_LONG || cType == SQL_C_SHORT
                        || cType == SQL_C_SSHORT || cType == SQL_C_BIT;
    V.CType = cType;
    V.SqlType = sqlType;
    V.Digits = digits;
    // A date the engine has none for, left for the server to read, is no null.
    if (F.Value.isEmpty() || (emptyDate && !F.ServerText) || (number && IsBlankText(F.Value))) {
        F.ParamIndicator = SQL_NULL_DATA;
        V.ColumnSize = SQLULEN(qMax(F.BufferLength, 0));
        V.Data = nullptr;
    } else {
        SQLPOINTER data = F.ParamData;
        // A text the engine let through for the server to read (a source
        // database's text of a value none of its types holds, a money text)
        // goes as it stands where it is no value of the column's binding.
        auto takeServerText = [&] {
            cType = V.CType = SQL_C_CHAR;
            sqlType = V.SqlType = SQL_VARCHAR;
            digits = 0;
            const QByteArray text = F.AnsiValue.isEmpty() ? WideToAnsi(F.Value) : F.AnsiValue;
            data = Text.Assign(text.constData(), size_t(text.size()));
            F.ParamIndicator = text.size();
            columnSize = SQLULEN(text.size());
        };
        try {
            switch (cType) {
            case SQL_C_WCHAR:
                data = const_cast<char *>(F.Value.size() > TParamBuffer::kHoldAbove
                                              ? Text.Hold(F.Value)
                                              : Text.Assign(F.Value.utf16(), size_t(F.Value.size()) * 2));
                columnSize = SQLULEN(F.Value.size());
                F.ParamIndicator = 2 * F.Value.size();
                break;
            case SQL_C_CHAR: {
                // A time read with a format is written from what was read.
                const QByteArray text = sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL ? DecimalText(F.Value)
                                        : sqlType == SQL_GUID                              ? WideToAnsi(TrimCtl(F.Value))
                                        : stampText                                        ? TimeStampText(F.TimeStamp, true)
                                        : timeText && !F.Format.isEmpty() ? TimeStampText(F.TimeStamp, false)
                                        : F.AnsiValue.isEmpty()           ? WideToAnsi(F.Value)
                                                                          : F.AnsiValue;
                data = const_cast<char *>(text.size() > TParamBuffer::kHoldAbove
                                              ? Text.Hold(text)
                                              : Text.Assign(text.constData(), size_t(text.size())));
                F.ParamIndicator = text.size();
                if (sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL) {
                    columnSize = SQLULEN(F.Length > 0 ? F.Length : text.size());
                    digits = SQLSMALLINT(qMax(F.Precision, 0));
                } else {
                    columnSize = SQLULEN(text.size());
                }
                break;
            }
            case SQL_C_DOUBLE:
                Store(F, FloatValue(F.Value));
                break;
            case SQL_C_SBIGINT:
                Store(F, SQLBIGINT(IntegerValue(F.Value, INT64_MIN, INT64_MAX)));
                break;
            case SQL_C_LONG:
                Store(F, SQLINTEGER(IntegerValue(F.Value, INT32_MIN, INT32_MAX)));
                break;
            case SQL_C_SHORT:
            case SQL_C_SSHORT:
                Store(F, SQLSMALLINT(IntegerValue(F.Value, sqlType == SQL_TINYINT ? -128 : INT16_MIN,
                                                  sqlType == SQL_TINYINT ? 255 : INT16_MAX)));
                break;
            case SQL_C_BIT:
                Store(F, static_cast<unsigned char>(BitValue(F.Value)));
                break;
            case SQL_DATE:
            case SQL_TYPE_DATE: {
                if (emptyDate)
                    Invalid(F.Value, "date");
                SQL_DATE_STRUCT d{F.TimeStamp.Year, F.TimeStamp.Month, F.TimeStamp.Day};
                Store(F, d);
                break;
            }
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP: {
                if (emptyDate)
                    Invalid(F.Value, "date");
                const TTimeStampRec &r = F.TimeStamp;
                SQL_TIMESTAMP_STRUCT t{r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Second, r.Fractions};
                Store(F, t);
                break;
            }
            default:
                break;
            }
        } catch (const EQelError &e) {
            if (!F.ServerText) {
                F.ErrorMessage = e.Message + Prefix(msgBindField) + F.Name + Prefix(msgBindValue) + LogValue(F.Value) +
                                 QLatin1Char(' ');
                GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, F.ErrorMessage);
                return false;
            }
            takeServerText();
        }
        if (cType != SQL_C_WCHAR && cType != SQL_C_CHAR)
            F.ParamIndicator = SQLLEN(columnSize);
        V.ColumnSize = columnSize;
        V.Digits = digits;
        V.Data = data;
    }
    return true;
}

// Values held in the slot's buffer rather than in its fixed storage.
bool IsTextType(SQLSMALLINT CType) { return CType == SQL_C_CHAR || CType == SQL_C_WCHAR || CType == SQL_C_BINARY; }
} // namespace

void OdbcBindFailed(SQLHSTMT Stmt, TQELFieldDef &F)
{
    F.ErrorMessage = Prefix(msgBindFailed) + F.Name + Prefix(msgBindFailedValue) + LogValue(F.Value) + QLatin1Char(' ');
    GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, F.ErrorMessage);
}

bool BindOdbcParameter(SQLHSTMT Stmt, TQELFieldDef &FieldDef, SQLUSMALLINT ParamNo)
{
    TQELFieldDef &F = FieldDef;
    TParamValue v;
    if (!paramValue(Stmt, F, F.ParamBuffer, v))
        return false;
    if (Odbc.SQLBindParameter(Stmt, ParamNo, SQL_PARAM_INPUT, v.CType, v.SqlType, v.ColumnSize, v.Digits, v.Data, 0,
                              reinterpret_cast<SQLLEN *>(&F.ParamIndicator))
        == SQL_SUCCESS)
        return true;
    OdbcBindFailed(Stmt, F);
    return false;
}

bool TOdbcParamSlot::Take(TQELFieldDef &F)
{
    TParamValue v;
    if (!paramValue(SQL_NULL_HSTMT, F, FText, v))
        return false;
    // A null keeps the binding of the values before it; a text keeps the
    // largest size bound so far: both spare binding the slot again.
    const bool sameTypes = v.CType == FCType && v.SqlType == FSqlType;
    FCType = v.CType;
    FSqlType = v.SqlType;
    if (!v.Data) {
        FIndicator = SQL_NULL_DATA;
        if (!sameTypes) {
            FColumnSize = v.ColumnSize;
            FDigits = v.Digits;
        }
        return true;
    }
    FDigits = v.Digits;
    FIndicator = SQLLEN(F.ParamIndicator);
    if (!IsTextType(v.CType)) {
        FColumnSize = v.ColumnSize;
        static_assert(sizeof FFixed == sizeof F.ParamData, "a parameter value fits its slot");
        std::memcpy(FFixed, F.ParamData, sizeof FFixed);
        return true;
    }
    FColumnSize = sameTypes ? std::max(FColumnSize, v.ColumnSize) : v.ColumnSize;
    // The buffer ends in a NUL: a text without one inside is handed over as
    // it ends, which a driver reads in place (the SQLite driver copies a text
    // of a given length at every execution).
    if (v.CType == SQL_C_CHAR && !std::memchr(FText.Get(), 0, size_t(FIndicator)))
        FIndicator = SQL_NTS;
    return true;
}

void TOdbcParamSlot::CopyFrom(const TOdbcParamSlot &O)
{
    FCType = O.FCType;
    FSqlType = O.FSqlType;
    FDigits = O.FDigits;
    FColumnSize = O.FColumnSize;
    FIndicator = O.FIndicator;
    std::memcpy(FFixed, O.FFixed, sizeof FFixed);
    if (O.FText.Get())
        FText = O.FText;
}

bool TOdbcParamSlot::Bind(SQLHSTMT Stmt, SQLUSMALLINT ParamNo, bool Once)
{
    if (FCType == 0)
        return true; // nothing to bind yet
    void *data = FFixed;
    if (IsTextType(FCType))
        // A text slot that only ever held nulls gets room for the terminator.
        data = const_cast<char *>(FText.Get() ? FText.Get() : FText.Assign(nullptr, 0));
    auto bind = [&] {
        return Odbc.SQLBindParameter(Stmt, ParamNo, SQL_PARAM_INPUT, FCType, FSqlType, FColumnSize, FDigits, data,
                                     0, &FIndicator)
               == SQL_SUCCESS;
    };
    if (!Once)
        return bind();
    if (FBound && FBoundCType == FCType && FBoundSqlType == FSqlType && FBoundDigits == FDigits
        && FBoundColumnSize == FColumnSize && FBoundData == data)
        return true;
    FBound = bind();
    FBoundCType = FCType;
    FBoundSqlType = FSqlType;
    FBoundDigits = FDigits;
    FBoundColumnSize = FColumnSize;
    FBoundData = data;
    return FBound;
}

// ---------------------------------------------------------------- bulk copy
static bool BcpCheck(bool Ok, SQLHDBC Dbc, const char *Text, QString &Msg)
{
    if (!Ok)
        Msg = FailText(Text, Dbc, SQL_HANDLE_DBC);
    return Ok;
}

bool BcpInit(SQLHDBC Dbc, const QByteArray &Table, const QByteArray &ErrorFile, QString &Msg)
{
    LoadBcp();
    // No error file named: none is used (an empty name is no file the driver can open).
    const char *errorFile = ErrorFile.isEmpty() ? nullptr : ErrorFile.constData();
    return BcpCheck(Bcp.bcp_initA(Dbc, Table.constData(), "", errorFile, DB_IN) != FAIL, Dbc, msgBcpInit, Msg);
}

static bool BcpHint(SQLHDBC Dbc, const char *Hint, const char *Text, QString &Msg)
{
    return BcpCheck(Bcp.bcp_control(Dbc, BCPHINTS, const_cast<char *>(Hint)) != FAIL, Dbc, Text, Msg);
}

static bool BcpSwitch(SQLHDBC Dbc, int Option, const char *Text, QString &Msg)
{
    return BcpCheck(Bcp.bcp_control(Dbc, Option, reinterpret_cast<void *>(intptr_t(-1))) != FAIL, Dbc, Text, Msg);
}

bool BcpSetFireTriggers(SQLHDBC Dbc, QString &Msg) { return BcpHint(Dbc, "FIRE_TRIGGERS", msgFireTriggers, Msg); }
bool BcpSetCheckConstraints(SQLHDBC Dbc, QString &Msg)
{
    return BcpHint(Dbc, "CHECK_CONSTRAINTS", msgCheckConstraints, Msg);
}
bool BcpSetKeepIdentity(SQLHDBC Dbc, QString &Msg) { return BcpSwitch(Dbc, BCPKEEPIDENTITY, msgKeepIdentity, Msg); }

bool BcpSetKeepNulls(SQLHDBC Dbc, QString &Msg)
{
    // The attribute route has no such option: refuse rather than ignore it.
    if (BcpRoute() == brConnectAttributes) {
        Msg = Prefix(msgKeepNulls);
        return false;
    }
    return BcpSwitch(Dbc, BCPKEEPNULLS, msgKeepNulls, Msg);
}

bool BcpDone(SQLHDBC Dbc, QString &Msg, DBINT *RowsSaved)
{
    const DBINT rows = Bcp.bcp_done(Dbc);
    if (RowsSaved)
        *RowsSaved = rows;
    const bool ok = BcpCheck(rows != -1, Dbc, msgBcpDone, Msg);
    UnloadBcp();
    return ok;
}
