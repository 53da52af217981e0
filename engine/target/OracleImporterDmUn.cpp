/*
 * Writes records into an Oracle table through prepared statements: a key count, an update, a
 * delete and an array insert, each built from the field definitions, or through a direct-path
 * loader for plain adds when configured. Values taken by SetValue wait in FCurrentRow, and TakeRow
 * moves them into row FRowIndex of the insert arrays or the loader buffer. WriteRows then sends
 * the rows in one execution, and FlushInserts reports each row's outcome in order through
 * onRowWritten. Refused rows reach FRowErrors by index through the OnArrayError and OnRowError
 * callbacks, and FUncommitted counts what was written since the last commit. The engine calls
 * GetFieldDefs, Prepare and Connect, then SetValue with inserts, updates or deletes for each
 * record, then Finish; exports use OpenExport, then FetchExportRow until it returns false.
 */
#include "OracleImporterDmUn.h"

#include "qeltools.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString kError = QStringLiteral("Error");
// Category under which StatementFailed logs a failed statement's text and each of its bound
// values.
const QString kInformation = QStringLiteral("Information");
// Message Finish returns when it takes the run back instead of committing it.
const QString kRolledBack = QStringLiteral("Transaction was rolled back");

// Masks given to the loader, as its default and for each date column; the text LoaderDateText
// builds must follow them field by field.
const QString kDateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
const QString kTimeStampFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF");

// Character-set id of the national character set (AL16UTF16).
constexpr int kNationalCharsetId = 873;

bool IsDateKind(uint8_t Kind) { return Kind == fkDate || Kind == fkSmallDateTime || Kind == fkTimeStamp; }

// Bind-variable name shared by DeclareVariables and SetValue: field No 3 binds as F3.
QString VariableFor(const TQELFieldDef &F) { return QStringLiteral("F") + QString::number(F.No); }

// The field's date as a value: null when the field is empty or was never
// read as a date. Fails only for a date the calendar does not have.
bool TimeStampValue(const TQELFieldDef &F, QVariant &Value)
{
    // Cleared first, so an empty field binds as null instead of keeping the previous record's
    // value.
    Value = QVariant();
    if (F.Value.isEmpty() || IsEmptyTimeStamp(F.TimeStamp))
        return true;
    const TTimeStampRec &t = F.TimeStamp;
    const QDate d(t.Year, t.Month, t.Day);
    // QTime takes milliseconds, so Fractions 123456789 gives 123 and the finer digits are dropped.
    const QTime tm(t.Hour, t.Minute, t.Second, int(t.Fractions / 1000000));
    if (!d.isValid() || !tm.isValid())
        return false;
    // UTC: no daylight-saving gap can move a wall-clock time.
    Value = QDateTime(d, tm, Qt::UTC);
    return true;
}

// The loader reads dates as text in the column's date format.
QString LoaderDateText(const TTimeStampRec &t, bool Fractions)
{
    // Every part is zero-padded, so the text matches the fixed-width masks kDateFormat and
    // kTimeStampFormat.
    QString s = QString::asprintf("%04d-%02u-%02u %02u:%02u:%02u", int(t.Year), unsigned(t.Month), unsigned(t.Day),
                                  unsigned(t.Hour), unsigned(t.Minute), unsigned(t.Second));
    if (Fractions)
        s += QLatin1Char('.') + QLatin1String(FractionDigits(t.Fractions, 3, 9));
    return s;
}

// Text of a bound value for the log: date-times to the millisecond, byte arrays through
// AnsiToWide, anything else as QVariant converts it.
QString VariableText(const QVariant &V)
{
    if (V.typeId() == QMetaType::QDateTime)
        return V.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (V.typeId() == QMetaType::QByteArray)
        return AnsiToWide(V.toByteArray());
    return V.toString();
}

} // namespace

