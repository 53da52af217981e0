// Connection strings for every source and target kind, and the Oracle
// client's net service names.
#include "qeltools.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The connection kinds the string builders tell apart; every source or target type not listed maps
// to Other, for which odbcString returns an empty text.
enum class Kind { Excel, Access, Dbf, SqlServer, Oracle, Odbc, Other };

// The fields of a reader or writer connection in one shape, already wide text, so the builders
// below serve both directions.
struct ConnParts {
    Kind kind = Kind::Other;
    QString file, folder, server, database, user, password;
    // True when the connection's version number is nonzero; it selects the driver that also lists
    // the newer file extensions.
    bool newerExcel = false, newerAccess = false;
};

Kind sourceKind(TDataSourceType t)
{
    switch (t) {
    case dsExcel: return Kind::Excel;
    case dsAccess: return Kind::Access;
    case dsDbf: return Kind::Dbf;
    case dsSqlServer: return Kind::SqlServer;
    case dsOracle: return Kind::Oracle;
    case dsODBC: return Kind::Odbc;
    default: return Kind::Other;
    }
}

Kind targetKind(TDataTargetType t)
{
    switch (t) {
    case dtExcel: return Kind::Excel;
    case dtAccess: return Kind::Access;
    case dtDbf: return Kind::Dbf;
    case dtSqlServer: return Kind::SqlServer;
    case dtOracle: return Kind::Oracle;
    case dtODBC: return Kind::Odbc;
    default: return Kind::Other;
    }
}

// Every text field is read as system-code-page bytes through AnsiToWide.
ConnParts partsOf(const TReaderConnection &C)
{
    ConnParts p;
    p.kind = sourceKind(C.SourceType);
    p.file = AnsiToWide(C.SourceFile);
    p.folder = AnsiToWide(C.SourceDirectory);
    p.server = AnsiToWide(C.ServerName);
    p.database = AnsiToWide(C.Database);
    p.user = AnsiToWide(C.UserName);
    p.password = AnsiToWide(C.Password);
    p.newerExcel = C.ExcelVersion != 0;
    p.newerAccess = C.AccessVersion != 0;
    return p;
}

// The writer's server comes from Server where the reader's comes from ServerName; otherwise the
// two copies match field for field.
ConnParts partsOf(const TWriterConnection &C)
{
    ConnParts p;
    p.kind = targetKind(C.TargetType);
    p.file = AnsiToWide(C.TargetFile);
    p.folder = AnsiToWide(C.TargetDirectory);
    p.server = AnsiToWide(C.Server);
    p.database = AnsiToWide(C.Database);
    p.user = AnsiToWide(C.UserName);
    p.password = AnsiToWide(C.Password);
    p.newerExcel = C.ExcelVersion != 0;
    p.newerAccess = C.AccessVersion != 0;
    return p;
}

// A user name or password counts as given only when something besides blanks and control
// characters remains; otherwise the SQL Server strings ask for integrated authentication.
bool credentialsGiven(const ConnParts &p)
{
    return !TrimCtl(p.user).isEmpty() || !TrimCtl(p.password).isEmpty();
}

// Builds the ODBC string for the file kinds and SQL Server; Oracle, Odbc and Other give an empty
// text. target adds ReadOnly=0 to the Excel string.
QString odbcString(const ConnParts &p, bool target)
{
    // The file name is braced by OdbcValue when it holds a separator, e.g. C:\a;b.xls becomes
    // {C:\a;b.xls}.
    const QString v = OdbcValue(p.file);
    switch (p.kind) {
    case Kind::Excel:
        return (p.newerExcel ? QStringLiteral("DRIVER={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};")
                             : QStringLiteral("DRIVER={Microsoft Excel Driver (*.xls)};"))
            + QStringLiteral("IMEX=1;MaxScanRows=0;DBQ=") + v
            + (target ? QStringLiteral(";ReadOnly=0;") : QStringLiteral(";"));
    case Kind::Access:
        return (p.newerAccess ? QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=")
                              : QStringLiteral("DRIVER={Microsoft Access Driver (*.MDB)};DBQ="))
            + v + QLatin1Char(';');
    // The FoxPro driver is given the folder, not the file: SourceDB names the directory that holds
    // the tables.
    case Kind::Dbf:
        return QStringLiteral("Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;Exclusive=No;"
                              "Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO;SourceDB=")
            + OdbcValue(p.folder) + QLatin1Char(';');
    // Credentials are written only when credentialsGiven; otherwise Trusted_Connection=Yes is used
    // instead of Uid and Pwd.
    case Kind::SqlServer: {
        QString s = QStringLiteral("Driver={SQL Server};Server=") + OdbcValue(p.server) + QStringLiteral(";Database=")
            + OdbcValue(p.database);
        if (credentialsGiven(p))
            s += QStringLiteral(";Uid=") + OdbcValue(p.user) + QStringLiteral(";Pwd=") + OdbcValue(p.password);
        else
            s += QStringLiteral(";Trusted_Connection=Yes");
        return s;
    }
    default:
        return {};
    }
}

