/*
 * Shows an in-memory record set in a sortable, filterable grid. TRecordsetModel holds the rows,
 * and TGridFilterProxy sits between it and TDataGrid. TFilterHeader draws one line editor per
 * column under the titles, and each edit reaches the proxy as a column filter through
 * FilterChanged. Replacing the rows resets the model; the grid reacts by clearing every filter,
 * dropping the sort and fitting the column widths again. Sorting uses the model's raw values,
 * while filtering and Find match the displayed text.
 */
#include "DataGridUn.h"
#include "CellTextDelegate.h"
#include "qeltools.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

// A full reset, because both the column set and the row count can change at once.
void TRecordsetModel::SetRecordset(TAdoRecordset Recordset)
{
    beginResetModel();
    FData = std::move(Recordset);
    FActive = true;
    endResetModel();
}

void TRecordsetModel::Close()
{
    beginResetModel();
    FData = TAdoRecordset();
    FActive = false;
    endResetModel();
}

int TRecordsetModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FData.Rows.size());
}

int TRecordsetModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FData.FieldNames.size());
}

// Display text is formatted here, while EditRole returns the stored value; a row shorter than the
// field list reads as null in its missing cells.
QVariant TRecordsetModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    const std::vector<QVariant> &row = FData.Rows[size_t(Index.row())];
    const QVariant v = size_t(Index.column()) < row.size() ? row[size_t(Index.column())] : QVariant();
    if (Role == Qt::EditRole)
        return v;
    // Dates, times and numbers as the regional settings write them, numbers
    // with every digit a double keeps and no grouping; sorting still sees the values.
    const TFormatSettings &fs = FormatSettings();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(v.toDouble(), fs);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toString();
    case QMetaType::QDate: return FormatDateTime(fs.ShortDateFormat, QDateTime(v.toDate(), QTime()));
    // The time is put on a fixed date only because FormatDateTime takes a QDateTime.
    case QMetaType::QTime: return FormatDateTime(fs.LongTimeFormat, QDateTime(QDate(1899, 12, 30), v.toTime()));
    case QMetaType::QDateTime: return DateTimeText(v.toDateTime(), fs);
    default: return v;
    }
}

