#pragma once
// The data grid of the table browser: a table view over an in-memory record
// set with sorting by the column titles, a filter row under the titles (a row
// shows when every filled filter is contained in its cell, case ignored),
// incremental search by typing, column widths fitted on a title's double
// click and even rows in money green. Edits, added and deleted rows stay in
// the in-memory copy.

#include "AdoConnection.h"
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

class QLineEdit;

// The rows of a record set as an editable table model; nulls show empty.
class TRecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TRecordsetModel(QObject *Parent = nullptr) : QAbstractTableModel(Parent) {}

    void SetRecordset(TAdoRecordset Recordset);
    const TAdoRecordset &Recordset() const { return FData; }
    bool Active() const { return FActive; }
    void Close(); // no columns, no rows
    bool ReadOnly = false;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    bool insertRows(int Row, int Count, const QModelIndex &Parent = {}) override;
    bool removeRows(int Row, int Count, const QModelIndex &Parent = {}) override;

private:
    TAdoRecordset FData;
    bool FActive = false;
};

// Rows whose cells contain every column's filter text, case ignored.
class TGridFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetColumnFilter(int Column, const QString &Text);
    void ClearFilters();

protected:
    bool filterAcceptsRow(int Row, const QModelIndex &Parent) const override;

private:
    QMap<int, QString> FFilters;
};

// Column titles with a filter editor under each.
class TFilterHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TFilterHeader(QTableView *View);
    QLineEdit *Editor(int Column) const { return FEditors.value(Column); }
    void ClearEditors();
    // The strip of filter editors under the titles, shown unless switched off.
    void SetFilterRow(bool Shown);
    QSize sizeHint() const override;

signals:
    void FilterChanged(int Column, const QString &Text);

protected:
    void updateGeometries() override;
    bool eventFilter(QObject *Obj, QEvent *E) override;

private:
    void MakeEditors();
    void PlaceEditors();
    QList<QLineEdit *> FEditors;
    bool FFilterRow = true;
};

class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget *Parent = nullptr);

    void SetRecordModel(TRecordsetModel *Model);
    TRecordsetModel *RecordModel() const { return FModel; }
    TGridFilterProxy *Proxy() const { return FProxy; }
    TFilterHeader *FilterHeader() const { return FHeader; }
    // The current row in the record model, -1 for none.
    int CurrentRecord() const;
    // Selects the next cell after the current one whose text contains Text
    // (case ignored), wrapping once; False when none does.
    bool Find(const QString &Text);

    // When the rows are replaced each column is fitted to its values, widened
    // by ColumnPadding and kept within MinColumnWidth..MaxColumnWidth.
    int ColumnPadding = 0;
    int MinColumnWidth = 0;
    int MaxColumnWidth = 300;

protected:
    // Fitting a column by hand (a double click) makes it no wider than the
    // grid draws well; a longer value shows whole as a tool tip.
    int sizeHintForColumn(int Column) const override;

private:
    TRecordsetModel *FModel = nullptr;
    TGridFilterProxy *FProxy;
    TFilterHeader *FHeader;
};
