// The target options dialog: each kind's layout, the loading options and the
// settings it hands back to the mapping editor, and the table lists it reads
// through the connection browser.

#include "DialogControls.h"
#include "ConnectionDlgTestSupport.h"
#include "FormStorageUn.h"
#include "OdbcTestSupport.h"
#include "OracleFake.h"
#include "SqlToolsSeams.h"
#include "TargetOptRules.h"
#include "TableBrowserUn.h"
#include "TargetOptUn.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Sets every field to a value that differs from the dialog's defaults, so a test can tell which
// values the dialog kept on a round trip. The batch size 250 differs from the spin boxes' starting
// 1000, and the empty SqlSeparator lets each kind's own separator show through.
TTargetSettings settingsOf(TDataTargetType Type, TTransformationType T = ttADD)
{
    TTargetSettings s;
    s.TargetType = Type;
    s.TargetRec.Server = "srv";
    s.TargetRec.Database = "sales";
    s.TargetRec.UserName = "scott";
    s.TargetRec.Password = "tiger";
    s.TargetRec.TargetTable = "ORDERS";
    s.TargetRec.TransformationType = T;
    s.UseOracleDirectPath = true;
    s.CommitData = true;
    s.FireTriggers = s.KeepNulls = s.WriteRejected = true;
    s.BatchSize = 250;
    s.SqlSeparator = "";
    s.RejectedDelimiter = ";";
    s.RejectedQuote = "\"";
    return s;
}

// An ODBC target on a SQLite file: a connection string is taken as one only
// without a user name and password.
TTargetSettings sqliteTarget(const TSqliteDb &Db)
{
    // Server carries the whole connection string, and the user name and password are cleared
    // because a target is read as a connection string only when both are empty.
    TTargetSettings s = settingsOf(dtODBC);
    s.TargetRec.Server = WideToAnsi(Db.ConnectionString());
    s.TargetRec.UserName = s.TargetRec.Password = "";
    return s;
}

} // namespace

// Checks what a fresh dialog shows before any settings are loaded: item 0 of both radio groups,
// both size boxes at 1000, the array size bounded by kMaxBatchSize, and a masked password.
TEST(TTargetOptFrm, StartsAsThePartSays)
{
    TTargetOptFrm dlg;
    EXPECT_EQ(dlg.windowTitle(), "Data Target Options");
    EXPECT_FALSE(dlg.fs.Active);
    EXPECT_EQ(dlg.cbDbType->ItemIndex(), 0);
    EXPECT_EQ(dlg.rgTransformation->ItemIndex(), 0);
    EXPECT_EQ(dlg.rseArraySize->minimum(), 0);
    EXPECT_EQ(dlg.rseArraySize->maximum(), kMaxBatchSize);
    EXPECT_EQ(dlg.rseArraySize->value(), 1000);
    EXPECT_EQ(dlg.rseBatchSize->minimum(), 0);
    EXPECT_EQ(dlg.rseBatchSize->value(), 1000);
    EXPECT_EQ(dlg.cbDataDelimeter->currentText(), ",");
    EXPECT_EQ(items(dlg.cbDataDelimeter), (QStringList{",", ";", "/", "\\", "|", "TAB"}));
    EXPECT_EQ(dlg.cbDataQuote->currentText(), "'");
    EXPECT_EQ(items(dlg.cbSeparator), (QStringList{"/", "GO"}));
    EXPECT_EQ(dlg.tdPasswordEdt->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.cbCommit->toolTip(), "Works only for conventional path");
    EXPECT_EQ(dlg.findChild<QGroupBox *>("gbConventional")->title(), "Convetional path:");
    // No administrator command is set in the tests.
    EXPECT_TRUE(dlg.btnOdbcAdmin->isHidden());
}

