#pragma once
// The engine of a transfer: reads an import configuration script, drives the
// source reader and the target writer record by record, evaluates the filter
// and the calculated fields, counts, reports progress and writes the log.
// It knows no widgets: its owner hands it a callback to process pending
// events, which it calls at every progress report and between script lines.

#include "ImporterDMUn.h"
#include "QELFieldRefs.h"
#include "Parser.h"
#include "qelDataReaderUn.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <memory>

// Indexes of the system variables the expressions can read.
enum : int {
    svComputerName = 0, svOsUserName, svDbUserName, svBlockNumber, svLineNumber, svRecordNumber,
    svSystemDate, svSourceFileName, svSourceTableName, svCount
};

// Returned by RunSqlScript when no statement could run at all (no writer, or
// the connection failed), so it is never mistaken for "no failures".
constexpr int kSqlScriptNotRun = -1;

// A SQL Server table name with its database: every part of the name in
// brackets ("]" doubled), the database put in front of a name that has none
// ("[db]..[table]" when the name has no schema).
QString QualifySqlServerTable(const QString &Database, const QString &Table);

// What the table keeps of a run that ended early: Kept records written and
// kept, RolledBack written and then rolled back.
QString TableKeepsText(int64_t Kept, int64_t RolledBack);
// The end of a run its user stopped after record AtRecord (0: before the
// first): where it stopped and what the table keeps.
QString StoppedByUserText(int64_t AtRecord, int64_t Kept, int64_t RolledBack);

// The loader's error file next to a log: the log name without its extension
// followed by "LD.log".
QString LoaderLogName(const QString &LogFileName);

// The message of a run its target ended: the connection to it was lost
// (Kind tfNone), or it takes no further record for the reason Kind names.
// AtRecord: the record being worked on (0: before the first record was
// written, -1: after the last); Kept and RolledBack: what the table keeps,
// as for TableKeepsText; First to Last: the records not written for it (0:
// none); Unsaved: records reported written that were not saved; Driver:
// the driver's words.
QString TargetEndedText(TTargetFailure Kind, int64_t AtRecord, int64_t Kept, int64_t RolledBack, int64_t First,
                        int64_t Last, int64_t Unsaved, const QString &Driver);
// The end of a run a rule aborted at record AtRecord (IfNull or IfError
// "Abort", AbortOnError): where, and what the table keeps (Kept < 0: a
// preview, which writes nothing).
QString AbortedText(int64_t AtRecord, int64_t Kept, int64_t RolledBack);

class tQELImporter {
public:
    tQELImporter();
    virtual ~tQELImporter();
    tQELImporter(const tQELImporter &) = delete;
    tQELImporter &operator=(const tQELImporter &) = delete;

    TDataTargetRec DataTarget;
    TDataTargetType TargetType = dtNone;
    TFieldMaps SourceFields;
    QStringList Script;
    StringArray SystemVariables;
    QStringList SqlBefore, SqlAfter;
    bool ScriptParsed = false;
    // What LoadScript's reader skipped (unknown keys), logged by every run
    // and given as its first warnings. A host that read the configuration
    // itself adds what it skipped there.
    QStringList ScriptWarnings;
    bool CheckOnly = false; // preview: nothing is written, no SQL runs
    int64_t Processed = 0, Inserted = 0, Deleted = 0, Updated = 0, Rejected = 0;
    QDateTime StartTime;
    int64_t Failed = 0; // failed updates, deletes and existence checks
    int64_t Unmatched = 0; // updates and deletes that matched no row: counted in neither
    TExprParser Parser;
    QString LogFileName;
    bool LogOpen = false;
    QFile LogFile;
    bool LoggingEnabled = false;
    QString RejectedFileName;
    bool WriteRejected = false;
    TProgresEvent onProgress;
    TPreviewEvent onPreview;
    std::function<void()> onProcessMessages; // lets the owner's windows stay responsive
    bool StopLoad = false;
    TQELFieldDefs FieldDefs;
    bool UseOracleDirectPath = false, CommitData = false, FireTriggers = false, KeepIdentity = false,
         KeepNulls = false, CheckConstraints = false;
    int BatchSize = 0;
    QByteArray SqlSeparator;
    TStatusInfo StatusInfo;
    QString Filter;
    bool FilterActive = false;
    int64_t Filtered = 0;
    int BlockNumber = 0;
    TWriterConnection WriterConnection;
    bool AbortOnError = false;
    std::unique_ptr<TDataReader> Reader;
    std::unique_ptr<TImporterDM> Writer;
    TReaderConnection ReaderConnection;

