/*
 * Builds the query builder widget: metadata and query trees on the left, and the diagram above the
 * column grid on the right. The widget owns the query and the syntax. The diagram and the grid
 * read them through callbacks and send every edit back through ApplyChange, which stores the
 * query, refreshes all views and emits SqlChanged. ParseSql loads a query from SQL text.
 * FHoldsText records whether the editor's text is the builder's own; when it is not, an edit asks
 * OnReplaceLoadedSql before overwriting it. Metadata, when set and online, supplies table names,
 * fields and the identifier quote.
 */
#include "QbDesigner.h"

#include "DMToolsUn.h"
#include "FormStorageUn.h"
#include "QbColumnGrid.h"
#include "QbDiagram.h"
#include "QbSqlWriter.h"

#include <QAction>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
TFormStorage optionStorage() { return TFormStorage(QStringLiteral("QueryBuilder\\")); }
} // namespace

TQbOptions TQbOptions::Load()
{
    const TFormStorage fs = optionStorage();
    TQbOptions o;
    // Missing stored values fall back to the defaults of a fresh TQbOptions.
    o.ShowQueryTree = fs.ReadBool(QStringLiteral("ShowQueryTree"), o.ShowQueryTree);
    o.BreakLines = fs.ReadBool(QStringLiteral("BreakLines"), o.BreakLines);
    return o;
}

void TQbOptions::Save() const
{
    const TFormStorage fs = optionStorage();
    fs.WriteBool(QStringLiteral("ShowQueryTree"), ShowQueryTree);
    fs.WriteBool(QStringLiteral("BreakLines"), BreakLines);
}

TQueryBuilderWidget::TQueryBuilderWidget(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("QueryBuilder"));

    tvMetadata = new QTreeWidget(this);
    tvMetadata->setObjectName(QStringLiteral("tvMetadata"));
    tvMetadata->setHeaderHidden(true);
    tvMetadata->setDragEnabled(true);
    tvMetadata->setToolTip(QStringLiteral("Double-click a table or drag it onto the diagram"));
    tvQueryTree = new QTreeWidget(this);
    tvQueryTree->setObjectName(QStringLiteral("tvQueryTree"));
    tvQueryTree->setHeaderHidden(true);

    Diagram = new TQbDiagram(this);
    // The diagram and the grid share fieldsOf, which gives an empty list while offline.
    Diagram->Fields = [this](const QStringList &Table) { return fieldsOf(Table); };
    Diagram->OnChange = [this](const TQbQuery &Q) { ApplyChange(Q); };
    Diagram->OnDropTable = [this](const QStringList &Name, QPoint Pos) { AddTable(Name, Pos); };
    // A drag onto the diagram takes the table name from the metadata tree's current item.
    Diagram->DraggedTable = [this] {
        const QTreeWidgetItem *item = tvMetadata->currentItem();
        return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
    };

    ColumnModel = new TQbColumnGridModel([this]() -> const TQbQuery & { return FQuery; },
                                         [this]() -> const TQbSyntax & { return FSyntax; },
                                         [this](const TQbQuery &Q) { ApplyChange(Q); }, this);
    ColumnModel->Fields = [this](const QStringList &Table) { return fieldsOf(Table); };
    grdColumns = new QTableView(this);
    grdColumns->setObjectName(QStringLiteral("grdColumns"));
    grdColumns->setModel(ColumnModel);
    grdColumns->setItemDelegateForColumn(TQbColumnGridModel::gcSortType, new TQbSortTypeDelegate(grdColumns));
    grdColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdColumns->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Each row is one font line plus padding high.
    grdColumns->verticalHeader()->setDefaultSectionSize(grdColumns->fontMetrics().height() + 8);
    grdColumns->verticalHeader()->hide();
    grdColumns->horizontalHeader()->setStretchLastSection(true);
    // Widths for the first six columns; the last one, Criteria, stretches.
    const int widths[] = {52, 220, 130, 90, 72, 64};
    for (int i = 0; i < 6; ++i)
        grdColumns->setColumnWidth(i, widths[i]);
    auto *remove = new QAction(QStringLiteral("Delete"), grdColumns);
    remove->setShortcut(QKeySequence::Delete);
    // Delete acts only while the grid itself has focus.
    remove->setShortcutContext(Qt::WidgetShortcut);
    grdColumns->addAction(remove);
    connect(remove, &QAction::triggered, this, [this] {
        QList<int> rows;
        for (const QModelIndex &i : grdColumns->selectionModel()->selectedRows())
            rows << i.row();
        // With no row selected, the current cell's row is removed instead.
        if (rows.isEmpty() && grdColumns->currentIndex().isValid())
            rows << grdColumns->currentIndex().row();
        ColumnModel->RemoveRows(rows);
    });

    FLeft = new QSplitter(Qt::Vertical, this);
    FLeft->addWidget(tvMetadata);
    FLeft->addWidget(tvQueryTree);
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(Diagram);
    right->addWidget(grdColumns);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->setObjectName(QStringLiteral("spBuilder"));
    main->addWidget(FLeft);
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    main->setSizes({220, 800});
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(main);

    connect(tvMetadata, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item) {
        const QStringList name = Item->data(0, Qt::UserRole).toStringList();
        // Root items carry no name, so double-clicking one does nothing.
        if (!name.isEmpty())
            AddTable(name);
    });

    FOptions = TQbOptions::Load();
    tvQueryTree->setVisible(FOptions.ShowQueryTree);
    fillMetadataTree();
    refreshViews();
}

