/*
 * Builds the target options dialog's four tabs in code and moves a TTargetSettings in and out of
 * their controls. SetEditorSettings fills the controls before exec. cbDbTypeChange runs on every
 * show and on each kind click; it relists servers, relabels the server row, shows or hides rows,
 * fills the separator and picks the loading page. EditorSettings reads the controls back through
 * the rules in TargetOptRules. Table lists come from the TimpDM the dialog owns. The table browser
 * opens through RunTableBrowserFor, with the connection turned into a reader connection.
 */
#include "TargetOptUn.h"

#include "DialogControls.h"
#include "OdbcAdminUn.h"
#include "SqlToolsSeams.h"
#include "TargetOptRules.h"
#include "UiPrompts.h"
#include "impDMun.h"
#include "qeltools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

// FDM is created with the dialog and lives as long as it does. OK only sets mrOk, which
// EditTargetSettings checks after exec.
TTargetOptFrm::TTargetOptFrm(QWidget *Owner) : TDlgFrm(Owner), FDM(std::make_unique<TimpDM>())
{
    setObjectName(QStringLiteral("TargetOptFrm"));
    setWindowTitle(QStringLiteral("Data Target Options"));
    fs.Active = false;
    BuildPages();
    resize(500, 440);
    OnOKBtnClick = [this] { SetModalResult(mrOk); };
}

TTargetOptFrm::~TTargetOptFrm() = default;