    // Takes the lines as the script and reads it; ScriptParsed tells whether
    // it was read. Ends by creating the writer again for the target type.
    void LoadScript(const QStringList &Lines);
    void SetTargetType(TDataTargetType Value);
    void SetDataTarget(const TDataTargetRec &Value);
    void SetLogFileName(const QString &Value);
    void SetSystemVariable(int Index, const QString &Value);

    // One import run. False with a message when it did not run or failed.
    // The message gives the reason first, then the run's warnings.
    bool RunImport(QString &ErrMsg);
    // The last import run's warnings, as logged: the script's, fields mapped
    // to no source field, then the reader's.
    const QStringList &Warnings() const { return FWarnings; }
    // The last import run was stopped by the progress or preview handler.
    bool StoppedByUser() const { return FUserStop; }
    // The last import run was aborted by a rule (and failed).
    bool Aborted() const { return FAborted; }

    // One statement on the writer's connection, logged.
    bool RunSqlStatement(const QString &Sql, QString &Err);
    // A script cut at separator lines; the number of failed statements, or
    // kSqlScriptNotRun when nothing could run.
    int RunSqlScript(const QString &Script, const QString &Separator, bool StopOnError);
    // The first failure of the last RunSqlScript: the statement and the
    // database's words, or why it could not connect; empty when none failed.
    const QString &SqlScriptError() const { return FSqlScriptError; }

    // Writes the rows of a query on the writer's connection into a delimited
    // text file, or into numbered part files of RowsPerFile rows each. False
    // with a message when the file was not written completely.
    bool RunExport(const QString &Sql, const QString &FileName, const QString &DelimiterName, const QString &Quote,
                   bool Header, QString &ErrMsg, bool Append = false, bool Split = false, int RowsPerFile = 0);
    // The query that exports every row of the table Table names, as the
    // writer's database has it; false with the reason ("The table X does
    // not exist").
    bool TableExportSql(const QString &Table, QString &Sql, QString &ErrMsg);

    // The log: one line per call, the file open only while it is written.
    // A line that cannot be written never stops the work; it stops the log
    // until the next import run or log file name, and LogError() says why,
    // in the system's words, and before which line the log ends.
    void WriteLogLine(const QString &Status, const QString &LogMessage);
    void CloseLog();
    const QString &LogError() const { return FLogError; }

protected:
    // The writer for a target type; nullptr for a type that has none.
    virtual std::unique_ptr<TImporterDM> CreateWriter(TDataTargetType Type);

private:
    void BuildWriterConnection();
    void SyncWriterConnection();
    bool OpenLog();
    void ProcessMessages();
    void PrepareFieldDefs();
    void UpdateRecordVariables();
    const QString &SystemDateText();
    void CompileFilter();
    void CompileExpressions();

    // Record processing.
    void ReaderSetData(const TTrValues &Values);
    void ReaderProgress(TStatusInfo &Value, bool &ReaderStop);
    void ReaderSourceChanged();
    void ProcessRecord();
    bool FilterPasses();
    void EvaluateToText(const TExprProgram &Expression, QString &Text);
    bool ProcessField(TQELFieldDef &F, const TExprProgram &Expression, bool &Abort);
    // Reads a date column's value (or any value with a format) into its
    // time stamp and checks an integer column's value is a decimal number.
    enum TConversion : uint8_t { cvOk, cvDate, cvInteger };
    TConversion ConvertValue(TQELFieldDef &F);
    bool WriteRecord();
    // Rejects the current record: its log line, with its number.
    void RejectField(const QString &Message);
    // Rejects it for field F, naming the value as read where F holds another.
    void RejectField(const TQELFieldDef &F, const QString &Message);
    void SetFieldDefault(TQELFieldDef &F);
    void SetFieldNull(TQELFieldDef &F);
    // A rejected record's fields from From on, never reached.
    void ShowUnreadFields(size_t From);
    // A "Mapped To" field's source text, when it has a source field.
    void TakeSourceValue(TQELFieldDef &F);
    void SyncAnsi(TQELFieldDef &F);
    void StopRun();

