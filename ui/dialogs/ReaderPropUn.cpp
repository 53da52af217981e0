/*
 * Builds and runs the data reader properties dialog. It has four tabs, whose widgets
 * cbDataProviderChange shows or hides per source kind through ReaderLayout. SetConnection copies a
 * TReaderConnection into the widgets and keeps it in FConnection for values the widgets do not
 * hold. GetConnection reads them back, and OK checks the result with CheckReaderConnection.
 * RefreshTablesList asks FDM for the table names and keeps them in lb; the incremental search
 * fills the all-tables list from lb, and the mask picks source tables from that list.
 */
#include "ReaderPropUn.h"

#include "DMToolsUn.h"
#include "DialogControls.h"
#include "FileNameEdit.h"
#include "OdbcAdminUn.h"
#include "ReaderPropRules.h"
#include "SqlEditorUn.h"
#include "SqlToolsSeams.h"
#include "StyleManagerUn.h"
#include "TableBrowserUn.h"
#include "UiPrompts.h"
#include "impDMun.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include <climits>

namespace {
QSpinBox *newSpin(QWidget *Parent, const char *Name, int Min, const QString &Hint = {})
{
    auto *s = WithName(new QSpinBox(Parent), Name);
    // Spin boxes run from Min up to INT_MAX and start at Min: 0 for the lines to skip, 1 for the
    // pivot settings.
    s->setRange(Min, INT_MAX);
    s->setValue(Min);
    s->setToolTip(Hint);
    s->setMinimumWidth(70);
    return s;
}

const QStringList &delimiterItems()
{
    // One list serves both the text page and the rejected-file page; the static is built on first
    // use and shared.
    static const QStringList items{QStringLiteral(","),  QStringLiteral(";"),   QStringLiteral("/"),
                                   QStringLiteral("\\"), QStringLiteral("|"),   QStringLiteral("TAB"),
                                   QStringLiteral("SPACE")};
    return items;
}

const QStringList &quoteItems()
{
    static const QStringList items{QStringLiteral("'"), QStringLiteral("\"")};
    return items;
}

// Shows a stored list index; one the list cannot show leaves nothing chosen.
void showIndex(QComboBox *Combo, int Index) { Combo->setCurrentIndex(Index < Combo->count() ? Index : -1); }
// The chosen index, or Stored when nothing is chosen.
uint8_t indexOr(const QComboBox *Combo, uint8_t Stored)
{
    // For example, a stored FileEncoding of 7, which showIndex could not show, leaves the combo at
    // -1, so 7 is written back unchanged instead of being lost.
    return Combo->currentIndex() >= 0 ? uint8_t(Combo->currentIndex()) : Stored;
}

} // namespace

TReaderPropFrm::TReaderPropFrm(QWidget *Owner) : TDlgFrm(Owner), FDM(std::make_unique<TimpDM>())
{
    setObjectName(QStringLiteral("ReaderPropFrm"));
    setWindowTitle(QStringLiteral("Data Reader Properties"));
    fs.Active = false;

    PageControl1 = WithName(new QTabWidget(Panel2), "PageControl1");
    tsGeneral = BuildGeneralPage();
    // The tab order matters: OKBtnClick jumps to index 1, which is this connection page.
    tsODBC = BuildConnectionPage();
    tsText = BuildTextPage();
    tsRejected = BuildRejectedPage();
    PageControl1->addTab(tsGeneral, QStringLiteral("General"));
    PageControl1->addTab(tsODBC, QStringLiteral("ODBC"));
    PageControl1->addTab(tsText, QStringLiteral("Text"));
    PageControl1->addTab(tsRejected, QStringLiteral("Rejected File"));
    auto *outer = new QVBoxLayout(Panel2);
    outer->setContentsMargins(8, 8, 8, 0);
    outer->addWidget(PageControl1);
    resize(600, 520);

    // Connect runs after every page exists, because it wires widgets from all of them.
    Connect();
    // OK goes through OKBtnClick, which sets the modal result only when the checks pass.
    OnOKBtnClick = [this] { OKBtnClick(); };
}

TReaderPropFrm::~TReaderPropFrm() = default;

