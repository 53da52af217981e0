// The mapping editor shown as a user sees it, for screenshots under Xvfb
// (scripts/screenshots build/tests/ui/ui_ImpEdScreens_test). The checks are
// light: the pictures are for people.

#include "EditorTestSupport.h"
#include "OdbcTestSupport.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace edtest;

namespace {

// Shows the frame once more, so a picture of its present page is taken.
void showAgain(TImpEdFrm &F)
{
    // Hiding first makes show() a real transition, so qWaitForWindowExposed waits for a fresh
    // exposure of the current page, and processEvents lets pending layout and paint run. An ASSERT
    // failure here returns only from this helper, so the calling test carries on.
    F.hide();
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    QCoreApplication::processEvents();
}

// Each test gets its own fixture, so the database, the temporary directory and the prompts are
// fresh per test. QTemporaryDir deletes the files written into it when the fixture is destroyed.
class EditorScreens : public testing::Test {
protected:
    vxtest::TSqliteDb Db;
    QTemporaryDir Dir;
    TFakePrompts Prompts;

    // Creates the nine-column orders target used by most tests. If ExecSql fails, its message goes
    // into the failure output. Being an ASSERT inside a helper, a failure ends only this function,
    // not the test.
    void orders()
    {
        QString msg;
        ASSERT_TRUE(vxtest::ExecSql(
            Db.ConnectionString(),
            {QStringLiteral("create table orders (ORDERNO integer primary key, CUSTOMERID varchar(10) not null, "
                            "ORDERDATE date, SHIPPED datetime, AMOUNT numeric(10,2), CURRENCY char(3) default 'EUR', "
                            "DISCOUNT numeric(5,2), NOTE varchar(200), CREATED_BY varchar(30))")},
            msg))
            << msg.toStdString();
    }
};

} // namespace

