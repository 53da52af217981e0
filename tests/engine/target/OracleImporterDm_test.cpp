#include "OracleFake.h"
#include "OracleImporterDmUn.h"
#include "WriterTestSupport.h"
#include "qeltools.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using vxtest::TargetField;

using TCall = TFakeOracleDriver::TCall;

TOracleFieldInfo column(const char *name, int type, int size = 0, int precision = 0, int scale = 0)
{
    return {QString::fromLatin1(name), type, size, precision, scale, true};
}

// The ORDERS table as the catalogue describes it.
TQELFieldDefs orderFields()
{
    return {TargetField(1, "ID", "NUMBER", fkFloat, 10, true), TargetField(2, "NAME", "VARCHAR2", fkChar, 20),
            TargetField(3, "NOTE", "NVARCHAR2", fkWideChar, 10), TargetField(4, "DT", "DATE", fkDate, 7),
            TargetField(5, "TS", "TIMESTAMP(6)", fkTimeStamp, 11), TargetField(6, "AMOUNT", "NUMBER", fkFloat, 12)};
}

QDateTime utc(const char *text)
{
    QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dt.setTimeSpec(Qt::UTC);
    return dt;
}

QString wallClock(const QVariant &v)
{
    return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// One record's values in column order; dates as "yyyy-MM-dd HH:mm:ss[.zzz]".
using Rec = std::vector<QString>;

Rec rec(int id, const QString &name = QStringLiteral("n"), const QString &note = {}, const char *dt = "",
        const char *ts = "", const QString &amount = {})
{
    return {QString::number(id), name, note, QString::fromLatin1(dt), QString::fromLatin1(ts), amount};
}

// What the engine does to a field before SetValue: the text, its 8-bit
// copy and, for a date column, the date read from it (the earlier record's
// date stays when the text is empty).
void fill(TQELFieldDef &f, const QString &v)
{
    f.Value = v;
    f.AnsiValue = WideToAnsi(v);
    if ((f.FieldKind == fkDate || f.FieldKind == fkTimeStamp) && !v.isEmpty()) {
        f.TimeStamp = vxtest::TimeStampOf(utc(v.toLatin1().constData()));
    }
}

struct Writer {
    std::shared_ptr<TFakeOracleDriver> fake = std::make_shared<TFakeOracleDriver>();
    TOracleImporterDm dm{fake};
    TQELFieldDefs defs = orderFields();
    QStringList log;
    // Each inserted record's outcome in order, and the reason of each refused one.
    std::vector<bool> outcomes;
    QStringList reasons;

    // queued: rows may wait for a full array, their outcomes coming later,
    // as when the engine lets records be written after they are read.
    explicit Writer(TTransformationType type = ttADD, bool directPath = false, int batchSize = 100,
                    bool queued = false)
    {
        dm.FBatchInserts = queued;
        dm.onRowWritten = [this](bool written) { outcome(written); };
        dm.Connection.UserName = "scott";
        dm.Connection.Password = "tiger";
        dm.Connection.Server = "ORCL";
        dm.Connection.TargetTable = "ORDERS";
        dm.Connection.TransformationType = type;
        dm.Connection.UseOracleDirectPath = directPath;
        dm.Connection.BatchSize = batchSize;
        dm.WriteToLog = [this](const QString &status, const QString &text) { log << status + QLatin1Char('|') + text; };
        fake->AddAnswer(QStringLiteral("^select \\* from \"ORDERS\" where 1=0$"),
                        {column("ID", 2, 22, 10, 0), column("NAME", 1, 20), column("NOTE", 1, 40), column("DT", 12, 7),
                         column("TS", 187, 11), column("AMOUNT", 2, 22, 12, 2)});
    }

    int existing = 0; // what the count statement answers

    void outcome(bool written)
    {
        outcomes.push_back(written);
        if (!written)
            reasons << dm.FLastError;
    }
    bool insert()
    {
        switch (dm.QueueInsert()) {
        case ioQueued: return true;
        case ioWritten: outcome(true); return true;
        default: outcome(false); return false;
        }
    }

    bool start()
    {
        fake->AddAnswer(QStringLiteral("^select count"), {column("REC_COUNT", 2)}, {{existing}});
        dm.Prepare(defs, QStringLiteral("ORDERS"));
        QString msg;
        const bool ok = dm.Connect(msg);
        EXPECT_TRUE(ok) << msg.toStdString();
        return ok;
    }

    bool setValues(const Rec &r)
    {
        bool ok = true;
        for (size_t i = 0; i < defs.size() && i < r.size(); ++i) {
            fill(defs[i], r[i]);
            ok = dm.SetValue(defs[i]) && ok;
        }
        return ok;
    }

    // One record the way the engine writes it for the transformation type.
    bool write(const Rec &r)
    {
        if (!setValues(r))
            return false;
        switch (dm.Connection.TransformationType) {
        case ttADD: return insert();
        case ttADDONLY: {
            const TExistsResult e = dm.RecordExists();
            return e == erNotFound ? insert() : e == erFound;
        }
        case ttUPDATE: return dm.UpdateRecord();
        case ttDELETE: return dm.DeleteRecord();
        default: {
            const TExistsResult e = dm.RecordExists();
            return e == erFound ? dm.UpdateRecord() : e == erNotFound && insert();
        }
        }
    }

    bool finish(QString &msg) { return dm.Finish(msg); }

    std::vector<TCall> inserts(std::optional<TFakeOracleDriver::TState> state = std::nullopt) const
    {
        return fake->CallsMatching(QStringLiteral("^insert into \"ORDERS\""), state);
    }
    // The ID of every row inserted, in order.
    std::vector<int> insertedIds(std::optional<TFakeOracleDriver::TState> state = std::nullopt) const
    {
        std::vector<int> ids;
        for (const TCall &c : inserts(state)) {
            const auto it = c.Values.count("F1") ? c.Values.find("F1") : c.Values.find("V1");
            ids.push_back(it->second.toInt());
        }
        return ids;
    }
    int count(const QString &event) const { return int(fake->Events.count(event)); }
};

// Fails the insert of every row whose ID is in Ids with a duplicate-key error.
void failInsertsOf(TFakeOracleDriver &fake, std::vector<int> Ids)
{
    fake.ErrorHook = [Ids](const TCall &c) -> std::optional<EOracleError> {
        if (!c.Sql.startsWith(QLatin1String("insert")))
            return std::nullopt;
        const auto it = c.Values.count("F1") ? c.Values.find("F1") : c.Values.find("V1");
        if (std::find(Ids.begin(), Ids.end(), it->second.toInt()) == Ids.end())
            return std::nullopt;
        return EOracleError(1, QStringLiteral("ORA-00001: unique constraint (HR.ORDERS_PK) violated"));
    };
}

} // namespace

