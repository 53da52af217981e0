#include "QELImporter.h"

#include "ODBCHUn.h"
#include "ODBCImporterDMUn.h"
#include "QELScript.h"
#include "SQLImporterDMUn.h"
#include "OracleImporterDmUn.h"
#include "qelfiles.h"
#include "qeltools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

const QString kInformation = QStringLiteral("Information");
const QString kError = QStringLiteral("Error");
const QString kWarning = QStringLiteral("Warning");
const QString kNoWriter = QStringLiteral("No writer for the target type");

QDateTime now() { return FormatSettings().CurrentDateTime(); }

void appendMessage(QString &Msg, const QString &More)
{
    if (More.isEmpty())
        return;
    if (!Msg.isEmpty())
        Msg += QStringLiteral("\r\n");
    Msg += More;
}

// The text of a list trimmed as a whole, as lines again.
QStringList trimmedLines(const QStringList &Lines)
{
    const QString text = TrimCtl(Lines.join(QStringLiteral("\r\n")));
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

bool isDateKind(uint8_t Kind) { return Kind == fkDate || Kind == fkSmallDateTime || Kind == fkTimeStamp; }

// A column that takes whole numbers (a Boolean is of the integer kind too,
// but takes words as well).
bool isIntegerColumn(const TQELFieldDef &F)
{
    return (F.FieldKind == fkInteger || F.FieldKind == fkSmallInt || F.FieldKind == fkTinyInt)
           && F.DataType != QLatin1String("BOOL") && F.DataType != QLatin1String("BOOLEAN");
}

// A number, a date or a time is never blanks: in such a column (or a field
// read by a Format) a value of blanks only is empty, for the If Null rule.
// Text columns keep their blanks.
bool blanksAreEmpty(const TQELFieldDef &F)
{
    const uint8_t k = F.FieldKind;
    return k == fkInteger || k == fkFloat || k == fkSmallInt || k == fkTinyInt || isDateKind(k) ||
           !F.Format.isEmpty() || F.DataType.contains(QLatin1String("TIME"));
}

// The locale's short date as a format of the date reader, which takes "/"
// as itself: the locale's separator is put in.
QString localeShortDate()
{
    const TFormatSettings &fs = FormatSettings();
    QString date = fs.ShortDateFormat;
    date.replace(QLatin1Char('/'), QLatin1Char('"') + fs.DateSeparator + QLatin1Char('"'));
    return date;
}

QString operationText(TTransformationType T)
{
    switch (T) {
    case ttDELETE: return QStringLiteral("Deleting Records");
    case ttUPDATE: return QStringLiteral("Updating Records");
    case ttADD: return QStringLiteral("Inserting Records");
    case ttADDONLY: return QStringLiteral("Inserting New Records");
    default: return QStringLiteral("Inserting/Updating Records");
    }
}

// One part of a multi-part name; a part in brackets or double quotes is
// taken without them.
QString readNamePart(const QString &S, qsizetype &i)
{
    QString part;
    if (i < S.size() && (S.at(i) == QLatin1Char('[') || S.at(i) == QLatin1Char('"'))) {
        const QChar close = S.at(i) == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        for (++i; i < S.size(); ++i) {
            if (S.at(i) == close) {
                if (i + 1 < S.size() && S.at(i + 1) == close) {
                    part += close;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            part += S.at(i);
        }
        while (i < S.size() && S.at(i) != QLatin1Char('.'))
            ++i;
        return part;
    }
    const qsizetype start = i;
    while (i < S.size() && S.at(i) != QLatin1Char('.'))
        ++i;
    return TrimCtl(S.mid(start, i - start));
}

// The log line of a rejected record: its number, then why, on one line.
QString rejectionText(int64_t RecordNo, const QString &Reason)
{
    return OneLogLine(QStringLiteral("Record/Line:") + QString::number(RecordNo) + QStringLiteral(" Record Rejected: ") +
                      Reason);
}

// A reason the database gave for a record it did not take, with the record
// as it was read: such reasons seldom name the field or the value.
QString refusedRecordText(const QString &Reason, const QByteArray &Utf8Record)
{
    return (Reason.isEmpty() ? QStringLiteral("The database did not take the record") : Reason) +
           QStringLiteral(" (record as read: '") + LogValue(QString::fromUtf8(Utf8Record)) + QStringLiteral("')");
}

QString recordsText(int64_t N)
{
    return N == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(N);
}

QString bracketed(const QString &Part)
{
    if (Part.isEmpty())
        return QString();
    QString p = Part;
    p.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + p + QLatin1Char(']');
}

// Calls Fn(engine's setting, script's setting) for every setting a script
// can change.
template <class Fn> void ExchangeScriptSettings(tQELImporter &E, TImportScript &S, Fn &&F)
{
    F(E.ReaderConnection, S.Source);
    F(E.DataTarget, S.DataTarget);
    F(E.UseOracleDirectPath, S.UseOracleDirectPath);
    F(E.CommitData, S.CommitData);
    F(E.FireTriggers, S.FireTriggers);
    F(E.KeepIdentity, S.KeepIdentity);
    F(E.KeepNulls, S.KeepNulls);
    F(E.CheckConstraints, S.CheckConstraints);
    F(E.BatchSize, S.BatchSize);
    F(E.SqlSeparator, S.SqlSeparator);
    F(E.Filter, S.Filter);
    F(E.AbortOnError, S.AbortOnError);
    F(E.WriteRejected, S.WriteRejected);
    F(E.SourceFields, S.SourceFields);
    F(E.SqlBefore, S.SqlBefore);
    F(E.SqlAfter, S.SqlAfter);
    F(E.ScriptWarnings, S.Warnings);
}

} // namespace

// ---------------------------------------------------------------- free routines

QString TargetEndedText(TTargetFailure Kind, int64_t AtRecord, int64_t Kept, int64_t RolledBack, int64_t First,
                        int64_t Last, int64_t Unsaved, const QString &Driver)
{
    QString t;
    if (Kind == tfNone) {
        t = QStringLiteral("The connection to the database was lost ");
        if (AtRecord == 0)
            t += QStringLiteral("before the first record was written; the run ended there. No record was written.");
        else if (AtRecord < 0)
            t += QStringLiteral("after the last record, while the run was being finished. ") +
                 TableKeepsText(Kept, RolledBack);
        else
            t += QStringLiteral("at Record/Line:%1; the run ended there. ").arg(AtRecord) +
                 TableKeepsText(Kept, RolledBack);
    } else {
        // Every record after it would fail alike: said as the database's
        // answer, whose words follow.
        QString cause;
        switch (Kind) {
        case tfGone:
            cause = QStringLiteral("the database answered that the target table, or a column or other object its "
                                   "statements name, does not exist");
            break;
        case tfDenied: cause = QStringLiteral("the database refused the user the right to write the target table"); break;
        case tfReadOnly: cause = QStringLiteral("the database takes no writes (it is read-only)"); break;
        default: cause = QStringLiteral("the database is full (it has no room or resources left)"); break;
        }
        t = QStringLiteral("The run ended ");
        if (AtRecord == 0)
            t += QStringLiteral("before the first record was written: ") + cause + QStringLiteral(". No record was written.");
        else if (AtRecord < 0)
            t += QStringLiteral("after the last record, while it was being finished: ") + cause + QStringLiteral(". ") +
                 TableKeepsText(Kept, RolledBack);
        else
            t += QStringLiteral("at Record/Line:%1: ").arg(AtRecord) + cause + QStringLiteral(". ") +
                 TableKeepsText(Kept, RolledBack);
    }
    if (First > 0)
        t += First == Last ? QStringLiteral(" Record/Line:%1 was not written.").arg(First)
                           : QStringLiteral(" Records/Lines %1 to %2 were not written.").arg(First).arg(Last);
    if (Unsaved > 0)
        t += QStringLiteral(" %1 sent before it were not saved.").arg(recordsText(Unsaved));
    return t + QStringLiteral(" Driver: ") + TrimCtl(Driver);
}

QString QualifySqlServerTable(const QString &Database, const QString &Table)
{
    if (Table.isEmpty())
        return Table;
    QStringList parts;
    qsizetype i = 0;
    for (;;) {
        parts << readNamePart(Table, i);
        if (i >= Table.size())
            break;
        ++i; // the "."
    }
    if (parts.size() <= 2 && !Database.isEmpty()) {
        if (parts.size() == 1)
            parts.prepend(QString()); // no schema: the server's default
        parts.prepend(Database);
    }
    QStringList quoted;
    for (const QString &p : parts)
        quoted << bracketed(p);
    return quoted.join(QLatin1Char('.'));
}

QString TableKeepsText(int64_t Kept, int64_t RolledBack)
{
    if (RolledBack <= 0)
        return Kept <= 0 ? QStringLiteral("No record was written to the table.")
                         : QStringLiteral("The table keeps the %1 written.").arg(recordsText(Kept));
    if (Kept <= 0)
        return QStringLiteral("Transformation rolled back: the table keeps none of the %1 written.")
            .arg(recordsText(RolledBack));
    return QStringLiteral("The table keeps the %1 committed; the %2 written after the last commit were rolled back.")
        .arg(recordsText(Kept), recordsText(RolledBack));
}

QString AbortedText(int64_t AtRecord, int64_t Kept, int64_t RolledBack)
{
    const QString t = QStringLiteral("Execution Aborted at Record/Line:%1.").arg(AtRecord);
    return Kept < 0 ? t : t + QLatin1Char(' ') + TableKeepsText(Kept, RolledBack);
}

QString StoppedByUserText(int64_t AtRecord, int64_t Kept, int64_t RolledBack)
{
    const QString where = AtRecord > 0 ? QStringLiteral("at record %1").arg(AtRecord)
                                       : QStringLiteral("before the first record");
    return QStringLiteral("Stopped by the user ") + where + QStringLiteral(". ") + TableKeepsText(Kept, RolledBack);
}

QString LoaderLogName(const QString &LogFileName)
{
    if (LogFileName.isEmpty())
        return QString();
    const qsizetype slash = LogFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = LogFileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? LogFileName.left(dot) : LogFileName;
    return base + QStringLiteral("LD.log");
}

// ---------------------------------------------------------------- set-up

tQELImporter::tQELImporter()
{
    SystemVariables.resize(svCount);
    Parser.SourceFields = &SourceFields;
    Parser.SystemVariables = &SystemVariables;
    Reader = std::make_unique<TDataReader>();
    Reader->onSetData = [this](const TTrValues &V) { ReaderSetData(V); };
    Reader->onWriteToLog = [this](const QString &S, const QString &M) { WriteLogLine(S, M); };
    Reader->onProgress = [this](TStatusInfo &V, bool &Stop) { ReaderProgress(V, Stop); };
    Reader->onSourceChanged = [this] { ReaderSourceChanged(); };
    Reader->CountFirst = true;
}

tQELImporter::~tQELImporter()
{
    CloseLog();
    Writer.reset();
    Reader.reset();
}

std::unique_ptr<TImporterDM> tQELImporter::CreateWriter(TDataTargetType Type)
{
    switch (Type) {
    case dtODBC: return std::make_unique<TODBCImporterDM>();
    case dtSqlServer: return std::make_unique<TSQLImporterDM>();
    case dtOracle: return std::make_unique<TOracleImporterDm>();
    default: return nullptr; // no writer of this system serves the type
    }
}

void tQELImporter::LoadScript(const QStringList &Lines)
{
    if (FBusy)
        return;
    Script = Lines;
    ProcessMessages();
    TImportScript S;
    ExchangeScriptSettings(*this, S, [](auto &Engine, auto &Read) { Read = Engine; });
    FScriptError = QStringLiteral("No configuration script was read");
    ScriptParsed = ReadImportScript(Script, S, FScriptError);
    // What was read before a bad line stays, as it does for every caller.
    ExchangeScriptSettings(*this, S, [](auto &Engine, auto &Read) { Engine = std::move(Read); });
    if (ScriptParsed)
        SetTargetType(TargetType);
}

void tQELImporter::SetTargetType(TDataTargetType Value)
{
    TargetType = Value;
    Writer.reset();
    Writer = CreateWriter(Value);
    if (!Writer)
        return;
    BuildWriterConnection();
    Writer->Connection = WriterConnection;
    Writer->WriteToLog = [this](const QString &S, const QString &M) { WriteLogLine(S, M); };
}

void tQELImporter::BuildWriterConnection()
{
    TWriterConnection &W = WriterConnection;
    W.UseOracleDirectPath = UseOracleDirectPath;
    W.CommitData = CommitData;
    W.FireTriggers = FireTriggers;
    W.KeepIdentity = KeepIdentity;
    W.KeepNulls = KeepNulls;
    W.CheckConstraints = CheckConstraints;
    W.BatchSize = BatchSize;
    W.SqlSeparator = SqlSeparator;
    W.TargetType = TargetType;
    W.Server = DataTarget.Server;
    W.Database = DataTarget.Database;
    W.UserName = DataTarget.UserName;
    W.Password = DataTarget.Password;
    W.TargetTable = DataTarget.TargetTable;
    W.TransformationType = DataTarget.TransformationType;
}

void tQELImporter::SetDataTarget(const TDataTargetRec &Value)
{
    DataTarget = Value;
    if (TargetType == dtSqlServer && !DataTarget.TargetTable.isEmpty())
        DataTarget.TargetTable = WideToAnsi(
            QualifySqlServerTable(AnsiToWide(DataTarget.Database), AnsiToWide(DataTarget.TargetTable)));
    if (Writer) {
        BuildWriterConnection();
        Writer->Connection = WriterConnection;
    }
}

void tQELImporter::SetLogFileName(const QString &Value)
{
    CloseLog();
    LogFileName = Value;
    FLogError.clear();
}

void tQELImporter::SetSystemVariable(int Index, const QString &Value)
{
    if (Index >= 0 && Index < svCount)
        SystemVariables[size_t(Index)] = Value;
}

void tQELImporter::UpdateRecordVariables()
{
    const QString n = QString::number(Processed + 1);
    SystemVariables[svLineNumber] = n;
    SystemVariables[svRecordNumber] = n;
    SystemVariables[svSystemDate] = SystemDateText();
}

const QString &tQELImporter::SystemDateText()
{
    // Formatting, and reading the local time zone, cost more than the rest
    // of a record's set-up: the system clock is read as a count, and the text
    // kept for the second (millisecond, for a format that shows them) it
    // stands for. Each run starts afresh, as the regional settings may have
    // changed between runs.
    const TFormatSettings &fs = FormatSettings();
    QDateTime t;
    int64_t ms;
    if (fs.Now) {
        t = fs.Now();
        if (!t.isValid()) {
            FDateFrom = FDateTo = 0;
            FDateText = DateTimeText(t);
            return FDateText;
        }
        ms = t.toMSecsSinceEpoch();
    } else {
        ms = QDateTime::currentMSecsSinceEpoch();
    }
    if (ms >= FDateFrom && ms < FDateTo)
        return FDateText;
    if (!fs.Now)
        t = QDateTime::fromMSecsSinceEpoch(ms);
    FDateText = DateTimeText(t);
    if (fs.ShortDateFormat.contains(QLatin1Char('z'), Qt::CaseInsensitive)
        || fs.LongTimeFormat.contains(QLatin1Char('z'), Qt::CaseInsensitive)) {
        FDateFrom = ms;
        FDateTo = ms + 1;
    } else {
        FDateFrom = ms - ((ms % 1000) + 1000) % 1000;
        FDateTo = FDateFrom + 1000;
    }
    return FDateText;
}

void tQELImporter::ProcessMessages()
{
    if (onProcessMessages)
        onProcessMessages();
}

// ---------------------------------------------------------------- the import run

bool tQELImporter::BeginRun(QString &ErrMsg)
{
    if (FBusy) {
        ErrMsg = QStringLiteral("A transfer is already running");
        return false;
    }
    if (!Writer) {
        ErrMsg = kNoWriter;
        return false;
    }
    FBusy = true;
    SyncWriterConnection();
    return true;
}

void tQELImporter::SyncWriterConnection()
{
    // Hosts set loading options after LoadScript to override the script's:
    // every run hands the writer the settings as they are now.
    BuildWriterConnection();
    Writer->Connection = WriterConnection;
}

bool tQELImporter::RunImport(QString &ErrMsg)
{
    if (!FBusy) {
        FWarnings = ScriptWarnings;
        FUserStop = false;
        FAborted = false;
    }
    if (!ScriptParsed) {
        ErrMsg = FScriptError;
        return false;
    }
    if (!BeginRun(ErrMsg))
        return false;
    FLogError.clear();
    bool result;
    try {
        result = RunImportSteps(ErrMsg);
    } catch (const std::exception &e) {
        // Failures before the target was opened: nothing to finish.
        ErrMsg = ExceptionText(e);
        WriteLogLine(kError, ErrMsg);
        CloseLog();
        result = false;
    }
    if (!FLogError.isEmpty()) {
        appendMessage(ErrMsg, FLogError);
        result = false;
    }
    // A run whose log or rejected-records file failed says what the table
    // keeps: a host must not run again an import whose rows were committed.
    if ((!FLogError.isEmpty() || !Reader->RejectedFileError().isEmpty()) && !FKeepsSaid && !CheckOnly)
        appendMessage(ErrMsg, TableKeepsText(Inserted + Updated + Deleted, FUndone));
    // The reason stands first, the warnings after it.
    for (const QString &w : FWarnings)
        appendMessage(ErrMsg, w);
    FBusy = false;
    return result;
}

void tQELImporter::PrepareFieldDefs()
{
    FieldDefs.clear();
    const QString table = AnsiToWide(DataTarget.TargetTable);
    if (IsBlankText(table))
        throw EQelError(NoTargetTableText(Script));
    Writer->GetFieldDefs(table, FieldDefs);
    if (const QString &note = Writer->TargetTable().Note; !note.isEmpty()) {
        FWarnings << note;
        WriteLogLine(kWarning, note);
    }
    QString msg;
    if (!ReadFieldBlocks(Script, FieldDefs, SourceFields, msg))
        throw EQelError(msg);
    // A block for a column the table lacks writes nothing: said before any
    // record is read, and the run does not start when nothing is left.
    for (const QString &w : UnmatchedFieldBlockWarnings(Script, FieldDefs, table)) {
        FWarnings << w;
        WriteLogLine(kWarning, w);
    }
    if (std::all_of(FieldDefs.cbegin(), FieldDefs.cend(),
                    [](const TQELFieldDef &F) { return F.MappingType == mtNotMapped; }))
        throw EQelError(NoColumnToWriteText(table));
}

bool tQELImporter::RunImportSteps(QString &ErrMsg)
{
    bool result = true;
    Failed = Processed = Inserted = Deleted = Updated = Rejected = Filtered = Unmatched = FUndone = 0;
    FKeepsSaid = false;
    FFirstFailure.clear();
    FFirstRefusal.clear();
    FLost = false;
    FLostAt = FLostFirst = FLostLast = 0;
    FAborted = false;
    FAbortedAt = 0;
    FAbortReason.clear();
    BlockNumber = 0;
    StopLoad = false;
    FDateFrom = FDateTo = 0;
    FFilterNotBoolean = false;

    PrepareFieldDefs();
    const QString table = AnsiToWide(DataTarget.TargetTable);
    Writer->Prepare(FieldDefs, table);

    StartTime = now();
    StatusInfo.Target = WideToAnsi(SqlNameCaption(table)); // read by people: without SQL's quotes
    StatusInfo.Started = WideToAnsi(DateTimeText(StartTime));
    StatusInfo.RecPerSec = "0";
    StatusInfo.Records = "0";
    WriteLogLine(kInformation, QStringLiteral("Starting..."));

    // Only a bulk-copy writer fills a loader file; a file left by an earlier
    // run must not pass for this run's errors.
    FLoaderLog.clear();
    if (TargetType == dtSqlServer && !LogFileName.isEmpty()) {
        FLoaderLog = LoaderLogName(LogFileName);
        QFile::remove(FLoaderLog);
    }
    Writer->FLoaderLogFile = FLoaderLog;
    Writer->WriteToLog = [this](const QString &S, const QString &M) { WriteLogLine(S, M); };
    Writer->FAbortOnError = AbortOnError;
    Writer->onRowWritten = [this](bool Written) { InsertWritten(Written); };
    FPendingFirst = FPendingCount = 0;

    if (CheckOnly) {
        WriteLogLine(kInformation, QStringLiteral("Checking Data..."));
        Writer->FSqlBefore.clear();
        Writer->FSqlAfter.clear();
    } else {
        Writer->FSqlBefore = trimmedLines(SqlBefore);
        Writer->FSqlAfter = trimmedLines(SqlAfter);
    }
    StatusInfo.Operation = WideToAnsi(operationText(DataTarget.TransformationType));

    if (TargetType == dtSqlServer && !DataTarget.TargetTable.isEmpty())
        DataTarget.TargetTable = WideToAnsi(QualifySqlServerTable(AnsiToWide(DataTarget.Database), table));

    TReaderConnection &RC = ReaderConnection;
    if (RC.SourceType != dsText)
        RC.CrossTable = false;
    if (RC.CrossTable) {
        const int64_t n = int64_t(SourceFields.size());
        const int64_t last = int64_t(RC.FirstField) + int64_t(RC.Blocks) * int64_t(RC.BlockLength) - 1;
        if (RC.FirstField < 1 || RC.Blocks < 1 || RC.BlockLength < 1 || RC.FirstField > n || last > n) {
            ErrMsg = QStringLiteral("Wrong pivot table parameters: FirstField, Blocks and BlockLength must be at "
                                    "least 1 and FirstField + Blocks * BlockLength - 1 must not exceed the number "
                                    "of source fields; here FirstField %1 + Blocks %2 * BlockLength %3 - 1 = %4, "
                                    "with %5 source fields")
                         .arg(RC.FirstField)
                         .arg(RC.Blocks)
                         .arg(RC.BlockLength)
                         .arg(last)
                         .arg(n);
            return false;
        }
    }

    Reader->SetConnection(RC);
    Reader->SetSourceFields(SourceFields);
    Reader->WriteRejected = WriteRejected;
    Reader->SetRejectedFile(RejectedFileName);
    Reader->ReaderDriven = false;
    Reader->DeferSummary = true; // its counts are settled by the writer's Finish

    CompileFilter();
    CompileExpressions();
    FShortDate = localeShortDate();
    FServerTextSource = RC.SourceType != dsText && RC.SourceType != dsNone && RC.SourceType != dsEntered;
    FBatching = BatchAllowed();
    Writer->FBatchInserts = FBatching;

    WriteLogLine(kInformation, QStringLiteral("Target Table: ") + AnsiToWide(DataTarget.TargetTable));
    WriteLogLine(kInformation,
                 QStringLiteral("Trasnformation Type:  ") + TransformationTypeText(DataTarget.TransformationType));
    for (const QString &w : ScriptWarnings)
        WriteLogLine(kWarning, w);
    // A field mapped to a name that is no source field gets nothing from the
    // source: said here, while the run goes on as it always did.
    for (const TQELFieldDef &d : FieldDefs)
        if (d.MappingType == mtMappedTo && d.SourceIndex < 0) {
            FWarnings << UnknownSourceFieldText(d.Name, d.MappedTo);
            WriteLogLine(kWarning, FWarnings.back());
        }

    SystemVariables[svComputerName] = LocalComputerName();
    SystemVariables[svOsUserName] = LocalUserName();
    SystemVariables[svDbUserName] = AnsiToWide(DataTarget.UserName);
    SystemVariables[svBlockNumber] = QStringLiteral("0");

    QString msg;
    if (!Guarded(msg, [&] { return Writer->Connect(msg); })) {
        if (!Writer->EndingFailure().isEmpty()) {
            ReportLostConnection(ErrMsg, 0, 0);
        } else {
            WriteLogLine(kError, msg);
            ErrMsg = msg;
        }
        result = false;
    } else {
        if (!Writer->FSqlBefore.isEmpty())
            WriteLogLine(kInformation, Writer->FSqlBefore.join(QStringLiteral("\r\n")));
        bool readFailed = false;
        try {
            // The reader logs its own errors; a run that logged one fails.
            Reader->WrittenDatabaseFile = Writer->WrittenSqliteFile();
            const bool read = Reader->Run();
            FlushInserts();
            if (!read) {
                appendMessage(ErrMsg, Reader->FirstError());
                result = false;
            }
            FWarnings << Reader->Warnings();
            const TTransformationType T = DataTarget.TransformationType;
            if (Unmatched > 0 || T == ttUPDATE || T == ttDELETE)
                WriteLogLine(kInformation, QStringLiteral("Matched No Row : %1 Record(s)").arg(Unmatched));
        } catch (const std::exception &e) {
            const QString error = ExceptionText(e);
            // The records read before the failure are written, as they would
            // have been one at a time.
            QString ignored;
            Guarded(ignored, [this] {
                FlushInserts();
                return true;
            });
            if (!Writer->EndingFailure().isEmpty()) {
                NoteLostConnection(0); // said once, at the end
            } else {
                ErrMsg = error;
                WriteLogLine(kError, ErrMsg);
            }
            result = false;
            readFailed = true;
        }
        if (!FVariablesUsed && Processed > 0)
            UpdateRecordVariables(); // nothing read them per record; leave the last record's values
        // A broken reading is not committed half way, nor a run whose
        // connection is gone.
        Writer->FCancelled = StopLoad || readFailed || FLost;
        msg.clear();
        const bool finished = Guarded(msg, [&] { return Writer->Finish(msg); });
        const int64_t undone = FUndone = SettleCounters();
        Reader->LogSummary(StatusInfo);
        if (!Writer->FSqlAfter.isEmpty())
            WriteLogLine(kInformation, Writer->FSqlAfter.join(QStringLiteral("\r\n")));
        // The end of a run its target ended is that one failure, whatever
        // Finish said of it.
        const bool lost = FLost || !Writer->EndingFailure().isEmpty();
        if (!finished && !lost) {
            WriteLogLine(kError, msg);
            result = false;
        }
        if (undone > 0)
            WriteLogLine(kInformation, QStringLiteral("Rolled Back : %1 Record(s)").arg(undone));
        if (lost) {
            ReportLostConnection(ErrMsg, FLost ? FLostAt : -1, undone);
            result = false;
            FKeepsSaid = true;
        } else if (FAborted) {
            // A rule stopped the run: it failed, at that record, for its reason.
            const QString aborted = AbortedText(FAbortedAt, CheckOnly ? -1 : Inserted + Updated + Deleted, undone);
            WriteLogLine(kError, aborted);
            appendMessage(ErrMsg, aborted);
            appendMessage(ErrMsg, FAbortReason);
            result = false;
            FKeepsSaid = true;
        } else if (FUserStop && !CheckOnly) {
            // The stop is the reason; its text says what the writer's Finish
            // kept or rolled back, which the log has in the writer's words.
            const QString stopped = StoppedByUserText(Processed, Inserted + Updated + Deleted, undone);
            WriteLogLine(kWarning, stopped);
            appendMessage(ErrMsg, stopped);
            FKeepsSaid = true;
        } else {
            if (!finished)
                appendMessage(ErrMsg, msg);
            // A table that could not take the writes back keeps them.
            if (Writer->FRollbackIncomplete) {
                appendMessage(ErrMsg, TableKeepsText(Inserted + Updated + Deleted, 0));
                FKeepsSaid = true;
            }
            // A host that shows only the message learns what to mend.
            if (Writer->FRolledBack || Writer->FRollbackIncomplete)
                appendMessage(ErrMsg, FFirstRefusal.isEmpty() ? FFirstFailure : FFirstRefusal);
        }
    }

    if (!FLoaderLog.isEmpty() && QFile::exists(FLoaderLog)) {
        if (LoggingEnabled) {
            QString text;
            try {
                text = LoadTextFile(FLoaderLog);
            } catch (const std::exception &e) {
                text = ExceptionText(e);
            }
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString l = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
                if (!l.isEmpty())
                    WriteLogLine(kError, l);
            }
        }
        QFile::remove(FLoaderLog);
    }

    WriteLogLine(kInformation, QStringLiteral("Transformation is finished"));
    CloseLog();
    try {
        UnloadOdbc(); // stays loaded while another connection is open
    } catch (const std::exception &e) {
        appendMessage(ErrMsg, ExceptionText(e));
        result = false;
    }
    return result;
}

int64_t tQELImporter::SettleCounters()
{
    // Rows a writer accepted but could not save after all (a broken batch)
    // are taken back from the inserted count.
    if (Writer->FRowsLost > 0) {
        const int64_t lost = std::min<int64_t>(Writer->FRowsLost, Inserted);
        Inserted -= lost;
        Rejected += lost;
    }
    // What a roll-back took back: every write of the run, or those since
    // the last commit.
    TRowCounts undone = Writer->FRowsRolledBack;
    if (Writer->FRolledBack)
        undone = {Inserted, Updated, Deleted};
    const auto takeBack = [](int64_t &Counter, int64_t Undone) {
        const int64_t n = std::clamp<int64_t>(Undone, 0, Counter);
        Counter -= n;
        return n;
    };
    const int64_t total =
        takeBack(Inserted, undone.Inserted) + takeBack(Updated, undone.Updated) + takeBack(Deleted, undone.Deleted);
    // The status ends with what the run came to, also when its reading broke
    // off before the reader's last report.
    CountersToStatus(StatusInfo);
    StatusInfo.Rejected = QByteArray::number(qlonglong(Reader->RejectedCount()));
    return total;
}

void tQELImporter::CountersToStatus(TStatusInfo &Value) const
{
    Value.Inserted = QByteArray::number(qlonglong(Inserted));
    Value.Deleted = QByteArray::number(qlonglong(Deleted));
    Value.Updated = QByteArray::number(qlonglong(Updated));
    Value.Filtered = QByteArray::number(qlonglong(Filtered));
    Value.Records = QByteArray::number(qlonglong(Processed - Rejected - Filtered));
    Value.Errors = QByteArray::number(qlonglong(Failed + (Writer ? Writer->FLoaderErrors : 0)));
}

void tQELImporter::HandlerReturned(bool StoppedBefore)
{
    if (StoppedBefore)
        StopLoad = true; // a handler cannot take back an abort
    else if (StopLoad)
        FUserStop = true;
}

void tQELImporter::NoteLostConnection(int64_t RecordNo)
{
    if (!FLost) {
        FLost = true;
        FLostAt = Processed;
        Reader->Stop();
    }
    if (RecordNo <= 0)
        return;
    if (FLostFirst == 0)
        FLostFirst = RecordNo;
    FLostLast = std::max(FLostLast, RecordNo);
}

void tQELImporter::ReportLostConnection(QString &ErrMsg, int64_t AtRecord, int64_t RolledBack)
{
    const TTargetFailure kind = Writer->LostConnection().isEmpty() ? Writer->TargetFailure() : tfNone;
    const QString text = TargetEndedText(kind, AtRecord, Inserted + Updated + Deleted, RolledBack, FLostFirst,
                                         FLostLast, Writer->FRowsLost, Writer->EndingFailure());
    WriteLogLine(kError, text);
    ErrMsg = ErrMsg.isEmpty() ? text : text + QStringLiteral("\r\n") + ErrMsg;
}

void tQELImporter::NoteRejected(const QString &Line, bool ByDatabase)
{
    if (FFirstFailure.isEmpty())
        FFirstFailure = Line;
    if (ByDatabase && FFirstRefusal.isEmpty())
        FFirstRefusal = Line;
}

void tQELImporter::ReaderProgress(TStatusInfo &Value, bool &)
{
    FlushInserts();
    Value.RecPerSec = WideToAnsi(RecordsPerSecondText(Processed, double(StartTime.msecsTo(now()))));
    CountersToStatus(Value);
    Value.Target = StatusInfo.Target;
    Value.Operation = StatusInfo.Operation;
    StatusInfo = Value;
    if (onProgress) {
        const bool stopped = StopLoad;
        onProgress(StatusInfo, StopLoad);
        HandlerReturned(stopped);
    }
    if (StopLoad)
        Reader->Stop();
    ProcessMessages();
}

void tQELImporter::ReaderSourceChanged()
{
    SystemVariables[svSourceFileName] = AnsiToWide(Reader->Connection().SourceFile);
    SystemVariables[svSourceTableName] = AnsiToWide(Reader->Connection().SourceTable);
}

// ---------------------------------------------------------------- record processing

void tQELImporter::CompileFilter()
{
    FilterActive = !IsBlankText(Filter);
    Parser.Compile(FilterActive ? CompileFieldRefs(Filter, SourceFields) : QString(), FCompiledFilter);
    FVariablesUsed = FilterActive;
}

void tQELImporter::CompileExpressions()
{
    // The field keeps the text the user wrote, for messages and for the
    // owner's preview; the run evaluates the rewritten form.
    FExpressions.assign(FieldDefs.size(), TExprProgram());
    for (size_t i = 0; i < FieldDefs.size(); ++i) {
        const TQELFieldDef &F = FieldDefs[i];
        if (F.MappingType == mtNotMapped || F.MappingType == mtMappedTo || F.MappingType == mtSqlFunction)
            continue;
        Parser.Compile(F.MappingType == mtCalculated ? CompileFieldRefs(F.Expression, SourceFields) : F.Expression,
                       FExpressions[i]);
        FVariablesUsed = true;
    }
}

void tQELImporter::ReaderSetData(const TTrValues &Values)
{
    const size_t n = SourceFields.size();
    for (size_t i = 0; i < n; ++i) {
        TFieldMap &f = SourceFields[i];
        if (i < Values.size() && !Values[i].IsNull) {
            AssignValue(f.Value, Values[i].Value);
            f.Kind = Values[i].Kind;
            if (f.Kind == vkBytes)
                f.Bytes = Values[i].Bytes;
        } else {
            f.Value.resize(0);
            f.Kind = vkText;
        }
    }
    const TReaderConnection &RC = ReaderConnection;
    if (!RC.CrossTable) {
        ProcessRecord();
        return;
    }
    // Every block is copied onto the first block's fields, for which the
    // mapping is written. The run checked the positions at its start.
    const size_t first = size_t(RC.FirstField) - 1;
    const size_t length = size_t(RC.BlockLength);
    for (int b = 1; b <= RC.Blocks; ++b) {
        if (b > 1)
            for (size_t k = 0; k < length; ++k)
                AssignValue(SourceFields[first + k].Value, SourceFields[first + k + size_t(b - 1) * length].Value);
        BlockNumber = b;
        SystemVariables[svBlockNumber] = QString::number(b);
        ProcessRecord();
    }
}

void tQELImporter::ProcessRecord()
{
    if (FLost)
        return; // the other blocks of the line where the connection broke
    ++Processed;
    // A line the reader could not split is rejected, not filtered: its
    // values are not the fields the file meant.
    const bool unread = !Reader->RecordError().isEmpty();
    if (!unread && FilterActive && !FilterPasses()) {
        ++Filtered;
        return;
    }
    bool rejected = false;
    bool abort = false;
    FRecordError.clear();
    Writer->FLastError.clear();
    if (FVariablesUsed)
        UpdateRecordVariables();
    if (unread) {
        RejectField(Reader->RecordError());
        rejected = true;
        ShowUnreadFields(0);
    }
    for (size_t i = 0; i < FieldDefs.size() && !unread; ++i)
        if (!ProcessField(FieldDefs[i], FExpressions[i], abort)) {
            rejected = true;
            ShowUnreadFields(i + 1);
            break;
        }
    std::exception_ptr writerFailed;
    if (!rejected && !CheckOnly) {
        try {
            rejected = !WriteRecord();
        } catch (const std::exception &e) {
            // A writer that cannot go on ends the run; the record in hand
            // was not written, and is rejected before the run ends.
            writerFailed = std::current_exception();
            FRecordError = ExceptionText(e);
            rejected = true;
        }
    }
    if (rejected) {
        FlushInserts();
        const bool lost = !Writer->EndingFailure().isEmpty();
        const bool refused = FRecordError.isEmpty(); // by the database
        if (refused) {
            QByteArray text;
            Reader->RejectedText(text);
            const QString reason = refusedRecordText(Writer->FLastError, text);
            if (lost)
                FRecordError = rejectionText(Processed, reason); // a lost connection is said once, at the end
            else
                RejectField(reason);
        }
        Reader->MarkRejected(Processed);
        ++Rejected;
        NoteRejected(FRecordError, refused);
        if (lost)
            NoteLostConnection(Processed);
    }
    if (writerFailed) {
        // The run ends before the reader would write the record it rejected.
        QByteArray text;
        Reader->RejectedText(text);
        Reader->RejectEarlier(text);
        std::rethrow_exception(writerFailed);
    }
    if (onPreview) {
        const bool stopped = StopLoad;
        onPreview(FieldDefs, StopLoad, rejected, int(Processed), BlockNumber);
        HandlerReturned(stopped);
        if (StopLoad)
            Reader->Stop();
    }
    if (!FLost && (abort || (AbortOnError && (Failed > 0 || Rejected > 0)))) {
        WriteLogLine(kError, QStringLiteral("Execution Aborted"));
        if (!FAborted) {
            FAborted = true;
            FAbortedAt = Processed;
            FAbortReason = FRecordError;
        }
        StopRun();
    }
}

void tQELImporter::ShowUnreadFields(size_t From)
{
    // The fields after the one that rejected the record were not worked on:
    // what the preview shows of them is the source's text or nothing, never
    // the last record's values.
    for (size_t i = From; i < FieldDefs.size(); ++i) {
        TQELFieldDef &F = FieldDefs[i];
        SetFieldNull(F);
        if (F.MappingType == mtMappedTo)
            TakeSourceValue(F);
    }
}

void tQELImporter::TakeSourceValue(TQELFieldDef &F)
{
    if (F.SourceIndex >= 0 && size_t(F.SourceIndex) < SourceFields.size()) {
        const TFieldMap &source = SourceFields[size_t(F.SourceIndex)];
        AssignValue(F.Value, source.Value);
        SyncAnsi(F);
        F.ServerText = FServerTextSource;
        F.ValueKind = source.Kind;
        if (F.ValueKind == vkBytes)
            F.Bytes = source.Bytes;
    }
}

void tQELImporter::StopRun()
{
    Reader->Stop();
    StopLoad = true;
}

bool tQELImporter::FilterPasses()
{
    try {
        Parser.Evaluate(FCompiledFilter, FResult);
    } catch (const std::exception &e) {
        throw EQelError(QStringLiteral("Cannot execute filter ") + Filter + QLatin1Char(' ') + ExceptionText(e));
    }
    if (FResult.Kind == ekBoolean)
        return FResult.Boolean;
    const QString warning = QStringLiteral("Result of a filter must be boolean: ") + Filter;
    WriteLogLine(kWarning, warning);
    if (!FFilterNotBoolean) {
        FFilterNotBoolean = true;
        FWarnings << warning; // the log has it for every record, the run's message once
    }
    return true;
}

void tQELImporter::EvaluateToText(const TExprProgram &Expression, QString &Text)
{
    Parser.Evaluate(Expression, FResult);
    switch (FResult.Kind) {
    case ekNull: Text.resize(0); break;
    case ekBoolean: Text = FResult.Boolean ? QStringLiteral("True") : QStringLiteral("False"); break;
    case ekInteger: Text = QString::number(FResult.Integer); break;
    case ekFloat: Text = FloatToStr(FResult.Float); break;
    case ekString:
        // Copied, and the result let go: it may share a source field's text,
        // which the next record overwrites in place.
        AssignValue(Text, FResult.Text);
        FResult.Text.clear();
        break;
    }
}

void tQELImporter::RejectField(const QString &Message)
{
    FRecordError = rejectionText(Processed, Message);
    WriteLogLine(kError, FRecordError);
}

void tQELImporter::RejectField(const TQELFieldDef &F, const QString &Message)
{
    // A value that is not the one read (a default, a value the writer put
    // in its own form, a null set for an error) is named with what was read.
    if (F.MappingType == mtMappedTo && F.SourceIndex >= 0 && size_t(F.SourceIndex) < SourceFields.size()) {
        const QString &read = SourceFields[size_t(F.SourceIndex)].Value;
        if (!read.isEmpty() && read != F.Value)
            return RejectField(Message + QStringLiteral(" (value as read: '") + LogValue(read) + QStringLiteral("')"));
    }
    RejectField(Message);
}

void tQELImporter::SyncAnsi(TQELFieldDef &F)
{
    ToUtf8Into(F.Value, F.AnsiValue);
}

void tQELImporter::SetFieldDefault(TQELFieldDef &F)
{
    F.Value = F.Default;
    F.ServerText = false;
    F.ValueKind = vkText;
    SyncAnsi(F);
}

void tQELImporter::SetFieldNull(TQELFieldDef &F)
{
    F.Value.resize(0);
    F.AnsiValue.resize(0);
    F.TimeStamp = TTimeStampRec();
    F.ServerText = false;
    F.ValueKind = vkText;
}

tQELImporter::TConversion tQELImporter::ConvertValue(TQELFieldDef &F)
{
    if (!F.Format.isEmpty() || isDateKind(F.FieldKind)) {
        F.TimeStamp = TTimeStampRec(); // never a value of an earlier record
        if (!F.Value.isEmpty()) {
            QString msg;
            if (!(F.Format.isEmpty() ? TryReadDateTimeValue(F.Value, FShortDate, F.TimeStamp)
                                     : TryStrToDateTimeByFormat(F.Value, F.Format, F.TimeStamp, msg))) {
                // A source database's text of a date the engine has none
                // for (infinity, a year past 9999) is its server's to read.
                if (!F.ServerText || !F.Format.isEmpty())
                    return cvDate;
                F.TimeStamp = TTimeStampRec();
            }
        }
    }
    // A source value is a decimal number: "$10" or "0x10" is no integer.
    int64_t n;
    if (isIntegerColumn(F) && !IsBlankText(F.Value) && !TryDecimalToInt64(F.Value, n))
        return cvInteger;
    return cvOk;
}

bool tQELImporter::ProcessField(TQELFieldDef &F, const TExprProgram &Expression, bool &Abort)
{
    // Messages are built only when a record is rejected.
    auto forField = [&F] { return QStringLiteral(" for  field ") + F.Name; };
    // The writer's copy of the last record's value shares its text: let go
    // of it, so the new value is written into the field's own storage.
    if (F.VariantValue.isValid())
        F.VariantValue.clear();
    F.ServerText = false;
    F.ValueKind = vkText;
    switch (F.MappingType) {
    case mtNotMapped:
    case mtSqlFunction:
        return true; // a Sql Function is part of the writer's statement
    case mtMappedTo:
        TakeSourceValue(F); // without a source field it keeps its value
        break;
    default:
        try {
            EvaluateToText(Expression, F.Value);
            SyncAnsi(F);
        } catch (const std::exception &) {
            switch (F.IfError) {
            case eaSetToNull: SetFieldNull(F); break;
            case eaSetToDefault: SetFieldDefault(F); break;
            default:
                SetFieldNull(F); // it holds the last record's result
                RejectField(F, QStringLiteral("Can't calculate expression") + F.Expression + forField() +
                                   QLatin1Char(' ') + F.DataType);
                Abort = F.IfError != eaReject;
                return false;
            }
        }
        break;
    }

    if (!F.Value.isEmpty() && IsBlankText(F.Value) && blanksAreEmpty(F))
        SetFieldNull(F);
    if (F.Value.isEmpty() && F.IfNull == naSetToDefault)
        SetFieldDefault(F);

    auto convertFailed = [&](TConversion Why) {
        if (Why == cvInteger)
            RejectField(F, QStringLiteral("Can't convert value ") + LogValue(F.Value) + QStringLiteral(" to ") +
                               F.DataType + QStringLiteral(" for field ") + F.Name);
        else if (F.Format.isEmpty())
            RejectField(F, QStringLiteral("Can't read date") + forField() + QLatin1Char('(') + F.DataType +
                               QStringLiteral(") value ") + LogValue(F.Value));
        else
            RejectField(F, QStringLiteral("Can't apply format ") + F.Format + forField() + QLatin1Char('(') +
                               F.DataType + QStringLiteral(") value ") + LogValue(F.Value));
        return false;
    };
    if (const TConversion why = ConvertValue(F); why != cvOk) {
        switch (F.IfError) {
        case eaSetToNull: SetFieldNull(F); break;
        case eaSetToDefault:
            SetFieldDefault(F);
            if (const TConversion again = ConvertValue(F); again != cvOk)
                return convertFailed(again);
            break;
        default:
            Abort = F.IfError != eaReject;
            return convertFailed(why);
        }
    }

    if (F.Value.isEmpty()) {
        if (F.IfNull >= naReject) {
            RejectField(F, QStringLiteral("Field ") + F.Name + QStringLiteral(" can't contain null"));
            Abort = F.IfNull != naReject;
            return false;
        }
        if (F.IfNull == naSetToDefault) {
            SetFieldDefault(F);
            if (const TConversion why = ConvertValue(F); why != cvOk)
                return convertFailed(why);
        }
    }

    // The reason the writer gives is this value's, never an earlier one's.
    F.ErrorMessage.clear();
    if (!Writer->SetValue(F)) {
        const QString &why = !F.ErrorMessage.isEmpty() ? F.ErrorMessage : Writer->FLastError;
        RejectField(F, QStringLiteral("Field: ") + F.Name + QStringLiteral(" Message: ") +
                           (why.isEmpty() ? QStringLiteral("Value '") + LogValue(F.Value) + QStringLiteral("' refused")
                                          : why));
        return false;
    }
    return true;
}

bool tQELImporter::WriteRecord()
{
    auto change = [this](bool Ok, int64_t &Counter) {
        if (!Ok)
            ++Failed;
        else if (Writer->FRowsAffected == 0)
            ++Unmatched; // the statement ran and changed nothing
        else
            ++Counter;
        return Ok;
    };
    auto insert = [this] { return InsertRecord(); };
    Writer->FRecordNo = Processed;
    switch (DataTarget.TransformationType) {
    case ttDELETE: return change(Writer->DeleteRecord(), Deleted);
    case ttUPDATE: return change(Writer->UpdateRecord(), Updated);
    case ttADD: return insert();
    case ttADDONLY:
        switch (Writer->RecordExists()) {
        case erFound: return true; // kept as it is, counted nowhere
        case erNotFound: return insert();
        default: ++Failed; return false;
        }
    default:
        switch (Writer->RecordExists()) {
        case erFound: return change(Writer->UpdateRecord(), Updated);
        case erNotFound: return insert();
        default: ++Failed; return false;
        }
    }
}

bool tQELImporter::BatchAllowed() const
{
    // A record's outcome must not be needed before the next record is read:
    // by the preview, by a stop at the first error, or by the other blocks of
    // a pivoted line, which share one line of the rejected-records file.
    return !CheckOnly && !onPreview && !AbortOnError && !ReaderConnection.CrossTable
           && DataTarget.TransformationType == ttADD;
}

bool tQELImporter::InsertRecord()
{
    Writer->FRecordNo = Processed;
    if (!FBatching) {
        if (!Writer->InsertRecord())
            return false;
        ++Inserted;
        return true;
    }
    if (FPendingCount == FPending.size())
        FPending.emplace_back();
    TPendingInsert &p = FPending[FPendingCount++];
    p.RecordNo = Processed;
    Reader->RejectedText(p.RejectedText);
    // A record written at once logs as it goes: no batch to write first.
    FFlushing = true;
    struct Done {
        bool &Flag;
        ~Done() { Flag = false; }
    } done{FFlushing};
    TInsertOutcome outcome = ioFailed;
    try {
        outcome = Writer->QueueInsert();
    } catch (...) {
        // The record in hand waits no more: it goes with the writer's failure.
        if (FPendingFirst < FPendingCount)
            --FPendingCount;
        throw;
    }
    switch (outcome) {
    case ioQueued:
        LetGoOfLongValues();
        return true; // counted when written
    case ioWritten:
        --FPendingCount;
        ++Inserted;
        return true;
    default: --FPendingCount; return false;
    }
}

void tQELImporter::LetGoOfLongValues()
{
    // The batch keeps a queued record's values as it binds them: long ones
    // are not kept here as well while it waits.
    for (TQELFieldDef &F : FieldDefs)
        if (F.Value.size() > kLongValue) {
            F.Value = QString();
            F.AnsiValue = QByteArray();
            F.Bytes = QByteArray();
        }
    for (TFieldMap &S : SourceFields)
        if (S.Value.size() > kLongValue) {
            S.Value = QString();
            S.Bytes = QByteArray();
        }
}

void tQELImporter::InsertWritten(bool Written)
{
    if (FPendingFirst >= FPendingCount)
        return; // not a record of ours
    const TPendingInsert &p = FPending[FPendingFirst++];
    if (Written) {
        ++Inserted;
    } else {
        const QString line = rejectionText(p.RecordNo, refusedRecordText(Writer->FLastError, p.RejectedText));
        const bool lost = !Writer->EndingFailure().isEmpty();
        if (!lost)
            WriteLogLine(kError, line);
        ++Rejected;
        Reader->RejectEarlier(p.RejectedText, p.RecordNo);
        NoteRejected(line, true);
        if (lost)
            NoteLostConnection(p.RecordNo);
    }
    if (FPendingFirst == FPendingCount)
        FPendingFirst = FPendingCount = 0;
}

void tQELImporter::FlushInserts()
{
    if (FFlushing || FPendingFirst >= FPendingCount)
        return;
    struct Done {
        tQELImporter &E;
        ~Done()
        {
            E.FFlushing = false;
            E.FPendingFirst = E.FPendingCount = 0;
        }
    } done{*this};
    FFlushing = true;
    Writer->FlushInserts();
}

// ---------------------------------------------------------------- SQL statements and scripts

bool tQELImporter::RunSqlStatement(const QString &Sql, QString &Err)
{
    WriteLogLine(kInformation, QStringLiteral("Executing Sql..."));
    WriteLogLine(kInformation, TrimCtl(Sql));
    bool ok = false;
    if (!Writer)
        Err = kNoWriter;
    else
        ok = Guarded(Err, [&] { return Writer->ExecSql(Sql, Err); });
    if (ok) {
        WriteLogLine(kInformation, QStringLiteral("Done"));
    } else {
        if (Err.isEmpty())
            Err = QStringLiteral("The statement failed without an error message");
        if (Writer && !Writer->LostConnection().isEmpty())
            Err = QStringLiteral("The connection to the database was lost; no further statement runs. Driver: ") +
                  TrimCtl(Err);
        WriteLogLine(kError, Err);
    }
    return ok;
}

int tQELImporter::RunSqlScript(const QString &Script, const QString &Separator, bool StopOnError)
{
    if (FBusy)
        return kSqlScriptNotRun;
    FBusy = true;
    struct BusyGuard {
        bool &Flag;
        ~BusyGuard() { Flag = false; }
    } guard{FBusy};

    FSqlScriptError.clear();
    WriteLogLine(kInformation, QStringLiteral("Executing SQL Script..."));
    QString text = Script;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));

    QString err;
    bool connected = false;
    if (!Writer) {
        err = kNoWriter;
    } else {
        SyncWriterConnection();
        connected = Guarded(err, [&] { return Writer->ConnectForScript(err); });
    }
    if (!connected) {
        FSqlScriptError = QStringLiteral("Failed to connect ") + err;
        WriteLogLine(kError, FSqlScriptError);
        CloseLog();
        return kSqlScriptNotRun;
    }
    int failures = 0;
    for (const QString &statement : SplitSqlScript(lines, Separator)) {
        ProcessMessages();
        err.clear();
        if (!RunSqlStatement(statement, err)) {
            if (failures++ == 0)
                FSqlScriptError = QStringLiteral("Statement failed: ") + TrimCtl(statement) + QStringLiteral(" Error: ") +
                                  TrimCtl(err);
            if (StopOnError || !Writer->LostConnection().isEmpty())
                break;
        }
    }
    err.clear();
    if (!Guarded(err, [&] { return Writer->Disconnect(err); }))
        WriteLogLine(kError, QStringLiteral("Failed to disconnect ") + err);
    CloseLog();
    return failures;
}

