/*
 * Shows the pages of a caller-supplied page source in a maximised dialog built around
 * QPrintPreviewWidget, and prints them on a printer that is either the caller's or one the dialog
 * owns. The scale menu, the Scale button and clicks on the page all end in SetScale, which turns a
 * menu tag into fit-in-view, fit-to-width or a custom zoom factor. The source runs from the
 * preview's paintRequested signal each time the preview is rebuilt: on show, after an accepted
 * printer setup, and when the source changes while the dialog is visible. The status bar shows
 * status tips caught in event() and the current page. ShowPrintPreview runs the whole setup on a
 * stack dialog.
 */
#include "SePrintPreviewUn.h"
#include "DMToolsUn.h"
#include "UiPrompts.h"
#include <QAction>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Left button: from whole page it jumps straight to 100, otherwise it doubles up to 400, so 150
// gives 300 and 300 gives 400. Any other button halves with integer division and a floor of 25, so
// 75 gives 37 and 30 gives 25. In whole-page mode a non-left click halves the fit-in-view
// percentage.
int PreviewClickScale(bool WholePage, int Percent, bool LeftButton)
{
    if (LeftButton)
        return WholePage ? 100 : std::min(400, Percent * 2);
    return std::max(25, Percent / 2);
}

TSePrintPreviewFrm::TSePrintPreviewFrm(QWidget *Owner, QPrinter *Printer) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SePrintPreviewFrm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(800, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
    // FPrinter must point to a printer for the dialog's whole life; when the caller gives none,
    // FOwnPrinter keeps one that is destroyed with the dialog.
    if (!Printer) {
        FOwnPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        Printer = FOwnPrinter.get();
    }
    FPrinter = Printer;

    const TdmTools &t = dmTools();
    tbrMain = new QToolBar(this);
    tbrMain->setObjectName(QStringLiteral("tbrMain"));
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbrMain->setIconSize(t.Images.Size());
    // Each action is also added to the dialog so its shortcut works wherever the focus is. Its
    // tool button gets the action's object name.
    auto action = [this](const char *Name, const QString &Text, const QString &Hint, const QIcon &Icon,
                         const QKeySequence &Key = {}) {
        auto *a = new QAction(Icon, Text, this);
        a->setObjectName(QLatin1String(Name));
        a->setToolTip(Hint);
        a->setStatusTip(Hint);
        a->setShortcut(Key);
        addAction(a);
        tbrMain->addAction(a);
        tbrMain->widgetForAction(a)->setObjectName(QLatin1String(Name));
        return a;
    };
    bPrint = action("bPrint", QStringLiteral("Print"), QStringLiteral("Print"), t.Images.Icon(tiPrint),
                    QKeySequence(Qt::CTRL | Qt::Key_P));
    tbPrintSetup = action("tbPrintSetup", QStringLiteral("Printer Setup"), QStringLiteral("Printer Setup"),
                          t.Images.Icon(tiPrinterSetup));
    tbrMain->addSeparator();
    tbtScale = action("tbtScale", QStringLiteral("Scale"), QStringLiteral("Scale"), t.Images.Icon(tiScale),
                      QKeySequence(Qt::ALT | Qt::Key_Z));
    tbrMain->addSeparator();
    bPrevPage = action("bPrevPage", QStringLiteral("Previous"), QStringLiteral("Previous page"),
                       t.Images.Icon(tiPreviousPage), QKeySequence(Qt::ALT | Qt::Key_P));
    bNextPage = action("bNextPage", QStringLiteral("Next"), QStringLiteral("Next page"),
                       t.Images.Icon(tiNextPage), QKeySequence(Qt::ALT | Qt::Key_N));
    tbrMain->addSeparator();
    bClose = action("bClose", QStringLiteral("Close"), QStringLiteral("Close preview"), t.Images.Icon(tiClose),
                    QKeySequence(Qt::ALT | Qt::Key_C));

    pmScale = new QMenu(this);
    pmScale->setObjectName(QStringLiteral("pmScale"));
    // A "-" entry becomes a separator and is never connected. Each other entry's tag is stored as
    // data and also captured for SetScale.
    const struct {
        const char *Text;
        int Tag;
    } scales[] = {{"Whole page", psWholePage}, {"Page width", psPageWidth}, {"-", 0},   {"25%", 25},
                  {"50%", 50},                {"100%", 100},              {"200%", 200}, {"400%", 400}};
    for (const auto &s : scales) {
        if (*s.Text == '-') {
            pmScale->addSeparator();
            continue;
        }
        QAction *a = pmScale->addAction(QLatin1String(s.Text));
        a->setData(s.Tag);
        connect(a, &QAction::triggered, this, [this, tag = s.Tag] { SetScale(tag); });
    }
    tbtScale->setMenu(pmScale);
    // With MenuButtonPopup, a click on the button body triggers tbtScale (whole page) and the
    // arrow opens pmScale.
    if (auto *b = qobject_cast<QToolButton *>(tbrMain->widgetForAction(tbtScale)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    SynEditPrintPreview = new QPrintPreviewWidget(FPrinter, this);
    SynEditPrintPreview->setObjectName(QStringLiteral("SynEditPrintPreview"));
    SynEditPrintPreview->setViewMode(QPrintPreviewWidget::SinglePageView);
    SynEditPrintPreview->setZoomMode(QPrintPreviewWidget::FitInView);
    // Page clicks go to the graphics view's viewport, so the filter is installed there. If no view
    // is found, clicks on the page do not zoom.
    if (auto *view = SynEditPrintPreview->findChild<QGraphicsView *>())
        view->viewport()->installEventFilter(this);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setFixedWidth(400);
    StatusPanel2 = new QLabel(StatusBar);
    StatusPanel2->setFixedWidth(100);
    StatusBar->addWidget(StatusPanel1);
    StatusBar->addWidget(StatusPanel2);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(tbrMain);
    l->addWidget(SynEditPrintPreview, 1);
    l->addWidget(StatusBar);

    // The preview asks for pages whenever it rebuilds. Without a source nothing is painted and the
    // preview stays empty. Errors thrown by the source are handled by GuardSlot.
    connect(SynEditPrintPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *P) {
        if (FSource)
            GuardSlot(this, [&] { FSource(*P); });
    });
    connect(SynEditPrintPreview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdateStatus(); });
    connect(bPrint, &QAction::triggered, this, [this] { SynEditPrintPreview->print(); });
    // The preview is redrawn only if the setup dialog reports success. The print hint is refreshed
    // either way, since a cancelled dialog leaves it as it was.
    connect(tbPrintSetup, &QAction::triggered, this, [this] {
        if (UiPrompts().PrinterSetupDialog(this, *FPrinter))
            SynEditPrintPreview->updatePreview();
        UpdatePrintHint();
    });
    connect(tbtScale, &QAction::triggered, this, [this] { SetScale(psWholePage); });
    // The preview reports a new page only when scrolling shows it; a jump says so itself.
    connect(bPrevPage, &QAction::triggered, this, [this] {
        SynEditPrintPreview->setCurrentPage(SynEditPrintPreview->currentPage() - 1);
        UpdateStatus();
    });
    connect(bNextPage, &QAction::triggered, this, [this] {
        SynEditPrintPreview->setCurrentPage(SynEditPrintPreview->currentPage() + 1);
        UpdateStatus();
    });
    // Close rejects the dialog, so exec in ShowPrintPreview returns.
    connect(bClose, &QAction::triggered, this, &QDialog::reject);
}

