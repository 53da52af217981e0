/*
 * Exercises the expression parser end to end: each operator over each kind of operand, priorities
 * and grouping, literals, syntax errors with their positions counted from 1, nesting depth, access
 * to the owner's field and variable arrays, the function registry and catalogue, and a
 * random-input run. Most tests pass a table of texts and expected renderings to the shared
 * harness, while the rest call the parser directly. The random run uses a seeded generator so any
 * failure repeats, and it evaluates each text twice so that state left behind by one evaluation
 * would show.
 */
#include "ExprTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using vxtest::ExprHarness;
using vxtest::RunExprCases;

TEST(ExprOperators, EveryOperatorOverTheKinds)
{
    ExprHarness h;
    // Shift counts are taken modulo 32, so 33 shifts by 1 and (-1) by 31, and >> fills with zeros,
    // so (-1) >> 28 is 15. Without parentheses the minus applies after the shift: -1 >> 28 is -(1
    // >> 28), which is 0. Comparisons bring both sides to one kind, so '10' > 9 compares the texts
    // '10' and '9', and 1.5 becomes its 23-character text before it meets '1.5'. Integer
    // arithmetic wraps at 32 bits and divides toward zero, giving -3 and a remainder of -1 for -7
    // and 2. Only + accepts a string, and it concatenates.
    RunExprCases(h, {
        // bitwise: booleans take part as 0 and 1, the result is an integer
        {"~0", "int:-1"},
        {"~True", "int:-2"},
        {"~1.5", "error:Invalid arguments for operation. Position 1"},
        {"~'1'", "error:Invalid arguments for operation. Position 1"},
        {"6 & 3", "int:2"},
        {"6 | 3", "int:7"},
        {"6 ^ 3", "int:5"},
        {"True & 3", "int:1"},
        {"True | False", "int:1"},
        {"'a' & 1", "error:Invalid arguments for operation. Position 5"},
        {"1 & 1.0", "error:Invalid arguments for operation. Position 3"},
        {"1 << 33", "int:2"},
        {"1 << 31", "int:-2147483648"},
        {"1 << (-1)", "int:-2147483648"},
        {"1 << -1", "error:Invalid arguments for operation. Position 3"},
        {"(-1) >> 28", "int:15"},
        {"-1 >> 28", "int:0"},
        {"0x80000000 >> 31", "int:1"},
        // logical: booleans only
        {"!True", "bool:False"},
        {"!1", "error:Invalid arguments for operation. Position 1"},
        {"True && False", "bool:False"},
        {"True || False", "bool:True"},
        {"True ^^ True", "bool:False"},
        {"False ^^ True", "bool:True"},
        {"1 && True", "error:Invalid arguments for operation. Position 3"},
        {"True || 'x'", "error:Invalid arguments for operation. Position 6"},
        // comparisons unify to at least integer; strings by code units
        {"2 >= 2.0", "bool:True"},
        {"3 <= 2", "bool:False"},
        {"True == 1", "bool:True"},
        {"1 != 1", "bool:False"},
        {"'10' > 9", "bool:False"},
        {"'10' < 9", "bool:True"},
        {"1.5 == '1.5'", "bool:False"},
        {"1.5 == ' 1.50000000000000E+0000'", "bool:True"},
        {"'B' < 'a'", "bool:True"},
        {"'a' != 'A'", "bool:True"},
        {"-2147483647 - 1 < 0", "bool:True"},
        {"Null == 1", "error:Invalid arguments for operation. Position 6"},
        {"1 == Null", "error:Invalid arguments for operation. Position 3"},
        // arithmetic
        {"True + 1", "int:2"},
        {"1.5 + 1", "float:2.5"},
        {"'a' + 1", "str:a1"},
        {"'a' + 1.5", "str:a 1.50000000000000E+0000"},
        {"1 + 'a'", "str:1a"},
        {"'a' + True", "str:a1"},
        {"2147483647 + 1", "int:-2147483648"},
        {"-2147483647 - 2", "int:2147483647"},
        {"65536 * 65536", "int:0"},
        {"3 * 1.5", "float:4.5"},
        {"-True", "int:-1"},
        {"-1.5", "float:-1.5"},
        {"-'a'", "error:Invalid arguments for operation. Position 1"},
        {"'a' - 1", "error:Invalid arguments for operation. Position 5"},
        {"'a' * 2", "error:Invalid arguments for operation. Position 5"},
        {"'4' / 2", "error:Invalid arguments for operation. Position 5"},
        {"7 / 2", "int:3"},
        {"7.0 / 2", "float:3.5"},
        {"(-7) / 2", "int:-3"},
        {"7 % 2", "int:1"},
        {"-7 % 2", "int:-1"},
        {"(-7) % 2", "int:-1"},
        {"7 % 2.0", "error:Invalid arguments for operation. Position 3"},
        {"2 ** 10", "int:1024"},
        {"True ** 5", "int:1"},
        {"4.0 ** 0", "float:1"},
        // run-time errors end the evaluation
        {"1 / 0", "error:Division by zero"},
        {"1 % False", "error:Division by zero"},
        {"1.0 / 0", "error:Floating point division by zero"},
        {"0 ** 2", "error:Invalid floating point operation"},
        {"(-2) ** 2", "error:Invalid floating point operation"},
        {"2 ** 40", "int:0"},                // the low 32 bits of the rounded power
        {"2 ** 64", "error:Invalid floating point operation"},
        {"10.0 ** 400", "error:Floating point overflow"},
        // the lowest integer divided by -1 keeps itself, its remainder is 0
        {"(-2147483647 - 1) / (-1)", "int:-2147483648"},
        {"(-2147483647 - 1) % (-1)", "int:0"},
        {"(-2147483647 - 1) * (-1)", "int:-2147483648"},
    });
}

