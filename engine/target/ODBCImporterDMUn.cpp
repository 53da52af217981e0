#include "ODBCImporterDMUn.h"

#include "qeltools.h"

#include <algorithm>

namespace {
const QString kInformation = QStringLiteral("Information");
}

bool TODBCImporterDM::SetValue(TQELFieldDef &F)
{
    if (FBatchRows == 0)
        return BindStatementValue(F);
    const int p = F.ParamNumbers[pnInsert];
    if (p < 0)
        return true;
    if (!TImporterDM::SetValue(F))
        return false;
    const int row = FMultiRow ? FPending : 0;
    TOdbcParamSlot &slot = Slot(row, p);
    if (!slot.Take(F))
        return false;
    FPendingChars += F.Value.size();
    FRowStarted = true;
    TOdbcStmt &stmt = FMultiRow ? FBatchStmt : FInsertStmt;
    if (slot.Bind(stmt, FMultiRow ? ParamNo(row, p) : ParamNo(0, p), FMultiRow))
        return true;
    OdbcBindFailed(stmt, F);
    return false;
}

bool TODBCImporterDM::Connect(QString &Msg)
{
    FBatchRows = 0;
    FMultiRow = false;
    if (!TImporterDM::Connect(Msg))
        return false;
    if (!OpenConnection(Msg)) {
        Msg = QStringLiteral("Failed to Connect : ") + Msg;
        Release();
        return false;
    }
    FNulRefusedBy = OdbcNulRefusedBy(FDbc);
    FNaNRefusedBy = OdbcNaNRefusedBy(FDbc);
    FValueKindsKept = IsSqlite(FDbc);
    if (!StartStatements(Msg))
        return false;
    StartBatches();
    return true;
}

void TODBCImporterDM::StartBatches()
{
    FPending = 0;
    FPendingChars = 0;
    FFull = false;
    FRowStarted = false;
    FTailRows = 0;
    if (!FBatchInserts || Connection.TransformationType != ttADD)
        return;
    int rows = std::min(Connection.BatchSize, kMaxBatchSize);
    if (rows <= 0)
        rows = OdbcDbmsName(FDbc).startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ? kDefaultServerBatchRows
                                                                                                : kDefaultBatchRows;
    // A wide table's batch holds fewer records; with too many columns for
    // two, there is no multi-row statement at all.
    const TOdbcStatementLimits limits = OdbcStatementLimits(FDbc);
    rows = std::min(rows, limits.Rows);
    if (FRowParams > 0)
        rows = std::min(rows, limits.Parameters / FRowParams);
    if (rows < 2)
        return;
    if (!BatchesProtected()) {
        Log(kInformation, QStringLiteral("Records are written one at a time: inside the run's transaction a failed "
                                         "batch could take the transaction with it, and this database has no "
                                         "savepoint to return to"));
        return;
    }
    QString msg;
    if (!PrepareBatch(FBatchStmt, rows, msg)) {
        Log(kInformation, QStringLiteral("The driver takes no multi-row insert; records are written one at a time: ") +
                              msg);
        return;
    }
    FSlots.clear();
    FSlots.resize(size_t(rows) * size_t(FRowParams));
    FBatchRows = rows;
    FMultiRow = true;
    FMultiRowWorked = false;
}

bool TODBCImporterDM::PrepareBatch(TOdbcStmt &Stmt, int Rows, QString &Msg)
{
    QString sql = FInsertSql;
    const QString more = QLatin1Char(',') + FInsertValues;
    sql.reserve(sql.size() + more.size() * (Rows - 1));
    for (int i = 1; i < Rows; ++i)
        sql += more;
    return PrepareOdbcStatement(FEnv, FDbc, Stmt, OdbcRepeatedInsert(FDbc, sql), Msg);
}

TInsertOutcome TODBCImporterDM::QueueInsert()
{
    FRowStarted = false;
    if (!FMultiRow) {
        FPendingChars = 0;
        return TImporterDM::QueueInsert();
    }
    // A batch whose values reached their size limit is written with the
    // next record: by then the engine and the reader have let go of the long
    // values it holds, so the batch keeps the one copy alive while it runs.
    const bool full = FFull;
    FFull = FPendingChars >= kBatchChars;
    if (++FPending == FBatchRows || full)
        FlushInserts();
    return ioQueued;
}

