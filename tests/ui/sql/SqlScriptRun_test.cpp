/*
 * These tests exercise the script runner apart from any window. TextLines splits text into lines
 * and IsSqlSeparatorLine tells separator lines from SQL. TSqlScriptRun cuts blocks at separators
 * and calls its Execute, WriteLog, Pump and StopOnError callbacks, which TRun records so each test
 * can compare what was executed, logged and pumped.
 */
#include "SqlScriptRun.h"
#include <gtest/gtest.h>

TEST(SqlScriptRun, TextLinesAsAListOfLinesKeepsThem)
{
    struct Case {
        const char *Text;
        QStringList Lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\n", {""}},
        {"a\n\n", {"a", ""}},
        {"a\n\nb", {"a", "", "b"}},
    };
    // \n, \r\n and a lone \r each end a line. A final line end adds no empty line, empty text
    // gives none, and "\n" alone gives one empty line.
    for (const Case &c : cases)
        EXPECT_EQ(TextLines(c.Text), c.Lines) << c.Text;
}

TEST(SqlScriptRun, SeparatorLines)
{
    struct Case {
        const char *Line, *Separator;
        bool Is;
    } cases[] = {
        {"GO", "GO", true},     {"go", "GO", true},       {"  Go \t", "go", true}, {"GO;", "GO", false},
        {"/", "/", true},       {" / ", " /", true},      {"", "", true},          {"  \t", "", true},
        {"x", "", false},       {"GO", "", false},        {"GOTO", "GO", false},   {"", "GO", false},
        {"\xC3\xA9", "\xC3\x89", false}, // only ASCII letters fold
    };
    // Both sides are trimmed and only ASCII letters compare without case. An empty separator
    // matches any blank line, and a line with extra text such as "GO;" or "GOTO" does not match.
    for (const Case &c : cases)
        EXPECT_EQ(IsSqlSeparatorLine(QString::fromUtf8(c.Line), QString::fromUtf8(c.Separator)), c.Is)
            << c.Line << " / " << c.Separator;
}

namespace {
// Runs Lines with Separator; blocks whose text contains "bad" fail.
struct TRun {
    // Executed holds each block as sent, Log holds each logged line, and Pumped holds each Pump
    // argument in call order.
    QStringList Executed, Log;
    QList<int> Pumped;
    TSqlScriptRun::TResult Result;
    TRun(const QStringList &Lines, const QString &Separator, bool StopOnError)
    {
        TSqlScriptRun run;
        run.Separator = Separator;
        run.StopOnError = [StopOnError] { return StopOnError; };
        // Any block containing "bad" fails with a fixed message, and every block is recorded
        // before it runs.
        run.Execute = [this](const QString &Sql, QString &Msg) {
            Executed << Sql;
            Msg = QStringLiteral("no such table: bad");
            return !Sql.contains(QLatin1String("bad"));
        };
        run.WriteLog = [this](const QString &Line) { Log << Line; };
        run.Pump = [this](int Line) {
            Pumped << Line;
            return true;
        };
        Result = run.Run(Lines);
    }
};
}

TEST(SqlScriptRun, CutsBlocksAtSeparatorLines)
{
    struct Case {
        const char *Name;
        QStringList Lines;
        const char *Separator;
        QStringList Blocks;
    } cases[] = {
        {"no separator: one block at the end", {"select 1", "from t"}, "GO", {"select 1\r\nfrom t"}},
        {"any case, blanks around", {"a", " go ", "b", "Go", "c"}, "GO", {"a", "b", "c"}},
        {"separator typed in lower case", {"a", "GO", "b"}, "go", {"a", "b"}},
        {"separator first and last", {"GO", "a", "GO"}, "GO", {"a"}},
        {"blank-only blocks skipped", {"a", "GO", "  ", "", "GO", "GO", "b"}, "GO", {"a", "b"}},
        {"empty separator: blank lines cut", {"a", "b", "", "c", " \t", "", "d"}, "", {"a\r\nb", "c", "d"}},
        {"separator lines never sent", {"x", "/", "y", "/"}, "/", {"x", "y"}},
        {"lines kept as typed", {"  select 'a  '  ", "GO"}, "GO", {"  select 'a  '  "}},
        {"empty script", {}, "GO", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TRun r(c.Lines, c.Separator, true);
        EXPECT_EQ(r.Executed, c.Blocks);
        EXPECT_EQ(r.Result, TSqlScriptRun::srDone);
        // Every line goes to the log, trimmed.
        QStringList trimmed;
        for (const QString &l : c.Lines)
            trimmed << l.trimmed();
        // Every line goes to the log trimmed, separators included, in its order in the script.
        EXPECT_EQ(r.Log, trimmed);
    }
}

TEST(SqlScriptRun, ErrorsGoToTheLogAndStopOnlyWhenAsked)
{
    const QStringList script = {"ok 1", "GO", "bad 2", "GO", "ok 3"};
    // A failure logs a header line, the message and an empty line, after the lines of the failed
    // block and its separator.
    const QStringList errorBlock = {"Following Error happened:", "no such table: bad", ""};
    {
        TRun r(script, "GO", true);
        EXPECT_EQ(r.Result, TSqlScriptRun::srStopped);
        EXPECT_EQ(r.Executed, (QStringList{"ok 1", "bad 2"}));
        EXPECT_EQ(r.Log, QStringList({"ok 1", "GO", "bad 2", "GO"}) + errorBlock);
    }
    {
        TRun r(script, "GO", false);
        EXPECT_EQ(r.Result, TSqlScriptRun::srErrors);
        EXPECT_EQ(r.Executed, (QStringList{"ok 1", "bad 2", "ok 3"}));
        EXPECT_EQ(r.Log, QStringList({"ok 1", "GO", "bad 2", "GO"}) + errorBlock + QStringList{"ok 3"});
    }
    {
        // The last block fails after the last line was logged.
        TRun r({"ok", "GO", "bad"}, "GO", true);
        EXPECT_EQ(r.Result, TSqlScriptRun::srStopped);
        EXPECT_EQ(r.Log, QStringList({"ok", "GO", "bad"}) + errorBlock);
    }
}

TEST(SqlScriptRun, PumpsBeforeEachLineAndExecutionAndEndsWhenTheWindowGoes)
{
    TRun r({"a", "GO", "b"}, "GO", false);
    EXPECT_EQ(r.Pumped, (QList<int>{0, 1, -1, 2, -1}));

    // The window goes away while the second line is shown: nothing runs or logs after.
    QStringList executed, log;
    TSqlScriptRun run;
    run.Separator = "GO";
    run.Execute = [&](const QString &Sql, QString &) {
        executed << Sql;
        return true;
    };
    run.WriteLog = [&](const QString &Line) { log << Line; };
    run.Pump = [](int Line) { return Line != 1; };
    EXPECT_EQ(run.Run({"a", "GO", "b"}), TSqlScriptRun::srAborted);
    EXPECT_TRUE(executed.isEmpty());
    EXPECT_EQ(log, QStringList{"a"});
}
