#include "SQLImporterDMUn.h"

#include "qeltools.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const QString kError = QStringLiteral("Error");

// Largest buffer: the indicator and 65,555 bytes of data.
constexpr int kLargestBuffer = 65559;

// The records a batch's rows were sent from, as the engine numbers records.
QString RecordsText(int64_t First, int64_t Last)
{
    return First == Last ? QStringLiteral("record %1").arg(First)
                         : QStringLiteral("records %1 to %2").arg(First).arg(Last);
}

// The value of a date field as the server reads it whatever the locale:
// "yyyymmdd hh:nn:ss.zzz", with the fraction's digits the column takes (7
// for datetime2 and datetimeoffset, whose scale says so; else milliseconds),
// and the zone for a column that keeps one.
QByteArray BcpDateText(const TQELFieldDef &F)
{
    const TTimeStampRec &R = F.TimeStamp;
    const int digits = F.Scale >= 4 && F.Scale <= 7 ? F.Scale : 3;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d.", int(R.Year), int(R.Month),
                                int(R.Day), int(R.Hour), int(R.Minute), int(R.Second));
    QByteArray t = QByteArray(text, n) + FractionDigits(R.Fractions, digits, digits);
    if (R.HasZone && F.DataType.contains(QLatin1String("OFFSET")))
        t += ' ' + ZoneText(R.ZoneMinutes);
    return t;
}
} // namespace

int BcpBufferSize(int Length)
{
    // Length 0 or less is an unbounded column (TEXT, "(max)").
    return Length > 0 && Length <= 255 ? 4 * Length + 24 : kLargestBuffer;
}

TBcpBuffer::TBcpBuffer(int Size) : FBlock(new unsigned char[size_t(Size)]()), FSize(Size) {}

int TBcpBuffer::Indicator() const
{
    int32_t n = 0;
    std::memcpy(&n, FBlock.get(), sizeof n);
    return n;
}

void TBcpBuffer::SetNull()
{
    const int32_t n = -1;
    std::memcpy(FBlock.get(), &n, sizeof n);
}

bool TBcpBuffer::Set(const void *Bytes, qsizetype N, int Indicator, int Zeros)
{
    if (N < 0 || N + Zeros > Room())
        return false;
    std::memcpy(FBlock.get() + 4, Bytes, size_t(N));
    std::memset(FBlock.get() + 4 + N, 0, size_t(Zeros));
    const int32_t n = Indicator;
    std::memcpy(FBlock.get(), &n, sizeof n);
    return true;
}

TSQLImporterDM::TSQLImporterDM() { Connection.TargetType = dtSqlServer; }

TSQLImporterDM::~TSQLImporterDM() { ReleaseBulkCopy(); }

void TSQLImporterDM::Prepare(TQELFieldDefs &FieldDefs, const QString &Table)
{
    TImporterDM::Prepare(FieldDefs, Table);
    Connection.TargetTable = WideToAnsi(Table);
    FFieldDefs = &FieldDefs;
    FBcpBuffers.clear();
    FRowsSent = 0;
    if (!BulkCopy()) {
        const TWriterConnection &C = Connection;
        if (FRefusal.isEmpty())
            TakeColumnBindings(FieldDefs, AnsiToWide(C.Server), AnsiToWide(C.Database), AnsiToWide(C.UserName),
                               AnsiToWide(C.Password), Table);
        BuildStatements(FieldDefs);
        return;
    }
    for (TQELFieldDef &F : FieldDefs)
        std::fill(std::begin(F.ParamNumbers), std::end(F.ParamNumbers), -1);
    // A bulk copy has no place for an expression: the column would be sent
    // empty in every row. Refuse the run before anything is written.
    for (const TQELFieldDef &F : FieldDefs)
        if (F.MappingType == mtSqlFunction && FRefusal.isEmpty())
            FRefusal = QStringLiteral("Using of Sql Functions is not allowed ") + F.Name;
    FBcpBuffers.reserve(FieldDefs.size());
    for (const TQELFieldDef &F : FieldDefs)
        FBcpBuffers.emplace_back(BcpBufferSize(F.Length));
}