// Wraps an ODBC string for the OLE DB provider for ODBC: inner double quotes are doubled so the
// whole string stands as one quoted value, e.g. DBQ=a"b becomes Extended Properties="DBQ=a""b".
QString extendedProperties(const QString &odbc)
{
    QString inner = odbc;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + inner + QLatin1Char('"');
}

// Passwords are never kept readable by the connection: Persist Security Info
// is always False.
QString adoString(const ConnParts &p, bool target)
{
    // Oracle, SQL Server and Odbc get native OLE DB strings; every other kind goes through the
    // wrapped ODBC string, so Other ends as Extended Properties="".
    switch (p.kind) {
    case Kind::Oracle:
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Password=") + OleDbValue(p.password)
            + QStringLiteral(";User ID=") + OleDbValue(p.user) + QStringLiteral(";Data Source=")
            + OleDbValue(p.server) + QStringLiteral(";Persist Security Info=False");
    // Without credentials Integrated Security=SSPI is added, and the Password and User ID keys are
    // still written, empty.
    case Kind::SqlServer:
        return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;")
            + (credentialsGiven(p) ? QString() : QStringLiteral("Integrated Security=SSPI;"))
            + QStringLiteral("Password=") + OleDbValue(p.password) + QStringLiteral(";User ID=")
            + OleDbValue(p.user) + QStringLiteral(";Initial Catalog=") + OleDbValue(p.database)
            + QStringLiteral(";Data Source=") + OleDbValue(p.server);
    // A server text that holds DRIVER= in any case is taken as a complete ODBC string and wrapped;
    // any other is used as the data source name.
    case Kind::Odbc:
        if (p.server.toUpper().contains(QLatin1String("DRIVER=")))
            return extendedProperties(p.server);
        return QStringLiteral("Provider=MSDASQL.1;Password=") + OleDbValue(p.password)
            + QStringLiteral(";User ID=") + OleDbValue(p.user) + QStringLiteral(";Data Source=")
            + OleDbValue(p.server) + QStringLiteral(";Persist Security Info=False");
    default:
        return extendedProperties(odbcString(p, target));
    }
}

} // namespace

// The braces mark where the value ends, so only a "}" inside needs doubling: p}w=d becomes
// {p}}w=d}. An empty value stays empty.
QString OdbcValue(const QString &Value)
{
    static const QString special = QStringLiteral(";{}=");
    // The first special character found decides; the rest of the value is not scanned.
    for (QChar c : Value)
        if (special.contains(c)) {
            QString v = Value;
            v.replace(QLatin1Char('}'), QLatin1String("}}"));
            return QLatin1Char('{') + v + QLatin1Char('}');
        }
    return Value;
}

