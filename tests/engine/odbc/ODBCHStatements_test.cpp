// Statements, parameter binding and the bulk-copy set-up of the ODBC layer.

#include "ODBCHUn.h"
#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Turns a UTF-8 literal into a QString, so literals such as "Grüße" or "Łódź 𝄞" reach the code
// under test as the characters written, not as their bytes read another way.
QString Q(const char *S) { return QString::fromUtf8(S); }

// Builds a character-kind field ready for BindOdbcParameter or TOdbcParamSlot::Take, with
// AnsiValue derived from Value so the two always agree. Tests change FieldKind, Precision or
// TimeStamp afterwards where a case needs it, and pass {} as Value for the null cases.
TQELFieldDef Field(const char *Name, int BindType, int BufferLength, int Length, const QString &Value)
{
    TQELFieldDef f;
    f.Name = Q(Name);
    f.BindType = BindType;
    f.BufferLength = BufferLength;
    f.Length = Length;
    f.Value = Value;
    f.AnsiValue = WideToAnsi(Value);
    f.FieldKind = fkChar;
    return f;
}

// Base fixture whose only job is to keep a TInvariantSettings alive for the whole of each test.
class WithSettings : public ::testing::Test {
protected:
    TInvariantSettings Settings;
};

// The layer on the scripted driver manager, which records every bind.
class ScriptedBinds : public WithSettings {
protected:
    // Order matters here: the loaded library is unloaded before the name is pointed at the fake.
    // The fake is reset before any handle exists, so the allocations below are its first records.
    // Each ASSERT stops SetUp, and with it the test, if a handle cannot be had.
    void SetUp() override
    {
        ASSERT_TRUE(Fake.Loaded());
        UnloadOdbc();
        SetOdbcLibraryName(FakeLibraryPath("VX_FAKE_ODBC_LIBRARY"));
        Fake.Get<void()>("fakeodbc_reset")();
        QString msg;
        ASSERT_TRUE(AllocOdbcConnection(Env, Dbc, msg));
        ASSERT_EQ(Stmt.Alloc(Dbc), SQL_SUCCESS);
    }
    // Undoes SetUp in reverse: the statement is freed before the connection goes, then the library
    // names are put back. The bcp name is cleared because
    // AttributeRouteForDriversWithoutEntryPoints sets it, and later tests must not inherit it.
    void TearDown() override
    {
        Stmt.Free();
        OdbcDisconnect(Env, Dbc);
        UnloadOdbc();
        SetOdbcLibraryName(QStringLiteral("libodbc.so.2"));
        SetBcpLibraryName({});
    }
    // Gives the fake's record of the most recent call, since empty lines are skipped, or an empty
    // string when nothing was logged. Tests read it straight after the call they check.
    QString LastLine()
    {
        const QStringList lines = Q(Fake.Get<const char *()>("fakeodbc_log")()).split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    }
    // The whole log. Comparing snapshots of it proves that no call was made at all, which LastLine
    // alone cannot show.
    QString Log() { return Q(Fake.Get<const char *()>("fakeodbc_log")()); }

    // Declared first, so it is built before the handles and destroyed after them.
    TFakeLibrary Fake{FakeLibraryPath("VX_FAKE_ODBC_LIBRARY")};
    TOdbcEnv Env;
    TOdbcDbc Dbc;
    TOdbcStmt Stmt;
};
} // namespace