QWidget *TReaderPropFrm::BuildGeneralPage()
{
    auto *page = WithName(new QWidget, "tsGeneral");
    lblDescription = WithName(new QLabel(QStringLiteral("Description:"), page), "lblDescription");
    DescriptionEdt = WithName(new QLineEdit(page), "DescriptionEdt");
    gbSourceType = WithName(new QGroupBox(QStringLiteral("Data Source Type:"), page), "gbSourceType");
    SourceTypeGroup = new QButtonGroup(this);
    auto radio = [&](const char *Name, const char *Caption, TDataSourceType Type) {
        auto *b = WithName(new QRadioButton(QString::fromUtf8(Caption), gbSourceType), Name);
        // Each radio button's id in the group is its TDataSourceType; CheckedType and
        // SetConnection map between ids and kinds through it.
        SourceTypeGroup->addButton(b, Type);
        return b;
    };
    rbText = radio("rbText", "Text File(s)", dsText);
    rbExcel = radio("rbExcel", "Excel File(s)", dsExcel);
    rbAccess = radio("rbAccess", "Access Database(s)", dsAccess);
    rbDBF = radio("rbDBF", "DBF File(s)", dsDbf);
    rbOdbc = radio("rbOdbc", "ODBC", dsODBC);
    rbMSSQL = radio("rbMSSQL", "MS SQL Server", dsSqlServer);
    rbOracle = radio("rbOracle", "Oracle", dsOracle);
    rbUser = radio("rbUser", "Entered by the User", dsEntered);
    // The user-entered button is hidden but stays in the group, so a record of that kind still
    // checks it.
    rbUser->hide();
    rbText->setChecked(true);
    // Files on the left, servers on the right.
    auto *types = new QGridLayout(gbSourceType);
    types->setHorizontalSpacing(24);
    QRadioButton *files[] = {rbText, rbExcel, rbAccess, rbDBF};
    QRadioButton *servers[] = {rbOdbc, rbMSSQL, rbOracle, rbUser};
    for (int i = 0; i < 4; ++i) {
        types->addWidget(files[i], i, 0);
        types->addWidget(servers[i], i, 1);
    }
    types->setColumnStretch(2, 1);

    auto *l = new QVBoxLayout(page);
    auto *desc = new QFormLayout;
    desc->addRow(lblDescription, DescriptionEdt);
    l->addLayout(desc);
    l->addWidget(gbSourceType);
    l->addStretch();
    return page;
}

QWidget *TReaderPropFrm::BuildConnectionPage()
{
    auto *page = WithName(new QWidget, "tsODBC");
    lblServer = WithName(new QLabel(QStringLiteral("Data Source:"), page), "lblServer");
    cbODBC = NewDlgCombo(page, "cbODBC", {}, true);
    btnOdbcAdmin = WithName(new QPushButton(QStringLiteral("ODBC Administrator"), page), "btnOdbcAdmin");
    btnOdbcAdmin->setToolTip(QStringLiteral("ODBC Data Source Administrator"));
    DatabaseEd = WithName(new TDropDownCombo(page), "DatabaseEd");
    UserEdt = WithName(new QLineEdit(page), "UserEdt");
    PasswordEdt = WithName(new QLineEdit(page), "PasswordEdt");
    PasswordEdt->setEchoMode(QLineEdit::Password);
    fe = WithName(new TFileNameEdit(TFileNameEdit::fkOpenFile, QStringLiteral("Source File"), page), "fe");
    cbEXCELUseMask = WithName(new QCheckBox(QStringLiteral("Use Mask to find files to load"), page), "cbEXCELUseMask");
    EXCELMaskEdt = WithName(new QLineEdit(page), "EXCELMaskEdt");
    de = WithName(new TFileNameEdit(TFileNameEdit::fkDirectory, QStringLiteral("Source Directory"), page), "de");
    cbExcelVersion =
        NewDlgCombo(page, "cbExcelVersion", {QStringLiteral("Excel 3.0-2003"), QStringLiteral("Excel 2007")}, false);
    // Both version combos start at their second item; SetConnection then shows the stored index.
    cbExcelVersion->setCurrentIndex(1);
    cbAccessVersion = NewDlgCombo(page, "cbAccessVersion",
                                  {QStringLiteral("Access 4.0-2003"), QStringLiteral("Access 2007")}, false);
    cbAccessVersion->setCurrentIndex(1);
    for (QComboBox *c : {cbODBC, static_cast<QComboBox *>(DatabaseEd)})
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    // Row widgets let each pair be shown or hidden as one form row through setRowVisible.
    FServerRow = NewRowWidget(page, "ServerRow", {cbODBC, btnOdbcAdmin}, cbODBC);
    FMaskRow = NewRowWidget(page, "ExcelMaskRow", {cbEXCELUseMask, EXCELMaskEdt}, EXCELMaskEdt);
    FVersionRow = NewRowWidget(page, "VersionRow", {cbExcelVersion, cbAccessVersion, nullptr}, nullptr);
    ConnectionForm = new QFormLayout;
    ConnectionForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Where the data is, then who reads it: the database list needs the login.
    ConnectionForm->addRow(WithName(new QLabel(QStringLiteral("File:"), page), "lblFile"), fe);
    ConnectionForm->addRow(QString(), FMaskRow);
    ConnectionForm->addRow(WithName(new QLabel(QStringLiteral("Folder:"), page), "lblFolder"), de);
    ConnectionForm->addRow(WithName(new QLabel(QStringLiteral("Version:"), page), "lblVersion"), FVersionRow);
    ConnectionForm->addRow(lblServer, FServerRow);
    ConnectionForm->addRow(WithName(new QLabel(QStringLiteral("User Name:"), page), "lblUser"), UserEdt);
    ConnectionForm->addRow(WithName(new QLabel(QStringLiteral("Password:"), page), "lblPassword"), PasswordEdt);
    ConnectionForm->addRow(WithName(new QLabel(QStringLiteral("Database:"), page), "lblDatabase"), DatabaseEd);

    gbSourceIs = WithName(new QGroupBox(QStringLiteral("Source Is:"), page), "gbSourceIs");
    rbOdbcTables = WithName(new QRadioButton(QStringLiteral("Table(s)"), gbSourceIs), "rbOdbcTables");
    rbOdbcStatemet = WithName(new QRadioButton(QStringLiteral("Select Statement"), gbSourceIs), "rbOdbcStatemet");
    rbOdbcTables->setChecked(true);
    auto *sourceIs = new QHBoxLayout(gbSourceIs);
    sourceIs->addWidget(rbOdbcTables);
    sourceIs->addWidget(rbOdbcStatemet);
    sourceIs->addStretch();

    pc = WithName(new QStackedWidget(page), "pc");
    tsTable = BuildTablePage();
    tsStatement = WithName(new QWidget, "tsStatement");
    // The statement editor: search, replace and "Build Sql"; no script runs here.
    SqlEditorFrm = WithName(new TSqlEditorFrm(tsStatement), "SqlEditorFrm");
    for (QAction *a : SqlEditorFrm->tb->actions())
        a->setVisible(a == SqlEditorFrm->tbSearch || a == SqlEditorFrm->tbReplace || a == SqlEditorFrm->tbBuildSql);
    // The log panel starts hidden, since no script runs in this editor.
    SqlEditorFrm->tbShowLog->setChecked(false);
    SqlEditorFrm->ShowLogPanel();
    auto *stmtLayout = new QVBoxLayout(tsStatement);
    stmtLayout->setContentsMargins(0, 0, 0, 0);
    stmtLayout->addWidget(SqlEditorFrm);
    // The stack holds the table page and then the statement page; ShowStatementPage picks one by
    // rbOdbcTables.
    pc->addWidget(tsTable);
    pc->addWidget(tsStatement);

    auto *l = new QVBoxLayout(page);
    l->addLayout(ConnectionForm);
    l->addWidget(gbSourceIs);
    l->addWidget(pc, 1);
    return page;
}

