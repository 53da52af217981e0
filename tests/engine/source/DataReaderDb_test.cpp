// The reader's database sources: ODBC data sources and driver connection
// strings on SQLite and PostgreSQL, the file drivers' names (answered by
// SQLite), SQL Server through its driver name, and Oracle through the
// client's in-memory stand-in.

#include "OdbcTestSupport.h"
#include "OracleFake.h"
#include "TestSupport.h"
#include "qelDataReaderUn.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
using Record = QStringList; // "<null>" for a null value
const QString kNull = QStringLiteral("<null>");

// A reader that records every record, its value names and every log line.
struct Harness {
    TDataReader reader;
    TReaderConnection conn;
    QList<Record> records;
    QStringList names;
    QStringList log;
    std::function<void(const TTrValues &)> onRecord;
    TInvariantSettings settings;

    Harness()
    {
        reader.CountFirst = true;
        reader.onWriteToLog = [this](const QString &s, const QString &m) { log << s + QLatin1Char('|') + m; };
        reader.onSetData = [this](const TTrValues &v) {
            Record r;
            names.clear();
            for (const TTrValue &x : v) {
                r << (x.IsNull ? kNull : x.Value);
                names << x.Name;
            }
            records << r;
            if (onRecord)
                onRecord(v);
        };
    }
    // An ODBC source: a select statement, or the tables named.
    void odbc(const QString &Server, const QByteArray &Select, const QByteArray &Tables = {})
    {
        conn.SourceType = dsODBC;
        conn.ServerName = Server.toUtf8();
        conn.SelectStatement = Select;
        conn.SourceIsTable = !Tables.isEmpty();
        conn.SourceTables = Tables;
    }
    void oracle(const QByteArray &User, const QByteArray &Password, const QByteArray &Database)
    {
        conn.SourceType = dsOracle;
        conn.UserName = User;
        conn.Password = Password;
        conn.OracleDatabase = Database;
        conn.ServerName = Database;
    }
    bool run()
    {
        records.clear();
        log.clear();
        reader.SetConnection(conn);
        return reader.Run();
    }
    QStringList lines(const QString &Prefix) const { return log.filter(QRegularExpression("^" + QRegularExpression::escape(Prefix))); }
    std::string dump() const { return log.join(QLatin1Char('\n')).toStdString(); }
};

void Exec(const QString &Cs, const QStringList &Sql)
{
    QString msg;
    ASSERT_TRUE(ExecSql(Cs, Sql, msg)) << msg.toStdString();
}

// A SQLite table t(id, name, note) with three rows: a null, an empty text
// and ordinary values.
void FillSample(const QString &Cs, const QString &Table = QStringLiteral("t"))
{
    Exec(Cs, {QStringLiteral("create table %1(id integer, name varchar(20), note varchar(10))").arg(Table),
              QStringLiteral("insert into %1 values(1, 'one', 'x')").arg(Table),
              QStringLiteral("insert into %1 values(2, '', null)").arg(Table),
              QString::fromUtf8("insert into %1 values(3, 'thr\xC3\xA9\x65', 'z')").arg(Table)});
}

const QList<Record> kSample = {{"1", "one", "x"}, {"2", kNull, kNull}, {"3", QString::fromUtf8("thr\xC3\xA9\x65"), "z"}};
} // namespace

TEST(DataReaderDb, OdbcTableRowByRowAndInBlocks)
{
    TSqliteDb db;
    FillSample(db.ConnectionString());
    for (bool disableBulk : {false, true}) {
        SCOPED_TRACE(disableBulk);
        Harness h;
        h.odbc(db.ConnectionString(), {}, "t");
        h.conn.DisableBulkFetch = disableBulk;
        EXPECT_TRUE(h.run()) << h.dump();
        EXPECT_EQ(h.records, kSample);
        EXPECT_EQ(h.names, (QStringList{"[ID]", "[NAME]", "[NOTE]"}));
        EXPECT_TRUE(h.log.contains("Information|Source Table: t")) << h.dump();
        EXPECT_TRUE(h.log.contains("Information|Data Source has: 3 Records")) << h.dump();
        // The SQLite driver cannot read a value again from a block, and a value
        // may be longer than its column's declared size: rows come one at a
        // time (blocks are tested on PostgreSQL).
        EXPECT_FALSE(h.log.contains("Information|Using Bulk Fetch")) << h.dump();
        EXPECT_TRUE(h.log.contains("Information|Processed : 3 Record(s)"));
        EXPECT_EQ(h.reader.StatusInfo().Total, 3);
        EXPECT_EQ(h.reader.StatusInfo().Source, db.ConnectionString().toUtf8() + ":t");
        // The caller's field list is left alone; the reader's own follows the columns.
        ASSERT_EQ(h.reader.SourceFields().size(), 3u);
        EXPECT_EQ(h.reader.SourceFields()[2].Name, "[NOTE]");
        EXPECT_EQ(h.reader.ColumnDescs.size(), 3u);
    }
}

