/*
 * Turns the operation, the source type and the host's page switches into a route through the
 * wizard. It also checks a page's entries before Next and derives file names from the host
 * program. IsPageEnabled is the single rule: NextPage, PriorPage, FirstPage, LastPage and Route
 * each scan the page indexes and ask it, so setting ExportMode, SourceType or HostEnabled changes
 * all of them at once. Each check returns the message of its first failing condition, or an empty
 * string when all pass. HostArguments is shared state that HostProgramPath and HostConfigArgument
 * read afresh on each call.
 */
#include "WizardNavigator.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
// Pages whose subtitle changes at run time start with what their default state shows.
const TWizardPageText kPages[wpCount] = {
    {"WelcomeP", "Welcome to Vexmora Wizard", ""},
    {"OpenP", "Load Configuration", " "},
    {"OperationTypeP", "Operation Type", "  Select Operation Type"},
    {"DSTypeP", "Data Source Type", " Select Source Type"},
    {"UseMaskP", "Source File", " Choose a Source File"},
    {"TextExcelP", "Format", " Please privide the source file format"},
    {"CrossTableP", "Cross Table", "  Select appropriate options"},
    {"OdbcSourceP", "Source Connection", "  Set Source Connection Options"},
    {"ODBCSourceTypeP", "Source Type", "  Choose Source Type"},
    {"SourceIsTableOrSqlP", "Source Tables", "  Select Source Tables"},
    {"TargetConnectionP", "Target Connection", "  Enter connection Parameters"},
    {"TransformationsP", "Transformations", "  Choose Transformation Type"},
    {"MappingP", "Mapping", "  Map Source data to target"},
    {"DataPreviewP", "Data Preview", "  This is how data will look like once it is imported into the database"},
    {"SqlBeforeP", "SQL Before", "  Enter SQL which will be executed before"},
    {"SqlAfterP", "SQL After", "  Enter SQL which will be executed after"},
    {"TargetFileP", "Export Directory", "   Choose Directory to export data into"},
    {"LoggingP", "Logging", "  Choose logging options"},
    {"ReadyP", "Ready", "  Check information below and click next to start processing data"},
    {"ProgressP", "Processing", "    Click Stop to interrupt import process"},
    {"LogP", "Log", "  Examin the Log File"},
    {"RejectedP", "Rejected", "  These are the records rejected during import process"},
    {"SaveP", "Save Configuration", " "},
};
} // namespace

// Indexes kPages directly, so Page has to lie in 0..wpCount-1.
const TWizardPageText &WizardPageText(TWizardPage Page) { return kPages[Page]; }

bool TWizardNavigator::IsPageEnabled(TWizardPage Page) const
{
    // Indexes outside the table count as hidden, so the scans below may start one step past either
    // end without a special case.
    if (Page < 0 || Page >= wpCount || !HostEnabled[Page])
        return false;
    // An export always reads a database; the source buttons only matter for imports.
    const TDataSourceType type = ExportMode ? dsODBC : SourceType;
    const bool db = IsDatabaseSource(type);
    // Example: an Excel import (db false) shows UseMask, ODBCSourceType and SourceIsTableOrSql,
    // and hides CrossTable, TextExcel and OdbcSource. An export shows TextExcel, OdbcSource,
    // ODBCSourceType, SourceIsTableOrSql and TargetFile.
    switch (Page) {
    case wpDSType:
    case wpTargetConnection:
    case wpTransformations:
    case wpMapping:
    case wpDataPreview:
    case wpRejected:
        return !ExportMode;
    case wpUseMask:
        return !ExportMode && !db;
    case wpCrossTable:
        return !ExportMode && type == dsText;
    case wpTextExcel:
        return ExportMode || type == dsText;
    case wpOdbcSource:
        return db;
    case wpODBCSourceType:
    case wpSourceIsTableOrSql:
        return type != dsText;
    case wpTargetFile:
        return ExportMode;
    default:
        return true;
    }
}

int TWizardNavigator::NextPage(int From) const
{
    // From+1 is clamped to 0, so FirstPage's -1 starts the scan at wpWelcome. A From at or past
    // the last page finds nothing and returns -1.
    for (int p = std::max(From + 1, 0); p < wpCount; ++p)
        if (IsPageEnabled(TWizardPage(p)))
            return p;
    return -1;
}

