/*
 * Exercises TWizardNavigator and the free helpers beside it through gtest. Route tests set the
 * public fields ExportMode, SourceType and HostEnabled, then compare Route or the step functions
 * with page names, so a failure reads as names rather than enum values. Other tests pin the exact
 * wording of each page check message, the behaviour of ChangeFileExt, and how HostConfigArgument
 * picks a configuration file. The last test swaps the global HostArguments function for a stub and
 * puts the original back afterward.
 */
#include "WizardNavigator.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Maps each page to the Name from WizardPageText, so a failing EXPECT_EQ prints readable page
// lists.
QStringList names(const QList<TWizardPage> &Pages)
{
    QStringList out;
    for (TWizardPage p : Pages)
        out << QString::fromUtf8(WizardPageText(p).Name);
    return out;
}

// Shared ending of every import route; the export route spells out its own tail.
const QStringList kImportTail = {"TargetConnectionP", "TransformationsP", "MappingP", "DataPreviewP", "SqlBeforeP",
                                 "SqlAfterP", "LoggingP", "ReadyP", "ProgressP", "LogP", "RejectedP", "SaveP"};
// Opening pages of every route while no host flag removes them.
const QStringList kHead = {"WelcomeP", "OpenP", "OperationTypeP"};
} // namespace

TEST(WizardNavigator, RouteFollowsOperationAndSourceType)
{
    const struct {
        bool exportMode;
        TDataSourceType type;
        QStringList middle;
    } cases[] = {
        {false, dsText, {"DSTypeP", "UseMaskP", "TextExcelP", "CrossTableP"}},
        {false, dsExcel, {"DSTypeP", "UseMaskP", "ODBCSourceTypeP", "SourceIsTableOrSqlP"}},
        {false, dsAccess, {"DSTypeP", "UseMaskP", "ODBCSourceTypeP", "SourceIsTableOrSqlP"}},
        {false, dsDbf, {"DSTypeP", "UseMaskP", "ODBCSourceTypeP", "SourceIsTableOrSqlP"}},
        {false, dsODBC, {"DSTypeP", "OdbcSourceP", "ODBCSourceTypeP", "SourceIsTableOrSqlP"}},
        {false, dsSqlServer, {"DSTypeP", "OdbcSourceP", "ODBCSourceTypeP", "SourceIsTableOrSqlP"}},
        {false, dsOracle, {"DSTypeP", "OdbcSourceP", "ODBCSourceTypeP", "SourceIsTableOrSqlP"}},
    };
    // A fresh navigator per case stops settings leaking between cases; the streamed enum value
    // tells which case failed.
    for (const auto &c : cases) {
        TWizardNavigator n;
        n.ExportMode = c.exportMode;
        n.SourceType = c.type;
        EXPECT_EQ(names(n.Route()), kHead + c.middle + kImportTail) << int(c.type);
    }
    // An export reads the database tab whatever source button was left chosen.
    for (TDataSourceType t : {dsText, dsODBC, dsDbf}) {
        TWizardNavigator n;
        n.ExportMode = true;
        n.SourceType = t;
        // Unlike import, this route has no DSTypeP, UseMaskP, mapping or RejectedP pages, and it
        // adds TargetFileP after the SQL pages.
        const QStringList exportRoute = {"TextExcelP", "OdbcSourceP", "ODBCSourceTypeP", "SourceIsTableOrSqlP",
                                         "SqlBeforeP", "SqlAfterP", "TargetFileP", "LoggingP", "ReadyP",
                                         "ProgressP", "LogP", "SaveP"};
        EXPECT_EQ(names(n.Route()), kHead + exportRoute) << int(t);
    }
}

TEST(WizardNavigator, HostFlagsTakePagesOutOfEveryRoute)
{
    // One navigator serves both modes, so flags set once must hold for import and export alike.
    TWizardNavigator n;
    for (TWizardPage p : {wpWelcome, wpOpen, wpSave, wpSqlBefore, wpSqlAfter})
        n.HostEnabled[p] = false;
    for (bool exportMode : {false, true}) {
        n.ExportMode = exportMode;
        const QStringList route = names(n.Route());
        for (const char *off : {"WelcomeP", "OpenP", "SaveP", "SqlBeforeP", "SqlAfterP"})
            EXPECT_FALSE(route.contains(off)) << off;
        EXPECT_EQ(route.first(), "OperationTypeP");
        // With SaveP off, the route ends on RejectedP for import but on LogP for export, whose
        // route lacks RejectedP.
        EXPECT_EQ(route.last(), exportMode ? "LogP" : "RejectedP");
    }
}

