#pragma once
// Helpers for tests that reach databases through the ODBC layer: the private
// SQLite data sources, fresh SQLite files, the PostgreSQL server the test
// script starts, and the stand-in libraries under tests/fakes.

#include "qeltools.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace vxtest {
// Data sources of the private configuration, on one shared SQLite file:
// tests that write through them use table names of their own.
QString SqliteDsn();     // "VxSQLite"
QString LongSqliteDsn(); // a name of 40 characters

// A new, empty SQLite database file in a temporary folder of its own.
class TSqliteDb {
public:
    TSqliteDb();
    QString Path() const { return FPath; }
    QString ConnectionString() const; // DRIVER={SQLite3};Database=...;

private:
    QTemporaryDir FDir;
    QString FPath;
};

// A date-time record; Ms counts milliseconds.
TTimeStampRec Stamp(int16_t Y, uint16_t M, uint16_t D, uint16_t H, uint16_t N, uint16_t S, uint32_t Ms);

// Invariant regional settings ("dd/mm/yyyy", "hh:nn:ss", ".") while it lives,
// so value texts never depend on the machine; Now, when given, fixes the clock.
class TInvariantSettings {
public:
    explicit TInvariantSettings(std::function<QDateTime()> Now = {}) : FSaved(FormatSettings())
    {
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.Now = std::move(Now);
        SetFormatSettings(fs);
    }
    ~TInvariantSettings() { SetFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

// Connection string of the PostgreSQL test server (Unicode or ANSI driver);
// empty when the test script did not start one.
QString PostgresConnectionString(bool Unicode = true);
// While it lives, the "SQL Server" driver name leads to the PostgreSQL test
// server: a private driver list names the PostgreSQL driver for it, and the
// server's port (which SQL Server connection strings do not carry) comes
// from the environment. Ready() is false when no server was started.
class TSqlServerOnPostgres {
public:
    TSqlServerOnPostgres();
    ~TSqlServerOnPostgres();
    bool Ready() const { return FReady; }
    QString Host, Database, UserName, Password;

private:
    QTemporaryDir FDir;
    QByteArray FSavedSysIni, FSavedPort;
    bool FReady = false;
};

// A name no other test program uses at the same time (schemas, tables).
QString UniqueName(const QString &Prefix);

// Runs each statement on a new connection; false with the message on the first failure.
bool ExecSql(const QString &ConnectionString, const QStringList &Statements, QString &Msg);
// Rows of a query as texts (the layer's value texts); fails the test on error.
QList<QStringList> QueryRows(const QString &ConnectionString, const QString &Sql);

// Connection string of the MariaDB test server, on the database Database
// (default: the server's test database); empty when the test script did not
// start one.
QString MariaDbConnectionString(const QString &Database = {});

// Tests parameterised by "sqlite", "postgres" or "mariadb": each test gets a
// database of its own, a fresh SQLite file, a new schema on the PostgreSQL
// test server or a new database on the MariaDB one (dropped afterwards),
// reached by the connection string cs. The server runs skip when no server
// was started. A subclass's SetUp calls this one first and stops when it
// skipped or failed.
class TDbTest : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool isPostgres() const;
    bool isMariaDb() const;
    bool isSqlite() const;
    void exec(const QStringList &Statements);
    QList<QStringList> rows(const QString &Sql) { return QueryRows(cs, Sql); }

    std::unique_ptr<TSqliteDb> db;
    QString schema, cs;
};
// Names the instances of a TDbTest suite "SQLite", "PostgreSQL" and "MariaDB".
std::string DbParamName(const testing::TestParamInfo<const char *> &Info);

// PostgreSQL statements that create, in the current schema, the Oracle
// catalogue views and functions the Oracle client's users query (tables,
// columns, keys, the database character set AL32UTF8).
QStringList OracleCatalogueViews();

// A TCP forwarder of the test's own between a driver and the PostgreSQL
// test server, to break a connection as a server that went away does
// without touching the server other tests share. Cut() breaks every
// connection through it at once, and it takes no new one.
class TTcpForwarder {
public:
    TTcpForwarder(); // to VX_PG_HOST:VX_PG_PORT, listening on a free port of 127.0.0.1
    ~TTcpForwarder();
    TTcpForwarder(const TTcpForwarder &) = delete;
    TTcpForwarder &operator=(const TTcpForwarder &) = delete;
    bool Ready() const;
    int Port() const;
    // The connection string with the server's port replaced by the forwarder's.
    QString Through(const QString &ConnectionString) const;
    void Cut();

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

// Path of a stand-in library (VX_FAKE_BCP_LIBRARY, ...).
QString FakeLibraryPath(const char *EnvName);

// A stand-in library opened by the test too, so its steering functions can be
// called and its state outlives the layer's unloading.
class TFakeLibrary {
public:
    explicit TFakeLibrary(const QString &Path);
    ~TFakeLibrary();
    bool Loaded() const { return FHandle != nullptr; }
    template <class Fn> Fn *Get(const char *Name) const { return reinterpret_cast<Fn *>(Symbol(Name)); }

private:
    void *Symbol(const char *Name) const;
    void *FHandle = nullptr;
};

// The stand-in bulk-copy library, chosen as the layer's bulk-copy library
// and cleared of earlier calls while it lives; its rows land through ODBC.
class TFakeBcp {
public:
    TFakeBcp();
    ~TFakeBcp();
    bool Loaded() const { return FLib.Loaded(); }
    void Reset();
    void Fail(const char *Function);
    void FailAfter(const char *Function, int Calls); // the first Calls calls pass, the others fail
    void Unsaved(int Rows); // the next batch or completion saves that many rows fewer
    QString Log() const;    // one line per call

private:
    TFakeLibrary FLib;
};
} // namespace vxtest

// Runs a TDbTest suite on SQLite, PostgreSQL and MariaDB.
#define VX_INSTANTIATE_DB_TEST_SUITE(Suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, testing::Values("sqlite", "postgres", "mariadb"), vxtest::DbParamName)

// Skips the test, saying why, when no PostgreSQL server was started.
#define VX_REQUIRE_POSTGRES(var, ...)                                                                    \
    const QString var = vxtest::PostgresConnectionString(__VA_ARGS__);                                   \
    if (var.isEmpty())                                                                                   \
    GTEST_SKIP() << "PostgreSQL test server not started (VX_PG_ODBC unset; scripts/test starts it)"

// Skips the test, saying why, when no MariaDB server was started.
#define VX_REQUIRE_MARIADB(var, ...)                                                                     \
    const QString var = vxtest::MariaDbConnectionString(__VA_ARGS__);                                    \
    if (var.isEmpty())                                                                                   \
    GTEST_SKIP() << "MariaDB test server not started (VX_MARIADB_ODBC unset; scripts/test starts it)"
