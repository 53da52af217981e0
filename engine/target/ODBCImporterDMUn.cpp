#include "ODBCImporterDMUn.h"

#include "qeltools.h"

bool TODBCImporterDM::SetValue(TQELFieldDef &FieldDef) { return BindStatementValue(FieldDef); }

bool TODBCImporterDM::Connect(QString &Msg)
{
    if (!TImporterDM::Connect(Msg))
        return false;
    if (!OpenConnection(Msg)) {
        Msg = QStringLiteral("Failed to Connect : ") + Msg;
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
        QString listed = TrimCtl(Table);
        if (listed.contains(QLatin1Char(' ')) && !listed.contains(QLatin1Char('"')))
            listed = QLatin1Char('"') + listed + QLatin1Char('"');
        else
            listed = Table;
        QString source, user, password;
        ConnectionChoice(source, user, password);
        TakeColumnBindings(FieldDefs, source, QString(), user, password, listed);
    }
    BuildStatements(FieldDefs);
}
