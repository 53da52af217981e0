// The mapping editor's source side: previews of delimited, fixed-width and
// database sources read through the engine's reader, the number of records,
// field names, column widths and positions, and the column commands.

#include "CellTextDelegate.h"
#include "EditorTestSupport.h"
#include "FileNameEdit.h"
#include "OdbcTestSupport.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace edtest;

namespace {

// Each test gets a fresh editor form, a temporary directory for its source files and scripted
// answers for the form's prompts.
class EditorSource : public testing::Test {
protected:
    QTemporaryDir Dir;
    TFakePrompts Prompts;
    TImpEdFrm F;

    // Writes Bytes to Name inside the temporary directory and returns the path that WriteFile
    // gives back.
    QString file(const char *Name, const QByteArray &Bytes) { return WriteFile(Dir.filePath(QLatin1String(Name)), Bytes); }
    // Builds Count comma-delimited lines "i,namei" with CRLF endings, with i running from 1.
    QByteArray numbered(int Count)
    {
        QByteArray b;
        for (int i = 1; i <= Count; ++i)
            b += QByteArray::number(i) + ",name" + QByteArray::number(i) + "\r\n";
        return b;
    }
    // The source field names as text, in field order.
    QStringList names() const
    {
        QStringList n;
        for (const TFieldMap &m : F.FSourceFields)
            n << AnsiToWide(m.Name);
        return n;
    }
    // Row is 0-based and Column 1-based, as the grid numbers them; a null or missing value reads
    // as an empty string.
    QString cell(int Row, int Column) const { return F.gDataModel->index(Row, Column - 1).data().toString(); }
    int width(int Column) const { return F.gDataHeader->sectionSize(Column - 1); }
    // "column:band:text" of every header band its column does not show whole.
    QStringList cutBands() const
    {
        QFont bold = F.gDataHeader->font();
        bold.setBold(true);
        QStringList cut;
        for (int c = 0; c < F.gDataModel->ColumnCount(); ++c)
            for (int b = 0; b < TSourceGridModel::BandCount; ++b) {
                const QString text = F.gDataModel->Band(b, c);
                // A band counts as cut if its bold text is at least as wide as its section, or if
                // the header itself reports it cut; an empty result needs both measures to agree.
                if (QFontMetrics(bold).horizontalAdvance(text) >= F.gDataHeader->sectionSize(c) ||
                    !F.gDataHeader->CutBandText(b, c).isEmpty())
                    cut << QStringLiteral("%1:%2:%3").arg(c + 1).arg(b).arg(text);
            }
        return cut;
    }
    QStringList sourceFieldLines()
    {
        const QStringList lines = F.GetScriptLines();
        // Source fields follow the "SourceFields" line and one more line; collection stops at the
        // first empty line or at the end of the script.
        const qsizetype from = lines.indexOf(QStringLiteral("SourceFields")) + 2;
        QStringList r;
        for (qsizetype i = from; i < lines.size() && !lines[i].isEmpty(); ++i)
            r << lines[i];
        return r;
    }
};

} // namespace

TEST_F(EditorSource, ADelimitedFileIsReadWithHeaderLinesAsRecords)
{
    // A ';'-delimited file whose first line holds names, the third of them empty.
    TReaderConnection c = TextSource(file("a.csv", "Id;Name;;City\r\n1;Ann;x;Oslo\r\n2;Bob;;Rome\r\n"), true, ";");
    c.HeaderLines = 1; // the preview shows header lines as records
    F.SetSourceConnection(c);
    F.RefreshSourceGrid();
    EXPECT_TRUE(F.FGridReady);
    EXPECT_EQ(F.rseRecords->value(), 3);
    EXPECT_EQ(F.gDataModel->ColumnCount(), 1); // a new grid has one column until it is formatted
    EXPECT_EQ(names(), QStringList({"[F1]"}));
    // Auto Format splits the grid into the four columns found, named by number until names are
    // taken from the first line.
    F.AutoFormatGridItmClick();
    ASSERT_EQ(F.gDataModel->ColumnCount(), 4);
    EXPECT_EQ(names(), QStringList({"[F1]", "[F2]", "[F3]", "[F4]"}));
    // Row 1 is the file's second line, because the header line is shown as a record.
    EXPECT_EQ(cell(1, 4), QStringLiteral("Oslo"));
    EXPECT_GE(width(2), 7 * 4 + 5); // "[F2]" is the longest text of the column
    F.SetFirstLineAsFiedsNames1Click();
    // The empty third name falls back to [F3]; the others are upper-cased and bracketed.
    EXPECT_EQ(names(), QStringList({"[ID]", "[NAME]", "[F3]", "[CITY]"}));
    // Band 1 holds a column's name and band 2 its 1-based number, which is "4" for column index 3.
    EXPECT_EQ(F.gDataModel->Band(1, 3), QStringLiteral("[CITY]"));
    EXPECT_EQ(F.gDataModel->Band(2, 3), QStringLiteral("4"));
    // The variables list follows the field names, one item for each field.
    EXPECT_EQ(F.cbVariables->count(), 4);
    EXPECT_EQ(F.cbVariables->itemText(3), QStringLiteral("[CITY]"));
}

