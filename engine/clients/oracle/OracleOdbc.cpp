// The Oracle client over the ODBC layer: a net service name is an ODBC data
// source (or a connection string holding DRIVER=), named variables become
// positional parameters, and work runs in manual-commit mode as in Oracle.

#include "OracleClient.h"
#include "OracleSql.h"

#include "ODBCHInternal.h"
#include "ODBCHUn.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>

namespace {

// A failure as the client raises it: the code of "ORA-nnnnn" in the text,
// else the driver's native error.
EOracleError oracleError(const QString &Text, int Native = 0, bool Lost = false)
{
    // The code is the five digits after the first ORA- in the text, so text holding ORA-01017
    // gives 1017; without such a match the native error is used. The message kept is the text as
    // MaskPasswords and TrimCtl return it.
    static const QRegularExpression ora(QStringLiteral("ORA-(\\d{5})"));
    const QRegularExpressionMatch m = ora.match(Text);
    return EOracleError(m.hasMatch() ? m.captured(1).toInt() : Native, MaskPasswords(TrimCtl(Text)), Lost);
}

// SQLSTATE and native error of the first diagnostic record; empty when none.
QString firstState(SQLHANDLE Handle, SQLSMALLINT HandleType, int *Native = nullptr)
{
    // Six wide characters hold the five-character SQLSTATE and its terminator. Only the first
    // record is read, and its message text is not requested.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetDiagRecW(HandleType, Handle, 1, state, &native, nullptr, 0, &length)))
        return {};
    if (Native)
        *Native = int(native);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
}

// Raises the failure of a call on Handle, a handle of the connection Dbc.
[[noreturn]] void raiseOdbc(SQLHDBC Dbc, SQLHANDLE Handle, SQLSMALLINT HandleType, const QString &Prefix = {})
{
    // The text starts as Prefix and GetOdbcErrorText fills in the diagnostics. The native code
    // comes from the first record, and OdbcConnectionLost decides the lost flag.
    QString text = Prefix;
    GetOdbcErrorText(Handle, HandleType, text);
    int native = 0;
    firstState(Handle, HandleType, &native);
    throw oracleError(text, native, OdbcConnectionLost(Dbc, Handle, HandleType));
}

bool isCharacter(int OracleType) { return OracleType == 1 || OracleType == 96; }

// The significant digits of a number as SQL writes it: "-0012.3400" has 4.
int significantDigits(QByteArrayView Text)
{
    // Signs are skipped and an exponent ends the scan. For -0012.3400, whole is 0012 and fraction
    // is 3400, trimmed to 34; 001234 then loses its leading zeros, leaving 1234, so 4 digits.
    // Zero, written as 0 or 0.000, counts as 0.
    QByteArray whole, fraction;
    bool inFraction = false;
    for (const char c : Text) {
        if (c == 'e' || c == 'E')
            break;
        if (c == '.')
            inFraction = true;
        else if (c >= '0' && c <= '9')
            (inFraction ? fraction : whole) += c;
    }
    while (fraction.endsWith('0'))
        fraction.chop(1);
    QByteArray digits = whole + fraction;
    while (digits.startsWith('0'))
        digits.remove(0, 1);
    return int(digits.size());
}

// Parameter value kept at a fixed address until the statement has run.
struct TParam {
    // SQLBindParameter hands the driver the addresses of Indicator, the union member and Text's
    // buffer, and SQLExecute reads them later. For that reason FParams is sized once in the
    // constructor and never resized. Only the union member that bind chose is live.
    SQLLEN Indicator = 0;
    union {
        SQLBIGINT Integer;
        double Float;
        SQL_TIMESTAMP_STRUCT TimeStamp;
    };
    QString Text;
};

class TOdbcOracleCursor : public TOracleCursorLink {
public:
    TOdbcOracleCursor(SQLHDBC Dbc, const QString &Sql, const std::vector<TOracleVariableDecl> &Variables)
        : FDbc(Dbc), FVariables(Variables)
    {
        QStringList names;
        for (const TOracleVariableDecl &v : Variables)
            names << v.Name;
        // OracleSqlToOdbc fills FOrder with one index into Variables per parameter marker, in
        // marker order. Execute binds marker k from variable FOrder[k], so a variable used twice
        // is bound twice.
        const QString odbcSql = OracleSqlToOdbc(Sql, names, FOrder);
        QString msg;
        if (!PrepareOdbcStatement(SQL_NULL_HANDLE, Dbc, FStmt, odbcSql, msg))
            throw oracleError(msg, 0, OdbcConnectionLost(Dbc));
        FParams.resize(FOrder.size());
    }