QWidget *TReaderPropFrm::BuildTablePage()
{
    auto *page = WithName(new QWidget, "tsTable");
    JvIncSearch = WithName(new QLineEdit(page), "JvIncSearch");
    JvIncSearch->setToolTip(QStringLiteral("Incremental Search"));
    JvIncSearch->setPlaceholderText(QStringLiteral("Incremental Search"));
    JvIncSearch->setClearButtonEnabled(true);
    lbAlTables = WithName(new QListWidget(page), "lbAlTables");
    lbSourceTables = WithName(new QListWidget(page), "lbSourceTables");
    // The source list allows several selections, so MoveLeft removes them all at once; the
    // all-tables list moves one item at a time.
    lbSourceTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto moveButton = [&](const char *Name, const char *Caption) {
        auto *b = WithName(new QToolButton(page), Name);
        b->setText(QString::fromUtf8(Caption));
        b->setFixedSize(32, 26);
        return b;
    };
    sbRight = moveButton("sbRight", ">");
    sbLeft = moveButton("sbLeft", "<");
    sbRightAll = moveButton("sbRightAll", ">>");
    SbLeftAll = moveButton("SbLeftAll", "<<");
    cbODBCUseMask = WithName(new QCheckBox(QStringLiteral("Use Mask to find tables to load"), page), "cbODBCUseMask");
    ODBCMaskEdt = WithName(new QLineEdit(page), "ODBCMaskEdt");
    ODBCMaskEdt->setToolTip(QStringLiteral("Mask"));
    cbShowSystemTables = WithName(new QCheckBox(QStringLiteral("Show System Tables"), page), "cbShowSystemTables");
    cbDisableBulkFetch = WithName(new QCheckBox(QStringLiteral("Disable Bulk Fetch"), page), "cbDisableBulkFetch");
    btnGetTablesList = WithName(new QPushButton(QStringLiteral("Update Tables List"), page), "btnGetTablesList");
    btnBrowseData = WithName(new QPushButton(QStringLiteral("Browse Data"), page), "btnBrowseData");

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("All Tables:"), page));
    left->addWidget(JvIncSearch);
    left->addWidget(lbAlTables, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QToolButton *b : {sbRight, sbLeft, sbRightAll, SbLeftAll})
        middle->addWidget(b);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Source Tables:"), page));
    right->addWidget(lbSourceTables, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);

    auto *mask = new QHBoxLayout;
    mask->addWidget(cbODBCUseMask);
    mask->addWidget(ODBCMaskEdt, 1);
    auto *options = new QHBoxLayout;
    options->addWidget(cbShowSystemTables);
    options->addWidget(cbDisableBulkFetch);
    options->addStretch();
    options->addWidget(btnGetTablesList);
    options->addWidget(btnBrowseData);

    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addLayout(lists, 1);
    l->addLayout(mask);
    l->addLayout(options);
    return page;
}

