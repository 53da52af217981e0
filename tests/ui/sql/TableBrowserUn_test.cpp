/*
 * Tests the table browser window at three levels: its helper rules (name quoting, SELECT
 * detection, list filtering) on their own, the window against each database the suite is
 * instantiated for, and window behaviour fed from in-memory recordsets with no database. The
 * database tests share a fixture that creates four tables, points the window at a provider string
 * wrapping the ODBC one and fills its table list. Each test then drives the window through its
 * toolbar actions and reads back grid rows, log lines and prompts. Message boxes and input prompts
 * are answered and recorded by a TFakePrompts object. Window toggles and placement outlive a
 * window, so one test restores them before it ends.
 */
#include "CellTextDelegate.h"
#include "DataGridUn.h"
#include "OdbcTestSupport.h"
#include "PrvFrmEh.h"
#include "SqlEditorUn.h"
#include "SqlScriptRun.h"
#include "TableBrowserUn.h"
#include "UiTestSupport.h"
#include <QAction>
#include <QStyledItemDelegate>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

TEST(TableBrowserRules, QuotesCatalogueNamesOnce)
{
    // Each case gives a name as listed, the identifier quote and the expected result. Each dotted
    // part is quoted once, and a dot inside quotes does not split. Quote characters inside a part
    // are doubled. A part already in quotes keeps them, or is quoted again with the target quote.
    // A blank quote leaves the name unchanged. For example, "\"x\" union select 1 --" is not one
    // complete quoted part, so the whole text is a single part: its quotes are doubled and it is
    // wrapped as """x"" union select 1 --".
    struct Case {
        const char *Name, *Quote, *Quoted;
    } cases[] = {
        {"ORDERS", "\"", "\"ORDERS\""},
        {"SCOTT.EMP", "\"", "\"SCOTT\".\"EMP\""},
        {"\"order items\"", "\"", "\"order items\""},
        {"main.\"order items\"", "\"", "\"main\".\"order items\""},
        {"db.\"my.schema\".t", "\"", "\"db\".\"my.schema\".\"t\""},
        {"we\"ird", "\"", "\"we\"\"ird\""},
        {"ORDERS", "`", "`ORDERS`"},
        {"[Sheet1$]", "`", "[Sheet1$]"},
        {"`a``b`", "\"", "`a``b`"},
        // The lists' double quotes become the database's.
        {"\"order items\"", "`", "`order items`"},
        {"db.\"my.schema\".\"x`y\"", "`", "`db`.`my.schema`.`x``y`"},
        {"\"order items\"", " ", "\"order items\""},
        {"ORDERS", " ", "ORDERS"},
        {"\"x\" union select 1 --", "\"", "\"\"\"x\"\" union select 1 --\""},
        {"\"we\"\"ird\".t", "\"", "\"we\"\"ird\".\"t\""},
        {"ORDERS", "", "ORDERS"},
    };
    // Streaming the name labels a failing case, since all cases run inside one test.
    for (const Case &c : cases)
        EXPECT_EQ(QuoteTableName(c.Name, c.Quote), c.Quoted) << c.Name;
}

