#include "qeltools.h"

#include <gtest/gtest.h>

namespace {

TFormatSettings fixedSettings(int year = 2026)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.Now = [year] { return QDateTime(QDate(year, 6, 15), QTime(10, 0)); };
    return fs;
}

StringArray split(const QString &line, const QString &d, const QString &q, int count)
{
    StringArray v;
    SplitQuotedLine(line, d, q, count, v);
    return v;
}

} // namespace

TEST(SplitQuotedLine, Cases)
{
    struct Case {
        const char *line, *delim, *quote;
        int count;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"a,b,c", ",", "", 3, {"a", "b", "c"}},
        {"a,b,c", ",", "", 2, {"a", "b"}},             // further fields ignored
        {"a,b", ",", "", 4, {"a", "b", "", ""}},       // unreached entries empty
        {"a,,c", ",", "", 3, {"a", "", "c"}},          // empty field
        {"a,b,", ",", "", 3, {"a", "b", ""}},
        {"\"a,b\",c", ",", "\"", 2, {"a,b", "c"}},     // delimiter inside quotes
        {"\"a\"\"b\",c", ",", "\"", 2, {"a\"\"b", "c"}}, // doubled quote kept as written
        {"x\"y,z", ",", "\"", 2, {"x\"y", "z"}},       // quote inside unquoted field
        {" \"a\",b", ",", "\"", 2, {" \"a\"", "b"}},   // blank before quote: unquoted
        {"a,\"b\"", ",", "\"", 2, {"a", "b"}},         // quoted last field
        {"a,\"bc", ",", "\"", 2, {"a", "bc"}},         // unclosed quote keeps its text
        {"a||b||c", "||", "", 3, {"a", "b", "c"}},     // multi-character delimiter
        {"a|||b", "||", "", 3, {"a", "|b", ""}},       // delimiter matches never overlap
        {"'a'||'b'", "||", "' ", 2, {"a", "b"}},       // quote is trimmed of blanks
        {"a,b", "", "", 2, {"", ""}},                  // no delimiter: nothing split
        {"", ",", "\"", 2, {"", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(split(QString::fromUtf8(c.line), QString::fromUtf8(c.delim), QString::fromUtf8(c.quote), c.count),
                  c.expected);
    }
}

TEST(SplitQuotedLine, KeepsCountEvenWhenArrayWasLonger)
{
    StringArray v{"old1", "old2", "old3"};
    SplitQuotedLine(QStringLiteral("x"), QStringLiteral(","), QString(), 2, v);
    EXPECT_EQ(v, (StringArray{"x", ""}));
}

TEST(Strings, TrimAndControlCharacters)
{
    EXPECT_EQ(TrimCtl(QStringLiteral("\t\x01 a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(RemoveControlChars(QStringLiteral(" \tA B\x02" "C \n")), QStringLiteral("ABC"));
    for (const char *clean : {"", "1234.56", "Zoë", "\x7f!"})
        EXPECT_EQ(RemoveControlChars(QString::fromUtf8(clean)), QString::fromUtf8(clean));
    EXPECT_EQ(RemoveControlChars(QStringLiteral("1 234\x1f")), QStringLiteral("1234"));
    EXPECT_TRUE(IsBlankText(QString()));
    EXPECT_TRUE(IsBlankText(QStringLiteral(" \t\r\n")));
    EXPECT_FALSE(IsBlankText(QStringLiteral(" x ")));
    EXPECT_EQ(AsciiUpper(QStringLiteral("abcé")), QStringLiteral("ABCé"));
    EXPECT_TRUE(SameTextAscii(u"Key", u"KEY"));
    EXPECT_FALSE(SameTextAscii(u"Keé", u"KEÉ"));
}

TEST(Strings, CopyFromEnd)
{
    const QString s = QStringLiteral("abcdef");
    EXPECT_EQ(CopyFromEnd(s, 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(CopyFromEnd(s, -2, 5), QStringLiteral("ef"));
    EXPECT_EQ(CopyFromEnd(s, -10, 2), QStringLiteral("ab"));
    EXPECT_EQ(CopyFromEnd(s, 0, 3), QString());
    EXPECT_EQ(CopyFromEnd(s, 9, 3), QString());
}

TEST(Strings, ProperCaseAndCollapseSpaces)
{
    EXPECT_EQ(ProperCase(QStringLiteral("hELLO   wORLD")), QStringLiteral("Hello   World"));
    EXPECT_EQ(CollapseSpaces(QStringLiteral("hELLO   wORLD")), QStringLiteral("hELLO wORLD"));
    EXPECT_EQ(CollapseSpaces(QStringLiteral("a\t\tb")), QStringLiteral("a\t\tb"));
    EXPECT_EQ(ProperCase(QString()), QString());
}

TEST(Strings, IntegerConversion)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"12", true, 12},          {"  -7", true, -7},   {"$1F", true, 31},
                          {"0x10", true, 16},        {"+3", true, 3},      {"", false, 0},
                          {"12 ", false, 0},         {"1a", false, 0},     {"2147483647", true, 2147483647},
                          {"2147483648", false, 0},  {"-2147483648", true, INT32_MIN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int v = -99;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    int64_t big;
    ASSERT_TRUE(TryStrToInt64(QStringLiteral("9223372036854775807"), big));
    EXPECT_EQ(big, INT64_MAX);
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), big));
}

// Values read from a source are decimal: the configuration's "$" and "0x"
// hexadecimal is no number there.
TEST(Strings, SourceIntegersAreDecimalOnly)
{
    const struct {
        const char *Text;
        bool Ok;
        int64_t Value;
    } cases[] = {{"12", true, 12},
                 {" \t-7 \r", true, -7},
                 {"+3", true, 3},
                 {"-0", true, 0},
                 {"9223372036854775807", true, INT64_MAX},
                 {"-9223372036854775808", true, INT64_MIN},
                 {"9223372036854775808", false, 0},
                 {"$10", false, 0},
                 {"0x10", false, 0},
                 {"0X1f", false, 0},
                 {"1e3", false, 0},
                 {"1.0", false, 0},
                 {"1 2", false, 0},
                 {"--1", false, 0},
                 {"-", false, 0},
                 {"  ", false, 0},
                 {"", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        int64_t v = -99;
        EXPECT_EQ(TryDecimalToInt64(QString::fromLatin1(c.Text), v), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(v, c.Value);
        }
    }
}

TEST(Strings, FloatToStrGeneralFormat)
{
    TFormatSettings fs = fixedSettings();
    EXPECT_EQ(FloatToStr(1.5, fs), QStringLiteral("1.5"));
    EXPECT_EQ(FloatToStr(-0.25, fs), QStringLiteral("-0.25"));
    EXPECT_EQ(FloatToStr(100, fs), QStringLiteral("100"));
    EXPECT_EQ(FloatToStr(0.1 + 0.2, fs), QStringLiteral("0.3"));
    EXPECT_EQ(FloatToStr(1e20, fs), QStringLiteral("1E20"));
    EXPECT_EQ(FloatToStr(1.5e-7, fs), QStringLiteral("1.5E-7"));
    EXPECT_EQ(FloatToStr(123456789012345.0, fs), QStringLiteral("123456789012345"));
    EXPECT_EQ(FloatToStr(0.0001, fs), QStringLiteral("0.0001"));
    fs.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStr(2.75, fs), QStringLiteral("2,75"));
}

TEST(Strings, MaskPasswords)
{
    EXPECT_EQ(MaskPasswords(QStringLiteral("DSN=x;UID=u;PWD=secret;X=1")), QStringLiteral("DSN=x;UID=u;PWD=***;X=1"));
    EXPECT_EQ(MaskPasswords(QStringLiteral("Password=a;b")), QStringLiteral("Password=***;b"));
    EXPECT_EQ(MaskPasswords(QStringLiteral("pwd={se;c}}ret};DSN=d")), QStringLiteral("pwd=***;DSN=d"));
    EXPECT_EQ(MaskPasswords(QStringLiteral("DSN=plain")), QStringLiteral("DSN=plain"));
    // OLE DB strings quote a password that holds ";"
    EXPECT_EQ(MaskPasswords(QStringLiteral("Provider=P;Password=\"se;\"\"c\";User ID=u")),
              QStringLiteral("Provider=P;Password=***;User ID=u"));
    EXPECT_EQ(MaskPasswords(QStringLiteral("Password='a;b';X=1")), QStringLiteral("Password=***;X=1"));
}

TEST(Captions, RoundTrips)
{
    for (TMappingType k = 0; k <= 4; ++k) {
        bool ok = false;
        EXPECT_EQ(MappingKindFromText(MappingKindText(k).toLower(), &ok), k);
        EXPECT_TRUE(ok);
    }
    for (TIfNullAction a = 0; a <= 3; ++a)
        EXPECT_EQ(NullActionFromText(NullActionText(a)), a);
    for (TIfErrorAction a : {0, 1, 2, 5})
        EXPECT_EQ(ErrorActionFromText(ErrorActionText(a)), a);
    EXPECT_EQ(ErrorActionFromText(QStringLiteral("abort")), 5);
    EXPECT_EQ(ErrorActionText(3), QStringLiteral("Abort"));
    EXPECT_EQ(ErrorActionText(4), QStringLiteral("Abort"));
    EXPECT_EQ(MappingKindFromText(QStringLiteral("Mapped to")), mtMappedTo);
    EXPECT_EQ(MappingKindFromText(QStringLiteral("SQL Function")), mtSqlFunction);
    bool ok = true;
    EXPECT_EQ(MappingKindFromText(QStringLiteral("bogus"), &ok), mtNotMapped);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TransformationTypeText(ttADDUPDATE), QStringLiteral("ADD New and UPDATE Old Records"));
    EXPECT_EQ(TransformationTypeText(TTransformationType(9)), QStringLiteral("DELETE Records"));
}

TEST(Captions, DelimitersAndTerminators)
{
    EXPECT_EQ(DelimiterFromName(QStringLiteral("TAB")), QStringLiteral("\t"));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("tab")), QStringLiteral("tab"));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("  ")), QStringLiteral(" "));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("SPACE")), QStringLiteral(" "));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("CR+LF")), QStringLiteral("\r\n"));
    EXPECT_EQ(DelimiterFromName(QStringLiteral(", ")), QStringLiteral(","));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("||")), QStringLiteral("||"));
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{CR}+{LF}")), 4);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{LF}")), 3);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{CR}")), 2);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{EOF}")), 0);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{LF}+{CR}")), 5);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{lf}")), 4);
}

