#pragma once
// Access layer to relational databases through ODBC. The driver manager and
// the bulk-copy entry points are bound by name at run time; nothing of either
// library is linked. Handles live in the caller's fields (TOdbcEnv, TOdbcDbc,
// TOdbcStmt); the routines allocate into them and free them. A routine that
// can fail returns false and puts its message into Msg.

#include "QelTypes.h"
#include "SqlNames.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// ---------------------------------------------------------------- settings
// File name of the driver manager (default libodbc.so.2, or $VX_ODBC_LIBRARY).
QString OdbcLibraryName();
void SetOdbcLibraryName(const QString &Name);
// File name of the bulk-copy library ($VX_BCP_LIBRARY when set). Empty: the
// library of the driver registered as "SQL Server".
QString BcpLibraryName();
void SetBcpLibraryName(const QString &Name);

// ---------------------------------------------------------------- entry points
struct TOdbcFunctions {
    SQLRETURN (*SQLAllocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
    SQLRETURN (*SQLSetEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    SQLRETURN (*SQLFreeHandle)(SQLSMALLINT, SQLHANDLE);
    SQLRETURN (*SQLBrowseConnectW)(SQLHDBC, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);
    SQLRETURN (*SQLDisconnect)(SQLHDBC);
    SQLRETURN (*SQLSetConnectAttrW)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    SQLRETURN (*SQLDataSourcesW)(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *,
                                 SQLSMALLINT, SQLSMALLINT *);
    SQLRETURN (*SQLConnectW)(SQLHDBC, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT);
    SQLRETURN (*SQLTablesW)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                            SQLWCHAR *, SQLSMALLINT);
    SQLRETURN (*SQLBindCol)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
    SQLRETURN (*SQLFetch)(SQLHSTMT);
    SQLRETURN (*SQLDriverConnectW)(SQLHDBC, SQLHWND, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                   SQLSMALLINT *, SQLUSMALLINT);
    SQLRETURN (*SQLExecDirectW)(SQLHSTMT, SQLWCHAR *, SQLINTEGER);
    SQLRETURN (*SQLGetDiagRecW)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR *, SQLINTEGER *, SQLWCHAR *,
                                SQLSMALLINT, SQLSMALLINT *);
    SQLRETURN (*SQLColAttributeW)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *,
                                  SQLLEN *);
    SQLRETURN (*SQLGetData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
    SQLRETURN (*SQLCloseCursor)(SQLHSTMT);
    SQLRETURN (*SQLPrimaryKeysW)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                 SQLSMALLINT);
    SQLRETURN (*SQLPrepareW)(SQLHSTMT, SQLWCHAR *, SQLINTEGER);
    SQLRETURN (*SQLExecute)(SQLHSTMT);
    SQLRETURN (*SQLBindParameter)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN,
                                  SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
    SQLRETURN (*SQLFreeStmt)(SQLHSTMT, SQLUSMALLINT);
    SQLRETURN (*SQLDescribeColW)(SQLHSTMT, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *,
                                 SQLULEN *, SQLSMALLINT *, SQLSMALLINT *);
    SQLRETURN (*SQLFetchScroll)(SQLHSTMT, SQLSMALLINT, SQLLEN);
    SQLRETURN (*SQLSetStmtAttrW)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    SQLRETURN (*SQLSetPos)(SQLHSTMT, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT);
    SQLRETURN (*SQLEndTran)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);
    SQLRETURN (*SQLParamData)(SQLHSTMT, SQLPOINTER *);
    SQLRETURN (*SQLPutData)(SQLHSTMT, SQLPOINTER, SQLLEN);
    SQLRETURN (*SQLColumnsW)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                             SQLWCHAR *, SQLSMALLINT);
    SQLRETURN (*SQLDriversW)(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *,
                             SQLSMALLINT, SQLSMALLINT *);
    SQLRETURN (*SQLGetInfoW)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *);
    SQLRETURN (*SQLPrepare)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
    SQLRETURN (*SQLExecDirect)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
    SQLRETURN (*SQLNativeSqlW)(SQLHDBC, SQLWCHAR *, SQLINTEGER, SQLWCHAR *, SQLINTEGER, SQLINTEGER *);
    SQLRETURN (*SQLRowCount)(SQLHSTMT, SQLLEN *);
    SQLRETURN (*SQLGetConnectAttrW)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *);
};

