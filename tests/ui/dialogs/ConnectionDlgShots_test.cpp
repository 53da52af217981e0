// Shows the source and target dialogs once per kind, so scripts/screenshots
// can take a picture of each layout; the checks are only that they open and close.

#include "OdbcTestSupport.h"
#include "ReaderPropUn.h"
#include "TargetOptUn.h"
#include "UiTestSupport.h"

#include <QFile>
#include <QTabWidget>
#include <gtest/gtest.h>

// One SQLite database with four tables, one named with a space, serves every kind; a copy of its
// file under an .xls name gives each kind an existing file path to show.
TEST(DialogLayouts, EachSourceKind)
{
    TFakePrompts prompts;
    vxtest::TSqliteDb db;
    QString msg;
    // ASSERT ends the test if the tables cannot be made, printing the message ExecSql returned.
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {"create table CUSTOMERS(id int)", "create table ORDERS(id int)",
                                 "create table \"ORDER LINES\"(id int)", "create table PRODUCTS(id int)"},
                                msg))
        << msg.toStdString();
    const QString xls = db.Path() + ".xls";
    ASSERT_TRUE(QFile::copy(db.Path(), xls));
    for (TDataSourceType t : {dsText, dsExcel, dsAccess, dsDbf, dsODBC, dsSqlServer, dsOracle}) {
        TReaderPropFrm dlg;
        // The object name ends in the kind's number, so each kind's dialog gets its own name.
        dlg.setObjectName(QStringLiteral("ReaderPropFrm_%1").arg(int(t)));
        TReaderConnection c;
        c.SourceType = t;
        c.SourceIsTable = true;
        c.SourceTables = "CUSTOMERS;ORDERS";
        c.ServerName = "VxSQLite";
        c.SourceFile = WideToAnsi(xls);
        c.SourceDirectory = "/srv/data/dbf";
        // Only ODBC gets the real connection string; the other kinds keep "VxSQLite" as their
        // server name.
        if (t == dsODBC)
            c.ServerName = WideToAnsi(db.ConnectionString());
        dlg.SetConnection(c);
        // The text kind opens on its text tab, every other kind on the connection tab.
        dlg.PageControl1->setCurrentWidget(t == dsText ? dlg.tsText : dlg.tsODBC);
        // WhenModal rejects the dialog once it is modal, so exec() returns instead of waiting for
        // a user.
        WhenModal([&](QWidget *) { dlg.reject(); });
        dlg.exec();
    }
}

TEST(DialogLayouts, GeneralRejectedAndStatementPages)
{
    TFakePrompts prompts;
    TReaderPropFrm general;
    general.setObjectName(QStringLiteral("ReaderPropFrm_General"));
    TReaderConnection c;
    c.SourceType = dsSqlServer;
    c.Name = "Customers of 2023";
    general.SetConnection(c);
    general.PageControl1->setCurrentWidget(general.tsGeneral);
    // The rejected page is captured while the dialog is modal, then the general page is restored
    // before reject.
    WhenModal([&](QWidget *) {
        general.PageControl1->setCurrentWidget(general.tsRejected);
        SaveScreenshot(general, QStringLiteral("rejected"));
        general.PageControl1->setCurrentWidget(general.tsGeneral);
        general.reject();
    });
    general.exec();

    TReaderPropFrm statement;
    statement.setObjectName(QStringLiteral("ReaderPropFrm_Statement"));
    // With SourceIsTable false, the dialog shows the multi-line select statement instead of table
    // names, here under theme 3.
    c.SourceIsTable = false;
    c.SelectStatement = "select c.ID, c.NAME, sum(o.TOTAL) as TOTAL\nfrom CUSTOMERS c\n"
                        "join ORDERS o on o.CUSTOMER_ID = c.ID\ngroup by c.ID, c.NAME";
    statement.SetConnection(c);
    statement.SetTheme(3);
    statement.PageControl1->setCurrentWidget(statement.tsODBC);
    WhenModal([&](QWidget *) { statement.reject(); });
    statement.exec();
}

TEST(DialogLayouts, EachTargetKind)
{
    // Each target kind opens on page 1; pages 0, 2 and 3 are captured only during the ODBC pass,
    // since every kind shares them.
    for (TDataTargetType t : {dtOracle, dtSqlServer, dtODBC}) {
        TTargetOptFrm dlg;
        dlg.setObjectName(QStringLiteral("TargetOptFrm_%1").arg(int(t)));
        TTargetSettings s;
        s.TargetType = t;
        s.TargetRec.Server = "VxSQLite";
        s.TargetRec.TargetTable = "CUSTOMERS";
        s.BatchSize = 500;
        dlg.SetEditorSettings(s, false);
        dlg.PC->setCurrentIndex(1);
        WhenModal([&](QWidget *) {
            // The pages every kind shares, once.
            if (t == dtODBC)
                for (int page : {0, 2, 3}) {
                    dlg.PC->setCurrentIndex(page);
                    SaveScreenshot(dlg, QStringLiteral("page%1").arg(page));
                }
            dlg.reject();
        });
        dlg.exec();
    }
}