// Only text that starts with the word select, after any leading whitespace and in any letter case,
// counts. "selec", an update, a WITH query and the empty text all fail.
TEST(TableBrowserRules, SelectOrExecute)
{
    struct Case {
        const char *Sql;
        bool Select;
    } cases[] = {
        {"select * from t", true}, {"  \n\tSeLeCt 1", true}, {"SELECT", true},  {"selec", false},
        {"update t set a=1", false}, {"with x as (select 1) select * from x", false}, {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSelectStatement(c.Sql), c.Select) << c.Sql;
}

// Names are kept in their given order if they contain the typed text, ignoring case. "ord" keeps
// CUSTOMER_ORDERS by a match in the middle of the name. In "CUSTOMER?ORD" the '?' matched the
// underscore. "r i" matches across the blank in "order items".
TEST(TableBrowserRules, IncrementalSearch)
{
    const QStringList all = {"ORDERS", "CUSTOMERS", "CUSTOMER_ORDERS", "order items"};
    struct Case {
        const char *Typed;
        QStringList Kept;
    } cases[] = {
        {"", all},
        {"ord", {"ORDERS", "CUSTOMER_ORDERS", "order items"}},
        {"CUSTOMER?ORD", {"CUSTOMER_ORDERS"}},
        {"r i", {"order items"}},
        {"xyz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilterTableNames(all, c.Typed), c.Kept) << c.Typed;
}

namespace {
// TextLines splits the log editor's whole text, so index 0 is the top line.
QStringList logLines(const TTableBrowserFrm &B) { return TextLines(B.seLog->text()); }

int gridRows(const TTableBrowserFrm &B) { return B.DBGridEh1->model()->rowCount(); }

// Reads through the grid's current model, so sorted or filtered rows are read in the order the
// grid shows them.
QString cell(const TTableBrowserFrm &B, int Row, int Col)
{
    const QAbstractItemModel *m = B.DBGridEh1->model();
    return m->data(m->index(Row, Col)).toString();
}

// The ODBC string becomes a double-quoted property value, so its own double quotes are doubled
// first. For example, DSN="x" becomes Provider=MSDASQL.1;Extended Properties="DSN=""x""".
QString adoOf(const QString &OdbcConnectionString)
{
    QString inner = OdbcConnectionString;
    inner.replace('"', "\"\"");
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + inner + '"';
}

class TableBrowser : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        // A skipped or fatally failed base setup returns before any table is created or the window
        // is built, which leaves b null.
        vxtest::TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ORDERS holds three rows. CUSTOMERS and CUSTOMER_ORDERS share letters with it for the
        // search test. The blank in "order items" forces quoting. Every name is written in double
        // quotes, so its letter case is kept.
        exec({"create table \"ORDERS\" (id integer, amount integer)",
              "insert into \"ORDERS\" values (1, 10)", "insert into \"ORDERS\" values (2, 20)",
              "insert into \"ORDERS\" values (3, 30)", "create table \"CUSTOMERS\" (id integer)",
              "create table \"CUSTOMER_ORDERS\" (id integer)", "create table \"order items\" (item varchar(20))",
              "insert into \"order items\" values ('bolt')"});
        b = std::make_unique<TTableBrowserFrm>();
        b->SetConnectionString(adoOf(cs));
        QStringList names;
        QString err;
        // A failed assert ends SetUp, and GoogleTest then does not run the test body.
        ASSERT_TRUE(b->adc.ListTables(names, err)) << err.toStdString();
        // PostgreSQL lists every schema's tables: keep this test's. (MariaDB
        // lists those of the database connected to.)
        QStringList mine;
        // On PostgreSQL a listed name contains its schema, so only names containing this test's
        // schema are kept. On the other databases every listed name is kept.
        for (const QString &n : names)
            if (!isPostgres() || n.contains(schema))
                mine << n;
        b->SetTables(mine);
    }
    // Selects the list entry of Table (its last name part, in quotes where
    // the database would fold it otherwise).
    void select(const QString &Table)
    {
        // Only the part after the last dot is compared, both as shown and with its double quotes
        // removed. Selecting the row is all a test needs to open that table in the grid.
        for (int i = 0; i < b->lbTablesList->count(); ++i)
            if (const QString last = b->lbTablesList->item(i)->text().section('.', -1);
                last == Table || QString(last).remove('"') == Table) {
                b->lbTablesList->setCurrentRow(i);
                return;
            }
        // FAIL returns only from this helper. The calling test goes on unless it checks for fatal
        // failures.
        FAIL() << "no table " << Table.toStdString();
    }
    // A name as a user writes it into the browser's SQL: in the database's quotes.
    QString q(const QString &Name) const
    {
        // MariaDB gets a backtick and the others a double quote. q({}) yields just the two quote
        // characters, which RunSql cuts down to one.
        const QString quote = isMariaDb() ? QStringLiteral("`") : QStringLiteral("\"");
        return quote + Name + quote;
    }
    // Stays null when SetUp returns early.
    std::unique_ptr<TTableBrowserFrm> b;
    // Tests fill Replies or Answers before an action and read Messages after it. Replies and
    // answers are taken in order.
    TFakePrompts prompts;
};
// One instance per configured database. GetParam() is that database's name, and the screenshot
// file name uses it.
VX_INSTANTIATE_DB_TEST_SUITE(TableBrowser);
}

TEST_P(TableBrowser, ListsSearchesAndOpensTables)
{
    // All four tables from SetUp are listed before any search text is typed.
    EXPECT_EQ(b->lbTablesList->count(), 4);
    // Setting the text filters the list at once, with no other event needed.
    b->JvIncSearch->setText("ord");
    QStringList shown;
    // Only the last dotted part is kept, because PostgreSQL entries carry a schema prefix.
    for (int i = 0; i < b->lbTablesList->count(); ++i)
        shown << b->lbTablesList->item(i)->text().section('.', -1);
    // Sorted; PostgreSQL folds names written without quotes to lower case,
    // so upper-case ones are listed in quotes.
    const QStringList expected = isPostgres() ? QStringList{"\"CUSTOMER_ORDERS\"", "\"ORDERS\"", "\"order items\""}
                                              : QStringList{"\"order items\"", "CUSTOMER_ORDERS", "ORDERS"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(b->lb.size(), 4);

    // Selecting the entry alone loads the grid; no button is pressed. The command text then ends
    // with the name in this database's quotes.
    select("\"order items\""); // a name with a blank
    EXPECT_EQ(gridRows(*b), 1);
    EXPECT_EQ(cell(*b, 0, 0), "bolt");
    EXPECT_TRUE(b->ads.CommandText.endsWith(q("order items"))) << b->ads.CommandText.toStdString();
    select("ORDERS");
    EXPECT_EQ(gridRows(*b), 3);
    // Opening a table by selecting it writes nothing to the log, unlike a run from the SQL box.
    EXPECT_TRUE(b->seLog->text().isEmpty());
    EXPECT_TRUE(b->SelectedTable().endsWith(isPostgres() ? "\"ORDERS\"" : "ORDERS"));
}

TEST_P(TableBrowser, RunSql)
{
    struct Case {
        const char *Name;
        const char *Sql;
        bool Select;   // a table is selected
        int Rows;      // rows in the grid afterwards (-1: grid closed)
        const char *LogHead; // the first log line
        bool Error;
    } cases[] = { // %q: the database's identifier quote
        {"empty box: the selected table", "", true, 3, "select * from %q", false},
        {"leading blanks, lower case", "   select id from %qORDERS%q where id > 1", true, 2,
         "select id from %qORDERS%q where id > 1", false},
        {"update is executed", "update %qORDERS%q set amount = 0 where id = 1", true, -1,
         "update %qORDERS%q set amount = 0 where id = 1", false},
        {"an error goes to the log", "select * from no_such_table", true, -1, "select * from no_such_table", true},
    };
    // q({}) is two quote characters, and left(1) keeps one to stand in for each %q.
    const QString quote = q({}).left(1);
    const auto quoted = [&quote](const char *Sql) { return QString::fromUtf8(Sql).replace("%q", quote); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The log is cleared and ORDERS selected again before each case. That makes the first log
        // line this case's statement, and gives the empty-box case a table to fall back on.
        b->seLog->clear();
        select("ORDERS");
        b->se->setText(quoted(c.Sql));
        // With GO as separator, a successful run logs the statement and then a GO line, hence the
        // two-line expectation in the else branch.
        b->peSeparator->setEditText("GO");
        b->ToolButton14->trigger();
        // A closed grid's model has no rows, so a Rows of -1 is compared as 0.
        EXPECT_EQ(gridRows(*b), std::max(0, c.Rows));
        const QStringList log = logLines(*b);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log[0].startsWith(quoted(c.LogHead))) << log[0].toStdString();
        // A failing statement logs the statement, "Following Error happened:", the error text and
        // a final empty line. The error text varies by database, so only these fixed lines are
        // compared.
        if (c.Error) {
            EXPECT_EQ(log.value(1), "Following Error happened:");
            EXPECT_EQ(log.constLast(), "");
        } else {
            EXPECT_EQ(log, (QStringList{log[0], "GO"}));
        }
        // Every run, failed or not, leaves the log pane switched on.
        EXPECT_TRUE(b->tbShowLog->isChecked());
    }
    // The update case reached the database: amount for id 1 is now 0.
    EXPECT_EQ(rows("select amount from \"ORDERS\" where id = 1"), QList<QStringList>{{"0"}});

    // An empty box writes the statement in; a later run's lines go above the earlier ones.
    b->seLog->clear();
    // With both boxes empty, Run first writes "select * from" and the quoted selected table into
    // the SQL box.
    b->se->setText("");
    b->peSeparator->setEditText("");
    b->ToolButton14->trigger();
    EXPECT_TRUE(b->se->text().startsWith("select * from " + quote)) << b->se->text().toStdString();
    EXPECT_TRUE(b->se->text().endsWith(q("ORDERS")));
    b->se->setText("select 1 as one");
    b->ToolButton14->trigger();
    // With no separator the statement is followed by an empty line. The newer run's lines sit
    // above the older run's "select * from" line.
    EXPECT_EQ(logLines(*b).mid(0, 2), (QStringList{"select 1 as one", ""}));
    EXPECT_TRUE(logLines(*b).value(2).startsWith("select * from"));
    // No prompt appeared in the whole test, errors included, because errors go only to the log.
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// With no table selected and an empty box, Run only shows the message. The box stays empty and the
// log gets nothing.
TEST_P(TableBrowser, RunSqlWithNothingSelectedOnlySaysSo)
{
    b->se->setText("");
    b->ToolButton14->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Select a table first");
    EXPECT_TRUE(b->se->text().isEmpty());
    EXPECT_TRUE(b->seLog->text().isEmpty());
}

TEST_P(TableBrowser, FetchesAtMostTheRecordsAsked)
{
    // MariaDB stops a recursion at 1,000 rows unless the session allows more.
    exec({"create table \"MANY\" (n integer)",
          isMariaDb() ? "set session max_recursive_iterations = 2000" : "select 1",
          "insert into \"MANY\" with recursive c(n) as (select 1 union all select n + 1 from c where n < 1001) "
          "select n from c"});
    // The recursive insert made rows 1 to 1001. The no-op "select 1" keeps the statement list the
    // same shape on every database.
    b->se->setText("select * from " + q("MANY"));
    b->ToolButton14->trigger();
    // With the record box at its starting value, the 1001 stored rows show as 1000.
    EXPECT_EQ(gridRows(*b), 1000);
    // With 0 the query fetches every row, as the 1001 rows after Refresh show.
    b->seRecords->setValue(0);
    b->tbRefresh->trigger();
    EXPECT_EQ(gridRows(*b), 1001);
}

TEST_P(TableBrowser, RunAsScript)
{
    const QString customers = q("CUSTOMERS");
    // The separator is matched in any letter case and after leading blanks, so "go" and "  Go"
    // split this script into three statements.
    b->se->setText("insert into " + customers + " values (1)\ngo\ninsert into nosuch values (2)\n  Go\n"
                   "insert into " + customers + " values (3)");
    // Without a separator the script is refused with an error message and nothing is executed, as
    // the empty CUSTOMERS shows.
    b->ToolButton15->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Select Sql Statements Delimiter first!");
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_TRUE(rows("select id from \"CUSTOMERS\"").isEmpty());

    // A script appends below the lines already in the log, unlike Run, whose lines go above.
    AddLogLine(b->seLog, "earlier");
    b->peSeparator->setEditText("GO");
    b->ToolButton15->trigger();
    // Errors never stop a script.
    EXPECT_EQ(rows("select id from \"CUSTOMERS\" order by id"), (QList<QStringList>{{"1"}, {"3"}}));
    const QString log = b->seLog->text();
    // Each statement is logged followed by its separator line, trimmed, so "  Go" appears as "Go".
    // The failing second statement is followed by the error block, and the third statement still
    // runs.
    EXPECT_TRUE(log.startsWith("earlier\ninsert into " + customers +
                               " values (1)\ngo\ninsert into nosuch values (2)\nGo\nFollowing Error happened:\n"))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("\n\ninsert into " + customers + " values (3)\n")) << log.toStdString();

    // With auto-clear on, the log holds only this script's lines.
    b->cbAutoClearLog->setChecked(true);
    b->se->setText("delete from " + customers);
    b->ToolButton15->trigger();
    EXPECT_EQ(b->seLog->text(), "delete from " + customers + "\n");
    EXPECT_TRUE(rows("select id from \"CUSTOMERS\"").isEmpty());
}

TEST_P(TableBrowser, GridEditsStayInMemory)
{
    select("ORDERS");
    ASSERT_EQ(gridRows(*b), 3);
    b->DBGridEh1->setCurrentIndex(b->DBGridEh1->model()->index(1, 0));
    // The first Reply answers the delete prompt; No keeps the record.
    prompts.Replies = {QMessageBox::No};
    b->tbDelete->trigger();
    EXPECT_EQ(gridRows(*b), 3);
    EXPECT_EQ(prompts.Messages.value(0).Text, "Delete Record?");
    EXPECT_EQ(prompts.Messages.value(0).Buttons, QMessageBox::Yes | QMessageBox::No);
    prompts.Replies = {QMessageBox::Yes};
    b->tbDelete->trigger();
    EXPECT_EQ(gridRows(*b), 2);
    // Deleting row 1 (id 2) moves id 3 up into its place.
    EXPECT_EQ(cell(*b, 1, 0), "3");
    b->tbAdd->trigger();
    EXPECT_EQ(gridRows(*b), 3);
    // The added row becomes current and takes a value. None of these edits is written to ORDERS.
    EXPECT_TRUE(b->DBGridEh1->model()->setData(b->DBGridEh1->currentIndex(), 9));

    // In read-only mode cells are not editable, and Add and Delete change nothing. Delete does not
    // even ask, so Messages stays at two.
    b->tbReadOnly->trigger();
    EXPECT_FALSE(b->DBGridEh1->model()->flags(b->DBGridEh1->currentIndex()) & Qt::ItemIsEditable);
    b->tbAdd->trigger();
    b->tbDelete->trigger();
    EXPECT_EQ(gridRows(*b), 3);
    EXPECT_EQ(prompts.Messages.size(), 2);
    // Nothing went back to the database.
    EXPECT_EQ(rows("select count(*) from \"ORDERS\"").value(0).value(0), "3");
}

TEST(TableBrowserGrid, SortsFiltersAndFinds)
{
    TFakePrompts prompts;
    TTableBrowserFrm b;
    TAdoRecordset rs;
    rs.FieldNames = {"ID", "NAME"};
    // The rows are out of order, mixed in case, and include 10, which sorts before 2 as text but
    // after it as a number.
    for (auto [id, name] : {std::pair{3, "Carol"}, {1, "alice"}, {2, "Bob"}, {10, "Dave"}})
        rs.Rows.push_back({id, QString::fromLatin1(name)});
    b.mds->SetRecordset(rs);
    b.show();
    QAbstractItemModel *m = b.DBGridEh1->model();
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Carol"); // the order read
    b.DBGridEh1->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(m->data(m->index(3, 0)).toInt(), 10);          // numbers sort as numbers
    b.DBGridEh1->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "alice"); // case ignored

    QLineEdit *filter = b.DBGridEh1->FilterHeader()->Editor(1);
    ASSERT_TRUE(filter);
    filter->setText("A");
    // The filter keeps names containing "A" in any case: alice, Carol and Dave, but not Bob.
    EXPECT_EQ(m->rowCount(), 3); // alice, Carol, Dave
    // Enter in a filter editor stays there.
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_TRUE(b.isVisible());
    filter->clear();
    EXPECT_EQ(m->rowCount(), 4);

    b.DBGridEh1->setCurrentIndex(m->index(0, 0));
    // Find asks for text and moves the current cell to a match, ignoring case. Here the match is
    // in NAME while the current cell started in ID.
    prompts.Answers = {"dav"};
    b.tbFind->trigger();
    EXPECT_EQ(m->data(b.DBGridEh1->currentIndex()).toString(), "Dave");
}

