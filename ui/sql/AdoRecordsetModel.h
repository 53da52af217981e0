#pragma once
// The rows of a TAdoRecordset as a table model for a grid: column titles
// from the field names, nulls shown empty, rows added and deleted in memory
// only (nothing goes back to the database).

#include "AdoConnection.h"

#include <QAbstractTableModel>

class TAdoRecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TAdoRecordsetModel(QObject *Parent = nullptr) : QAbstractTableModel(Parent) {}

    void SetRecordset(TAdoRecordset Recordset);
    const TAdoRecordset &Recordset() const { return FData; }
    bool Active() const { return FActive; }
    void Close(); // no columns, no rows

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    bool insertRows(int Row, int Count, const QModelIndex &Parent = {}) override;
    bool removeRows(int Row, int Count, const QModelIndex &Parent = {}) override;

private:
    TAdoRecordset FData;
    bool FActive = false;
};
