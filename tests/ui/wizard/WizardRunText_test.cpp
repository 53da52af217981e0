/*
 * Tests the text helpers behind the wizard's Ready and progress pages and its connection rules,
 * using fixed inputs and exact expected lines. ReadySummaryLines renders a TReadySummary as the
 * Ready page's lines. ProgressStatusLines and ExportStatusLines build the progress text,
 * SplitLogLine and LogTypeImage parse log lines, and ExportTableFileName maps a table name to a
 * file inside the export folder. The WizardConnRules tests cover converting target-type text to
 * and from the enum, the settings each type shows, and provider connection strings for the query
 * builder. Whole lines are compared, so any change of wording in the helpers, including
 * "Trasnformation", must be made here as well.
 */
#include "WizardConnRules.h"
#include "WizardRunText.h"

#include <gtest/gtest.h>

TEST(WizardRunText, ReadySummaryOfATextImport)
{
    TReadySummary s;
    s.OpenConf = true;
    s.ConfigFile = "/jobs/orders.trm";
    s.Source.SourceType = dsText;
    s.Source.SourceFile = "/data/orders.csv";
    s.Source.FileUseMask = true;
    s.Source.FileMask = "*.csv";
    s.Target.Server = "DRIVER={SQLite3};Database=/db/x.db;PWD=secret";
    s.Target.UserName = "joe";
    s.Target.TargetTable = "Orders";
    s.Target.TransformationType = ttADDUPDATE;
    s.TargetType = dtODBC;
    s.Rejected = true;
    s.RejectedFile = "/jobs/orders.tab";
    s.Log = true;
    s.LogFile = "/jobs/orders.log";
    const QStringList expected = {
        "Configuration File:", "  /jobs/orders.trm", "", "Data Source:", "Source type is a text file", " Source File:",
        "  /data/orders.csv", " Using Mask:*.csv", "", "Data Target: ", "Target type is an ODBC Connection",
        " DSN:DRIVER={SQLite3};Database=/db/x.db;PWD=******", " User:joe", " Target Table:Orders", "",
        "Trasnformation Type:", "  ADD New and UPDATE Old Records", "", "Rejected File:", "  /jobs/orders.tab",
        "Log File:", "  /jobs/orders.log"};
    const QStringList got = ReadySummaryLines(s);
    // The size is checked first so the index loop below cannot read past the end of got; on a
    // mismatch the joined output shows what came back.
    ASSERT_EQ(got.size(), expected.size()) << got.join('|').toStdString();
    // The PWD line is left out of the exact comparison, so the masked form is not fixed here; only
    // the check below, that the password never appears, applies to it.
    for (int i = 0; i < expected.size(); ++i)
        if (!expected[i].contains("PWD"))
            EXPECT_EQ(got[i], expected[i]) << i;
    // The password value must not appear in any line, whatever the masked line looks like.
    EXPECT_FALSE(got.join('\n').contains("secret"));
}

TEST(WizardRunText, ReadySummaryOfDatabaseSourcesAndExports)
{
    TReadySummary s;
    s.Source.SourceType = dsOracle;
    s.Source.ServerName = "ORCL";
    s.Source.UserName = "scott";
    s.Source.SourceIsTable = true;
    s.Source.SourceTables = "EMP;DEPT";
    s.Source.OdbcUseMask = true;
    s.Source.OdbcMask = "E*";
    s.Target.Server = "srv";
    s.Target.Database = "Sales";
    s.TargetType = dtSqlServer;
    // Only the first import.size() lines are compared, so the lines after the target section are
    // not checked in this case.
    QStringList got = ReadySummaryLines(s);
    const QStringList import = {"", "Data Source:", "Source type is ODBC", " ODBC:", "   DSN: ORCL", "   User: scott",
                                " Source table(s): ", "  EMP;DEPT", " Using Mask: E*", "", "Data Target: ",
                                "Target type is an MS Sql Server Database", " Server Name: srv", " Database Name: Sales"};
    EXPECT_EQ(got.mid(0, import.size()), import);

    // In export mode the source is described from TargetType and the Target fields, here Oracle
    // with Target.Server "srv" and an empty user. The statement is shown because SourceIsTable is
    // false, there is no target section, and the single export file is named because
    // ExportToDirectory is false.
    s.Export = true;
    s.Source.SourceIsTable = false;
    s.Source.SelectStatement = "select 1";
    s.TargetType = dtOracle;
    s.ExportToDirectory = false;
    s.ExportFile = "/out/x.txt";
    got = ReadySummaryLines(s);
    EXPECT_EQ(got, (QStringList{"", "Data Source:", "Source is an Oracle Database", " TSN Name: srv", " User:",
                                " Source SQL:", "   select 1", "Export File:", "  /out/x.txt"}));
}

