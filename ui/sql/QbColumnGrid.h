#pragma once
// The grid of the query's columns under the diagram: one row per column
// (output, expression, alias, sort, grouping, criteria) and an empty last
// row to type a new expression into. Edits are handed to the builder as a
// changed query, which may refuse them.

#include "QbQueryModel.h"
#include "QbSqlParser.h"
#include "QbSyntax.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>

class TQbColumnGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { gcOutput, gcExpression, gcAlias, gcSortType, gcSortOrder, gcGrouping, gcCriteria, gcCount };

    // Query and Syntax are read when shown; Change receives every edit.
    TQbColumnGridModel(std::function<const TQbQuery &()> Query, std::function<const TQbSyntax &()> Syntax,
                       std::function<void(const TQbQuery &)> Change, QObject *Parent = nullptr);
    TQbFieldLookup Fields; // resolves typed field names

    void Reload(); // the query changed
    // Removes the rows (grid row numbers; the empty last row is ignored).
    void RemoveRows(QList<int> Rows);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;

    static QStringList SortTypeNames(); // "", "Ascending", "Descending"

private:
    std::function<const TQbQuery &()> FQuery;
    std::function<const TQbSyntax &()> FSyntax;
    std::function<void(const TQbQuery &)> FChange;
    int FRows = 1; // as the views know it: the query's columns and the empty row
};

// Edits "Sort Type" with a drop-down list.
class TQbSortTypeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;
};
