// The Oracle client over ODBC, against SQLite, PostgreSQL and MariaDB. PostgreSQL also
// carries Oracle-style catalogue views, so the catalogue queries the writer
// and the browsing module send run as they are.

#include "OdbcTestSupport.h"
#include "OracleClient.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class OracleOdbc : public vxtest::TDbTest {
protected:
    // Only the connection string is set here. Logging on is left to each test, which first creates
    // its tables with exec.
    void SetUp() override
    {
        TDbTest::SetUp();
        session.LogonDatabase = cs;
    }
    // LogOff comes before the base TearDown, so the session is closed before the base cleanup. It
    // also runs for tests that never logged on or have already logged off.
    void TearDown() override
    {
        session.LogOff();
        TDbTest::TearDown();
    }

    // MariaDB's timestamp keeps no fractions of a second: its datetime(6) is the others' timestamp.
    QString createEmp() const
    {
        // The primary key on id and the not-null name are the two constraints the array test
        // relies on for its failing rows.
        return QStringLiteral("create table emp (id integer primary key, name varchar(30) not null, sal numeric(10,2), "
                              "hired %1, note varchar(40))")
            .arg(isMariaDb() ? QStringLiteral("datetime(6)") : QStringLiteral("timestamp"));
    }

    TOracleSession session{OdbcOracleDriver()};
};

} // namespace

// Placeholders bind whatever their case (:NAME to NAME, :name to name), colon words inside
// comments and quoted strings are left alone, and Describe reports columns before Execute.
TEST_P(OracleOdbc, VariablesPlaceholdersAndDescribe)
{
    vxtest::TInvariantSettings invariant;
    exec({createEmp()});
    session.LogOn();
    // no character-set view here: single bytes, and the failed look-up
    // leaves the transaction usable
    EXPECT_EQ(session.BytesPerCharacter(), 1);
    TOracleQuery ins(&session);
    // The two lines must reach the server as separate lines; joined on one line, the -- comment
    // would swallow the values clause.
    ins.SQL << QStringLiteral("insert into emp (id, name, sal, hired, note) -- :note stays")
            << QStringLiteral("values (:id, :NAME, :sal, :hired, ':name /* kept */') /* :sal */");
    ins.DeclareVariable(QStringLiteral("ID"), otInteger);
    ins.DeclareVariable(QStringLiteral("NAME"), otString);
    ins.DeclareVariable(QStringLiteral("SAL"), otFloat);
    ins.DeclareVariable(QStringLiteral("HIRED"), otDate);
    ins.SetVariable(QStringLiteral("ID"), 1);
    ins.SetVariable(QStringLiteral("NAME"), QStringLiteral("Zoë O'Neil"));
    ins.SetVariable(QStringLiteral("SAL"), 1234.5);
    ins.SetVariable(QStringLiteral("HIRED"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 250)));
    ins.Execute();
    ins.SetVariable(QStringLiteral("ID"), 2);
    // An empty QVariant binds NULL. NAME is not reset, so row 2 keeps the first row's name and
    // matches the select's name filter below.
    ins.SetVariable(QStringLiteral("SAL"), QVariant());
    ins.SetVariable(QStringLiteral("HIRED"), QVariant());
    ins.Execute(); // the prepared statement is used again
    session.Commit();

    TOracleQuery q(&session);
    q.SQL << QStringLiteral("select id, name, sal, hired, note from emp where name = :name and id >= :id order by id");
    q.DeclareVariable(QStringLiteral("name"), otString);
    q.DeclareVariable(QStringLiteral("id"), otInteger);
    q.SetVariable(QStringLiteral("name"), QStringLiteral("Zoë O'Neil"));
    q.SetVariable(QStringLiteral("id"), 0);
    // Describe runs after the variables are set but before Execute. Indexes are zero-based, so 1
    // is name, 30 its varchar width, and 3 is hired.
    q.Describe();
    ASSERT_EQ(q.FieldCount(), 5);
    EXPECT_EQ(q.FieldName(1).toLower(), QStringLiteral("name"));
    EXPECT_EQ(q.FieldType(1), 1);
    EXPECT_EQ(q.FieldSize(1), 30);
    EXPECT_EQ(q.FieldType(3), 187);
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    EXPECT_EQ(q.FieldAsString(1), QStringLiteral("Zoë O'Neil"));
    // sal was bound as 1234.5 into numeric(10,2) and reads back as text without a trailing zero.
    EXPECT_EQ(q.FieldAsString(2), QStringLiteral("1234.5"));
    EXPECT_EQ(q.Field(3).toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 250)));
    EXPECT_EQ(q.FieldAsString(4), QStringLiteral(":name /* kept */"));
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsInteger(0), 2);
    EXPECT_TRUE(q.FieldIsNull(2));
    EXPECT_TRUE(q.FieldIsNull(3));
    q.Next();
    EXPECT_TRUE(q.Eof());
}