// A value that ends with a blank is quoted too; only double quotes are doubled, so say "hi";
// becomes "say ""hi"";" and a value starting with a single quote keeps it as it is inside the
// double quotes.
QString OleDbValue(const QString &V)
{
    const bool needs = V.contains(QLatin1Char(';'))
        || (!V.isEmpty() && (V.front() == QLatin1Char('"') || V.front() == QLatin1Char('\'')
                             || V.front() == QLatin1Char(' ') || V.back() == QLatin1Char(' ')));
    if (!needs)
        return V;
    QString inner = V;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The reader strings leave out Excel's ReadOnly=0; the writer strings add it.
QString ReaderConnectionToOdbc(const TReaderConnection &C) { return odbcString(partsOf(C), false); }
QString WriterConnectionToOdbc(const TWriterConnection &C) { return odbcString(partsOf(C), true); }
QString ReaderConnectionToAdo(const TReaderConnection &C) { return adoString(partsOf(C), false); }
QString WriterConnectionToAdo(const TWriterConnection &C) { return adoString(partsOf(C), true); }

// Reduces a tnsnames.ora text to its net service names: every top-level parenthesized group is cut
// out with its contents, and comments, blanks and line ends are dropped, so ORCL =
// (DESCRIPTION=...) followed by TEST=(...) on the next line becomes ORCL=TEST=.
QString ExtractTnsAliases(const QString &Text)
{
    QString s = Text;
    // Neither count is ever decremented: depth counts every "(" of the current group and closings
    // every ")", and the group ends when the two are equal, which in balanced text is its matching
    // ")".
    int depth = 0, closings = 0;
    qsizetype open = -1;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('(')) {
            if (++depth == 1)
                open = i;
            ++i;
        } else if (c == QLatin1Char(')') && depth > 0) {
            if (++closings == depth) {
                // The group is removed in place and the scan resumes at its first position, which
                // now holds the character after it.
                s.remove(open, i - open + 1);
                i = open;
                depth = closings = 0;
                open = -1;
            } else {
                ++i;
            }
        } else if (c == QLatin1Char('#')) {
            // a comment runs to the end of its line, whatever the line end
            qsizetype end = i;
            // The line end itself stays, and the blank branch drops it on the next pass.
            while (end < s.size() && s.at(end) != QLatin1Char('\n') && s.at(end) != QLatin1Char('\r'))
                ++end;
            s.remove(i, end - i);
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' ')) {
            s.remove(i, 1);
        } else {
            ++i;
        }
    }
    return s;
}

// AnsiToWide keeps a byte-order mark, so the three UTF-8 BOM bytes are dropped here before the
// rest is converted from the system code page.
QString LoadTextFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EQelError(QStringLiteral("Cannot open file ") + FileName + QStringLiteral(": ") + f.errorString());
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return AnsiToWide(bytes);
}

QString FindOracleHome()
{
    // A Linux client names its home in the environment; the registry keeps
    // the record of an installed client's last home.
    const QString env = qEnvironmentVariable("ORACLE_HOME");
    if (!env.isEmpty())
        return env;
    TRegistry reg(TRegistryRoot::LocalMachine);
    QString last;
    if (reg.OpenKeyReadOnly(QStringLiteral("Software\\ORACLE\\ALL_HOMES"))) {
        last = reg.ReadString(QStringLiteral("LAST_HOME"));
        reg.CloseKey();
    }
    // With no LAST_HOME a fixed default key is tried; otherwise its value is appended, so a
    // LAST_HOME of 0 opens Software\ORACLE\HOME0. A key that cannot be opened gives an empty text.
    const QString key = last.isEmpty() ? QStringLiteral("Software\\ORACLE\\KEY_OraDb10g_home1")
                                       : QStringLiteral("Software\\ORACLE\\HOME") + last;
    if (!reg.OpenKeyReadOnly(key))
        return {};
    return reg.ReadString(QStringLiteral("ORACLE_HOME"));
}

// TNS_ADMIN comes first, then the admin folders under the Oracle home in the listed order; the
// first path that is a file decides, and when it cannot be opened the result is empty rather than
// the next candidate.
QString GetTnsAliases()
{
    QStringList candidates;
    const QString tnsAdmin = qEnvironmentVariable("TNS_ADMIN");
    if (!tnsAdmin.isEmpty())
        candidates << QDir(tnsAdmin).filePath(QStringLiteral("tnsnames.ora"));
    const QString home = FindOracleHome();
    if (!home.isEmpty())
        for (const char *sub : {"network/admin", "net8/admin", "net80/admin", "net81/admin"})
            candidates << QDir(home).filePath(QLatin1String(sub) + QStringLiteral("/tnsnames.ora"));
    for (const QString &file : candidates)
        if (QFileInfo(file).isFile()) {
            try {
                return ExtractTnsAliases(LoadTextFile(file));
            } catch (const EQelError &) {
                return {};
            }
        }
    return {};
}
