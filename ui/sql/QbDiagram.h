#pragma once
// The query drawn: each table a box that can be moved by its title, with
// its fields as check boxes (ticked: in the select list), joins as lines
// between fields. Dragging a field onto a field of another table joins
// them; a line's menu changes the kind of join or removes it; a box's menu
// renames or removes the table. Tables dragged from the catalogue tree are
// added where they are dropped.

#include "QbQueryModel.h"
#include "QbSyntax.h"

#include <QGraphicsItem>
#include <QGraphicsView>

#include <functional>
#include <map>

class TQbTableBox;
class TQbJoinLine;
class QGraphicsPathItem;

class TQbDiagram : public QGraphicsView {
    Q_OBJECT
public:
    explicit TQbDiagram(QWidget *Parent = nullptr);

    // The fields of a table as the catalogue has them (empty: unknown).
    std::function<QStringList(const QStringList &Table)> Fields;
    // The user changed the query: called from the event loop, never from
    // inside a mouse event of the items it may replace.
    std::function<void(const TQbQuery &)> OnChange;
    // The table being dragged from the catalogue tree, if any.
    std::function<QStringList()> DraggedTable;
    std::function<void(const QStringList &Name, QPoint Pos)> OnDropTable;

    void ShowQuery(const TQbQuery &Query, const TQbSyntax &Syntax);
    const TQbQuery &Query() const { return FQuery; }
    // The size a table of Query gets on the diagram.
    QSize BoxSize(const TQbQuery &Query, const TQbDataSource &Source) const;
    // Places the tables Ids of Query right of the others: joined tables in
    // columns from left to right along their joins, stacked in each column.
    void PlaceTables(TQbQuery &Query, const std::vector<int> &Ids) const;

    // For the items and for tests: the box of a table, and where a field's
    // row lies in scene coordinates (its check box, and its middle).
    TQbTableBox *Box(int Source) const;
    QPointF CheckBoxPos(int Source, const QString &Field) const;
    QPointF FieldPos(int Source, const QString &Field) const;
    QList<TQbJoinLine *> Lines() const;

    void RequestChange(const TQbQuery &Query);
    void BeginJoinDrag(TQbTableBox *From, const QString &Field, QPointF ScenePos);
    void MoveJoinDrag(QPointF ScenePos);
    void EndJoinDrag(QPointF ScenePos);
    void UpdateLines();

protected:
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void drawBackground(QPainter *Painter, const QRectF &Rect) override;

private:
    QStringList fieldsOf(const TQbQuery &Query, const TQbDataSource &Source) const;
    void fitScene();

    TQbQuery FQuery;
    TQbSyntax FSyntax;
    std::map<int, TQbTableBox *> FBoxes;
    QList<TQbJoinLine *> FLines;
    TQbTableBox *FDragFrom = nullptr;
    QString FDragField;
    QGraphicsPathItem *FDragLine = nullptr;
};

// One table on the diagram.
class TQbTableBox : public QGraphicsItem {
public:
    TQbTableBox(TQbDiagram *Diagram, const TQbDataSource &Source, const QStringList &Fields, int Width);

    int SourceId() const { return FSource.Id; }
    const QStringList &Fields() const { return FFields; } // "*" first
    QRectF boundingRect() const override;
    void paint(QPainter *Painter, const QStyleOptionGraphicsItem *Option, QWidget *Widget) override;
    // The row of a field (0 is "*"), -1 when the box has none; and the field at a point.
    int RowOf(const QString &Field) const;
    QString FieldAt(QPointF LocalPos) const;
    QRectF RowRect(int Row) const;
    QRectF CheckRect(int Row) const;
    QRectF CloseRect() const;

    static constexpr int TitleHeight = 24;
    static constexpr int RowHeight = 19;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *Event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *Event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *Event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *Event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *Event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *Event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *Event) override;

private:
    enum TPress { pNone, pMove, pClose, pCheck, pJoin };
    TQbDiagram *FDiagram;
    TQbDataSource FSource;
    QStringList FFields;
    int FWidth;
    int FHover = -1;
    TPress FPress = pNone;
    int FPressRow = -1;
    QPointF FPressOffset;
};

// A join between two fields.
class TQbJoinLine : public QGraphicsPathItem {
public:
    TQbJoinLine(TQbDiagram *Diagram, int Index, const TQbJoin &Join);
    int Index() const { return FIndex; } // in the query's joins
    void UpdatePath();
    QPainterPath shape() const override;
    void paint(QPainter *Painter, const QStyleOptionGraphicsItem *Option, QWidget *Widget) override;
    // The menu's actions, also for tests: a new kind, or removing the join.
    void SetType(TQbJoinType Type);
    void Remove();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *Event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *Event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *Event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *Event) override;

private:
    void showMenu(QPoint ScreenPos);
    TQbDiagram *FDiagram;
    int FIndex;
    TQbJoin FJoin;
    bool FHover = false;
    QPointF FEnds[2]; // where the line meets the left and the right table
    bool FLeftSide[2] = {false, false}; // the line leaves that box on its left edge
};