TEST(TTargetOptFrm, EachKindsLayout)
{
    // Each case pairs an item of cbDbType with the server label it shows, whether the database
    // field and the system-tables box appear, the page pcAdv turns to, and the separator filled
    // in.
    struct Case {
        int Item;
        const char *Label;
        bool Database, SystemTables;
        int Page;
        const char *Separator;
    };
    const Case cases[] = {
        {0, "Tns Name:", false, false, 0, "/"},
        {1, "Server Name:", true, false, 1, "GO"},
        {2, "Data Source:", false, true, 2, ""},
    };
    for (const Case &c : cases) {
        TTargetOptFrm dlg;
        // Before a kind is set the label reads the generic "Server:", so the check after show()
        // proves that SetTargetType relabels it.
        EXPECT_EQ(dlg.Label5->text(), "Server:");
        dlg.SetTargetType(TargetTypeOfItem(c.Item));
        dlg.show();
        EXPECT_EQ(dlg.Label5->text(), c.Label);
        // Visibility is checked relative to the connection page PC->widget(1), because isVisibleTo
        // ignores whether that page, or the dialog itself, is currently shown.
        QWidget *page = dlg.PC->widget(1);
        EXPECT_EQ(dlg.DatabaseEd->isVisibleTo(page), c.Database);
        EXPECT_EQ(dlg.Label18->isVisibleTo(page), c.Database);
        EXPECT_EQ(dlg.cbShowSystemTables->isVisibleTo(page), c.SystemTables);
        EXPECT_EQ(dlg.pcAdv->currentIndex(), c.Page);
        EXPECT_EQ(dlg.cbSeparator->currentText(), c.Separator);
        // A separator already set stays.
        dlg.cbSeparator->setEditText("@@");
        dlg.cbDbType->Button(c.Item)->click();
        EXPECT_EQ(dlg.cbSeparator->currentText(), "@@");
    }
}

// Adding to a SQL Server target shows the bulk-copy page with the direct path (index 0). Any other
// transformation turns to the commit page and forces the conventional path, and going back to
// adding does not undo that choice.
TEST(TTargetOptFrm, TransformationDecidesLoadingPage)
{
    TTargetOptFrm dlg;
    dlg.SetEditorSettings(settingsOf(dtSqlServer), false);
    dlg.show();
    EXPECT_EQ(dlg.pcAdv->currentIndex(), 1); // bulk-copy options
    EXPECT_EQ(dlg.rgOraclePathType->ItemIndex(), 0);
    dlg.rgTransformation->Button(ttDELETE)->click();
    EXPECT_EQ(dlg.pcAdv->currentIndex(), 2); // "Commit:"
    EXPECT_EQ(dlg.rgOraclePathType->ItemIndex(), 1);
    // Adding again shows the bulk options but keeps the conventional path.
    dlg.rgTransformation->Button(ttADD)->click();
    EXPECT_EQ(dlg.pcAdv->currentIndex(), 1);
    EXPECT_EQ(dlg.rgOraclePathType->ItemIndex(), 1);
}

// Loads each kind and transformation and reads the settings straight back. The checks show what is
// kept, what the kind replaces (the separator), and what stays false because it was never set
// (KeepIdentity, CheckConstraints, AbortOnError).
TEST(TTargetOptFrm, EditorSettingsPerKind)
{
    struct Case {
        TDataTargetType Type;
        TTransformationType T;
        bool Direct;
    };
    for (const Case &c : {Case{dtOracle, ttADD, true}, Case{dtOracle, ttUPDATE, false},
                          Case{dtSqlServer, ttADD, true}, Case{dtSqlServer, ttADDUPDATE, false},
                          Case{dtODBC, ttDELETE, false}, Case{dtODBC, ttADD, true}}) {
        // Tags failures with Type*10 + T; for example, a type of value 2 with a transformation of
        // value 1 prints 21.
        SCOPED_TRACE(int(c.Type) * 10 + c.T);
        const TTargetSettings in = settingsOf(c.Type, c.T);
        TTargetOptFrm dlg;
        dlg.SetEditorSettings(in, false);
        dlg.show();
        TTargetSettings out = dlg.EditorSettings();
        EXPECT_EQ(out.TargetType, c.Type);
        EXPECT_EQ(out.TargetRec.Server, "srv");
        EXPECT_EQ(out.TargetRec.Database, "sales");
        EXPECT_EQ(out.TargetRec.UserName, "scott");
        EXPECT_EQ(out.TargetRec.Password, "tiger");
        EXPECT_EQ(out.TargetRec.TargetTable, "ORDERS");
        EXPECT_EQ(out.TargetRec.TransformationType, c.T);
        EXPECT_EQ(out.UseOracleDirectPath, c.Direct); // anything but adding loads conventionally
        EXPECT_TRUE(out.CommitData);
        EXPECT_EQ(out.BatchSize, 250);
        EXPECT_TRUE(out.FireTriggers && out.KeepNulls && out.WriteRejected);
        EXPECT_FALSE(out.KeepIdentity || out.CheckConstraints || out.AbortOnError);
        EXPECT_EQ(out.SqlSeparator, c.Type == dtOracle ? "/" : c.Type == dtSqlServer ? "GO" : "");
        EXPECT_EQ(out.RejectedDelimiter, ";");
        EXPECT_EQ(out.RejectedQuote, "\"");

        // The control the kind shows decides CommitData and BatchSize.
        dlg.rgCommit->SetItemIndex(1);
        dlg.cbCommit->setChecked(true);
        dlg.rseBatchSize->setValue(2000);
        dlg.rseArraySize->setValue(300);
        out = dlg.EditorSettings();
        EXPECT_EQ(out.CommitData, c.Type == dtOracle);
        EXPECT_EQ(out.BatchSize, c.Type == dtSqlServer ? 2000 : 300);
        dlg.rgCommit->SetItemIndex(0);
        dlg.cbCommit->setChecked(false);
        EXPECT_EQ(dlg.EditorSettings().CommitData, c.Type != dtOracle);
    }
}