    std::vector<TOracleFieldInfo> Describe() override
    {
        // The column list is worked out once and reused by every later execution.
        if (FDescribed)
            return FFields;
        // A statement without a select list may answer "invalid column", or
        // nothing at all, rather than a count of 0.
        SQLLEN count = 0;
        // A failure with SQLSTATE 07009, or with no diagnostic record at all, counts as zero
        // columns. Any other failure is raised.
        if (!SQL_SUCCEEDED(OdbcColumnCount(FStmt, count))) {
            const QString state = firstState(FStmt, SQL_HANDLE_STMT);
            if (!state.isEmpty() && state != QLatin1String("07009"))
                raiseOdbc(FDbc, FStmt, SQL_HANDLE_STMT);
            count = 0;
        }
        FFields.clear();
        for (SQLLEN i = 1; i <= count; ++i) {
            TODBCFieldDesc d;
            QString msg;
            if (!DescribeOdbcColumn(FStmt, SQLUSMALLINT(i), d, msg))
                throw oracleError(msg);
            TOracleFieldInfo f;
            f.Name = d.Name;
            f.DataType = OracleTypeFromOdbc(d.SqlType);
            f.Optional = !d.Mandatory;
            // Size follows the type: the character types and 23 take the column precision, 2 and 3
            // take 22 plus precision and scale, and the other listed types take fixed sizes. Any
            // other type keeps the default Size.
            if (isCharacter(f.DataType) || f.DataType == 23) {
                f.Size = d.Precision;
            } else if (f.DataType == 2 || f.DataType == 3) {
                f.Size = 22;
                f.Precision = d.Precision;
                f.Scale = d.Scale;
            } else if (f.DataType == 12) {
                f.Size = 7;
            } else if (f.DataType == 187) {
                f.Size = 11;
            } else if (f.DataType == 100 || f.DataType == 101) {
                f.Size = f.DataType == 100 ? 4 : 8;
            }
            FFields.push_back(f);
        }
        FDescribed = true;
        return FFields;
    }

    void Execute(const std::vector<QVariant> &Values) override
    {
        // Closing the cursor left by the previous run lets the prepared statement execute again.
        Odbc.SQLFreeStmt(FStmt, SQL_CLOSE);
        for (size_t k = 0; k < FOrder.size(); ++k)
            bind(SQLUSMALLINT(k + 1), FParams[k], FVariables[size_t(FOrder[k])], Values.at(size_t(FOrder[k])));
        const SQLRETURN rc = Odbc.SQLExecute(FStmt);
        // SQL_NO_DATA is not a failure; under ODBC 3 a searched update or delete that touched no
        // rows returns it.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            raiseOdbc(FDbc, FStmt, SQL_HANDLE_STMT);
        Describe();
        // A statement with no result columns never opens, so Fetch returns false at once.
        FOpen = !FFields.empty();
    }

    bool Fetch(std::vector<QVariant> &Row) override
    {
        if (!FOpen)
            return false;
        const SQLRETURN rc = Odbc.SQLFetch(FStmt);
        // After the last row, Fetch returns false without calling the driver again.
        if (rc == SQL_NO_DATA) {
            FOpen = false;
            return false;
        }
        if (!SQL_SUCCEEDED(rc))
            raiseOdbc(FDbc, FStmt, SQL_HANDLE_STMT);
        Row.assign(FFields.size(), QVariant());
        for (size_t i = 0; i < FFields.size(); ++i)
            Row[i] = read(SQLUSMALLINT(i + 1), FFields[i]);
        return true;
    }

private:
    void bind(SQLUSMALLINT No, TParam &P, const TOracleVariableDecl &Decl, const QVariant &V)
    {
        SQLSMALLINT cType, sqlType;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLPOINTER data = nullptr;
        switch (Decl.DataType) {
        case otInteger:
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            P.Integer = V.toLongLong();
            data = &P.Integer;
            P.Indicator = sizeof P.Integer;
            break;
        case otFloat:
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            P.Float = V.toDouble();
            data = &P.Float;
            P.Indicator = sizeof P.Float;
            break;
        case otDate:
        case otTimestamp: {
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            const QDateTime dt = V.toDateTime();
            // A non-null value that is not a valid date-time binds a zeroed timestamp.
            P.TimeStamp = {};
            if (dt.isValid())
                DateTimeToSqlTimestamp(P.TimeStamp, dt);
            // Milliseconds decide the precision: 3 digits and size 23, the length of yyyy-mm-dd
            // hh:mm:ss.fff, or else 0 digits and size 19.
            digits = dt.time().msec() ? 3 : 0;
            size = digits ? 23 : 19;
            data = &P.TimeStamp;
            P.Indicator = sizeof P.TimeStamp;
            break;
        }
        default:
            cType = SQL_C_WCHAR;
            // Text always travels as UTF-16; only CharsetForm 2 declares it wide to the driver.
            sqlType = Decl.CharsetForm == 2 ? SQL_WVARCHAR : SQL_VARCHAR;
            P.Text = V.toString();
            // Size counts UTF-16 units and is at least 1, while the indicator counts bytes. So abc
            // gives size 3 and indicator 6, and an empty string gives size 1 and indicator 0.
            size = SQLULEN(qMax<qsizetype>(P.Text.size(), 1));
            data = const_cast<ushort *>(P.Text.utf16());
            P.Indicator = SQLLEN(P.Text.size()) * 2;
            break;
        }
        // A null of any type binds no data. Types that left size at 0 get 1, so the declared size
        // is never zero.
        if (V.isNull()) {
            P.Indicator = SQL_NULL_DATA;
            data = nullptr;
            if (!size)
                size = 1;
        }
        if (!SQL_SUCCEEDED(Odbc.SQLBindParameter(FStmt, No, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, 0,
                                                 &P.Indicator)))
            raiseOdbc(FDbc, FStmt, SQL_HANDLE_STMT, QStringLiteral("Cannot bind variable %1:").arg(Decl.Name));
    }

