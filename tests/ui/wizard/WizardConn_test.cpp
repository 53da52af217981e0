// The wizard's connection pages against real databases (SQLite and
// PostgreSQL through the ODBC layer): checks, table lists, the search box,
// the mask and the moves between the lists, and the target page.
#include "WizardTestSupport.h"
#include "WizardUn.h"

#include "OdbcTestSupport.h"
#include "SqlEditorUn.h"
#include "SqlToolsSeams.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace wiztest;

namespace {
// Returns the text of each row of a list widget, in the order shown, so a list's contents can be
// compared as plain strings.
QStringList items(QListWidget *L)
{
    QStringList out;
    for (int i = 0; i < L->count(); ++i)
        out << L->item(i)->text();
    return out;
}

// Table names without their schema or catalogue, in lower case and sorted,
// so SQLite's and PostgreSQL's lists compare alike.
QStringList tables(const QStringList &Names)
{
    QStringList out;
    // Keeps what follows the last dot. With no dot, lastIndexOf gives -1 and mid(0) keeps the
    // whole name, so "Orders" and "public.Orders" both become "orders".
    for (const QString &n : Names)
        out << n.mid(n.lastIndexOf('.') + 1).toLower();
    out.sort();
    return out;
}

// Table names as the list shows them: schema-qualified on PostgreSQL.
class WizardConn : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        // If the base fixture skipped the database or failed, the tables are not made and no
        // wizard is built, so w stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Three names share "cust" but differ in case and suffix, which gives the search and mask
        // cases. Orders is the table the target page picks.
        exec({"create table Customers (Id integer primary key, Name varchar(40))",
              "create table Customers2009 (Id integer primary key)", "create table cust_2009 (Id integer)",
              "create table Orders (Id integer primary key, Amount numeric)"});
        w = std::make_unique<TWizardFrm>();
        w->FSourceConnectionEnabled = w->FImportConnectionEnabled = w->FTargetConnectionEnabled = true;
    }
    // The name a table has in the lists (schema-qualified on PostgreSQL).
    QString listed(const QString &Table) const { return listedIn(w->lb, Table); }
    // Returns the first name that equals Table, or that ends in "." plus Table in lower case and
    // contains the schema. If nothing matches, Table comes back unchanged, so a failing lookup
    // shows up as a missing item rather than an empty string.
    QString listedIn(const QStringList &Names, const QString &Table) const
    {
        for (const QString &n : Names)
            if (n == Table || (n.endsWith("." + Table.toLower()) && n.contains(schema)))
                return n;
        return Table;
    }
    void search(const QString &Text)
    {
        // setText alone does not emit textEdited, so the signal is emitted by hand to run the
        // handler as typing would.
        w->JvIncSearch->setText(Text);
        emit w->JvIncSearch->textEdited(Text);
    }
    void mask(const QString &Text)
    {
        // Same as search: the mask handler listens to textEdited, which setText does not emit.
        w->ODBCMaskEdt->setText(Text);
        emit w->ODBCMaskEdt->textEdited(Text);
    }
    // Export: the database tab of the source page describes the exported database.
    void openExportSource(const QString &Server)
    {
        // The mode and the database type are set before the page is entered, because entering runs
        // the type change. The server is set once the page is showing.
        w->SetExportMode(true);
        w->cbDbType2->setEditText("ODBC");
        w->SetActivePage(wpOdbcSource);
        w->cbServer->setEditText(Server);
    }

    THostArguments args{{"host"}};
    // Collects the messages the wizard would show; the tests read them through Messages and clear
    // them between steps.
    TFakePrompts prompts;
    // Built in SetUp only when the database is available.
    std::unique_ptr<TWizardFrm> w;
};
} // namespace

