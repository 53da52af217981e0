// ADO-style connections over SQLite: each provider's string reaches the
// database it names, statements are saved at once, and no message shows a
// password.

#include "AdoConnection.h"
#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

TEST(AdoConnection, OpensEveryProviderRoute)
{
    // Tables and rows are created through ExecSql, which uses its own connection and not the
    // TAdoConnection under test.
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {QStringLiteral("create table t (id integer primary key, name varchar(20))"),
                                 QStringLiteral("insert into t values (1, 'one')")},
                                msg))
        << msg.toStdString();
    // SQLOLEDB goes through the driver named "SQL Server", which the test
    // configuration points at SQLite; the catalog is the database file.
    const QString strings[] = {
        QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Password=\"p;w\";User ID=sa;Initial Catalog=")
            + OleDbValue(db.Path()) + QStringLiteral(";Data Source=srv"),
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + db.ConnectionString() + QLatin1Char('"'),
        QStringLiteral("Provider=OraOLEDB.Oracle.1;Password=\"p;w\";User ID=scott;Data Source=")
            + OleDbValue(db.ConnectionString()) + QStringLiteral(";Persist Security Info=False"),
    };
    // Every route must open, run the same query, return the same column names and row, and report
    // not connected after Close.
    for (const QString &s : strings) {
        TAdoConnection c;
        c.SetConnectionString(s);
        ASSERT_TRUE(c.Open(msg)) << s.toStdString() << msg.toStdString();
        TAdoRecordset rs;
        // The second argument caps the row count, as the capped test shows; here the table holds a
        // single row.
        ASSERT_TRUE(c.OpenQuery(QStringLiteral("select id, name from t"), 0, rs, msg)) << msg.toStdString();
        EXPECT_EQ(rs.FieldNames, (QStringList{"id", "name"}));
        ASSERT_EQ(rs.Rows.size(), 1u);
        // Rows are indexed by row and then by column, so [0][1] is the name of the first row.
        EXPECT_EQ(rs.Rows[0][1], QVariant(QStringLiteral("one")));
        c.Close();
        EXPECT_FALSE(c.Connected());
    }
}

TEST(AdoConnection, DataSourceNameWithCredentials)
{
    TAdoConnection c;
    // Here Data Source names a data source while the user and password come as separate keys,
    // unlike the MSDASQL strings that carry a full ODBC string in Extended Properties.
    c.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Password=x;User ID=u;Data Source=")
                          + vxtest::SqliteDsn() + QStringLiteral(";Persist Security Info=False"));
    QString msg;
    ASSERT_TRUE(c.Open(msg)) << msg.toStdString();
    TAdoRecordset rs;
    ASSERT_TRUE(c.OpenQuery(QStringLiteral("select 1 + 1"), 0, rs, msg)) << msg.toStdString();
    // The single computed column comes back as the value 2, read through toInt.
    EXPECT_EQ(rs.Rows.at(0).at(0).toInt(), 2);
}

TEST(AdoConnection, StatementsAreSavedAtOnceAndQueriesAreCapped)
{
    vxtest::TSqliteDb db;
    TAdoConnection c;
    c.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + db.ConnectionString()
                          + QLatin1Char('"'));
    QString msg;
    // Execute opens the connection itself when needed
    ASSERT_TRUE(c.Execute(QStringLiteral("create table t (id integer, note varchar(10))"), msg)) << msg.toStdString();
    // Ids 1 to 5 are inserted, and only id 3 gets a null note.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(c.Execute(QStringLiteral("insert into t values (%1, %2)").arg(i).arg(i == 3 ? QStringLiteral("null") : QStringLiteral("'n'")), msg));
    // visible to another connection while this one stays open
    EXPECT_EQ(vxtest::QueryRows(db.ConnectionString(), QStringLiteral("select count(*) from t")),
              (QList<QStringList>{{"5"}}));

    TAdoRecordset rs;
    // With "order by id" and a cap of 3 the rows are ids 1, 2 and 3, so Rows[2] is id 3 and its
    // note must be a null QVariant, not empty text.
    ASSERT_TRUE(c.OpenQuery(QStringLiteral("select id, note from t order by id"), 3, rs, msg));
    ASSERT_EQ(rs.Rows.size(), 3u);
    EXPECT_TRUE(rs.Rows[2][1].isNull());

    // The error message must name the table that does not exist.
    EXPECT_FALSE(c.Execute(QStringLiteral("insert into missing values (1)"), msg));
    EXPECT_TRUE(msg.contains(QLatin1String("missing"))) << msg.toStdString();
    EXPECT_FALSE(c.OpenQuery(QStringLiteral("select nothing from t"), 0, rs, msg));
    // The failed query leaves rs empty rather than keeping the three rows from the earlier query.
    EXPECT_TRUE(rs.Rows.empty());
    EXPECT_TRUE(c.Connected()) << "a failed statement keeps the connection";
}

