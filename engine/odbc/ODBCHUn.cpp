// ODBC access layer: binding of the driver manager and the bulk-copy library,
// handles, connections, diagnostics, transactions and date conversions.

#include "ODBCHInternal.h"
#include "qeltools.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>

TOdbcFunctions Odbc{};
TBcpFunctions Bcp{};

namespace {
void *OdbcLibrary = nullptr;
void *BcpLibrary = nullptr;
int BcpUsers = 0;
int OpenEnvironments = 0;
TBcpRoute CurrentBcpRoute = brNone;

QString &OdbcLibrarySetting()
{
    static QString name = qEnvironmentVariableIsSet("VX_ODBC_LIBRARY") ? qEnvironmentVariable("VX_ODBC_LIBRARY")
                                                                          : QStringLiteral("libodbc.so.2");
    return name;
}

QString &BcpLibrarySetting()
{
    static QString name = qEnvironmentVariable("VX_BCP_LIBRARY");
    return name;
}

QString LastOsError()
{
    const char *e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

void *OpenLibrary(const QString &Name)
{
    void *h = Name.isEmpty() ? nullptr : dlopen(QFile::encodeName(Name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw EQelError(Name.isEmpty() ? QStringLiteral("No library name given") : LastOsError());
    return h;
}

// Looks up every name into the entries of Table, in order. Returns the first
// missing name (empty when all were found) and how many were found.
template <class Table, size_t N>
QByteArray Bind(void *Library, Table &T, const char *const (&Names)[N], int &Found)
{
    static_assert(sizeof(Table) == N * sizeof(void *), "one name per entry point");
    void **entries = reinterpret_cast<void **>(&T);
    QByteArray missing;
    Found = 0;
    for (size_t i = 0; i < N; ++i) {
        dlerror();
        entries[i] = dlsym(Library, Names[i]);
        if (entries[i])
            ++Found;
        else if (missing.isEmpty())
            missing = Names[i];
    }
    return missing;
}

[[noreturn]] void ThrowMissing(const QByteArray &Name, const QString &OsMessage)
{
    throw EQelError(Prefix(msgEntryPoint) + QString::fromLatin1(Name) + QChar(13) + OsMessage);
}

const char *const OdbcNames[] = {
    "SQLAllocHandle", "SQLSetEnvAttr", "SQLFreeHandle", "SQLBrowseConnectW", "SQLDisconnect",
    "SQLSetConnectAttrW", "SQLDataSourcesW", "SQLConnectW", "SQLTablesW", "SQLBindCol", "SQLFetch",
    "SQLDriverConnectW", "SQLExecDirectW", "SQLGetDiagRecW", "SQLColAttributeW", "SQLGetData", "SQLCloseCursor",
    "SQLPrimaryKeysW", "SQLPrepareW", "SQLExecute", "SQLBindParameter", "SQLFreeStmt", "SQLDescribeColW",
    "SQLFetchScroll", "SQLSetStmtAttrW", "SQLSetPos", "SQLEndTran", "SQLParamData", "SQLPutData", "SQLColumnsW",
    "SQLDriversW", "SQLGetInfoW", "SQLPrepare", "SQLExecDirect", "SQLNativeSqlW", "SQLRowCount",
    "SQLGetConnectAttrW"};

const char *const BcpNames[] = {"bcp_batch",   "bcp_bind",    "bcp_colfmt", "bcp_colptr",   "bcp_columns",
                                "bcp_control", "bcp_done",    "bcp_exec",   "bcp_initA",    "bcp_moretext",
                                "bcp_readfmtA", "bcp_sendrow", "bcp_writefmtA"};

// ---- bulk copy through connection attributes (drivers without bcp_* exports)
enum : int {
    TdsBcpInitA = 1500, TdsBcpControl = 1501, TdsBcpColptr = 1502, TdsBcpSendrow = 1503, TdsBcpBatch = 1504,
    TdsBcpDone = 1505, TdsBcpBind = 1506
};
struct TdsInitParams { const void *Table; const void *DataFile; const void *ErrorFile; int Direction; };
struct TdsControlParams { int Field; void *Value; };
struct TdsColptrParams { const unsigned char *ColPtr; int TableColumn; };
struct TdsRowsParams { int Rows; };
struct TdsBindParams {
    const unsigned char *VarAddr; int PrefixLen; int VarLen; const unsigned char *Terminator; int TermLen;
    int VarType; int TableColumn;
};

RETCODE TdsSet(SQLHDBC Dbc, int Attribute, void *Params)
{
    return SQL_SUCCEEDED(Odbc.SQLSetConnectAttrW(Dbc, Attribute, Params, SQL_IS_POINTER)) ? SUCCEED : FAIL;
}
RETCODE TdsInit(SQLHDBC Dbc, const char *Table, const char *, const char *ErrorFile, int Direction)
{
    // No data file: rows come from program variables.
    TdsInitParams p{Table, nullptr, ErrorFile, Direction};
    return TdsSet(Dbc, TdsBcpInitA, &p);
}
RETCODE TdsControl(SQLHDBC Dbc, int Field, void *Value)
{
    TdsControlParams p{Field, Value};
    return TdsSet(Dbc, TdsBcpControl, &p);
}
RETCODE TdsColptr(SQLHDBC Dbc, const unsigned char *ColPtr, int Column)
{
    TdsColptrParams p{ColPtr, Column};
    return TdsSet(Dbc, TdsBcpColptr, &p);
}
RETCODE TdsSendrow(SQLHDBC Dbc) { return TdsSet(Dbc, TdsBcpSendrow, nullptr); }
DBINT TdsRows(SQLHDBC Dbc, int Attribute)
{
    TdsRowsParams p{-1};
    return TdsSet(Dbc, Attribute, &p) == SUCCEED ? p.Rows : -1;
}
DBINT TdsBatch(SQLHDBC Dbc) { return TdsRows(Dbc, TdsBcpBatch); }
DBINT TdsDone(SQLHDBC Dbc) { return TdsRows(Dbc, TdsBcpDone); }
RETCODE TdsBind(SQLHDBC Dbc, const unsigned char *VarAddr, int PrefixLen, DBINT VarLen,
                const unsigned char *Terminator, int TermLen, int Type, int Column)
{
    TdsBindParams p{VarAddr, PrefixLen, VarLen, Terminator, TermLen, Type, Column};
    return TdsSet(Dbc, TdsBcpBind, &p);
}
// Not offered through attributes; never called by the system either.
RETCODE TdsColfmt(SQLHDBC, int, unsigned char, int, DBINT, const unsigned char *, int, int) { return FAIL; }
RETCODE TdsColumns(SQLHDBC, int) { return FAIL; }
RETCODE TdsExec(SQLHDBC, DBINT *) { return FAIL; }
RETCODE TdsMoretext(SQLHDBC, DBINT, const unsigned char *) { return FAIL; }
RETCODE TdsFmt(SQLHDBC, const char *) { return FAIL; }

const TBcpFunctions TdsFunctions = {TdsBatch, TdsBind, TdsColfmt, TdsColptr, TdsColumns, TdsControl, TdsDone,
                                    TdsExec,  TdsInit, TdsMoretext, TdsFmt, TdsSendrow, TdsFmt};

// The library file of the driver registered as "SQL Server".
QString SqlServerDriverLibrary()
{
    LoadOdbc();
    TOdbcEnv env;
    if (env.Alloc(SQL_NULL_HANDLE) != SQL_SUCCESS)
        return {};
    Odbc.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR desc[512];
    SQLWCHAR attrs[4096];
    SQLSMALLINT descLen = 0, attrLen = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(Odbc.SQLDriversW(env, dir, desc, 512, &descLen, attrs, 4096, &attrLen))) {
        dir = SQL_FETCH_NEXT;
        if (FromWTextZ(desc, 512) != QLatin1String("SQL Server"))
            continue;
        // Attributes: key=value pairs, each ended by a zero character.
        const QStringList pairs = FromWText(attrs, qMin<int>(attrLen, 4095)).split(QChar(0), Qt::SkipEmptyParts);
        for (const QString &pair : pairs)
            if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive))
                return pair.mid(7).trimmed();
    }
    return {};
}
} // namespace

