/*
 * Checks the expression language's built-in functions through a harness that evaluates a text and
 * renders its outcome as kind and value, such as "int:5", "str:ab", or "error:" followed by the
 * message. Each table pairs a text with that rendering. A wrong number or kind of arguments comes
 * back as "Error in function: NAME. Position n", with the name in upper case and n the position
 * where the call's name starts. Separate tests hold text results to a length cap, require the text
 * functions to run in time linear in their input, read dates from a clock the harness fixes at
 * 15/01/2003 13:45:30.250, and switch the decimal separator.
 */
#include "ExprTestSupport.h"

#include <gtest/gtest.h>

using vxtest::ExprHarness;
using vxtest::RunExprCases;

TEST(ExprFunctions, Strings)
{
    ExprHarness h;
    // Replace and Pos are case-sensitive ('b' does not match 'B'), take the leftmost match and do
    // not overlap matches, so 'aaa' with 'aa' gives 'ba'. Positions count from 1. SubString treats
    // a start of 0 as 1, Delete leaves the text whole for a start of 0 or past the end, and Insert
    // at 0 or past the end prepends or appends. An empty pattern fails in Pos, and in Replace
    // unless the subject is empty too. MakeString and the pad functions use only the first
    // character of the fill, so 'ab' fills as 'a'. UpperCase uses full case mapping, which turns ß
    // into SS.
    RunExprCases(h, {
        {"Trim(' \t a b \n')", "str:a b"},
        {"TrimLeft('  a ')", "str:a "},
        {"TrimRight('  a ')", "str:  a"},
        {"Trim(12)", "str:12"},
        {"Trim()", "error:Error in function: TRIM. Position 1"},
        {"Trim('a', 'b')", "error:Error in function: TRIM. Position 1"},
        {"UpperCase('abc é')", "str:ABC É"},
        {"LowerCase('ÀB')", "str:àb"},
        {"UpperCase('Straße')", "str:STRASSE"},
        {"Replace('a-b-c', '-', '+')", "str:a+b+c"},
        {"Replace('aaa', 'aa', 'b')", "str:ba"},
        {"Replace('aBc', 'b', 'x')", "str:aBc"},
        {"Replace('', '', 'x')", "str:"},
        {"Replace('abc', '', 'x')", "error:Error in function: REPLACE. Position 1"},
        {"Replace('abc', 'b')", "error:Error in function: REPLACE. Position 1"},
        {"SubString('abcdef', 2, 3)", "str:bcd"},
        {"SubString('abc', 0, 2)", "str:ab"},
        {"SubString('abc', 2, 100)", "str:bc"},
        {"SubString('abc', 4, 1)", "str:"},
        {"SubString('abc', 2, 0)", "str:"},
        {"SubString('abc', True, 2)", "str:ab"},
        {"SubString('abc', (-2147483647 - 1), 2147483647)", "str:abc"},
        {"SubString('abc', '1', 2)", "error:Error in function: SUBSTRING. Position 1"},
        {"SubString('abc', 1, 2.0)", "error:Error in function: SUBSTRING. Position 1"},
        {"LeftString('abc', 5)", "str:abc"},
        {"LeftString('abc', -1 + 0)", "str:"},
        {"RightString('abc', 2)", "str:bc"},
        {"RightString('abc', 5)", "str:abc"},
        {"RightString('abc', 0)", "str:"},
        {"RightString('abc', (-2147483647 - 1))", "str:"},
        {"AddCharLeft('0', '42', 5)", "str:00042"},
        {"AddCharLeft('0', 42, 4)", "str:0042"},
        {"AddCharLeft(0, '42', 5)", "error:Error in function: ADDCHARLEFT. Position 1"},
        {"AddCharLeft('', 'a', 3)", "error:Error in function: ADDCHARLEFT. Position 1"},
        {"AddCharRight('*-', 'ab', 4)", "str:ab**"},
        {"AddCharRight('*', 'abc', 2)", "str:abc"},
        {"MakeString(7, 3)", "str:777"},
        {"MakeString('ab', 2)", "str:aa"},
        {"MakeString('a', 0)", "str:"},
        {"MakeString('', 2)", "error:Error in function: MAKESTRING. Position 1"},
        {"MakeString('a', '2')", "error:Error in function: MAKESTRING. Position 1"},
        {"DeleteSpaces('  two   spaces\t\t')", "str: two spaces\t\t"},
        {"ProperCase('proper CASE  x')", "str:Proper Case  X"},
        {"Delete('abcdef', 2, 3)", "str:aef"},
        {"Delete('abc', 0, 1)", "str:abc"},
        {"Delete('abc', 4, 1)", "str:abc"},
        {"Delete('abc', 2, 10)", "str:a"},
        {"Delete('abc', 1, 0)", "str:abc"},
        {"Insert('X', 'abc', 2)", "str:aXbc"},
        {"Insert('X', 'abc', 0)", "str:Xabc"},
        {"Insert('X', 'abc', 4)", "str:abcX"},
        {"Insert('X', 'abc', 99)", "str:abcX"},
        {"Pos('c', 'abc')", "int:3"},
        {"Pos('z', 'abc')", "int:0"},
        {"Pos('B', 'abc')", "int:0"},
        {"Pos('', 'abc')", "error:Error in function: POS. Position 1"},
    });
}