QWidget *TReaderPropFrm::BuildTextPage()
{
    auto *page = WithName(new QWidget, "tsText");
    cbTEXTUseMask = WithName(new QCheckBox(QStringLiteral("Use Mask to find files to load"), page), "cbTEXTUseMask");
    TEXTMaskEdt = WithName(new QLineEdit(page), "TEXTMaskEdt");
    cbFileEncoding = NewDlgCombo(page, "cbFileEncoding",
                              {QStringLiteral("Auto"), QStringLiteral("Ansi"), QStringLiteral("UTF-8"),
                               QStringLiteral("UTF-16LE "), QStringLiteral("UTF-16BE")},
                              false);
    rgDelimited = WithName(new TRadioGroup(QStringLiteral("Source File is:"),
                                        {QStringLiteral("Fixed"), QStringLiteral("Delimited")}, page),
                        "rgDelimited");
    rgDelimited->SetItemIndex(0);
    cbDataDelimeter = NewDlgCombo(page, "cbDataDelimeter", delimiterItems(), true);
    cbDataQuote = NewDlgCombo(page, "cbDataQuote", quoteItems(), true);
    // SetConnection matches the stored terminator against these captions by text, so they double
    // as the stored values.
    cbLineTerminator = NewDlgCombo(page, "cbLineTerminator",
                                {QStringLiteral("{CR}+{LF}"), QStringLiteral("{LF}+{CR}"), QStringLiteral("{LF}"),
                                 QStringLiteral("{CR}"), QStringLiteral("{EOF}")},
                                false);
    gbLinesToSkip = WithName(new QGroupBox(QStringLiteral("Lines to Skip:"), page), "gbLinesToSkip");
    seHeader = newSpin(gbLinesToSkip, "seHeader", 0);
    seFooter = newSpin(gbLinesToSkip, "seFooter", 0);
    StepCbx = WithName(new QGroupBox(QStringLiteral("Source File is a Pivot Table:"), page), "StepCbx");
    // When the checkable group box is unchecked, Qt disables its spin boxes.
    StepCbx->setCheckable(true);
    StepCbx->setChecked(false);
    seFirstField = newSpin(StepCbx, "seFirstField", 1, QStringLiteral("First Field No within the Cross Table"));
    seBlocks = newSpin(StepCbx, "seBlocks", 1, QStringLiteral("Number of blocks within the Cross Table"));
    seBlockLength = newSpin(StepCbx, "seBlockLength", 1, QStringLiteral("Block Length"));

    auto *maskRow = new QHBoxLayout;
    maskRow->addWidget(cbTEXTUseMask);
    maskRow->addWidget(TEXTMaskEdt, 1);

    auto *format = new QFormLayout;
    format->addRow(QStringLiteral("File Encoding:"), cbFileEncoding);
    format->addRow(QStringLiteral("Delimiter:"), cbDataDelimeter);
    format->addRow(QStringLiteral("Text Qualifier:"), cbDataQuote);
    format->addRow(QStringLiteral("Line Terminator:"), cbLineTerminator);
    auto *skip = new QFormLayout(gbLinesToSkip);
    skip->addRow(QStringLiteral("Header:"), seHeader);
    skip->addRow(QStringLiteral("Footer:"), seFooter);
    auto *right = new QVBoxLayout;
    right->addWidget(rgDelimited);
    right->addWidget(gbLinesToSkip);
    auto *top = new QHBoxLayout;
    top->addLayout(format, 1);
    top->addSpacing(12);
    top->addLayout(right);

    auto *pivot = new QHBoxLayout(StepCbx);
    auto addSpin = [&](const QString &Caption, QSpinBox *Spin) {
        auto *label = new QLabel(Caption, StepCbx);
        label->setBuddy(Spin);
        pivot->addWidget(label);
        pivot->addWidget(Spin);
        pivot->addSpacing(8);
    };
    addSpin(QStringLiteral("First Field:"), seFirstField);
    addSpin(QStringLiteral("Blocks:"), seBlocks);
    addSpin(QStringLiteral("Block Length:"), seBlockLength);
    pivot->addStretch();

    auto *l = new QVBoxLayout(page);
    l->addLayout(maskRow);
    l->addLayout(top);
    l->addWidget(StepCbx);
    l->addStretch();
    return page;
}