TEST(OracleWriter, FieldDefinitionsFromTheCatalogue)
{
    for (const int bytesPerChar : {1, 3}) {
        SCOPED_TRACE(bytesPerChar);
        Writer w;
        w.fake->BytesPerChar = bytesPerChar;
        w.fake->AddAnswer(QStringLiteral("all_constraints"), {column("COLUMN_NAME", 1)}, {{QStringLiteral("id")}});
        const QVariant null;
        w.fake->AddAnswer(
            QStringLiteral("all_Tab_Columns"),
            {column("TABLE_NAME", 1), column("COLUMN_NAME", 1), column("DATA_TYPE", 1), column("DATA_LENGTH", 2),
             column("DATA_SCALE", 2), column("COLUMN_ID", 2), column("NULLABLE", 1), column("DATA_DEFAULT", 1),
             column("COMMENTS", 1)},
            {{"T", "ID", "NUMBER", 10, 0, 1, "N", null, "the key"},
             {"T", "NAME", "VARCHAR2", 20, null, 2, "Y", "'none'", null},
             {"T", "AMOUNT", "NUMBER", null, null, 3, "Y", null, null},
             {"T", "AT", "TIMESTAMP(6)", 11, 6, 4, "N", "SYSTIMESTAMP", null}});
        TQELFieldDefs defs;
        w.dm.GetFieldDefs(QStringLiteral("\"HR\".\"T\""), defs);

        ASSERT_EQ(defs.size(), 4u);
        struct Want {
            int no;
            const char *name, *type;
            int length, scale;
            bool mandatory, pk;
            const char *dbDefault, *comments;
            uint8_t kind;
        };
        const Want want[] = {
            {1, "ID", "NUMBER", 10, 0, true, true, "", "the key", fkFloat},
            {2, "NAME", "VARCHAR2", 20, 0, false, false, "'none'", "", bytesPerChar > 1 ? fkWideChar : fkChar},
            {3, "AMOUNT", "NUMBER", 0, 0, false, false, "", "", fkFloat},
            {4, "AT", "TIMESTAMP(6)", 11, 6, true, false, "SYSTIMESTAMP", "", fkTimeStamp},
        };
        for (size_t i = 0; i < 4; ++i) {
            const TQELFieldDef &f = defs[i];
            EXPECT_EQ(f.No, want[i].no);
            EXPECT_EQ(f.Name, QString::fromLatin1(want[i].name));
            EXPECT_EQ(f.DataType, QString::fromLatin1(want[i].type));
            EXPECT_EQ(f.Length, want[i].length) << f.Name.toStdString();
            EXPECT_EQ(f.Scale, want[i].scale);
            EXPECT_EQ(f.Mandatory, want[i].mandatory);
            EXPECT_EQ(f.PK, want[i].pk);
            EXPECT_EQ(f.DBDefault, QString::fromLatin1(want[i].dbDefault));
            EXPECT_EQ(f.Comments, QString::fromLatin1(want[i].comments));
            EXPECT_EQ(f.FieldKind, want[i].kind) << f.Name.toStdString();
        }
        // both catalogue queries get the name without quotes; the logon comes
        // from the connection and ends with the call
        for (const char *query : {"all_constraints", "all_Tab_Columns"}) {
            const auto calls = w.fake->CallsMatching(QString::fromLatin1(query));
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].Values.at("TB"), QVariant(QStringLiteral("HR.T")));
        }
        EXPECT_EQ(w.fake->LastUser, QStringLiteral("scott"));
        EXPECT_EQ(w.fake->LastPassword, QStringLiteral("tiger"));
        EXPECT_EQ(w.fake->LastDatabase, QStringLiteral("ORCL"));
        EXPECT_EQ(w.fake->OpenLinks, 0);
    }
}

