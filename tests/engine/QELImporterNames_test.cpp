// Table and column names on their way into statements, on SQLite and
// PostgreSQL: names no statement can be made to leave, names looked up as
// the database keeps them, and what a run says of names it cannot use.

#include "EngineTestSupport.h"
#include "ODBCHUn.h"
#include "qelDataReaderUn.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>


#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QString Q(const char *S) { return QString::fromUtf8(S); }

// A name in a statement of the test's own.
QString quoted(const QString &Name)
{
    return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Names a table or column may have, as a user writes them into a
// configuration: each also names the value column of its table.
const char *const kHostileNames[] = {
    "a b", "select", "o'q", "grp\"", "semi;colon", "dot.ted", "[br]", "paren(1)", "com,ma", "Größe",
    "x\"; DROP TABLE t; --",
};

const char *const kTransformations[] = {"ADD", "ADDONLY", "ADDUPDATE", "UPDATE", "DELETE"};

class Names : public TDbTest {
protected:
    TInvariantSettings Fixed{FixedEngineClock};
    QTemporaryDir Dir;

    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // What an injected statement would drop.
        exec({Q("create table victim (v integer)"), Q("create table t (v integer)"),
              Q("insert into victim values (1)"), Q("insert into t values (1)")});
    }

    void expectNothingInjected()
    {
        EXPECT_EQ(rows(Q("select count(*) from victim")), QList<QStringList>{{Q("1")}});
        EXPECT_EQ(rows(Q("select count(*) from t")), QList<QStringList>{{Q("1")}});
    }

    // Table Name (id integer key, a text column of the same name) holding Rows.
    void makeTable(const QString &Name, const QStringList &Rows = {})
    {
        QStringList sql{Q("create table ") + quoted(Name) + Q(" (id integer primary key, ") + quoted(Name) +
                        Q(" varchar(20))")};
        for (const QString &r : Rows)
            sql << Q("insert into ") + quoted(Name) + Q(" values (") + r + Q(")");
        exec(sql);
    }
    QStringList tableRows(const QString &Name)
    {
        QStringList out;
        for (const QStringList &r : rows(Q("select * from ") + quoted(Name) + Q(" order by id")))
            out << r.join(QLatin1Char('|'));
        return out;
    }

    // An import of the two records "1,a" and "2,b" into Table's columns id
    // (the key) and Column, configured as TargetTable=Table.
    std::unique_ptr<tQELImporter> engine(const QString &Table, const QString &Column,
                                         const QString &Transformation = Q("ADD"), const QString &Cs = {})
    {
        ScriptSpec script;
        script.SourceFile = Dir.filePath(Q("in.csv"));
        WriteFile(script.SourceFile, "1,a\n2,b\n");
        script.SourceFields = {Q("[F1]"), Q("[F2]")};
        script.Table = Table;
        script.Transformation = Transformation;
        script.Blocks = {{Q("id"), Q("Mapped To"), Q("[F1]")}, {Column, Q("Mapped To"), Q("[F2]")}};
        script.Blocks[0].Key = true;
        auto e = OdbcTextEngine(Dir, Cs.isEmpty() ? cs : Cs);
        QFile::remove(e->LogFileName);
        e->Script = BuildScript(script);
        e->LoadScript(e->Script);
        return e;
    }
    QStringList log() { return ReadLog(Dir.filePath(Q("run.log"))); }
    // The engine reads the table Name of this test's database.
    void readFrom(tQELImporter &E, const QString &Name, const QString &Cs = {})
    {
        E.ReaderConnection.SourceType = dsODBC;
        E.ReaderConnection.ServerName = WideToAnsi(Cs.isEmpty() ? cs : Cs);
        E.ReaderConnection.SourceIsTable = true;
        E.ReaderConnection.SourceTables = WideToAnsi(JoinTableList({Name}));
    }
    // A name in a statement the engine's own connection runs (MariaDB's
    // without ANSI quotes).
    QString engineQuoted(const QString &Name) const
    {
        return isMariaDb() ? QLatin1Char('`') + QString(Name).replace(Q("`"), Q("``")) + QLatin1Char('`')
                           : quoted(Name);
    }
};

