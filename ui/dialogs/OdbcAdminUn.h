#pragma once
// The ODBC data source administrator: a program named by the setting
// "ODBCAdministrator" under the application's key "Wizard" (the one the
// wizard reads; for instance "ODBCManageDataSourcesQ5"), arguments allowed.
// The buttons that open it are shown only while the setting names one.

#include <QString>

class QWidget;

QString OdbcAdministratorCommand();
// Starts the command without waiting for it; an error box when it cannot start.
void StartOdbcAdministrator(QWidget *Parent);