TOracleImporterDm::TOracleImporterDm(std::shared_ptr<TOracleDriver> Driver) : os(std::move(Driver))
{
    Connection.TargetType = dtOracle;
    // Credentials are set just before each logon, so a logon after LogOff uses the current
    // Connection values.
    os.BeforeLogOn = [this](TOracleSession &S) { osBeforeLogOn(S); };

    odsGet_ColumnList.ReadBuffer = 1000;
    // GetFieldDefs reads the columns by position in this select: 1 name, 2 type, 3 length, 4
    // scale, 5 column id, 6 nullable, 7 default, 8 comments. For NUMBER columns DATA_LENGTH holds
    // the precision.
    odsGet_ColumnList.SQL = QStringList{
        QStringLiteral("Select"),
        QStringLiteral("  TC.TABLE_NAME,"),
        QStringLiteral("  TC.COLUMN_NAME COLUMN_NAME,"),
        QStringLiteral("  TC.DATA_TYPE,"),
        QStringLiteral("  DECODE(TC.DATA_TYPE,'NUMBER',TC.DATA_PRECISION,TC.DATA_LENGTH) DATA_LENGTH,"),
        QStringLiteral("  TC.DATA_SCALE,"),
        QStringLiteral("  TC.COLUMN_ID,"),
        QStringLiteral("  tc.NULLABLE,"),
        QStringLiteral("  tc.data_default,"),
        QStringLiteral("  c.comments"),
        QStringLiteral("from all_Tab_Columns TC,"),
        QStringLiteral("     all_col_comments c"),
        QStringLiteral("Where  TC.OWNER||'.'||TC.Table_Name=:tb and"),
        QStringLiteral("       TC.OWNER=C.OWNER and"),
        QStringLiteral("       TC.Table_Name=C.Table_Name and"),
        QStringLiteral("       TC.COLUMN_NAME=C.COLUMN_NAME "),
        QStringLiteral("Order By TC.Table_Name,TC.Column_ID"),
    };
    odsGet_ColumnList.DeclareVariable(QStringLiteral("TB"), otString);

    odsGet_PK.ReadBuffer = 100;
    // Matches key columns either of the current user's table by bare name or of any owner's table
    // as OWNER.TABLE, so one :tb value serves both forms.
    odsGet_PK.SQL = QStringList{
        QStringLiteral("select ALL_CONS_COLUMNS.COLUMN_NAME from "),
        QStringLiteral("    all_constraints,all_CONS_COLUMNS"),
        QStringLiteral("    where constraint_type='P' and"),
        QStringLiteral("    all_constraints.owner =ALL_CONS_COLUMNS.owner and"),
        QStringLiteral("    all_constraints.constraint_name=ALL_CONS_COLUMNS.constraint_name"),
        QStringLiteral("     and"),
        QStringLiteral("    all_constraints.table_name=ALL_CONS_COLUMNS.table_name AND"),
        QStringLiteral("    ((all_constraints.owner=USER and"),
        QStringLiteral("      all_CONS_COLUMNS.TABLE_NAME=:tb) or"),
        QStringLiteral("      all_CONS_COLUMNS.owner||'.'||all_CONS_COLUMNS.TABLE_NAME=:tb)"),
        QStringLiteral("    "),
    };
    odsGet_PK.DeclareVariable(QStringLiteral("TB"), otString);

    odsExport.ReadBuffer = 1000;
    odpl.DefaultDateFormat = kDateFormat;

    // Called for each row the array execution refuses; Row is its index within the array, where
    // RowFailed stores the reason.
    odsInsert.OnArrayError = [this](TOracleQuery &, int Row, const EOracleError &E, bool &Continue) {
        RowFailed(Row, E);
        Continue = EndingFailure().isEmpty(); // the rows after it would fail alike
    };
    odpl.OnRowError = [this](int Row, const EOracleError &E) { RowFailed(Row, E); };
}

// Whatever the session has not committed is taken back when the writer goes away.
TOracleImporterDm::~TOracleImporterDm() { RollbackAndLogOff(); }

void TOracleImporterDm::osBeforeLogOn(TOracleSession &Session)
{
    Session.LogonUsername = AnsiToWide(Connection.UserName);
    Session.SetLogonPassword(AnsiToWide(Connection.Password));
    Session.LogonDatabase = AnsiToWide(Connection.Server);
}

void TOracleImporterDm::Commit()
{
    os.Commit();
    // What was committed can no longer be rolled back, so it leaves the uncommitted counts.
    FUncommitted = {};
}

void TOracleImporterDm::RolledBack()
{
    // One transaction for the run: every write is taken back; a commit after
    // every array keeps what was written up to the last one. Added, so that
    // a second call after a failed roll-back takes nothing away.
    FRowsRolledBack.Inserted += FUncommitted.Inserted;
    FRowsRolledBack.Updated += FUncommitted.Updated;
    FRowsRolledBack.Deleted += FUncommitted.Deleted;
    // Only a one-transaction, non-loader run counts as rolled back as a whole.
    FRolledBack = !LoaderMode() && !Connection.CommitData;
    FUncommitted = {};
}

void TOracleImporterDm::RollbackAndLogOff()
{
    // Rollback is tried only on a live session; LogOff runs either way.
    if (os.Connected()) {
        try {
            os.Rollback();
        } catch (const EQelError &) {
            // a broken connection has nothing left to roll back
        }
    }
    os.LogOff();
}

bool TOracleImporterDm::AddsRows() const
{
    const TTransformationType T = Connection.TransformationType;
    return T == ttADD || T == ttADDONLY || T == ttADDUPDATE;
}