QWidget *TReaderPropFrm::BuildRejectedPage()
{
    auto *page = WithName(new QWidget, "tsRejected");
    cbRDelimeter = NewDlgCombo(page, "cbRDelimeter", delimiterItems(), true);
    cbRQuote = NewDlgCombo(page, "cbRQuote", quoteItems(), true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Delimiter:"), cbRDelimeter);
    form->addRow(QStringLiteral("Text Qualifier:"), cbRQuote);
    auto *row = new QHBoxLayout;
    row->addLayout(form);
    row->addStretch();
    auto *l = new QVBoxLayout(page);
    l->addLayout(row);
    l->addStretch();
    return page;
}

void TReaderPropFrm::Connect()
{
    // Wraps a member handler so that each connection runs it through GuardSlot.
    auto guarded = [this](void (TReaderPropFrm::*Handler)()) {
        return [this, Handler] { GuardSlot(this, [&] { (this->*Handler)(); }); };
    };
    connect(SourceTypeGroup, &QButtonGroup::idClicked, this, guarded(&TReaderPropFrm::cbDataProviderChange));
    // toggled fires on both check and uncheck, so watching one button of the pair covers every
    // switch.
    connect(rbOdbcTables, &QRadioButton::toggled, this, [this] { ShowStatementPage(); });
    // textChanged also fires when code sets the search text, so the list always follows it.
    connect(JvIncSearch, &QLineEdit::textChanged, this, guarded(&TReaderPropFrm::JvIncSearchChange));
    connect(cbODBCUseMask, &QCheckBox::clicked, this, guarded(&TReaderPropFrm::ApplyTableMask));
    // textEdited, not textChanged, so the mask text that SetConnection fills in does not apply the
    // mask by itself.
    connect(ODBCMaskEdt, &QLineEdit::textEdited, this, guarded(&TReaderPropFrm::ApplyTableMask));
    connect(sbRight, &QToolButton::clicked, this, guarded(&TReaderPropFrm::MoveRight));
    connect(lbAlTables, &QListWidget::itemDoubleClicked, this, guarded(&TReaderPropFrm::MoveRight));
    connect(sbLeft, &QToolButton::clicked, this, guarded(&TReaderPropFrm::MoveLeft));
    connect(lbSourceTables, &QListWidget::itemDoubleClicked, this, guarded(&TReaderPropFrm::MoveLeft));
    // This copies every table the search currently shows, not the whole of lb, and replaces the
    // source list with them.
    connect(sbRightAll, &QToolButton::clicked, this, [this] {
        QStringList all;
        for (int i = 0; i < lbAlTables->count(); ++i)
            all << lbAlTables->item(i)->text();
        SetSourceTables(all);
    });
    connect(SbLeftAll, &QToolButton::clicked, lbSourceTables, &QListWidget::clear);
    connect(btnGetTablesList, &QPushButton::clicked, this, guarded(&TReaderPropFrm::btnGetTablesListClick));
    connect(btnBrowseData, &QPushButton::clicked, this, guarded(&TReaderPropFrm::btnBrowseDataClick));
    connect(SqlEditorFrm->tbBuildSql, &QAction::triggered, this, guarded(&TReaderPropFrm::tbBuildSqlClick));
    connect(btnOdbcAdmin, &QPushButton::clicked, this, [this] { StartOdbcAdministrator(this); });
    DatabaseEd->OnEnter = [this] { DatabaseEdEnter(); };
    for (TFileNameEdit *e : {fe, de})
        connect(e, &TFileNameEdit::afterDialog, this, [this] { GuardSlot(this, [this] { RefreshTablesList(); }); });
}

bool TReaderPropFrm::EditSourceConnection(QWidget *Owner, int Theme, TReaderConnection &Rec,
                                          bool DisableODBCDataSource, bool UpdateTablesList,
                                          const TNavPaneStyleManager *ToolBarStyle)
{
    TReaderPropFrm dlg(Owner);
    dlg.SetTheme(Theme);
    dlg.SetConnection(Rec);
    const TDataSourceType type = Rec.SourceType;
    // With DisableODBCDataSource set, the server, login and database fields and the three database
    // kinds cannot be changed. For a database record the general page is hidden as well, so its
    // kind stays fixed.
    for (QWidget *w : {static_cast<QWidget *>(dlg.cbODBC), static_cast<QWidget *>(dlg.UserEdt),
                       static_cast<QWidget *>(dlg.PasswordEdt), static_cast<QWidget *>(dlg.DatabaseEd),
                       static_cast<QWidget *>(dlg.rbOdbc), static_cast<QWidget *>(dlg.rbMSSQL),
                       static_cast<QWidget *>(dlg.rbOracle)})
        w->setEnabled(!DisableODBCDataSource);
    if (DisableODBCDataSource && (type == dsODBC || type == dsSqlServer || type == dsOracle))
        dlg.PageControl1->setTabVisible(dlg.PageControl1->indexOf(dlg.tsGeneral), false);
    // The rejected-file page is always hidden in this use.
    dlg.PageControl1->setTabVisible(dlg.PageControl1->indexOf(dlg.tsRejected), false);
    dlg.DescriptionEdt->hide();
    dlg.lblDescription->hide();
    dlg.setWindowTitle(QStringLiteral("Data Source Options"));
    // SetConnection has just listed the file and ODBC sources.
    if (UpdateTablesList && (type == dsSqlServer || type == dsOracle))
        dlg.RefreshTablesList(false);
    dlg.FToolBarStyle = ToolBarStyle;
    if (dlg.exec() != mrOk)
        return false;
    TReaderConnection fresh;
    // GetConnection fills a new record, so any field it does not write takes TReaderConnection's
    // defaults. On Cancel, Rec is left untouched.
    dlg.GetConnection(fresh);
    Rec = fresh;
    return true;
}

void TReaderPropFrm::SetConnection(const TReaderConnection &Rec)
{
    // FConnection keeps the whole record for the values no widget holds: the connection id, the
    // stored version indexes and the starting source type.
    FConnection = Rec;
    if (QAbstractButton *b = SourceTypeGroup->button(Rec.SourceType))
        b->setChecked(true);
    DescriptionEdt->setText(Rec.Name);
    const QString mask = AnsiToWide(Rec.FileMask);
    // The text page and the Excel/Access page share one stored mask and flag, so both show the
    // same values.
    for (QCheckBox *c : {cbTEXTUseMask, cbEXCELUseMask})
        c->setChecked(Rec.FileUseMask);
    for (QLineEdit *e : {TEXTMaskEdt, EXCELMaskEdt})
        e->setText(mask);
    fe->SetFileName(AnsiToWide(Rec.SourceFile));
    de->SetFileName(AnsiToWide(Rec.SourceDirectory));
    cbODBC->setEditText(AnsiToWide(Rec.ServerName));
    DatabaseEd->setEditText(AnsiToWide(Rec.Database));
    UserEdt->setText(AnsiToWide(Rec.UserName));
    PasswordEdt->setText(AnsiToWide(Rec.Password));
    (Rec.SourceIsTable ? rbOdbcTables : rbOdbcStatemet)->setChecked(true);
    // The stored table list is split and then sorted by SetSourceTables, so the dialog never shows
    // the stored order.
    SetSourceTables(SplitTableList(AnsiToWide(Rec.SourceTables)));
    SqlEditorFrm->smEditor->setText(AnsiToWide(Rec.SelectStatement));
    cbODBCUseMask->setChecked(Rec.OdbcUseMask);
    ODBCMaskEdt->setText(AnsiToWide(Rec.OdbcMask));
    cbShowSystemTables->setChecked(Rec.ShowSystemTables);
    cbDisableBulkFetch->setChecked(Rec.DisableBulkFetch);
    showIndex(cbExcelVersion, Rec.ExcelVersion);
    showIndex(cbAccessVersion, Rec.AccessVersion);
    showIndex(cbFileEncoding, Rec.FileEncoding);
    seHeader->setValue(Rec.HeaderLines);
    seFooter->setValue(Rec.FooterLines);
    rgDelimited->SetItemIndex(Rec.Delimited ? 1 : 0);
    cbDataDelimeter->setEditText(AnsiToWide(Rec.Delimiter));
    cbDataQuote->setEditText(AnsiToWide(Rec.Quote));
    // MatchFixedString compares without case. A terminator that is not found leaves index -1,
    // which showEvent turns into the first item.
    cbLineTerminator->setCurrentIndex(
        cbLineTerminator->findText(AnsiToWide(Rec.LineTerminator), Qt::MatchFixedString));
    StepCbx->setChecked(Rec.CrossTable);
    seFirstField->setValue(Rec.FirstField);
    seBlocks->setValue(Rec.Blocks);
    seBlockLength->setValue(Rec.BlockLength);
    cbRDelimeter->setEditText(Rec.RejectedDelimiter);
    cbRQuote->setEditText(Rec.RejectedQuote);
    if (Rec.SourceType >= dsODBC && Rec.SourceType <= dsExcel)
        RefreshTablesList();
}

TDataSourceType TReaderPropFrm::CheckedType() const
{
    // The buttons' ids are the types; none chosen reads as ODBC.
    const int id = SourceTypeGroup->checkedId();
    return id > 0 ? TDataSourceType(id) : dsODBC;
}

void TReaderPropFrm::GetConnection(TReaderConnection &Rec)
{
    const TDataSourceType type = CheckedType();
    Rec.SourceType = type;
    Rec.Name = DescriptionEdt->text();
    Rec.ConnectionId = FConnection.ConnectionId;
    if (type == dsText) {
        Rec.FileUseMask = cbTEXTUseMask->isChecked();
        Rec.FileMask = WideToAnsi(TEXTMaskEdt->text());
    } else if (type == dsExcel || type == dsAccess) {
        Rec.FileUseMask = cbEXCELUseMask->isChecked();
        Rec.FileMask = WideToAnsi(EXCELMaskEdt->text());
    }
    Rec.SourceFile = WideToAnsi(fe->FileName());
    Rec.SourceDirectory = WideToAnsi(de->FileName());
    // The one server combo holds both the server name and the Oracle TNS name.
    Rec.ServerName = Rec.OracleDatabase = WideToAnsi(cbODBC->currentText());
    Rec.Database = WideToAnsi(DatabaseEd->currentText());
    Rec.UserName = WideToAnsi(UserEdt->text());
    Rec.Password = WideToAnsi(PasswordEdt->text());
    Rec.SourceIsTable = rbOdbcTables->isChecked();
    const QStringList tables = SourceTableNames();
    Rec.SourceTables = WideToAnsi(JoinTableList(tables));
    // The single source table is kept when it is still among the chosen tables; otherwise the
    // first of them is used.
    Rec.SourceTable = WideToAnsi(ChooseSourceTable(AnsiToWide(Rec.SourceTable), tables));
    Rec.SelectStatement = WideToAnsi(SqlEditorFrm->smEditor->text());
    Rec.OdbcUseMask = cbODBCUseMask->isChecked();
    Rec.OdbcMask = WideToAnsi(ODBCMaskEdt->text());
    Rec.ShowSystemTables = cbShowSystemTables->isChecked();
    Rec.DisableBulkFetch = cbDisableBulkFetch->isChecked();
    Rec.ExcelVersion = indexOr(cbExcelVersion, FConnection.ExcelVersion);
    Rec.AccessVersion = indexOr(cbAccessVersion, FConnection.AccessVersion);
    Rec.FileEncoding = indexOr(cbFileEncoding, FConnection.FileEncoding);
    Rec.HeaderLines = seHeader->value();
    Rec.FooterLines = seFooter->value();
    Rec.Delimited = rgDelimited->ItemIndex() == 1;
    Rec.Delimiter = WideToAnsi(cbDataDelimeter->currentText());
    Rec.Quote = WideToAnsi(cbDataQuote->currentText());
    Rec.LineTerminator = WideToAnsi(cbLineTerminator->currentText());
    Rec.CrossTable = StepCbx->isChecked();
    Rec.FirstField = seFirstField->value();
    Rec.Blocks = seBlocks->value();
    Rec.BlockLength = seBlockLength->value();
    Rec.RejectedDelimiter = cbRDelimeter->currentText();
    Rec.RejectedQuote = cbRQuote->currentText();
    // This also switches the stacked page to match the radio buttons, as a side effect of reading.
    if (type == dsSqlServer || type == dsOracle || type == dsODBC)
        ShowStatementPage();
}

QStringList TReaderPropFrm::SourceTableNames() const
{
    QStringList names;
    for (int i = 0; i < lbSourceTables->count(); ++i)
        names << lbSourceTables->item(i)->text();
    return names;
}

void TReaderPropFrm::SetSourceTables(QStringList Names)
{
    // Every setter of the source list goes through here, so the list is always sorted.
    SortNames(Names);
    lbSourceTables->clear();
    lbSourceTables->addItems(Names);
}

void TReaderPropFrm::ShowStatementPage() { pc->setCurrentWidget(rbOdbcTables->isChecked() ? tsTable : tsStatement); }

void TReaderPropFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    // Runs on each show. It applies the toolbar theme and then the layout for the checked kind,
    // which also fills the server list. It sets an unmatched line terminator to the first item and
    // picks the table or statement page.
    GuardSlot(this, [this] {
        SqlEditorFrm->SynEditPrint.Tag = FTheme;
        if (FToolBarStyle)
            PaintGradient(SqlEditorFrm->tb, FToolBarStyle->StartingButtonColor(), FToolBarStyle->EndingButtonColor(),
                          FTheme > 0);
        else
            dmTools().ApplyToolBarTheme(SqlEditorFrm->tb, FTheme);
        cbDataProviderChange();
        if (cbLineTerminator->currentText().isEmpty())
            cbLineTerminator->setCurrentIndex(0);
        ShowStatementPage();
    });
}

