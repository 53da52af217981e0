/*
 * Turns one SELECT statement into the builder's query value. QbParseSql tokenizes the text, then
 * TParser walks the tokens clause by clause. FROM entries become sources, equalities in ON or
 * WHERE become joins, and select items, other WHERE terms, GROUP BY and ORDER BY items become grid
 * rows. Those rows are resolved to table fields through TResolver and the caller's column lookup.
 * Errors travel as a TParseError exception and come back as a status with a line and column.
 */
#include "QbSqlParser.h"

#include "QbSqlLexer.h"
#include "QbSyntax.h"

#include <map>

namespace {
// Thrown by TParser at the first error; Pos is a character offset into the text, later turned into
// a line and column.
struct TParseError {
    int Pos;
    QString Text;
};

// Used when an ON condition names the joined table first: in RIGHT JOIN b ON b.x = a.y, the join
// is stored from b to a as a left outer join, which still keeps every row of b.
TQbJoinType mirrored(TQbJoinType Type)
{
    switch (Type) {
    case TQbJoinType::LeftOuter: return TQbJoinType::RightOuter;
    case TQbJoinType::RightOuter: return TQbJoinType::LeftOuter;
    default: return Type;
    }
}

// A plain name the parser takes for a key word ("a.date" is still a field).
bool isKeyword(const TQbToken &T) { return T.Kind == TQbTokenKind::Name && QbIsKeyword(T.Text); }

// Tokens [B, E) of the statement.
struct TSpan {
    size_t B = 0, E = 0;
    bool Empty() const { return B >= E; }
    // Size clamps to 0, so a span whose end was moved before its start still reads as empty.
    size_t Size() const { return E > B ? E - B : 0; }
};

// A name, key words and quoted names told apart, for comparing expressions.
QString tokenKey(const TQbToken &T)
{
    // Plain names compare ignoring case, while quoted names keep their case and get quotes back,
    // so "a" and A differ but a and A do not.
    switch (T.Kind) {
    case TQbTokenKind::Name: return T.Text.toUpper();
    case TQbTokenKind::QuotedName: return QLatin1Char('"') + T.Value + QLatin1Char('"');
    default: return T.Text;
    }
}

QString expressionKey(const QString &Text)
{
    std::vector<TQbToken> tokens;
    QString msg;
    int pos = 0;
    // Text that cannot be tokenized is compared by its whitespace-simplified text instead.
    if (!QbTokenize(Text, tokens, msg, pos))
        return Text.simplified();
    QStringList keys;
    for (const TQbToken &t : tokens)
        if (t.Kind != TQbTokenKind::End)
            keys << tokenKey(t);
    // Example: sum( a.X ) and SUM(a.x) both give SUM ( A . X ), so spacing and the case of plain
    // names do not matter.
    return keys.join(QLatin1Char(' '));
}

// Which table a name in the statement belongs to.
class TResolver {
public:
    TResolver(const TQbQuery &Q, const TQbFieldLookup &F) : q(Q), fields(F) {}

    // The table a qualifier names (alias, or the name's last parts), 0 when none or several.
    int SourceOf(const QStringList &Qualifier) const
    {
        int found = 0;
        for (const TQbDataSource &s : q.Sources) {
            bool match;
            if (Qualifier.size() == 1)
                match = s.Qualifier().compare(Qualifier[0], Qt::CaseInsensitive) == 0;
            else
                match = s.Alias.isEmpty() && s.Name.size() >= Qualifier.size() &&
                        s.Name.mid(s.Name.size() - Qualifier.size()).join(QLatin1Char('.')).compare(
                            Qualifier.join(QLatin1Char('.')), Qt::CaseInsensitive) == 0;
            if (match) {
                // A second match makes the qualifier ambiguous.
                if (found)
                    return 0;
                found = s.Id;
            }
        }
        return found;
    }