TEST(Captions, SqlTypeToFieldKind)
{
    const std::pair<const char *, int> cases[] = {
        {"VARCHAR", 3},   {"varchar", 3},      {"NVARCHAR2", 4},     {"NUMERIC", 2}, {"BIGINT", 1},
        {"SMALLINT", 5},  {"TINYINT", 6},      {"DATETIME", 7},      {"SMALLDATETIME", 8},
        {"TIMESTAMP WITH TIME ZONE", 9},       {"D", 7},             {"GEOMETRY", 3},
        // PostgreSQL's own names
        {"INT2", 5},      {"INT4", 1},         {"INT8", 1},          {"SERIAL", 1},  {"BOOL", 1},
        {"FLOAT4", 2},    {"FLOAT8", 2},       {"TIMESTAMPTZ", 9},   {"BPCHAR", 3}};
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(SqlTypeToFieldKind(QString::fromLatin1(name)), kind) << name;
}

TEST(Dates, ParsesAgainstFormat)
{
    const TFormatSettings fs = fixedSettings(2026);
    struct Case {
        const char *text, *format;
        int y, mo, d, h, mi, s, f;
    };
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
        ASSERT_TRUE(ok) << msg.toStdString();
        EXPECT_EQ(r.Year, c.y);
        EXPECT_EQ(r.Month, c.mo);
        EXPECT_EQ(r.Day, c.d);
        EXPECT_EQ(r.Hour, c.h);
        EXPECT_EQ(r.Minute, c.mi);
        EXPECT_EQ(r.Second, c.s);
        EXPECT_EQ(r.Fractions, uint32_t(c.f));
    }
}