QString FromWTextZ(const SQLWCHAR *S, qsizetype MaxChars)
{
    qsizetype n = 0;
    while (n < MaxChars && S[n] != 0)
        ++n;
    return FromWText(S, n);
}

QString OdbcLibraryName() { return OdbcLibrarySetting(); }
void SetOdbcLibraryName(const QString &Name) { OdbcLibrarySetting() = Name; }
QString BcpLibraryName() { return BcpLibrarySetting(); }
void SetBcpLibraryName(const QString &Name) { BcpLibrarySetting() = Name; }

// ---------------------------------------------------------------- binding
void LoadOdbc()
{
    if (OdbcLibrary)
        return;
    void *lib = OpenLibrary(OdbcLibraryName());
    int found = 0;
    const QByteArray missing = Bind(lib, Odbc, OdbcNames, found);
    if (!missing.isEmpty()) {
        // A half-bound table must never be called through: let the library go.
        const QString os = LastOsError();
        Odbc = {};
        dlclose(lib);
        ThrowMissing(missing, os);
    }
    OdbcLibrary = lib;
}

void UnloadOdbc()
{
    // Handles of a live environment would dangle in an unloaded library.
    if (!OdbcLibrary || OpenEnvironments > 0)
        return;
    if (dlclose(OdbcLibrary) != 0)
        throw EQelError(LastOsError());
    OdbcLibrary = nullptr;
    Odbc = {};
}

