/*
 * Tests the value layer beneath the parser. It covers converting a value between the kinds null,
 * boolean, integer, float and string, raising two operands to a common kind, and writing and
 * reading float text. Two small helpers do the work: one builds a value of a chosen kind, and the
 * other runs a conversion and turns a thrown error into the same "error:" rendering the other
 * expression tests use. The float text checks run twice, the second time with the C library's
 * numeric locale switched to a decimal comma.
 */
#include "CtsUtils.h"
#include "ExprTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vxtest::ShowExpr;

namespace {

// Builds a value of Kind from N or Text and ignores the other argument. N is truncated for
// integers and compared with zero for booleans.
TExpr make(TExprKind Kind, double N = 0, const char *Text = "")
{
    TExpr v;
    switch (Kind) {
    case ekNull: break;
    case ekBoolean: v.SetBoolean(N != 0); break;
    case ekInteger: v.SetInteger(int32_t(N)); break;
    case ekFloat: v.SetFloat(N); break;
    case ekString: v.SetString(QString::fromUtf8(Text)); break;
    }
    return v;
}

// Takes v by value, so converting it leaves the case's own value intact for the failure message.
QString convert(TExpr v, TExprKind To)
{
    try {
        ConvertKind(v, To);
        // A result that is no longer a string must not keep the old text. If it does, it shows as
        // "text kept" and fails its case.
        if (v.Kind != ekString && !v.Text.isEmpty())
            return QStringLiteral("text kept");
        return ShowExpr(v);
    } catch (const EQelError &e) {
        return QStringLiteral("error:") + e.Message;
    }
}

} // namespace