TEST(AdoConnection, ListsTablesOfEachRoute)
{
    vxtest::TSqliteDb db;
    QString msg;
    // Oracle-style catalogue views; their "user" column stands in for Oracle's USER
    ASSERT_TRUE(vxtest::ExecSql(
        db.ConnectionString(),
        {QStringLiteral("create table emp (id integer)"), QStringLiteral("create view emp_v as select id from emp"),
         QStringLiteral("create view all_tables as select 'SCOTT' owner, name table_name, 'SCOTT' user "
                        "from sqlite_master where type = 'table'"),
         QStringLiteral("create view all_views as select 'SCOTT' owner, name view_name, 'SCOTT' user "
                        "from sqlite_master where type = 'view' and name not like 'all!_%' escape '!'")},
        msg))
        << msg.toStdString();

    // On the ODBC route the list has plain table and view names from the driver's catalog; the
    // check uses contains because the all_ views are listed as well.
    TAdoConnection odbc;
    odbc.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + db.ConnectionString()
                             + QLatin1Char('"'));
    QStringList list;
    ASSERT_TRUE(odbc.ListTables(list, msg)) << msg.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("emp")) && list.contains(QStringLiteral("emp_v")))
        << list.join(',').toStdString();

    TAdoConnection ora;
    ora.SetConnectionString(QStringLiteral("Provider=OraOLEDB.Oracle.1;Password=;User ID=scott;Data Source=")
                            + OleDbValue(db.ConnectionString()));
    ASSERT_TRUE(ora.ListTables(list, msg)) << msg.toStdString();
    // The Oracle route reads all_tables and all_views and qualifies each name with its owner. The
    // all_views filter drops the catalogue views, so exactly two names remain, the table first. An
    // empty "Password=" value is accepted.
    EXPECT_EQ(list, (QStringList{"SCOTT.emp", "SCOTT.emp_v"}));
}

TEST(AdoConnection, FailuresNeverShowThePassword)
{
    QString msg;
    TAdoConnection c;
    // The driver does not exist, so opening fails; the password is given in braces and contains
    // ';'.
    c.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DRIVER={No Such Driver};PWD={se;cret}\""));
    EXPECT_FALSE(c.Open(msg));
    EXPECT_FALSE(msg.isEmpty());
    QStringList list;
    // ListTables also fails on this connection, and the message checked after it must hold no part
    // of the braced password.
    EXPECT_FALSE(c.ListTables(list, msg));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(msg.contains(QLatin1String("cret"))) << msg.toStdString();

    // The quote around the password is never closed, so the string cannot be parsed; the message
    // must not show the rest of the value. Execute fails as well because it opens the connection
    // first.
    c.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=\"se;cret"));
    EXPECT_FALSE(c.Open(msg));
    EXPECT_FALSE(msg.contains(QLatin1String("cret"))) << msg.toStdString();
    EXPECT_FALSE(c.Execute(QStringLiteral("select 1"), msg));

    c.SetConnectionString(QStringLiteral("Provider=Other.1;Data Source=x"));
    EXPECT_FALSE(c.Open(msg));
    // An unknown provider gives this exact message, naming only the provider.
    EXPECT_EQ(msg, QStringLiteral("Provider not supported: Other.1"));
}

