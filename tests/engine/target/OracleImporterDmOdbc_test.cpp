// The Oracle writer through the Oracle client over ODBC, on SQLite,
// PostgreSQL and MariaDB; PostgreSQL also carries the Oracle catalogue views, so the
// writer reads its field definitions from them.

#include "OdbcTestSupport.h"
#include "OracleImporterDmUn.h"
#include "WriterTestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using vxtest::TargetField;

struct Value {
    QString id, name, note, ts, amount;
};

class OracleWriterOdbc : public vxtest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // MariaDB's timestamp keeps no fractions of a second: its datetime(6) is the others' timestamp.
        exec({QStringLiteral("create table orders (id integer primary key, name varchar(20), note varchar(40), "
                             "ts %1, amount numeric(12,2))")
                  .arg(isMariaDb() ? QStringLiteral("datetime(6)") : QStringLiteral("timestamp"))});
        if (isPostgres())
            exec(vxtest::OracleCatalogueViews());
    }

    // The table's fields as the engine gets them: from the catalogue where
    // the database has one, else as it would describe them.
    TQELFieldDefs fields(TOracleImporterDm &dm)
    {
        TQELFieldDefs defs;
        if (isPostgres()) {
            const QString owner = vxtest::QueryRows(cs, QStringLiteral("select current_user")).value(0).value(0);
            dm.GetFieldDefs(owner + QStringLiteral(".orders"), defs);
        } else {
            defs = {TargetField(1, "id", "INTEGER", fkInteger, 10, true), TargetField(2, "name", "VARCHAR2", fkChar, 20),
                    TargetField(3, "note", "NVARCHAR2", fkWideChar, 40), TargetField(4, "ts", "TIMESTAMP(6)", fkTimeStamp, 11),
                    TargetField(5, "amount", "NUMBER", fkFloat, 12)};
        }
        for (TQELFieldDef &f : defs) {
            f.MappingType = mtMappedTo;
            f.Key = f.PK;
        }
        return defs;
    }

    // One run of the writer over the records, the way the engine drives it:
    // new records may wait for a full array, their outcomes coming later.
    struct Run {
        std::vector<bool> results; // each record's, in order
        bool finished = false;
        QString msg;
        int loaderErrors = 0;
        QStringList log;
        QStringList reasons; // of each refused record, which the engine logs with it
    };
    Run run(TTransformationType type, bool directPath, const std::vector<Value> &records)
    {
        Run r;
        TOracleImporterDm dm(OdbcOracleDriver());
        dm.Connection.Server = WideToAnsi(cs);
        dm.Connection.TargetTable = "orders";
        dm.Connection.TransformationType = type;
        dm.Connection.UseOracleDirectPath = directPath;
        dm.Connection.CommitData = true;
        dm.Connection.BatchSize = 10;
        dm.WriteToLog = [&](const QString &status, const QString &text) { r.log << status + QLatin1Char('|') + text; };
        dm.FBatchInserts = true;
        dm.onRowWritten = [&](bool written) {
            r.results.push_back(written);
            if (!written)
                r.reasons << dm.FLastError;
        };
        TQELFieldDefs defs = fields(dm);
        EXPECT_EQ(defs.size(), 5u);
        if (defs.size() != 5)
            return r;
        dm.Prepare(defs, QStringLiteral("orders"));
        if (!dm.Connect(r.msg)) {
            ADD_FAILURE() << r.msg.toStdString();
            return r;
        }
        for (const Value &v : records) {
            const QString texts[5] = {v.id, v.name, v.note, v.ts, v.amount};
            bool ok = true;
            for (int i = 0; i < 5; ++i) {
                TQELFieldDef &f = defs[size_t(i)];
                f.Value = texts[i];
                f.AnsiValue = WideToAnsi(texts[i]);
                f.TimeStamp = {};
                if (f.FieldKind == fkTimeStamp && !texts[i].isEmpty()) {
                    f.TimeStamp = vxtest::TimeStampOf(
                        QDateTime::fromString(texts[i], QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
                }
                ok = dm.SetValue(f) && ok;
            }
            if (ok && type == ttADDUPDATE) {
                const TExistsResult e = dm.RecordExists();
                ok = e == erFound ? dm.UpdateRecord() : e == erNotFound && dm.InsertRecord();
            } else if (ok) {
                const TInsertOutcome o = dm.QueueInsert();
                if (o == ioQueued)
                    continue;
                ok = o == ioWritten;
            }
            r.results.push_back(ok);
            if (!ok)
                r.reasons << dm.FLastError;
        }
        r.finished = dm.Finish(r.msg);
        r.loaderErrors = dm.FLoaderErrors;
        return r;
    }

    // The table's rows: id, name, note, ts (with milliseconds), amount; "-" for null.
    QList<QStringList> table()
    {
        TOracleSession s(OdbcOracleDriver());
        s.LogonDatabase = cs;
        TOracleQuery q(&s);
        q.SQL << QStringLiteral("select id, name, note, ts, amount from orders order by id");
        s.LogOn();
        QList<QStringList> out;
        for (q.Execute(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < 5; ++i) {
                const QVariant v = q.Field(i);
                if (v.isNull())
                    row << QStringLiteral("-");
                else if (i == 3)
                    row << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                else if (i == 4)
                    row << QString::number(v.toDouble());
                else
                    row << v.toString();
            }
            out << row;
        }
        return out;
    }
};

} // namespace