TEST(OracleWriter, TableWithoutColumnsRaisesAndLogsOff)
{
    Writer w;
    w.fake->AddAnswer(QStringLiteral("all_Tab_Columns"), {column("TABLE_NAME", 1)}, {});
    TQELFieldDefs defs;
    try {
        w.dm.GetFieldDefs(QStringLiteral("HR.NOPE"), defs);
        FAIL() << "no exception";
    } catch (const EQelError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("The target table HR.NOPE does not exist"));
    }
    EXPECT_TRUE(defs.empty());
    EXPECT_EQ(w.fake->OpenLinks, 0);

    Writer down;
    down.fake->LogOnError = EOracleError(12541, QStringLiteral("ORA-12541: TNS:no listener"));
    EXPECT_THROW(down.dm.GetFieldDefs(QStringLiteral("HR.T"), defs), EOracleError);
}

// Rows reach the table one array at a time. Each record's outcome is its
// own row's, reported in order once its array is written, with the
// database's reason for a refused row, whichever record filled the array.
TEST(OracleWriter, ArrayBatchWithFailingRows)
{
    struct Case {
        std::vector<int> failing; // IDs whose insert fails
        std::vector<int> landed;  // IDs in the table at the end
    };
    const Case cases[] = {
        {{5}, {1, 2, 3, 4, 6, 7}},    // middle of the second array
        {{6}, {1, 2, 3, 4, 5, 7}},    // the row of the record that fills the array
        {{7}, {1, 2, 3, 4, 5, 6}},    // written by Finish
        {{2, 6}, {1, 3, 4, 5, 7}},
    };
    const QString duplicate = QStringLiteral("1 ORA-00001: unique constraint (HR.ORDERS_PK) violated");
    for (const Case &c : cases) {
        for (const bool commitData : {false, true}) {
            SCOPED_TRACE(testing::Message() << "first failing " << c.failing[0] << " commit " << commitData);
            Writer w(ttADD, false, 3, true);
            w.dm.Connection.CommitData = commitData;
            failInsertsOf(*w.fake, c.failing);
            ASSERT_TRUE(w.start());
            EXPECT_EQ(w.dm.BatchRows(), 3);
            const size_t writtenAfter[] = {0, 0, 3, 3, 3, 6, 6}; // rows whose array ran, after each record
            for (int id = 1; id <= 7; ++id) {
                EXPECT_TRUE(w.write(rec(id))) << id;
                const size_t seen = writtenAfter[size_t(id - 1)];
                const size_t failedSoFar = size_t(
                    std::count_if(c.failing.begin(), c.failing.end(), [&](int f) { return size_t(f) <= seen; }));
                EXPECT_EQ(w.inserts().size(), seen - failedSoFar) << id;
                EXPECT_EQ(w.outcomes.size(), seen) << id;
            }
            QString msg;
            const bool finished = w.finish(msg);
            std::vector<bool> expected;
            for (int id = 1; id <= 7; ++id)
                expected.push_back(std::find(c.failing.begin(), c.failing.end(), id) == c.failing.end());
            EXPECT_EQ(w.outcomes, expected);
            EXPECT_EQ(w.reasons, QStringList(qsizetype(c.failing.size()), duplicate));
            EXPECT_EQ(w.insertedIds(), c.landed);
            EXPECT_EQ(w.dm.FLoaderErrors, int(c.failing.size()));
            EXPECT_EQ(w.dm.FRowsLost, 0); // every row's record hears of it
            EXPECT_EQ(w.log, QStringList()); // the reasons are the records', which the engine logs
            if (commitData) {
                // every array kept, each committed as it was written
                EXPECT_TRUE(finished) << msg.toStdString();
                EXPECT_EQ(w.insertedIds(TFakeOracleDriver::fsCommitted), c.landed);
                EXPECT_EQ(w.count("COMMIT"), 4);
                EXPECT_FALSE(w.dm.FRolledBack);
            } else {
                // one transaction: a failed row rolls the run back
                EXPECT_FALSE(finished);
                EXPECT_EQ(msg, QStringLiteral("Transaction was rolled back"));
                EXPECT_TRUE(w.insertedIds(TFakeOracleDriver::fsCommitted).empty());
                EXPECT_EQ(w.count("COMMIT"), 0);
                EXPECT_TRUE(w.dm.FRolledBack);
            }
            EXPECT_EQ(w.fake->Events.last(), QStringLiteral("LOGOFF"));
            EXPECT_EQ(w.fake->OpenLinks, 0);
        }
    }
}

// Where rows cannot wait, each record's row is written by its own call, in
// both modes, whatever the array size: a refused row refuses its record.
TEST(OracleWriter, RowsThatCannotWaitAreWrittenByTheirOwnCall)
{
    for (const bool directPath : {false, true}) {
        SCOPED_TRACE(directPath);
        Writer w(ttADD, directPath, 100);
        failInsertsOf(*w.fake, {2});
        ASSERT_TRUE(w.start());
        if (!directPath) {
            EXPECT_EQ(w.dm.BatchRows(), 1);
        }
        for (int id = 1; id <= 3; ++id) {
            EXPECT_EQ(w.write(rec(id)), id != 2) << id;
            EXPECT_EQ(w.reasons.size(), id >= 2 ? 1 : 0) << id;
            EXPECT_EQ(w.inserts().size(), size_t(id >= 2 ? id - 1 : id)) << id;
        }
        EXPECT_EQ(w.reasons, QStringList{QStringLiteral("1 ORA-00001: unique constraint (HR.ORDERS_PK) violated")});
        EXPECT_EQ(w.log, QStringList());
        QString msg;
        w.finish(msg);
        EXPECT_EQ(w.insertedIds(), (std::vector<int>{1, 3}));
        EXPECT_EQ(w.dm.FRowsLost, 0);
    }
}