// Each expected string is the fake's record of one bind: C type, SQL type, column size, decimal
// digits and indicator. "Grüße" is 5 characters but 7 UTF-8 bytes (ü and ß take two each), so size
// and ind are 7. Wide "Ab" has size 2 characters but ind 4 bytes. An empty value gives ind -1 and
// "nodata".
TEST_F(ScriptedBinds, EachTypeBindsItsOwnShape)
{
    auto wide = Field("n", SQL_C_CHAR, 11, 10, Q("Ab"));
    wide.FieldKind = fkWideChar;
    // The milliseconds decide the shape. With 250 or 5 the text is "2009-05-27 13:45:10.250",
    // which is 23 characters with 3 digits. With 0 it drops to the 19-character form with no
    // digits.
    auto stamp = [](uint32_t Ms) {
        auto f = Field("ts", SQL_TYPE_TIMESTAMP, 16, 16, Q("x"));
        f.TimeStamp = Stamp(2009, 5, 27, 13, 45, 10, Ms);
        return f;
    };
    // A stamp a structure cannot carry goes as text the server reads.
    auto micros = stamp(0);
    // Six fraction digits do not fit the millisecond form, so this binds as text: C type 1, SQL
    // type 12, and 19 + 7 = 26 characters.
    micros.TimeStamp.Fractions = 123456000; // "2009-05-27 13:45:10.123456"
    // Counted the same way: 19 characters, then ".25" (3), then "+02:00" (6), giving 28.
    auto zoned = stamp(250);
    zoned.TimeStamp.HasZone = true;
    zoned.TimeStamp.ZoneMinutes = 120; // "2009-05-27 13:45:10.25+02:00"
    // Although Value is not empty, the bind comes out null: for a date, the text is not what
    // decides.
    auto emptyDate = Field("d", SQL_TYPE_DATE, 6, 10, Q("not empty"));
    // Precision 4 is sent as the decimal digits. The size stays at Length 20, while ind is the 8
    // characters of "123.4500".
    auto numeric = Field("amount", SQL_NUMERIC, 22, 20, Q("123.4500"));
    numeric.Precision = 4;
    const struct {
        TQELFieldDef F;
        const char *Bind;
    } cases[] = {
        {Field("c", SQL_C_CHAR, 11, 10, Q("Grüße")), "c 1 sql 1 size 7 digits 0 ind 7"},
        {Field("n", SQL_C_WCHAR, 21, 10, Q("Ab")), "c -8 sql -8 size 2 digits 0 ind 4"},
        // more bytes than characters: 8-bit text is UTF-8 here, so it holds them all
        {Field("c", SQL_C_CHAR, 41, 10, Q("Ab")), "c 1 sql 1 size 2 digits 0 ind 2"},
        {wide, "c -8 sql -8 size 2 digits 0 ind 4"},
        {Field("i", SQL_INTEGER, 4, 10, {}), "c 4 sql 4 size 4 digits 0 ind -1 nodata"},
        {Field("c", SQL_C_CHAR, 11, 10, {}), "c 1 sql 1 size 11 digits 0 ind -1 nodata"},
        {emptyDate, "c 91 sql 91 size 6 digits 0 ind -1 nodata"},
        {stamp(250), "c 93 sql 93 size 23 digits 3 ind 23"},
        {stamp(5), "c 93 sql 93 size 23 digits 3 ind 23"},
        {stamp(0), "c 93 sql 93 size 19 digits 0 ind 19"},
        {micros, "c 1 sql 12 size 26 digits 0 ind 26"},
        {zoned, "c 1 sql 12 size 28 digits 0 ind 28"},
        {Field("b", SQL_BIGINT, 8, 19, Q("9223372036854775807")), "c -25 sql -5 size 8 digits 0 ind 8"},
        {numeric, "c 1 sql 2 size 20 digits 4 ind 8"},
        {Field("t", SQL_TINYINT, 1, 3, Q("200")), "c -15 sql -6 size 1 digits 0 ind 1"},
        {Field("s", SQL_SMALLINT, 2, 5, Q("-12")), "c 5 sql 5 size 2 digits 0 ind 2"},
        {Field("f", SQL_C_DOUBLE, 8, 15, Q("1.5")), "c 8 sql 8 size 8 digits 0 ind 8"},
        {Field("bit", SQL_BIT, 1, 1, Q("True")), "c -7 sql -7 size 1 digits 0 ind 1"},
        // A time goes as its text: the server reads fractions and forms of its own.
        {Field("tm", SQL_TYPE_TIME, 6, 8, Q("13:45:10.5")), "c 1 sql 12 size 10 digits 0 ind 10"},
        {Field("g", SQL_GUID, 16, 36, Q("6f9619ff-8b86-d011-b42d-00c04fc964ff")), "c 1 sql -11 size 36 digits 0 ind 36"},
        {Field("v", -150, 8000, 8000, Q("Ab")), "c -8 sql -9 size 2 digits 0 ind 4"}, // unknown: as text
    };
    // Parameter numbers run from 1, one per case, and the expected prefix uses the same number.
    // "io 1" is the input direction.
    int no = 0;
    for (const auto &c : cases) {
        TQELFieldDef f = c.F;
        ++no;
        // The field's ErrorMessage is streamed so that a failed bind shows its reason.
        EXPECT_TRUE(BindOdbcParameter(Stmt, f, SQLUSMALLINT(no))) << f.ErrorMessage.toStdString();
        EXPECT_EQ(LastLine(), QStringLiteral("bind %1 io 1 ").arg(no) + Q(c.Bind)) << f.Name.toStdString();
    }
}

