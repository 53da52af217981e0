// The query builder dialog as its callers and users meet it: what
// RunQueryBuilder returns, the dialect lists, the SQL editor and the
// designer keeping in step, the replace prompt, and the Data page.

#include "DataGridUn.h"
#include "OdbcTestSupport.h"
#include "PrvFrmEh.h"
#include "QbDesigner.h"
#include "QbDiagram.h"
#include "SqlEditorUn.h"
#include "UiTestSupport.h"
#include "fuAQBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {
// A left outer join that the version tests rewrite and the Data page runs. Cid has no dept, so the
// join yields a row with an empty title.
const char *const joinedSql = "SELECT e.name,\n  d.title\nFROM emp e\n  LEFT OUTER JOIN dept d ON e.dept_id = d.id\n"
                              "ORDER BY e.name";

// Each test gets a fresh SQLite database with emp (three rows) and dept (two rows), plus an open
// connection that the metadata reads.
class AQBuilder : public testing::Test {
protected:
    void SetUp() override
    {
        QString msg;
        ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                    {"create table emp (id integer, name varchar(20), dept_id integer)",
                                     "create table dept (id integer, title varchar(20))",
                                     "insert into emp values (1, 'Ann', 10)", "insert into emp values (2, 'Bob', 20)",
                                     "insert into emp values (3, 'Cid', null)",
                                     "insert into dept values (10, 'Sales')", "insert into dept values (20, 'Stock')"},
                                    msg))
            << msg.toStdString();
        // OleDbValue turns the ODBC string into a provider property value.
        cs = "Provider=MSDASQL.1;Extended Properties=" + OleDbValue(db.ConnectionString());
        connection.SetConnectionString(cs);
        // Opened once here. Every dialog built by dialog() shares the metadata and so this
        // connection.
        ASSERT_TRUE(connection.Open(msg)) << msg.toStdString();
    }
    std::unique_ptr<TfmAQBuilder> dialog(int Code = 4)
    {
        auto d = std::make_unique<TfmAQBuilder>(nullptr, &metadata, Code);
        d->resize(1100, 760);
        return d;
    }
    static QsciScintilla *editor(TfmAQBuilder &D) { return D.EditSql->smEditor; }
    // The user types into the editor and leaves it.
    static void typeSql(TfmAQBuilder &D, const QString &Sql)
    {
        editor(D)->setText(Sql);
        // Setting the text alone is not read by the builder. The focus-out makes it parse the text
        // into the designer, as leaving the editor would.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(editor(D), &out);
    }
    static void settle() { QCoreApplication::processEvents(); }

    vxtest::TSqliteDb db;
    QString cs;
    TAdoConnection connection;
    // Declared after connection, so it is constructed after it and destroyed before it.
    TQbMetadata metadata{&connection};
    TFakePrompts prompts;
};
} // namespace

TEST_F(AQBuilder, CancelReturnsTheSqlPassedInEvenAfterEdits)
{
    WhenModal([](QWidget *W) {
        auto *d = qobject_cast<TfmAQBuilder *>(W);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "SQL Query Builder");
        EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
        // Code 2 shows "Universal" and no version panel.
        EXPECT_EQ(d->cbSyntaxProvider->currentText(), "Universal");
        EXPECT_FALSE(d->pnlServerVersion->isVisible());
        EXPECT_EQ(d->Sql(), "select name from emp");
        d->QueryBuilder->AddTable({"dept"});
        EXPECT_NE(d->Sql(), "select name from emp");
        d->CancelBtn->click();
    });
    QString result = "unchanged?";
    // result starts with other text, so the check proves Cancel wrote back the SQL passed in,
    // despite the added table.
    EXPECT_FALSE(RunQueryBuilder(cs, "select name from emp", 2, result));
    EXPECT_EQ(result, "select name from emp");
}

