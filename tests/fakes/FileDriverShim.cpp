// Stands in for the spreadsheet, desktop-database and dBase file drivers:
// takes their connection strings as the system writes them, names the file
// (DBQ=) or folder (SourceDB=) to the SQLite driver as its Database=, and
// passes the call on. Every other entry point is the SQLite driver's own,
// found through this library's dependency on it. That driver has 8-bit
// entry points only, so this one has too: the driver manager converts.

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <string>

namespace {
using Bytes = std::basic_string<SQLCHAR>;

Bytes WithDatabase(Bytes S)
{
    auto upper = [](SQLCHAR C) { return C >= 'a' && C <= 'z' ? SQLCHAR(C - 32) : C; };
    auto keyAt = [&](size_t I, const char *Key) {
        for (size_t j = 0; Key[j]; ++j)
            if (I + j >= S.size() || upper(S[I + j]) != SQLCHAR(Key[j]))
                return false;
        return I == 0 || S[I - 1] == SQLCHAR(';');
    };
    for (const char *key : {"DBQ=", "SOURCEDB="}) {
        const size_t keyLen = std::char_traits<char>::length(key);
        for (size_t i = 0; i < S.size(); ++i) {
            if (!keyAt(i, key))
                continue;
            const size_t start = i + keyLen;
            const size_t end = S.find(SQLCHAR(';'), start);
            Bytes value = S.substr(start, end == S.npos ? S.npos : end - start);
            // No file named: fail as the real drivers do, instead of SQLite
            // creating a database named by the whole connection string.
            if (value.empty())
                for (char c : std::string("/nonexistent/none"))
                    value += SQLCHAR(c);
            if (!S.empty() && S.back() != SQLCHAR(';'))
                S += SQLCHAR(';');
            for (char c : std::string("Database="))
                S += SQLCHAR(c);
            S += value + SQLCHAR(';');
            return S;
        }
    }
    return S;
}

// The SQLite driver, already loaded as this library's dependency.
void *Target = nullptr;
__attribute__((constructor)) void OpenTarget() { Target = dlopen(VX_SHIM_TARGET, RTLD_NOW | RTLD_LOCAL); }
__attribute__((destructor)) void CloseTarget()
{
    if (Target)
        dlclose(Target);
}

template <class Fn> Fn *Next(const char *Name) { return reinterpret_cast<Fn *>(dlsym(Target, Name)); }

Bytes Text(const SQLCHAR *S, SQLSMALLINT Len)
{
    if (!S)
        return {};
    return Len == SQL_NTS ? Bytes(S) : Bytes(S, size_t(Len));
}
} // namespace

// Each connection counts its executions anew.
void ConnectionMade();

extern "C" {
__attribute__((visibility("default"))) SQLRETURN SQLDriverConnect(SQLHDBC Dbc, SQLHWND Wnd, SQLCHAR *In,
                                                                  SQLSMALLINT InLen, SQLCHAR *Out,
                                                                  SQLSMALLINT OutMax, SQLSMALLINT *OutLen,
                                                                  SQLUSMALLINT Completion)
{
    using Fn = SQLRETURN(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *,
                         SQLUSMALLINT);
    ConnectionMade();
    Bytes s = WithDatabase(Text(In, InLen));
    if (!Target)
        return SQL_ERROR;
    return Next<Fn>("SQLDriverConnect")(Dbc, Wnd, s.data(), SQL_NTS, Out, OutMax, OutLen, Completion);
}
}

