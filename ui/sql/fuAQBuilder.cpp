/*
 * A query-builder dialog with two tabs: a Query page holding the visual builder above an SQL
 * editor, and a Data page whose read-only grid shows the result of the builder's statement. Text
 * flows both ways. The builder's SqlChanged rewrites the editor under FSettingText, so the
 * editor's change handler ignores it. Typed text sets FEdited and is parsed back into the builder
 * when the editor loses focus or before data is fetched. The syntax list and the per-family
 * version controls feed ApplyProviderVersion, and ShowProviderVersion writes the builder's syntax
 * back into them with signals blocked. RunQueryBuilder opens the connection, builds the dialog,
 * loads the SQL, applies the theme and returns the editor text on OK.
 */
#include "fuAQBuilder.h"

#include "DMToolsUn.h"
#include "DataGridUn.h"
#include "PrvFrmEh.h"
#include "QbDesigner.h"
#include "QbSyntax.h"
#include "SqlEditorUn.h"
#include "UiPrompts.h"
#include "qeltools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {
// The builder's options, shown by "Properties".
class TQbOptionsDlg : public TDlgFrm {
public:
    // The check boxes start from the options passed in; Options() reads them back once exec has
    // returned.
    explicit TQbOptionsDlg(QWidget *Owner, const TQbOptions &Options) : TDlgFrm(Owner)
    {
        setObjectName(QStringLiteral("QbOptionsDlg"));
        setWindowTitle(QStringLiteral("Query Builder Options"));
        fs.Active = false;
        cbShowQueryTree = new QCheckBox(QStringLiteral("Show the query tree pane"), Panel2);
        cbShowQueryTree->setObjectName(QStringLiteral("cbShowQueryTree"));
        cbShowQueryTree->setChecked(Options.ShowQueryTree);
        cbBreakLines = new QCheckBox(QStringLiteral("Write each item of a clause on a line of its own"), Panel2);
        cbBreakLines->setObjectName(QStringLiteral("cbBreakLines"));
        cbBreakLines->setChecked(Options.BreakLines);
        auto *l = new QVBoxLayout(Panel2);
        l->setContentsMargins(12, 12, 12, 4);
        l->addWidget(cbShowQueryTree);
        l->addWidget(cbBreakLines);
        l->addStretch();
        resize(380, 140);
    }
    // A default-constructed TQbOptions with only these two fields taken from the boxes, so any
    // other field keeps its default rather than the value given to the constructor.
    TQbOptions Options() const
    {
        TQbOptions o;
        o.ShowQueryTree = cbShowQueryTree->isChecked();
        o.BreakLines = cbBreakLines->isChecked();
        return o;
    }
    QCheckBox *cbShowQueryTree, *cbBreakLines;
};

// The list starts at its last item; an empty list gets index -1, which ApplyProviderVersion turns
// into version 0.
QComboBox *versionBox(QWidget *Parent, const char *Name, TQbVersionFamily Family)
{
    auto *box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    box->addItems(QbVersionItems(Family));
    box->setCurrentIndex(box->count() - 1);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}
} // namespace

bool RunQueryBuilder(const QString &ConnectionString, const QString &Sql, int Theme, QString &Result)
{
    // The syntax code is probed from the string before the connection is opened; if Open fails,
    // the throw comes before any dialog exists and Result is left as it was.
    const int code = QbProbeSyntaxCode(ConnectionString);
    TAdoConnection connection;
    connection.SetConnectionString(ConnectionString);
    QString msg;
    if (!connection.Open(msg))
        throw EQelError(msg);
    TQbMetadata metadata(&connection);
    // Over the window that asked for it.
    TfmAQBuilder dlg(QApplication::activeWindow(), &metadata, code);
    // toUpper makes the match case-insensitive, so "excel" anywhere in the string also turns on
    // quoting of every identifier.
    if (ConnectionString.toUpper().contains(QLatin1String("EXCEL")))
        dlg.SetQuoteAll(true);
    dlg.LoadSql(Sql);
    dlg.SetTheme(Theme);
    // Any result other than OK hands back the caller's Sql unchanged.
    if (dlg.exec() != mrOk) {
        Result = Sql;
        return false;
    }
    Result = dlg.Sql();
    return true;
}