// Both variables are bound as five-element lists by position (0 is F1, 1 is F2). The zero-based
// rows reported are row 2, id 3, and row 3, id 4.
TEST_P(OracleOdbc, ArrayExecutionGoesOnPastAFailingRow)
{
    exec({createEmp(), QStringLiteral("insert into emp (id, name) values (3, 'taken')")});
    session.LogOn();
    TOracleQuery q(&session);
    q.SQL << QStringLiteral("insert into emp (id, name) values (:F1, :F2)");
    q.DeclareVariable(QStringLiteral("F1"), otInteger);
    q.DeclareVariable(QStringLiteral("F2"), otString);
    q.SetVariable(0, QVariantList{1, 2, 3, 4, 5});
    q.SetVariable(1, QVariantList{"a", "b", "c", QVariant(), "e"});
    std::vector<int> failed;
    // Setting goOn to true makes ExecuteArray carry on with the next row instead of stopping.
    q.OnArrayError = [&](TOracleQuery &, int row, const EOracleError &e, bool &goOn) {
        failed.push_back(row);
        EXPECT_FALSE(e.Message.isEmpty());
        goOn = true;
    };
    q.ExecuteArray(5);
    session.Commit();
    EXPECT_EQ(failed, (std::vector<int>{2, 3})); // a duplicate key, then a null name
    // Ids 1, 2 and 5 came from the array; id 3 keeps its earlier name, and id 4 was never
    // inserted.
    EXPECT_EQ(rows(QStringLiteral("select id, name from emp order by id")),
              (QList<QStringList>{{"1", "a"}, {"2", "b"}, {"3", "taken"}, {"5", "e"}}));
}

// Row 1 is committed, row 2 is left uncommitted, then a statement fails; LogOff must roll back the
// open transaction, so only the committed row remains.
TEST_P(OracleOdbc, LogOffRollsBackAfterAFailure)
{
    exec({createEmp()});
    session.LogOn();
    TOracleQuery q(&session);
    q.SQL << QStringLiteral("insert into emp (id, name) values (1, 'kept')");
    q.Execute();
    session.Commit();
    q.SQL[0] = QStringLiteral("insert into emp (id, name) values (2, 'lost')");
    q.Execute();
    q.SQL[0] = QStringLiteral("insert into no_such_table values (1)");
    EXPECT_THROW(q.Execute(), EOracleError);
    session.LogOff();
    EXPECT_EQ(rows(QStringLiteral("select name from emp order by id")), (QList<QStringList>{{"kept"}}));
}

TEST_P(OracleOdbc, LoaderWritesDatesAndNullsInOneTransaction)
{
    exec({QStringLiteral("create table \"load me\" (id integer, amount numeric(12,2), name varchar(10), at timestamp)")});
    session.LogOn();
    TOracleLoader l(&session);
    // The table name holds a space, so it is quoted: with backticks on MariaDB and with double
    // quotes elsewhere.
    l.TableName = isMariaDb() ? QStringLiteral("`load me`") : QStringLiteral("\"load me\"");
    // GetDefaultColumns reads the four columns and their kinds, and gives the timestamp column the
    // date format that the text date below is written in.
    l.GetDefaultColumns();
    ASSERT_EQ(l.Columns.size(), 4u);
    EXPECT_EQ(l.Columns[0].DataType, TOracleLoader::lkInteger);
    EXPECT_EQ(l.Columns[3].DateFormat, QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    l.MaxRows = 3;
    l.Prepare();
    // Row 1 passes the amount as text, the name as bytes and the date as text; row 2 mixes empty
    // QVariants with an empty QString; row 3 passes an integer amount and no date.
    const QVariant data[3][4] = {
        {1, QStringLiteral("10.25"), QByteArray("één"), QStringLiteral("2024-02-29 23:59:58")},
        {2, QVariant(), QVariant(), QString()},
        {3, 1, QStringLiteral("x"), QVariant()},
    };
    // SetData takes the column first and the row second.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            l.SetData(c, r, data[r][c]);
    l.Load(3);
    // nothing is visible to others before the load finishes
    EXPECT_TRUE(rows(QStringLiteral("select id from \"load me\"")).isEmpty());
    l.Finish();
    vxtest::TInvariantSettings invariant;
    const QList<QStringList> got = rows(QStringLiteral("select id, amount, name, at from \"load me\" order by id"));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].mid(0, 3), (QStringList{"1", "10.25", "één"}));
    EXPECT_EQ(got[0][3], QStringLiteral("29/02/2024 23:59:58"));
    // The empty QString given for row 2's timestamp reads back empty, like the NULL amount and
    // name.
    EXPECT_EQ(got[1], (QStringList{"2", "", "", ""}));
    EXPECT_EQ(got[2][3], QString());
}

