/*
 * Tests number reading and writing. TryStrToInt and TryStrToInt64 read configuration integers,
 * which also accept "$" and "0x" hexadecimal. TryDecimalToInt64 reads source values in decimal
 * only. FloatToStr, ShortestFloatText and TryStrToFloat write and read doubles. The float tests
 * read each written text back, to show it stays a finite double.
 */
#include "qeltools.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(Numbers, IntegerConversion)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // Leading blanks are skipped, but a trailing blank fails. "$1F" is 1×16+15 = 31. 2147483647 is
    // the top of int and one more fails, while -2147483648 still fits.
    const Case cases[] = {{"12", true, 12},          {"  -7", true, -7},   {"$1F", true, 31},
                          {"0x10", true, 16},        {"+3", true, 3},      {"", false, 0},
                          {"12 ", false, 0},         {"1a", false, 0},     {"2147483647", true, 2147483647},
                          {"2147483648", false, 0},  {"-2147483648", true, INT32_MIN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // v starts at -99 so a successful read is seen to overwrite it. It is compared only when
        // the read succeeds.
        int v = -99;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    int64_t big;
    ASSERT_TRUE(TryStrToInt64(QStringLiteral("9223372036854775807"), big));
    EXPECT_EQ(big, INT64_MAX);
    // 2^63 is one past INT64_MAX and must fail rather than wrap.
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), big));
}

// Values read from a source are decimal: the configuration's "$" and "0x"
// hexadecimal is no number there.
TEST(Numbers, SourceIntegersAreDecimalOnly)
{
    // Blanks, tabs and CR on either side are dropped, and "-0" is 0. Exponents, decimal points,
    // inner blanks, doubled or lone signs and blank text are refused. Both int64 limits read, but
    // one past the top does not.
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

TEST(Numbers, FloatToStrGeneralFormat)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    EXPECT_EQ(FloatToStr(1.5, fs), QStringLiteral("1.5"));
    EXPECT_EQ(FloatToStr(-0.25, fs), QStringLiteral("-0.25"));
    EXPECT_EQ(FloatToStr(100, fs), QStringLiteral("100"));
    // 0.1+0.2 is 0.30000000000000004 as a double. The general format's fewer significant digits
    // write it as "0.3".
    EXPECT_EQ(FloatToStr(0.1 + 0.2, fs), QStringLiteral("0.3"));
    // Large values switch to an upper-case E with no plus sign or padding.
    EXPECT_EQ(FloatToStr(1e20, fs), QStringLiteral("1E20"));
    EXPECT_EQ(FloatToStr(1.5e-7, fs), QStringLiteral("1.5E-7"));
    // A 15-digit integer is still written in full, without an exponent.
    EXPECT_EQ(FloatToStr(123456789012345.0, fs), QStringLiteral("123456789012345"));
    EXPECT_EQ(FloatToStr(0.0001, fs), QStringLiteral("0.0001"));
    fs.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStr(2.75, fs), QStringLiteral("2,75"));
}

// Texts of doubles read back as the same value, or at least as one within
// the range: none rounds past the largest double, which no reader takes.
TEST(Numbers, FloatTextsStayWithinTheRange)
{
    // Rounding the largest double to 15 digits would give 1.79769313486232E308, past the range,
    // and the general text instead reads 1.79769313486231E308. The smallest denormal still rounds
    // up, to ...247E-324. The literal 9007199254740993.0 is 2^53+1, which a double cannot hold, so
    // it is stored as 2^53.
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const TFormatSettings fs = TFormatSettings::Invariant();
    const struct {
        double Value;
        const char *General, *Shortest;
    } cases[] = {{max, "1.79769313486231E308", "1.7976931348623157e+308"},
                 {-max, "-1.79769313486231E308", "-1.7976931348623157e+308"},
                 {1e308, "1E308", "1e+308"},
                 {std::numeric_limits<double>::min(), "2.2250738585072E-308", "2.2250738585072014e-308"},
                 {tiny, "4.94065645841247E-324", "5e-324"},
                 {0.1, "0.1", "0.1"},
                 {9007199254740993.0, "9.00719925474099E15", "9007199254740992"},
                 {-0.0, "0", "-0"},
                 {std::numeric_limits<double>::quiet_NaN(), "NAN", "NaN"},
                 {std::numeric_limits<double>::infinity(), "INF", "Infinity"},
                 {-std::numeric_limits<double>::infinity(), "-INF", "-Infinity"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shortest);
        EXPECT_EQ(FloatToStr(c.Value, fs), QLatin1String(c.General));
        EXPECT_EQ(ShortestFloatText(c.Value, QLatin1Char('.')), QLatin1String(c.Shortest));
        double back = 0;
        // NaN and the infinities are only written, not read back. The shortest text must read back
        // to the exact value; the general text need only read.
        if (std::isfinite(c.Value)) {
            EXPECT_TRUE(TryStrToFloat(ShortestFloatText(c.Value, QLatin1Char('.')), back, QLatin1Char('.')));
            EXPECT_EQ(back, c.Value);
            EXPECT_TRUE(TryStrToFloat(FloatToStr(c.Value, fs), back, QLatin1Char('.')));
        }
    }
    // With ',' the shortest text uses that separator, and a small exponent gets a sign and two
    // digits.
    EXPECT_EQ(ShortestFloatText(-2.5e-7, QLatin1Char(',')), QStringLiteral("-2,5e-07"));
}