    bool RunImportSteps(QString &ErrMsg);
    // Refuses a run inside a run and a run without a writer; else marks the
    // engine busy.
    bool BeginRun(QString &ErrMsg);

    QString FScriptError = QStringLiteral("No configuration script was read");
    QString FRecordError;  // why the current record was rejected, when the engine said it
    // For the message of a roll-back, which follows the first record the
    // database refused, else the rejection that stopped the run: the log
    // lines of the run's first rejected record and of its first refused one.
    QString FFirstFailure, FFirstRefusal;
    void NoteRejected(const QString &Line, bool ByDatabase);

    // Records the writer took into its pending batch, oldest first: what a
    // record's late rejection needs of it.
    struct TPendingInsert {
        int64_t RecordNo = 0;
        QByteArray RejectedText; // as the rejected-records file takes it (UTF-8), and the log names it
    };
    std::vector<TPendingInsert> FPending; // reused from batch to batch
    size_t FPendingFirst = 0, FPendingCount = 0;
    bool FBatching = false; // this run hands new records to the writer's batch
    // The source is a database: its values are its own texts, which a
    // target server reads where the engine's types hold no such value.
    bool FServerTextSource = false;
    bool FFlushing = false;
    bool BatchAllowed() const;
    bool InsertRecord();
    void LetGoOfLongValues();
    void InsertWritten(bool Written);
    // Writes the pending batch, so that what follows (a log line, a
    // rejection, a progress report, the end) comes after its records as it
    // would one record at a time.
    void FlushInserts();
    // After the writer's Finish: the counters and the status say what the
    // table holds. Returns the writes a roll-back took back.
    int64_t SettleCounters();
    // The engine's counters into the status texts (all but Rejected, which
    // counts the reader's rejected records).
    void CountersToStatus(TStatusInfo &Value) const;
    // After a handler that may ask to stop: a stop asked for earlier (an
    // abort) stays; one asked for now is the user's.
    void HandlerReturned(bool StoppedBefore);
    // The target ended the run (the connection broke, or the target takes
    // no further record: the writer's EndingFailure): the run reads no
    // further record. RecordNo: a record that was not written for it (0: none).
    void NoteLostConnection(int64_t RecordNo);
    // Says once, in the log and first in ErrMsg, where the target ended the
    // run and why, what the table keeps and the driver's words.
    // RolledBack: the writes the writer's Finish took back.
    void ReportLostConnection(QString &ErrMsg, int64_t AtRecord, int64_t RolledBack);
    // A rule aborted the run: at which record, and the record's rejection.
    bool FAborted = false;
    int64_t FAbortedAt = 0;
    QString FAbortReason;
    int64_t FUndone = 0;     // writes the writer's Finish took back in the last run
    bool FKeepsSaid = false; // the run's message says what the table keeps
    bool FLost = false;                   // the target ended the run
    int64_t FLostAt = 0;                  // the record being worked on when it broke
    int64_t FLostFirst = 0, FLostLast = 0; // the records not written for it
    // Compiled at the start of a run; fields and messages keep the texts written.
    TExprProgram FCompiledFilter;
    std::vector<TExprProgram> FExpressions; // per field
    QString FShortDate; // the locale's short date, as a date column is read without a format; set per run
    QString FLogError;
    QString FSqlScriptError;
    QStringList FWarnings;
    bool FUserStop = false;
    QString FLoaderLog;      // loader error file handed to the writer in this run
    bool FVariablesUsed = false; // an expression may read the per-record variables
    bool FFilterNotBoolean = false; // the filter gave another kind this run: said once with the result
    bool FBusy = false;
    TExpr FResult;           // reused by every evaluation
    // The system date's text and the clock readings, in milliseconds since
    // the epoch, it stands for: From up to, not including, To.
    QString FDateText;
    int64_t FDateFrom = 0, FDateTo = 0;
};