    QStringList FieldsOf(int Source)
    {
        // Results are kept per table, empty ones included, so the lookup is called at most once
        // per table.
        auto it = cache.find(Source);
        if (it != cache.end())
            return it->second;
        const TQbDataSource *s = q.Source(Source);
        QStringList list = s && fields ? fields(s->Name) : QStringList();
        cache[Source] = list;
        return list;
    }

    // The catalogue's spelling of a field, or the field as written.
    QString Spell(int Source, const QString &Field)
    {
        const QStringList list = FieldsOf(Source);
        // An exact match wins over a case-insensitive one, so when the catalogue lists both Name
        // and NAME, the spelling as written is kept.
        if (list.contains(Field))
            return Field;
        for (const QString &f : list)
            if (f.compare(Field, Qt::CaseInsensitive) == 0)
                return f;
        return Field;
    }

    // The table of an unqualified field among Candidates (all tables when
    // empty): the only table, or the only one whose catalogue has it.
    int SourceOfField(const QString &Field, const std::vector<int> &Candidates = {})
    {
        std::vector<int> ids = Candidates;
        if (ids.empty())
            for (const TQbDataSource &s : q.Sources)
                ids.push_back(s.Id);
        // With a single candidate the field is taken to be its own without asking the catalogue,
        // so this also works offline.
        if (ids.size() == 1)
            return ids[0];
        int found = 0;
        for (int id : ids)
            for (const QString &f : FieldsOf(id))
                if (f.compare(Field, Qt::CaseInsensitive) == 0) {
                    // A name listed by two tables is ambiguous and gives 0; several matches within
                    // one table do not count against it.
                    if (found && found != id)
                        return 0;
                    found = id;
                }
        return found;
    }

    // A column for the tokens of an expression: a field when the tokens are
    // [qualifier.]name or [qualifier.]*, else the expression's text.
    TQbColumn Column(const std::vector<TQbToken> &T, TSpan S, const QString &Text)
    {
        TQbColumn c;
        c.Expression = Text;
        // A name reference alternates names and dots, so it has an odd number of tokens; a.b.c is
        // five tokens, and an even count is always an expression.
        if (S.Size() % 2 == 0)
            return c;
        QStringList parts;
        for (size_t i = S.B; i < S.E; ++i) {
            const TQbToken &t = T[i];
            const bool namePos = (i - S.B) % 2 == 0;
            if (namePos) {
                const bool star = t.IsSymbol("*") && i + 1 == S.E;
                // Only the first part may not be a key word, so a lone key word stays an
                // expression while a.date is still a field.
                if (!star && !(t.IsName() && (i > S.B || !isKeyword(t))))
                    return c;
                parts << (star ? QStringLiteral("*") : t.Value);
            } else if (!t.IsSymbol(".")) {
                return c;
            }
        }
        const QString field = parts.takeLast();
        const int source = parts.isEmpty() ? SourceOfField(field) : SourceOf(parts);
        // An unqualified * is a field only when there is exactly one table; with several, it is
        // kept as the expression *.
        if (!source || (parts.isEmpty() && field == QLatin1String("*") && q.Sources.size() != 1))
            return c;
        c.Source = source;
        c.Field = field == QLatin1String("*") ? field : Spell(source, field);
        c.Expression.clear();
        return c;
    }

private:
    const TQbQuery &q;
    const TQbFieldLookup &fields;
    std::map<int, QStringList> cache;
};

// Two rows name the same thing when both are the same field of the same table, or both are
// expressions with equal keys. A field never equals an expression, and an empty expression in A
// matches nothing.
bool sameTarget(const TQbColumn &A, const TQbColumn &B)
{
    if (A.IsField() || B.IsField())
        return A.Source == B.Source && A.Field.compare(B.Field, Qt::CaseInsensitive) == 0;
    return !A.Expression.isEmpty() && expressionKey(A.Expression) == expressionKey(B.Expression);
}

class TParser {
public:
    TParser(const QString &Sql, std::vector<TQbToken> Tokens, const TQbFieldLookup &Fields)
        : sql(Sql), t(std::move(Tokens)), resolver(q, Fields)
    {
    }

