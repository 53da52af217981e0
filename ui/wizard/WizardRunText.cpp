/*
 * Builds the plain-text lines the wizard's run pages show, without touching any widget: the Ready
 * page's summary of source, target and files, the progress and export status lines, the progress
 * subtitle and stop messages, a log line split into its fields with its image index, and the path
 * an exported table's file gets. ExportStatusLines sums the record counts and passes them through
 * ProgressStatusLines. ReadySummaryLines shares the anonymous helpers that print a database or a
 * table list. No function keeps state between calls, so they need no call order.
 */
#include "WizardRunText.h"

#include "SqlNames.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

namespace {
QString wide(const QByteArray &S) { return AnsiToWide(S); }
// Names as people read them: SQL's quotes left out.
QString table(const QByteArray &S) { return SqlNameCaption(AnsiToWide(S)); }
// Splits the stored list with SplitTableList, drops SQL quoting from each name and joins the names
// again with ';', so all tables share one summary line.
QString TableListCaption(const QString &List)
{
    QStringList names;
    for (const QString &t : SplitTableList(List))
        names << SqlNameCaption(t);
    return names.join(QLatin1Char(';'));
}
// Used for every server, TSN and DSN value, so none reaches the page unmasked.
QString server(const QByteArray &S) { return MaskPasswords(AnsiToWide(S)); }

// Only Oracle and SQL Server are told apart; every other kind takes the ODBC caption and a DSN
// line. Callers pass their own captions, so one layout serves the import target and the export
// source.
void addDatabase(QStringList &L, TDataTargetType K, const TDataTargetRec &T, const char *Oracle,
                 const char *SqlServer, const char *Odbc)
{
    switch (K) {
    case dtOracle:
        L << QLatin1String(Oracle) << QStringLiteral(" TSN Name: ") + server(T.Server);
        break;
    case dtSqlServer:
        L << QLatin1String(SqlServer) << QStringLiteral(" Server Name: ") + server(T.Server)
          << QStringLiteral(" Database Name: ") + wide(T.Database);
        break;
    default:
        L << QLatin1String(Odbc) << QStringLiteral(" DSN:") + server(T.Server);
        break;
    }
}

// SourceIsTable alone decides between the table list and the SELECT text, never both. The mask
// line is added only when the ODBC mask is on.
void addTablesOrSql(QStringList &L, const TReaderConnection &S)
{
    if (S.SourceIsTable) {
        L << QStringLiteral(" Source table(s): ") << QStringLiteral("  ") + TableListCaption(wide(S.SourceTables));
        if (S.OdbcUseMask)
            L << QStringLiteral(" Using Mask: ") + wide(S.OdbcMask);
    } else {
        L << QStringLiteral(" Source SQL:") << QStringLiteral("   ") + wide(S.SelectStatement);
    }
}
} // namespace