// A 5,000-character value: its column is fitted no wider than the grid draws
// well, by the first fill and by a double click alike, and the value shows
// whole as a tool tip where the column cuts it.
TEST(TableBrowserGrid, ALongValueIsFittedToABoundAndShownWholeAsATip)
{
    TFakePrompts prompts;
    TTableBrowserFrm b;
    const QString notes = LongRemark(5000);
    TAdoRecordset rs;
    rs.FieldNames = {"ID", "NOTES"};
    rs.Rows.push_back({1, notes});
    rs.Rows.push_back({2, QStringLiteral("none")});
    b.mds->SetRecordset(rs);
    b.show();
    TDataGrid *grid = b.DBGridEh1;
    // On the first fill the long column is capped at MaxColumnWidth.
    EXPECT_EQ(grid->columnWidth(1), grid->MaxColumnWidth);
    emit grid->horizontalHeader()->sectionDoubleClicked(1);
    // A header double click fits the column to its content, but no wider than the larger of the
    // two bounds.
    EXPECT_EQ(grid->columnWidth(1), std::max(grid->MaxColumnWidth, kMaxFittedColumnWidth));
    emit grid->horizontalHeader()->sectionDoubleClicked(0);
    // The short ID column fits narrower than the cap.
    EXPECT_LT(grid->columnWidth(0), grid->MaxColumnWidth);

    QAbstractItemModel *m = grid->model();
    // "none" fits its cell and gets no tip. The cut value's tip is the whole text with line breaks
    // added, which are removed before comparing.
    EXPECT_EQ(ToolTipAt(*grid, m->index(1, 1)), QString());
    EXPECT_EQ(ToolTipAt(*grid, m->index(0, 1)).remove(QLatin1Char('\n')), notes);
}

