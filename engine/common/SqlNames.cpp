/*
 * Resolves the table name text a configuration gives into a name the database knows. ParseSqlName
 * splits the text at dots into parts, each bare or quoted with ", ` or brackets. spellings and
 * FoldSqlName give each part's candidate spellings, and ClipSqlName and QuoteSqlName turn a
 * spelling into SQL text. FindSqlTable asks the lookup's Probe about each distinct SQL text once,
 * then falls back to the lookup's catalogue rows, matching parts without regard to case, and
 * accepts only a single match. SqlTableAsWritten and SqlNameCaption build a name or a caption
 * without asking the database.
 */
#include "SqlNames.h"

#include "qeltools.h"

#include <QHash>

#include <algorithm>

namespace {

// Space and every control character below it count as blank.
bool isBlank(QChar c) { return c.unicode() <= 32; }

// The character that ends a part opened by Open; a null QChar when Open opens no quoted part, so
// the part is read bare.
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
    // Starts with one empty list so the first part's forms extend it. With nfUpper, a bare part a
    // and a quoted part b give {A, b} then {a, b}: a bare part's folded form comes first, and its
    // written form only when it differs.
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
    // With two parts and a row without a schema, the parts stand for catalog and name.
    if (Parts.size() == 2 && row[1].isEmpty())
        row.removeAt(1);
    QStringList out;
    const qsizetype first = row.size() - Parts.size();
    for (qsizetype i = 0; i < Parts.size(); ++i) {
        const TSqlNamePart &p = Parts[i];
        const QString &stored = row[first + i];
        // An empty bare part that is not the last matches any stored value and yields an empty
        // part.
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
    // Only ASCII letters are lowered; other letters stay as written, whereas nfUpper upper-cases
    // all of them.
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

// Blanks before a part are skipped; a bare part runs to the next dot and is trimmed with TrimCtl,
// so it may hold quotes or spaces inside.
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
                // A doubled closing character inside the quotes stands for one of it: "a""b" reads
                // as a"b.
                if (i + 1 < n && Name[i + 1] == close) {
                    part.Text += close;
                    ++i;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            // An unclosed quote, or anything but a dot after the closing quote, makes the text
            // unparsable.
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
        // A trailing dot leads to one more round, which reads an empty bare last part that the
        // final check rejects.
        if (i >= n)
            break;
        ++i; // the dot
    }
    // No part may be missing but a middle one ("db..t").
    const TSqlNamePart &last = Parts.last();
    // Example: "db..t" gives three parts with an empty middle one and passes; ".t", "t." and an
    // empty or blank text fail.
    return !(last.Text.isEmpty() && !last.Quoted) && !(Parts.first().Text.isEmpty() && !Parts.first().Quoted);
}

// Quote is trimmed. A bracket closes with ], any other quote with itself, and the closing
// character inside the part is doubled: part a]b with [ gives [a]]b]. An empty quote leaves the
// part bare and unescaped.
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
    // An empty part stays empty, so the joined text keeps the "db..t" form.
    for (const QString &p : Parts)
        quoted << (p.isEmpty() ? QString() : QuoteSqlIdentifier(p, Quote));
    return quoted.join(QLatin1Char('.'));
}

TSqlTable SqlTableAsWritten(const QString &Name, const QString &Quote, TNameFolding Folding)
{
    TSqlNameParts parts;
    // Unparsable text is taken as one bare part.
    if (!ParseSqlName(Name, parts))
        parts = {{TrimCtl(Name), false, QChar()}};
    TSqlTable t;
    t.Configured = Name;
    // The first spelling has every bare part folded and every quoted part as written.
    t.Parts = spellings(parts, Folding).first();
    t.Quote = Quote;
    t.Sql = QuoteSqlName(t.Parts, Quote);
    return t;
}