// Every message has the form "'<text>' is not a valid … Field: <name> Value: <text> ", trailing
// space included. "40000" is rejected as a smallint even though it is a well-formed number.
TEST_F(ScriptedBinds, FailuresGoToTheFieldsErrorMessage)
{
    const struct {
        TQELFieldDef F;
        const char *Message;
    } cases[] = {
        {Field("qty", SQL_INTEGER, 4, 10, Q("12a")), "'12a' is not a valid integer value Field: qty Value: 12a "},
        {Field("qty", SQL_SMALLINT, 2, 5, Q("40000")), "'40000' is not a valid integer value Field: qty Value: 40000 "},
        {Field("f", SQL_DOUBLE, 8, 15, Q("1,5x")), "'1,5x' is not a valid floating point value Field: f Value: 1,5x "},
        {Field("n", SQL_DECIMAL, 12, 10, Q("12e")), "'12e' is not a valid floating point value Field: n Value: 12e "},
    };
    for (const auto &c : cases) {
        TQELFieldDef f = c.F;
        EXPECT_FALSE(BindOdbcParameter(Stmt, f, 1));
        EXPECT_EQ(f.ErrorMessage, Q(c.Message));
    }
    // Only after the conversion cases is the driver told to fail SQLBindParameter. So the earlier
    // failures come from the text alone, and the valid "5" can fail only at the driver.
    Fake.Get<void(const char *, int)>("fakeodbc_answer")("SQLBindParameter", SQL_ERROR);
    TQELFieldDef f = Field("qty", SQL_INTEGER, 4, 10, Q("5"));
    EXPECT_FALSE(BindOdbcParameter(Stmt, f, 1));
    EXPECT_EQ(f.ErrorMessage, Q("SQLBindParameter Failed for Field qty Value:5 "));
}

// A slot kept bound to one statement (multi-row inserts) is bound again only
// when its binding changes: not for a new value of the same shape, a null,
// or a shorter text. A text is handed over as ending in its NUL (SQL_NTS,
// -3), so a driver need not copy it; one with a NUL inside by its length.
TEST_F(ScriptedBinds, ASlotIsBoundAgainOnlyWhenItsBindingChanges)
{
    auto stamp = [](uint32_t Ms) {
        auto f = Field("ts", SQL_TYPE_TIMESTAMP, 16, 16, Q("x"));
        f.TimeStamp = Stamp(2009, 5, 27, 13, 45, 10, Ms);
        return f;
    };
    const struct {
        TQELFieldDef F;
        const char *Bind; // nullptr: not bound again
    } steps[] = {
        {Field("c", SQL_C_CHAR, 41, 40, Q("Ab")), "c 1 sql 1 size 2 digits 0 ind -3"},
        {Field("c", SQL_C_CHAR, 41, 40, Q("Cd")), nullptr},
        {Field("c", SQL_C_CHAR, 41, 40, {}), nullptr},
        {Field("c", SQL_C_CHAR, 41, 40, Q("Longer")), "c 1 sql 1 size 6 digits 0 ind -3"},
        {Field("c", SQL_C_CHAR, 41, 40, Q("Xy")), nullptr},
        {stamp(0), "c 93 sql 93 size 19 digits 0 ind 19"},
        {stamp(5), "c 93 sql 93 size 23 digits 3 ind 23"},
        {stamp(7), nullptr},
    };
    // One slot is reused at parameter 3 and kept bound (third argument true). In order: "Ab" binds
    // size 2; "Cd" and null make no call; "Longer" (6) exceeds the bound size and rebinds; "Xy"
    // fits; stamp(5) adds 3 digits and rebinds; stamp(7) has that same shape.
    TOdbcParamSlot slot;
    for (const auto &s : steps) {
        TQELFieldDef f = s.F;
        // The whole log is captured, so a step marked nullptr must leave it unchanged byte for
        // byte.
        const QString before = Log();
        ASSERT_TRUE(slot.Take(f)) << f.ErrorMessage.toStdString();
        ASSERT_TRUE(slot.Bind(Stmt, 3, true));
        if (s.Bind)
            EXPECT_EQ(LastLine(), QStringLiteral("bind 3 io 1 ") + Q(s.Bind)) << f.Value.toStdString();
        else
            EXPECT_EQ(Log(), before) << f.Value.toStdString();
    }
    // Bound for a single use, it is bound each time.
    const qsizetype binds = Log().count(QStringLiteral("bind "));
    ASSERT_TRUE(slot.Bind(Stmt, 1, false));
    ASSERT_TRUE(slot.Bind(Stmt, 1, false));
    EXPECT_EQ(Log().count(QStringLiteral("bind ")), binds + 2);
    // "N\0ul" is 4 characters. SQL_NTS would stop at the NUL, so it goes with ind 4 by its length.
    // The plain "Null" goes with -3.
    for (const auto &[text, bind] : {std::pair{QStringLiteral("N") + QChar(0) + Q("ul"), "size 4 digits 0 ind 4"},
                                     std::pair{Q("Null"), "size 4 digits 0 ind -3"}}) {
        TQELFieldDef f = Field("c", SQL_C_CHAR, 41, 40, text);
        ASSERT_TRUE(slot.Take(f));
        ASSERT_TRUE(slot.Bind(Stmt, 1, false));
        EXPECT_EQ(LastLine(), QStringLiteral("bind 1 io 1 c 1 sql 1 ") + Q(bind));
    }
    // A value that is none fails as it does in a plain bind.
    TQELFieldDef bad = Field("qty", SQL_INTEGER, 4, 10, Q("12a"));
    EXPECT_FALSE(slot.Take(bad));
    EXPECT_EQ(bad.ErrorMessage, Q("'12a' is not a valid integer value Field: qty Value: 12a "));
}

