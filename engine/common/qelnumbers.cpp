/*
 * Reads integers and floats from text and writes doubles back as text. readInt64 builds an
 * unsigned magnitude that it checks against a limit before each digit, and both integer readers
 * use it: TryStrToInt64 allows "$" or "0x" hexadecimal after leading spaces, while
 * TryDecimalToInt64 takes decimal only, with control characters and blanks trimmed at both ends.
 * TryStrToInt and StrToIntDef narrow that 64-bit result. IsNumberText and TryStrToFloat walk the
 * same grammar (sign, digits, separator, exponent); TryStrToFloat also copies what it accepts as
 * ASCII for std::from_chars. FloatToStr lays out 15 significant digits with the settings' decimal
 * separator, and ShortestFloatText gives to_chars' round-trip text.
 */
#include "qeltools.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
// An integer from position I of S to its end; Hex: "$" or "0x" after the
// sign starts hexadecimal digits.
bool readInt64(QStringView S, qsizetype I, bool Hex, int64_t &Value)
{
    const qsizetype n = S.size();
    bool neg = false;
    // The sign comes before any hex prefix, so "-$10" reads as -16, while "$-10" fails on the '-'.
    if (I < n && (S.at(I) == QLatin1Char('-') || S.at(I) == QLatin1Char('+'))) {
        neg = S.at(I) == QLatin1Char('-');
        ++I;
    }
    int base = 10;
    if (Hex && I < n && S.at(I) == QLatin1Char('$')) {
        base = 16;
        ++I;
    } else if (Hex && I + 1 < n && S.at(I) == QLatin1Char('0')
               && (S.at(I + 1) == QLatin1Char('x') || S.at(I + 1) == QLatin1Char('X'))) {
        base = 16;
        I += 2;
    }
    // A sign or prefix with no digits after it ("-", "0x") is no number.
    if (I >= n)
        return false;
    // Accumulate as unsigned magnitude; the limit allows INT64_MIN.
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t v = 0;
    for (; I < n; ++I) {
        const char16_t c = S.at(I).unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // The test v <= (limit - d) / base, in integer division, holds exactly when v * base + d
        // <= limit, so the product is checked before it could wrap.
        if (v > (limit - uint64_t(d)) / uint64_t(base))
            return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    // Negating in unsigned arithmetic turns the magnitude 2^63 into INT64_MIN without a signed
    // overflow.
    Value = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}
} // namespace

bool TryStrToInt64(const QString &S, int64_t &Value)
{
    qsizetype i = 0;
    // Only code 32 is skipped, and only before the number; a trailing blank or a leading tab makes
    // readInt64 fail.
    while (i < S.size() && S.at(i).unicode() == ' ')
        ++i;
    return readInt64(S, i, true, Value);
}

bool TryDecimalToInt64(QStringView S, int64_t &Value)
{
    qsizetype first = 0, end = S.size();
    while (first < end && S.at(first).unicode() <= ' ')
        ++first;
    while (end > first && S.at(end - 1).unicode() <= ' ')
        --end;
    // Cutting the view at end keeps the trailing blanks out of readInt64, which rejects any
    // character that is not a digit.
    return readInt64(S.first(end), first, false, Value);
}

bool TryStrToInt(const QString &S, int &Value)
{
    int64_t v;
    if (!TryStrToInt64(S, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    Value = int(v);
    return true;
}

int StrToIntDef(const QString &S, int Default)
{
    int v;
    // Any failure gives Default, whether the text is malformed or outside the int range.
    return TryStrToInt(S, v) ? v : Default;
}

namespace {
char16_t unitOf(QChar C) { return C.unicode(); }
// Going through uchar keeps bytes above 127 from becoming negative, so they never match a digit or
// sign.
char16_t unitOf(char C) { return char16_t(uchar(C)); }

template <class View> bool isNumberText(View S, char16_t DecimalSeparator)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    const auto at = [&](qsizetype k) { return unitOf(S[k]); };
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && at(i) >= '0' && at(i) <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (at(i) == '+' || at(i) == '-'))
        ++i;
    // Digits on both sides of the separator are counted together: ".5" and "5." pass, a lone "."
    // or "+" does not.
    qsizetype mantissa = digits();
    if (i < n && at(i) == DecimalSeparator) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        ++i;
        if (i < n && (at(i) == '+' || at(i) == '-'))
            ++i;
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" fail.
        if (digits() == 0)
            return false;
    }
    // The whole text must be used; any trailing character, a blank included, fails.
    return i == n;
}
} // namespace

bool IsNumberText(QStringView S, QChar DecimalSeparator) { return isNumberText(S, DecimalSeparator.unicode()); }
bool IsNumberText(QByteArrayView S, char DecimalSeparator) { return isNumberText(S, unitOf(DecimalSeparator)); }