TEST(ExprOperators, PrioritiesAndGrouping)
{
    ExprHarness h;
    // Equal priorities group to the left, so 10 - 4 - 3 is 3 and 16 / 4 / 2 is 2. 1 > 0 && 2 < 3
    // reads as ((1 > 0) && 2) < 3, so the && at position 7 meets the integer 2. The minus ranks
    // below * but above <, which is why 2 * -3 fails while 2 < -3 works. There is no unary plus.
    RunExprCases(h, {
        {"1 + 2 * 3", "int:7"},
        {"(1 + 2) * 3", "int:9"},
        {"10 - 4 - 3", "int:3"},
        {"2 ** 3 ** 2", "int:64"},      // ** groups to the left
        {"2 * 3 ** 2", "int:18"},
        {"-2 ** 2", "int:-4"},          // the unary minus applies after **
        {"1 + 2 << 1", "int:5"},        // shifts bind tighter than +
        {"~1 + 1", "int:-1"},
        {"!True == False", "bool:True"},
        {"1 + 2 == 3", "bool:True"},
        {"16 / 4 / 2", "int:2"},
        {"1 > 0 && True", "bool:True"},
        // comparisons and logical operators share one priority
        {"1 > 0 && 2 < 3", "error:Invalid arguments for operation. Position 7"},
        {"(1 > 0) && (2 < 3)", "bool:True"},
        // a unary operator starts a right operand only with a higher priority
        {"2 < -3", "bool:False"},
        {"2 - -3", "error:Invalid arguments for operation. Position 3"},
        {"2 * -3", "error:Invalid arguments for operation. Position 3"},
        {"2 * (-3)", "int:-6"},
        {"-5", "int:-5"},
        {"+5", "error:Invalid arguments for operation. Position 1"},
        // a null operand lets another operand follow it
        {"Null 5", "int:5"},
    });
}