// With the fake's default answers, prepare fails, and the statement must not be left allocated.
// The second attempt fails one step earlier, at allocation, with one diagnostic record scripted so
// that the message has something to read.
TEST_F(ScriptedBinds, FailedPrepareReleasesTheStatement)
{
    TOdbcStmt stmt;
    QString msg;
    EXPECT_FALSE(PrepareOdbcStatement(Env, Dbc, stmt, Q("insert into t values (?)"), msg));
    EXPECT_EQ(msg, Q("SQLPrepare(FHSMT,PChar ('insert into t values (?)'), SQL_NTS) Failed:"));
    EXPECT_FALSE(stmt.Allocated());
    Fake.Get<void(const char *, int)>("fakeodbc_answer")("SQLAllocHandle.stmt", SQL_ERROR);
    Fake.Get<void(int)>("fakeodbc_diag_records")(1);
    EXPECT_FALSE(PrepareOdbcStatement(Env, Dbc, stmt, Q("insert into t values (?)"), msg));
    // No statement came into being: the connection's diagnostics tell why.
    EXPECT_EQ(msg, Q("SQLAllocHandle(SQL_HANDLE_STMT, FHDBC, FHSMT) Failed: HY001 Fake message 1"));
}

TEST_F(ScriptedBinds, AttributeRouteForDriversWithoutEntryPoints)
{
    // The scripted driver manager exports no bcp_* names, like a FreeTDS driver.
    SetBcpLibraryName(FakeLibraryPath("VX_FAKE_ODBC_LIBRARY"));
    QString msg;
    // Init goes as connection attribute 1500, carrying the table, a null data file, the error file
    // and direction 1.
    ASSERT_TRUE(BcpInit(Dbc, "dbo.Orders", "/tmp/errors.log", msg)) << msg.toStdString();
    EXPECT_EQ(BcpRoute(), brConnectAttributes);
    EXPECT_EQ(LastLine(), Q("attr 1500 table dbo.Orders data null errors /tmp/errors.log direction 1"));
    // Each option goes as attribute 1501 with its option number and its value.
    EXPECT_TRUE(BcpSetFireTriggers(Dbc, msg));
    EXPECT_EQ(LastLine(), Q("attr 1501 option 10 FIRE_TRIGGERS"));
    EXPECT_TRUE(BcpSetKeepIdentity(Dbc, msg));
    EXPECT_EQ(LastLine(), Q("attr 1501 option 8 -1"));
    EXPECT_FALSE(BcpSetKeepNulls(Dbc, msg)); // no such option there
    EXPECT_EQ(msg, Q("SetKeepNulls Failed:"));
    unsigned char buffer[24] = {};
    // The column bind goes as attribute 1506: prefix 4, length -10, type 47, column 2.
    EXPECT_EQ(Bcp.bcp_bind(Dbc, buffer, 4, SQL_VARLEN_DATA, nullptr, 0, SQLCHARACTER, 2), SUCCEED);
    EXPECT_EQ(LastLine(), Q("attr 1506 prefix 4 len -10 type 47 column 2"));
    EXPECT_EQ(Bcp.bcp_sendrow(Dbc), SUCCEED);
    // The count comes from the scripted driver, not from the single row sent.
    EXPECT_EQ(Bcp.bcp_batch(Dbc), 7);
    EXPECT_TRUE(BcpDone(Dbc, msg)) << msg.toStdString();
    EXPECT_EQ(LastLine(), Q("attr 1505 value 0").left(9));
    // After BcpDone the reference taken by BcpInit is released.
    EXPECT_EQ(BcpRefCount(), 0);
}

