/*
 * Tests the date and time readers and writers. TryStrToDateTimeByFormat reads text against a
 * letter format into a TTimeStampRec. TryReadDateTimeValue reads values that have no format,
 * either in ISO form or in the locale's short date. FormatDateTime, DateTimeText, FractionDigits
 * and ZoneText write values back. Every test takes its settings from fixedSettings, which pins the
 * clock so that missing years and two-digit years resolve the same way on every run. Most tests
 * are tables of text, format and expected fields, checked field by field under SCOPED_TRACE.
 */
#include "qeltools.h"

#include <gtest/gtest.h>

namespace {

// Starts from the invariant settings and replaces Now with a fixed moment, 15 June of the given
// year at 10:00. A format without a year therefore takes that year ("12/31" with "MM/DD" gives
// 2026), and two-digit years resolve against it rather than against the wall clock.
TFormatSettings fixedSettings(int year = 2026)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    // The year is captured by value because the lambda is stored in the returned settings and
    // outlives this call.
    fs.Now = [year] { return QDateTime(QDate(year, 6, 15), QTime(10, 0)); };
    return fs;
}

} // namespace

TEST(Dates, ParsesAgainstFormat)
{
    const TFormatSettings fs = fixedSettings(2026);
    struct Case {
        const char *text, *format;
        // These are the expected fields. Year, month and day are 0 when the format reads only a
        // time, and f is in nanoseconds.
        int y, mo, d, h, mi, s, f;
    };
    // With the clock at 2026, "75" reads as 2075 while "77" and "99" read as 1977 and 1999, so
    // these three rows fix where the century changes. "12:15 AM" gives hour 0, "12:15 PM" gives 12
    // and "11:00 PM" gives 23.
    const Case cases[] = {
        {"25/12/2008 14:30", "dd/mm/yyyy hh:mm", 2008, 12, 25, 14, 30, 0, 0},
        {"5-JAN-09", "D-MMM-YY", 2009, 1, 5, 0, 0, 0, 0},
        {"3:07 PM", "H:NN T", 0, 0, 0, 15, 7, 0, 0},
        {"11:00 PM", "H:NN T", 0, 0, 0, 23, 0, 0, 0},
        {"12:15 AM", "H:NN T", 0, 0, 0, 0, 15, 0, 0},
        {"12:15 PM", "H:NN T", 0, 0, 0, 12, 15, 0, 0},
        {"12/31", "MM/DD", 2026, 12, 31, 0, 0, 0, 0},
        {"2008-02-29 23:59:58.123", "yyyy-mm-dd hh:nn:ss.fff", 2008, 2, 29, 23, 59, 58, 123000000},
        // Fractions are nanoseconds, whatever the number of digits.
        {"23:59:58.5", "hh:nn:ss.f", 0, 0, 0, 23, 59, 58, 500000000},
        {"23:59:58.123456", "hh:nn:ss.ffffff", 0, 0, 0, 23, 59, 58, 123456000},
        {"  7/3/2001", "d/m/yyyy", 2001, 3, 7, 0, 0, 0, 0},
        {"20010307", "yyyymmdd", 2001, 3, 7, 0, 0, 0, 0},
        {"10:05 01/02/2003", "hh:mm dd/mm/yyyy", 2003, 2, 1, 10, 5, 0, 0},
        {"99-1-1", "yy-m-d", 1999, 1, 1, 0, 0, 0, 0},
        {"75-1-1", "yy-m-d", 2075, 1, 1, 0, 0, 0, 0},
        {"77-1-1", "yy-m-d", 1977, 1, 1, 0, 0, 0, 0},
        {"25/12/2008 14:30:59", "dd/mm/yyyy hh:nn", 2008, 12, 25, 14, 30, 0, 0}, // rest of text ignored
        // Text in quotes is matched as written, letters included.
        {"2003-01-01T10:20:30", "yyyy-mm-dd'T'hh:nn:ss", 2003, 1, 1, 10, 20, 30, 0},
        {"2003-01-01 at 10:20", "yyyy-mm-dd \"at\" hh:nn", 2003, 1, 1, 10, 20, 0, 0},
        // Letters the format does not hold take their defaults.
        {"09/2003", "MM/YYYY", 2003, 9, 1, 0, 0, 0, 0},
        {"2003", "YYYY", 2003, 1, 1, 0, 0, 0, 0},
        // Four digits are a year as written, never a two-digit year.
        {"0001-01-01", "yyyy-mm-dd", 1, 1, 1, 0, 0, 0, 0},
        {"0099-12-31", "yyyy-mm-dd", 99, 12, 31, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        TTimeStampRec r;
        QString msg;
        const bool ok = TryStrToDateTimeByFormat(QString::fromLatin1(c.text), QString::fromLatin1(c.format), r, msg, fs);
        // ASSERT ends the case at a failed read, so the field checks never compare a record the
        // reader did not fill. msg carries the reader's reason into the failure output.
        ASSERT_TRUE(ok) << msg.toStdString();
        EXPECT_EQ(r.Year, c.y);
        EXPECT_EQ(r.Month, c.mo);
        EXPECT_EQ(r.Day, c.d);
        EXPECT_EQ(r.Hour, c.h);
        EXPECT_EQ(r.Minute, c.mi);
        EXPECT_EQ(r.Second, c.s);
        // Fractions are unsigned, so the expected int is cast to uint32_t to compare like types.
        EXPECT_EQ(r.Fractions, uint32_t(c.f));
    }
}

TEST(Dates, RejectsInvalidValues)
{
    const TFormatSettings fs = fixedSettings();
    // Each text must be refused. "13/13/2008" fails on the month, "29/02/2009" fails because 2009
    // has no 29 February, and "25/12" fails because it stops before the year the format asks for.
    const std::pair<const char *, const char *> cases[] = {
        {"31.12.2008", "dd/mm/yyyy"},   // literal mismatch
        {"13/13/2008", "dd/mm/yyyy"},   // month 13
        {"32/12/2008", "dd/mm/yyyy"},   // day 32
        {"29/02/2009", "dd/mm/yyyy"},   // not a leap year
        {"01/01/2008 25:00", "dd/mm/yyyy hh:nn"},
        {"01/01/2008 10:60", "dd/mm/yyyy hh:nn"},
        {"25/12", "dd/mm/yyyy"},        // text does not fill the format
        {"", "dd/mm/yyyy"},
        {"ab/12/2008", "dd/mm/yyyy"},
        {"5-XYZ-09", "D-MMM-YY"},       // no such month
        {"99999999999/1/1", "d/m/y"},
        {"x05", "'x'dd"},               // a day without a month
        {"2003-01-01T10:20", "yyyy-mm-ddThh:nn"}, // T unquoted is the AM/PM marker
    };
    for (const auto &[text, format] : cases) {
        SCOPED_TRACE(text);
        TTimeStampRec r;
        QString msg;
        EXPECT_FALSE(TryStrToDateTimeByFormat(QString::fromLatin1(text), QString::fromLatin1(format), r, msg, fs));
        // Every refusal message must quote the format upper-cased, so "dd/mm/yyyy" is looked for
        // as "DD/MM/YYYY".
        EXPECT_TRUE(msg.contains(QString::fromLatin1(format).toUpper()));
    }
    TTimeStampRec r;
    QString msg;
    // One refusal is checked word for word, to pin the message layout: the text in single quotes,
    // then the upper-cased format in parentheses.
    TryStrToDateTimeByFormat(QStringLiteral("31.12.2008"), QStringLiteral("dd/mm/yyyy"), r, msg, fs);
    EXPECT_EQ(msg, QStringLiteral("'31.12.2008' is not a valid date and/or time (format: DD/MM/YYYY)"));
    // The throwing variant reports the same kind of failure by raising EQelError instead of
    // returning false.
    EXPECT_THROW(StrToDateTimeByFormat(QStringLiteral("x"), QStringLiteral("dd"), r, fs), EQelError);
}

// A date column's value without a format must be wholly a date: nothing
// is dropped or read as another moment.
TEST(Dates, ValuesWithoutAFormatAreWholeDates)
{
    const TFormatSettings fs = fixedSettings();
    // The locale's short date used here quotes its slashes, so each "/" is matched as written
    // rather than as the date separator.
    const QString shortDate = QStringLiteral("dd\"/\"mm\"/\"yyyy");
    // Worked rows: 24:00:00 on 29 February 2024 becomes 1 March 00:00. ",123456789123" keeps nine
    // digits, giving 123456789 ns. "+0545" is 5×60+45 = 345 minutes, and "-05:30" is -330.
    const struct {
        const char *Text;
        int Y, Mo, D, H, Mi, S;
        uint32_t Nanos;
        int Zone; // minutes east of UTC; 9999: none
    } good[] = {
        {"2024-03-01", 2024, 3, 1, 0, 0, 0, 0, 9999},
        {"  2024-3-1  ", 2024, 3, 1, 0, 0, 0, 0, 9999},
        {"2024-03-01 12:34", 2024, 3, 1, 12, 34, 0, 0, 9999},
        {"2024-03-01T12:34:56", 2024, 3, 1, 12, 34, 56, 0, 9999},
        {"2024-03-01 12:34:56.5", 2024, 3, 1, 12, 34, 56, 500000000, 9999},
        {"2024-03-01 12:34:56.123456", 2024, 3, 1, 12, 34, 56, 123456000, 9999},
        {"2024-03-01 12:34:56,123456789123", 2024, 3, 1, 12, 34, 56, 123456789, 9999},
        {"2024-03-01 12:34:56+02", 2024, 3, 1, 12, 34, 56, 0, 120},
        {"2024-03-01 12:34:56.25 -05:30", 2024, 3, 1, 12, 34, 56, 250000000, -330},
        {"2024-03-01T12:34:56Z", 2024, 3, 1, 12, 34, 56, 0, 0},
        {"2024-03-01 12:34:56+0545", 2024, 3, 1, 12, 34, 56, 0, 345},
        {"2024-02-29 24:00:00", 2024, 3, 1, 0, 0, 0, 0, 9999}, // the end of the day
        {"31/12/2023", 2023, 12, 31, 0, 0, 0, 0, 9999},        // the locale's short date
        {"31/12/2023 23:59:58.75", 2023, 12, 31, 23, 59, 58, 750000000, 9999},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.Text);
        TTimeStampRec r;
        // shortDate is the fallback for text that is not ISO, as the "31/12/2023" rows show.
        ASSERT_TRUE(TryReadDateTimeValue(QString::fromUtf8(c.Text), shortDate, r, fs));
        EXPECT_EQ(r.Year, c.Y);
        EXPECT_EQ(r.Month, c.Mo);
        EXPECT_EQ(r.Day, c.D);
        EXPECT_EQ(r.Hour, c.H);
        EXPECT_EQ(r.Minute, c.Mi);
        EXPECT_EQ(r.Second, c.S);
        EXPECT_EQ(r.Fractions, c.Nanos);
        // HasZone must be set exactly when the row names a zone, and ZoneMinutes is compared only
        // then.
        EXPECT_EQ(r.HasZone, c.Zone != 9999);
        if (r.HasZone) {
            EXPECT_EQ(r.ZoneMinutes, c.Zone);
        }
    }
    // All of these are refused: 24:00:01 (past the end of day), year 0000, the two-digit year
    // "24-03-01", an hour without minutes, a dot without digits, a one-digit zone "+2", a
    // two-digit zone minute "+02:0", a zone after a date alone, trailing words, and a time with no
    // date.
    const char *const bad[] = {"2024-03-01 25:00:00", "2024-03-01 12:60",    "2024-03-01 12:34:60",
                               "2024-13-01",          "2024-02-30",          "0000-01-01",
                               "2024-03-01 BC",       "2024-03-01 12:00:00 trailing", "2024-03-01T",
                               "2024-03-01 12",       "2024-03-01 12:34:56.", "2024-03-01 12:34:56+2",
                               "2024-03-01 12:34:56+02:0", "2024-03-01+02",  "24-03-01",
                               "31/12/2023 BC",       "31/12/2023 25:00",    "31/02/2023",
                               "2024-03-01 24:00:01", "",                    "12:34:56"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        TTimeStampRec r;
        EXPECT_FALSE(TryReadDateTimeValue(QString::fromUtf8(text), shortDate, r, fs));
    }
}

