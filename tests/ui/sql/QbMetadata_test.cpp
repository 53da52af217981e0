// The query builder on real databases: what it lists of SQLite, PostgreSQL
// and MariaDB, and the statements it writes for them run and read back.

#include "OdbcTestSupport.h"
#include "QbMetadata.h"
#include "QbSqlParser.h"
#include "QbSqlWriter.h"

#include <gtest/gtest.h>

namespace {
// The fixture runs once per database in the suite. "Order Details" needs quoting because of its
// space, and "Qty" has mixed case. The rows are chosen so the joined query gives a known result.
class QbMetadataDb : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        // A skipped or already failed base setup leaves no database to fill, so the rest of the
        // setup is skipped too.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec({"create table emp (id integer primary key, name varchar(20), dept_id integer)",
              "create table \"Order Details\" (id integer, \"Qty\" integer, emp_id integer)",
              "create view emp_v as select id, name from emp",
              "insert into emp values (1, 'Ann', 10)", "insert into emp values (2, 'Bob', 10)",
              "insert into emp values (3, 'Cid', 20)",
              "insert into \"Order Details\" values (1, 5, 1)", "insert into \"Order Details\" values (2, 1, 1)",
              "insert into \"Order Details\" values (3, 7, 3)"});
        connection.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=") + OleDbValue(cs));
        QString msg;
        ASSERT_TRUE(connection.Open(msg)) << msg.toStdString();
        ASSERT_TRUE(metadata.Refresh(msg)) << msg.toStdString();
    }
    // The tables of this test: PostgreSQL names them with the test's schema.
    QStringList name(const QString &Table) const
    {
        // Under PostgreSQL a name is two parts, the test's schema and the table. Elsewhere it is
        // just the table.
        return isPostgres() ? QStringList{schema, Table} : QStringList{Table};
    }
    const TAdoTableInfo *object(const QString &Table) const
    {
        // This is a linear search of the metadata's object list. It returns a pointer into that
        // list, or null when the name is not found.
        for (const TAdoTableInfo &o : metadata.Objects())
            if (o.Name == name(Table))
                return &o;
        return nullptr;
    }

    TAdoConnection connection;
    TQbMetadata metadata{&connection};
};
} // namespace

TEST_P(QbMetadataDb, ListsTablesViewsAndColumns)
{
    ASSERT_TRUE(object("emp") && object("Order Details") && object("emp_v"));
    EXPECT_EQ(object("emp")->Kind, TAdoTableInfo::tkTable);
    EXPECT_EQ(object("Order Details")->Kind, TAdoTableInfo::tkTable);
    EXPECT_EQ(object("emp_v")->Kind, TAdoTableInfo::tkView);

    EXPECT_EQ(metadata.Fields(name("Order Details")), (QStringList{"id", "Qty", "emp_id"}));
    // "EMP_V" still finds emp_v: the fields come back named as the database stores them, whatever
    // case the name was asked in.
    EXPECT_EQ(metadata.Fields(name("EMP_V")), (QStringList{"id", "name"})) << "names as a statement writes them";
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(metadata.Fields(name("missing")).isEmpty());
    EXPECT_EQ(metadata.IdentifierQuote(), isMariaDb() ? "`" : "\"");
}

TEST_P(QbMetadataDb, WrittenStatementsRunAndReadBack)
{
    TQbQuery q;
    // AddSource returns the id that joins and ticked fields refer to. Ticking adds columns in
    // order, so Columns[0] is emp.name and Columns[1] is Qty.
    const int e = q.AddSource(name("emp"));
    const int o = q.AddSource(name("Order Details"));
    q.Source(e)->Alias = "e";
    q.Joins.push_back({e, "id", o, "emp_id", TQbJoinType::LeftOuter});
    q.SetFieldChecked(e, "name", true);
    q.SetFieldChecked(o, "Qty", true);
    q.Columns[0].Sort = TQbSort::Asc;
    q.Columns[0].SortOrder = 1;
    q.Columns[1].Sort = TQbSort::Desc;
    q.Columns[1].SortOrder = 2;
    // "<> 'Bob'" drops Bob, who has no orders anyway. The left join then gives Ann twice (Qty 5
    // then 1, descending) and Cid once (7), sorted by name first.
    q.Columns[0].Criteria = "<> 'Bob'";

    TQbSyntax universal = QbDefaultSyntax(TQbSyntaxKind::Universal);
    // The universal dialect quotes with whatever quote character the connection reports.
    universal.UniversalQuote = metadata.IdentifierQuote();
    // Every name quoted: ANSI SQL/92 as for Excel files; MariaDB reads no
    // double quotes as names, its own dialect then.
    TQbSyntax quoteAll = QbSyntaxFromCode(isMariaDb() ? 23 : 0);
    quoteAll.QuoteAll = true;
    const TQbSyntax own = QbDefaultSyntax(isPostgres() ? TQbSyntaxKind::PostgreSql
                                          : isMariaDb() ? TQbSyntaxKind::MySql
                                                        : TQbSyntaxKind::Sqlite);
    // Each dialect's text must run, give the same three rows and parse back into a query equal to
    // q, alias included.
    for (const TQbSyntax &s : {universal, quoteAll, own}) {
        const QString sql = QbWriteSql(q, s);
        SCOPED_TRACE(sql.toStdString());
        TAdoRecordset rs;
        QString msg;
        ASSERT_TRUE(connection.OpenQuery(sql, 0, rs, msg)) << msg.toStdString();
        QStringList rows;
        for (const auto &r : rs.Rows)
            rows << r[0].toString() + "/" + r[1].toString();
        EXPECT_EQ(rows, (QStringList{"Ann/5", "Ann/1", "Cid/7"}));

        const TQbParseResult back = QbParseSql(sql, metadata.Lookup());
        ASSERT_EQ(back.Status, TQbParseResult::prOk) << back.Message.toStdString();
        EXPECT_TRUE(back.Query == q);
    }

    // unqualified fields typed by hand find their table through the catalogue
    const TQbParseResult typed = QbParseSql(
        "select name, qty from " + name("emp").join('.') + " e join " + QbSourceText(q.Sources[1], universal) +
            " on e.id = emp_id",
        metadata.Lookup());
    // In the hand-typed statement, "qty" resolves to source 2's "Qty" through the catalogue. A
    // plain JOIN reads back as Inner, with the join's left side being emp's id.
    ASSERT_EQ(typed.Status, TQbParseResult::prOk) << typed.Message.toStdString();
    EXPECT_TRUE((typed.Query.Columns[1].Source == 2 && typed.Query.Columns[1].Field == "Qty"));
    EXPECT_TRUE((typed.Query.Joins.at(0) == TQbJoin{1, "id", 2, "emp_id", TQbJoinType::Inner}));
}

VX_INSTANTIATE_DB_TEST_SUITE(QbMetadataDb);
