#pragma once
// The data preview grid, shared by the preview dialog and the wizard's
// preview page: what each target field would receive for the first records
// of a check-only run.
//
// Layout: nine header rows describe the target fields (row 0 the field's
// number, then name, type, length, scale, mapping kind, source field or
// expression, "PK", "Not Null"/"Null"); four fixed columns number the records
// (row count, the engine's record number "Line No", the cross-table "Block",
// "Rejected" as "[ x ]" or "[   ]"); the values fill the cells from row 9,
// column 4 on (an empty value is a null).
//
// To fill it: Clear() before a run, then hand every preview event of the
// engine to AddRecord and set the event's StopLoad once RecordCount() reaches
// the number of records wanted (so at least one record is always shown):
//
//     Grid->Clear();
//     Engine.onPreview = [&](const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step) {
//         Grid->AddRecord(Data, Rejected, RecNo, Step);
//         StopLoad = Grid->RecordCount() >= Wanted;
//     };
//
// The header rows come from the first record's definitions; each row keeps
// only its values. Show it in a TPreviewGridView, which keeps the header rows
// and the fixed columns in place while the records scroll.

#include "QelTypes.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QTableView>

#include <array>
#include <vector>

class TPreviewGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int FixedRows = 9;
    static constexpr int FixedCols = 4;
    using QAbstractTableModel::QAbstractTableModel;

    void Clear();
    void AddRecord(const TQELFieldDefs &Data, bool Rejected, int RecNo, int Step);
    int RecordCount() const { return int(FRows.size()); }
    // The text of a cell, as shown.
    QString Cell(int Row, int Column) const;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

private:
    struct TRow {
        int RecNo = 0;
        int Step = 0;
        bool Rejected = false;
        QStringList Values;
    };
    std::vector<std::array<QString, FixedRows>> FHeader; // per field
    std::vector<TRow> FRows;
    int FFieldCount = 0;
};

// A table view for TPreviewGridModel whose header rows and fixed columns stay
// in place: three views over the same model lie on top of its top rows, left
// columns and their corner. Columns are sized by dragging their borders in
// the header rows; the current record's values are highlighted.
class TPreviewGridView : public QTableView {
    Q_OBJECT
public:
    explicit TPreviewGridView(QWidget *Parent = nullptr);

    void setModel(QAbstractItemModel *Model) override;
    void scrollTo(const QModelIndex &Index, ScrollHint Hint = EnsureVisible) override;

    QTableView *Top() const { return FTop; }
    QTableView *Left() const { return FLeft; }
    QTableView *Corner() const { return FCorner; }

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int FixedWidth() const;
    int FixedHeight() const;
    void PlaceFrozen();
    void SetDefaultWidths();
    int ColumnBorderAt(QTableView *View, int X) const;

    QTableView *FLeft = nullptr, *FTop = nullptr, *FCorner = nullptr;
    int FSizing = -1; // the column being sized by a drag, or -1
    int FSizingFrom = 0, FSizingWidth = 0;
};

// The line under a preview grid that says why the grid shows what it shows:
// a failed run's message, or what the run warned of (a field mapped to a
// name that is no source field, a file whose lines end otherwise than
// configured). Hidden when there is nothing to say.
class TPreviewMessage : public QLabel {
    Q_OBJECT
public:
    explicit TPreviewMessage(QWidget *Parent = nullptr);
    // After a preview run: Ok is its result (a stop the preview asked for
    // counts as success), Msg its message, Warnings the engine's.
    void ShowRun(bool Ok, const QString &Msg, const QStringList &Warnings);
};