TEST_F(EditorSource, NamesHoldingEqualsSignsAndCommasSurviveTheScript)
{
    // Quoted first-line names hold '=' and ',', the same characters the script's
    // ":name=[start,end]" lines use as separators.
    F.SetSourceConnection(TextSource(file("b.csv", "\"a=b\",\"c,d\"\r\n1,2\r\n")));
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    F.SetFirstLineAsFiedsNames1Click();
    EXPECT_EQ(names(), QStringList({"[A=B]", "[C,D]"}));
    const QStringList lines = sourceFieldLines();
    ASSERT_EQ(lines.size(), 2);
    // The name is written bracketed, so its own '=' is not taken for the one before the position.
    EXPECT_TRUE(lines[0].startsWith(QLatin1String(":[A=B]=[1,")));
    TImpEdFrm G;
    // Reloading the written script into a second form must give back both names unsplit.
    G.LoadScriptText(F.GetScriptLines().join(QLatin1String("\r\n")));
    EXPECT_EQ(G.FSourceFields.size(), 2u);
    EXPECT_EQ(G.FSourceFields[0].Name, QByteArray("[A=B]"));
    EXPECT_EQ(G.FSourceFields[1].Name, QByteArray("[C,D]"));
}

TEST_F(EditorSource, RecordsToShowIsAtLeastAHundredAndShowsWhatWasRead)
{
    F.SetSourceConnection(TextSource(file("c.csv", numbered(30))));
    // Asking for 20 records still reads all 30, and the spin box then shows the count actually
    // read.
    F.rseRecords->setValue(20);
    F.RefreshSourceGrid();
    EXPECT_EQ(F.rseRecords->value(), 30);
    EXPECT_EQ(F.FPreviewRows.size(), 30u);

    F.SetSourceConnection(TextSource(file("d.csv", numbered(1000))));
    // With 1000 records available, asking for 250 gives exactly 250 rows, both in the preview and
    // in the model.
    F.rseRecords->setValue(250);
    F.RefreshSourceGrid();
    EXPECT_EQ(F.FPreviewRows.size(), 250u);
    EXPECT_EQ(F.rseRecords->value(), 250);
    EXPECT_EQ(F.gDataModel->rowCount(), 250);
}

TEST_F(EditorSource, AMissingFileIsReportedAndThePreviewStays)
{
    const QString f = file("e.csv", numbered(5));
    F.SetSourceConnection(TextSource(f));
    F.RefreshSourceGrid();
    // The file is removed after a first good reading, so the second refresh finds it missing.
    QFile::remove(f);
    try {
        F.RefreshSourceGrid();
        // Reached only if no EQelError was thrown.
        ADD_FAILURE() << "no error";
    } catch (const EQelError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Source File: ") + f + QStringLiteral(" not found!"));
    }
    // The failed refresh keeps the five rows read before; row 1 of column 1 still shows "2" from
    // the file's second line.
    EXPECT_EQ(F.FPreviewRows.size(), 5u);
    EXPECT_TRUE(F.FGridReady);
    EXPECT_EQ(cell(1, 1), QStringLiteral("2"));

    // Without a file or a source type nothing is read.
    TImpEdFrm G;
    // Neither a new form with no source type nor a text source with an empty file name marks the
    // grid ready.
    G.RefreshSourceGrid();
    G.SetSourceConnection(TextSource(QString()));
    G.RefreshSourceGrid();
    EXPECT_FALSE(G.FGridReady);
}

