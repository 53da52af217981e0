/*
 * Turns a TQbQuery into SELECT text for one TQbSyntax. QbWriteSql builds a TWriter that holds the
 * query, the dialect and two separators, and Write emits SELECT, FROM, WHERE, GROUP BY and ORDER
 * BY in that order from the grid columns, sources and joins. Field and table names go through
 * QbColumnText and QbSourceText, which quote each name part with QbQuoteName. FROM either lists
 * the tables with commas and moves the join conditions into WHERE with "(+)", or writes ANSI
 * joins; the choice is made once per statement.
 */
#include "QbSqlWriter.h"

#include "QbSqlLexer.h"

#include <algorithm>
#include <set>

namespace {
QString joinKeyword(TQbJoinType Type)
{
    switch (Type) {
    case TQbJoinType::Inner: return QStringLiteral("INNER JOIN");
    case TQbJoinType::LeftOuter: return QStringLiteral("LEFT OUTER JOIN");
    case TQbJoinType::RightOuter: return QStringLiteral("RIGHT OUTER JOIN");
    case TQbJoinType::FullOuter: return QStringLiteral("FULL OUTER JOIN");
    }
    return {};
}

// Used when the table being added is a join's left side, so the keyword reads from the other
// direction: a left join then becomes a right join. Inner and full joins stay as they are.
TQbJoinType mirrored(TQbJoinType Type)
{
    switch (Type) {
    case TQbJoinType::LeftOuter: return TQbJoinType::RightOuter;
    case TQbJoinType::RightOuter: return TQbJoinType::LeftOuter;
    default: return Type;
    }
}

class TWriter {
public:
    // Without BreakLines both separators are a single space, so the statement stays on one line.
    // With it, each clause starts a new line and each further item starts a line indented by two
    // spaces.
    TWriter(const TQbQuery &Q, const TQbSyntax &S, bool BreakLines)
        : q(Q), s(S), nl(BreakLines ? QStringLiteral("\n") : QStringLiteral(" ")),
          item(BreakLines ? QStringLiteral("\n  ") : QStringLiteral(" "))
    {
    }

    QString Write()
    {
        if (q.IsEmpty())
            return {};
        QString sql = q.Distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
        QStringList items;
        // Only output columns are selected; columns that only filter, group or sort stay out of
        // the list.
        for (const TQbColumn &c : q.Columns)
            if (c.Output) {
                QString item = QbColumnText(q, c, s);
                if (!c.Alias.isEmpty())
                    item += QStringLiteral(" AS ") + QbQuoteName(s, c.Alias);
                items << item;
            }
        // The separator is a comma plus item: ",\n  " with BreakLines, ", " without.
        sql += items.isEmpty() ? QStringLiteral("*") : items.join((QLatin1Char(',') + item));

        // Declared before FROM because fromOracle adds the join equalities to it, so they come
        // ahead of the grid's criteria.
        QStringList where;
        if (!q.Sources.empty())
            sql += nl + QStringLiteral("FROM ") + (oracleJoins() ? fromOracle(where) : fromAnsi());

        for (const TQbColumn &c : q.Columns) {
            if (c.Criteria.trimmed().isEmpty())
                continue;
            // A column that names a field or holds an expression becomes the left side of its
            // criterion: "e.age" and "> 30" give "e.age > 30". A column with neither contributes
            // its criterion text alone.
            const QString expr = c.IsField() || !c.Expression.trimmed().isEmpty() ? QbColumnText(q, c, s) : QString();
            QString term = expr.isEmpty() ? c.Criteria.trimmed() : expr + QLatin1Char(' ') + c.Criteria.trimmed();
            // Terms are joined with AND, so a term with a top-level OR is bracketed to keep its
            // meaning: "a = 1 OR a = 2" becomes "(a = 1 OR a = 2)".
            if (QbHasTopLevelOr(term))
                term = QLatin1Char('(') + term + QLatin1Char(')');
            where << term;
        }
        if (!where.isEmpty())
            sql += nl + QStringLiteral("WHERE ") + where.join(item + QStringLiteral("AND "));

        QStringList group;
        for (const TQbColumn &c : q.Columns)
            if (c.Grouping)
                group << QbColumnText(q, c, s);
        if (!group.isEmpty())
            sql += nl + QStringLiteral("GROUP BY ") + group.join((QLatin1Char(',') + item));

        std::vector<const TQbColumn *> sorted;
        for (const TQbColumn &c : q.Columns)
            if (c.Sort != TQbSort::None)
                sorted.push_back(&c);
        // Columns with a positive SortOrder come first, ordered by that number. The rest share
        // INT_MAX and keep grid order because the sort is stable. Example: SortOrder 2, 0, 1 in
        // the grid writes the third column, then the first, then the second.
        std::stable_sort(sorted.begin(), sorted.end(), [](const TQbColumn *a, const TQbColumn *b) {
            auto key = [](const TQbColumn *c) { return c->SortOrder > 0 ? c->SortOrder : INT_MAX; };
            return key(a) < key(b);
        });
        QStringList order;
        for (const TQbColumn *c : sorted)
            order << QbColumnText(q, *c, s) + (c->Sort == TQbSort::Desc ? QStringLiteral(" DESC") : QString());
        if (!order.isEmpty())
            sql += nl + QStringLiteral("ORDER BY ") + order.join((QLatin1Char(',') + item));
        return sql;
    }

private:
    const TQbQuery &q;
    const TQbSyntax &s;
    const QString nl;   // before a clause
    const QString item; // before the next item of a clause

