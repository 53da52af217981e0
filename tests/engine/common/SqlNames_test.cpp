// Configured names read into parts, quoted for statements, and looked up
// against a stand-in database.

#include "SqlNames.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString Q(const char *S) { return QString::fromUtf8(S); }

// "text" for a quoted part, text for an unquoted one, joined by "|".
QString shown(const TSqlNameParts &Parts)
{
    QStringList out;
    for (const TSqlNamePart &p : Parts)
        out << (p.Quoted ? QLatin1Char('\'') + p.Text + QLatin1Char('\'') : p.Text);
    return out.join(QLatin1Char('|'));
}

// A database of the given tables (their SQL names as the probe sees them)
// and catalogue rows; it records the names probed.
struct FakeDb {
    QSet<QString> Readable;
    QSet<QString> Denied;            // the login may not read these (or they are not there)
    QHash<QString, QString> Refused; // the database's words for any other failure
    QList<QStringList> Rows;
    QStringList Probed;
    TSqlNameLookup Lookup(TNameFolding Folding, const QString &Quote = QStringLiteral("\""))
    {
        TSqlNameLookup l;
        l.Quote = Quote;
        l.Folding = Folding;
        l.Probe = [this](const QString &Sql, QString &Reason) {
            Probed << Sql;
            if (Readable.contains(Sql))
                return spFound;
            if (Denied.contains(Sql)) {
                Reason = QStringLiteral(" 42000 SELECT command denied");
                return spNoReadRight;
            }
            if (Refused.contains(Sql)) {
                Reason = Refused.value(Sql);
                return spRefused;
            }
            return spMissing;
        };
        l.Catalogue = [this] { return Rows; };
        return l;
    }
};

} // namespace

TEST(SqlNames, ParsesPartsQuotedOrNot)
{
    struct Case {
        const char *Name;
        bool Ok;
        const char *Parts;
    } cases[] = {
        {"Orders", true, "Orders"},
        {"  dbo . Orders  ", true, "dbo|Orders"},
        {"\"Order Lines\"", true, "'Order Lines'"},
        {"[db].[dbo].[T]", true, "'db'|'dbo'|'T'"},
        {"[db]..[T]", true, "'db'||'T'"},
        {"`a``b`.c", true, "'a`b'|c"},
        {"\"x\"\"y\"", true, "'x\"y'"},
        {"[a]]b]", true, "'a]b'"},
        {"\"dot.ted\"", true, "'dot.ted'"},
        {"orders; DROP TABLE victim; --", true, "orders; DROP TABLE victim; --"},
        {"x\"; DROP TABLE t; --", true, "x\"; DROP TABLE t; --"},
        {"\"a\" or 1=1", false, ""},
        {"\"open", false, ""},
        {"a.", false, ""},
        {"   ", false, ""},
    };
    for (const Case &c : cases) {
        TSqlNameParts parts;
        EXPECT_EQ(ParseSqlName(Q(c.Name), parts), c.Ok) << c.Name;
        if (c.Ok)
            EXPECT_EQ(shown(parts), Q(c.Parts)) << c.Name;
    }
}