// A connection of the test's own that holds what Statements took (a lock)
// until it goes.
class THeld {
public:
    bool Take(const QString &Cs, const QStringList &Statements, bool Transaction, QString &Msg)
    {
        if (!OdbcConnect(FEnv, FDbc, Cs, {}, {}, Msg) || (Transaction && !OdbcBeginTransaction(FDbc, Msg)))
            return false;
        FTransaction = Transaction;
        for (const QString &sql : Statements)
            if (!ExecOdbcDirect(FDbc, sql, Msg))
                return false;
        return true;
    }
    ~THeld()
    {
        QString ignored;
        if (FTransaction)
            OdbcRollback(FDbc, ignored);
        OdbcDisconnect(FEnv, FDbc);
    }

private:
    TOdbcEnv FEnv;
    TOdbcDbc FDbc;
    bool FTransaction = false;
};

} // namespace

// Every name loads its records under every transformation type, written in
// the configuration as it is; no text of a name runs as a statement.
TEST_P(Names, HostileTargetTablesAndColumnsLoadUnderEveryTransformation)
{
    struct Case {
        const char *Transformation;
        QStringList Before, After;
    } cases[] = {
        {"ADD", {}, {Q("1|a"), Q("2|b")}},
        {"ADDONLY", {Q("1, 'old'")}, {Q("1|old"), Q("2|b")}},
        {"ADDUPDATE", {Q("1, 'old'")}, {Q("1|a"), Q("2|b")}},
        {"UPDATE", {Q("1, 'old'"), Q("2, 'old'")}, {Q("1|a"), Q("2|b")}},
        {"DELETE", {Q("1, 'x'"), Q("2, 'x'"), Q("3, 'keep'")}, {Q("3|keep")}},
    };
    static_assert(std::size(cases) == std::size(kTransformations));
    for (const char *n : kHostileNames) {
        const QString name = Q(n);
        makeTable(name);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(n) + " " + c.Transformation);
            QStringList before{Q("delete from ") + quoted(name)};
            for (const QString &r : c.Before)
                before << Q("insert into ") + quoted(name) + Q(" values (") + r + Q(")");
            exec(before);
            auto e = engine(name, name, Q(c.Transformation));
            QString msg;
            EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
            EXPECT_EQ(e->Rejected, 0);
            EXPECT_EQ(tableRows(name), c.After);
        }
    }
    expectNothingInjected();
}

// A database table of any of these names is read as a source, and exported
// into a file of its own.
TEST_P(Names, HostileSourceAndExportTables)
{
    const QString target = Q("loaded");
    makeTable(target);
    for (const char *n : kHostileNames) {
        const QString name = Q(n);
        SCOPED_TRACE(n);
        makeTable(name, {Q("1, 'a'"), Q("2, 'b'")});

        exec({Q("delete from loaded")});
        auto e = engine(target, target);
        e->ReaderConnection.SourceType = dsODBC;
        e->ReaderConnection.ServerName = WideToAnsi(cs);
        e->ReaderConnection.SourceIsTable = true;
        e->ReaderConnection.SourceTables = WideToAnsi(JoinTableList({name}));
        QString msg;
        EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(tableRows(target), QStringList({Q("1|a"), Q("2|b")}));

        QString sql;
        msg.clear();
        const QString file = Dir.filePath(Q("export.txt"));
        ASSERT_TRUE(e->TableExportSql(name, sql, msg)) << msg.toStdString();
        ASSERT_TRUE(e->RunExport(sql, file, Q(";"), Q("\""), true, msg)) << msg.toStdString();
        // The SQLite driver describes a column named "dot.ted" as ted.
        const QString header = isSqlite() && name == Q("dot.ted") ? Q("ted") : name;
        EXPECT_EQ(QString::fromUtf8(ReadFile(file)),
                  Q("\"id\";\"") + header + Q("\"\r\n\"1\";\"a\"\r\n\"2\";\"b\"\r\n"));
    }
    expectNothingInjected();
}

