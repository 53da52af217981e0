// The source preview's ruler, field names, cell colours and header.

#include "ImpEdSourceGrid.h"
#include "qeltools.h"

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Builds a field map with only its name and its 1-based first and last character positions set;
// everything else keeps TFieldMap's defaults.
TFieldMap field(int Start, int End, const char *Name = "")
{
    TFieldMap f;
    f.Name = Name;
    f.StartPos = Start;
    f.EndPos = End;
    return f;
}

// The preview's header on a table view over Columns empty columns.
struct THeaderOnView {
    QTableView View;
    // The header is parented to the view, and setHorizontalHeader installs it there, so the view's
    // object tree deletes it.
    TSourceHeaderView *Header = new TSourceHeaderView(&View);
    TSourceGridModel Model;

    explicit THeaderOnView(int Columns)
    {
        // The header is installed before setModel, so the view passes its model to this header and
        // not to a default one.
        View.setHorizontalHeader(Header);
        Model.SetColumnCount(Columns);
        View.setModel(&Model);
    }
};

// Reduces field maps to (start, end) pairs so a whole layout is compared in one expectation.
std::vector<std::pair<int, int>> positions(const TFieldMaps &F)
{
    std::vector<std::pair<int, int>> p;
    for (const TFieldMap &f : F)
        p.emplace_back(f.StartPos, f.EndPos);
    return p;
}

} // namespace

TEST(Ruler, WidthsAndPositionsBothWays)
{
    // Fields 1-10 and 11-15 are shown 82 and 42 pixels wide, and read back.
    EXPECT_EQ(ColumnWidthForChars(1, 10), 82);
    // The expected widths are 8 pixels a character plus 2: ten characters give 82 pixels and five
    // give 42.
    EXPECT_EQ(ColumnWidthForChars(11, 15), 42);
    TFieldMaps f;
    // Widths read back as consecutive fields: the first 82 pixels become characters 1-10 and the
    // next 42 become 11-15.
    FieldPositionsFromWidths({82, 42}, f);
    EXPECT_EQ(positions(f), (std::vector<std::pair<int, int>>{{1, 10}, {11, 15}}));
    EXPECT_EQ(ColumnEndChar({}, 0), 1);
    EXPECT_EQ(ColumnStartChar({82}, 1), 1);
    // The default width of 64 pixels is 8 characters; any width is at least one.
    EXPECT_EQ(CharsForColumnWidth(64), 8);
    // Ten pixels is one and a quarter characters, read as one.
    EXPECT_EQ(CharsForColumnWidth(10), 1);
    EXPECT_EQ(CharsForColumnWidth(3), 1);
    // Widths that are no whole number of characters round on the ruler.
    FieldPositionsFromWidths({64, 64, 70}, f);
    // Seventy pixels is eight and three-quarter characters, read as eight like 64, so the third
    // field is 17-24.
    EXPECT_EQ(positions(f), (std::vector<std::pair<int, int>>{{1, 8}, {9, 16}, {17, 24}}));
}

TEST(Ruler, ResizingAFixedWidthFieldMovesTheLaterOnes)
{
    TFieldMaps contiguous{field(1, 8), field(9, 16), field(17, 20)};
    // Field 0 grows by 8 characters, so each later field moves 8 to the right and keeps its
    // length: 9-16 becomes 17-24 and 17-20 becomes 25-28.
    ResizeFixedField(contiguous, 0, 16); // widened from 8 to 16 characters
    EXPECT_EQ(positions(contiguous), (std::vector<std::pair<int, int>>{{1, 16}, {17, 24}, {25, 28}}));

    TFieldMaps gapped{field(3, 5), field(10, 12), field(20, 29)};
    // Field 1 (10-12, three characters) shrinks to one, so it ends at 10 and the later field moves
    // 2 to the left, from 20-29 to 18-27; field 0 and the gap before field 1 stay.
    ResizeFixedField(gapped, 1, 1);
    EXPECT_EQ(positions(gapped), (std::vector<std::pair<int, int>>{{3, 5}, {10, 10}, {18, 27}}));
    ResizeFixedField(gapped, 5, 3); // no such field
    ResizeFixedField(gapped, 0, 0); // no empty fields
    // Neither an index past the end nor a width of zero changed the layout.
    EXPECT_EQ(positions(gapped), (std::vector<std::pair<int, int>>{{3, 5}, {10, 10}, {18, 27}}));
}