TEST(TableBrowserWindow, TogglesAndPlacementAreKept)
{
    {
        TTableBrowserFrm b;
        b.show();
        // These are the first-show defaults that the end of this test restores.
        EXPECT_FALSE(b.SqlPanel->isVisible());
        EXPECT_TRUE(b.Panel5->isVisible());
        EXPECT_FALSE(b.LogPanel->isVisible());
        EXPECT_FALSE(b.peSeparator->isVisible());
        b.tbShowSql->trigger();
        EXPECT_TRUE(b.SqlPanel->isVisible());
        EXPECT_TRUE(b.seRecords->isVisible());
        EXPECT_EQ(b.seRecords->height(), 22);
        b.btnCloseTables->click();
        EXPECT_FALSE(b.tbShowConnections->isChecked());
        EXPECT_FALSE(b.Panel5->isVisible());
        b.tbShowLog->trigger();
        EXPECT_TRUE(b.LogPanel->isVisible());
        EXPECT_EQ(b.Spliter->sizes().value(1), 89);
        b.resize(900, 700);
        // Cancel also stores the toggles and the size, which the next window shows.
        b.CancelBtn->click();
    }
    TTableBrowserFrm again;
    again.show();
    EXPECT_TRUE(again.tbShowSql->isChecked());
    EXPECT_TRUE(again.SqlPanel->isVisible());
    EXPECT_FALSE(again.Panel5->isVisible());
    EXPECT_TRUE(again.LogPanel->isVisible());
    EXPECT_EQ(again.size(), QSize(900, 700));
    // This button switches the log pane off.
    again.JvXPToolButton2->click();
    EXPECT_FALSE(again.LogPanel->isVisible());
    // Back as they were at first, for the other tests.
    again.tbShowSql->setChecked(false);
    again.tbShowConnections->setChecked(true);
    again.done(mrCancel);
}