    // Sends the field through QbColumnText in a temporary column, so join conditions are qualified
    // by the same rule as grid columns: only when the query has two or more tables.
    QString fieldRef(int Source, const QString &Field) const
    {
        TQbColumn c;
        c.Source = Source;
        c.Field = Field;
        return QbColumnText(q, c, s);
    }

    bool oracleJoins() const
    {
        // A full outer join has no "(+)" form: such a query keeps ANSI joins.
        return QbUsesOracleJoins(s) &&
               std::none_of(q.Joins.begin(), q.Joins.end(),
                            [](const TQbJoin &j) { return j.Type == TQbJoinType::FullOuter; });
    }

    // Each join becomes an equality in Where. "(+)" goes on the side whose rows may be missing:
    // the right field for a left join, the left field for a right join.
    QString fromOracle(QStringList &Where) const
    {
        QStringList list;
        for (const TQbDataSource &d : q.Sources)
            list << QbSourceText(d, s);
        for (const TQbJoin &j : q.Joins) {
            QString l = fieldRef(j.LeftSource, j.LeftField), r = fieldRef(j.RightSource, j.RightField);
            if (j.Type == TQbJoinType::LeftOuter)
                r += QStringLiteral("(+)");
            else if (j.Type == TQbJoinType::RightOuter)
                l += QStringLiteral("(+)");
            Where << l + QStringLiteral(" = ") + r;
        }
        return list.join((QLatin1Char(',') + item));
    }

