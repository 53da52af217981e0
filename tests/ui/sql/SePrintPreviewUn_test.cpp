/*
 * These tests cover the print preview form and the grid preview form. They check the pure
 * click-zoom rule, action texts, shortcuts and the scale menu, and the mouse and menu steps that
 * change the scale and the page shown in the status bar. Theme changes are judged by sampling the
 * pixels of the drawn tool bar, compared with a tolerance. The grid preview is made once and
 * shared, so it takes GridPreviewTheme only at that moment. A 300-row table model is printed to
 * PDF from inside its modal preview.
 */
#include "DMToolsUn.h"
#include "GridPrinterUn.h"
#include "PrvFrmEh.h"
#include "SePrintPreviewUn.h"
#include "UiTestSupport.h"
#include <QAction>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardItemModel>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {
// The colour near the top and near the bottom of a tool bar as drawn.
std::pair<QColor, QColor> barEdges(QToolBar *Bar)
{
    // Grabbing the bar renders it as drawn. The samples are taken three pixels in from the right
    // and one pixel inside the top and bottom edges.
    const QImage img = Bar->grab().toImage();
    return {img.pixelColor(img.width() - 3, 1), img.pixelColor(img.width() - 3, img.height() - 2)};
}

bool near(const QColor &A, const QColor &B)
{
    // The test sums the three channel differences and accepts anything under 24. For example,
    // (0xBC,0xDB,0xFF) against (0xB0,0xDB,0xFF) differs by 12, so it counts as near.
    return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue()) < 24;
}

// A page source of N blank pages with a number each.
TSePrintPreviewFrm::TPageSource pages(int N)
{
    // newPage is called before every page but the first, so N pages are drawn with no blank page
    // at the end. N is captured by value, so the source can outlive the caller.
    return [N](QPagedPaintDevice &D) {
        QPainter p(&D);
        for (int i = 1; i <= N; ++i) {
            if (i > 1)
                D.newPage();
            p.drawText(100, 100, QString::number(i));
        }
    };
}

QStandardItemModel *orders(int Rows, QObject *Owner)
{
    // The model is parented to Owner and freed with it. IDs run from 1 and customer names follow
    // them.
    auto *m = new QStandardItemModel(Rows, 2, Owner);
    m->setHorizontalHeaderLabels({"ID", "CUSTOMER"});
    for (int r = 0; r < Rows; ++r) {
        m->setItem(r, 0, new QStandardItem(QString::number(r + 1)));
        m->setItem(r, 1, new QStandardItem(QStringLiteral("Customer %1").arg(r + 1)));
    }
    return m;
}
}

TEST(PrintPreview, ClickZoomRules)
{
    // The rows read as WholePage, Percent, left click, expected percent. A left click from the
    // whole page goes to 100, and further left clicks double the scale up to a cap of 400. A right
    // click halves it with integer division (75 to 37) but never goes below 25, and from the whole
    // page it halves the current percent (60 to 30).
    struct Case {
        bool WholePage;
        int Percent;
        bool Left;
        int Expected;
    } cases[] = {
        {true, 37, true, 100},  {false, 100, true, 200}, {false, 300, true, 400}, {false, 400, true, 400},
        {false, 25, true, 50},  {false, 100, false, 50}, {false, 40, false, 25},  {false, 30, false, 25},
        {false, 25, false, 25}, {true, 60, false, 30},   {false, 75, false, 37},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewClickScale(c.WholePage, c.Percent, c.Left), c.Expected)
            << c.WholePage << " " << c.Percent << " " << c.Left;
}

TEST(PrintPreview, TextsShortcutsAndScaleMenu)
{
    TSePrintPreviewFrm p;
    EXPECT_EQ(p.windowTitle(), "Print Preview");
    struct Case {
        QAction *Action;
        const char *Text, *Hint;
        QKeySequence Key;
    } cases[] = {
        {p.bPrint, "Print", "Print", QKeySequence("Ctrl+P")},
        {p.tbPrintSetup, "Printer Setup", "Printer Setup", {}},
        {p.tbtScale, "Scale", "Scale", QKeySequence("Alt+Z")},
        {p.bPrevPage, "Previous", "Previous page", QKeySequence("Alt+P")},
        {p.bNextPage, "Next", "Next page", QKeySequence("Alt+N")},
        {p.bClose, "Close", "Close preview", QKeySequence("Alt+C")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.Action->text(), c.Text);
        EXPECT_EQ(c.Action->toolTip(), c.Hint);
        EXPECT_EQ(c.Action->shortcut(), c.Key) << c.Text;
    }
    QStringList menu;
    for (QAction *a : p.pmScale->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text() + "=" + a->data().toString());
    // In the data column, -1 stands for the whole page and -2 for the page width. The separator
    // sits between these and the fixed percentages.
    EXPECT_EQ(menu, (QStringList{"Whole page=-1", "Page width=-2", "-", "25%=25", "50%=50", "100%=100", "200%=200",
                                 "400%=400"}));
    EXPECT_EQ(p.StatusPanel1->width(), 400);
    EXPECT_EQ(p.StatusPanel2->width(), 100);
}