    // Clauses are read in the fixed order SELECT, FROM, WHERE, GROUP BY, ORDER BY; a word such as
    // HAVING ends the previous clause's scan and is reported at the end.
    TQbQuery Run()
    {
        expectWord("SELECT");
        if (accept("DISTINCT"))
            q.Distinct = true;
        else
            accept("ALL");
        if (cur().Is("TOP"))
            unsupported();
        std::vector<TItem> items;
        do
            items.push_back(selectItem());
        while (acceptSymbol(","));
        if (cur().Is("INTO"))
            unsupported();
        expectWord("FROM");
        int group = 0;
        do
            joined(group++);
        while (acceptSymbol(","));
        // Select items become rows only now, after FROM has added the tables their fields resolve
        // against, and before WHERE, GROUP BY and ORDER BY look those rows up.
        for (const TItem &i : items) {
            TQbColumn c = resolver.Column(t, i.Expr, text(i.Expr));
            c.Alias = i.Alias;
            q.Columns.push_back(c);
        }
        if (accept("WHERE"))
            where();
        if (cur().Is("GROUP")) {
            ++p;
            expectWord("BY");
            groupBy();
        }
        if (cur().Is("ORDER")) {
            ++p;
            expectWord("BY");
            orderBy();
        }
        acceptSymbol(";");
        // A leftover clause word such as HAVING or LIMIT gets the unsupported message; anything
        // else is a plain syntax error.
        if (cur().Kind != TQbTokenKind::End) {
            if (cur().Kind == TQbTokenKind::Name && isClauseWord(cur()))
                unsupported();
            expected(QStringLiteral("End of statement"));
        }
        return q;
    }

private:
    struct TItem {
        TSpan Expr;
        QString Alias;
    };

    const QString &sql;
    std::vector<TQbToken> t;
    size_t p = 0;
    TQbQuery q;
    TResolver resolver;
    std::map<int, int> groupOf; // table id -> comma group of the FROM clause

    const TQbToken &cur() const { return t[p]; }
    // An index past the end reads the End token instead.
    const TQbToken &at(size_t i) const { return t[std::min(i, t.size() - 1)]; }

    bool accept(const char *Word)
    {
        if (!cur().Is(Word))
            return false;
        ++p;
        return true;
    }
    bool acceptSymbol(const char *S)
    {
        if (!cur().IsSymbol(S))
            return false;
        ++p;
        return true;
    }
    [[noreturn]] void fail(int Pos, const QString &Text) { throw TParseError{Pos, Text}; }
    [[noreturn]] void expected(const QString &What)
    {
        const QString found =
            cur().Kind == TQbTokenKind::End ? QStringLiteral("end of text") : QLatin1Char('"') + cur().Text + QLatin1Char('"');
        fail(cur().Pos, What + QStringLiteral(" expected, but ") + found + QStringLiteral(" found"));
    }
    [[noreturn]] void unsupported()
    {
        fail(cur().Pos, QLatin1Char('"') + cur().Text.toUpper() + QStringLiteral("\" is not supported by the query builder"));
    }
    void expectWord(const char *Word)
    {
        if (!accept(Word))
            expected(QLatin1Char('"') + QLatin1String(Word) + QLatin1Char('"'));
    }
    void expectSymbol(const char *S)
    {
        if (!acceptSymbol(S))
            expected(QLatin1Char('"') + QLatin1String(S) + QLatin1Char('"'));
    }

    QString text(TSpan S) const
    {
        if (S.Empty())
            return {};
        // The text runs from the first token's start to the last token's end in the original SQL,
        // so comments and spacing inside the span are kept.
        const int b = t[S.B].Pos, e = t[S.E - 1].Pos + t[S.E - 1].Len;
        return sql.mid(b, e - b);
    }