// Bulk-copy interface (types as the SQL Server driver declares them).
using DBINT = int;
enum : int { DB_IN = 1, SUCCEED = 1, FAIL = 0, SQL_VARLEN_DATA = -10 };
enum : int { BCPKEEPNULLS = 5, BCPKEEPIDENTITY = 8, BCPHINTS = 10 };
enum : int { SQLCHARACTER = 47, SQLNCHAR = 239 };
enum : int { SQL_COPT_SS_BCP = 1219, SQL_BCP_ON = 1 };

struct TBcpFunctions {
    DBINT (*bcp_batch)(SQLHDBC);
    RETCODE (*bcp_bind)(SQLHDBC, const unsigned char *, int, DBINT, const unsigned char *, int, int, int);
    RETCODE (*bcp_colfmt)(SQLHDBC, int, unsigned char, int, DBINT, const unsigned char *, int, int);
    RETCODE (*bcp_colptr)(SQLHDBC, const unsigned char *, int);
    RETCODE (*bcp_columns)(SQLHDBC, int);
    RETCODE (*bcp_control)(SQLHDBC, int, void *);
    DBINT (*bcp_done)(SQLHDBC);
    RETCODE (*bcp_exec)(SQLHDBC, DBINT *);
    RETCODE (*bcp_initA)(SQLHDBC, const char *, const char *, const char *, int);
    RETCODE (*bcp_moretext)(SQLHDBC, DBINT, const unsigned char *);
    RETCODE (*bcp_readfmtA)(SQLHDBC, const char *);
    RETCODE (*bcp_sendrow)(SQLHDBC);
    RETCODE (*bcp_writefmtA)(SQLHDBC, const char *);
};

// How bulk copy reaches the driver: its exported entry points, or (a driver
// that exports none, such as FreeTDS) its connection attributes 1500-1507.
enum TBcpRoute { brNone, brEntryPoints, brConnectAttributes };

// Valid while the driver manager is loaded / the bulk-copy library is held.
extern TOdbcFunctions Odbc;
extern TBcpFunctions Bcp;

// ---------------------------------------------------------------- binding
void LoadOdbc();   // raises EQelError when the library or an entry point is missing
void UnloadOdbc(); // kept loaded while any environment is open
bool OdbcLoaded();
int OpenOdbcEnvironments();
void LoadBcp();    // one more bulk-copy user; raises EQelError
void UnloadBcp();  // one user less; the library goes at zero
int BcpRefCount();
TBcpRoute BcpRoute();

// ---------------------------------------------------------------- handles
// Holds one ODBC handle: freed (and nulled) by Free or at destruction, so a
// handle is never freed twice nor left behind. A connection is disconnected
// before it is freed.
class TOdbcHandle {
public:
    explicit TOdbcHandle(SQLSMALLINT Type) : FType(Type) {}
    ~TOdbcHandle() { Free(); }
    TOdbcHandle(const TOdbcHandle &) = delete;
    TOdbcHandle &operator=(const TOdbcHandle &) = delete;

    operator SQLHANDLE() const { return FHandle; }
    SQLHANDLE Handle() const { return FHandle; }
    SQLSMALLINT Type() const { return FType; }
    bool Allocated() const { return FHandle != SQL_NULL_HANDLE; }
    // Allocates under Parent (none for an environment); an earlier handle is freed first.
    SQLRETURN Alloc(SQLHANDLE Parent);
    void Free();

private:
    SQLSMALLINT FType;
    SQLHANDLE FHandle = SQL_NULL_HANDLE;
};

struct TOdbcEnv : TOdbcHandle { TOdbcEnv() : TOdbcHandle(SQL_HANDLE_ENV) {} };
struct TOdbcDbc : TOdbcHandle { TOdbcDbc() : TOdbcHandle(SQL_HANDLE_DBC) {} };
struct TOdbcStmt : TOdbcHandle { TOdbcStmt() : TOdbcHandle(SQL_HANDLE_STMT) {} };

