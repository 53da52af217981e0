/*
 * Builds TFormatSettings from Qt locales and keeps one shared instance for the process; it also
 * reads the computer and user names once. Invariant fills in the C locale's English month and day
 * names. FromLocales starts from that, takes separators from the numeric locale, and takes names,
 * date order and separators from the time locale. FromSystemLocale picks each locale through
 * LocaleNameOf's environment lookup. FormatSettings creates the shared instance from the system
 * locale on first use, and SetFormatSettings creates or overwrites it, both under one mutex.
 */
#include "qeltools.h"

#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings FS;
    QLocale c = QLocale::c();
    for (int m = 1; m <= 12; ++m) {
        FS.LongMonthNames << c.monthName(m, QLocale::LongFormat);
        FS.ShortMonthNames << c.monthName(m, QLocale::ShortFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Index 0 is Sunday, so the lists begin with Sunday as the struct's fields expect.
        const int qd = d == 0 ? 7 : d; // Qt counts Monday as 1, Sunday as 7
        FS.LongDayNames << c.dayName(qd, QLocale::LongFormat);
        FS.ShortDayNames << c.dayName(qd, QLocale::ShortFormat);
    }
    return FS;
}

QString LocaleNameOf(const char *Category)
{
    // An empty variable counts as unset, and the search moves on to the next one.
    for (const char *variable : {"LC_ALL", Category, "LANG"})
        if (QString name = qEnvironmentVariable(variable); !name.isEmpty())
            return name;
    return QStringLiteral("C");
}

TFormatSettings TFormatSettings::FromSystemLocale()
{
    // Qt's system locale names its language after LC_MESSAGES: under
    // LANG=C it would hide a LC_NUMERIC or LC_TIME of a country.
    return FromLocales(QLocale(LocaleNameOf("LC_NUMERIC")), QLocale(LocaleNameOf("LC_TIME")));
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &Locale) { return FromLocales(Locale, Locale); }

TFormatSettings TFormatSettings::FromLocales(const QLocale &Numeric, const QLocale &Time)
{
    TFormatSettings FS = Invariant();
    const QString dp = Numeric.decimalPoint();
    // Only a one-character separator replaces the default; a longer one leaves '.' or ',' in
    // place.
    if (dp.size() == 1)
        FS.DecimalSeparator = dp.at(0);
    const QString gs = Numeric.groupSeparator();
    if (gs.size() == 1)
        FS.ThousandSeparator = gs.at(0);
    const QLocale &loc = Time;
    // A C-language time locale keeps Invariant's English names and gets the ISO date pattern.
    if (loc.language() == QLocale::C) {
        FS.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        FS.DateSeparator = QLatin1Char('-');
        return FS;
    }
    // The English names from Invariant are cleared so the locale's names replace them instead of
    // following them.
    FS.LongMonthNames.clear();
    FS.ShortMonthNames.clear();
    FS.LongDayNames.clear();
    FS.ShortDayNames.clear();
    for (int m = 1; m <= 12; ++m) {
        FS.LongMonthNames << loc.monthName(m, QLocale::LongFormat);
        FS.ShortMonthNames << loc.monthName(m, QLocale::ShortFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qd = d == 0 ? 7 : d;
        FS.LongDayNames << loc.dayName(qd, QLocale::LongFormat);
        FS.ShortDayNames << loc.dayName(qd, QLocale::ShortFormat);
    }
    if (!loc.amText().isEmpty())
        FS.AMString = loc.amText();
    if (!loc.pmText().isEmpty())
        FS.PMString = loc.pmText();
    // The short date pattern's first non-letter is the date separator; the
    // order of its first d, M and y letters is the order of the parts.
    const QString sd = loc.dateFormat(QLocale::ShortFormat);
    // Example: "dd.MM.yyyy" gives '.' as the date separator.
    for (QChar ch : sd)
        if (!ch.isLetter() && !ch.isSpace()) {
            FS.DateSeparator = ch;
            break;
        }
    std::pair<qsizetype, QString> parts[] = {{sd.indexOf(QLatin1Char('d')), QStringLiteral("dd")},
                                             {sd.indexOf(QLatin1Char('M')), QStringLiteral("mm")},
                                             {sd.indexOf(QLatin1Char('y')), QStringLiteral("yyyy")}};
    // Sorting the pairs orders them by position. Example: "M/d/yy" has M at 0, d at 2 and y at 4,
    // giving "mm/dd/yyyy". If any letter is missing, the default "dd/mm/yyyy" stays.
    if (std::all_of(std::begin(parts), std::end(parts), [](const auto &p) { return p.first >= 0; })) {
        std::sort(std::begin(parts), std::end(parts));
        FS.ShortDateFormat = parts[0].second + QLatin1Char('/') + parts[1].second + QLatin1Char('/') + parts[2].second;
    }
    FS.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return FS;
}

namespace {
std::mutex settingsMutex;
// Created once and never freed or replaced, so the reference FormatSettings returns keeps pointing
// at the same object after a SetFormatSettings.
TFormatSettings *currentSettings = nullptr;
}

const TFormatSettings &FormatSettings()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!currentSettings)
        currentSettings = new TFormatSettings(TFormatSettings::FromSystemLocale());
    return *currentSettings;
}

void SetFormatSettings(const TFormatSettings &Settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!currentSettings)
        currentSettings = new TFormatSettings(Settings);
    else
        *currentSettings = Settings;
}

static QString orUnknown(QString s)
{
    s = s.trimmed();
    return s.isEmpty() ? QStringLiteral("Unknown") : s;
}

const QString &LocalComputerName()
{
    // A function-local static, so the host name is read and trimmed only on the first call.
    static const QString name = orUnknown(QSysInfo::machineHostName());
    return name;
}

QString SystemUserName()
{
    QString n;
    // The entry for the effective user ID comes first; the USER variable is used only when that
    // gives no name.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        n = QString::fromLocal8Bit(pw->pw_name);
    if (n.isEmpty())
        n = qEnvironmentVariable("USER");
    return n.trimmed();
}

const QString &LocalUserName()
{
    static const QString name = orUnknown(SystemUserName());
    return name;
}
