// A scripted driver manager: answers what tests ask of it (return codes,
// diagnostic records, a browse answer) and records what it was asked.
// Tests steer it through the fakeodbc_* functions.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {
// Handles that SQLAllocHandle gives out. Magic holds Alive while the handle is live, and Valid
// checks that mark before SQLFreeHandle or SQLGetDiagRecW touch the handle.
struct FakeHandle {
    SQLSMALLINT Type;
    uint32_t Magic;
};
constexpr uint32_t Alive = 0x0DBC0DBC;

// Scripted return codes, keyed by function name or, for connection attributes, by "attr N". A
// missing key means the function's own default applies.
std::map<std::string, int> Answers;
// One newline-terminated line per recorded call, in call order. fakeodbc_log hands it back and
// fakeodbc_reset empties it.
std::string Log;
std::string BrowseAnswer;
// SQLGetDiagRecW answers records up to this number and returns SQL_NO_DATA for any higher one.
// With 0, the first request already gets SQL_NO_DATA.
int DiagRecords = 0;

void Record(const std::string &Line) { Log += Line + "\n"; }
// Looks Function up in Answers. Only a code a test has scripted overrides Default.
SQLRETURN Answer(const char *Function, SQLRETURN Default)
{
    const auto it = Answers.find(Function);
    return it == Answers.end() ? Default : SQLRETURN(it->second);
}
bool Valid(SQLHANDLE H) { return H && static_cast<FakeHandle *>(H)->Magic == Alive; }

// With SQL_NTS it reads up to the terminator, otherwise exactly Len units. For example, "DSN=x"
// with Len 3 gives "DSN". Units of 128 and above become '?', and a null S gives an empty string.
std::string Narrow(const SQLWCHAR *S, SQLINTEGER Len)
{
    std::string out;
    for (SQLINTEGER i = 0; S && (Len == SQL_NTS ? S[i] != 0 : i < Len); ++i)
        out += char(S[i] < 128 ? S[i] : '?');
    return out;
}
// Writes at most Room-1 characters plus a terminator. For example, "Fake message 1" with Room 5
// gives "Fake" and then 0. With Room 0 nothing is written.
void Widen(const std::string &S, SQLWCHAR *Out, SQLSMALLINT Room)
{
    SQLSMALLINT i = 0;
    for (; i + 1 < Room && size_t(i) < S.size(); ++i)
        Out[i] = SQLWCHAR(static_cast<unsigned char>(S[size_t(i)]));
    if (Room > 0)
        Out[i] = 0;
}
// A null pointer is logged as the word null, so tests can tell it apart from an empty string.
std::string Text(const void *P) { return P ? static_cast<const char *>(P) : "null"; }
} // namespace

extern "C" {
// All of this state is global and outlives a test, so each test calls this first.
void fakeodbc_reset()
{
    Answers.clear();
    Log.clear();
    BrowseAnswer.clear();
    DiagRecords = 0;
}
// Scripting the same key again replaces the earlier code.
void fakeodbc_answer(const char *Function, int Rc) { Answers[Function] = Rc; }
void fakeodbc_diag_records(int Count) { DiagRecords = Count; }
void fakeodbc_browse_answer(const char *Text) { BrowseAnswer = Text; }
const char *fakeodbc_log() { return Log.c_str(); }

SQLRETURN SQLAllocHandle(SQLSMALLINT Type, SQLHANDLE Parent, SQLHANDLE *Out)
{
    // Any type other than env or dbc is recorded and answered as stmt.
    const char *name = Type == SQL_HANDLE_ENV ? "SQLAllocHandle.env" : Type == SQL_HANDLE_DBC ? "SQLAllocHandle.dbc"
                                                                                             : "SQLAllocHandle.stmt";
    Record(name);
    // Only a succeeding code allocates a handle. Any other code leaves *Out as the null handle.
    const SQLRETURN rc = Answer(name, SQL_SUCCESS);
    *Out = SQL_SUCCEEDED(rc) ? new FakeHandle{Type, Alive} : SQL_NULL_HANDLE;
    return rc;
}

SQLRETURN SQLFreeHandle(SQLSMALLINT Type, SQLHANDLE H)
{
    if (!Valid(H))
        return SQL_INVALID_HANDLE;
    Record("SQLFreeHandle " + std::to_string(Type));
    static_cast<FakeHandle *>(H)->Magic = 0;
    delete static_cast<FakeHandle *>(H);
    return SQL_SUCCESS;
}

// Record N answers state "HY00" followed by N mod 10 and native error N. For example, record 3
// gives HY003 and record 12 gives HY002.
SQLRETURN SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE H, SQLSMALLINT Rec, SQLWCHAR *State, SQLINTEGER *Native,
                         SQLWCHAR *Message, SQLSMALLINT Room, SQLSMALLINT *Length)
{
    // Like a real driver manager, a bad handle never answers SQL_NO_DATA.
    if (!Valid(H))
        return SQL_INVALID_HANDLE;
    if (Rec > DiagRecords)
        return SQL_NO_DATA;
    const std::string text = "Fake message " + std::to_string(Rec);
    // A room of 6 fits the five-character state plus its terminator.
    Widen("HY00" + std::to_string(Rec % 10), State, 6);
    Widen(text, Message, Room);
    if (Native)
        *Native = Rec;
    // Reports the full message length even when Room cut the copy, so callers can see the
    // truncation.
    if (Length)
        *Length = SQLSMALLINT(text.size());
    return SQL_SUCCESS;
}