TEST(DataReaderDb, BlocksOf200AndStop)
{
    TSqliteDb db;
    const QString cs = db.ConnectionString();
    Exec(cs, {"create table big(n integer)",
              "with recursive c(x) as (select 1 union all select x + 1 from c where x < 450) "
              "insert into big select x from c"});
    for (bool disableBulk : {false, true}) {
        SCOPED_TRACE(disableBulk);
        Harness h;
        h.odbc(cs, {}, "big");
        h.conn.DisableBulkFetch = disableBulk;
        EXPECT_TRUE(h.run());
        ASSERT_EQ(h.records.size(), 450);
        EXPECT_EQ(h.records[201], Record{"202"});
        EXPECT_EQ(h.records[449], Record{"450"});

        // Stopped from the handler: the record in hand is the last one.
        h.onRecord = [&](const TTrValues &v) {
            if (v[0].Value == QLatin1String("250"))
                h.reader.Stop();
        };
        EXPECT_TRUE(h.run());
        EXPECT_EQ(h.records.size(), 250);
        EXPECT_TRUE(h.log.contains("Information|Processed : 250 Record(s)"));
    }
}

TEST(DataReaderDb, SelectStatementAndCounting)
{
    TSqliteDb db;
    FillSample(db.ConnectionString());
    Harness h;
    h.odbc(db.ConnectionString(), "select name, id from t where id > 1 order by id");
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.records, (QList<Record>{{kNull, "2"}, {QString::fromUtf8("thr\xC3\xA9\x65"), "3"}}));
    EXPECT_TRUE(h.log.contains("Information|Source Select Statement: select name, id from t where id > 1 order by id"));
    EXPECT_TRUE(h.log.contains("Information|Data Source has: 2 Records")) << h.dump();

    // Without counting (the source preview): no count, no source line, no total.
    h.reader.CountFirst = false;
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.records.size(), 2);
    EXPECT_TRUE(h.lines("Information|Source Select Statement").isEmpty());
    EXPECT_TRUE(h.lines("Information|Data Source has").isEmpty());
    EXPECT_EQ(h.reader.StatusInfo().Total, 0);
}

TEST(DataReaderDb, ColumnNamesGetOneBracketEachSide)
{
    TSqliteDb db;
    Harness h;
    h.odbc(db.ConnectionString(), R"(select 1 as id, 2 as "[id]", 3 as "[a", 4 as "b]", 5 as "Mixed Case")");
    h.reader.CountFirst = false;
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(h.names, (QStringList{"[ID]", "[ID]", "[A]", "[B]", "[MIXED CASE]"}));
}

TEST(DataReaderDb, ErrorsAreLoggedAndFailTheRun)
{
    TSqliteDb db;
    const QString cs = db.ConnectionString();
    Exec(cs, {"create table t(x integer)", "insert into t values(1),(2),(3),(4),(5)"});
    // Step by step, so the third row's overflow comes at its fetch, not at the start.
    const QString stepping = cs + QStringLiteral("StepAPI=1;");
    const QByteArray failsAtThree = "select x, case when x = 3 then abs(-9223372036854775808) else x end as y from t";
    struct Case {
        const char *what;
        QString server;
        QByteArray select;
        bool disableBulk;
        int records;
        const char *error; // in the "E" line
    };
    const Case cases[] = {
        {"fetch error, row by row", stepping, failsAtThree, true, 2, "integer overflow"},
        // rows one at a time on SQLite also when blocks are allowed
        {"fetch error, blocks allowed", stepping, failsAtThree, false, 2, "stopped at record 3: HY000"},
        {"statement cannot be opened", cs, "select * from missing", true, 0, "no such table"},
        {"no data source", QString(), "select 1", true, 0, "No data source name is given for the source"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.odbc(c.server, c.select);
        h.conn.DisableBulkFetch = c.disableBulk;
        h.reader.CountFirst = false;
        EXPECT_FALSE(h.run());
        const QStringList errors = h.lines("Error|");
        ASSERT_EQ(errors.size(), 1) << h.dump();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.error))) << errors[0].toStdString();
        EXPECT_EQ(h.records.size(), c.records);
        EXPECT_TRUE(h.log.contains("Information|Processed : " + QString::number(h.records.size()) + " Record(s)"));
    }
}