TEST(Dates, RejectsInvalidValues)
{
    const TFormatSettings fs = fixedSettings();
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
        EXPECT_TRUE(msg.contains(QString::fromLatin1(format).toUpper()));
    }
    TTimeStampRec r;
    QString msg;
    TryStrToDateTimeByFormat(QStringLiteral("31.12.2008"), QStringLiteral("dd/mm/yyyy"), r, msg, fs);
    EXPECT_EQ(msg, QStringLiteral("'31.12.2008' is not a valid date and/or time (format: DD/MM/YYYY)"));
    EXPECT_THROW(StrToDateTimeByFormat(QStringLiteral("x"), QStringLiteral("dd"), r, fs), EQelError);
}

// A date column's value without a format must be wholly a date: nothing
// is dropped or read as another moment.
TEST(Dates, ValuesWithoutAFormatAreWholeDates)
{
    const TFormatSettings fs = fixedSettings();
    const QString shortDate = QStringLiteral("dd\"/\"mm\"/\"yyyy");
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
        ASSERT_TRUE(TryReadDateTimeValue(QString::fromUtf8(c.Text), shortDate, r, fs));
        EXPECT_EQ(r.Year, c.Y);
        EXPECT_EQ(r.Month, c.Mo);
        EXPECT_EQ(r.Day, c.D);
        EXPECT_EQ(r.Hour, c.H);
        EXPECT_EQ(r.Minute, c.Mi);
        EXPECT_EQ(r.Second, c.S);
        EXPECT_EQ(r.Fractions, c.Nanos);
        EXPECT_EQ(r.HasZone, c.Zone != 9999);
        if (r.HasZone) {
            EXPECT_EQ(r.ZoneMinutes, c.Zone);
        }
    }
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
    ASSERT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("2024-03-01 12:34:56.000123"),
                                         QStringLiteral("yyyy-mm-dd hh:nn:ss.ffffff"), r, msg, fs));
    EXPECT_EQ(r.Fractions, 123000u);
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
    for (const auto &c : cases)
        EXPECT_EQ(FractionDigits(c.Nanos, c.Min, c.Max), QByteArray(c.Text)) << c.Nanos << " " << c.Min << " " << c.Max;
    EXPECT_EQ(ZoneText(-330), QByteArray("-05:30"));
    EXPECT_EQ(ZoneText(0), QByteArray("+00:00"));
}