// ---------------------------------------------------------------- column descriptor
// How fetched values become text: in the forms of export files and grids
// (doubles with 15 significant digits, dates in the locale's form, times to
// the second), or whole, for a target server to read: doubles as the
// shortest text that reads back the same ("-0" too), dates and times as the
// database writes them, with their fractions and zones; a value that is no
// number or date of the engine's (NaN, infinity, a year past 9999) is the
// database's own text in both.
enum TOdbcValueTexts : uint8_t { vtDisplay, vtWhole };

struct TODBCFieldDesc {
    int ColumnNo = 0;
    bool Mandatory = false;
    QString Name;
    QString TypeName;
    QString DefaultValue;
    QString Remarks;
    int SqlType = 0;  // the ODBC SQL data type as reported
    int BindType = 0; // the ODBC C type the column is bound as
    int ColumnSize = 0;
    int Precision = 0;
    int Scale = 0;
    int BufferLength = 0; // 0: never bound, read piecewise
    // A value longer than the buffer is read again only in single-row
    // fetching: the driver cannot read one from a block.
    bool RowFetchOnly = false;
    // Table listing: ColumnSize is a figure of the driver's, not a size the
    // column was declared with (a varchar without a length, json, arrays).
    bool NominalSize = false;
    TOdbcValueTexts Texts = vtDisplay;
    // Each value comes as a letter for its kind and the value's text (a
    // database that types values rather than columns: SQLite).
    bool KindTagged = false;
    SQLLEN Indicator = 0;
    QString Value;
    // Whole texts: what the value is where its text cannot say, and its
    // bytes for vkBytes.
    TValueKind Kind = vkText;
    QByteArray Bytes;
    // Single-row bind block: the indicator, then BufferLength bytes of data.
    // Shared so descriptor copies keep pointing at the block the driver fills.
    std::shared_ptr<unsigned char[]> Buffer;
    size_t BlockOffset = 0; // data of the column in a block-fetch row
};
using TODBCFieldDescs = std::vector<TODBCFieldDesc>;

// ---------------------------------------------------------------- connections
bool AllocOdbcConnection(TOdbcEnv &Env, TOdbcDbc &Dbc, QString &Msg);
// A text with "=" is a connection string, connected to whole; a user name
// and password given beside it are added where it names none of its own.
// Any other text is a data source name.
bool OdbcConnect(TOdbcEnv &Env, TOdbcDbc &Dbc, const QString &DsnOrConnectionString, const QString &UserName,
                 const QString &Password, QString &Msg);
// The same for a connection that runs one query and reads its rows: where
// the driver has a setting for it, the connection is made again with the
// setting on, so the rows come as they are read and memory stays flat (a
// setting the connection string gives keeps its value). WrittenFile: a
// SQLite database file the caller writes while it reads (OdbcSqliteFile),
// whose rows are read whole first. Streaming (when given): whether the
// connection was made with such a setting.
bool OdbcConnectForReading(TOdbcEnv &Env, TOdbcDbc &Dbc, const QString &DsnOrConnectionString,
                           const QString &UserName, const QString &Password, QString &Msg,
                           const QString &WrittenFile = {}, bool *Streaming = nullptr);
// The file of the SQLite database the connection is on (canonical path);
// empty for any other database.
QString OdbcSqliteFile(SQLHDBC Dbc);
// Rows a streaming driver reads from the server at a time.
enum { kStreamedBlockRows = 2000 };
// OdbcConnect; on MySQL and MariaDB, whose Connector/ODBC counts only the
// rows an UPDATE changed unless told to count those it found, connects again
// with that option added to the string's or the data source's.
bool OdbcConnectCountingFoundRows(TOdbcEnv &Env, TOdbcDbc &Dbc, const QString &DsnOrConnectionString,
                                  const QString &UserName, const QString &Password, QString &Msg);
bool BcpConnect(const QString &UserName, const QString &Password, const QString &Database, const QString &Server,
                TOdbcEnv &Env, TOdbcDbc &Dbc, QString &Msg);