TSePrintPreviewFrm::~TSePrintPreviewFrm() = default;

// While hidden there is nothing to redraw: showEvent renders with the new source. When visible,
// the pages are rebuilt now.
void TSePrintPreviewFrm::SetPageSource(TPageSource Source)
{
    FSource = std::move(Source);
    if (isVisible())
        SynEditPrintPreview->updatePreview();
}

// Repeating the current theme does nothing. The tool bar gradient is painted only for themes from
// 1 up: 0 passes false.
void TSePrintPreviewFrm::SetTheme(int Value)
{
    if (Value == FTheme)
        return;
    FTheme = Value;
    SM.SetTheme(Value);
    PaintGradient(tbrMain, SM.StartingButtonColor(), SM.EndingButtonColor(), Value >= 1);
}

// fitInView and fitToWidth set their own zoom modes. A percentage first switches to CustomZoom,
// then sets the factor, so 200 gives 2.0.
void TSePrintPreviewFrm::SetScale(int Scale)
{
    if (Scale == psWholePage) {
        SynEditPrintPreview->fitInView();
    } else if (Scale == psPageWidth) {
        SynEditPrintPreview->fitToWidth();
    } else {
        SynEditPrintPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        SynEditPrintPreview->setZoomFactor(Scale / 100.0);
    }
}

