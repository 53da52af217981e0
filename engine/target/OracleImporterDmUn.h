#pragma once
// Writer for Oracle tables through the Oracle client. New rows are sent as
// array inserts, or handed to the direct-path loader when the connection asks
// for it and the run only adds rows; existence checks, updates and deletes
// are single statements with named variables. Rows wait for a full array
// only when the engine lets records be written later than they are read
// (FBatchInserts): each row's outcome then reaches it through onRowWritten,
// so a row the database refuses is rejected as its own record. Otherwise
// every record's row is written at once.

#include "ImporterDMUn.h"
#include "OracleClient.h"

#include <QVariantList>

#include <memory>
#include <vector>

// Rows of an array insert when the script leaves the size to the writer:
// the array size the wizard starts with.
constexpr int kDefaultArrayRows = 1000;
// Values all arrays of a batch hold together at most: a wide table's batch
// holds fewer rows, so memory stays bounded at every array size.
constexpr int kMaxArrayValues = 1000000;

class TOracleImporterDm : public TImporterDM {
public:
    // Driver: the Oracle client to talk to; none means the client's default.
    explicit TOracleImporterDm(std::shared_ptr<TOracleDriver> Driver = nullptr);
    ~TOracleImporterDm() override;

    // Raises EQelError (or the client's EOracleError) when the table has no
    // columns or the catalogue cannot be read.
    void GetFieldDefs(const QString &Table, TQELFieldDefs &FieldDefs) override;
    void Prepare(TQELFieldDefs &FieldDefs, const QString &Table) override;
    bool Connect(QString &Msg) override;
    bool SetValue(TQELFieldDef &FieldDef) override;
    // Rows still waiting are written first, so a key repeated among them is found.
    TExistsResult RecordExists() override;
    // Writes the record's row at once; whether it was written.
    bool InsertRecord() override;
    TInsertOutcome QueueInsert() override;
    void FlushInserts() override;
    bool UpdateRecord() override;
    bool DeleteRecord() override;
    bool Finish(QString &Msg) override;
    QString LostConnection() const override { return os.LostConnection(); }

    bool ConnectForScript(QString &Msg) override;
    bool ExecSql(const QString &Sql, QString &Err) override;
    bool Disconnect(QString &Msg) override;

    // Export cursor: the query's column names into Fields, then one row of
    // texts per call until False (Err set only on an error) or until Stop.
    bool OpenExport(const QString &Sql, TODBCFieldDescs &Fields, QString &Err) override;
    bool FindExportTable(const QString &Table, TSqlTable &Found, QString &Err) override;
    bool FetchExportRow(TODBCFieldDescs &Fields, bool &Stop, QString &Err) override;

    // Rows an array insert holds in this run: 1 when rows cannot wait.
    int BatchRows() const { return FBatchRows; }

    // The client's components.
    TOracleSession os;
    TOracleQuery odsGet_ColumnList{&os};
    TOracleQuery odsGet_PK{&os};
    TOracleQuery odsGetCountUpdateKey{&os};
    TOracleQuery odsInsert{&os};
    TOracleQuery odsUpdate{&os};
    TOracleQuery odsDelete{&os};
    TOracleQuery odsExport{&os};
    TOracleQuery odsExecSql{&os};
    TOracleLoader odpl{&os};

private:
    // The loader serves plain adds only: the other types need their values
    // in the count, update and delete statements.
    bool LoaderMode() const;
    bool AddsRows() const;
    // The base checks, and a value the client can send.
    bool CheckValue(TQELFieldDef &F);
    void DeclareVariables(TOracleQuery &Query, const TQELFieldDefs &FieldDefs, int Slot);
    // Rows a full array or loader call holds.
    int Capacity() const;
    // Moves the record's values into the next row of the array or loader;
    // False, logged, when the client refuses them.
    bool TakeRow();
    // Writes the collected rows and, with CommitData, commits them; after it
    // FRowErrors holds why each refused row was refused (empty: written).
    void WriteRows();
    void PrepareLoader(TQELFieldDefs &FieldDefs, const QString &Table);
    // Finds the table Table names in the catalogue (logged on), leaving its
    // columns in the column query; raises "The target table X does not exist".
    void FindTable(const QString &Table);
    void osBeforeLogOn(TOracleSession &Session);
    void RowFailed(int Row, const EOracleError &Error);
    // Notes an error that says the target takes no further row.
    void NoteOracleFailure(const EQelError &Error);
    void StatementFailed(const TOracleQuery &Query, const EQelError &Error);
    // Update or delete: True, or False after logging the failed statement.
    bool RunStatement(TOracleQuery &Query);
    void RollbackAndLogOff();
    // Commits and forgets what was written since the last commit.
    void Commit();
    // After a roll-back of the run's transaction: what it took back.
    void RolledBack();

    int FRowIndex = 0;                     // rows collected for the next write
    QString FExportFailure;                // the next export row could not be fetched
    int FInsertParamCount = 0;
    int FBatchRows = 1;                    // rows per array insert, fixed at Connect
    bool FQueueing = false;                // rows wait for a full array, fixed at Connect
    std::vector<QVariant> FCurrentRow;     // the record being set, one value per insert column
    std::vector<QVariantList> FInsertArrays; // array mode: one value list per insert column
    std::vector<QString> FRowErrors;       // per row of the last write: why it failed
    TRowCounts FUncommitted;               // written since the last commit
};
