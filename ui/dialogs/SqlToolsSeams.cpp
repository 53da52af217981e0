#include "SqlToolsSeams.h"

#include "UiPrompts.h"

TQueryBuilderRun &QueryBuilderRun()
{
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
    ShowError(Owner, QStringLiteral("The query builder is not available"));
    return Sql;
}

bool RunTableBrowserFor(QWidget *Owner, const QString &AdoConnectionString, const QStringList &Tables, int Theme,
                        QString &Chosen)
{
    if (TableBrowserRun())
        return TableBrowserRun()(Owner, AdoConnectionString, Tables, Theme, Chosen);
    ShowError(Owner, QStringLiteral("The table browser is not available"));
    return false;
}
