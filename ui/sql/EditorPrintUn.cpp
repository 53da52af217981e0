/*
 * Prints a Scintilla editor's text page by page with a header and footer made of text items on
 * numbered lines. THeaderFooter collects the items; TEditorPrint::Print counts the pages, then for
 * each page draws the header, the footer and the next slice of text. TPrintSetup sets the editor's
 * print options for one run and puts its first margin back afterwards. SetupEditorHeaderFooter
 * fills in the program's standard header and footer.
 */
#include "EditorPrintUn.h"
#include "DMToolsUn.h"
#include "GridPrinterUn.h"
#include "qeltools.h"
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <Qsci/qsciscintillabase.h>
#include <algorithm>

void THeaderFooter::Add(const QString &Text, const QFont *Font, TPrintAlignment Alignment, int LineNumber)
{
    // A line number below 1 becomes 1, and a null font takes a copy of DefaultFont as it is now.
    Items.append({Text, Font ? *Font : DefaultFont, std::max(1, LineNumber), Alignment});
}

// The highest line number used, 0 with no items.
int THeaderFooter::LineCount() const
{
    int n = 0;
    for (const TItem &i : Items)
        n = std::max(n, i.LineNumber);
    return n;
}

TEditorPrint::TEditorPrint()
{
    Header.DefaultFont = OriginalFont(QStringLiteral("Arial"), 10);
    Footer.DefaultFont = Header.DefaultFont;
    Header.FrameAndShade = true;
}

namespace {
// Heights of the lines of a header or footer on the device.
QList<int> lineHeights(const THeaderFooter &HF, QPaintDevice *Device)
{
    QList<int> h(HF.LineCount(), QFontMetrics(HF.DefaultFont, Device).height());
    QList<bool> set(h.size(), false);
    for (const THeaderFooter::TItem &i : HF.Items) {
        const int lh = QFontMetrics(i.Font, Device).height();
        int &slot = h[i.LineNumber - 1];
        slot = set[i.LineNumber - 1] ? std::max(slot, lh) : lh;
        set[i.LineNumber - 1] = true;
    }
    return h;
}

// Sets the editor up for printing and puts its line-number margin back afterwards.
class TPrintSetup {
public:
    // Magnification 0 prints at normal size; margin 0 is the one whose type and width are saved.
    TPrintSetup(QsciScintillaBase *E, bool Colors, bool LineNumbers) : FE(E)
    {
        if (!FE)
            return;
        FE->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                          Colors ? QsciScintillaBase::SC_PRINT_COLOURONWHITE
                                 : QsciScintillaBase::SC_PRINT_BLACKONWHITE);
        FE->SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, QsciScintillaBase::SC_WRAP_WORD);
        FE->SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, 0L);
        FType = int(FE->SendScintilla(QsciScintillaBase::SCI_GETMARGINTYPEN, 0L));
        FWidth = int(FE->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0L));
        const bool numbers = FType == QsciScintillaBase::SC_MARGIN_NUMBER && FWidth > 0;
        // Printing sizes the number margin itself; any width above 0 switches it on.
        if (LineNumbers && !numbers)
            setMargin(QsciScintillaBase::SC_MARGIN_NUMBER, 1);
        else if (!LineNumbers && numbers)
            setMargin(FType, 0);
    }
    // Restores the margin only when the constructor changed it.
    ~TPrintSetup()
    {
        if (FChanged)
            setMargin(FType, FWidth);
    }

private:
    void setMargin(int Type, int Width)
    {
        FE->SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 0UL, long(Type));
        FE->SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0UL, long(Width));
        FChanged = true;
    }
    QsciScintillaBase *FE;
    int FType = 0, FWidth = 0;
    bool FChanged = false;
};
}