bool TOracleImporterDm::LoaderMode() const
{
    // Direct path applies only to ttADD; every other transformation uses ordinary statements even
    // when UseOracleDirectPath is set.
    return Connection.UseOracleDirectPath && Connection.TransformationType == ttADD;
}

namespace {
// The name parts of a quoted SQL name as the catalogue queries compare
// them: OWNER.TABLE, without quotes.
QString catalogueName(const QString &SqlName)
{
    // Each parsed part is kept without quotes, and the parts are joined with dots, so a two-part
    // name gives owner and table.
    TSqlNameParts parts;
    ParseSqlName(SqlName, parts);
    QStringList texts;
    for (const TSqlNamePart &p : parts)
        texts << p.Text;
    return texts.join(QLatin1Char('.'));
}
} // namespace

void TOracleImporterDm::FindTable(const QString &Table)
{
    // Only the catalogue knows the table: names written without quotes are
    // taken in upper case, as Oracle keeps them.
    TSqlNameLookup lookup;
    lookup.Quote = os.IdentifierQuote();
    lookup.Folding = nfUpper;
    // A failing catalogue query raises, with the database's own words.
    lookup.Probe = [this](const QString &SqlName, QString &) {
        odsGet_ColumnList.SetVariable(QStringLiteral("TB"), catalogueName(SqlName));
        odsGet_ColumnList.Execute();
        // The probe runs the column query itself, so a found table leaves its columns there for
        // GetFieldDefs to read.
        return odsGet_ColumnList.Eof() ? spMissing : spFound;
    };
    lookup.Catalogue = [this] {
        TOracleQuery q(&os);
        q.SQL << QStringLiteral("select owner, table_name from all_tables union all "
                                "select owner, view_name from all_views");
        QList<QStringList> rows;
        for (q.Execute(); !q.Eof(); q.Next())
            rows << QStringList{QString(), q.FieldAsString(0), q.FieldAsString(1)};
        return rows;
    };
    QString msg;
    if (!FindSqlTable(Table, lookup, QStringLiteral("The target table"), FTable, msg))
        throw EQelError(msg);
}

void TOracleImporterDm::GetFieldDefs(const QString &Table, TQELFieldDefs &FieldDefs)
{
    if (IsBlankText(Table))
        throw EQelError(QStringLiteral("The configuration names no target table"));
    try {
        // A new logon for every read of the definitions; the session is logged off again on
        // success and on failure.
        os.LogOff();
        os.LogOn();
        // The lookup leaves the table's columns in the column query.
        FindTable(Table);
        const QString table = catalogueName(FTable.Sql);
        // The column query runs again unless its last run was for exactly this name and still has
        // rows, for example when the name was resolved from the catalogue listing without a probe.
        if (odsGet_ColumnList.Eof() || odsGet_ColumnList.GetVariable(QStringLiteral("TB")).toString() != table) {
            odsGet_ColumnList.SetVariable(QStringLiteral("TB"), table);
            odsGet_ColumnList.Execute();
        }
        QStringList keys;
        odsGet_PK.SetVariable(QStringLiteral("TB"), table);
        for (odsGet_PK.Execute(); !odsGet_PK.Eof(); odsGet_PK.Next())
            keys << odsGet_PK.FieldAsString(0);
        // Where the session character set takes more than one byte per character, CHAR-kind
        // columns bind as national strings.
        const bool multiByte = os.BytesPerCharacter() > 1;
        for (; !odsGet_ColumnList.Eof(); odsGet_ColumnList.Next()) {
            const TOracleQuery &q = odsGet_ColumnList;
            TQELFieldDef F;
            F.No = int(q.FieldAsInteger(5));
            F.Name = q.FieldAsString(1);
            F.DataType = q.FieldAsString(2);
            F.Length = int(q.FieldAsInteger(3));
            F.Scale = int(q.FieldAsInteger(4));
            // NULLABLE is 'N' for a column that must have a value.
            F.Mandatory = q.FieldAsString(6) == QLatin1String("N");
            F.PK = keys.contains(F.Name, Qt::CaseInsensitive);
            F.DBDefault = q.FieldAsString(7);
            F.Comments = q.FieldAsString(8);
            F.FieldKind = SqlTypeToFieldKind(AsciiUpper(F.DataType));
            if (F.FieldKind == fkChar && multiByte)
                F.FieldKind = fkWideChar;
            FieldDefs.push_back(F);
        }
        os.LogOff();
    } catch (const EQelError &) {
        os.LogOff();
        throw;
    }
}

