// The ODBC layer against the MariaDB server the test script starts: what
// only a server whose catalogs are its databases shows.

#include "ODBCHUn.h"
#include "OdbcTestSupport.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
QString Q(const char *S) { return QString::fromUtf8(S); }

// Two databases of the test's own on one server, dropped afterwards.
class MariaDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (MariaDbConnectionString().isEmpty())
            GTEST_SKIP() << "MariaDB test server not started (VX_MARIADB_ODBC unset; scripts/test starts it)";
        for (QString &db : Databases) {
            db = UniqueName(QStringLiteral("vx_cat"));
            Exec(MariaDbConnectionString(), {QStringLiteral("create database ") + db});
        }
    }
    void TearDown() override
    {
        for (const QString &db : Databases)
            if (!db.isEmpty())
                Exec(MariaDbConnectionString(), {QStringLiteral("drop database ") + db});
    }
    void Exec(const QString &Cs, const QStringList &Sql)
    {
        QString msg;
        ASSERT_TRUE(ExecSql(Cs, Sql, msg)) << msg.toStdString();
    }

    QString Databases[2];
};
} // namespace

// The driver lists the tables of every database the user may see, each
// database a catalog: the lists give those of the database connected to,
// named as statements on that connection name them.
TEST_F(MariaDb, TablesOfTheDatabaseConnectedTo)
{
    const QString one = MariaDbConnectionString(Databases[0]), two = MariaDbConnectionString(Databases[1]);
    Exec(one, {Q("create table t (a integer)"), Q("create table \"two words\" (a integer)"),
               Q("create view v as select a from t")});
    Exec(two, {Q("create table t (b integer)"), Q("create table only_there (c integer)")});
    const struct {
        QString Cs, Database;
        QStringList Tables;
    } cases[] = {
        {one, Databases[0], {Q("\"two words\""), Q("t"), Q("v")}},
        {two, Databases[1], {Q("only_there"), Q("t")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Database.toStdString());
        QStringList list;
        QString msg;
        ASSERT_TRUE(ListOdbcTables(c.Cs, {}, {}, list, msg, false)) << msg.toStdString();
        list.sort();
        EXPECT_EQ(list, c.Tables);

        std::vector<TOdbcTableName> names;
        ASSERT_TRUE(ListOdbcTableNames(c.Cs, {}, {}, names, msg, false)) << msg.toStdString();
        EXPECT_EQ(names.size(), size_t(c.Tables.size()));
        for (const TOdbcTableName &n : names)
            EXPECT_EQ(n.Catalog, c.Database) << n.Name.toStdString();
    }
}

// A name spelled otherwise than the table is found in the database
// connected to, however many other databases hold a table of that name.
TEST_F(MariaDb, ANameSpelledOtherwiseFindsTheTableOfThisDatabase)
{
    const QString one = MariaDbConnectionString(Databases[0]), two = MariaDbConnectionString(Databases[1]);
    Exec(one, {Q("create table orders (a integer)")});
    Exec(two, {Q("create table orders (b integer)")});
    TSqlTable found;
    QString msg;
    ASSERT_TRUE(FindOdbcTable(one, {}, {}, {}, Q("ORDERS"), Q("The table"), found, msg)) << msg.toStdString();
    EXPECT_EQ(found.Sql, Q("`orders`"));
    TODBCFieldDescs descs;
    ASSERT_TRUE(GetOdbcTableFields(one, {}, {}, {}, Q("ORDERS"), descs, msg)) << msg.toStdString();
    ASSERT_EQ(descs.size(), 1u);
    EXPECT_EQ(descs[0].Name, Q("a"));
}
