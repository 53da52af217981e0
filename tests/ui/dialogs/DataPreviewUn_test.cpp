#include "DataPreviewUn.h"
#include "OrdersFixture.h"
#include "StoredSettings.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TQELFieldDef field(const QString &Name, TMappingType Kind, const QString &Source, const QString &Value)
{
    TQELFieldDef f;
    f.Name = Name;
    f.DataType = QStringLiteral("VARCHAR");
    f.Length = 10;
    f.MappingType = Kind;
    (Kind == mtCalculated ? f.Expression : f.MappedTo) = Source;
    f.Value = Value;
    return f;
}

QStringList column(const TPreviewGridModel &M, int Column)
{
    QStringList s;
    for (int r = 0; r < M.rowCount(); ++r)
        s << M.Cell(r, Column);
    return s;
}

QStringList row(const TPreviewGridModel &M, int Row)
{
    QStringList s;
    for (int c = 0; c < M.columnCount(); ++c)
        s << M.Cell(Row, c);
    return s;
}

QString stored(const QString &Name) { return Stored(QStringLiteral("DTPRV"), Name); }

class DataPreview : public TFreshSettings {
protected:

    // Shows the dialog and runs its preview at once, as its first event would.
    static void Run(TDataPreviewFrm &D)
    {
        D.show();
        D.FormShow();
    }
};

} // namespace