void OdbcDisconnect(TOdbcEnv &Env, TOdbcDbc &Dbc);
// Appends " SQLSTATE message" for each diagnostic record of the handle.
void GetOdbcErrorText(SQLHANDLE Handle, SQLSMALLINT HandleType, QString &Text);
QString OdbcErrorText(const TOdbcHandle &Handle);
// Every diagnostic record of the handle is a notice of the server's
// (SQLSTATE 00000, as PostgreSQL's driver passes them on), no warning.
bool OdbcOnlyNotices(const TOdbcHandle &Handle);
// What a failure says of its cause. Failed: the handle the call failed on
// (null: none left to ask).
// The connection to the database is gone: a diagnostic record of class 08
// or the server's notice that it shuts down, or the driver, asked, calls
// the connection dead.
bool OdbcConnectionLost(SQLHDBC Dbc, SQLHANDLE Failed = SQL_NULL_HANDLE, SQLSMALLINT FailedType = SQL_HANDLE_STMT);
// What the failure says of the target as a whole (see TTargetFailure): by
// the SQLSTATE, and by the native error of SQLite, MariaDB or MySQL and SQL
// Server; tfNone for a failure that may be the record's own.
TTargetFailure OdbcTargetFailure(SQLHDBC Dbc, SQLHANDLE Failed, SQLSMALLINT FailedType = SQL_HANDLE_STMT);
// The driver refuses the statement's form itself: a syntax error, a feature
// it lacks or a limit of the statement (SQLite answers any of them with its
// generic SQL error), as opposed to a failure of the data or of the moment.
bool OdbcStatementRefused(SQLHDBC Dbc, const TOdbcHandle &Failed);

bool OdbcBeginTransaction(SQLHDBC Dbc, QString &Msg);
bool OdbcCommit(SQLHDBC Dbc, QString &Msg);
bool OdbcRollback(SQLHDBC Dbc, QString &Msg);

void DateToSqlDate(SQL_DATE_STRUCT &SqlDate, const QDateTime &DateTime);
void DateTimeToSqlTimestamp(SQL_TIMESTAMP_STRUCT &SqlTimestamp, const QDateTime &DateTime);
QDateTime SqlDateToDate(const SQL_DATE_STRUCT &SqlDate); // raises EQelError on an impossible date

// ---------------------------------------------------------------- catalogue
bool BrowseSqlServers(QStringList &List, QString &Msg);
bool ListSqlServerDatabases(const QString &Server, const QString &UserName, const QString &Password,
                            QStringList &List, QString &Msg);
bool ListDataSources(QStringList &List, QString &Msg);
// A name part as table lists show it: in double quotes (inner ones doubled)
// when it holds a blank, "$", "-", "." or a double quote, begins with a
// bracket or backquote, or would be folded otherwise written without quotes,
// so that the list reads back as the same table.
QString QuoteOdbcName(const QString &Name, TNameFolding Folding = nfAsWritten);
// The tables and views of the data source. A driver that lists the tables
// of every database it can see, each database a catalog (MariaDB, MySQL),
// gives those of the database connected to.
bool ListOdbcTables(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                    QStringList &List, QString &Msg, bool ShowSystemTables);
// One row of the catalogue's table list: the parts of the name unquoted and
// the type as the driver reports it ("TABLE", "VIEW", "SYSTEM TABLE", ...).
struct TOdbcTableName {
    QString Catalog, Schema, Name, Type;
};
bool ListOdbcTableNames(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                        std::vector<TOdbcTableName> &List, QString &Msg, bool ShowSystemTables);
// The character the driver quotes identifiers with; a blank when it quotes none.
bool GetOdbcIdentifierQuote(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                            QString &Quote, QString &Msg);
// The database's name as the driver gives it ("SQLite", "PostgreSQL", ...).
QString OdbcDbmsName(SQLHDBC Dbc);
// The quote statements put around names on the connection: brackets on SQL
// Server, else the driver's identifier quote (a blank when it has none).
QString OdbcNameQuote(SQLHDBC Dbc);
// Finds the table Name stands for (FindSqlTable) on the open connection, or
// on a connection of its own (with a database: to that SQL Server database).
bool FindOdbcTable(SQLHDBC Dbc, const QString &Name, const QString &Noun, TSqlTable &Table, QString &Err);
bool FindOdbcTable(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                   const QString &Password, const QString &Name, const QString &Noun, TSqlTable &Table, QString &Err);
// That name when the database cannot store a NUL character in text (the
// driver or server would keep only what stands before it); empty when it can.
QString OdbcNulRefusedBy(SQLHDBC Dbc);
// That name when the database would store a NaN given as a double as NULL
// (SQLite); empty when it keeps it or refuses it itself.
QString OdbcNaNRefusedBy(SQLHDBC Dbc);
bool IsSqlite(SQLHDBC Dbc);
// What one statement may carry on the connection's database and driver, as
// far as known, with a margin; for a database it cannot tell, 999
// parameters (the lowest common limit) and no row limit of its own.
struct TOdbcStatementLimits {
    int Parameters = 999;
    int Rows = kMaxBatchSize; // rows of one multi-row VALUES list
};
TOdbcStatementLimits OdbcStatementLimits(SQLHDBC Dbc);
// Runs a query on the open connection, Params bound as text, and gives the
// first Columns columns of every row as text (NULL as empty). False with
// the driver's words.
bool OdbcQueryRows(SQLHDBC Dbc, const QString &Sql, const QStringList &Params, int Columns, QList<QStringList> &Rows,
                   QString &Msg);