// Declares one variable for each field that has a parameter in statement Slot; a number below 0
// means the field is not in that statement. The field kind picks the bind type, and wide-char
// fields go in the national character set.
void TOracleImporterDm::DeclareVariables(TOracleQuery &Query, const TQELFieldDefs &FieldDefs, int Slot)
{
    for (const TQELFieldDef &F : FieldDefs) {
        if (F.ParamNumbers[Slot] < 0)
            continue;
        switch (F.FieldKind) {
        case fkInteger: Query.DeclareVariable(VariableFor(F), otInteger); break;
        case fkFloat: Query.DeclareVariable(VariableFor(F), otFloat); break;
        case fkDate: Query.DeclareVariable(VariableFor(F), otDate); break;
        case fkTimeStamp: Query.DeclareVariable(VariableFor(F), otTimestamp); break;
        case fkWideChar: Query.DeclareVariable(VariableFor(F), otString, 2, kNationalCharsetId); break;
        default: Query.DeclareVariable(VariableFor(F), otString); break;
        }
    }
}

void TOracleImporterDm::Prepare(TQELFieldDefs &FieldDefs, const QString &Table)
{
    TImporterDM::Prepare(FieldDefs, Table);
    const TTransformationType T = Connection.TransformationType;
    for (TQELFieldDef &F : FieldDefs) {
        // Every statement slot starts at -1, so DeclareVariables and SetValue skip fields that no
        // statement built below uses.
        std::fill(std::begin(F.ParamNumbers), std::end(F.ParamNumbers), -1);
        F.LoadKind = 0;
    }
    try {
        os.LogOn();
        // The engine has looked the table up (GetFieldDefs).
        QString missing;
        // The table found by GetFieldDefs is reused when it was looked up under this same
        // configured name; otherwise it is looked up again.
        if (!(FTable.Found() && FTable.Configured == Table) &&
            !FindSqlTable(Table, OracleTableLookup(os), QStringLiteral("The target table"), FTable, missing))
            throw EQelError(missing);
        auto statement = [&](TOracleQuery &Query, const QString &Sql, int Slot) {
            // Old declarations are dropped first, so a second Prepare does not keep variables from
            // the previous statement.
            Query.DeleteVariables();
            Query.SQL = QStringList{Sql};
            DeclareVariables(Query, FieldDefs, Slot);
        };
        FInsertParamCount = 0;
        // ADDONLY and ADDUPDATE count existing keys, ADDUPDATE and UPDATE update, DELETE deletes,
        // and the add types insert through the loader or the array insert.
        if (T == ttADDONLY || T == ttADDUPDATE) {
            BuildCountStatement(FieldDefs, false, FCountSql);
            statement(odsGetCountUpdateKey, FCountSql, pnCount);
        }
        if (T == ttADDUPDATE || T == ttUPDATE) {
            BuildUpdateStatement(FieldDefs, false, FUpdateSql);
            statement(odsUpdate, FUpdateSql, pnUpdate);
        }
        if (T == ttDELETE) {
            BuildDeleteStatement(FieldDefs, false, FDeleteSql);
            statement(odsDelete, FDeleteSql, pnDelete);
        }
        if (LoaderMode()) {
            PrepareLoader(FieldDefs, Table);
        } else if (AddsRows()) {
            BuildInsertStatement(FieldDefs, FInsertParamCount, FInsertSql, false);
            statement(odsInsert, FInsertSql, pnInsert);
        }
    } catch (const EQelError &e) {
        // Connect reports it; nothing runs before then.
        if (FRefusal.isEmpty())
            FRefusal = e.Message;
    }
}

void TOracleImporterDm::PrepareLoader(TQELFieldDefs &FieldDefs, const QString &Table)
{
    // Loader columns come from the table itself, and each field is matched to one by name.
    odpl.TableName = FTable.Sql;
    odpl.GetDefaultColumns();
    for (TQELFieldDef &F : FieldDefs) {
        const int c = odpl.ColumnIndex(F.Name);
        if (c < 0) {
            // A missing column is allowed only for a field that is not mapped or is mapped to an
            // SQL function.
            if (F.MappingType != mtNotMapped && F.MappingType != mtSqlFunction)
                throw EQelError(QStringLiteral("Column ") + F.Name + QStringLiteral(" not found in table ") + Table);
            continue;
        }
        TOracleLoader::TColumn &col = odpl.Columns[size_t(c)];
        if (F.FieldKind == fkDate)
            col.DateFormat = kDateFormat;
        else if (F.FieldKind == fkTimeStamp)
            col.DateFormat = kTimeStampFormat;
        if (F.FieldKind == fkDate || F.FieldKind == fkTimeStamp)
            col.DataSize = 40;
        else if (F.FieldKind == fkWideChar)
            col.DataSize = 4 * F.Length; // bytes: up to four per character in UTF-8
        if (col.DataSize <= 0)
            col.DataSize = 4001;
        if (F.MappingType != mtNotMapped && F.MappingType != mtSqlFunction) {
            // LoadKind picks how SetValue hands the value to the loader: 1 and 2 for numeric
            // columns, the field kind itself for dates, and 3 for text. It stays 0 for fields that
            // are not mapped or are SQL functions, and SetValue gives those a null.
            if (col.DataType == TOracleLoader::lkInteger)
                F.LoadKind = 1;
            else if (col.DataType == TOracleLoader::lkFloat)
                F.LoadKind = 2;
            else if (F.FieldKind == fkDate || F.FieldKind == fkTimeStamp)
                F.LoadKind = F.FieldKind;
            else
                F.LoadKind = 3;
        }
        // In loader mode the insert slot holds the loader column index, which is also the field's
        // position in FCurrentRow.
        F.ParamNumbers[pnInsert] = c;
    }
}

