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
    if (KeepsValuesForMessages())
        KeepValueForMessages(row, F.Name, F.Value);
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
    if (rows <= 0) {
        const QString dbms = OdbcDbmsName(FDbc);
        const bool server = dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)
                            || dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive)
                            || dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive);
        rows = server ? kDefaultServerBatchRows : kDefaultBatchRows;
    }
    // A wide table's batch holds fewer records; with too many columns for
    // two, there is no multi-row statement at all.
    const TOdbcStatementLimits limits = OdbcStatementLimits(FDbc);
    rows = std::min(rows, limits.Rows);
    if (FRowParams > 0)
        rows = std::min(rows, limits.Parameters / FRowParams);
    if (rows < 2)
        return;
    // Committed as it goes, a batch the database did only in part must be
    // taken back: each one is a transaction of its own.
    if (Connection.CommitData)
        CommitWritesAlone();
    QString why;
    if (!BatchesAllowed(why)) {
        Log(kInformation, why);
        return;
    }
    QString msg;
    if (!PrepareBatch(FBatchStmt, rows, msg)) {
        CommitEachStatement();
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

TOdbcStmt *TODBCImporterDM::PartStatement(int From, int Rows, QString &Msg)
{
    TOdbcStmt *stmt = nullptr;
    if (From == 0 && Rows == FBatchRows)
        return &FBatchStmt; // its values are bound as they are taken
    if ((Rows & (Rows - 1)) == 0) {
        // Parts of a refused batch are halved: each size is prepared once.
        auto [it, added] = FPartStmts.try_emplace(Rows);
        if (!it->second.Allocated() && !PrepareBatch(it->second, Rows, Msg)) {
            FPartStmts.erase(it);
            return nullptr;
        }
        stmt = &it->second;
    } else {
        if (FTailRows != Rows) {
            FTailRows = 0;
            if (!PrepareBatch(FTailStmt, Rows, Msg))
                return nullptr;
            FTailRows = Rows;
        }
        stmt = &FTailStmt;
    }
    for (int r = 0; r < Rows; ++r)
        if (!BindRow(From + r, *stmt, r)) {
            Msg = OdbcErrorText(*stmt);
            return nullptr;
        }
    return stmt;
}

TImporterDM::TWriteOutcome TODBCImporterDM::ExecutePart(int From, int Rows, QString &Diagnostics, bool &Refused)
{
    Refused = false;
    TOdbcStmt *stmt = PartStatement(From, Rows, Diagnostics);
    if (!stmt) {
        NoteLostConnection(SQL_NULL_HANDLE, 0, Diagnostics);
        return woFailed;
    }
    FMessageRow = From;
    const TWriteOutcome outcome = ExecuteWrite(*stmt, "Insert", Rows, Diagnostics);
    if (outcome == woWritten) {
        FMultiRowWorked = true;
        return outcome;
    }
    // Only a form that never worked can be one the driver does not take; a
    // failure after that passes (a lock, a timeout) or lies in the data.
    Refused = outcome == woFailed && !FMultiRowWorked && LostConnection().isEmpty() &&
              OdbcStatementRefused(FDbc, *stmt);
    // A form the driver refuses is written again record by record, which
    // says whether the target itself fails.
    if (outcome == woFailed && !Refused)
        NoteTargetFailure(*stmt, SQL_HANDLE_STMT, Diagnostics);
    return outcome;
}

bool TODBCImporterDM::BindRow(int Row, TOdbcStmt &Stmt, int AsRow)
{
    for (int p = 0; p < FRowParams; ++p)
        if (!Slot(Row, p).Bind(Stmt, ParamNo(AsRow, p), false))
            return false;
    return true;
}

bool TODBCImporterDM::WriteOne(int Row, bool Protect)
{
    if (!BindRow(Row, FInsertStmt, 0)) {
        RecordFailed(QStringLiteral("Insert failed: ") + OdbcErrorText(FInsertStmt));
        FWriteFailed = true;
        return false;
    }
    // Inside the run's transaction a protected record is a savepoint of its
    // own, so that a failure that leaves the transaction aborted
    // (PostgreSQL's driver with Protocol=7.4-0) costs it alone.
    const TUnit unit = Protect && InRunTransaction() ? OpenUnit("vx_part") : uNone;
    if (unit != uSavepoint)
        return ExecuteChange(FInsertStmt, "Insert", 1, Row);
    FMessageRow = Row;
    QString why;
    const TWriteOutcome outcome = ExecuteWrite(FInsertStmt, "Insert", 1, why);
    if (outcome == woWritten) {
        KeepUnit(unit, "vx_part", 1, why); // a lost transaction fails the run, and is said
        return true;
    }
    if (outcome == woFailed)
        NoteTargetFailure(FInsertStmt, SQL_HANDLE_STMT, why);
    RecordFailed(WriteFailText("Insert", outcome, why));
    UndoUnit(unit, "vx_part", 1, why);
    if (outcome != woSkipped)
        FWriteFailed = true;
    return false;
}

bool TODBCImporterDM::TryPart(int From, int Rows)
{
    // Where every write commits, a part is a transaction of its own; inside
    // the run's transaction a savepoint, unless a failed statement is known
    // to leave the transaction usable: then only a part the database wrote
    // in part needs taking back, and it sends the search back to the batch's
    // savepoint, to go again with every part a savepoint of its own.
    const bool protect = !InRunTransaction() || FProtectParts;
    const TUnit unit = protect ? OpenUnit("vx_part") : uStatement;
    if (unit == uNone || (protect && unit == uStatement))
        return false; // not to be taken back alone: record by record
    QString why;
    bool refused = false;
    const TWriteOutcome outcome = ExecutePart(From, Rows, why, refused);
    if (outcome == woWritten)
        return !protect || KeepUnit(unit, "vx_part", Rows, why);
    if (protect)
        UndoUnit(unit, "vx_part", Rows, why);
    else if (outcome != woFailed || FRowsAffected > 0)
        FPartWrittenInPart = true;
    return false;
}

void TODBCImporterDM::Report(bool Written)
{
    if (onRowWritten)
        onRowWritten(Written);
}

void TODBCImporterDM::Note(bool Written)
{
    FOutcomes.push_back({Written, Written ? QString() : FLastError});
}

void TODBCImporterDM::WriteApart(int From, int To, bool Refused)
{
    // Parts of the batch go as one statement each, halved until the records
    // the database does not take stand alone; a part it takes is written
    // at once. Refused: [From, To) as one statement was not taken, so it is
    // not tried whole again.
    while (From < To && !FPartWrittenInPart) {
        if (!EndingFailure().isEmpty()) {
            for (; From < To; ++From)
                Note(false);
            return;
        }
        const int n = To - From;
        int size = 1;
        while (size * 2 < n || (!Refused && size * 2 == n))
            size *= 2;
        if (size == 1) {
            const bool written = WriteOne(From, FProtectParts);
            // A record not protected that the database wrote changed.
            if (!written && !FProtectParts && InRunTransaction() && FRowsAffected > 0) {
                FPartWrittenInPart = true;
                return;
            }
            Note(written);
            ++From;
            continue;
        }
        if (TryPart(From, size)) {
            for (int i = 0; i < size; ++i)
                Note(true);
        } else if (!FPartWrittenInPart) {
            WriteApart(From, From + size, true);
            Refused = false; // what follows is not known to fail
        }
        From += size;
    }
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
            W.FOutcomes.clear();
            W.MoveStartedRow(N);
        }
    } done{*this, n};
    // Record by record, each as it would fare alone; once the connection is
    // gone, or the target takes no record, the rest would fail alike: none
    // is tried.
    auto oneByOne = [this, n](bool Protect) {
        for (int i = 0; i < n; ++i)
            Report(EndingFailure().isEmpty() && WriteOne(i, Protect));
    };
    if (n == 1) {
        oneByOne(true);
        return;
    }
    const TUnit unit = OpenUnit("vx_batch");
    if (unit == uNone) {
        // No savepoint could be set: a failed batch could take with it what
        // the transaction holds. Its records go alone, as without batches.
        QString why;
        if (!BatchesAllowed(why)) {
            FMultiRow = false;
            Log(kInformation, why);
        }
        oneByOne(false);
        return;
    }
    QString why;
    bool refused = false;
    const TWriteOutcome outcome = ExecutePart(0, n, why, refused);
    if (outcome == woWritten) {
        if (KeepUnit(unit, "vx_batch", n, why)) {
            for (int i = 0; i < n; ++i)
                Report(true);
            return;
        }
        // A refused commit took the batch back: written again in parts. A
        // transaction that ended under the batch took it: written again,
        // one by one, in the run's next (the run fails).
        if (unit == uTransaction && EndingFailure().isEmpty())
            WriteAgain(unit, n, why);
        else
            oneByOne(false);
        return;
    }
    if (!EndingFailure().isEmpty()) {
        // The target takes no record: none is tried, the run ends.
        if (LostConnection().isEmpty())
            UndoUnit(unit, "vx_batch", n, why);
        oneByOne(false);
        return;
    }
    if (outcome == woFailed)
        LearnFailures();
    // Back to the batch's savepoint, which stands while its records are
    // written again.
    if (!UndoUnit(unit, "vx_batch", n, why, false)) {
        oneByOne(false);
        return;
    }
    if (refused) {
        oneByOne(unit == uSavepoint);
        if (!EndingFailure().isEmpty())
            return; // the run ends: the engine says why
        FMultiRow = false;
        Log(kInformation,
            QStringLiteral("The driver refused a multi-row insert; records are written one at a time:") + why);
    } else {
        WriteAgain(unit, n, why);
    }
    if (unit == uSavepoint)
        KeepUnit(unit, "vx_batch", n, why); // released: no savepoint of a batch outlives it
}

void TODBCImporterDM::WriteAgain(TUnit Unit, int Rows, QString &Diagnostics)
{
    FProtectParts = !FailuresKeepTransaction();
    for (;;) {
        FOutcomes.clear();
        FPartWrittenInPart = false;
        WriteApart(0, Rows, true);
        if (!FPartWrittenInPart)
            break;
        // A part written only in part, which cannot be taken back alone: the
        // batch goes back to its savepoint, and again, every part protected.
        FProtectParts = true;
        if (!UndoUnit(Unit, "vx_batch", Rows, Diagnostics, false)) {
            FOutcomes.assign(size_t(Rows), {false, FLastError});
            break;
        }
    }
    FProtectParts = true;
    // Told once the batch is done with, in order, each refusal with its reason.
    const std::vector<TOutcome> outcomes = std::move(FOutcomes);
    FOutcomes.clear();
    for (const TOutcome &o : outcomes) {
        if (!o.Written)
            FLastError = o.Reason;
        Report(o.Written);
    }
}

void TODBCImporterDM::MoveStartedRow(int From)
{
    if (!FRowStarted)
        return;
    if (KeepsValuesForMessages())
        MoveValuesForMessages(From, 0);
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