TEST(PreviewGridModel, HeaderRowsFixedColumnsAndValues)
{
    TPreviewGridModel m;
    EXPECT_EQ(m.rowCount(), 9);
    EXPECT_EQ(m.columnCount(), 4);
    TQELFieldDefs defs = {field("ID", mtMappedTo, "[ID]", "1"), field("TOTAL", mtCalculated, "[A]*2", "")};
    defs[0].PK = true;
    defs[0].Mandatory = true;
    defs[0].DataType = QStringLiteral("INTEGER");
    defs[0].Scale = 0;
    m.AddRecord(defs, false, 1, 0);
    defs[0].Value = QStringLiteral("2");
    defs[1].Value = QStringLiteral("84");
    defs[1].Name = QStringLiteral("CHANGED"); // the header rows are the first record's
    m.AddRecord(defs, true, 3, 2);

    EXPECT_EQ(m.rowCount(), 11);
    EXPECT_EQ(m.columnCount(), 6);
    EXPECT_EQ(m.RecordCount(), 2);
    EXPECT_EQ(column(m, 4), QStringList({"1", "ID", "INTEGER", "10", "0", "Mapped To", "[ID]", "PK", "Not Null", "1", "2"}));
    EXPECT_EQ(column(m, 5), QStringList({"2", "TOTAL", "VARCHAR", "10", "0", "Calculated", "[A]*2", "", "Null", "", "84"}));
    EXPECT_EQ(row(m, 8), QStringList({"", "Line No", "Block", "Rejected", "Not Null", "Null"}));
    EXPECT_EQ(row(m, 9), QStringList({"1", "1", "0", "[   ]", "1", ""}));
    EXPECT_EQ(row(m, 10), QStringList({"2", "3", "2", "[ x ]", "2", "84"}));

    EXPECT_EQ(m.flags(m.index(3, 5)), Qt::NoItemFlags);
    EXPECT_EQ(m.flags(m.index(10, 2)), Qt::NoItemFlags);
    EXPECT_TRUE(m.flags(m.index(10, 4)) & Qt::ItemIsSelectable);
    const auto align = [&](int R, int C) { return m.data(m.index(R, C), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    EXPECT_EQ(align(1, 4), Qt::AlignCenter);
    EXPECT_EQ(align(10, 1), Qt::AlignCenter);
    EXPECT_EQ(align(10, 4), Qt::AlignLeft | Qt::AlignVCenter);

    // Other kinds name no source.
    TPreviewGridModel other;
    other.AddRecord({field("X", mtSqlFunction, "NOW()", "")}, false, 1, 0);
    EXPECT_EQ(other.Cell(5, 4), "Sql Function");
    EXPECT_EQ(other.Cell(6, 4), "");

    m.Clear();
    EXPECT_EQ(m.rowCount(), 9);
    EXPECT_EQ(m.columnCount(), 4);
}

// A value its column cuts shows whole as a tool tip.
TEST(PreviewGridView, ACutValueIsATip)
{
    TPreviewGridModel m;
    TPreviewGridView v;
    v.setModel(&m);
    v.resize(600, 300);
    v.show();
    const QString remark = LongRemark(5000);
    m.AddRecord({field(QStringLiteral("ID"), mtMappedTo, "[F1]", "7"),
                 field(QStringLiteral("REMARKS"), mtMappedTo, "[F2]", remark)},
                false, 1, 0);
    EXPECT_EQ(ToolTipAt(v, m.index(9, 4)), QString());
    EXPECT_EQ(ToolTipAt(v, m.index(9, 5)).remove(QLatin1Char('\n')), remark);
}

// The header rows and fixed columns stay in view while the records scroll.
TEST(PreviewGridView, FixedPartsStayWhileScrolling)
{
    TPreviewGridModel m;
    TPreviewGridView v;
    v.setModel(&m);
    v.resize(400, 300);
    v.show();
    TQELFieldDefs defs;
    for (int i = 0; i < 12; ++i)
        defs.push_back(field(QStringLiteral("F%1").arg(i), mtMappedTo, "[A]", "v"));
    for (int i = 0; i < 60; ++i)
        m.AddRecord(defs, false, i + 1, 0);
    QCoreApplication::processEvents();
    v.setCurrentIndex(m.index(60, 15)); // the last value
    EXPECT_GT(v.verticalScrollBar()->value(), 0);
    EXPECT_GT(v.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(v.Top()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(v.Top()->horizontalScrollBar()->value(), v.horizontalScrollBar()->value());
    EXPECT_EQ(v.Left()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(v.Left()->verticalScrollBar()->value(), v.verticalScrollBar()->value());
    EXPECT_EQ(v.Corner()->geometry().size(), QSize(v.Left()->width(), v.Top()->height()));

    // Moving up to the first record brings it out from under the header rows.
    v.setCurrentIndex(m.index(9, 4));
    const QRect r = v.visualRect(m.index(9, 4));
    EXPECT_GE(r.top(), v.Top()->height());
    EXPECT_GE(r.left(), v.Left()->width());
    // Header cells cannot be selected or become current.
    QTest::mouseClick(v.Corner()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(v.currentIndex(), m.index(9, 4));

    // Dragging a column border in the header rows sizes the column everywhere.
    const int x = v.Top()->columnViewportPosition(5) + v.Top()->columnWidth(5);
    const int before = v.columnWidth(5);
    QTest::mousePress(v.Top()->viewport(), Qt::LeftButton, {}, QPoint(x, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(x + 30, 20), v.Top()->viewport()->mapToGlobal(QPointF(x + 30, 20)),
                     Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(v.Top()->viewport(), &move);
    QTest::mouseRelease(v.Top()->viewport(), Qt::LeftButton, {}, QPoint(x + 30, 20));
    EXPECT_EQ(v.columnWidth(5), before + 30);
    EXPECT_EQ(v.Top()->columnWidth(5), before + 30);
}

// Ten records, two with a date no format reads: all shown, two marked
// rejected, nothing written, and the count kept for the next preview.
TEST_F(DataPreview, TenRecordsTwoRejected)
{
    TOrdersFixture orders(10, {4, 7});
    {
        TDataPreviewFrm d;
        EXPECT_EQ(d.windowTitle(), "Data Preview");
        EXPECT_FALSE(d.CancelBtn->isVisible());
        EXPECT_EQ(d.rseRecords->value(), 100);
        EXPECT_EQ(d.rseRecords->toolTip(), "Records to Show");
        orders.SetUp(d.QELImp);
        Run(d);
        EXPECT_FALSE(d.lbError->isVisible());
        ASSERT_EQ(d.Rows->RecordCount(), 10);
        EXPECT_EQ(column(*d.Rows, 3).mid(9),
                  QStringList({"[   ]", "[   ]", "[   ]", "[ x ]", "[   ]", "[   ]", "[ x ]", "[   ]", "[   ]", "[   ]"}));
        EXPECT_EQ(row(*d.Rows, 1).mid(4), QStringList({"CUSTOMERID", "ORDERNO", "ORDERDATE", "AMOUNT"}));
        EXPECT_EQ(d.Rows->Cell(9 + 1, 5), "10002");
        // A rejected record's fields after the bad date were never read: its
        // own amount from the source, not the record before's.
        EXPECT_EQ(row(*d.Rows, 9 + 3).mid(4), QStringList({"C4", "10004", "99/99/2024", "4.25"}));
        EXPECT_EQ(row(*d.Rows, 9 + 6).mid(4), QStringList({"C7", "10007", "99/99/2024", "7.25"}));
        EXPECT_EQ(d.rseRecords->value(), 10);
        EXPECT_EQ(orders.TableRows(), 0);
        d.sg->setCurrentIndex(d.Rows->index(12, 5));
        SaveScreenshot(d, QStringLiteral("rejected"));
        d.OKBtn->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(stored("rseRecords.Value"), "10");
    EXPECT_NE(stored("Width"), "<none>");
    TDataPreviewFrm again;
    EXPECT_EQ(again.rseRecords->value(), 10);
}

TEST_F(DataPreview, ShowsAsManyRecordsAsAskedAndAtLeastOne)
{
    TOrdersFixture orders(30);
    for (auto [wanted, shown] : {std::pair{5, 5}, {0, 1}, {1, 1}, {500, 30}}) {
        TDataPreviewFrm d;
        orders.SetUp(d.QELImp);
        d.rseRecords->setValue(wanted);
        Run(d);
        EXPECT_EQ(d.Rows->RecordCount(), shown) << wanted;
        EXPECT_EQ(d.rseRecords->value(), shown) << wanted;
    }
}

// An empty source is no failure: only the header rows, and 0 kept.
TEST_F(DataPreview, EmptySourceShowsTheHeaderRowsOnly)
{
    TOrdersFixture orders(0);
    TDataPreviewFrm d;
    orders.SetUp(d.QELImp);
    Run(d);
    EXPECT_FALSE(d.lbError->isVisible());
    EXPECT_EQ(d.Rows->rowCount(), 9);
    EXPECT_EQ(d.rseRecords->value(), 0);
}

// A file whose lines end otherwise than configured reads as one line, the
// header: no record, and the reader's warning says why under the grid.
TEST_F(DataPreview, AWrongLineTerminatorIsShownUnderTheGrid)
{
    TOrdersFixture orders(10);
    orders.UseLineFeeds();
    TDataPreviewFrm d;
    orders.SetUp(d.QELImp);
    Run(d);
    EXPECT_EQ(d.Rows->RecordCount(), 0);
    EXPECT_EQ(d.rseRecords->value(), 0);
    EXPECT_TRUE(d.lbError->isVisible());
    EXPECT_EQ(d.lbError->text(), QStringLiteral("The line terminator {CR}+{LF} does not occur in file ") + orders.Csv +
                                     QStringLiteral(": its lines end with {LF}"));
    SaveScreenshot(d, QStringLiteral("warning"));

    // The next preview, with the right terminator, says nothing.
    TOrdersFixture right(10);
    TDataPreviewFrm again;
    right.SetUp(again.QELImp);
    Run(again);
    EXPECT_EQ(again.Rows->RecordCount(), 10);
    EXPECT_FALSE(again.lbError->isVisible());
}

// A field mapped to a name that is no source field is named under the
// grid, as a run warns of it.
TEST_F(DataPreview, AFieldMappedToNoSourceFieldIsNamedUnderTheGrid)
{
    TOrdersFixture orders(10);
    TDataPreviewFrm d;
    orders.SetUp(d.QELImp);
    d.QELImp.Script.replaceInStrings(QStringLiteral("MappedTo=[AMOUNT]"), QStringLiteral("MappedTo=[NOPE]"));
    d.QELImp.LoadScript(d.QELImp.Script);
    Run(d);
    EXPECT_EQ(d.Rows->RecordCount(), 10);
    EXPECT_TRUE(d.lbError->isVisible());
    EXPECT_EQ(d.lbError->text(),
              QStringLiteral("Target field: AMOUNT is mapped to \"[NOPE]\", which is not a source field"))
        << d.lbError->text().toStdString();
    SaveScreenshot(d, QStringLiteral("unknown-field"));
}

// A failed preview says why under the grid and keeps the number asked for.
TEST_F(DataPreview, FailedPreviewShowsItsMessage)
{
    TOrdersFixture orders(10, {}, false); // no target table
    TDataPreviewFrm d;
    orders.SetUp(d.QELImp);
    d.rseRecords->setValue(25);
    Run(d);
    EXPECT_TRUE(d.lbError->isVisible());
    EXPECT_FALSE(d.lbError->text().trimmed().isEmpty());
    EXPECT_EQ(d.Rows->RecordCount(), 0);
    EXPECT_EQ(d.rseRecords->value(), 25);
    SaveScreenshot(d, QStringLiteral("failed"));
    d.OKBtn->click();
    EXPECT_EQ(stored("rseRecords.Value"), "25");
}

// OK or Esc while the preview runs stop it; the dialog closes when the run has returned.
TEST_F(DataPreview, ClosingDuringTheRunWaitsForIt)
{
    TOrdersFixture orders(50);
    for (bool escape : {false, true}) {
        TDataPreviewFrm d;
        orders.SetUp(d.QELImp);
        int records = 0;
        d.QELImp.onPreview = [&](const TQELFieldDefs &Data, bool &Stop, bool Rejected, int RecNo, int Step) {
            EXPECT_TRUE(d.isVisible());
            if (++records == 3) {
                if (escape)
                    QTest::keyClick(d.sg, Qt::Key_Escape);
                else
                    d.OKBtn->click();
                EXPECT_TRUE(d.isVisible());
                EXPECT_TRUE(d.Running());
            }
            d.QELImpPreview(Data, Stop, Rejected, RecNo, Step);
        };
        Run(d);
        EXPECT_FALSE(d.isVisible()) << escape;
        EXPECT_EQ(records, 3) << escape;
        EXPECT_EQ(d.result(), escape ? mrCancel : mrOk);
    }
}
