#pragma once
// Names of tables and columns in SQL statements. A name reaches a statement
// only as the database stores it, every part between the identifier quotes
// of the database (a quote inside doubled), so no text of a configuration
// can change what a statement does. A configured table name is looked up:
// parts written without quotes are matched the way the database keeps such
// names, parts in quotes are taken as written.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// One part of a configured name: its text without quotes, and whether it
// was written in quotes.
struct TSqlNamePart {
    QString Text;
    bool Quoted = false;
    QChar Quote; // the opening quote it was written in
};
using TSqlNameParts = QList<TSqlNamePart>;

// Cuts a configured name at the dots outside quotes. A part in double
// quotes, brackets or backquotes is taken as written, its doubled closing
// character as one; any other part is trimmed. False for a blank name, a
// quote left open, or text after a closing quote other than a dot.
bool ParseSqlName(const QString &Name, TSqlNameParts &Parts);

// A part between Quote ("[" quotes with brackets), its closing character
// doubled inside; a blank Quote leaves it as it is.
QString QuoteSqlIdentifier(const QString &Part, const QString &Quote);
// Parts quoted and joined by dots; an empty part stays empty ("[db]..[t]").
QString QuoteSqlName(const QStringList &Parts, const QString &Quote);

// How a database keeps names written without quotes.
enum TNameFolding : uint8_t { nfAsWritten, nfUpper, nfLower };
// A name written without quotes as such a database keeps it (PostgreSQL
// folds ASCII letters only, Oracle every letter).
QString FoldSqlName(const QString &Name, TNameFolding Folding);

// The table a configured name was found to be.
struct TSqlTable {
    QString Configured; // the name as configured
    QStringList Parts;  // as the database stores them; an empty part is the database's default
    QString Quote;      // the identifier quote of the database
    QString Sql;        // how statements name it
    bool Found() const { return !Sql.isEmpty(); }
};

// What a lookup asks of the database.
struct TSqlNameLookup {
    QString Quote;
    TNameFolding Folding = nfAsWritten;
    // Reads no row of the table named SqlName; false when the database has
    // no such table (or cannot read it).
    std::function<bool(const QString &SqlName)> Probe;
    // The tables the database lists, each as catalog, schema and name; asked
    // only when no name written as configured or folded names a table. May
    // be empty.
    std::function<QList<QStringList>()> Catalogue;
};

// Finds the table Name stands for: part by part, written as configured
// (folded first, then as written), then any table the catalogue spells the
// same without regard to case, then the whole text as one name (a table
// named "dot.ted" or "[br]"). False with the reason, which begins with Noun
// ("The target table", "The table"): it does not exist, or several tables
// match.
bool FindSqlTable(const QString &Name, const TSqlNameLookup &Lookup, const QString &Noun, TSqlTable &Table,
                  QString &Err);

// The table Name stands for when the database is not asked: each part
// folded as the database folds names written without quotes; a name that
// cannot be parsed is taken whole.
TSqlTable SqlTableAsWritten(const QString &Name, const QString &Quote, TNameFolding Folding);