TEST(ExprOperators, Literals)
{
    ExprHarness h;
    // A decimal integer past 2147483647 is an error, but hex keeps the low 32 bits: 0xFFFFFFFF is
    // -1, 0x100000000 is 0, and a bare 0x is 0. Only a lower-case x starts hex, so 0X1 is the
    // number 0 followed by X1 at position 2. A float needs its point and takes no exponent. Either
    // quote opens a string, and that same quote doubled inside it stands for one. Function names
    // ignore case, and an empty or blank text is null.
    RunExprCases(h, {
        {"2147483647", "int:2147483647"},
        {"2147483648", "error:'2147483648' is not a valid integer value"},
        {"007", "int:7"},
        {"0x1f", "int:31"},
        {"0xFFFFFFFF", "int:-1"},
        {"0x100000000", "int:0"},
        {"0x", "int:0"},
        {"0x 5", "error:Operation absent. Position 4"},
        {"0X1", "error:Operation absent. Position 2"},
        {"1.25", "float:1.25"},
        {"1.", "float:1"},
        {"1.5e3", "error:Operation absent. Position 4"},
        {"'it''s'", "str:it's"},
        {"\"say \"\"hi\"\"\"", "str:say \"hi\""},
        {"'a\"b'", "str:a\"b"},
        {"''", "str:"},
        {"'é€'", "str:é€"},
        {"", "null"},
        {"   ", "null"},
        {"\t 1 \n", "int:1"},
        {"uppercase('a')", "str:A"},
        {"True", "bool:True"},
        {"true ( )", "error:Error in function: TRUE. Position 1"},
    });
}

TEST(ExprParser, SyntaxErrorsCarryMessageAndPosition)
{
    ExprHarness h;
    // A group's unclosed-brace error points where its closing parenthesis was expected: just past
    // the end for '(1' and at the comma for '(1, 2)'. For an unclosed call, the error points at
    // the function name instead. A group whose content is null is empty. Null given as an argument
    // acts as the empty value of the kind the function wants, '' for Trim and 0 for Abs. A
    // function error inside another call reports the inner call's position, 11 for Trim in
    // UpperCase(Trim()).
    RunExprCases(h, {
        {"5 3", "error:Operation absent. Position 3"},
        {"12 foo", "error:Operation absent. Position 4"},
        {"'a' 'b'", "error:Operation absent. Position 5"},
        {"5 (3)", "error:Operation absent. Position 4"},
        {"1 +", "error:Invalid arguments for operation. Position 3"},
        {"a", "error:Unknown function: A. Position 1"},
        {"1 + nosuch_1(2)", "error:Unknown function: NOSUCH_1. Position 5"},
        {"'abc", "error:Unterminated string. Position 1"},
        {"1 + \"ab''", "error:Unterminated string. Position 5"},
        {"(1", "error:Unclosed brace. Position 3"},
        {"((1) ", "error:Unclosed brace. Position 6"},
        {"(1, 2)", "error:Unclosed brace. Position 3"},
        {"()", "error:Empty expression. Position 2"},
        {"( Null )", "error:Empty expression. Position 8"},
        {"True()", "error:Error in function: TRUE. Position 1"},
        // an empty pair of parentheses gives a function none of its arguments
        {"Abs()", "error:Error in function: ABS. Position 1"},
        {"1 + Trim( )", "error:Error in function: TRIM. Position 5"},
        {"UpperCase(Trim())", "error:Error in function: TRIM. Position 11"},
        {"nosuch()", "error:Unknown function: NOSUCH. Position 1"},
        {"Trim(Null)", "str:"},
        {"Abs(Null)", "int:0"},
        {"LeftString('abc', 2", "error:Unclosed brace. Position 1"},
        {"1 = 2", "error:Unknown operation: =. Position 3"},
        {"1 +- 2", "error:Unknown operation: +-. Position 3"},
        {"1 # 2", "error:Unknown operation: #. Position 3"},
        {"_x", "error:Unknown operation: _. Position 1"},
        {"1 ; 2", "error:Illegal character. Position 3"},
        {"1 + é", "error:Illegal character. Position 5"},
        {"1 .5", "error:Illegal character. Position 3"},
        // nothing after the outermost expression is ignored
        {"1) + 2", "error:Unexpected text after expression. Position 2"},
        {"1, 2", "error:Unexpected text after expression. Position 2"},
        {"Trim('a'))", "error:Unexpected text after expression. Position 10"},
        // the argument store holds 8, a hidden argument included
        {"Iif(True,1,2,3,4,5,6,7,8)", "error:Error in function: IIF. Position 1"},
        {"GetSFS(1,2,3,4,5,6,7,8)", "error:Error in function: GETSFS. Position 1"},
        {"nosuch(1,2,3,4,5,6,7,8,9)", "error:Unknown function: NOSUCH. Position 1"},
    });
}

