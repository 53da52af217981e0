#include "ImporterDMUn.h"

#include "qeltools.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kError = QStringLiteral("Error");

bool IsMapped(const TQELFieldDef &F) { return F.MappingType != mtNotMapped; }

QString Param(bool QuestionMarks, const TQELFieldDef &F)
{
    return QuestionMarks ? QStringLiteral("?") : QStringLiteral(":F") + QString::number(F.No);
}

// Key conditions joined by " AND " and followed by a blank; with no key the
// condition is "1=1" (the writers refuse such runs before anything executes).
QString WhereText(const QStringList &Items)
{
    return Items.isEmpty() ? QStringLiteral("1=1") : Items.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
}

// Whether S holds more than Length characters as a server counts them: a
// pair of surrogates is one character, and blanks beyond the length are
// none (the server drops them, as it pads a char column).
bool LongerThan(const QString &S, qsizetype Length)
{
    if (S.size() <= Length)
        return false; // never more characters than UTF-16 units
    qsizetype count = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S.at(i).isLowSurrogate())
            continue;
        if (++count > Length && S.at(i) != QLatin1Char(' '))
            return true;
    }
    return false;
}

// Type names of character columns, whose declared length the value check
// holds a value to ("VARCHAR(10)" counts by its name before the bracket).
bool IsCharacterTypeName(const QString &TypeName)
{
    static const char *const names[] = {"CHAR", "VARCHAR", "CHARACTER", "CHARACTER VARYING", "VARCHAR2", "BPCHAR",
                                        "NCHAR", "NVARCHAR", "NVARCHAR2", "NATIONAL CHAR", "NATIONAL CHARACTER",
                                        "NATIONAL CHAR VARYING", "NATIONAL CHARACTER VARYING", "NATIONAL VARCHAR"};
    const QString base = AsciiUpper(TrimCtl(TypeName.section(QLatin1Char('('), 0, 0)));
    for (const char *n : names)
        if (base == QLatin1String(n))
            return true;
    return false;
}

bool isDigit(QChar C) { return C.unicode() >= '0' && C.unicode() <= '9'; }

// The column's values are bound as doubles.
bool IsFloatBinding(int BindType) { return BindType == SQL_FLOAT || BindType == SQL_REAL || BindType == SQL_DOUBLE; }

} // namespace

int CheckedLength(const TODBCFieldDesc &D, uint8_t FieldKind)
{
    if (FieldKind != fkChar && FieldKind != fkWideChar)
        return D.ColumnSize;
    const bool text = D.SqlType == SQL_CHAR || D.SqlType == SQL_VARCHAR || D.SqlType == SQL_WCHAR
                      || D.SqlType == SQL_WVARCHAR;
    return text && !D.NominalSize && IsCharacterTypeName(D.TypeName) ? qMax(D.ColumnSize, 0) : 0;
}

bool IsTextForServer(const TQELFieldDef &F)
{
    if (!F.ServerText || F.Value.isEmpty())
        return false;
    if (F.FieldKind == fkDate || F.FieldKind == fkSmallDateTime || F.FieldKind == fkTimeStamp)
        return IsEmptyTimeStamp(F.TimeStamp);
    return F.FieldKind == fkFloat && !IsNumberText(RemoveControlChars(F.Value), FormatSettings().DecimalSeparator);
}

std::vector<TStatementKind> StatementsFor(TTransformationType T)
{
    switch (T) {
    case ttADD: return {skInsert};
    case ttADDONLY: return {skCount, skInsert};
    case ttUPDATE: return {skUpdate};
    case ttDELETE: return {skDelete};
    case ttADDUPDATE:
    default: return {skInsert, skUpdate, skCount};
    }
}

bool NeedsKey(TTransformationType T) { return T != ttADD; }

QString ExportRowFailText(int64_t Rows, const QString &Reason)
{
    return FetchFailText(QStringLiteral("Export stopped at row %1").arg(Rows + 1), Reason) +
           QStringLiteral(" The rows before it were exported.");
}

QStringList SplitSqlScript(const QStringList &Script, const QString &Separator)
{
    QStringList statements;
    const QString sep = AsciiUpper(TrimCtl(Separator));
    QStringList buffer;
    auto flush = [&] {
        const QString text = buffer.join(QLatin1Char('\n'));
        if (!IsBlankText(text))
            statements << text;
        buffer.clear();
    };
    for (const QString &line : Script) {
        if (AsciiUpper(TrimCtl(line)) == sep)
            flush();
        else
            buffer << line;
    }
    flush();
    return statements;
}

TImporterDM::TImporterDM()
{
    // The count's one column, fetched as text piece by piece.
    FParamBuffer.resize(1);
    FParamBuffer[0].ColumnNo = 1;
    FParamBuffer[0].BindType = SQL_C_CHAR;
}

TImporterDM::~TImporterDM() = default;

void TImporterDM::Log(const QString &Status, const QString &Text)
{
    // Once the connection is gone, every error is that one: the engine says
    // it once.
    const bool error = Status == kError;
    // The sink may first write out a pending batch, whose errors set
    // FLastError too: this line's error is the last.
    if (WriteToLog && !(error && !EndingFailure().isEmpty()))
        WriteToLog(Status, Text);
    if (error)
        FLastError = Text;
}

bool TImporterDM::NoteLostConnection(SQLHANDLE Failed, SQLSMALLINT FailedType, const QString &Diagnostics)
{
    if (!FLostConnection.isEmpty())
        return true;
    if (!OdbcConnectionLost(FDbc, Failed, FailedType))
        return false;
    FLostConnection = Diagnostics.isEmpty() ? QStringLiteral(" the driver reports the connection dead") : Diagnostics;
    return true;
}

QString TImporterDM::WrittenSqliteFile() const { return FDbc.Allocated() ? OdbcSqliteFile(FDbc) : QString(); }

bool TImporterDM::NoteTargetFailure(SQLHANDLE Failed, SQLSMALLINT FailedType, const QString &Diagnostics)
{
    if (NoteLostConnection(Failed, FailedType, Diagnostics) || FTargetFailure != tfNone)
        return true;
    return NoteTargetFailure(OdbcTargetFailure(FDbc, Failed, FailedType), Diagnostics);
}

bool TImporterDM::NoteTargetFailure(TTargetFailure Kind, const QString &Diagnostics)
{
    if (!EndingFailure().isEmpty())
        return true;
    if (Kind == tfNone)
        return false;
    FTargetFailure = Kind;
    FTargetFailureText = Diagnostics.isEmpty() ? QStringLiteral(" the driver gave no message") : Diagnostics;
    return true;
}

QString TImporterDM::EndingFailure() const
{
    const QString lost = LostConnection();
    return lost.isEmpty() ? FTargetFailureText : lost;
}