// Positions and block settings come from configurations, where any int is
// allowed: the ruler and the colours work in 64 bits and keep every result
// within an int (widths within the widest header section).
TEST(Ruler, PositionsAsLargeAsAnIntHolds)
{
    // A span of over two billion characters and the full int range both give the same capped width
    // of 1048575 pixels, not an overflowed int.
    EXPECT_EQ(ColumnWidthForChars(1, INT_MAX), 1048575);
    EXPECT_EQ(ColumnWidthForChars(INT_MIN, INT_MAX), 1048575);
    EXPECT_EQ(ColumnWidthForChars(INT_MAX, INT_MIN), 0); // no characters
    // 4096 columns of 1048575 pixels add up to about 4.29 billion pixels, yet the end character
    // still comes back as an int.
    EXPECT_EQ(ColumnEndChar(std::vector<int>(4096, 1048575), 4096), 536869377); // widths past 2^31 pixels

    TFieldMaps wide{field(INT_MIN, INT_MAX), field(1, INT_MAX)};
    // Cutting field 0 from the whole int range to 8 characters moves the next field by about minus
    // 2^32: its end lands exactly at INT_MIN + 7, while its start clamps at INT_MIN.
    ResizeFixedField(wide, 0, 8);
    EXPECT_EQ(positions(wide), (std::vector<std::pair<int, int>>{{INT_MIN, INT_MIN + 7}, {INT_MIN, INT_MIN + 7}}));
    TFieldMaps late{field(1, 8), field(INT_MAX - 3, INT_MAX)};
    // Growing field 0 by 8 pushes the field that ends at INT_MAX past the int range, so both of
    // its ends clamp at INT_MAX.
    ResizeFixedField(late, 0, 16);
    EXPECT_EQ(positions(late), (std::vector<std::pair<int, int>>{{1, 16}, {INT_MAX, INT_MAX}}));

    TReaderConnection c;
    c.SourceType = dsText;
    c.CrossTable = true;
    c.FirstField = 2;
    c.Blocks = INT_MAX;
    c.BlockLength = INT_MAX;
    // With blocks and block length at INT_MAX, index 1 (the first field, column 2) gets the
    // block-start colour and index 2 the in-block colour, so the block arithmetic does not wrap.
    EXPECT_EQ(PreviewCellColor(c, 5, 1, -1)->rgb() & 0xFFFFFF, 0xA6CAF0u);
    EXPECT_EQ(PreviewCellColor(c, 5, 2, -1)->rgb() & 0xFFFFFF, 0xFFFBF0u);
    c.FirstField = INT_MIN;
    // With FirstField at INT_MIN the distance to index 2 exceeds an int, yet the cell is still
    // coloured as inside a block.
    EXPECT_EQ(PreviewCellColor(c, 5, 2, -1)->rgb() & 0xFFFFFF, 0xFFFBF0u);
}

