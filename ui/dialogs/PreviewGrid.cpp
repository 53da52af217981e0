/*
 * Implements the preview grid's model, its view with frozen panes, and the message line. The model
 * keeps one column of nine header strings for each target field and one row for each record; data
 * serves every cell's text through Cell. The view lays three TFixedPart views over its viewport,
 * all sharing its model and selection model. Signals and PlaceFrozen keep their column widths, row
 * heights and scroll positions in step with the main view's, and eventFilter sends their wheel and
 * drag events back to it.
 */
#include "PreviewGrid.h"
#include "CellTextDelegate.h"
#include "StyleManagerUn.h"
#include "qeltools.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

// ---------------------------------------------------------------- model

void TPreviewGridModel::Clear()
{
    // A reset rather than removing rows and columns, so views drop every index at once; the header
    // rows stay empty until the next AddRecord builds them.
    beginResetModel();
    FHeader.clear();
    FRows.clear();
    FFieldCount = 0;
    endResetModel();
}

void TPreviewGridModel::AddRecord(const TQELFieldDefs &Data, bool Rejected, int RecNo, int Step)
{
    const int fields = int(Data.size());
    // The column count follows each record's field count, so a record of a different width grows
    // or shrinks the grid. For example, with 3 fields shown and a record of 5, columns 7 and 8 (4
    // + 3 up to 4 + 5 - 1) are inserted.
    if (fields > FFieldCount) {
        beginInsertColumns({}, FixedCols + FFieldCount, FixedCols + fields - 1);
        FFieldCount = fields;
        endInsertColumns();
    } else if (fields < FFieldCount) {
        beginRemoveColumns({}, FixedCols + fields, FixedCols + FFieldCount - 1);
        FFieldCount = fields;
        endRemoveColumns();
    }
    if (FRows.empty()) {
        FHeader.clear();
        // FHeader is indexed by field and then by header row, so FHeader[i] holds the nine texts
        // of field column FixedCols + i.
        for (int i = 0; i < fields; ++i) {
            const TQELFieldDef &f = Data[size_t(i)];
            QString source;
            // The source row shows the mapped name for a mapped field and the expression for a
            // calculated one; any other mapping kind leaves it empty.
            if (f.MappingType == mtMappedTo)
                source = f.MappedTo;
            else if (f.MappingType == mtCalculated)
                source = f.Expression;
            FHeader.push_back({QString::number(i + 1), f.Name, f.DataType, QString::number(f.Length),
                               QString::number(f.Scale), MappingKindText(f.MappingType), source,
                               f.PK ? QStringLiteral("PK") : QString(),
                               f.Mandatory ? QStringLiteral("Not Null") : QStringLiteral("Null")});
        }
        // The header rows existed as empty cells before this point, so views must be told their
        // text changed; no rows were inserted for them.
        emit dataChanged(index(0, FixedCols), index(FixedRows - 1, columnCount() - 1));
    }
    TRow row;
    row.RecNo = RecNo;
    row.Step = Step;
    row.Rejected = Rejected;
    row.Values.reserve(fields);
    for (const TQELFieldDef &f : Data)
        row.Values << f.Value;
    // Records follow the nine header rows: the first record goes to row 9 and the third to row 11.
    const int at = FixedRows + RecordCount();
    beginInsertRows({}, at, at);
    FRows.push_back(std::move(row));
    endInsertRows();
}

QString TPreviewGridModel::Cell(int Row, int Column) const
{
    // Out-of-range cells read as empty text instead of indexing past the vectors.
    if (Row < 0 || Column < 0 || Row >= rowCount() || Column >= columnCount())
        return {};
    if (Row < FixedRows) {
        // A field column beyond FHeader reads as empty. This happens when a later record is wider
        // than the first.
        if (Column >= FixedCols)
            return size_t(Column - FixedCols) < FHeader.size() ? FHeader[size_t(Column - FixedCols)][size_t(Row)]
                                                                : QString();
        static const char *const titles[FixedCols] = {"", "Line No", "Block", "Rejected"};
        // The titles of the fixed columns appear only on the last header row (row 8), just above
        // the record numbers; the corner's other eight rows are empty.
        return Row == FixedRows - 1 ? QString::fromLatin1(titles[Column]) : QString();
    }
    const TRow &r = FRows[size_t(Row - FixedRows)];
    switch (Column) {
    // Column 0 counts records from 1 in grid order, while column 1 shows the engine's own record
    // number.
    case 0: return QString::number(Row - FixedRows + 1);
    case 1: return QString::number(r.RecNo);
    case 2: return QString::number(r.Step);
    case 3: return r.Rejected ? QStringLiteral("[ x ]") : QStringLiteral("[   ]");
    }
    // value() gives an empty text for a record that has fewer values than the grid has field
    // columns.
    return r.Values.value(Column - FixedCols);
}

