/*
 * Presents the query's columns as an editable table. It reads the query through callbacks on each
 * call and never keeps a copy of it. Every edit copies the query, changes the copy and passes it
 * to the change callback. The row count the views see changes only in Reload, which the owner
 * calls after the query changes. The last row has no column behind it and accepts only a new
 * expression. Sort types are edited in a combo box whose index is the sort value.
 */
#include "QbColumnGrid.h"

#include "QbSqlWriter.h"

#include <QComboBox>

#include <algorithm>

TQbColumnGridModel::TQbColumnGridModel(std::function<const TQbQuery &()> Query,
                                       std::function<const TQbSyntax &()> Syntax,
                                       std::function<void(const TQbQuery &)> Change, QObject *Parent)
    : QAbstractTableModel(Parent), FQuery(std::move(Query)), FSyntax(std::move(Syntax)), FChange(std::move(Change))
{
    // The columns plus the empty row: a query with 3 columns gives 4 rows.
    FRows = int(FQuery().Columns.size()) + 1;
}

QStringList TQbColumnGridModel::SortTypeNames()
{
    return {QString(), QStringLiteral("Ascending"), QStringLiteral("Descending")};
}

void TQbColumnGridModel::Reload()
{
    // Rows are added or taken at the end and the rest repainted, so an
    // open cell editor is not torn down in the middle of its commit.
    const int rows = int(FQuery().Columns.size()) + 1;
    // With 3 columns and FRows at 6, rows 4 and 5 are removed. The repaint then covers every row,
    // because any cell may show changed text.
    if (rows > FRows) {
        beginInsertRows({}, FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    } else if (rows < FRows) {
        beginRemoveRows({}, rows, FRows - 1);
        FRows = rows;
        endRemoveRows();
    }
    emit dataChanged(index(0, 0), index(FRows - 1, gcCount - 1));
}

void TQbColumnGridModel::RemoveRows(QList<int> Rows)
{
    TQbQuery q = FQuery();
    // Sorted descending and without duplicates, so erasing a high row first leaves the lower row
    // numbers valid: {1, 3, 3} erases 3, then 1.
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    bool any = false;
    for (int r : Rows)
        if (r >= 0 && size_t(r) < q.Columns.size()) {
            q.Columns.erase(q.Columns.begin() + r);
            any = true;
        }
    // No change is passed on when nothing was removed.
    if (any)
        FChange(q);
}

int TQbColumnGridModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : FRows; }

int TQbColumnGridModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : gcCount; }

QVariant TQbColumnGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal)
        return {};
    static const char *const titles[] = {"Output", "Expression", "Alias", "Sort Type", "Sort Order", "Grouping",
                                         "Criteria"};
    return Section >= 0 && Section < gcCount ? QString::fromLatin1(titles[Section]) : QVariant();
}

Qt::ItemFlags TQbColumnGridModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TQbQuery &q = FQuery();
    // The empty row only lets an expression be typed.
    if (size_t(Index.row()) >= q.Columns.size())
        return Index.column() == gcExpression ? base | Qt::ItemIsEditable : base;
    const TQbColumn &c = q.Columns[size_t(Index.row())];
    switch (Index.column()) {
    case gcOutput:
    case gcGrouping:
        // Check boxes change through the check state role, not through an editor.
        return base | Qt::ItemIsUserCheckable;
    case gcSortOrder:
        // A sort order exists only while a sort type is set.
        return c.Sort == TQbSort::None ? base : base | Qt::ItemIsEditable;
    case gcExpression:
    case gcAlias:
        // A row that only carries a condition has nothing to name.
        return !c.IsField() && c.Expression.isEmpty() ? base : base | Qt::ItemIsEditable;
    default:
        return base | Qt::ItemIsEditable;
    }
}

