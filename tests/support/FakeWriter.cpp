/*
 * Stands in for the target writer with a table kept in memory. GetFieldDefs hands out the
 * configured Columns, and Prepare keeps a pointer to the engine's field list. Each later call
 * reads the current record's values through that pointer, so Prepare must run before any record
 * call. Each operation first writes its name into Journal and then either fails as its flag says
 * or acts on Rows. InsertRecord also appends to InsertedRows, and ExecSql collects statements in
 * Executed.
 */
#include "FakeWriter.h"

#include "qeltools.h"

namespace vxtest {

TQELFieldDef FakeColumn(const char *Name, const char *DataType, int Length, bool Mandatory)
{
    // The kind comes from the type text through SqlTypeToFieldKind, so a column behaves as its
    // declared SQL type.
    TQELFieldDef f;
    f.Name = QString::fromUtf8(Name);
    f.DataType = QString::fromUtf8(DataType);
    f.Length = Length;
    f.Mandatory = Mandatory;
    f.FieldKind = SqlTypeToFieldKind(f.DataType);
    return f;
}

void TFakeWriter::GetFieldDefs(const QString &Table, TQELFieldDefs &FieldDefs)
{
    // The journal entry comes before the error check, so a failing call is still recorded.
    Journal << QStringLiteral("GetFieldDefs ") + Table;
    if (!FieldsError.isEmpty())
        throw EQelError(FieldsError);
    FieldDefs = Columns;
    // Numbers the columns from 1 in list order: Columns {A, B} give No 1 and 2.
    for (size_t i = 0; i < FieldDefs.size(); ++i)
        FieldDefs[i].No = int(i) + 1;
}

void TFakeWriter::Prepare(TQELFieldDefs &FieldDefs, const QString &Table)
{
    Journal << QStringLiteral("Prepare ") + Table;
    TImporterDM::Prepare(FieldDefs, Table);
    // The pointer stays on the caller's list, so that list must outlive every later record call.
    FDefs = &FieldDefs;
}

bool TFakeWriter::Connect(QString &Msg)
{
    Journal << QStringLiteral("Connect");
    // The base class's refusal wins with its own message; ConnectOk is only consulted after the
    // base connected.
    if (!TImporterDM::Connect(Msg))
        return false;
    if (!ConnectOk) {
        Msg = ConnectMessage;
        return false;
    }
    return true;
}

bool TFakeWriter::SetValue(TQELFieldDef &F)
{
    // Clearing first keeps a message from an earlier value off this one.
    F.ErrorMessage.clear();
    // A value in both sets is treated as refused with a message, since this check comes first.
    if (RefusedValues.contains(F.Value)) {
        F.ErrorMessage = QStringLiteral("value refused");
        return false;
    }
    if (SilentlyRefused.contains(F.Value))
        return false;
    return TImporterDM::SetValue(F);
}

QString TFakeWriter::KeyOfCurrent() const
{
    QStringList key;
    // Only mapped key fields count, in field order: values "7" and "A" give "7|A"; with no key
    // field the key is empty.
    for (const TQELFieldDef &F : *FDefs)
        if (F.Key && F.MappingType != mtNotMapped)
            key << F.Value;
    return key.join(QLatin1Char('|'));
}

QStringList TFakeWriter::CurrentValues() const
{
    QStringList values;
    for (const TQELFieldDef &F : *FDefs) {
        // The checks run in this order, so a mapped field with an empty value shows "NULL" even if
        // it carries a timestamp; a timestamp shows its date only, e.g. 2003-01-05.
        if (F.MappingType == mtNotMapped)
            values << QStringLiteral("<none>");
        else if (F.MappingType == mtSqlFunction)
            values << QStringLiteral("=") + F.Expression;
        else if (F.Value.isEmpty())
            values << QStringLiteral("NULL");
        else if (!IsEmptyTimeStamp(F.TimeStamp))
            values << QStringLiteral("%1-%2-%3")
                          .arg(F.TimeStamp.Year, 4, 10, QLatin1Char('0'))
                          .arg(F.TimeStamp.Month, 2, 10, QLatin1Char('0'))
                          .arg(F.TimeStamp.Day, 2, 10, QLatin1Char('0'));
        else
            values << F.Value;
    }
    return values;
}

TExistsResult TFakeWriter::RecordExists()
{
    Journal << QStringLiteral("Exists ") + KeyOfCurrent();
    // Marks the write as failed as well as recording the message, before answering erFailed.
    if (ExistsFails) {
        FWriteFailed = true;
        RecordFailed(QStringLiteral("Count failed: no connection"));
        return erFailed;
    }
    return Rows.count(KeyOfCurrent()) ? erFound : erNotFound;
}

bool TFakeWriter::InsertRecord()
{
    const QString key = KeyOfCurrent();
    Journal << QStringLiteral("Insert ") + key;
    // The counter is read before it grows, so 0 raises on the first insert and -1 on none; inserts
    // that raise or fail still count.
    if (Inserts++ == ThrowOnInsert)
        throw EQelError(QStringLiteral("Connection lost"));
    if (!InsertOk) {
        RecordFailed(QStringLiteral("Insert failed: constraint"));
        return false;
    }
    const QStringList values = CurrentValues();
    InsertedRows << values.join(QLatin1Char(','));
    // A keyless row is stored under its position in InsertedRows, so the third one lands under
    // "3"; a repeated key overwrites.
    Rows[key.isEmpty() ? QString::number(InsertedRows.size()) : key] = values;
    return true;
}

bool TFakeWriter::UpdateRecord()
{
    const QString key = KeyOfCurrent();
    Journal << QStringLiteral("Update ") + key;
    // Updating a key the table does not hold fails like a refused update.
    if (!UpdateOk || !Rows.count(key))
        return false;
    Rows[key] = CurrentValues();
    return true;
}

bool TFakeWriter::DeleteRecord()
{
    const QString key = KeyOfCurrent();
    Journal << QStringLiteral("Delete ") + key;
    // Deleting a missing key still succeeds; erase leaves the map unchanged.
    if (!DeleteOk)
        return false;
    Rows.erase(key);
    return true;
}

bool TFakeWriter::Finish(QString &Msg)
{
    Cancelled = FCancelled;
    Journal << QStringLiteral("Finish") + (FCancelled ? QStringLiteral(" cancelled") : QString());
    // The configured losses and rollbacks are handed over before FinishOk is checked, so they hold
    // on a failed finish too.
    FRowsLost = LostAtFinish;
    FRolledBack = RollsBackAll;
    FRowsRolledBack = RollsBackRows;
    if (!FinishOk) {
        Msg = FinishMessage;
        return false;
    }
    return true;
}

bool TFakeWriter::ConnectForScript(QString &Msg)
{
    Journal << QStringLiteral("ConnectForScript");
    if (!ScriptConnectOk) {
        Msg = ConnectMessage;
        return false;
    }
    return true;
}

bool TFakeWriter::ExecSql(const QString &Sql, QString &Err)
{
    // Every statement is recorded, failing ones included; a statement fails when it contains any
    // listed text anywhere.
    Executed << Sql;
    for (const QString &s : FailingStatements)
        if (Sql.contains(s)) {
            Err = ExecError;
            return false;
        }
    return true;
}

bool TFakeWriter::Disconnect(QString &)
{
    // Always succeeds.
    Journal << QStringLiteral("Disconnect");
    return true;
}

} // namespace vxtest