void TQueryBuilderWidget::SetMetadata(TQbMetadata *Metadata)
{
    FMetadata = Metadata;
    fillMetadataTree();
    refreshViews();
}

bool TQueryBuilderWidget::ReadMetadata(QString &Msg)
{
    // Without metadata there is nothing to refresh and the read counts as done; the quote changes
    // only while the connection is online.
    const bool ok = !FMetadata || FMetadata->Refresh(Msg);
    if (FMetadata && FMetadata->Online())
        FSyntax.UniversalQuote = FMetadata->IdentifierQuote();
    fillMetadataTree();
    refreshViews();
    return ok;
}

QStringList TQueryBuilderWidget::fieldsOf(const QStringList &Table)
{
    return Online() ? FMetadata->Fields(Table) : QStringList();
}

void TQueryBuilderWidget::SetSyntax(const TQbSyntax &Syntax)
{
    TQbSyntax s = Syntax;
    // The quote of the universal dialect is the connection's, not a choice.
    s.UniversalQuote = FSyntax.UniversalQuote;
    if (s == FSyntax)
        return;
    FSyntax = s;
    refreshViews();
    // The SQL is rewritten only when the text is the builder's own and there is a query to write.
    if (FHoldsText && !FQuery.IsEmpty())
        emit SqlChanged();
}

void TQueryBuilderWidget::SetOptions(const TQbOptions &Options)
{
    // Only the line-break option changes the written SQL; the tree option only shows or hides the
    // tree.
    const bool rewrite = Options.BreakLines != FOptions.BreakLines;
    FOptions = Options;
    // Each change is saved at once.
    FOptions.Save();
    tvQueryTree->setVisible(FOptions.ShowQueryTree);
    if (rewrite && FHoldsText && !FQuery.IsEmpty())
        emit SqlChanged();
}

bool TQueryBuilderWidget::TreeVisible() const { return FOptions.ShowQueryTree; }

void TQueryBuilderWidget::SetTreeVisible(bool Visible)
{
    TQbOptions o = FOptions;
    o.ShowQueryTree = Visible;
    SetOptions(o);
}

QString TQueryBuilderWidget::Sql() const { return QbWriteSql(FQuery, FSyntax, FOptions.BreakLines); }