    static bool isClauseWord(const TQbToken &T)
    {
        static const char *const words[] = {"FROM",   "WHERE", "GROUP",  "ORDER", "HAVING", "UNION", "INTERSECT",
                                            "EXCEPT", "MINUS", "LIMIT",  "OFFSET", "FETCH", "INTO",  "WINDOW"};
        for (const char *w : words)
            if (T.Is(w))
                return true;
        return false;
    }

    // Tokens up to a comma (when CommaEnds), a clause key word, ";", the end
    // or a closing parenthesis, outside parentheses.
    TSpan scan(bool CommaEnds)
    {
        TSpan s{p, p};
        int depth = 0;
        for (;; ++p) {
            const TQbToken &k = cur();
            if (k.Kind == TQbTokenKind::End) {
                // Reaching the end inside parentheses reports a missing ); in SELECT f(a FROM t
                // the FROM sits inside the parenthesis and does not stop the scan.
                if (depth > 0)
                    expected(QStringLiteral("\")\""));
                break;
            }
            if (k.IsSymbol("(")) {
                ++depth;
                continue;
            }
            if (k.IsSymbol(")")) {
                // A ) at depth 0 belongs to an enclosing construct, so the span stops before it
                // and leaves it to the caller.
                if (depth == 0)
                    break;
                --depth;
                continue;
            }
            if (depth == 0 && ((CommaEnds && k.IsSymbol(",")) || k.IsSymbol(";") || isClauseWord(k)))
                break;
        }
        s.E = p;
        return s;
    }

    // Whether a token can end an expression, so that a plain name after it must be an alias, as in
    // price p or (a+b) total; a key word other than END or NULL cannot.
    static bool endsValue(const TQbToken &T)
    {
        switch (T.Kind) {
        case TQbTokenKind::QuotedName:
        case TQbTokenKind::String:
        case TQbTokenKind::Number:
            return true;
        case TQbTokenKind::Name:
            return !isKeyword(T) || T.Is("END") || T.Is("NULL");
        case TQbTokenKind::Symbol:
            return T.Text == QLatin1String(")");
        default:
            return false;
        }
    }

    TItem selectItem()
    {
        TItem i;
        i.Expr = scan(true);
        if (i.Expr.Empty())
            expected(QStringLiteral("Expression"));
        const size_t e = i.Expr.E;
        const TQbToken &last = t[e - 1];
        const bool aliasName = last.IsName() && !isKeyword(last);
        // Example: a.x AS total drops two tokens from the expression; a.x total drops one because
        // x ends a value; CASE ... END total works because END counts as ending a value.
        if (i.Expr.Size() >= 3 && t[e - 2].Is("AS") && last.IsName()) {
            i.Alias = last.Value;
            i.Expr.E -= 2;
        } else if (i.Expr.Size() >= 2 && aliasName && endsValue(t[e - 2])) {
            i.Alias = last.Value;
            i.Expr.E -= 1;
        } else if (last.Is("AS")) {
            p = e;
            expected(QStringLiteral("Alias"));
        }
        return i;
    }

    // ---------------------------------------------------------------- FROM
    // A table or a parenthesised join, followed by its joins. Returns the
    // tables it holds.
    std::vector<int> joined(int Group)
    {
        // The list of left-hand tables grows as joins are read, so in a JOIN b ON ... JOIN c ON
        // ..., the condition for c may use a or b.
        std::vector<int> ids = primary(Group);
        for (;;) {
            TQbJoinType type = TQbJoinType::Inner;
            bool cross = false;
            if (accept("INNER")) {
            } else if (accept("LEFT")) {
                accept("OUTER");
                type = TQbJoinType::LeftOuter;
            } else if (accept("RIGHT")) {
                accept("OUTER");
                type = TQbJoinType::RightOuter;
            } else if (accept("FULL")) {
                accept("OUTER");
                type = TQbJoinType::FullOuter;
            } else if (accept("CROSS")) {
                // CROSS JOIN takes no ON and adds no join line, so its tables stay unconnected on
                // the diagram.
                cross = true;
            } else if (!cur().Is("JOIN")) {
                if (cur().Is("NATURAL"))
                    unsupported();
                return ids;
            }
            expectWord("JOIN");
            const std::vector<int> right = primary(Group);
            if (!cross) {
                expectWord("ON");
                onCondition(ids, right, type);
            }
            ids.insert(ids.end(), right.begin(), right.end());
        }
    }

