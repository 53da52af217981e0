#pragma once
// The SQL tools the source and target dialogs open modally: the visual query
// builder and the table browser. Each is reached through a function that a
// test replaces, so the dialogs are tested without those windows.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Builds a statement on the connection; returns the new statement, or Sql
// unchanged when the user cancelled. Raises when the connection cannot be
// opened.
using TQueryBuilderRun =
    std::function<QString(QWidget *Owner, const QString &AdoConnectionString, const QString &Sql, int Theme)>;
// Shows the tables of the connection; True with Chosen set when the user
// closed it with OK while a table was selected.
using TTableBrowserRun = std::function<bool(QWidget *Owner, const QString &AdoConnectionString,
                                            const QStringList &Tables, int Theme, QString &Chosen)>;

// The functions in force; while empty, the real windows open.
TQueryBuilderRun &QueryBuilderRun();
TTableBrowserRun &TableBrowserRun();

// The calls the dialogs make.
QString RunQueryBuilderFor(QWidget *Owner, const QString &AdoConnectionString, const QString &Sql, int Theme);
bool RunTableBrowserFor(QWidget *Owner, const QString &AdoConnectionString, const QStringList &Tables, int Theme,
                        QString &Chosen);
