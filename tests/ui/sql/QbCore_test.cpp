// The query builder's plain core: the dialect a connection string calls for,
// the SELECT statement each dialect gets for a query, reading those
// statements back, and the errors of statements the builder cannot hold.

#include "QbSqlParser.h"
#include "QbSqlWriter.h"
#include "QbSyntax.h"
#include "qeltools.h"

#include <gtest/gtest.h>

namespace {
// Builds a reader connection with fixed database, user and password, so the probe cases differ
// only in type, server and file. The same File argument fills both SourceFile and SourceDirectory,
// so one parameter serves file sources such as xls and mdb and directory sources such as dbf.
TReaderConnection reader(TDataSourceType Type, const char *Server, const char *File = "")
{
    TReaderConnection c;
    c.SourceType = Type;
    c.ServerName = Server;
    c.SourceFile = File;
    // SourceDirectory takes the same text as SourceFile; for the dbf case that text is a folder,
    // "/data/dbf".
    c.SourceDirectory = File;
    c.Database = "db";
    c.UserName = "u";
    c.Password = "p";
    return c;
}

// Returns the dialect's default syntax; a Version of -1 or below keeps the default version, and
// any value from 0 up replaces it. For example, syntax(Oracle, 1) picks the Oracle 8 form used
// below.
TQbSyntax syntax(TQbSyntaxKind Kind, int Version = -1)
{
    TQbSyntax s = QbDefaultSyntax(Kind);
    if (Version >= 0)
        s.Version = Version;
    return s;
}

// emp e LEFT OUTER JOIN dept d, a renamed column, a sorted one and a hidden
// criterion; names in the case the dialect keeps unquoted.
TQbQuery joinedQuery(bool Upper)
{
    // Upper is set for the Oracle and Excel cases, where unquoted names are expected in upper
    // case. Only names go through n; the alias "Employee Name" keeps its spelling.
    auto n = [Upper](const char *S) { return Upper ? QString::fromLatin1(S).toUpper() : QString::fromLatin1(S); };
    TQbQuery q;
    // Source ids 1 and 2 are the ids that the joins and columns below refer to.
    q.Sources = {{1, {n("emp")}, n("e"), {}}, {2, {n("dept")}, n("d"), {}}};
    // NextId is one past the highest source id in use, here 1 and 2.
    q.NextId = 3;
    // Joins source 1's dept_id to source 2's id, which is written as e.dept_id = d.id with e first
    // in FROM.
    q.Joins = {{1, n("dept_id"), 2, n("id"), TQbJoinType::LeftOuter}};
    TQbColumn name{1, n("name")};
    name.Alias = QStringLiteral("Employee Name");
    TQbColumn dept{2, n("name")};
    // dept is the only sorted column, so SortOrder 1 makes it the whole ORDER BY.
    dept.Sort = TQbSort::Desc;
    dept.SortOrder = 1;
    TQbColumn salary{1, n("salary")};
    // Hidden from the select list; the column exists only to carry its criterion into WHERE.
    salary.Output = false;
    // The criterion already starts with an operator, so it is written as "e.salary > 1000" with
    // nothing added.
    salary.Criteria = QStringLiteral("> 1000");
    q.Columns = {name, dept, salary};
    return q;
}

// Three tables joined in a chain, for the dialects that nest joins.
TQbQuery chainQuery()
{
    TQbQuery q;
    // Source 1 joins source 2, and source 2 joins source 3. Neither join touches both ends, which
    // is what makes Access nest the first join in parentheses.
    q.Sources = {{1, {"emp"}, "e", {}}, {2, {"dept"}, "d", {}}, {3, {"loc"}, "l", {}}};
    q.NextId = 4;
    q.Joins = {{1, "dept_id", 2, "id", TQbJoinType::Inner}, {2, "loc_id", 3, "id", TQbJoinType::Inner}};
    q.Columns = {{1, "name"}, {3, "city"}};
    return q;
}
} // namespace