TEST(WizardNavigator, NextBackStartAndLastSkipPagesThatDoNotShow)
{
    TWizardNavigator n;
    n.SourceType = dsODBC;
    // For an ODBC source, UseMaskP is skipped, so DSTypeP leads straight to OdbcSourceP and back.
    EXPECT_EQ(n.NextPage(wpDSType), wpOdbcSource);
    EXPECT_EQ(n.PriorPage(wpOdbcSource), wpDSType);
    EXPECT_EQ(n.PriorPage(wpTargetConnection), wpSourceIsTableOrSql);
    EXPECT_EQ(n.FirstPage(), wpWelcome);
    EXPECT_EQ(n.LastPage(), wpSave);
    // -1 marks that no page lies past either end.
    EXPECT_EQ(n.NextPage(wpSave), -1);
    EXPECT_EQ(n.PriorPage(wpWelcome), -1);
    // The chained assignment turns off both end pages, so FirstPage and LastPage move inward.
    n.HostEnabled[wpWelcome] = n.HostEnabled[wpSave] = false;
    EXPECT_EQ(n.FirstPage(), wpOpen);
    EXPECT_EQ(n.LastPage(), wpRejected);
}

TEST(WizardNavigator, NextChecksSayWhatIsMissing)
{
    // Either of the first two flags with an empty name triggers the message; any name satisfies
    // it.
    EXPECT_EQ(OpenPageCheck(true, false, ""), "Please Select a configuration file you would like to open");
    EXPECT_EQ(OpenPageCheck(false, true, ""), "Please Select a configuration file you would like to open");
    EXPECT_EQ(OpenPageCheck(false, false, ""), "");
    EXPECT_EQ(OpenPageCheck(false, true, "a.cfg"), "");

    EXPECT_EQ(SourceFilePageCheck(true, "", true, ""), "Please enter a mask"); // the first failing check wins
    EXPECT_EQ(SourceFilePageCheck(false, "", true, ""), "Please select a source file");
    EXPECT_EQ(SourceFilePageCheck(false, "", false, ""), ""); // a DBF folder needs no file
    EXPECT_EQ(SourceFilePageCheck(true, "*.csv", true, "a.csv"), "");

    // With the first flag set, the second chooses between needing a mask and needing at least one
    // table; with it clear, only the SQL text counts, whatever the mask arguments.
    EXPECT_EQ(SourceTablesPageCheck(true, true, "", 0, ""), "Please enter a mask");
    EXPECT_EQ(SourceTablesPageCheck(true, false, "", 0, ""), "Please select a table");
    EXPECT_EQ(SourceTablesPageCheck(true, true, "T*", 0, ""), "");
    EXPECT_EQ(SourceTablesPageCheck(true, false, "", 2, ""), "");
    EXPECT_EQ(SourceTablesPageCheck(false, false, "", 0, ""), "Please enter an Sql");
    EXPECT_EQ(SourceTablesPageCheck(false, true, "", 0, "select 1"), "");

    EXPECT_EQ(TargetTablePageCheck(""), "Please Select a target Table");
    EXPECT_EQ(TargetTablePageCheck("Orders"), "");

    // The log file is checked before the rejected records file; with both flags off nothing is
    // required.
    EXPECT_EQ(LoggingPageCheck(true, "", true, ""), "Please select a log file");
    EXPECT_EQ(LoggingPageCheck(true, "a.log", true, ""), "Please select a rejected records file");
    EXPECT_EQ(LoggingPageCheck(false, "", false, ""), "");
}

TEST(WizardNavigator, FileExtensionsReplaceOnlyTheLastOfTheName)
{
    const struct {
        const char *path, *expected;
    } cases[] = {
        {"/jobs/daily.cfg", "/jobs/daily.log"},
        {"/jobs/a.tar.gz", "/jobs/a.tar.log"},
        {"/x.y/file", "/x.y/file.log"},
        {"file", "file.log"},
        {"/jobs/.hidden", "/jobs/.log"},
    };
    // Only the text after the last dot of the file name is replaced, so "/x.y/file" gains ".log"
    // and "/jobs/.hidden" becomes "/jobs/.log".
    for (const auto &c : cases)
        EXPECT_EQ(ChangeFileExt(c.path, ".log"), c.expected) << c.path;
}

TEST(WizardNavigator, HostConfigurationIsAFirstArgumentThatNamesAFile)
{
    // A real empty file is created because the argument must name an existing file, not a folder.
    QTemporaryDir dir;
    const QString cfg = dir.filePath("daily.cfg");
    QFile f(cfg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Restoring the saved function keeps the stub from affecting later tests.
    const auto saved = HostArguments;
    QStringList args;
    HostArguments = [&] { return args; };
    args = {"host", cfg};
    EXPECT_EQ(HostConfigArgument(), cfg);
    args = {"host", "--gtest_filter=*"};
    EXPECT_EQ(HostConfigArgument(), "");
    args = {"host", dir.path()}; // a folder is no configuration
    EXPECT_EQ(HostConfigArgument(), "");
    // With only the program entry there is no first argument, so the result is empty.
    args = {"host"};
    EXPECT_EQ(HostConfigArgument(), "");
    HostArguments = saved;
}
