#pragma once
// Oracle client: a session, queries with named variables and array execution,
// a script runner and a direct-path loader. The classes hold the client-side
// state; a driver (TOracleDriver) does the talking. Two drivers exist: one over
// the ODBC layer, reaching a real Oracle through its ODBC driver, and an
// in-memory fake for logic tests (OracleFake.h).

#include "SqlNames.h"
#include "qeltools.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// Whether Oracle's error code says the connection is gone (end of file on
// the channel, not connected, session killed, instance shut down, ...).
bool OracleConnectionLost(int Code);
// What Oracle's error code says of the target as a whole (see
// TTargetFailure); tfNone for an error that may be the row's own.
TTargetFailure OracleTargetFailure(int Code);

// Every failure of the client: the Oracle error code (1 for ORA-00001) and
// the full message, and whether the connection is gone with it.
class EOracleError : public EQelError {
public:
    EOracleError(int Code, const QString &Message, bool Lost = false)
        : EQelError(Message), ErrorCode(Code), ConnectionLost(Lost || OracleConnectionLost(Code))
    {
    }
    int ErrorCode;
    bool ConnectionLost;
};

// External types of variables. Oracle's DATE has no fractions of a second;
// a value that carries them is declared as a timestamp.
enum : int { otInteger = 3, otFloat = 4, otString = 5, otDate = 12, otTimestamp = 187 };

// One column of a select list. DataType is Oracle's type code (1 VARCHAR2,
// 2 NUMBER, 12 DATE, ...).
struct TOracleFieldInfo {
    QString Name;
    int DataType = 0;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Optional = true;
};

struct TOracleVariableDecl {
    QString Name;   // upper case, without the colon
    int DataType = otString;
    int CharsetForm = 1; // 2: national character set
    int CharsetId = 0;
};

// --- the driver side ---

// One prepared statement on a live logon. Values come in declaration order,
// already converted to the declared types (null QVariant = null; qint64,
// double, QString or QDateTime).
class TOracleCursorLink {
public:
    virtual ~TOracleCursorLink() = default;
    virtual std::vector<TOracleFieldInfo> Describe() = 0;
    virtual void Execute(const std::vector<QVariant> &Values) = 0;
    // False at the end of the result (or when the statement has none).
    virtual bool Fetch(std::vector<QVariant> &Row) = 0;
};

// One logon. Work is transactional: nothing is saved until Commit.
class TOracleLink {
public:
    virtual ~TOracleLink() = default;
    virtual std::unique_ptr<TOracleCursorLink> Prepare(const QString &Sql,
                                                       const std::vector<TOracleVariableDecl> &Variables) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual int BytesPerCharacter() = 0;
    // The quote statements name things in: Oracle's double quote, or what
    // the database behind the link reads as one.
    virtual QString IdentifierQuote() { return QStringLiteral("\""); }
};

class TOracleDriver {
public:
    virtual ~TOracleDriver() = default;
    // Raises EOracleError when the logon fails.
    virtual std::unique_ptr<TOracleLink> LogOn(const QString &User, const QString &Password,
                                               const QString &Database) = 0;
};

// The driver over the ODBC layer. A net service name is an ODBC data source
// name, or a connection string holding DRIVER= (the logon's user and
// password are added to it unless it names its own).
std::shared_ptr<TOracleDriver> OdbcOracleDriver();
// The driver sessions use when they are given none: the ODBC one unless
// another was set (tests install a fake here).
std::shared_ptr<TOracleDriver> DefaultOracleDriver();
void SetDefaultOracleDriver(std::shared_ptr<TOracleDriver> Driver);

// --- the client side ---

class TOracleSession;
// What a failed describe of "select * from T" says of the table T.
TSqlProbe OracleProbeFailure(int Code, const QString &Message);
// Looks a configured table name up as Oracle keeps names (SqlNames.h): in
// upper case unless quoted, each try a described "select * from" on the
// session, which must be logged on. Names are quoted as the session's
// database reads them.
TSqlNameLookup OracleTableLookup(TOracleSession &Session);

class TOracleQuery;

class TOracleSession {
public:
    explicit TOracleSession(std::shared_ptr<TOracleDriver> Driver = nullptr);
    ~TOracleSession();
    TOracleSession(const TOracleSession &) = delete;
    TOracleSession &operator=(const TOracleSession &) = delete;

    QString LogonUsername;
    QString LogonDatabase; // net service name
    // The password can be set but never read back.
    void SetLogonPassword(const QString &Password);
    // Called before every logon that really connects; may set the logon values.
    std::function<void(TOracleSession &)> BeforeLogOn;

    // Raises on failure; does nothing when already connected.
    void LogOn();
    // Uncommitted work is rolled back.
    void LogOff();
    bool Connected() const { return FLink != nullptr; }
    // The words of the error that said the connection is gone; empty while
    // it holds. A new logon clears it.
    const QString &LostConnection() const { return FLost; }
    void Commit();
    void Rollback();
    // Bytes per character of the database character set.
    int BytesPerCharacter();
    // The identifier quote of the database; Oracle's double quote while not connected.
    QString IdentifierQuote();

    TOracleLink &Link(); // raises when not connected

private:
    friend class TOracleQuery;
    // Runs a call to the driver; an error that says the connection is gone
    // is kept in FLost on its way out.
    template <class Fn> decltype(auto) Talk(Fn &&F);
    std::shared_ptr<TOracleDriver> FDriver;
    QString FLost;
    std::unique_ptr<TOracleLink> FLink;
    QString FPassword;
    std::vector<TOracleQuery *> FQueries; // dropped cursors on log-off
};