// The browsing module's and the writer's catalogue queries run unchanged against the Oracle-style
// views that OracleCatalogueViews installs.
TEST_P(OracleOdbc, OracleCatalogueQueries)
{
    if (!isPostgres())
        GTEST_SKIP() << "the catalogue views are written for PostgreSQL (SQLite cannot define their functions)";
    exec({
        QStringLiteral("create table emp (id integer primary key, \"first name\" varchar(30) not null, sal numeric(10,2))"),
        QStringLiteral("create table \"odd table\" (a integer)"),
        QStringLiteral("create view emp_v as select id from emp"),
    });
    exec(vxtest::OracleCatalogueViews());
    session.LogOn();
    // With these views installed, BytesPerCharacter reports 4, against 1 in the first test, which
    // has none.
    EXPECT_EQ(session.BytesPerCharacter(), 4);
    // The owner is read from the server, so the expected names hold for whatever user the tests
    // connect as.
    const QString owner = rows(QStringLiteral("select current_user")).value(0).value(0);

    // the browsing module's table list, with and without views
    TOracleQuery tables(&session);
    // Decode(INSTRB(...)) quotes names holding a space, giving owner."odd table" but owner.emp.
    // The empty lines at indexes 1 and 4 are later filled to comment out the view half.
    tables.SQL = QStringList{
        QStringLiteral("select owner||'.'||Decode(INSTRB(table_name,' ', 1, 1),0,table_name,'\"'||table_name||'\"')  "
                       "from all_tables where owner=user "),
        QString(), QStringLiteral("union all"),
        QStringLiteral("select owner||'.'||Decode(INSTRB(view_name,' ', 1, 1),0,view_name,'\"'||view_name||'\"')  "
                       "from all_views where owner=user "),
        QString(), QString(), QStringLiteral("order by 1"), QString()};
    const auto list = [&] {
        QStringList out;
        for (tables.Execute(); !tables.Eof(); tables.Next())
            if (!tables.FieldAsString(0).contains(QRegularExpression(QStringLiteral("\\.(all|nls)_"))))
                out << tables.FieldAsString(0); // not the catalogue views themselves
        return out;
    };
    EXPECT_EQ(list(), (QStringList{owner + ".\"odd table\"", owner + ".emp", owner + ".emp_v"}));
    tables.SQL[1] = QStringLiteral("/*");
    tables.SQL[4] = QStringLiteral("*/");
    EXPECT_EQ(list(), (QStringList{owner + ".\"odd table\"", owner + ".emp"}));

    // the writer's key and column queries, each naming the table twice
    TOracleQuery pk(&session);
    // :tb appears twice, once against the bare name under USER and once against owner.table, so
    // the one variable TB serves both spellings tried below.
    pk.SQL = QStringList{
        "select ALL_CONS_COLUMNS.COLUMN_NAME from ", "    all_constraints,all_CONS_COLUMNS",
        "    where constraint_type='P' and", "    all_constraints.owner =ALL_CONS_COLUMNS.owner and",
        "    all_constraints.constraint_name=ALL_CONS_COLUMNS.constraint_name", "     and",
        "    all_constraints.table_name=ALL_CONS_COLUMNS.table_name AND", "    ((all_constraints.owner=USER and",
        "      all_CONS_COLUMNS.TABLE_NAME=:tb) or",
        "      all_CONS_COLUMNS.owner||'.'||all_CONS_COLUMNS.TABLE_NAME=:tb)", "    "};
    pk.DeclareVariable(QStringLiteral("TB"), otString);
    for (const QString &name : {QStringLiteral("emp"), owner + QStringLiteral(".emp")}) {
        pk.SetVariable(QStringLiteral("TB"), name);
        pk.Execute();
        ASSERT_FALSE(pk.Eof()) << name.toStdString();
        EXPECT_EQ(pk.FieldAsString(0), QStringLiteral("id"));
    }

    TOracleQuery cols(&session);
    cols.ReadBuffer = 1000;
    // DECODE gives the precision for NUMBER columns and the length otherwise. Fields 1, 3, 5 and 6
    // are name, that figure, position and nullable, so sal shows 10.
    cols.SQL = QStringList{"Select", "  TC.TABLE_NAME,", "  TC.COLUMN_NAME COLUMN_NAME,", "  TC.DATA_TYPE,",
                           "  DECODE(TC.DATA_TYPE,'NUMBER',TC.DATA_PRECISION,TC.DATA_LENGTH) DATA_LENGTH,",
                           "  TC.DATA_SCALE,", "  TC.COLUMN_ID,", "  tc.NULLABLE,", "  tc.data_default,",
                           "  c.comments", "from all_Tab_Columns TC,", "     all_col_comments c",
                           "Where  TC.OWNER||'.'||TC.Table_Name=:tb and", "       TC.OWNER=C.OWNER and",
                           "       TC.Table_Name=C.Table_Name and", "       TC.COLUMN_NAME=C.COLUMN_NAME ",
                           "Order By TC.Table_Name,TC.Column_ID"};
    cols.DeclareVariable(QStringLiteral("TB"), otString);
    cols.SetVariable(QStringLiteral("TB"), owner + QStringLiteral(".emp"));
    QList<QStringList> got;
    for (cols.Execute(); !cols.Eof(); cols.Next())
        got << QStringList{cols.FieldAsString(1), cols.FieldAsString(3), cols.FieldAsString(5), cols.FieldAsString(6)};
    EXPECT_EQ(got, (QList<QStringList>{{"id", "32", "1", "N"}, {"first name", "30", "2", "N"}, {"sal", "10", "3", "Y"}}));
}