TEST(ExprFunctions, TextGrowthIsBounded)
{
    ExprHarness h;
    const QString tooLong = QStringLiteral("error:Text result longer than 16777216 characters");
    // Results are capped at 16777216 characters, which is 2 to the 24th. Each call here asks for
    // more than that, either through a count or through growth, and must fail with this one
    // message.
    EXPECT_EQ(h.Eval("MakeString('a', 2147483647)"), tooLong);
    EXPECT_EQ(h.Eval("AddCharLeft('0', '1', 20000000)"), tooLong);
    EXPECT_EQ(h.Eval("AddCharRight('0', '1', 2147483647)"), tooLong);
    // Nested replacements grow fourfold at each step.
    QString nested = QStringLiteral("'aaaa'");
    // Starting from 4 characters, eleven wrappings give 4^12 = 16777216 characters, exactly the
    // cap. The twelfth wrapping makes 4^13 = 67108864, four times over.
    for (int i = 0; i < 12; ++i)
        nested = QStringLiteral("Replace(%1, 'a', 'aaaa')").arg(nested);
    EXPECT_EQ(h.Eval(nested), tooLong);
    // A text of exactly the cap is allowed, and one more character added by + or Insert crosses
    // it.
    EXPECT_EQ(h.Eval("MakeString('a', 16777216) + 'b'"), tooLong);
    EXPECT_EQ(h.Eval("Insert('b', MakeString('a', 16777216), 1)"), tooLong);
    // 16777215 'a' plus 'b' lands exactly on the cap, so the concatenation succeeds and Pos finds
    // the 'b' at 16777216.
    EXPECT_EQ(h.Eval("Pos('b', MakeString('a', 16777215) + 'b')"), "int:16777216");
    // Case forms and date texts longer than their input are held to the cap too.
    EXPECT_EQ(h.Eval("UpperCase(MakeString('ß', 9000000))"), tooLong);
    // UpperCase turns 9000000 ß into 18000000 characters. The format passed to GetSystemDate is
    // only 15000000 characters long, yet its expansion goes past the cap.
    EXPECT_EQ(h.Eval("GetSystemDate(Replace(MakeString('a', 3000000), 'a', 'ddddm'))"), tooLong);
}