class TOracleQuery {
public:
    explicit TOracleQuery(TOracleSession *Session = nullptr);
    ~TOracleQuery();
    TOracleQuery(const TOracleQuery &) = delete;
    TOracleQuery &operator=(const TOracleQuery &) = delete;

    TOracleSession *Session() const { return FSession; }
    void SetSession(TOracleSession *Session);

    // The statement, one line per entry; read and replaced freely, sent
    // joined by line feeds.
    QStringList SQL;
    // Rows asked for per request to the server; the driver may read ahead
    // more or fewer.
    int ReadBuffer = 25;
    // An error of one row of an array execution. Setting Continue goes on
    // with the next row; otherwise the execution stops and raises the error.
    // A lost connection stops it without asking.
    std::function<void(TOracleQuery &Query, int Row, const EOracleError &Error, bool &Continue)> OnArrayError;

    // Names are taken without regard to case, with or without the colon.
    // Declaring an existing name again replaces its type.
    void DeclareVariable(const QString &Name, int DataType, int CharsetForm = 1, int CharsetId = 0);
    void DeleteVariables();
    int VariableCount() const { return int(FVariables.size()); }
    QString VariableName(int Index) const;
    int VariableIndex(const QString &Name) const; // -1 when not declared
    // A null QVariant is null; a QVariantList gives one value per row of an
    // array execution. Raises for an undeclared name.
    void SetVariable(const QString &Name, const QVariant &Value);
    void SetVariable(int Index, const QVariant &Value);
    QVariant GetVariable(const QString &Name) const;
    QVariant GetVariable(int Index) const;

    void Execute();
    // Executes the statement once per row 0..Rows-1, taking row r of every
    // array variable; single values serve every row.
    void ExecuteArray(int Rows);
    // Prepares the statement and reads its select list without running it.
    void Describe();
    void Close();

    int FieldCount() const { return int(FFields.size()); }
    const TOracleFieldInfo &FieldInfo(int Index) const;
    QString FieldName(int Index) const { return FieldInfo(Index).Name; }
    int FieldType(int Index) const { return FieldInfo(Index).DataType; }
    int FieldSize(int Index) const { return FieldInfo(Index).Size; }
    int FieldPrecision(int Index) const { return FieldInfo(Index).Precision; }
    int FieldScale(int Index) const { return FieldInfo(Index).Scale; }
    bool FieldOptional(int Index) const { return FieldInfo(Index).Optional; }

    bool FieldIsNull(int Index) const;
    QVariant Field(int Index) const;
    // Null reads as the empty text and 0.
    QString FieldAsString(int Index) const;
    qint64 FieldAsInteger(int Index) const;

    bool Eof() const { return FEof; }
    void Next();

private:
    struct TVariable {
        TOracleVariableDecl Decl;
        QVariant Value;
    };
    void ensurePrepared(); // sets FFields
    void dropCursor();
    std::vector<QVariant> rowValues(int Row) const; // -1: a single execution
    int indexOrRaise(const QString &Name) const;

    friend class TOracleSession;
    TOracleSession *FSession = nullptr;
    std::vector<TVariable> FVariables;
    std::unique_ptr<TOracleCursorLink> FCursor;
    QString FPreparedSql;
    bool FVariablesChanged = true;
    std::vector<TOracleFieldInfo> FFields;
    std::vector<QVariant> FRow;
    bool FEof = true;
};

// Runs a script: statements end at a line holding only "/" or, outside
// PL/SQL blocks, at a line ending in ";". Stops at the first error, which is
// raised.
class TOracleScript {
public:
    explicit TOracleScript(TOracleSession *Session = nullptr) : Session(Session) {}
    TOracleSession *Session;
    QStringList Lines;
    void Execute();
    // The statements Execute would run, in order.
    QStringList Statements() const;
};

// The direct-path loader, done as prepared inserts inside the session's
// transaction; Finish saves the rows.
class TOracleLoader {
public:
    // Value class a column takes.
    enum TKind { lkString, lkInteger, lkFloat };
    struct TColumn {
        QString Name;       // as the table names it; the statement quotes it
        TKind DataType = lkString;
        int DataSize = 0;   // largest value in bytes; 0: no limit
        QString DateFormat; // set: text values are read as dates in this format
        int OracleType = 0;
    };

    explicit TOracleLoader(TOracleSession *Session = nullptr) : Session(Session) {}
    TOracleSession *Session;
    QString TableName; // as statements name it (quoted where it must be)
    QString DefaultDateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    int MaxRows = 1000; // rows per Load
    std::vector<TColumn> Columns;

    // Fills Columns from the table's definition.
    void GetDefaultColumns();
    int ColumnIndex(const QString &Name) const; // without regard to case or quotes; -1 when none
    void Prepare();
    bool Prepared() const { return FQuery != nullptr; }
    // A null QVariant is null.
    void SetData(int Column, int Row, const QVariant &Value);
    // When set, each row that fails to load is reported here instead of
    // being summed up in the error Load raises.
    std::function<void(int Row, const EOracleError &Error)> OnRowError;
    // Inserts rows 0..Rows-1. Rows that fail are skipped; afterwards the first
    // error is raised with the number of rows lost (unless OnRowError took them).
    void Load(int Rows);
    // Saves the loaded rows and ends the load.
    void Finish();

private:
    QVariant columnValue(const TColumn &C, const QString &Pattern, const QVariant &V) const;
    std::unique_ptr<TOracleQuery> FQuery;
    QStringList FPatterns;        // date pattern per column, empty for none
    std::vector<QVariant> FCells; // MaxRows x Columns
};
