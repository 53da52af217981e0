/*
 * Builds the writer's parameterised SQL (insert, count, update and delete) from field definitions,
 * validates and normalises each field's value, and splits SQL scripts on separator lines. Each
 * Build* method records in the field's ParamNumbers slot which parameter position it takes in that
 * statement, with -1 for none. Prepare stores a refusal when the transformation needs a key and
 * none is mapped, and the next Connect returns that refusal. The record operations here only
 * report failure; TODBCImporterDM overrides SetValue, Connect, Finish and Prepare.
 */
#include "ImporterDMUn.h"

#include "qeltools.h"

namespace {

const QString kError = QStringLiteral("Error");

bool IsMapped(const TQELFieldDef &F) { return F.MappingType != mtNotMapped; }

QString Param(bool QuestionMarks, const TQELFieldDef &F)
{
    // With named parameters the name comes from the field's number, so field No 7 becomes ":F7"
    // whatever its position in the list.
    return QuestionMarks ? QStringLiteral("?") : QStringLiteral(":F") + QString::number(F.No);
}

// Key conditions joined by " AND " and followed by a blank; with no key the
// condition is "1=1" (the writers refuse such runs before anything executes).
QString WhereText(const QStringList &Items)
{
    return Items.isEmpty() ? QStringLiteral("1=1") : Items.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
}

// A number as the locale writes it: optional sign, digits with at most one
// decimal separator, optional exponent. Checked as text so no digit of a
// long DECIMAL or BIGINT value is lost on the way.
bool IsNumberText(const QString &S, QChar DecimalSeparator)
{
    // Example with ',' as the separator: "-1,5e3" passes; "1," and ",5" pass (mantissa 1); "e5"
    // and "+" fail with no mantissa digit; "1e" fails with no exponent digit; "1a" fails because i
    // stops before the end.
    qsizetype i = 0;
    const qsizetype n = S.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && S.at(i) >= QLatin1Char('0') && S.at(i) <= QLatin1Char('9'))
            ++i;
        return i - start;
    };
    if (i < n && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && S.at(i) == DecimalSeparator) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (S.at(i) == QLatin1Char('e') || S.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// Characters as a user counts them: a pair of surrogates is one.
qsizetype CharacterCount(const QString &S)
{
    // Each low surrogate cancels one unit of its pair, so "a" followed by one emoji (3 UTF-16
    // units) counts 2.
    qsizetype count = S.size();
    for (QChar c : S)
        if (c.isLowSurrogate())
            --count;
    return count;
}

} // namespace

std::vector<TStatementKind> StatementsFor(TTransformationType T)
{
    // The returned order is the order of statements per record. ADDUPDATE and any unlisted type
    // give insert, update, count.
    switch (T) {
    case ttADD: return {skInsert};
    case ttADDONLY: return {skCount, skInsert};
    case ttUPDATE: return {skUpdate};
    case ttDELETE: return {skDelete};
    case ttADDUPDATE:
    default: return {skInsert, skUpdate, skCount};
    }
}

// Every type except ttADD selects rows by key, so Prepare demands a mapped key for all of them.
bool NeedsKey(TTransformationType T) { return T != ttADD; }

QString QuoteColumnName(const QString &Name)
{
    const QChar q = QLatin1Char('"');
    QString s = Name;
    // Adds only the missing quotes, so A becomes "A", while "A" and a half-quoted name are not
    // quoted twice.
    if (!s.startsWith(q))
        s.prepend(q);
    if (!Name.endsWith(q))
        s.append(q);
    return s;
}