TEST(DataReaderDb, ValuesLongerThanTheirDeclaredSizeArriveWhole)
{
    TSqliteDb db;
    // Longer than the declared size: the driver cuts the bound value and
    // warns; the value is read again whole, and the warning is not logged.
    Exec(db.ConnectionString(), {"create table w(s varchar(2))",
                                 "insert into w values('abcdefghijklmnopqrstuvwxyz'), ('ok'), "
                                 "('abcdefghijklmnopqrstuvwxyz')"});
    for (bool disableBulk : {true, false}) {
        SCOPED_TRACE(disableBulk);
        Harness h;
        h.odbc(db.ConnectionString(), "select s from w");
        h.conn.DisableBulkFetch = disableBulk;
        EXPECT_TRUE(h.run()) << h.dump();
        EXPECT_EQ(h.records, (QList<Record>{{"abcdefghijklmnopqrstuvwxyz"}, {"ok"}, {"abcdefghijklmnopqrstuvwxyz"}}));
        EXPECT_TRUE(h.lines("Warning|").isEmpty()) << h.dump();
        EXPECT_TRUE(h.lines("Error|").isEmpty());
    }
}

TEST(DataReaderDb, UncountableSourceWarnsAndReads)
{
    TSqliteDb db;
    FillSample(db.ConnectionString());
    Harness h;
    // The count statement wraps the select; a trailing comment breaks only the wrap.
    h.odbc(db.ConnectionString(), "select id from t --");
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(h.records.size(), 3);
    const QStringList warnings = h.lines("Warning|Unable to determine number of records in the Data Source: ");
    EXPECT_EQ(warnings.size(), 1) << h.dump();
    EXPECT_EQ(h.reader.StatusInfo().Total, 0);
}

TEST(DataReaderDb, TablesMatchingAMask)
{
    TSqliteDb db;
    const QString cs = db.ConnectionString();
    FillSample(cs, "alpha");
    FillSample(cs, "ant");
    FillSample(cs, "Beta");
    Harness h;
    h.odbc(cs, {}, "(all)");
    h.conn.OdbcUseMask = true;
    h.conn.OdbcMask = "a*";
    QStringList tables;
    h.reader.onSourceChanged = [&] { tables << QString::fromUtf8(h.reader.Connection().SourceTable); };
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(tables, (QStringList{"alpha", "ant"}));
    EXPECT_EQ(h.records.size(), 6);
    EXPECT_TRUE(h.log.contains("Information|Found: 2 Tables(s) to read"));

    // An empty mask is refused with a text that says so.
    h.conn.OdbcMask = "";
    try {
        h.run();
        FAIL() << "no error";
    } catch (const EQelError &e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("table mask is empty"))) << e.Message.toStdString();
    }

    // A data source that cannot be listed: one error line, nothing read.
    h.conn.OdbcMask = "*";
    h.conn.ServerName = "NoSuchDataSource";
    EXPECT_FALSE(h.run());
    EXPECT_EQ(h.lines("Error|").size(), 1) << h.dump();
    EXPECT_TRUE(h.records.isEmpty());
}

