#pragma once
// Base of every target writer. The engine creates one writer per target type,
// hands it the target settings and its log sink, and drives it through the
// virtual operations below: field definitions, statement texts, value checks,
// one record at a time, the transaction's end, SQL scripts and export rows.

#include "ODBCHUn.h"
#include "QelTypes.h"

#include <QString>
#include <QStringList>

#include <map>

// Answer of an existence check. A check that could not run is neither "found"
// nor "not found": the caller rejects the record instead of guessing.
enum TExistsResult : uint8_t { erNotFound, erFound, erFailed };

// What became of a record handed to QueueInsert: written, refused (its error
// logged), or taken into the pending batch, whose outcome comes later.
enum TInsertOutcome : uint8_t { ioWritten, ioFailed, ioQueued };

// The statements a writer works with; also the order in which a
// transformation type's statements are prepared.
enum TStatementKind : uint8_t { skInsert, skCount, skUpdate, skDelete };
std::vector<TStatementKind> StatementsFor(TTransformationType T);

// Whether the transformation type selects rows by the key fields.
bool NeedsKey(TTransformationType T);

// Records written, by what was done to them.
struct TRowCounts {
    int64_t Inserted = 0, Updated = 0, Deleted = 0;
    int64_t Total() const { return Inserted + Updated + Deleted; }
};

// A column's Length as the writers hold values to it. A character column
// (FieldKind 3 or 4) has the length it was declared with, in characters;
// 0, no limit of the writer's, where its type declares none or the driver
// gives only a nominal size (varchar without a length, json, arrays, xml,
// interval, time, uuid): the server decides. Other kinds keep the size.
int CheckedLength(const TODBCFieldDesc &D, uint8_t FieldKind);

// A value the value checks let through for the server to read (see
// TQELFieldDef::ServerText) that is no date or number of the engine's.
bool IsTextForServer(const TQELFieldDef &F);

// Cuts a SQL script into statements at separator lines (compared trimmed and
// without regard to ASCII case; an empty separator makes every blank line a
// separator). A statement whose text is blank is dropped.
QStringList SplitSqlScript(const QStringList &Script, const QString &Separator);

// The message of an export cursor that failed after Rows rows: the row it
// stopped at, why, and that the rows before it were exported.
QString ExportRowFailText(int64_t Rows, const QString &Reason);

class TImporterDM {
public:
    TImporterDM();
    virtual ~TImporterDM();
    TImporterDM(const TImporterDM &) = delete;
    TImporterDM &operator=(const TImporterDM &) = delete;

    // Target settings and log sink, set by the engine.
    TWriterConnection Connection;
    TWriteToLog WriteToLog;

    // Set by the engine around a run.
    QString FLoaderLogFile;   // loader error file (bulk-copy writers)
    int FLoaderErrors = 0;    // errors the writer counted itself
    // Rows InsertRecord reported written that were lost afterwards (a bulk
    // copy's failed or short batch): not inserted after all.
    int64_t FRowsLost = 0;
    // The record being written, numbered as the engine's messages number
    // records: a writer that cannot tell which rows were lost names the
    // records they came from.
    int64_t FRecordNo = 0;
    // Rows the last UpdateRecord or DeleteRecord changed; -1 when the writer
    // cannot tell.
    int64_t FRowsAffected = -1;
    // Finish rolled back every write of the run.
    bool FRolledBack = false;
    // Finish was to roll the run back, but the table cannot take a write
    // back (a table without transactions): what was written stays.
    bool FRollbackIncomplete = false;
    // Writes Finish rolled back while the run's earlier commits stay (a run
    // that commits as it goes): what was written since the last commit.
    TRowCounts FRowsRolledBack;
    // The last error this writer logged, or the reason it gave for the
    // record it failed to write (which the engine logs with the record).
    QString FLastError;
    // The driver's words when the connection to the target broke in this
    // run; empty while it holds. From then on every call fails alike: the
    // writer logs no more errors, and the engine ends the run.
    virtual QString LostConnection() const { return FLostConnection; }
    // Why the target takes no further record although the connection holds
    // (the table gone, the permission taken, the database read-only or
    // full); tfNone while it takes them. It ends the run as a lost
    // connection does.
    TTargetFailure TargetFailure() const { return FTargetFailure; }
    // The driver's words for what ends the run, the lost connection or the
    // target failure; empty while neither came. From then on the writer
    // tries no further record and logs no more errors: the engine says it.
    QString EndingFailure() const;
    QStringList FSqlBefore;   // run after connecting
    QStringList FSqlAfter;    // run before finishing
    bool FCancelled = false;  // the run was stopped
    bool FAbortOnError = false;