// Connects by data source or connection string, or, with a database given,
// to that SQL Server database with bulk copy allowed.
bool ConnectForCatalogue(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                         const QString &Password, TOdbcEnv &Env, TOdbcDbc &Dbc, QString &Msg);
// Table: a name as statements write it (each part quoted as the database
// quotes). On a connection of its own, or on an open one.
bool ListPrimaryKeys(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                     const QString &Table, QStringList &List, QString &Msg);
bool ListPrimaryKeys(SQLHDBC Dbc, const QString &Table, QStringList &List, QString &Msg);
// The columns of the table Table names, looked up first (FindOdbcTable).
bool GetOdbcTableFields(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                        const QString &Password, const QString &Table, TODBCFieldDescs &Descs, QString &Msg);
bool GetOdbcTableFields(SQLHDBC Dbc, const QString &Table, TODBCFieldDescs &Descs, QString &Msg);

// ---------------------------------------------------------------- result sets
// A fetch ends in a row, at the end, or in an error. A row that came with a
// driver warning carries the warning in Msg (empty otherwise) for the log.
enum TOdbcFetch { ofRow, ofEnd, ofError };

bool DescribeOdbcColumn(SQLHSTMT Stmt, SQLUSMALLINT ColumnNo, TODBCFieldDesc &Desc, QString &Msg);
// Runs the query and describes its columns. A query the driver ran with a
// warning succeeds with the warning in Msg (empty otherwise).
bool OpenOdbcQuery(TOdbcEnv &Env, TOdbcDbc &Dbc, TOdbcStmt &Stmt, const QString &ServerOrDsn,
                   const QString &Database, const QString &UserName, const QString &Password, const QString &Sql,
                   TODBCFieldDescs &Descs, QString &Msg, bool BulkFetch, bool WideChars,
                   TOdbcValueTexts Texts = vtDisplay, const QString &WrittenFile = {});
bool HasUnboundedField(const TODBCFieldDescs &Descs);
TOdbcFetch FetchOdbcRow(SQLHSTMT Stmt, TODBCFieldDescs &Descs, QString &Msg);

// Block of 200 rows for row-wise binding; owned by the caller.
enum { OdbcBulkRows = 200 };
struct TOdbcRowBuffer {
    std::unique_ptr<unsigned char[]> Data;
    SQLLEN RowSize = 0;
    SQLULEN *RowsFetched = nullptr; // the caller's counter
};
bool SetupBulkFetch(SQLHSTMT Stmt, TODBCFieldDescs &Descs, QString &Msg, TOdbcRowBuffer &RowBuffer,
                    SQLULEN *RowsFetched);
TOdbcFetch FetchOdbcBulk(SQLHSTMT Stmt, const TODBCFieldDescs &Descs, const TOdbcRowBuffer &RowBuffer,
                         QString &Msg);