void TTargetOptFrm::BuildPages()
{
    PC = WithName(new QTabWidget(Panel2), "PC");
    auto *outer = new QVBoxLayout(Panel2);
    outer->setContentsMargins(8, 8, 8, 0);
    outer->addWidget(PC);

    // Target Type
    auto *tsType = WithName(new QWidget, "tsTargetType");
    cbDbType = WithName(new TRadioGroup(QStringLiteral("Target Data Base type:"),
                                     {QStringLiteral("Oracle"), QStringLiteral("MS Sql Server"),
                                      QStringLiteral("ODBC Connection")},
                                     tsType),
                     "cbDbType");
    // Oracle stays chosen until SetTargetType or a click changes it.
    cbDbType->SetItemIndex(tiOracle);
    auto *typeLayout = new QVBoxLayout(tsType);
    typeLayout->addWidget(cbDbType);
    typeLayout->addStretch();
    PC->addTab(tsType, QStringLiteral("Target Type"));

    // Connection
    auto *tsConn = WithName(new QWidget, "tsConnection");
    Label5 = WithName(new QLabel(QStringLiteral("Server:"), tsConn), "Label5");
    cbTdServer = NewDlgCombo(tsConn, "cbTdServer", {}, true);
    btnOdbcAdmin = WithName(new QPushButton(QStringLiteral("ODBC Administrator"), tsConn), "btnOdbcAdmin");
    btnOdbcAdmin->setToolTip(QStringLiteral("ODBC Data Source Administrator"));
    tdUserEdt = WithName(new QLineEdit(tsConn), "tdUserEdt");
    tdPasswordEdt = WithName(new QLineEdit(tsConn), "tdPasswordEdt");
    tdPasswordEdt->setEchoMode(QLineEdit::Password);
    Label18 = WithName(new QLabel(QStringLiteral("Database:"), tsConn), "Label18");
    DatabaseEd = WithName(new TDropDownCombo(tsConn), "DatabaseEd");
    cbtdTables = WithName(new TDropDownCombo(tsConn), "cbtdTables");
    cbShowSystemTables = WithName(new QCheckBox(QStringLiteral("Show System Tables"), tsConn), "cbShowSystemTables");
    btnGetTablesList = WithName(new QPushButton(QStringLiteral("Update Tables List"), tsConn), "btnGetTablesList");
    btnBrowseData = WithName(new QPushButton(QStringLiteral("Browse Data"), tsConn), "btnBrowseData");
    cbSeparator = NewDlgCombo(tsConn, "cbSeparator", {QStringLiteral("/"), QStringLiteral("GO")}, true);
    // Nothing is selected at first, so the separator text stays empty until SetEditorSettings or
    // DefaultSeparator fills it.
    cbSeparator->setCurrentIndex(-1);
    // Sized by minimum contents, so long server, database or table names do not widen the dialog.
    for (QComboBox *c : {cbTdServer, static_cast<QComboBox *>(DatabaseEd), static_cast<QComboBox *>(cbtdTables)})
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Label5, NewRowWidget(tsConn, "ServerRow", {cbTdServer, btnOdbcAdmin}, cbTdServer));
    form->addRow(QStringLiteral("User Name:"), tdUserEdt);
    form->addRow(QStringLiteral("Password:"), tdPasswordEdt);
    form->addRow(Label18, DatabaseEd);
    form->addRow(QStringLiteral("Table:"), cbtdTables);
    form->addRow(QString(), NewRowWidget(tsConn, "TableButtonsRow",
                                         {cbShowSystemTables, nullptr, btnGetTablesList, btnBrowseData}, nullptr));
    cbSeparator->setMinimumWidth(90);
    form->addRow(QStringLiteral("Sql Statements Delimiter:"),
                 NewRowWidget(tsConn, "SeparatorRow", {cbSeparator, nullptr}, nullptr));
    // Kept so that cbDbTypeChange can hide the database row for every kind except SQL Server.
    FConnectionForm = form;

    // Loading panel: one page per kind, no tabs.
    pcAdv = WithName(new QStackedWidget(tsConn), "pcAdv");
    auto *oraclePage = WithName(new QWidget, "tsOracle");
    rgOraclePathType = WithName(new TRadioGroup(QStringLiteral("Loading Method:"),
                                             {QStringLiteral("Use direct path loading"),
                                              QStringLiteral("Use conventional path")},
                                             oraclePage),
                             "rgOraclePathType");
    auto *conv = WithName(new QGroupBox(QStringLiteral("Convetional path:"), oraclePage), "gbConventional");
    rseArraySize = NewArraySizeSpin(conv, "rseArraySize");
    cbCommit = WithName(new QCheckBox(QStringLiteral("Commit every Array"), conv), "cbCommit");
    cbCommit->setToolTip(QStringLiteral("Works only for conventional path"));
    auto *convGrid = new QGridLayout(conv);
    convGrid->addWidget(new QLabel(QStringLiteral("Array Size:"), conv), 0, 0);
    convGrid->addWidget(rseArraySize, 0, 1);
    convGrid->addWidget(cbCommit, 1, 0, 1, 2);
    convGrid->setColumnStretch(2, 1);
    auto *oracleRow = new QHBoxLayout(oraclePage);
    oracleRow->setContentsMargins(0, 0, 0, 0);
    oracleRow->addWidget(rgOraclePathType, 1);
    oracleRow->addWidget(conv, 1);

    auto *bulkPage = WithName(new QWidget, "tsBulkCopy");
    auto *bulk = WithName(new QGroupBox(bulkPage), "gbBulkCopy");
    cbKeepIdentity = WithName(new QCheckBox(QStringLiteral("Keep Identity"), bulk), "cbKeepIdentity");
    cbCheckConstraints = WithName(new QCheckBox(QStringLiteral("Check Constraints"), bulk), "cbCheckConstraints");
    cbFireTriggers = WithName(new QCheckBox(QStringLiteral("Fire Triggers"), bulk), "cbFireTriggers");
    cbKeepNulls = WithName(new QCheckBox(QStringLiteral("Keep Nulls"), bulk), "cbKeepNulls");
    rseBatchSize = WithName(new QSpinBox(bulk), "rseBatchSize");
    // Covers 0 to INT_MAX, and starts at 1000 until SetEditorSettings writes S.BatchSize into it.
    rseBatchSize->setRange(0, INT_MAX);
    rseBatchSize->setValue(1000);
    auto *bulkGrid = new QGridLayout(bulk);
    bulkGrid->addWidget(cbKeepIdentity, 0, 0);
    bulkGrid->addWidget(cbCheckConstraints, 1, 0);
    bulkGrid->addWidget(cbFireTriggers, 0, 1);
    bulkGrid->addWidget(cbKeepNulls, 1, 1);
    bulkGrid->addWidget(new QLabel(QStringLiteral("Batch Size:"), bulk), 0, 2, Qt::AlignRight);
    bulkGrid->addWidget(rseBatchSize, 0, 3);
    auto *bulkLayout = new QVBoxLayout(bulkPage);
    bulkLayout->setContentsMargins(0, 0, 0, 0);
    bulkLayout->addWidget(bulk);

    auto *commitPage = WithName(new QWidget, "tsCommit");
    rgCommit = WithName(new TRadioGroup(QStringLiteral("Commit:"),
                                     {QStringLiteral("every statement"), QStringLiteral("once import is completed")},
                                     commitPage),
                     "rgCommit");
    auto *commitLayout = new QVBoxLayout(commitPage);
    commitLayout->setContentsMargins(0, 0, 0, 0);
    commitLayout->addWidget(rgCommit);
    // Pages are added in TLoadingPage order (Oracle, bulk copy, commit), because
    // UpdateAdvancedPage uses that value directly as the page index.
    for (QWidget *page : {oraclePage, bulkPage, commitPage})
        pcAdv->addWidget(page);
    // The Maximum vertical policy keeps the stack at its size hint, so the stretch below takes any
    // spare height.
    pcAdv->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *connLayout = new QVBoxLayout(tsConn);
    connLayout->addLayout(form);
    connLayout->addSpacing(6);
    connLayout->addWidget(pcAdv);
    connLayout->addStretch();
    PC->addTab(tsConn, QStringLiteral("Connection"));

    // Transformation
    auto *tsTrans = WithName(new QWidget, "tsTransformation");
    rgTransformation = WithName(new TRadioGroup(QStringLiteral("Transformation Type"),
                                             {QStringLiteral("Add All Records"), QStringLiteral("Add New Records"),
                                              QStringLiteral("Add New And Update Old Records"),
                                              QStringLiteral("Update Records"), QStringLiteral("Delete Records")},
                                             tsTrans),
                             "rgTransformation");
    // Radio items follow TTransformationType from ttADD to ttDELETE, because SetTargetRec and
    // GetTargetRec pass the index through without translation.
    rgTransformation->SetItemIndex(ttADD);
    auto *transLayout = new QVBoxLayout(tsTrans);
    transLayout->addWidget(rgTransformation);
    transLayout->addStretch();
    PC->addTab(tsTrans, QStringLiteral("Transformation"));

    // Error Handling
    auto *tsErr = WithName(new QWidget, "tsErrorHandling");
    auto *onError = WithName(new QGroupBox(QStringLiteral("On Error:"), tsErr), "gbOnError");
    cbAbortOnError = WithName(new QCheckBox(QStringLiteral("Abort Import"), onError), "cbAbortOnError");
    cbWriteRejected = WithName(new QCheckBox(QStringLiteral("Write Record to Rejected Records File"), onError),
                            "cbWriteRejected");
    auto *format =
        WithName(new QGroupBox(QStringLiteral("Rejected Records File Format:"), onError), "gbRejectedFormat");
    cbDataDelimeter = NewDlgCombo(format, "cbDataDelimeter",
                               {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("/"), QStringLiteral("\\"),
                                QStringLiteral("|"), QStringLiteral("TAB")},
                               true);
    cbDataQuote = NewDlgCombo(format, "cbDataQuote", {QStringLiteral("'"), QStringLiteral("\"")}, true);
    auto *formatGrid = new QGridLayout(format);
    formatGrid->addWidget(new QLabel(QStringLiteral("Delimiter:"), format), 0, 0);
    formatGrid->addWidget(cbDataDelimeter, 0, 1);
    formatGrid->addWidget(new QLabel(QStringLiteral("Text Qualifier:"), format), 1, 0);
    formatGrid->addWidget(cbDataQuote, 1, 1);
    formatGrid->setColumnStretch(2, 1);
    auto *onErrorLayout = new QVBoxLayout(onError);
    onErrorLayout->addWidget(cbAbortOnError);
    onErrorLayout->addWidget(cbWriteRejected);
    onErrorLayout->addWidget(format);
    auto *errLayout = new QVBoxLayout(tsErr);
    errLayout->addWidget(onError);
    errLayout->addStretch();
    PC->addTab(tsErr, QStringLiteral("Error Handling"));

    // The button is hidden when no administrator command is found.
    btnOdbcAdmin->setVisible(!OdbcAdministratorCommand().isEmpty());
    connect(btnOdbcAdmin, &QPushButton::clicked, this, [this] { StartOdbcAdministrator(this); });
    // The handlers that reach FDM or the table browser run through GuardSlot. The transformation
    // click only switches the loading page.
    connect(cbDbType, &TRadioGroup::Clicked, this, [this] { GuardSlot(this, [this] { cbDbTypeChange(); }); });
    connect(rgTransformation, &TRadioGroup::Clicked, this, [this] { UpdateAdvancedPage(); });
    connect(btnGetTablesList, &QPushButton::clicked, this,
            [this] { GuardSlot(this, [this] { btnGetTablesListClick(); }); });
    connect(btnBrowseData, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { btnBrowseDataClick(); }); });
    // Opening the table list fills it only when it is empty. OnEnter of the database combo lists
    // databases with the current server, user and password.
    cbtdTables->OnDropDown = [this] { cbtdTablesDropDown(); };
    DatabaseEd->OnEnter = [this] { cbDataBaseClick(); };
}