bool TOracleImporterDm::Connect(QString &Msg)
{
    if (!TImporterDM::Connect(Msg)) {
        RollbackAndLogOff();
        return false;
    }
    // Failure state and counts start over for each run.
    FWriteFailed = false;
    FLoaderErrors = 0;
    FUncommitted = {};
    try {
        FRowIndex = 0;
        os.LogOn();
        if (!ExecuteSection(FSqlBefore, QStringLiteral("SqlBefore"), Msg)) {
            RollbackAndLogOff();
            return false;
        }
        // A row refused after its record was handed on could no longer be
        // rejected as that record: rows wait only where the engine takes
        // their outcome later.
        FQueueing = FBatchInserts && Connection.TransformationType == ttADD;
        if (LoaderMode()) {
            // Commits what SqlBefore did before the load is prepared, and starts the uncommitted
            // counts from zero.
            Commit();
            odpl.Prepare();
            FCurrentRow.assign(odpl.Columns.size(), QVariant());
        } else {
            // A single row when rows do not wait, else the configured size capped at
            // kMaxBatchSize, else kDefaultArrayRows.
            FBatchRows = !FQueueing              ? 1
                         : Connection.BatchSize > 0 ? std::min(Connection.BatchSize, kMaxBatchSize)
                                                    : kDefaultArrayRows;
            // Caps rows so that rows times parameters stays within kMaxArrayValues; with 40
            // parameters, at most kMaxArrayValues / 40 rows. The result is always at least 1.
            FBatchRows = std::max(1, std::min(FBatchRows, kMaxArrayValues / std::max(1, FInsertParamCount)));
            FCurrentRow.assign(size_t(FInsertParamCount), QVariant());
            FInsertArrays.assign(size_t(FInsertParamCount), QVariantList(FBatchRows));
        }
        // At least one entry, so InsertRecord can read the first row's outcome even with a
        // capacity of 0.
        FRowErrors.assign(size_t(std::max(Capacity(), 1)), QString());
    } catch (const EQelError &e) {
        Msg = e.Message;
        RollbackAndLogOff();
        return false;
    }
    return true;
}

bool TOracleImporterDm::CheckValue(TQELFieldDef &F)
{
    // The engine's own conversion comes first; a value it refuses fails here with its message.
    if (!TImporterDM::SetValue(F))
        return false;
    // The client sends typed values only: a text left for a server to read
    // (infinity, NaN) has no value to go as.
    if (!IsTextForServer(F))
        return true;
    F.ErrorMessage = QStringLiteral("Can't convert value ") + LogValue(F.Value) + QStringLiteral(" to ") + F.DataType +
                     QStringLiteral(" for field ") + F.Name;
    return false;
}