TEST_F(EditorSource, FixedWidthPositionsFromTheScriptAreKeptAndShownAsWidths)
{
    const QString f = file("f.txt", "AAAAAAAAAABBBBB\r\nCCCCCCCCCCDDDDD\r\n");
    // A fixed-width script in which CODE is characters 1-10 and REST characters 11-15 of each
    // line.
    F.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=") + f +
                     QStringLiteral("\r\nSourceFields\r\n:CODE=[1,10]\r\n:REST=[11,15]\r\n"));
    // Ten characters show as 82 pixels and five as 42.
    EXPECT_EQ(width(1), 82);
    EXPECT_EQ(width(2), 42);
    EXPECT_EQ(cell(0, 1), QStringLiteral("AAAAAAAAAA"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("BBBBB"));
    // Band 3 of a column holds its length in characters.
    EXPECT_EQ(F.gDataModel->Band(3, 0), QStringLiteral("10"));
    // When the script is written again the names come back bracketed and the positions unchanged.
    EXPECT_EQ(sourceFieldLines(), QStringList({":[CODE]=[1,10]", ":[REST]=[11,15]"}));

    // Gaps, and a first field that does not start at 1, are kept.
    F.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=") + f +
                     QStringLiteral("\r\nSourceFields\r\n:A=[3,5]\r\n:B=[10,12]\r\n"));
    // A=[3,5] takes the third to fifth characters of "AAAAAAAAAABBBBB", giving "AAA"; B=[10,12]
    // gives "ABB".
    EXPECT_EQ(cell(0, 1), QStringLiteral("AAA"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("ABB"));
    EXPECT_EQ(sourceFieldLines(), QStringList({":[A]=[3,5]", ":[B]=[10,12]"}));
}

TEST_F(EditorSource, WideningAFixedWidthColumnReadsThePreviewAgain)
{
    const QString f = file("g.txt", "0123456789ABCDEFGHIJ\r\n");
    F.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=") + f +
                     QStringLiteral("\r\nSourceFields\r\n:A=[1,8]\r\n:B=[9,12]\r\n"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("01234567"));
    // 132 pixels is 16 and a half characters, read as 16.
    F.gDataHeader->resizeSection(0, 16 * 8 + 4); // dragged to 16 characters
    F.gDataColWidthsChanged();
    // A widens from 8 to 16 characters and B, keeping its 4, moves to 17-20, so it now reads
    // "GHIJ".
    EXPECT_EQ(cell(0, 1), QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("GHIJ"));
    // The section is reset to the exact width of 16 characters, not the 132 pixels it was dragged
    // to.
    EXPECT_EQ(width(1), ColumnWidthForChars(1, 16));
    EXPECT_EQ(sourceFieldLines(), QStringList({":[A]=[1,16]", ":[B]=[17,20]"}));
}

TEST_F(EditorSource, DelimitedColumnsTakeTheirPositionsFromTheWidths)
{
    F.SetSourceConnection(TextSource(file("h.csv", "1,2\r\n")));
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    // Delimited columns have no positions of their own: 82 and 42 pixels are written as characters
    // 1-10 and 11-15.
    F.gDataHeader->resizeSection(0, 82);
    F.gDataHeader->resizeSection(1, 42);
    EXPECT_EQ(sourceFieldLines(), QStringList({":[F1]=[1,10]", ":[F2]=[11,15]"}));
    // Band 3 of the second column shows its 5 characters.
    EXPECT_EQ(F.gDataModel->Band(3, 1), QStringLiteral("5"));
}

