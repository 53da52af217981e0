#pragma once
#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QString>

class QAbstractItemModel;
class QPagedPaintDevice;

// Replaces the print macros $PAGENUM$, $PAGECOUNT$, $TITLE$, $DATE$ and $TIME$
// (date and time in the short date and long time formats of FormatSettings()).
QString ExpandPrintMacros(const QString &Text, int PageNum, int PageCount, const QString &Title,
                          const QDateTime &When);

// Prints a grid's model page by page: column titles on top of every page, then
// the rows; page header and footer lines with the print macros.
class TGridPrinter {
public:
    TGridPrinter();

    bool Colored = true;               // cell colours of the model, else black on white
    QMarginsF MarginsMM{10, 10, 10, 10}; // page margins in millimetres
    QFont PageHeaderFont;
    QFont PageFooterFont;
    QFont TextFont;
    QString Title;      // the job's title ($TITLE$)
    QString PageHeader; // one line, may hold macros
    QString PageFooter;

    // Returns the number of pages printed; 0 when the device cannot be painted on.
    int Print(QPagedPaintDevice &Device, const QAbstractItemModel &Model) const;
};
