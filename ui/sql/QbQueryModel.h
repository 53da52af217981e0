#pragma once
// The query the visual builder edits, as a plain value: the tables on the
// diagram, the joins between their fields and the grid of columns (output,
// alias, sort, grouping, criteria). The SQL writer turns it into a SELECT
// statement and the SQL parser reads such a statement back into it.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

enum class TQbJoinType { Inner, LeftOuter, RightOuter, FullOuter };
enum class TQbSort { None, Asc, Desc };

// A table or view of the FROM clause.
struct TQbDataSource {
    int Id = 0;         // unique within the query, never reused
    QStringList Name;   // [schema.]name parts, unquoted
    QString Alias;      // empty: none
    QPoint Pos;         // top left corner on the diagram

    // What columns are qualified with: the alias, else the last name part.
    QString Qualifier() const { return Alias.isEmpty() ? Name.value(Name.size() - 1) : Alias; }
    bool operator==(const TQbDataSource &) const = default;
};

// One row of the column grid. A field of a table (Source and Field set;
// Field "*" for all of them) or a free expression (Source 0). A row whose
// Expression is empty and whose Source is 0 carries a whole condition in
// Criteria.
struct TQbColumn {
    int Source = 0;
    QString Field;
    QString Expression;
    QString Alias;
    bool Output = true;
    TQbSort Sort = TQbSort::None;
    int SortOrder = 0; // 1 sorts first; 0 after the numbered ones, in grid order
    bool Grouping = false;
    QString Criteria;  // "> 5", "like 'A%'", ...; written after the column's expression

    bool IsField() const { return Source != 0; }
    bool operator==(const TQbColumn &) const = default;
};

// A join line between two fields. Left and Right keep the direction the
// user drew it in: a left outer join keeps every row of the left source.
struct TQbJoin {
    int LeftSource = 0;
    QString LeftField;
    int RightSource = 0;
    QString RightField;
    TQbJoinType Type = TQbJoinType::Inner;
    bool operator==(const TQbJoin &) const = default;
};

struct TQbQuery {
    bool Distinct = false;
    std::vector<TQbDataSource> Sources;
    std::vector<TQbJoin> Joins;
    std::vector<TQbColumn> Columns;
    int NextId = 1;

    bool IsEmpty() const { return Sources.empty() && Columns.empty(); }
    const TQbDataSource *Source(int Id) const;
    TQbDataSource *Source(int Id);
    // Adds a table; a second copy of a table gets the alias name_1, name_2, ...
    int AddSource(const QStringList &Name, QPoint Pos = {});
    // Removes the table with its joins and its field rows.
    void RemoveSource(int Id);
    // The grid row of a table's field, -1 when it has none.
    int FieldColumn(int Source, const QString &Field) const;
    // Ticks or clears a field: adds an output row at the end (or shows its
    // hidden row), or removes the field's row (or hides it while it still
    // filters, sorts or groups).
    void SetFieldChecked(int Source, const QString &Field, bool Checked);
    // Removes joins and rows that name a table no longer present.
    void DropDangling();

    bool operator==(const TQbQuery &) const = default;
};

// Positions of the tables that are in both queries (same name and alias)
// carried over from Old; returns the ids of the other tables of New, which
// still need a place.
std::vector<int> QbCarryLayout(const TQbQuery &Old, TQbQuery &New);