TfmAQBuilder::TfmAQBuilder(QWidget *Owner, TQbMetadata *Metadata, int Code) : TDlgFrm(Owner), FMetadata(Metadata)
{
    setObjectName(QStringLiteral("fmAQBuilder"));
    setWindowTitle(QStringLiteral("SQL Query Builder"));
    setSizeGripEnabled(true);
    setMinimumSize(640, 480);
    resize(1024, 720);
    // resize sets the size used when the window is restored from maximised.
    setWindowState(Qt::WindowMaximized);

    PC = new QTabWidget(Panel2);
    PC->setObjectName(QStringLiteral("PC"));
    tsQuery = buildQueryPage();
    tsData = buildDataPage();
    PC->addTab(tsQuery, QStringLiteral("Query"));
    PC->addTab(tsData, QStringLiteral("Data"));
    auto *l = new QVBoxLayout(Panel2);
    l->setContentsMargins(4, 4, 4, 0);
    l->addWidget(PC);

    // Leaving Data open would keep an old result; closing and reopening on each switch to Data
    // reruns whatever statement is current.
    connect(PC, &QTabWidget::currentChanged, this, [this](int) {
        GuardSlot(this, [this] {
            if (PC->currentWidget() == tsData) {
                SetDataActive(false);
                SetDataActive(true);
            }
        });
    });

    // CreateWithProvider: the builder gets the catalogue (connected here when
    // it is not yet; offline when that fails), the dialect of the code, and
    // reads the catalogue when it is connected.
    if (FMetadata && FMetadata->Connection() && !FMetadata->Connection()->Connected()) {
        QString msg;
        FMetadata->Connection()->Open(msg);
    }
    // QueryBuilder exists only after buildQueryPage has run, and the connection is opened above
    // first, so the builder sees it connected when it is given the metadata.
    QueryBuilder->SetMetadata(FMetadata);
    // Also sets the syntax list and version controls through ShowProviderVersion.
    SetSyntaxProviderByCode(Code);
    if (QueryBuilder->Online()) {
        QString msg;
        if (!QueryBuilder->ReadMetadata(msg))
            ShowError(this, msg);
    }
}

TfmAQBuilder::~TfmAQBuilder() = default;