// Runs against a real SQLite driver. An update matching no rows still succeeds. One naming a
// missing table fails, and its message starts with a space and the state " HY000 ".
TEST_F(WithSettings, DirectAndPreparedStatements)
{
    TSqliteDb db;
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    ASSERT_TRUE(OdbcConnect(env, dbc, db.ConnectionString(), {}, {}, msg));
    ASSERT_TRUE(ExecOdbcDirect(dbc, Q("create table t (a integer)"), msg)) << msg.toStdString();
    EXPECT_TRUE(ExecOdbcDirect(dbc, Q("update t set a = 1 where a = 2"), msg)) << msg.toStdString();
    EXPECT_FALSE(ExecOdbcDirect(dbc, Q("update nowhere set a = 1"), msg));
    EXPECT_TRUE(msg.startsWith(Q(" HY000 "))) << msg.toStdString();
    TOdbcStmt stmt;
    EXPECT_TRUE(PrepareOdbcStatement(env, dbc, stmt, Q("insert into t values (?)"), msg)) << msg.toStdString();
    stmt.Free();
    OdbcDisconnect(env, dbc);
}

// Eleven columns, one of each bind type. The first row carries the values below; the second
// carries the same fields with their text cleared, so every column binds as null. Binding is
// repeated for each row because the values change.
TEST_F(WithSettings, EveryBindTypeRoundTrips)
{
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(),
                        {Q("create table r (i integer, s smallint, t tinyint, b bigint, f double, c varchar(20), "
                           "n nvarchar(20), d date, ts timestamp, tm time, bit bit)")},
                        msg))
        << msg.toStdString();
    TODBCFieldDescs descs;
    ASSERT_TRUE(GetOdbcTableFields(db.ConnectionString(), {}, {}, {}, Q("r"), descs, msg)) << msg.toStdString();
    // The values array is in this same column order, so index i pairs a value with its column.
    ASSERT_EQ(descs.size(), 11u);

    // The "x" for d and ts is not what gets stored: the date and stamp come from the TimeStamp set
    // below.
    const char *values[] = {"-2147483648", "-32768", "255", "9223372036854775807", "1.25", "Grüße",
                            "Łódź 𝄞", "x", "x", "13:45:10", "1"};
    TQELFieldDefs fields(descs.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        TQELFieldDef &f = fields[i];
        f.Name = descs[i].Name;
        f.Length = descs[i].ColumnSize;
        f.BindType = descs[i].BindType;
        f.Precision = descs[i].Precision;
        f.BufferLength = descs[i].BufferLength;
        // Only the n column is wide, and its value includes a character outside the Basic
        // Multilingual Plane.
        f.FieldKind = f.Name == QLatin1String("n") ? fkWideChar : fkChar;
        f.Value = Q(values[i]);
        f.AnsiValue = WideToAnsi(f.Value);
    }
    fields[7].TimeStamp = Stamp(2009, 5, 27, 0, 0, 0, 0);
    fields[8].TimeStamp = Stamp(2009, 5, 27, 13, 45, 10, 250);

    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    ASSERT_TRUE(OdbcConnect(env, dbc, db.ConnectionString(), {}, {}, msg));
    ASSERT_TRUE(PrepareOdbcStatement(env, dbc, stmt, Q("insert into r values (?,?,?,?,?,?,?,?,?,?,?)"), msg));
    for (int row = 0; row < 2; ++row) {
        for (size_t i = 0; i < fields.size(); ++i)
            ASSERT_TRUE(BindOdbcParameter(stmt, fields[i], SQLUSMALLINT(i + 1)))
                << fields[i].ErrorMessage.toStdString();
        ASSERT_TRUE(SQL_SUCCEEDED(Odbc.SQLExecute(stmt)));
        for (TQELFieldDef &f : fields) { // the second row is all NULL
            f.Value.clear();
            f.AnsiValue.clear();
        }
    }
    stmt.Free();
    OdbcDisconnect(env, dbc);

    // The rows are read back only after the connection that wrote them is closed.
    const auto rows = QueryRows(db.ConnectionString(), Q("select * from r"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringList({Q("-2147483648"), Q("-32768"), Q("255"), Q("9223372036854775807"), Q("1.25"),
                                    Q("Grüße"), Q("Łódź 𝄞"), Q("27/05/2009"), Q("27/05/2009 13:45:10"),
                                    Q("13:45:10"), Q("1")}));
    // Eleven null strings: every column of the second row came back NULL.
    EXPECT_EQ(rows[1], QStringList(QList<QString>(11)));
    // The milliseconds survive: exactly one stored stamp ends in ".250", and the null row cannot
    // match.
    EXPECT_EQ(QueryRows(db.ConnectionString(), Q("select ts from r where ts like '%.250'")).size(), 1);
}