TEST_P(WizardConn, ExportSourceListsSearchesAndMasksTables)
{
    openExportSource(cs);
    EXPECT_EQ(w->cbDbType->currentText(), "ODBC"); // the type change ran on entering
    EXPECT_FALSE(w->cbDatabase->isVisibleTo(w.get()));
    w->sbTestConnection->click();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Connected!");
    EXPECT_EQ(prompts.Messages[0].Type, mtInformation);

    // A tested connection lets Next move on. On failure, the last prompt is printed to say why.
    w->NextClick();
    ASSERT_EQ(w->ActivePage(), wpODBCSourceType) << (prompts.Messages.size() > 1 ? prompts.Messages.last().Text.toStdString() : "");
    EXPECT_EQ(w->cbTdServer->currentText(), cs); // the database tab went to the target controls
    EXPECT_TRUE(w->lb.contains(listed("Orders"))) << w->lb.join('|').toStdString();
    EXPECT_TRUE(listed("Orders").endsWith("rders"));
    w->NextClick();
    ASSERT_EQ(w->ActivePage(), wpSourceIsTableOrSql);

    // The search box matches anywhere, without regard to case; the mask
    // chooses among what the search shows, exactly as a run would.
    search(isPostgres() ? schema + ".cust" : "cust");
    // The search ignores case, so all three "cust" tables show and only Orders is hidden.
    EXPECT_EQ(tables(items(w->lbAlTables)), (QStringList{"cust_2009", "customers", "customers2009"}));
    w->cbODBCUseMask->click();
    // Of the three shown, "*2009" picks cust_2009 and Customers2009.
    mask("*2009");
    EXPECT_EQ(tables(items(w->lbSourceTables)), (QStringList{"cust_2009", "customers2009"}));
    mask("*Cust*");
    // The mask compares with case, so "cust_2009" is left out. On PostgreSQL, where the listed
    // names are lower case, nothing matches "*Cust*".
    const QStringList chosen = isPostgres() ? QStringList{} : QStringList{"customers", "customers2009"};
    EXPECT_EQ(tables(items(w->lbSourceTables)), chosen);
    w->cbODBCUseMask->click(); // unticking changes nothing
    mask("");
    EXPECT_EQ(w->lbSourceTables->count(), isPostgres() ? 0 : 2);

    // Empties the chosen list, so the moves that follow start from nothing.
    w->SbLeftAll->click();
    EXPECT_EQ(w->lbSourceTables->count(), 0);
    w->lbAlTables->setCurrentItem(w->lbAlTables->findItems(listed("Customers"), Qt::MatchExactly).value(0));
    w->sbRight->click();
    w->sbRight->click(); // a table is added once
    EXPECT_EQ(items(w->lbSourceTables), QStringList{listed("Customers")});
    w->sbRightAll->click();
    // Moving all copies every table the search shows, which here is the three "cust" tables.
    EXPECT_EQ(items(w->lbSourceTables), items(w->lbAlTables));
    w->lbSourceTables->setCurrentItem(w->lbSourceTables->findItems(listed("Customers"), Qt::MatchExactly).value(0));
    // Removing Customers leaves the two 2009 tables chosen.
    w->sbLeft->click();
    EXPECT_EQ(tables(items(w->lbSourceTables)), (QStringList{"cust_2009", "customers2009"}));

    prompts.Messages.clear();
    // Reloading the table list reports once, with "Done!".
    w->btnGetTablesList->click();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Done!");
    EXPECT_EQ(w->lbAlTables->count(), 3); // the search still applies
}

TEST_P(WizardConn, FailingSourceConnectionsKeepTheWizardOnThePage)
{
    QTemporaryDir dir;
    // The database sits in a folder that does not exist, so the SQLite driver cannot open or
    // create it and the connection fails.
    const QString bad = "DRIVER={SQLite3};Database=" + dir.filePath("missing/dir/x.db") + ";";
    openExportSource(bad);
    w->NextClick();
    EXPECT_EQ(w->ActivePage(), wpOdbcSource);
    ASSERT_FALSE(prompts.Messages.isEmpty());
    EXPECT_EQ(prompts.Messages.last().Text, "Failed to connect to the database please check your connection settings");

    // An import source is checked by opening it.
    w->SetExportMode(false);
    // The import side uses its own controls: rbOdbc, cbODBC and the bthTestConnection button.
    w->rbOdbc->setChecked(true);
    w->SetActivePage(wpOdbcSource);
    w->cbODBC->setEditText(bad);
    prompts.Messages.clear();
    w->NextClick();
    EXPECT_EQ(w->ActivePage(), wpOdbcSource);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Failed to connect to the database please check your connection settings");
    w->cbODBC->setEditText(cs);
    prompts.Messages.clear();
    w->bthTestConnection->click();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Connected!");
    w->NextClick();
    EXPECT_EQ(w->ActivePage(), wpODBCSourceType);
}

