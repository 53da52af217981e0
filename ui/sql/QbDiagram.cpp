/*
 * Draws a query as a graphics scene and turns mouse work on it into new queries. TQbDiagram keeps
 * its own copy of the query and builds one TQbTableBox per data source and one TQbJoinLine per
 * join whose two tables both have boxes; the items read that copy back through Query() both to
 * paint and to build their edits. Every edit (moving, ticking, joining, renaming, removing) copies
 * the query, changes the copy and passes it to RequestChange, which calls OnChange later from the
 * event loop. The diagram's copy changes only when ShowQuery is called again, and that clears and
 * rebuilds every item. A join is drawn by dragging from a field row: the press starts a dashed
 * line, moves redraw it, and the release looks for another box's field under the cursor.
 */
#include "QbDiagram.h"

#include "UiPrompts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>

namespace {
// Colours of the canvas, its dot grid, the box frames, the title gradient and text, the hovered
// row, and the join lines at rest and hovered.
const QColor canvasColor(0xf3, 0xf5, 0xf8);
const QColor gridColor(0xdd, 0xe2, 0xea);
const QColor frameColor(0x87, 0x9c, 0xbb);
const QColor titleTop(0xe6, 0xee, 0xf9);
const QColor titleBottom(0xc4, 0xd5, 0xee);
const QColor titleText(0x1d, 0x33, 0x52);
const QColor hoverRow(0xe4, 0xee, 0xfc);
const QColor lineColor(0x4a, 0x64, 0x8c);
const QColor lineHover(0x1c, 0x6c, 0xd8);

// For example, Name {"sales","orders"} with alias "o" gives "sales.orders AS o"; without an alias
// it gives just "sales.orders".
QString titleOf(const TQbDataSource &S)
{
    const QString name = S.Name.join(QLatin1Char('.'));
    return S.Alias.isEmpty() ? name : name + QStringLiteral(" AS ") + S.Alias;
}

// Only the screen text changes here: the box's field list and the query keep the bare "*". BoxSize
// measures this longer text, so the box is wide enough for it.
QString rowText(const QString &Field) { return Field == QLatin1String("*") ? QStringLiteral("* (All Columns)") : Field; }

// Compares source ids and exact, case-sensitive field names at either end of each join. paint uses
// it to show joined fields in bold.
bool joinedOn(const TQbQuery &Q, int Source, const QString &Field)
{
    return std::any_of(Q.Joins.begin(), Q.Joins.end(), [&](const TQbJoin &j) {
        return (j.LeftSource == Source && j.LeftField == Field) || (j.RightSource == Source && j.RightField == Field);
    });
}
} // namespace

// ---------------------------------------------------------------- diagram
TQbDiagram::TQbDiagram(QWidget *Parent) : QGraphicsView(Parent)
{
    setObjectName(QStringLiteral("QueryDiagram"));
    // The view is the scene's parent, so the scene is deleted with the view.
    setScene(new QGraphicsScene(this));
    setRenderHint(QPainter::Antialiasing);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Drops bring tables from the catalogue tree; dragEnterEvent decides whether to accept them.
    setAcceptDrops(true);
    setMouseTracking(true);
    setFrameShape(QFrame::StyledPanel);
    // With no items yet, this still gives a scene rect the size of the viewport, anchored at the
    // origin.
    fitScene();
}

QStringList TQbDiagram::fieldsOf(const TQbQuery &Query, const TQbDataSource &Source) const
{
    // Row 0 is always "*", so real fields start at row 1. RowOf, paint and the context menu's
    // select-all loop rely on this.
    QStringList list{QStringLiteral("*")};
    // Fields may be unset, or may return an empty list when offline; then only "*" and the fields
    // that the query itself names are shown.
    if (Fields)
        list += Fields(Source.Name);
    // Fields the query names that the catalogue does not (offline) get a row too.
    auto add = [&](int Id, const QString &F) {
        // The case-insensitive test keeps "ID" in the query from adding a second row when the
        // catalogue lists "id". Empty names and fields of other sources are skipped.
        if (Id == Source.Id && !F.isEmpty() && !list.contains(F, Qt::CaseInsensitive))
            list << F;
    };
    for (const TQbColumn &c : Query.Columns)
        add(c.Source, c.Field);
    for (const TQbJoin &j : Query.Joins) {
        add(j.LeftSource, j.LeftField);
        add(j.RightSource, j.RightField);
    }
    return list;
}

