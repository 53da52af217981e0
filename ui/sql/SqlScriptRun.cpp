/*
 * Turns text into lines and runs them as SQL blocks through callbacks. Run buffers every
 * non-separator line and flushes the buffer at each separator line and at the end. Each flush goes
 * through ExecuteBuffer, which updates the shared result and tells Run whether to go on.
 */
#include "SqlScriptRun.h"
#include "qeltools.h"
#include <QRegularExpression>

QStringList TextLines(const QString &Text)
{
    if (Text.isEmpty())
        return {};
    // CR LF is listed first so it counts as one break: "a\r\nb\n" splits into "a", "b", "", and
    // the trailing "" is dropped.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = Text.split(lineBreak);
    // A lone empty item is kept: "\n" splits into "", "" and leaves one empty line.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString LinesText(const QStringList &Lines)
{
    QString s;
    for (const QString &l : Lines)
        s += l + QStringLiteral("\r\n");
    return s;
}

bool IsSqlSeparatorLine(const QString &Line, const QString &Separator)
{
    return AsciiUpper(TrimCtl(Line)) == AsciiUpper(TrimCtl(Separator));
}

TSqlScriptRun::TResult TSqlScriptRun::Run(const QStringList &Lines)
{
    TResult result = srDone;
    QStringList buffer;
    for (int i = 0; i < Lines.size(); ++i) {
        if (!Pump(i))
            return srAborted;
        const QString &line = Lines[i];
        // Separator lines are logged too, so each error block follows the separator line that ran
        // it.
        WriteLog(TrimCtl(line));
        if (IsSqlSeparatorLine(line, Separator)) {
            if (!ExecuteBuffer(buffer, result))
                return result;
        } else {
            buffer << line;
        }
    }
    // The last block has no separator after it. Its return value is not needed because the result
    // is returned either way.
    ExecuteBuffer(buffer, result);
    return result;
}

// The buffer is emptied before the blank check, so a skipped block never leaks into the next one.
// srErrors is set after a failing block and only srStopped or srAborted replace it later; srDone
// never comes back.
bool TSqlScriptRun::ExecuteBuffer(QStringList &Buffer, TResult &Result)
{
    const QString sql = Buffer.join(QLatin1String("\r\n"));
    Buffer.clear();
    if (IsBlankText(sql))
        return true;
    if (!Pump(-1)) {
        Result = srAborted;
        return false;
    }
    QString msg;
    if (Execute(sql, msg))
        return true;
    WriteLog(QStringLiteral("Following Error happened:"));
    WriteLog(msg);
    WriteLog(QString());
    if (StopOnError()) {
        Result = srStopped;
        return false;
    }
    Result = srErrors;
    return true;
}
