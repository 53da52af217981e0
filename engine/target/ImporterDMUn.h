#pragma once
// Base of every target writer. The engine creates one writer per target type,
// hands it the target settings and its log sink, and drives it through the
// virtual operations below: field definitions, statement texts, value checks,
// one record at a time, the transaction's end, SQL scripts and export rows.

#include "ODBCHUn.h"
#include "QelTypes.h"

#include <QString>
#include <QStringList>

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
    // The record handed to InsertRecord or QueueInsert, numbered as the
    // engine's messages number records: a writer that cannot tell which rows
    // were lost names the records they came from.
    int64_t FRecordNo = 0;
    // Rows the last UpdateRecord or DeleteRecord changed; -1 when the writer
    // cannot tell.
    int64_t FRowsAffected = -1;
    // Finish rolled back every write of the run.
    bool FRolledBack = false;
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
    // Runs a prepared statement; a failure is neither logged nor counted
    // (its diagnostics go to Diagnostics), a warning is logged.
    bool ExecuteQuietly(TOdbcStmt &Stmt, const char *What, QString &Diagnostics);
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

    // Savepoints around a batch written inside the run's transaction, so a
    // failed batch takes back only itself. BatchesProtected: the run has no
    // transaction, or its database has savepoints. MarkBatch comes before
    // the batch, BatchWritten after it, BatchFailed after its failure:
    // back to the mark, or, where there is none to go back to (the database
    // ended the transaction with the failure), the run fails and is rolled
    // back, since what it wrote before the batch is gone.
    bool BatchesProtected() const;
    void MarkBatch();
    void BatchWritten();
    void BatchFailed(int Records, const QString &Diagnostics);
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

private:
    // ExecuteScript, naming the statement that failed.
    bool RunScript(const QStringList &Script, QString &Err, QString &Failed);
    TOdbcStmt &Statement(TStatementKind Kind);
    QString &StatementSql(TStatementKind Kind);
    bool Execute(TOdbcStmt &Stmt, const char *What);
    // Execute, then FRowsAffected from the statement.
    bool ExecuteChange(TOdbcStmt &Stmt, const char *What);
    void CloseExport(TODBCFieldDescs &Fields);

    // The database's savepoint statements; Set is empty where it has none.
    struct TSavepointSql {
        QString Set, Release, Back;
        bool Sqlite = false;
    };
    static TSavepointSql SavepointSqlFor(const QString &DbmsName);
    // After a failed statement inside the transaction: see the definition.
    void AfterFailedStatement();

    bool FInTransaction = false;
    TSavepointSql FSavepoint;
    bool FWroteInTransaction = false; // the transaction holds something of the run's
    bool FBatchMarked = false;   // a savepoint stands before the batch being written
    QString FTransactionLoss;    // why the run's transaction was lost; said when it is rolled back
    TODBCFieldDescs FParamBuffer;  // the count's one column, read as text
    bool FRowByRow = false;        // the export has an unbounded column
    TOdbcRowBuffer FBulkBuffer;    // block of export rows
    SQLULEN FBulkRowCount = 0;     // rows in the current block
    int FBulkRowIndex = -1;        // next row of the block; -1: fetch a block
};
