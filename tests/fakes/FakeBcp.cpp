// A bulk-copy library for tests: records every call and, on bcp_sendrow,
// reads the bound buffers and inserts the row through ODBC on the connection
// it was handed, inside a transaction that a batch or the completion commits,
// or rolls back when it fails. Tests steer it through the fakebcp_* functions.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// Data points into the caller's buffer and is read again on every bcp_sendrow, so the buffer must
// outlive the copy and be filled before each send. PrefixLen and VarLen are stored, but InsertRow
// always reads a 4-byte prefix.
struct Binding {
    const unsigned char *Data;
    int PrefixLen;
    int VarLen;
    int Type;
};

// State shared by every call. Table comes from bcp_initA and names the table for each insert.
std::string Table;
std::map<int, Binding> Bindings; // by table column
std::string Log;
// Each count is the number of calls that still pass, and Fails lowers it. fail_after with 2 lets
// the first two calls pass and fails every one after them; fail with 0 fails from the first call
// on.
std::map<std::string, int> Failing; // by name: the calls that pass before the failing ones
int RowsSinceBatch = 0;
int Unsaved = 0; // rows the next batch or completion reports as not saved

bool InBatch = false; // rows were sent since the last batch: their transaction is open

// Each call adds one line to Log, which fakebcp_log hands out.
void Record(const std::string &Line) { Log += Line + "\n"; }

// Ends the batch's transaction: its rows are saved, or taken back.
void EndBatch(SQLHDBC Dbc, bool Save)
{
    // Nothing is done when no row opened a transaction. InBatch is cleared first, then the rows
    // are committed or rolled back, and autocommit goes back on so statements outside a batch
    // commit at once.
    if (!InBatch)
        return;
    InBatch = false;
    SQLEndTran(SQL_HANDLE_DBC, Dbc, Save ? SQL_COMMIT : SQL_ROLLBACK);
    SQLSetConnectAttr(Dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, SQL_IS_UINTEGER);
}
bool Fails(const char *Name)
{
    const auto f = Failing.find(Name);
    return f != Failing.end() && f->second-- <= 0;
}

// Runs a select that returns no rows, only to read the column names in table order. Any failure
// gives an empty list, and InsertRow then refuses every binding.
std::vector<std::string> ColumnNames(SQLHDBC Dbc)
{
    std::vector<std::string> names;
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &st)))
        return names;
    const std::string sql = "select * from " + Table + " where 1=2";
    if (SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR *)sql.c_str(), SQL_NTS))) {
        SQLSMALLINT n = 0;
        SQLNumResultCols(st, &n);
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLCHAR name[256];
            SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st, SQLUSMALLINT(i), name, sizeof name, &len, &type, &size, &digits, &nullable);
            names.emplace_back(reinterpret_cast<char *>(name));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return names;
}

RETCODE InsertRow(SQLHDBC Dbc)
{
    const std::vector<std::string> names = ColumnNames(Dbc);
    std::string cols, marks;
    for (const auto &b : Bindings) {
        // Column numbers are 1-based positions in the table, and a binding outside the table fails
        // the row.
        if (b.first < 1 || size_t(b.first) > names.size())
            return 0;
        cols += (cols.empty() ? "" : ",") + names[size_t(b.first) - 1];
        marks += marks.empty() ? "?" : ",?";
    }
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &st)))
        return 0;
    // The indicators are sized before any binding, so their addresses stay valid until the
    // statement runs.
    std::vector<SQLLEN> lengths(Bindings.size());
    SQLUSMALLINT no = 0;
    for (const auto &b : Bindings) {
        // A 4-byte length prefix, then the value's bytes.
        int32_t len = 0;
        std::memcpy(&len, b.second.Data, sizeof len);
        SQLLEN &ind = lengths[no];
        // A negative prefix is sent as NULL.
        ind = len < 0 ? SQL_NULL_DATA : len;
        // Only type 239 is bound as wide text; every other type goes as 8-bit text.
        const bool wide = b.second.Type == 239;
        // A zero or NULL length gives a column size of 1, and the value's bytes start after the
        // 4-byte prefix.
        SQLBindParameter(st, ++no, SQL_PARAM_INPUT, wide ? SQL_C_WCHAR : SQL_C_CHAR, wide ? SQL_WVARCHAR : SQL_VARCHAR,
                         len > 0 ? SQLULEN(len) : 1, 0, (SQLPOINTER)(b.second.Data + 4), 0, &ind);
    }
    const std::string sql = "insert into " + Table + " (" + cols + ") values (" + marks + ")";
    const SQLRETURN rc = SQLExecDirect(st, (SQLCHAR *)sql.c_str(), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return SQL_SUCCEEDED(rc) ? 1 : 0;
}
} // namespace