bool TSQLImporterDM::Connect(QString &Msg)
{
    FRowsSent = 0;
    FRowsInBatch = 0;
    FBatchFirstRecord = -1;
    FRowsLost = 0;
    FLossReports.clear();
    FCopyBroken = false;
    if (!TImporterDM::Connect(Msg))
        return false;
    const TWriterConnection &C = Connection;
    if (!BcpConnect(AnsiToWide(C.UserName), AnsiToWide(C.Password), AnsiToWide(C.Database), AnsiToWide(C.Server),
                    FEnv, FDbc, Msg)) {
        Msg = QStringLiteral("Failed to Connect to Sql Server: ") + Msg;
        Release();
        return false;
    }
    FNulRefusedBy = OdbcNulRefusedBy(FDbc);
    FNaNRefusedBy = OdbcNaNRefusedBy(FDbc);
    FValueKindsKept = IsSqlite(FDbc);
    if (!BulkCopy())
        return StartStatements(Msg);
    if (StartBulkCopy(Msg))
        return true;
    // Nothing is left behind: Finish is not called after a failed Connect.
    ReleaseBulkCopy();
    Release();
    return false;
}

bool TSQLImporterDM::StartBulkCopy(QString &Msg)
{
    if (!ExecuteSection(FSqlBefore, QStringLiteral("SqlBefore"), Msg))
        return false;
    try {
        const bool ok = BcpInit(FDbc, Connection.TargetTable, QFile::encodeName(FLoaderLogFile), Msg);
        FBcpHeld = true; // taken even when the initialisation failed
        if (!ok)
            return false;
    } catch (const EQelError &e) {
        Msg = e.Message; // the bulk-copy library could not be loaded
        return false;
    }
    const TWriterConnection &C = Connection;
    if ((C.FireTriggers && !BcpSetFireTriggers(FDbc, Msg)) || (C.KeepIdentity && !BcpSetKeepIdentity(FDbc, Msg)) ||
        (C.KeepNulls && !BcpSetKeepNulls(FDbc, Msg)) ||
        (C.CheckConstraints && !BcpSetCheckConstraints(FDbc, Msg)))
        return false;
    if (!FFieldDefs)
        return true;
    for (size_t i = 0; i < FFieldDefs->size() && i < FBcpBuffers.size(); ++i) {
        const TQELFieldDef &F = (*FFieldDefs)[i];
        TBcpBuffer &B = FBcpBuffers[i];
        B.SetNull();
        const int type = F.FieldKind == fkWideChar ? SQLNCHAR : SQLCHARACTER;
        if (Bcp.bcp_bind(FDbc, B.Block(), 4, SQL_VARLEN_DATA, nullptr, 0, type, F.No) != SUCCEED) {
            Log(kError, QStringLiteral("bcp_bind Failed. Field:") + F.Name + QStringLiteral(" Value: ") + LogValue(F.Value) +
                            QLatin1Char(' ') + OdbcErrorText(FDbc));
            return false;
        }
    }
    return true;
}

bool TSQLImporterDM::SetValue(TQELFieldDef &F)
{
    if (!BulkCopy())
        return BindStatementValue(F);
    if (F.MappingType == mtSqlFunction) {
        Log(kError, QStringLiteral("Using of Sql Functions is not allowed ") + F.Name);
        FCancelled = true;
        return false;
    }
    if (!TImporterDM::SetValue(F))
        return false;
    return FillBuffer(F);
}

bool TSQLImporterDM::FillBuffer(TQELFieldDef &F)
{
    const size_t index = size_t(F.No - 1);
    if (F.No < 1 || index >= FBcpBuffers.size()) {
        F.ErrorMessage = QStringLiteral("No bulk-copy column for field ") + F.Name;
        return false;
    }
    TBcpBuffer &B = FBcpBuffers[index];
    // A date the engine has none for goes as the source database's text.
    const bool isDate = (F.FieldKind == fkDate || F.FieldKind == fkSmallDateTime)
                        && !(F.ServerText && IsEmptyTimeStamp(F.TimeStamp));
    if (F.Value.isEmpty() || (isDate && IsEmptyTimeStamp(F.TimeStamp))) {
        B.SetNull();
        return true;
    }
    QByteArray text;
    if (F.FieldKind == fkWideChar)
        text = QByteArray(reinterpret_cast<const char *>(F.Value.utf16()), F.Value.size() * 2);
    else if (isDate)
        text = BcpDateText(F);
    else if (F.FieldKind == fkFloat)
        text = WideToAnsi(F.VariantValue.toString()); // the checks leave the invariant text, or a money text, here
    else
        text = WideToAnsi(F.Value);
    // 8-bit text is followed by a zero byte; SMALLDATETIME sends the date
    // and the time up to the minutes.
    const int zeros = F.FieldKind == fkWideChar ? 0 : 1;
    const int sent = isDate && F.FieldKind == fkSmallDateTime ? 14 : int(qMin<qsizetype>(text.size(), INT32_MAX));
    const bool fits = B.Set(text.constData(), text.size(), sent, zeros);
    if (!fits)
        F.ErrorMessage = QStringLiteral("Value of %1 bytes does not fit the bulk-copy buffer of field %2 (%3 bytes)")
                             .arg(text.size())
                             .arg(F.Name)
                             .arg(B.Room());
    return fits;
}

