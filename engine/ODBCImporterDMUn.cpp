/*
 * Writes through ODBC by running the base checks first: Connect reports the base refusal before
 * opening the connection, and Prepare lists the table's ODBC columns to bind fields. A failed
 * listing becomes the refusal that the next Connect returns.
 */
#include "ODBCImporterDMUn.h"

#include "qeltools.h"

bool TODBCImporterDM::SetValue(TQELFieldDef &FieldDef) { return BindStatementValue(FieldDef); }

bool TODBCImporterDM::Connect(QString &Msg)
{
    if (!TImporterDM::Connect(Msg))
        return false;
    if (!OpenConnection(Msg)) {
        Msg = QStringLiteral("Failed to Connect : ") + Msg;
        // The half-opened connection is released and the message is prefixed before failure is
        // returned.
        Release();
        return false;
    }
    return StartStatements(Msg);
}

bool TODBCImporterDM::Finish(QString &Msg) { return EndStatements(Msg); }

void TODBCImporterDM::Prepare(TQELFieldDefs &FieldDefs, const QString &Table)
{
    TImporterDM::Prepare(FieldDefs, Table);
    if (FRefusal.isEmpty()) {
        // Only the column listing needs a name with a blank quoted.
        QString listed = Table;
        const QString trimmed = TrimCtl(Table);
        // A name with a blank and no quote is quoted only for listing, so Order Details becomes
        // "Order Details".
        if (trimmed.contains(QLatin1Char(' ')) && !trimmed.contains(QLatin1Char('"')))
            listed = QLatin1Char('"') + trimmed + QLatin1Char('"');
        QString source, user, password, msg;
        ConnectionChoice(source, user, password);
        TODBCFieldDescs descs;
        bool listedOk = false;
        try {
            listedOk = GetOdbcTableFields(source, QString(), user, password, listed, descs, msg);
        } catch (const EQelError &e) {
            msg = e.Message;
        }
        if (listedOk)
            TakeColumnBindings(FieldDefs, descs);
        else
            FRefusal = QStringLiteral("Cannot get list of fields for table ") + Table + QStringLiteral(" Error: ") + msg;
    }
    // Runs even when a refusal is set; the refusal is reported by the next Connect.
    BuildStatements(FieldDefs);
}
