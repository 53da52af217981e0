/*
 * Tests how the environment picks locales. LocaleNameOf resolves one category's locale name from
 * LC_ALL, the category's own variable and LANG. TFormatSettings::FromSystemLocale builds
 * separators, date order and month names from those categories. Each case sets the four variables
 * through TLocaleEnvironment for the body of the loop, with nullptr standing for an unset
 * variable.
 */
#include "TestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

using vxtest::TLocaleEnvironment;

// Each category follows LC_ALL when it is set, else its own variable, else
// LANG; a variable set to nothing counts as unset.
TEST(Locale, EachCategoryFollowsPosixPrecedence)
{
    // With nothing set, both categories are "C". In the last row the empty LC_ALL and LC_NUMERIC
    // are passed over, so numbers take LANG and times take LC_TIME.
    const struct {
        const char *All, *Numeric, *Time, *Lang;
        const char *NumericName, *TimeName;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "C", "C"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"},
        {nullptr, "de_DE.UTF-8", nullptr, "C.UTF-8", "de_DE.UTF-8", "C.UTF-8"},
        {nullptr, nullptr, "en_GB.UTF-8", "de_DE", "de_DE", "en_GB.UTF-8"},
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8"},
        {"", "", "de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
    };
    for (const auto &c : cases) {
        TLocaleEnvironment env({{"LC_ALL", c.All}, {"LC_NUMERIC", c.Numeric}, {"LC_TIME", c.Time}, {"LANG", c.Lang}});
        SCOPED_TRACE(std::string(c.NumericName) + " " + c.TimeName);
        EXPECT_EQ(LocaleNameOf("LC_NUMERIC"), QString::fromLatin1(c.NumericName));
        EXPECT_EQ(LocaleNameOf("LC_TIME"), QString::fromLatin1(c.TimeName));
    }
}

// Numbers take their separators from the numeric locale, dates and times
// their order, separator, names and markers from the time locale, also when
// LANG names no country.
TEST(Locale, NumbersAndDatesEachFollowTheirCategory)
{
    // In the en_US LC_ALL row every category follows US rules despite the three de_DE variables.
    // POSIX, like C.UTF-8, gives '.' and ISO dates.
    const QDateTime dt(QDate(2024, 3, 5), QTime(17, 5, 9));
    const struct {
        const char *All, *Numeric, *Time, *Lang;
        char Decimal;
        const char *Date, *March;
    } cases[] = {
        {nullptr, "de_DE.UTF-8", nullptr, "C.UTF-8", ',', "2024-03-05 17:05:09", "March"},
        {nullptr, nullptr, "de_DE.UTF-8", "C.UTF-8", '.', "05.03.2024 17:05:09", "März"},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", '.', "05.03.2024 17:05:09", "März"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", ',', "05.03.2024 17:05:09", "März"},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", '.', "03/05/2024 17:05:09", "March"},
        {nullptr, nullptr, nullptr, "POSIX", '.', "2024-03-05 17:05:09", "March"},
    };
    for (const auto &c : cases) {
        TLocaleEnvironment env({{"LC_ALL", c.All}, {"LC_NUMERIC", c.Numeric}, {"LC_TIME", c.Time}, {"LANG", c.Lang}});
        SCOPED_TRACE(c.Date);
        const TFormatSettings fs = TFormatSettings::FromSystemLocale();
        EXPECT_EQ(fs.DecimalSeparator, QLatin1Char(c.Decimal));
        EXPECT_EQ(FloatToStr(1234.5, fs), QStringLiteral("1234") + QLatin1Char(c.Decimal) + QLatin1Char('5'));
        double v = 0;
        // The trailing zero in "1234,50" or "1234.50" shows the reader takes the same separator
        // the settings report.
        EXPECT_TRUE(TryStrToFloat(QStringLiteral("1234") + QLatin1Char(c.Decimal) + QStringLiteral("50"), v,
                                  fs.DecimalSeparator));
        EXPECT_EQ(v, 1234.5);
        EXPECT_EQ(DateTimeText(dt, fs), QString::fromUtf8(c.Date));
        // Index 2 is March, so LongMonthNames counts from 0.
        EXPECT_EQ(fs.LongMonthNames.value(2), QString::fromUtf8(c.March));
    }
}
