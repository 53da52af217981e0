/*
 * Turns export settings into the text of an export configuration script, and reads such a script
 * back into the same settings. BuildExportScript writes an EXPORT line, then Datasource and
 * Datatarget sections of Key=Value lines, then SqlBefore and SqlAfter sections of raw SQL, with
 * blank lines around each section name. ParseExportScript treats any non-blank line without '=' as
 * a section name and reads keys case-insensitively in the two known sections. It gathers the SQL
 * sections up to the end of the script and lists keys it does not read as warnings. boolText
 * writes the words readFlag accepts, and oneLine keeps each value on its own line.
 */
#include "WizardExportScript.h"

#include "SqlScriptRun.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include <QRegularExpression>

namespace {
QString boolText(bool B) { return B ? QStringLiteral("True") : QStringLiteral("False"); }

// Turns each CRLF, LF or CR into one space; CRLF is tried first, so "a\r\nb" becomes "a b", not "a
// b".
QString oneLine(QString V)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return V.replace(breaks, QStringLiteral(" "));
}

// Drops lines that are blank after TrimCtl and keeps the others unchanged.
void addSqlLines(QStringList &Out, const QString &Sql)
{
    for (const QString &l : TextLines(Sql))
        if (!TrimCtl(l).isEmpty())
            Out << l;
}

// Reads True/False; any other value leaves Flag as it was.
void readFlag(const QString &Value, bool &Flag)
{
    // Upper-casing makes the match case-insensitive, so "true" and " TRUE " both set Flag.
    const QString v = AsciiUpper(TrimCtl(Value));
    if (v == QLatin1String("TRUE"))
        Flag = true;
    else if (v == QLatin1String("FALSE"))
        Flag = false;
}
} // namespace

QStringList BuildExportScript(const TExportSettings &S)
{
    QStringList l;
    // Section names carry no '=', which is how the parser tells them from keys; the blank lines
    // are skipped when read.
    l << QStringLiteral("EXPORT") << QString() << QStringLiteral("Datasource") << QString();
    l << QStringLiteral("SourceType=") + oneLine(S.SourceType);
    l << QStringLiteral("Server=") + oneLine(S.Server);
    l << QStringLiteral("Database=") + oneLine(S.Database);
    l << QStringLiteral("UserName=") + oneLine(S.UserName);
    l << QStringLiteral("Password=") + oneLine(S.Password);
    l << QStringLiteral("SQL_SEPARATOR=") + oneLine(S.SqlSeparator);
    l << QStringLiteral("SourceIsTable=") + boolText(S.SourceIsTable);
    l << QStringLiteral("SourceTables=") + JoinTableList(S.SourceTables);
    l << QStringLiteral("UseMask=") + boolText(S.UseMask);
    l << QStringLiteral("Mask=") + oneLine(S.Mask);
    l << QStringLiteral("ShowSystemTables=") + boolText(S.ShowSystemTables);
    // One SelectStatement= line per text line, each unflattened; the parser joins them with '\n'.
    // An empty statement writes no line at all.
    if (!S.SelectStatement.isEmpty())
        for (const QString &line : TextLines(S.SelectStatement))
            l << QStringLiteral("SelectStatement=") + line;
    l << QString() << QStringLiteral("Datatarget") << QString();
    l << QStringLiteral("Delimiter=") + oneLine(S.Delimiter);
    l << QStringLiteral("Quote=") + oneLine(S.Quote);
    l << QStringLiteral("ExportFile=") + oneLine(S.ExportFile);
    l << QStringLiteral("ExportDirectory=") + oneLine(S.ExportDirectory);
    // SqlBefore must come before SqlAfter: the parser reads SqlBefore lines up to a SqlAfter line,
    // and reads SqlAfter lines up to the end of the script.
    l << QString() << QStringLiteral("SqlBefore") << QString();
    addSqlLines(l, S.SqlBefore);
    l << QString() << QStringLiteral("SqlAfter") << QString();
    addSqlLines(l, S.SqlAfter);
    return l;
}