QWidget *TfmAQBuilder::buildQueryPage()
{
    auto *page = new QWidget(PC);
    page->setObjectName(QStringLiteral("tsQuery"));

    pnlTop = new QWidget(page);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *label = new QLabel(QStringLiteral("SQL Syntax Provider:"), pnlTop);
    sbShowQueryTree = new QToolButton(pnlTop);
    sbShowQueryTree->setObjectName(QStringLiteral("sbShowQueryTree"));
    sbShowQueryTree->setToolTip(QStringLiteral("Show Query Tree Pane"));
    sbShowQueryTree->setCheckable(true);
    sbShowQueryTree->setAutoRaise(true);
    sbShowQueryTree->setIcon(dmTools().Images.Icon(tiShowTree));
    cbSyntaxProvider = new QComboBox(pnlTop);
    cbSyntaxProvider->setObjectName(QStringLiteral("cbSyntaxProvider"));
    cbSyntaxProvider->addItems(QbSyntaxNames());
    cbSyntaxProvider->setCurrentIndex(0);
    cbSyntaxProvider->setMinimumWidth(180);
    // All dialect names fit without scrolling.
    cbSyntaxProvider->setMaxVisibleItems(QbSyntaxCount);

    pnlServerVersion = new QWidget(pnlTop);
    pnlServerVersion->setObjectName(QStringLiteral("pnlServerVersion"));
    auto *versionLabel = new QLabel(QStringLiteral("        Server version:"), pnlServerVersion);
    // Starts at "4.1.0"; ShowProviderVersion overwrites it with the builder's MySQL version when
    // that family is shown.
    edMyVersion = new QLineEdit(QStringLiteral("4.1.0"), pnlServerVersion);
    edMyVersion->setObjectName(QStringLiteral("edMyVersion"));
    edMyVersion->setFixedWidth(80);
    // Not expanding, or the panel takes the bar's free space and the box drifts away from its label.
    edMyVersion->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cbMSVersion = versionBox(pnlServerVersion, "cbMSVersion", TQbVersionFamily::SqlServer);
    cbOracleVersion = versionBox(pnlServerVersion, "cbOracleVersion", TQbVersionFamily::Oracle);
    cbFirebirdVersion = versionBox(pnlServerVersion, "cbFirebirdVersion", TQbVersionFamily::Firebird);
    cbInformixVersion = versionBox(pnlServerVersion, "cbInformixVersion", TQbVersionFamily::Informix);
    cbAccessVersion = versionBox(pnlServerVersion, "cbAccessVersion", TQbVersionFamily::Access);
    cbSybaseVersion = versionBox(pnlServerVersion, "cbSybaseVersion", TQbVersionFamily::Sybase);
    auto *versions = new QHBoxLayout(pnlServerVersion);
    versions->setContentsMargins(0, 0, 0, 0);
    versions->addWidget(versionLabel);
    // All seven version controls share one row; ShowProviderVersion leaves at most the family's
    // own control visible.
    for (QWidget *w : std::initializer_list<QWidget *>{edMyVersion, cbMSVersion, cbOracleVersion, cbFirebirdVersion,
                                                       cbInformixVersion, cbAccessVersion, cbSybaseVersion})
        versions->addWidget(w);

    sbProperties = new QToolButton(pnlTop);
    sbProperties->setObjectName(QStringLiteral("sbProperties"));
    sbProperties->setToolTip(QStringLiteral("Properties"));
    sbProperties->setAutoRaise(true);
    sbProperties->setIcon(dmTools().Images.Icon(tiProperties));

    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(label);
    top->addWidget(sbShowQueryTree);
    top->addWidget(cbSyntaxProvider);
    top->addWidget(pnlServerVersion);
    top->addStretch();
    top->addWidget(sbProperties);

    spQuery = new QSplitter(Qt::Vertical, page);
    spQuery->setObjectName(QStringLiteral("spQuery"));
    QueryBuilder = new TQueryBuilderWidget(spQuery);
    EditSql = new TSqlEditorFrm(spQuery);
    EditSql->setObjectName(QStringLiteral("EditSql"));
    // Only the editor: running scripts has no place here.
    for (QAction *a : {EditSql->ToolButton1, EditSql->tbStopOnError, EditSql->tbShowLog})
        a->setVisible(false);
    EditSql->tbShowLog->setChecked(false);
    EditSql->ShowLogPanel();
    EditSql->PrintTitle = QStringLiteral("SQL Query");
    spQuery->addWidget(QueryBuilder);
    spQuery->addWidget(EditSql);
    // Extra height goes three parts to the builder and one to the editor; setSizes gives the
    // starting split.
    spQuery->setStretchFactor(0, 3);
    spQuery->setStretchFactor(1, 1);
    spQuery->setSizes({520, 180});

    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(pnlTop);
    l->addWidget(spQuery, 1);

    connect(sbShowQueryTree, &QToolButton::toggled, this,
            [this](bool On) { GuardSlot(this, [&] { QueryBuilder->SetTreeVisible(On); }); });
    connect(sbProperties, &QToolButton::clicked, this, [this] { GuardSlot(this, [this] { showOptions(); }); });
    // Every change to the dialect or version, including finishing an edit of the MySQL text, goes
    // through providerChanged, which guards against re-entry.
    connect(cbSyntaxProvider, &QComboBox::currentIndexChanged, this, [this] { providerChanged(); });
    for (QComboBox *c : {cbMSVersion, cbOracleVersion, cbFirebirdVersion, cbInformixVersion, cbAccessVersion,
                         cbSybaseVersion})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { providerChanged(); });
    connect(edMyVersion, &QLineEdit::editingFinished, this, [this] { providerChanged(); });

    connect(QueryBuilder, &TQueryBuilderWidget::SqlChanged, this, [this] { builderSqlChanged(); });
    connect(QueryBuilder, &TQueryBuilderWidget::SqlError, this,
            [this](const QString &Message, int Position) { showSqlError(Message, Position); });
    // The builder asks before replacing loaded SQL; it gets true only when the user answers Yes.
    QueryBuilder->OnReplaceLoadedSql = [this] {
        return MessageDlg(this, QStringLiteral("Replace Loaded SQL by the new SELECT query?"), mtConfirmation,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Writes made by the dialog itself set FSettingText and are skipped; only typing marks the
    // text as edited and the query as changed.
    connect(EditSql->smEditor, &QsciScintilla::textChanged, this, [this] {
        if (FSettingText)
            return;
        FEdited = true;
        FQueryChanged = true;
    });
    // Lets eventFilter parse the typed text when the editor loses focus.
    EditSql->smEditor->installEventFilter(this);
    return page;
}

QWidget *TfmAQBuilder::buildDataPage()
{
    auto *page = new QWidget(PC);
    page->setObjectName(QStringLiteral("tsData"));
    ToolBar1 = new QToolBar(page);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    pmGrid = new QMenu(page);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    // Each command is added to the page (with a shortcut scoped to the page and its children, so
    // F5 only refreshes while the Data page has focus), to the toolbar and to the grid's popup
    // menu, and runs its member function inside GuardSlot.
    auto command = [&](QAction *&A, const char *Name, const char *Text, int Image, void (TfmAQBuilder::*Run)(),
                       const QKeySequence &Key = {}) {
        A = new QAction(dmTools().Images.Icon(Image), QLatin1String(Text), page);
        A->setObjectName(QLatin1String(Name));
        A->setShortcut(Key);
        A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        page->addAction(A);
        ToolBar1->addAction(A);
        pmGrid->addAction(A);
        connect(A, &QAction::triggered, this, [this, Run] { GuardSlot(this, [this, Run] { (this->*Run)(); }); });
    };
    command(tbRefresh, "tbRefresh", "Refresh", tiRefresh, &TfmAQBuilder::RefreshData, QKeySequence(Qt::Key_F5));
    command(tbAdd, "tbAdd", "Add", tiAdd, &TfmAQBuilder::AddRecord);
    command(tbDelete, "tbDelete", "Delete", tiDelete, &TfmAQBuilder::DeleteRecord);
    ToolBar1->addSeparator();
    pmGrid->addSeparator();
    command(tbPrint, "tbPrint", "Print", tiPrint, &TfmAQBuilder::PrintGrid);
    command(tbPreview, "tbPreview", "Preview", tiPreview, &TfmAQBuilder::PreviewGrid);
    ToolBar1->addSeparator();
    pmGrid->addSeparator();
    command(tbFind, "tbFind", "Find", tiSearch, &TfmAQBuilder::FindInGrid);

    // Read-only, sorted by a title click, searched by typing; no filter row here.
    FData = new TRecordsetModel(this);
    FData->ReadOnly = true;
    DBGridEh1 = new TDataGrid(page);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetRecordModel(FData);
    // Fitted to the values, with room to breathe, never too narrow nor too wide.
    DBGridEh1->ColumnPadding = 16;
    DBGridEh1->MinColumnWidth = 80;
    DBGridEh1->MaxColumnWidth = 360;
    DBGridEh1->FilterHeader()->SetFilterRow(false);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point comes in viewport coordinates and is mapped to the screen for the popup.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmGrid->popup(DBGridEh1->viewport()->mapToGlobal(P)); });

    PrintDBGridEh1.Title = QStringLiteral("SQL Query Builder");

    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(ToolBar1);
    l->addWidget(DBGridEh1, 1);
    return page;
}