QString TImporterDM::TargetTableName() const
{
    if (FTable.Found())
        return FTable.Sql;
    return SqlTableAsWritten(AnsiToWide(Connection.TargetTable), QStringLiteral("\""), nfAsWritten).Sql;
}

QString TImporterDM::ColumnName(const QString &Name) const
{
    return QuoteSqlIdentifier(Name, FTable.Found() ? FTable.Quote : QStringLiteral("\""));
}

bool TImporterDM::ReadTargetTable(const QString &Table, const QString &Source, const QString &Database,
                                  const QString &UserName, const QString &Password, QStringList *Keys,
                                  TODBCFieldDescs &Descs, QString &Msg)
{
    if (IsBlankText(Table)) {
        FTable = TSqlTable();
        Msg = QStringLiteral("The configuration names no target table");
        return false;
    }
    // One connection for the lookup, the keys and the columns.
    bool missing = false;
    const bool ok = Guarded(Msg, [&] {
        TOdbcEnv env;
        TOdbcDbc dbc;
        if (!ConnectForCatalogue(Source, Database, UserName, Password, env, dbc, Msg))
            return false;
        const QString key = Table + QChar(0) + Source + QChar(0) + Database;
        if (!FTable.Found() || FTableKey != key) {
            FTableKey.clear();
            if (!FindOdbcTable(dbc, Table, QStringLiteral("The target table"), FTable, Msg)) {
                missing = true;
                return false;
            }
            FTableKey = key;
        }
        QString ignored;
        if (Keys && !ListPrimaryKeys(dbc, FTable.Sql, *Keys, ignored))
            Keys->clear();
        return GetOdbcTableFields(dbc, FTable.Sql, Descs, Msg);
    });
    if (!ok && !missing)
        Msg = QStringLiteral("Cannot get list of fields for table ") + Table + QStringLiteral(" Error: ") + Msg;
    return ok;
}

bool TImporterDM::RunScript(const QStringList &Script, QString &Err, QString &Failed)
{
    for (const QString &statement : SplitSqlScript(Script, AnsiToWide(Connection.SqlSeparator)))
        if (!ExecSql(statement, Err)) {
            Failed = statement;
            return false;
        }
    return true;
}

bool TImporterDM::ExecuteScript(const QStringList &Script, QString &Err)
{
    QString failed;
    return RunScript(Script, Err, failed);
}

bool TImporterDM::ExecuteSection(const QStringList &Script, const QString &Section, QString &Msg)
{
    QString err, failed;
    if (RunScript(Script, err, failed))
        return true;
    Msg = Section + QStringLiteral(" statement failed: ") + TrimCtl(failed) + QStringLiteral(" Error: ") + TrimCtl(err);
    return false;
}

bool TImporterDM::SetValue(TQELFieldDef &F)
{
    const QString given = F.Value;
    // Messages are built only for a refused value, and name it as given.
    auto refuse = [&](const QString &Why) {
        F.Value = given;
        F.ErrorMessage = Why;
        return false;
    };
    if (F.Mandatory && F.Value.isEmpty() && F.DBDefault.isEmpty() && IsMapped(F))
        return refuse(QStringLiteral("Mandatory field ") + F.Name + QStringLiteral(" is missing"));
    // A number keeps its kind only where the database keeps kinds.
    if (!FValueKindsKept && (F.ValueKind == vkInteger || F.ValueKind == vkReal))
        F.ValueKind = vkText;
    // Bytes are the database's to convert and to hold to the column's size.
    if (F.ValueKind == vkBytes && !F.Value.isEmpty())
        return true;
    // The server would keep what stands before it: refused, never cut.
    if (!FNulRefusedBy.isEmpty())
        if (const qsizetype at = F.Value.indexOf(QChar(0)); at >= 0)
            return refuse(QStringLiteral("Value of field %1 holds a NUL character (code 0) at position %2, which %3 "
                                         "cannot store")
                              .arg(F.Name)
                              .arg(at + 1)
                              .arg(FNulRefusedBy));
    auto cantConvert = [&] {
        return refuse(QStringLiteral("Can't convert value ") + LogValue(given) + QStringLiteral(" to ") + F.DataType +
                      QStringLiteral(" for field ") + F.Name);
    };
    switch (F.FieldKind) {
    case fkChar:
    case fkWideChar:
        // A length of 0 or less is an unbounded column (TEXT, "(max)").
        if (F.Length > 0 && LongerThan(F.Value, F.Length))
            return refuse(QStringLiteral("Value '") + LogValue(given) + QStringLiteral("' is too long for field ") +
                          F.Name);
        break;
    case fkFloat: {
        const QString clean = RemoveControlChars(F.Value);
        if (clean.isEmpty()) {
            F.Value.clear();
            F.VariantValue = QVariant();
            break;
        }
        const QChar sep = FormatSettings().DecimalSeparator;
        // Stored as NULL where a double takes it: refused, never lost.
        if (!FNaNRefusedBy.isEmpty() && IsFloatBinding(F.BindType) && SameTextAscii(clean, u"NaN"))
            return refuse(QStringLiteral("Value of field %1 is NaN (not a number), which %2 cannot store")
                              .arg(F.Name, FNaNRefusedBy));
        // A database source's numbers are written with a point, whatever the locale.
        if (!IsNumberText(clean, sep) && !(F.ServerText && IsNumberText(clean, QLatin1Char('.')))) {
            // A money text ("$1,234.56", "(12.34)") and a source database's
            // own text of a number the engine has none for (NaN, Infinity)
            // go as they stand, for the server to read.
            if (!F.ServerText && !(IsMoneyTypeName(F.DataType) && std::any_of(clean.begin(), clean.end(), isDigit)))
                return cantConvert();
            F.ServerText = true;
            F.VariantValue = F.Value;
            break;
        }
        F.Value = clean;
        // Invariant text: exact for servers, and still readable as a double.
        QString invariant = clean;
        if (sep != QLatin1Char('.'))
            invariant.replace(sep, QLatin1Char('.')); // else it would copy the text for nothing
        F.VariantValue = invariant;
        break;
    }
    case fkInteger: {
        if (IsBlankText(F.Value)) {
            F.Value.clear();
            F.VariantValue = QVariant();
        } else {
            F.VariantValue = F.Value;
        }
        break;
    }
    case fkSmallInt:
    case fkTinyInt: {
        const QString clean = RemoveControlChars(F.Value);
        if (clean.isEmpty()) {
            F.Value.clear();
            F.VariantValue = QVariant();
            break;
        }
        // Decimal only: "$10" is no number of a source.
        int64_t v = 0;
        if (!TryDecimalToInt64(clean, v))
            return cantConvert();
        F.VariantValue = qlonglong(v);
        F.Value = QString::number(v);
        const bool inRange = F.FieldKind == fkSmallInt ? (v >= -32768 && v <= 32767) : (v >= 0 && v <= 255);
        if (!inRange)
            return refuse(QStringLiteral("Value '") + LogValue(given) + QStringLiteral("' is too big for type ") +
                          F.DataType + QStringLiteral(" for  field ") + F.Name);
        break;
    }
    default:
        break;
    }
    // A text binding reads the 8-bit copy: keep it in step with the checked
    // value (a value left as it was is still the text it was given).
    if (F.Value.constData() != given.constData() || F.Value.size() != given.size())
        F.AnsiValue = WideToAnsi(F.Value);
    return true;
}

