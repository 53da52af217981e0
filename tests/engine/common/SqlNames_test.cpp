// Configured names read into parts, quoted for statements, and looked up
// against a stand-in database.

#include "SqlNames.h"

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
    QList<QStringList> Rows;
    QStringList Probed;
    TSqlNameLookup Lookup(TNameFolding Folding, const QString &Quote = QStringLiteral("\""))
    {
        TSqlNameLookup l;
        l.Quote = Quote;
        l.Folding = Folding;
        l.Probe = [this](const QString &Sql) {
            Probed << Sql;
            return Readable.contains(Sql);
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