// Every attribute is answered under the single key "SQLSetEnvAttr". Only the log line tells
// attributes apart.
SQLRETURN SQLSetEnvAttr(SQLHENV, SQLINTEGER Attr, SQLPOINTER, SQLINTEGER)
{
    Record("SQLSetEnvAttr " + std::to_string(Attr));
    return Answer("SQLSetEnvAttr", SQL_SUCCESS);
}

// For 1500, 1501 and 1506, Value is read through the matching local struct and its fields are
// logged. For 1504 and 1505, 7 is written back into Rows and no detail is logged. Any other
// attribute logs the pointer's integer value.
SQLRETURN SQLSetConnectAttrW(SQLHDBC, SQLINTEGER Attr, SQLPOINTER Value, SQLINTEGER)
{
    std::string line = "attr " + std::to_string(Attr);
    struct Init { const void *Table, *DataFile, *ErrorFile; int Direction; };
    struct Control { int Field; void *Value; };
    struct Rows { int Rows; };
    struct Bind { const unsigned char *Addr; int Prefix, Len; const unsigned char *Term; int TermLen, Type, Column; };
    switch (Attr) {
    case 1500: {
        const Init *p = static_cast<const Init *>(Value);
        line += " table " + Text(p->Table) + " data " + Text(p->DataFile) + " errors " + Text(p->ErrorFile) +
                " direction " + std::to_string(p->Direction);
        break;
    }
    case 1501: {
        const Control *p = static_cast<const Control *>(Value);
        // Field 10 carries text. Every other field carries an integer in the pointer itself.
        line += " option " + std::to_string(p->Field) + " " +
                (p->Field == 10 ? Text(p->Value) : std::to_string(intptr_t(p->Value)));
        break;
    }
    case 1504:
    case 1505:
        static_cast<Rows *>(Value)->Rows = 7;
        break;
    case 1506: {
        const Bind *p = static_cast<const Bind *>(Value);
        line += " prefix " + std::to_string(p->Prefix) + " len " + std::to_string(p->Len) + " type " +
                std::to_string(p->Type) + " column " + std::to_string(p->Column);
        break;
    }
    default:
        line += " value " + std::to_string(intptr_t(Value));
        break;
    }
    Record(line);
    // Answered per attribute, so a test can make one attribute fail while the others succeed.
    return Answer(("attr " + std::to_string(Attr)).c_str(), SQL_SUCCESS);
}

// The log line holds the narrowed connection string, " window" when a window was passed, and the
// completion mode. The output string comes back empty with length 0.
SQLRETURN SQLDriverConnectW(SQLHDBC, SQLHWND Window, SQLWCHAR *In, SQLSMALLINT InLen, SQLWCHAR *Out,
                            SQLSMALLINT Room, SQLSMALLINT *OutLen, SQLUSMALLINT Completion)
{
    Record("SQLDriverConnect " + Narrow(In, InLen) + (Window ? " window" : "") + " completion " +
           std::to_string(Completion));
    if (Out)
        Widen("", Out, Room);
    if (OutLen)
        *OutLen = 0;
    return Answer("SQLDriverConnect", SQL_SUCCESS);
}

SQLRETURN SQLConnectW(SQLHDBC, SQLWCHAR *Dsn, SQLSMALLINT DsnLen, SQLWCHAR *User, SQLSMALLINT UserLen, SQLWCHAR *,
                      SQLSMALLINT)
{
    Record("SQLConnect " + Narrow(Dsn, DsnLen) + " user " + Narrow(User, UserLen));
    return Answer("SQLConnect", SQL_SUCCESS);
}