TEST(Dates, TimeSeparatorFromLocale)
{
    TFormatSettings fs = fixedSettings();
    fs.TimeSeparator = QLatin1Char('.');
    TTimeStampRec r;
    QString msg;
    EXPECT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("14.30"), QStringLiteral("hh:nn"), r, msg, fs));
    EXPECT_EQ(r.Minute, 30);
    EXPECT_TRUE(TryStrToDateTimeByFormat(QStringLiteral("14:30"), QStringLiteral("hh':'nn"), r, msg, fs));
    EXPECT_FALSE(TryStrToDateTimeByFormat(QStringLiteral("14:30"), QStringLiteral("hh:nn"), r, msg, fs));
}

TEST(Dates, EmptyTimeStampAndYear)
{
    TTimeStampRec r;
    EXPECT_TRUE(IsEmptyTimeStamp(r));
    r.Hour = 10;
    EXPECT_FALSE(IsEmptyTimeStamp(r));
    EXPECT_EQ(CurrentYear(fixedSettings(2031)), 2031);
}

TEST(Dates, FormatDateTime)
{
    TFormatSettings fs = fixedSettings();
    const QDateTime dt(QDate(2008, 3, 5), QTime(14, 7, 9, 45));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dt, fs), QStringLiteral("05/03/2008 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:mm"), dt, fs), QStringLiteral("14:07"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d mmm yy"), dt, fs), QStringLiteral("5 Mar 08"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn am/pm"), dt, fs), QStringLiteral("2:07 PM"));
    fs.DateSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm"), dt, fs), QStringLiteral("05.03"));
    // Numbers padded with zeros to the letters' count, or not at all.
    const QDateTime early(QDate(7, 1, 2), QTime(0, 3, 4, 5));
    const QDateTime late(QDate(9999, 12, 31), QTime(23, 59, 58, 999));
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

TEST(Names, ComputerAndUser)
{
    EXPECT_FALSE(LocalComputerName().isEmpty());
    EXPECT_FALSE(LocalUserName().isEmpty());
}
