// The SQL Server writer on the "SQL Server" alias (SQLite) with the stand-in
// bulk-copy library, whose rows land in the SQLite file through ODBC.

#include "SQLImporterDMUn.h"

#include "OdbcTestSupport.h"
#include "qeltools.h"

#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// Turns a UTF-8 literal into a QString, so non-ASCII text such as "Grüße" or an emoji in the
// source keeps its characters.
QString Q(const char *S) { return QString::fromUtf8(S); }

// Builds a field definition from number, name, kind, length and mapping only. Value, TimeStamp,
// DataType and the other members keep their defaults until a test sets them.
TQELFieldDef Field(int No, const char *Name, uint8_t Kind, int Length, TMappingType Mapping = mtMappedTo)
{
    TQELFieldDef f;
    f.No = No;
    f.Name = Q(Name);
    f.FieldKind = Kind;
    f.Length = Length;
    f.MappingType = Mapping;
    return f;
}

// Gives the raw UTF-16 code units of S in host byte order, two bytes each, so a surrogate pair
// takes four bytes. For example, "Ab" on a little-endian host gives 41 00 62 00.
QByteArray Utf16Bytes(const QString &S) { return QByteArray(reinterpret_cast<const char *>(S.utf16()), S.size() * 2); }

// What a buffer sends: its indicator and the bytes it covers.
struct TSent {
    // The byte count the buffer reports; negative means NULL.
    int Indicator;
    QByteArray Bytes;
    // Both members are compared, so EXPECT_EQ can check a whole buffer at once.
    bool operator==(const TSent &O) const { return Indicator == O.Indicator && Bytes == O.Bytes; }
};
// Lets gtest print a mismatch as the indicator followed by the bytes in hex.
std::ostream &operator<<(std::ostream &os, const TSent &S)
{
    return os << S.Indicator << " [" << S.Bytes.toHex(' ').toStdString() << "]";
}
// Copies exactly Indicator() bytes from the buffer, and none when the indicator is negative. A
// zero byte after 8-bit text is therefore left out here and checked on its own.
TSent Sent(const TBcpBuffer &B)
{
    const int n = B.Indicator();
    return {n, n < 0 ? QByteArray() : QByteArray(reinterpret_cast<const char *>(B.Data()), n)};
}

// Keeps a TInvariantSettings alive for the whole of each test in this fixture and in BulkCopyRun,
// which derives from it.
class SqlBcpValues : public ::testing::Test {
protected:
    TInvariantSettings Invariant;
};
} // namespace

// BcpBufferSize is 4 × Length + 24 for lengths 1 to 255, e.g. 1 → 28, 10 → 64, 255 → 1044. From
// 256 up, and for zero or a negative length, it is the fixed unbounded size 65,559, which is a
// 4-byte indicator plus 65,555 bytes.
TEST(SqlBcpBuffers, SizedForFourBytesPerCharacter)
{
    const struct {
        int Length, Size;
    } cases[] = {{1, 28}, {10, 64}, {255, 1044}, {256, 65559}, {4000, 65559}, {0, 65559}, {-1, 65559}};
    for (const auto &c : cases)
        EXPECT_EQ(BcpBufferSize(c.Length), c.Size) << c.Length;
}