TEST_F(EditorScreens, DelimitedSourceWithMappings)
{
    orders();
    // Header plus 30 rows. For example, i=0 gives "10248,CUST0,10/03/2024,100.00,urgent delivery"
    // and i=1 gives "10249,CUST1,11/03/2024,117.25,". Only rows with i divisible by 4 carry a
    // note.
    QByteArray csv = "ORDERNO,CUSTOMERID,ORDERDATE,AMOUNT,NOTE\r\n";
    for (int i = 0; i < 30; ++i)
        csv += QByteArray::number(10248 + i) + ",CUST" + QByteArray::number(i % 7) + ",1" +
               QByteArray::number(i % 9) + "/03/2024," + QByteArray::number(100 + i * 17.25, 'f', 2) +
               (i % 4 ? ",\r\n" : ",urgent delivery\r\n");
    const QString file = WriteFile(Dir.filePath(QStringLiteral("Orders.csv")), csv);
    TImpEdFrm F;
    F.resize(1100, 640);
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
    F.RefreshTargetFields();
    // The header line count is set on the connection before it is handed to the frame, so the
    // first grid fill already knows about it.
    TReaderConnection src = TextSource(file);
    src.HeaderLines = 1;
    F.SetSourceConnection(src);
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    F.SetFirstLineAsFiedsNames1Click();
    // Pairs of target field and source column. ORDERDATE and SHIPPED both go to column 3, so one
    // source column feeds two targets.
    const std::pair<const char *, int> drops[] = {
        {"ORDERNO", 1}, {"CUSTOMERID", 2}, {"ORDERDATE", 3}, {"SHIPPED", 3}, {"AMOUNT", 4}, {"NOTE", 5}};
    for (const auto &[field, column] : drops) {
        SelectField(F, QString::fromLatin1(field));
        F.HandleDrop(0, column);
    }
    // CREATED_BY has no source column. It is made Calculated and given an expression, so the panel
    // shows a non-column mapping.
    const int created = RowOf(F, QStringLiteral("CREATED_BY"));
    TFieldRow r = F.FieldsList->Row(created);
    r.MappingType = QStringLiteral("Calculated");
    r.Expression = QStringLiteral("GetSystemVariable('OSUserName')");
    F.FieldsList->Post(created, r);
    // The format matches the CSV dates such as "10/03/2024", day first.
    const int date = RowOf(F, QStringLiteral("ORDERDATE"));
    r = F.FieldsList->Row(date);
    r.DateFormat = QStringLiteral("DD/MM/YYYY");
    F.FieldsList->Post(date, r);
    SelectField(F, QStringLiteral("ORDERDATE"));
    // The current cell is set before the first show, so the first picture has a selected cell in
    // the grid.
    F.gData->setCurrentIndex(F.gDataModel->index(3, 1));
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    QCoreApplication::processEvents();
    // The drop onto column 3 is read back at model column 2. In these tests, HandleDrop's column
    // is one above the index Band takes. Each name in a band is followed by a space.
    EXPECT_EQ(F.gDataModel->Band(0, 2), QStringLiteral("ORDERDATE SHIPPED "));

    SelectField(F, QStringLiteral("CREATED_BY"));
    showAgain(F);

    // The rules' columns, with the panel hidden.
    F.tbShowMapping->trigger();
    F.gFieldsList->scrollTo(F.FieldsList->index(0, fcDefault));
    showAgain(F);
    F.tbShowMapping->trigger();

    // CRLF line ends and a GO line, in the form a user's script would have.
    F.SetSqlBeforeText(QStringLiteral("delete from orders\r\nwhere ORDERDATE < '2024-01-01'\r\nGO"));
    // The tab indexes are fixed by position: 0 target, 1 SQL, 2 Template, 3 log, 4 rejected.
    F.TB->setCurrentIndex(1); // SQL
    showAgain(F);

    F.TB->setCurrentIndex(2); // Template
    showAgain(F);

    // A UTF-8 BOM, then six tab-separated lines of level, timestamp and message. The count check
    // below expects one tree item per line.
    F.SetLogFile(WriteFile(Dir.filePath(QStringLiteral("run.log")),
                           "\xEF\xBB\xBFInformation\t11/03/2024 10:15:02\tStarting...\r\n"
                           "Information\t11/03/2024 10:15:02\tTarget Table: orders\r\n"
                           "Warning\t11/03/2024 10:15:03\tLine 7: value cut to 10 characters\r\n"
                           "Error\t11/03/2024 10:15:03\tLine 12: NOT NULL constraint failed: orders.CUSTOMERID\r\n"
                           "Information\t11/03/2024 10:15:04\tProcessed : 30 Record(s)\r\n"
                           "Information\t11/03/2024 10:15:04\tTransformation is finished\r\n"));
    F.TB->setCurrentIndex(3);
    EXPECT_EQ(F.lvLog->topLevelItemCount(), 6);
    showAgain(F);

    // The literal is split after the BOM because a \x escape takes every following hex digit.
    // Joined up, "\xBF10259" would not end the escape at BF.
    F.SetRejectedFile(WriteFile(Dir.filePath(QStringLiteral("rejected.tab")),
                                "\xEF\xBB\xBF" "10259\t\t18/03/2024\t286.75\t\r\n10266\t\t16/03/2024\t405.75\t\r\n"));
    F.TB->setCurrentIndex(4);
    showAgain(F);

    // The dialogs the target page opens, with this mapping.
    F.TB->setCurrentIndex(0);
    // The handler is registered before the call that opens the dialog, because that call does not
    // return until the dialog is closed. The handler clicks Go first, then takes the picture, then
    // rejects.
    WhenModal([](QWidget *M) {
        M->findChild<QPushButton *>(QStringLiteral("GoButton"))->click();
        SaveScreenshot(*M, QStringLiteral("automap"));
        qobject_cast<QDialog *>(M)->reject();
    });
    F.AutoMapDataClick();
    SelectField(F, QStringLiteral("CREATED_BY"));
    WhenModal([](QWidget *M) {
        SaveScreenshot(*M, QStringLiteral("expression"));
        qobject_cast<QDialog *>(M)->reject();
    });
    F.dceExpressionButtonClick();
}

