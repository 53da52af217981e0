#pragma once
// Cells of the grids that show source and table values, which may be very
// long (a 5,000-character text): a value its column cuts shows whole as a
// tool tip.

#include <QStyledItemDelegate>

// The widest a grid makes a column to fit its contents: a longer value shows
// in part, and whole in its tool tip.
constexpr int kMaxFittedColumnWidth = 565; // 80 characters of a grid's fixed-pitch font

// Text for a tool tip showing Text whole: long lines are wrapped (at blanks
// where there are any), and a text beyond what a screen holds is cut with
// "..." at its end.
QString WrappedToolTip(const QString &Text);

class TCellTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell's own tool tip (the model's) wins; else a value the cell cuts shows whole.
    bool helpEvent(QHelpEvent *Event, QAbstractItemView *View, const QStyleOptionViewItem &Option,
                   const QModelIndex &Index) override;
};