// An array whose execution fails as a whole (here the session is gone)
// refuses every one of its rows with that reason.
TEST(OracleWriter, AnArrayThatFailsAsAWholeRefusesEachOfItsRows)
{
    Writer w(ttADD, false, 3, true);
    w.dm.Connection.CommitData = true;
    ASSERT_TRUE(w.start());
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(w.write(rec(id)));
    w.dm.os.LogOff();
    for (int id = 4; id <= 6; ++id)
        ASSERT_TRUE(w.write(rec(id)));
    EXPECT_EQ(w.outcomes, (std::vector<bool>{true, true, true, false, false, false}));
    ASSERT_EQ(w.reasons.size(), 3);
    EXPECT_FALSE(w.reasons[0].isEmpty());
    EXPECT_EQ(w.reasons, QStringList(3, w.reasons[0]));
    EXPECT_EQ(w.log, QStringList());
    EXPECT_EQ(w.dm.FLoaderErrors, 3);
    EXPECT_EQ(w.insertedIds(TFakeOracleDriver::fsCommitted), (std::vector<int>{1, 2, 3}));
    QString msg;
    EXPECT_FALSE(w.finish(msg));
}

TEST(OracleWriter, RepeatedKeyInOneBatchIsCheckedAfterTheEarlierRowIsWritten)
{
    for (const TTransformationType type : {ttADDONLY, ttADDUPDATE}) {
        SCOPED_TRACE(int(type));
        Writer w(type, true, 100); // direct path does not apply to these types
        ASSERT_TRUE(w.start());
        for (const int id : {1, 2, 1})
            ASSERT_TRUE(w.write(rec(id)));
        QString msg;
        ASSERT_TRUE(w.finish(msg)) << msg.toStdString();
        QStringList order;
        for (const TCall &c : w.fake->Calls)
            if (c.Values.count("F1"))
                order << (c.Sql.startsWith(QLatin1String("select")) ? QStringLiteral("count ") : QStringLiteral("insert "))
                             + c.Values.at("F1").toString();
        EXPECT_EQ(order, QStringList({"count 1", "insert 1", "count 2", "insert 2", "count 1", "insert 1"}));
    }
}

// Every transformation type in both modes: which statement runs, with which
// values and declared types.
TEST(OracleWriter, TransformationTypesInBothModes)
{
    const Rec row = rec(7, QStringLiteral("Ann"), QStringLiteral("Zoë 東京"), "2024-01-31 10:11:12",
                        "2024-01-31 10:11:12.345", QStringLiteral("12.5"));
    struct Case {
        TTransformationType type;
        bool directPath;
        int existing; // answer of the count statement
        const char *statement;
    };
    const Case cases[] = {
        {ttADD, false, 0, "^insert into \"ORDERS\" \\(\"ID\",\"NAME\",\"NOTE\",\"DT\",\"TS\",\"AMOUNT\" \\) values \\(:F1,:F2,"},
        {ttADD, true, 0, "^insert into \"ORDERS\" \\(\"ID\", \"NAME\", \"NOTE\", \"DT\", \"TS\", \"AMOUNT\"\\) values \\(:V1, "},
        {ttADDONLY, false, 0, "^insert into \"ORDERS\" \\(\"ID\""},
        {ttADDONLY, true, 0, "^insert into \"ORDERS\" \\(\"ID\""},
        {ttADDUPDATE, false, 0, "^insert into \"ORDERS\" \\(\"ID\""},
        {ttADDUPDATE, true, 1, "^ update \"ORDERS\" SET  \"NAME\"=:F2, \"NOTE\"=:F3,.*Where  \"ID\"=:F1 $"},
        {ttUPDATE, true, 0, "^ update \"ORDERS\" SET  \"NAME\"=:F2,"},
        {ttUPDATE, false, 0, "^ update \"ORDERS\" SET  \"NAME\"=:F2,"},
        {ttDELETE, true, 0, "^delete from \"ORDERS\" where  \"ID\"=:F1 $"},
        {ttDELETE, false, 0, "^delete from \"ORDERS\" where  \"ID\"=:F1 $"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " direct " << c.directPath);
        Writer w(c.type, c.directPath);
        w.existing = c.existing;
        ASSERT_TRUE(w.start());
        ASSERT_TRUE(w.write(row));
        QString msg;
        ASSERT_TRUE(w.finish(msg)) << msg.toStdString();

        const auto calls = w.fake->CallsMatching(QString::fromUtf8(c.statement), TFakeOracleDriver::fsCommitted);
        ASSERT_EQ(calls.size(), 1u);
        const TCall &call = calls[0];
        if (c.type == ttADD && c.directPath) {
            // the loader reads its columns by type and its dates as text
            EXPECT_EQ(call.Values.at("V1"), QVariant(qint64(7)));
            EXPECT_EQ(call.Values.at("V2"), QVariant(QStringLiteral("Ann")));
            EXPECT_EQ(call.Values.at("V3"), QVariant(QStringLiteral("Zoë 東京")));
            EXPECT_EQ(wallClock(call.Values.at("V4")), QStringLiteral("2024-01-31 10:11:12.000"));
            EXPECT_EQ(wallClock(call.Values.at("V5")), QStringLiteral("2024-01-31 10:11:12.345"));
            EXPECT_EQ(call.Values.at("V6"), QVariant(12.5));
            continue;
        }
        std::map<QString, TOracleVariableDecl> decl;
        for (const TOracleVariableDecl &d : call.Declared)
            decl[d.Name] = d;
        const std::map<QString, QVariant> expected = {
            {"F1", 7.0},
            {"F2", QStringLiteral("Ann")},
            {"F3", QStringLiteral("Zoë 東京")},
            {"F4", utc("2024-01-31 10:11:12")},
            {"F5", utc("2024-01-31 10:11:12.345")},
            {"F6", 12.5},
        };
        const std::map<QString, int> types = {{"F1", otFloat}, {"F2", otString}, {"F3", otString},
                                              {"F4", otDate},  {"F5", otTimestamp}, {"F6", otFloat}};
        for (const auto &[name, value] : call.Values) {
            EXPECT_EQ(value, expected.at(name)) << name.toStdString();
            EXPECT_EQ(decl.at(name).DataType, types.at(name)) << name.toStdString();
        }
        EXPECT_EQ(call.Values.size(), c.type == ttDELETE ? 1u : 6u);
        if (call.Values.count("F3")) {
            EXPECT_EQ(decl.at("F3").CharsetForm, 2);
            EXPECT_EQ(decl.at("F3").CharsetId, 873);
        }
        // the types that look a row up look it up by its own key value
        if (c.type == ttADDONLY || c.type == ttADDUPDATE) {
            const auto counts = w.fake->CallsMatching(QStringLiteral("^select count"));
            ASSERT_EQ(counts.size(), 1u);
            EXPECT_EQ(counts[0].Values, (std::map<QString, QVariant>{{"F1", 7.0}}));
        }
    }
}

