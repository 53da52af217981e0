/*
 * Maps between the database type texts the combos hold and the engine's type values, and derives
 * from a type what the connection pages show: the server label, the loading-options tab, whether a
 * database row appears, and the default statement separator. The source helpers give the label and
 * the kind strings used to list and to test a source connection. ExportQueryBuilderConnection
 * packs the export tab's fields into a writer connection and turns it into a connection string
 * with WriterConnectionToAdo. None of the functions reads a window.
 */
#include "WizardConnRules.h"

#include "qeltools.h"

TDataTargetType TargetDbTypeFromText(const QString &Text)
{
    // Matching is exact and case-sensitive, so "oracle" reads as ODBC.
    if (Text == QLatin1String("ORACLE"))
        return dtOracle;
    if (Text == QLatin1String("SQL SERVER"))
        return dtSqlServer;
    return dtODBC;
}

QString TargetDbTypeText(TDataTargetType Type)
{
    switch (Type) {
    case dtOracle: return QStringLiteral("ORACLE");
    case dtSqlServer: return QStringLiteral("SQL SERVER");
    // Any other type, dtNone included, shows as ODBC.
    default: return QStringLiteral("ODBC");
    }
}

TTargetTypeView TargetTypeView(const QString &Kind, const QString &Separator)
{
    TTargetTypeView v;
    v.Separator = Separator;
    if (Kind == QLatin1String("ODBC")) {
        v.Known = true;
        v.ServerLabel = QStringLiteral("Data Source:");
        v.AdvancedTab = 2;
    } else if (Kind == QLatin1String("ORACLE")) {
        v.Known = true;
        v.ServerLabel = QStringLiteral("Tns Name:");
        v.AdvancedTab = 0;
        // A separator already chosen is kept; only an empty one gets the type's default.
        if (Separator.isEmpty())
            v.Separator = QStringLiteral("/");
    } else if (Kind == QLatin1String("SQL SERVER")) {
        v.Known = true;
        v.ServerLabel = QStringLiteral("Server Name:");
        v.AdvancedTab = 1;
        v.ShowDatabase = true;
        if (Separator.isEmpty())
            v.Separator = QStringLiteral("GO");
    }
    return v;
}

QString SourceServerLabel(TDataSourceType Type)
{
    if (Type == dsSqlServer)
        return QStringLiteral("Server Name:");
    if (Type == dsODBC)
        return QStringLiteral("Data Source:");
    // Any other source type, Oracle included, is labelled TNS.
    return QStringLiteral("TNS:");
}

QString SourceListKind(TDataSourceType Type)
{
    if (Type == dsSqlServer)
        return QStringLiteral("SQL SERVER");
    if (Type == dsOracle)
        return QStringLiteral("ORACLE");
    return QStringLiteral("ODBC");
}

QString SourceCheckKind(TDataSourceType Type)
{
    if (Type == dsSqlServer)
        return QStringLiteral("SQLSERVER");
    if (Type == dsODBC)
        return QStringLiteral("ODBC");
    return QStringLiteral("ORACLE");
}

QString ExportQueryBuilderConnection(const QString &Kind, const QString &Server, const QString &UserName,
                                     const QString &Password, const QString &Database)
{
    TWriterConnection c;
    // Any kind other than ODBC and ORACLE, a blank one included, becomes SQL Server.
    c.TargetType = Kind == QLatin1String("ODBC")     ? dtODBC
                   : Kind == QLatin1String("ORACLE") ? dtOracle
                                                     : dtSqlServer;
    c.Server = WideToAnsi(Server);
    c.UserName = WideToAnsi(UserName);
    c.Password = WideToAnsi(Password);
    c.Database = WideToAnsi(Database);
    return WriterConnectionToAdo(c);
}