    // Runs the script's statements, cut at separator lines, through ExecSql.
    virtual bool ExecuteScript(const QStringList &Script, QString &Err);
    // ExecuteScript for the SqlBefore or SqlAfter section: a failure names
    // the section and the statement ("SqlBefore statement failed: ...").
    bool ExecuteSection(const QStringList &Script, const QString &Section, QString &Msg);
    // Checks and converts one value. A refused value keeps its text, and
    // why it was refused is in the field's ErrorMessage, which the engine
    // logs with the record.
    virtual bool SetValue(TQELFieldDef &FieldDef);
    // Upper-cased primary-key column names of the table; empty when unknown.
    virtual QStringList GetPrimaryKeys(const QString &Table);
    // One definition per column of the table; raises EQelError when the
    // columns cannot be listed.
    virtual void GetFieldDefs(const QString &Table, TQELFieldDefs &FieldDefs);
    // Opens the target. The base clears the stop and failure flags and
    // refuses a run that Prepare found unsafe.
    virtual bool Connect(QString &Msg);
    // SetValue on every field without stopping early; True when all passed.
    bool SetValues(TQELFieldDefs &FieldDefs);
    virtual TExistsResult RecordExists();
    virtual bool InsertRecord();
    // Batched inserts. The engine sets FBatchInserts before Connect when the
    // run's records may be written later than they are read, then hands every
    // new record to QueueInsert in place of InsertRecord. The outcome of a
    // queued record comes through onRowWritten, record by record in order,
    // when its batch is written: when full, at FlushInserts, at Finish.
    bool FBatchInserts = false;
    std::function<void(bool Written)> onRowWritten;
    virtual TInsertOutcome QueueInsert();
    virtual void FlushInserts() {}
    virtual bool UpdateRecord();
    virtual bool DeleteRecord();
    virtual bool Finish(QString &Msg);
    // The base checks that a run selecting rows by key has a mapped key field.
    virtual void Prepare(TQELFieldDefs &FieldDefs, const QString &Table);
    // The table a configured target name stands for, as GetFieldDefs and
    // Prepare find it; not found before either ran.
    const TSqlTable &TargetTable() const { return FTable; }
    // The SQLite database file the connected writer writes; empty for any
    // other database.
    QString WrittenSqliteFile() const;

    // Statement texts over the mapped fields; each sets the field's parameter
    // number in that statement (-1 where it has none). QuestionMarks: "?"
    // parameters, else ":F" + the field's number.
    virtual void BuildInsertStatement(TQELFieldDefs &FieldDefs, int &ParamCount, QString &Sql,
                                      bool QuestionMarks);
    virtual void BuildUpdateStatement(TQELFieldDefs &FieldDefs, bool QuestionMarks, QString &Sql);
    virtual void BuildDeleteStatement(TQELFieldDefs &FieldDefs, bool QuestionMarks, QString &Sql);
    virtual void BuildCountStatement(TQELFieldDefs &FieldDefs, bool QuestionMarks, QString &Sql);

    // SQL scripts: a connection without transaction, one statement at a time.
    virtual bool ConnectForScript(QString &Msg);
    virtual bool ExecSql(const QString &Sql, QString &Err);
    virtual bool Disconnect(QString &Msg);

