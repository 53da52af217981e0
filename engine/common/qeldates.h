#pragma once
// Dates and times written as text and read from it: formats, ISO 8601, the
// locale's short date, fractions and zones.

#include "QelTypes.h"
#include "qelsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

// Date-time with the pattern letters d m y h n s z and am/pm, "/" and ":" as
// the locale's separators, text in quotes literally.
QString FormatDateTime(const QString &Format, const QDateTime &DT, const TFormatSettings &FS = FormatSettings());
// The locale's short date, a blank and its long time.
QString DateTimeText(const QDateTime &DT, const TFormatSettings &FS = FormatSettings());
// A span of time as "hh:nn:ss" with the locale's separator (0 for a negative span).
QString FormatTimeSpan(double Msecs);
// The local year, or that of the settings' clock; the time zone is looked up
// only when the year may have changed.
int16_t CurrentYear(const TFormatSettings &FS = FormatSettings());
bool IsEmptyTimeStamp(const TTimeStampRec &R);
// Reads Text against an explicit date-time format. False with a message when
// the text does not match, does not fill the format, or a field is out of range.
// Fractions are nanoseconds, whatever the number of F digits.
bool TryStrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R,
                              QString &Msg, const TFormatSettings &FS = FormatSettings());
// The same, raising EQelError on failure.
void StrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R,
                           const TFormatSettings &FS = FormatSettings());
// A date written in ISO 8601, the whole text: "2024-03-01", optionally
// followed by a "T" or blanks and a time "12:34", "12:34:56" or
// "12:34:56.123456" (any number of digits; nanoseconds kept), then
// optionally a zone "Z", "+02", "+0200" or "+02:00". 24:00:00 is the next
// day's midnight. False for anything else: an hour of 25, a day the month
// does not have, a year before 1 or after 9999, text after the value ("BC").
bool TryReadIsoDateTime(QStringView Text, TTimeStampRec &R);
// A date column's value without a format: ISO 8601 as above, or a date in
// the ShortDate format followed by nothing or by blanks, a time and a zone
// as above. The whole text must be the value.
bool TryReadDateTimeValue(QStringView Text, const QString &ShortDate, TTimeStampRec &R,
                          const TFormatSettings &FS = FormatSettings());
// The digits of a fraction of a second given in nanoseconds: MaxDigits of
// them (cut, not rounded), less the zeros at the end down to MinDigits.
// FractionDigits(123450000, 3, 9) is "12345", (0, 3, 9) "000", (5, 0, 6) "".
QByteArray FractionDigits(uint32_t Nanos, int MinDigits, int MaxDigits);
// An offset from UTC in minutes as "+02:00" or "-05:30".
QByteArray ZoneText(int Minutes);