void TReaderPropFrm::cbDataProviderChange()
{
    const TDataSourceType type = CheckedType();
    const TReaderLayout l = ReaderLayout(type);
    PageControl1->setTabVisible(PageControl1->indexOf(tsText), l.TextTab);
    PageControl1->setTabVisible(PageControl1->indexOf(tsODBC), l.ConnectionTab);
    if (l.ConnectionTab)
        PageControl1->setTabText(PageControl1->indexOf(tsODBC), l.ConnectionCaption);
    gbLinesToSkip->setVisible(l.TextTab);
    // The administrator button shows only when the kind asks for it and the setting names a
    // command.
    btnOdbcAdmin->setVisible(l.OdbcAdmin && !OdbcAdministratorCommand().isEmpty());
    cbDisableBulkFetch->setVisible(l.OdbcAdmin);
    ConnectionForm->setRowVisible(FServerRow, l.Server);
    ConnectionForm->setRowVisible(DatabaseEd, l.Database);
    ConnectionForm->setRowVisible(UserEdt, l.Login);
    ConnectionForm->setRowVisible(PasswordEdt, l.Login);
    ConnectionForm->setRowVisible(fe, l.FileEdit);
    ConnectionForm->setRowVisible(FMaskRow, l.FileEdit);
    ConnectionForm->setRowVisible(de, l.FolderEdit);
    ConnectionForm->setRowVisible(FVersionRow, l.ExcelVersion || l.AccessVersion);
    cbExcelVersion->setVisible(l.ExcelVersion);
    cbAccessVersion->setVisible(l.AccessVersion);
    // An empty label or filter from ReaderLayout leaves the last one set in place.
    if (!l.ServerLabel.isEmpty())
        lblServer->setText(l.ServerLabel);
    if (!l.FileFilter.isEmpty())
        fe->SetFilter(l.FileFilter);
    // This is stored before FillServerList, which lists the servers for FConnection.SourceType.
    FConnection.SourceType = type;
    if (l.Server)
        FillServerList();
}