// Keeps the longest prefix whose UTF-8 form fits in Bytes, never splitting a surrogate pair.
QString ClipSqlName(const QString &Name, int Bytes)
{
    // A UTF-16 unit takes at most three UTF-8 bytes (a pair, two units, takes four), so a text of
    // at most Bytes/3 units always fits.
    if (Bytes <= 0 || Name.size() * 3 <= Bytes)
        return Name;
    qsizetype used = 0, end = 0;
    while (end < Name.size()) {
        const char32_t c = Name.at(end).isHighSurrogate() && end + 1 < Name.size()
                               ? QChar::surrogateToUcs4(Name.at(end), Name.at(end + 1))
                               : char32_t(Name.at(end).unicode());
        // Example: "aéb" with Bytes 3: a takes 1 and é takes 2; b would make 4, so "aé" is
        // returned.
        const int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (used + bytes > Bytes)
            break;
        used += bytes;
        end += c >= 0x10000 ? 2 : 1;
    }
    return Name.left(end);
}

// Drops the quotes of each part, with doubled quotes already undone, and joins the parts with
// dots.
QString SqlNameCaption(const QString &Name)
{
    TSqlNameParts parts;
    if (!ParseSqlName(Name, parts))
        return Name;
    QStringList texts;
    for (const TSqlNamePart &p : parts)
        texts << p.Text;
    return texts.join(QLatin1Char('.'));
}

