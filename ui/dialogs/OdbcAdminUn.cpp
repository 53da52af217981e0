/*
 * Reads the administrator command from the stored settings and starts it detached, as a program
 * followed by its arguments.
 */
#include "OdbcAdminUn.h"

#include "FormStorageUn.h"
#include "UiPrompts.h"

#include <QProcess>

QString OdbcAdministratorCommand()
{
    return TFormStorage(QStringLiteral("Wizard\\")).ReadString(QStringLiteral("ODBCAdministrator")).trimmed();
}

void StartOdbcAdministrator(QWidget *Parent)
{
    const QString command = OdbcAdministratorCommand();
    QStringList args = QProcess::splitCommand(command);
    // An empty or blank setting starts nothing and shows no error.
    if (args.isEmpty())
        return;
    const QString program = args.takeFirst();
    if (!QProcess::startDetached(program, args))
        ShowError(Parent, QStringLiteral("Could not start the ODBC administrator: ") + command);
}