TEST_F(EditorSource, ColumnCommands)
{
    F.SetSourceConnection(TextSource(file("i.csv", "ID,NAME\r\n1,Ann\r\n")));
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    // An added column is numbered after the last one, as [F3].
    F.tbAddColumnClick();
    ASSERT_EQ(F.gDataModel->ColumnCount(), 3);
    EXPECT_EQ(names().last(), QStringLiteral("[F3]"));
    // An added column takes drops and caption clicks like the others.
    F.SetTargetType(dtODBC);
    TFieldRow r;
    r.No = 1;
    r.Field = QStringLiteral("T");
    F.FieldsList->Append(r);
    F.gFieldsList->setCurrentIndex(F.FieldsList->index(0, 0));
    // Dropping target row 0 on column 3 maps it to that column's name.
    F.HandleDrop(0, 3);
    EXPECT_EQ(F.FieldsList->Row(0).MappedTo, QStringLiteral("[F3]"));
    F.tbClearMapping->setChecked(true);
    // With Clear Mapping checked, clicking the column's caption removes its mapping.
    F.gDataCaptionClick(3);
    EXPECT_EQ(F.FieldsList->Row(0).MappedTo, QString());

    // Removes the added third column.
    F.tbRemoveColumnClick();
    EXPECT_EQ(F.gDataModel->ColumnCount(), 2);
    EXPECT_EQ(names(), QStringList({"[ID]", "[NAME]"})); // a delimited file names them from its first line

    // One answer for each of the three width prompts: a non-number, zero and five.
    Prompts.Answers = {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("5")};
    // "abc" is not a number, so the column count stays at 2.
    F.SetGridWidth1Click();
    EXPECT_EQ(F.gDataModel->ColumnCount(), 2);
    EXPECT_TRUE(Prompts.Asked.last().startsWith(QLatin1String("Width|")));
    // Zero gives a single column.
    F.SetGridWidth1Click();
    EXPECT_EQ(F.gDataModel->ColumnCount(), 1);
    F.tbRemoveColumnClick(); // the last column stays
    EXPECT_EQ(F.gDataModel->ColumnCount(), 1);
    // Five gives five columns, and the new ones are numbered up to [F5].
    F.SetGridWidth1Click();
    EXPECT_EQ(F.gDataModel->ColumnCount(), 5);
    EXPECT_EQ(names().size(), 5);
    EXPECT_EQ(names().last(), QStringLiteral("[F5]"));

    // Replaces every name with its field number.
    F.UseFieldNumbers1Click();
    EXPECT_EQ(names(), QStringList({"[F1]", "[F2]", "[F3]", "[F4]", "[F5]"}));
    TImpEdFrm G;
    G.UseFieldNumbers1Click(); // nothing read yet: nothing changes
    EXPECT_TRUE(G.FSourceFields.empty());
}

TEST_F(EditorSource, ADatabaseTableIsPreviewedWithItsColumnNames)
{
    // A temporary SQLite database, reached through its connection string, holding two tables.
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {QStringLiteral("create table people (CUSTNO integer, NAME varchar(20))"),
                                 QStringLiteral("insert into people values (1, 'Ann')"),
                                 QStringLiteral("insert into people values (2, null)"),
                                 QStringLiteral("create table pets (PETNO integer)"),
                                 QStringLiteral("insert into pets values (7)")},
                                msg))
        << msg.toStdString();
    // The table list names both tables, and people is the chosen one.
    F.SetSourceConnection(TableSource(db.ConnectionString(), "people;pets", "people"));
    EXPECT_EQ(F.cbTables->currentText(), QStringLiteral("people"));
    F.RefreshSourceGrid();
    // Only the chosen table of the list is read.
    EXPECT_EQ(names(), QStringList({"[CUSTNO]", "[NAME]"}));
    EXPECT_EQ(F.FPreviewRows.size(), 2u);
    EXPECT_EQ(F.gDataModel->ColumnCount(), 2);
    EXPECT_EQ(cell(0, 2), QStringLiteral("Ann"));
    EXPECT_EQ(cell(1, 2), QString()); // null
    F.AutoFormatGridItmClick();
    // "[CUSTNO]" is 8 characters, so the fitted width is at least 7 pixels a character plus 5.
    EXPECT_GE(width(1), 7 * 8 + 5); // "[CUSTNO]"

    F.cbTables->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted here to switch the source.
    emit F.cbTables->activated(1);
    // The chosen entry becomes the connection's source table and is read in place of people.
    EXPECT_EQ(F.GetSourceConnection().SourceTable, QByteArray("pets"));
    EXPECT_EQ(names(), QStringList({"[PETNO]"}));
    EXPECT_EQ(F.FPreviewRows.size(), 1u);
}