    std::vector<int> primary(int Group)
    {
        if (acceptSymbol("(")) {
            // A parenthesised group may hold only tables and joins; its tables share the comma
            // group of the whole entry.
            if (cur().Is("SELECT"))
                fail(cur().Pos, QStringLiteral("A SELECT in the FROM clause is not supported by the query builder"));
            std::vector<int> ids = joined(Group);
            expectSymbol(")");
            return ids;
        }
        TQbDataSource s;
        do {
            // A key word cannot begin a table name; parts after a dot may be key words.
            if (!cur().IsName() || (s.Name.isEmpty() && isKeyword(cur())))
                expected(QStringLiteral("Table name"));
            s.Name << cur().Value;
            ++p;
        } while (acceptSymbol("."));
        if (accept("AS")) {
            if (!cur().IsName())
                expected(QStringLiteral("Alias"));
            s.Alias = cur().Value;
            ++p;
        } else if (cur().IsName() && !isKeyword(cur())) {
            s.Alias = cur().Value;
            ++p;
        }
        // Ids come from the query's counter, so a table named twice gets two sources with
        // different ids.
        s.Id = q.NextId++;
        q.Sources.push_back(s);
        groupOf[s.Id] = Group;
        return {s.Id};
    }

    struct TRef {
        int Source = 0;
        QString Field;
    };

    // [qualifier.]field of one of the Candidates.
    TRef fieldRef(const std::vector<int> &Candidates)
    {
        const TQbToken &start = cur();
        QStringList parts;
        do {
            if (!cur().IsName())
                expected(QStringLiteral("Field name"));
            parts << cur().Value;
            ++p;
        } while (acceptSymbol("."));
        TRef r;
        const QString field = parts.takeLast();
        r.Source = parts.isEmpty() ? resolver.SourceOfField(field, Candidates) : resolver.SourceOf(parts);
        // The field must belong to a table on one side of this join; an unknown or ambiguous name,
        // or a table from another comma group, stops the parse.
        if (!r.Source || std::find(Candidates.begin(), Candidates.end(), r.Source) == Candidates.end())
            fail(start.Pos, QStringLiteral("Cannot tell which table of the join holds \"") +
                                (parts.isEmpty() ? field : parts.join(QLatin1Char('.')) + QLatin1Char('.') + field) +
                                QLatin1Char('"'));
        r.Field = resolver.Spell(r.Source, field);
        return r;
    }

    // Equal fields of the tables on both sides, joined by AND.
    void onCondition(const std::vector<int> &Left, const std::vector<int> &Right, TQbJoinType Type)
    {
        std::vector<int> all = Left;
        all.insert(all.end(), Right.begin(), Right.end());
        auto in = [](const std::vector<int> &V, int Id) { return std::find(V.begin(), V.end(), Id) != V.end(); };
        do {
            // Parenthesised groups of ANDs are flattened into the same list of join lines.
            if (acceptSymbol("(")) {
                onCondition(Left, Right, Type);
                expectSymbol(")");
                continue;
            }
            const int pos = cur().Pos;
            const TRef a = fieldRef(all);
            expectSymbol("=");
            const TRef b = fieldRef(all);
            TQbJoin j{a.Source, a.Field, b.Source, b.Field, Type};
            // Example: a JOIN b ON b.id = a.b_id names the right table first, so the join is
            // stored from b to a with its type mirrored.
            if (in(Right, a.Source) && in(Left, b.Source))
                j.Type = mirrored(Type);
            else if (!(in(Left, a.Source) && in(Right, b.Source)))
                fail(pos, QStringLiteral("A join condition must compare a field of the joined table with a field "
                                         "of a table before it"));
            q.Joins.push_back(j);
        } while (accept("AND"));
    }