int TPreviewGridModel::rowCount(const QModelIndex &Parent) const
{
    // A flat table: a valid parent has no children.
    return Parent.isValid() ? 0 : FixedRows + RecordCount();
}

int TPreviewGridModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FixedCols + FFieldCount;
}

QVariant TPreviewGridModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return {};
    switch (Role) {
    case Qt::DisplayRole: return Cell(Index.row(), Index.column());
    case Qt::TextAlignmentRole:
        // Header rows and fixed columns are centred; only value cells are aligned left.
        if (Index.row() < FixedRows || Index.column() < FixedCols)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

Qt::ItemFlags TPreviewGridModel::flags(const QModelIndex &Index) const
{
    // Header cells take no part in selecting or moving about.
    if (!Index.isValid() || Index.row() < FixedRows || Index.column() < FixedCols)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------- view

namespace {

// One of the fixed parts: it scrolls only with the grid, never to a cell of its own.
class TFixedPart : public QTableView {
public:
    using QTableView::QTableView;
    // Empty on purpose. Because every overlay shares the selection model, a change of the current
    // index would otherwise scroll an overlay by itself, and it would drift from the main view.
    void scrollTo(const QModelIndex &, ScrollHint) override {}
};

// Header cells in the button colour, the current record's values in light blue.
class TPreviewGridDelegate : public TCellTextDelegate {
public:
    // FView is always the main grid, because the constructor builds each overlay's delegate on it
    // too. The main grid's current row therefore decides the highlight in all four views.
    explicit TPreviewGridDelegate(QTableView *View) : TCellTextDelegate(View), FView(View) {}

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        TCellTextDelegate::initStyleOption(Option, Index);
        if (Index.row() < TPreviewGridModel::FixedRows || Index.column() < TPreviewGridModel::FixedCols) {
            // Drawn in full colour though not selectable (the view hands a disabled palette).
            Option->state |= QStyle::State_Enabled;
            Option->backgroundBrush = Option->palette.color(QPalette::Active, QPalette::Button);
            Option->palette.setColor(QPalette::Text, Option->palette.color(QPalette::Active, QPalette::ButtonText));
        } else if (Index.row() == FView->currentIndex().row()) {
            Option->backgroundBrush = ColorFromBgr(0xF0CB0A);
            Option->palette.setColor(QPalette::Text, Qt::black);
        }
    }

private:
    QTableView *FView;
};

} // namespace

TPreviewGridView::TPreviewGridView(QWidget *Parent) : QTableView(Parent)
{
    // A row is at least 15 pixels high, or the font height plus 4 when that is larger; for
    // example, a 13-pixel font gives 17.
    const int rowHeight = std::max(15, fontMetrics().height() + 4);
    // The same setup serves the main view and each overlay, so their default sizes, modes and
    // delegates match cell for cell.
    auto setUp = [this, rowHeight](QTableView *V) {
        V->horizontalHeader()->hide();
        V->verticalHeader()->hide();
        V->horizontalHeader()->setDefaultSectionSize(100);
        V->horizontalHeader()->setMinimumSectionSize(8);
        V->verticalHeader()->setMinimumSectionSize(8);
        V->verticalHeader()->setDefaultSectionSize(rowHeight);
        V->setHorizontalScrollMode(ScrollPerPixel);
        V->setVerticalScrollMode(ScrollPerPixel);
        V->setSelectionMode(ExtendedSelection);
        V->setEditTriggers(NoEditTriggers);
        V->setWordWrap(false);
        // Each delegate is parented to the main view, which also supplies the current row to it.
        V->setItemDelegate(new TPreviewGridDelegate(this));
    };
    setUp(this);
    auto overlay = [&](const char *Name) {
        auto *v = new TFixedPart(this);
        v->setObjectName(QString::fromLatin1(Name));
        setUp(v);
        v->setFocusPolicy(Qt::NoFocus);
        v->setFrameShape(NoFrame);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Mouse tracking sends MouseMove to the filter without a button held, so the split cursor
        // appears when the mouse hovers over a column border.
        v->viewport()->setMouseTracking(true);
        // The main view filters each overlay's viewport; eventFilter handles its wheel and drag
        // events.
        v->viewport()->installEventFilter(this);
        return v;
    };
    // Created in this order, the corner lies on top.
    FLeft = overlay("sgFixedCols");
    FTop = overlay("sgFixedRows");
    FCorner = overlay("sgFixedCorner");

    // Only the axis that scrolls is synced: the top strip follows horizontally and the left strip
    // vertically, while the corner never scrolls.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FTop->horizontalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FLeft->verticalScrollBar(), &QScrollBar::setValue);
    // A column or row sized in the main view is copied to the overlays by section index. Then the
    // overlays are placed again, because the fixed width or height may have changed.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int Section, int, int Size) {
        for (QTableView *v : {FLeft, FTop, FCorner})
            v->setColumnWidth(Section, Size);
        PlaceFrozen();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int Section, int, int Size) {
        for (QTableView *v : {FLeft, FTop, FCorner})
            v->setRowHeight(Section, Size);
        PlaceFrozen();
    });
}

