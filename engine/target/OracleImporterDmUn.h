#pragma once
// Writer for Oracle tables through the Oracle client. New rows are collected
// and sent as one array insert per batch, or handed to the direct-path loader
// when the connection asks for it and the run only adds rows; existence
// checks, updates and deletes are single statements with named variables.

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
    // Rows still waiting in the batch are written first, so a key repeated
    // within one batch is found.
    TExistsResult RecordExists() override;
    // True when the record's row is accepted; on the call that writes the
    // batch, whether this record's own row was written.
    bool InsertRecord() override;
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
    bool FetchExportRow(TODBCFieldDescs &Fields, bool &Stop, QString &Err) override;

    // Rows an array insert holds in this run.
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
    void DeclareVariables(TOracleQuery &Query, const TQELFieldDefs &FieldDefs, int Slot);
    // Writes the collected rows. OwnRow: the row whose record is being
    // inserted (-1: none); the result is whether that row was written.
    bool Flush(int OwnRow);
    void PrepareLoader(TQELFieldDefs &FieldDefs, const QString &Table);
    void osBeforeLogOn(TOracleSession &Session);
    void RowFailed(int Row, const EOracleError &Error);
    void StatementFailed(const TOracleQuery &Query, const EQelError &Error);
    // Update or delete: True, or False after logging the failed statement.
    bool RunStatement(TOracleQuery &Query);
    void RollbackAndLogOff();

    int FRowIndex = 0;                     // rows collected for the next flush
    int FInsertParamCount = 0;
    int FBatchRows = 1;                    // rows per array insert, fixed at Connect
    std::vector<QVariant> FCurrentRow;     // the record being set, one value per insert column
    std::vector<QVariantList> FInsertArrays; // array mode: one value list per insert column
    std::vector<int> FFailedRows;          // rows of the running flush that failed
};
