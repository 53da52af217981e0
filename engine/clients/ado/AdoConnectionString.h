#pragma once
// Reading the OLE DB style connection strings the system builds
// ("Provider=SQLOLEDB.1;Password=...;User ID=...") and the ODBC connection
// each one stands for.

#include <QString>

#include <utility>
#include <vector>

// The key=value pairs in order, values unquoted. False with a message when a
// quoted value is not closed or is followed by more than blanks.
bool ParseAdoConnectionString(const QString &S, std::vector<std::pair<QString, QString>> &Pairs, QString &Msg);

// Where an ADO connection string leads.
struct TAdoTarget {
    enum TRoute { arOdbc, arOracle };
    TRoute Route = arOdbc;
    QString Provider;       // as written
    QString Odbc;           // a data source name, or a connection string holding DRIVER=
    QString UserName;       // with a data source name, and for Oracle
    QString Password;
    QString OracleDatabase; // net service name
};

// SQLOLEDB: the SQL Server ODBC driver named by SqlServerOdbcDriver(), with
// SERVER, DATABASE and UID/PWD or a trusted connection; MSDASQL: its Extended
// Properties as they are, or its Data Source as a data source name with the
// user and password; OraOLEDB.Oracle: the Oracle client with the Data Source
// as net service name. No provider means MSDASQL. False with a message for
// any other provider or a malformed string (the message never holds a
// password).
bool AdoToOdbc(const QString &ConnectionString, TAdoTarget &Target, QString &Msg);

// Name of the ODBC driver that reaches SQL Server ("SQL Server" unless set).
QString SqlServerOdbcDriver();
void SetSqlServerOdbcDriver(const QString &Name);
