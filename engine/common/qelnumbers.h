#pragma once
// Numbers read from and written as text: integers, decimals, floats.

#include "qelsettings.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

// Decimal integer, also "$" or "0x" hexadecimal; leading blanks and a sign
// allowed; nothing after the digits. False when out of range.
bool TryStrToInt(const QString &S, int &Value);
bool TryStrToInt64(const QString &S, int64_t &Value);
// A value read from a source is decimal only ("$10" and "0x10" are no
// numbers): one sign, digits, and characters up to code 32 around them.
// False when out of range.
bool TryDecimalToInt64(QStringView S, int64_t &Value);
int StrToIntDef(const QString &S, int Default);
// Optional sign, digits with an optional decimal separator and fraction, an
// optional exponent (E or e, sign, digits); no blanks. False for anything else
// and for values beyond a double.
bool TryStrToFloat(QStringView S, double &Value, QChar DecimalSeparator);
// The same form checked as text, so that no digit of a long DECIMAL or BIGINT
// value is lost on the way: a sign, digits with at most one decimal
// separator, an exponent; nothing else.
bool IsNumberText(QStringView S, QChar DecimalSeparator);
bool IsNumberText(QByteArrayView S, char DecimalSeparator = '.');
// General format with up to 15 significant digits and the locale's decimal
// separator ("1.5", "1E20", "1.5E-7"); digits that would round past the
// largest double are cut instead.
QString FloatToStr(double V, const TFormatSettings &FS = FormatSettings());
// The shortest text that reads back as the same value, every digit it
// needs ("0.1", "1.7976931348623157e+308", "-0"); "NaN", "Infinity" and
// "-Infinity" as PostgreSQL writes them.
QString ShortestFloatText(double V, QChar DecimalSeparator);
QString ShortestFloatText(float V, QChar DecimalSeparator);
// Records per second over a span, cut to two decimals, as FloatToStr text;
// "1" when no time has passed.
QString RecordsPerSecondText(int64_t Count, double Msecs);
