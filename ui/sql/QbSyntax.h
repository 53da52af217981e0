#pragma once
// The SQL dialects the query builder writes: the list the dialog offers, the
// server versions of each family, the dialect a connection string calls for,
// and how each dialect quotes identifiers. Plain Qt Core.

#include <QString>
#include <QStringList>

// In the order of the dialog's list; the value is the list index.
enum class TQbSyntaxKind {
    Universal, Sql92, SqlServer, Access, Oracle, MySql, PostgreSql, InterBase, Firebird, Informix, Sqlite,
    Sql89, Sybase, Sql2003, Db2
};
constexpr int QbSyntaxCount = 15;

// The 15 names of the dialog's list, "Universal" first.
const QStringList &QbSyntaxNames();
// The kind of a list index; an index outside the list stands for Universal.
TQbSyntaxKind QbSyntaxKindAt(int Index);

// The families that have a server version control, and that control's items.
enum class TQbVersionFamily { None, SqlServer, Access, Oracle, MySql, Firebird, Informix, Sybase };
TQbVersionFamily QbVersionFamily(TQbSyntaxKind Kind);
// The items of a family's drop-down list (MySql has a text box instead: empty).
QStringList QbVersionItems(TQbVersionFamily Family);

struct TQbSyntax {
    TQbSyntaxKind Kind = TQbSyntaxKind::Universal;
    // Index into the family's version list: SQL Server 7/2000/2005, Oracle
    // 7/8/9/10, Jet 3/4, Firebird 1/1.5/2.0, Informix 8/9/10, Sybase ASA/ASE.
    int Version = 0;
    QString MySqlVersion = QStringLiteral("4.1.0");
    // Every identifier quoted (connections to Excel files).
    bool QuoteAll = false;
    // The quote the universal dialect uses: the driver's identifier quote.
    QString UniversalQuote = QStringLiteral("\"");

    bool operator==(const TQbSyntax &) const = default;
};

// A dialect of the given kind at its default (newest) server version.
TQbSyntax QbDefaultSyntax(TQbSyntaxKind Kind);

// The syntax code a connection string calls for: from its provider
// (SQLOLEDB/SQLNCLI 12, JET 75, ORA 53, MYSQLPROV 23, else 4), then from the
// whole string (ACCESS 75, else FOXPRO or EXCEL 0). No driver is asked.
int QbProbeSyntaxCode(const QString &ConnectionString);
// The dialect of a syntax code; unknown codes give the universal one.
TQbSyntax QbSyntaxFromCode(int Code);

// "5" -> "5.0.0", "4.1" -> "4.1.0"; the text of a MySQL version as the
// builder keeps it. Previous is kept when Text holds no number.
QString QbNormaliseMySqlVersion(const QString &Text, const QString &Previous);

// Oracle 8 and earlier have no ANSI outer joins: joins go into the WHERE
// clause, outer ones marked with "(+)".
bool QbUsesOracleJoins(const TQbSyntax &Syntax);
// Access wants every join but the last in parentheses.
bool QbNestsJoins(const TQbSyntax &Syntax);

// An identifier part as the dialect writes it: quoted when QuoteAll is set,
// when it is not a plain name, when it is a key word, or when the dialect
// would fold its letters to another case.
QString QbQuoteName(const TQbSyntax &Syntax, const QString &Name);
// True for the key words the parser treats as reserved.
bool QbIsKeyword(const QString &Word);