QVariant TQbColumnGridModel::data(const QModelIndex &Index, int Role) const
{
    const TQbQuery &q = FQuery();
    if (!Index.isValid() || size_t(Index.row()) >= q.Columns.size())
        return {};
    const TQbColumn &c = q.Columns[size_t(Index.row())];
    if (Role == Qt::CheckStateRole) {
        if (Index.column() == gcOutput)
            return c.Output ? Qt::Checked : Qt::Unchecked;
        if (Index.column() == gcGrouping)
            return c.Grouping ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return {};
    switch (Index.column()) {
    case gcExpression: return QbColumnText(q, c, FSyntax());
    case gcAlias: return c.Alias;
    // The edit role gives the sort value as an int, for the combo box index; display shows its
    // name.
    case gcSortType: return Role == Qt::EditRole ? QVariant(int(c.Sort)) : QVariant(SortTypeNames().value(int(c.Sort)));
    // An unsorted column, or one with order 0, shows a blank cell.
    case gcSortOrder: return c.Sort == TQbSort::None || c.SortOrder == 0 ? QVariant() : QVariant(c.SortOrder);
    case gcCriteria: return c.Criteria;
    default: return {};
    }
}

bool TQbColumnGridModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid())
        return false;
    TQbQuery q = FQuery();
    const size_t row = size_t(Index.row());
    // An edit of the empty row appends a column resolved from the trimmed text; anything but a
    // non-empty expression is refused.
    if (row >= q.Columns.size()) {
        const QString text = Value.toString().trimmed();
        if (Index.column() != gcExpression || text.isEmpty())
            return false;
        q.Columns.push_back(QbResolveColumn(q, text, Fields));
        FChange(q);
        return true;
    }
    TQbColumn &c = q.Columns[row];
    const bool check = Role == Qt::CheckStateRole;
    switch (Index.column()) {
    case gcOutput:
        if (!check)
            return false;
        c.Output = Value.toInt() == Qt::Checked;
        break;
    case gcGrouping:
        if (!check)
            return false;
        c.Grouping = Value.toInt() == Qt::Checked;
        break;
    case gcExpression: {
        const QString text = Value.toString().trimmed();
        // Clearing the expression deletes the column.
        if (text.isEmpty()) {
            q.Columns.erase(q.Columns.begin() + qsizetype(row));
            break;
        }
        // Unchanged text leaves the column as it is instead of resolving it again.
        if (text == QbColumnText(q, c, FSyntax()))
            return true;
        const TQbColumn typed = QbResolveColumn(q, text, Fields);
        // Only the source, field and expression are taken, so the alias, sort, grouping and
        // criteria stay.
        c.Source = typed.Source;
        c.Field = typed.Field;
        c.Expression = typed.Expression;
        break;
    }
    case gcAlias:
        c.Alias = Value.toString().trimmed();
        break;
    case gcSortType: {
        // Values outside 0..2 are clamped into that range.
        const TQbSort sort = TQbSort(std::clamp(Value.toInt(), 0, 2));
        if (sort == c.Sort)
            return true;
        // A newly sorted column goes after the highest existing order: with orders 1 and 2 it gets
        // 3. Switching between ascending and descending keeps the order.
        if (c.Sort == TQbSort::None) {
            int last = 0;
            for (const TQbColumn &o : q.Columns)
                if (o.Sort != TQbSort::None)
                    last = std::max(last, o.SortOrder);
            c.SortOrder = last + 1;
        } else if (sort == TQbSort::None) {
            // The others close the gap.
            for (TQbColumn &o : q.Columns)
                if (o.Sort != TQbSort::None && o.SortOrder > c.SortOrder)
                    --o.SortOrder;
            // With orders 1, 2 and 3 and order 2 unsorted, 3 has become 2; this column leaves the
            // ordering.
            c.SortOrder = 0;
        }
        c.Sort = sort;
        break;
    }
    case gcSortOrder: {
        bool ok = false;
        const int order = Value.toInt(&ok);
        if (!ok || order < 1)
            return false;
        // The row that had this place takes the old place of the edited one.
        for (TQbColumn &o : q.Columns)
            if (&o != &c && o.Sort != TQbSort::None && o.SortOrder == order)
                o.SortOrder = c.SortOrder;
        // With row A at 1 and row B at 3, setting A to 3 gives B the 1.
        c.SortOrder = order;
        break;
    }
    case gcCriteria:
        c.Criteria = QbNormaliseCriteria(Value.toString());
        break;
    default:
        return false;
    }
    // The owner receives the edited copy; this model's row count follows only on Reload.
    FChange(q);
    return true;
}

QWidget *TQbSortTypeDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(Parent);
    box->addItems(TQbColumnGridModel::SortTypeNames());
    // The choice counts as soon as it is made.
    connect(box, &QComboBox::activated, this, [this, box] {
        emit const_cast<TQbSortTypeDelegate *>(this)->commitData(box);
    });
    return box;
}

void TQbSortTypeDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    // The combo index is the sort value, because its items follow the order of SortTypeNames.
    static_cast<QComboBox *>(Editor)->setCurrentIndex(Index.data(Qt::EditRole).toInt());
}

void TQbSortTypeDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    // The index goes to setData as the sort value, which clamps it.
    Model->setData(Index, static_cast<QComboBox *>(Editor)->currentIndex(), Qt::EditRole);
}