TEST_F(SqlBcpValues, BuffersHoldEachKindAsTheServerReadsIt)
{
    const QString emoji = Q("\xF0\x9F\x98\x80"); // 4 bytes in UTF-8, a surrogate pair in UTF-16
    // A date's buffer holds "yyyymmdd hh:mm:ss.fff" and then a zero byte: 21 characters plus the
    // zero, 22 bytes, which is why the literal is given an explicit length.
    const TTimeStampRec may27 = Stamp(2009, 5, 27, 13, 45, 10, 250);
    const QByteArray dateText("20090527 13:45:10.250\0", 22);
    // In these cases, 8-bit text goes out as UTF-8: "Grüße" is 5 characters but 7 bytes, and ten
    // emoji take 40 bytes, within the four bytes per character the buffer allows. An empty value
    // is NULL, as is a blank float. Integers are trimmed and normalised, so "  007" becomes "7". A
    // smalldatetime drops the seconds (14 bytes). Server text goes as written unless a timestamp
    // is set.
    const struct {
        uint8_t Kind;
        int Length;
        QString Value;
        TTimeStampRec Stamp;
        TSent Expected;
        bool ServerText = false; // a source database's text, for the server to read
    } cases[] = {
        {fkChar, 10, Q("Ab"), {}, {2, "Ab"}},
        {fkWideChar, 10, Q("Ab"), {}, {4, QByteArray("A\0b\0", 4)}},
        {fkChar, 10, emoji.repeated(10), {}, {40, WideToAnsi(emoji.repeated(10))}},
        {fkWideChar, 10, emoji.repeated(10) , {}, {40, Utf16Bytes(emoji.repeated(10))}},
        {fkChar, 10, Q("Grüße"), {}, {7, "Gr\xC3\xBC\xC3\x9F" "e"}},
        {fkChar, 10, {}, {}, {-1, {}}},
        {fkWideChar, 10, {}, {}, {-1, {}}},
        {fkDate, 23, Q("27/05/2009 13:45:10"), may27, {21, dateText.left(21)}},
        {fkSmallDateTime, 16, Q("27/05/2009 13:45"), may27, {14, dateText.left(14)}},
        {fkDate, 23, Q("not read"), {}, {-1, {}}},     // an all-zero date is NULL
        {fkInteger, 10, Q("-42"), {}, {3, "-42"}},
        {fkSmallInt, 5, Q("  007"), {}, {1, "7"}},
        {fkFloat, 15, Q("1234.5"), {}, {6, "1234.5"}},
        {fkFloat, 15, Q(" \t"), {}, {-1, {}}},
        {fkDate, 23, Q("infinity"), {}, {8, "infinity"}, true},
        {fkSmallDateTime, 16, Q("10000-01-01 00:00"), {}, {17, "10000-01-01 00:00"}, true},
        {fkSmallDateTime, 16, Q("27/05/2009 13:45"), may27, {14, dateText.left(14)}, true},
        {fkFloat, 15, Q("NaN"), {}, {3, "NaN"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        // Each case uses a fresh writer, so no value carries over from the case before.
        TSQLImporterDM dm;
        TQELFieldDefs defs{Field(1, "F", c.Kind, c.Length)};
        // Prepare lays out the buffers from the definitions, so Value, TimeStamp and ServerText
        // are filled only after it.
        dm.Prepare(defs, Q("t"));
        defs[0].Value = c.Value;
        defs[0].TimeStamp = c.Stamp;
        defs[0].ServerText = c.ServerText;
        ASSERT_TRUE(dm.SetValue(defs[0]));
        EXPECT_EQ(Sent(dm.BcpBuffers()[0]), c.Expected);
        // 8-bit text is followed by a zero byte.
        if (c.Expected.Indicator >= 0 && c.Kind != fkWideChar) {
            // With a timestamp, a smalldatetime reports 14 bytes but its zero byte sits at offset
            // 21, after the full formatted text. Every other 8-bit value has its zero byte right
            // after the bytes it reports.
            const bool stamp = c.Kind == fkSmallDateTime && !IsEmptyTimeStamp(c.Stamp);
            EXPECT_EQ(dm.BcpBuffers()[0].Data()[stamp ? 21 : c.Expected.Indicator], 0);
        }
    }
}

// A date goes with the fraction digits its column takes (seven for the
// types whose scale says so) and, where the column keeps one, its zone.
TEST_F(SqlBcpValues, DatesKeepTheDigitsAndTheZoneTheirColumnTakes)
{
    // The fractions are cut, not rounded: 123456789 gives .123 for DATETIME and .1234567 at scale
    // 7. DATETIME2 at scale 0 still gets three digits.
    TTimeStampRec stamp = Stamp(2024, 3, 1, 12, 34, 56, 0);
    stamp.Fractions = 123456789;
    TTimeStampRec zoned = stamp;
    zoned.HasZone = true;
    // -330 minutes is printed as -05:30, that is, 5 hours and 30 minutes behind.
    zoned.ZoneMinutes = -330;
    const struct {
        const char *Type;
        int Scale;
        TTimeStampRec Stamp;
        const char *Sent;
    } cases[] = {
        {"DATETIME", 3, stamp, "20240301 12:34:56.123"},
        {"DATETIME2", 7, stamp, "20240301 12:34:56.1234567"},
        {"DATETIME2", 0, stamp, "20240301 12:34:56.123"},
        {"DATETIMEOFFSET", 7, zoned, "20240301 12:34:56.1234567 -05:30"},
        {"DATETIME2", 7, zoned, "20240301 12:34:56.1234567"}, // no place for the zone
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Scale));
        TSQLImporterDM dm;
        // The column's type and scale go on the definition before Prepare. The value itself comes
        // afterwards.
        TQELFieldDefs defs{Field(1, "F", fkDate, 27)};
        defs[0].DataType = Q(c.Type);
        defs[0].Scale = c.Scale;
        dm.Prepare(defs, Q("t"));
        // "x" only makes the value non-empty; the text sent comes from TimeStamp alone.
        defs[0].Value = Q("x");
        defs[0].TimeStamp = c.Stamp;
        ASSERT_TRUE(dm.SetValue(defs[0]));
        // The expected indicator is the text length; the zero byte after it is not counted.
        EXPECT_EQ(Sent(dm.BcpBuffers()[0]), (TSent{int(strlen(c.Sent)), c.Sent}));
    }
}

// A comma decimal separator is set for the process, so "-1234,5" is read under it, and the value
// must still go out as "-1234.5", 7 bytes.
TEST(SqlBcpBuffers, NumbersTravelWithAPointWhateverTheLocale)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = QLatin1Char(',');
    // The old settings are put back before any assertion runs. A failing ASSERT returns from the
    // test body and would otherwise leave the comma in place for later tests.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(fs);
    TSQLImporterDM dm;
    TQELFieldDefs defs{Field(1, "AMOUNT", fkFloat, 15)};
    dm.Prepare(defs, Q("t"));
    defs[0].Value = Q("-1234,5");
    const bool ok = dm.SetValue(defs[0]);
    SetFormatSettings(saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Sent(dm.BcpBuffers()[0]), (TSent{7, "-1234.5"}));
}