void TReaderPropFrm::FillServerList()
{
    QStringList servers;
    FDM->ListServers(ReaderServerKind(FConnection.SourceType), servers);
    SetComboItems(cbODBC, servers, true);
}

bool TReaderPropFrm::RefreshTablesList(bool ShowErrors)
{
    const TDataSourceType type = CheckedType();
    if (type == dsExcel)
        cbShowSystemTables->setChecked(true); // worksheets are system tables
    QStringList tables;
    try {
        const bool system = cbShowSystemTables->isChecked();
        const QString server = cbODBC->currentText(), user = UserEdt->text(), password = PasswordEdt->text();
        if (type == dsSqlServer) {
            FDM->ListTables(QStringLiteral("SQL SERVER"), server, DatabaseEd->currentText(), user, password, tables,
                            system, true);
        } else if (type == dsODBC || type == dsOracle) {
            FDM->ListTables(ReaderServerKind(type), server, {}, user, password, tables, system, true);
        } else {
            // File kinds list through an ODBC connection built from the current widgets, so a file
            // or folder just chosen is already used.
            TReaderConnection c = FConnection;
            GetConnection(c);
            FDM->ListTables(QStringLiteral("ODBC"), ReaderConnectionToOdbc(c), {}, {}, {}, tables, system, true);
        }
    } catch (const std::exception &e) {
        if (ShowErrors)
            ShowError(this, QString::fromUtf8(e.what()));
        return false;
    }
    // lb keeps the full unfiltered list. ApplyTableMask reads lbAlTables, so it runs after the
    // search filter and picks only from the tables the search shows.
    lb = tables;
    JvIncSearchChange();
    ApplyTableMask();
    return true;
}