TEST(PrintPreview, ScaleMenuClicksAndStatus)
{
    TSePrintPreviewFrm p;
    p.SetPageSource(pages(3));
    p.show();
    EXPECT_TRUE(p.WholePage());
    EXPECT_EQ(p.SynEditPrintPreview->pageCount(), 3);
    EXPECT_EQ(p.StatusPanel2->text(), " Page: 1");

    // Clicks must reach the viewport of the graphics view inside the preview widget, where the
    // preview handles mouse presses.
    QWidget *page = p.SynEditPrintPreview->findChild<QGraphicsView *>()->viewport();
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_FALSE(p.WholePage());
    EXPECT_EQ(p.ScalePercent(), 100);
    // Starting from 100, the steps go 200, then 100, 50, 25 and 25 on four right clicks, since 25
    // is the floor.
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(p.ScalePercent(), 200);
    QTest::mouseClick(page, Qt::RightButton);
    QTest::mouseClick(page, Qt::RightButton);
    QTest::mouseClick(page, Qt::RightButton);
    QTest::mouseClick(page, Qt::RightButton);
    EXPECT_EQ(p.ScalePercent(), 25);

    // Index 6 counts the separator at index 2, so it is the 200% entry.
    p.pmScale->actions().at(6)->trigger(); // 200%
    EXPECT_EQ(p.ScalePercent(), 200);
    // Triggering the Scale button itself goes back to the whole page.
    p.tbtScale->trigger();
    EXPECT_TRUE(p.WholePage());

    // Three Next clicks on three pages stop at page 3 and do not go past the last page.
    p.bNextPage->trigger();
    p.bNextPage->trigger();
    p.bNextPage->trigger();
    EXPECT_EQ(p.StatusPanel2->text(), " Page: 3");
    p.bPrevPage->trigger();
    EXPECT_EQ(p.StatusPanel2->text(), " Page: 2");

    QStatusTipEvent tip("Print the document");
    QApplication::sendEvent(&p, &tip);
    // The status tip text is shown in the first panel with two leading spaces.
    EXPECT_EQ(p.StatusPanel1->text(), "  Print the document");
}

TEST(PrintPreview, ThemeActsOnlyOnAChange)
{
    TSePrintPreviewFrm p;
    p.tbrMain->resize(300, 30);
    // The form's theme starts at 0 while its style manager reports olive. The bar drawn in this
    // state is kept to compare with nptStandard at the end.
    EXPECT_EQ(p.Theme(), 0);
    EXPECT_EQ(p.SM.Theme(), nptXPOlive);
    const auto plain = barEdges(p.tbrMain);
    p.SetTheme(nptXPBlue);
    EXPECT_EQ(p.SM.Theme(), nptXPBlue);
    auto [top, bottom] = barEdges(p.tbrMain);
    EXPECT_TRUE(near(top, p.SM.StartingButtonColor())) << top.name().toStdString();
    EXPECT_TRUE(near(bottom, p.SM.EndingButtonColor())) << bottom.name().toStdString();
    // An out-of-range theme is still recorded by the form, but the style manager keeps its last
    // theme and colours.
    p.SetTheme(7); // outside the style manager's themes: its colours stay
    EXPECT_EQ(p.Theme(), 7);
    EXPECT_EQ(p.SM.Theme(), nptXPBlue);
    p.SetTheme(nptStandard);
    EXPECT_EQ(p.SM.Theme(), nptStandard);
    EXPECT_EQ(barEdges(p.tbrMain), plain);
}

TEST(GridPreview, StartsBlueAndTakesTheBrowserThemeOnlyWhenMade)
{
    {
        // A grid preview form starts with the blue gradient. Setting theme 0 redraws nothing, and
        // setting silver twice leaves silver in the style manager.
        TPreviewFormEh f;
        f.tbrMain->resize(300, 30);
        const auto start = barEdges(f.tbrMain);
        EXPECT_TRUE(near(start.first, QColor(0xBC, 0xDB, 0xFF))) << start.first.name().toStdString();
        EXPECT_TRUE(near(start.second, QColor(0x80, 0xA0, 0xF3))) << start.second.name().toStdString();
        f.SetTheme(0); // already 0: nothing changes
        EXPECT_EQ(barEdges(f.tbrMain), start);
        f.SetTheme(nptXPSilver);
        f.SetTheme(nptXPSilver);
        EXPECT_EQ(f.SM.Theme(), nptXPSilver);
    }
    GridPreviewTheme = nptXPOlive;
    // PreviewFormEh makes the shared form on its first call and reads GridPreviewTheme then. A
    // later change to the global reaches neither the same instance nor its theme.
    TPreviewFormEh &shared = PreviewFormEh();
    EXPECT_EQ(shared.Theme(), nptXPOlive);
    GridPreviewTheme = nptXPBlue;
    EXPECT_EQ(&PreviewFormEh(), &shared);
    EXPECT_EQ(shared.Theme(), nptXPOlive);
}

TEST(GridPreview, ShowsAndPrintsATableModel)
{
    QTemporaryDir dir;
    QObject owner;
    // 300 rows are enough to need more than one page. The model is freed with owner.
    QStandardItemModel *model = orders(300, &owner);
    TGridPrinter pg;
    pg.PageHeader = "$TITLE$ $PAGENUM$/$PAGECOUNT$";
    pg.Title = "Orders";
    int shown = 0;
    const QString file = dir.filePath("grid.pdf");
    // The callback runs on the modal preview. It records the page count, prints to a PDF file and
    // then closes the form, so GridPrintPreview returns.
    WhenModal([&](QWidget *W) {
        auto *f = qobject_cast<TPreviewFormEh *>(W);
        ASSERT_TRUE(f);
        shown = f->SynEditPrintPreview->pageCount();
        f->Printer().setOutputFormat(QPrinter::PdfFormat);
        f->Printer().setOutputFileName(file);
        f->bPrint->trigger();
        f->bClose->trigger();
    });
    GridPrintPreview(pg, *model);
    EXPECT_GT(shown, 1);
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_GT(pdf.size(), 0);
}