TEST(TableBrowserWindow, EnterClosesWithOKExceptInTheSqlBox)
{
    TFakePrompts prompts; // picking a table without a connection says so
    for (bool enter : {false, true}) {
        TTableBrowserFrm b;
        // SetTables sorts the names, so row 1 is ORDERS.
        b.SetTables({"ORDERS", "CUSTOMERS"});
        b.show();
        b.lbTablesList->setCurrentRow(1);
        if (enter) {
            b.JvIncSearch->setFocus();
            // Return in the search box accepts the window just like OK, with the current table.
            QTest::keyClick(b.JvIncSearch, Qt::Key_Return);
        } else {
            b.OKBtn->click();
        }
        EXPECT_EQ(b.result(), mrOk) << enter;
        EXPECT_EQ(b.SelectedTable(), "ORDERS") << enter; // the list is sorted
    }
    TTableBrowserFrm b;
    b.tbShowSql->setChecked(true);
    b.show();
    b.se->setFocus();
    b.se->setText("select 1");
    // Places the caret at the end of "select 1", where Return adds a new line, so the box ends
    // with two lines and the window stays open.
    b.se->setCursorPosition(0, 8);
    QTest::keyClick(b.se, Qt::Key_Return);
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.se->lines(), 2);
    b.done(mrCancel);
}