// The header bands say which column feeds which target: the first reading
// and Auto Format fit a column to all four (in the bold header font), and it
// widens as names and mappings change, unless the user gave its width.
TEST_F(EditorSource, EveryHeaderBandShowsWholeUnlessTheUserNarrowedItsColumn)
{
    // Long first-line names that a default 64-pixel column could not show.
    F.SetSourceConnection(TextSource(file("long.csv", "CustomerReferenceNumber;OrderConfirmationDate;Cur\r\n"
                                                      "C-1;01/03/2024;EUR\r\nC-2;02/03/2024;USD\r\n"),
                                     true, ";"));
    F.RefreshSourceGrid();
    // The first reading already fits every column to its bands.
    EXPECT_EQ(cutBands(), QStringList());
    F.AutoFormatGridItmClick();
    EXPECT_EQ(cutBands(), QStringList());
    F.SetFirstLineAsFiedsNames1Click();
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {QStringLiteral("create table shipments (CUSTOMER_REFERENCE_NUMBER varchar(20), "
                                                "ORDER_CONFIRMATION_DATE date, EXPECTED_SHIPPING_DATE date, "
                                                "CURRENCY_OF_THE_INVOICE char(3))")},
                                msg))
        << msg.toStdString();
    // A target table whose column names are longer than the source's, so band 0 receives long
    // texts.
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(db.ConnectionString(), QStringLiteral("shipments")));
    F.RefreshTargetFields();
    // Selects the target field by name and drops it on the 1-based column.
    const auto drop = [&](const char *Field, int Column) {
        SelectField(F, QString::fromLatin1(Field));
        F.HandleDrop(0, Column);
    };
    drop("CUSTOMER_REFERENCE_NUMBER", 1);
    drop("ORDER_CONFIRMATION_DATE", 2);
    drop("CURRENCY_OF_THE_INVOICE", 3);
    // After the three mappings, each column has widened to fit its new band text.
    EXPECT_EQ(cutBands(), QStringList());

    // A width the user gave stays through a refresh and a drop; the cut band is a tip.
    F.gDataHeader->resizeSection(1, 40);
    F.RefreshSourceGrid();
    // Column 2 now feeds two targets, listed together in band 0.
    drop("EXPECTED_SHIPPING_DATE", 2);
    EXPECT_EQ(width(2), 40);
    EXPECT_EQ(F.gDataHeader->CutBandText(0, 1), QStringLiteral("ORDER_CONFIRMATION_DATE EXPECTED_SHIPPING_DATE "));
    // Column index 1 is the second column, named from "OrderConfirmationDate" in the file's first
    // line.
    EXPECT_EQ(F.gDataHeader->CutBandText(1, 1), QStringLiteral("[ORDERCONFIRMATIONDATE]"));
    // Auto Format fits even a width the user gave.
    F.AutoFormatGridItmClick();
    EXPECT_EQ(cutBands(), QStringList());

    // Widths a configuration stores are kept when it is read.
    TImpEdFrm G;
    G.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=True\r\nDelimiter=;\r\n"
                                    "SourceFile=") +
                     file("kept.csv", "CustomerReferenceNumber;B\r\n") +
                     QStringLiteral("\r\n\r\nSourceFields\r\n\r\n:[A]=[1,3]\r\n:[B]=[4,6]\r\n"));
    // The stored positions [1,3] give a three-character width, although the first-line name is
    // longer.
    EXPECT_EQ(G.gDataHeader->sectionSize(0), ColumnWidthForChars(1, 3));
}

TEST_F(EditorSource, ADatabaseTableIsFittedAtItsFirstReading)
{
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(
        db.ConnectionString(),
        {QStringLiteral("create table customer_master_data (CUSTOMER_REFERENCE_NUMBER varchar(20), "
                        "REGISTERED_COMPANY_NAME varchar(40))"),
         QStringLiteral("insert into customer_master_data values ('C-1001', 'Alfreds Futterkiste')"),
         QStringLiteral("create table shipping_addresses (DELIVERY_ADDRESS_LINE_ONE varchar(40), N integer)"),
         QStringLiteral("insert into shipping_addresses values ('Obere Str. 57', 1)")},
        msg))
        << msg.toStdString();
    F.SetSourceConnection(
        TableSource(db.ConnectionString(), "customer_master_data;shipping_addresses", "customer_master_data"));
    // The first reading of a database table fits each column to its long column name.
    F.RefreshSourceGrid();
    EXPECT_EQ(cutBands(), QStringList());

    // The user narrows the first column, and a refresh of the same table keeps that width.
    F.gDataHeader->resizeSection(0, 40);
    F.RefreshSourceGrid();
    EXPECT_EQ(width(1), 40);
    EXPECT_EQ(F.gDataHeader->CutBandText(1, 0), QStringLiteral("[CUSTOMER_REFERENCE_NUMBER]"));

    // Another table's columns are fitted anew.
    F.cbTables->setCurrentIndex(1);
    // Switching tables fits the columns anew, so the new table's longer column name shows whole.
    emit F.cbTables->activated(1);
    ASSERT_EQ(F.gDataModel->Band(1, 0), QStringLiteral("[DELIVERY_ADDRESS_LINE_ONE]"));
    EXPECT_EQ(cutBands(), QStringList());
}

