/*
 * Keeps one grid preview window for the process and shows a grid printer's pages in it.
 */
#include "PrvFrmEh.h"
#include "GridPrinterUn.h"
#include <QApplication>
#include <QPointer>
#include <QToolBar>

int GridPreviewTheme = 0;

TPreviewFormEh::TPreviewFormEh(QWidget *Owner) : TSePrintPreviewFrm(Owner)
{
    setObjectName(QStringLiteral("PreviewFormEh"));
    PaintGradient(tbrMain, ColorFromBgr(16767932), ColorFromBgr(15966336), true);
}

TPreviewFormEh &PreviewFormEh()
{
    static QPointer<TPreviewFormEh> form;
    if (!form) {
        form = new TPreviewFormEh;
        form->SetTheme(GridPreviewTheme);
        // The initialiser runs once, so the shutdown deletion is registered only once.
        static bool removed = (qAddPostRoutine([] { delete form.data(); }), true);
        Q_UNUSED(removed);
    }
    return *form;
}

void GridPrintPreview(const TGridPrinter &Printer, const QAbstractItemModel &Model)
{
    TPreviewFormEh &f = PreviewFormEh();
    f.SetPageSource([&](QPagedPaintDevice &D) { Printer.Print(D, Model); });
    f.exec();
    // The source holds Printer and Model by reference, so it is cleared before they can go out of
    // scope.
    f.SetPageSource({});
}