bool OdbcLoaded() { return OdbcLibrary != nullptr && Odbc.SQLAllocHandle != nullptr; }
int OpenOdbcEnvironments() { return OpenEnvironments; }

void LoadBcp()
{
    if (BcpLibrary) {
        ++BcpUsers;
        return;
    }
    QString name = BcpLibraryName();
    if (name.isEmpty()) {
        name = SqlServerDriverLibrary();
        if (name.isEmpty())
            throw EQelError(QStringLiteral("No bulk-copy library set and no \"SQL Server\" driver registered"));
    }
    void *lib = OpenLibrary(name);
    TBcpFunctions table{};
    int found = 0;
    const QByteArray missing = Bind(lib, table, BcpNames, found);
    if (found == 0) {
        // FreeTDS-style driver: the same operations as connection attributes.
        Bcp = TdsFunctions;
        CurrentBcpRoute = brConnectAttributes;
    } else if (!missing.isEmpty()) {
        const QString os = LastOsError();
        dlclose(lib);
        ThrowMissing(missing, os);
    } else {
        Bcp = table;
        CurrentBcpRoute = brEntryPoints;
    }
    BcpLibrary = lib;
    BcpUsers = 1;
}

void UnloadBcp()
{
    if (!BcpLibrary)
        return;
    if (--BcpUsers > 0)
        return;
    BcpUsers = 0;
    void *lib = BcpLibrary;
    BcpLibrary = nullptr;
    Bcp = {};
    CurrentBcpRoute = brNone;
    if (dlclose(lib) != 0)
        throw EQelError(LastOsError());
}

int BcpRefCount() { return BcpUsers; }
TBcpRoute BcpRoute() { return CurrentBcpRoute; }

// ---------------------------------------------------------------- handles
SQLRETURN TOdbcHandle::Alloc(SQLHANDLE Parent)
{
    Free();
    if (!OdbcLoaded())
        return SQL_INVALID_HANDLE;
    SQLHANDLE h = SQL_NULL_HANDLE;
    const SQLRETURN rc = Odbc.SQLAllocHandle(FType, Parent, &h);
    if (h != SQL_NULL_HANDLE && SQL_SUCCEEDED(rc)) {
        FHandle = h;
        if (FType == SQL_HANDLE_ENV)
            ++OpenEnvironments;
    }
    return rc;
}

void TOdbcHandle::Free()
{
    if (FHandle == SQL_NULL_HANDLE)
        return;
    SQLHANDLE h = FHandle;
    FHandle = SQL_NULL_HANDLE;
    if (FType == SQL_HANDLE_ENV)
        --OpenEnvironments;
    if (!OdbcLoaded())
        return;
    if (FType == SQL_HANDLE_DBC)
        Odbc.SQLDisconnect(h); // fails harmlessly when not connected
    Odbc.SQLFreeHandle(FType, h);
}