QSize TQbDiagram::BoxSize(const TQbQuery &Query, const TQbDataSource &Source) const
{
    // Width: the bold title plus 44 pixels for the close cross, or the longest row plus 40 for the
    // check box and margins. For example, a 150-pixel title gives 194 and a 120-pixel row gives
    // 160, so the width is 194. Height: with "*" and three fields it is 24 + 19 * 4 = 100.
    const QStringList fields = fieldsOf(Query, Source);
    const QFontMetrics plain(font());
    QFont bold = font();
    bold.setBold(true);
    int w = QFontMetrics(bold).horizontalAdvance(titleOf(Source)) + 44;
    for (const QString &f : fields)
        w = std::max(w, plain.horizontalAdvance(rowText(f)) + 40);
    // Tables start 90 pixels wide and grow to show their names.
    return QSize(std::clamp(w, 90, 280), TQbTableBox::TitleHeight + TQbTableBox::RowHeight * int(fields.size()));
}

void TQbDiagram::PlaceTables(TQbQuery &Query, const std::vector<int> &Ids) const
{
    // Only the tables listed in Ids move; every other table keeps its position.
    auto pending = [&](int Id) { return std::find(Ids.begin(), Ids.end(), Id) != Ids.end(); };
    // New tables start 60 pixels to the right of the rightmost placed box, or at x = 20 when no
    // other table is placed.
    int left = 20;
    for (const TQbDataSource &s : Query.Sources)
        if (!pending(s.Id))
            left = std::max(left, s.Pos.x() + BoxSize(Query, s).width() + 60);
    // Column of each new table: its distance along the joins from the first
    // new table of its group.
    std::map<int, int> column;
    // Breadth-first search over the joins, limited to pending tables: each ungrouped pending table
    // starts a group at column 0, and each table reached from it is one column further along. A
    // join through an already placed table does not link two new tables.
    for (const TQbDataSource &s : Query.Sources) {
        if (!pending(s.Id) || column.count(s.Id))
            continue;
        std::vector<int> queue{s.Id};
        column[s.Id] = 0;
        // The loop runs by index because push_back may reallocate the queue while it is being
        // walked.
        for (size_t i = 0; i < queue.size(); ++i)
            for (const TQbJoin &j : Query.Joins) {
                // An id of 0 is read here as "this join does not touch queue[i]". For a self-join
                // the other end is the table itself, which already has a column.
                const int other = j.LeftSource == queue[i] ? j.RightSource : j.RightSource == queue[i] ? j.LeftSource : 0;
                if (other && pending(other) && !column.count(other)) {
                    // For example, new A joined to B, and B joined to C, gives columns 0, 1 and 2.
                    column[other] = column[queue[i]] + 1;
                    queue.push_back(other);
                }
            }
    }
    // Each column's tables stack down from y = 20 with 30-pixel gaps, and the next column starts
    // 70 pixels past the widest box. Every column above 0 was reached from the one before it, so
    // the columns have no gaps and the first empty column ends the loop.
    int x = left;
    for (int c = 0;; ++c) {
        int y = 20, width = 0;
        bool any = false;
        for (TQbDataSource &s : Query.Sources)
            if (pending(s.Id) && column[s.Id] == c) {
                const QSize size = BoxSize(Query, s);
                s.Pos = QPoint(x, y);
                y += size.height() + 30;
                width = std::max(width, size.width());
                any = true;
            }
        if (!any)
            break;
        x += width + 70;
    }
}

void TQbDiagram::ShowQuery(const TQbQuery &Query, const TQbSyntax &Syntax)
{
    // The drag pointers are reset before scene()->clear() deletes every item, drag line included,
    // so no stale pointer outlives it.
    FQuery = Query;
    FSyntax = Syntax;
    FDragFrom = nullptr;
    FDragLine = nullptr;
    FBoxes.clear();
    FLines.clear();
    scene()->clear();
    for (const TQbDataSource &s : FQuery.Sources) {
        // The field list and width are fixed when the box is built; a changed catalogue shows only
        // after the next ShowQuery.
        auto *box = new TQbTableBox(this, s, fieldsOf(FQuery, s), BoxSize(FQuery, s).width());
        box->setPos(s.Pos);
        scene()->addItem(box);
        FBoxes[s.Id] = box;
    }
    for (size_t i = 0; i < FQuery.Joins.size(); ++i) {
        const TQbJoin &j = FQuery.Joins[i];
        // Joins to a source without a box get no line. The Index given to each line is still the
        // join's position in FQuery.Joins, so SetType and Remove address the right join.
        if (!Box(j.LeftSource) || !Box(j.RightSource))
            continue;
        auto *line = new TQbJoinLine(this, int(i), j);
        scene()->addItem(line);
        FLines << line;
    }
    // Paths are computed only once every box is in place, because each line reads the positions of
    // both of its boxes.
    UpdateLines();
    fitScene();
}