TEST(TTargetOptFrm, SizesAndRejectedDelimiter)
{
    // The array size 0 is "Automatic" (the writer chooses), 1 one record at a
    // time; larger sizes go up to what a writer takes.
    struct Case {
        // Each case gives a stored BatchSize and what both spin boxes show for it. A negative size
        // falls to 0 in both boxes. A size above kMaxBatchSize is clipped only in the array box:
        // 100000 stays 100000 in rseBatchSize but becomes kMaxBatchSize, shown as "65535", in
        // rseArraySize.
        int Given, Batch, Array;
        const char *Shown;
    };
    for (const Case &c : {Case{0, 0, 0, "Automatic"}, Case{-5, 0, 0, "Automatic"}, Case{1, 1, 1, "1"},
                          Case{50000, 50000, 50000, "50000"}, Case{100000, 100000, kMaxBatchSize, "65535"}}) {
        TTargetSettings s = settingsOf(dtOracle);
        s.BatchSize = c.Given;
        TTargetOptFrm dlg;
        dlg.SetEditorSettings(s, false);
        EXPECT_EQ(dlg.rseBatchSize->value(), c.Batch) << c.Given;
        EXPECT_EQ(dlg.rseArraySize->value(), c.Array) << c.Given;
        EXPECT_EQ(dlg.rseArraySize->text(), c.Shown) << c.Given;
        // An Oracle target reads its size back from rseArraySize, so EditorSettings returns the
        // clipped array value rather than the given one.
        EXPECT_EQ(dlg.EditorSettings().BatchSize, c.Array);
    }
    // Typed, a size stays within the range, and 0 reads as "Automatic".
    TTargetOptFrm dlg;
    // Types into the array box as a user would: selectAll makes the keys replace the old value,
    // and interpretText commits the typed text before value() is read.
    auto type = [&](const char *Text) {
        dlg.rseArraySize->selectAll();
        QTest::keyClicks(dlg.rseArraySize, Text);
        dlg.rseArraySize->interpretText();
        return dlg.rseArraySize->value();
    };
    // 99999 is past the maximum; whether the box refuses digits or clips the value, only the bound
    // is checked.
    EXPECT_LE(type("99999"), kMaxBatchSize);
    EXPECT_EQ(type("0"), 0);
    EXPECT_EQ(dlg.rseArraySize->text(), "Automatic");
    EXPECT_EQ(type("7"), 7);

    // An empty rejected delimiter is shown as "TAB" and handed back as "TAB" rather than empty.
    TTargetSettings s = settingsOf(dtODBC);
    s.RejectedDelimiter.clear();
    dlg.SetEditorSettings(s, false);
    EXPECT_EQ(dlg.cbDataDelimeter->currentText(), "TAB");
    EXPECT_EQ(dlg.EditorSettings().RejectedDelimiter, "TAB");
}