// A configured name stands for the table the database would take it for:
// written without quotes as the database folds names (PostgreSQL: lower
// case; SQLite: without regard to case), also for a table created in
// quotes; in quotes or brackets as written.
TEST_P(Names, ConfiguredNamesAreLookedUpAsTheDatabaseKeepsThem)
{
    struct Case {
        QStringList Tables;
        const char *Configured;
        const char *Loaded; // the table the records reach; empty: none
    } cases[] = {
        {{Q("orders")}, "Orders", "orders"},
        {{Q("Orders")}, "Orders", "Orders"},
        {{Q("Orders")}, "ORDERS", "Orders"},
        {{Q("Order Lines")}, "\"Order Lines\"", "Order Lines"},
        {{Q("Order Lines")}, "[Order Lines]", "Order Lines"},
        {{Q("Order Lines")}, "Order Lines", "Order Lines"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Configured);
        for (const QString &t : c.Tables)
            makeTable(t);
        auto e = engine(Q(c.Configured), Q(c.Loaded));
        QString msg;
        EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(tableRows(Q(c.Loaded)), QStringList({Q("1|a"), Q("2|b")}));
        for (const QString &t : c.Tables)
            exec({Q("drop table ") + quoted(t)});
    }
    if (!isPostgres())
        return;
    // Of "orders" and "Orders", Orders without quotes is orders; in quotes Orders.
    makeTable(Q("orders"));
    makeTable(Q("Orders"));
    for (const char *configured : {"Orders", "\"Orders\""}) {
        auto e = engine(Q(configured), Q("orders"));
        QString msg;
        EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
    }
    EXPECT_EQ(tableRows(Q("orders")).size(), 2);
    EXPECT_EQ(tableRows(Q("Orders")).size(), 2);
    // The table list names each as configurations take it up.
    exec({Q("delete from orders"), Q("delete from \"Orders\"")});
    QStringList listed;
    QString msg;
    ASSERT_TRUE(ListOdbcTables(cs, {}, {}, listed, msg, false)) << msg.toStdString();
    for (const char *name : {".\"Orders\"", ".orders"}) {
        const QStringList found = listed.filter(QRegularExpression(QRegularExpression::escape(schema + Q(name)) + Q("$")));
        ASSERT_EQ(found.size(), 1) << name;
        auto e = engine(found.first(), Q("orders"));
        EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
    }
    EXPECT_EQ(tableRows(Q("orders")).size(), 2);
    EXPECT_EQ(tableRows(Q("Orders")).size(), 2);
    // A schema's table part by part.
    exec({Q("create schema \"Sales Dept\""), Q("create table \"Sales Dept\".q1 (id integer, v varchar(5))")});
    auto e = engine(Q("\"Sales Dept\".Q1"), Q("v"));
    EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(rows(Q("select count(*) from \"Sales Dept\".q1")), QList<QStringList>{{Q("2")}});
    exec({Q("drop schema \"Sales Dept\" cascade")});
}

// A name that is no table ends the run before a record is read, in words
// that name it; an injected statement is one such name.
TEST_P(Names, ATableThatDoesNotExistEndsTheRunBeforeReading)
{
    struct Case {
        const char *Table;
        const char *Message;
    } cases[] = {
        {"orders; DROP TABLE victim; --", "The target table orders; DROP TABLE victim; -- does not exist"},
        {"nope", "The target table nope does not exist"},
        {"\"T\"", isPostgres() ? "The target table \"T\" does not exist" : nullptr},
    };
    for (const Case &c : cases) {
        if (!c.Message)
            continue;
        SCOPED_TRACE(c.Table);
        auto e = engine(Q(c.Table), Q("v"));
        QString msg;
        EXPECT_FALSE(e->RunImport(msg));
        EXPECT_EQ(msg, Q(c.Message));
        EXPECT_EQ(e->Processed, 0);
        EXPECT_TRUE(log().contains(Q("Error|") + Q(c.Message))) << log().join(QLatin1Char('\n')).toStdString();
    }
    auto e = engine(Q("loaded"), Q("loaded"));
    e->ReaderConnection.SourceType = dsODBC;
    e->ReaderConnection.ServerName = WideToAnsi(cs);
    e->ReaderConnection.SourceIsTable = true;
    e->ReaderConnection.SourceTables = "nope";
    makeTable(Q("loaded"));
    QString msg;
    EXPECT_FALSE(e->RunImport(msg));
    EXPECT_EQ(msg, Q("The table nope does not exist")) << msg.toStdString();
    QString sql;
    EXPECT_FALSE(e->TableExportSql(Q("orders; DROP TABLE victim; --"), sql, msg));
    EXPECT_EQ(msg, Q("The table orders; DROP TABLE victim; -- does not exist"));
    expectNothingInjected();
}