// Another file, table or statement, however chosen, starts from its own
// columns: numbered names, widths fitted anew, the grid at its start. The
// same source read again keeps the names and widths it has.
TEST_F(EditorSource, AnotherSourceStartsFromItsOwnColumns)
{
    const QString first = file("first.csv", "Id,Name,City\r\n1,Ann,Oslo\r\n2,Bob,Rome\r\n");
    // 300 records with quoted values holding commas and accented letters make the grid scroll both
    // ways.
    QByteArray wide = "Title,Original Title,Year,Genre,Director\r\n";
    for (int i = 0; i < 300; ++i)
        wide += "\"Amélie\",\"Le Fabuleux Destin d'Amélie Poulain\",2001,Comedy,\"Jeunet, Jean-Pierre\"\r\n";
    const QString second = file("second.csv", wide);
    // The form is shown so the scroll bars get real ranges.
    F.resize(500, 400);
    F.show();
    QLineEdit *typed = F.fe->Edit();
    struct Case {
        const char *How;
        std::function<void()> Choose;
        QStringList Names;
    };
    const QStringList own{"[ID]", "[NAME]", "[CITY]"};
    const Case cases[] = {
        {"Refresh", [&] { F.RefreshSourceGrid(); }, own},
        {"the same file typed by another path",
         [&] {
             // The same file reached by a path containing "/./" is still the same source.
             typed->setText(Dir.path() + QStringLiteral("/./first.csv"));
             emit typed->editingFinished();
         },
         own},
        {"another file browsed", [&] { emit F.fe->afterDialog(second); }, {"[F1]", "[F2]", "[F3]", "[F4]", "[F5]"}},
        {"another file typed",
         [&] {
             typed->setText(second);
             emit typed->editingFinished();
         },
         {"[F1]", "[F2]", "[F3]", "[F4]", "[F5]"}},
        {"another file in the options dialog",
         [&] {
             // The options dialog is replaced by one that picks the second file and reports
             // acceptance.
             F.EditSourceOptions = [&](TImpEdFrm &, TReaderConnection &Rec) {
                 Rec.SourceFile = WideToAnsi(second);
                 return true;
             };
             F.tbSourcePropertiesClick();
         },
         {"[F1]", "[F2]", "[F3]", "[F4]", "[F5]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.How);
        // Each case starts from the first file, named from its first line, with column 2 widened
        // to 300 pixels and both scroll bars at their ends.
        F.SetSourceConnection(TextSource(first));
        F.RefreshSourceGrid();
        F.AutoFormatGridItmClick();
        F.SetFirstLineAsFiedsNames1Click();
        F.gDataHeader->resizeSection(1, 300);
        F.gData->horizontalScrollBar()->setValue(F.gData->horizontalScrollBar()->maximum());
        F.gData->verticalScrollBar()->setValue(F.gData->verticalScrollBar()->maximum());
        ASSERT_EQ(names(), own);
        c.Choose();
        EXPECT_EQ(names(), c.Names);
        EXPECT_EQ(F.gDataModel->ColumnCount(), c.Names.size());
        EXPECT_EQ(F.cbVariables->itemText(0), c.Names.first());
        // The same source keeps its width and scroll position, so only the name checks apply to
        // it.
        if (c.Names == own)
            continue;
        EXPECT_LT(width(2), 300);
        EXPECT_EQ(F.gData->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(F.gData->verticalScrollBar()->value(), 0);
        // The second file's header line is shown as its first record, so row 0 of column 2 reads
        // "Original Title".
        EXPECT_EQ(cell(0, 2), QStringLiteral("Original Title"));
    }

    // A table or a statement of a database: another one is fitted anew even
    // where its columns bear the names of the last one's.
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {QStringLiteral("create table people (CUSTNO integer, NAME varchar(20))"),
                                 QStringLiteral("insert into people values (1, 'Ann')"),
                                 QStringLiteral("create table staff (CUSTNO integer, NAME varchar(20))"),
                                 QStringLiteral("insert into staff values (2, 'Bob')")},
                                msg))
        << msg.toStdString();
    F.SetSourceConnection(TableSource(db.ConnectionString(), "people;staff", "people"));
    F.RefreshSourceGrid();
    // The first column is widened before switching to staff, whose columns have the same names as
    // those of people.
    F.gDataHeader->resizeSection(0, 300);
    F.cbTables->setCurrentIndex(1);
    emit F.cbTables->activated(1);
    EXPECT_EQ(cell(0, 2), QStringLiteral("Bob"));
    // The 300-pixel width is not carried over to the other table.
    EXPECT_LT(width(1), 300);

    TReaderConnection query = TableSource(db.ConnectionString(), "", "");
    query.SourceIsTable = false;
    query.SelectStatement = "select CUSTNO, NAME from people";
    F.SetSourceConnection(query);
    F.RefreshSourceGrid();
    F.gDataHeader->resizeSection(0, 300);
    // Reading the same statement again keeps the 300-pixel width.
    F.RefreshSourceGrid();
    EXPECT_EQ(width(1), 300); // the same statement again
    query.SelectStatement = "select CUSTNO, NAME from staff";
    F.SetSourceConnection(query);
    // Another statement is fitted anew, even though it gives the same column names.
    F.RefreshSourceGrid();
    EXPECT_EQ(names(), QStringList({"[CUSTNO]", "[NAME]"}));
    EXPECT_LT(width(1), 300);
}

// A configuration's names stay with its source; another fixed-width file
// starts as a new grid does, with one column of the default width.
TEST_F(EditorSource, AConfigurationKeepsItsNamesUntilAnotherFileIsChosen)
{
    F.SetSourceConnection(TextSource(file("before.csv", "1,2,3\r\n")));
    F.RefreshSourceGrid(); // a file shown before the configuration is read
    const QString f = file("codes.txt", "AAAAAAAAAABBBBB\r\nCCCCCCCCCCDDDDD\r\n");
    // A configuration that names the fields CODE and REST at characters 1-10 and 11-15.
    F.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=") + f +
                     QStringLiteral("\r\nSourceFields\r\n:CODE=[1,10]\r\n:REST=[11,15]\r\n"));
    // A refresh after loading keeps the configuration's names and its 82-pixel width.
    F.RefreshSourceGrid();
    EXPECT_EQ(names(), QStringList({"[CODE]", "[REST]"}));
    EXPECT_EQ(width(1), 82);

    // Browsing to another file drops the configuration's fields.
    emit F.fe->afterDialog(file("other.txt", "0123456789ABCDEFGHIJ\r\n"));
    EXPECT_EQ(names(), QStringList({"[F1]"}));
    EXPECT_EQ(width(1), ColumnWidthForChars(1, 8)); // a new column: 64 pixels, 8 characters
    // The single column's default 8 characters read "01234567".
    EXPECT_EQ(cell(0, 1), QStringLiteral("01234567"));
    EXPECT_EQ(sourceFieldLines(), QStringList({":[F1]=[1,8]"}));
}

