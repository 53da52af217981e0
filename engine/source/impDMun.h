#pragma once
// Looks at a database before a transfer: the servers of a database kind,
// the tables (and views) of a connection, and a trial connection. Kinds are
// "ODBC", "ORACLE" and "SQL SERVER". Every failure is raised as an EQelError
// whose text never holds a readable password.

#include "AdoConnection.h"
#include "OracleClient.h"

#include <QString>
#include <QStringList>

class TimpDM {
public:
    TimpDM();
    ~TimpDM();
    TimpDM(const TimpDM &) = delete;
    TimpDM &operator=(const TimpDM &) = delete;

    // Clears List, then fills it; an unknown kind (compared exactly) leaves it empty.
    void ListServers(const QString &Kind, QStringList &List);
    // Tables of a connection; views too when IncludeViews. ShowSystemTables
    // matters for ODBC only. The kind is compared exactly.
    void ListTables(const QString &Kind, const QString &Server, const QString &Database, const QString &UserName,
                    const QString &Password, QStringList &List, bool ShowSystemTables, bool IncludeViews);
    // Returns when the connection can be made; raises otherwise. The kind is
    // taken without regard to case. An Oracle session stays logged on.
    void TestConnection(const QString &Kind, const QString &Server, const QString &Database,
                        const QString &UserName, const QString &Password);

    TAdoConnection adc;
    TOracleSession os;
    TOracleQuery ods;    // the user's tables and views; lines 1 and 4 switch the views
    TOracleQuery odsSeq; // the user's sequences, "NAME.nextval"

private:
    void LogOnOracle(const QString &Server, const QString &UserName, const QString &Password);
    void OpenSqlServer(const QString &Server, const QString &Database, const QString &UserName,
                       const QString &Password);
};
