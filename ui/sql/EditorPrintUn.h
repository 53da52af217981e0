#pragma once
// The editors' print component: prints the text of a QScintilla editor (with
// its highlighting colours on white and its line numbers) page by page,
// between a framed, shaded header and a footer whose items may hold the print
// macros $PAGENUM$, $PAGECOUNT$, $TITLE$, $DATE$ and $TIME$.
//
// Use: point SynEdit at the editor, set Title and fill Header and Footer (or
// call SetupEditorHeaderFooter), then Print on any paged device: a QPrinter
// after the print dialog, a QPdfWriter, or the preview's printer through
// TSePrintPreviewFrm::SetPageSource. The editor is only read.

#include <QFont>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QsciScintillaBase;

enum TPrintAlignment { paLeft, paCenter, paRight };

// The items of a header or footer; items of one line number share a line.
class THeaderFooter {
public:
    struct TItem {
        QString Text;
        QFont Font;
        int LineNumber; // from 1
        TPrintAlignment Alignment;
    };
    QFont DefaultFont;
    bool FrameAndShade = false;

    void Clear() { Items.clear(); }
    void Add(const QString &Text, const QFont *Font, TPrintAlignment Alignment, int LineNumber);
    int LineCount() const;
    QList<TItem> Items;
};

class TEditorPrint {
public:
    TEditorPrint();

    QsciScintillaBase *SynEdit = nullptr; // the editor whose text prints
    QString Title;                        // the job's title ($TITLE$)
    THeaderFooter Header, Footer;
    bool Colors = true;      // the highlighting colours, on white
    bool LineNumbers = true; // print the line numbers even when the editor hides them
    // Margins in millimetres from the paper's edges; Header and Footer are where
    // the header begins and the footer ends.
    double LeftMM = 25, RightMM = 15, TopMM = 25, BottomMM = 25, HeaderMM = 15, FooterMM = 15;
    double IndentMM = 2;           // header and footer text from the frame, both sides
    double InternalMarginMM = 0.5; // between the frame and its text lines
    int Tag = 0;                   // the owner keeps the theme for the preview here

    // Prints every page; the number of pages, 0 when the device cannot be
    // painted on. An empty text prints one page with header and footer.
    int Print(QPagedPaintDevice &Device) const;

private:
    void DrawHeaderFooter(QPainter &P, const THeaderFooter &HF, const QRectF &Area, bool Top, int Page,
                          int Pages) const;
};

// The header and footer of the program's editor prints. Line 1: TitleItem on
// the left (left out when empty) and "Page: $PAGENUM$ of $PAGECOUNT$" on the
// right; line 2 at 6 point: "$TITLE$" left, "Print Date: $DATE$. Time: $TIME$"
// right. Footer at 6 point: "$PAGENUM$/$PAGECOUNT$" right, "Printed by " and
// the user's name left.
void SetupEditorHeaderFooter(TEditorPrint &Print, const QString &TitleItem);
