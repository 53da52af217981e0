#include "ExprTestSupport.h"

#include <gtest/gtest.h>

using vxtest::ExprHarness;

namespace {

QString RunProgram(ExprHarness &H, const TExprProgram &P)
{
    return ExprHarness::Outcome([&](TExpr &R) { H.Parser.Evaluate(P, R); });
}

} // namespace

// A program is compiled once and evaluated record after record: the checks
// that depend on values (an operand after a null one, an empty group, an
// operation's or a function's arguments) must follow each record's values.
TEST(ExprProgram, ChecksThatDependOnValuesFollowEachRecord)
{
    ExprHarness h;
    h.Fields = {{"A", 0, 0, QString()}};
    h.Variables = {"HOST", "me", "dbu", "0", "1", "1", "15/01/2003", "in.txt", ""};
    struct Case {
        const char *text;
        const char *empty, *number, *word; // the outcome when field A holds "", "12", "ann"
    };
    const Case cases[] = {
        {"GetSFF(0) * 2", "error:'' is not a valid floating point value", "float:24",
         "error:'ann' is not a valid floating point value"},
        {"Iif(GetSFS(0) == '', Null, 1) 5", "int:5", "error:Operation absent. Position 31",
         "error:Operation absent. Position 31"},
        {"(Iif(GetSFS(0) == '', Null, 1))", "error:Empty expression. Position 31", "int:1", "int:1"},
        {"2 + Iif(GetSFS(0) == '', Null, GetSFS(0))", "error:Invalid arguments for operation. Position 3",
         "str:212", "str:2ann"},
        {"GetSFS(0) - 1", "error:Invalid arguments for operation. Position 11",
         "error:Invalid arguments for operation. Position 11", "error:Invalid arguments for operation. Position 11"},
        {"StringToInteger(GetSFS(0)) + 1", "error:Error in function: STRINGTOINTEGER. Position 1", "int:13",
         "error:'ann' is not a valid integer value"},
        {"UpperCase(GetSFS(0)) + GetSystemVariable('LINENUMBER')", "str:1", "str:121", "str:ANN1"},
        // both operands are evaluated, whatever the first gives
        {"(GetSFS(0) == '') || (GetSFF(0) > 10)", "error:'' is not a valid floating point value", "bool:True",
         "error:'ann' is not a valid floating point value"},
    };
    std::vector<TExprProgram> programs(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(h.Parser.Compile(QString::fromUtf8(cases[i].text), programs[i])) << cases[i].text;

    // Twice over the records: nothing of one record stays in a program.
    for (int round = 0; round < 2; ++round)
        for (const char *value : {"", "12", "ann"}) {
            h.Fields[0].Value = QString::fromUtf8(value);
            for (size_t i = 0; i < std::size(cases); ++i) {
                const Case &c = cases[i];
                const char *expected = *value == 0 ? c.empty : value[0] == '1' ? c.number : c.word;
                const QString read = h.Eval(QString::fromUtf8(c.text));
                EXPECT_EQ(read, QString::fromUtf8(expected)) << c.text << " with A=" << value;
                EXPECT_EQ(RunProgram(h, programs[i]), read) << c.text << " with A=" << value;
            }
        }
}

// A text with a syntax error is kept and read at every evaluation, so an
// error met before the syntax error while reading still comes first.
TEST(ExprProgram, TextsWithSyntaxErrorsKeepTheirOrderOfErrors)
{
    ExprHarness h;
    struct Case {
        const char *text;
        bool compiled;
        const char *outcome;
    };
    const Case cases[] = {
        {"", true, "null"},
        {"  1 + 2 * 3 ", true, "int:7"},
        {"(1 / 0) 'abc", false, "error:Division by zero"},
        {"(1 / 0) 'abc'", true, "error:Division by zero"},
        {"(1) 'abc", false, "error:Operation absent. Position 5"},
        {"nosuch(1 / 0)", false, "error:Division by zero"},
        {"nosuch(1)", false, "error:Unknown function: NOSUCH. Position 1"},
        {"Iif(1 / 0,1,2,3,4,5,6,7,8)", false, "error:Division by zero"},
        {"1 + 2147483648", false, "error:'2147483648' is not a valid integer value"},
        {"1 / 0 + 1.5.5", false, "error:Division by zero"},
        {"1 + 1.5.5", false, "error:Illegal character. Position 8"},
        {"Trim('a'))", false, "error:Unexpected text after expression. Position 10"},
        {"1 $ 2", false, "error:Unknown operation: $. Position 3"},
    };
    for (const Case &c : cases) {
        TExprProgram p;
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(h.Parser.Compile(text, p), c.compiled) << c.text;
        EXPECT_EQ(p.IsCompiled(), c.compiled) << c.text;
        EXPECT_EQ(p.Text(), text);
        EXPECT_EQ(RunProgram(h, p), QString::fromUtf8(c.outcome)) << c.text;
        EXPECT_EQ(h.Eval(text), QString::fromUtf8(c.outcome)) << c.text;
    }

    // A program compiled again from its own text, and a text too deep to compile.
    TExprProgram p;
    h.Parser.Compile(QStringLiteral("'a' + 'b'"), p);
    EXPECT_TRUE(h.Parser.Compile(p.Text(), p));
    EXPECT_EQ(RunProgram(h, p), "str:ab");
    EXPECT_FALSE(h.Parser.Compile(QStringLiteral("Trim(").repeated(300), p));
    EXPECT_TRUE(RunProgram(h, p).startsWith(QLatin1String("error:Expression nested too deeply. Position ")));
}

// What every evaluation of a text meets whatever the values, worded as an
// evaluation words it; errors that depend on values are no syntax errors.
TEST(ExprProgram, SyntaxErrorsAreThoseEveryEvaluationMeets)
{
    ExprHarness h;
    const struct {
        const char *text, *error;
    } cases[] = {
        {"", ""},
        {"1 / 0", ""},
        {"(1) 'abc'", ""}, // two operands: an error only while the first is not null
        {"nosuch(1 / 0)", "Unknown function: NOSUCH. Position 1"},
        {"QTY > 1", "Unknown function: QTY. Position 1"},
        {"(1 / 0) 'abc", "Unterminated string. Position 9"},
        {"Trim('a'))", "Unexpected text after expression. Position 10"},
        {"Iif(1,2,3,4,5,6,7,8,9)", "Error in function: IIF. Position 1"},
        {"1 + 2147483648", "'2147483648' is not a valid integer value"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(h.Parser.SyntaxError(QString::fromUtf8(c.text)).toStdString(), c.error) << c.text;
}