TEST(TableBrowserWindow, ThemeGoesToTheGridPreview)
{
    TTableBrowserFrm b;
    // SetTheme stores the value both on the window and in GridPreviewTheme, and 0 resets both.
    b.SetTheme(nptXPSilver);
    EXPECT_EQ(b.Theme(), nptXPSilver);
    EXPECT_EQ(GridPreviewTheme, nptXPSilver);
    b.SetTheme(0);
    EXPECT_EQ(GridPreviewTheme, 0);
}

TEST(TableBrowserWindow, PrintsTheSqlAndTheGrid)
{
    TFakePrompts prompts;
    QTemporaryDir dir;
    TTableBrowserFrm b;
    b.se->setText("select * from orders");
    // The answers supply output file names in order: one for the SQL print, then one for the grid
    // print.
    prompts.Answers = {dir.filePath("sql.pdf"), dir.filePath("grid.pdf")};
    b.acPrint->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath("sql.pdf")));
    EXPECT_EQ(b.SynEditPrint.Title, "Sql Script");
    // The header holds three items, the first a page-number template whose placeholders are filled
    // for each page.
    ASSERT_EQ(b.SynEditPrint.Header.Items.size(), 3); // no title item of its own
    EXPECT_EQ(b.SynEditPrint.Header.Items[0].Text, "Page: $PAGENUM$ of $PAGECOUNT$");

    // The grid prints only with rows open.
    b.tbPrint->trigger();
    // With no recordset open, the grid print writes no file.
    EXPECT_FALSE(QFile::exists(dir.filePath("grid.pdf")));
    TAdoRecordset rs;
    rs.FieldNames = {"ID"};
    rs.Rows.push_back({1});
    b.mds->SetRecordset(rs);
    b.tbPrint->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath("grid.pdf")));

    int pages = 0;
    // The preview runs modally, so the handler reads its page count and closes it. One row fits on
    // one page.
    WhenModal([&](QWidget *W) {
        auto *p = qobject_cast<TPreviewFormEh *>(W);
        ASSERT_TRUE(p);
        pages = p->SynEditPrintPreview->pageCount();
        p->bClose->trigger();
    });
    b.tbPreview->trigger();
    EXPECT_EQ(pages, 1);
}