// The flag keeps this write from counting as an edit. FEdited is cleared last because the builder
// has now read exactly this text.
void TfmAQBuilder::LoadSql(const QString &Sql)
{
    FSettingText = true;
    EditSql->smEditor->setText(Sql);
    FSettingText = false;
    QueryBuilder->ParseSql(EditSql->smEditor->text());
    FEdited = false;
}

QString TfmAQBuilder::Sql() const { return EditSql->smEditor->text(); }

// Only QuoteAll changes; the rest of the builder's syntax is written back as it was.
void TfmAQBuilder::SetQuoteAll(bool QuoteAll)
{
    TQbSyntax s = QueryBuilder->Syntax();
    s.QuoteAll = QuoteAll;
    QueryBuilder->SetSyntax(s);
}

// The theme number goes to both toolbars and into the editor's print Tag.
void TfmAQBuilder::SetTheme(int Theme)
{
    FTheme = Theme;
    dmTools().ApplyToolBarTheme(ToolBar1, Theme);
    dmTools().ApplyToolBarTheme(EditSql->tb, Theme);
    EditSql->SynEditPrint.Tag = Theme;
}

void TfmAQBuilder::SetSyntaxProviderByCode(int Code)
{
    TQbSyntax s = QbSyntaxFromCode(Code);
    // QuoteAll survives a change of dialect, so an earlier SetQuoteAll is not lost.
    s.QuoteAll = QueryBuilder->Syntax().QuoteAll;
    QueryBuilder->SetSyntax(s);
    ShowProviderVersion();
}