namespace {
// Bulk copy through the "SQL Server" alias (SQLite) and the stand-in library.
class BulkCopy : public WithSettings {
protected:
    // Creates the target table and connects through BcpConnect with the database file as the
    // database. The fake is declared before the database and handles, so it is built before them
    // and destroyed after them.
    void SetUp() override
    {
        ASSERT_TRUE(Fake.Loaded());
        QString msg;
        ASSERT_TRUE(ExecSql(Db.ConnectionString(), {Q("create table target (id varchar(10), name nvarchar(20))")}, msg));
        ASSERT_TRUE(BcpConnect(Q("sa"), Q("secret"), Db.Path(), Q("localhost"), Env, Dbc, msg)) << msg.toStdString();
    }
    void TearDown() override { OdbcDisconnect(Env, Dbc); }
    void Fail(const char *Name) { Fake.Fail(Name); }
    QString Log() { return Fake.Log(); }

    TFakeBcp Fake;
    TSqliteDb Db;
    TOdbcEnv Env;
    TOdbcDbc Dbc;
};

// A column buffer of the bulk copy: 4-byte length, then the value.
struct TColumn {
    // A 4-byte length prefix in host order, matching the prefix 4 given to bcp_bind, then the
    // value bytes; a length of -1 marks NULL.
    alignas(8) unsigned char Bytes[64] = {};
    void Set(const QByteArray &V)
    {
        const int32_t n = int32_t(V.size());
        memcpy(Bytes, &n, 4);
        memcpy(Bytes + 4, V.constData(), size_t(V.size()));
    }
    void SetNull()
    {
        const int32_t n = -1;
        memcpy(Bytes, &n, 4);
    }
};
} // namespace

TEST_F(BulkCopy, RowsLandThroughTheBoundBuffers)
{
    QString msg;
    ASSERT_TRUE(BcpInit(Dbc, "target", "/tmp/bcp-errors.log", msg)) << msg.toStdString();
    EXPECT_EQ(BcpRefCount(), 1);
    ASSERT_TRUE(BcpSetFireTriggers(Dbc, msg));
    ASSERT_TRUE(BcpSetKeepIdentity(Dbc, msg));
    ASSERT_TRUE(BcpSetKeepNulls(Dbc, msg));
    ASSERT_TRUE(BcpSetCheckConstraints(Dbc, msg));
    TColumn id, name;
    // The buffers are bound once. Each bcp_sendrow reads their current contents, so rewriting them
    // between sends changes the row. The name is raw UTF-16: "Grüße" is 5 code units, so 10 bytes.
    ASSERT_EQ(Bcp.bcp_bind(Dbc, id.Bytes, 4, SQL_VARLEN_DATA, nullptr, 0, SQLCHARACTER, 1), SUCCEED);
    ASSERT_EQ(Bcp.bcp_bind(Dbc, name.Bytes, 4, SQL_VARLEN_DATA, nullptr, 0, SQLNCHAR, 2), SUCCEED);
    const QString names[] = {Q("Ab"), Q("Grüße"), {}};
    for (int i = 0; i < 3; ++i) {
        id.Set(QByteArray::number(i + 1));
        if (names[i].isEmpty())
            name.SetNull();
        else
            name.Set(QByteArray(reinterpret_cast<const char *>(names[i].utf16()), names[i].size() * 2));
        ASSERT_EQ(Bcp.bcp_sendrow(Dbc), SUCCEED);
    }
    // Three rows were sent, so the batch reports 3.
    EXPECT_EQ(Bcp.bcp_batch(Dbc), 3);
    EXPECT_TRUE(BcpDone(Dbc, msg)) << msg.toStdString();
    EXPECT_EQ(BcpRefCount(), 0);
    // Only the first seven records are compared: the init, the four controls in the order called,
    // then the two binds, with SQLNCHAR logged as type 239.
    EXPECT_EQ(Log().split('\n').mid(0, 7).join('\n'),
              Q("bcp_initA target data [] errors [/tmp/bcp-errors.log] direction 1\n"
                "bcp_control 10 FIRE_TRIGGERS\n"
                "bcp_control 8 -1\n"
                "bcp_control 5 -1\n"
                "bcp_control 10 CHECK_CONSTRAINTS\n"
                "bcp_bind 1 type 47 prefix 4 len -10\n"
                "bcp_bind 2 type 239 prefix 4 len -10"));
    OdbcDisconnect(Env, Dbc);
    const auto rows = QueryRows(Db.ConnectionString(), Q("select id, name from target order by id"));
    EXPECT_EQ(rows, (QList<QStringList>{{Q("1"), Q("Ab")}, {Q("2"), Q("Grüße")}, {Q("3"), {}}}));
}