// ---------------------------------------------------------------- the log

bool tQELImporter::OpenLog()
{
    if (!LoggingEnabled)
        return false;
    CloseLog();
    if (LogFileName.isEmpty())
        return false;
    LogFile.setFileName(LogFileName);
    // Unbuffered, so a failed write is seen at once.
    bool ok = LogFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    QString error;
    if (ok) {
        ok = WriteWhole(LogFile, "\xEF\xBB\xBF", error);
    } else if (LogFile.exists()) {
        ok = LogFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    if (!ok) {
        FLogError = QStringLiteral("Cannot access(Create) log file ") + LogFileName + QLatin1Char(' ') +
                    (error.isEmpty() ? LogFile.errorString() : error);
        LogFile.close();
        return false;
    }
    LogOpen = true;
    return true;
}

void tQELImporter::WriteLogLine(const QString &Status, const QString &LogMessage)
{
    FlushInserts();
    // After a line that could not be written the log stops, so it never
    // reads as complete with lines missing.
    if (!LoggingEnabled || !FLogError.isEmpty())
        return;
    if (LogOpen || OpenLog()) {
        const QByteArray line = (Status + QLatin1Char('\t') + DateTimeText(now()) + QLatin1Char('\t') + LogMessage +
                                 QStringLiteral("\r\n"))
                                    .toUtf8();
        QString error;
        if (!WriteWhole(LogFile, line, error))
            FLogError = QStringLiteral("Cannot write log file ") + LogFileName + QLatin1Char(' ') + error;
        CloseLog();
    }
    if (!FLogError.isEmpty())
        FLogError += QStringLiteral(". The log ends before the line: ") + LogValue(LogMessage);
}

void tQELImporter::CloseLog()
{
    if (LoggingEnabled && LogFile.isOpen())
        LogFile.close();
    LogOpen = false;
}