void TfmAQBuilder::ShowProviderVersion()
{
    // Setting the controls must not run the change handler again.
    const QSignalBlocker guard(cbSyntaxProvider);
    const TQbSyntax &s = QueryBuilder->Syntax();
    // The list is set to the position int(s.Kind).
    cbSyntaxProvider->setCurrentIndex(int(s.Kind));
    const TQbVersionFamily family = QbVersionFamily(s.Kind);
    QWidget *shown = versionControl(family);
    for (QWidget *w : std::initializer_list<QWidget *>{edMyVersion, cbMSVersion, cbOracleVersion, cbFirebirdVersion,
                                                       cbInformixVersion, cbAccessVersion, cbSybaseVersion}) {
        const QSignalBlocker block(w);
        w->setVisible(w == shown);
    }
    // A list family shows s.Version as its index; MySQL, the only text box, shows s.MySqlVersion.
    if (shown) {
        const QSignalBlocker block(shown);
        if (auto *box = qobject_cast<QComboBox *>(shown))
            box->setCurrentIndex(s.Version);
        else
            edMyVersion->setText(s.MySqlVersion);
    }
    // A dialect with no version family hides the whole panel, and shown is null then.
    pnlServerVersion->setVisible(family != TQbVersionFamily::None);
}

QWidget *TfmAQBuilder::versionControl(TQbVersionFamily Family) const
{
    switch (Family) {
    case TQbVersionFamily::SqlServer: return cbMSVersion;
    case TQbVersionFamily::Access: return cbAccessVersion;
    case TQbVersionFamily::Oracle: return cbOracleVersion;
    case TQbVersionFamily::MySql: return edMyVersion;
    case TQbVersionFamily::Firebird: return cbFirebirdVersion;
    case TQbVersionFamily::Informix: return cbInformixVersion;
    case TQbVersionFamily::Sybase: return cbSybaseVersion;
    case TQbVersionFamily::None: break;
    }
    return nullptr;
}

