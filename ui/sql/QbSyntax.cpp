/*
 * Maps the dialog's dialect list and version controls to TQbSyntax values and writes identifiers
 * for a dialect. A list index is cast directly to a kind, and each kind gets its family's version
 * list with the newest item as its default. A connection string is first turned into a numeric
 * code by QbProbeSyntaxCode, and QbSyntaxFromCode then turns that code into a TQbSyntax. For each
 * name, QbQuoteName decides whether quotes are needed from the key word set, the plain-name rule
 * and the case the dialect folds to, then picks the dialect's quote characters.
 */
#include "QbSyntax.h"

#include "AdoConnectionString.h"

#include <QRegularExpression>
#include <QSet>

const QStringList &QbSyntaxNames()
{
    // The order must match TQbSyntaxKind, because QbSyntaxKindAt casts a list index straight to
    // the enum.
    static const QStringList names = {
        QStringLiteral("Universal"),     QStringLiteral("ANSI SQL/92"), QStringLiteral("Microsoft SQL Server"),
        QStringLiteral("Microsoft Access"), QStringLiteral("Oracle"),  QStringLiteral("MySQL"),
        QStringLiteral("PostgreSQL"),    QStringLiteral("InterBase"),   QStringLiteral("Firebird"),
        QStringLiteral("Informix"),      QStringLiteral("SQLite"),      QStringLiteral("ANSI SQL/89"),
        QStringLiteral("Sybase"),        QStringLiteral("ANSI SQL/2003"), QStringLiteral("DB2"),
    };
    return names;
}

TQbSyntaxKind QbSyntaxKindAt(int Index)
{
    // An index such as -1 or 15 gives Universal.
    return Index >= 0 && Index < QbSyntaxCount ? TQbSyntaxKind(Index) : TQbSyntaxKind::Universal;
}

TQbVersionFamily QbVersionFamily(TQbSyntaxKind Kind)
{
    switch (Kind) {
    case TQbSyntaxKind::SqlServer: return TQbVersionFamily::SqlServer;
    case TQbSyntaxKind::Access: return TQbVersionFamily::Access;
    case TQbSyntaxKind::Oracle: return TQbVersionFamily::Oracle;
    case TQbSyntaxKind::MySql: return TQbVersionFamily::MySql;
    case TQbSyntaxKind::Firebird: return TQbVersionFamily::Firebird;
    case TQbSyntaxKind::Informix: return TQbVersionFamily::Informix;
    case TQbSyntaxKind::Sybase: return TQbVersionFamily::Sybase;
    default: return TQbVersionFamily::None;
    }
}

QStringList QbVersionItems(TQbVersionFamily Family)
{
    switch (Family) {
    case TQbVersionFamily::SqlServer:
        return {QStringLiteral("SQL Server 7"), QStringLiteral("SQL Server 2000"), QStringLiteral("SQL Server 2005")};
    case TQbVersionFamily::Oracle:
        return {QStringLiteral("Oracle 7"), QStringLiteral("Oracle 8"), QStringLiteral("Oracle 9"),
                QStringLiteral("Oracle 10")};
    case TQbVersionFamily::Firebird:
        return {QStringLiteral("Firebird v.1"), QStringLiteral("Firebird v.1.5"), QStringLiteral("Firebird v.2.0")};
    case TQbVersionFamily::Informix:
        return {QStringLiteral("Informix 8"), QStringLiteral("Informix 9"), QStringLiteral("Informix 10")};
    case TQbVersionFamily::Access:
        return {QStringLiteral("MS Jet 3"), QStringLiteral("MS Jet 4")};
    case TQbVersionFamily::Sybase:
        return {QStringLiteral("ASA"), QStringLiteral("ASE")};
    default:
        return {};
    }
}

TQbSyntax QbDefaultSyntax(TQbSyntaxKind Kind)
{
    TQbSyntax s;
    s.Kind = Kind;
    const QStringList items = QbVersionItems(QbVersionFamily(Kind));
    // The default is the last item, the newest server: SQL Server gives 2, Oracle 3 and Access 1.
    // Families with no items, MySql among them, keep 0.
    s.Version = items.isEmpty() ? 0 : int(items.size()) - 1;
    return s;
}