// Sets every Value from row RowIndex of the block; a value the block holds
// cut is read whole from the driver. False (with Msg naming the column) when
// that fails.
bool GetBulkRow(SQLHSTMT Stmt, TODBCFieldDescs &Descs, const TOdbcRowBuffer &RowBuffer, int RowIndex,
                QString &Msg);
void CloseOdbcStatement(TOdbcEnv &Env, TOdbcDbc &Dbc, TOdbcStmt &Stmt, TODBCFieldDescs &Descs);
// A failed fetch's message behind where it stopped ("... at row 12: ...").
QString FetchFailText(const QString &Where, const QString &Msg);

// ---------------------------------------------------------------- statements
bool PrepareOdbcStatement(SQLHENV Env, SQLHDBC Dbc, TOdbcStmt &Stmt, const QString &Sql, QString &Msg);
// The text to prepare for an INSERT that is executed many times. The SQLite
// driver compiles an INSERT again at every execution, but keeps a statement
// that begins with WITH compiled, as it keeps a query: on SQLite the insert
// gets such a prefix, which changes nothing of what it does (an insert that
// names the prefix's table keeps no prefix). Any other text or database:
// the text as it is.
QString OdbcRepeatedInsert(SQLHDBC Dbc, const QString &Insert);
// The query that counts the rows the last insert wrote, where the driver's
// own count is no count for the text OdbcRepeatedInsert gave (SQLite's
// driver answers 0 for a statement beginning with WITH); empty where the
// driver's count holds.
QString OdbcRowsOfRepeatedInsert(SQLHDBC Dbc, const QString &PreparedInsert);
bool ExecOdbcDirect(SQLHDBC Dbc, const QString &Sql, QString &Msg);
bool BindOdbcParameter(SQLHSTMT Stmt, TQELFieldDef &FieldDef, SQLUSMALLINT ParamNo);
// F.ErrorMessage for a failed bind of the field, with the statement's diagnostics.
void OdbcBindFailed(SQLHSTMT Stmt, TQELFieldDef &F);

// One value of a parameter in storage of its own, for statements that carry
// several records at once (multi-row inserts). The value is converted as
// BindOdbcParameter binds it; its storage stays where the driver reads it.
class TOdbcParamSlot {
public:
    // Takes the field's value; false, with F.ErrorMessage, when it is no
    // valid value for the parameter (no driver was asked: no diagnostics).
    bool Take(TQELFieldDef &F);
    // The value of another slot, in this slot's own storage.
    void CopyFrom(const TOdbcParamSlot &Other);
    // Binds the value as parameter ParamNo of Stmt. Once: the slot belongs to
    // Stmt for good, and a binding that would not change is not made again.
    bool Bind(SQLHSTMT Stmt, SQLUSMALLINT ParamNo, bool Once);

private:
    SQLSMALLINT FCType = 0, FSqlType = 0, FDigits = 0; // 0: no value taken yet
    SQLULEN FColumnSize = 0;
    SQLLEN FIndicator = SQL_NULL_DATA;
    TParamBuffer FText; // text values
    alignas(8) unsigned char FFixed[28] = {}; // other values
    bool FBound = false;
    SQLSMALLINT FBoundCType = 0, FBoundSqlType = 0, FBoundDigits = 0;
    SQLULEN FBoundColumnSize = 0;
    const void *FBoundData = nullptr;
};

// ---------------------------------------------------------------- bulk copy
bool BcpInit(SQLHDBC Dbc, const QByteArray &Table, const QByteArray &ErrorFile, QString &Msg);
bool BcpSetFireTriggers(SQLHDBC Dbc, QString &Msg);
bool BcpSetKeepIdentity(SQLHDBC Dbc, QString &Msg);
bool BcpSetKeepNulls(SQLHDBC Dbc, QString &Msg);
bool BcpSetCheckConstraints(SQLHDBC Dbc, QString &Msg);
// Ends the copy; RowsSaved (when given) gets the rows the last batch saved.
bool BcpDone(SQLHDBC Dbc, QString &Msg, DBINT *RowsSaved = nullptr);
