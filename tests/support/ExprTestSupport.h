#pragma once
// Evaluates expressions with a fixed locale and clock and shows the outcome
// as one comparable text: "int:7", "float:3.5", "str:abc", "bool:True",
// "null" or "error:<message>". The compiled form is held to the same outcomes.

#include "Parser.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace vxtest {

// Invariant names and separators; the clock stands at 15 Jan 2003 13:45:30.
inline TFormatSettings FixedExprSettings()
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.Now = [] { return QDateTime(QDate(2003, 1, 15), QTime(13, 45, 30, 250)); };
    return fs;
}

inline QString ShowExpr(const TExpr &V)
{
    switch (V.Kind) {
    case ekNull: return QStringLiteral("null");
    case ekBoolean: return V.Boolean ? QStringLiteral("bool:True") : QStringLiteral("bool:False");
    case ekInteger: return QStringLiteral("int:%1").arg(V.Integer);
    case ekFloat: return QStringLiteral("float:") + QString::number(V.Float, 'g', 17);
    case ekString: return QStringLiteral("str:") + V.Text;
    }
    return QStringLiteral("?");
}

struct ExprHarness {
    TFormatSettings Settings = FixedExprSettings();
    TFieldMaps Fields;
    StringArray Variables;
    TExprParser Parser;

    ExprHarness()
    {
        Parser.Settings = &Settings;
        Parser.SourceFields = &Fields;
        Parser.SystemVariables = &Variables;
    }

    // The outcome of reading Text once. Every text is also compiled: its
    // program must give the same outcome, error included.
    QString Eval(const QString &Text)
    {
        const QString read = Outcome([&](TExpr &R) { Parser.Evaluate(Text, R); });
        TExprProgram program;
        Parser.Compile(Text, program);
        EXPECT_EQ(Outcome([&](TExpr &R) { Parser.Evaluate(program, R); }), read)
            << "compiled (" << (program.IsCompiled() ? "program" : "read again") << "): " << Text.toStdString();
        return read;
    }

    template <typename F>
    static QString Outcome(F Evaluate)
    {
        try {
            TExpr r;
            Evaluate(r);
            return ShowExpr(r);
        } catch (const EQelError &e) {
            return QStringLiteral("error:") + e.Message;
        }
    }
};

struct ExprCase {
    const char *text;
    const char *expected;
};

// Evaluates each text and compares its outcome.
inline void RunExprCases(ExprHarness &H, const std::vector<ExprCase> &Cases)
{
    for (const ExprCase &c : Cases)
        EXPECT_EQ(H.Eval(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << "expression: " << c.text;
}

} // namespace vxtest