bool TImporterDM::SetValues(TQELFieldDefs &FieldDefs)
{
    bool ok = true;
    for (TQELFieldDef &F : FieldDefs)
        ok = SetValue(F) && ok;
    return ok;
}

bool TImporterDM::Connect(QString &Msg)
{
    FCancelled = false;
    FWriteFailed = false;
    FRolledBack = false;
    FRollbackIncomplete = false;
    FRowsRolledBack = {};
    FLastError.clear();
    FLostConnection.clear();
    FTargetFailure = tfNone;
    FTargetFailureText.clear();
    FNulRefusedBy.clear();
    if (!FRefusal.isEmpty()) {
        Msg = FRefusal;
        return false;
    }
    return true;
}

bool TImporterDM::Finish(QString &) { return true; }

void TImporterDM::ConnectionChoice(QString &Source, QString &UserName, QString &Password) const
{
    if (Connection.TargetType == dtODBC) {
        Source = AnsiToWide(Connection.Server);
        UserName = AnsiToWide(Connection.UserName);
        Password = AnsiToWide(Connection.Password);
    } else {
        Source = WriterConnectionToOdbc(Connection);
        UserName.clear();
        Password.clear();
    }
}

bool TImporterDM::OpenConnection(QString &Msg)
{
    QString source, user, password;
    ConnectionChoice(source, user, password);
    // An update that finds its row counts as updated also when its values
    // were those the row held.
    const TTransformationType T = Connection.TransformationType;
    if (T == ttUPDATE || T == ttADDUPDATE)
        return Guarded(Msg, [&] { return OdbcConnectCountingFoundRows(FEnv, FDbc, source, user, password, Msg); });
    return Guarded(Msg, [&] { return OdbcConnect(FEnv, FDbc, source, user, password, Msg); });
}

QStringList TImporterDM::GetPrimaryKeys(const QString &Table)
{
    QString source, user, password, msg;
    ConnectionChoice(source, user, password);
    QStringList keys;
    if (!Guarded(msg, [&] { return ListPrimaryKeys(source, user, password, Table, keys, msg); }))
        keys.clear();
    return keys;
}

void TImporterDM::GetFieldDefs(const QString &Table, TQELFieldDefs &FieldDefs)
{
    QString source, user, password, msg;
    ConnectionChoice(source, user, password);
    QStringList keys;
    TODBCFieldDescs descs;
    if (!ReadTargetTable(Table, source, QString(), user, password, &keys, descs, msg))
        throw EQelError(msg);
    for (const TODBCFieldDesc &d : descs) {
        TQELFieldDef f;
        f.No = int(FieldDefs.size()) + 1;
        f.Name = d.Name;
        f.DataType = AsciiUpper(d.TypeName);
        f.Scale = d.Scale;
        f.Mandatory = d.Mandatory;
        f.DBDefault = d.DefaultValue;
        f.Comments = d.Remarks;
        f.PK = keys.contains(d.Name, Qt::CaseInsensitive);
        // Some drivers name the declared type with its size ("NUMERIC(24,4)"):
        // the kind goes by the type alone.
        f.FieldKind = SqlTypeToFieldKind(TrimCtl(f.DataType.section(QLatin1Char('('), 0, 0)));
        f.Length = CheckedLength(d, f.FieldKind);
        FieldDefs.push_back(std::move(f));
    }
}

TOdbcStmt &TImporterDM::Statement(TStatementKind Kind)
{
    switch (Kind) {
    case skInsert: return FInsertStmt;
    case skCount: return FCountStmt;
    case skUpdate: return FUpdateStmt;
    case skDelete: break;
    }
    return FDeleteStmt;
}

QString &TImporterDM::StatementSql(TStatementKind Kind)
{
    switch (Kind) {
    case skInsert: return FInsertSql;
    case skCount: return FCountSql;
    case skUpdate: return FUpdateSql;
    case skDelete: break;
    }
    return FDeleteSql;
}

TImporterDM::TWriteOutcome TImporterDM::ExecuteWrite(TOdbcStmt &Stmt, const char *What, int64_t Rows,
                                                     QString &Diagnostics)
{
    FRowsAffected = -1;
    Diagnostics.clear();
    const SQLRETURN rc = Odbc.SQLExecute(Stmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) {
        Diagnostics = OdbcErrorText(Stmt);
        NoteLostConnection(Stmt, SQL_HANDLE_STMT, Diagnostics);
        return woFailed;
    }
    FWroteInTransaction |= FInTransaction;
    const QString info = rc == SQL_SUCCESS_WITH_INFO ? OdbcErrorText(Stmt) : QString();
    // A server's notice (a trigger's message) is no word on the write.
    const bool warned = !info.isEmpty() && !OdbcOnlyNotices(Stmt);
    SQLLEN count = -1;
    if (Rows >= 0 && FRowsStmt.Allocated())
        count = RowsByQuery();
    else if (!SQL_SUCCEEDED(Odbc.SQLRowCount(Stmt, &count)))
        count = -1;
    FRowsAffected = count;
    // A driver may answer a refusal as a warning (MariaDB's for a value an
    // ENUM or SET column does not take): the count tells.
    if (Rows >= 0 && count >= 0 && count < Rows) {
        Diagnostics = info;
        return warned ? woFailed : woSkipped;
    }
    if (Rows < 0 && count == 0 && warned) {
        Diagnostics = info;
        return woFailed;
    }
    if (FChangesValues && count != 0) {
        const QStringList warnings = ServerWarnings();
        if (!warnings.isEmpty()) {
            QString named;
            if (size_t(FMessageRow) < FMessageValues.size())
                for (const QString &w : warnings) {
                    // "... for column 'd' at row 1", "... for column `db`.`t`.`d` at row 1"
                    static const QRegularExpression column(QStringLiteral("column [`'\"]?(?:[^`'\"]*[`'\"]?\\.[`'\"]?)*([^`'\"]+)[`'\"]? at row"));
                    const QRegularExpressionMatch m = column.match(w);
                    if (!m.hasMatch())
                        continue;
                    for (const auto &[field, value] : FMessageValues[size_t(FMessageRow)])
                        if (field.compare(m.captured(1), Qt::CaseInsensitive) == 0 && !named.contains(field)) {
                            named += (named.isEmpty() ? QString() : QStringLiteral(", ")) + field +
                                     QStringLiteral(" ('") + LogValue(value) + QStringLiteral("')");
                            break;
                        }
                }
            Diagnostics = (named.isEmpty() ? QStringLiteral(" the database changes a value instead of refusing it:")
                                           : QStringLiteral(" the database changes the value of field ") + named +
                                                 QStringLiteral(" instead of refusing it:")) +
                          QLatin1Char(' ') + warnings.join(QStringLiteral("; "));
            return woChanged;
        }
    }
    if (!info.isEmpty()) {
        // A warning with no count: whether every row was written is unknown.
        if (Rows > 1 && count < 0 && warned) {
            Diagnostics = info;
            return woSkipped;
        }
        Log(QStringLiteral("Warning"), QLatin1String(What) + QStringLiteral(":") + info);
    }
    return woWritten;
}