    // Export cursor: the query's columns into Fields, then one row per call
    // until False, or until Stop closes it (True). After False, Err is empty
    // at the end of the rows and holds the message of an error. The cursor
    // is closed once it returned False.
    virtual bool OpenExport(const QString &Sql, TODBCFieldDescs &Fields, QString &Err);
    // The table Table names on the export's connection ("The table X does
    // not exist" when none).
    virtual bool FindExportTable(const QString &Table, TSqlTable &Found, QString &Err);
    virtual bool FetchExportRow(TODBCFieldDescs &Fields, bool &Stop, QString &Err);

protected:
    // Sends a line to the log sink when one is bound; an error is kept in
    // FLastError, and sent only while the connection holds.
    void Log(const QString &Status, const QString &Text);
    // Why the record being written failed: kept in FLastError, not logged
    // (the engine logs it once, with the record's number and text).
    void RecordFailed(const QString &Reason) { FLastError = Reason; }
    // Keeps Diagnostics as the reason when the failure (on the handle Failed,
    // if any is left to ask) means the connection is gone; true then.
    bool NoteLostConnection(SQLHANDLE Failed, SQLSMALLINT FailedType, const QString &Diagnostics);
    // NoteLostConnection, or else keeps Diagnostics as the reason when the
    // failure says the target takes no further record (OdbcTargetFailure);
    // true when the run must end. Called where a record's statement failed.
    bool NoteTargetFailure(SQLHANDLE Failed, SQLSMALLINT FailedType, const QString &Diagnostics);
    // The same for a failure whose kind the writer read itself.
    bool NoteTargetFailure(TTargetFailure Kind, const QString &Diagnostics);
    // The target table and a column as statements name them: as found, in
    // the database's quotes. A table not looked up is named by its
    // configured parts in double quotes, so no text of the configuration
    // can change a statement.
    QString TargetTableName() const;
    QString ColumnName(const QString &Name) const;
    // Finds the table Table names through the catalogue of Source (see
    // ConnectionChoice), unless it was found there before, and lists its
    // columns and, when Keys is given, its key columns. False with the
    // reason ("The target table X does not exist").
    bool ReadTargetTable(const QString &Table, const QString &Source, const QString &Database,
                         const QString &UserName, const QString &Password, QStringList *Keys,
                         TODBCFieldDescs &Descs, QString &Msg);
    // How a write fared, by what the database did, not by the driver's
    // answer alone.
    enum TWriteOutcome : uint8_t {
        woWritten, // every row, as sent
        woFailed,  // refused; nothing of it stays
        woSkipped, // taken without a word of error, but fewer rows written (a trigger skipped them)
        woChanged, // written, with values the database changed (its warnings)
    };
    // Runs a prepared write of Rows rows (an insert; -1 for an update or a
    // delete, whose rows go to FRowsAffected) and judges it. Nothing is
    // logged or counted; the database's words go to Diagnostics. A warning
    // of a write that did all it was sent is logged.
    TWriteOutcome ExecuteWrite(TOdbcStmt &Stmt, const char *What, int64_t Rows, QString &Diagnostics);
    // The reason a record is refused for a write that fared so.
    static QString WriteFailText(const char *What, TWriteOutcome Outcome, const QString &Diagnostics);
    // The data source to open: the DSN with user and password for an ODBC
    // target, else the connection string built from the settings.
    void ConnectionChoice(QString &Source, QString &UserName, QString &Password) const;
    bool OpenConnection(QString &Msg);

    // The prepared-statement path, shared by the writers that use one.
    // "?" texts of the statements the transformation type needs.
    void BuildStatements(TQELFieldDefs &FieldDefs);
    // Lists the table's columns and copies their bindings by position; fields
    // without a column get none, so their binds fail and their records are
    // rejected. A table that cannot be listed refuses the run.
    void TakeColumnBindings(TQELFieldDefs &FieldDefs, const QString &Source, const QString &Database,
                            const QString &UserName, const QString &Password, const QString &Table);
    // Begins the transaction (unless every statement commits), runs the SQL
    // before and prepares the statements; on failure releases it all.
    bool StartStatements(QString &Msg);
    // SetValue for a field bound into the prepared statements.
    bool BindStatementValue(TQELFieldDef &FieldDef);
    // Runs the SQL after and commits, or rolls back a stopped or failed run
    // (also one whose commit failed).
    bool EndStatements(QString &Msg);