TEST(ExprParser, DeepNestingIsAnErrorNotACrash)
{
    ExprHarness h;
    // Three shapes each reach 5000 levels: plain groups, unclosed calls, and a group opened in
    // each right operand. Every one must end in the depth error with a position, not in a crash.
    for (const QString &text : {QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')')),
                                QStringLiteral("Trim(").repeated(5000),
                                QStringLiteral("1 + (").repeated(5000)})
        EXPECT_TRUE(h.Eval(text).startsWith(QLatin1String("error:Expression nested too deeply. Position ")))
            << qPrintable(text.left(20));
    // Ordinary depth works.
    const QString fifty = QString(50, QLatin1Char('(')) + QLatin1Char('1') + QString(50, QLatin1Char(')'));
    // Fifty levels stay within the limit and evaluate normally.
    EXPECT_EQ(h.Eval(fifty), QStringLiteral("int:1"));
}

TEST(ExprParser, FieldsAndVariablesAreTheOwnersArrays)
{
    ExprHarness h;
    // Fields are read by index in the order given, so ID is 0, NAME is 1 and AMOUNT is 2.
    h.Fields = {{"ID", 0, 0, QStringLiteral("12")}, {"NAME", 0, 0, QStringLiteral("ann")}, {"AMOUNT", 0, 0, QStringLiteral("2.5")}};
    // Variables are matched by position: COMPUTERNAME is the first entry, OSUSERNAME the second,
    // LINENUMBER the fifth and SOURCE_FILE_NAME the eighth.
    h.Variables = {"HOST", "me", "dbu", "0", "2", "2", "15/01/2003", "in.txt", ""};
    // An index outside the array fails the call, and a text index fails its integer conversion.
    // Variable names are matched with case: an unknown spelling gives an empty string, and an
    // empty name gives an error.
    RunExprCases(h, {
        {"GetSFS(1)", "str:ann"},
        {"GetSFF(0) * 2", "float:24"},
        {"GetSFF(2) + 1", "float:3.5"},
        {"GetSFF(1)", "error:'ann' is not a valid floating point value"},
        {"GetSFS(3)", "error:Error in function: GETSFS. Position 1"},
        {"GetSFS(-1)", "error:Error in function: GETSFS. Position 1"},
        {"GetSFS('x')", "error:'x' is not a valid integer value"},
        {"GetSystemVariable('COMPUTERNAME')", "str:HOST"},
        {"GetSystemVariable('SOURCE_FILE_NAME')", "str:in.txt"},
        {"GetSystemVariable('computername')", "str:"},
        {"GetSystemVariable('')", "error:Error in function: GETSYSTEMVARIABLE. Position 1"},
        {"UpperCase(GetSFS(1)) + GetSystemVariable('LINENUMBER')", "str:ANN2"},
    });

    // The engine writes new values in place and may grow the arrays: the
    // parser sees them without being handed anything again.
    h.Fields[1].Value = QStringLiteral("bob");
    h.Fields.push_back({"EXTRA", 0, 0, QStringLiteral("7")});
    h.Variables[4] = QStringLiteral("3");
    RunExprCases(h, {
        {"GetSFS(1)", "str:bob"},
        {"GetSFF(3)", "float:7"},
        {"GetSystemVariable('LINENUMBER')", "str:3"},
    });

    // Fewer variables than names, or none at all, fail the call.
    h.Variables.resize(2);
    // After resizing, SYSTEM_DATE lies past the two remaining entries, while OSUSERNAME is still
    // within them.
    EXPECT_EQ(h.Eval("GetSystemVariable('SYSTEM_DATE')"), "error:Error in function: GETSYSTEMVARIABLE. Position 1");
    EXPECT_EQ(h.Eval("GetSystemVariable('OSUSERNAME')"), "str:me");
    h.Variables.clear();
    EXPECT_EQ(h.Eval("GetSystemVariable('OSUSERNAME')"), "error:Error in function: GETSYSTEMVARIABLE. Position 1");

    // A parser without arrays (the editor's) fails such calls instead of crashing.
    TExprParser bare;
    TExpr r;
    // Without arrays, Evaluate throws the language's error instead of returning a value.
    EXPECT_THROW(bare.Evaluate(QStringLiteral("GetSFS(0)"), r), EQelError);
    EXPECT_THROW(bare.Evaluate(QStringLiteral("GetSystemVariable('COMPUTERNAME')"), r), EQelError);
}