QString TImporterDM::WriteFailText(const char *What, TWriteOutcome Outcome, const QString &Diagnostics)
{
    const QString what = QLatin1String(What) + QStringLiteral(" failed:");
    switch (Outcome) {
    case woSkipped:
        return what + QStringLiteral(" the database wrote no row for the record and gave no reason (a trigger or "
                                     "rule of the table may have skipped it)") +
               (Diagnostics.isEmpty() ? QString() : QStringLiteral(":") + Diagnostics);
    default: return what + Diagnostics;
    }
}

SQLLEN TImporterDM::RowsByQuery()
{
    if (!SQL_SUCCEEDED(Odbc.SQLExecute(FRowsStmt)))
        return -1;
    SQLLEN rows = -1;
    SQLBIGINT v = 0;
    SQLLEN ind = 0;
    if (SQL_SUCCEEDED(Odbc.SQLFetch(FRowsStmt))
        && SQL_SUCCEEDED(Odbc.SQLGetData(FRowsStmt, 1, SQL_C_SBIGINT, &v, sizeof v, &ind)) && ind != SQL_NULL_DATA)
        rows = SQLLEN(v);
    Odbc.SQLCloseCursor(FRowsStmt);
    return rows;
}

QList<QStringList> TImporterDM::WarningRows()
{
    QList<QStringList> rows;
    QString ignored;
    if (!OdbcQueryRows(FDbc, QStringLiteral("SHOW WARNINGS"), {}, 3, rows, ignored))
        rows.clear();
    return rows;
}

QStringList TImporterDM::ServerWarnings()
{
    QStringList warnings;
    for (const QStringList &r : WarningRows())
        if (r.value(0).compare(QLatin1String("Note"), Qt::CaseInsensitive) != 0)
            warnings << r.join(QLatin1Char(' '));
    return warnings;
}

bool TImporterDM::RollbackIncomplete()
{
    if (!FServerWarnings)
        return false;
    // 1196: some changes to tables without transactions could not be rolled back
    for (const QStringList &r : WarningRows())
        if (r.value(1) == QLatin1String("1196"))
            return true;
    return false;
}

void TImporterDM::KeepValueForMessages(int Row, const QString &Field, const QString &Value)
{
    if (size_t(Row) >= FMessageValues.size())
        FMessageValues.resize(size_t(Row) + 1);
    // A record's value takes the place of the one before it of its field.
    for (auto &kept : FMessageValues[size_t(Row)])
        if (kept.first == Field) {
            kept.second = Value;
            return;
        }
    FMessageValues[size_t(Row)].emplace_back(Field, Value);
}

void TImporterDM::MoveValuesForMessages(int From, int To)
{
    if (From == To || size_t(From) >= FMessageValues.size())
        return;
    if (size_t(To) >= FMessageValues.size())
        FMessageValues.resize(size_t(To) + 1);
    FMessageValues[size_t(To)] = std::move(FMessageValues[size_t(From)]);
    FMessageValues[size_t(From)].clear();
}

bool TImporterDM::ExecuteCount(TOdbcStmt &Stmt)
{
    const SQLRETURN rc = Odbc.SQLExecute(Stmt);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA)
        return true;
    const QString diagnostics = OdbcErrorText(Stmt);
    NoteTargetFailure(Stmt, SQL_HANDLE_STMT, diagnostics);
    RecordFailed(QStringLiteral("Count failed: ") + diagnostics);
    FWriteFailed = true;
    AfterFailedStatement();
    return false;
}

bool TImporterDM::ExecuteChange(TOdbcStmt &Stmt, const char *What, int64_t Rows, int MessageRow)
{
    const TUnit unit = FCommitEachWrite ? uTransaction : uStatement;
    FMessageRow = MessageRow;
    QString diagnostics;
    const TWriteOutcome outcome = ExecuteWrite(Stmt, What, Rows, diagnostics);
    const int64_t affected = FRowsAffected;
    if (outcome == woWritten) {
        if (KeepUnit(unit, "", 1, diagnostics))
            return true;
        RecordFailed(QLatin1String(What) + QStringLiteral(" failed: the commit failed:") + diagnostics);
        FWriteFailed = true;
        return false;
    }
    const bool undone = unit == uTransaction && UndoUnit(unit, "", 1, diagnostics);
    if (outcome == woChanged && !FInTransaction && !undone) {
        // Committed as it was written, and not to be taken back: it stays,
        // and is counted as the table has it.
        Log(kError, QStringLiteral("Record/Line:%1 ").arg(FRecordNo) + QLatin1String(What) + QLatin1Char(':') +
                        diagnostics +
                        QStringLiteral("; the table keeps the record so, since it cannot take the write back"));
        FRowsAffected = affected;
        return true;
    }
    if (outcome == woFailed)
        NoteTargetFailure(Stmt, SQL_HANDLE_STMT, diagnostics);
    RecordFailed(WriteFailText(What, outcome, diagnostics));
    // A record a trigger skipped is the table's own doing, no failure of the run.
    if (outcome != woSkipped)
        FWriteFailed = true;
    if (outcome == woFailed)
        AfterFailedStatement();
    return false;
}

bool TImporterDM::InsertRecord() { return ExecuteChange(FInsertStmt, "Insert", 1); }
TInsertOutcome TImporterDM::QueueInsert() { return InsertRecord() ? ioWritten : ioFailed; }
bool TImporterDM::UpdateRecord() { return ExecuteChange(FUpdateStmt, "Update", -1); }
bool TImporterDM::DeleteRecord() { return ExecuteChange(FDeleteStmt, "Delete", -1); }