int QbProbeSyntaxCode(const QString &ConnectionString)
{
    std::vector<std::pair<QString, QString>> pairs;
    QString msg;
    QString provider;
    // The last Provider key wins; it is matched ignoring case and surrounding spaces, and its
    // value is upper-cased. If the string does not parse, the provider stays empty and only the
    // whole-string checks below can change the code.
    if (ParseAdoConnectionString(ConnectionString, pairs, msg))
        for (const auto &[key, value] : pairs)
            if (key.trimmed().compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
                provider = value.toUpper();
    // 4 is not a case in QbSyntaxFromCode, so a provider that matches nothing yields the universal
    // dialect.
    int code = 4;
    if (provider.contains(QLatin1String("SQLOLEDB")) || provider.contains(QLatin1String("SQLNCLI")))
        code = 12;
    else if (provider.contains(QLatin1String("JET")))
        code = 75;
    else if (provider.contains(QLatin1String("ORA")))
        code = 53;
    else if (provider.contains(QLatin1String("MYSQLPROV")))
        code = 23;
    // These checks run after the provider checks and override them: a string that mentions ACCESS
    // anywhere gives 75 even with an SQLOLEDB provider.
    const QString all = ConnectionString.toUpper();
    if (all.contains(QLatin1String("ACCESS")))
        code = 75;
    else if (all.contains(QLatin1String("FOXPRO")) || all.contains(QLatin1String("EXCEL")))
        code = 0;
    return code;
}

TQbSyntax QbSyntaxFromCode(int Code)
{
    auto at = [](TQbSyntaxKind Kind, int Version) {
        TQbSyntax s = QbDefaultSyntax(Kind);
        s.Version = Version;
        return s;
    };
    switch (Code) {
    case 0: return QbDefaultSyntax(TQbSyntaxKind::Sql92);
    case 1: return QbDefaultSyntax(TQbSyntaxKind::Sql89);
    case 3: return QbDefaultSyntax(TQbSyntaxKind::Sql2003);
    // at keeps the kind's other defaults but sets the version index directly: 12 gives SQL Server
    // index 2, the third item of its list.
    case 10: case 11: case 12: return at(TQbSyntaxKind::SqlServer, Code - 10);
    case 20: case 21: case 22: case 23: {
        TQbSyntax s = QbDefaultSyntax(TQbSyntaxKind::MySql);
        static const char *const versions[] = {"3.0.0", "4.0.0", "4.1.0", "5.0.0"};
        // Codes 20 to 23 pick a fixed version text; 23, the code QbProbeSyntaxCode returns for
        // MYSQLPROV, gives "5.0.0".
        s.MySqlVersion = QLatin1String(versions[Code - 20]);
        return s;
    }
    case 30: return QbDefaultSyntax(TQbSyntaxKind::PostgreSql);
    case 40: return QbDefaultSyntax(TQbSyntaxKind::Sqlite);
    case 50: case 51: case 52: case 53: return at(TQbSyntaxKind::Oracle, Code - 50);
    case 60: case 61: case 62: return at(TQbSyntaxKind::Informix, Code - 60);
    // 70 and 72 give list index 0 (Jet 3); 71 and 73 to 75 give index 1 (Jet 4).
    case 70: case 72: return at(TQbSyntaxKind::Access, 0);
    case 71: case 73: case 74: case 75: return at(TQbSyntaxKind::Access, 1);
    case 100: case 101: return at(TQbSyntaxKind::Sybase, Code - 100);
    default: return QbDefaultSyntax(TQbSyntaxKind::Universal);
    }
}

QString QbNormaliseMySqlVersion(const QString &Text, const QString &Previous)
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    QStringList parts;
    // Each dot-separated part keeps its first run of digits, and the integer conversion drops
    // leading zeros; a part with no digit becomes 0. Example: "05.1a.x.7" gives 5, 1, 0 and 7, of
    // which the first three form "5.1.0".
    for (const QString &p : Text.split(QLatin1Char('.'))) {
        const QRegularExpressionMatch m = number.match(p);
        parts << (m.hasMatch() ? QString::number(m.captured().toLongLong()) : QStringLiteral("0"));
    }
    // A text with no digit anywhere, including an empty one, keeps Previous.
    if (!number.match(Text).hasMatch())
        return Previous;
    while (parts.size() < 3)
        parts << QStringLiteral("0");
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

// Version is the index in the Oracle list, so 0 and 1 (Oracle 7 and 8) write their joins in the
// WHERE clause.
bool QbUsesOracleJoins(const TQbSyntax &Syntax) { return Syntax.Kind == TQbSyntaxKind::Oracle && Syntax.Version <= 1; }

bool QbNestsJoins(const TQbSyntax &Syntax) { return Syntax.Kind == TQbSyntaxKind::Access; }

bool QbIsKeyword(const QString &Word)
{
    // The set is built once, on first use. Lookups upper-case the word, so case never matters.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w :
             {"ALL",      "ALTER",   "AND",     "ANY",        "AS",        "ASC",      "BETWEEN",   "BY",
              "CASE",     "CHECK",   "COLUMN",  "CONSTRAINT", "CREATE",    "CROSS",    "CURRENT",   "DATE",
              "DEFAULT",  "DELETE",  "DESC",    "DISTINCT",   "DROP",      "ELSE",     "END",       "ESCAPE",
              "EXCEPT",   "EXISTS",  "FOR",     "FOREIGN",    "FROM",      "FULL",     "GRANT",     "GROUP",
              "HAVING",   "IN",      "INDEX",   "INNER",      "INSERT",    "INTERSECT", "INTO",     "IS",
              "JOIN",     "KEY",     "LEFT",    "LIKE",       "LIMIT",     "MINUS",    "NATURAL",   "NOT",
              "NULL",     "OF",      "ON",      "OR",         "ORDER",     "OUTER",    "PRIMARY",   "REFERENCES",
              "RIGHT",    "SELECT",  "SET",     "SOME",       "TABLE",     "THEN",     "TIME",      "TIMESTAMP",
              "TO",       "TOP",     "UNION",   "UNIQUE",     "UPDATE",    "USER",     "USING",     "VALUES",
              "VIEW",     "WHEN",    "WHERE",   "WITH"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return words.contains(Word.toUpper());
}

namespace {
enum class TFold { None, Lower, Upper };

// The case each dialect folds unquoted names to. A name whose letters differ from that fold is
// quoted so its spelling survives; with None, case never forces quotes. Upper covers the rest: the
// ANSI levels, Oracle, InterBase, Firebird and DB2.
TFold foldOf(TQbSyntaxKind Kind)
{
    switch (Kind) {
    case TQbSyntaxKind::SqlServer:
    case TQbSyntaxKind::Access:
    case TQbSyntaxKind::MySql:
    case TQbSyntaxKind::Sqlite:
    case TQbSyntaxKind::Sybase:
        return TFold::None;
    // The universal dialect cannot know the server: it quotes what a
    // lower-folding server (the usual ODBC case here) would change.
    case TQbSyntaxKind::Universal:
    case TQbSyntaxKind::PostgreSql:
    case TQbSyntaxKind::Informix:
        return TFold::Lower;
    default:
        return TFold::Upper;
    }
}

// ASCII letters and underscores may appear anywhere, digits only after the first character: "a1"
// and "_x" are plain, while "1a", "my name" and accented letters are not.
bool plainName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const char16_t c = Name.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}
} // namespace

QString QbQuoteName(const TQbSyntax &Syntax, const QString &Name)
{
    if (Name.isEmpty() || Name == QLatin1String("*"))
        return Name;
    bool quote = Syntax.QuoteAll || !plainName(Name) || QbIsKeyword(Name);
    switch (foldOf(Syntax.Kind)) {
    // Example: "Name" is quoted for PostgreSQL because it would fold to "name"; "name" is quoted
    // for Oracle because it would fold to "NAME".
    case TFold::Lower: quote = quote || Name != Name.toLower(); break;
    case TFold::Upper: quote = quote || Name != Name.toUpper(); break;
    case TFold::None: break;
    }
    if (!quote)
        return Name;
    QString open = QStringLiteral("\""), close = open;
    switch (Syntax.Kind) {
    case TQbSyntaxKind::SqlServer:
    case TQbSyntaxKind::Access:
    case TQbSyntaxKind::Sybase:
        open = QStringLiteral("[");
        close = QStringLiteral("]");
        break;
    case TQbSyntaxKind::MySql:
        open = close = QStringLiteral("`");
        break;
    case TQbSyntaxKind::Universal:
        // Only the first character of the trimmed UniversalQuote counts; a blank one keeps the
        // double quote.
        if (!Syntax.UniversalQuote.trimmed().isEmpty())
            open = close = Syntax.UniversalQuote.trimmed().left(1);
        break;
    default:
        break;
    }
    QString inner = Name;
    // Only the closing character is doubled: "a]b" becomes "[a]]b]" for SQL Server, and a double
    // quote inside a name is written twice in standard quoting.
    inner.replace(close, close + close);
    return open + inner + close;
}