// SetTargetType with dtText selects item 2, and GetTargetType then reports dtODBC: a text target
// shares the third item and comes back as ODBC.
TEST(TTargetOptFrm, RecordAndTypeOperations)
{
    TTargetOptFrm dlg;
    dlg.SetTargetType(dtText);
    EXPECT_EQ(dlg.cbDbType->ItemIndex(), 2);
    EXPECT_EQ(dlg.GetTargetType(), dtODBC);
    dlg.SetTargetType(dtSqlServer);
    EXPECT_EQ(dlg.GetTargetType(), dtSqlServer);

    TDataTargetRec r;
    r.TransformationType = ttUPDATE;
    dlg.SetTargetRec(r);
    EXPECT_EQ(dlg.rgTransformation->ItemIndex(), ttUPDATE);
    // Because GetTargetRec reads the transformation from the radio group, the record also comes
    // back as ttUPDATE.
    r.TransformationType = TTransformationType(9); // unknown: the choice stays
    dlg.SetTargetRec(r);
    EXPECT_EQ(dlg.rgTransformation->ItemIndex(), ttUPDATE);
    EXPECT_EQ(dlg.GetTargetRec().TransformationType, ttUPDATE);

    dlg.cbTdServer->setEditText("host");
    dlg.DatabaseEd->setEditText("db");
    dlg.tdUserEdt->setText("u");
    dlg.tdPasswordEdt->setText("p");
    // The server text fills both ServerName and OracleDatabase, and the SQL Server kind maps to
    // dsSqlServer.
    TReaderConnection c;
    dlg.TargetAsReaderConnection(c);
    EXPECT_EQ(c.SourceType, dsSqlServer);
    EXPECT_EQ(c.ServerName, "host");
    EXPECT_EQ(c.OracleDatabase, "host");
    EXPECT_EQ(c.Database, "db");
    EXPECT_EQ(c.UserName, "u");
    EXPECT_EQ(c.Password, "p");
}

// Runs EditTargetSettings modally four times, closing with OK, Return, Cancel and Escape. Only the
// first two return true and write the edited table and batch size into s; the other two leave s as
// it was.
TEST(TTargetOptFrm, EditorRoundOkEnterAndCancel)
{
    TFakePrompts prompts;
    const TTargetSettings before = settingsOf(dtSqlServer, ttADD);
    enum TClose { cOk, cEnter, cCancel, cEscape };
    for (TClose how : {cOk, cEnter, cCancel, cEscape}) {
        TTargetSettings s = before;
        // The callback receives the dialog once it runs modally, edits two fields, then closes it
        // the chosen way.
        WhenModal([&](QWidget *w) {
            auto *dlg = qobject_cast<TTargetOptFrm *>(w);
            ASSERT_TRUE(dlg);
            dlg->cbtdTables->setEditText("CUSTOMERS");
            dlg->rseBatchSize->setValue(5000);
            switch (how) {
            case cOk: dlg->OKBtn->click(); break;
            case cEnter: QTest::keyClick(dlg, Qt::Key_Return); break;
            case cCancel: dlg->CancelBtn->click(); break;
            case cEscape: QTest::keyClick(dlg, Qt::Key_Escape); break;
            }
        });
        const bool ok = TTargetOptFrm::EditTargetSettings(nullptr, 1, s, false, false);
        EXPECT_EQ(ok, how == cOk || how == cEnter) << how;
        EXPECT_EQ(s.TargetRec.TargetTable, ok ? "CUSTOMERS" : "ORDERS") << how;
        EXPECT_EQ(s.BatchSize, ok ? 5000 : 250) << how;
    }
    // None of the four ways of closing may raise a prompt.
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// With the target database disabled, every connection field is locked but the table box stays
// editable. Loading again with false unlocks them.
TEST(TTargetOptFrm, DisabledTargetDatabase)
{
    TTargetOptFrm dlg;
    dlg.SetEditorSettings(settingsOf(dtODBC), true);
    for (QWidget *w : {static_cast<QWidget *>(dlg.cbDbType), static_cast<QWidget *>(dlg.cbTdServer),
                       static_cast<QWidget *>(dlg.DatabaseEd), static_cast<QWidget *>(dlg.tdUserEdt),
                       static_cast<QWidget *>(dlg.tdPasswordEdt)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(dlg.cbtdTables->isEnabled());
    dlg.SetEditorSettings(settingsOf(dtODBC), false);
    EXPECT_TRUE(dlg.cbTdServer->isEnabled());
}

// Lists the tables of a real SQLite file reached through ODBC, including a name with a space.
TEST(TTargetOptFrm, TablesOfAnOdbcTarget)
{
    TFakePrompts prompts;
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {"create table T1(x int)", "create table \"T 2\"(x int)"}, msg))
        << msg.toStdString();
    TTargetSettings s = sqliteTarget(db);
    s.TargetRec.TargetTable = "";
    TTargetOptFrm dlg;
    dlg.SetEditorSettings(s, false);
    dlg.show();

    // Opening the empty list fills it; a filled list is not read again.
    dlg.cbtdTables->showPopup();
    dlg.cbtdTables->hidePopup();
    // The name containing a space comes back quoted; T1 does not.
    EXPECT_EQ(items(dlg.cbtdTables), (QStringList{"T1", "\"T 2\""}));
    // T3 is created after the first listing, so the second popup shows whether the list is read
    // again.
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {"create table T3(x int)"}, msg));
    dlg.cbtdTables->showPopup();
    dlg.cbtdTables->hidePopup();
    EXPECT_EQ(dlg.cbtdTables->count(), 2);
    EXPECT_TRUE(prompts.Messages.isEmpty());

    // The button reads the list again, picks up T3 and reports "Done!" as information.
    dlg.btnGetTablesList->click();
    EXPECT_EQ(dlg.cbtdTables->count(), 3);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Done!");
    EXPECT_EQ(prompts.Messages[0].Type, mtInformation);

    // A listing that fails says why, and only that.
    prompts.Messages.clear();
    // An unknown driver makes the listing fail. The one error must not repeat the password carried
    // in the string, and the three entries already listed stay.
    dlg.cbTdServer->setEditText("DRIVER={No Such Driver};PWD=hunter2");
    dlg.btnGetTablesList->click();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_FALSE(prompts.Messages[0].Text.contains("hunter2"));
    EXPECT_EQ(dlg.cbtdTables->count(), 3);
}