// Every text function takes time linear in its input: these took from
// seconds to minutes where the work was text length times pattern length,
// or quadratic in the characters whose case form is longer.
TEST(ExprFunctions, TextFunctionsAreLinear)
{
    ExprHarness h;
    // The pattern is 20001 characters long and the text 4000000, so comparing the whole pattern at
    // each start would take about 8e10 steps. A miss gives 0, and the appended 'b' that starts the
    // only match is found at 4000001.
    EXPECT_EQ(h.Eval("Pos('b' + MakeString('a', 20000), MakeString('a', 4000000))"), "int:0");
    EXPECT_EQ(h.Eval("Pos('b' + MakeString('a', 20000), MakeString('a', 4000000) + 'b' + MakeString('a', 20000))"),
              "int:4000001");
    // The 100001-character pattern never occurs in the 16000000 'a', so the text comes back
    // unchanged and holds no 'x'.
    EXPECT_EQ(h.Eval("Pos('x', Replace(MakeString('a', 16000000), 'b' + MakeString('a', 100000), 'x'))"), "int:0");
    // A match must end at a 'b' preceded by 40 'a'. The first 'b' is at 51, so the match starts at
    // 11; 10 'a' stay in front of '-', and the trailing 'ab' is kept.
    EXPECT_EQ(h.Eval("Replace(MakeString('a', 50) + 'bab', MakeString('a', 40) + 'b', '-')"), "str:aaaaaaaaaa-ab");
    // Each ß upper-cases to SS, so a million of them give 2000000 characters and the 'Z' sits at
    // 2000001. RightString then works on the expanded text.
    EXPECT_EQ(h.Eval("Pos('Z', UpperCase(MakeString('ß', 1000000)) + 'Z')"), "int:2000001");
    EXPECT_EQ(h.Eval("RightString(UpperCase(MakeString('ß', 1000000)), 3)"), "str:SSS");
    // Each İ lower-cases to two code units, so the lowered text is 2000000 long. ProperCase gives
    // the same length here, again putting 'Z' at 2000001.
    EXPECT_EQ(h.Eval("Pos('Z', LowerCase(MakeString('İ', 1000000)) + 'Z')"), "int:2000001");
    EXPECT_EQ(h.Eval("Pos('Z', ProperCase(MakeString('İ', 1000000)) + 'Z')"), "int:2000001");
    // The error quotes the date text starting with 'SSSS. The text is therefore upper-cased, with
    // each ß growing into SS, before it is matched against the format.
    EXPECT_TRUE(h.Eval("Year(MakeString('ß', 1000000), 'YYYY')").startsWith(QStringLiteral("error:'SSSS")));
}

TEST(ExprFunctions, Numbers)
{
    ExprHarness h;
    // Abs and Sign work on their argument converted to an integer, with halves going to the even
    // neighbour: Abs(-2.5) is 2, Abs(-2.7) is 3 and Sign(0.4) is 0. The lowest integer keeps its
    // value under Abs. Round counts digits to the left of the point and also sends halves to the
    // even neighbour, so Round(1250, 2) is 1200 and Round(1350, 2) is 1400. A negative count keeps
    // decimals, so -2 turns 1234.5678 into 1234.57. Round's text argument fails with the float
    // parser's own wording.
    RunExprCases(h, {
        {"Abs(-5)", "int:5"},
        {"Abs(-2.7)", "int:3"},
        {"Abs(-2.5)", "int:2"},
        {"Abs((-2147483647 - 1))", "int:-2147483648"},
        {"Abs('x')", "error:'x' is not a valid integer value"},
        {"Abs()", "error:Error in function: ABS. Position 1"},
        {"Sign( )", "error:Error in function: SIGN. Position 1"},
        {"Sign(-3)", "int:-1"},
        {"Sign(0)", "int:0"},
        {"Sign(0.4)", "int:0"},
        {"Sign(2.4)", "int:1"},
        {"Round(2.5, 0)", "float:2"},
        {"Round(3.5, 0)", "float:4"},
        {"Round(1250, 2)", "float:1200"},
        {"Round(1350, 2)", "float:1400"},
        {"NumberToString(Round(1234.5678, -2))", "str: 1.23457000000000E+0003"},
        {"Round(15, 257)", "float:20"},  // only the low byte of the digits counts
        {"Round(150, 258)", "float:200"},
        {"Round(25, 258)", "float:0"},
        {"Round(1.5)", "error:Error in function: ROUND. Position 1"},
        {"Round('a', 0)", "error:a isn't a valid float"},
    });
}