// Rows, nulls, dates with fractions and non-ASCII text land in both modes; a
// duplicate key fails alone, as its own record, and the rows around it are
// written.
TEST_P(OracleWriterOdbc, RowsLandInBothModes)
{
    for (const bool directPath : {false, true}) {
        SCOPED_TRACE(directPath ? "direct path" : "array insert");
        exec({QStringLiteral("delete from orders")});
        const Run r = run(ttADD, directPath,
                          {{"1", "Ann", "Zoë 東京", "2024-01-31 10:11:12.345", "12.5"},
                           {"2", "", "", "", ""},
                           {"1", "Twin", "", "", ""},
                           {"3", "Bob", "ß€", "2024-02-29 23:59:59.999", "-0.25"}});
        EXPECT_EQ(r.results, (std::vector<bool>{true, true, false, true})); // written together at the end
        EXPECT_TRUE(r.finished) << r.msg.toStdString();
        EXPECT_EQ(r.loaderErrors, 1);
        EXPECT_TRUE(r.log.filter(QStringLiteral("Error|")).isEmpty()) << r.log.join('\n').toStdString();
        ASSERT_EQ(r.reasons.size(), 1);
        EXPECT_FALSE(r.reasons[0].isEmpty());
        EXPECT_EQ(table(), (QList<QStringList>{{"1", "Ann", "Zoë 東京", "2024-01-31 10:11:12.345", "12.5"},
                                               {"2", "-", "-", "-", "-"},
                                               {"3", "Bob", "ß€", "2024-02-29 23:59:59.999", "-0.25"}}));
    }
}

// A key repeated within one batch is updated, not inserted twice.
TEST_P(OracleWriterOdbc, AddUpdateFindsRowsOfItsOwnBatch)
{
    exec({QStringLiteral("insert into orders (id, name) values (2, 'old')")});
    const Run r = run(ttADDUPDATE, false,
                      {{"2", "Cy", "", "", ""},
                       {"4", "Dee", "", "", "1"},
                       {"4", "Eve", "", "2024-03-01 00:00:00.001", "2"}});
    EXPECT_EQ(r.results, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(r.finished) << r.msg.toStdString();
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(table(), (QList<QStringList>{{"2", "Cy", "-", "-", "-"},
                                           {"4", "Eve", "-", "2024-03-01 00:00:00.001", "2"}}));
}

TEST_P(OracleWriterOdbc, ExportReadsRowsAsText)
{
    vxtest::TInvariantSettings invariant;
    exec({QStringLiteral("insert into orders (id, name, ts, amount) values (1, 'Zoë', '2024-01-31 10:11:12', 2.5)"),
          QStringLiteral("insert into orders (id) values (2)")});
    TOracleImporterDm dm(OdbcOracleDriver());
    dm.Connection.Server = WideToAnsi(cs);
    TODBCFieldDescs fields;
    QString err;
    ASSERT_TRUE(dm.OpenExport(QStringLiteral("select id, name, ts, amount from orders order by id"), fields, err))
        << err.toStdString();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[2].Name.toLower(), QStringLiteral("ts"));
    bool stop = false;
    QList<QStringList> rows;
    while (dm.FetchExportRow(fields, stop, err))
        rows << QStringList{fields[0].Value, fields[1].Value, fields[2].Value, fields[3].Value};
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(rows, (QList<QStringList>{{"1", "Zoë", "31/01/2024 10:11:12", "2.5"}, {"2", "", "", ""}}));
}