TEST(TableBrowserWindow, SqlBuilderHandsTheTextOverAndBack)
{
    TFakePrompts prompts;
    vxtest::TSqliteDb db;
    TTableBrowserFrm b;
    b.SetConnectionString(adoOf(db.ConnectionString()));
    b.SetTheme(nptXPBlue);
    b.se->setText("select * from t");
    // The visual query builder itself; cancelled, it leaves the box as it was.
    bool builderShown = false;
    // With no QueryBuilder hook set, the real builder dialog opens. Cancelling it leaves the box
    // unchanged.
    WhenModal([&](QWidget *W) {
        builderShown = W->windowTitle() == "SQL Query Builder";
        if (auto *d = qobject_cast<TDlgFrm *>(W))
            d->CancelBtn->click();
    });
    b.tbSqlBuilder->trigger();
    EXPECT_TRUE(builderShown);
    EXPECT_EQ(b.se->text(), "select * from t");
    EXPECT_TRUE(prompts.Messages.isEmpty());
    b.se->setText("select 1");

    QString given;
    int theme = -1;
    bool ok = true;
    // The hook gets the connection string, the box's text and the theme. When it returns true its
    // Result replaces the box; when it returns false the box is kept.
    b.QueryBuilder = [&](const QString &Cs, const QString &Sql, int Theme, QString &Result) {
        EXPECT_EQ(Cs, b.ConnectionString());
        given = Sql;
        theme = Theme;
        Result = "select 2";
        return ok;
    };
    b.tbSqlBuilder->trigger();
    EXPECT_EQ(given, "select 1");
    EXPECT_EQ(theme, nptXPBlue);
    EXPECT_EQ(b.se->text(), "select 2");
    ok = false;
    b.tbSqlBuilder->trigger();
    EXPECT_EQ(b.se->text(), "select 2");

    // No connection: the error shows and the builder never opens.
    b.SetConnectionString("Provider=MSDASQL.1;Extended Properties=\"DRIVER={No Such};\"");
    given.clear();
    // The connection is tried before the hook, so a failure shows one error and the hook is never
    // called.
    b.tbSqlBuilder->trigger();
    EXPECT_TRUE(given.isEmpty());
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
}