// Lines come in page order, and empty QStrings are the blank lines between sections. In export
// mode the target record describes the database read from, so no Data Target section is written.
QStringList ReadySummaryLines(const TReadySummary &In)
{
    QStringList L;
    const TReaderConnection &S = In.Source;
    const TDataTargetRec &T = In.Target;
    if (In.OpenConf)
        L << QStringLiteral("Configuration File:") << QStringLiteral("  ") + In.ConfigFile;
    L << QString() << QStringLiteral("Data Source:");
    // For an import the source type picks the block. Text, Excel, Access and DBF each name a file
    // (DBF names its directory), and any other type is shown as ODBC with DSN, user and tables or
    // SQL.
    if (!In.Export) {
        switch (S.SourceType) {
        case dsText:
            L << QStringLiteral("Source type is a text file") << QStringLiteral(" Source File:")
              << QStringLiteral("  ") + wide(S.SourceFile);
            if (S.FileUseMask)
                L << QStringLiteral(" Using Mask:") + wide(S.FileMask);
            break;
        case dsExcel:
            L << QStringLiteral("Source type is an Excel file") << QStringLiteral(" Source File:")
              << QStringLiteral("   ") + wide(S.SourceFile) << QStringLiteral("   ") + table(S.SourceTable);
            if (S.FileUseMask)
                L << QStringLiteral(" Using Mask:") + wide(S.FileMask);
            break;
        case dsAccess:
            L << QStringLiteral("Source type is an Access file") << QStringLiteral(" Source File:")
              << QStringLiteral("   ") + wide(S.SourceFile) << QStringLiteral("   ") + table(S.SourceTable);
            if (S.FileUseMask)
                L << QStringLiteral(" Using Mask: ") + wide(S.FileMask);
            break;
        case dsDbf:
            L << QStringLiteral("Source type is an DBF file") << QStringLiteral(" Source File:")
              << QStringLiteral("   ") + wide(S.SourceDirectory) << QStringLiteral("   ") + table(S.SourceTable);
            break;
        default:
            L << QStringLiteral("Source type is ODBC") << QStringLiteral(" ODBC:")
              << QStringLiteral("   DSN: ") + server(S.ServerName) << QStringLiteral("   User: ") + wide(S.UserName);
            addTablesOrSql(L, S);
            break;
        }
        L << QString() << QStringLiteral("Data Target: ");
        addDatabase(L, In.TargetType, T, "Target type is an Oracle Database",
                    "Target type is an MS Sql Server Database", "Target type is an ODBC Connection");
        L << QStringLiteral(" User:") + wide(T.UserName) << QStringLiteral(" Target Table:") + table(T.TargetTable)
          << QString() << QStringLiteral("Trasnformation Type:")
          << QStringLiteral("  ") + TransformationTypeText(T.TransformationType) << QString();
        // The rejected-file line appears only for imports, and only when rejected records are
        // written.
        if (In.Rejected)
            L << QStringLiteral("Rejected File:") << QStringLiteral("  ") + In.RejectedFile;
    } else {
        addDatabase(L, In.TargetType, T, "Source is an Oracle Database", "Source is an MS Sql Server Database",
                    "Source is an ODBC Connection");
        L << QStringLiteral(" User:") + wide(T.UserName);
        addTablesOrSql(L, S);
        if (In.ExportToDirectory)
            L << QStringLiteral("Export Directory:") << QStringLiteral("  ") + In.ExportDirectory;
        else
            L << QStringLiteral("Export File:") << QStringLiteral("  ") + In.ExportFile;
    }
    // The log line closes both the import and the export summary.
    if (In.Log)
        L << QStringLiteral("Log File:") << QStringLiteral("  ") + In.LogFile;
    return L;
}

// Export drops the source, target, operation, time-left and per-action counter lines and ends with
// the export file instead. For example, an import report gives 14 lines and an export report 6.
QStringList ProgressStatusLines(const TStatusInfo &V, bool Export, const QString &ExportFile)
{
    QStringList L;
    if (Export)
        L << QStringLiteral("Exporting Data");
    else
        L << QStringLiteral("Source:   ") + MaskPasswords(wide(V.Source))
          << QStringLiteral("Target:   ") + MaskPasswords(wide(V.Target)) << wide(V.Operation);
    L << QStringLiteral("Started:  ") + wide(V.Started) << QStringLiteral("Time:     ") + wide(V.TimeTaken);
    if (!Export)
        L << QStringLiteral("Time Left:") + wide(V.TimeLeft);
    L << QStringLiteral("Rec/Sec:  ") + wide(V.RecPerSec) << QStringLiteral("Records:  ") + wide(V.Records);
    if (Export)
        L << QStringLiteral("Export File: ") + ExportFile;
    else
        L << QStringLiteral("Inserted:  ") + wide(V.Inserted) << QStringLiteral("Deleted:  ") + wide(V.Deleted)
          << QStringLiteral("Updated:  ") + wide(V.Updated) << QStringLiteral("Rejected:  ") + wide(V.Rejected)
          << QStringLiteral("Filtered:  ") + wide(V.Filtered) << QStringLiteral("Errors:   ") + wide(V.Errors);
    return L;
}