TEST(SourceFieldNames, BracketsAndNumbers)
{
    // Missing brackets are added on either side, an empty name becomes F plus the field number,
    // and '=' and ',' are kept inside the brackets.
    const std::pair<const char *, const char *> cases[] = {
        {"", "[F3]"}, {"CUSTNO", "[CUSTNO]"}, {"[A]", "[A]"}, {"[A", "[A]"}, {"A]", "[A]"}, {"a=b,c", "[a=b,c]"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(BracketFieldName(in, 3), QByteArray(out)) << in;

    // The first line "Id;Name;;City".
    const TTrValues first{{QString(), false, "Id"}, {QString(), false, "Name"}, {QString(), false, ""},
                          {QString(), false, "City"}};
    // There are five fields against four values, so the fifth field has no value in the first
    // record and keeps the name it was given.
    TFieldMaps f(5);
    f[4].Name = "[KEEP]";
    NamesFromFirstRecord(first, f);
    QList<QByteArray> names;
    for (const TFieldMap &m : f)
        names << m.Name;
    // The values are upper-cased and bracketed, and the empty third value falls back to its
    // number, [F3].
    EXPECT_EQ(names, QList<QByteArray>({"[ID]", "[NAME]", "[F3]", "[CITY]", "[KEEP]"}));

    // Growing to seven fields adds fields named by number, [F6] and [F7]; shrinking to two drops
    // the rest.
    SizeSourceFields(f, 7);
    EXPECT_EQ(f[5].Name, QByteArray("[F6]"));
    EXPECT_EQ(f[6].Name, QByteArray("[F7]"));
    SizeSourceFields(f, 2);
    EXPECT_EQ(f.size(), 2u);
}

// Whether two source settings preview the same columns.
TEST(SourceFieldNames, TheSourceAPreviewReads)
{
    const QTemporaryDir dir;
    const QByteArray file = WideToAnsi(dir.filePath(QStringLiteral("a.csv")));
    // Creates an empty a.csv so that paths to it name an existing file; the temporary QFile closes
    // it at the end of the statement.
    QFile(AnsiToWide(file)).open(QIODevice::WriteOnly);
    const auto text = [](const QByteArray &File) {
        TReaderConnection c;
        c.SourceType = dsText;
        c.SourceFile = File;
        return c;
    };
    // Builds a table source with a fixed workbook file and table list; the cases vary only the
    // type, the chosen table and the data source name.
    const auto table = [](TDataSourceType Type, const QByteArray &Table, const QByteArray &Server = "dsn") {
        TReaderConnection c;
        c.SourceType = Type;
        c.ServerName = Server;
        c.SourceFile = "book.xls";
        c.SourceIsTable = true;
        c.SourceTables = "A;B";
        c.SourceTable = Table;
        return c;
    };
    TReaderConnection delimitedOtherwise = text(file);
    delimitedOtherwise.Delimited = true;
    delimitedOtherwise.Delimiter = ";";
    delimitedOtherwise.HeaderLines = 1;
    TReaderConnection statement = table(dsODBC, ""), otherStatement = table(dsODBC, "");
    statement.SourceIsTable = otherStatement.SourceIsTable = false;
    statement.SelectStatement = "select a from t";
    otherStatement.SelectStatement = "select a, b from t";
    TReaderConnection otherDatabase = table(dsSqlServer, "A");
    otherDatabase.Database = "sales";
    struct Case {
        const char *What;
        TReaderConnection A, B;
        bool Same;
    } cases[] = {
        {"the file by another path", text(file), text(WideToAnsi(dir.path()) + "/./a.csv"), true},
        {"the file in another format", text(file), delimitedOtherwise, true},
        {"another file", text(file), text(WideToAnsi(dir.filePath(QStringLiteral("b.csv")))), false},
        {"the file as a workbook", text(file), [&] { TReaderConnection c = text(file); c.SourceType = dsExcel; return c; }(), false},
        {"the same table", table(dsODBC, "A"), table(dsODBC, "A"), true},
        {"another table", table(dsODBC, "A"), table(dsODBC, "B"), false},
        {"another data source", table(dsODBC, "A"), table(dsODBC, "A", "other"), false},
        {"another database", table(dsSqlServer, "A"), otherDatabase, false},
        {"another sheet", table(dsExcel, "A"), table(dsExcel, "B"), false},
        {"the table list without a chosen table", table(dsODBC, ""), table(dsODBC, "A"), false},
        {"another statement", statement, otherStatement, false},
        {"a statement for a table", statement, table(dsODBC, "A"), false},
    };
    // Only equality of PreviewedSource is checked. Another path to the same file, or other
    // delimiting, counts as the same source; another file, type, table, data source, database or
    // statement does not.
    for (const Case &c : cases)
        EXPECT_EQ(PreviewedSource(c.A) == PreviewedSource(c.B), c.Same) << c.What;
}

TEST(PreviewColours, CrossTableHeaderLinesAndTheCurrentRow)
{
    TReaderConnection c;
    c.SourceType = dsText;
    c.CrossTable = true;
    c.FirstField = 3;
    c.Blocks = 2;
    c.BlockLength = 4;
    // Column is 1-based here and is passed on 0-based; a cell with no colour reads as 0.
    const auto colour = [&](int Row, int Column, int Current = -1) {
        const auto col = PreviewCellColor(c, Row, Column - 1, Current);
        return col ? col->rgb() & 0xFFFFFF : 0u;
    };
    // Blocks of BlockLength 4 columns start at FirstField 3, so they cover columns 3-6 and 7-10;
    // each block's first column takes one colour and its other three another.
    EXPECT_EQ(colour(5, 3), 0xA6CAF0u);
    EXPECT_EQ(colour(5, 7), 0xA6CAF0u);
    for (int col : {4, 5, 6, 8, 9, 10})
        EXPECT_EQ(colour(5, col), 0xFFFBF0u) << col;
    // Columns before FirstField, and after the last of the 2 blocks, get no colour.
    EXPECT_EQ(colour(5, 2), 0u);
    EXPECT_EQ(colour(5, 11), 0u);
    // The current row's colour wins, even outside the blocks.
    EXPECT_EQ(colour(5, 2, 5), 0x0ACBF0u); // the current row

    c.CrossTable = false;
    c.HeaderLines = 2;
    // With CrossTable off, rows 0 and 1 lie within the 2 header lines and take the header colour.
    EXPECT_EQ(colour(0, 1), 0xC0DCC0u);
    EXPECT_EQ(colour(1, 1), 0xC0DCC0u);
    EXPECT_EQ(colour(2, 1, 2), 0u); // no current row with header lines

    c.SourceType = dsODBC; // header lines and blocks belong to text sources
    c.CrossTable = true;
    // An ODBC source has no header lines, so row 0 takes the current row's colour.
    EXPECT_EQ(colour(0, 3, 0), 0x0ACBF0u);
}

TEST(PreviewModel, ValuesNullsAndMissingValuesAndTheBands)
{
    // The second element marks a null: value B in row 0 is null, and row 1 has no B at all.
    std::vector<TTrValues> rows{{{"A", false, "1"}, {"B", true, "x"}}, {{"A", false, "2"}}};
    TSourceGridModel m;
    m.SetRows(&rows);
    m.SetColumnCount(3);
    m.SetRowCount(2);
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_FALSE(m.index(0, 1).data().isValid()); // null
    EXPECT_FALSE(m.index(1, 1).data().isValid()); // missing
    // The vertical header numbers rows from 1.
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toInt(), 2);
    m.SetBand(0, 2, QStringLiteral("ID "));
    // Band index 9 lies outside the bands, so this call leaves every band as it was.
    m.SetBand(9, 2, QStringLiteral("no such band"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, TSourceGridModel::BandRole).toString(), QStringLiteral("ID "));
    // Cutting the model to one column discards column 2's band, so it reads back empty.
    m.SetColumnCount(1);
    EXPECT_EQ(m.Band(0, 2), QString());
}

TEST(PreviewHeader, DropsReportTheirBandAndColumn)
{
    THeaderOnView on(3);
    QTableView &view = on.View;
    TSourceHeaderView *header = on.Header;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The header is four bands tall.
    EXPECT_EQ(header->sizeHint().height(), 4 * header->BandHeight());
    EXPECT_EQ(header->minimumSectionSize(), 10);
    QSignalSpy dropped(header, &TSourceHeaderView::fieldDropped);
    QMimeData data;
    // The payload is a target field's name under the editor's MIME type.
    data.setData(QLatin1String(kTargetFieldMime), "NAME");
    // A drop is delivered to the widget that took the drag's entry.
    const auto dropAt = [&](const QPoint &At) {
        QDragEnterEvent enter(At, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &enter);
        // The entry must be accepted, or the drop that follows is not delivered to the viewport.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(At, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &drop);
    };
    // Five pixels into the second section, so the drop lands on column 1.
    const int x = header->sectionViewportPosition(1) + 5;
    dropAt(QPoint(x, header->BandHeight() / 2));
    ASSERT_EQ(dropped.size(), 1);
    // fieldDropped carries the band first and the column second: the upper half of band 0 over
    // column 1 gives (0, 1).
    EXPECT_EQ(dropped[0][0].toInt(), 0);
    EXPECT_EQ(dropped[0][1].toInt(), 1);
    // Two pixels below the top of band 2 reports band 2.
    dropAt(QPoint(x, header->BandHeight() * 2 + 2));
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped[1][0].toInt(), 2);
}