TEST(DataReaderDb, FileDriversAndSqlServerThroughTheirDriverNames)
{
    QTemporaryDir dir;
    // SQLite files under the names the file drivers expect.
    auto make = [&](const QString &Name) {
        const QString path = dir.filePath(Name);
        FillSample(QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(path));
        return path;
    };
    const QString xls = make("book.xls");
    make("one.mdb");
    make("two.mdb");
    const QString dbf = make("folder.dbf");
    struct Case {
        TDataSourceType type;
        uint8_t version;
        QString file, folder;
        bool fileMask;
        int records;
        const char *sourceLine;
    };
    const Case cases[] = {
        {dsExcel, 0, xls, {}, false, 3, "Information|Source File: "},
        {dsExcel, 1, xls, {}, false, 3, "Information|Source File: "},
        {dsAccess, 0, dir.filePath("x.mdb"), {}, true, 6, "Information|Source File: "},
        {dsAccess, 1, dir.filePath("one.mdb"), {}, false, 3, "Information|Source File: "},
        {dsDbf, 0, {}, dbf, false, 3, "Information|Source Directory: "},
        {dsSqlServer, 0, {}, {}, false, 3, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type) * 10 + c.version);
        Harness h;
        h.conn.SourceType = c.type;
        h.conn.ExcelVersion = h.conn.AccessVersion = c.version;
        h.conn.SourceFile = c.file.toUtf8();
        h.conn.SourceDirectory = c.folder.toUtf8();
        h.conn.FileUseMask = c.fileMask;
        h.conn.FileMask = "*.mdb";
        // The SQL Server driver's name stands for SQLite too: the database is the file.
        h.conn.ServerName = "srv";
        h.conn.Database = xls.toUtf8();
        h.conn.SourceIsTable = true;
        h.conn.OdbcUseMask = true;
        h.conn.OdbcMask = "t";
        EXPECT_TRUE(h.run()) << h.dump();
        EXPECT_EQ(h.records.size(), c.records) << h.dump();
        EXPECT_EQ(h.records.mid(0, 3), kSample);
        if (c.sourceLine) {
            EXPECT_EQ(h.lines(QString::fromUtf8(c.sourceLine)).size(), c.records / 3) << h.dump();
        }
    }
}

TEST(DataReaderDb, RejectedRowsFile)
{
    TSqliteDb db;
    FillSample(db.ConnectionString());
    QTemporaryDir dir;
    const QString rejected = dir.filePath("rejected.txt");
    Harness h;
    h.odbc(db.ConnectionString(), "select name, id, note from t");
    h.conn.RejectedQuote = "'";
    h.conn.RejectedDelimiter = "TAB";
    h.reader.WriteRejected = true;
    h.reader.SetRejectedFile(rejected);
    h.onRecord = [&](const TTrValues &v) {
        if (v[1].Value != QLatin1String("1"))
            h.reader.MarkRejected();
    };
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.reader.RejectedCount(), 2);
    const QByteArray rows = "''\t'2'\t''\r\n'thr\xC3\xA9\x65'\t'3'\t'z'\r\n";
    EXPECT_EQ(ReadFile(rejected), "\xEF\xBB\xBF" + rows);
    // The next run appends, with no second mark.
    h.conn.RejectedDelimiter = "|";
    h.conn.RejectedQuote = "";
    EXPECT_TRUE(h.run());
    EXPECT_EQ(ReadFile(rejected), "\xEF\xBB\xBF" + rows + "|2|\r\nthr\xC3\xA9\x65|3|z\r\n");
}

TEST(DataReaderDb, PostgresTableMaskSelectAndFetchError)
{
    VX_REQUIRE_POSTGRES(cs);
    const QString schema = UniqueName("vx_reader");
    Exec(cs, {"create schema " + schema,
              "create table " + schema + ".pa(id int, name varchar(10), amount numeric(8,2))",
              "insert into " + schema + ".pa values (1, 'a', 1.5), (2, '', null)",
              "create table " + schema + ".pb(id int, memo text)",
              "insert into " + schema + ".pb values (3, 'long text')"});
    struct Drop {
        QString cs, schema;
        ~Drop()
        {
            QString msg;
            ExecSql(cs, {"drop schema " + schema + " cascade"}, msg);
        }
    } drop{cs, schema};

    Harness h;
    h.odbc(cs, {}, (schema + ".pa;" + schema + ".pb").toUtf8());
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(h.records, (QList<Record>{{"1", "a", "1.50"}, {"2", kNull, kNull}, {"3", "long text"}}));
    EXPECT_EQ(h.lines("Information|Data Source has: ").size(), 2);
    EXPECT_EQ(h.lines("Information|Using Bulk Fetch").size(), 1); // the text column is read piecewise

    h.conn.SourceIsTable = false;
    h.conn.SelectStatement = ("select id * 10 as tens from " + schema + ".pa order by id").toUtf8();
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(h.records, (QList<Record>{{"10"}, {"20"}}));
    EXPECT_EQ(h.names, QStringList{"[TENS]"});

    // Rows in portions of two through a cursor: the division by zero of the
    // third row comes at a later fetch.
    for (bool disableBulk : {true, false}) {
        h.conn.ServerName = (cs + ";UseDeclareFetch=1;Fetch=2").toUtf8();
        h.conn.SelectStatement = "select x, 10 / (3 - x) as y from generate_series(1, 5) x";
        h.conn.DisableBulkFetch = disableBulk;
        h.reader.CountFirst = false;
        EXPECT_FALSE(h.run());
        const QStringList errors = h.lines("Error|");
        ASSERT_EQ(errors.size(), 1) << h.dump();
        EXPECT_TRUE(errors[0].contains("division by zero")) << errors[0].toStdString();
        EXPECT_EQ(h.records.size(), disableBulk ? 2 : 0);
    }
}

