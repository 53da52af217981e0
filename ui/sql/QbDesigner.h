#pragma once
// The visual query builder itself: the catalogue's objects in a tree, the
// diagram of the query's tables and joins, the grid of its columns, and the
// query tree pane. It keeps the query and the dialect and writes the SQL;
// the dialog around it keeps the SQL editor in step.

#include "QbMetadata.h"
#include "QbQueryModel.h"
#include "QbSqlParser.h"
#include "QbSyntax.h"

#include <QWidget>

#include <functional>

class QSplitter;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TQbColumnGridModel;
class TQbDiagram;

// The builder's options, kept under "QueryBuilder\".
struct TQbOptions {
    bool ShowQueryTree = false;
    bool BreakLines = true; // each clause item on a line of its own
    static TQbOptions Load();
    void Save() const;
};

class TQueryBuilderWidget : public QWidget {
    Q_OBJECT
public:
    explicit TQueryBuilderWidget(QWidget *Parent = nullptr);

    // The catalogue offered (not owned); without one, or unconnected, the
    // builder works offline.
    void SetMetadata(TQbMetadata *Metadata);
    bool Online() const { return FMetadata && FMetadata->Online(); }
    // Reads the catalogue again; False with the message when that fails.
    bool ReadMetadata(QString &Msg);

    const TQbQuery &Query() const { return FQuery; }
    const TQbSyntax &Syntax() const { return FSyntax; }
    // A new dialect: the SQL is written again when the builder holds the text.
    void SetSyntax(const TQbSyntax &Syntax);
    const TQbOptions &Options() const { return FOptions; }
    void SetOptions(const TQbOptions &Options);
    // The statement the query stands for.
    QString Sql() const;

    // Reads a statement typed or loaded into the editor. A SELECT the
    // builder can read replaces the query; an error is reported through
    // SqlError and keeps the query as it was.
    TQbParseResult::TStatus ParseSql(const QString &Sql);
    // The query is what the editor shows: the last statement came from the
    // builder or was read by it.
    bool HoldsText() const { return FHoldsText; }
    // The last statement handed in was a SELECT (or none at all).
    bool IsSelect() const { return FIsSelect; }

    // A change made in the diagram, the grid or the trees. When the editor
    // holds a statement the builder could not read, OnReplaceLoadedSql is
    // asked first; False when the change was refused.
    bool ApplyChange(const TQbQuery &Query);
    std::function<bool()> OnReplaceLoadedSql;
    // Adds a table of the catalogue at Pos (a free place when null).
    void AddTable(const QStringList &Name, QPoint Pos = {});

    bool TreeVisible() const;
    void SetTreeVisible(bool Visible);

    QTreeWidget *tvMetadata;
    QTreeWidget *tvQueryTree;
    TQbDiagram *Diagram;
    QTableView *grdColumns;
    TQbColumnGridModel *ColumnModel;

signals:
    void SqlChanged(); // the builder wrote the statement anew
    void SqlError(const QString &Message, int Position);

private:
    void fillMetadataTree();
    void refreshViews();
    QStringList fieldsOf(const QStringList &Table);

    TQbMetadata *FMetadata = nullptr;
    TQbQuery FQuery;
    TQbSyntax FSyntax;
    TQbOptions FOptions;
    bool FHoldsText = true;
    bool FIsSelect = true;
    QSplitter *FLeft;
};