TEST(OracleWriter, EmptyAndUnreadDatesAreNullInBothModesAndServerTextsRefused)
{
    for (const bool directPath : {false, true}) {
        SCOPED_TRACE(directPath);
        Writer w(ttADD, directPath);
        ASSERT_TRUE(w.start());
        ASSERT_TRUE(w.write(rec(1, QStringLiteral("a"), {}, "2024-02-29 23:59:59", "2024-02-29 23:59:59.999")));
        // empty texts: the earlier record's dates must not come back
        ASSERT_TRUE(w.write(rec(2, {}, {}, "", "")));
        // a text that was never read as a date leaves the date empty
        w.defs[3].TimeStamp = {};
        w.defs[3].Value = QStringLiteral("soon");
        ASSERT_TRUE(w.dm.SetValue(w.defs[3]));
        // a source database's text of a date no date holds is refused, not
        // written as null: the client sends dates only
        w.defs[3].ServerText = true;
        w.defs[3].Value = QStringLiteral("infinity");
        EXPECT_FALSE(w.dm.SetValue(w.defs[3]));
        EXPECT_TRUE(w.defs[3].ErrorMessage.startsWith(QStringLiteral("Can't convert value infinity to ")))
            << w.defs[3].ErrorMessage.toStdString();
        w.defs[3].ServerText = false;
        w.defs[3].Value = QStringLiteral("soon");
        ASSERT_TRUE(w.dm.SetValue(w.defs[3]));
        ASSERT_TRUE(w.dm.InsertRecord());
        QString msg;
        ASSERT_TRUE(w.finish(msg)) << msg.toStdString();

        const auto rows = w.inserts(TFakeOracleDriver::fsCommitted);
        ASSERT_EQ(rows.size(), 3u);
        const char *dt = directPath ? "V4" : "F4";
        const char *ts = directPath ? "V5" : "F5";
        EXPECT_EQ(wallClock(rows[0].Values.at(dt)), QStringLiteral("2024-02-29 23:59:59.000"));
        EXPECT_EQ(wallClock(rows[0].Values.at(ts)), QStringLiteral("2024-02-29 23:59:59.999"));
        for (const char *name : {dt, ts, directPath ? "V2" : "F2"})
            EXPECT_TRUE(rows[1].Values.at(name).isNull()) << name;
        EXPECT_TRUE(rows[2].Values.at(dt).isNull());
    }
}