QStringList ExportStatusLines(const TStatusInfo &Value, const QString &CurrentFile,
                              const QList<TExportedFile> &Done)
{
    // The current report's records count only while a file is being written; between files they
    // already belong to the last entry in Done. For example, a current 50 with done files of 100
    // and 200 shows 350.
    int64_t records = CurrentFile.isEmpty() ? 0 : Value.Records.toLongLong();
    for (const TExportedFile &f : Done)
        records += f.Records.toLongLong();
    TStatusInfo v = Value;
    v.Records = QByteArray::number(qlonglong(records));
    QStringList L = ProgressStatusLines(v, true, CurrentFile);
    // Relies on ProgressStatusLines ending with the 'Export File: ' line in export mode, which
    // would be empty here.
    if (CurrentFile.isEmpty())
        L.removeLast(); // no file being written
    if (!Done.isEmpty())
        L << QString();
    for (const TExportedFile &f : Done)
        L << QStringLiteral("Exported: ") + f.File + QStringLiteral(": ") + wide(f.Records) + QStringLiteral(" Records");
    return L;
}

// rsRunning and any state not listed fall to the default branch, which invites the user to stop.
QString ProgressSubtitle(bool Export, TRunState State)
{
    const QString process = Export ? QStringLiteral("export process") : QStringLiteral("import process");
    switch (State) {
    case rsStopped: return QStringLiteral("    The ") + process + QStringLiteral(" was stopped");
    case rsFinished: return QStringLiteral("    The ") + process + QStringLiteral(" is finished");
    case rsFailed: return QStringLiteral("    The ") + process + QStringLiteral(" failed");
    default: return QStringLiteral("    Click Stop to interrupt ") + process;
    }
}

QString StoppedBeforeStartText()
{
    return QStringLiteral("Stopped by the user before the run started: nothing was read or written.");
}

// An empty LastFile means no file was started. Otherwise Records is shown as given, with no check
// that it is a number.
QString ExportStoppedText(const QString &LastFile, const QByteArray &Records)
{
    if (LastFile.isEmpty())
        return QStringLiteral("Stopped by the user before the first export file was written.");
    return QStringLiteral("Stopped by the user: the export ended with ") + LastFile + QStringLiteral(", which holds ") +
           wide(Records) + QStringLiteral(" records.");
}

// Anything past the second tab stays in Description, tabs included. For example,
// 'Error\t10:00\tbad\tx' gives Type 'Error', Time '10:00' and Description 'bad\tx'. 'Error\t10:00'
// gives no Description.
TLogLine SplitLogLine(const QString &Line)
{
    TLogLine out;
    const qsizetype t1 = Line.indexOf(QLatin1Char('\t'));
    if (t1 < 0) {
        out.Description = Line;
        return out;
    }
    out.Type = Line.left(t1);
    const qsizetype t2 = Line.indexOf(QLatin1Char('\t'), t1 + 1);
    if (t2 < 0) {
        out.Time = Line.mid(t1 + 1);
        return out;
    }
    out.Time = Line.mid(t1 + 1, t2 - t1 - 1);
    out.Description = Line.mid(t2 + 1);
    return out;
}

// Only the letters after the first are compared, and case-sensitively. 'Warning' and 'warning'
// give 1 and 'Error' gives 2, but 'WARNING' gives 0, and so does an empty Type.
int LogTypeImage(const QString &Type)
{
    const QString rest = Type.mid(1);
    if (rest == QLatin1String("arning"))
        return 1;
    if (rest == QLatin1String("rror"))
        return 2;
    return 0;
}

// TrimCtl and SqlNameCaption run before the character pass, which then turns each '/', '\\',
// control character and DEL into '_'. For example, a caption 'a/b' in folder 'out' gives
// 'out/a_b.txt'.
QString ExportTableFileName(const QString &Directory, const QString &Table)
{
    // A name's quotes are SQL's, not the file's.
    QString name = SqlNameCaption(TrimCtl(Table));
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('_');
    QString dir = Directory;
    // Only '/' is checked, so a folder that ends in a backslash still gets '/' appended.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + name + QStringLiteral(".txt");
}