namespace {
// Pixels of text (darker than the grey of lines) in Rect of Widget's picture.
int inkIn(QWidget *Widget, const QRect &Rect)
{
    // Grabs only Rect of the widget's rendering, then counts the pixels whose grey level is below
    // 100.
    const QImage img = Widget->grab(Rect).toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}
} // namespace

// A 5,000-character value: its column is fitted no wider than a grid draws
// well, and a value the column cuts shows whole as a tool tip.
TEST_F(EditorSource, AVeryLongValueIsCutAtAFittedWidthAndShownWholeAsATip)
{
    const QString remark = LongRemark(5000);
    QByteArray csv = "Record ID,Remarks,Cost Total $\r\n";
    for (int i = 0; i < 20; ++i)
        csv += QByteArray::number(202152 + i) + ",\"" + remark.toUtf8() + "\",\"30,736\"\r\n";
    F.SetSourceConnection(TextSource(file("remarks.csv", csv)));
    F.resize(900, 500);
    F.show();
    F.RefreshSourceGrid();
    F.AutoFormatGridItmClick();
    F.SetFirstLineAsFiedsNames1Click();
    // The remarks column is capped at kMaxFittedColumnWidth, while the ID column fits below that
    // cap.
    EXPECT_EQ(width(2), kMaxFittedColumnWidth);
    EXPECT_LT(width(1), kMaxFittedColumnWidth);
    // Row 1 is the first data record, after the header line shown as row 0.
    ASSERT_EQ(cell(1, 2), remark);

    // An ID value fits its column, so it gives no tip.
    EXPECT_EQ(ToolTipAt(*F.gData, F.gDataModel->index(1, 0)), QString());
    EXPECT_EQ(ToolTipAt(*F.gData, F.gDataModel->index(0, 1)), QString()); // "Remarks" shows whole
    const QString tip = ToolTipAt(*F.gData, F.gDataModel->index(1, 1));
    // The tip breaks the remark into lines; with the newlines removed, it is the whole value.
    EXPECT_EQ(QString(tip).remove(QLatin1Char('\n')), remark);
    EXPECT_LE(tip.section(QLatin1Char('\n'), 0, 0).size(), 101); // in lines a screen holds

    // The column stays drawn, its bands too, scrolled to its end.
    F.gData->scrollTo(F.gDataModel->index(1, 2));
    QCoreApplication::processEvents();
    const int left = F.gDataHeader->sectionViewportPosition(1);
    // Band 1 of the remarks column, measured from its left edge in the viewport across its full
    // width.
    const QRect band1(left, F.gDataHeader->BandHeight(), width(2), F.gDataHeader->BandHeight());
    EXPECT_GT(inkIn(F.gDataHeader->viewport(), band1), 0);
    // Both the band text and the cell text must still be drawn after the scroll.
    EXPECT_GT(inkIn(F.gData->viewport(), F.gData->visualRect(F.gDataModel->index(1, 1))), 0);
}