bool TOracleImporterDm::SetValue(TQELFieldDef &F)
{
    const int insertAt = F.ParamNumbers[pnInsert];
    // Before Connect there is no row to fill: values are only checked.
    const bool inRow = insertAt >= 0 && size_t(insertAt) < FCurrentRow.size();
    if (LoaderMode()) {
        if (insertAt < 0)
            return true;
        const bool mapped = F.MappingType != mtNotMapped;
        if (mapped && !CheckValue(F))
            return false;
        QVariant v;
        // A mapped field with an empty value, and any unmapped field, goes to the loader as null.
        if (mapped && !F.Value.isEmpty()) {
            switch (F.LoadKind) {
            case 1:
            // Numbers go as the converted value when there is one, else as the field's text.
            case 2: v = F.VariantValue.isNull() ? QVariant(F.Value) : F.VariantValue; break;
            case 7:
            case 9:
                if (!IsEmptyTimeStamp(F.TimeStamp))
                    v = LoaderDateText(F.TimeStamp, F.LoadKind == 9);
                break;
            default: v = AnsiToWide(F.AnsiValue); break;
            }
        }
        if (inRow)
            FCurrentRow[size_t(insertAt)] = v;
        return true;
    }

    // A field in no statement is not checked or converted.
    if (std::all_of(std::begin(F.ParamNumbers), std::end(F.ParamNumbers), [](int n) { return n < 0; }))
        return true;
    if (!CheckValue(F))
        return false;
    switch (F.FieldKind) {
    // National columns take the Unicode value, CHAR columns take the ANSI bytes widened, and dates
    // are built by TimeStampValue.
    case fkWideChar: F.VariantValue = F.Value; break;
    case fkChar: F.VariantValue = AnsiToWide(F.AnsiValue); break;
    default:
        if (IsDateKind(F.FieldKind) && !TimeStampValue(F, F.VariantValue)) {
            F.ErrorMessage = QStringLiteral("Can't convert value ") + LogValue(F.Value) + QStringLiteral(" to ") +
                             F.DataType + QStringLiteral(" for field ") + F.Name;
            return false;
        }
        break;
    }
    // The insert value waits in the row for TakeRow, while the count, delete and update variables
    // are set at once for the statement that runs next.
    if (inRow)
        FCurrentRow[size_t(insertAt)] = F.VariantValue;
    try {
        if (F.ParamNumbers[pnCount] >= 0)
            odsGetCountUpdateKey.SetVariable(VariableFor(F), F.VariantValue);
        if (F.ParamNumbers[pnDelete] >= 0)
            odsDelete.SetVariable(VariableFor(F), F.VariantValue);
        if (F.ParamNumbers[pnUpdate] >= 0)
            odsUpdate.SetVariable(VariableFor(F), F.VariantValue);
    } catch (const EQelError &e) {
        F.ErrorMessage = e.Message;
        return false;
    }
    return true;
}

void TOracleImporterDm::NoteOracleFailure(const EQelError &Error)
{
    // Only Oracle errors carry a code to classify; other failures are not noted here.
    if (const auto *e = dynamic_cast<const EOracleError *>(&Error))
        NoteTargetFailure(OracleTargetFailure(e->ErrorCode), e->Message);
}

void TOracleImporterDm::RowFailed(int Row, const EOracleError &Error)
{
    NoteOracleFailure(Error);
    ++FLoaderErrors;
    FWriteFailed = true;
    // The logged reason is the Oracle code, a space, then the message.
    const QString text = QString::number(Error.ErrorCode) + QLatin1Char(' ') + Error.Message;
    RecordFailed(text);
    // A row index outside FRowErrors is still counted and logged but has no place to record its
    // reason.
    if (Row >= 0 && size_t(Row) < FRowErrors.size())
        FRowErrors[size_t(Row)] = text;
}

// Rows a batch holds before it must be written: the loader's buffer or the insert arrays.
int TOracleImporterDm::Capacity() const { return LoaderMode() ? odpl.MaxRows : FBatchRows; }

bool TOracleImporterDm::TakeRow()
{
    // The caller must keep FRowIndex below Capacity: QueueInsert writes a full batch at once, and
    // InsertRecord empties the batch before taking its row.
    const int row = FRowIndex;
    const bool loader = LoaderMode();
    try {
        for (size_t c = 0; c < FCurrentRow.size(); ++c) {
            if (loader)
                odpl.SetData(int(c), row, FCurrentRow[c]);
            else
                FInsertArrays[c][row] = FCurrentRow[c];
            // Each value is cleared as it is copied, so the next record starts from nulls.
            FCurrentRow[c] = QVariant();
        }
    } catch (const EQelError &e) {
        FWriteFailed = true;
        RecordFailed(e.Message);
        // FRowIndex does not move, so the next record takes this row's place.
        return false;
    }
    ++FRowIndex;
    return true;
}