TEST(WizardRunText, ProgressLinesCarryTheirOwnBlanks)
{
    TStatusInfo v;
    v.Source = "orders.csv";
    v.Target = "Orders";
    v.Operation = "Importing";
    v.Started = "10:00:00";
    v.TimeTaken = "00:00:01";
    v.TimeLeft = "00:00:02";
    v.RecPerSec = "50";
    v.Records = "50";
    v.Inserted = "48";
    v.Deleted = "0";
    v.Updated = "1";
    v.Rejected = "1";
    v.Filtered = "0";
    v.Errors = "0";
    // Without export, each label is padded to line up and every counter is listed; the file
    // argument is not shown.
    EXPECT_EQ(ProgressStatusLines(v, false, ""),
              (QStringList{"Source:   orders.csv", "Target:   Orders", "Importing", "Started:  10:00:00",
                           "Time:     00:00:01", "Time Left:00:00:02", "Rec/Sec:  50", "Records:  50", "Inserted:  48",
                           "Deleted:  0", "Updated:  1", "Rejected:  1", "Filtered:  0", "Errors:   0"}));
    // Export mode drops source, target, time left and every counter after Records, and ends with
    // the file being written.
    EXPECT_EQ(ProgressStatusLines(v, true, "/out/t.txt"),
              (QStringList{"Exporting Data", "Started:  10:00:00", "Time:     00:00:01", "Rec/Sec:  50",
                           "Records:  50", "Export File: /out/t.txt"}));
}

// An export of several files counts the records of all of them, the file
// being written with those done.
TEST(WizardRunText, AnExportCountsTheRecordsOfEveryFile)
{
    TStatusInfo v;
    v.Started = "10:00:00";
    v.TimeTaken = "00:00:01";
    v.RecPerSec = "50";
    v.Records = "50";
    const QList<TExportedFile> done{{"/out/a.txt", "5000"}, {"/out/b.txt", "0"}};
    const QStringList head{"Exporting Data", "Started:  10:00:00", "Time:     00:00:01", "Rec/Sec:  50"};
    // Records adds the running count to every finished file: 50 + 5000 + 0 = 5050. With no current
    // file, as in the next call, the running count is left out, giving 5000, and the Export File
    // line is dropped.
    EXPECT_EQ(ExportStatusLines(v, "/out/c.txt", done),
              (head + QStringList{"Records:  5050", "Export File: /out/c.txt", "", "Exported: /out/a.txt: 5000 Records",
                                  "Exported: /out/b.txt: 0 Records"}));
    // Between files: none is being written.
    EXPECT_EQ(ExportStatusLines(v, QString(), done),
              (head + QStringList{"Records:  5000", "", "Exported: /out/a.txt: 5000 Records",
                                  "Exported: /out/b.txt: 0 Records"}));
    // With no finished files the result equals the plain export progress lines.
    EXPECT_EQ(ExportStatusLines(v, "/out/a.txt", {}), ProgressStatusLines(v, true, "/out/a.txt"));
}

TEST(WizardRunText, LogLinesSplitAtTheirFirstTwoTabs)
{
    // Only the first two tabs split a line, so later tabs stay in the description. A line with no
    // tab becomes all description, with an empty type and time. "error" in lower case still maps
    // to image 2, and Debug gets 0, the same as Information.
    const struct {
        const char *line, *type, *time, *text;
        int image;
    } cases[] = {
        {"Information\t01/02/2024 10:00:00\tStarted", "Information", "01/02/2024 10:00:00", "Started", 0},
        {"Warning\tt\tMask: a\tb", "Warning", "t", "Mask: a\tb", 1},
        {"error\tt\tfailed", "error", "t", "failed", 2},
        {"  continued message", "", "", "  continued message", 0},
        {"Debug\tt\tx", "Debug", "t", "x", 0},
    };
    for (const auto &c : cases) {
        const TLogLine l = SplitLogLine(c.line);
        EXPECT_EQ(l.Type, c.type);
        EXPECT_EQ(l.Time, c.time);
        EXPECT_EQ(l.Description, c.text);
        EXPECT_EQ(LogTypeImage(l.Type), c.image) << c.line;
    }
}

TEST(WizardRunText, ExportedTablesStayInTheirFolder)
{
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(ExportTableFileName("/out", "Orders"), "/out/Orders.txt");
    EXPECT_EQ(ExportTableFileName("/out/", "Orders"), "/out/Orders.txt");
    // Slashes in the name become underscores, so the file stays directly in the folder while its
    // dots are kept.
    EXPECT_EQ(ExportTableFileName("/out", "../../etc/passwd"), "/out/.._.._etc_passwd.txt");
    // ".." is kept as the base name, giving a file named "...txt" inside the folder, not a parent
    // path.
    EXPECT_EQ(ExportTableFileName("/out", ".."), "/out/...txt");
    // Backslashes and tabs are replaced with underscores as well.
    EXPECT_EQ(ExportTableFileName("/out", "dbo\\Orders\t1"), "/out/dbo_Orders_1.txt");
    // A name's quotes are SQL's, not the file's.
    EXPECT_EQ(ExportTableFileName("/out", "[db].[t]"), "/out/db.t.txt");
    EXPECT_EQ(ExportTableFileName("/out", "\"Order Lines\""), "/out/Order Lines.txt");
    EXPECT_EQ(ExportTableFileName("/out", "db.public.\"Order Lines\""), "/out/db.public.Order Lines.txt");
    // The quotes are removed first, and a slash that was inside them is still replaced.
    EXPECT_EQ(ExportTableFileName("/out", "\"a/b\""), "/out/a_b.txt");
}