TEST_F(SqlBcpValues, AValueBeyondItsBufferIsRefusedAndNothingIsWritten)
{
    // Unbounded columns: 65,555 bytes behind the indicator, 8-bit text with its zero byte.
    const struct {
        // An 8-bit value needs its byte count plus the zero byte to fit in 65,555. So 65,554 "x"
        // fits and 65,555 does not, and 32,778 "é" at two bytes each make 65,556 bytes and are
        // refused. Wide text counts 2 bytes per unit: 32,777 units make 65,554 bytes and fit,
        // while 32,778 units make 65,556 and are refused.
        uint8_t Kind;
        QString Value;
        bool Fits;
    } cases[] = {
        {fkChar, QString(65554, QLatin1Char('x')), true},
        {fkChar, QString(65555, QLatin1Char('x')), false},
        {fkChar, Q("\xC3\xA9").repeated(32778), false}, // 65,556 bytes in UTF-8
        {fkWideChar, QString(32777, QLatin1Char('x')), true},
        {fkWideChar, QString(32778, QLatin1Char('x')), false},
        {fkInteger, QString(70000, QLatin1Char('9')), false}, // kinds with no length check
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value.size());
        TSQLImporterDM dm;
        // Length 0 makes MEMO an unbounded column with the fixed 65,559-byte buffer.
        TQELFieldDefs defs{Field(1, "MEMO", c.Kind, 0)};
        dm.Prepare(defs, Q("t"));
        // A first value is written so that a refused value can be shown to leave the earlier
        // contents in place.
        defs[0].Value = Q("12");
        ASSERT_TRUE(dm.SetValue(defs[0]));
        defs[0].Value = c.Value;
        EXPECT_EQ(dm.SetValue(defs[0]), c.Fits);
        if (c.Fits) {
            // When the value fits, the indicator is its byte count: two per UTF-16 unit for wide
            // text, and one per character for these ASCII 8-bit values.
            EXPECT_EQ(dm.BcpBuffers()[0].Indicator(), c.Kind == fkWideChar ? 2 * c.Value.size() : c.Value.size());
        } else {
            EXPECT_TRUE(defs[0].ErrorMessage.contains(Q("does not fit the bulk-copy buffer of field MEMO")))
                << defs[0].ErrorMessage.toStdString();
            // The buffer still holds the value before.
            const TSent before = c.Kind == fkWideChar ? TSent{4, Utf16Bytes(Q("12"))} : TSent{2, "12"};
            EXPECT_EQ(Sent(dm.BcpBuffers()[0]), before);
        }
    }
}

namespace {
// A bulk copy into a fresh SQLite file through the alias and the stand-in.
class BulkCopyRun : public SqlBcpValues {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Fake.Loaded());
        QString msg;
        ASSERT_TRUE(ExecSql(Db.ConnectionString(),
                            {Q("create table orders (id integer, name nvarchar(20), code varchar(10), "
                               "amount float, shipped varchar(30), booked varchar(30))"),
                             Q("create table audit (what varchar(20))")},
                            msg))
            << msg.toStdString();
        Dm.Connection.Server = "localhost";
        // Database carries the SQLite file's path, not a server database name.
        Dm.Connection.Database = WideToAnsi(Db.Path());
        Dm.Connection.UserName = "sa";
        Dm.Connection.Password = "secret";
        Dm.Connection.TransformationType = ttADD;
        Dm.FLoaderLogFile = Q("/tmp/runLD.log");
        // Every log entry is kept as "Status|Text", the form the tests compare against.
        Dm.WriteToLog = [this](const QString &Status, const QString &Text) { Logged << Status + Q("|") + Text; };
        // One definition per orders column, in table order, covering the six kinds the writer
        // binds.
        Defs = {Field(1, "id", fkInteger, 10),       Field(2, "name", fkWideChar, 20),
                Field(3, "code", fkChar, 10),        Field(4, "amount", fkFloat, 15),
                Field(5, "shipped", fkDate, 23),     Field(6, "booked", fkSmallDateTime, 16)};
    }
    QStringList FakeLog() { return Fake.Log().split('\n', Qt::SkipEmptyParts); }
    QList<QStringList> Rows()
    {
        // Ordered by id, so the comparisons do not depend on the order in which rows were saved.
        return QueryRows(Db.ConnectionString(), Q("select id, name, code, amount, shipped, booked from orders order by id"));
    }
    // Sets the values of one record (id, name, code, amount) and sends it
    // as record Id.
    bool Send(int Id, const QString &Name = Q("n"), const QString &Code = Q("c"))
    {
        // FRecordNo is the number the writer's messages use, so "records 4 to 6" in later tests
        // names these ids.
        Dm.FRecordNo = Id;
        Defs[0].Value = QString::number(Id);
        Defs[1].Value = Name;
        Defs[2].Value = Code;
        // The amount is derived from the id, e.g. 3 gives "3.5", so each row can be told apart.
        Defs[3].Value = QString::number(Id) + Q(".5");
        // Only the first four fields are set here, and the loop stops at the first refused value
        // without sending the record. Shipped and booked are left to the caller.
        for (int i = 0; i < 4; ++i)
            if (!Dm.SetValue(Defs[size_t(i)]))
                return false;
        return Dm.InsertRecord();
    }
    bool Start()
    {
        // Prepare comes before Connect, because the bcp_bind calls made while connecting bind the
        // buffers that Prepare laid out. Msg is cleared so that each call's message stands alone.
        Dm.Prepare(Defs, Q("orders"));
        Msg.clear();
        return Dm.Connect(Msg);
    }

    TFakeBcp Fake;
    TSqliteDb Db;
    TSQLImporterDM Dm;
    TQELFieldDefs Defs;
    QStringList Logged;
    QString Msg;
};
} // namespace

