/*
 * Checks how reader and writer connection settings become ODBC and ADO connection strings, and how
 * TNS aliases and the Oracle home are found. The string tests compare exact output over case
 * tables, one source kind and driver version per row. The lookup tests steer FindOracleHome and
 * GetTnsAliases through the ORACLE_HOME, TNS_ADMIN and VX_REGISTRY_FILE variables and through
 * files in a temporary directory, so within each test the order in which these are set and unset
 * decides which lookup applies.
 */
#include "Registry.h"
#include "TestSupport.h"
#include "qeltools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Every location field is filled so that each kind shows which one it takes: Excel and Access both
// use SourceFile, DBF the directory, and SQL Server the server and database.
TReaderConnection source(TDataSourceType t)
{
    TReaderConnection c;
    c.SourceType = t;
    c.SourceFile = "/data/book.xls";
    c.SourceDirectory = "/data/dbf";
    c.ServerName = "SRV";
    c.Database = "Sales";
    return c;
}
}

TEST(ConnectionStrings, OdbcForEverySourceKind)
{
    struct Case {
        TDataSourceType type;
        uint8_t version;
        const char *user, *password;
        const char *expected;
    };
    // Version 1 picks the drivers that name several extensions and 0 the older ones. A user of
    // blanks only gives Trusted_Connection. A password holding ; or } is wrapped in braces with }
    // doubled, so p;w}x becomes {p;w}}x}. Text, ODBC and Oracle sources give an empty string.
    const Case cases[] = {
        {dsExcel, 1, "", "", "DRIVER={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};IMEX=1;MaxScanRows=0;DBQ=/data/book.xls;"},
        {dsExcel, 0, "", "", "DRIVER={Microsoft Excel Driver (*.xls)};IMEX=1;MaxScanRows=0;DBQ=/data/book.xls;"},
        {dsAccess, 1, "", "", "DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/data/book.xls;"},
        {dsAccess, 0, "", "", "DRIVER={Microsoft Access Driver (*.MDB)};DBQ=/data/book.xls;"},
        {dsDbf, 0, "", "", "Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;Exclusive=No;Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO;SourceDB=/data/dbf;"},
        {dsSqlServer, 0, "sa", "pw", "Driver={SQL Server};Server=SRV;Database=Sales;Uid=sa;Pwd=pw"},
        {dsSqlServer, 0, "  ", "", "Driver={SQL Server};Server=SRV;Database=Sales;Trusted_Connection=Yes"},
        {dsSqlServer, 0, "u", "p;w}x", "Driver={SQL Server};Server=SRV;Database=Sales;Uid=u;Pwd={p;w}}x}"},
        {dsText, 0, "", "", ""},
        {dsODBC, 0, "", "", ""},
        {dsOracle, 0, "", "", ""},
    };
    for (const Case &c : cases) {
        TReaderConnection r = source(c.type);
        // One version value feeds both fields, so each row covers Excel and Access alike.
        r.ExcelVersion = r.AccessVersion = c.version;
        r.UserName = c.user;
        r.Password = c.password;
        EXPECT_EQ(ReaderConnectionToOdbc(r), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(ConnectionStrings, OdbcTargets)
{
    // A writer to Excel adds ReadOnly=0, a DBF directory holding = is wrapped in braces, and an
    // empty SQL Server password still writes Pwd=.
    TWriterConnection w;
    w.TargetType = dtExcel;
    w.TargetFile = "/out/b.xls";
    EXPECT_EQ(WriterConnectionToOdbc(w),
              QStringLiteral("DRIVER={Microsoft Excel Driver (*.xls)};IMEX=1;MaxScanRows=0;DBQ=/out/b.xls;ReadOnly=0;"));
    w.TargetType = dtDbf;
    w.TargetDirectory = "/out/a=b";
    EXPECT_TRUE(WriterConnectionToOdbc(w).endsWith(QStringLiteral("SourceDB={/out/a=b};")));
    w.TargetType = dtSqlServer;
    w.Server = "S";
    w.Database = "D";
    w.UserName = "u";
    EXPECT_EQ(WriterConnectionToOdbc(w), QStringLiteral("Driver={SQL Server};Server=S;Database=D;Uid=u;Pwd="));
}

TEST(ConnectionStrings, AdoForEveryKind)
{
    TReaderConnection r = source(dsOracle);
    r.UserName = "scott";
    r.Password = "tiger";
    EXPECT_EQ(ReaderConnectionToAdo(r), QStringLiteral("Provider=OraOLEDB.Oracle.1;Password=tiger;User ID=scott;Data Source=SRV;Persist Security Info=False"));

    r.SourceType = dsSqlServer;
    EXPECT_EQ(ReaderConnectionToAdo(r), QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Password=tiger;User ID=scott;Initial Catalog=Sales;Data Source=SRV"));
    r.UserName = " ";
    r.Password = "";
    // blanks only: integrated security, values written untrimmed
    EXPECT_EQ(ReaderConnectionToAdo(r), QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Integrated Security=SSPI;Password=;User ID=\" \";Initial Catalog=Sales;Data Source=SRV"));

    // An ODBC server name holding = is taken as a whole connection string and put into Extended
    // Properties. A plain name is used as a DSN, and the password a;b"c is quoted with its inner
    // quote doubled.
    r = source(dsODBC);
    r.ServerName = "driver={SQLite3};database=/tmp/x.db";
    EXPECT_EQ(ReaderConnectionToAdo(r), QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"driver={SQLite3};database=/tmp/x.db\""));
    r.ServerName = "MyDsn";
    r.UserName = "u";
    r.Password = "a;b\"c";
    EXPECT_EQ(ReaderConnectionToAdo(r), QStringLiteral("Provider=MSDASQL.1;Password=\"a;b\"\"c\";User ID=u;Data Source=MyDsn;Persist Security Info=False"));

    r = source(dsExcel);
    EXPECT_EQ(ReaderConnectionToAdo(r), QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DRIVER={Microsoft Excel Driver (*.xls)};IMEX=1;MaxScanRows=0;DBQ=/data/book.xls;\""));
}

TEST(ConnectionStrings, TnsAliases)
{
    // Only names at the outer level count as aliases. Text in parentheses and comment lines, even
    // one holding parentheses, yield nothing, and each alias is written as NAME=. The three runs
    // below check CR LF, LF and CR line ends.
    const QString crlf = QStringLiteral(
        "# main database\r\n"
        "ORCL =\r\n  (DESCRIPTION =\r\n    (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))\r\n"
        "    (CONNECT_DATA = (SERVICE_NAME = orcl))\r\n  )\r\n"
        "# second one (with parentheses)\r\n"
        "PROD=(DESCRIPTION=(ADDRESS=(HOST=db2)))\r\n");
    EXPECT_EQ(ExtractTnsAliases(crlf), QStringLiteral("ORCL=PROD="));
    QString lf = crlf;
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(ExtractTnsAliases(lf), QStringLiteral("ORCL=PROD="));
    QString cr = crlf;
    cr.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    EXPECT_EQ(ExtractTnsAliases(cr), QStringLiteral("ORCL=PROD="));
    EXPECT_EQ(ExtractTnsAliases(QStringLiteral(") A=(x)")), QStringLiteral(")A="));
    EXPECT_EQ(ExtractTnsAliases(QString()), QString());
}

TEST(ConnectionStrings, TnsAliasesFromTnsAdmin)
{
    // GetTnsAliases reads tnsnames.ora from the TNS_ADMIN directory; when that directory is
    // missing and ORACLE_HOME is unset, it returns an empty string.
    QTemporaryDir dir;
    vxtest::WriteFile(dir.filePath(QStringLiteral("tnsnames.ora")), "XE = (DESCRIPTION = (A = 1))\n");
    qputenv("TNS_ADMIN", dir.path().toLocal8Bit());
    EXPECT_EQ(GetTnsAliases(), QStringLiteral("XE="));
    qputenv("TNS_ADMIN", dir.filePath(QStringLiteral("none")).toLocal8Bit());
    qunsetenv("ORACLE_HOME");
    EXPECT_EQ(GetTnsAliases(), QString());
    qunsetenv("TNS_ADMIN");
    // LoadTextFile raises EQelError for a file that is not there.
    EXPECT_THROW(LoadTextFile(dir.filePath(QStringLiteral("missing.ora"))), EQelError);
}

TEST(ConnectionStrings, OracleHomeFromRegistry)
{
    // The order shown is: the ORACLE_HOME variable wins, then the home named by ALL_HOMES
    // LAST_HOME, then the KEY_OraDb10g_home1 fallback key. Each braced block ends its TRegistry
    // before the lookup runs.
    QTemporaryDir dir;
    qputenv("VX_REGISTRY_FILE", dir.filePath(QStringLiteral("reg.ini")).toLocal8Bit());
    qunsetenv("ORACLE_HOME");
    EXPECT_EQ(FindOracleHome(), QString()); // no client: fallback key missing too
    {
        TRegistry reg(TRegistryRoot::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\ORACLE\\KEY_OraDb10g_home1"), true));
        reg.WriteString(QStringLiteral("ORACLE_HOME"), QStringLiteral("/opt/fallback"));
    }
    EXPECT_EQ(FindOracleHome(), QStringLiteral("/opt/fallback"));
    {
        TRegistry reg(TRegistryRoot::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\ORACLE\\ALL_HOMES"), true));
        reg.WriteString(QStringLiteral("LAST_HOME"), QStringLiteral("0"));
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\ORACLE\\HOME0"), true));
        reg.WriteString(QStringLiteral("ORACLE_HOME"), dir.path());
    }
    EXPECT_EQ(FindOracleHome(), dir.path());
    // Once the registry home is found, tnsnames.ora is read from its network/admin directory.
    vxtest::WriteFile(dir.filePath(QStringLiteral("network/admin/tnsnames.ora")), "A=(x)\r\nB=(y)\r\n");
    EXPECT_EQ(GetTnsAliases(), QStringLiteral("A=B="));
    qputenv("ORACLE_HOME", "/opt/env-home");
    EXPECT_EQ(FindOracleHome(), QStringLiteral("/opt/env-home"));
    qunsetenv("ORACLE_HOME");
}
