/*
 * Integration tests that run the ODBC writer against real databases, once for each database the
 * suite is instantiated with. Each test works on a table with a name unique to it. Writer
 * configures a TODBCImporterDM as the engine would, and Fields reads the table's columns through
 * it and chooses the mapped and key fields. Run replays the engine's loop: Prepare, Connect,
 * SetValue per field, one write per record chosen by transformation type, then Finish. Outcomes
 * are checked through the counts in TRunResult and by reading the table back over a separate
 * connection.
 */
#include "ODBCImporterDMUn.h"
#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

#include <map>

// The ODBC writer against real drivers: SQLite in a private file, and
// PostgreSQL when the test script has started one.

namespace {




// What the engine counts during one run.
struct TRunResult {
    // connected holds Connect's result and finished holds Finish's; both write their message into
    // msg.
    bool connected = false;
    bool finished = false;
    QString msg;
    int inserted = 0, updated = 0, deleted = 0, rejected = 0, skipped = 0;
    QStringList log;
};

// One record: values by field name; fields not named keep no value.
using TRecord = std::map<QString, QString>;

class ODBCWriter : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        // Nothing else is set up when the base class skipped the test or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        FConn = cs;
        // Test cases run side by side: each has a table of its own.
        T = vxtest::UniqueName("w8_items");
        CreateItems();
    }
    void CreateItems()
    {
        // NAME is not null, and AMOUNT is numeric(24,4) so that the digit tests have a wide
        // decimal column.
        Exec("create table " + T + " (ID integer primary key, NAME varchar(20) not null, QTY integer, "
             "BIG bigint, NOTE text, AMOUNT numeric(24,4))");
    }
    void Exec(const QString &Sql)
    {
        QString msg;
        // An ASSERT inside this helper only leaves the helper; the calling test goes on running.
        ASSERT_TRUE(vxtest::ExecSql(FConn, {Sql}, msg)) << msg.toStdString();
    }
    void ExecIgnoringErrors(const QString &Sql)
    {
        QString msg;
        vxtest::ExecSql(FConn, {Sql}, msg);
    }
    // Every row as its values joined by "|".
    QStringList Rows(const QString &Sql)
    {
        // A NULL column shows as an empty field, as in "4|d|".
        QStringList rows;
        for (const QStringList &row : vxtest::QueryRows(FConn, Sql))
            rows << row.join(QLatin1Char('|'));
        return rows;
    }
    void Seed(const QStringList &Values)
    {
        for (const QString &v : Values)
            Exec("insert into " + T + " (ID, NAME, QTY) values (" + v + ")");
    }
    QStringList Table() { return Rows("select ID, NAME, QTY from " + T + " order by ID"); }

    // A writer set up as the engine sets it up, over the table's fields.
    std::unique_ptr<TODBCImporterDM> Writer(TTransformationType Type, TRunResult &Result, bool CommitData = false,
                                            QString Table = {})
    {
        if (Table.isEmpty())
            Table = T;
        auto dm = std::make_unique<TODBCImporterDM>();
        dm->Connection.TargetType = dtODBC;
        dm->Connection.Server = WideToAnsi(FConn);
        dm->Connection.TargetTable = WideToAnsi(Table);
        dm->Connection.TransformationType = Type;
        dm->Connection.CommitData = CommitData;
        dm->Connection.SqlSeparator = "GO";
        // The lambda holds Result by reference, so Result must outlive the writer or any later log
        // call.
        dm->WriteToLog = [&Result](const QString &s, const QString &m) { Result.log << s + ": " + m; };
        return dm;
    }

    // GetFieldDefs, then every named field mapped (ID the key unless told otherwise).
    TQELFieldDefs Fields(TImporterDM &Dm, const QStringList &Mapped, const QStringList &Keys = {"ID"})
    {
        TQELFieldDefs defs;
        Dm.GetFieldDefs(AnsiToWide(Dm.Connection.TargetTable), defs);
        for (TQELFieldDef &f : defs) {
            // Names are compared upper-cased because drivers report column names in different
            // cases, for example lower case on PostgreSQL. Any column not named becomes not
            // mapped.
            const QString name = f.Name.toUpper();
            f.MappingType = Mapped.contains(name) ? mtMappedTo : mtNotMapped;
            f.Key = Keys.contains(name);
        }
        return defs;
    }

    // The engine's import loop over the writer's operations; the reason the
    // writer gives for a refused record is logged, as the engine logs it.
    void Run(TImporterDM &Dm, TQELFieldDefs &Defs, const std::vector<TRecord> &Records, TRunResult &Result)
    {
        // Prepare must come before Connect, because Connect's key check and statements use the
        // fields given to Prepare.
        Dm.Prepare(Defs, AnsiToWide(Dm.Connection.TargetTable));
        Result.connected = Dm.Connect(Result.msg);
        if (!Result.connected)
            return;
        for (const TRecord &record : Records) {
            bool ok = true;
            for (TQELFieldDef &f : Defs) {
                // A SQL function field carries its expression inside the statement, so it takes no
                // value.
                if (f.MappingType == mtNotMapped || f.MappingType == mtSqlFunction)
                    continue;
                const auto it = record.find(f.Name.toUpper());
                // A field missing from the record is given an empty value, not left with the
                // previous record's value.
                f.Value = it == record.end() ? QString() : it->second;
                f.AnsiValue = WideToAnsi(f.Value);
                if (!Dm.SetValue(f)) {
                    Result.log << "Error: " + f.ErrorMessage;
                    ok = false;
                    // The first field that fails rejects the record; the remaining fields are not
                    // set and no write is made.
                    break;
                }
            }
            if (ok) {
                switch (Dm.Connection.TransformationType) {
                case ttADD:
                    ok = Dm.InsertRecord();
                    Result.inserted += ok;
                    break;
                case ttUPDATE:
                    ok = Dm.UpdateRecord();
                    Result.updated += ok;
                    break;
                case ttDELETE:
                    ok = Dm.DeleteRecord();
                    Result.deleted += ok;
                    break;
                case ttADDONLY:
                case ttADDUPDATE: {
                    // Only ttADDONLY and ttADDUPDATE count first. A failed count rejects the
                    // record. A found row is skipped under ttADDONLY, which does not count as a
                    // rejection, or updated under ttADDUPDATE; otherwise the record is inserted.
                    const TExistsResult exists = Dm.RecordExists();
                    if (exists == erFailed) {
                        ok = false;
                    } else if (exists == erFound && Dm.Connection.TransformationType == ttADDONLY) {
                        ++Result.skipped;
                    } else if (exists == erFound) {
                        ok = Dm.UpdateRecord();
                        Result.updated += ok;
                    } else {
                        ok = Dm.InsertRecord();
                        Result.inserted += ok;
                    }
                    break;
                }
                }
            }
            if (!ok && !Dm.FLastError.isEmpty())
                Result.log << "Error: " + Dm.FLastError;
            // The error is cleared after each record so that the next record does not report it
            // again.
            Dm.FLastError.clear();
            Result.rejected += !ok;
        }
        Result.finished = Dm.Finish(Result.msg);
    }

    QString FConn;
    QString T; // the test's table
};