// Each case runs three steps: probe the code from the connection string, map that code to a
// syntax, then look up the dialect's list entry and version item.
TEST(QbSyntax, ProbeFollowsProviderThenWholeString)
{
    struct Case {
        QString ConnectionString;
        int Code;
        const char *Entry;
        const char *Version; // the family control's item, "" when the panel is hidden
    };
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=db;Data Source=srv", 12,
         "Microsoft SQL Server", "SQL Server 2005"},
        {"Provider=SQLNCLI.1;Data Source=srv", 12, "Microsoft SQL Server", "SQL Server 2005"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\data\\shop.mdb", 75, "Microsoft Access", "MS Jet 4"},
        {"Provider=OraOLEDB.Oracle.1;Password=p;User ID=scott;Data Source=orcl", 53, "Oracle", "Oracle 10"},
        {"Provider=MSDAORA.1;Data Source=orcl", 53, "Oracle", "Oracle 10"},
        {"Provider=MySQLProv;Data Source=shop", 23, "MySQL", ""},
        {"Provider=MSDASQL.1;Password=p;User ID=u;Data Source=Sales", 4, "Universal", ""},
        {"DRIVER={SQLite3};Database=/tmp/x.db", 4, "Universal", ""},
        {"", 4, "Universal", ""},
        // the whole string overrides the provider
        {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Access", 75, "Microsoft Access", "MS Jet 4"},
        {"Provider=OraOLEDB.Oracle.1;Password=myexcel;User ID=scott;Data Source=orcl", 0, "ANSI SQL/92", ""},
        // the strings the wizard builds for each source type
        {ReaderConnectionToAdo(reader(dsSqlServer, "srv")), 12, "Microsoft SQL Server", "SQL Server 2005"},
        {ReaderConnectionToAdo(reader(dsOracle, "orcl")), 53, "Oracle", "Oracle 10"},
        {ReaderConnectionToAdo(reader(dsExcel, "", "/data/book.xls")), 0, "ANSI SQL/92", ""},
        {ReaderConnectionToAdo(reader(dsAccess, "", "/data/shop.mdb")), 75, "Microsoft Access", "MS Jet 4"},
        {ReaderConnectionToAdo(reader(dsDbf, "", "/data/dbf")), 0, "ANSI SQL/92", ""},
        {ReaderConnectionToAdo(reader(dsODBC, "Sales")), 4, "Universal", ""},
        {ReaderConnectionToAdo(reader(dsODBC, "DRIVER={SQLite3};Database=/tmp/x.db")), 4, "Universal", ""},
    };
    // SCOPED_TRACE prints the connection string whenever an expectation inside the loop fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ConnectionString.toStdString());
        const int code = QbProbeSyntaxCode(c.ConnectionString);
        EXPECT_EQ(code, c.Code);
        const TQbSyntax s = QbSyntaxFromCode(code);
        // QbSyntaxNames is indexed by the enum's int value, so its order must follow
        // TQbSyntaxKind.
        EXPECT_EQ(QbSyntaxNames().at(int(s.Kind)), QLatin1String(c.Entry));
        // Some families have no version list. In that case QStringList::value returns an empty
        // string for any index, which matches the "" entries for a hidden panel.
        const QStringList items = QbVersionItems(QbVersionFamily(s.Kind));
        EXPECT_EQ(items.value(s.Version), QLatin1String(c.Version));
    }
}