TEST(OracleWriter, CommitsAndRollbacks)
{
    struct Case {
        bool directPath, commitData, cancelled;
        int commits;        // COMMIT events in the run
        int committedRows;  // of 250
        bool finished;
        int rolledBackRows; // what Finish tells the engine it rolled back
    };
    const Case cases[] = {
        {false, false, false, 1, 250, true, 0},  // one commit at the end
        {false, true, false, 4, 250, true, 0},   // after each array of 100 (the last at Finish), and at the end
        {false, true, true, 3, 250, false, 0},   // a stop keeps every array, each committed as written
        {false, false, true, 0, 0, false, 250},
        {true, false, false, 3, 250, true, 0},   // after the SQL before, at the loader's finish, at the end
        {true, true, true, 2, 250, false, 0},    // the loader's finish saves its rows before the roll-back
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.directPath << c.commitData << c.cancelled);
        Writer w(ttADD, c.directPath, 100, true);
        w.dm.Connection.CommitData = c.commitData;
        w.dm.Prepare(w.defs, QStringLiteral("ORDERS"));
        w.dm.odpl.MaxRows = 100;
        QString msg;
        ASSERT_TRUE(w.dm.Connect(msg)) << msg.toStdString();
        for (int id = 1; id <= 250; ++id) {
            ASSERT_TRUE(w.write(rec(id)));
            if (id == 100 || id == 200 || id == 250) {
                EXPECT_EQ(w.inserts().size(), size_t(id / 100 * 100)) << id; // 100, 100, then 50 at Finish
            }
        }
        w.dm.FCancelled = c.cancelled;
        EXPECT_EQ(w.finish(msg), c.finished);
        if (c.cancelled) {
            EXPECT_EQ(msg, QStringLiteral("Transaction was rolled back"));
        }
        EXPECT_EQ(w.inserts().size(), 250u);
        EXPECT_EQ(w.inserts(TFakeOracleDriver::fsCommitted).size(), size_t(c.committedRows));
        EXPECT_EQ(w.count("COMMIT"), c.commits);
        // the engine takes back its counts only when nothing it counted stays
        EXPECT_EQ(w.dm.FRolledBack, !c.directPath && c.cancelled && !c.commitData);
        EXPECT_EQ(w.fake->Events.last(), QStringLiteral("LOGOFF"));
        EXPECT_EQ(w.dm.FRowsRolledBack.Inserted, c.rolledBackRows);
        EXPECT_EQ(w.dm.FRowsRolledBack.Total(), c.rolledBackRows);
    }
}