bool TODBCImporterDM::ExecuteBatch(int Rows, QString &Diagnostics, bool &Refused)
{
    Refused = false;
    TOdbcStmt *stmt = &FBatchStmt;
    if (Rows < FBatchRows) {
        if (FTailRows != Rows) {
            FTailRows = 0;
            if (!PrepareBatch(FTailStmt, Rows, Diagnostics)) {
                NoteLostConnection(SQL_NULL_HANDLE, 0, Diagnostics);
                return false;
            }
            FTailRows = Rows;
        }
        for (int r = 0; r < Rows; ++r)
            if (!BindRow(r, FTailStmt, r)) {
                Diagnostics = OdbcErrorText(FTailStmt);
                return false;
            }
        stmt = &FTailStmt;
    }
    if (ExecuteQuietly(*stmt, "Insert", Diagnostics)) {
        FMultiRowWorked = true;
        return true;
    }
    // Only a form that never worked can be one the driver does not take; a
    // failure after that passes (a lock, a timeout) or lies in the data.
    Refused = !FMultiRowWorked && LostConnection().isEmpty() && OdbcStatementRefused(FDbc, *stmt);
    // A form the driver refuses is written again record by record, which
    // says whether the target itself fails.
    if (!Refused)
        NoteTargetFailure(*stmt, SQL_HANDLE_STMT, Diagnostics);
    return false;
}

bool TODBCImporterDM::BindRow(int Row, TOdbcStmt &Stmt, int AsRow)
{
    for (int p = 0; p < FRowParams; ++p)
        if (!Slot(Row, p).Bind(Stmt, ParamNo(AsRow, p), false))
            return false;
    return true;
}

bool TODBCImporterDM::WriteRow(int Row)
{
    if (!BindRow(Row, FInsertStmt, 0)) {
        RecordFailed(QStringLiteral("Insert failed: ") + OdbcErrorText(FInsertStmt));
        FWriteFailed = true;
        return false;
    }
    return InsertRecord();
}

void TODBCImporterDM::FlushInserts()
{
    const int n = FPending;
    if (n == 0)
        return;
    // Also when an outcome's handler throws: the batch is done with.
    struct Done {
        TODBCImporterDM &W;
        int N;
        ~Done()
        {
            W.FPending = 0;
            W.FPendingChars = 0;
            W.FFull = false;
            W.MoveStartedRow(N);
        }
    } done{*this, n};
    auto report = [this](bool Written) {
        if (onRowWritten)
            onRowWritten(Written);
    };
    QString diagnostics;
    bool refused = false;
    if (n > 1) {
        MarkBatch();
        if (ExecuteBatch(n, diagnostics, refused)) {
            BatchWritten();
            for (int i = 0; i < n; ++i)
                report(true);
            return;
        }
        BatchFailed(n, diagnostics);
    }
    // Record by record: each failing one is refused with its own error. Once
    // the connection is gone, or the target takes no record, the rest would
    // fail alike: none is tried.
    for (int i = 0; i < n; ++i)
        report(EndingFailure().isEmpty() && WriteRow(i));
    if (refused && EndingFailure().isEmpty()) {
        FMultiRow = false;
        Log(kInformation,
            QStringLiteral("The driver refused a multi-row insert; records are written one at a time:") +
                diagnostics);
    }
}

void TODBCImporterDM::MoveStartedRow(int From)
{
    if (!FRowStarted)
        return;
    for (int p = 0; p < FRowParams; ++p) {
        TOdbcParamSlot &slot = Slot(0, p);
        if (From != 0)
            slot.CopyFrom(Slot(From, p));
        slot.Bind(FMultiRow ? FBatchStmt : FInsertStmt, ParamNo(0, p), FMultiRow);
    }
}

bool TODBCImporterDM::Finish(QString &Msg)
{
    FlushInserts();
    return EndStatements(Msg);
}

void TODBCImporterDM::Prepare(TQELFieldDefs &FieldDefs, const QString &Table)
{
    TImporterDM::Prepare(FieldDefs, Table);
    if (FRefusal.isEmpty()) {
        QString source, user, password;
        ConnectionChoice(source, user, password);
        TakeColumnBindings(FieldDefs, source, QString(), user, password, Table);
    }
    BuildStatements(FieldDefs);
    FRowParams = 0;
    for (const TQELFieldDef &F : FieldDefs)
        FRowParams += F.ParamNumbers[pnInsert] >= 0 ? 1 : 0;
}
