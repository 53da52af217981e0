#pragma once
// The print preview window: shows the pages of any page source (an editor
// print, a grid printer) and prints them. Opens maximised, on the first page,
// with the whole page in view. Clicking the page zooms: the left button from
// the whole page to 100 %, else doubles up to 400 %; any other button halves
// down to 25 %. The caller creates it, sets the page source and the theme,
// shows it modally and deletes it; ShowPrintPreview does all of that:
//
//   ShowPrintPreview(this, &printer, theme, [&](QPagedPaintDevice &D) { print.Print(D); });

#include "StyleManagerUn.h"
#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPagedPaintDevice;
class QPrintPreviewWidget;
class QPrinter;
class QStatusBar;
class QToolBar;

// The scale after a click on the page: WholePage tells whether the whole page
// is in view, Percent is the scale shown now.
int PreviewClickScale(bool WholePage, int Percent, bool LeftButton);

// Scale menu tags: a percentage, or one of these.
constexpr int psWholePage = -1;
constexpr int psPageWidth = -2;

class TSePrintPreviewFrm : public QDialog {
    Q_OBJECT
public:
    // Printer: the printer to preview and print on (the caller's, so printer
    // settings carry over); without one the window makes its own.
    explicit TSePrintPreviewFrm(QWidget *Owner = nullptr, QPrinter *Printer = nullptr);
    ~TSePrintPreviewFrm() override;

    using TPageSource = std::function<void(QPagedPaintDevice &Device)>;
    void SetPageSource(TPageSource Source);
    QPrinter &Printer() const { return *FPrinter; }

    int Theme() const { return FTheme; }
    // Acts only on a change: 0 to 3 choose the style manager's theme, and the
    // tool bar gets its gradient from theme 1 up.
    void SetTheme(int Value);

    // Scale: psWholePage, psPageWidth or a percentage.
    void SetScale(int Scale);
    bool WholePage() const;
    int ScalePercent() const; // the scale shown now, in percent

    QToolBar *tbrMain;
    QAction *bPrint, *tbPrintSetup, *tbtScale, *bPrevPage, *bNextPage, *bClose;
    QMenu *pmScale;
    QPrintPreviewWidget *SynEditPrintPreview;
    QStatusBar *StatusBar;
    QLabel *StatusPanel1; // "  " and the hint of the control under the mouse
    QLabel *StatusPanel2; // " Page: " and the page shown
    TNavPaneStyleManager SM{nptXPOlive};

protected:
    bool event(QEvent *E) override;
    bool eventFilter(QObject *Obj, QEvent *E) override;
    void showEvent(QShowEvent *E) override;

private:
    void UpdateStatus();
    void UpdatePrintHint();

    std::unique_ptr<QPrinter> FOwnPrinter;
    QPrinter *FPrinter;
    TPageSource FSource;
    int FTheme = 0;
    QString FHint;
};

// A print preview of Source in Theme, modal over Owner, on Printer (a
// printer of its own when null).
void ShowPrintPreview(QWidget *Owner, QPrinter *Printer, int Theme, TSePrintPreviewFrm::TPageSource Source);
