// The builder's designer driven as a user drives it: tables from the
// catalogue tree, fields ticked in their boxes, joins dragged between
// fields, the column grid edited, and the SQL it writes after each step.

#include "OdbcTestSupport.h"
#include "QbColumnGrid.h"
#include "QbDesigner.h"
#include "QbDiagram.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// Each test gets a fresh SQLite database holding emp, dept and the view emp_v, reached through the
// MSDASQL provider. The designer reads the catalogue, is sized, is shown and is made the active
// window before any step, so mouse and key events land on a visible, laid-out diagram and grid.
class QbDesigner : public testing::Test {
protected:
    void SetUp() override
    {
        QString msg;
        // Two tables give the tests something to join, and the view lets the catalogue tree show a
        // second group beside the tables.
        ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                    {"create table emp (id integer, name varchar(20), dept_id integer)",
                                     "create table dept (id integer, title varchar(20))",
                                     "create view emp_v as select id from emp"},
                                    msg))
            << msg.toStdString();
        // The SQLite ODBC string, passed through OleDbValue, becomes the Extended Properties of
        // the MSDASQL provider that the designer's connection opens.
        connection.SetConnectionString("Provider=MSDASQL.1;Extended Properties=" + OleDbValue(db.ConnectionString()));
        ASSERT_TRUE(connection.Open(msg)) << msg.toStdString();
        designer.resize(1000, 700);
        // The metadata must be set before ReadMetadata, which fills tvMetadata; catalogueItem
        // searches that tree.
        designer.SetMetadata(&metadata);
        ASSERT_TRUE(designer.ReadMetadata(msg)) << msg.toStdString();
        designer.show();
        // Active, so shortcuts bound to a focused widget fire on any platform.
        designer.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    }

    QTreeWidgetItem *catalogueItem(const QString &Text)
    {
        // The search is exact and recursive, so it finds objects under both the Tables and the
        // Views groups. It returns null when nothing matches and the first item when several do.
        const auto found = designer.tvMetadata->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Runs the diagram's queued changes.
    static void settle() { QCoreApplication::processEvents(); }
    QWidget *canvas() { return designer.Diagram->viewport(); }
    // QTest delivers events to the viewport in widget pixels, so scene positions from the diagram
    // are mapped through the view first.
    QPoint at(QPointF ScenePos) { return designer.Diagram->mapFromScene(ScenePos); }
    void click(QPointF ScenePos)
    {
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, at(ScenePos));
        settle();
    }
    void drag(QPointF From, QPointF To)
    {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, at(From));
        // A move to the midpoint before the move to the target gives the view a real drag with
        // movement between press and release, not a press and release at two far points.
        QTest::mouseMove(canvas(), at((From + To) / 2));
        QTest::mouseMove(canvas(), at(To));
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at(To));
        settle();
    }
    void edit(int Row, int Column, const QVariant &Value, int Role = Qt::EditRole)
    {
        // This goes through the model's setData, as a grid editor commits a value, and fails the
        // test at once if the model rejects it. Check-box columns are edited with
        // Qt::CheckStateRole.
        ASSERT_TRUE(designer.ColumnModel->setData(designer.ColumnModel->index(Row, Column), Value, Role));
    }

    // Members are built in this order and destroyed in reverse. metadata takes &connection, and
    // designer is given &metadata in SetUp, so the designer goes first and the connection last.
    vxtest::TSqliteDb db;
    TAdoConnection connection;
    TQbMetadata metadata{&connection};
    TQueryBuilderWidget designer;
};
} // namespace