TQbTableBox *TQbDiagram::Box(int Source) const
{
    const auto it = FBoxes.find(Source);
    return it == FBoxes.end() ? nullptr : it->second;
}

QList<TQbJoinLine *> TQbDiagram::Lines() const { return FLines; }

QPointF TQbDiagram::CheckBoxPos(int Source, const QString &Field) const
{
    const TQbTableBox *b = Box(Source);
    const int row = b ? b->RowOf(Field) : -1;
    // A field or source without a row gives a null QPointF.
    return row < 0 ? QPointF() : b->mapToScene(b->CheckRect(row).center());
}

QPointF TQbDiagram::FieldPos(int Source, const QString &Field) const
{
    const TQbTableBox *b = Box(Source);
    const int row = b ? b->RowOf(Field) : -1;
    return row < 0 ? QPointF() : b->mapToScene(b->RowRect(row).center());
}

void TQbDiagram::RequestChange(const TQbQuery &Query)
{
    // Applying the change rebuilds the items, so it waits until the item
    // that asked for it has finished its event.
    QTimer::singleShot(0, this, [this, Query] {
        if (OnChange)
            OnChange(Query);
    });
}

void TQbDiagram::UpdateLines()
{
    for (TQbJoinLine *l : FLines)
        l->UpdatePath();
    fitScene();
}

void TQbDiagram::fitScene()
{
    // The scene rect always starts at the origin and covers the items plus a 60-pixel margin on
    // the right and bottom. It is never smaller than the viewport less two pixels.
    QRectF r = scene()->itemsBoundingRect().adjusted(0, 0, 60, 60);
    r.setTopLeft(QPointF(0, 0));
    r.setWidth(std::max(r.width(), qreal(viewport()->width() - 2)));
    r.setHeight(std::max(r.height(), qreal(viewport()->height() - 2)));
    scene()->setSceneRect(r);
}

void TQbDiagram::BeginJoinDrag(TQbTableBox *From, const QString &Field, QPointF ScenePos)
{
    FDragFrom = From;
    FDragField = Field;
    // At z 10 the dashed drag line draws above the boxes (z 1 or 2) and the join lines (z 0.5).
    FDragLine = scene()->addPath(QPainterPath(), QPen(lineHover, 1.5, Qt::DashLine));
    FDragLine->setZValue(10);
    MoveJoinDrag(ScenePos);
}

void TQbDiagram::MoveJoinDrag(QPointF ScenePos)
{
    if (!FDragLine)
        return;
    // FDragFrom is set whenever FDragLine is, because BeginJoinDrag sets both. The line starts at
    // the middle of the field's row.
    QPainterPath p(FieldPos(FDragFrom->SourceId(), FDragField));
    p.lineTo(ScenePos);
    FDragLine->setPath(p);
}

void TQbDiagram::EndJoinDrag(QPointF ScenePos)
{
    if (!FDragLine)
        return;
    // The drag line is removed first, so every exit below leaves no trace of it.
    delete FDragLine;
    FDragLine = nullptr;
    TQbTableBox *from = FDragFrom;
    FDragFrom = nullptr;
    // The first box under the point, other than the box dragged from, decides the outcome. A join
    // to the table's own box cannot be made by dragging.
    for (QGraphicsItem *item : scene()->items(ScenePos)) {
        auto *box = dynamic_cast<TQbTableBox *>(item);
        if (!box || box == from)
            continue;
        const QString field = box->FieldAt(box->mapFromScene(ScenePos));
        // A miss on the title, or "*" at either end, ends the drag with no change.
        if (field.isEmpty() || field == QLatin1String("*") || FDragField == QLatin1String("*"))
            return;
        // A new join is always Inner, with the table dragged from on its left. An equal join
        // already in the query is not added twice.
        const TQbJoin join{from->SourceId(), FDragField, box->SourceId(), field, TQbJoinType::Inner};
        if (std::find(FQuery.Joins.begin(), FQuery.Joins.end(), join) != FQuery.Joins.end())
            return;
        TQbQuery q = FQuery;
        q.Joins.push_back(join);
        RequestChange(q);
        return;
    }
}