    // ---------------------------------------------------------------- WHERE
    void where()
    {
        const TSpan all = scan(false);
        if (all.Empty())
            expected(QStringLiteral("Condition"));
        // A ) left at depth 0 means the WHERE clause has an unbalanced parenthesis.
        if (cur().IsSymbol(")"))
            expected(QStringLiteral("End of statement"));
        // AND binds closer than OR: a condition with an OR outside
        // parentheses stays one piece.
        std::vector<TSpan> terms;
        int depth = 0;
        bool between = false, hasOr = false;
        size_t start = all.B;
        for (size_t i = all.B; i < all.E; ++i) {
            const TQbToken &k = t[i];
            if (k.IsSymbol("("))
                ++depth;
            else if (k.IsSymbol(")"))
                --depth;
            else if (depth == 0 && k.Is("OR"))
                hasOr = true;
            else if (depth == 0 && k.Is("BETWEEN"))
                between = true;
            else if (depth == 0 && k.Is("AND")) {
                // The AND of BETWEEN x AND y belongs to that term and does not split it.
                if (between) {
                    between = false;
                } else {
                    terms.push_back({start, i});
                    start = i + 1;
                }
            }
        }
        terms.push_back({start, all.E});
        // With an OR at the top level, the whole WHERE becomes one condition row, since splitting
        // on AND would change its meaning.
        if (hasOr) {
            addCondition(text(all));
            return;
        }
        for (const TSpan &s : terms) {
            if (s.Empty()) {
                p = s.B;
                expected(QStringLiteral("Condition"));
            }
            // Each AND term is tried as a join first; a term that is not a join becomes a
            // criterion.
            if (!joinTerm(s))
                criterion(s);
        }
    }

    // [qualifier.]name at I, moving I past it; false when the tokens are no such name.
    bool refAt(size_t &I, size_t End, QStringList &Parts) const
    {
        Parts.clear();
        for (;;) {
            if (I >= End || !t[I].IsName() || (Parts.isEmpty() && isKeyword(t[I])))
                return false;
            Parts << t[I++].Value;
            if (I < End && t[I].IsSymbol("."))
                ++I;
            else
                return true;
        }
    }

    bool outerMarkAt(size_t &I, size_t End) const
    {
        if (I < End && t[I].IsSymbol("(+)")) {
            ++I;
            return true;
        }
        // The mark may also appear as three tokens, ( + ), when it is written with spaces.
        if (I + 2 < End && t[I].IsSymbol("(") && t[I + 1].IsSymbol("+") && t[I + 2].IsSymbol(")")) {
            I += 3;
            return true;
        }
        return false;
    }

    // a.x = b.y between tables of different comma groups, or with Oracle's
    // "(+)" on one side: a join.
    bool joinTerm(TSpan S)
    {
        size_t i = S.B;
        QStringList a, b;
        if (!refAt(i, S.E, a))
            return false;
        const bool outerA = outerMarkAt(i, S.E);
        if (i >= S.E || !t[i].IsSymbol("="))
            return false;
        ++i;
        if (!refAt(i, S.E, b))
            return false;
        const bool outerB = outerMarkAt(i, S.E);
        // The whole term must be the equality, and both sides must be qualified, as in a.x = b.y;
        // a bare x = y stays a criterion.
        if (i != S.E || a.size() < 2 || b.size() < 2)
            return false;
        const QString fa = a.takeLast(), fb = b.takeLast();
        const int sa = resolver.SourceOf(a), sb = resolver.SourceOf(b);
        if (!sa || !sb || sa == sb)
            return false;
        if (outerA && outerB)
            fail(t[S.B].Pos, QStringLiteral("\"(+)\" may mark one side of a join only"));
        // Without a (+) mark, an equality between tables of the same FROM entry is a filter, not a
        // second join line.
        if (!outerA && !outerB && groupOf[sa] == groupOf[sb])
            return false;
        // The (+) marks the side that may be missing, so a.x = b.y(+) keeps every row of a and is
        // stored as a left outer join from a to b.
        const TQbJoinType type = outerB ? TQbJoinType::LeftOuter : outerA ? TQbJoinType::RightOuter : TQbJoinType::Inner;
        q.Joins.push_back({sa, resolver.Spell(sa, fa), sb, resolver.Spell(sb, fb), type});
        return true;
    }