TEST_F(BulkCopyRun, RowsLandWithTheirValues)
{
    // With all four options on, the log gets four bcp_control calls: two carry text and two carry
    // -1.
    Dm.Connection.FireTriggers = Dm.Connection.KeepIdentity = Dm.Connection.KeepNulls =
        Dm.Connection.CheckConstraints = true;
    Dm.FSqlBefore = {Q("insert into audit values ('before')")};
    Dm.FSqlAfter = {Q("insert into audit values ('after')")};
    ASSERT_TRUE(Start()) << Msg.toStdString();
    EXPECT_EQ(FakeLog(), (QStringList{Q("bcp_initA orders data [] errors [/tmp/runLD.log] direction 1"),
                                      Q("bcp_control 10 FIRE_TRIGGERS"), Q("bcp_control 8 -1"),
                                      Q("bcp_control 5 -1"), Q("bcp_control 10 CHECK_CONSTRAINTS"),
                                      Q("bcp_bind 1 type 47 prefix 4 len -10"),
                                      Q("bcp_bind 2 type 239 prefix 4 len -10"),
                                      Q("bcp_bind 3 type 47 prefix 4 len -10"),
                                      Q("bcp_bind 4 type 47 prefix 4 len -10"),
                                      Q("bcp_bind 5 type 47 prefix 4 len -10"),
                                      Q("bcp_bind 6 type 47 prefix 4 len -10")}));
    // The bulk-copy library is held from Connect until Finish, which brings the count back to 0.
    EXPECT_EQ(BcpRefCount(), 1);

    // The date fields are set once, before Send, which touches only the first four fields.
    Defs[4].Value = Q("27/05/2009 13:45:10.250");
    Defs[4].TimeStamp = Stamp(2009, 5, 27, 13, 45, 10, 250);
    Defs[5].Value = Defs[4].Value;
    Defs[5].TimeStamp = Defs[4].TimeStamp;
    ASSERT_TRUE(Dm.SetValue(Defs[4]));
    ASSERT_TRUE(Dm.SetValue(Defs[5]));
    // The emoji goes into both the wide and the 8-bit column and must come back unchanged from
    // each.
    ASSERT_TRUE(Send(1, Q("Grüße \xF0\x9F\x98\x80"), Q("\xF0\x9F\x98\x80")));
    // A field the engine does not set keeps what the last record wrote.
    ASSERT_TRUE(Send(2, {}, Q("x")));
    EXPECT_TRUE(Dm.Finish(Msg)) << Msg.toStdString();
    EXPECT_EQ(BcpRefCount(), 0);
    EXPECT_EQ(Dm.FRowsLost, 0);
    EXPECT_EQ(Rows(), (QList<QStringList>{
                          {Q("1"), Q("Grüße \xF0\x9F\x98\x80"), Q("\xF0\x9F\x98\x80"), Q("1.5"),
                           Q("20090527 13:45:10.250"), Q("20090527 13:45")},
                          {Q("2"), {}, Q("x"), Q("2.5"), Q("20090527 13:45:10.250"), Q("20090527 13:45")}}));
    // One row each shows that FSqlBefore ran at Connect and FSqlAfter ran at Finish.
    EXPECT_EQ(QueryRows(Db.ConnectionString(), Q("select what from audit")),
              (QList<QStringList>{{Q("before")}, {Q("after")}}));
    // No entry at all, error or otherwise, is logged on a clean run.
    EXPECT_TRUE(Logged.isEmpty()) << Logged.join('\n').toStdString();
}

// With BatchSize 3 and 8 rows, bcp_batch follows the 3rd and the 6th row. Rows 7 and 8 are saved
// by bcp_done, not by a third batch.
TEST_F(BulkCopyRun, BatchesCommitEveryBatchSizeRows)
{
    Dm.Connection.BatchSize = 3;
    ASSERT_TRUE(Start()) << Msg.toStdString();
    for (int id = 1; id <= 8; ++id)
        ASSERT_TRUE(Send(id));
    EXPECT_TRUE(Dm.Finish(Msg)) << Msg.toStdString();
    // Keeps only the send, batch and completion calls, and writes each sendrow as "s" so the
    // sequence reads on one line.
    QStringList calls = FakeLog().filter(QRegularExpression(Q("^bcp_(sendrow|batch|done)")));
    calls.replaceInStrings(Q("bcp_sendrow"), Q("s"));
    EXPECT_EQ(calls.join(' '), Q("s s s bcp_batch s s s bcp_batch s s bcp_done"));
    EXPECT_EQ(Rows().size(), 8);
    // RowsSent counts all 8 rows, including the two saved only by bcp_done.
    EXPECT_EQ(Dm.RowsSent(), 8);
}

// When no row is sent, Finish succeeds and releases the library without calling bcp_done, and
// FSqlAfter still runs.
TEST_F(BulkCopyRun, NothingSentReleasesTheLibraryWithoutCompleting)
{
    Dm.FSqlAfter = {Q("insert into audit values ('after')")};
    Dm.FLoaderLogFile.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(FakeLog().first(), Q("bcp_initA orders data [] errors [(null)] direction 1"));
    EXPECT_TRUE(Dm.Finish(Msg)) << Msg.toStdString();
    EXPECT_EQ(FakeLog().filter(Q("bcp_done")).size(), 0);
    EXPECT_EQ(BcpRefCount(), 0);
    EXPECT_EQ(QueryRows(Db.ConnectionString(), Q("select what from audit")).size(), 1);
}

// After a cancel, Finish still calls bcp_done, so the row already sent is kept. The FSqlAfter
// insert is not run, which leaves audit empty.
TEST_F(BulkCopyRun, ACancelledRunCompletesTheCopyButSkipsTheSqlAfter)
{
    Dm.FSqlAfter = {Q("insert into audit values ('after')")};
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Send(1));
    Dm.FCancelled = true;
    EXPECT_TRUE(Dm.Finish(Msg)) << Msg.toStdString();
    EXPECT_EQ(FakeLog().last(), Q("bcp_done"));
    EXPECT_EQ(Rows().size(), 1);
    EXPECT_TRUE(QueryRows(Db.ConnectionString(), Q("select what from audit")).isEmpty());
}