void ParseExportScript(const QStringList &Lines, bool ParseConnection, TExportSettings &S)
{
    // Only these fields are reset. Any other setting whose key is absent keeps the value S already
    // held.
    S.SqlBefore.clear();
    S.SqlAfter.clear();
    S.SelectStatement.clear();
    S.SourceIsTable = false;
    S.Warnings.clear();
    QStringList statement, before, after;
    QString section, written;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString &line = Lines[i];
        const QString work = AsciiUpper(TrimCtl(line));
        const qsizetype eq = work.indexOf(QLatin1Char('='));
        // Any such line is a section, including the leading EXPORT. A key placed after it is
        // therefore reported as standing in an unread section.
        if (!work.isEmpty() && eq < 0) {
            section = work;
            written = TrimCtl(line);
            if (section == QLatin1String("SQLBEFORE")) {
                // The SQL lines end at the SqlAfter line, which is read next.
                qsizetype j = i + 1;
                // An SQL line reading only "SqlAfter" in any case ends this block. Whitespace-only
                // lines are kept; only empty ones are dropped.
                for (; j < Lines.size() && AsciiUpper(TrimCtl(Lines[j])) != QLatin1String("SQLAFTER"); ++j)
                    if (!Lines[j].isEmpty())
                        before << Lines[j];
                // Leaves i on the line before SqlAfter, so the loop's ++i handles SqlAfter as a
                // section. With no SqlAfter, j equals the size and the loop ends.
                i = j - 1;
            } else if (section == QLatin1String("SQLAFTER")) {
                for (qsizetype j = i + 1; j < Lines.size(); ++j)
                    if (!Lines[j].isEmpty())
                        after << Lines[j];
                break;
            }
            continue;
        }
        if (work.isEmpty() || eq < 0)
            continue;
        const QString key = TrimCtl(work.left(eq));
        // The value comes from the original line and keeps its case and spaces. For "Server =
        // Db1", key is "SERVER" and value is " Db1".
        const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        // A misspelt key or section would otherwise leave a setting silently as it was.
        static const QStringList sourceKeys = {"SOURCETYPE", "SERVER", "DATABASE", "USERNAME",
                                               "PASSWORD", "SQL_SEPARATOR", "SOURCETABLES", "SOURCEISTABLE",
                                               "USEMASK", "MASK", "SELECTSTATEMENT", "SHOWSYSTEMTABLES"};
        static const QStringList targetKeys = {"DELIMITER", "QUOTE", "EXPORTFILE", "EXPORTDIRECTORY"};
        const QString asWritten = TrimCtl(line.left(line.indexOf(QLatin1Char('='))));
        // The line still reaches the assignments below, but outside Datasource and Datatarget
        // nothing matches, and an unknown key matches no branch.
        if (section.isEmpty())
            S.Warnings << QStringLiteral("Configuration script line %1: key %2 stands before the first section, "
                                         "ignored")
                              .arg(i + 1)
                              .arg(asWritten);
        else if (section != QLatin1String("DATASOURCE") && section != QLatin1String("DATATARGET"))
            S.Warnings << QStringLiteral("Configuration script line %1: key %2 stands in section %3, which is not "
                                         "read, ignored")
                              .arg(i + 1)
                              .arg(asWritten, written);
        else if (!(section == QLatin1String("DATASOURCE") ? sourceKeys : targetKeys).contains(key))
            S.Warnings << QStringLiteral("Configuration script line %1: unknown key %2, ignored").arg(i + 1).arg(asWritten);
        if (section == QLatin1String("DATASOURCE")) {
            // When ParseConnection is false, these keys are passed over without a warning, and the
            // connection fields keep their values.
            if (ParseConnection) {
                if (key == QLatin1String("SOURCETYPE"))
                    S.SourceType = value;
                else if (key == QLatin1String("SERVER"))
                    S.Server = value;
                else if (key == QLatin1String("DATABASE"))
                    S.Database = value;
                else if (key == QLatin1String("USERNAME"))
                    S.UserName = value;
                else if (key == QLatin1String("PASSWORD"))
                    S.Password = value;
            }
            // Read from the upper-cased, trimmed text, so "SQL_SEPARATOR= go " gives "GO".
            if (key == QLatin1String("SQL_SEPARATOR"))
                S.SqlSeparator = TrimCtl(work.mid(eq + 1));
            else if (key == QLatin1String("SOURCETABLES"))
                S.SourceTables = SplitTableList(value);
            else if (key == QLatin1String("SOURCEISTABLE"))
                readFlag(value, S.SourceIsTable);
            else if (key == QLatin1String("USEMASK"))
                readFlag(value, S.UseMask);
            else if (key == QLatin1String("MASK"))
                S.Mask = value;
            else if (key == QLatin1String("SELECTSTATEMENT"))
                statement << value;
        } else if (section == QLatin1String("DATATARGET")) {
            if (key == QLatin1String("DELIMITER"))
                S.Delimiter = value;
            else if (key == QLatin1String("QUOTE"))
                S.Quote = value;
            else if (key == QLatin1String("EXPORTFILE"))
                S.ExportFile = value;
            else if (key == QLatin1String("EXPORTDIRECTORY"))
                S.ExportDirectory = value;
        }
    }
    S.SelectStatement = statement.join(QLatin1Char('\n'));
    S.SqlBefore = before.join(QLatin1Char('\n'));
    S.SqlAfter = after.join(QLatin1Char('\n'));
    // Only the exact value "SQLSERVER" is rewritten; other spellings stay as read.
    if (S.SourceType == QLatin1String("SQLSERVER"))
        S.SourceType = QStringLiteral("SQL SERVER");
}