TEST(ExprParser, RepeatedEvaluationStartsAfresh)
{
    ExprHarness h;
    // The operator remembered from one text must not leak into the next.
    EXPECT_EQ(h.Eval("1 * 2 + 3"), "int:5");
    EXPECT_EQ(h.Eval("1 + 2 * 3"), "int:7");
    EXPECT_EQ(h.Eval("1 - 2 - 3"), "int:-4");
    // A syntax error between two evaluations leaves nothing behind for the next one either.
    EXPECT_EQ(h.Eval("5 3"), "error:Operation absent. Position 3");
    EXPECT_EQ(h.Eval("1 - 2 - 3"), "int:-4");
    // The text may be the result's own.
    TExpr r;
    r.SetString(QStringLiteral("'a' + 'b'"));
    // Evaluate reads its text from r.Text while writing its result into r. The expected str:ab
    // shows the whole text is read before r is overwritten.
    h.Parser.Evaluate(r.Text, r);
    EXPECT_EQ(vxtest::ShowExpr(r), "str:ab");
}

TEST(ExprParser, FunctionsAreFoundByNameInAnyCase)
{
    // FindFunction must return the address of the registered entry itself for the name spelled as
    // registered, in upper case and in lower case.
    for (const TFunctionDef &def : RegisteredFunctions()) {
        const QString name = QString::fromLatin1(def.Name);
        for (const QString &spelling : {name, name.toUpper(), name.toLower()})
            EXPECT_EQ(FindFunction(spelling), &def) << spelling.toStdString();
    }
    // Near misses: empty, a prefix, one letter more, a blank, a letter that
    // folds to an ASCII one only outside ASCII, longer than every name.
    for (const char *name : {"", "Upper", "Trimm", "Trim ", " Trim", "TR\u0130M", "Tr\u00efm", "GetSystemVariableAndMore"})
        EXPECT_EQ(FindFunction(QString::fromUtf8(name)), nullptr) << name;
}

TEST(ExprParser, FunctionCatalogue)
{
    TExprParser p;
    // The catalogue has one newline-terminated line per function: 46 names, sorted without regard
    // to case and starting with Abs.
    const QStringList names = p.GetFunctionList().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(names.size(), 46);
    EXPECT_TRUE(p.GetFunctionList().endsWith(QLatin1Char('\n')));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.first(), "Abs");
    EXPECT_TRUE(names.contains("GetSFF") && names.contains("GetSFS") && names.contains("GetSystemVariable"));

    // Help lookup ignores case. A function without help, such as GetSFS, gives an empty text just
    // as an unknown name does.
    EXPECT_EQ(p.GetFunctionHelp("uppercase"), "UpperCase(String):String");
    EXPECT_EQ(p.GetFunctionHelp("DeleteSpaces"), "DeleteSpaces(String):String \"two  spaces\"->\"two spaces\"");
    EXPECT_EQ(p.GetFunctionHelp("GetSFS"), "");
    EXPECT_EQ(p.GetFunctionHelp("Nothing"), "");
    // Categories are single digits, with "0" for unknown names and for the field accessors.
    EXPECT_EQ(p.GetFunctionCategory("Trim"), "1");
    EXPECT_EQ(p.GetFunctionCategory("ROUND"), "2");
    EXPECT_EQ(p.GetFunctionCategory("IncDateS"), "3");
    EXPECT_EQ(p.GetFunctionCategory("StringToNumber"), "4");
    EXPECT_EQ(p.GetFunctionCategory("Pos"), "5");
    EXPECT_EQ(p.GetFunctionCategory("GetSFF"), "0");
    EXPECT_EQ(p.GetFunctionCategory("Nothing"), "0");
    // Every documented function has a category digit, the two field accessors none.
    int documented = 0;
    for (const QString &n : names)
        if (!p.GetFunctionHelp(n).isEmpty()) {
            ++documented;
            EXPECT_NE(p.GetFunctionCategory(n), "0") << qPrintable(n);
        }
    // 44 is the 46 names less GetSFF and GetSFS.
    EXPECT_EQ(documented, 44);
}