// A fixed-width field wider than the view (a configuration's, 5,000
// characters): scrolled anywhere along it, its values and its bands show.
TEST_F(EditorSource, AColumnWiderThanTheViewShowsItsBandsWhereverItIsScrolled)
{
    // Exactly 5000 characters, so each line is a three-digit ID followed by the remark, matching
    // fields [1,3] and [4,5003].
    const QString remark = LongRemark(5000).left(5000);
    QByteArray fixed;
    for (int i = 0; i < 10; ++i)
        fixed += QByteArray::number(100 + i) + remark.toUtf8() + "\r\n";
    F.LoadScriptText(QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=False\r\nSourceFile=") +
                     file("remarks.txt", fixed) +
                     QStringLiteral("\r\nSourceFields\r\n:ID=[1,3]\r\n:REMARKS=[4,5003]\r\n"));
    F.resize(900, 500);
    F.show();
    QCoreApplication::processEvents();
    // The configuration's width is kept: 5000 characters make a column far wider than the
    // 900-pixel form.
    ASSERT_EQ(width(2), ColumnWidthForChars(4, 5003));
    QScrollBar *bar = F.gData->horizontalScrollBar();
    for (const int at : {bar->maximum() / 3, bar->maximum() / 2, bar->maximum()}) {
        SCOPED_TRACE(at);
        bar->setValue(at);
        QCoreApplication::processEvents();
        // At each scroll position, the point 10 pixels into the viewport lies inside the remarks
        // column.
        ASSERT_EQ(F.gData->columnAt(10), 1);
        const int h = F.gDataHeader->BandHeight();
        for (int b = 1; b < TSourceGridModel::BandCount; ++b)
            EXPECT_GT(inkIn(F.gDataHeader->viewport(), QRect(0, b * h, F.gData->viewport()->width(), h)), 0) << b;
        // The values end before the column does: its font is narrower than 8 pixels a character.
        if (at < bar->maximum()) {
            EXPECT_GT(inkIn(F.gData->viewport(), F.gData->viewport()->rect()), 0);
        }
    }
}