// A row shorter than the field list is first padded with nulls up to columnCount(), so the write
// lands inside the row.
bool TRecordsetModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Role != Qt::EditRole || ReadOnly)
        return false;
    std::vector<QVariant> &row = FData.Rows[size_t(Index.row())];
    if (row.size() <= size_t(Index.column()))
        row.resize(size_t(columnCount()));
    row[size_t(Index.column())] = Value;
    emit dataChanged(Index, Index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TRecordsetModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (Index.isValid() && !ReadOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TRecordsetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role == Qt::DisplayRole && Orientation == Qt::Horizontal && Section >= 0 && Section < columnCount())
        return FData.FieldNames[Section];
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

// New rows are all-null vectors as wide as the field list; Row may equal rowCount() to append.
bool TRecordsetModel::insertRows(int Row, int Count, const QModelIndex &Parent)
{
    if (Parent.isValid() || Row < 0 || Row > rowCount() || Count < 1)
        return false;
    beginInsertRows(Parent, Row, Row + Count - 1);
    FData.Rows.insert(FData.Rows.begin() + Row, size_t(Count), std::vector<QVariant>(size_t(columnCount())));
    endInsertRows();
    return true;
}

// Rejects any range that reaches past the last row, so nothing is erased partially.
bool TRecordsetModel::removeRows(int Row, int Count, const QModelIndex &Parent)
{
    if (Parent.isValid() || Row < 0 || Count < 1 || Row + Count > rowCount())
        return false;
    beginRemoveRows(Parent, Row, Row + Count - 1);
    FData.Rows.erase(FData.Rows.begin() + Row, FData.Rows.begin() + Row + Count);
    endRemoveRows();
    return true;
}

// An empty text drops the column's filter rather than storing a filter that matches everything;
// invalidateFilter makes the proxy run filterAcceptsRow again for every row.
void TGridFilterProxy::SetColumnFilter(int Column, const QString &Text)
{
    if (Text.isEmpty())
        FFilters.remove(Column);
    else
        FFilters[Column] = Text;
    invalidateFilter();
}

void TGridFilterProxy::ClearFilters()
{
    FFilters.clear();
    invalidateFilter();
}

// The filters are ANDed: one column whose shown text lacks its filter hides the row. Matching uses
// DisplayRole, so a number or date is found as the regional settings write it. A filter kept for a
// column the current source no longer has is ignored.
bool TGridFilterProxy::filterAcceptsRow(int Row, const QModelIndex &Parent) const
{
    const QAbstractItemModel *m = sourceModel();
    for (auto it = FFilters.cbegin(); it != FFilters.cend(); ++it) {
        if (it.key() >= m->columnCount(Parent))
            continue;
        const QString cell = m->data(m->index(Row, it.key(), Parent), Qt::DisplayRole).toString();
        if (!cell.contains(it.value(), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

namespace {
// The height of a default line editor sets the height of the filter strip.
int editorHeight() { return QLineEdit().sizeHint().height(); }
}

TFilterHeader::TFilterHeader(QTableView *View) : QHeaderView(Qt::Horizontal, View)
{
    setObjectName(QStringLiteral("FilterHeader"));
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(true);
    // The editors live in a strip under the titles.
    setViewportMargins(0, 0, 0, editorHeight());
    // Editors are plain children laid over the header, so they have to be moved by hand whenever a
    // section's size or place or the horizontal scroll changes.
    connect(this, &QHeaderView::sectionResized, this, [this] { PlaceEditors(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { PlaceEditors(); });
    connect(View->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceEditors(); });
}

// Grows the header by the strip only while the filter row is on, so the view makes room for it.
QSize TFilterHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (FFilterRow)
        s.rheight() += editorHeight();
    return s;
}

void TFilterHeader::SetFilterRow(bool Shown)
{
    FFilterRow = Shown;
    setViewportMargins(0, 0, 0, Shown ? editorHeight() : 0);
    updateGeometry();
    PlaceEditors();
}

void TFilterHeader::ClearEditors()
{
    for (QLineEdit *e : FEditors)
        e->clear();
}

// Qt calls this when the column count or layout changes; editors are rebuilt if needed and then
// placed.
void TFilterHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    MakeEditors();
    PlaceEditors();
}

// Rebuilds every editor whenever the count differs, so typed filter text is lost. Each editor's
// lambda captures its logical column c, and the text reaches the proxy as the filter for that
// column.
void TFilterHeader::MakeEditors()
{
    if (FEditors.size() == count())
        return;
    qDeleteAll(FEditors);
    FEditors.clear();
    for (int c = 0; c < count(); ++c) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Filter%1").arg(c));
        e->setToolTip(QStringLiteral("Filter"));
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this, c](const QString &T) { emit FilterChanged(c, T); });
        e->show();
        FEditors << e;
    }
}

void TFilterHeader::PlaceEditors()
{
    const int h = editorHeight();
    for (int c = 0; c < FEditors.size(); ++c) {
        // sectionViewportPosition follows moved sections and the scroll offset; editors sit in the
        // bottom h pixels of the header.
        FEditors[c]->setGeometry(sectionViewportPosition(c), height() - h, sectionSize(c), h);
        FEditors[c]->setVisible(FFilterRow && !isSectionHidden(c));
    }
}

bool TFilterHeader::eventFilter(QObject *Obj, QEvent *E)
{
    // A filter editor takes its Enter, as a cell editor does; it must not close the window.
    if (E->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(E)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QHeaderView::eventFilter(Obj, E);
}

// The proxy sorts on EditRole, so numbers and dates order by value and not as text.
TDataGrid::TDataGrid(QWidget *Parent) : QTableView(Parent)
{
    FProxy = new TGridFilterProxy(this);
    FProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    FProxy->setSortRole(Qt::EditRole);
    FHeader = new TFilterHeader(this);
    setHorizontalHeader(FHeader);
    setModel(FProxy);
    // Rows stay in the order read until a title is clicked.
    FHeader->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, QColor(0xC0, 0xDC, 0xC0)); // money green
    setPalette(p);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setItemDelegate(new TCellTextDelegate(this));
    connect(FHeader, &QHeaderView::sectionDoubleClicked, this, [this](int C) { resizeColumnToContents(C); });
    connect(FHeader, &TFilterHeader::FilterChanged, FProxy, &TGridFilterProxy::SetColumnFilter);
}

void TDataGrid::SetRecordModel(TRecordsetModel *Model)
{
    FModel = Model;
    FProxy->setSourceModel(Model);
    // Clearing the editors first sends empty texts through FilterChanged; ClearFilters then drops
    // anything left. For example, a fitted width of 120 with padding 10, min 40 and max 300 gives
    // 130, and a fitted width of 400 gives 300.
    connect(Model, &QAbstractItemModel::modelReset, this, [this] {
        FHeader->ClearEditors();
        FProxy->ClearFilters();
        FHeader->setSortIndicator(-1, Qt::AscendingOrder);
        resizeColumnsToContents();
        for (int c = 0; c < FProxy->columnCount(); ++c)
            setColumnWidth(c, std::clamp(columnWidth(c) + ColumnPadding, MinColumnWidth, MaxColumnWidth));
    });
}

int TDataGrid::sizeHintForColumn(int Column) const
{
    return std::min(QTableView::sizeHintForColumn(Column), std::max(MaxColumnWidth, kMaxFittedColumnWidth));
}

// Maps through the proxy because sorting and filtering change row order and row count.
int TDataGrid::CurrentRecord() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? FProxy->mapToSource(i).row() : -1;
}

// Cells are numbered row by row in proxy order, starting after the current cell. With 3 rows and 4
// columns and the current cell at (1,2), start is 6, so the search checks cells 7 to 11, then 0 to
// 6; the current cell is checked last. With no current cell, start is -1, so the search begins at
// cell 0.
bool TDataGrid::Find(const QString &Text)
{
    const int rows = FProxy->rowCount(), cols = FProxy->columnCount();
    const int cells = rows * cols;
    if (Text.isEmpty() || cells == 0)
        return false;
    const QModelIndex cur = currentIndex();
    const int start = cur.isValid() ? cur.row() * cols + cur.column() : -1;
    for (int step = 1; step <= cells; ++step) {
        const int at = (start + step) % cells;
        const QModelIndex i = FProxy->index(at / cols, at % cols);
        if (FProxy->data(i, Qt::DisplayRole).toString().contains(Text, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            scrollTo(i);
            return true;
        }
    }
    return false;
}