TEST(TableBrowserWindow, BrowsesATable)
{
    TFakePrompts prompts;
    vxtest::TSqliteDb db;
    QString msg;
    QStringList fill = {"create table ORDERS (ID integer, CUSTOMER varchar(30), AMOUNT numeric(10,2), DUE date)",
                        "create table CUSTOMERS (ID integer)", "create table CUSTOMER_ORDERS (ID integer)",
                        "create table \"order items\" (ITEM varchar(20))"};
    for (int i = 1; i <= 40; ++i)
        fill << QStringLiteral("insert into ORDERS values (%1, 'Customer %2', %3.50, '2024-03-%4')")
                    .arg(i)
                    .arg(QChar('A' + i % 26))
                    .arg(i * 7)
                    .arg(i % 28 + 1, 2, 10, QChar('0'));
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(), fill, msg)) << msg.toStdString();
    TTableBrowserFrm b;
    b.SetConnectionString(adoOf(db.ConnectionString()));
    QStringList names;
    ASSERT_TRUE(b.adc.ListTables(names, msg));
    b.SetTables(names);
    b.SetTheme(nptXPBlue);
    // Showing once reads the stored placement, so the size and toggles set next are not
    // overwritten by it.
    b.show(); // the stored placement and toggles are read on the first show
    b.hide();
    b.resize(900, 680);
    b.tbShowSql->setChecked(true);
    b.tbShowLog->setChecked(true);
    // Checking the buttons alone does not change the panels; ApplyToggles shows them.
    b.ApplyToggles();
    b.se->setText("select *\nfrom ORDERS\nwhere AMOUNT > 100");
    b.peSeparator->setEditText("GO");
    b.ToolButton14->trigger();
    // Amounts are i*7 plus .50, so id 14 gives 98.50 and id 15 gives 105.50. The ids above 100 are
    // 15 to 40, which is 26 rows.
    EXPECT_EQ(b.DBGridEh1->model()->rowCount(), 26);
    b.show();
    QApplication::processEvents();
    b.tbShowSql->setChecked(false);
    b.tbShowLog->setChecked(false);
    // Turned off again before closing, so the stored toggles stay as other tests expect them.
    b.ApplyToggles();
    b.done(mrCancel);
}

// The grid shows numbers as the database has them: every digit of a
// decimal a double cannot hold, the top values of 64-bit integers (an
// unsigned one on MariaDB), doubles with their 15 digits, no grouping.
TEST_P(TableBrowser, ShowsNumbersWithEveryDigit)
{
    vxtest::TInvariantSettings invariant;
    exec({"create table nums (id integer, big bigint, n numeric(30,10), f double precision, small integer)",
          "insert into nums values (1, 9223372036854775807, 12345678901234567890.0123456789, 0.1234567890123, 2024)",
          "insert into nums values (2, -9223372036854775808, 12.5, -1e300, -5)"});
    // SQLite keeps such a numeric as a double itself.
    const QString n = isSqlite() ? "1.23456789012346E19" : "12345678901234567890.0123456789";
    QList<QStringList> expected = {{"1", "9223372036854775807", n, "0.1234567890123", "2024"},
                                   {"2", "-9223372036854775808", "12.5", "-1E300", "-5"}};
    QString sql = "select * from nums order by id";
    if (isMariaDb()) {
        exec({"create table unsigned_nums (u bigint unsigned, y year)",
              "insert into unsigned_nums values (18446744073709551615, 2024)"});
        // The one-row unsigned table is cross-joined, so both rows get the two extra columns.
        sql = "select id, big, n, f, small, u, y from nums, unsigned_nums order by id";
        for (QStringList &row : expected)
            row << "18446744073709551615" << "2024";
    }
    b->se->setText(sql);
    b->ToolButton14->trigger();
    // What the cells show: the grid's delegate writes the model's values.
    const QAbstractItemModel *m = b->DBGridEh1->model();
    // displayText gives the text the cell paints, so this checks the delegate's formatting and not
    // just the model's values.
    const auto *delegate = static_cast<QStyledItemDelegate *>(b->DBGridEh1->itemDelegate());
    QList<QStringList> shown;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << delegate->displayText(m->data(m->index(r, c)), QLocale());
        shown << row;
    }
    EXPECT_EQ(shown, expected);
    b->show();
    // The file name carries the database parameter, one screenshot per database.
    SaveScreenshot(*b, QStringLiteral("table-browser-numbers-") + GetParam());
}