TExistsResult TImporterDM::RecordExists()
{
    if (!ExecuteCount(FCountStmt))
        return erFailed;
    TODBCFieldDesc &count = FParamBuffer[0];
    count.Value.clear();
    count.Indicator = 0;
    QString msg;
    TOdbcFetch fetched = ofError;
    try {
        fetched = FetchOdbcRow(FCountStmt, FParamBuffer, msg);
    } catch (const EQelError &e) {
        msg = e.Message;
    }
    if (fetched == ofError)
        NoteTargetFailure(FCountStmt, SQL_HANDLE_STMT, msg);
    Odbc.SQLCloseCursor(FCountStmt);
    int64_t n = 0;
    if (fetched == ofRow && TryStrToInt64(TrimCtl(count.Value), n))
        return n > 0 ? erFound : erNotFound;
    RecordFailed(QStringLiteral("Count failed: ") + (msg.isEmpty() ? QStringLiteral(" no count returned") : msg));
    FWriteFailed = true;
    return erFailed;
}

bool TImporterDM::ConnectForScript(QString &Msg)
{
    FLostConnection.clear();
    FTargetFailure = tfNone;
    FTargetFailureText.clear();
    return OpenConnection(Msg);
}

bool TImporterDM::ExecSql(const QString &Sql, QString &Err)
{
    if (ExecOdbcDirect(FDbc, Sql, Err)) {
        FWroteInTransaction |= FInTransaction;
        return true;
    }
    NoteLostConnection(SQL_NULL_HANDLE, 0, Err);
    return false;
}

bool TImporterDM::ExecOwn(const QString &Sql, QString &Err)
{
    if (ExecOdbcDirect(FDbc, Sql, Err))
        return true;
    NoteLostConnection(SQL_NULL_HANDLE, 0, Err);
    return false;
}

bool TImporterDM::Disconnect(QString &)
{
    Release();
    return true;
}

void TImporterDM::CloseExport(TODBCFieldDescs &Fields)
{
    CloseOdbcStatement(FEnv, FDbc, FInsertStmt, Fields);
    FBulkBuffer = TOdbcRowBuffer();
    FBulkRowIndex = -1;
}

bool TImporterDM::OpenExport(const QString &Sql, TODBCFieldDescs &Fields, QString &Err)
{
    if (Connection.TargetType == dtODBC)
        Connection.Database.clear();
    FLostConnection.clear();
    FBulkRowIndex = -1;
    FBulkRowCount = 0;
    FExportRows = 0;
    QString source, user, password;
    ConnectionChoice(source, user, password);
    const bool ok = Guarded(Err, [&] {
        if (!OpenOdbcQuery(FEnv, FDbc, FInsertStmt, source, QString(), user, password, Sql, Fields, Err, true, false))
            return false;
        if (!Err.isEmpty())
            Log(QStringLiteral("Warning"), Err);
        Err.clear();
        FRowByRow = HasUnboundedField(Fields);
        if (FRowByRow)
            return true;
        Log(QStringLiteral("Information"), QStringLiteral("Using Bulk Fetch"));
        return SetupBulkFetch(FInsertStmt, Fields, Err, FBulkBuffer, &FBulkRowCount);
    });
    if (!ok)
        CloseExport(Fields);
    return ok;
}

bool TImporterDM::FindExportTable(const QString &Table, TSqlTable &Found, QString &Err)
{
    QString source, user, password;
    ConnectionChoice(source, user, password);
    return Guarded(Err, [&] {
        return FindOdbcTable(source, QString(), user, password, Table, QStringLiteral("The table"), Found, Err);
    });
}

bool TImporterDM::FetchExportRow(TODBCFieldDescs &Fields, bool &Stop, QString &Err)
{
    if (Stop) {
        CloseExport(Fields);
        return true;
    }
    // A row may come with a driver warning, which goes to the log. Err tells
    // the end of the rows (empty) from an error (never empty), so a failed
    // export cannot pass for a complete one.
    Err.clear();
    QString msg;
    bool atEnd = false;
    auto fetched = [&](TOdbcFetch R) {
        if (R == ofError)
            Err = msg;
        else if (R == ofEnd)
            atEnd = true;
        else if (!msg.isEmpty())
            Log(QStringLiteral("Warning"), msg);
        return R == ofRow;
    };
    const bool ok = Guarded(Err, [&] {
        if (FRowByRow)
            return fetched(FetchOdbcRow(FInsertStmt, Fields, msg));
        if (FBulkRowIndex < 0) {
            if (!fetched(FetchOdbcBulk(FInsertStmt, Fields, FBulkBuffer, msg)))
                return false;
            if (FBulkRowCount == 0) {
                atEnd = true;
                return false;
            }
            FBulkRowIndex = 0;
        }
        if (!GetBulkRow(FInsertStmt, Fields, FBulkBuffer, FBulkRowIndex, Err))
            return false;
        if (SQLULEN(++FBulkRowIndex) >= FBulkRowCount)
            FBulkRowIndex = -1;
        return true;
    });
    if (ok) {
        ++FExportRows;
    } else {
        if (!atEnd) {
            NoteLostConnection(FInsertStmt, SQL_HANDLE_STMT, Err);
            Err = ExportRowFailText(FExportRows, Err.isEmpty() ? QStringLiteral("Fetching a row failed") : Err);
        }
        CloseExport(Fields);
    }
    return ok;
}

void TImporterDM::BuildStatements(TQELFieldDefs &FieldDefs)
{
    for (TQELFieldDef &F : FieldDefs)
        std::fill(std::begin(F.ParamNumbers), std::end(F.ParamNumbers), -1);
    FInsertSql.clear();
    FCountSql.clear();
    FUpdateSql.clear();
    FDeleteSql.clear();
    for (TStatementKind kind : StatementsFor(Connection.TransformationType)) {
        switch (kind) {
        case skInsert: {
            int params = 0;
            BuildInsertStatement(FieldDefs, params, FInsertSql, true);
            break;
        }
        case skCount: BuildCountStatement(FieldDefs, true, FCountSql); break;
        case skUpdate: BuildUpdateStatement(FieldDefs, true, FUpdateSql); break;
        case skDelete: BuildDeleteStatement(FieldDefs, true, FDeleteSql); break;
        }
    }
}