void TReaderPropFrm::JvIncSearchChange()
{
    // The visible list is rebuilt from lb on every change of the search text, so clearing the
    // search brings back every listed table.
    QStringList shown = FilterTableNames(lb, JvIncSearch->text());
    SortNames(shown);
    lbAlTables->clear();
    lbAlTables->addItems(shown);
}

void TReaderPropFrm::ApplyTableMask()
{
    if (!cbODBCUseMask->isChecked())
        return;
    QStringList all, selected;
    for (int i = 0; i < lbAlTables->count(); ++i)
        all << lbAlTables->item(i)->text();
    if (MaskTables(all, ODBCMaskEdt->text(), selected))
        SetSourceTables(selected);
}

void TReaderPropFrm::MoveRight()
{
    const QListWidgetItem *item = lbAlTables->currentItem();
    // The current item must also be selected; a table already among the source tables is not added
    // twice.
    if (!item || !item->isSelected())
        return;
    QStringList tables = SourceTableNames();
    if (tables.contains(item->text()))
        return;
    tables << item->text();
    SetSourceTables(tables);
}

// Deleting a list item removes it from the list, so this drops every selected source table.
void TReaderPropFrm::MoveLeft() { qDeleteAll(lbSourceTables->selectedItems()); }

void TReaderPropFrm::btnGetTablesListClick()
{
    // After a failing list the error box has said it all.
    if (RefreshTablesList())
        ShowMessage(this, QStringLiteral("Done!"));
}

void TReaderPropFrm::btnBrowseDataClick()
{
    // With no table list yet, one is fetched first; if that fails, nothing is browsed. A table
    // chosen in the browser replaces all source tables.
    if (lb.isEmpty() && !RefreshTablesList())
        return;
    TReaderConnection c = FConnection;
    GetConnection(c);
    QString chosen;
    if (RunTableBrowserFor(this, ReaderConnectionToAdo(c), lb, FTheme, chosen))
        SetSourceTables({chosen});
}

void TReaderPropFrm::tbBuildSqlClick()
{
    TReaderConnection c = FConnection;
    GetConnection(c);
    const QString sql = RunQueryBuilderFor(this, ReaderConnectionToAdo(c), SqlEditorFrm->smEditor->text(), FTheme);
    // The editor's text is replaced only when the builder returns something different.
    if (sql != SqlEditorFrm->smEditor->text())
        SqlEditorFrm->smEditor->setText(sql);
}

void TReaderPropFrm::DatabaseEdEnter()
{
    // Databases are listed with whatever server and login the fields hold at that moment.
    DatabaseEd->ListDatabases(cbODBC->currentText(), UserEdt->text(), PasswordEdt->text());
}

void TReaderPropFrm::OKBtnClick()
{
    // The check starts from FConnection, so the values the widgets do not hold are checked as
    // stored.
    TReaderConnection c = FConnection;
    GetConnection(c);
    const QString msg = CheckReaderConnection(c);
    if (msg.isEmpty()) {
        SetModalResult(mrOk);
        return;
    }
    MessageDlg(this, msg, mtError, QMessageBox::Ok);
    // mrNone keeps the dialog open, and the connection tab, which holds most of the checked
    // fields, comes to the front.
    SetModalResult(mrNone);
    PageControl1->setCurrentIndex(1);
}