    // Units: a write the database can take back on its own, so that a
    // failure, or a write it did only in part, costs that write alone.
    // Inside the run's transaction a unit is a savepoint (the run's first
    // write too); where every write commits and the run wrote in batches or
    // the database may change values, a transaction of its own; else the
    // statement itself (uStatement: taken back only when it fails). uNone: a
    // savepoint could not be set, and a failure may take with it what the
    // transaction held. Names: "vx_batch", "vx_part" inside it.
    enum TUnit : uint8_t { uStatement, uSavepoint, uTransaction, uNone };
    TUnit OpenUnit(const char *Name);
    // The run is one transaction (CommitData off).
    bool InRunTransaction() const { return FInTransaction; }
    // Keeps what the unit wrote. False when the database lost it: the
    // transaction ended under it (said, and the run fails) or, for a
    // transaction of its own, the commit was refused (taken back then).
    bool KeepUnit(TUnit Unit, const char *Name, int Records, QString &Diagnostics);
    // Takes back what the unit wrote. False when the database could not:
    // the transaction ended with the failure (said, and the run fails), or
    // the table cannot take a write back. Release: a savepoint goes too
    // (else it stands, to be gone back to again).
    bool UndoUnit(TUnit Unit, const char *Name, int Records, const QString &Diagnostics, bool Release = true);
    // Right after the run's first failed write inside its transaction: finds
    // whether a failed statement leaves the transaction usable (a savepoint
    // can be set after it), or aborted until it is rolled back (psqlODBC
    // with Protocol=7.4-0). FailuresKeepTransaction: known to leave it so.
    void LearnFailures();
    bool FailuresKeepTransaction() const { return FFailuresKnown && FFailuresKeepTransaction; }
    // Where every write commits: each batch (or write) from now on is a
    // transaction of its own, committed once judged; false when the database
    // takes no transaction. CommitEachStatement goes back to the statements
    // committing themselves, where nothing needs more.
    bool CommitWritesAlone();
    void CommitEachStatement();
    // Whether writes of several records may go as one statement, and, when
    // not, why (said in the log once).
    bool BatchesAllowed(QString &Why) const;
    // The run's transaction was lost with a failed write of Records records:
    // said once; the run fails and is rolled back; the writer goes on in a
    // transaction again.
    void TransactionLost(int Records, const QString &Diagnostics);
    // A record's insert (Rows 1), update or delete (-1), committed where
    // every write is a transaction of its own. MessageRow: the row of the
    // values kept for messages.
    bool ExecuteChange(TOdbcStmt &Stmt, const char *What, int64_t Rows, int MessageRow = 0);
    // Where the database changes a value it cannot store instead of refusing
    // it (a non-strict MySQL or MariaDB session): the values of the record
    // Row of a batch (0 for a record written alone), by field, kept for the
    // message that names the value changed.
    bool KeepsValuesForMessages() const { return FChangesValues; }
    void KeepValueForMessages(int Row, const QString &Field, const QString &Value);
    void MoveValuesForMessages(int From, int To);
    int FMessageRow = 0; // the row of the batch ExecuteWrite names values of
    // Frees the statements and closes the connection.
    void Release();

    bool FWriteFailed = false;  // an insert, update, delete or count failed in this run
    QString FRefusal;           // why Prepare refused the run; empty when it may go on
    TSqlTable FTable;           // the target table found for the configured name
    QString FTableKey;          // the name and connection FTable was found for
    // The database of the connection when it cannot store a NUL character
    // in text (PostgreSQL); empty when it can. Set by a writer's Connect.
    QString FNulRefusedBy;
    // The same for a NaN given as a double, which it would store as NULL.
    QString FNaNRefusedBy;
    // The database keeps each value's kind whatever the column's (SQLite):
    // a database source's numbers keep theirs (TQELFieldDef::ValueKind).
    bool FValueKindsKept = false;
    QString FLostConnection;    // see LostConnection
    TTargetFailure FTargetFailure = tfNone; // see TargetFailure
    QString FTargetFailureText; // the driver's words for it
    QString FInsertSql, FCountSql, FUpdateSql, FDeleteSql;
    QString FInsertValues; // the values part "( ... )" the insert statement ends with
    int64_t FExportRows = 0; // rows the export cursor handed out

