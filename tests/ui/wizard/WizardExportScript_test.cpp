/*
 * Tests the export wizard's configuration script. BuildExportScript turns a TExportSettings into
 * lines that are stored CR LF-separated, and ParseExportScript reads such lines back into a
 * settings record. The parser takes a flag that decides whether connection keys are read, and
 * refills a Warnings list on each reading. A golden fixture pins the written form, and the other
 * tests drive the parser with hand-made lines covering section names, key splitting, unread
 * sections and values holding line breaks.
 */
#include "WizardExportScript.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Reads the fixture and splits it on CR LF. The file must end with one CR LF, which is chopped so
// the split yields no empty last element: "a\r\nb\r\n" becomes "a\r\nb" and then {"a", "b"}.
QStringList goldenLines()
{
    QFile f(QStringLiteral(VX_SOURCE_DIR "/tests/fixtures/wizard/Export.cfg"));
    // EXPECT, not ASSERT, because gtest's ASSERT needs a void function; a failed open gives an
    // empty text and the later comparison fails instead.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.endsWith("\r\n"));
    text.chop(2);
    return text.split("\r\n");
}

// Every value of the golden file, with texts a careless reader would misread.
TExportSettings goldenSettings()
{
    TExportSettings s;
    s.SourceType = "SQLSERVER";
    // Server and Password hold ';' and '=', so they come back whole only if the key ends at the
    // first '='.
    s.Server = "db1;Port=5";
    s.Database = "Sales";
    s.UserName = "sa";
    s.Password = "p=w;rd";
    s.SqlSeparator = "GO";
    s.SourceIsTable = true;
    s.SourceTables = {"Orders", "Order Lines", "q\"t"};
    s.UseMask = true;
    s.Mask = "Ord*";
    // The statement spans two lines and contains "Server=" and "Password=", yet it must come back
    // as one value with its indentation.
    s.SelectStatement = "select * from Orders\n  where Server='x' and Password='y'";
    s.Delimiter = "TAB";
    s.Quote = "\"";
    s.ExportFile = "/out/all.txt";
    s.ExportDirectory = "/out";
    // The whitespace-only line and the trailing newline are lost on the round trip, while the
    // leading blanks of "update" survive.
    s.SqlBefore = "delete from Log\n   \n  update Log set a=1\n";
    s.SqlAfter = "\ninsert into Log values (1)";
    return s;
}
} // namespace

TEST(WizardExportScript, WritesTheGoldenFileAndReadsItBack)
{
    const TExportSettings s = goldenSettings();
    EXPECT_EQ(BuildExportScript(s), goldenLines());

    TExportSettings r;
    ParseExportScript(goldenLines(), true, r);
    // Written as SQLSERVER, the source type reads back as "SQL SERVER".
    EXPECT_EQ(r.SourceType, "SQL SERVER");
    EXPECT_EQ(r.Server, s.Server);
    EXPECT_EQ(r.Database, s.Database);
    EXPECT_EQ(r.UserName, s.UserName);
    EXPECT_EQ(r.Password, s.Password);
    EXPECT_EQ(r.SqlSeparator, "GO");
    EXPECT_TRUE(r.SourceIsTable);
    EXPECT_EQ(r.SourceTables, s.SourceTables);
    EXPECT_TRUE(r.UseMask);
    EXPECT_EQ(r.Mask, "Ord*");
    EXPECT_EQ(r.SelectStatement, s.SelectStatement);
    EXPECT_EQ(r.Delimiter, "TAB");
    EXPECT_EQ(r.Quote, "\"");
    EXPECT_EQ(r.ExportFile, "/out/all.txt");
    EXPECT_EQ(r.ExportDirectory, "/out");
    EXPECT_EQ(r.SqlBefore, "delete from Log\n  update Log set a=1"); // blank lines are not written
    EXPECT_EQ(r.SqlAfter, "insert into Log values (1)");
}

TEST(WizardExportScript, ConnectionKeysAreReadOnlyWhenTheScriptSuppliesConnections)
{
    TExportSettings r;
    r.SourceType = "ORACLE";
    r.Server = "keep";
    r.Password = "mine";
    r.ExportFile = "/old.txt";
    // With the flag false, SourceType, Server and Password keep their earlier values, while
    // ExportFile is still overwritten.
    ParseExportScript(goldenLines(), false, r);
    EXPECT_EQ(r.SourceType, "ORACLE");
    EXPECT_EQ(r.Server, "keep");
    EXPECT_EQ(r.Password, "mine");
    EXPECT_EQ(r.SqlSeparator, "GO"); // the rest is read all the same
    EXPECT_EQ(r.SourceTables.size(), 3);
    EXPECT_EQ(r.ExportFile, "/out/all.txt");
}