void TQbDiagram::dragEnterEvent(QDragEnterEvent *Event)
{
    // Only the DraggedTable callback is consulted; the drag's mime data plays no part.
    if (DraggedTable && !DraggedTable().isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TQbDiagram::dragMoveEvent(QDragMoveEvent *Event)
{
    if (DraggedTable && !DraggedTable().isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TQbDiagram::dropEvent(QDropEvent *Event)
{
    const QStringList name = DraggedTable ? DraggedTable() : QStringList();
    if (name.isEmpty() || !OnDropTable) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    // The drop position comes in viewport coordinates and is mapped to the scene. The lambda below
    // clamps it to non-negative values.
    const QPointF p = mapToScene(Event->position().toPoint());
    // Not inside the event: adding the table rebuilds the scene.
    QTimer::singleShot(0, this, [this, name, p] {
        OnDropTable(name, QPoint(std::max(0, int(p.x())), std::max(0, int(p.y()))));
    });
}

void TQbDiagram::drawBackground(QPainter *Painter, const QRectF &Rect)
{
    Painter->fillRect(Rect, canvasColor);
    Painter->setPen(QPen(gridColor, 1));
    const int step = 20;
    // The start is rounded down to a multiple of 20, so the dots keep fixed scene positions
    // whatever part of the scene is repainted.
    for (int x = int(Rect.left()) / step * step; x < Rect.right(); x += step)
        for (int y = int(Rect.top()) / step * step; y < Rect.bottom(); y += step)
            Painter->drawPoint(x, y);
}

// ---------------------------------------------------------------- table box
TQbTableBox::TQbTableBox(TQbDiagram *Diagram, const TQbDataSource &Source, const QStringList &Fields, int Width)
    : FDiagram(Diagram), FSource(Source), FFields(Fields), FWidth(Width)
{
    // Hover events drive the row highlight and the red close cross. At z 1 the box sits above the
    // join lines (z 0.5); it is raised to 2 while pressed.
    setAcceptHoverEvents(true);
    setZValue(1);
    setToolTip(Source.Name.join(QLatin1Char('.')));
}

QRectF TQbTableBox::boundingRect() const
{
    // with the shadow
    return QRectF(0, 0, FWidth + 4, TitleHeight + RowHeight * FFields.size() + 6);
}

// Row i spans y = 24 + 19 * i to 24 + 19 * (i + 1), inset by the one-pixel frame. For example, row
// 2 runs from 62 to 81.
QRectF TQbTableBox::RowRect(int Row) const { return QRectF(1, TitleHeight + RowHeight * Row, FWidth - 2, RowHeight); }

QRectF TQbTableBox::CheckRect(int Row) const
{
    const QRectF r = RowRect(Row);
    // A 13-pixel square, 6 pixels in from the left and centred vertically: (19 - 13) / 2 = 3.
    return QRectF(r.left() + 6, r.top() + (RowHeight - 13) / 2.0, 13, 13);
}

// A 14-pixel square, 20 pixels from the right edge, centred in the 24-pixel title at y = 5.
QRectF TQbTableBox::CloseRect() const { return QRectF(FWidth - 20, (TitleHeight - 14) / 2.0, 14, 14); }

int TQbTableBox::RowOf(const QString &Field) const
{
    // An exact match wins, so when two fields differ only by case the exact one is returned.
    // Otherwise the first case-insensitive match is used.
    const int exact = int(FFields.indexOf(Field));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].compare(Field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TQbTableBox::FieldAt(QPointF LocalPos) const
{
    if (LocalPos.x() < 0 || LocalPos.x() > FWidth || LocalPos.y() < TitleHeight)
        return {};
    // For example, y = 70 gives (70 - 24) / 19 = 2.4, which is row 2. Points below the last row
    // give an empty string.
    const int row = int((LocalPos.y() - TitleHeight) / RowHeight);
    return row < FFields.size() ? FFields[row] : QString();
}

void TQbTableBox::paint(QPainter *P, const QStyleOptionGraphicsItem *, QWidget *Widget)
{
    const QRectF body(0, 0, FWidth, TitleHeight + RowHeight * FFields.size());
    P->setPen(Qt::NoPen);
    P->setBrush(QColor(0, 0, 0, 34));
    P->drawRoundedRect(body.translated(3, 3), 3, 3);
    P->setBrush(Qt::white);
    P->setPen(QPen(frameColor, 1));
    P->drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    QLinearGradient g(0, 0, 0, TitleHeight);
    g.setColorAt(0, titleTop);
    g.setColorAt(1, titleBottom);
    // The rounded rectangle plus a plain rectangle over its lower half leaves only the top corners
    // rounded; simplified() merges the two.
    QPainterPath title;
    title.addRoundedRect(QRectF(0.5, 0.5, FWidth - 1, TitleHeight), 3, 3);
    title.addRect(QRectF(0.5, TitleHeight / 2.0, FWidth - 1, TitleHeight / 2.0));
    P->fillPath(title.simplified(), g);
    P->setPen(QPen(frameColor, 1));
    P->drawLine(QPointF(0.5, TitleHeight + 0.5), QPointF(FWidth - 0.5, TitleHeight + 0.5));

    QFont bold = Widget ? Widget->font() : QApplication::font();
    const QFont plain = bold;
    bold.setBold(true);
    P->setFont(bold);
    P->setPen(titleText);
    // The title text stops 34 pixels short of the right edge, which keeps the close cross clear.
    const QRectF titleText(8, 0, FWidth - 34, TitleHeight);
    P->drawText(titleText, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(bold).elidedText(titleOf(FSource), Qt::ElideRight, int(titleText.width())));
    // the close cross
    const QRectF x = CloseRect();
    // FHover is -2 over the close cross, -1 on the rest of the title or off the rows, and
    // otherwise the hovered row.
    P->setPen(QPen(FHover == -2 ? QColor(0xc4, 0x2b, 0x1c) : QColor(0x55, 0x66, 0x80), 1.6));
    P->drawLine(x.topLeft() + QPointF(3.5, 3.5), x.bottomRight() - QPointF(3.5, 3.5));
    P->drawLine(x.topRight() + QPointF(-3.5, 3.5), x.bottomLeft() + QPointF(3.5, -3.5));

    const TQbQuery &q = FDiagram->Query();
    P->setFont(plain);
    QStyle *style = Widget ? Widget->style() : QApplication::style();
    for (int i = 0; i < FFields.size(); ++i) {
        const QRectF r = RowRect(i);
        if (i == FHover)
            P->fillRect(r, hoverRow);
        // A field shows as ticked only when it has a column whose Output is set; a column that is
        // in the grid but not output shows unticked.
        const int col = q.FieldColumn(FSource.Id, FFields[i]);
        QStyleOptionButton box;
        box.rect = CheckRect(i).toRect();
        box.state = QStyle::State_Enabled |
                    (col >= 0 && q.Columns[size_t(col)].Output ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, P, Widget);
        QFont f = plain;
        // Row 0 ("*") is italic and grey and is never bold.
        f.setItalic(i == 0);
        // joined fields stand out
        f.setBold(i > 0 && joinedOn(q, FSource.Id, FFields[i]));
        P->setFont(f);
        P->setPen(i == 0 ? QColor(0x6a, 0x6a, 0x6a) : QColor(0x20, 0x20, 0x20));
        const QRectF text(r.left() + 26, r.top(), r.width() - 30, r.height());
        P->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(rowText(FFields[i]), Qt::ElideRight, int(text.width())));
    }
}

void TQbTableBox::mousePressEvent(QGraphicsSceneMouseEvent *Event)
{
    // A press on no row leaves FPress at pNone, so the release that follows does nothing.
    FPress = pNone;
    if (Event->button() != Qt::LeftButton) {
        Event->ignore();
        return;
    }
    const QPointF p = Event->pos();
    // Raised above the other boxes while pressed; mouseReleaseEvent lowers it again.
    setZValue(2);
    if (p.y() < TitleHeight) {
        FPress = CloseRect().contains(p) ? pClose : pMove;
        // The grab offset keeps the box from jumping under the cursor while it moves.
        FPressOffset = Event->scenePos() - pos();
    } else {
        FPressRow = RowOf(FieldAt(p));
        if (FPressRow < 0)
            return;
        // The check box's hit area grows 3 pixels on each side, to 19 by 19. Any other part of a
        // row starts a join drag, even on "*", which EndJoinDrag then refuses.
        FPress = CheckRect(FPressRow).adjusted(-3, -3, 3, 3).contains(p) ? pCheck : pJoin;
        if (FPress == pJoin)
            FDiagram->BeginJoinDrag(this, FFields[FPressRow], Event->scenePos());
    }
    Event->accept();
}

void TQbTableBox::mouseMoveEvent(QGraphicsSceneMouseEvent *Event)
{
    if (FPress == pMove) {
        const QPointF p = Event->scenePos() - FPressOffset;
        // Positions are whole pixels and never negative, to match a scene that starts at the
        // origin. Lines follow the box at once, but the query changes only on release.
        setPos(std::max<qreal>(0, qRound(p.x())), std::max<qreal>(0, qRound(p.y())));
        FDiagram->UpdateLines();
    } else if (FPress == pJoin) {
        FDiagram->MoveJoinDrag(Event->scenePos());
    }
}

void TQbTableBox::mouseReleaseEvent(QGraphicsSceneMouseEvent *Event)
{
    // FPress is cleared before the switch, so a move after the release acts on nothing.
    const TPress press = FPress;
    FPress = pNone;
    setZValue(1);
    TQbQuery q = FDiagram->Query();
    switch (press) {
    case pMove:
        // A click on the title without moving requests no change.
        if (TQbDataSource *s = q.Source(FSource.Id); s && s->Pos != pos().toPoint()) {
            s->Pos = pos().toPoint();
            FDiagram->RequestChange(q);
        }
        break;
    case pClose:
        // The table is removed only when both the press and the release fall on the cross.
        if (CloseRect().contains(Event->pos())) {
            q.RemoveSource(FSource.Id);
            FDiagram->RequestChange(q);
        }
        break;
    case pCheck: {
        const QString field = FFields[FPressRow];
        const int col = q.FieldColumn(FSource.Id, field);
        // Toggles the field: it is ticked when it has no column or a hidden one, and unticked
        // otherwise.
        q.SetFieldChecked(FSource.Id, field, !(col >= 0 && q.Columns[size_t(col)].Output));
        FDiagram->RequestChange(q);
        break;
    }
    case pJoin:
        // The release comes to the box that was pressed, so the diagram looks up the target box
        // from the scene position.
        FDiagram->EndJoinDrag(Event->scenePos());
        break;
    case pNone:
        break;
    }
}

void TQbTableBox::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *Event)
{
    // A double click on a field's name ticks it as the check box does.
    const int row = RowOf(FieldAt(Event->pos()));
    // On the check box the first click has already toggled the field, so acting on the double
    // click as well would undo it.
    if (Event->button() != Qt::LeftButton || row < 0 || CheckRect(row).adjusted(-3, -3, 3, 3).contains(Event->pos()))
        return;
    TQbQuery q = FDiagram->Query();
    const int col = q.FieldColumn(FSource.Id, FFields[row]);
    q.SetFieldChecked(FSource.Id, FFields[row], !(col >= 0 && q.Columns[size_t(col)].Output));
    FDiagram->RequestChange(q);
}

void TQbTableBox::hoverMoveEvent(QGraphicsSceneHoverEvent *Event)
{
    const QPointF p = Event->pos();
    // The box repaints only when the hover code changes.
    const int hover = p.y() < TitleHeight ? (CloseRect().contains(p) ? -2 : -1) : RowOf(FieldAt(p));
    if (hover != FHover) {
        FHover = hover;
        update();
    }
}

void TQbTableBox::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    FHover = -1;
    update();
}

void TQbTableBox::contextMenuEvent(QGraphicsSceneContextMenuEvent *Event)
{
    QMenu menu;
    QAction *alias = menu.addAction(QStringLiteral("Alias..."));
    QAction *all = menu.addAction(QStringLiteral("Select All Fields"));
    QAction *none = menu.addAction(QStringLiteral("Clear Selection"));
    menu.addSeparator();
    QAction *remove = menu.addAction(QStringLiteral("Remove"));
    QAction *chosen = menu.exec(Event->screenPos());
    if (!chosen)
        return;
    TQbQuery q = FDiagram->Query();
    if (chosen == remove) {
        q.RemoveSource(FSource.Id);
    } else if (chosen == all || chosen == none) {
        // Starts at 1 to skip "*", so both actions cover the named fields only.
        for (int i = 1; i < FFields.size(); ++i)
            q.SetFieldChecked(FSource.Id, FFields[i], chosen == all);
    } else if (chosen == alias) {
        QString value = FSource.Alias;
        // Cancelling the prompt leaves the query unchanged.
        if (!UiPrompts().InputQuery(FDiagram, QStringLiteral("Alias"),
                                    QStringLiteral("Alias of ") + FSource.Name.join(QLatin1Char('.')) + QLatin1Char(':'),
                                    value))
            return;
        TQbDataSource *s = q.Source(FSource.Id);
        s->Alias = value.trimmed();
        for (const TQbDataSource &o : q.Sources)
            if (o.Id != s->Id && o.Qualifier().compare(s->Qualifier(), Qt::CaseInsensitive) == 0) {
                ShowError(FDiagram, QStringLiteral("The name ") + s->Qualifier() +
                                        QStringLiteral(" already stands for another table of the query."));
                return;
            }
    }
    FDiagram->RequestChange(q);
}

// ---------------------------------------------------------------- join line
TQbJoinLine::TQbJoinLine(TQbDiagram *Diagram, int Index, const TQbJoin &Join)
    : FDiagram(Diagram), FIndex(Index), FJoin(Join)
{
    setAcceptHoverEvents(true);
    // At z 0.5 the line lies above the canvas and below the boxes (z 1), so it passes under them.
    setZValue(0.5);
    const TQbQuery &q = Diagram->Query();
    // A source missing from the query gives an empty name.
    auto name = [&](int Id) { return q.Source(Id) ? q.Source(Id)->Qualifier() : QString(); };
    QString tip = name(Join.LeftSource) + QLatin1Char('.') + Join.LeftField + QStringLiteral(" = ") +
                  name(Join.RightSource) + QLatin1Char('.') + Join.RightField;
    switch (Join.Type) {
    case TQbJoinType::Inner: tip += QStringLiteral("\nInner join: matching rows only"); break;
    case TQbJoinType::LeftOuter: tip += QStringLiteral("\nAll rows from ") + name(Join.LeftSource); break;
    case TQbJoinType::RightOuter: tip += QStringLiteral("\nAll rows from ") + name(Join.RightSource); break;
    case TQbJoinType::FullOuter: tip += QStringLiteral("\nAll rows from both tables"); break;
    }
    setToolTip(tip);
}

void TQbJoinLine::UpdatePath()
{
    const TQbTableBox *a = FDiagram->Box(FJoin.LeftSource);
    const TQbTableBox *b = FDiagram->Box(FJoin.RightSource);
    if (!a || !b)
        return;
    // A field the box lacks falls back to row 0, the "*" row, so the line still attaches.
    const int ra = std::max(0, a->RowOf(FJoin.LeftField)), rb = std::max(0, b->RowOf(FJoin.RightField));
    const QRectF ba = a->mapRectToScene(a->RowRect(ra)), bb = b->mapRectToScene(b->RowRect(rb));
    // Leave each box on the side facing the other; overlapping boxes both on the right.
    if (bb.left() >= ba.right() + 10) {
        FLeftSide[0] = false;
        FLeftSide[1] = true;
    } else if (ba.left() >= bb.right() + 10) {
        FLeftSide[0] = true;
        FLeftSide[1] = false;
    } else {
        FLeftSide[0] = FLeftSide[1] = false;
    }
    // Each end lies one pixel outside the box edge, at the middle of the field's row.
    FEnds[0] = QPointF(FLeftSide[0] ? ba.left() - 1 : ba.right() + 1, ba.center().y());
    FEnds[1] = QPointF(FLeftSide[1] ? bb.left() - 1 : bb.right() + 1, bb.center().y());
    const qreal stub = 16;
    // A 16-pixel horizontal stub leaves each box before the connecting segment.
    QPointF s0 = FEnds[0] + QPointF(FLeftSide[0] ? -stub : stub, 0);
    QPointF s1 = FEnds[1] + QPointF(FLeftSide[1] ? -stub : stub, 0);
    if (!FLeftSide[0] && !FLeftSide[1])
        s0.rx() = s1.rx() = std::max(s0.x(), s1.x());
    QPainterPath p(FEnds[0]);
    p.lineTo(s0);
    p.lineTo(s1);
    p.lineTo(FEnds[1]);
    prepareGeometryChange();
    setPath(p);
}

QPainterPath TQbJoinLine::shape() const
{
    QPainterPathStroker s;
    s.setWidth(8);
    // An 8-pixel-wide stroke gives hover and the menus an easier target than the thin drawn line.
    return s.createStroke(path());
}

void TQbJoinLine::paint(QPainter *P, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QColor c = FHover ? lineHover : lineColor;
    P->setPen(QPen(c, FHover ? 2.2 : 1.5));
    P->setBrush(Qt::NoBrush);
    P->drawPath(path());
    // Each end: a dot where rows must match, an arrow into a table whose
    // rows may be missing (the other table keeps all of its rows).
    const bool optional[2] = {FJoin.Type == TQbJoinType::RightOuter || FJoin.Type == TQbJoinType::FullOuter,
                              FJoin.Type == TQbJoinType::LeftOuter || FJoin.Type == TQbJoinType::FullOuter};
    P->setBrush(c);
    for (int i = 0; i < 2; ++i) {
        // dir is +1 for an end on a box's left edge, so the arrow's base lies 8 pixels outside the
        // box and the dot's centre 3.5 pixels outside it.
        const qreal dir = FLeftSide[i] ? 1 : -1; // pointing into the box
        if (optional[i]) {
            const QPointF tip = FEnds[i];
            const QPolygonF arrow{tip, tip - QPointF(dir * 8, 4.5), tip - QPointF(dir * 8, -4.5)};
            P->drawPolygon(arrow);
        } else {
            P->drawEllipse(FEnds[i] - QPointF(dir * 3.5, 0), 3.2, 3.2);
        }
    }
}

void TQbJoinLine::SetType(TQbJoinType Type)
{
    TQbQuery q = FDiagram->Query();
    // The work is done on a fresh copy of the diagram's query; an index that no longer fits it is
    // ignored.
    if (size_t(FIndex) >= q.Joins.size())
        return;
    q.Joins[size_t(FIndex)].Type = Type;
    FDiagram->RequestChange(q);
}

void TQbJoinLine::Remove()
{
    TQbQuery q = FDiagram->Query();
    if (size_t(FIndex) >= q.Joins.size())
        return;
    // The joins after this one shift down by one, and the rebuild after the change gives the
    // remaining lines their new indexes.
    q.Joins.erase(q.Joins.begin() + FIndex);
    FDiagram->RequestChange(q);
}

void TQbJoinLine::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    FHover = true;
    update();
}

void TQbJoinLine::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    FHover = false;
    update();
}