// Every kind of mapping in the panel at the editor's own size: the panel's
// controls fit its width and the preview under the field list keeps rows.
TEST_F(EditorScreens, EveryMappingKindAtTheDefaultSize)
{
    orders();
    // 20 rows of three fields with no header line. For example, i=0 gives
    // "10248,CUST0,10/03/2024".
    QByteArray csv;
    for (int i = 0; i < 20; ++i)
        csv += QByteArray::number(10248 + i) + ",CUST" + QByteArray::number(i % 7) + ",1" + QByteArray::number(i % 9) +
               "/03/2024\r\n";
    TImpEdFrm F;
    // The size is taken before any resize or show, so it is the editor's own default that the
    // height check compares against.
    const QSize normalSize = F.size();
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
    F.RefreshTargetFields();
    F.SetSourceConnection(TextSource(WriteFile(Dir.filePath(QStringLiteral("Orders.csv")), csv)));
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    const int row = RowOf(F, QStringLiteral("ORDERDATE"));
    // One pass per mapping kind, all on the ORDERDATE row. Only "Mapped To" gets a source
    // reference, and only Calculated and SQL Function get an expression. Every other field is
    // cleared, so no value leaks from the previous kind.
    for (const QString &kind : MappingTypeItems()) {
        TFieldRow r = F.FieldsList->Row(row);
        r.MappingType = kind;
        r.MappedTo = kind == QLatin1String("Mapped To") ? QStringLiteral("[F3]") : QString();
        r.Expression = kind == QLatin1String("Calculated")     ? QStringLiteral("Now()")
                       : kind == QLatin1String("SQL Function") ? QStringLiteral("CURRENT_DATE")
                                                               : QString();
        F.FieldsList->Post(row, r);
        SelectField(F, QStringLiteral("ORDERDATE"));
        showAgain(F);
        // The combo box must follow the posted row. Otherwise the checks below would measure the
        // panel for the wrong kind.
        ASSERT_EQ(F.cbMappingType->currentText(), kind);
        // Only visible widgets whose parent is a group box are checked. A child's geometry and its
        // parent's contentsRect are both in the parent's coordinates, so containment means no
        // control sticks out of its box.
        for (QWidget *w : F.pMapping->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(F.pMapping) || !qobject_cast<QGroupBox *>(w->parentWidget()))
                continue;
            const QRect box = w->parentWidget()->contentsRect();
            EXPECT_TRUE(box.contains(w->geometry())) << kind.toStdString() << " " << w->objectName().toStdString();
        }
        // This is the difference between the first and last visible row indexes. For example, rows
        // 0 to 7 visible gives 7, which passes the bound of 5.
        const int rowsShown = F.gData->rowAt(F.gData->viewport()->height() - 1) - F.gData->rowAt(0);
        EXPECT_GE(rowsShown, 5) << kind.toStdString();
        EXPECT_EQ(F.height(), normalSize.height()) << kind.toStdString();
    }
}

TEST_F(EditorScreens, FixedWidthAndCrossTableSources)
{
    orders();
    QByteArray fixed;
    for (int i = 0; i < 20; ++i)
        fixed += QByteArray::number(10248 + i) + "CUST" + QByteArray::number(i % 7) + " 2024031" +
                 QByteArray::number(i % 9) + QByteArray::number(1000 + i * 7).rightJustified(8, ' ') + "\r\n";
    const QString file = WriteFile(Dir.filePath(QStringLiteral("Orders.txt")), fixed);
    TImpEdFrm F;
    F.resize(1100, 640);
    // The source comes from a script text instead of a connection record, and no target type is
    // set.
    F.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=") + file +
                     QStringLiteral("\r\n\r\nSourceFields\r\n\r\n:ORDERNO=[1,5]\r\n:CUSTOMER=[6,10]\r\n"
                                    ":ORDERDATE=[12,19]\r\n:AMOUNT=[20,27]\r\n"));
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    QCoreApplication::processEvents();
    EXPECT_EQ(F.gDataModel->Band(3, 1), QStringLiteral("5")); // CUSTOMER, characters 6 to 10

    // A cross table: two blocks of two fields after a leading one, one header line.
    const QString cross = WriteFile(Dir.filePath(QStringLiteral("cross.csv")),
                                    "Region;Q1 Units;Q1 Sales;Q2 Units;Q2 Sales\r\n"
                                    "North;12;1200.50;15;1490.00\r\nSouth;8;790.25;11;1088.10\r\n"
                                    "East;20;2105.00;18;1877.40\r\nWest;5;512.75;9;930.00\r\n");
    // The cross table is read as ';'-separated. FirstField, Blocks and BlockLength follow the
    // layout: Region, then two blocks of Units and Sales.
    TReaderConnection c = TextSource(cross, true, ";");
    c.CrossTable = true;
    c.FirstField = 2;
    c.Blocks = 2;
    c.BlockLength = 2;
    c.HeaderLines = 1;
    // A second frame keeps the cross-table picture apart from the fixed-width one. Its checks are
    // only that it is exposed.
    TImpEdFrm G;
    G.resize(1100, 640);
    G.SetSourceConnection(c);
    G.RefreshSourceGrid();
    G.AutoFormatGridItmClick();
    G.SetFirstLineAsFiedsNames1Click();
    G.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&G));
    QCoreApplication::processEvents();
}