    // Every value travels as the driver's text, so none is bent to fit a
    // C structure: numbers and dates are read from it, and a text that is
    // no such value (a date the type cannot hold) stays as it is.
    QVariant read(SQLUSMALLINT Column, const TOracleFieldInfo &F)
    {
        // Binary columns come back as bytes and number and date types as narrow text to parse.
        // Every other type comes back as UTF-16 text, returned unchanged.
        const bool binary = F.DataType == 23 || F.DataType == 113;
        const bool typed = F.DataType == 2 || F.DataType == 3 || F.DataType == 252 || F.DataType == 100 ||
                           F.DataType == 101 || IsOracleDateType(F.DataType);
        const SQLSMALLINT cType = binary ? SQL_C_BINARY : typed ? SQL_C_CHAR : SQL_C_WCHAR;
        // One buffer per thread is reused for every column and row.
        thread_local QByteArray bytes;
        QString msg;
        bool isNull = false;
        if (!ReadWholeValue(FStmt, Column, cType, bytes, isNull, msg))
            throw oracleError(QStringLiteral("Column \"%1\" could not be read whole:").arg(F.Name) + msg, 0,
                              OdbcConnectionLost(FDbc, FStmt, SQL_HANDLE_STMT));
        if (isNull)
            return {};
        if (binary)
            return QByteArray(bytes);
        if (cType == SQL_C_WCHAR)
            return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
        qint64 whole = 0;
        double number = 0;
        QDate date;
        QTime time;
        switch (F.DataType) {
        case 2: // exact numbers: whole ones as integers
        case 3:
        case 252: {
            const char *end = bytes.constData() + bytes.size();
            // Text that from_chars reads whole as a 64-bit integer, such as -42, returns as an
            // integer. With 12.5, parsing stops at the point and moves on.
            const auto [ptr, ec] = std::from_chars(bytes.constData(), end, whole);
            if (ec == std::errc() && ptr == end)
                return whole;
            // A double keeps 15 digits; a number of more (an unsigned
            // 64-bit one too) stays the text it is.
            if (F.DataType == 2 && significantDigits(bytes) <= 15 && ParseFiniteDouble(bytes, number))
                return number;
            break;
        }
        case 100:
        case 101:
            // Text that ParseFiniteDouble rejects is returned as text.
            if (ParseFiniteDouble(bytes, number))
                return number;
            break;
        default:
            // The remaining typed columns are date types; text that ParseOdbcDateTime rejects
            // stays text.
            if (ParseOdbcDateTime(bytes, date, time))
                return QDateTime(date, time);
            break;
        }
        return AnsiToWide(bytes);
    }