// Defaults to SQL_NEED_DATA, so callers keep browsing unless a test scripts another code. OutLen
// is the full answer length even when Room cut the copy.
SQLRETURN SQLBrowseConnectW(SQLHDBC, SQLWCHAR *In, SQLSMALLINT InLen, SQLWCHAR *Out, SQLSMALLINT Room,
                            SQLSMALLINT *OutLen)
{
    Record("SQLBrowseConnect " + Narrow(In, InLen));
    Widen(BrowseAnswer, Out, Room);
    if (OutLen)
        *OutLen = SQLSMALLINT(BrowseAnswer.size());
    return Answer("SQLBrowseConnect", SQL_NEED_DATA);
}

// Cannot be scripted and always succeeds.
SQLRETURN SQLDisconnect(SQLHDBC)
{
    Record("SQLDisconnect");
    return SQL_SUCCESS;
}

SQLRETURN SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT Completion)
{
    Record("SQLEndTran " + std::to_string(Completion));
    return Answer("SQLEndTran", SQL_SUCCESS);
}

// Lists no drivers.
SQLRETURN SQLDriversW(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *, SQLSMALLINT,
                      SQLSMALLINT *)
{
    return SQL_NO_DATA;
}

// The indicator is read at bind time, and 0 is logged when none is given. " nodata" marks a null
// data pointer.
SQLRETURN SQLBindParameter(SQLHSTMT, SQLUSMALLINT No, SQLSMALLINT IO, SQLSMALLINT CType, SQLSMALLINT SqlType,
                           SQLULEN Size, SQLSMALLINT Digits, SQLPOINTER Data, SQLLEN, SQLLEN *Ind)
{
    Record("bind " + std::to_string(No) + " io " + std::to_string(IO) + " c " + std::to_string(CType) + " sql " +
           std::to_string(SqlType) + " size " + std::to_string(Size) + " digits " + std::to_string(Digits) +
           " ind " + std::to_string(Ind ? *Ind : 0) + (Data ? "" : " nodata"));
    return Answer("SQLBindParameter", SQL_SUCCESS);
}

// Everything else is not scripted: it fails.
SQLRETURN SQLDataSourcesW(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *, SQLSMALLINT,
                          SQLSMALLINT *) { return SQL_ERROR; }
SQLRETURN SQLTablesW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                     SQLSMALLINT) { return SQL_ERROR; }
SQLRETURN SQLBindCol(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) { return SQL_ERROR; }
SQLRETURN SQLFetch(SQLHSTMT) { return SQL_ERROR; }
SQLRETURN SQLExecDirectW(SQLHSTMT, SQLWCHAR *, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN SQLColAttributeW(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *, SQLLEN *)
{
    return SQL_ERROR;
}
SQLRETURN SQLGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) { return SQL_ERROR; }
SQLRETURN SQLCloseCursor(SQLHSTMT) { return SQL_ERROR; }
SQLRETURN SQLPrimaryKeysW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT)
{
    return SQL_ERROR;
}
SQLRETURN SQLPrepareW(SQLHSTMT, SQLWCHAR *, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN SQLPrepare(SQLHSTMT, SQLCHAR *, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN SQLExecDirect(SQLHSTMT, SQLCHAR *, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN SQLNativeSqlW(SQLHDBC, SQLWCHAR *, SQLINTEGER, SQLWCHAR *, SQLINTEGER, SQLINTEGER *) { return SQL_ERROR; }
SQLRETURN SQLRowCount(SQLHSTMT, SQLLEN *) { return SQL_ERROR; }
SQLRETURN SQLExecute(SQLHSTMT) { return SQL_ERROR; }
SQLRETURN SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_ERROR; }
SQLRETURN SQLDescribeColW(SQLHSTMT, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *, SQLULEN *,
                          SQLSMALLINT *, SQLSMALLINT *) { return SQL_ERROR; }
SQLRETURN SQLFetchScroll(SQLHSTMT, SQLSMALLINT, SQLLEN) { return SQL_ERROR; }
SQLRETURN SQLSetStmtAttrW(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN SQLSetPos(SQLHSTMT, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) { return SQL_ERROR; }
SQLRETURN SQLParamData(SQLHSTMT, SQLPOINTER *) { return SQL_ERROR; }
SQLRETURN SQLPutData(SQLHSTMT, SQLPOINTER, SQLLEN) { return SQL_ERROR; }
SQLRETURN SQLColumnsW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                      SQLSMALLINT) { return SQL_ERROR; }
SQLRETURN SQLGetInfoW(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *) { return SQL_ERROR; }
SQLRETURN SQLGetConnectAttrW(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *) { return SQL_ERROR; }
}
