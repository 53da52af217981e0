#pragma once
// The locale and the clock as the engine sees them, and the names of the
// computer and its user.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

// Locale and clock as the engine sees them. The process default follows the
// system locale; tests install fixed settings so results never depend on LANG
// or the time of day.
struct TFormatSettings {
    QStringList LongMonthNames;  // 12 names, January first
    QStringList ShortMonthNames; // 12 names
    QStringList LongDayNames;    // 7 names, Sunday first
    QStringList ShortDayNames;   // 7 names, Sunday first
    QString AMString = QStringLiteral("AM");
    QString PMString = QStringLiteral("PM");
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy"); // pattern letters of FormatDateTime
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    int TwoDigitYearCenturyWindow = 50;
    std::function<QDateTime()> Now; // empty: the system clock

    QDateTime CurrentDateTime() const { return Now ? Now() : QDateTime::currentDateTime(); }
    // The short date follows the locale's order of day, month and year and
    // its separator, always as dd, mm and yyyy (a two-digit year would lose
    // the century); without a country (the C or POSIX locale) it is ISO
    // 8601, yyyy-mm-dd. The long time is hh:nn:ss on the 24-hour clock.
    static TFormatSettings FromLocale(const QLocale &Locale);
    // Numbers (separators) of one locale, dates and times (names, order,
    // separators) of another.
    static TFormatSettings FromLocales(const QLocale &Numeric, const QLocale &Time);
    // Numbers follow LC_NUMERIC, dates and times LC_TIME, each overridden
    // by LC_ALL and standing in for by LANG, as POSIX has it.
    static TFormatSettings FromSystemLocale();
    static TFormatSettings Invariant(); // English names, "/" ":" "." separators
};

// The name of the locale a category ("LC_NUMERIC", "LC_TIME") follows in
// the environment: LC_ALL, the category's own variable, then LANG; "C"
// when none is set.
QString LocaleNameOf(const char *Category);

// The settings every routine without an explicit argument uses.
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &Settings);

// Names of the computer and the logged-on user, read once; "Unknown" when empty.
const QString &LocalComputerName();
const QString &LocalUserName();
// The login name as the system gives it, empty when it gives none.
QString SystemUserName();
