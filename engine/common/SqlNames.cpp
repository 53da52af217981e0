#include "SqlNames.h"

#include "qeltools.h"

namespace {

bool isBlank(QChar c) { return c.unicode() <= 32; }

QChar closingOf(QChar Open)
{
    if (Open == QLatin1Char('"') || Open == QLatin1Char('`'))
        return Open;
    return Open == QLatin1Char('[') ? QLatin1Char(']') : QChar();
}

// Each part's spellings to try, in order; the product of them, the first
// part's spellings varying slowest.
QList<QStringList> spellings(const TSqlNameParts &Parts, TNameFolding Folding)
{
    QList<QStringList> out{QStringList()};
    for (const TSqlNamePart &p : Parts) {
        QStringList forms{p.Quoted ? p.Text : FoldSqlName(p.Text, Folding)};
        if (!p.Quoted && !forms.contains(p.Text))
            forms << p.Text;
        QList<QStringList> next;
        for (const QStringList &head : out)
            for (const QString &f : forms)
                next << (QStringList(head) << f);
        out = next;
    }
    return out;
}

// The catalogue row's spelling of the configured parts, when it is the
// table they name without regard to case (a quoted part exactly); an empty
// list otherwise. Parts stand for the row's last ones: name, schema (the
// catalog where the row has no schema), catalog.
QStringList catalogueSpelling(const TSqlNameParts &Parts, const QStringList &Row)
{
    if (Parts.isEmpty() || Parts.size() > 3 || Row.size() != 3)
        return {};
    QStringList row = Row;
    if (Parts.size() == 2 && row[1].isEmpty())
        row.removeAt(1);
    QStringList out;
    const qsizetype first = row.size() - Parts.size();
    for (qsizetype i = 0; i < Parts.size(); ++i) {
        const TSqlNamePart &p = Parts[i];
        const QString &stored = row[first + i];
        if (!p.Quoted && p.Text.isEmpty() && i + 1 < Parts.size()) {
            out << QString(); // "db..t": the database's default schema
            continue;
        }
        const bool same = p.Quoted ? stored == p.Text : stored.compare(p.Text, Qt::CaseInsensitive) == 0;
        if (!same)
            return {};
        out << stored;
    }
    return out;
}

QString tableMissingText(const QString &Noun, const QString &Name)
{
    return Noun + QLatin1Char(' ') + Name + QStringLiteral(" does not exist");
}

} // namespace

QString FoldSqlName(const QString &Name, TNameFolding Folding)
{
    switch (Folding) {
    case nfUpper: return Name.toUpper();
    case nfLower: {
        QString s = Name;
        for (QChar &c : s)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        return s;
    }
    case nfAsWritten: break;
    }
    return Name;
}

bool ParseSqlName(const QString &Name, TSqlNameParts &Parts)
{
    Parts.clear();
    const qsizetype n = Name.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && isBlank(Name[i]))
            ++i;
        TSqlNamePart part;
        const QChar close = i < n ? closingOf(Name[i]) : QChar();
        if (!close.isNull()) {
            part.Quoted = true;
            part.Quote = Name[i];
            bool closed = false;
            for (++i; i < n; ++i) {
                if (Name[i] != close) {
                    part.Text += Name[i];
                    continue;
                }
                if (i + 1 < n && Name[i + 1] == close) {
                    part.Text += close;
                    ++i;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            if (!closed)
                return false;
            while (i < n && isBlank(Name[i]))
                ++i;
            if (i < n && Name[i] != QLatin1Char('.'))
                return false;
        } else {
            const qsizetype start = i;
            while (i < n && Name[i] != QLatin1Char('.'))
                ++i;
            part.Text = TrimCtl(Name.mid(start, i - start));
        }
        Parts << part;
        if (i >= n)
            break;
        ++i; // the dot
    }
    // No part may be missing but a middle one ("db..t").
    const TSqlNamePart &last = Parts.last();
    return !(last.Text.isEmpty() && !last.Quoted) && !(Parts.first().Text.isEmpty() && !Parts.first().Quoted);
}

QString QuoteSqlIdentifier(const QString &Part, const QString &Quote)
{
    const QString q = TrimCtl(Quote);
    if (q.isEmpty())
        return Part;
    const QString close = q == QLatin1String("[") ? QStringLiteral("]") : q;
    QString s = Part;
    s.replace(close, close + close);
    return q + s + close;
}

QString QuoteSqlName(const QStringList &Parts, const QString &Quote)
{
    QStringList quoted;
    for (const QString &p : Parts)
        quoted << (p.isEmpty() ? QString() : QuoteSqlIdentifier(p, Quote));
    return quoted.join(QLatin1Char('.'));
}

TSqlTable SqlTableAsWritten(const QString &Name, const QString &Quote, TNameFolding Folding)
{
    TSqlNameParts parts;
    if (!ParseSqlName(Name, parts))
        parts = {{TrimCtl(Name), false}};
    TSqlTable t;
    t.Configured = Name;
    t.Parts = spellings(parts, Folding).first();
    t.Quote = Quote;
    t.Sql = QuoteSqlName(t.Parts, Quote);
    return t;
}

bool FindSqlTable(const QString &Name, const TSqlNameLookup &Lookup, const QString &Noun, TSqlTable &Table,
                  QString &Err)
{
    Table = TSqlTable();
    Err.clear();
    const QString name = TrimCtl(Name);
    QStringList tried;
    auto attempt = [&](const QStringList &Parts) {
        const QString sql = QuoteSqlName(Parts, Lookup.Quote);
        if (sql.isEmpty() || tried.contains(sql))
            return false;
        tried << sql;
        if (!Lookup.Probe(sql))
            return false;
        Table.Configured = Name;
        Table.Parts = Parts;
        Table.Quote = Lookup.Quote;
        Table.Sql = sql;
        return true;
    };
    if (name.isEmpty()) {
        Err = tableMissingText(Noun, Name);
        return false;
    }
    TSqlNameParts parts;
    const bool parsed = ParseSqlName(name, parts);
    if (parsed)
        for (const QStringList &p : spellings(parts, Lookup.Folding))
            if (attempt(p))
                return true;
    // The whole text may be one name: a table named "dot.ted" or "[br]".
    const TSqlNameParts whole{{name, false}};
    if (!parsed || parts.size() > 1 || parts.first().Quoted)
        for (const QStringList &p : spellings(whole, Lookup.Folding))
            if (attempt(p))
                return true;

    // Tables spelled otherwise: each one the database can read is a match.
    const QList<QStringList> rows = Lookup.Catalogue ? Lookup.Catalogue() : QList<QStringList>();
    QList<TSqlTable> found;
    for (const QStringList &row : rows) {
        for (const TSqlNameParts *p : {static_cast<const TSqlNameParts *>(&parts), &whole}) {
            if (p == &parts && !parsed)
                continue;
            const QStringList spelled = catalogueSpelling(*p, row);
            if (!spelled.isEmpty() && attempt(spelled))
                found << Table;
        }
    }
    if (found.size() == 1) {
        Table = found.first();
        return true;
    }
    Table = TSqlTable();
    if (found.isEmpty()) {
        Err = tableMissingText(Noun, Name);
        return false;
    }
    QStringList names;
    for (const TSqlTable &t : found)
        names << t.Sql;
    Err = Noun + QLatin1Char(' ') + Name + QStringLiteral(" matches several tables: ") +
          names.join(QStringLiteral(", ")) + QStringLiteral("; write the name in quotes as the table is named");
    return false;
}