// Checks both ends of the dialect name list, the fallback for out-of-range indices, and how
// numeric codes map to dialect, version and MySQL version.
TEST(QbSyntax, CodesListAndVersions)
{
    // The name list must hold exactly QbSyntaxCount entries, or QbSyntaxKindAt and the list would
    // disagree.
    EXPECT_EQ(QbSyntaxNames().size(), QbSyntaxCount);
    EXPECT_EQ(QbSyntaxNames().front(), "Universal");
    EXPECT_EQ(QbSyntaxNames().back(), "DB2");
    // Indices -1 and 15 both lie outside the list and fall back to Universal; index 10 lands on
    // Sqlite.
    EXPECT_EQ(QbSyntaxKindAt(-1), TQbSyntaxKind::Universal);
    EXPECT_EQ(QbSyntaxKindAt(15), TQbSyntaxKind::Universal);
    EXPECT_EQ(QbSyntaxKindAt(10), TQbSyntaxKind::Sqlite);

    struct Case {
        int Code;
        TQbSyntaxKind Kind;
        int Version;
        const char *MySql;
    };
    // From 10 upward, these cases group codes by tens. For example, 11 gives SqlServer version 1,
    // 51 gives Oracle 1, 62 gives Informix 2 and 101 gives Sybase 1. Access 70 and 72 both give
    // version 0, and only 73 gives 1. MySQL codes keep Version 0 and vary MySqlVersion instead: 20
    // gives "3.0.0" and 23 gives "5.0.0". Every other code carries the "4.1.0" default, and the
    // unknown codes 2 and 99 fall back to Universal.
    const Case cases[] = {
        {0, TQbSyntaxKind::Sql92, 0, "4.1.0"},      {1, TQbSyntaxKind::Sql89, 0, "4.1.0"},
        {3, TQbSyntaxKind::Sql2003, 0, "4.1.0"},    {4, TQbSyntaxKind::Universal, 0, "4.1.0"},
        {10, TQbSyntaxKind::SqlServer, 0, "4.1.0"}, {11, TQbSyntaxKind::SqlServer, 1, "4.1.0"},
        {20, TQbSyntaxKind::MySql, 0, "3.0.0"},     {22, TQbSyntaxKind::MySql, 0, "4.1.0"},
        {23, TQbSyntaxKind::MySql, 0, "5.0.0"},     {30, TQbSyntaxKind::PostgreSql, 0, "4.1.0"},
        {40, TQbSyntaxKind::Sqlite, 0, "4.1.0"},    {50, TQbSyntaxKind::Oracle, 0, "4.1.0"},
        {51, TQbSyntaxKind::Oracle, 1, "4.1.0"},    {62, TQbSyntaxKind::Informix, 2, "4.1.0"},
        {70, TQbSyntaxKind::Access, 0, "4.1.0"},    {72, TQbSyntaxKind::Access, 0, "4.1.0"},
        {73, TQbSyntaxKind::Access, 1, "4.1.0"},    {100, TQbSyntaxKind::Sybase, 0, "4.1.0"},
        {101, TQbSyntaxKind::Sybase, 1, "4.1.0"},   {2, TQbSyntaxKind::Universal, 0, "4.1.0"},
        {99, TQbSyntaxKind::Universal, 0, "4.1.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Code);
        const TQbSyntax s = QbSyntaxFromCode(c.Code);
        EXPECT_EQ(s.Kind, c.Kind);
        EXPECT_EQ(s.Version, c.Version);
        EXPECT_EQ(s.MySqlVersion, QLatin1String(c.MySql));
    }

    EXPECT_EQ(QbNormaliseMySqlVersion("5", "4.1.0"), "5.0.0");
    EXPECT_EQ(QbNormaliseMySqlVersion("5.1", "4.1.0"), "5.1.0");
    EXPECT_EQ(QbNormaliseMySqlVersion(" 5.1.22 ", "4.1.0"), "5.1.22");
    EXPECT_EQ(QbNormaliseMySqlVersion("5.1.2.9", "4.1.0"), "5.1.2");
    EXPECT_EQ(QbNormaliseMySqlVersion("abc", "4.1.0"), "4.1.0");
}

// Each dialect quotes only the names it would otherwise misread. Universal quotes mixed case,
// reserved words and blanks. SQL Server and Access use brackets and double a closing bracket,
// MySQL uses backticks and doubles them, PostgreSQL quotes capitals, Oracle quotes lower case,
// SQLite quotes a leading digit, and "*" is never quoted.
TEST(QbSyntax, QuotesWhatTheDialectWouldMisread)
{
    struct Case {
        TQbSyntaxKind Kind;
        const char *Name;
        const char *Written;
    };
    const Case cases[] = {
        {TQbSyntaxKind::Universal, "emp", "emp"},
        {TQbSyntaxKind::Universal, "Emp", "\"Emp\""},
        {TQbSyntaxKind::Universal, "order", "\"order\""},
        {TQbSyntaxKind::Universal, "first name", "\"first name\""},
        {TQbSyntaxKind::SqlServer, "Emp", "Emp"},
        {TQbSyntaxKind::SqlServer, "order", "[order]"},
        {TQbSyntaxKind::SqlServer, "a]b", "[a]]b]"},
        {TQbSyntaxKind::Access, "Order Details", "[Order Details]"},
        {TQbSyntaxKind::MySql, "a`b", "`a``b`"},
        {TQbSyntaxKind::PostgreSql, "Orders", "\"Orders\""},
        {TQbSyntaxKind::PostgreSql, "orders", "orders"},
        {TQbSyntaxKind::Oracle, "EMP", "EMP"},
        {TQbSyntaxKind::Oracle, "emp", "\"emp\""},
        {TQbSyntaxKind::Sqlite, "Emp", "Emp"},
        {TQbSyntaxKind::Sqlite, "2nd", "\"2nd\""},
        {TQbSyntaxKind::Sqlite, "*", "*"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QbQuoteName(QbDefaultSyntax(c.Kind), c.Name), QLatin1String(c.Written)) << c.Name;

    // UniversalQuote replaces the default double quote as the Universal quoting character.
    TQbSyntax backtick = QbDefaultSyntax(TQbSyntaxKind::Universal);
    backtick.UniversalQuote = QStringLiteral("`");
    EXPECT_EQ(QbQuoteName(backtick, "Emp"), "`Emp`");
    // Code 0 is the ANSI SQL/92 syntax; with QuoteAll set, even a plain upper-case name like EMP
    // is quoted.
    TQbSyntax excel = QbSyntaxFromCode(0);
    excel.QuoteAll = true;
    EXPECT_EQ(QbQuoteName(excel, "EMP"), "\"EMP\"");
}

TEST(QbSqlWriter, EachDialectWritesTheJoinedQuery)
{
    // This is the Excel setting: code 0 with every name quoted, matching what the probe test
    // expects for an Excel connection.
    TQbSyntax excel = QbSyntaxFromCode(0);
    excel.QuoteAll = true;
    struct Case {
        const char *Name;
        TQbSyntax Syntax;
        TQbQuery Query;
        const char *Sql;
    };
    // Oracle versions change the output. Version 2 writes ANSI joins, version 1 writes a comma
    // list and puts (+) on the side of the optional table d, and version 0 with lower-case names
    // quotes every name. Access wraps the first join of the chain in parentheses, while SQLite
    // leaves it flat.
    const Case cases[] = {
        {"universal", syntax(TQbSyntaxKind::Universal), joinedQuery(false),
         "SELECT e.name AS \"Employee Name\",\n  d.name\nFROM emp e\n  LEFT OUTER JOIN dept d ON e.dept_id = d.id\n"
         "WHERE e.salary > 1000\nORDER BY d.name DESC"},
        {"sql server", syntax(TQbSyntaxKind::SqlServer), joinedQuery(false),
         "SELECT e.name AS [Employee Name],\n  d.name\nFROM emp e\n  LEFT OUTER JOIN dept d ON e.dept_id = d.id\n"
         "WHERE e.salary > 1000\nORDER BY d.name DESC"},
        {"mysql", syntax(TQbSyntaxKind::MySql), joinedQuery(false),
         "SELECT e.name AS `Employee Name`,\n  d.name\nFROM emp e\n  LEFT OUTER JOIN dept d ON e.dept_id = d.id\n"
         "WHERE e.salary > 1000\nORDER BY d.name DESC"},
        {"oracle 9", syntax(TQbSyntaxKind::Oracle, 2), joinedQuery(true),
         "SELECT E.NAME AS \"Employee Name\",\n  D.NAME\nFROM EMP E\n  LEFT OUTER JOIN DEPT D ON E.DEPT_ID = D.ID\n"
         "WHERE E.SALARY > 1000\nORDER BY D.NAME DESC"},
        {"oracle 8", syntax(TQbSyntaxKind::Oracle, 1), joinedQuery(true),
         "SELECT E.NAME AS \"Employee Name\",\n  D.NAME\nFROM EMP E,\n  DEPT D\nWHERE E.DEPT_ID = D.ID(+)\n"
         "  AND E.SALARY > 1000\nORDER BY D.NAME DESC"},
        {"excel", excel, joinedQuery(true),
         "SELECT \"E\".\"NAME\" AS \"Employee Name\",\n  \"D\".\"NAME\"\nFROM \"EMP\" \"E\"\n"
         "  LEFT OUTER JOIN \"DEPT\" \"D\" ON \"E\".\"DEPT_ID\" = \"D\".\"ID\"\n"
         "WHERE \"E\".\"SALARY\" > 1000\nORDER BY \"D\".\"NAME\" DESC"},
        {"access", syntax(TQbSyntaxKind::Access), chainQuery(),
         "SELECT e.name,\n  l.city\nFROM (emp e\n  INNER JOIN dept d ON e.dept_id = d.id)\n"
         "  INNER JOIN loc l ON d.loc_id = l.id"},
        {"sqlite", syntax(TQbSyntaxKind::Sqlite), chainQuery(),
         "SELECT e.name,\n  l.city\nFROM emp e\n  INNER JOIN dept d ON e.dept_id = d.id\n"
         "  INNER JOIN loc l ON d.loc_id = l.id"},
        {"oracle 7 chain", syntax(TQbSyntaxKind::Oracle, 0), chainQuery(),
         "SELECT \"e\".\"name\",\n  \"l\".\"city\"\nFROM \"emp\" \"e\",\n  \"dept\" \"d\",\n  \"loc\" \"l\"\n"
         "WHERE \"e\".\"dept_id\" = \"d\".\"id\"\n  AND \"d\".\"loc_id\" = \"l\".\"id\""},
    };
    // Each case writes the SQL, compares the text, then parses the text back and checks that the
    // query is equal to the original. Both writer and parser must keep that round trip intact.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString sql = QbWriteSql(c.Query, c.Syntax);
        EXPECT_EQ(sql.toStdString(), c.Sql);
        // and the statement reads back into the same query
        const TQbParseResult r = QbParseSql(sql);
        ASSERT_EQ(r.Status, TQbParseResult::prOk) << r.Message.toStdString();
        // If the round trip fails, the message shows the parsed query rewritten as SQL, so the
        // difference can be seen.
        EXPECT_TRUE(r.Query == c.Query) << QbWriteSql(r.Query, c.Syntax).toStdString();
    }
}

TEST(QbSqlWriter, JoinsKeepTheirDirectionAndKind)
{
    // A join drawn from the later table to the earlier one is mirrored in
    // the FROM clause; full outer joins keep ANSI form even for Oracle 8.
    TQbQuery q;
    // The aliases are empty, so each table is written and qualified by its own name.
    q.Sources = {{1, {"a"}, "", {}}, {2, {"b"}, "", {}}, {3, {"c"}, "", {}}};
    q.NextId = 4;
    // The first join is drawn from b (source 2) to a. Because a comes first in FROM, it is written
    // mirrored as a RIGHT OUTER JOIN of b, with the ON condition still b.a_id = a.id. Parsing it
    // back must restore the original direction.
    q.Joins = {{2, "a_id", 1, "id", TQbJoinType::LeftOuter}, {1, "id", 3, "a_id", TQbJoinType::FullOuter}};
    q.Columns = {{1, "*"}};
    // This is Oracle 8, which writes a comma list with (+) elsewhere; here the full outer join
    // keeps the whole FROM in ANSI form.
    const QString sql = QbWriteSql(q, syntax(TQbSyntaxKind::Oracle, 1));
    EXPECT_EQ(sql.toStdString(), "SELECT \"a\".*\nFROM \"a\"\n  RIGHT OUTER JOIN \"b\" ON \"b\".\"a_id\" = \"a\".\"id\"\n"
                                 "  FULL OUTER JOIN \"c\" ON \"a\".\"id\" = \"c\".\"a_id\"");
    const TQbParseResult r = QbParseSql(sql);
    ASSERT_EQ(r.Status, TQbParseResult::prOk) << r.Message.toStdString();
    // The rewritten SQL in the failure message uses the SQLite syntax only to keep it readable.
    EXPECT_TRUE(r.Query == q) << QbWriteSql(r.Query, syntax(TQbSyntaxKind::Sqlite)).toStdString();

    // Tables with no join between them stay a comma list.
    TQbQuery cross;
    cross.Sources = {{1, {"a"}, "", {}}, {2, {"b"}, "", {}}};
    cross.NextId = 3;
    // With no columns the writer emits SELECT *, and unjoined tables are separated by commas.
    EXPECT_EQ(QbWriteSql(cross, syntax(TQbSyntaxKind::Sqlite)), "SELECT *\nFROM a,\n  b");
    // An empty query writes an empty string, not a bare SELECT.
    EXPECT_EQ(QbWriteSql(TQbQuery(), syntax(TQbSyntaxKind::Sqlite)), "");
}

TEST(QbSqlWriter, GridRowsBecomeClauses)
{
    TQbQuery q;
    q.Distinct = true;
    // A two-part table name is written dotted, sales.orders. With only one source, columns are not
    // qualified.
    q.Sources = {{1, {"sales", "orders"}, "", {}}};
    q.NextId = 2;
    TQbColumn region{1, "region"};
    region.Grouping = true;
    region.Sort = TQbSort::Asc;
    region.SortOrder = 2;
    // Source 0 with no field makes this an expression column. Its alias appears in the select
    // list, but ORDER BY repeats the expression, sum(amount).
    TQbColumn total{0, {}, "sum(amount)", "total"};
    total.Sort = TQbSort::Desc;
    total.SortOrder = 1;
    // This column has no source, field or output and carries only a whole condition. Because the
    // condition contains OR, it is written in parentheses so that the AND joining it to the next
    // criterion cannot split it.
    TQbColumn either{};
    either.Output = false;
    either.Criteria = "status = 'open' OR status = 'held'";
    TQbColumn date{1, "date"};
    date.Output = false;
    // A criterion that starts with an operator word such as between is appended after the field as
    // written; PostgreSQL quotes the name date.
    date.Criteria = "between '2000-01-01' and '2010-12-31'";
    q.Columns = {region, total, either, date};
    // ORDER BY follows SortOrder, not column position: total (1) comes first, then region (2). Asc
    // adds no keyword.
    const QString sql = QbWriteSql(q, syntax(TQbSyntaxKind::PostgreSql));
    EXPECT_EQ(sql.toStdString(), "SELECT DISTINCT region,\n  sum(amount) AS total\nFROM sales.orders\n"
                                 "WHERE (status = 'open' OR status = 'held')\n  AND \"date\" between '2000-01-01' and '2010-12-31'\n"
                                 "GROUP BY region\nORDER BY sum(amount) DESC,\n  region");
    const TQbParseResult r = QbParseSql(sql);
    ASSERT_EQ(r.Status, TQbParseResult::prOk) << r.Message.toStdString();
    // the OR condition comes back in its parentheses
    either.Criteria = "(" + either.Criteria + ")";
    q.Columns[2] = either;
    EXPECT_TRUE(r.Query == q) << QbWriteSql(r.Query, syntax(TQbSyntaxKind::PostgreSql)).toStdString();
}

TEST(QbSqlWriter, CriteriaWithoutOperatorCompareForEquality)
{
    // Criteria are trimmed, and a bare value gets "= " in front, so "5" becomes "= 5". A leading
    // operator or keyword (>, <>, like, IS, not in, between) is kept as written, and empty text
    // stays empty.
    const std::pair<const char *, const char *> cases[] = {
        {"5", "= 5"},           {" 'Smith' ", "= 'Smith'"}, {"> 5", "> 5"},       {"<>3", "<>3"},
        {"like 'A%'", "like 'A%'"}, {"IS NULL", "IS NULL"},  {"not in (1, 2)", "not in (1, 2)"},
        {"between 1 and 2", "between 1 and 2"}, {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(QbNormaliseCriteria(in), QLatin1String(out)) << in;
}

TEST(QbSqlParser, ReadsStatementsPeopleWrite)
{
    // The lookup matches only the last part of the table name, ignoring case, and returns an empty
    // list for tables it does not know.
    const TQbFieldLookup fields = [](const QStringList &Table) {
        if (Table.last().compare("emp", Qt::CaseInsensitive) == 0)
            return QStringList{"id", "Name", "dept_id"};
        if (Table.last().compare("dept", Qt::CaseInsensitive) == 0)
            return QStringList{"id", "title"};
        return QStringList();
    };
    // unqualified fields go to the only table that has them, in the catalogue's spelling
    TQbParseResult r = QbParseSql("select name, title, id, upper( name )  as  u\n"
                                  "from emp, dept -- two tables\n"
                                  "where emp.dept_id = dept.id and title like 'A%' and upper(name) <> 'X'\n"
                                  "order by 2 desc, u",
                                  fields);
    ASSERT_EQ(r.Status, TQbParseResult::prOk) << r.Message.toStdString();
    const TQbQuery &q = r.Query;
    ASSERT_EQ(q.Sources.size(), 2u);
    // The WHERE equality emp.dept_id = dept.id is turned into an inner join rather than kept as a
    // criterion.
    ASSERT_EQ(q.Joins.size(), 1u) << "an equality between two tables of the list joins them";
    EXPECT_TRUE((q.Joins[0] == TQbJoin{1, "dept_id", 2, "id", TQbJoinType::Inner}));
    ASSERT_EQ(q.Columns.size(), 4u);
    // name resolves to emp and takes the catalogue's spelling "Name".
    EXPECT_TRUE((q.Columns[0].Source == 1 && q.Columns[0].Field == "Name"));
    EXPECT_TRUE((q.Columns[1].Source == 2 && q.Columns[1].Field == "title" && q.Columns[1].Criteria == "like 'A%'"));
    // "order by 2" counts select items from 1, so it sorts title; being first in ORDER BY, title
    // gets SortOrder 1.
    EXPECT_TRUE(q.Columns[1].Sort == TQbSort::Desc && q.Columns[1].SortOrder == 1);
    EXPECT_FALSE(q.Columns[2].IsField()) << "id is in both tables";
    EXPECT_EQ(q.Columns[3].Expression, "upper( name )") << "expressions keep their text";
    EXPECT_EQ(q.Columns[3].Alias, "u");
    // The WHERE clause writes upper(name) without the blanks used in the select list, and still
    // finds column 3.
    EXPECT_EQ(q.Columns[3].Criteria, "<> 'X'") << "a criterion finds its column by expression";
    EXPECT_EQ(q.Columns[3].SortOrder, 2) << "ORDER BY an alias";

    // Oracle's outer join marks, with blanks, and a star column
    r = QbParseSql("SELECT * FROM emp e, dept d WHERE e.dept_id = d.id ( + ) AND e.id BETWEEN 1 AND 9");
    // The (+) mark is read even with blanks inside it; the mark on d's side makes a left outer
    // join from e.
    ASSERT_EQ(r.Status, TQbParseResult::prOk) << r.Message.toStdString();
    ASSERT_EQ(r.Query.Joins.size(), 1u);
    EXPECT_EQ(r.Query.Joins[0].Type, TQbJoinType::LeftOuter);
    ASSERT_EQ(r.Query.Columns.size(), 2u);
    // The criterion on e.id, which is not in the select list, becomes a second, hidden column.
    EXPECT_EQ(r.Query.Columns[0].Expression, "*") << "a bare star over two tables is no field of either";
    EXPECT_EQ(r.Query.Columns[1].Criteria, "BETWEEN 1 AND 9");

    // a join condition in an ANSI join is no criterion, a WHERE between joined tables is
    r = QbParseSql("SELECT e.* FROM emp e JOIN dept d ON (d.id = e.dept_id) WHERE e.id = d.id");
    ASSERT_EQ(r.Status, TQbParseResult::prOk) << r.Message.toStdString();
    ASSERT_EQ(r.Query.Joins.size(), 1u);
    // The ON condition keeps the order it was written in, so d (source 2) is the first side of the
    // join.
    EXPECT_TRUE((r.Query.Joins[0] == TQbJoin{2, "id", 1, "dept_id", TQbJoinType::Inner}));
    // e and d are already joined, so WHERE e.id = d.id stays a criterion on the last column
    // instead of becoming a second join.
    EXPECT_EQ(r.Query.Columns.back().Criteria, "= d.id");

    // an OR outside parentheses keeps the whole condition in one piece
    r = QbParseSql("select a from t where a = 1 or b = 2 and c = 3");
    ASSERT_EQ(r.Status, TQbParseResult::prOk);
    ASSERT_EQ(r.Query.Columns.size(), 2u);
    // Because the OR sits outside parentheses, the condition is not split at AND; the whole text
    // goes to one extra column.
    EXPECT_EQ(r.Query.Columns[1].Criteria, "a = 1 or b = 2 and c = 3");
    // On writing, that whole condition is wrapped in parentheses.
    EXPECT_TRUE(QbWriteSql(r.Query, syntax(TQbSyntaxKind::Sqlite)).endsWith("WHERE (a = 1 or b = 2 and c = 3)"));

    // Text that holds only a comment parses as OK and yields an empty query; only statements that
    // are not SELECT give prNotSelect.
    EXPECT_EQ(QbParseSql("  -- nothing\n").Status, TQbParseResult::prOk);
    EXPECT_TRUE(QbParseSql("").Query.IsEmpty());
    EXPECT_EQ(QbParseSql("update t set a = 1").Status, TQbParseResult::prNotSelect);
    EXPECT_EQ(QbParseSql("exec proc").Status, TQbParseResult::prNotSelect);
}

TEST(QbSqlParser, ErrorsSayWhatAndWhere)
{
    struct Case {
        const char *Sql;
        int Position;
        const char *Message;
    };
    const Case cases[] = {
        {"SELECT a FROM", 13, "Error at line 1, column 14: Table name expected, but end of text found"},
        {"SELECT a, FROM t", 10, "Error at line 1, column 11: Expression expected, but \"FROM\" found"},
        {"SELECT a\nFROM t\nWHERE", 21, "Error at line 3, column 6: Condition expected, but end of text found"},
        {"SELECT a FROM t UNION SELECT b FROM u", 16,
         "Error at line 1, column 17: \"UNION\" is not supported by the query builder"},
        {"SELECT a\nFROM t\nGROUP BY a HAVING count(*) > 1", 27,
         "Error at line 3, column 12: \"HAVING\" is not supported by the query builder"},
        {"SELECT TOP 5 a FROM t", 7, "Error at line 1, column 8: \"TOP\" is not supported by the query builder"},
        {"SELECT a FROM t1 JOIN t2 ON t1.x > t2.y", 33, "Error at line 1, column 34: \"=\" expected, but \">\" found"},
        {"SELECT a FROM t1 JOIN t2 ON t1.x = t3.y", 35,
         "Error at line 1, column 36: Cannot tell which table of the join holds \"t3.y\""},
        {"SELECT 'abc FROM t", 7, "Error at line 1, column 8: String not closed"},
        {"SELECT a FROM (SELECT 1) x", 15,
         "Error at line 1, column 16: A SELECT in the FROM clause is not supported by the query builder"},
        {"SELECT a FROM t WHERE (a = 1", 28, "Error at line 1, column 29: \")\" expected, but end of text found"},
        {"SELECT a FROM t WHERE a = 1)", 27,
         "Error at line 1, column 28: End of statement expected, but \")\" found"},
        {"SELECT a FROM t ORDER BY 3", 25, "Error at line 1, column 26: There is no column 3 in the select list"},
        {"SELECT a FROM t LIMIT 5", 16, "Error at line 1, column 17: \"LIMIT\" is not supported by the query builder"},
        {"SELECT a AS FROM t", 12, "Error at line 1, column 13: Alias expected, but \"FROM\" found"},
        {"SELECT a FROM t x y", 18, "Error at line 1, column 19: End of statement expected, but \"y\" found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sql);
        const TQbParseResult r = QbParseSql(c.Sql);
        // Every case must be rejected with prError, never prNotSelect, before its position and
        // message are checked.
        ASSERT_EQ(r.Status, TQbParseResult::prError);
        EXPECT_EQ(r.Position, c.Position);
        EXPECT_EQ(r.Message.toStdString(), c.Message);
    }
}

TEST(QbQueryModel, TablesFieldsAndLayout)
{
    TQbQuery q;
    // Adding the same table twice returns two ids; the second copy is given the alias emp_1.
    const int a = q.AddSource({"emp"});
    const int b = q.AddSource({"emp"});
    EXPECT_EQ(q.Source(b)->Alias, "emp_1") << "a second copy needs a name of its own";
    // Checking a field adds an output column for that source; unchecking it removes the column
    // again.
    q.SetFieldChecked(a, "id", true);
    q.SetFieldChecked(b, "id", true);
    // This join gives no type, and the written SQL shows it as INNER JOIN.
    q.Joins.push_back({a, "boss_id", b, "id"});
    EXPECT_EQ(QbWriteSql(q, syntax(TQbSyntaxKind::Sqlite)),
              "SELECT emp.id,\n  emp_1.id\nFROM emp\n  INNER JOIN emp emp_1 ON emp.boss_id = emp_1.id");
    q.SetFieldChecked(a, "id", false);
    EXPECT_EQ(q.Columns.size(), 1u);
    // Removing a source also drops the joins and columns that refer to it.
    q.RemoveSource(b);
    EXPECT_TRUE(q.Joins.empty() && q.Columns.empty());

    // typed grid rows find their field
    q.AddSource({"dept"});
    // Typed text is trimmed and split at the dot. When it names a table and field it becomes a
    // field column; otherwise, as with count(*), it stays an expression.
    const TQbColumn c = QbResolveColumn(q, " dept.title ");
    EXPECT_TRUE(c.IsField() && c.Field == "title");
    EXPECT_EQ(QbResolveColumn(q, "count(*)").Expression, "count(*)");

    // tables read back keep their place on the diagram; the new ones are told
    TQbQuery old = q;
    // Only the old query's sources have diagram positions set here.
    old.Sources[0].Pos = QPoint(50, 60);
    old.Sources[1].Pos = QPoint(300, 40);
    TQbQuery parsed = QbParseSql("select * from emp, dept, loc").Query;
    // Positions are copied across for the tables both queries share, and the one source that is
    // new, loc, is reported by its id, 3.
    EXPECT_EQ(QbCarryLayout(old, parsed), (std::vector<int>{3}));
    EXPECT_EQ(parsed.Sources[0].Pos, QPoint(50, 60));
    EXPECT_EQ(parsed.Sources[1].Pos, QPoint(300, 40));
}