TEST(WizardConnRules, DatabaseTypesAndWhatTheyShow)
{
    EXPECT_EQ(TargetDbTypeFromText("ORACLE"), dtOracle);
    EXPECT_EQ(TargetDbTypeFromText("SQL SERVER"), dtSqlServer);
    // Matching is case-sensitive, and any text that is not recognised falls back to dtODBC.
    EXPECT_EQ(TargetDbTypeFromText("Oracle"), dtODBC); // compared with case
    EXPECT_EQ(TargetDbTypeFromText("SQLSERVER"), dtODBC);
    EXPECT_EQ(TargetDbTypeText(dtOracle), "ORACLE");
    EXPECT_EQ(TargetDbTypeText(dtSqlServer), "SQL SERVER");
    // Every type other than Oracle and SQL Server is written as "ODBC".
    EXPECT_EQ(TargetDbTypeText(dtText), "ODBC");

    // An empty separator becomes "/" for Oracle and "GO" for SQL Server, and a separator that was
    // given is kept. ODBC keeps it empty, and an unknown kind reports Known false with an empty
    // label.
    const struct {
        const char *kind, *separator;
        bool known;
        const char *label;
        int tab;
        bool database;
        const char *separatorAfter;
    } cases[] = {
        {"ORACLE", "", true, "Tns Name:", 0, false, "/"},
        {"ORACLE", "GO", true, "Tns Name:", 0, false, "GO"},
        {"SQL SERVER", "", true, "Server Name:", 1, true, "GO"},
        {"SQL SERVER", "/", true, "Server Name:", 1, true, "/"},
        {"ODBC", "", true, "Data Source:", 2, false, ""},
        {"SQLSERVER", "", false, "", 0, false, ""},
    };
    for (const auto &c : cases) {
        const TTargetTypeView v = TargetTypeView(c.kind, c.separator);
        EXPECT_EQ(v.Known, c.known) << c.kind;
        EXPECT_EQ(v.ServerLabel, c.label) << c.kind;
        EXPECT_EQ(v.AdvancedTab, c.tab) << c.kind;
        EXPECT_EQ(v.ShowDatabase, c.database) << c.kind;
        EXPECT_EQ(v.Separator, c.separatorAfter) << c.kind;
    }
    EXPECT_EQ(SourceServerLabel(dsSqlServer), "Server Name:");
    EXPECT_EQ(SourceServerLabel(dsODBC), "Data Source:");
    EXPECT_EQ(SourceServerLabel(dsOracle), "TNS:");
    // The check kind and the list kind differ only by the blank in "SQL SERVER".
    EXPECT_EQ(SourceCheckKind(dsSqlServer), "SQLSERVER");
    EXPECT_EQ(SourceListKind(dsSqlServer), "SQL SERVER");
}

TEST(WizardConnRules, QueryBuilderConnectionsQuoteTheirValues)
{
    // An ODBC connection with no user puts the whole string, in quotes, into Extended Properties.
    EXPECT_EQ(ExportQueryBuilderConnection("ODBC", "driver={SQLite3};Database=/a.db", "", "", ""),
              "Provider=MSDASQL.1;Extended Properties=\"driver={SQLite3};Database=/a.db\"");
    // With a user, the value is treated as a DSN, and a password containing ';' is quoted so it
    // does not end the pair.
    EXPECT_EQ(ExportQueryBuilderConnection("ODBC", "Sales", "joe", "p;w", ""),
              "Provider=MSDASQL.1;Password=\"p;w\";User ID=joe;Data Source=Sales;Persist Security Info=False");
    // A password with no special characters, like "tiger" here, is written without quotes.
    EXPECT_TRUE(ExportQueryBuilderConnection("ORACLE", "ORCL", "scott", "tiger", "")
                    .startsWith("Provider=OraOLEDB.Oracle.1;Password=tiger;User ID=scott;Data Source=ORCL"));
    EXPECT_TRUE(ExportQueryBuilderConnection("SQL SERVER", "srv", "sa", "pw", "Sales").startsWith("Provider=SQLOLEDB.1"));
    // A kind that is not recognised still puts the database name into Initial Catalog.
    EXPECT_TRUE(ExportQueryBuilderConnection("anything", "srv", "sa", "pw", "Sales").contains("Initial Catalog=Sales"));
}
