#include "CtsUtils.h"

#include "qeltools.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

QString FloatToExprText(double V)
{
    if (!std::isfinite(V)) // never held by a value; kept readable all the same
        return FloatToStr(V);
    if (V == 0.0)
        V = 0.0; // no "-0"
    char buf[40];
    // d.dddddddddddddde+xx (two or three exponent digits), with a point
    // whatever the C library's locale.
    *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(V), std::chars_format::scientific, 14).ptr = '\0';
    const char *e = std::strchr(buf, 'e');
    const int exp = std::atoi(e + 1);
    char out[40];
    std::snprintf(out, sizeof out, "%c%.*sE%c%04d", V < 0 ? '-' : ' ', int(e - buf), buf, exp < 0 ? '-' : '+',
                  exp < 0 ? -exp : exp);
    return QString::fromLatin1(out);
}

bool TryExprTextToFloat(QStringView S, double &V)
{
    if (S.isEmpty()) {
        V = 0.0;
        return true;
    }
    qsizetype i = 0;
    while (i < S.size() && S[i].unicode() == ' ')
        ++i;
    return TryStrToFloat(S.mid(i), V, QLatin1Char('.'));
}

double ExprTextToFloat(QStringView S)
{
    double v;
    if (!TryExprTextToFloat(S, v))
        throw EQelError(QStringLiteral("%1 isn't a valid float").arg(S));
    return v;
}
