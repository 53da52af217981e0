/*
 * Splits ADO/OLE DB connection strings into key/value pairs and maps them onto the ODBC or Oracle
 * connection the engine opens. AdoToOdbc calls ParseAdoConnectionString to tokenise the string. It
 * then reads keys through find and value, which ignore case and let the last of repeated keys win.
 * It picks a route by the provider with its numeric version suffix stripped. The SQL Server driver
 * name lives in one function-local static: SetSqlServerOdbcDriver overwrites it and every later
 * AdoToOdbc reads it.
 */
#include "AdoConnectionString.h"

#include "qeltools.h"

#include <QRegularExpression>

namespace {

QString &sqlServerDriver()
{
    // One process-wide name, created on first use and returned by reference so the setter can
    // overwrite it in place.
    static QString name = QStringLiteral("SQL Server");
    return name;
}

const QString *find(const std::vector<std::pair<QString, QString>> &Pairs, const char *Key)
{
    const QLatin1String key(Key);
    const QString *found = nullptr;
    // Every pair is scanned rather than stopping at the first match, so "User ID=a;user id=b"
    // yields b.
    for (const auto &[k, v] : Pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            found = &v; // the last one wins
    return found;
}

QString value(const std::vector<std::pair<QString, QString>> &Pairs, const char *Key)
{
    const QString *v = find(Pairs, Key);
    // A missing key and a key with an empty value both give an empty string, so callers cannot
    // tell them apart.
    return v ? *v : QString();
}

// "SQLOLEDB.1" -> "SQLOLEDB"
QString providerFamily(const QString &Provider)
{
    // Only a trailing dot followed by digits is removed, so "OraOLEDB.Oracle" becomes
    // "ORAOLEDB.ORACLE" whole.
    static const QRegularExpression version(QStringLiteral("\\.\\d+$"));
    return Provider.trimmed().toUpper().remove(version);
}

} // namespace

QString SqlServerOdbcDriver() { return sqlServerDriver(); }
void SetSqlServerOdbcDriver(const QString &Name) { sqlServerDriver() = Name; }

bool ParseAdoConnectionString(const QString &S, std::vector<std::pair<QString, QString>> &Pairs, QString &Msg)
{
    Pairs.clear();
    const qsizetype n = S.size();
    qsizetype i = 0;
    while (i < n) {
        // key: up to "=", where "==" stands for a "=" inside the key
        QString key;
        // Collects the key until an unescaped "=" or the next ";". For example, "a==b=c" gives the
        // key "a=b" and the value "c".
        while (i < n && S.at(i) != QLatin1Char(';')) {
            if (S.at(i) == QLatin1Char('=')) {
                if (i + 1 < n && S.at(i + 1) == QLatin1Char('=')) {
                    key += QLatin1Char('=');
                    i += 2;
                    continue;
                }
                break;
            }
            key += S.at(i++);
        }
        key = key.trimmed();
        // Reaching ";" or the end without "=" is allowed only for an empty segment. So ";;" and a
        // trailing ";" are skipped, while "Foo;" fails.
        if (i >= n || S.at(i) == QLatin1Char(';')) {
            if (!key.isEmpty()) {
                Msg = QStringLiteral("Connection string entry without a value: ") + key;
                return false;
            }
            ++i;
            continue;
        }
        ++i; // "="
        // Only spaces are skipped, so a quote after leading blanks still opens a quoted value.
        while (i < n && S.at(i) == QLatin1Char(' '))
            ++i;
        QString val;
        // In a quoted value a doubled quote character stands for one, and a ";" is kept. For
        // example, Password='a''b;c' gives a'b;c.
        if (i < n && (S.at(i) == QLatin1Char('"') || S.at(i) == QLatin1Char('\''))) {
            const QChar q = S.at(i++);
            bool closed = false;
            while (i < n) {
                if (S.at(i) == q) {
                    if (i + 1 < n && S.at(i + 1) == q) {
                        val += q;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                val += S.at(i++);
            }
            while (i < n && S.at(i) == QLatin1Char(' '))
                ++i;
            // After the closing quote only blanks may come before the ";" or the end; an unclosed
            // quote also fails here.
            if (!closed || (i < n && S.at(i) != QLatin1Char(';'))) {
                Msg = QStringLiteral("Connection string value of ") + key + QStringLiteral(" is not properly quoted");
                return false;
            }
        } else {
            // An unquoted value runs to the next ";" or the end and is trimmed, so "Data Source =
            // srv ;" gives "srv".
            const qsizetype end = S.indexOf(QLatin1Char(';'), i);
            val = S.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        ++i; // ";"
        Pairs.emplace_back(key, val);
    }
    return true;
}

bool AdoToOdbc(const QString &ConnectionString, TAdoTarget &Target, QString &Msg)
{
    std::vector<std::pair<QString, QString>> pairs;
    if (!ParseAdoConnectionString(ConnectionString, pairs, Msg))
        return false;
    // The target is reset only after parsing succeeds, so a malformed string leaves the caller's
    // previous target untouched.
    Target = TAdoTarget();
    Target.Provider = value(pairs, "Provider");
    const QString family = providerFamily(Target.Provider);
    const QString dataSource = value(pairs, "Data Source");
    const QString user = value(pairs, "User ID");
    const QString password = value(pairs, "Password");

    if (family == QLatin1String("SQLOLEDB")) {
        // A "}" in the driver name is doubled so it stays inside the braces: "A}B" becomes
        // "DRIVER={A}}B}".
        QString odbc = QStringLiteral("DRIVER={") + QString(SqlServerOdbcDriver()).replace(QLatin1Char('}'), QLatin1String("}}"))
            + QLatin1Char('}');
        if (!dataSource.isEmpty())
            odbc += QStringLiteral(";SERVER=") + OdbcValue(dataSource);
        const QString catalog = value(pairs, "Initial Catalog");
        if (!catalog.isEmpty())
            odbc += QStringLiteral(";DATABASE=") + OdbcValue(catalog);
        // Only SSPI, in any case, gives a trusted connection. Any other value, or none, sends UID
        // and PWD even when both are empty.
        if (value(pairs, "Integrated Security").compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0)
            odbc += QStringLiteral(";Trusted_Connection=Yes");
        else
            odbc += QStringLiteral(";UID=") + OdbcValue(user) + QStringLiteral(";PWD=") + OdbcValue(password);
        Target.Odbc = odbc;
        return true;
    }
    // With Extended Properties present, that whole text is used as the ODBC string. Otherwise Data
    // Source is a data source name, with the credentials kept apart.
    if (family.isEmpty() || family == QLatin1String("MSDASQL")) {
        const QString extended = value(pairs, "Extended Properties");
        if (!extended.isEmpty()) {
            Target.Odbc = extended;
        } else {
            Target.Odbc = dataSource;
            Target.UserName = user;
            Target.Password = password;
        }
        return true;
    }
    if (family == QLatin1String("ORAOLEDB.ORACLE")) {
        Target.Route = TAdoTarget::arOracle;
        Target.OracleDatabase = dataSource;
        Target.UserName = user;
        Target.Password = password;
        return true;
    }
    // The message names only the provider, never other values from the string.
    Msg = QStringLiteral("Provider not supported: ") + Target.Provider;
    return false;
}
