/*
 * Prints a table model onto a paged device. Print measures every header and cell to size the
 * columns, and shrinks them in proportion when they overflow the page. It then works out how many
 * data rows fit between the optional header and footer lines, and draws each page as a title row
 * followed by its slice of rows. ExpandPrintMacros fills the header and footer text for each page,
 * and all pages share one timestamp taken before drawing starts.
 */
#include "GridPrinterUn.h"
#include "DMToolsUn.h"
#include "qeltools.h"
#include <QAbstractItemModel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

QString ExpandPrintMacros(const QString &Text, int PageNum, int PageCount, const QString &Title,
                          const QDateTime &When)
{
    // Each macro is replaced at every place it occurs, and a macro that does not appear leaves the
    // text unchanged; $DATE$ and $TIME$ come from the same When, so the two always agree.
    const TFormatSettings &fs = FormatSettings();
    QString s = Text;
    s.replace(QLatin1String("$PAGENUM$"), QString::number(PageNum));
    s.replace(QLatin1String("$PAGECOUNT$"), QString::number(PageCount));
    s.replace(QLatin1String("$DATE$"), FormatDateTime(fs.ShortDateFormat, When, fs));
    s.replace(QLatin1String("$TIME$"), FormatDateTime(fs.LongTimeFormat, When, fs));
    // Last, so a title that itself holds a macro name prints as typed.
    s.replace(QLatin1String("$TITLE$"), Title);
    return s;
}

TGridPrinter::TGridPrinter()
    : PageHeaderFont(OriginalFont(QStringLiteral("MS Sans Serif"), 8)),
      PageFooterFont(OriginalFont(QStringLiteral("MS Sans Serif"), 8)),
      TextFont(OriginalFont(QStringLiteral("MS Sans Serif"), 8))
{
}

namespace {
// A cell with no display data gives an empty string, which measures as zero width and prints as
// nothing.
QString cellText(const QAbstractItemModel &m, int row, int col)
{
    return m.data(m.index(row, col), Qt::DisplayRole).toString();
}
}

int TGridPrinter::Print(QPagedPaintDevice &Device, const QAbstractItemModel &Model) const
{
    // The margins are set before painting begins, so the paint rectangle measured below already
    // excludes them.
    Device.setPageMargins(MarginsMM, QPageLayout::Millimeter);
    QPainter p;
    // A device that will not start painting yields 0 pages and nothing is drawn.
    if (!p.begin(&Device))
        return 0;

    // The painter's origin is the top left of the printable area.
    const QRect page(QPoint(0, 0), Device.pageLayout().paintRectPixels(Device.logicalDpiX()).size());
    const QFontMetrics text(TextFont, &Device), head(PageHeaderFont, &Device), foot(PageFooterFont, &Device);
    // The padding is a quarter of the text height and at least 1 pixel; for example, a 16-pixel
    // font gives pad 4 and rows 24 pixels high.
    const int pad = std::max(1, text.height() / 4);
    const int rowH = text.height() + 2 * pad;
    const int cols = Model.columnCount();
    const int rows = Model.rowCount();

    // Column widths from the widest text, shrunk together to fit the page width.
    QList<int> widths(cols);
    int total = 0;
    for (int c = 0; c < cols; ++c) {
        int w = text.horizontalAdvance(Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int r = 0; r < rows; ++r)
            w = std::max(w, text.horizontalAdvance(cellText(Model, r, c)));
        widths[c] = w + 2 * pad;
        total += widths[c];
    }
    // Each width is scaled by the page width over the total, using a 64-bit product; for example,
    // widths 300 and 500 on a 600-pixel page become 225 and 375.
    if (total > page.width())
        for (int &w : widths)
            w = int(qint64(w) * page.width() / total);

    // The header band is one header-font line plus padding, or nothing when PageHeader is empty;
    // the footer band is taken from the bottom in the same way.
    const int top = PageHeader.isEmpty() ? 0 : head.height() + pad;
    const int bottom = page.height() - (PageFooter.isEmpty() ? 0 : foot.height() + pad);
    // For example, a 600-pixel band with 24-pixel rows holds 25 rows, which leaves 24 data rows
    // per page.
    const int rowsPerPage = std::max(1, (bottom - top) / rowH - 1); // one row for the titles
    // This is ceiling division, so 50 rows at 24 per page make 3 pages; an empty model still
    // prints one page holding only the titles.
    const int pages = std::max(1, (rows + rowsPerPage - 1) / rowsPerPage);
    const QDateTime when = FormatSettings().CurrentDateTime();

    // Draws one row of cells from left to right; the callbacks give the text, background brush and
    // text colour for each column, so one routine serves both the title row and the data rows.
    auto drawRow = [&](int y, auto textOf, auto brushOf, auto penOf) {
        int x = 0;
        for (int c = 0; c < cols; ++c) {
            const QRect cell(x, y, widths[c], rowH);
            const QBrush bg = brushOf(c);
            // A cell whose brush is NoBrush is left unfilled, keeping the page's own background.
            if (bg.style() != Qt::NoBrush)
                p.fillRect(cell, bg);
            // Cell borders are always black; the text colour for the cell is set after the border
            // is drawn.
            p.setPen(Qt::black);
            p.drawRect(cell);
            p.setPen(penOf(c));
            const QRect inner = cell.adjusted(pad, 0, -pad, 0);
            // Text wider than the padded cell is cut with an ellipsis, so it does not run into the
            // next column.
            p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, text.elidedText(textOf(c), Qt::ElideRight, inner.width()));
            x += widths[c];
        }
    };

    for (int pg = 1; pg <= pages; ++pg) {
        // Painting starts on the first page, so only the later pages need newPage.
        if (pg > 1)
            Device.newPage();
        if (!PageHeader.isEmpty()) {
            p.setFont(PageHeaderFont);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, page.width(), head.height()), Qt::AlignLeft,
                       ExpandPrintMacros(PageHeader, pg, pages, Title, when));
        }
        p.setFont(TextFont);
        int y = top;
        drawRow(
            y, [&](int c) { return Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); },
            [&](int) { return Colored ? QBrush(QColor(0xE0, 0xE0, 0xE0)) : QBrush(); },
            [&](int) { return QColor(Qt::black); });
        y += rowH;
        // This page's slice of model rows starts here; the last page may hold fewer than
        // rowsPerPage.
        const int first = (pg - 1) * rowsPerPage;
        for (int r = first; r < std::min(rows, first + rowsPerPage); ++r, y += rowH)
            drawRow(
                y, [&](int c) { return cellText(Model, r, c); },
                [&](int c) {
                    // The model's brushes are used only when Colored is set and the role's value
                    // converts to a brush; otherwise the cell gets no fill and black text.
                    const QVariant v = Model.data(Model.index(r, c), Qt::BackgroundRole);
                    return Colored && v.canConvert<QBrush>() ? v.value<QBrush>() : QBrush();
                },
                [&](int c) {
                    const QVariant v = Model.data(Model.index(r, c), Qt::ForegroundRole);
                    return Colored && v.canConvert<QBrush>() ? v.value<QBrush>().color() : QColor(Qt::black);
                });
        if (!PageFooter.isEmpty()) {
            p.setFont(PageFooterFont);
            p.setPen(Qt::black);
            // The footer sits against the bottom of the printable area, inside the band that
            // bottom reserves.
            p.drawText(QRect(0, page.height() - foot.height(), page.width(), foot.height()), Qt::AlignLeft,
                       ExpandPrintMacros(PageFooter, pg, pages, Title, when));
        }
    }
    p.end();
    return pages;
}