int TWizardNavigator::PriorPage(int From) const
{
    // Clamped to the last index, so LastPage's wpCount starts at wpSave, and a From of 0 or less
    // returns -1.
    for (int p = std::min(From - 1, int(wpCount) - 1); p >= 0; --p)
        if (IsPageEnabled(TWizardPage(p)))
            return p;
    return -1;
}

QList<TWizardPage> TWizardNavigator::Route() const
{
    QList<TWizardPage> out;
    // Uses the same scan as NextPage, so Route equals the pages reached by pressing Next from
    // FirstPage.
    for (int p = 0; p < wpCount; ++p)
        if (IsPageEnabled(TWizardPage(p)))
            out << TWizardPage(p);
    return out;
}

// ---------------------------------------------------------------- checks

const char *const kSourceConnectFailed = "Failed to connect to the database please check your connection settings";
const char *const kTargetConnectFailed = "Failed to connect to target database";

QString OpenPageCheck(bool OpenConf, bool OpenRun, const QString &FileName)
{
    // Only the two open choices need a file; "Create new configuration" passes with any name,
    // including an empty one.
    if ((OpenConf || OpenRun) && FileName.isEmpty())
        return QStringLiteral("Please Select a configuration file you would like to open");
    return {};
}

QString SourceFilePageCheck(bool UseMask, const QString &Mask, bool FileTab, const QString &FileName)
{
    // The mask is tested first, so with both the mask and the file empty, only the mask message
    // comes back.
    if (UseMask && Mask.isEmpty())
        return QStringLiteral("Please enter a mask");
    if (FileTab && FileName.isEmpty())
        return QStringLiteral("Please select a source file");
    return {};
}

QString SourceTablesPageCheck(bool TablesTab, bool UseMask, const QString &Mask, int TableCount,
                              const QString &Statement)
{
    // When TablesTab is false the SQL tab is meant; the mask and the table count are then ignored,
    // and only an empty statement fails.
    if (TablesTab && UseMask && Mask.isEmpty())
        return QStringLiteral("Please enter a mask");
    if (TablesTab && !UseMask && TableCount == 0)
        return QStringLiteral("Please select a table");
    if (!TablesTab && Statement.isEmpty())
        return QStringLiteral("Please enter an Sql");
    return {};
}

QString TargetTablePageCheck(const QString &TargetTable)
{
    return TargetTable.isEmpty() ? QStringLiteral("Please Select a target Table") : QString();
}

QString LoggingPageCheck(bool LogFile, const QString &LogName, bool Rejected, const QString &RejectedName)
{
    // The log file is tested before the rejected file, so only one message shows at a time.
    if (LogFile && LogName.isEmpty())
        return QStringLiteral("Please select a log file");
    if (Rejected && RejectedName.isEmpty())
        return QStringLiteral("Please select a rejected records file");
    return {};
}

// ---------------------------------------------------------------- names

QString ChangeFileExt(const QString &Path, const QString &Ext)
{
    const QFileInfo fi(Path);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Path size minus name size is the folder prefix. The dot index (or the whole name when there
    // is no dot) is added to it. For "/x.y/file": 9-4+4 = 9, giving "/x.y/file" + Ext. For
    // "a.tar.gz": 8-8+5 = 5, giving "a.tar" + Ext. Ext must carry its own dot.
    const qsizetype cut = Path.size() - name.size() + (dot < 0 ? name.size() : dot);
    return Path.left(cut) + Ext;
}

// Replacing this function changes what both functions below see, without touching
// QCoreApplication.
std::function<QStringList()> HostArguments = [] { return QCoreApplication::arguments(); };

QString HostProgramPath()
{
    const QStringList args = HostArguments();
    const QString app = QCoreApplication::applicationFilePath();
    // The first argument is used only when Qt reports no program path.
    return app.isEmpty() && !args.isEmpty() ? args.first() : app;
}

QString HostConfigArgument()
{
    const QStringList args = HostArguments();
    // Needs a second argument that names an existing regular file; a folder, a missing path or an
    // empty argument gives an empty result.
    if (args.size() < 2 || args[1].isEmpty() || !QFileInfo(args[1]).isFile())
        return {};
    return args[1];
}