void TImporterDM::TakeColumnBindings(TQELFieldDefs &FieldDefs, const QString &Source, const QString &Database,
                                     const QString &UserName, const QString &Password, const QString &Table)
{
    TODBCFieldDescs descs;
    QString msg;
    if (!ReadTargetTable(Table, Source, Database, UserName, Password, nullptr, descs, msg)) {
        FRefusal = msg;
        return;
    }
    for (size_t i = 0; i < FieldDefs.size(); ++i) {
        TQELFieldDef &F = FieldDefs[i];
        if (i >= descs.size()) {
            F.BindType = 0;
            F.SqlType = 0;
            F.BufferLength = 0;
            continue;
        }
        const TODBCFieldDesc &d = descs[i];
        F.Length = CheckedLength(d, F.FieldKind);
        F.BindType = d.BindType;
        F.SqlType = d.SqlType;
        F.Precision = d.Precision;
        F.BufferLength = d.BufferLength;
    }
}

void TImporterDM::LearnServer()
{
    FServerWarnings = false;
    FChangesValues = false;
    FNonTransactional = false;
    // Tried before the run's transaction, where a statement the database
    // does not know costs nothing.
    QList<QStringList> rows;
    QString ignored;
    FServerWarnings = OdbcQueryRows(FDbc, QStringLiteral("SHOW WARNINGS"), {}, 3, rows, ignored);
    if (!FServerWarnings || !FTable.Found())
        return;
    // A table whose storage engine has no transactions keeps every write.
    const QString name = FTable.Parts.value(FTable.Parts.size() - 1);
    QString database;
    for (qsizetype i = FTable.Parts.size() - 2; i >= 0 && database.isEmpty(); --i)
        database = FTable.Parts[i];
    const QString sql =
        QStringLiteral("SELECT e.TRANSACTIONS FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
                       "ON e.ENGINE = t.ENGINE WHERE t.TABLE_NAME = ? AND t.TABLE_SCHEMA = ") +
        (database.isEmpty() ? QStringLiteral("DATABASE()") : QStringLiteral("?"));
    QStringList params{name};
    if (!database.isEmpty())
        params << database;
    if (OdbcQueryRows(FDbc, sql, params, 1, rows, ignored) && !rows.isEmpty())
        FNonTransactional = rows.first().value(0).compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
}

void TImporterDM::LearnSession()
{
    if (!FServerWarnings)
        return;
    // Without a strict mode the server stores what it can of a value it
    // cannot store, and warns.
    QList<QStringList> rows;
    QString ignored;
    if (!OdbcQueryRows(FDbc, QStringLiteral("SELECT @@SESSION.sql_mode"), {}, 1, rows, ignored) || rows.isEmpty())
        return;
    const QString mode = AsciiUpper(rows.first().value(0));
    FChangesValues = !mode.contains(QLatin1String("STRICT_ALL_TABLES")) && !mode.contains(QLatin1String("STRICT_TRANS_TABLES"));
}

bool TImporterDM::StartStatements(QString &Msg)
{
    FInTransaction = false;
    FCommitEachWrite = false;
    FTransactionLoss.clear();
    FSavepoints = spUntried;
    FSavepoint = TSavepointSql();
    FSavepointRefusal.clear();
    FFailuresKnown = FFailuresKeepTransaction = false;
    FMessageValues.clear();
    FMessageRow = 0;
    FSqlite = OdbcDbmsName(FDbc).startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
    LearnServer();
    if (!Connection.CommitData) {
        if (!OdbcBeginTransaction(FDbc, Msg)) {
            Release();
            return false;
        }
        FInTransaction = true;
    }
    FWroteInTransaction = false;
    // The SQL before comes first in the run's transaction: what it sets for
    // the transaction (read only, an isolation level) may have to.
    bool ok = ExecuteSection(FSqlBefore, QStringLiteral("SqlBefore"), Msg);
    // Tried before the run writes: where the SQL before did nothing, a
    // refusal that aborts the transaction is taken back with it.
    if (ok && FInTransaction && !TrySavepoints() && !FWroteInTransaction) {
        QString ignored;
        OdbcRollback(FDbc, ignored);
    }
    if (ok)
        LearnSession();
    // Where every write commits, a write whose values the database may
    // change is a transaction of its own, so that it can be taken back.
    if (ok && Connection.CommitData && FChangesValues)
        CommitWritesAlone();
    for (TStatementKind kind : StatementsFor(Connection.TransformationType)) {
        if (!ok)
            break;
        static const char *const prefixes[] = {"Prepare Insert Failed : ", "Prepare Count Failed : ",
                                                "Prepare Update Failed : ", "Prepare Delete Failed : "};
        QString m;
        const QString &sql = StatementSql(kind);
        const QString text = kind == skInsert ? OdbcRepeatedInsert(FDbc, sql) : sql;
        ok = PrepareOdbcStatement(FEnv, FDbc, Statement(kind), text, m);
        if (!ok)
            Msg = QLatin1String(prefixes[kind]) + m;
        if (ok && kind == skInsert) {
            const QString rows = OdbcRowsOfRepeatedInsert(FDbc, text);
            if (!rows.isEmpty() && !PrepareOdbcStatement(FEnv, FDbc, FRowsStmt, rows, m)) {
                Msg = QStringLiteral("Prepare Insert Failed : ") + m;
                ok = false;
            }
        }
    }
    if (!ok) {
        // Nothing of a refused start may stay: not the SQL before, not the handles.
        if (FInTransaction) {
            QString ignored;
            OdbcRollback(FDbc, ignored);
        }
        Release();
    }
    return ok;
}

bool TImporterDM::BindStatementValue(TQELFieldDef &F)
{
    const int *n = F.ParamNumbers;
    if (n[pnInsert] < 0 && n[pnCount] < 0 && n[pnDelete] < 0 && n[pnUpdate] < 0)
        return true;
    if (!TImporterDM::SetValue(F))
        return false;
    if (FChangesValues)
        KeepValueForMessages(0, F.Name, F.Value);
    const std::pair<int, TOdbcStmt *> binds[] = {
        {pnInsert, &FInsertStmt}, {pnCount, &FCountStmt}, {pnDelete, &FDeleteStmt}, {pnUpdate, &FUpdateStmt}};
    for (const auto &[slot, stmt] : binds)
        if (n[slot] >= 0 && !BindOdbcParameter(*stmt, F, SQLUSMALLINT(n[slot] + 1)))
            return false;
    return true;
}

