/*
 * Checks how ADO connection strings are parsed into key/value pairs and mapped to connection
 * targets. The first test runs ParseAdoConnectionString on good and bad strings and compares the
 * pairs in order. The second builds strings with ReaderConnectionToAdo and WriterConnectionToAdo
 * and checks what AdoToOdbc produces from them. The third checks that AdoToOdbc refuses a provider
 * it does not handle without showing the password. SetSqlServerOdbcDriver changes a setting that
 * later conversions read, so the test sets it back to "SQL Server" right after the call that needs
 * it.
 */
#include "AdoConnectionString.h"
#include "qeltools.h"

#include <gtest/gtest.h>

TEST(AdoConnectionString, ParsesQuotingAndBlanks)
{
    // One input string and the pairs expected from it, in the order the keys appear.
    struct Case {
        const char *text;
        std::vector<std::pair<QString, QString>> pairs;
    };
    // Blanks around keys and values are trimmed, and the empty segments left by ";;" are skipped.
    // Inside double quotes ';' is literal and a doubled quote gives one quote, so "a;b""c" becomes
    // a;b"c; single quotes work the same way. After the first '=' any further '=' belongs to the
    // value, while "==" in a key stands for one '='. "Password=" gives an empty value.
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Password=pw;User ID=sa", {{"Provider", "SQLOLEDB.1"}, {"Password", "pw"}, {"User ID", "sa"}}},
        {" Data Source = srv one ;;", {{"Data Source", "srv one"}}},
        {"Password=\"a;b\"\"c\";X=1", {{"Password", "a;b\"c"}, {"X", "1"}}},
        {"Password='it''s; '", {{"Password", "it's; "}}},
        {"Password=a=b", {{"Password", "a=b"}}},
        {"Odd==Key=v", {{"Odd=Key", "v"}}},
        {"Password=", {{"Password", ""}}},
        {"Extended Properties=\"DRIVER={X};DBQ=\"\"q\"\".xls;\"",
         {{"Extended Properties", "DRIVER={X};DBQ=\"q\".xls;"}}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<QString, QString>> pairs;
        QString msg;
        ASSERT_TRUE(ParseAdoConnectionString(QString::fromUtf8(c.text), pairs, msg)) << c.text << msg.toStdString();
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
    // The bad inputs are an unclosed quote, text after a closing quote, and a segment with no '='.
    for (const char *bad : {"Password=\"open;User ID=u", "Password=\"a\"b;X=1", "Lonely;X=1"}) {
        std::vector<std::pair<QString, QString>> pairs;
        QString msg;
        EXPECT_FALSE(ParseAdoConnectionString(QString::fromUtf8(bad), pairs, msg)) << bad;
        EXPECT_FALSE(msg.contains(QLatin1String("open"))) << "a message must not echo a value";
    }
}

// The strings the system builds map back to the connection they describe,
// whatever the password holds.
TEST(AdoConnectionString, MapsEveryProviderToOdbc)
{
    // The password holds ';', '"', '}' and '=', which need quoting in both the ADO and the ODBC
    // string forms.
    const QByteArray password = "p;w\"}x=";
    TReaderConnection sql;
    sql.SourceType = dsSqlServer;
    sql.ServerName = "srv";
    sql.Database = "Sales";
    sql.UserName = "sa";
    sql.Password = password;
    TAdoTarget t;
    QString msg;
    ASSERT_TRUE(AdoToOdbc(ReaderConnectionToAdo(sql), t, msg)) << msg.toStdString();
    EXPECT_EQ(t.Route, TAdoTarget::arOdbc);
    // In the ODBC string a value goes inside braces and each '}' in it is doubled, so p;w"}x=
    // becomes {p;w"}}x=}. The credentials travel in the string itself, which leaves the target's
    // UserName and Password empty.
    EXPECT_EQ(t.Odbc, QStringLiteral("DRIVER={SQL Server};SERVER=srv;DATABASE=Sales;UID=sa;PWD={p;w\"}}x=}"));
    EXPECT_TRUE(t.UserName.isEmpty() && t.Password.isEmpty());

    // With no user name the string asks for a trusted login, and the driver name is taken from the
    // current SetSqlServerOdbcDriver setting.
    sql.UserName = sql.Password = "";
    SetSqlServerOdbcDriver(QStringLiteral("ODBC Driver 18 for SQL Server"));
    ASSERT_TRUE(AdoToOdbc(ReaderConnectionToAdo(sql), t, msg));
    SetSqlServerOdbcDriver(QStringLiteral("SQL Server"));
    EXPECT_EQ(t.Odbc, QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=srv;DATABASE=Sales;Trusted_Connection=Yes"));

    TReaderConnection dsn;
    dsn.SourceType = dsODBC;
    dsn.ServerName = "My DSN";
    dsn.UserName = "scott";
    dsn.Password = password;
    ASSERT_TRUE(AdoToOdbc(ReaderConnectionToAdo(dsn), t, msg));
    // For a data source name the Odbc field is only the name, and the credentials go in separate
    // fields.
    EXPECT_EQ(t.Odbc, QStringLiteral("My DSN"));
    EXPECT_EQ(t.UserName, QStringLiteral("scott"));
    EXPECT_EQ(t.Password, QString::fromUtf8(password));

    // A server name that is already a full ODBC string passes through unchanged, braces included.
    dsn.ServerName = "DRIVER={PostgreSQL Unicode};SERVER=h;PWD={a;b}";
    ASSERT_TRUE(AdoToOdbc(ReaderConnectionToAdo(dsn), t, msg));
    EXPECT_EQ(t.Odbc, QString::fromUtf8(dsn.ServerName));

    TReaderConnection excel;
    excel.SourceType = dsExcel;
    excel.SourceFile = "/data/\"q\";book.xls";
    ASSERT_TRUE(AdoToOdbc(ReaderConnectionToAdo(excel), t, msg));
    // The ADO round trip must give exactly what ReaderConnectionToOdbc gives directly, even with
    // quotes and ';' in the file path.
    EXPECT_EQ(t.Odbc, ReaderConnectionToOdbc(excel));

    TWriterConnection ora;
    ora.TargetType = dtOracle;
    ora.Server = "ORCL";
    ora.UserName = "scott";
    ora.Password = password;
    ASSERT_TRUE(AdoToOdbc(WriterConnectionToAdo(ora), t, msg));
    // Oracle writer targets take the arOracle route: the database name and the credentials are
    // kept in separate fields, not in an ODBC string.
    EXPECT_EQ(t.Route, TAdoTarget::arOracle);
    EXPECT_EQ(t.OracleDatabase, QStringLiteral("ORCL"));
    EXPECT_EQ(t.UserName, QStringLiteral("scott"));
    EXPECT_EQ(t.Password, QString::fromUtf8(password));
}

TEST(AdoConnectionString, RefusesOtherProviders)
{
    TAdoTarget t;
    QString msg;
    // The message names the refused provider but not the password.
    EXPECT_FALSE(AdoToOdbc(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=secret"), t, msg));
    EXPECT_TRUE(msg.contains(QLatin1String("Microsoft.Jet.OLEDB.4.0")));
    EXPECT_FALSE(msg.contains(QLatin1String("secret")));
    // no provider: the ODBC provider, as ADO has it
    ASSERT_TRUE(AdoToOdbc(QStringLiteral("Data Source=dsn"), t, msg));
    EXPECT_EQ(t.Odbc, QStringLiteral("dsn"));
}
