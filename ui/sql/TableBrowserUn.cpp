/*
 * Browses a database's tables in a dialog: an incrementally filtered table list, an SQL box, a
 * grid showing query results through the record model mds, and a log panel, arranged in nested
 * splitters under a two-row control bar. Choosing a table or running SQL reconnects adc and fills
 * mds through OpenAds. "Run as script" passes the SQL box to TSqlScriptRun as the SQL editor does.
 * FRunning and SetRunning allow one operation at a time, and QPointer checks notice the dialog
 * going away while events are pumped. The window placement and panel toggles are restored from fs
 * the first time the dialog is shown and saved in done.
 */
#include "TableBrowserUn.h"
#include "DMToolsUn.h"
#include "DataGridUn.h"
#include "DefEditorFrmUn.h"
#include "EditorSearchUn.h"
#include "FileMask.h"
#include "PrvFrmEh.h"
#include "SePrintPreviewUn.h"
#include "SqlEditorUn.h"
#include "SqlNames.h"
#include "SqlScriptRun.h"
#include "UiPrompts.h"
#include "fuAQBuilder.h"
#include "qeltools.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <climits>

// A name that does not parse is quoted whole. A parsed part keeps its own quote if it is quoted
// and either its quote is not a double quote or Quote is blank; every other part is quoted with
// Quote. For example, with Quote "`", "dbo"."T" is requoted with backquotes in both parts, while
// [dbo].T keeps [dbo] and quotes T with the backquote.
QString QuoteTableName(const QString &Name, const QString &Quote)
{
    TSqlNameParts parts;
    if (!ParseSqlName(Name, parts))
        return QuoteSqlIdentifier(Name, Quote);
    // A part in double quotes, as the table lists write names, takes the
    // database's quote; brackets and backquotes were written for it.
    const bool ownQuote = !Quote.trimmed().isEmpty();
    QStringList quoted;
    for (const TSqlNamePart &p : parts)
        quoted << (p.Quoted && (p.Quote != QLatin1Char('"') || !ownQuote) ? QuoteSqlIdentifier(p.Text, p.Quote)
                                                                          : QuoteSqlIdentifier(p.Text, Quote));
    return quoted.join(QLatin1Char('.'));
}

// Only the first six characters count, after trimming and ASCII case folding: "  select *" is a
// select, and anything else goes to Execute.
bool IsSelectStatement(const QString &Sql) { return AsciiUpper(TrimCtl(Sql)).left(6) == QLatin1String("SELECT"); }

// The typed text is wrapped in stars, so empty input matches every name and wildcard characters
// typed by the user act as wildcards. The names keep their order.
QStringList FilterTableNames(const QStringList &All, const QString &Typed)
{
    const QString mask = QLatin1Char('*') + Typed + QLatin1Char('*');
    QStringList out;
    for (const QString &n : All)
        if (WildcardMatch(n, mask, Qt::CaseInsensitive))
            out << n;
    return out;
}