TEST(ExprFunctions, DatesWithAFixedClock)
{
    ExprHarness h;
    // Format letters are read in either case, and the two-digit year 03 reads as 2003. A step by
    // months or years that passes a month's end lands on that month's last day: 31 January 2004
    // plus 13 months gives 28 February 2005, and 29 February 2004 plus a year gives the same. Unit
    // names must be in upper case. Time steps carry into the date, and with format HHNN, 2330 plus
    // an hour is written as 0030. An empty or missing format writes the default date and time.
    RunExprCases(h, {
        {"Year('01012003', 'DDMMYYYY')", "int:2003"},
        {"MonthS('01012003', 'DDMMYYYY')", "str:1"},
        {"Day('15032003', 'DDMMYYYY')", "int:15"},
        {"DayS('05032003', 'DDMMYYYY')", "str:5"},
        {"YearS('010103', 'DDMMYY')", "str:2003"},
        {"Month('0315', 'MMDD')", "int:3"},
        // Without a day letter the day is 1; quoted text matches as written.
        {"Month('09/2003', 'MM/YYYY')", "int:9"},
        {"Second('2003-01-01T10:20:30', 'yyyy-mm-dd\"T\"hh:nn:ss')", "int:30"},
        {"Hour('20030101134530', 'YYYYMMDDHHNNSS')", "int:13"},
        {"Minute('20030101134530', 'YYYYMMDDHHNNSS')", "int:45"},
        {"Second('20030101134530', 'YYYYMMDDHHNNSS')", "int:30"},
        {"HourS('20030101074530', 'YYYYMMDDHHNNSS')", "str:7"},
        {"MinuteS('20030101070530', 'YYYYMMDDHHNNSS')", "str:5"},
        {"SecondS('20030101070509', 'YYYYMMDDHHNNSS')", "str:9"},
        {"Year('31022003', 'DDMMYYYY')", "error:'31022003' is not a valid date and/or time (format: DDMMYYYY)"},
        {"Year('01012003')", "error:Error in function: YEAR. Position 1"},
        {"IncDateS('01012003', 'DDMMYYYY', 'MONTH', 1)", "str:01022003"},
        {"DecDateS('31032003', 'DDMMYYYY', 'MONTH', 1)", "str:28022003"},
        {"IncDateS('31012004', 'DDMMYYYY', 'MONTH', 13)", "str:28022005"},
        {"IncDateS('29022004', 'DDMMYYYY', 'YEAR', 1)", "str:28022005"},
        {"DecDateS('15012003', 'DDMMYYYY', 'MONTH', 1)", "str:15122002"},
        {"IncDateS('31122003', 'DDMMYYYY', 'DAY', 1)", "str:01012004"},
        {"IncDateS('01012003', 'DDMMYYYY', 'WEEK', 0 - 1)", "str:25122002"},
        {"IncDateS('20031231235959', 'YYYYMMDDHHNNSS', 'SECOND', 1)", "str:20040101000000"},
        {"IncDateS('20030101000000', 'YYYYMMDDHHNNSS', 'HOUR', 0 - 1)", "str:20021231230000"},
        {"DecDateS('20030101000000', 'YYYYMMDDHHNNSS', 'MINUTE', 1)", "str:20021231235900"},
        {"IncDateS('2330', 'HHNN', 'HOUR', 1)", "str:0030"},
        {"IncDateS('01012003', 'DDMMYYYY', 'month', 1)", "error:Error in function: INCDATES. Position 1"},
        {"IncDateS('01012003', 'DDMMYYYY', 'MONTH')", "error:Error in function: INCDATES. Position 1"},
        // moves beyond the years 1 to 9999 are errors, however large the amount
        {"IncDateS('01012003', 'DDMMYYYY', 'YEAR', 8000)", "error:Invalid argument to date encode"},
        {"IncDateS('01012003', 'DDMMYYYY', 'YEAR', 2147483647)", "error:Invalid argument to date encode"},
        {"DecDateS('01012003', 'DDMMYYYY', 'MONTH', (-2147483647 - 1))", "error:Invalid argument to date encode"},
        {"IncDateS('01012003', 'DDMMYYYY', 'DAY', 2147483647)", "error:Invalid argument to date encode"},
        {"IncDateS('31129999', 'DDMMYYYY', 'SECOND', 86400)", "error:Invalid argument to date encode"},
        {"DecDateS('01010100', 'DDMMYYYY', 'YEAR', 100)", "error:Invalid argument to date encode"},
        {"GetSystemDate('yyyy-mm-dd hh:nn:ss.zzz')", "str:2003-01-15 13:45:30.250"},
        {"GetSystemDate('\"at\" h')", "str:at 13"},
        {"GetSystemDate('')", "str:15/01/2003 13:45:30"},
        {"GetSystemDate()", "str:15/01/2003 13:45:30"},
    });
}