TRecord rec(std::initializer_list<std::pair<const char *, const char *>> Values)
{
    TRecord r;
    for (const auto &[k, v] : Values)
        r[QString::fromUtf8(k)] = QString::fromUtf8(v);
    return r;
}

} // namespace

TEST_P(ODBCWriter, FieldDefinitionsOfATable)
{
    TRunResult r;
    auto dm = Writer(ttADD, r);
    TQELFieldDefs defs;
    dm->GetFieldDefs(T, defs);
    // Columns are numbered from 1, and PK comes from the table's primary key.
    ASSERT_EQ(defs.size(), 6u);
    EXPECT_EQ(defs[0].No, 1);
    EXPECT_EQ(defs[0].Name.toUpper(), "ID");
    EXPECT_TRUE(defs[0].PK);
    EXPECT_FALSE(defs[1].PK);
    if (isPostgres()) { // the SQLite driver calls every column nullable
        EXPECT_TRUE(defs[1].Mandatory);
        EXPECT_FALSE(defs[2].Mandatory);
    }
    EXPECT_EQ(defs[1].FieldKind, fkChar);
    EXPECT_EQ(defs[1].Length, 20);
    EXPECT_EQ(defs[5].No, 6);
    EXPECT_EQ(defs[5].FieldKind, fkFloat);   // whether the driver names it NUMERIC or NUMERIC(24,4)

    TQELFieldDefs none;
    try {
        dm->GetFieldDefs(T + "_missing", none);
        ADD_FAILURE() << "no exception";
    } catch (const EQelError &e) {
        // A missing table is reported by throwing, not through the definitions.
        EXPECT_EQ(e.Message, "The target table " + T + "_missing does not exist") << e.what();
    }
}

