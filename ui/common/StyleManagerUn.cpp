/*
 * Supplies navigation-pane colours. A theme number picks a start and end colour from a fixed
 * table. PaintGradient applies such a pair to one widget as a vertical gradient style sheet, or
 * clears that widget's sheet.
 */
#include "StyleManagerUn.h"
#include <QWidget>

// The low byte is red, the next is green and the third is blue; for example, 0x00FF8000 gives red
// 0, green 128 and blue 255.
QColor ColorFromBgr(unsigned Bgr) { return QColor(Bgr & 0xFF, (Bgr >> 8) & 0xFF, (Bgr >> 16) & 0xFF); }

namespace {
struct ThemeColors {
    QRgb Start, End;
};
// Indexed by TNavPaneTheme.
const ThemeColors themeColors[] = {
    {qRgb(247, 247, 247), qRgb(212, 208, 200)}, // standard
    {qRgb(188, 219, 255), qRgb(128, 160, 243)}, // XP blue
    {qRgb(243, 244, 250), qRgb(153, 151, 181)}, // XP silver
    {qRgb(246, 246, 236), qRgb(183, 198, 145)}, // XP olive
};
}

void TNavPaneStyleManager::SetTheme(int Theme)
{
    // Out-of-range values are ignored, which keeps FTheme a valid index into themeColors.
    if (Theme >= nptStandard && Theme <= nptXPOlive)
        FTheme = Theme;
}

QColor TNavPaneStyleManager::StartingButtonColor() const { return QColor(themeColors[FTheme].Start); }
QColor TNavPaneStyleManager::EndingButtonColor() const { return QColor(themeColors[FTheme].End); }

void PaintGradient(QWidget *W, const QColor &Start, const QColor &End, bool Gradient)
{
    if (!W)
        return;
    if (!Gradient) {
        W->setStyleSheet(QString());
        return;
    }
    // Keyed to the widget's own class and name so child widgets keep their look.
    const QString selector = QLatin1String(W->metaObject()->className()) +
                             (W->objectName().isEmpty() ? QString() : QLatin1Char('#') + W->objectName());
    W->setAttribute(Qt::WA_StyledBackground, true);
    W->setStyleSheet(QStringLiteral("%1 { border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                    "stop:0 %2, stop:1 %3); }")
                         .arg(selector, Start.name(), End.name()));
}