void TPreviewGridView::setModel(QAbstractItemModel *Model)
{
    QTableView::setModel(Model);
    // All four views share the main view's selection model, so selection and current index are one
    // across the views.
    for (QTableView *v : {FLeft, FTop, FCorner}) {
        v->setModel(Model);
        v->setSelectionModel(selectionModel());
    }
    if (Model) {
        // Each column insert or reset applies the default widths again, because new fixed columns
        // would otherwise take the header's plain default of 100.
        connect(Model, &QAbstractItemModel::columnsInserted, this, [this] { SetDefaultWidths(); });
        connect(Model, &QAbstractItemModel::modelReset, this, [this] { SetDefaultWidths(); });
    }
    SetDefaultWidths();
}

void TPreviewGridView::SetDefaultWidths()
{
    // The fixed columns' widths, widened where their titles would be cut.
    static const int widths[] = {29, 39, 35, 51, 100};
    static const char *const titles[] = {"", "Line No", "Block", "Rejected", ""};
    const QFontMetrics fm = fontMetrics();
    // Only the first five columns are set: the four fixed ones and the first field column at 100.
    // For example, "Rejected" gets 51 or its text width plus 10, whichever is larger. The loop
    // stops early when the model has fewer columns.
    for (int c = 0; c < 5 && model() && c < model()->columnCount(); ++c)
        setColumnWidth(c, std::max(widths[c], fm.horizontalAdvance(QString::fromLatin1(titles[c])) + 10));
    PlaceFrozen();
}

int TPreviewGridView::FixedWidth() const
{
    int w = 0;
    // The sum of the widths of the fixed columns the model actually has; 0 when there is no model.
    for (int c = 0; c < TPreviewGridModel::FixedCols && model() && c < model()->columnCount(); ++c)
        w += columnWidth(c);
    return w;
}

int TPreviewGridView::FixedHeight() const
{
    int h = 0;
    for (int r = 0; r < TPreviewGridModel::FixedRows && model() && r < model()->rowCount(); ++r)
        h += rowHeight(r);
    return h;
}

void TPreviewGridView::PlaceFrozen()
{
    // sectionResized can fire while the constructor is still building the overlays; FCorner is
    // made last, so its presence means all three exist.
    if (!FCorner)
        return; // still being made
    const QRect vp = viewport()->geometry();
    // Each overlay is clipped to the viewport, so a small window never lets an overlay cover the
    // scroll bars.
    const int w = std::min(FixedWidth(), vp.width()), h = std::min(FixedHeight(), vp.height());
    FCorner->setGeometry(vp.x(), vp.y(), w, h);
    // The top strip spans the full width at header height and the left strip the full height at
    // fixed width; the corner covers their overlap.
    FTop->setGeometry(vp.x(), vp.y(), vp.width(), h);
    FLeft->setGeometry(vp.x(), vp.y(), w, vp.height());
    // Resizing an overlay changes its own scroll range, which can clamp its offset, so the main
    // view's offsets are copied again afterwards.
    FTop->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    FLeft->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TPreviewGridView::resizeEvent(QResizeEvent *Event)
{
    QTableView::resizeEvent(Event);
    PlaceFrozen();
}

void TPreviewGridView::updateGeometries()
{
    // Qt calls this whenever headers or scroll bars are laid out again, so the overlays follow
    // size changes that bring no resize event.
    QTableView::updateGeometries();
    PlaceFrozen();
}

void TPreviewGridView::scrollTo(const QModelIndex &Index, ScrollHint Hint)
{
    QTableView::scrollTo(Index, Hint);
    if (!Index.isValid())
        return;
    // A cell must not end up under the header rows or the fixed columns.
    const QRect r = visualRect(Index);
    // A cell that scrolled in under an overlay is pulled clear by the overlap. For example, with
    // header rows of 153 pixels and a cell top at 40, the vertical value drops by 113. Header rows
    // and fixed columns are exempt, because they never lie under an overlay.
    if (Index.row() >= TPreviewGridModel::FixedRows && r.top() < FixedHeight())
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (FixedHeight() - r.top()));
    if (Index.column() >= TPreviewGridModel::FixedCols && r.left() < FixedWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (FixedWidth() - r.left()));
}