bool TryStrToFloat(QStringView S, double &Value, QChar DecimalSeparator)
{
    // Copy the accepted characters as ASCII for from_chars (no leading "+").
    QVarLengthArray<char, 64> buf;
    const qsizetype n = S.size();
    qsizetype i = 0;
    const auto digits = [&] {
        qsizetype count = 0;
        for (; i < n && S[i].unicode() >= '0' && S[i].unicode() <= '9'; ++i, ++count)
            buf.append(char(S[i].unicode()));
        return count;
    };
    // A '+' is dropped rather than copied, because from_chars does not accept a leading plus.
    if (i < n && (S[i].unicode() == '+' || S[i].unicode() == '-')) {
        if (S[i].unicode() == '-')
            buf.append('-');
        ++i;
    }
    qsizetype mantissa = digits();
    if (i < n && S[i] == DecimalSeparator) {
        // Whatever the locale's separator is, it becomes '.', the only one from_chars reads.
        buf.append('.');
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (S[i].unicode() == 'E' || S[i].unicode() == 'e')) {
        buf.append('e');
        ++i;
        if (i < n && (S[i].unicode() == '+' || S[i].unicode() == '-'))
            buf.append(char(S[i++].unicode()));
        if (digits() == 0)
            return false;
    }
    if (i != n)
        return false;
    double v = 0.0;
    const char *end = buf.data() + buf.size();
    const auto r = std::from_chars(buf.data(), end, v);
    // from_chars reports "1e999" as out of range, and any leftover character also fails, so only a
    // whole finite value is stored.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

QString FloatToStr(double V, const TFormatSettings &FS)
{
    if (std::isnan(V))
        return QStringLiteral("NAN");
    if (std::isinf(V))
        return V < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (V == 0)
        return QStringLiteral("0");
    char buf[64];
    // 15 significant digits, with a point whatever the C library's locale.
    auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 14);
    // Near the ends of the range rounding may pass them ("1.79769313486232E308"
    // is no double): those digits are cut instead.
    double back = 0;
    // Only large magnitudes can round past DBL_MAX. For example 1.7976931348623157e308 rounds to
    // 1.79769313486232e+308, which from_chars cannot read back.
    if (std::fabs(V) > 1 && std::from_chars(buf, r.ptr, back).ec == std::errc::result_out_of_range) {
        r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 20);
        const char *e = std::find(buf, r.ptr, 'e');
        char *kept = buf + (V < 0 ? 17 : 16); // sign, first digit, point, 14 digits
        // The 20-decimal text is cut after 14 decimals and its exponent is copied after them,
        // truncating to 1.79769313486231e+308 instead of rounding.
        r.ptr = std::copy(e, static_cast<const char *>(r.ptr), kept);
    }
    // Split into digits and exponent, then lay out in general format.
    QByteArray s(buf, r.ptr - buf);
    const bool neg = s.startsWith('-');
    if (neg)
        s.remove(0, 1);
    const qsizetype e = s.indexOf('e');
    int exp = s.mid(e + 1).toInt();
    QByteArray digits = s.left(e);
    // Scientific output is always "d.ddd", so index 1 is the point and digits are left with no
    // point.
    digits.remove(1, 1); // the '.'
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString out;
    const QString dec(FS.DecimalSeparator);
    // Example: 1e20 gives digits "1" and exp 20, so "1E20"; 1.5e-7 is below 0.00001, so "1.5E-7".
    if (exp >= 15 || std::fabs(V) < 0.00001) {
        out = QString::fromLatin1(digits.left(1));
        if (digits.size() > 1)
            out += dec + QString::fromLatin1(digits.mid(1));
        out += QLatin1Char('E') + QString::number(exp);
    } else if (exp < 0) {
        // Example: 0.00125 gives digits "125" and exp -3, so "0." plus two zeros plus "125".
        out = QLatin1Char('0') + dec + QString(-exp - 1, QLatin1Char('0')) + QString::fromLatin1(digits);
    } else {
        const int intDigits = exp + 1;
        // Example: 1500 gives digits "15" and exp 3 (four integer digits), so two zeros are padded
        // to "1500"; 123.45 gives "123" + separator + "45".
        if (digits.size() <= intDigits) {
            out = QString::fromLatin1(digits) + QString(intDigits - digits.size(), QLatin1Char('0'));
        } else {
            out = QString::fromLatin1(digits.left(intDigits)) + dec + QString::fromLatin1(digits.mid(intDigits));
        }
    }
    return neg ? QLatin1Char('-') + out : out;
}

namespace {
template <class T> QString shortestText(T V, QChar DecimalSeparator)
{
    // These spellings differ from FloatToStr's "NAN" and "INF".
    if (std::isnan(V))
        return QStringLiteral("NaN");
    if (std::isinf(V))
        return V < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char buf[64];
    // to_chars with no format or precision writes the shortest text that reads back as the same
    // value.
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    QString out = QString::fromLatin1(buf, r.ptr - buf);
    if (DecimalSeparator != QLatin1Char('.'))
        out.replace(QLatin1Char('.'), DecimalSeparator);
    return out;
}
} // namespace

QString ShortestFloatText(double V, QChar DecimalSeparator) { return shortestText(V, DecimalSeparator); }
QString ShortestFloatText(float V, QChar DecimalSeparator) { return shortestText(V, DecimalSeparator); }

QString RecordsPerSecondText(int64_t Count, double Msecs)
{
    // Written as !(Msecs > 0) so a NaN span also gives "1".
    if (!(Msecs > 0))
        return QStringLiteral("1");
    // Truncating before dividing by 100 cuts to two decimals without rounding: 1000 records in
    // 3000 ms give 333.333…, then 33333, then 333.33.
    return FloatToStr(std::trunc(double(Count) / (Msecs / 1000.0) * 100.0) / 100.0);
}