TEST_F(EditorScreens, DatabaseTableSource)
{
    orders();
    QString msg;
    // The second customer has a null CITY, so the grid shows an empty database value.
    ASSERT_TRUE(vxtest::ExecSql(Db.ConnectionString(),
                                {QStringLiteral("create table customers (CUSTNO integer, NAME varchar(30), CITY varchar(20))"),
                                 QStringLiteral("insert into customers values (1, 'Alfreds Futterkiste', 'Berlin')"),
                                 QStringLiteral("insert into customers values (2, 'Ana Trujillo', null)"),
                                 QStringLiteral("insert into customers values (3, 'Around the Horn', 'London')")},
                                msg))
        << msg.toStdString();
    TImpEdFrm F;
    F.resize(1100, 640);
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
    F.RefreshTargetFields();
    // Both tables are listed and customers is the one read. The orders target sits in the same
    // database.
    F.SetSourceConnection(TableSource(Db.ConnectionString(), "customers;orders", "customers"));
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    SelectField(F, QStringLiteral("CUSTOMERID"));
    // Column 1 is read back as model column 0 in the check below.
    F.HandleDrop(0, 1);
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    QCoreApplication::processEvents();
    EXPECT_EQ(F.gDataModel->Band(0, 0), QStringLiteral("CUSTOMERID "));
}

// Long source and target names: the header bands are the one place that
// shows which column feeds which target, so Auto Format and the first fill
// make room for all of them.
TEST_F(EditorScreens, LongSourceAndTargetNames)
{
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(
        Db.ConnectionString(),
        {QStringLiteral("create table shipment_lines (CUSTOMER_REFERENCE_NUMBER varchar(20), "
                        "ORDER_CONFIRMATION_DATE date, EXPECTED_SHIPPING_DATE date, "
                        "TOTAL_AMOUNT_INCLUDING_TAX numeric(12,2), CURRENCY char(3), "
                        "REMARKS_FOR_THE_CARRIER varchar(200))"),
         QStringLiteral("create table customer_master_data (CUSTOMER_REFERENCE_NUMBER varchar(20), "
                        "REGISTERED_COMPANY_NAME varchar(40), CITY varchar(20))"),
         QStringLiteral("insert into customer_master_data values ('C-1001', 'Alfreds Futterkiste', 'Berlin')"),
         QStringLiteral("insert into customer_master_data values ('C-1002', 'Ana Trujillo', null)")},
        msg))
        << msg.toStdString();
    // A ';'-separated header with names unlike the target's. Every third row, from i=0, carries
    // "fragile".
    QByteArray csv = "CustomerReferenceNumber;OrderConfirmationDate;TotalAmountInclTax;Cur;Remarks\r\n";
    for (int i = 0; i < 20; ++i)
        csv += "C-" + QByteArray::number(1001 + i) + ";1" + QByteArray::number(i % 9) + "/03/2024;" +
               QByteArray::number(100 + i * 17.25, 'f', 2) + ";EUR;" + (i % 3 ? "" : "fragile") + "\r\n";
    TImpEdFrm F;
    F.resize(1100, 640);
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("shipment_lines")));
    F.RefreshTargetFields();
    TReaderConnection src = TextSource(WriteFile(Dir.filePath(QStringLiteral("Shipments.csv")), csv), true, ";");
    src.HeaderLines = 1;
    F.SetSourceConnection(src);
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    F.SetFirstLineAsFiedsNames1Click();
    // Selecting the target field before HandleDrop is what ties the drop to that field, so the two
    // calls stay together.
    const auto drop = [&](const char *Field, int Column) {
        SelectField(F, QString::fromLatin1(Field));
        F.HandleDrop(0, Column);
    };
    for (const auto &[field, column] : {std::pair{"CUSTOMER_REFERENCE_NUMBER", 1}, {"ORDER_CONFIRMATION_DATE", 2},
                                        {"TOTAL_AMOUNT_INCLUDING_TAX", 3}, {"CURRENCY", 4},
                                        {"REMARKS_FOR_THE_CARRIER", 5}})
        drop(field, column);
    // Names and mappings made after Auto Format widen their columns.
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    QCoreApplication::processEvents();

    // A column the user narrowed keeps its width; its bands are cut.
    F.gDataHeader->resizeSection(1, 60);
    drop("EXPECTED_SHIPPING_DATE", 2);
    showAgain(F);
    // The band still holds both full names even though the narrowed column draws them cut.
    EXPECT_EQ(F.gDataModel->Band(0, 1), QStringLiteral("ORDER_CONFIRMATION_DATE EXPECTED_SHIPPING_DATE "));

    // Auto Format is run again after the narrowing, and the picture after it is compared by eye
    // with the one before.
    F.AutoFormatGridItmClick();
    showAgain(F);

    // A database table at its first reading, before any Auto Format.
    TImpEdFrm G;
    G.resize(1100, 640);
    G.SetTargetType(dtODBC);
    G.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("shipment_lines")));
    G.RefreshTargetFields();
    // No Auto Format call here, so this picture shows the widths the first grid fill chooses.
    G.SetSourceConnection(TableSource(Db.ConnectionString(), "customer_master_data", "customer_master_data"));
    G.RefreshSourceGrid();
    G.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&G));
    QCoreApplication::processEvents();
}