// A character column's length is the one it was declared with; a size the
// driver reports for a type that declares none (psqlODBC: 255 for varchar
// and json, 32 for interval, 37 for uuid) is no limit: the server decides.
TEST_P(ODBCWriter, ValuesAreHeldToDeclaredLengthsOnly)
{
    const QString L = vxtest::UniqueName("w8_lengths");
    const struct {
        const char *Column;
        int Length;
    } pg[] = {{"a varchar", 0},  {"b varchar(10)", 10}, {"c bpchar", 0}, {"d char(3)", 3},
              {"e json", 0},     {"f jsonb", 0},        {"g int[]", 0},  {"h interval", 0},
              {"i time", 0},     {"j uuid", 0},         {"k xml", 0},    {"l text", 0}},
      sqlite[] = {{"a varchar", 0}, {"b varchar(10)", 10}, {"c nvarchar(4)", 4}, {"d char(3)", 3},
                  {"e json", 0},    {"f time", 0},         {"g uuid", 0},        {"h text", 0}},
      mariadb[] = {{"a text", 0}, {"b varchar(10)", 10}, {"c nvarchar(4)", 4}, {"d char(3)", 3},
                   {"e json", 0}, {"f time", 0},         {"g uuid", 0},        {"h longtext", 0}};
    QStringList columns;
    QList<int> expected;
    // The column list is chosen per database because the drivers support different types.
    for (const auto &c : isPostgres()  ? std::vector(std::begin(pg), std::end(pg))
                         : isMariaDb() ? std::vector(std::begin(mariadb), std::end(mariadb))
                                       : std::vector(std::begin(sqlite), std::end(sqlite))) {
        columns << QString::fromLatin1(c.Column);
        expected << c.Length;
    }
    Exec("create table " + L + " (" + columns.join(", ") + ")");
    TRunResult r;
    auto dm = Writer(ttADD, r, false, L);
    TQELFieldDefs defs = Fields(*dm, {});
    QList<int> listed;
    for (const TQELFieldDef &f : defs)
        listed << f.Length;
    EXPECT_EQ(listed, expected);
    // The statement's bindings keep them.
    for (TQELFieldDef &f : defs)
        f.MappingType = mtMappedTo;
    // Prepare is expected to keep the same lengths when it binds the columns.
    dm->Prepare(defs, L);
    listed.clear();
    for (const TQELFieldDef &f : defs)
        listed << f.Length;
    EXPECT_EQ(listed, expected);

    // Characters count as the server counts them: a pair of surrogates is one.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    TRunResult run;
    auto writer = Writer(ttADD, run, false, L);
    TQELFieldDefs fields = Fields(*writer, {"A", "B", "D"});
    // Record 1 fits: 300 characters in a column with no limit, and exactly 10 in b. Record 2 fits:
    // ten emoji are 20 UTF-16 units but 10 characters. Record 3 has 11 characters for b and is
    // refused with the message checked below. Record 4 fits because trailing blanks beyond the
    // length are not counted. Record 5 has four emoji for d(3) and is refused. That makes 3
    // inserted and 2 rejected.
    Run(*writer, fields,
        {rec({{"A", QString(300, QLatin1Char('x')).toUtf8().constData()}, {"B", "0123456789"}}),
         {{"B", emoji.repeated(10)}, {"D", emoji.repeated(3)}},
         rec({{"B", "01234567890"}}),
         // Blanks beyond the length are dropped by the server, not counted.
         rec({{"B", "abc         "}, {"D", "x     "}}),
         {{"D", emoji.repeated(4)}}},
        run);
    EXPECT_TRUE(run.finished) << run.msg.toStdString();
    EXPECT_EQ(run.inserted, 3) << run.log.join('\n').toStdString();
    EXPECT_EQ(run.rejected, 2);
    EXPECT_TRUE(run.log.contains("Error: Value '01234567890' is too long for field b")) << run.log.join('\n').toStdString();
    // Read back by the server: a fetch of the emoji is no part of this.
    const QString length = isMariaDb() ? "char_length" : "length"; // MariaDB's length() counts bytes
    // The row with no d sorts first, as coalesce gives it 0, so it reads "300|10|"; the emoji row
    // reads "|10|3".
    EXPECT_EQ(Rows("select " + length + "(a), " + length + "(b), " + length + "(d) from " + L +
                   " where b not like 'abc%' order by coalesce(" + length + "(d), 0)"),
              QStringList({"300|10|", "|10|3"}));
    // PostgreSQL and MariaDB keep the blanks up to the length; SQLite keeps them all.
    EXPECT_EQ(Rows("select b from " + L + " where b like 'abc%'"),
              QStringList{isSqlite() ? "abc         " : "abc       "});
    EXPECT_EQ(Rows("select count(*) from " + L + " where b = '" + emoji.repeated(10) + "' and d = '" +
                   emoji.repeated(3) + "'"),
              QStringList{"1"});
}