TEST(AdoConnection, TablesWithTheirKindAndColumns)
{
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(
        db.ConnectionString(),
        {QStringLiteral("create table emp (id integer, \"Full Name\" varchar(20))"),
         QStringLiteral("create view emp_v as select id from emp"),
         QStringLiteral("create view all_tables as select 'SCOTT' owner, name table_name, 'SCOTT' user "
                        "from sqlite_master where type = 'table'"),
         QStringLiteral("create view all_views as select 'SCOTT' owner, name view_name, 'SCOTT' user "
                        "from sqlite_master where type = 'view' and name not like 'all!_%' escape '!'"),
         QStringLiteral("create view all_tab_columns as select 'SCOTT' owner, m.name table_name, p.name column_name, "
                        "p.cid + 1 column_id, 'SCOTT' user from sqlite_master m, pragma_table_info(m.name) p "
                        "where m.type = 'table'")},
        msg))
        << msg.toStdString();

    // Leaves out the catalogue views whose last name part starts with "all_", and writes each
    // remaining entry as its name parts joined by '.', then ':' and its Kind; the expected lists
    // show 0 for a table and 1 for a view.
    auto kinds = [](const std::vector<TAdoTableInfo> &List) {
        QStringList s;
        for (const TAdoTableInfo &t : List)
            if (!t.Name.last().startsWith(QLatin1String("all_")))
                s << t.Name.join('.') + QLatin1Char(':') + QString::number(t.Kind);
        return s;
    };
    TAdoConnection odbc;
    odbc.SetConnectionString(QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + db.ConnectionString()
                             + QLatin1Char('"'));
    std::vector<TAdoTableInfo> tables;
    ASSERT_TRUE(odbc.ListTables(tables, msg)) << msg.toStdString();
    // On the ODBC route each name has a single part.
    EXPECT_EQ(kinds(tables), (QStringList{"emp:0", "emp_v:1"}));
    QStringList columns;
    // ListColumns takes the name as a list of parts and returns column names in table order,
    // including a quoted name with a blank.
    ASSERT_TRUE(odbc.ListColumns({QStringLiteral("emp")}, columns, msg)) << msg.toStdString();
    EXPECT_EQ(columns, (QStringList{"id", "Full Name"}));
    QString quote;
    // The connection reports the character used to quote identifiers, here '"'.
    ASSERT_TRUE(odbc.IdentifierQuote(quote, msg)) << msg.toStdString();
    EXPECT_EQ(quote, QStringLiteral("\""));
    // An unknown table fails, and the message names it.
    EXPECT_FALSE(odbc.ListColumns({QStringLiteral("missing")}, columns, msg));
    EXPECT_TRUE(msg.contains(QLatin1String("missing"))) << msg.toStdString();

    TAdoConnection ora;
    ora.SetConnectionString(QStringLiteral("Provider=OraOLEDB.Oracle.1;Password=;User ID=scott;Data Source=")
                            + OleDbValue(db.ConnectionString()));
    ASSERT_TRUE(ora.ListTables(tables, msg)) << msg.toStdString();
    EXPECT_EQ(kinds(tables), (QStringList{"SCOTT.emp:0", "SCOTT.emp_v:1"}));
    // The Oracle route reads all_tab_columns and accepts the owner with the table name or the
    // table name alone; both give the same columns. In the view, column_id is cid + 1, so
    // numbering starts at 1.
    ASSERT_TRUE(ora.ListColumns({QStringLiteral("SCOTT"), QStringLiteral("emp")}, columns, msg)) << msg.toStdString();
    EXPECT_EQ(columns, (QStringList{"id", "Full Name"}));
    ASSERT_TRUE(ora.ListColumns({QStringLiteral("emp")}, columns, msg)) << msg.toStdString();
    EXPECT_EQ(columns, (QStringList{"id", "Full Name"}));
    ASSERT_TRUE(ora.IdentifierQuote(quote, msg));
    EXPECT_EQ(quote, QStringLiteral("\""));
}