// A configuration the run cannot use says why before anything is read.
TEST_P(Names, AConfigurationWithoutTargetOrColumnsSaysWhy)
{
    makeTable(Q("loaded"));
    struct Case {
        const char *What;
        std::function<void(tQELImporter &)> Change;
        const char *Message;
        QStringList Warnings;
    } cases[] = {
        {"no target table", [](tQELImporter &E) { E.DataTarget.TargetTable.clear(); },
         "The configuration names no target table", {}},
        {"no configuration at all",
         [](tQELImporter &E) {
             E.Script = QStringList{Q("this is"), Q("no configuration")};
             E.LoadScript(E.Script);
         },
         "The configuration names no target table: nothing of its text was recognised as a configuration (no "
         "Datasource, DataTarget or SourceFields section, no field block)",
         {}},
        {"a block for a column the table lacks",
         [](tQELImporter &E) {
             E.Script.replace(E.Script.indexOf(Q("Field=loaded")), Q("Field=NOPE"));
             E.Script.replace(E.Script.indexOf(Q("Field=id")), Q("Field=\"ID\""));
         },
         nullptr, {Q("Field block NOPE names no column of table loaded; it is ignored")}},
        {"no block for any column",
         [](tQELImporter &E) {
             E.Script.replace(E.Script.indexOf(Q("Field=loaded")), Q("Field=NOPE"));
             E.Script.replace(E.Script.indexOf(Q("Field=id")), Q("Field=gone"));
         },
         "No field block maps a column of table loaded: there is no column to write",
         {Q("Field block gone names no column of table loaded; it is ignored"),
          Q("Field block NOPE names no column of table loaded; it is ignored")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        exec({Q("delete from loaded")});
        auto e = engine(Q("loaded"), Q("loaded"));
        c.Change(*e);
        QString msg;
        const bool ok = e->RunImport(msg);
        QStringList expected;
        if (c.Message)
            expected << Q(c.Message);
        expected << c.Warnings;
        EXPECT_EQ(ok, c.Message == nullptr);
        EXPECT_EQ(msg, expected.join(Q("\r\n")));
        EXPECT_EQ(e->Processed, c.Message ? 0 : 2);
        for (const QString &w : c.Warnings)
            EXPECT_TRUE(log().contains(Q("Warning|") + w)) << log().join(QLatin1Char('\n')).toStdString();
    }
}

// A failed statement is named with the statement itself, and a SQL section
// with its section.
TEST_P(Names, FailedStatementsAreNamed)
{
    makeTable(Q("loaded"));
    const auto run = [&](const std::function<void(ScriptSpec &)> &Change, QString &Msg) {
        ScriptSpec script;
        script.SourceFile = Dir.filePath(Q("in.csv"));
        WriteFile(script.SourceFile, "1,a\n");
        script.SourceFields = {Q("[F1]"), Q("[F2]")};
        script.Table = Q("loaded");
        script.Blocks = {{Q("id"), Q("Mapped To"), Q("[F1]")}, {Q("loaded"), Q("Mapped To"), Q("[F2]")}};
        Change(script);
        auto e = OdbcTextEngine(Dir, cs);
        e->Script = BuildScript(script);
        e->LoadScript(e->Script);
        return e->RunImport(Msg);
    };
    QString msg;
    EXPECT_FALSE(run([](ScriptSpec &S) { S.SqlBefore = {Q("bogus before")}; }, msg));
    EXPECT_TRUE(msg.startsWith(Q("SqlBefore statement failed: bogus before Error: "))) << msg.toStdString();
    msg.clear();
    EXPECT_FALSE(run([](ScriptSpec &S) { S.SqlAfter = {Q("bogus after")}; }, msg));
    EXPECT_TRUE(msg.startsWith(Q("SqlAfter statement failed: bogus after Error: "))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(Q("\r\nTransformation rolled back"))) << msg.toStdString();
    EXPECT_TRUE(rows(Q("select * from loaded")).isEmpty());

    // An export's statement, empty or failing.
    tQELImporter e;
    e.SetTargetType(dtODBC);
    TDataTargetRec target;
    target.Server = WideToAnsi(cs);
    e.SetDataTarget(target);
    const QString file = Dir.filePath(Q("out.txt"));
    msg.clear();
    EXPECT_FALSE(e.RunExport(Q("  "), file, Q(","), Q(""), true, msg));
    EXPECT_EQ(msg, Q("The export has no SQL statement"));
    msg.clear();
    EXPECT_FALSE(e.RunExport(Q("select nothing from nowhere"), file, Q(","), Q(""), true, msg));
    EXPECT_TRUE(msg.startsWith(Q("SQLExecDirect(FHSMT,PChar ('select nothing from nowhere'), SQL_NTS) Failed:")))
        << msg.toStdString();
}

// A source's tables are each looked up before any is read: SourceTable
// alone names the one table, a quoted name keeps its quotes' meaning, a mask
// matches a table's own name, and one table that is not there fails the run
// before a record is read.
TEST_P(Names, SourceTablesAreLookedUpBeforeAnyIsRead)
{
    makeTable(Q("loaded"));
    makeTable(Q("src"), {Q("1, 'a'"), Q("2, 'b'")});
    // Names no other test's tables have: a mask of one part matches the
    // tables of every schema the list shows.
    const QString mx = UniqueName(Q("mx"));
    makeTable(mx + Q("1"), {Q("1, 'm'")});
    makeTable(mx + Q(" Two"), {Q("2, 'n'")}); // listed in quotes
    const QByteArray mask = WideToAnsi(Q("?") + mx.mid(1) + Q("*"));
    // MariaDB lists every database's tables: only this one's are its source's.
    const QString other = UniqueName(Q("other"));
    if (isMariaDb())
        exec({Q("create database ") + other,
              Q("create table ") + other + Q(".") + quoted(mx + Q("3")) + Q(" (id integer, v varchar(20))"),
              Q("insert into ") + other + Q(".") + quoted(mx + Q("3")) + Q(" values (3, 'x')")});
    if (isPostgres())
        makeTable(Q("Src"), {Q("7, 'S'")});
    struct Case {
        const char *What;
        std::function<void(TReaderConnection &)> Set;
        QStringList Loaded; // empty: the run fails
        const char *Message;
    } cases[] = {
        {"SourceTable alone", [](TReaderConnection &C) { C.SourceTable = "src"; },
         {Q("1|a"), Q("2|b")}, nullptr},
        {"SourceTables before SourceTable",
         [&](TReaderConnection &C) {
             C.SourceTables = WideToAnsi(mx + Q("1"));
             C.SourceTable = "src";
         },
         {Q("1|m")}, nullptr},
        {"one of two is missing", [](TReaderConnection &C) { C.SourceTables = "src;Nope"; }, {},
         "The table Nope does not exist"},
        {"none named", [](TReaderConnection &) {}, {}, "The configuration names no source table"},
        {"a mask of the tables' own names",
         [&](TReaderConnection &C) {
             C.OdbcUseMask = true;
             C.OdbcMask = mask;
         },
         {Q("1|m"), Q("2|n")}, nullptr},
        {"a mask matching no table",
         [](TReaderConnection &C) {
             C.OdbcUseMask = true;
             C.OdbcMask = "Nope*";
         },
         {}, "Could not find any tables to read"},
    };
    const auto run = [&](const char *What, const std::function<void(TReaderConnection &)> &Set,
                         const QStringList &Loaded, const char *Message) {
        SCOPED_TRACE(What);
        exec({Q("delete from loaded")});
        auto e = engine(Q("loaded"), Q("loaded"));
        readFrom(*e, Q("unset"));
        e->ReaderConnection.SourceTables.clear();
        Set(e->ReaderConnection);
        QString msg;
        EXPECT_EQ(e->RunImport(msg), Message == nullptr) << msg.toStdString();
        if (Message)
            EXPECT_EQ(msg, Q(Message));
        EXPECT_EQ(tableRows(Q("loaded")), Loaded);
        if (!Message)
            return;
        EXPECT_EQ(e->Processed, 0);
        EXPECT_TRUE(log().contains(Q("Error|") + Q(Message))) << log().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(log().contains(Q("Information|Source Table: src"))) << "a table was read";
    };
    for (const Case &c : cases)
        run(c.What, c.Set, c.Loaded, c.Message);
    if (isMariaDb())
        exec({Q("drop database ") + other});
    if (isPostgres()) {
        // "Src" in quotes is Src, not src; written without quotes src.
        run("in quotes", [](TReaderConnection &C) { C.SourceTables = "\"Src\""; }, {Q("7|S")}, nullptr);
        run("without quotes", [](TReaderConnection &C) { C.SourceTables = "Src"; }, {Q("1|a"), Q("2|b")}, nullptr);
        run("in quotes alone", [](TReaderConnection &C) { C.SourceTable = "\"Src\""; }, {Q("7|S")}, nullptr);
    }
}

// A Sql Function reads a table of any name on every database, the name the
// SQLite insert's WITH clause uses included.
TEST_P(Names, ASqlFunctionReadsATableOfAnyName)
{
    makeTable(Q("loaded"));
    for (const char *name : {"vx prepared once", "VX Prepared Once", "t"}) {
        SCOPED_TRACE(name);
        if (QString::fromUtf8(name) != Q("t"))
            exec({Q("create table ") + quoted(Q(name)) + Q(" (n integer)"),
                  Q("insert into ") + quoted(Q(name)) + Q(" values (42)")});
        exec({Q("delete from loaded")});
        ScriptSpec script;
        script.SourceFile = Dir.filePath(Q("in.csv"));
        WriteFile(script.SourceFile, "1,a\n2,b\n");
        script.SourceFields = {Q("[F1]"), Q("[F2]")};
        script.Table = Q("loaded");
        const QString read = Q("(select max(") + (Q(name) == Q("t") ? Q("v") : Q("n")) + Q(") from ") +
                             engineQuoted(Q(name)) + Q(")");
        script.Blocks = {{Q("id"), Q("Mapped To"), Q("[F1]")}, {Q("loaded"), Q("Sql Function"), {}, read}};
        auto e = OdbcTextEngine(Dir, cs);
        e->Script = BuildScript(script);
        e->LoadScript(e->Script);
        QString msg;
        EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
        const QString value = Q(name) == Q("t") ? Q("1") : Q("42");
        EXPECT_EQ(tableRows(Q("loaded")), QStringList({Q("1|") + value, Q("2|") + value}));
        if (QString::fromUtf8(name) != Q("t"))
            exec({Q("drop table ") + quoted(Q(name))});
    }
}

// A login that may only insert into a table loads it, and may neither read
// it as a source nor export it: each says so in the database's words.
TEST_P(Names, ATableTheLoginMayOnlyInsertIntoIsLoaded)
{
    if (isSqlite())
        GTEST_SKIP() << "SQLite has no rights";
    makeTable(Q("wo"));
    makeTable(Q("loaded"));
    QString writer = cs; // a connection that may only insert into wo
    QString user;
    if (isPostgres()) {
        exec({Q("revoke select on wo from current_user")});
    } else {
        user = UniqueName(Q("wo"));
        exec({Q("create user '") + user + Q("'@'127.0.0.1' identified by 'pw'"),
              Q("grant insert on ") + schema + Q(".wo to '") + user + Q("'@'127.0.0.1'"),
              Q("grant select, insert on ") + schema + Q(".loaded to '") + user + Q("'@'127.0.0.1'")});
        writer.replace(QRegularExpression(Q("UID=[^;]*;PWD=[^;]*;")), Q("UID=") + user + Q(";PWD=pw;"));
    }
    auto e = engine(Q("wo"), Q("wo"), Q("ADD"), writer);
    QString msg;
    EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(e->Inserted, 2);

    // Read as a source, and exported.
    auto r = engine(Q("loaded"), Q("loaded"), Q("ADD"), writer);
    readFrom(*r, Q("wo"), writer);
    msg.clear();
    EXPECT_FALSE(r->RunImport(msg));
    EXPECT_TRUE(msg.startsWith(Q("The table wo cannot be read: "))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(Q("denied"))) << msg.toStdString();
    EXPECT_EQ(r->Processed, 0);
    QString sql;
    msg.clear();
    EXPECT_FALSE(r->TableExportSql(Q("wo"), sql, msg));
    EXPECT_TRUE(msg.startsWith(Q("The table wo cannot be read: "))) << msg.toStdString();
    // A table that is not there stays one that does not exist.
    msg.clear();
    EXPECT_FALSE(r->TableExportSql(Q("nope"), sql, msg));
    EXPECT_EQ(msg, Q("The table nope does not exist"));

    if (isPostgres())
        exec({Q("grant select on wo to current_user")});
    else
        exec({Q("drop user '") + user + Q("'@'127.0.0.1'")});
    EXPECT_EQ(tableRows(Q("wo")), QStringList({Q("1|a"), Q("2|b")}));
}

// A table another session has locked is said to be so, in the database's
// words, once the lock wait the connection allows is over: not that it does
// not exist.
TEST_P(Names, ALockedTableIsSaidToBeLocked)
{
    makeTable(Q("locked"));
    QString waiting = cs;
    THeld lock;
    QString msg;
    if (isPostgres()) {
        ASSERT_TRUE(lock.Take(cs, {Q("lock table locked in access exclusive mode")}, true, msg)) << msg.toStdString();
        waiting.insert(waiting.lastIndexOf(Q("};")), Q(";set lock_timeout to 200"));
    } else if (isMariaDb()) {
        ASSERT_TRUE(lock.Take(cs, {Q("lock tables locked write")}, false, msg)) << msg.toStdString();
        waiting += Q("InitStmt={SET lock_wait_timeout=1};");
    } else {
        ASSERT_TRUE(lock.Take(cs, {Q("begin exclusive")}, false, msg)) << msg.toStdString();
        waiting.replace(Q("Timeout=100000;"), Q("Timeout=200;"));
    }
    auto e = engine(Q("locked"), Q("locked"), Q("ADD"), waiting);
    msg.clear();
    EXPECT_FALSE(e->RunImport(msg));
    EXPECT_TRUE(msg.startsWith(Q("The target table locked cannot be used: "))) << msg.toStdString();
    const char *said = isPostgres() ? "lock timeout" : isMariaDb() ? "Lock wait timeout" : "database is locked";
    EXPECT_TRUE(msg.contains(Q(said))) << msg.toStdString();
    EXPECT_EQ(e->Processed, 0);
}

// Names as long as the database keeps them work for a target, a source and
// an export; PostgreSQL cuts a longer one to 63 bytes, and the run says
// which table that is; MariaDB refuses one, in its words.
TEST_P(Names, LongNamesWorkUpToTheDatabasesLimit)
{
    const QString e2 = QString::fromUtf8("\xC3\xA9"); // é, two bytes of UTF-8
    const QString longest = isPostgres() ? e2.repeated(31) + Q("x")       // 63 bytes
                            : isMariaDb() ? e2.repeated(63) + Q("x")      // 64 characters
                                          : e2.repeated(600) + Q("x");   // SQLite keeps any
    makeTable(longest, {Q("1, 'a'"), Q("2, 'b'")});
    makeTable(Q("loaded"));
    auto e = engine(longest, longest);
    exec({Q("delete from ") + quoted(longest)});
    QString msg;
    EXPECT_TRUE(e->RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(tableRows(longest), QStringList({Q("1|a"), Q("2|b")}));

    auto r = engine(Q("loaded"), Q("loaded"));
    readFrom(*r, longest);
    msg.clear();
    EXPECT_TRUE(r->RunImport(msg)) << msg.toStdString();
    EXPECT_EQ(tableRows(Q("loaded")), QStringList({Q("1|a"), Q("2|b")}));
    QString sql;
    ASSERT_TRUE(r->TableExportSql(longest, sql, msg)) << msg.toStdString();
    const QString file = Dir.filePath(Q("long.txt"));
    ASSERT_TRUE(r->RunExport(sql, file, Q(";"), Q(""), true, msg)) << msg.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadFile(file)), Q("id;") + longest + Q("\r\n1;a\r\n2;b\r\n"));

    const QString longer = longest + QString(1000, QLatin1Char('y'));
    auto l = engine(longer, Q("loaded"));
    msg.clear();
    if (isPostgres()) {
        exec({Q("delete from ") + quoted(longest)});
        EXPECT_TRUE(l->RunImport(msg)) << msg.toStdString();
        EXPECT_EQ(tableRows(longest).size(), 2);
        const QString said = Q("The target table ") + longer +
                             Q(" is longer than the 63 bytes the database keeps of a name: it is the table ") +
                             quoted(longest);
        EXPECT_TRUE(msg.contains(said)) << msg.toStdString();
        EXPECT_TRUE(log().contains(Q("Warning|") + said));
    } else if (isMariaDb()) {
        EXPECT_FALSE(l->RunImport(msg));
        EXPECT_TRUE(msg.startsWith(Q("The target table ") + longer + Q(" cannot be used: "))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(Q("Incorrect table name"))) << msg.toStdString();
    } else {
        EXPECT_FALSE(l->RunImport(msg));
        EXPECT_EQ(msg, Q("The target table ") + longer + Q(" does not exist"));
    }
}

VX_INSTANTIATE_DB_TEST_SUITE(Names);