void TSQLImporterDM::BatchSaved(int Saved)
{
    const int lost = FRowsInBatch - qMax(Saved, 0);
    if (lost > 0) {
        const QString report = QStringLiteral("%1 of the %2 rows sent from %3 were not saved by the server")
                                   .arg(lost)
                                   .arg(FRowsInBatch)
                                   .arg(RecordsText(FBatchFirstRecord, FBatchLastRecord)) +
                               (FLoaderLogFile.isEmpty() ? QString() : QStringLiteral("; see the loader log"));
        Log(kError, report);
        FRowsLost += lost;
        FLossReports << report;
    }
    FRowsInBatch = 0;
    FBatchFirstRecord = -1;
}

bool TSQLImporterDM::InsertRecord()
{
    if (!BulkCopy())
        return TImporterDM::InsertRecord();
    ++FRowsSent;
    if (FBatchFirstRecord < 0)
        FBatchFirstRecord = FRecordNo;
    FBatchLastRecord = FRecordNo;
    const bool sent = Bcp.bcp_sendrow(FDbc) == SUCCEED;
    if (sent) {
        ++FRowsInBatch;
    } else {
        const QString diag = OdbcErrorText(FDbc);
        NoteTargetFailure(FDbc, SQL_HANDLE_DBC, diag);
        RecordFailed(QStringLiteral("bcp_sendrow failed: ") + diag);
    }
    const int batch = Connection.BatchSize;
    if (batch > 0 && FRowsSent % batch == 0) {
        const DBINT saved = Bcp.bcp_batch(FDbc);
        if (saved == -1) {
            const QString diag = OdbcErrorText(FDbc);
            NoteTargetFailure(FDbc, SQL_HANDLE_DBC, diag);
            Log(kError, QStringLiteral("bcp_batch failed: ") + diag);
            // Every row of the batch is gone. The rows before this one were
            // reported written; this record, in hand, the engine rejects as
            // the run ends.
            FRowsLost += FRowsInBatch - (sent ? 1 : 0);
            const QString report = QStringLiteral("The batch sent from ") +
                                   RecordsText(FBatchFirstRecord, FBatchLastRecord) +
                                   QStringLiteral(" was not saved: bcp_batch failed:") + diag;
            FLossReports << report;
            FCopyBroken = true;
            FRowsInBatch = 0;
            FBatchFirstRecord = -1;
            throw EQelError(report);
        }
        BatchSaved(saved);
    }
    return sent;
}

void TSQLImporterDM::ReleaseBulkCopy()
{
    if (FBcpHeld) {
        FBcpHeld = false;
        UnloadBcp();
    }
}

bool TSQLImporterDM::EndBulkCopy(QString &Msg)
{
    if (FBcpHeld && FRowsSent == 0) {
        ReleaseBulkCopy(); // nothing to complete
    } else if (FBcpHeld) {
        FBcpHeld = false; // BcpDone releases the library in any case
        DBINT saved = 0;
        QString doneMsg;
        if (BcpDone(FDbc, doneMsg, &saved)) {
            BatchSaved(saved);
        } else {
            NoteTargetFailure(FDbc, SQL_HANDLE_DBC, doneMsg);
            FRowsLost += FRowsInBatch;
            if (FRowsInBatch > 0)
                doneMsg += QStringLiteral(" The rows sent from ") + RecordsText(FBatchFirstRecord, FBatchLastRecord) +
                           QStringLiteral(" were not saved.");
            FLossReports << doneMsg;
            FRowsInBatch = 0;
            FCopyBroken = true;
        }
    }
    FBcpBuffers.clear();
    if (FLossReports.isEmpty())
        return true;
    Msg = FLossReports.join(QLatin1Char(' '));
    return false;
}

bool TSQLImporterDM::Finish(QString &Msg)
{
    if (!BulkCopy())
        return EndStatements(Msg);
    // A bulk copy cannot be rolled back: what its batches saved stays.
    bool ok = EndBulkCopy(Msg);
    // The script after a copy that broke off would work on part of the data.
    if (FCancelled || FCopyBroken)
        FSqlAfter.clear();
    QString err;
    if (!ExecuteSection(FSqlAfter, QStringLiteral("SqlAfter"), err)) {
        Msg = ok ? err : Msg + QLatin1Char(' ') + err;
        ok = false;
    }
    Release();
    return ok;
}
