#pragma once
// The grid print preview: the print preview window with a grid printer as its
// page source. One window serves the process: made on first use (taking the
// theme in GridPreviewTheme then; later changes do not reach it), kept until
// the application ends.
//
//   GridPrintPreview(dmTools().PG, *grid->model());

#include "SePrintPreviewUn.h"

class QAbstractItemModel;
class TGridPrinter;

// The theme number last given to a table browser; 0 until one is.
extern int GridPreviewTheme;

class TPreviewFormEh : public TSePrintPreviewFrm {
    Q_OBJECT
public:
    // Starts at theme 0 with its own blue gradient on the tool bar.
    explicit TPreviewFormEh(QWidget *Owner = nullptr);
};

// The process's grid preview window.
TPreviewFormEh &PreviewFormEh();

// Shows Model's pages as Printer prints them, modally.
void GridPrintPreview(const TGridPrinter &Printer, const QAbstractItemModel &Model);
