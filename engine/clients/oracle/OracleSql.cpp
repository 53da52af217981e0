/*
 * Rewrites Oracle SQL text and metadata into what an ODBC client uses: named bind variables become
 * positional "?" markers, ODBC SQL types become Oracle type codes with readable names, character
 * sets get a byte width, and Oracle date formats become reader patterns. All functions are
 * independent and share no state beyond their own function-local statics. OracleSqlToOdbc
 * upper-cases each name it finds before the lookup, so Names must already be in the form
 * OracleVariableName returns.
 */
#include "OracleSql.h"

#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

namespace {
// Letters, digits, "_", "$" and "#" both decide that a colon starts a bind name and mark where
// that name ends.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
} // namespace

QString OracleVariableName(const QString &Name)
{
    // Trimming comes first, so a colon after spaces is still removed: " :abc " gives "ABC". Only
    // one colon is dropped, so "::x" gives ":X".
    QString n = Name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n.toUpper();
}

// A single scan where every branch either copies a verbatim span through copyTo or handles one
// character. Example: "a = :id or b = :Id" with Names {"ID"} gives "a = ? or b = ?" and Order {0,
// 0}.
QString OracleSqlToOdbc(const QString &Sql, const QStringList &Names, std::vector<int> &Order)
{
    Order.clear();
    QString out;
    out.reserve(Sql.size());
    const qsizetype n = Sql.size();
    qsizetype i = 0;
    // copies Sql[i, end) and moves on
    const auto copyTo = [&](qsizetype end) {
        out += QStringView(Sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = Sql.at(i);
        const QChar next = i + 1 < n ? Sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // a doubled quote inside is two runs back to back
            const qsizetype close = Sql.indexOf(c, i + 1);
            // An unclosed quote copies everything up to the end, so no variable after it is
            // replaced.
            copyTo(close < 0 ? n : close + 1);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype eol = Sql.indexOf(QLatin1Char('\n'), i);
            // The copy stops before the newline, which the default branch then copies on the next
            // pass.
            copyTo(eol < 0 ? n : eol);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype close = Sql.indexOf(QLatin1String("*/"), i + 2);
            copyTo(close < 0 ? n : close + 2);
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Both colons are copied together, so the second one is not read as the start of a
            // name: "x::int" stays as it is.
            copyTo(i + 2);
        } else if (c == QLatin1Char(':') && isNameChar(next)) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(Sql.at(end)))
                ++end;
            const int index = int(Names.indexOf(Sql.mid(i + 1, end - i - 1).toUpper()));
            // A name that is not in Names is copied unchanged, with its colon, and adds nothing to
            // Order.
            if (index < 0) {
                copyTo(end);
            } else {
                out += QLatin1Char('?');
                Order.push_back(index);
                i = end;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The codes match OracleTypeName: SQL_WCHAR gives 96 ("CHAR"), SQL_BIGINT gives 3 ("INTEGER") and
// SQL_BIT gives 252 ("BOOLEAN").
int OracleTypeFromOdbc(int SqlType)
{
    switch (SqlType) {
    case SQL_CHAR:
    case SQL_WCHAR:
        return 96;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return 112;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return 2;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        return 3;
    case SQL_REAL:
        return 100;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return 101;
    case SQL_BIT:
        return 252;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return 12;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return 187;
    case SQL_BINARY:
    case SQL_VARBINARY:
        return 23;
    case SQL_LONGVARBINARY:
        return 113;
    default: // VARCHAR, WVARCHAR, TIME, GUID and the rest travel as text
        return 1;
    }
}

QString OracleTypeName(int Code)
{
    // Codes 5, 96 and 97 all give "CHAR", so a name does not lead back to a single code.
    switch (Code) {
    case -112: return QStringLiteral("NCLOB");
    case 1: return QStringLiteral("VARCHAR2");
    case 2: return QStringLiteral("NUMBER");
    case 3: return QStringLiteral("INTEGER");
    case 4: return QStringLiteral("FLOAT");
    case 5: return QStringLiteral("CHAR");
    case 8: return QStringLiteral("LONG");
    case 9: return QStringLiteral("VARCHAR");
    case 11: return QStringLiteral("ROWID");
    case 12: return QStringLiteral("DATE");
    case 23: return QStringLiteral("RAW");
    case 24: return QStringLiteral("LONGRAW");
    case 96: return QStringLiteral("CHAR");
    case 97: return QStringLiteral("CHAR");
    case 100: return QStringLiteral("BINARY FLOAT");
    case 101: return QStringLiteral("BINARY DOUBLE");
    case 104: return QStringLiteral("ROWIDDESC");
    case 106: return QStringLiteral("MLSLABEL");
    case 108: return QStringLiteral("OBJECT");
    case 110: return QStringLiteral("REFERENCE");
    case 112: return QStringLiteral("CLOB");
    case 113: return QStringLiteral("BLOB");
    case 114: return QStringLiteral("BFILE");
    case 116: return QStringLiteral("CURSOR");
    case 187: return QStringLiteral("TIMESTAMP");
    case 188: return QStringLiteral("TIMESTAMP TZ");
    case 189: return QStringLiteral("INTERVAL YM");
    case 190: return QStringLiteral("INTERVAL DS");
    case 232: return QStringLiteral("TIMESTAMP LTZ");
    case 252: return QStringLiteral("BOOLEAN");
    default: return {};
    }
}

int OracleCharsetBytes(const QString &Charset)
{
    static const QRegularExpression wide(QStringLiteral("^[A-Z]+16"));
    const QString c = Charset.trimmed().toUpper();
    // The order of the checks matters: "AL32UTF8" also contains "UTF8", so it must be tested
    // first. For " al16utf16" the trimmed, upper-cased text has no "UTF8" but does contain
    // "UTF16", so the result is 2.
    if (c == QLatin1String("AL32UTF8"))
        return 4;
    if (c.contains(QLatin1String("UTF8")))
        return 3;
    if (c.contains(QLatin1String("UTF16")) || wide.match(c).hasMatch())
        return 2;
    return 1;
}

bool IsOracleDateType(int Code)
{
    // Per OracleTypeName these codes are DATE, TIMESTAMP, TIMESTAMP TZ and TIMESTAMP LTZ.
    return Code == 12 || Code == 187 || Code == 188 || Code == 232;
}

bool OracleDateFormatToPattern(const QString &Format, QString &Pattern)
{
    // The first element in table order wins. FF4 to FF9 all give "fff", so the pattern never holds
    // more than three fraction digits.
    static const struct {
        const char *element;
        const char *pattern;
    } elements[] = {
        // longest first, so HH24 wins over HH and FF9 over FF
        {"YYYY", "yyyy"}, {"HH24", "hh"}, {"FF1", "f"}, {"FF2", "ff"}, {"FF3", "fff"}, {"FF4", "fff"},
        {"FF5", "fff"},   {"FF6", "fff"}, {"FF7", "fff"}, {"FF8", "fff"}, {"FF9", "fff"}, {"YY", "yy"},
        {"MM", "mm"},     {"DD", "dd"},   {"HH", "hh"},  {"MI", "nn"},   {"SS", "ss"},  {"FF", "fff"},
    };
    Pattern.clear();
    // Elements are matched on an upper-cased copy, so "yyyy-mm-dd" is read too, but quoted
    // literals are taken from Format so they keep their case and quotes.
    const QString F = Format.toUpper();
    qsizetype i = 0;
    while (i < F.size()) {
        bool matched = false;
        for (const auto &e : elements) {
            const QLatin1String el(e.element);
            if (QStringView(F).mid(i).startsWith(el)) {
                Pattern += QLatin1String(e.pattern);
                i += el.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        const QChar c = F.at(i);
        // Any other letter fails the whole conversion and leaves Pattern partly built. For
        // "DD-MON-YY", "dd-" is written, then "M" matches neither "MM" nor "MI", so the result is
        // false.
        if (c.isLetter())
            return false;
        if (c == QLatin1Char('"')) { // quoted literal text
            const qsizetype close = F.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return false;
            Pattern += Format.mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        // Separators, spaces and digits pass through unchanged.
        Pattern += c;
        ++i;
    }
    return true;
}