TEST_F(AQBuilder, OkAndEnterReturnTheEditorsText)
{
    WhenModal([](QWidget *W) {
        auto *d = static_cast<TfmAQBuilder *>(W);
        d->QueryBuilder->AddTable({"emp"});
        d->OKBtn->click();
    });
    QString result;
    EXPECT_TRUE(RunQueryBuilder(cs, QString(), 0, result));
    // One table with no chosen fields is written as SELECT * in the builder's two-line layout.
    EXPECT_EQ(result, "SELECT *\nFROM emp");

    // Enter in the SQL editor is a line break; anywhere else it is OK.
    WhenModal([](QWidget *W) {
        auto *d = static_cast<TfmAQBuilder *>(W);
        editor(*d)->setFocus();
        // The caret goes after "SELECT", so Return splits the line there instead of accepting the
        // dialog.
        editor(*d)->setCursorPosition(0, 6);
        QTest::keyClick(editor(*d), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Sql(), "SELECT\n * FROM emp");
        d->QueryBuilder->Diagram->setFocus();
        // Return outside the editor accepts the dialog, and it returns the text as edited.
        QTest::keyClick(d->QueryBuilder->Diagram, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_TRUE(RunQueryBuilder(cs, "SELECT * FROM emp", 0, result));
    EXPECT_EQ(result, "SELECT\n * FROM emp");
}

TEST_F(AQBuilder, AConnectionThatFailsThrowsBeforeAnyWindow)
{
    QString result = "kept";
    try {
        RunQueryBuilder("Provider=MSDASQL.1;Extended Properties=\"DRIVER={No Such Driver};PWD={se;cret}\"",
                        "select 1", 0, result);
        ADD_FAILURE() << "no error";
    } catch (const EQelError &e) {
        EXPECT_FALSE(e.Message.isEmpty());
        // The message must not contain the password text from the connection string.
        EXPECT_FALSE(e.Message.contains("cret")) << e.Message.toStdString();
    }
    // The throw leaves result untouched.
    EXPECT_EQ(result, "kept");
    for (const QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<const TfmAQBuilder *>(w));
}

TEST_F(AQBuilder, ExcelConnectionsQuoteEveryName)
{
    TReaderConnection excel;
    excel.SourceType = dsExcel;
    excel.SourceFile = db.Path().toLocal8Bit();
    WhenModal([](QWidget *W) {
        auto *d = static_cast<TfmAQBuilder *>(W);
        EXPECT_EQ(d->cbSyntaxProvider->currentText(), "ANSI SQL/92");
        d->QueryBuilder->AddTable({"emp"});
        d->OKBtn->click();
    });
    QString result;
    ASSERT_TRUE(RunQueryBuilder(ReaderConnectionToAdo(excel), QString(), 0, result));
    // This source type selects the ANSI entry, and every name in the written SQL is double-quoted.
    EXPECT_EQ(result, "SELECT *\nFROM \"emp\"");
}

TEST_F(AQBuilder, ListsFollowTheSyntaxCode)
{
    struct Case {
        int Code;
        const char *Entry;
        const char *Control; // the version control shown, "" for none
        const char *Version;
    };
    const Case cases[] = {
        {12, "Microsoft SQL Server", "cbMSVersion", "SQL Server 2005"},
        {10, "Microsoft SQL Server", "cbMSVersion", "SQL Server 7"},
        {75, "Microsoft Access", "cbAccessVersion", "MS Jet 4"},
        {70, "Microsoft Access", "cbAccessVersion", "MS Jet 3"},
        {51, "Oracle", "cbOracleVersion", "Oracle 8"},
        {21, "MySQL", "edMyVersion", "4.0.0"},
        {61, "Informix", "cbInformixVersion", "Informix 9"},
        {101, "Sybase", "cbSybaseVersion", "ASE"},
        {30, "PostgreSQL", "", ""},
        {40, "SQLite", "", ""},
        {0, "ANSI SQL/92", "", ""},
        {4, "Universal", "", ""},
        {999, "Universal", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Code);
        auto d = dialog(c.Code);
        d->show();
        EXPECT_EQ(d->cbSyntaxProvider->currentText(), c.Entry);
        // The version panel shows only when a control is expected, and Control is "" when none is.
        EXPECT_EQ(d->pnlServerVersion->isVisible(), *c.Control != 0);
        // The pattern matches every version control by object name; only the expected one may be
        // visible.
        for (QWidget *w : d->pnlServerVersion->findChildren<QWidget *>(QRegularExpression("^(cb|ed).*Version$")))
            EXPECT_EQ(w->isVisible(), w->objectName() == c.Control) << w->objectName().toStdString();
        if (auto *box = d->findChild<QComboBox *>(c.Control))
            EXPECT_EQ(box->currentText(), c.Version);
        else if (auto *edit = d->findChild<QLineEdit *>(c.Control))
            EXPECT_EQ(edit->text(), c.Version);
    }
}

TEST_F(AQBuilder, ChoosingOracle8WritesTheSqlAgain)
{
    auto d = dialog();
    d->LoadSql(joinedSql);
    d->cbSyntaxProvider->setCurrentText("Oracle");
    // Picking the dialect selects its newest version, which keeps the ANSI join.
    EXPECT_EQ(d->cbOracleVersion->currentText(), "Oracle 10");
    EXPECT_TRUE(d->Sql().contains("LEFT OUTER JOIN")) << d->Sql().toStdString();
    d->cbOracleVersion->setCurrentText("Oracle 8");
    // The older version has no ANSI joins. The left join becomes a comma list with a (+) condition
    // on the dept side, and every name is quoted.
    EXPECT_EQ(d->Sql().toStdString(), "SELECT \"e\".\"name\",\n  \"d\".\"title\"\nFROM \"emp\" \"e\",\n  \"dept\" \"d\"\n"
                                      "WHERE \"e\".\"dept_id\" = \"d\".\"id\"(+)\nORDER BY \"e\".\"name\"");
    // Switching versions rewrites the text, yet Edited stays false while QueryChanged turns true.
    EXPECT_FALSE(d->Edited()) << "text the builder writes is no edit";
    EXPECT_TRUE(d->QueryChanged());
    // and back to ANSI joins with Oracle 9
    d->cbOracleVersion->setCurrentText("Oracle 9");
    EXPECT_TRUE(d->Sql().contains("LEFT OUTER JOIN \"dept\" \"d\" ON")) << d->Sql().toStdString();

    // MySQL takes its version as typed, as the builder writes it
    d->cbSyntaxProvider->setCurrentText("MySQL");
    EXPECT_TRUE(d->edMyVersion->isVisibleTo(d.get()));
    d->edMyVersion->setText("5.1");
    // setText does not emit editingFinished, so the test emits it. The typed version is completed
    // to three parts ("5.1" becomes "5.1.0") and passed to the builder.
    emit d->edMyVersion->editingFinished();
    EXPECT_EQ(d->edMyVersion->text(), "5.1.0");
    EXPECT_EQ(d->QueryBuilder->Syntax().MySqlVersion, "5.1.0");
}

TEST_F(AQBuilder, EditorAndDesignerKeepInStep)
{
    auto d = dialog();
    d->LoadSql(QString());
    EXPECT_FALSE(d->QueryChanged());
    typeSql(*d, "select name from emp where id > 1");
    EXPECT_FALSE(d->Edited());
    EXPECT_TRUE(d->QueryChanged());
    // Reading the typed text gave the designer one source, while the editor keeps the text as
    // typed.
    ASSERT_EQ(d->QueryBuilder->Query().Sources.size(), 1u);
    EXPECT_EQ(d->Sql(), "select name from emp where id > 1") << "reading the text leaves it as typed";

    // a change in the diagram writes the text anew
    d->QueryBuilder->AddTable({"dept"});
    // A diagram change rewrites the text in the builder's layout with qualified names, and keeps
    // the typed condition.
    EXPECT_EQ(d->Sql().toStdString(), "SELECT emp.name\nFROM emp,\n  dept\nWHERE emp.id > 1");

    // an error: its message, the caret at its place, the query kept
    typeSql(*d, "select name\nfrom emp where");
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_EQ(prompts.Messages[0].Text, "Error at line 2, column 15: Condition expected, but end of text found");
    int line = 0, index = 0;
    editor(*d)->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 14);
    // The failed text leaves the query as it was, with both tables.
    EXPECT_EQ(d->QueryBuilder->Query().Sources.size(), 2u);
    EXPECT_EQ(d->Sql(), "select name\nfrom emp where") << "the typed text stays";
}

TEST_F(AQBuilder, ALoadedStatementIsReplacedOnlyWhenTheUserAgrees)
{
    auto d = dialog();
    d->LoadSql("delete from emp where id = 3");
    // The Replies answer the next two prompts in order.
    prompts.Replies = {QMessageBox::No, QMessageBox::Yes};
    d->QueryBuilder->AddTable({"emp"});
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Replace Loaded SQL by the new SELECT query?");
    EXPECT_EQ(prompts.Messages[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(d->Sql(), "delete from emp where id = 3");
    // Answering No keeps the loaded text and also drops the table just added.
    EXPECT_TRUE(d->QueryBuilder->Query().IsEmpty());
    d->QueryBuilder->AddTable({"emp"});
    EXPECT_EQ(d->Sql(), "SELECT *\nFROM emp");
}

TEST_F(AQBuilder, TheDataPageRunsTheSelect)
{
    auto d = dialog();
    d->LoadSql(joinedSql);
    d->show();
    d->PC->setCurrentWidget(d->tsData);
    ASSERT_TRUE(d->DataActive());
    QTableView *grid = d->DBGridEh1;
    // The left join keeps Cid, whose title is null, so three rows come back.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "title");
    EXPECT_EQ(grid->model()->index(2, 0).data().toString(), "Cid");
    EXPECT_FALSE(grid->model()->index(2, 1).data().isValid()) << "null shows empty";
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(d->DBGridEh1->FilterHeader()->Editor(0));
    EXPECT_FALSE(d->DBGridEh1->FilterHeader()->Editor(0)->isVisible()) << "no filter row here";

    // sorted by a title click, found by Find, rows added and deleted in memory
    grid->sortByColumn(0, Qt::DescendingOrder);
    // Sorted by name descending, Cid comes first.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "Cid");
    prompts.Answers = {"stock"};
    d->FindInGrid();
    // Find matches "stock" ignoring case and moves to the cell.
    EXPECT_EQ(grid->currentIndex().data().toString(), "Stock");
    d->AddRecord();
    EXPECT_EQ(d->Data().rowCount(), 4);
    d->DeleteRecord();
    d->DeleteRecord();
    // Additions and deletions stay in memory: 3 + 1 - 2 = 2.
    EXPECT_EQ(d->Data().rowCount(), 2);
    // Refresh reads the rows again
    QString msg;
    // Written directly to the database, so only a reread can show it. The new row joins Sales,
    // which gives four rows after Refresh.
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(), {"insert into emp values (4, 'Dee', 10)"}, msg));
    d->tbRefresh->trigger();
    EXPECT_EQ(d->Data().rowCount(), 4);

    // printing: the print dialog, then the pages
    const QString pdf = QFileInfo(db.Path()).dir().filePath("grid.pdf");
    // The answer gives the print's output file name.
    prompts.Answers = {pdf};
    d->tbPrint->trigger();
    EXPECT_TRUE(QFile(pdf).size() > 0);
    int pages = 0;
    WhenModal([&](QWidget *W) {
        auto *f = qobject_cast<TPreviewFormEh *>(W);
        ASSERT_TRUE(f);
        pages = f->SynEditPrintPreview->pageCount();
        f->bClose->trigger();
    });
    d->tbPreview->trigger();
    EXPECT_EQ(pages, 1);

    // only SELECT statements run
    d->PC->setCurrentWidget(d->tsQuery);
    typeSql(*d, "update emp set name = 'X'");
    d->PC->setCurrentWidget(d->tsData);
    EXPECT_FALSE(d->DataActive());
    // The non-SELECT text is parsed but not run. The Data page stays inactive and empty, and the
    // table is unchanged.
    EXPECT_EQ(prompts.Messages.last().Text, "Cannot execute  Non-Select statement.");
    EXPECT_EQ(d->Data().rowCount(), 0);
    EXPECT_EQ(vxtest::QueryRows(db.ConnectionString(), "select count(*) from emp where name = 'X'"),
              (QList<QStringList>{{"0"}}));

    // typed text that has not been read yet is read first
    d->PC->setCurrentWidget(d->tsQuery);
    // The text is set without a focus-out, so it is unread until the tab switch reads it.
    editor(*d)->setText("select title from dept");
    d->PC->setCurrentWidget(d->tsData);
    EXPECT_TRUE(d->DataActive());
    EXPECT_EQ(d->Data().rowCount(), 2);
}

// The windows people look at (scripts/screenshots): the designer with a
// joined query and its SQL, the query tree, and the Data page.
TEST_F(AQBuilder, ShowsAJoinedQuery)
{
    // Two passes: first the designer with its query tree, then the Data page with the tree hidden.
    for (const bool data : {false, true}) {
        auto d = dialog(40);
        d->LoadSql("SELECT e.name AS \"Employee\",\n  d.title,\n  e.id\nFROM emp e\n"
                   "  LEFT OUTER JOIN dept d ON e.dept_id = d.id\nWHERE e.id < 10\nORDER BY e.name");
        d->SetTheme(3);
        d->QueryBuilder->SetTreeVisible(!data);
        if (data)
            d->PC->setCurrentWidget(d->tsData);
        WhenModal([data](QWidget *W) {
            auto *dlg = static_cast<TfmAQBuilder *>(W);
            EXPECT_EQ(dlg->DataActive(), data);
            EXPECT_EQ(dlg->sbShowQueryTree->isChecked(), !data);
            // Cancel is clicked after 50 ms so the window paints first. Clicking directly would
            // close it before it is drawn.
            QTimer::singleShot(50, dlg, [dlg] { dlg->CancelBtn->click(); });
        });
        d->exec();
    }
}

TEST_F(AQBuilder, PropertiesSetTheTreePaneAndTheLineBreaks)
{
    auto d = dialog();
    d->LoadSql("select name from emp");
    d->QueryBuilder->SetTreeVisible(false);
    WhenModal([](QWidget *W) {
        // The properties dialog is modal, so the handler sets its boxes and accepts it.
        W->findChild<QCheckBox *>("cbShowQueryTree")->setChecked(true);
        W->findChild<QCheckBox *>("cbBreakLines")->setChecked(false);
        static_cast<TDlgFrm *>(W)->OKBtn->click();
    });
    d->sbProperties->click();
    EXPECT_TRUE(d->sbShowQueryTree->isChecked());
    EXPECT_TRUE(d->QueryBuilder->TreeVisible());
    d->QueryBuilder->AddTable({"dept"});
    // With line breaks off, the builder writes the SQL on one line.
    EXPECT_EQ(d->Sql(), "SELECT emp.name FROM emp, dept");
    // the toggle button hides the pane again, and the choice is kept for the next dialog
    d->sbShowQueryTree->click();
    EXPECT_FALSE(d->QueryBuilder->TreeVisible());
    // A new dialog reads the stored options and finds line breaks still off.
    EXPECT_FALSE(dialog()->QueryBuilder->Options().BreakLines);
    TQbOptions restore;
    // Saving a default-constructed TQbOptions stores the options again, so later dialogs do not
    // read the switched-off line breaks.
    restore.Save();
}