bool TImporterDM::EndStatements(QString &Msg)
{
    if (FCancelled)
        FSqlAfter.clear();
    bool ok = ExecuteSection(FSqlAfter, QStringLiteral("SqlAfter"), Msg);
    if (FCommitEachWrite) {
        // What the SQL after did is kept, as every statement's would be.
        QString m;
        if (!OdbcCommit(FDbc, m) && ok) {
            NoteLostConnection(FDbc.Handle(), SQL_HANDLE_DBC, m);
            Msg = m;
            ok = false;
        }
        FCommitEachWrite = false;
    } else if (FInTransaction) {
        if (FCancelled || FWriteFailed || !ok) {
            OdbcRollback(FDbc, Msg);
            ok = false;
            if (!Msg.isEmpty())
                Msg += QStringLiteral("\r\n");
            if (FNonTransactional || RollbackIncomplete()) {
                FRollbackIncomplete = true;
                Msg += QStringLiteral("The transformation could not be rolled back: the table %1 cannot take a "
                                      "write back (its storage has no transactions), so what was written stays")
                           .arg(TargetTableName());
            } else {
                FRolledBack = true;
                Msg += FTransactionLoss + QStringLiteral("Transformation rolled back");
            }
        } else {
            ok = OdbcCommit(FDbc, Msg);
            // A driver that already knows its connection is dead may also
            // call a commit done that never reached the database.
            if (NoteLostConnection(ok ? SQL_NULL_HANDLE : FDbc.Handle(), SQL_HANDLE_DBC, ok ? QString() : Msg)) {
                ok = false;
                FRolledBack = true;
            } else if (!ok) {
                // A refused commit saved nothing; what it left open is taken back.
                QString ignored;
                OdbcRollback(FDbc, ignored);
                FRolledBack = true;
                Msg += QStringLiteral(" Transformation rolled back");
            }
        }
        FInTransaction = false;
    }
    Release();
    return ok;
}

bool TImporterDM::TrySavepoints()
{
    if (FSavepoints != spUntried)
        return FSavepoints == spWork;
    // The standard form, then SQL Server's; a database that takes neither
    // before anything was written may only want a transaction under way.
    static const TSavepointSql forms[] = {
        {QStringLiteral("SAVEPOINT %1"), QStringLiteral("RELEASE SAVEPOINT %1"), QStringLiteral("ROLLBACK TO SAVEPOINT %1")},
        {QStringLiteral("SAVE TRANSACTION %1"), QString(), QStringLiteral("ROLLBACK TRANSACTION %1")},
    };
    const QLatin1String name("vx_try");
    QString err, refusal;
    for (const TSavepointSql &f : forms) {
        if (!LostConnection().isEmpty())
            return false;
        if (!ExecOwn(f.Set.arg(name), err)) {
            if (refusal.isEmpty())
                refusal = err;
            continue;
        }
        FSavepoints = spWork;
        FSavepoint = f;
        // A database without a release keeps it until the transaction ends.
        if (!f.Release.isEmpty() && !ExecOwn(f.Release.arg(name), err))
            FSavepoint.Release.clear();
        return true;
    }
    if (FWroteInTransaction) {
        FSavepoints = spRefused;
        FSavepointRefusal = refusal;
    }
    return false;
}

bool TImporterDM::SetSavepoint(const char *Name)
{
    QString err;
    return TrySavepoints() && ExecOwn(FSavepoint.Set.arg(QLatin1String(Name)), err);
}

bool TImporterDM::CommitWritesAlone()
{
    if (FInTransaction || FCommitEachWrite)
        return true;
    if (FNonTransactional)
        return false;
    QString ignored;
    FCommitEachWrite = OdbcBeginTransaction(FDbc, ignored);
    return FCommitEachWrite;
}

void TImporterDM::CommitEachStatement()
{
    if (!FCommitEachWrite || FChangesValues)
        return;
    QString ignored;
    OdbcCommit(FDbc, ignored);
    FCommitEachWrite = !SQL_SUCCEEDED(Odbc.SQLSetConnectAttrW(
        FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER));
}

TImporterDM::TUnit TImporterDM::OpenUnit(const char *Name)
{
    if (FCommitEachWrite)
        return uTransaction;
    if (!FInTransaction)
        return uStatement;
    return SetSavepoint(Name) ? uSavepoint : uNone;
}

bool TImporterDM::KeepUnit(TUnit Unit, const char *Name, int Records, QString &Diagnostics)
{
    QString err;
    switch (Unit) {
    case uTransaction:
        if (OdbcCommit(FDbc, err))
            return true;
        NoteLostConnection(FDbc.Handle(), SQL_HANDLE_DBC, err);
        Diagnostics = err;
        OdbcRollback(FDbc, err);
        return false;
    case uSavepoint:
        // Released, so that no savepoint of the run nests inside another
        // (on PostgreSQL with the driver's own inside it, and their locks).
        if (FSavepoint.Release.isEmpty() || ExecOwn(FSavepoint.Release.arg(QLatin1String(Name)), err))
            return true;
        if (!LostConnection().isEmpty())
            return false;
        // Gone with the transaction, which ended under it.
        Diagnostics = err;
        TransactionLost(Records, err);
        return false;
    default: return true;
    }
}

void TImporterDM::LearnFailures()
{
    if (FFailuresKnown || !FInTransaction || FSavepoints != spWork || !LostConnection().isEmpty())
        return;
    QString ignored;
    FFailuresKnown = true;
    // Gone with the savepoint the failed write is taken back to.
    FFailuresKeepTransaction = ExecOwn(FSavepoint.Set.arg(QLatin1String("vx_check")), ignored);
}

bool TImporterDM::UndoUnit(TUnit Unit, const char *Name, int Records, const QString &Diagnostics, bool Release)
{
    if (!LostConnection().isEmpty())
        return false;
    QString err;
    switch (Unit) {
    case uTransaction:
        // A statement that ended the transaction itself leaves SQLite's
        // driver believing it still open: its roll-back would fail, and the
        // next unit commit statement by statement, out of reach of its own.
        AfterFailedStatement();
        OdbcRollback(FDbc, err);
        return !RollbackIncomplete();
    case uSavepoint:
        if (ExecOwn(FSavepoint.Back.arg(QLatin1String(Name)), err)) {
            if (RollbackIncomplete())
                return false;
            if (Release && !FSavepoint.Release.isEmpty())
                ExecOwn(FSavepoint.Release.arg(QLatin1String(Name)), err);
            return true;
        }
        if (LostConnection().isEmpty())
            TransactionLost(Records, Diagnostics);
        return false;
    case uNone:
        // Nothing to go back to: what the failure took is not known, unless
        // nothing was written before it.
        if (FWroteInTransaction)
            return false;
        AfterFailedStatement();
        return true;
    default: return true; // a statement that failed took nothing with it
    }
}

bool TImporterDM::BatchesAllowed(QString &Why) const
{
    if (FNonTransactional) {
        Why = QStringLiteral("Records are written one at a time: the table %1 cannot take a write back (its storage "
                             "has no transactions), so a batch the database wrote only in part would stay so")
                  .arg(TargetTableName());
        return false;
    }
    if (FInTransaction && FSavepoints == spRefused) {
        Why = QStringLiteral("Records are written one at a time: inside the run's transaction a failed batch must be "
                             "taken back alone, and the database refused a savepoint to return to:") +
              FSavepointRefusal;
        return false;
    }
    if (!FInTransaction && !FCommitEachWrite) {
        Why = QStringLiteral("Records are written one at a time: the database took no transaction of a batch's own, "
                             "so a batch it wrote only in part could not be taken back");
        return false;
    }
    return true;
}