void TOracleImporterDm::WriteRows()
{
    // Rows are counted before FRowIndex resets, and their reasons are cleared, so the error
    // callbacks fill in only this execution's refusals.
    const int rows = std::min(FRowIndex, int(FRowErrors.size()));
    FRowIndex = 0;
    std::fill_n(FRowErrors.begin(), rows, QString());
    if (rows == 0)
        return;
    int64_t written = -1; // rows the execution wrote; -1 while it runs
    try {
        if (LoaderMode()) {
            odpl.Load(rows);
        } else {
            for (size_t i = 0; i < FInsertArrays.size(); ++i)
                odsInsert.SetVariable(int(i), FInsertArrays[i]);
            odsInsert.ExecuteArray(rows);
        }
        // Rows without a reason were written: of 200 rows with 3 refused, 197 are added to the
        // uncommitted count.
        written = std::count_if(FRowErrors.begin(), FRowErrors.begin() + rows,
                                [](const QString &E) { return E.isEmpty(); });
        FUncommitted.Inserted += written;
        // The loader's rows are saved by its finish.
        if (Connection.CommitData && !LoaderMode())
            Commit();
    } catch (const EQelError &e) {
        // The execution as a whole failed, and no row of it is written; or
        // the commit after it, which ends the transaction: its rows are not
        // saved, nor is what the transaction held since the last commit.
        NoteOracleFailure(e);
        FWriteFailed = true;
        RecordFailed(e.Message);
        // A written count of 0 or more means the execution finished and the commit failed.
        if (written >= 0) {
            FUncommitted.Inserted -= written; // rejected below, not rolled back
            RolledBack();
        }
        // Each row not already refused takes the exception's message and counts as a loader error,
        // so no row of the batch is reported as written.
        for (int r = 0; r < rows; ++r)
            if (FRowErrors[size_t(r)].isEmpty()) {
                FRowErrors[size_t(r)] = e.Message;
                ++FLoaderErrors;
            }
    }
}

void TOracleImporterDm::FlushInserts()
{
    // Read before WriteRows, which resets FRowIndex.
    const int rows = std::min(FRowIndex, int(FRowErrors.size()));
    WriteRows();
    for (int r = 0; r < rows; ++r) {
        const QString &error = FRowErrors[size_t(r)];
        const bool written = error.isEmpty();
        if (!written)
            FLastError = error; // why this record is rejected, as it was logged
        if (onRowWritten)
            onRowWritten(written);
    }
}

TExistsResult TOracleImporterDm::RecordExists()
{
    // Waiting rows are written first, so the count sees them.
    FlushInserts();
    try {
        os.LogOn();
        odsGetCountUpdateKey.Execute();
        return odsGetCountUpdateKey.FieldAsInteger(0) != 0 ? erFound : erNotFound;
    } catch (const EQelError &e) {
        StatementFailed(odsGetCountUpdateKey, e);
        return erFailed;
    }
}

bool TOracleImporterDm::InsertRecord()
{
    if (!AddsRows())
        return false;
    // After the flush FRowIndex is 0, so this record goes to row 0 and its outcome is
    // FRowErrors[0].
    FlushInserts(); // rows that wait go first
    if (!TakeRow())
        return false;
    WriteRows();
    return !FRowErrors.empty() && FRowErrors[0].isEmpty(); // none before Connect: nothing written
}

TInsertOutcome TOracleImporterDm::QueueInsert()
{
    // Without queueing, or with room for only one row, each record goes through the engine's
    // one-at-a-time path.
    if (!FQueueing || Capacity() <= 1)
        return TImporterDM::QueueInsert();
    if (!TakeRow())
        return ioFailed;
    // The row that fills the batch sends it: with a capacity of 200, the 200th record writes all
    // 200.
    if (FRowIndex >= Capacity())
        FlushInserts();
    // Queued even when the batch was just written; outcomes arrive through onRowWritten.
    return ioQueued;
}

void TOracleImporterDm::StatementFailed(const TOracleQuery &Query, const EQelError &Error)
{
    // The engine counts the failed record itself; only the writer's own
    // row errors go into FLoaderErrors.
    NoteOracleFailure(Error);
    FWriteFailed = true;
    RecordFailed(Error.Message);
    // Logs the statement text, then each variable's name and value, to show what was sent.
    Log(kInformation, Query.SQL.join(QLatin1Char('\n')));
    for (int i = 0; i < Query.VariableCount(); ++i)
        Log(kInformation, Query.VariableName(i) + QLatin1Char('=') + LogValue(VariableText(Query.GetVariable(i))));
}

bool TOracleImporterDm::RunStatement(TOracleQuery &Query)
{
    try {
        os.LogOn();
        Query.Execute();
        return true;
    } catch (const EQelError &e) {
        StatementFailed(Query, e);
        return false;
    }
}

bool TOracleImporterDm::UpdateRecord()
{
    if (!RunStatement(odsUpdate))
        return false;
    // Counted only after the statement ran, so a failed update is not taken into a later roll-back
    // count.
    ++FUncommitted.Updated;
    return true;
}

bool TOracleImporterDm::DeleteRecord()
{
    if (!RunStatement(odsDelete))
        return false;
    ++FUncommitted.Deleted;
    return true;
}