    SQLHDBC FDbc;
    TOdbcStmt FStmt;
    std::vector<TOracleVariableDecl> FVariables;
    std::vector<int> FOrder;
    std::vector<TParam> FParams;
    std::vector<TOracleFieldInfo> FFields;
    bool FDescribed = false;
    bool FOpen = false;
};

class TOdbcOracleLink : public TOracleLink {
public:
    TOdbcOracleLink(const QString &User, const QString &Password, const QString &Database)
    {
        QString msg;
        bool ok;
        // A Database holding DRIVER= anywhere, in any case, is a full connection string. User and
        // Password are appended as UID and PWD only when they are non-empty and the key is absent,
        // with a semicolon added unless the string already ends in one. For example,
        // DRIVER={X};SERVER=s with user u becomes DRIVER={X};SERVER=s;UID= followed by
        // OdbcValue(u).
        if (AsciiUpper(Database).contains(QLatin1String("DRIVER="))) {
            QString cs = Database;
            // Both key checks use the string as given, before either key is appended.
            const QString upper = AsciiUpper(cs);
            if (!User.isEmpty() && !upper.contains(QLatin1String("UID=")))
                cs += (cs.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) + QStringLiteral("UID=")
                    + OdbcValue(User);
            if (!Password.isEmpty() && !upper.contains(QLatin1String("PWD=")))
                cs += (cs.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) + QStringLiteral("PWD=")
                    + OdbcValue(Password);
            ok = OdbcConnect(FEnv, FDbc, cs, {}, {}, msg);
        } else {
            ok = OdbcConnect(FEnv, FDbc, Database, User, Password, msg);
        }
        if (!ok)
            throw oracleError(msg);
        // A constructor that throws never runs its destructor, so the connection is closed here
        // before raising.
        if (!OdbcBeginTransaction(FDbc, msg)) {
            OdbcDisconnect(FEnv, FDbc);
            throw oracleError(msg);
        }
    }
    ~TOdbcOracleLink() override { OdbcDisconnect(FEnv, FDbc); }

    std::unique_ptr<TOracleCursorLink> Prepare(const QString &Sql,
                                               const std::vector<TOracleVariableDecl> &Variables) override
    {
        // The cursor keeps only this link's connection handle, so it must be destroyed before the
        // link.
        return std::make_unique<TOdbcOracleCursor>(FDbc, Sql, Variables);
    }

    void Commit() override
    {
        QString msg;
        // A driver that already knows its connection is dead may call a
        // commit done that never reached the database.
        if (!OdbcCommit(FDbc, msg) || OdbcConnectionLost(FDbc))
            throw oracleError(msg.isEmpty() ? QStringLiteral("The connection is dead: nothing was committed") : msg, 0,
                              OdbcConnectionLost(FDbc, FDbc, SQL_HANDLE_DBC));
    }
    void Rollback() override
    {
        QString msg;
        if (!OdbcRollback(FDbc, msg))
            throw oracleError(msg, 0, OdbcConnectionLost(FDbc, FDbc, SQL_HANDLE_DBC));
    }

    int BytesPerCharacter() override
    {
        // The character set is queried at most once per link. Setting 1 first means a failing
        // query leaves single-byte text and is never retried.
        if (FBytesPerChar == 0) {
            FBytesPerChar = 1;
            try {
                TOdbcOracleCursor c(FDbc,
                                    QStringLiteral("select VALUE from NLS_DATABASE_PARAMETERS "
                                                   "where PARAMETER='NLS_CHARACTERSET'"),
                                    {});
                c.Execute({});
                std::vector<QVariant> row;
                if (c.Fetch(row) && !row.empty())
                    FBytesPerChar = OracleCharsetBytes(row[0].toString());
            } catch (const EOracleError &) {
                // no character set to be found: single-byte text
            }
        }
        return FBytesPerChar;
    }

    QString IdentifierQuote() override
    {
        // The driver is asked for the quote once; if it offers none, the double quote is used.
        if (FQuote.isEmpty()) {
            FQuote = OdbcNameQuote(FDbc);
            if (FQuote.isEmpty())
                FQuote = QStringLiteral("\"");
        }
        return FQuote;
    }

private:
    TOdbcEnv FEnv;
    TOdbcDbc FDbc;
    int FBytesPerChar = 0;
    QString FQuote;
};

class TOdbcOracleDriver : public TOracleDriver {
public:
    std::unique_ptr<TOracleLink> LogOn(const QString &User, const QString &Password,
                                       const QString &Database) override
    {
        return std::make_unique<TOdbcOracleLink>(User, Password, Database);
    }
};

} // namespace

std::shared_ptr<TOracleDriver> OdbcOracleDriver()
{
    // One driver is created on first use, with a function-local static's thread-safe
    // initialisation, and every call shares it.
    static const std::shared_ptr<TOracleDriver> driver = std::make_shared<TOdbcOracleDriver>();
    return driver;
}