TEST_F(BulkCopyRun, ASqlFunctionFieldRefusesTheRunBeforeAnythingHappens)
{
    // Field 7 is mapped as an SQL function, which makes Start fail before bcp_initA is called, so
    // the log is empty and the library is not held.
    Defs.push_back(Field(7, "stamp", fkChar, 20, mtSqlFunction));
    Defs.back().Expression = Q("getdate()");
    EXPECT_FALSE(Start());
    EXPECT_EQ(Msg, Q("Using of Sql Functions is not allowed stamp"));
    EXPECT_TRUE(FakeLog().isEmpty());
    EXPECT_EQ(BcpRefCount(), 0);
    // Handed to SetValue all the same, the field stops the run.
    EXPECT_FALSE(Dm.SetValue(Defs.back()));
    // The refusal cancels the run and logs the same text as an Error.
    EXPECT_TRUE(Dm.FCancelled);
    EXPECT_EQ(Logged, QStringList{Q("Error|Using of Sql Functions is not allowed stamp")});
}

TEST_F(BulkCopyRun, FailuresWhileStartingReleaseEverything)
{
    // Every failure has to leave the library released. bcp_init and bcp_control failures come back
    // in Msg. A bcp_bind failure leaves Msg empty and is logged instead, naming the first field,
    // id, with its still empty value.
    const struct {
        const char *Failing;
        bool TriggersOnly;
        QString Msg;
        QString Logged;
    } cases[] = {
        {"bcp_initA", false, Q("bcp_init Failed:"), {}},
        {"bcp_control", true, Q("SetFireTriggers Failed:"), {}},
        {"bcp_bind", false, {}, Q("Error|bcp_bind Failed. Field:id Value:  ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Failing);
        Fake.Reset();
        Logged.clear();
        Fake.Fail(c.Failing);
        // FireTriggers is on only for the bcp_control case, so that Start makes a control call
        // which can fail.
        Dm.Connection.FireTriggers = c.TriggersOnly;
        EXPECT_FALSE(Start());
        EXPECT_EQ(Msg, c.Msg);
        EXPECT_EQ(Logged.join('\n'), c.Logged);
        EXPECT_EQ(BcpRefCount(), 0);
    }
    // A path in a folder that does not exist makes the ODBC connect itself fail, before any
    // bulk-copy call.
    Dm.Connection.Database = "/no/such/folder/db.sqlite";
    Fake.Reset();
    EXPECT_FALSE(Start());
    EXPECT_TRUE(Msg.startsWith(Q("Failed to Connect to Sql Server: SQLDriverConnect Failed:"))) << Msg.toStdString();
}

// With BatchSize 2, the second record's send fails. Send returns false and the writer puts the
// reason in FLastError without logging it.
TEST_F(BulkCopyRun, AFailedSendRejectsOnlyItsRecord)
{
    Dm.Connection.BatchSize = 2;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Send(1));
    Fake.Fail("bcp_sendrow");
    EXPECT_FALSE(Send(2));
    // The reason is the record's, which the engine logs with it.
    EXPECT_EQ(Dm.FLastError, Q("bcp_sendrow failed: "));
    EXPECT_EQ(Logged, QStringList{});
    // The batch check ran all the same.
    EXPECT_EQ(FakeLog().last(), Q("bcp_batch"));
    // The failure is cleared so bcp_done succeeds. The refused row is not counted among the lost
    // rows.
    Fake.Reset();
    EXPECT_TRUE(Dm.Finish(Msg)) << Msg.toStdString();
    EXPECT_EQ(Dm.FRowsLost, 0);
}

TEST_F(BulkCopyRun, AFailedBatchFailsTheRunAndTakesBackItsRows)
{
    Dm.Connection.BatchSize = 3;
    Dm.FSqlAfter = {Q("insert into audit values ('after')")};
    ASSERT_TRUE(Start());
    for (int id = 1; id <= 5; ++id)
        ASSERT_TRUE(Send(id));
    Fake.Fail("bcp_batch");
    try {
        Send(6);
        // Reached only if Send returns at all, which fails the test.
        ADD_FAILURE() << "a lost batch must end the run";
    } catch (const EQelError &e) {
        EXPECT_EQ(e.Message, Q("The batch sent from records 4 to 6 was not saved: bcp_batch failed:"));
    }
    EXPECT_EQ(Logged, QStringList{Q("Error|bcp_batch failed: ")});
    // Rows 4 and 5 were reported written; row 6 fails with the run.
    EXPECT_EQ(Dm.FRowsLost, 2);
    // Finish fails with the same message and skips FSqlAfter, leaving only the 3 rows from the
    // first batch.
    EXPECT_FALSE(Dm.Finish(Msg));
    EXPECT_EQ(Msg, Q("The batch sent from records 4 to 6 was not saved: bcp_batch failed:"));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_TRUE(QueryRows(Db.ConnectionString(), Q("select what from audit")).isEmpty());
    EXPECT_EQ(BcpRefCount(), 0);
}

// Rows 4 and 5 are waiting when bcp_done fails. Both are lost, Finish fails and names records 4 to
// 5, and FSqlAfter is skipped.
TEST_F(BulkCopyRun, AFailedCompletionLosesTheLastBatchAndFailsFinish)
{
    Dm.Connection.BatchSize = 3;
    Dm.FSqlAfter = {Q("insert into audit values ('after')")};
    ASSERT_TRUE(Start());
    for (int id = 1; id <= 5; ++id)
        ASSERT_TRUE(Send(id));
    Fake.Fail("bcp_done");
    EXPECT_FALSE(Dm.Finish(Msg));
    EXPECT_EQ(Msg, Q("bcp_done Failed: The rows sent from records 4 to 5 were not saved."));
    EXPECT_EQ(Dm.FRowsLost, 2);
    EXPECT_TRUE(QueryRows(Db.ConnectionString(), Q("select what from audit")).isEmpty());
    EXPECT_EQ(BcpRefCount(), 0);
}

// Unsaved(1) makes the batch after row 3 report 3 − 1 = 2 saved rows. The writer logs the
// shortfall, but Send still succeeds.
TEST_F(BulkCopyRun, RowsTheServerDidNotSaveAreCountedAndReported)
{
    Dm.Connection.BatchSize = 3;
    ASSERT_TRUE(Start());
    for (int id = 1; id <= 2; ++id)
        ASSERT_TRUE(Send(id));
    Fake.Unsaved(1);
    ASSERT_TRUE(Send(3));
    EXPECT_EQ(Logged, QStringList{Q("Error|1 of the 3 rows sent from records 1 to 3 were not saved by the server; "
                                    "see the loader log")});
    ASSERT_TRUE(Send(4));
    // Row 4 goes out alone with bcp_done, which reports 1 − 1 = 0 saved. Finish then fails, its
    // message joins both shortfalls, and FRowsLost is 2, one for each report.
    Fake.Unsaved(1);
    EXPECT_FALSE(Dm.Finish(Msg));
    EXPECT_EQ(Dm.FRowsLost, 2);
    EXPECT_EQ(Msg, Q("1 of the 3 rows sent from records 1 to 3 were not saved by the server; see the loader log "
                     "1 of the 1 rows sent from record 4 were not saved by the server; see the loader log"));
}

// Both the ODBC and the bulk-copy library names point at the scripted driver manager. The writer
// must then drive the copy through connection attributes, and the log filter keeps only the
// attribute lines whose number starts with 15.
TEST(SqlBulkCopyRoute, DriversWithoutEntryPointsAreReachedThroughConnectionAttributes)
{
    // The scripted driver manager exports no bcp_* names, like a FreeTDS driver.
    const QString path = FakeLibraryPath("VX_FAKE_ODBC_LIBRARY");
    TFakeLibrary fake(path);
    ASSERT_TRUE(fake.Loaded());
    // ODBC is unloaded before the names change, so the scripted library is the one loaded next.
    // The names are put back at the end so that later tests load the usual libraries.
    UnloadOdbc();
    SetOdbcLibraryName(path);
    SetBcpLibraryName(path);
    fake.Get<void()>("fakeodbc_reset")();
    bool ok = false;
    {
        TSQLImporterDM dm;
        dm.Connection.Server = "db.example";
        dm.Connection.Database = "SALES";
        dm.Connection.TransformationType = ttADD;
        dm.FLoaderLogFile = Q("/tmp/runLD.log");
        TQELFieldDefs defs{Field(1, "ID", fkInteger, 10)};
        dm.Prepare(defs, Q("orders"));
        QString msg;
        ok = dm.Connect(msg);
        defs[0].Value = Q("7");
        // Each step runs only if the ones before it succeeded, and ok reports the whole chain.
        ok = ok && dm.SetValue(defs[0]) && dm.InsertRecord() && dm.Finish(msg);
        EXPECT_TRUE(ok) << msg.toStdString();
    }
    const QStringList calls =
        Q(fake.Get<const char *()>("fakeodbc_log")()).split('\n', Qt::SkipEmptyParts).filter(Q("attr 15"));
    UnloadOdbc();
    SetOdbcLibraryName(QStringLiteral("libodbc.so.2"));
    SetBcpLibraryName({});
    EXPECT_EQ(calls, (QStringList{Q("attr 1500 table orders data null errors /tmp/runLD.log direction 1"),
                                  Q("attr 1506 prefix 4 len -10 type 47 column 1"), Q("attr 1503 value 0"),
                                  Q("attr 1505")}));
    // Nothing holds the bulk-copy library once the writer is gone.
    EXPECT_EQ(BcpRefCount(), 0);
}

namespace {
enum TBackend { bkSQLite, bkPostgres };

// Gives gtest the suffix each parameter adds to the test names.
std::string BackendName(const testing::TestParamInfo<TBackend> &Info)
{
    return Info.param == bkSQLite ? "SQLite" : "PostgreSQL";
}

using TRecord = std::map<QString, QString>;

// The other transformation types: prepared statements on the connection the
// "SQL Server" driver name leads to (SQLite, or the PostgreSQL test server).
class SqlServerStatements : public testing::TestWithParam<TBackend> {
protected:
    // SQLite uses the temporary file. PostgreSQL is skipped when the alias is not ready, before
    // FConn is set. The table name is unique per test, ID is its primary key, and the QTY check
    // against negatives lets an update fail on purpose.
    void SetUp() override
    {
        if (GetParam() == bkSQLite) {
            FConn = FSqlite.ConnectionString();
            FServer = Q("localhost");
            FDatabase = FSqlite.Path();
        } else {
            FAlias = std::make_unique<TSqlServerOnPostgres>();
            if (!FAlias->Ready())
                GTEST_SKIP() << "PostgreSQL test server not started (scripts/test starts it)";
            FConn = PostgresConnectionString();
            FServer = FAlias->Host;
            FDatabase = FAlias->Database;
            FUser = FAlias->UserName;
            FPassword = FAlias->Password;
        }
        T = UniqueName(Q("w11_items"));
        Exec(Q("create table ") + T + Q(" (ID integer primary key, NAME varchar(20), QTY integer check (QTY >= 0))"));
    }
    void TearDown() override
    {
        // Drops the table only when SetUp set a connection string, i.e. not after a skip; a
        // failing drop is ignored.
        QString msg;
        if (!FConn.isEmpty())
            ExecSql(FConn, {Q("drop table ") + T}, msg);
        FAlias.reset();
    }
    // An ASSERT inside a void helper only returns from the helper, so the test that called it goes
    // on.
    void Exec(const QString &Sql)
    {
        QString msg;
        ASSERT_TRUE(ExecSql(FConn, {Sql}, msg)) << msg.toStdString();
    }
    QStringList Table()
    {
        // Each row is joined as "ID|NAME|QTY", with NULL as an empty field, in ID order.
        QStringList rows;
        for (const QStringList &row : QueryRows(FConn, Q("select ID, NAME, QTY from ") + T + Q(" order by ID")))
            rows << row.join(QLatin1Char('|'));
        return rows;
    }
    void Seed()
    {
        // Every case starts from the same two rows, (1, a, 10) and (2, b, 20).
        Exec(Q("delete from ") + T);
        Exec(Q("insert into ") + T + Q(" (ID, NAME, QTY) values (1, 'a', 10)"));
        Exec(Q("insert into ") + T + Q(" (ID, NAME, QTY) values (2, 'b', 20)"));
    }
    void SetUpWriter(TSQLImporterDM &Dm, TTransformationType Type, bool CommitData = false)
    {
        Dm.Connection.Server = WideToAnsi(FServer);
        Dm.Connection.Database = WideToAnsi(FDatabase);
        Dm.Connection.UserName = WideToAnsi(FUser);
        Dm.Connection.Password = WideToAnsi(FPassword);
        Dm.Connection.TargetTable = WideToAnsi(T);
        Dm.Connection.TransformationType = Type;
        // CommitData is off unless a test asks for it.
        Dm.Connection.CommitData = CommitData;
        Dm.WriteToLog = [this](const QString &S, const QString &M) { Logged << S + Q("|") + M; };
    }
    // The engine's loop: field definitions, then per record SetValue and the type's writes.
    // Returns the records written; Msg gets the writer's message.
    int Run(TSQLImporterDM &Dm, const std::vector<TRecord> &Records, bool &Finished, QString &Msg)
    {
        TQELFieldDefs defs;
        // The definitions are read from the table itself and all mapped, with ID as the key
        // whatever the case of its name.
        Dm.GetFieldDefs(T, defs);
        for (TQELFieldDef &f : defs) {
            f.MappingType = mtMappedTo;
            f.Key = f.Name.toUpper() == Q("ID");
        }
        Dm.Prepare(defs, T);
        Finished = false;
        if (!Dm.Connect(Msg))
            return 0;
        int written = 0;
        for (const TRecord &r : Records) {
            bool ok = true;
            for (TQELFieldDef &f : defs) {
                // Records are keyed by upper-case column name. A column missing from the record
                // gets an empty value, so Rec("1") leaves NAME and QTY empty.
                const auto it = r.find(f.Name.toUpper());
                f.Value = it == r.end() ? QString() : it->second;
                // After the first refused value, SetValue is not called again for this record. The
                // record is then skipped and not counted.
                ok = ok && Dm.SetValue(f);
            }
            if (!ok)
                continue;
            // UPDATE and DELETE write at once. Every other type checks first: a failed check is an
            // error, a missing row is inserted, and a found row is updated for ADDUPDATE and
            // otherwise skipped without being counted.
            switch (Dm.Connection.TransformationType) {
            case ttUPDATE: ok = Dm.UpdateRecord(); break;
            case ttDELETE: ok = Dm.DeleteRecord(); break;
            default: {
                const TExistsResult e = Dm.RecordExists();
                if (e == erFailed)
                    ok = false;
                else if (e == erNotFound)
                    ok = Dm.InsertRecord();
                else if (Dm.Connection.TransformationType == ttADDUPDATE)
                    ok = Dm.UpdateRecord();
                else
                    continue;
            }
            }
            if (!ok) // the reason, as the engine logs it
                Logged << Q("Error|") + Dm.FLastError;
            written += ok;
        }
        // Finish runs even when some records failed, and its result is reported apart from the
        // count.
        Finished = Dm.Finish(Msg);
        return written;
    }

    TSqliteDb FSqlite;
    std::unique_ptr<TSqlServerOnPostgres> FAlias;
    QString FConn, FServer, FDatabase, FUser, FPassword;
    QString T;
    QStringList Logged;
};

TRecord Rec(const char *Id, const char *Name = nullptr, const char *Qty = nullptr)
{
    // ID is always present; a null NAME or QTY leaves that column out of the record.
    TRecord r{{Q("ID"), Q(Id)}};
    if (Name)
        r[Q("NAME")] = Q(Name);
    if (Qty)
        r[Q("QTY")] = Q(Qty);
    return r;
}
} // namespace

TEST_P(SqlServerStatements, EveryOtherTransformationType)
{
    // ADDONLY writes only id 3 and keeps id 1 as "a|10". ADDUPDATE updates 1 and inserts 5. UPDATE
    // counts 2 records, although id 9 matches no row. DELETE removes id 1.
    const struct {
        TTransformationType Type;
        std::vector<TRecord> Records;
        int Written;
        QStringList After;
    } cases[] = {
        {ttADDONLY, {Rec("1", "new", "99"), Rec("3", "c", "30")}, 1, {Q("1|a|10"), Q("2|b|20"), Q("3|c|30")}},
        {ttADDUPDATE, {Rec("1", "one", "11"), Rec("5", "e", "50")}, 2, {Q("1|one|11"), Q("2|b|20"), Q("5|e|50")}},
        {ttUPDATE, {Rec("2", "two", "22"), Rec("9", "none", "0")}, 2, {Q("1|a|10"), Q("2|two|22")}},
        {ttDELETE, {Rec("1")}, 1, {Q("2|b|20")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(TransformationTypeWord(c.Type).toStdString());
        // Seed restores the table for each case, so no case depends on the one before.
        Seed();
        TSQLImporterDM dm;
        SetUpWriter(dm, c.Type);
        bool finished = false;
        QString msg;
        EXPECT_EQ(Run(dm, c.Records, finished, msg), c.Written) << Logged.join('\n').toStdString();
        EXPECT_TRUE(finished) << msg.toStdString();
        EXPECT_EQ(Table(), c.After);
        EXPECT_EQ(BcpRefCount(), 0); // no bulk copy for these
    }
}

TEST_P(SqlServerStatements, OneFailedUpdateRollsBackTheRunUnlessEveryStatementCommits)
{
    // QTY -1 breaks the check, so the second update fails in both runs. With CommitData the first
    // update stays and Finish succeeds. Without it, the whole run is rolled back and the table
    // keeps its seeded rows.
    for (const bool commitData : {false, true}) {
        SCOPED_TRACE(commitData);
        Seed();
        Logged.clear();
        TSQLImporterDM dm;
        SetUpWriter(dm, ttUPDATE, commitData);
        bool finished = false;
        QString msg;
        // One record is written either way, and exactly one update error is logged.
        EXPECT_EQ(Run(dm, {Rec("1", "one", "11"), Rec("2", "two", "-1")}, finished, msg), 1);
        EXPECT_EQ(Logged.filter(Q("Error|Update failed: ")).size(), 1) << Logged.join('\n').toStdString();
        if (commitData) {
            EXPECT_TRUE(finished) << msg.toStdString();
            EXPECT_EQ(Table(), (QStringList{Q("1|one|11"), Q("2|b|20")}));
        } else {
            EXPECT_FALSE(finished);
            EXPECT_TRUE(msg.endsWith(Q("Transformation rolled back"))) << msg.toStdString();
            EXPECT_EQ(Table(), (QStringList{Q("1|a|10"), Q("2|b|20")}));
        }
    }
}

// Each SqlServerStatements test runs once per backend, named SQLite or PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, SqlServerStatements, testing::Values(bkSQLite, bkPostgres), BackendName);

// A connection that breaks while rows are sent, or while a statement runs:
// the writer says so (the engine then ends the run) and logs no error of
// its own for it.
TEST(SqlServerLostConnection, TheWriterSaysTheConnectionIsGone)
{
    // The forwarder sits between the writer and the PostgreSQL test server, so the connection can
    // be cut in the middle of a run.
    TTcpForwarder forwarder;
    TSqlServerOnPostgres alias;
    if (!alias.Ready() || !forwarder.Ready())
        GTEST_SKIP() << "PostgreSQL test server not started (scripts/test starts it)";
    // Pointing PGPORT at the forwarder sends the alias's connection through it.
    qputenv("PGPORT", QByteArray::number(forwarder.Port())); // the alias puts it back
    TFakeBcp bcp;
    ASSERT_TRUE(bcp.Loaded());
    const QString table = UniqueName(Q("w11_lost"));
    QString msg;
    ASSERT_TRUE(ExecSql(PostgresConnectionString(), {Q("create table ") + table + Q(" (id integer, name varchar(20))")},
                        msg))
        << msg.toStdString();
    // ADD goes through bulk copy and UPDATE through statements, and each gets a forwarder that has
    // not been cut.
    for (TTransformationType type : {ttADD, ttUPDATE}) {
        SCOPED_TRACE(TransformationTypeWord(type).toStdString());
        TTcpForwarder *through = &forwarder;
        std::unique_ptr<TTcpForwarder> again;
        if (type != ttADD) { // the first is cut: a new one on the same port is not to be had
            again = std::make_unique<TTcpForwarder>();
            qputenv("PGPORT", QByteArray::number(again->Port()));
            through = again.get();
        }
        TSQLImporterDM dm;
        QStringList logged;
        dm.Connection.Server = WideToAnsi(alias.Host);
        dm.Connection.Database = WideToAnsi(alias.Database);
        dm.Connection.UserName = WideToAnsi(alias.UserName);
        dm.Connection.Password = WideToAnsi(alias.Password);
        dm.Connection.TargetTable = WideToAnsi(table);
        dm.Connection.TransformationType = type;
        dm.Connection.CommitData = true;
        dm.WriteToLog = [&logged](const QString &S, const QString &M) { logged << S + Q("|") + M; };
        TQELFieldDefs defs = {Field(1, "id", fkInteger, 10), Field(2, "name", fkChar, 20)};
        // For UPDATE, the definitions come from the table, with id as the key.
        if (type != ttADD) {
            defs.clear();
            dm.GetFieldDefs(table, defs);
            for (TQELFieldDef &f : defs) {
                f.MappingType = mtMappedTo;
                f.Key = f.Name == Q("id");
            }
        }
        dm.Prepare(defs, table);
        ASSERT_TRUE(dm.Connect(msg)) << msg.toStdString();
        auto write = [&](int Id) {
            defs[0].Value = QString::number(Id);
            defs[1].Value = Q("n");
            defs[1].AnsiValue = "n";
            EXPECT_TRUE(dm.SetValue(defs[0]) && dm.SetValue(defs[1]));
            return type == ttADD ? dm.InsertRecord() : dm.UpdateRecord();
        };
        // The first write goes through on a live connection, and no loss is reported.
        EXPECT_TRUE(write(1));
        EXPECT_TRUE(dm.LostConnection().isEmpty());
        through->Cut();
        // After the cut, the write fails and LostConnection is no longer empty, while no Error
        // entry is logged.
        EXPECT_FALSE(write(2));
        EXPECT_FALSE(dm.LostConnection().isEmpty());
        EXPECT_TRUE(logged.filter(QRegularExpression(Q("^Error"))).isEmpty()) << logged.join('\n').toStdString();
        // Finish only ends the run; its result is not checked.
        dm.Finish(msg);
    }
    // The table is dropped once both types have run. An earlier ASSERT failure would leave it
    // behind.
    ExecSql(PostgresConnectionString(), {Q("drop table ") + table}, msg);
}