// With a fake Oracle driver installed, the button lists only the row that driver returns. The
// driver is removed before the assertions, so a failed ASSERT cannot leave it set for later tests.
TEST(TTargetOptFrm, OracleTablesLeaveViewsOut)
{
    TFakePrompts prompts;
    auto driver = std::make_shared<TFakeOracleDriver>();
    SetDefaultOracleDriver(driver);
    driver->AddAnswer("all_tables", {{"X", 1, 60, 0, 0, true}}, {{QString("SCOTT.EMP")}});
    TTargetOptFrm dlg;
    dlg.SetEditorSettings(settingsOf(dtOracle), false);
    dlg.btnGetTablesList->click();
    SetDefaultOracleDriver(nullptr);
    EXPECT_EQ(items(dlg.cbtdTables), (QStringList{"SCOTT.EMP"}));
    ASSERT_EQ(driver->Calls.size(), 1u);
    EXPECT_EQ(driver->Calls[0].Sql.split('\n').value(1), "/*");
    // The credentials come from settingsOf: user scott, and srv used as the Oracle database.
    EXPECT_EQ(driver->LastUser, "scott");
    EXPECT_EQ(driver->LastDatabase, "srv");
}

// The browser stub counts calls, records the table list and connection string it receives, and
// returns Answer as the chosen table.
TEST(TTargetOptFrm, BrowseData)
{
    TFakePrompts prompts;
    TBrowserStub browser;
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {"create table T1(x int)", "create table T2(x int)"}, msg));
    TTargetSettings s = sqliteTarget(db);
    TTargetOptFrm dlg;
    dlg.SetEditorSettings(s, false);
    dlg.SetTheme(2);

    browser.Answer = "T2";
    dlg.btnBrowseData->click();
    EXPECT_EQ(browser.Calls, 1);
    EXPECT_EQ(browser.Tables, (QStringList{"T1", "T2"}));
    // The connection string handed to the browser is the ODBC string wrapped after a fixed
    // provider prefix.
    EXPECT_TRUE(browser.Connection.startsWith("Provider=MSDASQL.1;Extended Properties="))
        << browser.Connection.toStdString();
    EXPECT_EQ(dlg.cbtdTables->currentText(), "T2");

    browser.Answer.clear(); // cancelled: the table stays
    dlg.btnBrowseData->click();
    EXPECT_EQ(dlg.cbtdTables->currentText(), "T2");

    // No tables and no list: nothing to browse, and nothing said.
    TTargetOptFrm broken;
    TTargetSettings b = sqliteTarget(db);
    b.TargetRec.Server = "DRIVER={No Such Driver}";
    broken.SetEditorSettings(b, false);
    broken.btnBrowseData->click();
    EXPECT_EQ(browser.Calls, 2);
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// With the last argument true, EditTargetSettings fills the table list before the dialog shows. A
// server that fails leaves the list empty and raises no prompt.
TEST(TTargetOptFrm, EditorRoundListsTablesFirst)
{
    TFakePrompts prompts;
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {"create table T1(x int)"}, msg));
    for (const char *server : {"good", "DRIVER={No Such Driver}"}) {
        TTargetSettings s = sqliteTarget(db);
        if (QByteArray(server) != "good")
            s.TargetRec.Server = server;
        int listed = -1;
        WhenModal([&](QWidget *w) {
            listed = static_cast<TTargetOptFrm *>(w)->cbtdTables->count();
            static_cast<TTargetOptFrm *>(w)->CancelBtn->click();
        });
        EXPECT_FALSE(TTargetOptFrm::EditTargetSettings(nullptr, 0, s, false, true));
        EXPECT_EQ(listed, QByteArray(server) == "good" ? 1 : 0) << server;
    }
    EXPECT_TRUE(prompts.Messages.isEmpty()); // a failing first list is not shown
}