// With a format, an hour, minute or month the calendar does not have is
// refused, never carried into the next one; fractions are nanoseconds.
TEST(Dates, ImpossibleValuesWithAFormatAreRefused)
{
    const TFormatSettings fs = fixedSettings();
    const QString format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    for (const char *text : {"2024-03-01 25:00:00", "2024-03-01 12:60:00", "2024-03-01 12:00:60", "2024-13-01 12:00:00",
                             "2023-02-29 12:00:00"}) {
        TTimeStampRec r;
        QString msg;
        EXPECT_FALSE(TryStrToDateTimeByFormat(QString::fromLatin1(text), format, r, msg, fs)) << text;
    }
    TTimeStampRec r;
    QString msg;
    // Six f's read ".000123" as 123 microseconds, which is 123000 ns. The leading zeros keep their
    // places rather than being dropped.
    ASSERT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("2024-03-01 12:34:56.000123"),
                                         QStringLiteral("yyyy-mm-dd hh:nn:ss.ffffff"), r, msg, fs));
    EXPECT_EQ(r.Fractions, 123000u);
    // The text ends where the format does, so no zone is read.
    EXPECT_FALSE(r.HasZone);
}

// A zone written after the date and time a format reads places the value
// as it does without a format; other text after the format is still
// ignored, and a zone after a date alone or a time alone is no zone.
TEST(Dates, AZoneAfterTheFormatIsApplied)
{
    const TFormatSettings fs = fixedSettings();
    const QString iso = QStringLiteral("YYYY-MM-DD'T'HH:NN:SS");
    // The format stops at the seconds, yet in the ",5 +05:45" row the zone is still 345 minutes:
    // the unread fraction is passed over and its nanoseconds stay 0. "+24:00", "+2" and "UTC" give
    // no zone, but the value is still accepted.
    const struct {
        const char *Text, *Format;
        int Zone; // minutes east of UTC; 9999: none
        int Second;
        uint32_t Nanos;
    } cases[] = {
        {"2018-02-07T01:26:13.840Z", "YYYY-MM-DD'T'HH:NN:SS", 0, 13, 0},          // the fraction unread
        {"2018-02-07T01:26:13.840Z", "YYYY-MM-DD'T'HH:NN:SS.FFF", 0, 13, 840000000},
        {"2018-02-07T01:26:13z", "YYYY-MM-DD'T'HH:NN:SS", 0, 13, 0},
        {"07/02/2018 01:26:13 +02", "DD/MM/YYYY HH:NN:SS", 120, 13, 0},
        {"07/02/2018 01:26 -0530", "DD/MM/YYYY HH:NN", -330, 0, 0},
        {"07/02/2018 01:26:13,5 +05:45", "DD/MM/YYYY HH:NN:SS", 345, 13, 0},
        {"07/02/2018 01:26:13+05:45", "DD/MM/YYYY HH:NN:SS", 345, 13, 0},
        {"07/02/2018 01:26:13 UTC", "DD/MM/YYYY HH:NN:SS", 9999, 13, 0},      // no zone of the forms
        {"07/02/2018 01:26:13 +02 x", "DD/MM/YYYY HH:NN:SS", 9999, 13, 0},    // more text after it
        {"07/02/2018 01:26:13 +2", "DD/MM/YYYY HH:NN:SS", 9999, 13, 0},
        {"07/02/2018 01:26:13 +24:00", "DD/MM/YYYY HH:NN:SS", 9999, 13, 0},
        {"07/02/2018 01:26:13 trailing", "DD/MM/YYYY HH:NN:SS", 9999, 13, 0},
        {"2018-02-07-05", "YYYY-MM-DD", 9999, 0, 0},                         // a date alone
        {"01:26:13Z", "HH:NN:SS", 9999, 13, 0},                               // a time alone
        {"2018-02-07T01:26:13Z", "YYYY-MM-DD'T'HH:NN:SS'Z'", 9999, 13, 0},    // the format reads the Z
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        TTimeStampRec r;
        QString msg;
        ASSERT_TRUE(TryStrToDateTimeByFormat(QString::fromLatin1(c.Text), QString::fromLatin1(c.Format), r, msg, fs))
            << msg.toStdString();
        EXPECT_EQ(r.Second, c.Second);
        EXPECT_EQ(r.Fractions, c.Nanos);
        EXPECT_EQ(r.HasZone, c.Zone != 9999);
        if (r.HasZone) {
            EXPECT_EQ(r.ZoneMinutes, c.Zone);
        }
    }
    // The zone is read afresh for every value.
    TTimeStampRec r;
    QString msg;
    ASSERT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("2018-02-07T01:26:13+01"), iso, r, msg, fs));
    // The same record r held a zone of +01 from the previous read.
    ASSERT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("2018-02-07T01:26:13"), iso, r, msg, fs));
    EXPECT_FALSE(r.HasZone);
}