    // expression operator rest: the rest is the criterion of the
    // expression's grid row.
    void criterion(TSpan S)
    {
        int depth = 0;
        size_t op = S.E;
        // The first comparison operator or predicate key word at depth 0 splits the term; NOT
        // counts only before LIKE, IN or BETWEEN.
        for (size_t i = S.B; i < S.E && op == S.E; ++i) {
            const TQbToken &k = t[i];
            if (k.IsSymbol("("))
                ++depth;
            else if (k.IsSymbol(")"))
                --depth;
            else if (depth == 0) {
                static const char *const symbols[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
                for (const char *s : symbols)
                    if (k.IsSymbol(s))
                        op = i;
                if (k.Is("LIKE") || k.Is("IN") || k.Is("IS") || k.Is("BETWEEN") ||
                    (k.Is("NOT") && (at(i + 1).Is("LIKE") || at(i + 1).Is("IN") || at(i + 1).Is("BETWEEN"))))
                    op = i;
            }
        }
        // A term with no operator, or one that starts with the operator, has no expression to hang
        // the criterion on and becomes a whole-condition row.
        if (op == S.E || op == S.B) {
            addCondition(text(S));
            return;
        }
        TQbColumn c = resolver.Column(t, {S.B, op}, text({S.B, op}));
        c.Criteria = text({op, S.E});
        // Example: SELECT a.x ... WHERE a.x > 5 puts > 5 on the existing a.x row; a second
        // criterion for a.x, or one on an unselected field, adds a hidden row.
        for (TQbColumn &o : q.Columns)
            if (sameTarget(o, c) && o.Criteria.isEmpty()) {
                o.Criteria = c.Criteria;
                return;
            }
        c.Output = false;
        q.Columns.push_back(c);
    }

    void addCondition(const QString &Text)
    {
        TQbColumn c;
        c.Output = false;
        c.Criteria = Text;
        q.Columns.push_back(c);
    }

    // ---------------------------------------------------------------- GROUP BY, ORDER BY
    // The grid row an item names: by its position in the select list (a
    // number), by an output alias, or by its expression (a new hidden row
    // when none has it and Usable refuses the others).
    template <class F>
    TQbColumn &itemColumn(TSpan S, bool ByAlias, F Usable)
    {
        // A number picks the n-th output row counting from 1, skipping hidden rows; with rows x,
        // hidden y and z, 2 picks z.
        if (S.Size() == 1 && t[S.B].Kind == TQbTokenKind::Number) {
            const int n = t[S.B].Text.toInt();
            int k = 0;
            for (TQbColumn &c : q.Columns)
                if (c.Output && ++k == n)
                    return c;
            fail(t[S.B].Pos, QStringLiteral("There is no column ") + t[S.B].Text + QStringLiteral(" in the select list"));
        }
        // Only ORDER BY matches output aliases; GROUP BY passes ByAlias false and matches by
        // expression.
        if (ByAlias && S.Size() == 1 && t[S.B].IsName())
            for (TQbColumn &c : q.Columns)
                if (c.Output && !c.Alias.isEmpty() && c.Alias.compare(t[S.B].Value, Qt::CaseInsensitive) == 0 && Usable(c))
                    return c;
        TQbColumn c = resolver.Column(t, S, text(S));
        for (TQbColumn &o : q.Columns)
            if (sameTarget(o, c) && Usable(o))
                return o;
        c.Output = false;
        // The returned reference points into the vector and holds only until another row is added.
        q.Columns.push_back(c);
        return q.Columns.back();
    }

    void groupBy()
    {
        do {
            const TSpan s = scan(true);
            if (s.Empty())
                expected(QStringLiteral("Expression"));
            // Usable refuses rows already grouped, so GROUP BY a, a marks one row and adds a
            // second, hidden row for a.
            itemColumn(s, false, [](const TQbColumn &c) { return !c.Grouping; }).Grouping = true;
        } while (acceptSymbol(","));
    }

    void orderBy()
    {
        int order = 0;
        do {
            TSpan s = scan(true);
            TQbSort sort = TQbSort::Asc;
            // A trailing ASC or DESC is cut off the item; with neither, the sort is ascending.
            if (!s.Empty() && (t[s.E - 1].Is("ASC") || t[s.E - 1].Is("DESC"))) {
                if (t[s.E - 1].Is("DESC"))
                    sort = TQbSort::Desc;
                --s.E;
            }
            if (s.Empty())
                expected(QStringLiteral("Expression"));
            TQbColumn &c = itemColumn(s, true, [](const TQbColumn &c) { return c.Sort == TQbSort::None; });
            c.Sort = sort;
            // SortOrder numbers the items 1, 2, ... in the order they appear after ORDER BY.
            c.SortOrder = ++order;
        } while (acceptSymbol(","));
    }
};

QString positionText(const QString &Sql, int Pos)
{
    const QString before = Sql.left(Pos);
    const int line = int(before.count(QLatin1Char('\n'))) + 1;
    // Columns count from 1: with no newline before Pos, lastIndexOf gives -1, so Pos 0 becomes
    // column 1.
    const int column = Pos - int(before.lastIndexOf(QLatin1Char('\n')));
    return QStringLiteral("Error at line %1, column %2: ").arg(line).arg(column);
}
} // namespace

TQbParseResult QbParseSql(const QString &Sql, const TQbFieldLookup &Fields)
{
    TQbParseResult r;
    std::vector<TQbToken> tokens;
    QString msg;
    int pos = 0;
    if (!QbTokenize(Sql, tokens, msg, pos)) {
        r.Status = TQbParseResult::prError;
        r.Position = pos;
        r.Message = positionText(Sql, pos) + msg;
        return r;
    }
    // Empty or comment-only text returns the result as constructed, with an empty query.
    if (tokens.front().Kind == TQbTokenKind::End)
        return r;
    // Text that begins with anything other than SELECT is reported as not a select rather than as
    // an error.
    if (!tokens.front().Is("SELECT")) {
        r.Status = TQbParseResult::prNotSelect;
        return r;
    }
    try {
        TParser parser(Sql, std::move(tokens), Fields);
        r.Query = parser.Run();
    } catch (const TParseError &e) {
        r.Status = TQbParseResult::prError;
        r.Position = e.Pos;
        r.Message = positionText(Sql, e.Pos) + e.Text;
    }
    return r;
}

// Resolves a single grid cell's text against the query's tables, as the parser does for select
// items; text that is empty or fails to tokenize stays an expression.
TQbColumn QbResolveColumn(const TQbQuery &Query, const QString &Text, const TQbFieldLookup &Fields)
{
    std::vector<TQbToken> tokens;
    QString msg;
    int pos = 0;
    TQbColumn c;
    c.Expression = Text.trimmed();
    if (!QbTokenize(Text, tokens, msg, pos) || tokens.size() < 2)
        return c;
    TResolver resolver(Query, Fields);
    // The span leaves out the End token, so it covers exactly the tokens of the text.
    return resolver.Column(tokens, {0, tokens.size() - 1}, c.Expression);
}