    // Handles in release order: statements before the connection before the environment.
    TOdbcEnv FEnv;
    TOdbcDbc FDbc;
    TOdbcStmt FInsertStmt, FCountStmt, FUpdateStmt, FDeleteStmt; // the export uses FInsertStmt
    TOdbcStmt FBatchStmt, FTailStmt; // multi-row inserts: a full batch, and a shorter one
    std::map<int, TOdbcStmt> FPartStmts; // multi-row inserts of parts of a refused batch, by rows

private:
    // ExecuteScript, naming the statement that failed.
    bool RunScript(const QStringList &Script, QString &Err, QString &Failed);
    TOdbcStmt &Statement(TStatementKind Kind);
    QString &StatementSql(TStatementKind Kind);
    // The existence check: a query.
    bool ExecuteCount(TOdbcStmt &Stmt);

    // A statement of the writer's own (savepoints, the server's warnings),
    // which is no write of the run's.
    bool ExecOwn(const QString &Sql, QString &Err);
    // The rows the last insert wrote by FRowsStmt; -1 when it cannot tell.
    SQLLEN RowsByQuery();
    // SHOW WARNINGS of the last statement: level, code, message.
    QList<QStringList> WarningRows();
    // The server's warnings and errors of its last statement (not its
    // notes), as "Level Code Message".
    QStringList ServerWarnings();
    // Whether the last rollback (to a savepoint too) left changes it could
    // not take back, as a server that keeps warnings says it.
    bool RollbackIncomplete();
    // What the database says of the server and the table before the
    // run's transaction begins, and of the session after the SQL before.
    void LearnServer();
    void LearnSession();
    void CloseExport(TODBCFieldDescs &Fields);

    // The database's savepoint statements, found by trying them inside the
    // run's transaction: "%1" stands for the name. Release is empty where
    // the database has no release (savepoints go with the transaction).
    struct TSavepointSql {
        QString Set, Release, Back;
    };
    enum TSavepoints : uint8_t { spUntried, spWork, spRefused };
    // Finds the database's form by trying it (once it is found, or refused
    // after something was written, the answer stands for the run).
    bool TrySavepoints();
    bool SetSavepoint(const char *Name);
    // After a failed statement inside the transaction: see the definition.
    void AfterFailedStatement();

    bool FInTransaction = false;  // the run is one transaction
    bool FCommitEachWrite = false; // every write (or batch) is a transaction of its own
    TSavepoints FSavepoints = spUntried;
    TSavepointSql FSavepoint;
    QString FSavepointRefusal;   // the database's words when it refused a savepoint
    bool FSqlite = false;        // the driver does not notice a transaction the database ended
    bool FFailuresKnown = false, FFailuresKeepTransaction = false; // see LearnFailures
    bool FWroteInTransaction = false; // the transaction holds something of the run's
    QString FTransactionLoss;    // why the run's transaction was lost; said when it is rolled back
    bool FServerWarnings = false; // the server keeps its last statement's warnings (SHOW WARNINGS)
    bool FChangesValues = false; // the session lets the server change a value instead of refusing it
    bool FNonTransactional = false; // the target table cannot take a write back
    TOdbcStmt FRowsStmt;         // counts an insert's rows where the driver's count is none
    // Values kept for messages (KeepsValuesForMessages): by row, field and value.
    std::vector<std::vector<std::pair<QString, QString>>> FMessageValues;
    TODBCFieldDescs FParamBuffer;  // the count's one column, read as text
    bool FRowByRow = false;        // the export has an unbounded column
    TOdbcRowBuffer FBulkBuffer;    // block of export rows
    SQLULEN FBulkRowCount = 0;     // rows in the current block
    int FBulkRowIndex = -1;        // next row of the block; -1: fetch a block
};
