#pragma once
#include <QColor>

class QWidget;

// The colour themes handed from window to window, in the style manager's order.
enum TNavPaneTheme { nptStandard = 0, nptXPBlue = 1, nptXPSilver = 2, nptXPOlive = 3 };

// A colour as the original stores it: 0x00BBGGRR.
QColor ColorFromBgr(unsigned Bgr);

// The navigation-pane style manager: a theme and the button colours that go with it.
class TNavPaneStyleManager {
public:
    explicit TNavPaneStyleManager(int Theme = nptXPOlive) { SetTheme(Theme); }
    int Theme() const { return FTheme; }
    // 0 to 3 select standard, XP blue, XP silver, XP olive; other values change nothing.
    void SetTheme(int Theme);
    QColor StartingButtonColor() const;
    QColor EndingButtonColor() const;

private:
    int FTheme = nptXPOlive;
};

// Draws a tool bar or panel with a top-to-bottom gradient, or plainly (the style's own look).
void PaintGradient(QWidget *W, const QColor &Start, const QColor &End, bool Gradient);