void TImporterDM::TransactionLost(int Records, const QString &Diagnostics)
{
    if (!FInTransaction || !EndingFailure().isEmpty())
        return;
    FWriteFailed = true;
    if (FTransactionLoss.isEmpty()) {
        FTransactionLoss = QStringLiteral("A batch of %1 records failed and the database ended the transaction "
                                          "with it, so what was written before it is lost:")
                               .arg(Records) +
                           Diagnostics + QStringLiteral(". ");
        Log(kError, FTransactionLoss.trimmed());
    }
    QString ignored;
    if (!FSqlite)
        OdbcRollback(FDbc, ignored); // out of the aborted state; the driver begins anew
    AfterFailedStatement();
}

void TImporterDM::AfterFailedStatement()
{
    // SQLite's driver does not notice when the database ends the transaction
    // with a failed statement (a trigger's RAISE(ROLLBACK), ON CONFLICT
    // ROLLBACK): every later statement would commit itself, out of reach of
    // the run's roll-back. BEGIN opens a transaction again in that case, and
    // fails, changing nothing, while the run's own still stands.
    if ((FInTransaction || FCommitEachWrite) && FSqlite && LostConnection().isEmpty()) {
        QString ignored;
        ExecOwn(QStringLiteral("BEGIN"), ignored);
    }
}

void TImporterDM::Release()
{
    FBatchStmt.Free();
    FTailStmt.Free();
    FPartStmts.clear();
    FRowsStmt.Free();
    FInsertStmt.Free();
    FCountStmt.Free();
    FUpdateStmt.Free();
    FDeleteStmt.Free();
    OdbcDisconnect(FEnv, FDbc);
    FInTransaction = false;
}

void TImporterDM::Prepare(TQELFieldDefs &FieldDefs, const QString &)
{
    FRefusal.clear();
    const TTransformationType T = Connection.TransformationType;
    if (!NeedsKey(T))
        return;
    for (const TQELFieldDef &F : FieldDefs)
        if (F.Key && IsMapped(F))
            return;
    FRefusal = QStringLiteral("No key field is mapped for table ") + AnsiToWide(Connection.TargetTable) +
               QStringLiteral(": ") + TransformationTypeWord(T) +
               QStringLiteral(" needs at least one mapped key field to select rows. Nothing was written");
}

void TImporterDM::BuildInsertStatement(TQELFieldDefs &FieldDefs, int &ParamCount, QString &Sql,
                                       bool QuestionMarks)
{
    ParamCount = 0;
    QStringList columns, values;
    for (TQELFieldDef &F : FieldDefs) {
        F.ParamNumbers[pnInsert] = -1;
        if (!IsMapped(F))
            continue;
        columns << ColumnName(F.Name);
        if (F.MappingType == mtSqlFunction) {
            values << F.Expression;
        } else {
            values << Param(QuestionMarks, F);
            F.ParamNumbers[pnInsert] = ParamCount++;
        }
    }
    // The list's final "," becomes a blank; an empty list stays empty.
    auto list = [](const QStringList &L) {
        return L.isEmpty() ? QString() : L.join(QLatin1Char(',')) + QLatin1Char(' ');
    };
    FInsertValues = QLatin1Char('(') + list(values) + QStringLiteral(" )");
    Sql = QStringLiteral("insert into ") + TargetTableName() + QStringLiteral(" (") + list(columns) +
          QStringLiteral(") values ") + FInsertValues;
}

void TImporterDM::BuildCountStatement(TQELFieldDefs &FieldDefs, bool QuestionMarks, QString &Sql)
{
    int count = 0;
    QStringList keys;
    for (TQELFieldDef &F : FieldDefs) {
        F.ParamNumbers[pnCount] = -1;
        if (!IsMapped(F) || !F.Key)
            continue;
        if (F.MappingType == mtSqlFunction) {
            keys << ColumnName(F.Name) + QLatin1Char('=') + F.Expression;
            continue;
        }
        if (QuestionMarks)
            keys << ColumnName(F.Name) + QStringLiteral("=?");
        else
            keys << QLatin1Char(' ') + ColumnName(F.Name) + QStringLiteral("=:F") + QString::number(F.No);
        F.ParamNumbers[pnCount] = count++;
    }
    Sql = QStringLiteral("select count(*) as REC_COUNT from ") + TargetTableName() + QStringLiteral(" where ") +
          WhereText(keys);
}

void TImporterDM::BuildDeleteStatement(TQELFieldDefs &FieldDefs, bool QuestionMarks, QString &Sql)
{
    int count = 0;
    QStringList keys;
    for (TQELFieldDef &F : FieldDefs) {
        F.ParamNumbers[pnDelete] = -1;
        if (!IsMapped(F) || !F.Key)
            continue;
        if (F.MappingType == mtSqlFunction) {
            keys << ColumnName(F.Name) + QLatin1Char('=') + F.Expression;
            continue;
        }
        keys << QLatin1Char(' ') + ColumnName(F.Name) + QLatin1Char('=') + Param(QuestionMarks, F);
        F.ParamNumbers[pnDelete] = count++;
    }
    Sql = QStringLiteral("delete from ") + TargetTableName() + QStringLiteral(" where ") + WhereText(keys);
}

void TImporterDM::BuildUpdateStatement(TQELFieldDefs &FieldDefs, bool QuestionMarks, QString &Sql)
{
    // One parameter counter runs over the assignments first, then the keys.
    int count = 0;
    auto item = [&](TQELFieldDef &F) {
        if (F.MappingType == mtSqlFunction)
            return ColumnName(F.Name) + QLatin1Char('=') + F.Expression;
        F.ParamNumbers[pnUpdate] = count++;
        const QString text = ColumnName(F.Name) + QLatin1Char('=') + Param(QuestionMarks, F);
        return QuestionMarks ? text : QLatin1Char(' ') + text;
    };
    QStringList assignments, keys;
    for (TQELFieldDef &F : FieldDefs) {
        F.ParamNumbers[pnUpdate] = -1;
        if (IsMapped(F) && !F.Key)
            assignments << item(F);
    }
    for (TQELFieldDef &F : FieldDefs)
        if (IsMapped(F) && F.Key)
            keys << item(F);
    QString set = QStringLiteral(" update ") + TargetTableName() + QStringLiteral(" SET ");
    if (!assignments.isEmpty())
        set += assignments.join(QLatin1Char(',')) + QLatin1Char(' ');
    Sql = set + QStringLiteral(" Where ") + WhereText(keys);
}
