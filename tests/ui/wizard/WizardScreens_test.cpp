// Shows every page of the wizard once, for people to look at under Xvfb
// (scripts/screenshots); offscreen it only checks that each page shows.
#include "WizardTestSupport.h"
#include "WizardUn.h"

#include "OdbcTestSupport.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wiztest;

namespace {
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
} // namespace

TEST(WizardScreens, EveryPage)
{
    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {"create table Customers (Id integer primary key, Name varchar(40))",
                                 "create table Customers2009 (Id integer primary key, Name varchar(40))",
                                 "create table Orders (Id integer primary key, CustomerId integer, Amount numeric)",
                                 "create table OrderLines (OrderId integer, Line integer, Item varchar(20))",
                                 "insert into Customers values (1, 'Smith')", "insert into Customers values (2, 'Lee')",
                                 "insert into Orders values (1001, 1, 150.0)", "insert into OrderLines values (1001, 1, 'Pen')"},
                                msg))
        << msg.toStdString();
    const QString csv = dir.filePath("orders.csv");
    WriteBytes(csv, "CustomerId,OrderNo,OrderDate,Amount\r\nC001,1001,01/02/2024,150.00\r\nC002,1002,03/02/2024,"
                    "20.50\r\nC001,1003,04/02/2024,99.99\r\n");

    TWizardFrm w;
    w.FSourceConnectionEnabled = w.FImportConnectionEnabled = w.FTargetConnectionEnabled = true;
    w.feLog->SetFileName(dir.filePath("orders.log"));
    w.feRejected->SetFileName(dir.filePath("orders.tab"));
    w.feText->SetFileName(csv);
    w.rbDelimited->setChecked(true);
    w.rseHeaderLines->setValue(1);
    for (TWizardPage p : {wpWelcome, wpOpen, wpOperationType, wpDSType, wpUseMask, wpTextExcel, wpCrossTable})
        showPage(w, p);
    w.rbOdbc->setChecked(true);
    w.cbODBC->setEditText(db.ConnectionString());
    showPage(w, wpOdbcSource);
    showPage(w, wpODBCSourceType);
    w.JvIncSearch->setText("Cust");
    w.cbDbType->setEditText("ODBC");
    w.cbTdServer->setEditText(db.ConnectionString());
    showPage(w, wpSourceIsTableOrSql);
    w.lbAlTables->setCurrentRow(0);
    showPage(w, wpTargetConnection);
    for (TWizardPage p : {wpTransformations, wpMapping, wpDataPreview, wpSqlBefore, wpSqlAfter})
        showPage(w, p);
    w.SetExportMode(true);
    w.deExport->SetFileName(dir.path());
    for (TWizardPage p : {wpTextExcel, wpOdbcSource, wpTargetFile, wpLogging, wpReady})
        showPage(w, p);
    // The progress and log pages after a real export of the database's tables.
    w.SetTargetDbType(dtODBC);
    w.cbTdServer->setEditText(db.ConnectionString());
    w.SetSourceTableItems({"Customers", "Orders", "OrderLines"});
    w.Timer1->setInterval(0);
    ASSERT_TRUE(w.StartRun(msg)) << msg.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !w.Timer1->isActive() && !w.IsRunning(); }));
    showPage(w, wpProgress);
    showPage(w, wpLog);
    w.SetExportMode(false);
    WriteBytes(w.feRejected->FileName(), "\xEF\xBB\xBF" "C003,1004,31/02/2024,12.00\r\nC004,x,05/02/2024,7.50\r\n");
    for (TWizardPage p : {wpLogging, wpReady, wpRejected, wpSave})
        showPage(w, p);
}