TEST_P(ODBCWriter, EveryTransformationType)
{
    struct Case {
        TTransformationType type;
        std::vector<TRecord> records;
        QStringList after;
        int inserted, updated, deleted, skipped;
    };
    // Each case starts from rows 1 and 2. Under ttADDONLY the existing ID 1 is counted as skipped,
    // not rejected. Under ttUPDATE the missing key 9 still counts as updated, since the statement
    // succeeds without touching a row.
    const Case cases[] = {
        {ttADD,
         {rec({{"ID", "3"}, {"NAME", "c"}, {"QTY", "30"}}), rec({{"ID", "4"}, {"NAME", "d"}})},
         {"1|a|10", "2|b|20", "3|c|30", "4|d|"}, 2, 0, 0, 0},
        {ttADDONLY,
         {rec({{"ID", "1"}, {"NAME", "new"}, {"QTY", "99"}}), rec({{"ID", "3"}, {"NAME", "c"}, {"QTY", "30"}})},
         {"1|a|10", "2|b|20", "3|c|30"}, 1, 0, 0, 1},
        {ttADDUPDATE,
         {rec({{"ID", "1"}, {"NAME", "one"}, {"QTY", "11"}}), rec({{"ID", "5"}, {"NAME", "e"}, {"QTY", "50"}})},
         {"1|one|11", "2|b|20", "5|e|50"}, 1, 1, 0, 0},
        {ttUPDATE,
         {rec({{"ID", "2"}, {"NAME", "two"}, {"QTY", "22"}}), rec({{"ID", "9"}, {"NAME", "none"}, {"QTY", "0"}})},
         {"1|a|10", "2|two|22"}, 0, 2, 0, 0},   // no row with key 9: nothing changes, no failure
        {ttDELETE, {rec({{"ID", "1"}})}, {"2|b|20"}, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TransformationTypeWord(c.type).toStdString());
        Exec("delete from " + T);
        Seed({"1, 'a', 10", "2, 'b', 20"});
        TRunResult r;
        auto dm = Writer(c.type, r);
        TQELFieldDefs defs = Fields(*dm, {"ID", "NAME", "QTY"});
        Run(*dm, defs, c.records, r);
        EXPECT_TRUE(r.connected) << r.msg.toStdString();
        EXPECT_TRUE(r.finished) << r.msg.toStdString();
        EXPECT_EQ(r.rejected, 0) << r.log.join('\n').toStdString();
        EXPECT_EQ(r.inserted, c.inserted);
        EXPECT_EQ(r.updated, c.updated);
        EXPECT_EQ(r.deleted, c.deleted);
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(Table(), c.after);
    }
}