TEST_F(QbDesigner, BuildsAJoinedQueryWithTheMouse)
{
    ASSERT_TRUE(catalogueItem("emp") && catalogueItem("dept") && catalogueItem("emp_v"));
    EXPECT_EQ(catalogueItem("emp")->parent()->text(0), "Tables");
    EXPECT_EQ(catalogueItem("emp_v")->parent()->text(0), "Views");

    // Each table added by a double-click emits SqlChanged once, so two tables give a count of 2.
    QSignalSpy changed(&designer, &TQueryBuilderWidget::SqlChanged);
    // The tree's signal is emitted directly, standing for a double-click on the catalogue item.
    emit designer.tvMetadata->itemDoubleClicked(catalogueItem("emp"), 0);
    emit designer.tvMetadata->itemDoubleClicked(catalogueItem("dept"), 0);
    ASSERT_EQ(designer.Query().Sources.size(), 2u);
    EXPECT_EQ(changed.count(), 2);
    TQbDiagram *d = designer.Diagram;
    // Sources get ids 1 and 2 in the order they were added, and the diagram keys its boxes by
    // those ids.
    ASSERT_TRUE(d->Box(1) && d->Box(2));
    // A box lists "*" first, then the table's columns in their declared order.
    EXPECT_EQ(d->Box(1)->Fields(), (QStringList{"*", "id", "name", "dept_id"}));
    EXPECT_GT(d->Box(2)->pos().x(), d->Box(1)->pos().x() + d->Box(1)->boundingRect().width())
        << "a new table goes right of the others";

    click(d->CheckBoxPos(1, "name"));
    click(d->CheckBoxPos(2, "title"));
    // Dragging from emp.dept_id onto dept.id makes an inner join. With two sources in the query,
    // the writer qualifies every field with its table name.
    drag(d->FieldPos(1, "dept_id"), d->FieldPos(2, "id"));
    EXPECT_EQ(designer.Sql().toStdString(),
              "SELECT emp.name,\n  dept.title\nFROM emp\n  INNER JOIN dept ON emp.dept_id = dept.id");
    ASSERT_EQ(d->Lines().size(), 1);

    // the line's menu: all rows of emp; the box's title moves it
    d->Lines().first()->SetType(TQbJoinType::LeftOuter);
    settle();
    // Setting the join to LeftOuter keeps every emp row, and only the join keyword changes in the
    // text.
    EXPECT_TRUE(designer.Sql().contains("LEFT OUTER JOIN dept ON emp.dept_id = dept.id"));
    // (20, 10) in box coordinates lies on dept's title bar. Dragging it by (40, 120) moves the
    // box, and the new position is written back to the source.
    const QPointF title = d->Box(2)->mapToScene(QPointF(20, 10));
    drag(title, title + QPointF(40, 120));
    EXPECT_EQ(designer.Query().Sources[1].Pos, (QPoint(d->Box(2)->pos().toPoint())));
    // A y of 140 after a move of 120 means the second box was placed at y 20.
    EXPECT_EQ(designer.Query().Sources[1].Pos.y(), 140);

    // unticking a field takes it out of the select list
    click(d->CheckBoxPos(2, "title"));
    // Only emp.name is left in the select list.
    EXPECT_EQ(designer.Query().Columns.size(), 1u);

    // the close cross removes the table, its join and its columns
    click(d->Box(2)->mapToScene(d->Box(2)->CloseRect().center()));
    // Closing dept also drops its join line and its title column. With a single source left, the
    // field name is written without its table.
    EXPECT_EQ(designer.Sql().toStdString(), "SELECT name\nFROM emp");
    EXPECT_TRUE(d->Lines().isEmpty());
}

