#pragma once
// Writer for a table reached through ODBC: prepared statements with "?"
// parameters, one transaction per run unless every statement commits. New
// records (ADD) go in batches, one multi-row insert per batch, when the
// engine allows it; a batch the database refuses, or does only in part, is
// taken back and written again in parts, halved until the records it does
// not take stand alone, so each record fares as it would alone.

#include "ImporterDMUn.h"

#include <vector>

// Records of a batch when the script leaves the size to the writer, as
// measured: SQLite's driver prepares a statement again at every execution,
// so longer ones cost it more; a server (PostgreSQL, MariaDB, MySQL) gains
// from fewer round trips.
constexpr int kDefaultBatchRows = 200;
constexpr int kDefaultServerBatchRows = 600;
// Characters of values a batch holds at most before it is written (with the
// next record), whatever its count of records: long texts (documents, JSON)
// would otherwise hold hundreds of megabytes in one batch.
constexpr qsizetype kBatchChars = qsizetype(4) << 20;

class TODBCImporterDM : public TImporterDM {
public:
    bool SetValue(TQELFieldDef &FieldDef) override;
    bool Connect(QString &Msg) override;
    TInsertOutcome QueueInsert() override;
    void FlushInserts() override;
    bool Finish(QString &Msg) override;
    void Prepare(TQELFieldDefs &FieldDefs, const QString &Table) override;

    // Records a full batch holds in this run; 0 when records are written one at a time.
    int BatchRows() const { return FMultiRow ? FBatchRows : 0; }

private:
    void StartBatches();
    bool PrepareBatch(TOdbcStmt &Stmt, int Rows, QString &Msg);
    // The statement for records [From, From + Rows) of the batch, their
    // values bound; null (with the driver's words) when it cannot be had.
    TOdbcStmt *PartStatement(int From, int Rows, QString &Msg);
    // Writes those records as one statement. Refused: the driver does not
    // take the statement's form at all.
    TWriteOutcome ExecutePart(int From, int Rows, QString &Diagnostics, bool &Refused);
    // Binds the slots of record Row as record AsRow of Stmt's parameters.
    bool BindRow(int Row, TOdbcStmt &Stmt, int AsRow);
    // Writes one record of the batch through the one-record insert; Protect:
    // inside a savepoint of its own, where the run is one transaction.
    bool WriteOne(int Row, bool Protect);
    // Writes Rows records from From as one statement the database can take
    // back alone; true when it wrote them all, as sent.
    bool TryPart(int From, int Rows);
    // Finds, in parts, the records of [From, To) the database does not take.
    void WriteApart(int From, int To, bool Refused);
    // Writes the batch's Rows records again, in parts, after the batch was
    // taken back (to its savepoint, Unit), and reports their outcomes.
    void WriteAgain(TUnit Unit, int Rows, QString &Diagnostics);
    // The outcome of the batch's next record, in order.
    void Report(bool Written);
    // The same, kept until the records written again are done with.
    void Note(bool Written);
    // The record whose values were being taken when the batch was written
    // moves to the batch's first row.
    void MoveStartedRow(int From);
    TOdbcParamSlot &Slot(int Row, int Param) { return FSlots[size_t(Row) * size_t(FRowParams) + size_t(Param)]; }
    SQLUSMALLINT ParamNo(int Row, int Param) const { return SQLUSMALLINT(Row * FRowParams + Param + 1); }

    int FRowParams = 0;       // parameters of one record in the insert
    int FBatchRows = 0;       // records the slots hold; 0: values are bound as the statements' own
    bool FMultiRow = false;   // batches go through the multi-row insert (else one record at a time)
    bool FMultiRowWorked = false; // a multi-row insert was written in this run
    int FPending = 0;         // records in the batch
    qsizetype FPendingChars = 0; // characters of their values
    bool FFull = false;       // their characters reached the limit: written with the next record
    bool FRowStarted = false; // values of the next record were taken
    int FTailRows = 0;        // records of the prepared shorter batch
    // Writing a refused batch again: its records' outcomes so far, with the
    // reason of each refusal; whether parts are savepoints of their own;
    // whether a part not protected was written only in part.
    struct TOutcome {
        bool Written;
        QString Reason;
    };
    std::vector<TOutcome> FOutcomes;
    bool FProtectParts = true;
    bool FPartWrittenInPart = false;
    std::vector<TOdbcParamSlot> FSlots; // by record, then parameter
};