    // Each table in model order; a table joined to the ones already written
    // follows them with its join, the others start a new comma group.
    QString fromAnsi() const
    {
        std::set<int> placed;
        std::vector<int> remaining;
        for (const TQbDataSource &d : q.Sources)
            remaining.push_back(d.Id);
        QStringList groups;
        while (!remaining.empty()) {
            const int first = remaining.front();
            remaining.erase(remaining.begin());
            placed.insert(first);
            QStringList joins;
            for (;;) {
                // Repeatedly takes the earliest remaining table that has a join to any placed
                // table, so joined tables follow in model order as far as the links allow.
                auto next = std::find_if(remaining.begin(), remaining.end(), [&](int Id) { return linked(Id, placed); });
                if (next == remaining.end())
                    break;
                const int id = *next;
                remaining.erase(next);
                QStringList conds;
                TQbJoinType type = TQbJoinType::Inner;
                // Every join between the new table and the placed tables adds an ON condition, and
                // the conditions are ANDed. The join type comes from the first such join only,
                // mirrored when the new table is that join's left side.
                for (const TQbJoin &j : q.Joins) {
                    const bool forward = placed.count(j.LeftSource) && j.RightSource == id;
                    const bool backward = placed.count(j.RightSource) && j.LeftSource == id;
                    if (!forward && !backward)
                        continue;
                    if (conds.isEmpty())
                        type = forward ? j.Type : mirrored(j.Type);
                    conds << fieldRef(j.LeftSource, j.LeftField) + QStringLiteral(" = ") +
                                 fieldRef(j.RightSource, j.RightField);
                }
                placed.insert(id);
                joins << joinKeyword(type) + QLatin1Char(' ') + QbSourceText(*q.Source(id), s) + QStringLiteral(" ON ") +
                             conds.join(QStringLiteral(" AND "));
            }
            QString group;
            // For three joins this writes "((a J1) J2) J3": one opening parenthesis for every join
            // but the last, each closed right after its join.
            if (QbNestsJoins(s) && joins.size() > 1) {
                group = QString(joins.size() - 1, QLatin1Char('(')) + QbSourceText(*q.Source(first), s);
                for (int i = 0; i < joins.size(); ++i)
                    group += item + joins[i] + (i + 1 < joins.size() ? QStringLiteral(")") : QString());
            } else {
                group = QbSourceText(*q.Source(first), s);
                for (const QString &j : joins)
                    group += item + j;
            }
            groups << group;
        }
        // Each group is one starting table plus everything joined onto it; a table reached by no
        // join starts its own comma-separated group.
        return groups.join((QLatin1Char(',') + item));
    }

    bool linked(int Id, const std::set<int> &Placed) const
    {
        return std::any_of(q.Joins.begin(), q.Joins.end(), [&](const TQbJoin &j) {
            return (j.RightSource == Id && Placed.count(j.LeftSource)) || (j.LeftSource == Id && Placed.count(j.RightSource));
        });
    }
};
} // namespace

QString QbWriteSql(const TQbQuery &Query, const TQbSyntax &Syntax, bool BreakLines)
{
    return TWriter(Query, Syntax, BreakLines).Write();
}

QString QbSourceText(const TQbDataSource &Source, const TQbSyntax &Syntax)
{
    QStringList parts;
    for (const QString &p : Source.Name)
        parts << QbQuoteName(Syntax, p);
    QString text = parts.join(QLatin1Char('.'));
    if (!Source.Alias.isEmpty())
        text += QLatin1Char(' ') + QbQuoteName(Syntax, Source.Alias);
    return text;
}

// Expressions are written trimmed and unquoted. A field is left unqualified when its source id is
// not found or the query has fewer than two tables.
QString QbColumnText(const TQbQuery &Query, const TQbColumn &Column, const TQbSyntax &Syntax)
{
    if (!Column.IsField())
        return Column.Expression.trimmed();
    const QString field = QbQuoteName(Syntax, Column.Field);
    const TQbDataSource *source = Query.Source(Column.Source);
    if (!source || Query.Sources.size() < 2)
        return field;
    return QbQuoteName(Syntax, source->Qualifier()) + QLatin1Char('.') + field;
}

// Only the first token is checked, so "5 OR 6" becomes "= 5 OR 6". Text that does not tokenise
// comes back trimmed and unchanged.
QString QbNormaliseCriteria(const QString &Criteria)
{
    const QString text = Criteria.trimmed();
    if (text.isEmpty())
        return text;
    std::vector<TQbToken> tokens;
    QString msg;
    int pos = 0;
    if (!QbTokenize(text, tokens, msg, pos))
        return text;
    const TQbToken &t = tokens.front();
    static const char *const operators[] = {"=", "<", ">", "<>", "<=", ">=", "!="};
    static const char *const words[] = {"LIKE", "IN", "IS", "BETWEEN", "NOT", "EXISTS", "AND", "OR"};
    for (const char *o : operators)
        if (t.IsSymbol(o))
            return text;
    for (const char *w : words)
        if (t.Is(w))
            return text;
    return QStringLiteral("= ") + text;
}
