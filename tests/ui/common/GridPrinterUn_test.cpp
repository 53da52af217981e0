/*
 * Tests the grid printer: expanding print macros in header and footer text, and printing a model
 * to PDF with a page count that follows the rows. FixedSettings swaps in invariant format settings
 * with a frozen clock for the lifetime of a test, so $DATE$ and $TIME$ give fixed text. pdfPages
 * counts the page objects in the written file so they can be compared with what Print returned.
 */
#include "GridPrinterUn.h"
#include "qeltools.h"
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Installs fixed format settings for one test and puts the old ones back.
struct FixedSettings {
    TFormatSettings Saved = FormatSettings();
    FixedSettings()
    {
        TFormatSettings fs = TFormatSettings::Invariant();
        // The frozen clock makes $DATE$ and $TIME$ give 09/03/2024 and 14:05:07 under the
        // invariant format.
        fs.Now = [] { return QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)); };
        SetFormatSettings(fs);
    }
    // Puts back the settings that were in force before, so later tests are unaffected.
    ~FixedSettings() { SetFormatSettings(Saved); }
};

int pdfPages(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Matches "/Type /Page" but not "/Type /Pages", so only page objects are counted; returns -1
    // if the file cannot be opened.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}
}

TEST(GridPrinter, PrintMacros)
{
    FixedSettings fixed;
    const QDateTime when = FormatSettings().CurrentDateTime();
    struct Case {
        const char *Text;
        const char *Title;
        const char *Expected;
    } cases[] = {
        {"Page: $PAGENUM$ of $PAGECOUNT$", "t", "Page: 2 of 5"},
        {"$TITLE$", "Orders", "Orders"},
        {"Print Date: $DATE$. Time: $TIME$", "", "Print Date: 09/03/2024. Time: 14:05:07"},
        {"$TITLE$ $PAGENUM$", "costs $PAGENUM$", "costs $PAGENUM$ 2"},
        {"no macros", "x", "no macros"},
    };
    // Each case prints page 2 of 5. A title that holds "$PAGENUM$" is inserted as plain text and
    // is not expanded again.
    for (const Case &c : cases)
        EXPECT_EQ(ExpandPrintMacros(c.Text, 2, 5, c.Title, when), c.Expected) << c.Text;
}

TEST(GridPrinter, PagesFollowTheRows)
{
    QTemporaryDir dir;
    struct Case {
        int Rows;
        bool MoreThanOnePage;
    } cases[] = {{0, false}, {3, false}, {400, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Rows);
        QStandardItemModel model(c.Rows, 3);
        model.setHorizontalHeaderLabels({"No", "Name", "Amount"});
        for (int r = 0; r < c.Rows; ++r)
            for (int col = 0; col < 3; ++col)
                model.setItem(r, col, new QStandardItem(QStringLiteral("cell %1/%2").arg(r).arg(col)));
        model.setData(model.index(0, 0), QColor(Qt::yellow), Qt::BackgroundRole);

        const QString file = dir.filePath(QStringLiteral("grid%1.pdf").arg(c.Rows));
        int pages = 0;
        {
            // The writer lives only in this block, so the file is finished before pdfPages reads
            // it.
            QPdfWriter pdf(file);
            TGridPrinter pg;
            pg.PageHeader = "$TITLE$";
            pg.PageFooter = "$PAGENUM$/$PAGECOUNT$";
            pages = pg.Print(pdf, model);
        }
        EXPECT_EQ(pages > 1, c.MoreThanOnePage) << pages;
        // Even zero rows print one page.
        EXPECT_GE(pages, 1);
        EXPECT_EQ(pdfPages(file), pages);
    }
}