TEST(SqlNames, QuotesEveryPartWithItsQuoteDoubled)
{
    struct Case {
        QStringList Parts;
        const char *Quote, *Sql;
    } cases[] = {
        {{Q("Orders")}, "\"", "\"Orders\""},
        {{Q("x\"; DROP TABLE t; --")}, "\"", "\"x\"\"; DROP TABLE t; --\""},
        {{Q("a]b")}, "[", "[a]]b]"},
        {{Q("db"), QString(), Q("T")}, "[", "[db]..[T]"},
        {{Q("s"), Q("t")}, "`", "`s`.`t`"},
        {{Q("plain")}, " ", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuoteSqlName(c.Parts, Q(c.Quote)), Q(c.Sql)) << c.Sql;
}

// Written without quotes a name is tried as the database folds it, then as
// written; in quotes only as written; then the whole text as one name.
TEST(SqlNames, TriesFoldedThenAsWrittenThenWhole)
{
    struct Case {
        const char *Name;
        TNameFolding Folding;
        const char *Table; // the one readable table
        const char *Found; // empty: not found
        const char *Probed;
    } cases[] = {
        {"Orders", nfLower, "\"orders\"", "\"orders\"", "\"orders\""},
        {"Orders", nfLower, "\"Orders\"", "\"Orders\"", "\"orders\"|\"Orders\""},
        {"\"Orders\"", nfLower, "\"orders\"", "", "\"Orders\"|\"\"\"orders\"\"\"|\"\"\"Orders\"\"\""},
        {"hr.t", nfUpper, "\"HR\".\"T\"", "\"HR\".\"T\"", "\"HR\".\"T\""},
        {"dot.ted", nfAsWritten, "\"dot.ted\"", "\"dot.ted\"", "\"dot\".\"ted\"|\"dot.ted\""},
        {"[br]", nfAsWritten, "\"[br]\"", "\"[br]\"", "\"br\"|\"[br]\""},
        {"orders; DROP TABLE victim; --", nfLower, "\"orders\"", "",
         "\"orders; drop table victim; --\"|\"orders; DROP TABLE victim; --\""},
    };
    for (const Case &c : cases) {
        FakeDb db;
        db.Readable << Q(c.Table);
        TSqlTable t;
        QString err;
        const bool found = FindSqlTable(Q(c.Name), db.Lookup(c.Folding), Q("The target table"), t, err);
        EXPECT_EQ(found, *c.Found != 0) << c.Name;
        EXPECT_EQ(t.Sql, Q(c.Found)) << c.Name;
        EXPECT_EQ(db.Probed.join(QLatin1Char('|')), Q(c.Probed)) << c.Name;
        if (!found)
            EXPECT_EQ(err, Q("The target table ") + Q(c.Name) + Q(" does not exist"));
    }
}

// A name spelled otherwise than the database has it is found through the
// catalogue, unless several tables match it.
TEST(SqlNames, CatalogueSpellingsWithoutRegardToCase)
{
    FakeDb db;
    db.Readable << Q("\"MixedCase\"") << Q("\"Sales\".\"Q1\"") << Q("\"Dup\"") << Q("\"DUP\"");
    db.Rows << QStringList{QString(), Q("other"), Q("mixedcase")} // not readable from here
            << QStringList{QString(), Q("public"), Q("MixedCase")}
            << QStringList{QString(), Q("Sales"), Q("Q1")} << QStringList{QString(), Q("public"), Q("Dup")}
            << QStringList{QString(), Q("public"), Q("DUP")};
    const auto find = [&](const char *Name, QString &Err) {
        TSqlTable t;
        FindSqlTable(Q(Name), db.Lookup(nfLower), Q("The table"), t, Err);
        return t.Sql;
    };
    QString err;
    EXPECT_EQ(find("MIXEDCASE", err), Q("\"MixedCase\""));
    EXPECT_EQ(find("sales.q1", err), Q("\"Sales\".\"Q1\""));
    EXPECT_EQ(find("\"sales\".q1", err), QString()) << "a quoted part is taken as written";
    EXPECT_EQ(err, Q("The table \"sales\".q1 does not exist"));
    EXPECT_EQ(find("dUp", err), QString());
    EXPECT_EQ(err, Q("The table dUp matches several tables: \"Dup\", \"DUP\"; write the name in quotes as the "
                     "table is named"));
}

// A failed lookup says what the database said unless it has no such table:
// a table the login may not read is taken when the catalogue lists it (a
// run that only writes it needs no more), and any other failure ends the
// lookup in the database's words.
TEST(SqlNames, AnswersOtherThanNoSuchTable)
{
    const QStringList here{Q("db"), QString(), Q("orders")};
    const QStringList elsewhere{Q("other"), QString(), Q("orders")};
    struct Case {
        const char *What, *Name;
        QList<QStringList> Rows;
        const char *Denied;  // the spelling the login may not read
        const char *Refused; // the database's words for "orders"
        const char *Found;   // empty: not found
        const char *Err;
        const char *Probed;
    } cases[] = {
        {"listed, not readable", "orders", {here}, "\"orders\"", nullptr, "\"orders\"", "", "\"orders\""},
        {"listed in another catalog", "orders", {elsewhere}, "\"orders\"", nullptr, "",
         "The target table orders does not exist", "\"orders\""},
        {"listed in another catalog, named with it", "other.orders", {elsewhere}, "\"other\".\"orders\"", nullptr,
         "\"other\".\"orders\"", "", "\"other\".\"orders\"|\"other.orders\""},
        {"not listed", "orders", {}, "\"orders\"", nullptr, "",
         "The target table orders cannot be used: 42000 SELECT command denied", "\"orders\""},
        {"locked", "Orders", {here}, nullptr, " 55P03 ERROR: canceling statement due to lock timeout", "",
         "The target table Orders cannot be used: 55P03 ERROR: canceling statement due to lock timeout",
         "\"orders\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        FakeDb db;
        db.Rows = c.Rows;
        if (c.Denied)
            db.Denied << Q(c.Denied);
        if (c.Refused)
            db.Refused.insert(Q("\"orders\""), Q(c.Refused));
        TSqlNameLookup lookup = db.Lookup(nfLower);
        lookup.CurrentCatalog = Q("db");
        TSqlTable t;
        QString err;
        EXPECT_EQ(FindSqlTable(Q(c.Name), lookup, Q("The target table"), t, err), *c.Found != 0);
        EXPECT_EQ(t.Sql, Q(c.Found));
        EXPECT_EQ(err, Q(c.Err));
        EXPECT_EQ(db.Probed.join(QLatin1Char('|')), Q(c.Probed));
        if (t.Found())
            EXPECT_EQ(t.Unreadable, Q(" 42000 SELECT command denied"));
    }
}

// A database that cuts longer names (PostgreSQL: 63 bytes) is asked for
// the name it keeps, and the cut is said.
TEST(SqlNames, LongNamesAreAskedForAsTheDatabaseKeepsThem)
{
    const QString e = QString::fromUtf8("\xC3\xA9"); // é, two bytes
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // a surrogate pair, four bytes
    struct Case {
        QString Name;
        int Bytes;
        QString Kept;
    } cases[] = {
        {QString(1000, QLatin1Char('a')), 63, QString(63, QLatin1Char('a'))},
        {QString(63, QLatin1Char('a')), 63, QString(63, QLatin1Char('a'))},
        {e.repeated(40), 63, e.repeated(31)},
        {QLatin1Char('x') + clef.repeated(20), 63, QLatin1Char('x') + clef.repeated(15)},
        {QLatin1Char('x') + clef.repeated(20), 0, QLatin1Char('x') + clef.repeated(20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.size());
        EXPECT_EQ(ClipSqlName(c.Name, c.Bytes), c.Kept);
    }
    FakeDb db;
    const QString kept(63, QLatin1Char('a'));
    db.Readable << Q("\"s\".\"") + kept + Q("\"");
    TSqlNameLookup lookup = db.Lookup(nfLower);
    lookup.NameBytes = 63;
    TSqlTable t;
    QString err;
    const QString name = Q("s.") + QString(1000, QLatin1Char('a'));
    ASSERT_TRUE(FindSqlTable(name, lookup, Q("The table"), t, err)) << err.toStdString();
    EXPECT_EQ(t.Parts, QStringList({Q("s"), kept}));
    EXPECT_EQ(t.Note, Q("The table ") + name + Q(" is longer than the 63 bytes the database keeps of a name: it is "
                                                  "the table \"s\".\"") + kept + Q("\""));
    ASSERT_TRUE(FindSqlTable(Q("s.") + kept, lookup, Q("The table"), t, err));
    EXPECT_TRUE(t.Note.isEmpty());
}

TEST(SqlNames, CaptionsWithoutQuotes)
{
    struct Case {
        const char *Name, *Caption;
    } cases[] = {
        {"\"Order Lines\"", "Order Lines"},
        {"[sales].[Orders]", "sales.Orders"},
        {"db.public.\"Order \"\"Q\"\"\"", "db.public.Order \"Q\""},
        {"Orders", "Orders"},
        {"\"open", "\"open"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlNameCaption(Q(c.Name)), Q(c.Caption)) << c.Name;
}