#ifndef VX_SHIM_SINGLE_ROW
void ConnectionMade() {}
#else
// A driver that takes no multi-row insert: it refuses a statement with more
// than one row of VALUES as a syntax error (42000) when it is prepared, or
// (VX_SHIM_REFUSE_AT=execute) each time it is executed. With
// VX_SHIM_REFUSE_AT=busy it takes them, but the execution whose number
// VX_SHIM_BUSY_AT gives (from 1, counting the connection's multi-row
// executions) fails once
// as the SQLite driver answers a lock: HY000, native error 5. On request it
// reads no value piecewise either. With VX_SHIM_SAVEPOINTS=refuse it takes
// no savepoint statement (42000), as a database without savepoints; with
// VX_SHIM_SAVEPOINT_FAILS_AT the batch savepoint ("SAVEPOINT vx_batch")
// whose number it gives (from 1, counting the connection's) fails once, as
// a statement may for a moment (HY000, native error 5).
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {
std::mutex Lock;
std::set<SQLHSTMT> MultiRow;
struct Refusal {
    const char *State;
    SQLINTEGER Native;
    const char *Message;
};
std::map<SQLHSTMT, Refusal> Refused; // the answer a statement's last failure gives
int MultiRowExecutions = 0;
int BatchSavepoints = 0;

const Refusal kSyntax{"42000", 1, "[shim] multi-row VALUES are not supported"};
const Refusal kNoSavepoints{"42000", 1, "[shim] savepoints are not supported"};
const Refusal kBusy{"HY000", 5, "[SQLite]database is locked (5)"};

bool RefuseAt(const char *Where)
{
    const char *at = std::getenv("VX_SHIM_REFUSE_AT");
    return at && std::strcmp(at, Where) == 0;
}

SQLRETURN Refuse(SQLHSTMT Stmt, const Refusal &R)
{
    Refused[Stmt] = R;
    return SQL_ERROR;
}
} // namespace

void ConnectionMade()
{
    std::lock_guard<std::mutex> guard(Lock);
    MultiRowExecutions = 0;
    BatchSavepoints = 0;
}

