// Shows every page of the wizard, with the sample import loaded and run and
// an export run, for people to look at under Xvfb (scripts/screenshots);
// offscreen it only checks that each page shows.
#include "WizardTestSupport.h"
#include "WizardUn.h"

#include "OdbcTestSupport.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wiztest;

namespace {
// Switches W to Page before showing it, so the first paint is already of that page. The EXPECT
// after the event pumping checks that nothing run during show() or by the queued events moved the
// wizard off Page. Hiding again lets the next call start from a hidden window.
void showPage(TWizardFrm &W, TWizardPage Page)
{
    W.SetActivePage(Page);
    W.show();
    // The picture is taken once the window has been painted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(W.ActivePage(), Page);
    W.hide();
}

// StartRun returns false with its reason in msg. The wait needs both Timer1 stopped and
// IsRunning() false, because either one alone can still hold while the run is unfinished. WaitFor
// gives up after its bound, and the ASSERT turns a hang into a failure.
void runToTheEnd(TWizardFrm &W)
{
    QString msg;
    ASSERT_TRUE(W.StartRun(msg)) << msg.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !W.Timer1->isActive() && !W.IsRunning(); }));
}
} // namespace

TEST(WizardScreens, EveryPage)
{
    // The host gets only its program name and no configuration argument, unlike in RunAsHostWith.
    // show() then leaves the wizard on the page the test chose, and no run starts by itself.
    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    vxtest::TSqliteDb db;
    const QString cs = db.ConnectionString();
    QString msg;
    // orders is lower case to match the TargetTable the script is edited to name below. Customers,
    // Customers2009 and OrderLines give the export's table list and the "Cust" search text
    // something to work on.
    ASSERT_TRUE(vxtest::ExecSql(cs,
                                {"create table orders (CUSTOMERID varchar(10), ORDERNO integer primary key, "
                                 "ORDERDATE date, AMOUNT numeric(10,2))",
                                 "create table Customers (Id integer primary key, Name varchar(40))",
                                 "create table Customers2009 (Id integer primary key, Name varchar(40))",
                                 "create table OrderLines (OrderId integer, Line integer, Item varchar(20))",
                                 "insert into Customers values (1, 'Smith')", "insert into Customers values (2, 'Lee')",
                                 "insert into OrderLines values (10248, 1, 'Pen')"},
                                msg))
        << msg.toStdString();
    const QString csv = dir.filePath("Orders.csv");
    // The added row has a non-numeric order number and a date that does not exist. With
    // IfError=Reject (set below), it gives the rejected-records page a row to show after the run.
    WriteBytes(csv, ReadBytes(VX_SOURCE_DIR "/samples/Orders.csv") + "BADNO,x2,31/02/2024,1.00\r\n");
    QString script = QString::fromUtf8(ReadBytes(VX_SOURCE_DIR "/samples/Orders.trm"));
    // Turning every CR LF into LF first, then every LF into CR LF, gives CR LF endings whether the
    // sample used LF or CR LF, without doubling any CR.
    script.replace("\r\n", "\n").replace("\n", "\r\n");
    // These edits point the sample script at the test database, the copied CSV and the lower-case
    // table, and make bad values rejected.
    script.replace("Server=ODBC_FOXPRO_TARMOX", "Server=" + cs);
    script.replace("SourceFile=Orders.csv", "SourceFile=" + csv);
    script.replace("TargetTable=Orders", "TargetTable=orders");
    script.replace("IfError=Set To Null", "IfError=Reject");
    const QString cfg = dir.filePath("orders.trm");
    WriteBytes(cfg, script.toUtf8());

    TWizardFrm w;
    w.FParseConnection = true;
    w.FSourceConnectionEnabled = w.FImportConnectionEnabled = w.FTargetConnectionEnabled = true;
    // An interval of 0 lets each timer step of the run happen on the next pass of the event loop,
    // so the waits below end quickly.
    w.Timer1->setInterval(0);
    w.rbOpenConf->setChecked(true);
    w.feOpen->SetFileName(cfg);
    ASSERT_TRUE(w.LoadConfigFile(cfg, msg)) << msg.toStdString();
    w.feLog->SetFileName(dir.filePath("orders.log"));
    w.feRejected->SetFileName(dir.filePath("orders.tab"));
    // This gives the SQL-before page text to show. It runs before the import against a table that
    // starts empty.
    w.SetSqlBeforeText("delete from orders\n");
    for (TWizardPage p : {wpWelcome, wpOpen, wpOperationType, wpDSType, wpUseMask, wpTextExcel, wpCrossTable,
                          wpTargetConnection, wpTransformations, wpMapping})
        showPage(w, p);
    // The preview is filled before its page is shown, so the picture has rows in it.
    w.RefreshDataPreview();
    for (TWizardPage p : {wpDataPreview, wpSqlBefore, wpSqlAfter, wpLogging, wpReady})
        showPage(w, p);
    // The import runs before the progress, log and rejected pages are shown, so they display its
    // results.
    runToTheEnd(w);
    for (TWizardPage p : {wpProgress, wpLog, wpRejected, wpSave})
        showPage(w, p);

    // File sources other than text: a workbook, then a folder of tables.
    w.rbExcel->setChecked(true);
    w.feText->SetFileName(dir.filePath("Orders.xls"));
    showPage(w, wpUseMask);
    w.rbDBF->setChecked(true);
    showPage(w, wpUseMask);

    // A database source on the import tab.
    w.rbOdbc->setChecked(true);
    // The import tab's database source is the same SQLite connection string the tables were made
    // in.
    w.cbODBC->setEditText(cs);
    showPage(w, wpOdbcSource);
    showPage(w, wpODBCSourceType);

    // An export of the database's tables into a folder.
    w.SetExportMode(true);
    w.cbDbType2->setEditText("ODBC");
    w.cbServer->setEditText(cs);
    w.deExport->SetFileName(dir.path());
    for (TWizardPage p : {wpTextExcel, wpOdbcSource})
        showPage(w, p);
    w.NextClick(); // the database tab goes to the target controls and lists the tables
    // The statement choice is set first so the table-or-SQL page is pictured with SQL. The table
    // choice and its list follow for the second showing.
    w.rbOdbcStatemet->setChecked(true);
    w.SetSelectStatementText("select Id, Name\nfrom Customers\nwhere Id > 1");
    showPage(w, wpSourceIsTableOrSql);
    w.rbOdbcTables->setChecked(true);
    w.JvIncSearch->setText("Cust");
    w.SetSourceTableItems({"Customers", "OrderLines"});
    for (TWizardPage p : {wpODBCSourceType, wpSourceIsTableOrSql, wpTargetFile, wpLogging, wpReady})
        showPage(w, p);
    // The export writes the database's tables into the temporary folder named in deExport.
    runToTheEnd(w);
    showPage(w, wpProgress);
    showPage(w, wpLog);
}