void TfmAQBuilder::ApplyProviderVersion()
{
    // On a change of dialect the syntax restarts from that dialect's defaults and keeps only
    // QuoteAll; with the same dialect only the version below changes.
    const TQbSyntaxKind kind = QbSyntaxKindAt(cbSyntaxProvider->currentIndex());
    TQbSyntax s = QueryBuilder->Syntax();
    if (s.Kind != kind) {
        const bool quoteAll = s.QuoteAll;
        s = QbDefaultSyntax(kind);
        s.QuoteAll = quoteAll;
    }
    const TQbVersionFamily family = QbVersionFamily(kind);
    if (family == TQbVersionFamily::MySql)
        s.MySqlVersion = QbNormaliseMySqlVersion(edMyVersion->text(), s.MySqlVersion);
    else if (auto *box = qobject_cast<QComboBox *>(versionControl(family)))
        s.Version = std::max(0, box->currentIndex());
    QueryBuilder->SetSyntax(s);
}

void TfmAQBuilder::providerChanged()
{
    // Applying and showing the syntax can fire change signals again; the flag makes those nested
    // calls return at once.
    if (FInProviderChange)
        return;
    FInProviderChange = true;
    // GuardSlot shows any error from the body, and the flag is still reset below. Showing after
    // applying writes normalised values back, such as a MySQL version in the form the builder
    // keeps, and the catalogue is then reread for the new dialect when online.
    GuardSlot(this, [this] {
        ApplyProviderVersion();
        ShowProviderVersion();
        if (QueryBuilder->Online()) {
            QString msg;
            if (!QueryBuilder->ReadMetadata(msg))
                ShowError(this, msg);
        }
    });
    FInProviderChange = false;
}

void TfmAQBuilder::builderSqlChanged()
{
    // The editor now matches the builder, so nothing is pending for parseEditor, while the query
    // itself counts as changed.
    FSettingText = true;
    EditSql->smEditor->setText(QueryBuilder->Sql());
    FSettingText = false;
    FEdited = false;
    FQueryChanged = true;
}

void TfmAQBuilder::parseEditor()
{
    // FEdited is cleared before parsing, so a focus-out caused by the parse's error message does
    // not start another parse.
    if (FParsing)
        return;
    FParsing = true;
    FEdited = false;
    QueryBuilder->ParseSql(EditSql->smEditor->text());
    FParsing = false;
}

void TfmAQBuilder::showSqlError(const QString &Message, int Position)
{
    ShowError(this, Message);
    QsciScintilla *e = EditSql->smEditor;
    const QString text = e->text().left(Position);
    const int line = int(text.count(QLatin1Char('\n')));
    e->setCursorPosition(line, int(text.size() - text.lastIndexOf(QLatin1Char('\n')) - 1));
    if (PC->currentWidget() != tsQuery)
        PC->setCurrentWidget(tsQuery);
    e->setFocus();
}

bool TfmAQBuilder::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only the editor's focus-out with unread edits parses; every event still goes on to the base
    // class.
    if (Watched == EditSql->smEditor && Event->type() == QEvent::FocusOut && FEdited)
        GuardSlot(this, [this] { parseEditor(); });
    return TDlgFrm::eventFilter(Watched, Event);
}

void TfmAQBuilder::changeEvent(QEvent *Event)
{
    // The tree pane's visibility can change while the dialog is inactive, so the toggle is
    // resynced each time the dialog becomes active.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        followTreeVisibility();
    TDlgFrm::changeEvent(Event);
}

void TfmAQBuilder::showEvent(QShowEvent *Event)
{
    followTreeVisibility();
    TDlgFrm::showEvent(Event);
}

void TfmAQBuilder::followTreeVisibility()
{
    // Blocked so that setting the toggle does not call SetTreeVisible back.
    const QSignalBlocker block(sbShowQueryTree);
    sbShowQueryTree->setChecked(QueryBuilder->TreeVisible());
}

void TfmAQBuilder::showOptions()
{
    TQbOptionsDlg dlg(this, QueryBuilder->Options());
    // Options are applied only on OK; the toggle is resynced in both cases.
    if (dlg.exec() == mrOk)
        QueryBuilder->SetOptions(dlg.Options());
    followTreeVisibility();
}