extern "C" {
// ---- steering for tests
void fakebcp_reset()
{
    // Clears every piece of state, including the log and the failing calls, which bcp_initA leaves
    // alone.
    Table.clear();
    Bindings.clear();
    Log.clear();
    Failing.clear();
    RowsSinceBatch = 0;
    Unsaved = 0;
    InBatch = false;
}
// The next batch or completion reports this many fewer rows as saved.
void fakebcp_unsaved(int Rows) { Unsaved = Rows; }
void fakebcp_fail(const char *Name) { Failing[Name] = 0; }
void fakebcp_fail_after(const char *Name, int Calls) { Failing[Name] = Calls; }
// The pointer is into Log, so the next recorded call can change it.
const char *fakebcp_log() { return Log.c_str(); }

// ---- the bulk-copy interface
int bcp_batch(SQLHDBC Dbc)
{
    Record("bcp_batch");
    // A failure is decided before the transaction ends, so a failing batch rolls back its rows and
    // returns -1. The row counts stay as they were.
    const bool fails = Fails("bcp_batch");
    EndBatch(Dbc, !fails);
    if (fails)
        return -1;
    // Rows sent since the last batch minus the unsaved ones, e.g. 3 sent with Unsaved 1 gives 2.
    const int n = RowsSinceBatch - Unsaved;
    RowsSinceBatch = Unsaved = 0;
    return n;
}

RETCODE bcp_bind(SQLHDBC, const unsigned char *Data, int PrefixLen, int VarLen, const unsigned char *, int, int Type,
                 int Column)
{
    Record("bcp_bind " + std::to_string(Column) + " type " + std::to_string(Type) + " prefix " +
           std::to_string(PrefixLen) + " len " + std::to_string(VarLen));
    if (Fails("bcp_bind"))
        return 0;
    // Binding a column again replaces its earlier binding.
    Bindings[Column] = Binding{Data, PrefixLen, VarLen, Type};
    return 1;
}

// These entry points record nothing and always return 0.
RETCODE bcp_colfmt(SQLHDBC, int, unsigned char, int, int, const unsigned char *, int, int) { return 0; }
RETCODE bcp_colptr(SQLHDBC, const unsigned char *, int) { return 0; }
RETCODE bcp_columns(SQLHDBC, int) { return 0; }

RETCODE bcp_control(SQLHDBC, int Option, void *Value)
{
    std::string v;
    // Option 10 carries a C string; any other option's value is printed as the integer the pointer
    // holds.
    if (Option == 10)
        v = static_cast<const char *>(Value);
    else
        v = std::to_string(intptr_t(Value));
    Record("bcp_control " + std::to_string(Option) + " " + v);
    return Fails("bcp_control") ? 0 : 1;
}

int bcp_done(SQLHDBC Dbc)
{
    Record("bcp_done");
    const bool fails = Fails("bcp_done");
    // Like bcp_batch, except that a completion that works also drops the bindings.
    EndBatch(Dbc, !fails);
    if (fails)
        return -1;
    const int n = RowsSinceBatch - Unsaved;
    RowsSinceBatch = Unsaved = 0;
    Bindings.clear();
    return n;
}

RETCODE bcp_exec(SQLHDBC, int *) { return 0; }

RETCODE bcp_initA(SQLHDBC, const char *TableName, const char *DataFile, const char *ErrorFile, int Direction)
{
    // Null names are printed as "(null)".
    Record(std::string("bcp_initA ") + (TableName ? TableName : "(null)") + " data [" +
           (DataFile ? DataFile : "(null)") + "] errors [" + (ErrorFile ? ErrorFile : "(null)") + "] direction " +
           std::to_string(Direction));
    if (Fails("bcp_initA"))
        return 0;
    // Starts a copy with no bindings and no open transaction. Log, Failing and Unsaved are left as
    // they were.
    Table = TableName ? TableName : "";
    Bindings.clear();
    RowsSinceBatch = 0;
    InBatch = false;
    return 1;
}

#ifndef FAKE_BCP_WITHOUT_MORETEXT
// Built unless FAKE_BCP_WITHOUT_MORETEXT is defined, so a build of the library can lack this
// export.
RETCODE bcp_moretext(SQLHDBC, int, const unsigned char *) { return 0; }
#endif
RETCODE bcp_readfmtA(SQLHDBC, const char *) { return 0; }

RETCODE bcp_sendrow(SQLHDBC Dbc)
{
    Record("bcp_sendrow");
    if (Fails("bcp_sendrow"))
        return 0;
    // The first row after a batch turns autocommit off, so rows stay uncommitted until bcp_batch
    // or bcp_done. InBatch is set only if that succeeds.
    if (!InBatch)
        InBatch = SQL_SUCCEEDED(
            SQLSetConnectAttr(Dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, SQL_IS_UINTEGER));
    // A row that fails to insert returns 0 and is not counted.
    if (!InsertRow(Dbc))
        return 0;
    ++RowsSinceBatch;
    return 1;
}

RETCODE bcp_writefmtA(SQLHDBC, const char *) { return 0; }
}