TEST(ExprValues, KindConversions)
{
    struct Case {
        TExpr from;
        TExprKind to;
        const char *expected;
    };
    // Null becomes each kind's empty value. A string becomes a boolean by being non-empty, so '0'
    // is True. The empty string is 0 as a float but an error as an integer. 2147483648 is 2^31 and
    // wraps to the lowest integer; 4294967301 is 2^32 + 5 and becomes 5.
    const Case cases[] = {
        {make(ekNull), ekBoolean, "bool:False"},
        {make(ekNull), ekInteger, "int:0"},
        {make(ekNull), ekFloat, "float:0"},
        {make(ekNull), ekString, "str:"},
        {make(ekBoolean, 1), ekInteger, "int:1"},
        {make(ekBoolean, 0), ekFloat, "float:0"},
        {make(ekBoolean, 1), ekString, "str:1"},
        {make(ekInteger, -7), ekBoolean, "bool:True"},
        {make(ekInteger, 0), ekBoolean, "bool:False"},
        {make(ekInteger, -7), ekFloat, "float:-7"},
        {make(ekInteger, -2147483648.0), ekString, "str:-2147483648"},
        {make(ekFloat, 0.0), ekBoolean, "bool:False"},
        {make(ekFloat, 0.1), ekBoolean, "bool:True"},
        // halves go to the even neighbour
        {make(ekFloat, 2.5), ekInteger, "int:2"},
        {make(ekFloat, 3.5), ekInteger, "int:4"},
        {make(ekFloat, -2.5), ekInteger, "int:-2"},
        {make(ekFloat, -2.7), ekInteger, "int:-3"},
        {make(ekFloat, 2.4999999), ekInteger, "int:2"},
        // the low 32 bits of the rounded value
        {make(ekFloat, 2147483648.0), ekInteger, "int:-2147483648"},
        {make(ekFloat, 4294967301.0), ekInteger, "int:5"},
        {make(ekFloat, 1e19), ekInteger, "error:Invalid floating point operation"},
        {make(ekFloat, std::numeric_limits<double>::quiet_NaN()), ekInteger, "error:Invalid floating point operation"},
        {make(ekFloat, -std::numeric_limits<double>::infinity()), ekInteger, "error:Invalid floating point operation"},
        {make(ekFloat, 1.5), ekString, "str: 1.50000000000000E+0000"},
        {make(ekString, 0, ""), ekBoolean, "bool:False"},
        {make(ekString, 0, "0"), ekBoolean, "bool:True"},
        {make(ekString, 0, "42"), ekInteger, "int:42"},
        {make(ekString, 0, "-2147483648"), ekInteger, "int:-2147483648"},
        {make(ekString, 0, "2147483648"), ekInteger, "error:'2147483648' is not a valid integer value"},
        {make(ekString, 0, "4x"), ekInteger, "error:'4x' is not a valid integer value"},
        {make(ekString, 0, "$10"), ekInteger, "error:'$10' is not a valid integer value"},
        {make(ekString, 0, "0x10"), ekInteger, "error:'0x10' is not a valid integer value"},
        {make(ekString, 0, ""), ekInteger, "error:'' is not a valid integer value"},
        {make(ekString, 0, "  -1.5e2"), ekFloat, "float:-150"},
        {make(ekString, 0, ""), ekFloat, "float:0"},
        {make(ekString, 0, "1,5"), ekFloat, "error:1,5 isn't a valid float"},
        {make(ekString, 0, "x"), ekString, "str:x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.from, c.to), QString::fromUtf8(c.expected)) << ShowExpr(c.from).toStdString() << " to " << int(c.to);
}

TEST(ExprValues, UnificationRaisesBothToTheHigherKind)
{
    TExpr l = make(ekBoolean, 1), r = make(ekFloat, 2.5);
    // The boolean is raised to float to meet 2.5, because the minimum of integer lies below float.
    UnifyKinds(l, r, ekInteger);
    EXPECT_EQ(ShowExpr(l), "float:1");
    EXPECT_EQ(ShowExpr(r), "float:2.5");
    l = make(ekBoolean, 1);
    r = make(ekBoolean, 0);
    UnifyKinds(l, r, ekInteger); // the minimum wins over two booleans
    EXPECT_EQ(ShowExpr(l), "int:1");
    EXPECT_EQ(ShowExpr(r), "int:0");
    l = make(ekInteger, 10);
    r = make(ekString, 0, "9");
    // An integer meeting a string is written as text, so 10 becomes '10'.
    UnifyKinds(l, r, ekInteger);
    EXPECT_EQ(ShowExpr(l), "str:10");
}

namespace {
// Each value is paired with the 23-character text it must produce: a sign or a blank, one digit, a
// point, 14 digits, then E and a signed four-digit exponent. Negative zero loses its sign, and the
// smallest subnormal still shows 15 significant digits.
const struct {
    double value;
    const char *text;
} kFloatTexts[] = {
    {1.5, " 1.50000000000000E+0000"},
    {0.0, " 0.00000000000000E+0000"},
    {-0.0, " 0.00000000000000E+0000"},
    {-2e-3, "-2.00000000000000E-0003"},
    {123456789012345678.0, " 1.23456789012346E+0017"},
    {1e300, " 1.00000000000000E+0300"},
    {5e-324, " 4.94065645841247E-0324"},
};
} // namespace

TEST(ExprValues, FloatText)
{
    for (const auto &c : kFloatTexts) {
        const QString t = FloatToExprText(c.value);
        EXPECT_EQ(t, QString::fromLatin1(c.text));
        EXPECT_EQ(t.size(), 23);
    }

    struct Parse {
        const char *text;
        bool ok;
        double value;
    };
    // Leading spaces and a sign are accepted, and an empty text reads as 0. A trailing blank, a
    // tab, a comma, hex, an out-of-range exponent, nan and inf all fail.
    const Parse parses[] = {
        {"", true, 0},        {"12", true, 12},       {"  -1.25", true, -1.25}, {"+3", true, 3},
        {"1e3", true, 1000},  {"2.5E-1", true, 0.25}, {"1.", true, 1},          {".5", true, 0.5},
        {"1 ", false, 0},     {" ", false, 0},        {"-", false, 0},          {"1e", false, 0},
        {"1,5", false, 0},    {"\t1", false, 0},      {"0x10", false, 0},       {"1e400", false, 0},
        {"nan", false, 0},    {"inf", false, 0},      {"1.2.3", false, 0},
    };
    for (const Parse &p : parses) {
        double v = -99;
        EXPECT_EQ(TryExprTextToFloat(QString::fromLatin1(p.text), v), p.ok) << p.text;
        EXPECT_EQ(v, p.ok ? p.value : -99) << p.text; // untouched on failure
    }
    // The throwing form reports a bad text with its own wording, not the integer parser's quoted
    // message.
    try {
        ExprTextToFloat(u"abc");
        FAIL() << "no error";
    } catch (const EQelError &e) {
        EXPECT_EQ(e.Message, "abc isn't a valid float");
    }
}

// A host's C library may write numbers with a decimal comma (LC_NUMERIC of a
// comma country): the expression engine's texts keep their point, so they
// read back as the numbers they were.
TEST(ExprValues, FloatTextKeepsItsPointUnderACommaCLibrary)
{
    // If the helper cannot switch to a comma locale, the test is skipped and reports the helper's
    // reason.
    vxtest::TCommaCNumeric comma;
    if (!comma.Ready())
        GTEST_SKIP() << comma.Why().toStdString();
    for (const auto &c : kFloatTexts) {
        const QString t = FloatToExprText(c.value);
        EXPECT_EQ(t, QString::fromLatin1(c.text));
        double back = 0;
        EXPECT_TRUE(TryExprTextToFloat(t, back)) << c.text;
    }
    // With invariant settings, FloatToStr writes the short form with a point, such as 2.75 or
    // 1.5E-7, not the 23-character expression text.
    EXPECT_EQ(FloatToStr(2.75, TFormatSettings::Invariant()), QStringLiteral("2.75"));
    EXPECT_EQ(FloatToStr(1.5e-7, TFormatSettings::Invariant()), QStringLiteral("1.5E-7"));
}