namespace {

// Random expressions: raw bytes, a soup of the language's tokens, and
// well-formed nestings that reach the functions with odd arguments.
class ExprFuzzer {
public:
    // A fixed seed gives the same sequence of texts on every run, so a failing text can be
    // reproduced.
    explicit ExprFuzzer(uint32_t Seed) : rng(Seed) {}

    // Picks one of three generators with equal odds.
    QString Next()
    {
        switch (below(3)) {
        case 0: { // raw bytes, read as Latin-1 so every byte arrives
            QByteArray b;
            // below(40) yields 0 to 39 pieces, so an empty text can occur.
            for (int k = below(40); k > 0; --k)
                b += char(below(256));
            return QString::fromLatin1(b);
        }
        case 1: {
            QString t;
            // Tokens are joined without separators, so neighbours can merge into new operators or
            // names.
            for (int k = below(40); k > 0; --k)
                t += QString::fromUtf8(pickOf(tokens));
            return t;
        }
        default:
            return expr(4);
        }
    }

private:
    // Returns a uniform integer from 0 to N - 1, so N must be at least 1.
    int below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(rng); }
    template <size_t N>
    const char *pickOf(const char *const (&List)[N]) { return List[below(int(N))]; }

    // Builds a well-formed expression at most Depth levels deep. At depth 0, and in one case out
    // of five, it stops at a literal. Otherwise it joins two subexpressions with a binary
    // operator, wraps one in a unary operator, groups one, or calls a function with 0 to 4
    // arguments.
    QString expr(int Depth)
    {
        if (Depth <= 0)
            return QString::fromUtf8(pickOf(literals));
        switch (below(5)) {
        case 0: return QString::fromUtf8(pickOf(literals));
        case 1: return expr(Depth - 1) + QLatin1Char(' ') + QLatin1String(pickOf(operators)) + QLatin1Char(' ') + expr(Depth - 1);
        // The empty unary entry turns this into a plain group.
        case 2: return QLatin1String(pickOf(unary)) + QLatin1Char('(') + expr(Depth - 1) + QLatin1Char(')');
        case 3: return QLatin1Char('(') + expr(Depth - 1) + QLatin1Char(')');
        default: {
            QString call = QLatin1String(pickOf(functions)) + QLatin1Char('(');
            // A comma follows every argument but the last, and zero arguments yield name().
            for (int a = below(5); a > 0; --a)
                call += expr(Depth - 1) + (a > 1 ? QStringLiteral(", ") : QString());
            return call + QLatin1Char(')');
        }
        }
    }

