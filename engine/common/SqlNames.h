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
    // The database's words when the login may not read the table: it exists,
    // and a run that only writes it may still use it.
    QString Unreadable;
    // Said when the database keeps a shorter name than the one configured.
    QString Note;
    bool Found() const { return !Sql.isEmpty(); }
};

// What the database answered when asked for a table of one spelling.
enum TSqlProbe : uint8_t {
    spFound,       // it has the table
    spMissing,     // it has no such table
    spNoReadRight, // the login may not read it (it may still write it, or the table may not be there)
    spRefused      // any other failure: a lock, a name the database refuses
};

// What a lookup asks of the database.
struct TSqlNameLookup {
    QString Quote;
    TNameFolding Folding = nfAsWritten;
    // Reads no row of the table named SqlName. Reason holds the database's
    // words for spNoReadRight and spRefused.
    std::function<TSqlProbe(const QString &SqlName, QString &Reason)> Probe;
    // The tables the database lists, each as catalog, schema and name; asked
    // only when no name written as configured or folded names a table, or
    // to tell a table the login may not read from one that is not there. May
    // be empty.
    std::function<QList<QStringList>()> Catalogue;
    // The catalog statements use when a name gives none (MariaDB's current
    // database); empty when it is not known.
    QString CurrentCatalog;
    // The bytes (UTF-8) the database keeps of a longer name: PostgreSQL cuts
    // names to 63 bytes. 0: names are kept whole or refused.
    int NameBytes = 0;
};

// Finds the table Name stands for: part by part, written as configured
// (folded first, then as written), then any table the catalogue spells the
// same without regard to case, then the whole text as one name (a table
// named "dot.ted" or "[br]"). A table the login may not read counts when
// the catalogue lists it (Unreadable says why). False with the reason,
// which begins with Noun ("The target table", "The table"): it does not
// exist, several tables match, or the database refused the lookup for a
// reason of its own (a lock), in its own words.
bool FindSqlTable(const QString &Name, const TSqlNameLookup &Lookup, const QString &Noun, TSqlTable &Table,
                  QString &Err);

// Name cut to at most Bytes bytes of UTF-8, at a character boundary; whole
// when Bytes is 0 or it is not longer.
QString ClipSqlName(const QString &Name, int Bytes);

// The table Name stands for when the database is not asked: each part
// folded as the database folds names written without quotes; a name that
// cannot be parsed is taken whole.
TSqlTable SqlTableAsWritten(const QString &Name, const QString &Quote, TNameFolding Folding);

// A configured table name as people read it: the parts without their
// quotes, joined by dots (Order Lines for "Order Lines", sales.Orders for
// [sales].[Orders]); a name that cannot be parsed as it stands.
QString SqlNameCaption(const QString &Name);