void TQbJoinLine::contextMenuEvent(QGraphicsSceneContextMenuEvent *Event) { showMenu(Event->screenPos()); }

void TQbJoinLine::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *Event) { showMenu(Event->screenPos()); }

void TQbJoinLine::showMenu(QPoint ScreenPos)
{
    const TQbQuery &q = FDiagram->Query();
    auto name = [&](int Id) { return q.Source(Id) ? q.Source(Id)->Qualifier() : QString(); };
    QMenu menu;
    const std::pair<TQbJoinType, QString> kinds[] = {
        {TQbJoinType::Inner, QStringLiteral("Inner Join")},
        {TQbJoinType::LeftOuter, QStringLiteral("All Rows from ") + name(FJoin.LeftSource)},
        {TQbJoinType::RightOuter, QStringLiteral("All Rows from ") + name(FJoin.RightSource)},
        {TQbJoinType::FullOuter, QStringLiteral("All Rows from Both")},
    };
    for (const auto &[type, text] : kinds) {
        QAction *a = menu.addAction(text);
        a->setCheckable(true);
        // The join's current kind shows ticked. Its enum value is kept in the action's data so
        // SetType can read it back.
        a->setChecked(type == FJoin.Type);
        a->setData(int(type));
    }
    menu.addSeparator();
    QAction *remove = menu.addAction(QStringLiteral("Remove Join"));
    QAction *chosen = menu.exec(ScreenPos);
    // Closing the menu without a choice changes nothing. Choosing the current kind still requests
    // a change.
    if (chosen == remove)
        Remove();
    else if (chosen)
        SetType(TQbJoinType(chosen->data().toInt()));
}