TQbParseResult::TStatus TQueryBuilderWidget::ParseSql(const QString &Sql)
{
    TQbParseResult r = QbParseSql(Sql, [this](const QStringList &Table) { return fieldsOf(Table); });
    // A failed parse still counts as a SELECT; only prNotSelect clears the flag.
    FIsSelect = r.Status != TQbParseResult::prNotSelect;
    switch (r.Status) {
    case TQbParseResult::prOk:
        // Called before FQuery is replaced, because the layout is worked out from the old query
        // and the new one.
        Diagram->PlaceTables(r.Query, QbCarryLayout(FQuery, r.Query));
        FQuery = r.Query;
        FHoldsText = true;
        refreshViews();
        break;
    case TQbParseResult::prNotSelect:
        // The text is not the builder's, so the next edit asks before replacing it.
        FHoldsText = false;
        break;
    case TQbParseResult::prError:
        FHoldsText = false;
        emit SqlError(r.Message, r.Position);
        break;
    }
    return r.Status;
}

bool TQueryBuilderWidget::ApplyChange(const TQbQuery &Query)
{
    // An unchanged query is accepted with no refresh and no signal.
    if (Query == FQuery)
        return true;
    // When the editor holds SQL the builder did not write, OnReplaceLoadedSql may refuse. The
    // views are then refreshed, so an edit shown in the grid or diagram falls back to the kept
    // query.
    if (!FHoldsText && OnReplaceLoadedSql && !OnReplaceLoadedSql()) {
        refreshViews(); // the views show the query as it stays
        return false;
    }
    FQuery = Query;
    FHoldsText = true;
    FIsSelect = true;
    refreshViews();
    emit SqlChanged();
    return true;
}

void TQueryBuilderWidget::AddTable(const QStringList &Name, QPoint Pos)
{
    TQbQuery q = FQuery;
    const int id = q.AddSource(Name, Pos);
    // A null position, as from a double-click, leaves placement to the diagram; a drop keeps its
    // point.
    if (Pos.isNull())
        Diagram->PlaceTables(q, {id});
    ApplyChange(q);
}

void TQueryBuilderWidget::fillMetadataTree()
{
    // Rebuilt from scratch each time. The roots are only enabled, not selectable or draggable.
    tvMetadata->clear();
    static const char *const nodes[] = {"Tables", "Views", "Procedures", "Synonyms"};
    QTreeWidgetItem *roots[4];
    for (int i = 0; i < 4; ++i) {
        roots[i] = new QTreeWidgetItem(tvMetadata, {QString::fromLatin1(nodes[i])});
        roots[i]->setFlags(Qt::ItemIsEnabled);
    }
    const TImageList &images = dmTools().imgTable;
    if (Online())
        for (const TAdoTableInfo &o : FMetadata->Objects()) {
            // Views go under Views, synonyms under Synonyms and every other kind under Tables;
            // this loop adds nothing under Procedures.
            QTreeWidgetItem *root = roots[o.Kind == TAdoTableInfo::tkView ? 1 : o.Kind == TAdoTableInfo::tkSynonym ? 3 : 0];
            auto *item = new QTreeWidgetItem(root, {o.Name.join(QLatin1Char('.'))});
            item->setData(0, Qt::UserRole, o.Name);
            // Icon 1 for views, 0 for everything else.
            item->setIcon(0, images.Icon(o.Kind == TAdoTableInfo::tkView ? 1 : 0));
        }
    roots[0]->setExpanded(true);
    roots[1]->setExpanded(true);
}

void TQueryBuilderWidget::refreshViews()
{
    // Every view is redrawn from FQuery, so all of them show the same query after each change.
    Diagram->ShowQuery(FQuery, FSyntax);
    ColumnModel->Reload();

    tvQueryTree->clear();
    auto *unions = new QTreeWidgetItem(tvQueryTree, {QStringLiteral("Unions")});
    auto *expressions = new QTreeWidgetItem(unions, {QStringLiteral("Expressions")});
    for (const TQbColumn &c : FQuery.Columns)
        if (c.Output)
            new QTreeWidgetItem(expressions, {QbColumnText(FQuery, c, FSyntax) +
                                              (c.Alias.isEmpty() ? QString() : QStringLiteral(" AS ") + c.Alias)});
    auto *objects = new QTreeWidgetItem(unions, {QStringLiteral("Objects")});
    for (const TQbDataSource &s : FQuery.Sources)
        new QTreeWidgetItem(objects, {QbSourceText(s, FSyntax)});
    tvQueryTree->expandAll();
}
