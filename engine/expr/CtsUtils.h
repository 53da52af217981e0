#pragma once
// Number-text routines of the expression language. They are independent of
// the locale: an expression always writes and reads floats with ".".

#include <QString>
#include <QStringView>

// Scientific form with 15 significant digits in 23 characters:
// " 1.50000000000000E+0000", "-2.00000000000000E-0003".
QString FloatToExprText(double V);

// Optional leading blanks, optional sign, digits with an optional "." and
// fraction, optional exponent; nothing else, trailing blanks included. An
// empty text gives 0. Fails on anything else and on values beyond a double.
bool TryExprTextToFloat(QStringView S, double &V);
// The same, raising EQelError "<text> isn't a valid float" on failure.
double ExprTextToFloat(QStringView S);