void TfmAQBuilder::SetDataActive(bool Active)
{
    // Closing clears the remembered statement, so RefreshData does nothing until the next
    // successful open.
    if (!Active) {
        FData->Close();
        FDataSql.clear();
        FDataActive = false;
        return;
    }
    // The statement in view: typed text is read first.
    if (FEdited)
        parseEditor();
    // The grid stays inactive unless every check below passes and the query opens.
    FDataActive = false;
    if (!QueryBuilder->IsSelect()) {
        ShowError(this, QStringLiteral("Cannot execute  Non-Select statement."));
        return;
    }
    if (!QueryBuilder->HoldsText()) {
        parseEditor(); // shows again why the builder cannot read it
        return;
    }
    const QString sql = QueryBuilder->Sql();
    // Offline or with no statement it returns quietly and leaves the grid inactive.
    if (!QueryBuilder->Online() || sql.isEmpty())
        return;
    TAdoRecordset rs;
    QString msg;
    if (!FMetadata->Connection()->OpenQuery(sql, 0, rs, msg)) {
        ShowError(this, msg);
        return;
    }
    FData->SetRecordset(std::move(rs));
    // Kept so that RefreshData reruns the statement that was shown, not the builder's current one.
    FDataSql = sql;
    FDataActive = true;
}

void TfmAQBuilder::RefreshData()
{
    if (!FDataActive)
        return;
    TAdoRecordset rs;
    QString msg;
    // On failure the grid is closed before the error is shown.
    if (!FMetadata->Connection()->OpenQuery(FDataSql, 0, rs, msg)) {
        SetDataActive(false);
        ShowError(this, msg);
        return;
    }
    FData->SetRecordset(std::move(rs));
}

void TfmAQBuilder::AddRecord()
{
    if (!FDataActive)
        return;
    const int current = DBGridEh1->CurrentRecord();
    // The new row goes just after the current record, or at the end when there is none. With
    // current 4 it goes to row 5; with no current record and 10 rows, to row 10.
    const int row = current >= 0 ? current + 1 : FData->rowCount();
    FData->insertRows(row, 1);
    const int column = std::max(0, DBGridEh1->currentIndex().column());
    // The grid shows a proxy of FData, so the model index is mapped through it; an invalid current
    // index gives column -1, which max turns into 0.
    DBGridEh1->setCurrentIndex(DBGridEh1->Proxy()->mapFromSource(FData->index(row, column)));
}

void TfmAQBuilder::DeleteRecord()
{
    const int current = DBGridEh1->CurrentRecord();
    // CurrentRecord is used directly as the row of FData.
    if (FDataActive && current >= 0)
        FData->removeRows(current, 1);
}

void TfmAQBuilder::FindInGrid()
{
    if (!FDataActive || FData->rowCount() == 0)
        return;
    QString text = FFindText;
    // The prompt starts from the previous search; Cancel or an empty answer keeps it and searches
    // nothing.
    if (!UiPrompts().InputQuery(this, QStringLiteral("Find"), QStringLiteral("Text to find:"), text) || text.isEmpty())
        return;
    FFindText = text;
    // A search that finds nothing beeps.
    if (!DBGridEh1->Find(text))
        QApplication::beep();
}

QPrinter &TfmAQBuilder::printer()
{
    // Created on first use and kept, so choices made in the print dialog carry over to later
    // prints from this dialog.
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TfmAQBuilder::PrintGrid()
{
    if (!FDataActive)
        return;
    // The print dialog is where a printer is chosen and set up here.
    if (UiPrompts().PrintDialog(this, printer()))
        PrintDBGridEh1.Print(printer(), *DBGridEh1->model());
}

void TfmAQBuilder::PreviewGrid()
{
    // Nothing is previewed until data has been opened.
    if (FDataActive)
        GridPrintPreview(PrintDBGridEh1, *DBGridEh1->model());
}