bool TTargetOptFrm::EditTargetSettings(QWidget *Owner, int Theme, TTargetSettings &S, bool DisableTargetDB,
                                       bool UpdateTablesList)
{
    // The dialog lives on the stack, so it is deleted when this round returns.
    TTargetOptFrm dlg(Owner);
    dlg.SetTheme(Theme);
    dlg.SetEditorSettings(S, DisableTargetDB);
    // No listing without a kind, since dtNone has no server to ask.
    if (S.TargetType != dtNone && UpdateTablesList) {
        try {
            dlg.RefreshTablesList();
        } catch (const std::exception &) {
            // The user lists again from the dialog, which shows the error then.
        }
    }
    // On Cancel, S keeps its old values.
    if (dlg.exec() != mrOk)
        return false;
    S = dlg.EditorSettings();
    return true;
}

void TTargetOptFrm::SetEditorSettings(const TTargetSettings &S, bool DisableTargetDB)
{
    SetTargetType(S.TargetType);
    SetTargetRec(S.TargetRec);
    // Item 0 is direct path and item 1 conventional path.
    rgOraclePathType->SetItemIndex(S.UseOracleDirectPath ? 0 : 1);
    // CommitData fills both Oracle's checkbox and the commit radio (0 every statement, 1 once
    // completed), so whichever page the kind shows agrees with it. EditorSettings reads back only
    // the control of the current kind.
    cbCommit->setChecked(S.CommitData);
    rgCommit->SetItemIndex(S.CommitData ? 0 : 1);
    cbFireTriggers->setChecked(S.FireTriggers);
    cbKeepIdentity->setChecked(S.KeepIdentity);
    cbKeepNulls->setChecked(S.KeepNulls);
    cbCheckConstraints->setChecked(S.CheckConstraints);
    cbWriteRejected->setChecked(S.WriteRejected);
    cbAbortOnError->setChecked(S.AbortOnError);
    // BatchSize fills both spins for the same reason. For example, 500 shows as both batch size
    // and array size, and BatchSizeFor picks one of them on the way out.
    rseBatchSize->setValue(S.BatchSize);
    rseArraySize->setValue(S.BatchSize);
    // The table combo and its buttons stay enabled, so the table can still be changed while the
    // connection is locked.
    for (QWidget *w : {static_cast<QWidget *>(cbDbType), static_cast<QWidget *>(cbTdServer),
                       static_cast<QWidget *>(DatabaseEd), static_cast<QWidget *>(tdUserEdt),
                       static_cast<QWidget *>(tdPasswordEdt)})
        w->setEnabled(!DisableTargetDB);
    cbSeparator->setEditText(S.SqlSeparator);
    // An empty delimiter is shown as TAB, so an empty value comes back from a round as "TAB".
    cbDataDelimeter->setEditText(S.RejectedDelimiter.isEmpty() ? QStringLiteral("TAB") : S.RejectedDelimiter);
    cbDataQuote->setEditText(S.RejectedQuote);
}

