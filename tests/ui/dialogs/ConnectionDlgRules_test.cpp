// The decisions behind the source and target dialogs, without a window: the
// per-kind layout, what OK refuses and in which order, the source table and
// the table filters, the target kinds and loading options.

#include "ReaderPropRules.h"
#include "TableBrowserUn.h"
#include "TargetOptRules.h"

#include <gtest/gtest.h>

// Each row gives one source kind's caption, server label and the nine flags in field order; the
// connection tab is not a column but follows from the caption, so dsText and dsEntered, with empty
// captions, have none.
TEST(ReaderLayout, EachKind)
{
    // T text, X Excel, A Access, D DBF, O ODBC, S SQL Server, R Oracle.
    struct Case {
        TDataSourceType Type;
        const char *Caption, *ServerLabel;
        // The flags map, in order, to TextTab, OdbcAdmin, Login, FileEdit, FolderEdit, Database,
        // ExcelVersion, AccessVersion and Server of the layout.
        bool Text, Admin, Login, File, Folder, Database, Excel, Access, Server;
    };
    const Case cases[] = {
        {dsText, "", "", true, false, false, false, false, false, false, false, false},
        {dsExcel, "Excel", "", false, false, false, true, false, false, true, false, false},
        {dsAccess, "Access", "", false, false, true, true, false, false, false, true, false},
        {dsDbf, "DBF", "", false, false, false, false, true, false, false, false, false},
        {dsODBC, "ODBC", "Data Source:", false, true, true, false, false, false, false, false, true},
        {dsSqlServer, "MS SQL Server", "Server Name:", false, false, true, false, false, true, false, false, true},
        {dsOracle, "Oracle", "Tns:", false, false, true, false, false, false, false, false, true},
        {dsEntered, "", "", false, false, false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        // The kind's number goes into any failure message, so a broken row can be told apart from
        // the others.
        SCOPED_TRACE(int(c.Type));
        const TReaderLayout l = ReaderLayout(c.Type);
        EXPECT_EQ(l.ConnectionCaption, c.Caption);
        // For example "Excel" is non-empty, so the tab shows, while dsText's "" hides it.
        EXPECT_EQ(l.ConnectionTab, *c.Caption != 0);
        EXPECT_EQ(l.ServerLabel, c.ServerLabel);
        EXPECT_EQ(l.TextTab, c.Text);
        EXPECT_EQ(l.OdbcAdmin, c.Admin);
        EXPECT_EQ(l.Login, c.Login);
        EXPECT_EQ(l.FileEdit, c.File);
        EXPECT_EQ(l.FolderEdit, c.Folder);
        EXPECT_EQ(l.Database, c.Database);
        EXPECT_EQ(l.ExcelVersion, c.Excel);
        EXPECT_EQ(l.AccessVersion, c.Access);
        EXPECT_EQ(l.Server, c.Server);
    }
    // dsDbf gets an empty filter, matching its FolderEdit flag rather than FileEdit in the table
    // above.
    EXPECT_EQ(ReaderLayout(dsText).FileFilter, "All files (*.*)|*.*");
    EXPECT_EQ(ReaderLayout(dsExcel).FileFilter,
              "Excel (*.xls)|*.xls|Excel (*.xlsx)|*.xlsx|Excel (*.xlsm)|*.xlsm|Excel (*.xlsb)|*.xlsb");
    EXPECT_EQ(ReaderLayout(dsAccess).FileFilter, "Access (*.mdb)|*.mdb|Access (*.accdb)|*.accdb");
    EXPECT_EQ(ReaderLayout(dsDbf).FileFilter, "");
}

// An empty string means the connection passes; otherwise only the first failing message comes
// back, so rows that spoil two fields pin the order of the checks.
TEST(CheckReaderConnection, FirstFailingCheckInOrder)
{
    // A complete source of each kind passes; each row then spoils what the
    // check needs and names the first message.
    auto complete = [](TDataSourceType T) {
        TReaderConnection c;
        c.SourceType = T;
        c.SourceIsTable = true;
        c.SourceTables = "T1";
        c.SelectStatement = "select 1";
        c.ServerName = c.OracleDatabase = "srv";
        c.Database = "db";
        c.SourceDirectory = "/data";
        c.SourceFile = "/data/f.xls";
        return c;
    };
    struct Case {
        TDataSourceType Type;
        std::function<void(TReaderConnection &)> Spoil;
        const char *Message;
    };
    // Rows that spoil two fields fix the order: table before Excel file, table before SQL Server
    // name, and server before database. The text kind passes even when fully empty, and dsEntered
    // needs no table. A statement of only blanks and line breaks counts as empty, and statement
    // mode ignores an empty table list. With the mask on, an empty mask is reported before the
    // missing table, "*" passes, and statement mode passes without a mask.
    const Case cases[] = {
        {dsODBC, [](auto &) {}, ""},
        {dsText, [](auto &c) { c = TReaderConnection{}; c.SourceType = dsText; }, ""},
        {dsEntered, [](auto &c) { c.SourceTables.clear(); }, ""},
        {dsODBC, [](auto &c) { c.SourceTables.clear(); }, "Please provide Source table name"},
        {dsExcel, [](auto &c) { c.SourceTables.clear(); c.SourceFile.clear(); }, "Please provide Source table name"},
        {dsODBC, [](auto &c) { c.SourceIsTable = false; c.SelectStatement = " \r\n"; },
         "Please provide Source Select Statement"},
        {dsODBC, [](auto &c) { c.SourceIsTable = false; c.SourceTables.clear(); }, ""},
        {dsSqlServer, [](auto &c) { c.SourceTables.clear(); c.ServerName.clear(); },
         "Please provide Source table name"},
        {dsSqlServer, [](auto &c) { c.ServerName.clear(); c.Database.clear(); }, "Please provide SQL Server name"},
        {dsSqlServer, [](auto &c) { c.Database.clear(); }, "Please provide SQL Server Database name"},
        {dsOracle, [](auto &c) { c.OracleDatabase.clear(); }, "Please provide Oracle TNS name"},
        {dsDbf, [](auto &c) { c.SourceDirectory.clear(); }, "Please provide Source Directory name"},
        {dsExcel, [](auto &c) { c.SourceFile.clear(); }, "Please provide Source Excel file name"},
        {dsAccess, [](auto &c) { c.SourceFile.clear(); }, "Please provide Source Access Database Name"},
        // A mask in use must say something; it comes first, as it decides what is read.
        {dsODBC, [](auto &c) { c.OdbcUseMask = true; c.SourceTables.clear(); },
         "The table mask is empty: give a mask such as * to read every table"},
        {dsODBC, [](auto &c) { c.OdbcUseMask = true; c.OdbcMask = "*"; }, ""},
        {dsODBC, [](auto &c) { c.OdbcUseMask = true; c.SourceIsTable = false; }, ""},
    };
    for (const Case &c : cases) {
        TReaderConnection r = complete(c.Type);
        // Spoil changes the complete connection in place, so each row starts again from a fresh
        // copy.
        c.Spoil(r);
        EXPECT_EQ(CheckReaderConnection(r), c.Message) << int(c.Type) << " " << c.Message;
    }
}

// ChooseSourceTable keeps the saved name only on an exact, case-sensitive match ("b" does not find
// "B"), falls back to the first entry, and gives "" for an empty list.
TEST(TableList, SourceTableAndFilters)
{
    EXPECT_EQ(ChooseSourceTable("B", {"A", "B"}), "B");
    EXPECT_EQ(ChooseSourceTable("C", {"A", "B"}), "A");
    EXPECT_EQ(ChooseSourceTable("", {"A", "B"}), "A");
    EXPECT_EQ(ChooseSourceTable("b", {"A", "B"}), "A");
    EXPECT_EQ(ChooseSourceTable("B", {}), "");

    const QStringList names{"CUSTOMERS", "CUST_ADDR", "cust_old", "ORDERS", "XCUST"};
    // The filter ignores case and matches anywhere in the name, so XCUST stays; an empty filter
    // keeps every name.
    EXPECT_EQ(FilterTableNames(names, "cust"), (QStringList{"CUSTOMERS", "CUST_ADDR", "cust_old", "XCUST"}));
    EXPECT_EQ(FilterTableNames(names, ""), names);
    // "o?d" keeps cust_old (o-l-d) and ORDERS (O-R-D), so ? stands for any one character here.
    EXPECT_EQ(FilterTableNames(names, "o?d"), (QStringList{"cust_old", "ORDERS"}));

    // The mask must match the whole name, with case: cust_old and XCUST stay out. A non-empty mask
    // replaces the selection and returns true even when nothing matches, while an empty mask
    // returns false and leaves "kept".
    QStringList selected{"kept"};
    EXPECT_TRUE(MaskTables(names, "CUST*", selected));
    EXPECT_EQ(selected, (QStringList{"CUSTOMERS", "CUST_ADDR"}));
    EXPECT_TRUE(MaskTables(names, "NONE*", selected));
    EXPECT_TRUE(selected.isEmpty());
    selected = {"kept"};
    EXPECT_FALSE(MaskTables(names, "", selected));
    EXPECT_EQ(selected, (QStringList{"kept"}));
}

// Items run 0 Oracle, 1 SQL Server, 2 ODBC; dtNone, dtText and item -1 all fall back to item 2 and
// map back to dtODBC.
TEST(TargetRules, KindsAndItems)
{
    struct Case {
        TDataTargetType Type;
        int Item;
        TDataTargetType Back;
        const char *Kind, *Label, *Separator;
    };
    const Case cases[] = {
        {dtOracle, 0, dtOracle, "ORACLE", "Tns Name:", "/"},
        {dtSqlServer, 1, dtSqlServer, "SQL SERVER", "Server Name:", "GO"},
        {dtODBC, 2, dtODBC, "ODBC", "Data Source:", ""},
        {dtNone, 2, dtODBC, "ODBC", "Data Source:", ""},
        {dtText, 2, dtODBC, "ODBC", "Data Source:", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TargetTypeItem(c.Type), c.Item);
        EXPECT_EQ(TargetTypeOfItem(c.Item), c.Back);
        EXPECT_EQ(TargetServerKind(c.Item), c.Kind);
        EXPECT_EQ(TargetServerLabel(c.Item), c.Label);
        EXPECT_EQ(DefaultSeparator(c.Item, ""), c.Separator);
        // A separator already given is kept for every kind; only an empty one takes the kind's
        // default.
        EXPECT_EQ(DefaultSeparator(c.Item, ";;"), ";;");
    }
    EXPECT_EQ(TargetTypeOfItem(-1), dtODBC);
}

TEST(TargetRules, LoadingPageCommitAndBatch)
{
    // The loop takes every value from ttADD to ttDELETE as one contiguous range of transformation
    // types.
    for (int t = ttADD; t <= ttDELETE; ++t) {
        const auto tt = TTransformationType(t);
        EXPECT_EQ(LoadingPage(tiOracle, tt), lpOracle);
        // Only SQL Server with ttADD gets the bulk copy page; its other transformations, and ODBC
        // with any of them, use the commit page.
        EXPECT_EQ(LoadingPage(tiSqlServer, tt), t == ttADD ? lpBulkCopy : lpCommit);
        EXPECT_EQ(LoadingPage(tiOdbc, tt), lpCommit);
    }
    // The control the kind shows decides.
    EXPECT_TRUE(CommitDataFor(tiOracle, true, false));
    EXPECT_FALSE(CommitDataFor(tiOracle, false, true));
    EXPECT_TRUE(CommitDataFor(tiSqlServer, false, true));
    EXPECT_FALSE(CommitDataFor(tiSqlServer, true, false));
    EXPECT_TRUE(CommitDataFor(tiOdbc, false, true));
    EXPECT_EQ(BatchSizeFor(tiSqlServer, 5, 7), 5);
    EXPECT_EQ(BatchSizeFor(tiOracle, 5, 7), 7);
    EXPECT_EQ(BatchSizeFor(tiOdbc, 5, 7), 7);
}