// Text that is no value of its column's type is exported as it is stored,
// instead of failing the export or turning into another value.
TEST_P(OracleWriterOdbc, ExportKeepsTextTheTypeCannotHold)
{
    if (isPostgres())
        GTEST_SKIP() << "PostgreSQL holds no text in a date or number column";
    vxtest::TInvariantSettings invariant;
    QString first = QStringLiteral("1|31/12/2024|xyz|qq|2024-13-01 10:00:00");
    if (isMariaDb()) {
        // MariaDB takes no text there, but a session that is not strict
        // stores dates no calendar has.
        first = QStringLiteral("1|0000-00-00|0|0|2024-00-00 10:00:00");
        exec({QStringLiteral("create table odd (id integer, d date, i integer, r real, ts datetime)"),
              QStringLiteral("set session sql_mode = ''"),
              QStringLiteral("insert into odd values (1, '0000-00-00', 0, 0, '2024-00-00 10:00:00'), "
                             "(2, '2024-02-29', 12, 1.5, '2024-03-01 12:34:56.5')")});
    } else {
        exec({QStringLiteral("create table odd (id integer, d date, i integer, r real, ts timestamp)"),
              QStringLiteral("insert into odd values (1, '31/12/2024', 'xyz', 'qq', '2024-13-01 10:00:00'), "
                             "(2, '2024-02-29', 12, 1.5, '2024-03-01 12:34:56.5')")});
    }
    TOracleImporterDm dm(OdbcOracleDriver());
    dm.Connection.Server = WideToAnsi(cs);
    TODBCFieldDescs fields;
    QString err;
    ASSERT_TRUE(dm.OpenExport(QStringLiteral("select * from odd order by id"), fields, err)) << err.toStdString();
    bool stop = false;
    QStringList rows;
    while (dm.FetchExportRow(fields, stop, err)) {
        QStringList row;
        for (const TODBCFieldDesc &f : fields)
            row << f.Value;
        rows << row.join(QLatin1Char('|'));
    }
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(rows, QStringList({first,
                                 QStringLiteral("2|29/02/2024|12|1.5|01/03/2024 12:34:56")}));
}

// A row that cannot be fetched ends the export with the row's number; the
// row before it is still handed out.
TEST_P(OracleWriterOdbc, ExportFailureNamesTheRowAfterTheLastOneHandedOut)
{
    if (!isPostgres())
        GTEST_SKIP() << "The SQLite and MariaDB drivers compute the rows of a prepared statement when they run it";
    // The server's rows come in portions of two: the third row's division
    // by zero comes at a later fetch.
    TOracleImporterDm dm(OdbcOracleDriver());
    dm.Connection.Server = WideToAnsi(cs + QStringLiteral("UseDeclareFetch=1;Fetch=2;"));
    const QString sql = QStringLiteral("select n, 1 / (n - 3) as v from generate_series(1, 5) as n");
    TODBCFieldDescs fields;
    QString err;
    ASSERT_TRUE(dm.OpenExport(sql, fields, err)) << err.toStdString();
    bool stop = false;
    QStringList ids;
    while (dm.FetchExportRow(fields, stop, err))
        ids << fields[0].Value;
    EXPECT_EQ(ids, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Export stopped at row 3: "))) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QStringLiteral(" The rows before it were exported."))) << err.toStdString();
}

VX_INSTANTIATE_DB_TEST_SUITE(OracleWriterOdbc);