TTargetSettings TTargetOptFrm::EditorSettings()
{
    TTargetSettings s;
    // The kind item is read once and drives both CommitDataFor and BatchSizeFor.
    const int item = cbDbType->ItemIndex();
    s.TargetType = GetTargetType();
    s.TargetRec = GetTargetRec();
    s.CommitData = CommitDataFor(item, cbCommit->isChecked(), rgCommit->ItemIndex() == 0);
    s.BatchSize = BatchSizeFor(item, rseBatchSize->value(), rseArraySize->value());
    s.UseOracleDirectPath = rgOraclePathType->ItemIndex() == 0;
    s.FireTriggers = cbFireTriggers->isChecked();
    s.KeepIdentity = cbKeepIdentity->isChecked();
    s.KeepNulls = cbKeepNulls->isChecked();
    s.CheckConstraints = cbCheckConstraints->isChecked();
    s.WriteRejected = cbWriteRejected->isChecked();
    s.AbortOnError = cbAbortOnError->isChecked();
    // For an editable combo, currentText is the edited text, so a typed separator is kept even if
    // it is not in the list.
    s.SqlSeparator = cbSeparator->currentText();
    s.RejectedDelimiter = cbDataDelimeter->currentText();
    s.RejectedQuote = cbDataQuote->currentText();
    return s;
}

