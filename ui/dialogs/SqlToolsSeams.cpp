/*
 * Holds the hooks that replace the query builder and the table browser, and the two calls the
 * dialogs make. Each call uses the hook when one is set and opens the real window otherwise.
 */
#include "SqlToolsSeams.h"

#include "TableBrowserUn.h"
#include "fuAQBuilder.h"

TQueryBuilderRun &QueryBuilderRun()
{
    // A function-local static, so every caller shares one hook, and a test's assignment stays in
    // force until the test clears it.
    static TQueryBuilderRun run;
    return run;
}

TTableBrowserRun &TableBrowserRun()
{
    static TTableBrowserRun run;
    return run;
}

QString RunQueryBuilderFor(QWidget *Owner, const QString &AdoConnectionString, const QString &Sql, int Theme)
{
    if (QueryBuilderRun())
        return QueryBuilderRun()(Owner, AdoConnectionString, Sql, Theme);
    QString result;
    // When RunQueryBuilder reports false, the statement passed in comes back unchanged.
    return RunQueryBuilder(AdoConnectionString, Sql, Theme, result) ? result : Sql;
}

bool RunTableBrowserFor(QWidget *Owner, const QString &AdoConnectionString, const QStringList &Tables, int Theme,
                        QString &Chosen)
{
    if (TableBrowserRun())
        return TableBrowserRun()(Owner, AdoConnectionString, Tables, Theme, Chosen);
    TTableBrowserFrm b(Owner);
    b.SetConnectionString(AdoConnectionString);
    b.SetTables(Tables);
    b.SetTheme(Theme);
    // The browser's own query builder also goes through RunQueryBuilderFor, so a test hook reaches
    // it too. An unchanged statement counts as no result.
    b.QueryBuilder = [&b](const QString &Cs, const QString &Sql, int Th, QString &Result) {
        Result = RunQueryBuilderFor(&b, Cs, Sql, Th);
        return Result != Sql;
    };
    if (b.exec() != mrOk)
        return false;
    Chosen = b.SelectedTable();
    return !Chosen.isEmpty();
}
