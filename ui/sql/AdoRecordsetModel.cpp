/*
 * A Qt table model over a TAdoRecordset. SetRecordset moves a recordset in and marks the model
 * active, and Close empties it and marks it inactive, each inside a model reset so attached views
 * reload. Row and column counts come from the recordset's rows and field names. Cells format
 * date-times and null values for display, while the edit role returns the stored values. Rows can
 * be inserted only while active, but removal works either way.
 */
#include "AdoRecordsetModel.h"

#include <QDateTime>

void TAdoRecordsetModel::SetRecordset(TAdoRecordset Recordset)
{
    beginResetModel();
    FData = std::move(Recordset);
    FActive = true;
    endResetModel();
}

void TAdoRecordsetModel::Close()
{
    beginResetModel();
    FData = TAdoRecordset();
    FActive = false;
    endResetModel();
}

int TAdoRecordsetModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FData.Rows.size());
}

int TAdoRecordsetModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FData.FieldNames.size());
}

QVariant TAdoRecordsetModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || size_t(Index.row()) >= FData.Rows.size())
        return {};
    const std::vector<QVariant> &row = FData.Rows[size_t(Index.row())];
    // A row shorter than the field list gives a null value for its missing cells.
    const QVariant v = size_t(Index.column()) < row.size() ? row[size_t(Index.column())] : QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        // Date-times always show in this fixed year-month-day, 24-hour form, whatever the locale.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Null values show as blank cells rather than as text.
        return v.isNull() ? QVariant() : QVariant(v.toString());
    case Qt::EditRole:
        return v; // sorting compares the values, not their texts
    case Qt::TextAlignmentRole: {
        const int t = v.typeId();
        // Only integer and double types align right; every other type aligns left.
        const bool number = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double ||
                            t == QMetaType::UInt || t == QMetaType::ULongLong;
        return QVariant(int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant TAdoRecordsetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole)
        return {};
    if (Orientation == Qt::Horizontal)
        return FData.FieldNames.value(Section);
    // The vertical header numbers rows from 1.
    return Section + 1;
}

bool TAdoRecordsetModel::insertRows(int Row, int Count, const QModelIndex &Parent)
{
    // Row may equal rowCount() so rows can be appended.
    if (Parent.isValid() || !FActive || Row < 0 || Row > rowCount() || Count < 1)
        return false;
    beginInsertRows(Parent, Row, Row + Count - 1);
    // Each new row holds one null per current column, so three fields give three nulls.
    FData.Rows.insert(FData.Rows.begin() + Row, size_t(Count), std::vector<QVariant>(size_t(columnCount())));
    endInsertRows();
    return true;
}

bool TAdoRecordsetModel::removeRows(int Row, int Count, const QModelIndex &Parent)
{
    // With four rows, Row 2 and Count 3 fail because 2 + 3 = 5 > 4.
    if (Parent.isValid() || Row < 0 || Count < 1 || Row + Count > rowCount())
        return false;
    beginRemoveRows(Parent, Row, Row + Count - 1);
    FData.Rows.erase(FData.Rows.begin() + Row, FData.Rows.begin() + Row + Count);
    endRemoveRows();
    return true;
}