void TTargetOptFrm::SetTargetType(TDataTargetType T) { cbDbType->SetItemIndex(TargetTypeItem(T)); }

TDataTargetType TTargetOptFrm::GetTargetType() const { return TargetTypeOfItem(cbDbType->ItemIndex()); }

// The copy keeps the record's fields that have no control here, so GetTargetRec returns them
// unchanged.
void TTargetOptFrm::SetTargetRec(const TDataTargetRec &Rec)
{
    FTargetRec = Rec;
    cbTdServer->setEditText(AnsiToWide(Rec.Server));
    DatabaseEd->setEditText(AnsiToWide(Rec.Database));
    tdUserEdt->setText(AnsiToWide(Rec.UserName));
    tdPasswordEdt->setText(AnsiToWide(Rec.Password));
    cbtdTables->setEditText(AnsiToWide(Rec.TargetTable));
    // Only values up to ttDELETE are applied; a larger one leaves the current radio choice.
    if (Rec.TransformationType <= ttDELETE)
        rgTransformation->SetItemIndex(Rec.TransformationType);
}

TDataTargetRec TTargetOptFrm::GetTargetRec()
{
    FTargetRec.Server = WideToAnsi(cbTdServer->currentText());
    FTargetRec.Database = WideToAnsi(DatabaseEd->currentText());
    FTargetRec.UserName = WideToAnsi(tdUserEdt->text());
    FTargetRec.Password = WideToAnsi(tdPasswordEdt->text());
    FTargetRec.TargetTable = WideToAnsi(cbtdTables->currentText());
    // An index outside ttADD to ttDELETE, such as -1 with nothing chosen, leaves the copy's
    // transformation as it was.
    const int t = rgTransformation->ItemIndex();
    if (t >= ttADD && t <= ttDELETE)
        FTargetRec.TransformationType = TTransformationType(t);
    return FTargetRec;
}