TEST(Dates, FractionDigits)
{
    const struct {
        uint32_t Nanos;
        int Min, Max;
        const char *Text;
    } cases[] = {{123450000, 3, 9, "12345"}, {0, 3, 9, "000"},       {5, 0, 6, ""},
                 {5, 0, 9, "000000005"},     {999999999, 3, 3, "999"}, {500000000, 0, 9, "5"},
                 {123456789, 7, 7, "1234567"}};
    // FractionDigits writes the nanoseconds as nine digits, drops trailing zeros down to Min and
    // cuts at Max without rounding. For example, 999999999 at three digits gives "999", not
    // "1000", and 123456789 at seven gives "1234567". With a Min of 0, 5 ns at six digits writes
    // nothing.
    for (const auto &c : cases)
        EXPECT_EQ(FractionDigits(c.Nanos, c.Min, c.Max), QByteArray(c.Text)) << c.Nanos << " " << c.Min << " " << c.Max;
    // -330 minutes is 5 h 30 min west, written with a sign and two-digit hours and minutes. Zero
    // gets "+".
    EXPECT_EQ(ZoneText(-330), QByteArray("-05:30"));
    EXPECT_EQ(ZoneText(0), QByteArray("+00:00"));
}

TEST(Dates, TimeSeparatorFromLocale)
{
    TFormatSettings fs = fixedSettings();
    fs.TimeSeparator = QLatin1Char('.');
    TTimeStampRec r;
    QString msg;
    // An unquoted ':' in the format stands for the settings' TimeSeparator, here '.', so "14.30"
    // reads.
    EXPECT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("14.30"), QStringLiteral("hh:nn"), r, msg, fs));
    EXPECT_EQ(r.Minute, 30);
    // A quoted ':' is matched literally, whatever the separator.
    EXPECT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("14:30"), QStringLiteral("hh':'nn"), r, msg, fs));
    // The unquoted ':' now demands '.', so a literal colon fails.
    EXPECT_FALSE(TryStrToDateTimeByFormat(QStringLiteral("14:30"), QStringLiteral("hh:nn"), r, msg, fs));
}