TEST_F(QbDesigner, TheGridEditsColumns)
{
    designer.AddTable({"emp"});
    TQbColumnGridModel *m = designer.ColumnModel;
    // An empty query still shows one blank row to type into. Each edit of the last row adds a new
    // blank row, so two edits leave three rows.
    EXPECT_EQ(m->rowCount(), 1) << "only the row to type into";
    // typed names find their field; other texts are expressions
    edit(0, TQbColumnGridModel::gcExpression, "NAME");
    edit(1, TQbColumnGridModel::gcExpression, "upper(name)");
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_TRUE(designer.Query().Columns[0].IsField());
    EXPECT_EQ(designer.Query().Columns[0].Field, "name");
    // The alias is trimmed, so " big " is stored as "big" and written as AS big.
    edit(1, TQbColumnGridModel::gcAlias, " big ");
    // The expected SQL shows sort type 2 as DESC and 1 as ascending. Row 1 is sorted first, so it
    // comes first in ORDER BY and row 0 gets sort order 2. The criteria "'Ann'" is written as name
    // = 'Ann', and ticking grouping puts name into GROUP BY.
    edit(1, TQbColumnGridModel::gcSortType, 2);
    edit(0, TQbColumnGridModel::gcSortType, 1);
    edit(0, TQbColumnGridModel::gcCriteria, "'Ann'");
    edit(0, TQbColumnGridModel::gcGrouping, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(designer.Sql().toStdString(), "SELECT name,\n  upper(name) AS big\nFROM emp\nWHERE name = 'Ann'\n"
                                            "GROUP BY name\nORDER BY upper(name) DESC,\n  name");
    EXPECT_EQ(m->index(0, TQbColumnGridModel::gcSortOrder).data().toInt(), 2);
    // the first sort goes, the second moves up
    edit(1, TQbColumnGridModel::gcSortType, 0);
    // Clearing row 1's sort drops it from the order and renumbers row 0 from 2 to 1.
    EXPECT_EQ(m->index(0, TQbColumnGridModel::gcSortOrder).data().toInt(), 1);
    // Unticking Output takes the column out of SELECT, but its criteria stays in WHERE.
    edit(0, TQbColumnGridModel::gcOutput, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(designer.Sql().startsWith("SELECT upper(name) AS big\nFROM emp\nWHERE name = 'Ann'"));

    // Delete removes the selected rows
    designer.grdColumns->setFocus();
    // The grid has focus and one selected row, so the Delete key reaches the grid's handler and
    // removes row 0, the name column.
    designer.grdColumns->selectRow(0);
    QTest::keyClick(designer.grdColumns, Qt::Key_Delete);
    ASSERT_EQ(designer.Query().Columns.size(), 1u);
    EXPECT_EQ(designer.Query().Columns[0].Alias, "big");
}

TEST_F(QbDesigner, AStatementItCannotReadIsReplacedOnlyWhenAllowed)
{
    int asked = 0;
    bool allow = false;
    // The callback is asked before the designer throws away a statement it could not load as a
    // query. Its return value decides whether the change goes ahead.
    designer.OnReplaceLoadedSql = [&] {
        ++asked;
        return allow;
    };
    // After a successful parse the designer holds the text, and the parsed query is saved to
    // compare with later.
    ASSERT_EQ(designer.ParseSql("select name from emp"), TQbParseResult::prOk);
    EXPECT_TRUE(designer.HoldsText());
    const TQbQuery held = designer.Query();

    // A statement that is not a SELECT is rejected with prNotSelect, and IsSelect turns false.
    EXPECT_EQ(designer.ParseSql("delete from emp"), TQbParseResult::prNotSelect);
    EXPECT_FALSE(designer.IsSelect());
    QSignalSpy changed(&designer, &TQueryBuilderWidget::SqlChanged);
    // With allow false, adding a table asks once and then changes nothing: the query stays as it
    // was and SqlChanged is not emitted.
    designer.AddTable({"dept"});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(designer.Query() == held) << "No keeps the query and the text";
    EXPECT_EQ(changed.count(), 0);

    QSignalSpy errors(&designer, &TQueryBuilderWidget::SqlError);
    // A SELECT cut off after FROM gives prError and one SqlError signal. Its second argument is
    // 16, the length of "select name from".
    EXPECT_EQ(designer.ParseSql("select name from"), TQbParseResult::prError);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][1].toInt(), 16);
    allow = true;
    // Now the answer is yes. dept is added to the query held from the last good parse (emp), which
    // gives two sources, one SqlChanged and text held again.
    designer.AddTable({"dept"});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(designer.Query().Sources.size(), 2u);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(designer.HoldsText());

    // a new dialect writes the text again, with the connection's quote
    TQbSyntax sql92 = QbDefaultSyntax(TQbSyntaxKind::Sql92);
    // Changing the dialect rewrites the text and emits SqlChanged once more. SQL-92 double-quotes
    // the names.
    designer.SetSyntax(sql92);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(designer.Sql().contains("FROM \"emp\",")) << designer.Sql().toStdString();
}

TEST_F(QbDesigner, ReadStatementsAreLaidOutSideBySide)
{
    // A separate widget parses the statement before it is ever shown, so the layout of read
    // statements is checked from a widget that was never visible.
    TQueryBuilderWidget view;
    view.SetMetadata(&metadata);
    QString msg;
    ASSERT_TRUE(view.ReadMetadata(msg));
    ASSERT_EQ(view.ParseSql("select e.name, d.title, v.id\nfrom emp e\n  left join dept d on e.dept_id = d.id\n"
                            "  inner join emp_v v on v.id = e.id\nwhere d.title like 'S%'\norder by e.name"),
              TQbParseResult::prOk);
    view.resize(1100, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QRectF placed;
    // placed is the union of the boxes checked so far, so each box must miss every earlier box,
    // not just the one before it.
    for (const TQbDataSource &s : view.Query().Sources) {
        const QRectF box = view.Diagram->Box(s.Id)->sceneBoundingRect();
        EXPECT_FALSE(placed.intersects(box)) << s.Name.join('.').toStdString();
        placed |= box;
    }
    // The two ON clauses give two join lines.
    EXPECT_EQ(view.Diagram->Lines().size(), 2);
}