// A roll-back that cannot reach the database (the connection is gone) still
// tells the engine what it took back: the transaction is lost all the same.
TEST(OracleWriter, AFailedRollBackStillReportsWhatItTookBack)
{
    Writer w(ttADD, false, 100, true);
    w.dm.Prepare(w.defs, QStringLiteral("ORDERS"));
    QString msg;
    ASSERT_TRUE(w.dm.Connect(msg)) << msg.toStdString();
    for (int id = 1; id <= 250; ++id)
        ASSERT_TRUE(w.write(rec(id)));
    w.fake->RollbackError = EOracleError(3113, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    w.dm.FCancelled = true;
    EXPECT_FALSE(w.finish(msg));
    EXPECT_EQ(msg, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    EXPECT_TRUE(w.dm.FRolledBack);
    EXPECT_EQ(w.dm.FRowsRolledBack.Inserted, 250);
}

// Updates and deletes are committed with the next array or at the end: a
// stop takes back those made since, by kind.
TEST(OracleWriter, AStopTellsWhichChangesItRolledBack)
{
    for (const TTransformationType type : {ttUPDATE, ttDELETE}) {
        SCOPED_TRACE(int(type));
        Writer w(type);
        w.dm.Connection.CommitData = true;
        ASSERT_TRUE(w.start());
        for (int id = 1; id <= 3; ++id)
            ASSERT_TRUE(w.write(rec(id)));
        w.dm.FCancelled = true;
        QString msg;
        EXPECT_FALSE(w.finish(msg));
        EXPECT_FALSE(w.dm.FRolledBack);
        EXPECT_EQ(w.dm.FRowsRolledBack.Updated, type == ttUPDATE ? 3 : 0);
        EXPECT_EQ(w.dm.FRowsRolledBack.Deleted, type == ttDELETE ? 3 : 0);
        EXPECT_EQ(w.dm.FRowsRolledBack.Inserted, 0);
    }
}

TEST(OracleWriter, BatchSizeOneWritesEveryRowAtOnceAndNoneLeavesTheSizeToTheWriter)
{
    struct Case {
        int Given, Rows; // rows of a full array
    };
    for (const Case &c : {Case{1, 1}, Case{3, 3}, Case{0, kDefaultArrayRows}, Case{-5, kDefaultArrayRows},
                          Case{kMaxBatchSize + 1, kMaxBatchSize}}) {
        SCOPED_TRACE(c.Given);
        Writer w(ttADD, false, c.Given, true);
        ASSERT_TRUE(w.start());
        EXPECT_EQ(w.dm.BatchRows(), c.Rows);
        // Rows wait until the array is full; Finish writes the rest.
        for (int id = 1; id <= 3; ++id) {
            ASSERT_TRUE(w.write(rec(id)));
            EXPECT_EQ(w.inserts().size(), size_t(id / c.Rows * c.Rows)) << id;
        }
        QString msg;
        ASSERT_TRUE(w.finish(msg)) << msg.toStdString();
        EXPECT_EQ(w.inserts().size(), 3u);
        EXPECT_EQ(w.outcomes, std::vector<bool>(3, true));
    }
}

// A wide table's arrays hold fewer rows at a large array size, so that its
// memory stays bounded; a narrow table's keep the size asked for.
TEST(OracleWriter, AWideTablesArraysHoldFewerRows)
{
    struct Case {
        int Columns, Given, Rows;
    };
    for (const Case &c : {Case{6, kMaxBatchSize, kMaxBatchSize}, Case{100, kMaxBatchSize, 10000},
                          Case{1000, 0, 1000}, Case{1000, kMaxBatchSize, 1000}}) {
        SCOPED_TRACE(c.Columns);
        Writer w(ttADD, false, c.Given, true);
        w.defs.clear();
        for (int i = 1; i <= c.Columns; ++i)
            w.defs.push_back(TargetField(i, QStringLiteral("C%1").arg(i).toLatin1().constData(), "NUMBER", fkFloat, 10));
        ASSERT_TRUE(w.start());
        EXPECT_EQ(w.dm.BatchRows(), c.Rows);
    }
}

TEST(OracleWriter, LoaderRowErrorsAreGivenAndCounted)
{
    Writer w(ttADD, true, 100, true);
    // every column goes quoted into the load, one with a blank too
    w.fake->AddAnswer(QStringLiteral("^select \\* from \"MY ORDERS\" where 1=0$"),
                      {column("ID", 2, 22, 10, 0), column("ORDER NAME", 1, 20)});
    w.defs = {TargetField(1, "ID", "NUMBER", fkFloat, 10, true), TargetField(2, "ORDER NAME", "VARCHAR2", fkChar, 20)};
    failInsertsOf(*w.fake, {2, 4});
    w.dm.Prepare(w.defs, QStringLiteral("\"MY ORDERS\""));
    EXPECT_EQ(w.defs[1].Name, QStringLiteral("ORDER NAME"));
    EXPECT_EQ(w.defs[0].LoadKind, 1);
    EXPECT_EQ(w.defs[1].LoadKind, 3);
    w.dm.odpl.MaxRows = 2;
    QString msg;
    ASSERT_TRUE(w.dm.Connect(msg)) << msg.toStdString();
    // rows 2 and 4 are each the last of a load of two
    for (int id = 1; id <= 5; ++id)
        EXPECT_TRUE(w.write({QString::number(id), QStringLiteral("x")})) << id;
    ASSERT_TRUE(w.finish(msg)) << msg.toStdString();
    EXPECT_EQ(w.outcomes, (std::vector<bool>{true, false, true, false, true}));

    const auto rows = w.fake->CallsMatching(QStringLiteral("^insert into \"MY ORDERS\" \\(\"ID\", \"ORDER NAME\"\\)"),
                                            TFakeOracleDriver::fsCommitted);
    std::vector<int> ids;
    for (const TCall &c : rows)
        ids.push_back(c.Values.at("V1").toInt());
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(w.dm.FLoaderErrors, 2);
    EXPECT_EQ(w.dm.FRowsLost, 0);
    EXPECT_EQ(w.log, QStringList());
    EXPECT_EQ(w.reasons, QStringList(2, QStringLiteral("1 ORA-00001: unique constraint (HR.ORDERS_PK) violated")));
}

TEST(OracleWriter, FailedStatementsGiveTheirReasonAndLogTheirValues)
{
    Writer w(ttUPDATE);
    w.defs.resize(2);
    w.fake->ErrorHook = [](const TCall &c) -> std::optional<EOracleError> {
        if (c.Values.count("F2") && c.Values.at("F2").toString().startsWith(QStringLiteral("bad")))
            return EOracleError(1407, QStringLiteral("ORA-01407: cannot update to NULL"));
        return std::nullopt;
    };
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(w.write(rec(1, QStringLiteral("good"))));
    EXPECT_FALSE(w.write(rec(2, QStringLiteral("bad\tvalue"))));
    EXPECT_EQ(w.dm.FLastError, QStringLiteral("ORA-01407: cannot update to NULL"));
    // A value stays on its line of the log, as a rejection line writes it.
    EXPECT_EQ(w.log, QStringList({"Information| update \"ORDERS\" SET  \"NAME\"=:F2  Where  \"ID\"=:F1 ",
                                  "Information|F1=2", "Information|F2=bad\\tvalue"}));
    // the engine counts the failed record; the writer adds nothing twice
    EXPECT_EQ(w.dm.FLoaderErrors, 0);
    QString msg;
    EXPECT_FALSE(w.finish(msg));
    EXPECT_EQ(msg, QStringLiteral("Transaction was rolled back"));
    EXPECT_TRUE(w.fake->CallsMatching(QStringLiteral("update"), TFakeOracleDriver::fsCommitted).empty());

    // a count that fails is neither "found" nor "not found"
    Writer check(ttADDONLY);
    check.fake->InjectError(QStringLiteral("^select count"), 0, 942, QStringLiteral("ORA-00942: table or view does not exist"));
    ASSERT_TRUE(check.start());
    ASSERT_TRUE(check.setValues(rec(1)));
    EXPECT_EQ(check.dm.RecordExists(), erFailed);
    EXPECT_EQ(check.dm.FLastError, QStringLiteral("ORA-00942: table or view does not exist"));
}

TEST(OracleWriter, FailuresRollBackBeforeLoggingOff)
{
    const QStringList rollbackThenLogOff = {QStringLiteral("ROLLBACK"), QStringLiteral("LOGOFF")};
    {
        Writer w;
        w.dm.FSqlBefore = QStringList{QStringLiteral("delete from ORDERS")};
        w.fake->InjectError(QStringLiteral("^delete"), 0, 1031, QStringLiteral("ORA-01031: insufficient privileges"));
        w.dm.Prepare(w.defs, QStringLiteral("ORDERS"));
        QString msg;
        EXPECT_FALSE(w.dm.Connect(msg));
        EXPECT_EQ(msg, QStringLiteral("SqlBefore statement failed: delete from ORDERS Error: ORA-01031: insufficient "
                                      "privileges"));
        EXPECT_EQ(w.fake->Events.mid(w.fake->Events.size() - 2), rollbackThenLogOff);
        EXPECT_EQ(w.fake->OpenLinks, 0);
    }
    {
        Writer w;
        w.dm.FSqlAfter = QStringList{QStringLiteral("begin refresh; end;")};
        w.fake->InjectError(QStringLiteral("^begin"), 0, 6550, QStringLiteral("ORA-06550: line 1, column 7"));
        ASSERT_TRUE(w.start());
        ASSERT_TRUE(w.write(rec(1)));
        QString msg;
        EXPECT_FALSE(w.finish(msg));
        EXPECT_EQ(msg, QStringLiteral("SqlAfter statement failed: begin refresh; end; Error: ORA-06550: line 1, "
                                      "column 7"));
        EXPECT_EQ(w.fake->Events.mid(w.fake->Events.size() - 2), rollbackThenLogOff);
        EXPECT_TRUE(w.inserts(TFakeOracleDriver::fsCommitted).empty());
    }
    {
        // a logon that fails while preparing is reported by Connect
        Writer w;
        w.fake->LogOnError = EOracleError(1017, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        w.dm.Prepare(w.defs, QStringLiteral("ORDERS"));
        QString msg;
        EXPECT_FALSE(w.dm.Connect(msg));
        EXPECT_EQ(msg, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    }
    {
        // a writer destroyed in the middle of a run leaves nothing behind
        auto fake = std::make_shared<TFakeOracleDriver>();
        {
            Writer w;
            fake = w.fake;
            ASSERT_TRUE(w.start());
            ASSERT_TRUE(w.write(rec(1)));
        }
        EXPECT_EQ(fake->Events.mid(fake->Events.size() - 2), rollbackThenLogOff);
        EXPECT_EQ(fake->OpenLinks, 0);
    }
}

TEST(OracleWriter, ScriptsRunOnTheirOwnConnection)
{
    Writer w;
    w.fake->InjectError(QStringLiteral("^drop"), 0, 942, QStringLiteral("ORA-00942: table or view does not exist"));
    QString err;
    ASSERT_TRUE(w.dm.ConnectForScript(err)) << err.toStdString();
    EXPECT_TRUE(w.dm.ExecSql(QStringLiteral("create table t (a number)"), err));
    EXPECT_FALSE(w.dm.ExecSql(QStringLiteral("drop table nope"), err));
    EXPECT_EQ(err, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_TRUE(w.dm.Disconnect(err));
    EXPECT_EQ(w.fake->Events, QStringList({"LOGON scott@ORCL", "COMMIT", "ROLLBACK", "LOGOFF"}));
    EXPECT_EQ(w.fake->Calls.at(0).State, TFakeOracleDriver::fsCommitted);
    EXPECT_TRUE(w.dm.Disconnect(err)); // nothing open: nothing to do

    Writer down;
    down.fake->LogOnError = EOracleError(12154, QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier"));
    EXPECT_FALSE(down.dm.ConnectForScript(err));
    EXPECT_EQ(err, QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier"));
}

TEST(OracleWriter, ExportReadsEveryRowAsText)
{
    Writer w;
    w.fake->AddAnswer(QStringLiteral("^select ID, NAME, AT from ORDERS$"),
                      {column("ID", 2), column("NAME", 1), column("AT", 12)},
                      {{1, QStringLiteral("Zoë"), QDateTime(QDate(2024, 1, 31), QTime(0, 0))}, {2.5, QVariant(), QVariant()}});
    TODBCFieldDescs fields;
    QString err;
    ASSERT_TRUE(w.dm.OpenExport(QStringLiteral("select ID, NAME, AT from ORDERS"), fields, err)) << err.toStdString();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1].Name, QStringLiteral("NAME"));
    bool stop = false;
    QStringList rows;
    while (w.dm.FetchExportRow(fields, stop, err))
        rows << fields[0].Value + QLatin1Char('|') + fields[1].Value + QLatin1Char('|') + fields[2].Value;
    EXPECT_TRUE(err.isEmpty());
    const QString day = FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(rows, QStringList({QStringLiteral("1|Zoë|") + day, QStringLiteral("2.5||")}));
    EXPECT_EQ(w.fake->OpenLinks, 0);

    // a stop ends the export at once
    ASSERT_TRUE(w.dm.OpenExport(QStringLiteral("select ID, NAME, AT from ORDERS"), fields, err));
    stop = true;
    EXPECT_TRUE(w.dm.FetchExportRow(fields, stop, err));
    EXPECT_EQ(w.fake->OpenLinks, 0);

    w.fake->InjectError(QStringLiteral("^select nope"), -1, 904, QStringLiteral("ORA-00904: invalid identifier"));
    EXPECT_FALSE(w.dm.OpenExport(QStringLiteral("select nope from ORDERS"), fields, err));
    EXPECT_EQ(err, QStringLiteral("ORA-00904: invalid identifier"));
    EXPECT_EQ(w.fake->OpenLinks, 0);
}