void TTargetOptFrm::TargetAsReaderConnection(TReaderConnection &Rec) const
{
    // The target kind is cast value for value to TDataSourceType.
    Rec.SourceType = TDataSourceType(GetTargetType());
    // The server text serves both as server name and as the Oracle database, which is why its
    // label reads "Tns Name:" for Oracle.
    Rec.ServerName = Rec.OracleDatabase = WideToAnsi(cbTdServer->currentText());
    Rec.Database = WideToAnsi(DatabaseEd->currentText());
    Rec.UserName = WideToAnsi(tdUserEdt->text());
    Rec.Password = WideToAnsi(tdPasswordEdt->text());
}

void TTargetOptFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    // The kind change runs on every show, so the server list, labels, separator and page match the
    // settings filled in before exec.
    GuardSlot(this, [this] { cbDbTypeChange(); });
}

void TTargetOptFrm::cbDbTypeChange()
{
    const int item = cbDbType->ItemIndex();
    QStringList servers;
    // Servers are listed by kind name; for example, item 1 asks for "SQL SERVER".
    FDM->ListServers(TargetServerKind(item), servers);
    SetComboItems(cbTdServer, servers, true);
    Label5->setText(TargetServerLabel(item));
    FConnectionForm->setRowVisible(DatabaseEd, item == tiSqlServer);
    // A separator already typed is kept. An empty one becomes "/" for Oracle or "GO" for SQL
    // Server and stays empty for ODBC.
    cbSeparator->setEditText(DefaultSeparator(item, cbSeparator->currentText()));
    // The system tables box is offered only for ODBC, and RefreshTablesList passes its state on.
    cbShowSystemTables->setVisible(item == tiOdbc);
    UpdateAdvancedPage();
}

void TTargetOptFrm::UpdateAdvancedPage()
{
    const int t = rgTransformation->ItemIndex();
    pcAdv->setCurrentIndex(LoadingPage(cbDbType->ItemIndex(), TTransformationType(t)));
    // Direct path is allowed only for adding all records, so any other transformation forces
    // conventional path (item 1).
    if (t != ttADD)
        rgOraclePathType->SetItemIndex(1);
}

void TTargetOptFrm::RefreshTablesList()
{
    QStringList tables;
    // Listing uses the texts as currently typed, not the saved record, so edits made before OK
    // take effect.
    FDM->ListTables(TargetServerKind(cbDbType->ItemIndex()), cbTdServer->currentText(), DatabaseEd->currentText(),
                    tdUserEdt->text(), tdPasswordEdt->text(), tables, cbShowSystemTables->isChecked(), false);
    SetComboItems(cbtdTables, tables, false);
}

void TTargetOptFrm::btnGetTablesListClick()
{
    RefreshTablesList();
    // The confirmation appears only when the listing did not throw.
    ShowMessage(this, QStringLiteral("Done!"));
}

void TTargetOptFrm::cbtdTablesDropDown()
{
    // Lists only when the combo is empty; an existing list is refreshed only through "Update
    // Tables List".
    if (cbtdTables->count() == 0)
        RefreshTablesList();
}

void TTargetOptFrm::cbDataBaseClick()
{
    DatabaseEd->ListDatabases(cbTdServer->currentText(), tdUserEdt->text(), tdPasswordEdt->text());
}

void TTargetOptFrm::btnBrowseDataClick()
{
    if (cbtdTables->count() == 0) {
        try {
            RefreshTablesList();
        } catch (const std::exception &) {
            // A failed listing ends the browse without a message.
            return;
        }
    }
    QStringList tables;
    // A combo that is already filled is passed on as it is, without listing again.
    for (int i = 0; i < cbtdTables->count(); ++i)
        tables << cbtdTables->itemText(i);
    TReaderConnection c;
    TargetAsReaderConnection(c);
    QString chosen;
    // Only a table chosen with OK replaces the typed table name.
    if (RunTableBrowserFor(this, ReaderConnectionToAdo(c), tables, FTheme, chosen))
        cbtdTables->setEditText(chosen);
}