// Only fit-in-view counts as whole page. After "Page width" this is false, so a left click doubles
// the current percent instead of going to 100.
bool TSePrintPreviewFrm::WholePage() const
{
    return SynEditPrintPreview->zoomMode() == QPrintPreviewWidget::FitInView;
}

// Rounded to the nearest percent: a fit-in-view factor of 0.734 reads as 73.
int TSePrintPreviewFrm::ScalePercent() const { return int(std::lround(SynEditPrintPreview->zoomFactor() * 100)); }

// The pages are rendered before jumping to page 1, so that page exists when it is selected. The
// status then shows the hint and page 1.
void TSePrintPreviewFrm::showEvent(QShowEvent *E)
{
    QDialog::showEvent(E);
    SynEditPrintPreview->updatePreview();
    SynEditPrintPreview->setCurrentPage(1);
    UpdatePrintHint();
    UpdateStatus();
}

bool TSePrintPreviewFrm::event(QEvent *E)
{
    // Status tips of the buttons under the mouse land here: a dialog has no main window to show them.
    if (E->type() == QEvent::StatusTip) {
        FHint = static_cast<QStatusTipEvent *>(E)->tip();
        UpdateStatus();
        return true;
    }
    return QDialog::event(E);
}

// Any button press on the page is consumed, so the view never sees it. The left button zooms in
// and every other button zooms out, starting from the current mode and percent.
bool TSePrintPreviewFrm::eventFilter(QObject *Obj, QEvent *E)
{
    if (E->type() == QEvent::MouseButtonPress) {
        const auto *m = static_cast<QMouseEvent *>(E);
        SetScale(PreviewClickScale(WholePage(), ScalePercent(), m->button() == Qt::LeftButton));
        return true;
    }
    return QDialog::eventFilter(Obj, E);
}

// StatusPanel1 holds the last status tip (empty after a tip is cleared). StatusPanel2 holds the
// preview's current page number.
void TSePrintPreviewFrm::UpdateStatus()
{
    StatusPanel1->setText(QStringLiteral("  ") + FHint);
    StatusPanel2->setText(QStringLiteral(" Page: ") + QString::number(SynEditPrintPreview->currentPage()));
}

// When the printer has no name, the Print button keeps its previous tips.
void TSePrintPreviewFrm::UpdatePrintHint()
{
    const QString name = FPrinter->printerName();
    if (name.isEmpty())
        return;
    bPrint->setToolTip(QStringLiteral("Print (") + name + QLatin1Char(')'));
    bPrint->setStatusTip(QStringLiteral("Print the document on ") + name);
}

// The theme and source are set before exec, so the first render in showEvent already uses them.
// The dialog is destroyed when exec returns.
void ShowPrintPreview(QWidget *Owner, QPrinter *Printer, int Theme, TSePrintPreviewFrm::TPageSource Source)
{
    TSePrintPreviewFrm dlg(Owner, Printer);
    dlg.SetTheme(Theme);
    dlg.SetPageSource(std::move(Source));
    dlg.exec();
}