TEST_P(ODBCWriter, RefusesToSelectRowsWithoutAKey)
{
    for (TTransformationType type : {ttADDONLY, ttADDUPDATE, ttUPDATE, ttDELETE}) {
        SCOPED_TRACE(TransformationTypeWord(type).toStdString());
        Exec("delete from " + T);
        Seed({"1, 'a', 10", "2, 'b', 20"});
        TRunResult r;
        auto dm = Writer(type, r);
        // If the statements before the run had executed, this delete would have emptied the table.
        dm->FSqlBefore = QStringList{"delete from " + T};
        // The empty key list leaves every field unkeyed.
        TQELFieldDefs defs = Fields(*dm, {"ID", "NAME", "QTY"}, {});
        Run(*dm, defs, {rec({{"ID", "1"}, {"NAME", "x"}, {"QTY", "1"}})}, r);
        EXPECT_FALSE(r.connected);
        EXPECT_TRUE(r.msg.startsWith("No key field is mapped for table " + T + ": ")) << r.msg.toStdString();
        EXPECT_EQ(Table(), (QStringList{"1|a|10", "2|b|20"}));   // not even the SQL before ran
    }
}

TEST_P(ODBCWriter, StartsThatCannotWorkAreRefusedWithTheirReason)
{
    struct Case {
        const char *what;
        QString table;
        bool driverGoneAfterPrepare;
        QString prefix;
    };
    const Case cases[] = {
        {"no such table", T + "_gone", false, "The target table " + T + "_gone does not exist"},
        {"no such driver", T, true, "Failed to Connect : "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TRunResult r;
        // The temporary writer only supplies field definitions and is destroyed at the end of this
        // statement; defs outlives it.
        TQELFieldDefs defs = Fields(*Writer(ttADD, r), {"ID", "NAME"});
        auto dm = Writer(ttADD, r, false, c.table);
        dm->Prepare(defs, c.table);
        // The driver is replaced after Prepare so that Prepare could still read the columns and
        // only Connect fails.
        if (c.driverGoneAfterPrepare)
            dm->Connection.Server = "DRIVER={w8 no such driver};";
        QString msg;
        EXPECT_FALSE(dm->Connect(msg));
        EXPECT_TRUE(msg.startsWith(c.prefix)) << msg.toStdString();
    }
}

TEST_P(ODBCWriter, AFailedRecordRollsBackTheRunUnlessEveryStatementCommits)
{
    // The second record repeats the seeded ID 1, so its insert fails on the primary key.
    const std::vector<TRecord> records{rec({{"ID", "3"}, {"NAME", "c"}}), rec({{"ID", "1"}, {"NAME", "dup"}}),
                                       rec({{"ID", "4"}, {"NAME", "d"}})};
    struct Case {
        bool commitData;
        bool finished;
        QStringList after;
    };
    // PostgreSQL refuses every statement after an error inside a transaction;
    // without CommitData the run is rolled back all the same.
    const Case cases[] = {
        {false, false, {"1|a|10"}},
        {true, true, {"1|a|10", "3|c|", "4|d|", "5|after|"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commitData);
        Exec("delete from " + T);
        Seed({"1, 'a', 10"});
        TRunResult r;
        auto dm = Writer(ttADD, r, c.commitData);
        dm->FSqlAfter = QStringList{"insert into " + T + " (ID, NAME) values (5, 'after')"};
        TQELFieldDefs defs = Fields(*dm, {"ID", "NAME"});
        Run(*dm, defs, records, r);
        ASSERT_TRUE(r.connected) << r.msg.toStdString();
        // The count of rejections is at least 1 rather than exactly 1, since on PostgreSQL the
        // inserts after the error also fail inside the open transaction.
        EXPECT_GE(r.rejected, 1);
        EXPECT_TRUE(r.log.filter("Error: Insert failed: ").size() >= 1) << r.log.join('\n').toStdString();
        EXPECT_EQ(r.finished, c.finished);
        EXPECT_EQ(r.msg.endsWith("Transformation rolled back"), !c.commitData) << r.msg.toStdString();
        EXPECT_EQ(Table(), c.after);
    }
}

TEST_P(ODBCWriter, AStoppedRunSkipsTheSqlAfterAndRollsBack)
{
    TRunResult r;
    auto dm = Writer(ttADD, r);
    dm->FSqlAfter = QStringList{"insert into " + T + " (ID, NAME) values (5, 'after')"};
    TQELFieldDefs defs = Fields(*dm, {"ID", "NAME"});
    dm->Prepare(defs, T);
    QString msg;
    ASSERT_TRUE(dm->Connect(msg)) << msg.toStdString();
    defs[0].Value = "7";
    defs[1].Value = "x";
    defs[1].AnsiValue = "x";
    ASSERT_TRUE(dm->SetValue(defs[0]));
    ASSERT_TRUE(dm->SetValue(defs[1]));
    ASSERT_TRUE(dm->InsertRecord());
    // A cancel set before Finish makes it roll back and clear FSqlAfter without running it, so the
    // inserted row 7 is gone too.
    dm->FCancelled = true;
    EXPECT_FALSE(dm->Finish(msg));
    EXPECT_TRUE(msg.endsWith("Transformation rolled back"));
    EXPECT_TRUE(dm->FSqlAfter.isEmpty());
    EXPECT_TRUE(Table().isEmpty());
}

TEST_P(ODBCWriter, AFailedExistenceCheckRejectsTheRecord)
{
    // The key condition fails when it is evaluated on the row with the same
    // ID, so the count cannot answer.
    const QString failing = !isPostgres() ? "abs(-9223372036854775808)" : "cast(1/0 as text)";
    Seed({"1, 'a', 10", "2, 'b', 20"});
    TRunResult r;
    auto dm = Writer(ttADDONLY, r);
    // NAME becomes a key given by an SQL function, so the count statement evaluates the failing
    // expression against the row with ID 2.
    TQELFieldDefs defs = Fields(*dm, {"ID", "NAME"}, {"ID", "NAME"});
    defs[1].MappingType = mtSqlFunction;
    defs[1].Expression = failing;
    Run(*dm, defs, {rec({{"ID", "2"}})}, r);
    ASSERT_TRUE(r.connected) << r.msg.toStdString();
    EXPECT_EQ(r.rejected, 1);
    EXPECT_EQ(r.inserted, 0);
    EXPECT_TRUE(r.log.filter("Error: Count failed: ").size() == 1) << r.log.join('\n').toStdString();
    // Once the count fails, no insert is tried; the failure also makes Finish return false, and
    // the table stays as seeded.
    EXPECT_TRUE(r.log.filter("Insert failed").isEmpty()) << r.log.join('\n').toStdString();
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(Table(), (QStringList{"1|a|10", "2|b|20"}));
}

TEST_P(ODBCWriter, AFailedStartLeavesNothingBehind)
{
    Seed({"1, 'a', 10"});
    TRunResult r;
    auto dm = Writer(ttADD, r);
    // The first statement of the SQL before works, the second does not.
    dm->FSqlBefore = QStringList{"delete from " + T, "GO", "insert into w8_nowhere values (1)"};
    TQELFieldDefs defs = Fields(*dm, {"ID", "NAME"});
    Run(*dm, defs, {rec({{"ID", "2"}, {"NAME", "b"}})}, r);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(r.msg.isEmpty());
    EXPECT_EQ(Table(), QStringList{"1|a|10"});
    // The writer let go of its connection: the table can be dropped and made again.
    Exec("drop table " + T);
    // Dropping and recreating the table shows that no lock or open statement is left on it.
    CreateItems();
}

TEST_P(ODBCWriter, ValuesKeepEveryDigitAndLongTextsHaveNoLimit)
{
    TRunResult r;
    auto dm = Writer(ttADD, r);
    TQELFieldDefs defs = Fields(*dm, {"ID", "NAME", "BIG", "AMOUNT"});
    const QString longText = QString(30000, QChar(0x00E9)) + "end";
    Run(*dm, defs,
        {rec({{"ID", "12"}, {"NAME", "big"}, {"BIG", "9223372036854775807"}, {"AMOUNT", "12345678901234567890.1234"}}),
         rec({{"ID", "13"}, {"NAME", "toolong-toolong-toolong"}})},
        r);
    TRecord withText = rec({{"ID", "14"}, {"NAME", "text"}});
    withText["NOTE"] = longText;
    TRunResult r2;
    // The long NOTE of 30003 characters goes through its own writer and run.
    auto dm2 = Writer(ttADD, r2);
    TQELFieldDefs defs2 = Fields(*dm2, {"ID", "NAME", "NOTE"});
    Run(*dm2, defs2, {withText}, r2);
    EXPECT_TRUE(r.finished && r2.finished) << (r.msg + r2.msg).toStdString();
    EXPECT_EQ(r.rejected, 1) << r.log.join('\n').toStdString();   // the 23-character name
    EXPECT_TRUE(r.log.contains("Error: Value 'toolong-toolong-toolong' is too long for field NAME") ||
                r.log.contains("Error: Value 'toolong-toolong-toolong' is too long for field name"))
        << r.log.join('\n').toStdString();
    EXPECT_EQ(r2.rejected, 0) << r2.log.join('\n').toStdString();
    EXPECT_EQ(Rows("select ID, cast(BIG as varchar(30)) from " + T + " where ID = 12"),
              QStringList{"12|9223372036854775807"});
    EXPECT_EQ(Rows("select NOTE from " + T + " where ID = 14"), QStringList{longText});
    if (isPostgres()) { // SQLite keeps such numbers as doubles
        EXPECT_EQ(Rows("select cast(AMOUNT as varchar(40)) from " + T + " where ID = 12"),
                  QStringList{"12345678901234567890.1234"});
    }
}

TEST_P(ODBCWriter, ExportCursorOverBlocksAndLongValues)
{
    // 450 rows come in blocks of 200, 200 and 50.
    QStringList rows;
    // Row i holds ID i, NAME "ni" and QTY 2i, and the fetch loop checks this order.
    for (int i = 1; i <= 450; ++i)
        rows << QStringLiteral("(%1, 'n%1', %2)").arg(i).arg(i * 2);
    Exec("insert into " + T + " (ID, NAME, QTY) values " + rows.join(','));
    const QString longText = QString(20000, QChar(0x00E9)) + "end";
    Exec("update " + T + " set NOTE = '" + longText + "' where ID = 7");
    TRunResult r;
    auto dm = Writer(ttADD, r);
    QString err;

    struct Case {
        QString sql;
        bool bulk;
        bool note; // the third column is NOTE
    };
    // The SQLite driver cannot read a value again from a block: rows one at a time.
    const Case cases[] = {{"select ID, NAME, QTY from " + T + " order by ID", !isSqlite(), false},
                          {"select ID, NAME, NOTE from " + T + " order by ID", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        r.log.clear();
        TODBCFieldDescs fields;
        ASSERT_TRUE(dm->OpenExport(c.sql, fields, err)) << err.toStdString();
        // Bulk fetch is expected only for the short columns and not on SQLite; the case with NOTE
        // is always fetched row by row.
        EXPECT_EQ(r.log.contains("Information: Using Bulk Fetch"), c.bulk);
        bool stop = false;
        int n = 0;
        bool inOrder = true;
        // FetchExportRow returns false at the end of the rows, with err left empty.
        while (dm->FetchExportRow(fields, stop, err)) {
            ++n;
            inOrder = inOrder && fields[0].Value == QString::number(n) && fields[1].Value == "n" + QString::number(n);
            if (c.note) {
                EXPECT_EQ(fields[2].Value, n == 7 ? longText : QString());
            }
        }
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(n, 450);
        EXPECT_TRUE(inOrder);
    }

    // A stop closes the cursor at once.
    TODBCFieldDescs fields;
    ASSERT_TRUE(dm->OpenExport("select ID from " + T, fields, err));
    bool stop = false;
    ASSERT_TRUE(dm->FetchExportRow(fields, stop, err));
    stop = true;
    // The call made with stop set is still expected to return true.
    EXPECT_TRUE(dm->FetchExportRow(fields, stop, err));
}

TEST_P(ODBCWriter, SqlScriptWithSeparatorsAndBlankLines)
{
    TRunResult r;
    auto dm = Writer(ttADD, r);
    // Separator lines match "GO" in any case and with blanks around them, and the blank statements
    // between separators are not run. The update touches no row and still succeeds.
    const QStringList script{"insert into " + T + " (ID, NAME)",
                             "values (1, 'a')",
                             "go",
                             "",
                             "GO",
                             "  ",
                             "insert into " + T + " (ID, NAME) values (2, 'b')",
                             " GO ",
                             "GO",
                             "update " + T + " set QTY = 7 where ID = 99",   // touches no row: still fine
                             "GO",
                             "insert into " + T + " (ID, NAME) values (3, 'c')"};
    QString err;
    ASSERT_TRUE(dm->ConnectForScript(err)) << err.toStdString();
    EXPECT_TRUE(dm->ExecuteScript(script, err)) << err.toStdString();
    // The failing insert stops the script, so the delete never runs and rows 1 to 3 remain.
    EXPECT_FALSE(dm->ExecuteScript({"insert into w8_nowhere values (1)", "GO", "delete from " + T}, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(dm->Disconnect(err));
    EXPECT_EQ(Table(), (QStringList{"1|a|", "2|b|", "3|c|"}));
}

TEST_P(ODBCWriter, TableNameWithABlank)
{
    const QString spaced = T + " spaced";
    const QString quoted = '"' + spaced + '"';
    Exec("create table " + quoted + " (ID integer primary key, NAME varchar(10))");
    TRunResult r;
    auto dm = Writer(ttADD, r, false, quoted);
    TQELFieldDefs defs = Fields(*dm, {"ID", "NAME"});
    for (TQELFieldDef &f : defs)
        f.BindType = f.BufferLength = f.Length = 0;
    // Given unquoted, the name is quoted for the column listing; the
    // statements keep the target table as it was set.
    dm->Prepare(defs, spaced);
    EXPECT_EQ(defs[1].Length, 10);
    EXPECT_NE(defs[1].BindType, 0);
    QString msg;
    ASSERT_TRUE(dm->Connect(msg)) << msg.toStdString();
    defs[0].Value = "1";
    defs[1].Value = "x";
    defs[1].AnsiValue = "x";
    EXPECT_TRUE(dm->SetValue(defs[0]) && dm->SetValue(defs[1]));
    EXPECT_TRUE(dm->InsertRecord());
    EXPECT_TRUE(dm->Finish(msg)) << msg.toStdString();
    EXPECT_EQ(Rows("select ID, NAME from " + quoted), QStringList{"1|x"});
    Exec("drop table " + quoted);
}

// This macro creates one instance of every test above for each configured database.
VX_INSTANTIATE_DB_TEST_SUITE(ODBCWriter);