    // Beside plain numbers and strings, the literals include texts shaped like the dates, formats,
    // units and variable names the functions accept, plus field reads. Well-formed calls can thus
    // pass their checks and reach the functions' own work.
    static constexpr const char *literals[] = {
        "0", "1", "2", "7", "31", "255", "2147483647", "0x80000000", "0xFFFFFFFF", "0x", "1.5", "0.0", "2.",
        "'a'", "'abc'", "''", "' x  y '", "'01012003'", "'20030101134530'", "'DDMMYYYY'", "'YYYYMMDDHHNNSS'",
        "'MONTH'", "'DAY'", "'SECOND'", "'COMPUTERNAME'", "'LINENUMBER'", "'12'", "'1.5'", "'yyyy-mm-dd'",
        "True", "False", "Null", "GetSFS(0)", "GetSFF(0)", "GetSFS(1)"};
    static constexpr const char *operators[] = {"&", "|", "^", "<<", ">>", "&&", "||", "^^", ">=", "<=",
                                                "==", "!=", ">", "<", "**", "/", "*", "%", "-", "+"};
    static constexpr const char *unary[] = {"~", "!", "-", ""};
    static constexpr const char *functions[] = {
        "Trim", "TrimLeft", "TrimRight", "UpperCase", "LowerCase", "Replace", "SubString", "RightString",
        "LeftString", "AddCharLeft", "AddCharRight", "MakeString", "DeleteSpaces", "ProperCase", "Delete",
        "Insert", "Abs", "Sign", "Round", "Year", "Month", "Day", "Hour", "Minute", "Second", "YearS",
        "MonthS", "DayS", "HourS", "MinuteS", "SecondS", "IncDateS", "DecDateS", "GetSystemDate",
        "StringToNumber", "NumberToString", "StringToInteger", "IntegerToString", "Iif", "Null", "True",
        "False", "GetSystemVariable", "Pos", "GetSFS", "GetSFF", "nosuch"};
    // Includes lone quotes, stray symbols, a non-ASCII letter and parentheses and commas out of
    // balance, so the reader's error paths are reached.
    static constexpr const char *tokens[] = {
        "0", "1", "7", "2147483647", "0x", "1.5", "'a'", "''", "'", "\"", "(", ")", ",", " ", "\t",
        "~", "&", "|", "<<", ">>", "!", "&&", "||", "^^", ">=", "==", "!=", "<", "**", "/", "*", "%", "-", "+",
        "=", "#", "?", "@", "\\", "_", "`", ";", ".", "é", "True", "Null", "Iif", "Round", "Trim", "SubString",
        "IncDateS", "GetSystemVariable", "GetSFS", "GetSFF", "nosuch"};

    std::mt19937 rng;
};

} // namespace

// Random input must give a value or an error, never a crash, and the same
// outcome twice. The case count can be raised with VX_FUZZ_CASES.
TEST(ExprParser, RandomInputGivesValueOrError)
{
    const int cases = qEnvironmentVariableIsSet("VX_FUZZ_CASES") ? qEnvironmentVariableIntValue("VX_FUZZ_CASES") : 20000;
    ExprHarness h;
    // Field A holds a number and B a text with a blank, so a float read of A succeeds and one of B
    // fails.
    h.Fields = {{"A", 0, 0, QStringLiteral("1.5")}, {"B", 0, 0, QStringLiteral("x y")}};
    h.Variables = {"HOST", "me", "dbu", "0", "2", "2", "15/01/2003", "in.txt", "T"};
    ExprFuzzer fuzz(20030115);
    int values = 0;
    for (int i = 0; i < cases; ++i) {
        const QString text = fuzz.Next();
        QString first, second;
        // Errors of the language come back as an "error:" rendering, so any C++ exception escaping
        // Eval counts as a failure.
        try {
            first = h.Eval(text);
            second = h.Eval(text);
        } catch (const std::exception &e) {
            FAIL() << "unexpected exception " << e.what() << " for " << qPrintable(text);
        }
        // Equal renderings for the same text show that the first evaluation left no state behind
        // for the second.
        ASSERT_EQ(first, second) << qPrintable(text);
        ASSERT_FALSE(first.isEmpty());
        // Counts the outcomes that are values rather than errors.
        values += first.startsWith(QLatin1String("error:")) ? 0 : 1;
    }
    // The generator must reach evaluation, not only the syntax checks.
    EXPECT_GT(values, cases / 20);
}