TEST(ExprFunctions, ConversionsAndOthers)
{
    ExprHarness h;
    // StringToNumber and StringToInteger treat an empty text as a function error but a malformed
    // one as a conversion error, and integer text may hold no point. NumberToString writes
    // integers and booleans plainly but floats in the 23-character exponent form. IntegerToString
    // rounds 2.5 to 2. Iif needs a boolean condition, may return branches of different kinds, and
    // hands back the chosen branch as it is, Null included.
    RunExprCases(h, {
        {"StringToNumber('1.5')", "float:1.5"},
        {"StringToNumber(' -2e1 ')", "float:-20"},
        {"StringToNumber('')", "error:Error in function: STRINGTONUMBER. Position 1"},
        {"StringToNumber('x')", "error:'x' is not a valid floating point value"},
        {"NumberToString(42)", "str:42"},
        {"NumberToString(1.5)", "str: 1.50000000000000E+0000"},
        {"NumberToString(True)", "str:1"},
        {"NumberToString('')", "error:Error in function: NUMBERTOSTRING. Position 1"},
        {"NumberToString()", "error:Error in function: NUMBERTOSTRING. Position 1"},
        {"StringToInteger('42')", "int:42"},
        {"StringToInteger(' -7')", "int:-7"},
        {"StringToInteger(7)", "int:7"},
        {"StringToInteger('')", "error:Error in function: STRINGTOINTEGER. Position 1"},
        {"StringToInteger('4.5')", "error:'4.5' is not a valid integer value"},
        {"IntegerToString(2.5)", "str:2"},
        {"IntegerToString('12')", "str:12"},
        {"IntegerToString('x')", "error:'x' is not a valid integer value"},
        {"Iif(1 == 1, 'a', 2)", "str:a"},
        {"Iif(1 == 2, 'a', 2)", "int:2"},
        {"Iif(True, Null, 1)", "null"},
        {"Iif(1, 'a', 'b')", "error:Error in function: IIF. Position 1"},
        {"Iif(True, 1)", "error:Error in function: IIF. Position 1"},
        {"Iif(True, 1, 1 / 0)", "error:Division by zero"}, // both branches are evaluated
        {"Null", "null"},
        {"Null()", "error:Error in function: NULL. Position 1"},
        {"False", "bool:False"},
        {"True(1)", "error:Error in function: TRUE. Position 1"},
    });
}

TEST(ExprFunctions, LocaleDecimalSeparator)
{
    ExprHarness h;
    // Only text read as a number at run time follows this separator: field values and
    // StringToNumber. Field A's '2,5' therefore reads as 2.5, while the empty field B fails.
    h.Settings.DecimalSeparator = QLatin1Char(',');
    h.Fields = {{"A", 0, 0, QStringLiteral("2,5")}, {"B", 0, 0, QString()}};
    RunExprCases(h, {
        {"StringToNumber('1,5')", "float:1.5"},
        {"StringToNumber('1.5')", "error:'1.5' is not a valid floating point value"},
        {"GetSFF(0)", "float:2.5"},
        {"GetSFF(1)", "error:'' is not a valid floating point value"},
        // the language's own number texts stay with "."
        {"1.5 + 1", "float:2.5"},
        {"'1.5' + 0.0", "str:1.5 0.00000000000000E+0000"},
    });
}