QStringList SplitSqlScript(const QStringList &Script, const QString &Separator)
{
    QStringList statements;
    // Separator lines match after trimming and ASCII upper-casing, so with separator "go" a line "
    // GO " splits the script.
    const QString sep = AsciiUpper(TrimCtl(Separator));
    QStringList buffer;
    auto flush = [&] {
        const QString text = buffer.join(QLatin1Char('\n'));
        // Text between separators that is only blank is dropped, so leading, trailing or doubled
        // separators produce no empty statement.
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

TImporterDM::TImporterDM() = default;
TImporterDM::~TImporterDM() = default;

void TImporterDM::Log(const QString &Status, const QString &Text) const
{
    if (WriteToLog)
        WriteToLog(Status, Text);
}

QString TImporterDM::TargetTableName() const { return AnsiToWide(Connection.TargetTable); }

bool TImporterDM::ExecuteScript(const QStringList &Script, QString &Err)
{
    for (const QString &statement : SplitSqlScript(Script, AnsiToWide(Connection.SqlSeparator)))
        if (!ExecSql(statement, Err))
            return false;
    return true;
}

bool TImporterDM::SetValue(TQELFieldDef &F)
{
    // A mandatory mapped field fails only when it has neither a value nor a database default.
    if (F.Mandatory && F.Value.isEmpty() && F.DBDefault.isEmpty() && IsMapped(F)) {
        Log(kError, QStringLiteral("Mandatory field ") + F.Name + QStringLiteral(" is missing"));
        return false;
    }
    auto cantConvert = [&] {
        Log(kError, QStringLiteral("Can't convert value ") + F.Value + QStringLiteral(" to ") + F.DataType +
                        QStringLiteral(" for field ") + F.Name);
        return false;
    };
    switch (F.FieldKind) {
    case fkChar:
    case fkWideChar:
        // A length of 0 or less is an unbounded column (TEXT, "(max)").
        if (F.Length > 0 && CharacterCount(F.Value) > F.Length) {
            Log(kError, QStringLiteral("Value '") + F.Value + QStringLiteral("' is too long for field ") + F.Name);
            return false;
        }
        break;
    case fkFloat: {
        const QString clean = RemoveControlChars(F.Value);
        if (clean.isEmpty()) {
            F.Value.clear();
            F.VariantValue = QVariant();
            break;
        }
        const QChar sep = FormatSettings().DecimalSeparator;
        if (!IsNumberText(clean, sep))
            return cantConvert();
        // The value keeps the locale separator for logging. The variant carries "." so that "1,5"
        // is sent as "1.5".
        F.Value = clean;
        // Invariant text: exact for servers, and still readable as a double.
        QString invariant = clean;
        invariant.replace(sep, QLatin1Char('.'));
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
        int v = 0;
        // The parsed number replaces the text, so " 007" becomes "7", and the range error reports
        // that normalised value.
        if (!TryStrToInt(clean, v))
            return cantConvert();
        F.VariantValue = v;
        F.Value = QString::number(v);
        // SMALLINT takes -32768..32767; TINYINT takes 0..255, so -1 fails here.
        const bool inRange = F.FieldKind == fkSmallInt ? (v >= -32768 && v <= 32767) : (v >= 0 && v <= 255);
        if (!inRange) {
            Log(kError, QStringLiteral("Value '") + F.Value + QStringLiteral("' is too big for type ") + F.DataType +
                            QStringLiteral(" for  field ") + F.Name);
            return false;
        }
        break;
    }
    default:
        break;
    }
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
    // Clears any earlier cancellation and returns the refusal the last Prepare recorded.
    FCancelled = false;
    if (!FRefusal.isEmpty()) {
        Msg = FRefusal;
        return false;
    }
    return true;
}

bool TImporterDM::Finish(QString &) { return true; }

// Stand-ins until the database operations of the writer base are in place.
void TImporterDM::GetFieldDefs(const QString &Table, TQELFieldDefs &)
{
    throw EQelError(QStringLiteral("Cannot get list of fields for table ") + Table);
}
TExistsResult TImporterDM::RecordExists() { return erFailed; }
bool TImporterDM::InsertRecord() { return false; }
bool TImporterDM::UpdateRecord() { return false; }
bool TImporterDM::DeleteRecord() { return false; }
bool TImporterDM::ConnectForScript(QString &Msg)
{
    Msg = QStringLiteral("Not supported");
    return false;
}
bool TImporterDM::Disconnect(QString &) { return true; }

void TImporterDM::Prepare(TQELFieldDefs &FieldDefs, const QString &)
{
    // Cleared first, so a refusal from an earlier table does not carry over.
    FRefusal.clear();
    const TTransformationType T = Connection.TransformationType;
    if (!NeedsKey(T))
        return;
    for (const TQELFieldDef &F : FieldDefs)
        if (F.Key && IsMapped(F))
            return;
    FRefusal = QStringLiteral("No key field is mapped for table ") + TargetTableName() + QStringLiteral(": ") +
               TransformationTypeWord(T) +
               QStringLiteral(" needs at least one mapped key field to select rows. Nothing was written");
}

void TImporterDM::BuildInsertStatement(TQELFieldDefs &FieldDefs, int &ParamCount, QString &Sql,
                                       bool QuestionMarks)
{
    ParamCount = 0;
    QStringList columns, values;
    for (TQELFieldDef &F : FieldDefs) {
        // Reset for every field, so unmapped or SQL-function fields show -1 rather than a stale
        // position.
        F.ParamNumbers[pnInsert] = -1;
        if (!IsMapped(F))
            continue;
        columns << QuoteColumnName(F.Name);
        if (F.MappingType == mtSqlFunction) {
            values << F.Expression;
        } else {
            values << Param(QuestionMarks, F);
            // Positions count only parameterised fields: with A as a value, B as an SQL function
            // and C as a value, A gets 0 and C gets 1, and ParamCount is 2.
            F.ParamNumbers[pnInsert] = ParamCount++;
        }
    }
    // The list's final "," becomes a blank; an empty list stays empty.
    auto list = [](const QStringList &L) {
        return L.isEmpty() ? QString() : L.join(QLatin1Char(',')) + QLatin1Char(' ');
    };
    Sql = QStringLiteral("insert into ") + TargetTableName() + QStringLiteral(" (") + list(columns) +
          QStringLiteral(") values (") + list(values) + QStringLiteral(" )");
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
            keys << QuoteColumnName(F.Name) + QLatin1Char('=') + F.Expression;
            continue;
        }
        if (QuestionMarks)
            keys << QuoteColumnName(F.Name) + QStringLiteral("=?");
        else
            keys << QStringLiteral(" \"") + F.Name + QStringLiteral("\"=:F") + QString::number(F.No);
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
            keys << QuoteColumnName(F.Name) + QLatin1Char('=') + F.Expression;
            continue;
        }
        // Each key condition starts with a blank, so the text reads `where  "Id"=:F3 `.
        keys << QLatin1Char(' ') + QuoteColumnName(F.Name) + QLatin1Char('=') + Param(QuestionMarks, F);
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
            return QuoteColumnName(F.Name) + QLatin1Char('=') + F.Expression;
        // Assignments come before keys, so with non-key B and key A, B gets 0 and A gets 1,
        // matching their order in the SQL.
        F.ParamNumbers[pnUpdate] = count++;
        const QString text = QuoteColumnName(F.Name) + QLatin1Char('=') + Param(QuestionMarks, F);
        return QuestionMarks ? text : QLatin1Char(' ') + text;
    };
    QStringList assignments, keys;
    for (TQELFieldDef &F : FieldDefs) {
        // Only this first pass resets the slots, and it covers every field, including the keys the
        // second pass numbers.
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