// ---------------------------------------------------------------- Oracle

namespace {
// Installs a fake Oracle as the client's driver while it lives.
struct FakeOracle {
    std::shared_ptr<TFakeOracleDriver> driver = std::make_shared<TFakeOracleDriver>();
    FakeOracle() { SetDefaultOracleDriver(driver); }
    ~FakeOracle() { SetDefaultOracleDriver(nullptr); }
};

TOracleFieldInfo field(const char *Name, int Type, int Size, int Precision, int Scale, bool Optional)
{
    return {QString::fromUtf8(Name), Type, Size, Precision, Scale, Optional};
}
} // namespace

TEST(DataReaderDb, OracleTablesByMask)
{
    FakeOracle ora;
    ora.driver->AddAnswer("all_tables", {field("X", 1, 60, 0, 0, true)},
                          {{QString("SCOTT.EMP")}, {QString("SCOTT.\"MY DEPT\"")}, {QString("SCOTT.BONUS")}});
    ora.driver->AddAnswer("count\\(\\*\\) from \"SCOTT\".\"EMP\"", {field("COUNT(*)", 2, 22, 0, 0, true)},
                          {{qint64(2)}});
    ora.driver->AddAnswer("count\\(\\*\\) from \"SCOTT\".\"MY DEPT\"", {field("COUNT(*)", 2, 22, 0, 0, true)},
                          {{QString("many")}});
    ora.driver->AddAnswer("from \"SCOTT\".\"EMP\"",
                          {field("empno", 2, 22, 4, 0, false), field("ENAME", 1, 10, 0, 0, true),
                           field("HIRED", 12, 7, 0, -127, true)},
                          {{qint64(7369), QString("SMITH"), QDateTime(QDate(1980, 12, 17), QTime(0, 0))},
                           {qint64(7499), QVariant(), QVariant()}});
    ora.driver->AddAnswer("from \"SCOTT\".\"MY DEPT\"", {field("[DNAME]", 96, 14, 0, 0, true)}, {{QString("SALES")}});

    Harness h;
    h.oracle("scott", "tiger", "ORCL");
    h.conn.SourceIsTable = true;
    h.conn.OdbcUseMask = true;
    h.conn.OdbcMask = "SCOTT.E*";
    EXPECT_TRUE(h.run()) << h.dump();
    // User and password go to the table list in their own roles.
    EXPECT_EQ(ora.driver->LastUser, "scott");
    EXPECT_EQ(ora.driver->LastPassword, "tiger");
    EXPECT_EQ(ora.driver->LastDatabase, "ORCL");
    EXPECT_TRUE(h.log.contains("Information|Found: 1 Tables(s) to read")) << h.dump();
    // A date arrives as ISO 8601, which the engine reads whatever the locale.
    EXPECT_EQ(h.records, (QList<Record>{{"7369", "SMITH", "1980-12-17"}, {"7499", kNull, kNull}}));
    EXPECT_EQ(h.names, (QStringList{"[EMPNO]", "[ENAME]", "[HIRED]"}));
    EXPECT_TRUE(h.log.contains("Information|Data Source has: 2 Records")) << h.dump();
    EXPECT_EQ(h.reader.StatusInfo().Source, "ORCL:SCOTT.EMP");
    const TODBCFieldDescs &d = h.reader.ColumnDescs;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].ColumnNo, 1);
    EXPECT_EQ(d[0].Name, "[EMPNO]");
    EXPECT_EQ(d[0].TypeName, "NUMBER");
    EXPECT_EQ(d[0].Precision, 4);
    EXPECT_TRUE(d[0].Mandatory);
    EXPECT_EQ(d[1].TypeName, "VARCHAR2");
    EXPECT_EQ(d[1].ColumnSize, 10);
    EXPECT_FALSE(d[1].Mandatory);
    EXPECT_EQ(d[2].TypeName, "DATE");
    EXPECT_EQ(d[2].Scale, 0);

    // A count that is no number: a warning, and the table is still read.
    h.conn.OdbcUseMask = false;
    h.conn.SourceTables = R"("SCOTT.""MY DEPT""")"; // a name with a blank is given in quotes
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(h.records, QList<Record>{{"SALES"}});
    EXPECT_EQ(h.names, QStringList{"[DNAME]"});
    EXPECT_EQ(h.reader.ColumnDescs[0].TypeName, "CHAR");
    EXPECT_EQ(h.lines("Warning|Unable to determine number of records in the Data Source: ").size(), 1);
    EXPECT_EQ(h.reader.StatusInfo().Total, 0);
}

TEST(DataReaderDb, OracleCountErrorLogonFailureAndReadError)
{
    FakeOracle ora;
    ora.driver->AddAnswer("from T", {field("A", 1, 5, 0, 0, true)}, {{QString("a1")}, {QString("a2")}});
    ora.driver->InjectError("count", -1, 942, "ORA-00942: table or view does not exist");
    Harness h;
    h.oracle("u", "secret", "XE");
    h.conn.SelectStatement = "select a from T";
    // The count fails: its statement as a warning, the error, and the rows still come.
    EXPECT_TRUE(h.run()) << h.dump();
    EXPECT_EQ(h.records, (QList<Record>{{"a1"}, {"a2"}}));
    EXPECT_TRUE(h.log.contains("Warning|Unable to determine number of records in the Data Source: "
                               "select count(*) rec_count from (select a from T) a"))
        << h.dump();
    EXPECT_TRUE(h.log.contains("Error|ORA-00942: table or view does not exist"));

    // A failed logon ends the run at once: no summary.
    ora.driver->LogOnError = EOracleError(1017, "ORA-01017: invalid username/password; logon denied");
    EXPECT_FALSE(h.run());
    EXPECT_EQ(h.log, QStringList{"Error|Could not connect to oracle database: ORA-01017: invalid "
                                 "username/password; logon denied"});
    ora.driver->LogOnError.reset();

    // An error while the rows are read reaches the caller of Run.
    ora.driver->InjectError("^select a from T$", 0, 3113, "ORA-03113: end-of-file on communication channel");
    h.reader.CountFirst = false;
    EXPECT_THROW(h.run(), EOracleError);
    EXPECT_TRUE(h.records.isEmpty());
}

TEST(DataReaderDb, OracleThroughTheOdbcClient)
{
    SetDefaultOracleDriver(nullptr); // the client over ODBC
    TSqliteDb db;
    FillSample(db.ConnectionString());
    Exec(db.ConnectionString(), {"create table n(x integer)", "insert into n values(1),(2),(3),(4),(5)"});
    Harness h;
    h.oracle("scott", "tiger", db.ConnectionString().toUtf8());
    h.conn.SourceIsTable = true;
    h.conn.SourceTables = "t";
    EXPECT_TRUE(h.run()) << h.dump();
    // Only a database null is null here (Oracle itself keeps no empty texts).
    QList<Record> expected = kSample;
    expected[1][1] = "";
    EXPECT_EQ(h.records, expected);
    EXPECT_EQ(h.names, (QStringList{"[ID]", "[NAME]", "[NOTE]"}));
    EXPECT_TRUE(h.log.contains("Information|Data Source has: 3 Records")) << h.dump();
    EXPECT_EQ(h.reader.ColumnDescs.at(1).TypeName, "VARCHAR2");

    // Step by step, the third row's overflow comes at its fetch: the error reaches the caller.
    h.oracle("scott", "tiger", (db.ConnectionString() + "StepAPI=1;").toUtf8());
    h.conn.SourceIsTable = false;
    h.conn.SelectStatement = "select x, case when x = 3 then abs(-9223372036854775808) else x end as y from n";
    h.reader.CountFirst = false;
    EXPECT_THROW(h.run(), EQelError);
    EXPECT_LE(h.records.size(), 2);
}