// The search order is the parsed parts' spellings, then the whole text as one name, then the
// catalogue's spellings; a refusal at any step ends the search. Returns true with Table set,
// otherwise false with Err set.
bool FindSqlTable(const QString &Name, const TSqlNameLookup &Lookup, const QString &Noun, TSqlTable &Table,
                  QString &Err)
{
    Table = TSqlTable();
    Err.clear();
    const QString name = TrimCtl(Name);
    if (name.isEmpty()) {
        Err = tableMissingText(Noun, Name);
        return false;
    }
    // Each spelling is asked once; what the database said is kept.
    QHash<QString, TSqlTable> tables;
    QHash<QString, TSqlProbe> answers;
    QString refusal;
    // Clips each part to the lookup's name length and probes the quoted text only the first time
    // it is seen; returns null when the text is empty. Note records that a clipped name stood for
    // another table.
    auto ask = [&](const QStringList &Parts) -> const TSqlTable * {
        QStringList kept;
        for (const QString &p : Parts)
            kept << ClipSqlName(p, Lookup.NameBytes);
        const QString sql = QuoteSqlName(kept, Lookup.Quote);
        if (sql.isEmpty())
            return nullptr;
        if (!answers.contains(sql)) {
            QString reason;
            const TSqlProbe answer = Lookup.Probe(sql, reason);
            answers.insert(sql, answer);
            TSqlTable &t = tables[sql];
            t.Configured = Name;
            t.Parts = kept;
            t.Quote = Lookup.Quote;
            t.Sql = sql;
            if (answer == spNoReadRight)
                t.Unreadable = reason;
            // Only the first refusal reason is kept.
            if (answer == spRefused && refusal.isEmpty())
                refusal = reason;
            if (kept != Parts)
                t.Note = Noun + QLatin1Char(' ') + Name +
                         QStringLiteral(" is longer than the %1 bytes the database keeps of a name: it is the table %2")
                             .arg(Lookup.NameBytes)
                             .arg(sql);
        }
        return &tables[sql];
    };
    auto refused = [&] {
        // A reason that already starts with a space is not given a second one.
        Err = Noun + QLatin1Char(' ') + Name + QStringLiteral(" cannot be used:") +
              (refusal.startsWith(QLatin1Char(' ')) ? refusal : QLatin1Char(' ') + refusal);
        return false;
    };
    // A name without catalog names a table of the current catalog.
    auto elsewhere = [&](qsizetype Parts, const QStringList &Row) {
        return Parts == 1 && !Lookup.CurrentCatalog.isEmpty() && Row.size() == 3 && !Row[0].isEmpty() &&
               Row[0] != Lookup.CurrentCatalog;
    };

    // Spellings the login may not read, to be told apart from spellings
    // the database has no table of (MariaDB answers alike for both).
    QStringList unreadable;
    // 1 found, -1 refused, 0 neither.
    auto tryEach = [&](const TSqlNameParts &Parts) {
        for (const QStringList &p : spellings(Parts, Lookup.Folding)) {
            const TSqlTable *t = ask(p);
            if (!t)
                continue;
            // spFound and spRefused end the walk at once; unreadable spellings are collected in
            // the order they were first probed.
            switch (answers.value(t->Sql)) {
            case spFound: Table = *t; return 1;
            case spRefused: return -1;
            case spNoReadRight:
                if (!unreadable.contains(t->Sql))
                    unreadable << t->Sql;
                break;
            case spMissing: break;
            }
        }
        return 0;
    };
    TSqlNameParts parts;
    const bool parsed = ParseSqlName(name, parts);
    if (parsed) {
        // A found table returns true; a refusal returns false through refused, which sets Err.
        if (const int r = tryEach(parts))
            return r > 0 || refused();
    }
    // The whole text may be one name: a table named "dot.ted" or "[br]".
    const TSqlNameParts whole{{name, false, QChar()}};
    // A single bare part is already the whole text, so it is not tried twice.
    if (!parsed || parts.size() > 1 || parts.first().Quoted) {
        if (const int r = tryEach(whole))
            return r > 0 || refused();
    }

    // Tables spelled otherwise: each one the database can read is a match,
    // and so is one the login may not read, since the catalogue lists it.
    const QList<QStringList> rows = Lookup.Catalogue ? Lookup.Catalogue() : QList<QStringList>();
    QList<TSqlTable> found;
    auto add = [&](const TSqlTable &T) {
        if (std::none_of(found.cbegin(), found.cend(), [&](const TSqlTable &F) { return F.Sql == T.Sql; }))
            found << T;
    };
    for (const QStringList &row : rows) {
        // Each row is matched both as the parsed parts and as the whole text. A match is probed at
        // the row's spelling and kept once per SQL text.
        for (const TSqlNameParts *p : {static_cast<const TSqlNameParts *>(&parts), &whole}) {
            if ((p == &parts && !parsed) || elsewhere(p->size(), row))
                continue;
            const QStringList spelled = catalogueSpelling(*p, row);
            const TSqlTable *t = spelled.isEmpty() ? nullptr : ask(spelled);
            if (!t)
                continue;
            const TSqlProbe answer = answers.value(t->Sql);
            // A refusal for a catalogue spelling ends the search, as it does for the written
            // spellings.
            if (answer == spRefused)
                return refused();
            if (answer == spFound || answer == spNoReadRight)
                add(*t);
        }
    }
    // A spelling the login may not read, listed by the catalogue as it is spelled.
    for (const QString &sql : unreadable) {
        const TSqlTable &t = tables[sql];
        // The unreadable spelling's parts are marked as quoted, so a row matches only with the
        // exact letter case.
        TSqlNameParts exact;
        for (const QString &part : t.Parts)
            exact << TSqlNamePart{part, true, QLatin1Char('"')};
        for (const QStringList &row : rows)
            if (!elsewhere(exact.size(), row) && !catalogueSpelling(exact, row).isEmpty()) {
                add(t);
                break;
            }
    }
    if (found.size() == 1) {
        Table = found.first();
        return true;
    }
    // Without catalogue rows nothing can tell an unreadable table from a missing one, so the first
    // unreadable spelling's reason is reported.
    if (found.isEmpty() && !unreadable.isEmpty() && rows.isEmpty()) {
        // No catalogue to tell: the database's own words.
        refusal = tables[unreadable.first()].Unreadable;
        return refused();
    }
    if (found.isEmpty()) {
        Err = tableMissingText(Noun, Name);
        return false;
    }
    // For several matches, the message lists each one's SQL text.
    QStringList names;
    for (const TSqlTable &t : found)
        names << t.Sql;
    Err = Noun + QLatin1Char(' ') + Name + QStringLiteral(" matches several tables: ") +
          names.join(QStringLiteral(", ")) + QStringLiteral("; write the name in quotes as the table is named");
    return false;
}