// A file of 14 columns, one holding 5,000-character remarks: the remarks
// column is fitted to a bound and stays drawn, bands and all, scrolled into
// view; a cut value shows whole as a tool tip.
TEST_F(EditorScreens, AVeryWideColumnScrolledIntoView)
{
    const QString remark = LongRemark(5000);
    // Fourteen header fields. Remarks is the ninth, which is why NOTE is dropped on 9 and read at
    // model column 8. "30,736" is quoted, so its comma stays inside one field.
    QByteArray csv = "Record ID,Aircraft Type,Airport Name,Altitude Bin,Aircraft Make Model,Wildlife Number struck,"
                     "Effect Impact to flight,Flight Date,Remarks,Origin State,When Phase of flight,"
                     "Wildlife Species,Cost Total $,Feet above ground\r\n";
    for (int i = 0; i < 30; ++i)
        csv += QByteArray::number(202152 + i) + ",Airplane,\"LAGUARDIA NY\",> 1000 ft,B-737-400,Over 100,,11/" +
               QByteArray::number(1 + i) + "/2000 0:00,\"" + remark.toUtf8() +
               "\",New York,Climb,Unknown bird - medium,\"30,736\",1500\r\n";
    // The table is created after the CSV is built. The order does not matter, because nothing is
    // read until the frame is set up.
    orders();
    TImpEdFrm F;
    F.resize(1100, 640);
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("orders")));
    F.RefreshTargetFields();
    F.SetSourceConnection(TextSource(WriteFile(Dir.filePath(QStringLiteral("strikes.csv")), csv)));
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    F.SetFirstLineAsFiedsNames1Click();
    SelectField(F, QStringLiteral("NOTE"));
    F.HandleDrop(0, 9);
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    // The cell at row 3 in the remarks column is made current and scrolled to. This brings the
    // 5,000-character column into view before its picture is taken.
    F.gData->setCurrentIndex(F.gDataModel->index(3, 8));
    F.gData->scrollTo(F.gDataModel->index(3, 8));
    QCoreApplication::processEvents();
    EXPECT_EQ(F.gDataModel->Band(0, 8), QStringLiteral("NOTE "));
    showAgain(F);
    // Scrolled to the end with End, as a user does.
    QTest::keyClick(F.gData, Qt::Key_End);
    showAgain(F);
}