// After BcpDone the count is 0. A failed BcpInit then leaves it at 1, because a failed init still
// holds its reference.
TEST_F(BulkCopy, FailuresCarryTheirPrefix)
{
    QString msg;
    ASSERT_TRUE(BcpInit(Dbc, "target", "", msg));
    // From here on every bcp_control fails, so each option setter must report its own prefix.
    Fail("bcp_control");
    const struct {
        bool (*Op)(SQLHDBC, QString &);
        const char *Message;
    } options[] = {{BcpSetFireTriggers, "SetFireTriggers Failed:"},
                   {BcpSetKeepIdentity, "SetKeepIdentity Failed:"},
                   {BcpSetKeepNulls, "SetKeepNulls Failed:"},
                   {BcpSetCheckConstraints, "SetCheckConstraints Failed:"}};
    for (const auto &o : options) {
        EXPECT_FALSE(o.Op(Dbc, msg));
        EXPECT_EQ(msg, Q(o.Message));
    }
    Fail("bcp_done");
    EXPECT_FALSE(BcpDone(Dbc, msg));
    EXPECT_EQ(msg, Q("bcp_done Failed:"));
    EXPECT_EQ(BcpRefCount(), 0); // released all the same

    Fail("bcp_initA");
    EXPECT_FALSE(BcpInit(Dbc, "target", "", msg));
    EXPECT_EQ(msg, Q("bcp_init Failed:"));
    EXPECT_EQ(BcpRefCount(), 1); // the caller still releases it
}

// Statement text with characters beyond the Basic Multilingual Plane: the
// SQLite driver garbles their surrogate pairs in the wide calls.
class StatementText : public TDbTest {
protected:
    TInvariantSettings Settings;
};

// The same statements go once through direct execution and once through prepare and execute. Then
// both texts must come back whole from the table.
TEST_P(StatementText, CharactersBeyondTheBasicPlaneReachTheServerWhole)
{
    exec({Q("create table pics (name varchar(40))")});
    TOdbcEnv env;
    TOdbcDbc dbc;
    QString msg;
    ASSERT_TRUE(OdbcConnect(env, dbc, cs, {}, {}, msg)) << msg.toStdString();
    EXPECT_TRUE(ExecOdbcDirect(dbc, Q("insert into pics values ('direct 😀')"), msg)) << msg.toStdString();
    TOdbcStmt stmt;
    ASSERT_TRUE(PrepareOdbcStatement(env, dbc, stmt, Q("insert into pics values ('prepared 𝄞')"), msg))
        << msg.toStdString();
    EXPECT_TRUE(SQL_SUCCEEDED(Odbc.SQLExecute(stmt)));
    stmt.Free();
    OdbcDisconnect(env, dbc);
    EXPECT_EQ(rows(Q("select name from pics where name in ('direct 😀', 'prepared 𝄞') order by name")),
              (QList<QStringList>{{Q("direct 😀")}, {Q("prepared 𝄞")}}));
}

// Runs this suite once for each database parameter the macro supplies.
VX_INSTANTIATE_DB_TEST_SUITE(StatementText);