TEST_P(WizardConn, TargetPageNeedsAConnectionAndATable)
{
    w->rbText->setChecked(true);
    w->cbDbType->setEditText("ODBC");
    w->SetActivePage(wpTargetConnection);
    // With the ODBC type, the label reads "Data Source:" and the advanced tabs show index 2.
    EXPECT_EQ(w->Label17->text(), "Data Source:");
    EXPECT_EQ(w->pcAdv->currentIndex(), 2);
    QTemporaryDir dir;
    w->cbTdServer->setEditText("DRIVER={SQLite3};Database=" + dir.filePath("missing/dir/x.db") + ";");
    w->NextClick();
    EXPECT_EQ(w->ActivePage(), wpTargetConnection);
    ASSERT_EQ(prompts.Messages.size(), 1); // the connection's message only
    EXPECT_EQ(prompts.Messages[0].Text, "Failed to connect to target database");

    w->cbTdServer->setEditText(cs);
    // A working connection with no table is refused with a single message. It still fills
    // cbtdTables, which is read next.
    w->cbtdTables->setEditText("");
    prompts.Messages.clear();
    w->NextClick();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Please Select a target Table");
    QStringList targets;
    for (int i = 0; i < w->cbtdTables->count(); ++i)
        targets << w->cbtdTables->itemText(i);
    const QString orders = listedIn(targets, "Orders");
    EXPECT_TRUE(targets.contains(orders)) << targets.join('|').toStdString();
    EXPECT_EQ(w->cbDbType2->currentText(), "ODBC"); // the target went to the database tab
    EXPECT_EQ(w->cbServer->currentText(), cs);

    w->cbtdTables->setEditText(orders);
    prompts.Messages.clear();
    w->NextClick();
    // With a connection and a table, Next reaches the transformations page without a prompt.
    EXPECT_EQ(w->ActivePage(), wpTransformations);
    EXPECT_TRUE(prompts.Messages.isEmpty());

    // Choosing a type sets its separator when there is none, and its options.
    w->cbSeparator->setEditText("");
    w->cbDbType->setEditText("SQL SERVER");
    // setEditText does not emit textActivated, so the signal is emitted by hand to apply the
    // type's defaults.
    emit w->cbDbType->textActivated("SQL SERVER");
    EXPECT_EQ(w->cbSeparator->currentText(), "GO");
    EXPECT_EQ(w->cbSqlDelimiter->currentText(), "GO");
    EXPECT_EQ(w->pcAdv->currentIndex(), 1);
    EXPECT_FALSE(w->DatabaseEd->isHidden());
    EXPECT_EQ(w->Label39->text(), "Server Name:");
    w->cbDbType->setEditText("ORACLE");
    emit w->cbDbType->textActivated("ORACLE");
    EXPECT_EQ(w->cbSeparator->currentText(), "GO"); // one already present stays
    EXPECT_EQ(w->Label17->text(), "Tns Name:");
    EXPECT_TRUE(w->cbShowSystemTables->isHidden());
}

TEST_P(WizardConn, BuildSqlHandsTheConnectionToTheQueryBuilder)
{
    QString gotConnection, gotSql;
    int gotTheme = -1;
    // Stands in for the query builder. It records what it is handed and returns a fixed statement,
    // which the wizard then writes into the editor.
    QueryBuilderRun() = [&](QWidget *, const QString &Cs, const QString &Sql, int Theme) {
        gotConnection = Cs;
        gotSql = Sql;
        gotTheme = Theme;
        return QStringLiteral("SELECT Id FROM Orders");
    };
    openExportSource(cs);
    w->UserEd->setText("joe");
    w->rbOdbcStatemet->setChecked(true);
    w->SetSelectStatementText("select 1");
    w->SqlEditorSource->tbBuildSql->trigger();
    // Reset at once, so later steps and tests open the real builder.
    QueryBuilderRun() = nullptr;
    EXPECT_EQ(w->SelectStatementText(), "SELECT Id FROM Orders");
    EXPECT_EQ(gotSql, "select 1");
    EXPECT_EQ(gotTheme, 3);
    // A data source given as a connection string goes whole into the extended properties.
    EXPECT_TRUE(gotConnection.startsWith("Provider=MSDASQL.1;Extended Properties=\"")) << gotConnection.toStdString();
}

TEST_P(WizardConn, BuildSqlOpensTheQueryBuilderOnTheSourceOrSaysWhyNot)
{
    openExportSource(cs);
    w->rbOdbcStatemet->setChecked(true);
    w->SetSelectStatementText("select Id from Customers");
    QString opened;
    // Rejects whichever dialog opens, so the builder is cancelled and the statement must stay as
    // it was.
    WhenModal([&](QWidget *Modal) {
        opened = Modal->objectName();
        static_cast<QDialog *>(Modal)->reject();
    });
    w->SqlEditorSource->tbBuildSql->trigger();
    EXPECT_EQ(opened, "fmAQBuilder");
    EXPECT_EQ(w->SelectStatementText(), "select Id from Customers"); // cancelled
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.first().Text.toStdString();

    // A data source that does not exist gives one message. The message must not reveal the
    // password typed in PasswordEd.
    w->cbServer->setEditText("NoSuchDataSource");
    w->PasswordEd->setText("s3cret");
    w->SqlEditorSource->tbBuildSql->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_FALSE(prompts.Messages[0].Text.contains("s3cret"));
    EXPECT_EQ(w->SelectStatementText(), "select Id from Customers");
}

// Each test runs once for each database the suite is instantiated with; cs and schema come from
// the base fixture.
VX_INSTANTIATE_DB_TEST_SUITE(WizardConn);