extern "C" {
__attribute__((visibility("default"))) SQLRETURN SQLExecDirect(SQLHSTMT Stmt, SQLCHAR *Sql, SQLINTEGER Len)
{
    using Fn = SQLRETURN(SQLHSTMT, SQLCHAR *, SQLINTEGER);
    const Bytes text = Len == SQL_NTS ? Bytes(Sql) : Bytes(Sql, size_t(Len));
    const char *savepoints = std::getenv("VX_SHIM_SAVEPOINTS");
    auto startsWith = [&](const char *Word) {
        return text.compare(0, std::strlen(Word), reinterpret_cast<const SQLCHAR *>(Word)) == 0;
    };
    if (savepoints && std::strcmp(savepoints, "refuse") == 0
        && (startsWith("SAVEPOINT") || startsWith("SAVE TRANSACTION") || startsWith("RELEASE")
            || startsWith("ROLLBACK TO"))) {
        std::lock_guard<std::mutex> guard(Lock);
        return Refuse(Stmt, kNoSavepoints);
    }
    const char *failsAt = std::getenv("VX_SHIM_SAVEPOINT_FAILS_AT");
    if (failsAt && startsWith("SAVEPOINT vx_batch")) {
        std::lock_guard<std::mutex> guard(Lock);
        if (++BatchSavepoints == std::atoi(failsAt))
            return Refuse(Stmt, kBusy);
    }
    return Target ? Next<Fn>("SQLExecDirect")(Stmt, Sql, Len) : SQL_ERROR;
}

__attribute__((visibility("default"))) SQLRETURN SQLPrepare(SQLHSTMT Stmt, SQLCHAR *Sql, SQLINTEGER Len)
{
    using Fn = SQLRETURN(SQLHSTMT, SQLCHAR *, SQLINTEGER);
    const Bytes text = Len == SQL_NTS ? Bytes(Sql) : Bytes(Sql, size_t(Len));
    const bool multi = text.find(reinterpret_cast<const SQLCHAR *>("),(")) != Bytes::npos;
    {
        std::lock_guard<std::mutex> guard(Lock);
        MultiRow.erase(Stmt);
        Refused.erase(Stmt);
        if (multi && !RefuseAt("prepare"))
            MultiRow.insert(Stmt);
        if (multi && RefuseAt("prepare"))
            return Refuse(Stmt, kSyntax);
    }
    return Target ? Next<Fn>("SQLPrepare")(Stmt, Sql, Len) : SQL_ERROR;
}

// VX_SHIM_GETDATA=refuse: a driver that cuts a value to its buffer and
// cannot give it again.
__attribute__((visibility("default"))) SQLRETURN SQLGetData(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType,
                                                            SQLPOINTER Value, SQLLEN Room, SQLLEN *Indicator)
{
    using Fn = SQLRETURN(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
    const char *getData = std::getenv("VX_SHIM_GETDATA");
    if (getData && std::strcmp(getData, "refuse") == 0)
        return SQL_ERROR;
    return Target ? Next<Fn>("SQLGetData")(Stmt, Column, CType, Value, Room, Indicator) : SQL_ERROR;
}

__attribute__((visibility("default"))) SQLRETURN SQLExecute(SQLHSTMT Stmt)
{
    using Fn = SQLRETURN(SQLHSTMT);
    {
        std::lock_guard<std::mutex> guard(Lock);
        Refused.erase(Stmt);
        if (MultiRow.count(Stmt)) {
            if (RefuseAt("execute"))
                return Refuse(Stmt, kSyntax);
            const char *busyAt = std::getenv("VX_SHIM_BUSY_AT");
            if (RefuseAt("busy") && busyAt && ++MultiRowExecutions == std::atoi(busyAt))
                return Refuse(Stmt, kBusy);
        }
    }
    return Target ? Next<Fn>("SQLExecute")(Stmt) : SQL_ERROR;
}

// VX_SHIM_DBMS: the database calls itself so (one the engine does not know).
__attribute__((visibility("default"))) SQLRETURN SQLGetInfo(SQLHDBC Dbc, SQLUSMALLINT Type, SQLPOINTER Value,
                                                            SQLSMALLINT Room, SQLSMALLINT *Length)
{
    using Fn = SQLRETURN(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *);
    const char *dbms = std::getenv("VX_SHIM_DBMS");
    if (Type == SQL_DBMS_NAME && dbms) {
        const SQLSMALLINT n = SQLSMALLINT(std::strlen(dbms));
        if (Value && Room > 0) {
            const SQLSMALLINT copied = n < Room ? n : SQLSMALLINT(Room - 1);
            std::memcpy(Value, dbms, size_t(copied));
            static_cast<char *>(Value)[copied] = 0;
        }
        if (Length)
            *Length = n;
        return SQL_SUCCESS;
    }
    return Target ? Next<Fn>("SQLGetInfo")(Dbc, Type, Value, Room, Length) : SQL_ERROR;
}

// The driver manager asks for a driver's errors through SQLError: each call
// hands out the next one.
__attribute__((visibility("default"))) SQLRETURN SQLError(SQLHENV Env, SQLHDBC Dbc, SQLHSTMT Stmt, SQLCHAR *State,
                                                          SQLINTEGER *Native, SQLCHAR *Message, SQLSMALLINT Room,
                                                          SQLSMALLINT *Length)
{
    using Fn = SQLRETURN(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *);
    {
        std::lock_guard<std::mutex> guard(Lock);
        const auto it = Stmt ? Refused.find(Stmt) : Refused.end();
        if (it != Refused.end()) {
            const Refusal r = it->second;
            Refused.erase(it);
            if (State)
                std::memcpy(State, r.State, 6);
            if (Native)
                *Native = r.Native;
            const SQLSMALLINT n = SQLSMALLINT(std::strlen(r.Message));
            if (Message && Room > 0) {
                const SQLSMALLINT copied = n < Room ? n : SQLSMALLINT(Room - 1);
                std::memcpy(Message, r.Message, size_t(copied));
                Message[copied] = 0;
            }
            if (Length)
                *Length = n;
            return SQL_SUCCESS;
        }
    }
    return Target ? Next<Fn>("SQLError")(Env, Dbc, Stmt, State, Native, Message, Room, Length) : SQL_ERROR;
}
}
#endif
