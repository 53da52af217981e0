/*
 * Edits the builder's query value. Sources are found by id, added with a unique qualifier, and
 * removed together with the joins and field rows that name them. Grid rows for fields are added,
 * shown, hidden or dropped as fields are ticked. QbCarryLayout moves diagram positions from an
 * older query to a newly parsed one.
 */
#include "QbQueryModel.h"

#include <algorithm>

const TQbDataSource *TQbQuery::Source(int Id) const
{
    for (const TQbDataSource &s : Sources)
        if (s.Id == Id)
            return &s;
    return nullptr;
}

TQbDataSource *TQbQuery::Source(int Id)
{
    // The non-const overload reuses the const search and casts the result back, since this object
    // itself is not const.
    return const_cast<TQbDataSource *>(static_cast<const TQbQuery *>(this)->Source(Id));
}

int TQbQuery::AddSource(const QStringList &Name, QPoint Pos)
{
    TQbDataSource s;
    s.Id = NextId++;
    s.Name = Name;
    s.Pos = Pos;
    // Columns are told apart by their qualifier, so it must be unique.
    auto taken = [this](const QString &Q) {
        return std::any_of(Sources.begin(), Sources.end(),
                           [&](const TQbDataSource &o) { return o.Qualifier().compare(Q, Qt::CaseInsensitive) == 0; });
    };
    // Example: adding ORDERS while ORDERS is taken tries ORDERS_1, then ORDERS_2, and so on until
    // no source's qualifier matches it ignoring case.
    for (int n = 1; taken(s.Qualifier()); ++n)
        s.Alias = Name.value(Name.size() - 1) + QLatin1Char('_') + QString::number(n);
    Sources.push_back(s);
    return s.Id;
}

void TQbQuery::RemoveSource(int Id)
{
    std::erase_if(Sources, [Id](const TQbDataSource &s) { return s.Id == Id; });
    DropDangling();
}

void TQbQuery::DropDangling()
{
    // A join goes when either end is gone; free-expression rows (Source 0) name no table and are
    // kept.
    std::erase_if(Joins, [this](const TQbJoin &j) { return !Source(j.LeftSource) || !Source(j.RightSource); });
    std::erase_if(Columns, [this](const TQbColumn &c) { return c.IsField() && !Source(c.Source); });
}

int TQbQuery::FieldColumn(int SourceId, const QString &Field) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Source == SourceId && Columns[i].Field == Field)
            return int(i);
    return -1;
}

void TQbQuery::SetFieldChecked(int SourceId, const QString &Field, bool Checked)
{
    const int row = FieldColumn(SourceId, Field);
    if (Checked) {
        if (row >= 0) {
            Columns[size_t(row)].Output = true;
            return;
        }
        TQbColumn c;
        c.Source = SourceId;
        c.Field = Field;
        Columns.push_back(c);
    } else if (row >= 0) {
        // A row that also filters, sorts or groups stays, hidden.
        TQbColumn &c = Columns[size_t(row)];
        // Only a row with no criteria, no sort and no grouping is erased, since removing the
        // others would change the statement's WHERE, ORDER BY or GROUP BY.
        if (c.Criteria.isEmpty() && c.Sort == TQbSort::None && !c.Grouping)
            Columns.erase(Columns.begin() + row);
        else
            c.Output = false;
    }
}

std::vector<int> QbCarryLayout(const TQbQuery &Old, TQbQuery &New)
{
    std::vector<bool> used(Old.Sources.size(), false);
    std::vector<int> unplaced;
    for (TQbDataSource &s : New.Sources) {
        bool found = false;
        // Each old source is matched at most once, so two copies of a table with the same alias
        // pair up in order instead of both taking the first one's position.
        for (size_t i = 0; i < Old.Sources.size() && !found; ++i)
            if (!used[i] && Old.Sources[i].Name == s.Name &&
                Old.Sources[i].Alias.compare(s.Alias, Qt::CaseInsensitive) == 0) {
                used[i] = found = true;
                s.Pos = Old.Sources[i].Pos;
            }
        if (!found)
            unplaced.push_back(s.Id);
    }
    return unplaced;
}