// The client's table lookup finds a table as Oracle keeps names and says
// of one that is not there that it does not exist.
TEST_P(OracleOdbc, TableLookupFindsTablesAndSaysWhichAreNot)
{
    if (isMariaDb())
        GTEST_SKIP() << "the client quotes names as Oracle does, which MariaDB reads as strings";
    exec({QStringLiteral("create table t (id integer)")});
    session.LogOn();
    TSqlTable found;
    QString err;
    // The error text is built from the caption passed in plus the name, as the check on err shows.
    EXPECT_TRUE(FindSqlTable(QStringLiteral("t"), OracleTableLookup(session), QStringLiteral("The table"), found, err))
        << err.toStdString();
    EXPECT_FALSE(FindSqlTable(QStringLiteral("nope"), OracleTableLookup(session), QStringLiteral("The table"), found,
                              err));
    EXPECT_EQ(err, QStringLiteral("The table nope does not exist"));
}

// The cases with code 1 differ only in the SQLSTATE or the driver wording inside the message, so
// the expected probe there follows from the text.
TEST(OracleProbeFailure, CodesAndStates)
{
    struct Case {
        int Code;
        const char *Message;
        TSqlProbe Probe;
    } cases[] = {
        {942, "ORA-00942: table or view does not exist", spMissing},
        {1, " 42P01 ERROR: relation \"nope\" does not exist", spMissing},
        {1, " HY000 [SQLite]no such table: nope (1)", spMissing},
        {1031, "ORA-01031: insufficient privileges", spNoReadRight},
        {1, " 42501 ERROR: permission denied for table t", spNoReadRight},
        {54, "ORA-00054: resource busy and acquire with NOWAIT specified", spRefused},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OracleProbeFailure(c.Code, QString::fromUtf8(c.Message)), c.Probe) << c.Message;
}

// The driver does not exist, so LogOn must fail. The check looks for the password's tail, cret, so
// a message cut at the semicolon would still be caught.
TEST(OracleOdbcLogOn, FailureRaisesWithoutThePassword)
{
    TOracleSession s(OdbcOracleDriver());
    s.LogonDatabase = QStringLiteral("DRIVER={No Such Driver};SERVER=x");
    s.LogonUsername = QStringLiteral("scott");
    s.SetLogonPassword(QStringLiteral("se;cret"));
    try {
        s.LogOn();
        FAIL() << "no error";
    } catch (const EOracleError &e) {
        EXPECT_FALSE(e.Message.isEmpty());
        EXPECT_FALSE(e.Message.contains(QLatin1String("cret"))) << e.what();
    }
    EXPECT_FALSE(s.Connected());
}

VX_INSTANTIATE_DB_TEST_SUITE(OracleOdbc);