// The area has no height: a header's box hangs down from its top and a footer's box ends at its
// bottom. The box is the lines' heights plus InternalMarginMM above and below, and each item is
// written at the bottom of its own line.
void TEditorPrint::DrawHeaderFooter(QPainter &P, const THeaderFooter &HF, const QRectF &Area, bool Top, int Page,
                                    int Pages) const
{
    if (HF.Items.isEmpty())
        return;
    QPaintDevice *dev = P.device();
    const double dpmm = dev->logicalDpiY() / 25.4;
    const QList<int> heights = lineHeights(HF, dev);
    int total = 0;
    for (int h : heights)
        total += h;
    const double inner = InternalMarginMM * dpmm, indent = IndentMM * dev->logicalDpiX() / 25.4;
    const double height = total + 2 * inner;
    const QRectF box(Area.left(), Top ? Area.top() : Area.bottom() - height, Area.width(), height);
    P.save();
    if (HF.FrameAndShade) {
        P.setPen(QPen(Qt::black, 0));
        P.setBrush(QColor(232, 232, 232));
        P.drawRect(box);
    }
    P.setPen(Qt::black);
    const QDateTime when = FormatSettings().CurrentDateTime();
    for (const THeaderFooter::TItem &i : HF.Items) {
        double y = box.top() + inner;
        for (int l = 0; l < i.LineNumber - 1; ++l)
            y += heights[l];
        const QRectF line(box.left() + indent, y, box.width() - 2 * indent, heights[i.LineNumber - 1]);
        const Qt::Alignment h = i.Alignment == paLeft ? Qt::AlignLeft
                                : i.Alignment == paRight ? Qt::AlignRight
                                                         : Qt::AlignHCenter;
        P.setFont(i.Font);
        P.drawText(line, int(h | Qt::AlignBottom), ExpandPrintMacros(i.Text, Page, Pages, Title, when));
    }
    P.restore();
}

// Returns the page count, or 0 when the painter cannot start on the device.
int TEditorPrint::Print(QPagedPaintDevice &Device) const
{
    QPainter p;
    if (!p.begin(&Device))
        return 0;
    const int dpiX = Device.logicalDpiX(), dpiY = Device.logicalDpiY();
    const QPageLayout layout = Device.pageLayout();
    const QRect paper = layout.fullRectPixels(dpiX);
    // The painter starts at the printable area; work from the paper's corner.
    p.translate(-layout.paintRectPixels(dpiX).topLeft());
    auto mmX = [dpiX](double v) { return v * dpiX / 25.4; };
    auto mmY = [dpiY](double v) { return v * dpiY / 25.4; };
    // The body runs from the left and top margins to the paper's size minus the right and bottom
    // margins, in paper pixels.
    const QRect body(QPoint(int(mmX(LeftMM)), int(mmY(TopMM))),
                     QPoint(int(paper.width() - mmX(RightMM)) - 1, int(paper.height() - mmY(BottomMM)) - 1));
    const QRectF headerArea(mmX(LeftMM), mmY(HeaderMM), body.width(), 0);
    const QRectF footerArea(mmX(LeftMM), paper.height() - mmY(FooterMM), body.width(), 0);

    TPrintSetup setup(SynEdit, Colors, LineNumbers);
    const long end = SynEdit ? SynEdit->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : 0;
    // With Draw false, SCI_FORMATRANGE only measures; it returns the position after the last
    // character that fits in body. The painter is saved and restored around the call so that
    // Scintilla's changes do not reach the header and footer.
    auto format = [&](bool Draw, long From) {
        p.save();
        const long next = SynEdit->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, Draw, &p, body, From, end);
        p.restore();
        return next;
    };

    // $PAGECOUNT$ needs the pages counted before the first is drawn.
    int pages = 1;
    // Stops when a pass makes no progress or reaches the end. For example, with 250 characters and
    // 100 per page, the passes return 100, 200 and 250, which gives 3 pages. An empty text still
    // gives one page with its header and footer.
    for (long pos = 0; pos < end;) {
        const long next = format(false, pos);
        if (next <= pos || next >= end)
            break;
        pos = next;
        ++pages;
    }
    long pos = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            Device.newPage();
        DrawHeaderFooter(p, Header, headerArea, true, page, pages);
        DrawHeaderFooter(p, Footer, footerArea, false, page, pages);
        if (pos < end)
            pos = format(true, pos);
    }
    p.end();
    return pages;
}

void SetupEditorHeaderFooter(TEditorPrint &Print, const QString &TitleItem)
{
    Print.Header.Clear();
    Print.Footer.Clear();
    QFont small = Print.Header.DefaultFont;
    small.setPointSize(6);
    if (!TitleItem.isEmpty())
        Print.Header.Add(TitleItem, nullptr, paLeft, 1);
    Print.Header.Add(QStringLiteral("Page: $PAGENUM$ of $PAGECOUNT$"), nullptr, paRight, 1);
    Print.Header.Add(QStringLiteral("$TITLE$"), &small, paLeft, 2);
    Print.Header.Add(QStringLiteral("Print Date: $DATE$. Time: $TIME$"), &small, paRight, 2);
    QFont footer = Print.Footer.DefaultFont;
    footer.setPointSize(6);
    Print.Footer.Add(QStringLiteral("$PAGENUM$/$PAGECOUNT$"), &footer, paRight, 1);
    Print.Footer.Add(QStringLiteral("Printed by ") + dmTools().UserName, &footer, paLeft, 1);
}