void TPreviewGridView::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTableView::currentChanged(Current, Previous);
    // The whole viewport repaints because the highlight spans the entire row, not only the old and
    // new current cells.
    viewport()->update(); // the highlight follows the current record
}

int TPreviewGridView::ColumnBorderAt(QTableView *View, int X) const
{
    for (int c = 0; model() && c < model()->columnCount(); ++c) {
        // Positions come from View, so the top strip's own horizontal offset is taken into
        // account.
        const int right = View->columnViewportPosition(c) + View->columnWidth(c);
        // A 3-pixel tolerance on each side of a column's right edge. Columns are scanned from the
        // left, so the first match wins; -1 means no border is near.
        if (std::abs(X - right) <= 3)
            return c;
    }
    return -1;
}

bool TPreviewGridView::eventFilter(QObject *Watched, QEvent *Event)
{
    QTableView *view = nullptr;
    // Only the overlays' viewports are handled here; any other watched object goes to the base
    // class.
    for (QTableView *v : {FLeft, FTop, FCorner})
        if (v && Watched == v->viewport())
            view = v;
    if (!view)
        return QTableView::eventFilter(Watched, Event);
    if (Event->type() == QEvent::Wheel) {
        // The fixed parts scroll with the grid, never on their own.
        QCoreApplication::sendEvent(viewport(), Event);
        return true;
    }
    // Sizing by drag is offered only in the top strip and the corner; the left strip passes every
    // other event on.
    if (view == FLeft)
        return false;
    // Columns are sized by dragging their borders in the header rows.
    switch (Event->type()) {
    case QEvent::MouseMove: {
        const int x = int(static_cast<QMouseEvent *>(Event)->position().x());
        // During a drag the new width is the width at press plus the distance moved, never below
        // 8. For example, 100 pixels pressed at x=250 and moved to x=230 gives 80. Setting the
        // width on the main view fires sectionResized, which copies the width to the overlays.
        if (FSizing >= 0) {
            setColumnWidth(FSizing, std::max(8, FSizingWidth + x - FSizingFrom));
            return true;
        }
        if (ColumnBorderAt(view, x) >= 0)
            view->viewport()->setCursor(Qt::SplitHCursor);
        else
            view->viewport()->unsetCursor();
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(Event);
        const int x = int(me->position().x());
        // Only a left press on a border starts a drag, and it is consumed so the overlay does not
        // also select; any other press goes on to the overlay.
        const int c = me->button() == Qt::LeftButton ? ColumnBorderAt(view, x) : -1;
        if (c < 0)
            return false;
        FSizing = c;
        FSizingFrom = x;
        FSizingWidth = columnWidth(c);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release ends a drag and is consumed; a release outside a drag passes through.
        if (FSizing < 0)
            return false;
        FSizing = -1;
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- message line

TPreviewMessage::TPreviewMessage(QWidget *Parent) : QLabel(Parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleSheet(QStringLiteral("color: #b00000;"));
    // The line stays hidden until ShowRun has something to say.
    hide();
}

void TPreviewMessage::ShowRun(bool Ok, const QString &Msg, const QStringList &Warnings)
{
    QString text;
    // A failure shows its message, or a fixed text when the message is blank. A success shows the
    // warnings one per line, so a success with no warnings hides the line.
    if (!Ok)
        text = Msg.trimmed().isEmpty() ? QStringLiteral("The preview failed.") : Msg;
    else
        text = Warnings.join(QLatin1Char('\n'));
    setText(text);
    setVisible(!text.isEmpty());
}