// ---------------------------------------------------------------- diagnostics
void ForEachDiagRecord(SQLHANDLE Handle, SQLSMALLINT HandleType,
                       const std::function<void(const QString &, SQLINTEGER, const QString &)> &F)
{
    if (Handle == SQL_NULL_HANDLE || !OdbcLoaded())
        return;
    // A bad handle answers with an error rather than SQL_NO_DATA: stop at
    // anything but success, and never read more than a sane number of records.
    const int maxRecords = 64;
    std::vector<SQLWCHAR> message(1024);
    for (SQLSMALLINT rec = 1; rec <= maxRecords; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = Odbc.SQLGetDiagRecW(HandleType, Handle, rec, state, &native, message.data(),
                                           SQLSMALLINT(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
            message.resize(size_t(length) + 1);
            rc = Odbc.SQLGetDiagRecW(HandleType, Handle, rec, state, &native, message.data(),
                                     SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        F(TrimCtl(FromWTextZ(state, 5)), native,
          TrimCtl(FromWTextZ(message.data(), qMin<qsizetype>(length, message.size() - 1))));
    }
}

namespace {
bool AnyDiagState(SQLHANDLE Handle, SQLSMALLINT HandleType, const std::function<bool(const QString &, int)> &Test)
{
    bool found = false;
    ForEachDiagRecord(Handle, HandleType, [&](const QString &State, SQLINTEGER Native, const QString &) {
        found = found || Test(State, int(Native));
    });
    return found;
}
} // namespace

void GetOdbcErrorText(SQLHANDLE Handle, SQLSMALLINT HandleType, QString &Text)
{
    ForEachDiagRecord(Handle, HandleType, [&Text](const QString &State, SQLINTEGER, const QString &Message) {
        Text += QLatin1Char(' ') + State + QLatin1Char(' ') + MaskPasswords(Message);
    });
}

bool OdbcConnectionLost(SQLHDBC Dbc, SQLHANDLE Failed, SQLSMALLINT FailedType)
{
    // Class 08: connection exceptions. 57P01 and 57P02: the server ends the
    // session as it shuts down (it closes the connection right after).
    const bool said = AnyDiagState(Failed, FailedType, [](const QString &State, int) {
        return State.startsWith(QLatin1String("08")) || State == QLatin1String("57P01")
               || State == QLatin1String("57P02");
    });
    if (said)
        return true;
    // A driver may first answer with the failure of its own step (a savepoint
    // it could not set), yet know the connection is gone.
    SQLUINTEGER dead = SQL_CD_FALSE;
    return Dbc != SQL_NULL_HANDLE && OdbcLoaded()
           && SQL_SUCCEEDED(Odbc.SQLGetConnectAttrW(Dbc, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr))
           && dead == SQL_CD_TRUE;
}

TTargetFailure OdbcTargetFailure(SQLHDBC Dbc, SQLHANDLE Failed, SQLSMALLINT FailedType)
{
    struct TDiag {
        QString State;
        int Native;
        QString Message;
    };
    std::vector<TDiag> diags;
    ForEachDiagRecord(Failed, FailedType, [&diags](const QString &State, SQLINTEGER Native, const QString &Message) {
        diags.push_back({State, int(Native), Message});
    });
    // The states ODBC gives a missing table or column, and PostgreSQL's own
    // (its drivers pass the server's state on).
    for (const TDiag &d : diags) {
        const QString &s = d.State;
        if (s == QLatin1String("42S02") || s == QLatin1String("42S22") || s == QLatin1String("42P01")
            || s == QLatin1String("42703") || s == QLatin1String("42883") || s == QLatin1String("3F000"))
            return tfGone;
        if (s == QLatin1String("42501"))
            return tfDenied;
        if (s == QLatin1String("25006"))
            return tfReadOnly;
        if (s.startsWith(QLatin1String("53"))) // insufficient resources: disk full, out of memory
            return tfFull;
    }
    if (diags.empty() || Dbc == SQL_NULL_HANDLE)
        return tfNone;
    // Where the state is a general one, the database's own error number says more.
    const QString dbms = OdbcDbmsName(Dbc);
    const auto is = [&dbms](const char *Name) { return dbms.contains(QLatin1String(Name), Qt::CaseInsensitive); };
    for (const TDiag &d : diags) {
        if (is("SQLite")) {
            switch (d.Native & 0xff) { // the primary result code
            case 8: return tfReadOnly;  // SQLITE_READONLY
            case 13: return tfFull;     // SQLITE_FULL
            case 23: return tfDenied;   // SQLITE_AUTH
            case 1: {
                // SQLITE_ERROR is any statement's error; a schema that changed
                // under the statement says so in its words.
                static const char *const gone[] = {"no such table", "no such column", "has no column named",
                                                   "no such function"};
                for (const char *g : gone)
                    if (d.Message.contains(QLatin1String(g), Qt::CaseInsensitive))
                        return tfGone;
                break;
            }
            default: break;
            }
        } else if (is("MariaDB") || is("MySQL")) {
            switch (d.Native) {
            case 1146: case 1054: return tfGone;                          // no such table, unknown column
            case 1142: case 1143: case 1044: case 1227: return tfDenied;  // access denied
            case 1036: case 1290: case 1792: return tfReadOnly;           // read-only table, server, transaction
            case 1114: case 1021: return tfFull;                          // table full, disk full
            default: break;
            }
        } else if (is("SQL Server")) {
            switch (d.Native) {
            case 208: case 207: return tfGone;              // invalid object or column name
            case 229: case 230: return tfDenied;            // permission denied
            case 3906: return tfReadOnly;                   // the database is read-only
            case 1101: case 1105: case 9002: return tfFull; // no room in the filegroup or the log
            default: break;
            }
        }
    }
    return tfNone;
}

bool OdbcStatementRefused(SQLHDBC Dbc, const TOdbcHandle &Failed)
{
    bool generic = false; // SQLite's "SQL error or missing database"
    const bool refused = AnyDiagState(Failed, Failed.Type(), [&generic](const QString &State, int Native) {
        generic = generic || (State == QLatin1String("HY000") && Native == 1);
        return State.startsWith(QLatin1String("42")) || State.startsWith(QLatin1String("37"))
               || State.startsWith(QLatin1String("0A")) || State.startsWith(QLatin1String("54"))
               || State == QLatin1String("HYC00") || State == QLatin1String("IM001");
    });
    return refused || (generic && OdbcDbmsName(Dbc).startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive));
}

bool OdbcOnlyNotices(const TOdbcHandle &Handle)
{
    return !AnyDiagState(Handle, Handle.Type(), [](const QString &State, int) { return State != QLatin1String("00000"); });
}

SQLRETURN OdbcColumnCount(SQLHSTMT Stmt, SQLLEN &Count)
{
    Count = 0;
    const SQLRETURN rc = Odbc.SQLColAttributeW(Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &Count);
    if (SQL_SUCCEEDED(rc))
        return rc;
    // MariaDB's driver answers 07005 (no cursor) for a statement without a
    // result rather than count its columns as 0.
    const auto noResult = [](const QString &State, int) { return State == QLatin1String("07005"); };
    if (AnyDiagState(Stmt, SQL_HANDLE_STMT, noResult)) {
        Count = 0;
        return SQL_SUCCESS;
    }
    return rc;
}

QString OdbcErrorText(const TOdbcHandle &Handle)
{
    QString t;
    GetOdbcErrorText(Handle.Handle(), Handle.Type(), t);
    return t;
}

QString FailText(const char *Text, SQLHANDLE Handle, SQLSMALLINT HandleType)
{
    QString t = Prefix(Text);
    GetOdbcErrorText(Handle, HandleType, t);
    return t;
}

QString StatementFailText(const char *Before, const QString &Sql, const char *After, const TOdbcHandle &H)
{
    // A multi-row insert repeats its values part hundreds of times.
    constexpr qsizetype kShown = 2000;
    const QString shown = Sql.size() <= kShown
                              ? Sql
                              : Sql.left(kShown) + QStringLiteral("... (%1 characters)").arg(Sql.size());
    QString t = Prefix(Before) + shown + Prefix(After);
    GetOdbcErrorText(H.Handle(), H.Type(), t);
    return t;
}

static SQLSMALLINT ParentType(SQLSMALLINT Type)
{
    return Type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV;
}

bool AllocChecked(TOdbcHandle &H, SQLHANDLE Parent, const char *Text, QString &Msg)
{
    const SQLRETURN rc = H.Alloc(Parent);
    if (rc == SQL_SUCCESS)
        return true;
    Msg = H.Allocated() || Parent == SQL_NULL_HANDLE ? FailText(Text, H)
                                                     : FailText(Text, Parent, ParentType(H.Type()));
    H.Free();
    return false;
}

// ---------------------------------------------------------------- connections
static bool SetOdbcVersion(TOdbcEnv &Env, bool InfoAccepted, const char *Text, QString &Msg)
{
    const SQLRETURN rc =
        Odbc.SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (rc == SQL_SUCCESS || (InfoAccepted && rc == SQL_SUCCESS_WITH_INFO))
        return true;
    Msg = FailText(Text, Env);
    return false;
}

static void ReleaseConnection(TOdbcEnv &Env, TOdbcDbc &Dbc)
{
    Dbc.Free();
    Env.Free();
}

bool AllocOdbcConnection(TOdbcEnv &Env, TOdbcDbc &Dbc, QString &Msg)
{
    LoadOdbc();
    ReleaseConnection(Env, Dbc);
    if (!AllocChecked(Env, SQL_NULL_HANDLE, msgAllocEnv, Msg))
        return false;
    if (!SetOdbcVersion(Env, false, msgSetVersion, Msg) || !AllocChecked(Dbc, Env, msgAllocDbc, Msg)) {
        ReleaseConnection(Env, Dbc);
        return false;
    }
    return true;
}

static SQLRETURN DriverConnect(SQLHDBC Dbc, const QString &ConnectionString)
{
    // No window to prompt from: the driver is never asked to prompt.
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    return Odbc.SQLDriverConnectW(Dbc, nullptr, WText(ConnectionString), SQL_NTS, out, 1024, &outLen,
                                  SQL_DRIVER_NOPROMPT);
}

namespace {
// The keys of a connection string, upper-cased, with their values as
// written (braces taken off).
QList<std::pair<QString, QString>> ConnectionStringPairs(const QString &Text)
{
    QList<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n) {
        const qsizetype eq = Text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = Text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a part without a value
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = AsciiUpper(TrimCtl(Text.mid(i, eq - i)));
        i = eq + 1;
        QString value;
        if (i < n && Text.at(i) == QLatin1Char('{')) {
            for (++i; i < n; ++i) {
                if (Text.at(i) == QLatin1Char('}')) {
                    if (i + 1 < n && Text.at(i + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += Text.at(i);
            }
            const qsizetype end = Text.indexOf(QLatin1Char(';'), i);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = Text.indexOf(QLatin1Char(';'), i);
            value = Text.mid(i, (end < 0 ? n : end) - i);
            i = end < 0 ? n : end + 1;
        }
        pairs.append({key, value});
    }
    return pairs;
}

bool HasKey(const QList<std::pair<QString, QString>> &Pairs, std::initializer_list<const char *> Keys)
{
    for (const auto &p : Pairs)
        for (const char *k : Keys)
            if (p.first == QLatin1String(k))
                return true;
    return false;
}

// A data source name has no "=": a text with one is a connection string.
bool IsConnectionString(const QString &Text) { return Text.contains(QLatin1Char('=')); }

// The connection string with the user name and password given beside it
// added, each where the string names none of its own.
QString WithCredentials(const QString &ConnectionString, const QString &UserName, const QString &Password)
{
    if (UserName.isEmpty() && Password.isEmpty())
        return ConnectionString;
    const auto pairs = ConnectionStringPairs(ConnectionString);
    QString cs = ConnectionString;
    auto add = [&cs](const char *Key, const QString &Value) {
        if (!cs.isEmpty() && !cs.endsWith(QLatin1Char(';')))
            cs += QLatin1Char(';');
        cs += QLatin1String(Key) + QLatin1Char('=') + OdbcValue(Value) + QLatin1Char(';');
    };
    if (!UserName.isEmpty() && !HasKey(pairs, {"UID", "USER", "USERNAME", "USER ID"}))
        add("UID", UserName);
    if (!Password.isEmpty() && !HasKey(pairs, {"PWD", "PASSWORD"}))
        add("PWD", Password);
    return cs;
}
} // namespace

bool OdbcConnect(TOdbcEnv &Env, TOdbcDbc &Dbc, const QString &DsnOrConnectionString, const QString &UserName,
                 const QString &Password, QString &Msg)
{
    if (!AllocOdbcConnection(Env, Dbc, Msg))
        return false;
    SQLRETURN rc;
    const char *failText;
    // A connection string goes to the driver whole, with a user name and
    // password given beside it (a data source name has no room for either).
    if (IsConnectionString(DsnOrConnectionString)) {
        rc = DriverConnect(Dbc, WithCredentials(DsnOrConnectionString, UserName, Password));
        failText = msgDriverConnect;
    } else {
        rc = Odbc.SQLConnectW(Dbc, WText(DsnOrConnectionString), SQLSMALLINT(DsnOrConnectionString.size()),
                              WText(UserName), SQLSMALLINT(UserName.size()), WText(Password),
                              SQLSMALLINT(Password.size()));
        failText = msgConnect;
    }
    if (SQL_SUCCEEDED(rc))
        return true;
    Msg = FailText(failText, Dbc);
    ReleaseConnection(Env, Dbc);
    return false;
}

namespace {
QString driverInfo(SQLHDBC Dbc, SQLUSMALLINT What)
{
    SQLWCHAR buf[64] = {};
    SQLSMALLINT len = 0;
    return SQL_SUCCEEDED(Odbc.SQLGetInfoW(Dbc, What, buf, sizeof buf, &len)) ? FromWTextZ(buf, 63) : QString();
}

// The settings under which the connection's driver hands a query's rows out
// as they are read, where it would first read the whole result into memory:
// a server cursor read a block of rows at a time (psqlODBC), one row stepped
// at a time (SQLite), a forward-only result left on the server (MariaDB, from
// the driver version that has the setting on).
QStringList streamingSettings(SQLHDBC Dbc)
{
    const QString driver = driverInfo(Dbc, SQL_DRIVER_NAME).toLower();
    if (driver.startsWith(QLatin1String("psqlodbc")))
        return {QStringLiteral("UseDeclareFetch=1"), QStringLiteral("Fetch=%1").arg(kStreamedBlockRows)};
    if (driver.contains(QLatin1String("sqlite3odbc")))
        return {QStringLiteral("StepAPI=1")};
    if (driver.startsWith(QLatin1String("libmaodbc"))) {
        const QStringList v = driverInfo(Dbc, SQL_DRIVER_VER).split(QLatin1Char('.'));
        if (v.size() >= 3 && v[0].toInt() * 10000 + v[1].toInt() * 100 + v[2].toInt() >= 30117)
            return {QStringLiteral("NO_CACHE=1")};
    }
    return {};
}
} // namespace

QString OdbcSqliteFile(SQLHDBC Dbc)
{
    if (!driverInfo(Dbc, SQL_DRIVER_NAME).contains(QLatin1String("sqlite"), Qt::CaseInsensitive))
        return {};
    TOdbcStmt stmt;
    if (stmt.Alloc(Dbc) != SQL_SUCCESS || !SQL_SUCCEEDED(Odbc.SQLExecDirectW(stmt, WText(QStringLiteral(
                                                                                  "PRAGMA database_list")),
                                                                              SQL_NTS)))
        return {};
    while (SQL_SUCCEEDED(Odbc.SQLFetch(stmt))) {
        char name[256] = {}, file[4096] = {};
        SQLLEN nameLen = 0, fileLen = 0;
        if (!SQL_SUCCEEDED(Odbc.SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLen))
            || qstrcmp(name, "main") != 0)
            continue;
        if (!SQL_SUCCEEDED(Odbc.SQLGetData(stmt, 3, SQL_C_CHAR, file, sizeof file, &fileLen)) || !*file)
            return {};
        const QString path = QString::fromUtf8(file);
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? path : canonical;
    }
    return {};
}

bool OdbcConnectForReading(TOdbcEnv &Env, TOdbcDbc &Dbc, const QString &DsnOrConnectionString,
                           const QString &UserName, const QString &Password, QString &Msg,
                           const QString &WrittenFile, bool *Streaming)
{
    if (Streaming)
        *Streaming = false;
    if (!OdbcConnect(Env, Dbc, DsnOrConnectionString, UserName, Password, Msg))
        return false;
    // A SQLite query read a row at a time keeps its file locked until its
    // last row: another connection writing that file meanwhile would wait
    // for it for ever.
    if (!WrittenFile.isEmpty() && OdbcSqliteFile(Dbc) == WrittenFile)
        return true;
    // A data source name becomes a connection string naming it; the user
    // name and password go beside it as they went.
    QString cs = IsConnectionString(DsnOrConnectionString)
                     ? DsnOrConnectionString
                     : QStringLiteral("DSN=") + OdbcValue(DsnOrConnectionString);
    // A setting the user gave stands.
    const auto given = ConnectionStringPairs(cs);
    const auto gives = [&given](const QString &Key) {
        return std::any_of(given.begin(), given.end(), [&Key](const auto &p) { return p.first == Key; });
    };
    bool added = false;
    for (const QString &setting : streamingSettings(Dbc))
        if (!gives(AsciiUpper(setting.section(QLatin1Char('='), 0, 0)))) {
            if (!cs.isEmpty() && !cs.endsWith(QLatin1Char(';')))
                cs += QLatin1Char(';');
            cs += setting;
            added = true;
        }
    if (!added)
        return true;
    OdbcDisconnect(Env, Dbc);
    QString ignored;
    if (OdbcConnect(Env, Dbc, cs, UserName, Password, ignored)) {
        if (Streaming)
            *Streaming = true;
        return true;
    }
    // A driver that refuses the settings still reads, as it always did.
    return OdbcConnect(Env, Dbc, DsnOrConnectionString, UserName, Password, Msg);
}

namespace {
// Connector/ODBC's option bit that has UPDATE count the rows it found, not
// only those it changed.
constexpr qlonglong kFoundRowsOption = 2;

// The option bits a data source of odbc.ini sets for MySQL's and MariaDB's
// Connector/ODBC (0 when it sets none or cannot be read).
qlonglong DataSourceOptions(const QString &Dsn)
{
    // The driver manager's configuration library reads odbc.ini as the
    // driver manager does (the user's and the system's file).
    using Fn = int (*)(const char *, const char *, const char *, char *, int, const char *);
    static void *const installer = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
    const auto get = reinterpret_cast<Fn>(installer ? dlsym(installer, "SQLGetPrivateProfileString") : nullptr);
    if (!get)
        return 0;
    const QByteArray dsn = Dsn.toUtf8();
    for (const char *key : {"OPTION", "OPTIONS", "Option", "Options"}) {
        char buf[32] = {};
        if (get(dsn.constData(), key, "", buf, sizeof buf, "odbc.ini") > 0 && buf[0])
            return QByteArray(buf).trimmed().toLongLong();
    }
    return 0;
}
} // namespace

bool OdbcConnectCountingFoundRows(TOdbcEnv &Env, TOdbcDbc &Dbc, const QString &DsnOrConnectionString,
                                  const QString &UserName, const QString &Password, QString &Msg)
{
    if (!OdbcConnect(Env, Dbc, DsnOrConnectionString, UserName, Password, Msg))
        return false;
    const QString dbms = OdbcDbmsName(Dbc);
    if (!dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive)
        && !dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return true;
    // The option is read when connecting: the connection is made again with
    // it, keeping every other option of the string or the data source.
    QString cs;
    qlonglong options = 0;
    if (IsConnectionString(DsnOrConnectionString)) {
        bool given = false;
        QString dsn;
        QString kept;
        for (const auto &[key, value] : ConnectionStringPairs(DsnOrConnectionString)) {
            if (key == QLatin1String("OPTION") || key == QLatin1String("OPTIONS")) {
                options |= value.trimmed().toLongLong();
                given = true;
                continue;
            }
            if (key == QLatin1String("DSN"))
                dsn = value;
            kept += key + QLatin1Char('=') + OdbcValue(value) + QLatin1Char(';');
        }
        if (!given && !dsn.isEmpty())
            options = DataSourceOptions(dsn);
        cs = kept;
    } else {
        options = DataSourceOptions(DsnOrConnectionString);
        cs = QStringLiteral("DSN=") + OdbcValue(DsnOrConnectionString) + QLatin1Char(';');
    }
    if (options & kFoundRowsOption)
        return true;
    cs += QStringLiteral("OPTION=") + QString::number(options | kFoundRowsOption) + QLatin1Char(';');
    return OdbcConnect(Env, Dbc, cs, UserName, Password, Msg);
}

QString SqlServerConnectionString(const QString &Server, const QString &UserName, const QString &Password)
{
    return QLatin1String("DRIVER={SQL Server};SERVER=") + OdbcValue(Server) + QLatin1String(";UID=") +
           OdbcValue(UserName) + QLatin1String(";PWD=") + OdbcValue(Password);
}

bool BcpConnect(const QString &UserName, const QString &Password, const QString &Database, const QString &Server,
                TOdbcEnv &Env, TOdbcDbc &Dbc, QString &Msg)
{
    LoadOdbc();
    ReleaseConnection(Env, Dbc);
    auto fail = [&](const QString &Text) {
        Msg = Text;
        ReleaseConnection(Env, Dbc);
        return false;
    };
    if (!AllocChecked(Env, SQL_NULL_HANDLE, msgAllocEnv, Msg))
        return false;
    if (!SetOdbcVersion(Env, true, msgBcpSetVersion, Msg))
        return fail(Msg);
    if (!SQL_SUCCEEDED(Odbc.SQLSetEnvAttr(Env, SQL_ATTR_CONNECTION_POOLING,
                                          reinterpret_cast<SQLPOINTER>(SQL_CP_OFF), 0)))
        return fail(FailText(msgPoolingOff, Env));
    if (!AllocChecked(Dbc, Env, msgAllocDbc, Msg))
        return fail(Msg);
    // Bulk copy must be allowed before the connection is made.
    if (Odbc.SQLSetConnectAttrW(Dbc, SQL_COPT_SS_BCP, reinterpret_cast<SQLPOINTER>(SQL_BCP_ON), SQL_IS_UINTEGER) !=
        SQL_SUCCESS)
        return fail(FailText(msgBcpOn, Dbc));
    const QString cs = SqlServerConnectionString(Server, UserName, Password) + QLatin1String(";DATABASE=") +
                       OdbcValue(Database) + QLatin1Char(';');
    if (!SQL_SUCCEEDED(DriverConnect(Dbc, cs)))
        return fail(FailText(msgDriverConnect, Dbc));
    return true;
}

void OdbcDisconnect(TOdbcEnv &Env, TOdbcDbc &Dbc) { ReleaseConnection(Env, Dbc); }

// ---------------------------------------------------------------- transactions
static bool EndTran(SQLHDBC Dbc, SQLSMALLINT Completion, const char *Text, QString &Msg)
{
    if (Odbc.SQLEndTran(SQL_HANDLE_DBC, Dbc, Completion) == SQL_SUCCESS)
        return true;
    Msg = FailText(Text, Dbc, SQL_HANDLE_DBC);
    return false;
}

bool OdbcBeginTransaction(SQLHDBC Dbc, QString &Msg)
{
    if (Odbc.SQLSetConnectAttrW(Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                SQL_IS_UINTEGER) == SQL_SUCCESS)
        return true;
    Msg = FailText(msgAutocommitOff, Dbc, SQL_HANDLE_DBC);
    return false;
}

bool OdbcCommit(SQLHDBC Dbc, QString &Msg) { return EndTran(Dbc, SQL_COMMIT, msgCommit, Msg); }
bool OdbcRollback(SQLHDBC Dbc, QString &Msg) { return EndTran(Dbc, SQL_ROLLBACK, msgRollback, Msg); }

// ---------------------------------------------------------------- dates
void DateToSqlDate(SQL_DATE_STRUCT &SqlDate, const QDateTime &DateTime)
{
    const QDate d = DateTime.date();
    SqlDate.year = SQLSMALLINT(d.year());
    SqlDate.month = SQLUSMALLINT(d.month());
    SqlDate.day = SQLUSMALLINT(d.day());
}

void DateTimeToSqlTimestamp(SQL_TIMESTAMP_STRUCT &SqlTimestamp, const QDateTime &DateTime)
{
    const QDate d = DateTime.date();
    const QTime t = DateTime.time();
    SqlTimestamp.year = SQLSMALLINT(d.year());
    SqlTimestamp.month = SQLUSMALLINT(d.month());
    SqlTimestamp.day = SQLUSMALLINT(d.day());
    SqlTimestamp.hour = SQLUSMALLINT(t.hour());
    SqlTimestamp.minute = SQLUSMALLINT(t.minute());
    SqlTimestamp.second = SQLUSMALLINT(t.second());
    SqlTimestamp.fraction = SQLUINTEGER(t.msec()) * 1000000u;
}

QDateTime SqlDateToDate(const SQL_DATE_STRUCT &SqlDate)
{
    const QDate d(SqlDate.year, SqlDate.month, SqlDate.day);
    if (!d.isValid())
        throw EQelError(QStringLiteral("Invalid argument to date encode"));
    return QDateTime(d, QTime(0, 0));
}