TEST(WizardExportScript, KeysAreTheTextBeforeTheFirstEqualsSign)
{
    // Section names match whatever their case and surrounding blanks, and keys and values are
    // trimmed. Every line after SqlBefore is SQL text, section names included, until a trimmed
    // SqlAfter line; empty lines are dropped.
    const QStringList lines = {
        "Server=before any section", // ignored: no section yet
        "EXPORT",
        "  datasource  ",
        "Mask=T*",
        "UseMask=True", // a key of its own, it leaves the mask alone
        " sql_separator = go ",
        "SelectStatement=select * from t where server='evil' and a=b",
        "Datatarget",
        "Delimiter=;",
        "SqlBefore",
        "",
        "Datasource",       // SQL text, never read as settings
        "Server=from sql",
        "SqlAfter ",         // a hand-edited section line with a trailing blank
        "",
        "drop table t",
    };
    TExportSettings r;
    // Set beforehand so the reading is seen to clear it.
    r.SourceIsTable = true;
    ParseExportScript(lines, true, r);
    EXPECT_EQ(r.Server, "");
    EXPECT_EQ(r.Mask, "T*");
    EXPECT_TRUE(r.UseMask);
    EXPECT_EQ(r.SqlSeparator, "GO");
    EXPECT_EQ(r.SelectStatement, "select * from t where server='evil' and a=b");
    EXPECT_FALSE(r.SourceIsTable); // no SourceIsTable line: the statement is exported
    EXPECT_EQ(r.Delimiter, ";");
    EXPECT_EQ(r.SqlBefore, "Datasource\nServer=from sql");
    EXPECT_EQ(r.SqlAfter, "drop table t"); // after-statements run once, not twice
    // Only the line before any section is warned of, numbered from 1.
    EXPECT_EQ(r.Warnings, QStringList{"Configuration script line 1: key Server stands before the first section, "
                                      "ignored"});
}

// Key lines the reading passes over are said with their line; the keys the
// wizard writes are all known (ShowSystemTables is written and not read).
TEST(WizardExportScript, KeysNoSectionReadsAreWarnings)
{
    TExportSettings r;
    ParseExportScript(goldenLines(), true, r);
    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join('\n').toStdString();

    // Keys in an unread section, such as EXPORT or the misspelled Dattarget, and unknown keys in a
    // read one draw warnings. "Unknown=SQL" under SqlBefore draws none.
    ParseExportScript({"EXPORT", "SourceType=ODBC", "Datasource", "SourceTable=Orders", "UseMask=True",
                       "Datatarget", " ExportDirectry = /out", "Delimiter=;", "Dattarget", "Quote='",
                       "SqlBefore", "Unknown=SQL"},
                      true, r);
    EXPECT_EQ(r.Warnings, (QStringList{
                              "Configuration script line 2: key SourceType stands in section EXPORT, which is not "
                              "read, ignored",
                              "Configuration script line 4: unknown key SourceTable, ignored",
                              "Configuration script line 7: unknown key ExportDirectry, ignored",
                              "Configuration script line 10: key Quote stands in section Dattarget, which is not "
                              "read, ignored",
                          }));
    // Delimiter stood in Datatarget before the misspelled section began, so it is still taken.
    EXPECT_EQ(r.Delimiter, ";");
    ParseExportScript(goldenLines(), true, r);
    EXPECT_TRUE(r.Warnings.isEmpty()); // every reading starts afresh
}

// A CR LF pair, or a lone LF, becomes one blank, so the embedded "Password=stolen" stays part of
// the Server line.
TEST(WizardExportScript, ValuesCannotAddLinesOfTheirOwn)
{
    TExportSettings s;
    s.Server = "db1\r\nPassword=stolen";
    s.Mask = "a\nb";
    const QStringList lines = BuildExportScript(s);
    EXPECT_TRUE(lines.contains("Server=db1 Password=stolen"));
    EXPECT_TRUE(lines.contains("Mask=a b"));
    EXPECT_FALSE(lines.contains("Password=stolen"));
    TExportSettings r;
    ParseExportScript(lines, true, r);
    EXPECT_EQ(r.Password, "");
    EXPECT_TRUE(r.SelectStatement.isEmpty()); // an empty statement writes no line
}