TTableBrowserFrm::TTableBrowserFrm(QWidget *Owner) : TDlgFrm(Owner)
{
    setObjectName(QStringLiteral("TableBrowserFrm"));
    setWindowTitle(QStringLiteral("Table Browser"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(757, 618);
    // Prefix under which fs stores placement and toggle states.
    fs.AppStoragePath = QStringLiteral("TableBrowser\\");
    // The query builder can be replaced through QueryBuilder; BuildSql calls whatever it holds.
    QueryBuilder = RunQueryBuilder;
    const TdmTools &t = dmTools();

    auto newBar = [&](const char *Name, QWidget *Parent) {
        auto *b = new QToolBar(Parent);
        b->setObjectName(QLatin1String(Name));
        b->setIconSize(t.Images.Size());
        return b;
    };
    // An action on a bar; its shortcut works while the focus is inside Scope.
    auto action = [&](QToolBar *Bar, QWidget *Scope, const char *Name, const QString &Text, int Image,
                      const QKeySequence &Key = {}) {
        auto *a = new QAction(t.Images.Icon(Image), Text, this);
        a->setObjectName(QLatin1String(Name));
        a->setShortcut(Key);
        // Scoping lets one key serve two commands: Ctrl+F opens the SQL search in the SQL box and
        // the grid's Find in the grid.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Scope->addAction(a);
        if (Bar) {
            Bar->addAction(a);
            Bar->widgetForAction(a)->setObjectName(QLatin1String(Name));
        }
        return a;
    };
    auto toggle = [](QAction *A, bool Down) {
        A->setCheckable(true);
        A->setChecked(Down);
        return A;
    };

    // Control bar.
    CB = new QWidget(Panel2);
    CB->setObjectName(QStringLiteral("CB"));
    tb1 = newBar("tb1", CB);
    tb2 = newBar("tb2", CB);
    TB3 = newBar("TB3", CB);
    tbShowSql = toggle(action(tb1, this, "tbShowSql", QStringLiteral("Show Sql Statement"), tiShowSql), false);
    tbShowConnections = toggle(action(tb1, this, "tbShowConnections", QStringLiteral("Show Tables"), tiShowTables), true);
    tbShowLog = toggle(action(tb1, this, "tbShowLog", QStringLiteral("Show Log"), tiShowLog), false);

    // The SQL box, created first so its commands can be scoped to it.
    SqlPanel = new QWidget;
    SqlPanel->setObjectName(QStringLiteral("SqlPanel"));
    se = new QsciScintilla(SqlPanel);
    se->setObjectName(QStringLiteral("se"));
    PrepareSqlEditor(se, 400);
    auto *sqlLayout = new QVBoxLayout(SqlPanel);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(se);

    acOpen = action(tb2, SqlPanel, "acOpen", QStringLiteral("Open"), tiOpen);
    acSave = action(tb2, SqlPanel, "acSave", QStringLiteral("Save"), tiSave);
    acPrint = action(tb2, SqlPanel, "acPrint", QStringLiteral("Print"), tiPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    acPreview = action(tb2, SqlPanel, "acPreview", QStringLiteral("Print Preview"), tiPreview);
    tb2->addSeparator();
    acCut = action(tb2, SqlPanel, "acCut", QStringLiteral("Cut"), tiCut, QKeySequence(Qt::CTRL | Qt::Key_X));
    acCopy = action(tb2, SqlPanel, "acCopy", QStringLiteral("Copy"), tiCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
    acPaste = action(tb2, SqlPanel, "acPaste", QStringLiteral("Paste"), tiPaste, QKeySequence(Qt::CTRL | Qt::Key_V));
    // Select All has no bar and image -1. It is reached only through pmSql and its shortcut.
    acSelectAll = action(nullptr, SqlPanel, "acSelectAll", QStringLiteral("Select All"), -1,
                         QKeySequence(Qt::CTRL | Qt::Key_A));
    acUndo = action(tb2, SqlPanel, "acUndo", QStringLiteral("Undo"), tiUndo, QKeySequence(Qt::CTRL | Qt::Key_Z));
    acRedo = action(tb2, SqlPanel, "acRedo", QStringLiteral("Redo"), tiRedo,
                    QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    tb2->addSeparator();
    acSearch = action(tb2, SqlPanel, "acSearch", QStringLiteral("Search"), tiSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
    acFindNext = action(tb2, SqlPanel, "acFindNext", QStringLiteral("Repeat Search"), tiFindNext,
                        QKeySequence(Qt::Key_F3));
    acReplace = action(tb2, SqlPanel, "acReplace", QStringLiteral("Replace"), tiReplace,
                       QKeySequence(Qt::CTRL | Qt::Key_R));
    tb2->addSeparator();
    cbAutoClearLog = toggle(action(tb2, this, "cbAutoClearLog", QStringLiteral("Clear Log Before Run"), tiClear), false);

    // Editable without insertion: typed text is not added to the items. It starts empty, so
    // RunScript refuses until a separator is chosen or typed.
    peSeparator = new QComboBox(CB);
    peSeparator->setObjectName(QStringLiteral("peSeparator"));
    peSeparator->setEditable(true);
    peSeparator->setInsertPolicy(QComboBox::NoInsert);
    peSeparator->addItems({QStringLiteral("GO"), QStringLiteral("/")});
    peSeparator->setEditText(QString());
    peSeparator->setToolTip(QStringLiteral("Sql Statements Delimiter"));
    peSeparator->setFixedWidth(70);
    seRecords = new QSpinBox(CB);
    seRecords->setObjectName(QStringLiteral("seRecords"));
    // The value becomes ads.MaxRecords in OpenAds on each query.
    seRecords->setRange(0, INT_MAX);
    seRecords->setValue(1000);
    seRecords->setToolTip(QStringLiteral("Records to Fetch"));
    seRecords->setFixedHeight(22);
    seRecords->setMinimumWidth(80);
    ToolButton14 = action(TB3, this, "ToolButton14", QStringLiteral("Run Sql"), tiRun);
    ToolButton15 = action(TB3, this, "ToolButton15", QStringLiteral("Run as script"), tiRunScript);
    tbSqlBuilder = action(TB3, this, "tbSqlBuilder", QStringLiteral("Sql Builder"), tiBuildSql);
    TB3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Two rows, as a control bar wraps its bands: the toggles and the SQL box's
    // commands, then the statement settings and the run buttons.
    for (QToolBar *b : {tb1, tb2, TB3})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(4);
    row1->addWidget(tb1);
    row1->addWidget(tb2);
    row1->addStretch();
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(4);
    row2->addWidget(peSeparator);
    row2->addWidget(seRecords);
    row2->addWidget(TB3);
    row2->addStretch();
    auto *cbLayout = new QVBoxLayout(CB);
    cbLayout->setContentsMargins(2, 1, 2, 1);
    cbLayout->setSpacing(1);
    cbLayout->addLayout(row1);
    cbLayout->addLayout(row2);

    // Tables.
    Panel5 = new QWidget;
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *caption = new QWidget(Panel5);
    caption->setObjectName(QStringLiteral("TablesCaption"));
    auto *captionText = new QLabel(QStringLiteral("Tables:"), caption);
    btnCloseTables = new QToolButton(caption);
    btnCloseTables->setObjectName(QStringLiteral("btnCloseTables"));
    btnCloseTables->setIcon(t.Images.Icon(tiClose));
    btnCloseTables->setAutoRaise(true);
    btnCloseTables->setFixedSize(18, 18);
    btnCloseTables->setToolTip(QStringLiteral("Close"));
    auto *captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(4, 1, 1, 1);
    captionLayout->addWidget(captionText, 1);
    captionLayout->addWidget(btnCloseTables);
    JvIncSearch = new QLineEdit(Panel5);
    JvIncSearch->setObjectName(QStringLiteral("JvIncSearch"));
    JvIncSearch->setToolTip(QStringLiteral("Incremental Search"));
    JvIncSearch->setClearButtonEnabled(true);
    lbTablesList = new QListWidget(Panel5);
    lbTablesList->setObjectName(QStringLiteral("lbTablesList"));
    lbTablesList->setToolTip(QStringLiteral("All Tables"));
    lbTablesList->setSortingEnabled(true);
    auto *tablesLayout = new QVBoxLayout(Panel5);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->setSpacing(2);
    tablesLayout->addWidget(caption);
    tablesLayout->addWidget(JvIncSearch);
    tablesLayout->addWidget(lbTablesList, 1);

    // Grid.
    Panel4 = new QWidget;
    Panel4->setObjectName(QStringLiteral("Panel4"));
    ToolBar4 = newBar("ToolBar4", Panel4);
    tbRefresh = action(ToolBar4, Panel4, "tbRefresh", QStringLiteral("Refresh"), tiRefresh, QKeySequence(Qt::Key_F5));
    tbReadOnly = toggle(action(ToolBar4, Panel4, "tbReadOnly", QStringLiteral("Read Only"), tiReadOnly), false);
    tbAdd = action(ToolBar4, Panel4, "tbAdd", QStringLiteral("Add"), tiAdd, QKeySequence(Qt::Key_Insert));
    tbDelete = action(ToolBar4, Panel4, "tbDelete", QStringLiteral("Delete"), tiDelete,
                      QKeySequence(Qt::CTRL | Qt::Key_Delete));
    tbFind = action(ToolBar4, Panel4, "tbFind", QStringLiteral("Find"), tiSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
    tbPrint = action(ToolBar4, Panel4, "tbPrint", QStringLiteral("Print"), tiPrint);
    tbPreview = action(ToolBar4, Panel4, "tbPreview", QStringLiteral("Preview"), tiPreview);
    DBGridEh1 = new TDataGrid(Panel4);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    mds = new TRecordsetModel(this);
    mds->setObjectName(QStringLiteral("mds"));
    DBGridEh1->SetRecordModel(mds);
    auto *gridLayout = new QVBoxLayout(Panel4);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(ToolBar4);
    gridLayout->addWidget(DBGridEh1, 1);

    // Log.
    const TLogPanelParts log = NewLogPanel(nullptr);
    LogPanel = log.LogPanel;
    seLog = log.seLog;
    LogStrip = log.LogStrip;
    JvXPToolButton2 = log.JvXPToolButton2;

    // Splitters: tables | (SQL over grid), the log under both.
    SqlSplitter = new QSplitter(Qt::Vertical);
    SqlSplitter->setObjectName(QStringLiteral("SqlSplitter"));
    SqlSplitter->addWidget(SqlPanel);
    SqlSplitter->addWidget(Panel4);
    SqlSplitter->setStretchFactor(1, 1);
    // Starting sizes for the SQL box over the grid, and for the tables beside them below.
    SqlSplitter->setSizes({150, 400});
    TablesSplitter = new QSplitter(Qt::Horizontal);
    TablesSplitter->setObjectName(QStringLiteral("TablesSplitter"));
    TablesSplitter->addWidget(Panel5);
    TablesSplitter->addWidget(SqlSplitter);
    TablesSplitter->setStretchFactor(1, 1);
    TablesSplitter->setSizes({170, 580});
    Spliter = new QSplitter(Qt::Vertical, Panel2);
    Spliter->setObjectName(QStringLiteral("Spliter"));
    Spliter->addWidget(TablesSplitter);
    // The log must be Spliter's second widget, because ShowLogPanelIn sizes the second widget.
    Spliter->addWidget(LogPanel);
    Spliter->setStretchFactor(0, 1);
    for (QSplitter *s : {SqlSplitter, TablesSplitter, Spliter})
        s->setChildrenCollapsible(false);
    auto *main = new QVBoxLayout(Panel2);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(CB);
    main->addWidget(Spliter, 1);

    // Pop-up menus.
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    pmGrid->addActions({tbRefresh, tbAdd, tbDelete, tbFind, tbPrint, tbPreview});
    pmSql = new QMenu(this);
    pmSql->setObjectName(QStringLiteral("pmSql"));
    pmSql->addActions({acCut, acCopy, acPaste, acSelectAll, acUndo, acRedo});
    pmSql->addSeparator();
    pmSql->addActions({acPrint, acPreview});
    pmSql->addSeparator();
    pmSql->addActions({acSearch, acFindNext, acReplace});
    pmLog = new QMenu(this);
    pmLog->setObjectName(QStringLiteral("pmLog"));
    miSaveLog = pmLog->addAction(QStringLiteral("Save Log"));
    miSaveLog->setObjectName(QStringLiteral("miSaveLog"));
    miClearLog = pmLog->addAction(QStringLiteral("Clear"));
    miClearLog->setObjectName(QStringLiteral("miClearLog"));
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's point is relative to its viewport, so it is mapped from there.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmGrid->popup(DBGridEh1->viewport()->mapToGlobal(P)); });
    connect(se, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmSql->popup(se->mapToGlobal(P)); });
    connect(seLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmLog->popup(seLog->mapToGlobal(P)); });

    auto on = [this](QAction *A, auto Body) {
        connect(A, &QAction::triggered, this, [this, Body] { GuardSlot(this, Body); });
    };
    on(tbShowSql, [this] { ShowSqlPanel(); });
    on(tbShowConnections, [this] { ShowTablesPanel(); });
    on(tbShowLog, [this] { ShowLogPanel(); });
    connect(btnCloseTables, &QToolButton::clicked, this, [this] {
        tbShowConnections->setChecked(false);
        ShowTablesPanel();
    });
    connect(JvXPToolButton2, &QToolButton::clicked, this, [this] {
        tbShowLog->setChecked(false);
        ShowLogPanel();
    });
    connect(JvIncSearch, &QLineEdit::textChanged, this, [this] { FillTablesList(); });
    // A click opens the table, and so does moving through the list with the keys.
    connect(lbTablesList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *Item) {
        // FRefilling drops the changes caused by FillTablesList. FOpenedOnPress records that a
        // mouse press opened the table, so the itemClicked that follows does not open it again.
        // Key moves leave the flag false.
        if (FRefilling || !Item)
            return;
        FOpenedOnPress = QApplication::mouseButtons() != Qt::NoButton;
        GuardSlot(this, [this] { OpenTable(); });
    });
    connect(lbTablesList, &QListWidget::itemClicked, this, [this] {
        // Clicking the item that is already current causes no currentItemChanged, so this click
        // opens it again. std::exchange also clears the flag for the next press.
        if (!std::exchange(FOpenedOnPress, false))
            GuardSlot(this, [this] { OpenTable(); });
    });

    on(ToolButton14, [this] { RunSql(); });
    on(ToolButton15, [this] { RunScript(); });
    on(tbSqlBuilder, [this] { BuildSql(); });
    on(acOpen, [this] {
        const QString file = OpenFileIntoEditor(this, se, od);
        // The opened file becomes the default name for Save.
        if (!file.isEmpty())
            sd.FileName = file;
    });
    on(acSave, [this] { SaveEditorToFile(this, se, sd); });
    on(acPrint, [this] { PrintSql(false); });
    on(acPreview, [this] { PrintSql(true); });
    on(acCut, [this] { se->cut(); });
    on(acCopy, [this] { se->copy(); });
    on(acPaste, [this] { se->paste(); });
    on(acSelectAll, [this] { se->selectAll(); });
    on(acUndo, [this] { se->undo(); });
    on(acRedo, [this] { se->redo(); });
    on(acSearch, [this] { OpenEditorSearchDialog(false, se); });
    on(acFindNext, [this] { RunEditorSearch(false, false, se); });
    on(acReplace, [this] { OpenEditorSearchDialog(true, se); });
    // The log is saved with the SQL filter but no file name, so it never defaults to the SQL file.
    on(miSaveLog, [this] { SaveEditorToFile(this, seLog, TFileDialogSettings{od.Filter, od.DefaultExt, QString()}); });
    on(miClearLog, [this] { seLog->clear(); });

    on(tbRefresh, [this] {
        // Refresh reruns ads.CommandText on the open connection, and only when the grid already
        // shows results.
        if (!mds->Active())
            return;
        QString msg;
        if (!OpenAds(msg))
            ShowError(this, msg);
    });
    on(tbReadOnly, [this] {
        // The flag also gates AddRecord and DeleteRecord, not just in-place editing.
        mds->ReadOnly = tbReadOnly->isChecked();
        DBGridEh1->setEditTriggers(mds->ReadOnly ? QAbstractItemView::NoEditTriggers
                                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                       QAbstractItemView::AnyKeyPressed);
    });
    on(tbAdd, [this] { AddRecord(); });
    on(tbDelete, [this] { DeleteRecord(); });
    on(tbFind, [this] {
        // The last search text is offered again. Cancel keeps it, and a miss only beeps.
        QString text = FFindText;
        if (!UiPrompts().InputQuery(this, QStringLiteral("Find"), QStringLiteral("Text to find:"), text))
            return;
        FFindText = text;
        if (!DBGridEh1->Find(text))
            QApplication::beep();
    });
    on(tbPrint, [this] {
        // The grid prints only when it has results and the print dialog was accepted, on the
        // printer shared with PrintSql.
        if (mds->Active() && UiPrompts().PrintDialog(this, Printer()))
            PrintDBGridEh1.Print(Printer(), *DBGridEh1->model());
    });
    on(tbPreview, [this] {
        if (mds->Active())
            GridPrintPreview(PrintDBGridEh1, *DBGridEh1->model());
    });

    ApplyToggles();
}

TTableBrowserFrm::~TTableBrowserFrm() = default;

void TTableBrowserFrm::SetConnectionString(const QString &ConnectionString)
{
    // The text is kept for the query builder, which receives the connection string and not adc.
    FConnectionString = ConnectionString;
    adc.SetConnectionString(ConnectionString);
}

void TTableBrowserFrm::SetTables(const QStringList &Names)
{
    // lb keeps the full list, and the current filter is reapplied to it.
    lb = Names;
    FillTablesList();
}

void TTableBrowserFrm::FillTablesList()
{
    // Clearing and filling the list moves the current item. FRefilling keeps those moves from
    // opening tables.
    FRefilling = true;
    lbTablesList->clear();
    const QIcon table = dmTools().imgTable.Icon(0);
    for (const QString &name : FilterTableNames(lb, JvIncSearch->text()))
        new QListWidgetItem(table, name, lbTablesList);
    FRefilling = false;
}

QString TTableBrowserFrm::SelectedTable() const
{
    const QList<QListWidgetItem *> s = lbTablesList->selectedItems();
    // The first selected item, or empty when nothing is selected; both callers stop on empty.
    return s.isEmpty() ? QString() : s.first()->text();
}

void TTableBrowserFrm::SetTheme(int Theme)
{
    // FTheme is passed on to the query builder and the SQL print preview.
    FTheme = Theme;
    const TdmTools &t = dmTools();
    for (QToolBar *b : {tb1, tb2, TB3, ToolBar4})
        t.ApplyToolBarTheme(b, Theme);
    PaintGradient(CB, t.SM.StartingButtonColor(), t.SM.EndingButtonColor(), true);
    PaintGradient(LogStrip, t.SM.StartingButtonColor(), t.SM.EndingButtonColor(), true);
    GridPreviewTheme = Theme;
}

void TTableBrowserFrm::ShowSqlPanel()
{
    const bool on = tbShowSql->isChecked();
    SqlPanel->setVisible(on);
    // The SQL commands, separator, record count and run buttons are hidden together with the SQL
    // box. tb1 stays visible so the box can be shown again.
    for (QWidget *w : {static_cast<QWidget *>(tb2), static_cast<QWidget *>(TB3), static_cast<QWidget *>(peSeparator),
                       static_cast<QWidget *>(seRecords)})
        w->setVisible(on);
}

void TTableBrowserFrm::ShowTablesPanel() { Panel5->setVisible(tbShowConnections->isChecked()); }

void TTableBrowserFrm::ShowLogPanel() { ShowLogPanelIn(Spliter, LogPanel, tbShowLog->isChecked()); }

void TTableBrowserFrm::RevealLog()
{
    // Raising the toggle and applying it keeps the toggle and the panel in step.
    if (!tbShowLog->isChecked()) {
        tbShowLog->setChecked(true);
        ShowLogPanel();
    }
}

void TTableBrowserFrm::ApplyToggles()
{
    ShowSqlPanel();
    ShowTablesPanel();
    ShowLogPanel();
}

void TTableBrowserFrm::setVisible(bool Visible)
{
    // Placement and toggle states are restored only on the first show of this object; later shows
    // keep the current states. A missing ".Down" key keeps the toggle's present state.
    if (Visible && !isVisible() && !FRestored) {
        FRestored = true;
        fs.RestorePlacement(*this);
        for (QAction *a : {tbShowSql, tbShowConnections, tbShowLog})
            a->setChecked(fs.ReadBool(a->objectName() + QStringLiteral(".Down"), a->isChecked()));
        ApplyToggles();
    }
    TDlgFrm::setVisible(Visible);
    // Only after showing does the splitter have its real height, so the log is sized again here.
    if (Visible)
        ShowLogPanel(); // sized now that the window has its size
}

void TTableBrowserFrm::done(int Result)
{
    // Only a visible dialog writes its placement and toggles, so closing a hidden one leaves the
    // stored values alone.
    if (isVisible()) {
        fs.SavePlacement(*this);
        for (QAction *a : {tbShowSql, tbShowConnections, tbShowLog})
            fs.WriteBool(a->objectName() + QStringLiteral(".Down"), a->isChecked());
    }
    TDlgFrm::done(Result);
}

QString TTableBrowserFrm::IdentifierQuote()
{
    // Asked of the driver once per connection string; double quotes when it cannot say.
    QString quote, msg;
    // On failure the message is discarded and a double quote is used.
    return adc.IdentifierQuote(quote, msg) ? quote : QStringLiteral("\"");
}

bool TTableBrowserFrm::Reconnect(bool Pumped)
{
    // With Pumped, events are processed before and after each step, so the dialog may be deleted
    // in between. Every step then checks alive. False means gone or not connected. An error box is
    // shown only when the dialog still exists.
    QPointer<TTableBrowserFrm> alive(this);
    auto pump = [&] {
        if (Pumped)
            QCoreApplication::processEvents();
        return !alive.isNull();
    };
    if (!pump())
        return false;
    adc.Close();
    if (!pump())
        return false;
    QString msg;
    const bool ok = adc.Open(msg);
    if (!pump())
        return false;
    if (!ok)
        ShowError(this, msg);
    return ok;
}

bool TTableBrowserFrm::OpenAds(QString &Msg)
{
    // The record limit is read from the spin box on every query. mds is closed first, so a failed
    // query leaves the grid empty.
    ads.MaxRecords = seRecords->value();
    TAdoRecordset rows;
    mds->Close();
    if (!adc.OpenQuery(ads.CommandText, ads.MaxRecords, rows, Msg))
        return false;
    mds->SetRecordset(std::move(rows));
    return true;
}

void TTableBrowserFrm::LogErrorAtTop(int At, const QString &Msg)
{
    // The three-line error block goes in at line At; RunSql places it right after the statement it
    // belongs to.
    InsertLogLines(seLog, At, {QStringLiteral("Following Error happened:"), Msg, QString()});
    // An error nobody sees helps nobody.
    RevealLog();
}

void TTableBrowserFrm::SetRunning(bool Running)
{
    FRunning = Running;
    // Disabling the list stops a table from opening while another operation runs.
    for (QAction *a : {ToolButton14, ToolButton15, tbSqlBuilder})
        a->setEnabled(!Running);
    lbTablesList->setEnabled(!Running);
}

void TTableBrowserFrm::OpenTable()
{
    const QString table = SelectedTable();
    if (table.isEmpty() || FRunning)
        return;
    SetRunning(true);
    QPointer<TTableBrowserFrm> alive(this);
    const bool connected = Reconnect(true);
    // When the dialog is gone after pumping, nothing more may be touched, not even SetRunning.
    if (!alive)
        return;
    if (connected) {
        ads.CommandText = QStringLiteral("select * from ") + QuoteTableName(table, IdentifierQuote());
        QString msg;
        if (!OpenAds(msg))
            LogErrorAtTop(0, msg);
    }
    SetRunning(false);
}

void TTableBrowserFrm::RunSql()
{
    if (FRunning)
        return;
    QString sql = se->text();
    // Text under four characters (for example empty or "  ") is replaced by a select of the
    // selected table, which is also written into the SQL box.
    if (sql.size() < 4) {
        const QString table = SelectedTable();
        if (table.isEmpty())
            return ShowMessage(this, QStringLiteral("Select a table first"));
        sql = QStringLiteral("select * from ") + QuoteTableName(table, IdentifierQuote());
        se->setText(sql);
    }
    SetRunning(true);
    QPointer<TTableBrowserFrm> alive(this);
    const bool connected = Reconnect(true);
    if (!alive)
        return;
    if (!connected)
        return SetRunning(false);
    // Results are cleared even for statements that are not selects. For selects, OpenAds closes
    // mds again.
    mds->Close();
    ads.CommandText = sql;
    // The statement is logged trimmed at the top of the log, so the newest run comes first.
    QStringList lines;
    for (const QString &l : TextLines(sql))
        lines << TrimCtl(l);
    InsertLogLines(seLog, 0, lines);
    RevealLog();
    // Lets the log paint before a possibly long query. Deletion during this is caught by the check
    // below.
    QCoreApplication::processEvents();
    if (!alive)
        return;
    QString msg;
    const bool ok = IsSelectStatement(sql) ? OpenAds(msg) : adc.Execute(sql, msg);
    if (ok)
        InsertLogLines(seLog, int(lines.size()), {peSeparator->currentText()});
    else
        LogErrorAtTop(int(lines.size()), msg);
    SetRunning(false);
}

void TTableBrowserFrm::RunScript()
{
    if (FRunning)
        return;
    // An empty separator would make every blank line a separator, so the script is refused
    // instead.
    if (peSeparator->currentText().isEmpty())
        return ShowError(this, QStringLiteral("Select Sql Statements Delimiter first!"));
    if (cbAutoClearLog->isChecked())
        seLog->clear();
    RevealLog();
    SetRunning(true);
    QPointer<TTableBrowserFrm> alive(this);
    // Without pumping, the dialog cannot go away inside Reconnect, so alive is only checked from
    // Pump on.
    const bool connected = Reconnect(false);
    if (!connected)
        return SetRunning(false);
    // StopOnError keeps its default, so every block runs even after errors. Log lines are appended
    // at the bottom, unlike RunSql.
    TSqlScriptRun run;
    run.Separator = peSeparator->currentText();
    run.Execute = [this](const QString &Sql, QString &Msg) { return adc.Execute(Sql, Msg); };
    run.WriteLog = [this](const QString &Line) { AddLogLine(seLog, Line); };
    // Events are processed only before executions (Line -1); no cursor follows the current line
    // here.
    run.Pump = [alive](int Line) {
        if (Line < 0)
            QCoreApplication::processEvents();
        return !alive.isNull();
    };
    if (run.Run(TextLines(se->text())) == TSqlScriptRun::srAborted)
        return;
    SetRunning(false);
}

void TTableBrowserFrm::BuildSql()
{
    QString msg;
    // The connection must open before the builder starts. The builder's SQL replaces the box only
    // when it reports success.
    if (!adc.Open(msg))
        return ShowError(this, msg);
    QString sql;
    if (QueryBuilder(FConnectionString, se->text(), FTheme, sql))
        se->setText(sql);
}

void TTableBrowserFrm::AddRecord()
{
    if (mds->ReadOnly || !mds->Active())
        return;
    // With no current record (-1), the new row goes in at 0; otherwise it goes in before the
    // current row.
    const int at = std::max(0, DBGridEh1->CurrentRecord());
    mds->insertRows(at, 1);
    // The grid shows mds through a proxy, so the new source index is mapped before it becomes
    // current.
    DBGridEh1->setCurrentIndex(DBGridEh1->Proxy()->mapFromSource(mds->index(at, 0)));
}

void TTableBrowserFrm::DeleteRecord()
{
    if (mds->ReadOnly || !mds->Active())
        return;
    const int row = DBGridEh1->CurrentRecord();
    if (row < 0)
        return;
    // Only an explicit Yes deletes; closing the box counts as No.
    if (MessageDlg(this, QStringLiteral("Delete Record?"), mtConfirmation, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    mds->removeRows(row, 1);
}

QPrinter &TTableBrowserFrm::Printer()
{
    // Created on first use and shared by grid and SQL printing, so printer settings carry over
    // between them.
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TTableBrowserFrm::PrintSql(bool Preview)
{
    // Only a direct print asks for the print dialog; the preview has its own Printer Setup button.
    if (!Preview && !UiPrompts().PrintDialog(this, Printer()))
        return;
    SynEditPrint.SynEdit = se;
    SynEditPrint.Title = QStringLiteral("Sql Script");
    SetupEditorHeaderFooter(SynEditPrint, QString());
    if (Preview)
        ShowPrintPreview(this, &Printer(), FTheme, [this](QPagedPaintDevice &D) { SynEditPrint.Print(D); });
    else
        SynEditPrint.Print(Printer());
}