bool TOracleImporterDm::Finish(QString &Msg)
{
    bool ok = false;
    try {
        // Waiting rows are written before the run ends, so their outcomes are reported and
        // counted.
        FlushInserts();
        if (LoaderMode()) {
            // A direct-path load saves its rows here; nothing rolls them back.
            if (odpl.Prepared()) {
                odpl.Finish();
                FUncommitted = {};
            }
        } else {
            // The insert's variables are set to null before the arrays that held their values are
            // cleared.
            for (int i = 0; i < odsInsert.VariableCount(); ++i)
                odsInsert.SetVariable(i, QVariant());
        }
        FInsertArrays.clear();
        FCurrentRow.clear();
        FRowIndex = 0;
        // A one-transaction, non-loader run with any failed write is taken back as a whole.
        const bool failed = FWriteFailed && !Connection.CommitData && !LoaderMode();
        if (FCancelled || failed) {
            // Undone also when the rollback cannot reach a lost connection;
            // a direct-path load saved its rows at once.
            RolledBack();
            os.Rollback();
            Msg = kRolledBack;
        } else if (ExecuteSection(FSqlAfter, QStringLiteral("SqlAfter"), Msg)) {
            Commit();
            ok = true;
        } else {
            os.Rollback();
            RolledBack();
        }
        os.LogOff();
    } catch (const EQelError &e) {
        // A failure anywhere in finishing counts the run as rolled back, and the writer is logged
        // off.
        Msg = e.Message;
        RolledBack();
        RollbackAndLogOff();
        ok = false;
    }
    return ok;
}

bool TOracleImporterDm::ConnectForScript(QString &Msg)
{
    try {
        os.LogOn();
        return true;
    } catch (const EQelError &e) {
        Msg = e.Message;
        return false;
    }
}

bool TOracleImporterDm::ExecSql(const QString &Sql, QString &Err)
{
    try {
        odsExecSql.SQL = QStringList{Sql};
        // Runs on the current session without committing; Disconnect commits.
        odsExecSql.Execute();
        return true;
    } catch (const EQelError &e) {
        Err = e.Message;
        return false;
    }
}

bool TOracleImporterDm::Disconnect(QString &Msg)
{
    try {
        if (os.Connected()) {
            // Commits what the script ran before logging off; on failure the work is rolled back.
            os.Commit();
            os.LogOff();
        }
        return true;
    } catch (const EQelError &e) {
        Msg = e.Message;
        RollbackAndLogOff();
        return false;
    }
}

bool TOracleImporterDm::OpenExport(const QString &Sql, TODBCFieldDescs &Fields, QString &Err)
{
    try {
        // Logs off before setting the query, so the export runs on a new logon.
        os.LogOff();
        odsExport.SQL = QStringList{Sql};
        os.LogOn();
        odsExport.Execute();
        FExportRows = 0;
        FExportFailure.clear();
        Fields.assign(size_t(odsExport.FieldCount()), TODBCFieldDesc());
        for (int i = 0; i < odsExport.FieldCount(); ++i) {
            // Column numbers count from 1.
            Fields[size_t(i)].ColumnNo = i + 1;
            Fields[size_t(i)].Name = odsExport.FieldName(i);
        }
        return true;
    } catch (const EQelError &e) {
        Err = e.Message;
        RollbackAndLogOff();
        return false;
    }
}

bool TOracleImporterDm::FindExportTable(const QString &Table, TSqlTable &Found, QString &Err)
{
    // Guarded gives the lookup's result and puts a failure's message in Err.
    const bool found = Guarded(Err, [&] {
        os.LogOn();
        return FindSqlTable(Table, OracleTableLookup(os), QStringLiteral("The table"), Found, Err);
    });
    QString ignored;
    // The session is logged off after the lookup; a failure to log off is ignored.
    Guarded(ignored, [this] {
        os.LogOff();
        return true;
    });
    return found;
}

bool TOracleImporterDm::FetchExportRow(TODBCFieldDescs &Fields, bool &Stop, QString &Err)
{
    try {
        // The caller stopping early ends the export without error.
        if (Stop) {
            os.LogOff();
            return true;
        }
        // A failure kept from the previous call's Next is reported now, after that row went out.
        if (!FExportFailure.isEmpty()) {
            Err = FExportFailure;
            RollbackAndLogOff();
            return false;
        }
        if (odsExport.Eof()) {
            os.LogOff();
            return false;
        }
        // Copies only as many columns as both the query and Fields have.
        const int columns = std::min(odsExport.FieldCount(), int(Fields.size()));
        for (int i = 0; i < columns; ++i)
            Fields[size_t(i)].Value = odsExport.FieldAsString(i);
        ++FExportRows;
    } catch (const EQelError &e) {
        Err = ExportRowFailText(FExportRows, e.Message);
        RollbackAndLogOff();
        return false;
    }
    // The row in hand goes out even when the next one cannot be fetched:
    // that failure ends the next call.
    try {
        odsExport.Next();
    } catch (const EQelError &e) {
        FExportFailure = ExportRowFailText(FExportRows, e.Message);
    }
    return true;
}