// Tabbing into the database field of a SQL Server target starts a database listing, here with the
// prompts aimed at DatabaseEd. Exactly one error must result, so moving focus while the message is
// shown does not start a second listing.
TEST(TTargetOptFrm, DatabaseListOnEnteringIsGuarded)
{
    TRefocusingPrompts prompts;
    TTargetOptFrm dlg;
    prompts.Target = dlg.DatabaseEd;
    TTargetSettings s = settingsOf(dtSqlServer);
    s.TargetRec.Server = noServer;
    // Only the first four characters are searched for, so a message that cuts the password at the
    // semicolon is caught as well.
    s.TargetRec.Password = "s3cr;et";
    dlg.SetEditorSettings(s, false);
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(dlg.DatabaseEd, &e);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_FALSE(prompts.Messages[0].Text.contains("s3cr"));
}

// The ODBCAdministrator setting decides whether the button shows and what it starts. Restore
// clears the setting on every way out, including a failed ASSERT.
TEST(TTargetOptFrm, OdbcAdministratorFromTheSetting)
{
    TFakePrompts prompts;
    struct Restore {
        ~Restore() { TFormStorage("Wizard\\").WriteString("ODBCAdministrator", QString()); }
    } restore;
    // The setting is a command line that starts, so clicking the button raises no message.
    TFormStorage("Wizard\\").WriteString("ODBCAdministrator", "true --ignored");
    {
        TTargetOptFrm dlg;
        EXPECT_FALSE(dlg.btnOdbcAdmin->isHidden());
        EXPECT_EQ(dlg.btnOdbcAdmin->toolTip(), "ODBC Data Source Administrator");
        dlg.btnOdbcAdmin->click();
        EXPECT_TRUE(prompts.Messages.isEmpty());
    }
    // A path that cannot be started produces exactly one message naming it.
    TFormStorage("Wizard\\").WriteString("ODBCAdministrator", "/no/such/odbc-administrator");
    TTargetOptFrm dlg;
    dlg.btnOdbcAdmin->click();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "Could not start the ODBC administrator: /no/such/odbc-administrator");
}

// Uses the real table browser: Cancel keeps ORDERS, while OK takes the selected second entry, T2.
TEST(TTargetOptFrm, BrowseDataInTheTableBrowser)
{
    TFakePrompts prompts;
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {"create table T1(x int)", "create table T2(x int)"}, msg));
    TTargetOptFrm dlg;
    dlg.SetEditorSettings(sqliteTarget(db), false);
    for (bool ok : {false, true}) {
        WhenModal([&](QWidget *w) {
            auto *b = qobject_cast<TTableBrowserFrm *>(w);
            ASSERT_TRUE(b);
            EXPECT_EQ(items(b->lbTablesList), (QStringList{"T1", "T2"}));
            EXPECT_TRUE(b->QueryBuilder);
            b->lbTablesList->item(1)->setSelected(true);
            (ok ? b->OKBtn : b->CancelBtn)->click();
        });
        dlg.btnBrowseData->click();
        EXPECT_EQ(dlg.cbtdTables->currentText(), ok ? "T2" : "ORDERS");
    }
}
