#pragma once
// Running SQL typed in a window as a script, apart from the window that shows
// it: the SQL editor frame and the table browser hand it the lines, how to
// execute one block, where the log lines go and how to keep the window alive.
//
// The lines are cut into blocks at separator lines (compared trimmed of
// control characters and blanks, ASCII case folded, as the engine does; an
// empty separator makes every blank line a separator). Separator lines are
// never sent. Blocks that are empty or hold only blank lines are skipped.
// Every line goes to the log trimmed, in order, so a block's error block
// ("Following Error happened:", the message, an empty line) stands right
// after the separator line that ran it.

#include <QString>
#include <QStringList>
#include <functional>

// A text as lines the way a list of lines keeps it: a line break at the very
// end does not start another line ("a\n" is one line, "" none). CR LF, CR
// and LF all end a line.
QStringList TextLines(const QString &Text);
// The text of lines: every line followed by CR LF.
QString LinesText(const QStringList &Lines);

// Whether Line is a separator line for Separator.
bool IsSqlSeparatorLine(const QString &Line, const QString &Separator);

class TSqlScriptRun {
public:
    enum TResult {
        srDone,    // every block ran
        srErrors,  // some blocks failed, the rest ran
        srStopped, // stopped at the first failing block
        srAborted  // Pump said the window is gone; nothing was touched after that
    };

    QString Separator;
    // Read after each failing block; true ends the run there.
    std::function<bool()> StopOnError = [] { return false; };
    // Runs one block (its lines joined by CR LF); false with the message on an error.
    std::function<bool(const QString &Sql, QString &Msg)> Execute;
    // One log line.
    std::function<void(const QString &Line)> WriteLog;
    // Called before each line (with its 0-based number) and before each
    // execution (with -1): lets the window show where the run is and keeps it
    // responsive. False when the window went away: the run ends at once.
    std::function<bool(int LineNo)> Pump = [](int) { return true; };

    TResult Run(const QStringList &Lines);

private:
    // False when the run must end (stopped or aborted).
    bool ExecuteBuffer(QStringList &Buffer, TResult &Result);
};