// A section's size hint shows its widest band whole in the bold font the
// bands are drawn in; a band its section cuts shows whole as a tool tip.
TEST(PreviewHeader, SectionsFitTheirWidestBandAndACutBandIsATip)
{
    THeaderOnView on(2);
    QTableView &view = on.View;
    TSourceHeaderView *header = on.Header;
    TSourceGridModel &m = on.Model;
    const QString targets = QStringLiteral("ORDER_CONFIRMATION_DATE EXPECTED_SHIPPING_DATE ");
    const QString name = QStringLiteral("[CUSTOMERREFERENCENUMBER]");
    m.SetBand(0, 0, targets);
    m.SetBand(1, 0, QStringLiteral("[F1]"));
    m.SetBand(1, 1, name);
    m.SetBand(2, 1, QStringLiteral("2"));
    // Bands are drawn bold, so text widths are measured with a bold copy of the header font.
    QFont bold = header->font();
    bold.setBold(true);
    EXPECT_GT(header->sectionSizeHint(0), QFontMetrics(bold).horizontalAdvance(targets));
    EXPECT_GT(header->sectionSizeHint(1), QFontMetrics(bold).horizontalAdvance(name));
    // Column 1's widest band, the bracketed name, is narrower than column 0's target list, so its
    // hint is smaller.
    EXPECT_LT(header->sectionSizeHint(1), header->sectionSizeHint(0));

    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Column 0 gets room for its widest band, while column 1 gets only 40 pixels, too narrow for
    // the name in band 1.
    header->resizeSection(0, header->sectionSizeHint(0));
    header->resizeSection(1, 40);
    const auto tipAt = [&](int Section, int Band) {
        // Three pixels into the section and two below the band's top edge, so the point falls
        // inside the chosen band.
        const QPoint at(header->sectionViewportPosition(Section) + 3, Band * header->BandHeight() + 2);
        QHelpEvent e(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(header->viewport(), &e);
        // A tip counts only if it is actually showing.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Whole bands give no tip (asked first: a tip hides only after a delay).
    EXPECT_EQ(tipAt(0, 0), QString());
    // Band 2 of column 1 holds "2", which fits in 40 pixels.
    EXPECT_EQ(tipAt(1, 2), QString());
    EXPECT_EQ(header->CutBandText(0, 0), QString());
    // Band 1 of column 1 is cut at 40 pixels, so its whole text comes back both as the tip and
    // from CutBandText.
    EXPECT_EQ(tipAt(1, 1), name);
    EXPECT_EQ(header->CutBandText(1, 1), name);
}