TEST(Dates, EmptyTimeStampAndYear)
{
    TTimeStampRec r;
    // A default record counts as empty. Setting any one field, here the hour, makes it non-empty.
    EXPECT_TRUE(IsEmptyTimeStamp(r));
    r.Hour = 10;
    EXPECT_FALSE(IsEmptyTimeStamp(r));
    // CurrentYear comes from the settings' Now, not from the system clock.
    EXPECT_EQ(CurrentYear(fixedSettings(2031)), 2031);
}

TEST(Dates, FormatDateTime)
{
    TFormatSettings fs = fixedSettings();
    const QDateTime dt(QDate(2008, 3, 5), QTime(14, 7, 9, 45));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dt, fs), QStringLiteral("05/03/2008 14:07:09"));
    // "mm" right after an hour means minutes. After "dd" it means the month, as the line above
    // shows, where 3 becomes "03".
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:mm"), dt, fs), QStringLiteral("14:07"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d mmm yy"), dt, fs), QStringLiteral("5 Mar 08"));
    // "am/pm" switches to a 12-hour clock: hour 14 is written as "2", followed by "PM".
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn am/pm"), dt, fs), QStringLiteral("2:07 PM"));
    fs.DateSeparator = QLatin1Char('.');
    // A '/' in the format is written as the settings' DateSeparator.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm"), dt, fs), QStringLiteral("05.03"));
    // Numbers padded with zeros to the letters' count, or not at all.
    const QDateTime early(QDate(7, 1, 2), QTime(0, 3, 4, 5));
    const QDateTime late(QDate(9999, 12, 31), QTime(23, 59, 58, 999));
    // In these rows, year 7 gives "07" for "yy" and "0007" for "yyyy". 5 ms gives "5" for "z" and
    // "005" for "zzz". Hour 0 under "am/pm" is written "12" with "AM". "h:m" gives minutes, not
    // the month.
    const struct {
        const char *Format;
        QDateTime Value;
        const char *Expected;
    } cases[] = {
        {"d m yy yyyy h n s z", early, "2 1 07 0007 0 3 4 5"},
        {"dd mm yy yyyy hh nn ss zzz", early, "02 01 07 0007 00 03 04 005"},
        {"dd mm yy yyyy hh nn ss zzz", late, "31 12 99 9999 23 59 58 999"},
        {"hh:mm:ss am/pm", early, "12:03:04 AM"},
        {"h:m", late, "23:59"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.Format), c.Value, fs), QString::fromLatin1(c.Expected))
            << c.Format;
}

// A reader of each locale reads its dates right: the locale's order and
// separator, never a two-digit year; ISO 8601 without a country.
TEST(Dates, ShortDateFollowsTheLocale)
{
    const QDateTime dt(QDate(1963, 11, 4), QTime(17, 5, 9));
    // These rows show the US order is month first, the UK day first, German uses dots and Japanese
    // puts the year first. The C locale gives ISO order. Every row keeps a four-digit year and a
    // 24-hour time.
    const std::pair<QLocale, const char *> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "11/04/1963 17:05:09"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "04/11/1963 17:05:09"},
        {QLocale(QLocale::German, QLocale::Germany), "04.11.1963 17:05:09"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "1963/11/04 17:05:09"},
        {QLocale::c(), "1963-11-04 17:05:09"},
    };
    for (const auto &[locale, expected] : cases) {
        const TFormatSettings fs = TFormatSettings::FromLocale(locale);
        EXPECT_EQ(DateTimeText(dt, fs), QString::fromLatin1(expected)) << locale.name().toStdString();
    }
}
