// The wizard's connection pages: the source connection (import source or
// exported database), the source type, the source tables or statement with
// their lists, and the target connection with its loading options.
#include "WizardUn.h"

#include "WizardConnRules.h"
#include "WizardWidgets.h"

#include "ODBCHUn.h"
#include "DialogControls.h"
#include "ImpEdUnit.h"
#include "OdbcAdminUn.h"
#include "SqlToolsSeams.h"
#include "SqlEditorUn.h"
#include "UiPrompts.h"
#include "impDMun.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include "AdoConnection.h"
#include "FileMask.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QListWidget>
#include <QAction>
#include <Qsci/qsciscintilla.h>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {
// Every password field on these pages is made here, so its text always shows masked.
QLineEdit *PasswordEdit(QWidget *Parent, const char *Name)
{
    QLineEdit *e = NewEdit(Parent, Name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// The hint becomes the tooltip; an empty hint leaves none.
QPushButton *NewButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint = QString())
{
    auto *b = Named(new QPushButton(Caption, Parent), Name);
    b->setToolTip(Hint);
    return b;
}

QString wide(const QByteArray &S) { return AnsiToWide(S); }
} // namespace

// Builds four wizard pages in order. Each block creates its controls, lays them out and connects
// their handlers; most handlers run inside GuardSlot, while the list-moving buttons are connected
// directly. The administrator buttons of three pages are connected last, in one loop.
void TWizardFrm::BuildConnectionPages()
{
    // Read once; it decides at the end whether the three administrator buttons show.
    const QString adminCommand = OdbcAdministratorCommand();
    // Both type combos list these texts in this order and start on ORACLE.
    const QStringList dbTypes = {"ORACLE", "SQL SERVER", "ODBC"};
    // ---- 8 source connection
    {
        QWidget *p = AddPage(wpOdbcSource);
        QVBoxLayout *l = PageLayout(p);
        // ts0 (import source) is added first and ts1 (export database) second, so stack index 0 is
        // the import tab and index 1 the export tab.
        pcSourceConnection = Named(new QStackedWidget(p), "pcSourceConnection");

        auto *ts0 = Named(new QWidget(pcSourceConnection), "tsODBCSource");
        auto *g0 = new QGridLayout(ts0);
        g0->setContentsMargins(0, 0, 0, 0);
        g0->setHorizontalSpacing(10);
        DSLbl = Named(new QLabel(QStringLiteral("Data Source:"), ts0), "DSLbl");
        cbODBC = NewCombo(ts0, "cbODBC", {}, ckText);
        UserEdt = NewEdit(ts0, "UserEdt");
        PasswordEdt = PasswordEdit(ts0, "PasswordEdt");
        DatabaseLbl = Named(new QLabel(QStringLiteral("Database:"), ts0), "DatabaseLbl");
        auto *database2 = Named(new TDropDownCombo(ts0), "cbDatabase2");
        // Databases are listed when the combo is entered, using the server and login as they stand
        // then; the import source's list is copied nowhere.
        database2->OnEnter = [this, database2] {
            FillDatabases(database2, cbODBC->currentText(), UserEdt->text(), PasswordEdt->text(), nullptr);
        };
        cbDatabase2 = database2;
        btnOdbcAdmin = NewButton(ts0, "btnOdbcAdmin", QStringLiteral("ODBC Administrator"),
                                 QStringLiteral("ODBC Data Source Administrator"));
        bthTestConnection =
            NewButton(ts0, "bthTestConnection", QStringLiteral("Test Connection"), QStringLiteral("Test Connection"));
        g0->addWidget(DSLbl, 0, 0);
        g0->addWidget(cbODBC, 0, 1);
        g0->addWidget(new QLabel(QStringLiteral("User Name:"), ts0), 1, 0);
        g0->addWidget(UserEdt, 1, 1);
        g0->addWidget(new QLabel(QStringLiteral("Password:"), ts0), 2, 0);
        g0->addWidget(PasswordEdt, 2, 1);
        g0->addWidget(DatabaseLbl, 3, 0);
        g0->addWidget(cbDatabase2, 3, 1);
        auto *b0 = new QHBoxLayout;
        b0->addStretch(1);
        b0->addWidget(btnOdbcAdmin);
        b0->addWidget(bthTestConnection);
        g0->addLayout(b0, 4, 0, 1, 2);
        g0->setRowStretch(5, 1);
        g0->setColumnStretch(1, 1);

        auto *ts1 = Named(new QWidget(pcSourceConnection), "tsSourceConnection");
        auto *g1 = new QGridLayout(ts1);
        g1->setContentsMargins(0, 0, 0, 0);
        g1->setHorizontalSpacing(10);
        // Read-only, so its text is always one of the three types.
        cbDbType2 = NewCombo(ts1, "cbDbType2", dbTypes, ckReadOnlyText, "ORACLE");
        Label39 = Named(new QLabel(QStringLiteral("Server:"), ts1), "Label39");
        cbServer = NewCombo(ts1, "cbServer", {}, ckText);
        UserEd = NewEdit(ts1, "UserEd");
        PasswordEd = PasswordEdit(ts1, "PasswordEd");
        Label42 = Named(new QLabel(QStringLiteral("Database:"), ts1), "Label42");
        auto *database = Named(new TDropDownCombo(ts1), "cbDatabase");
        // The export tab's list is also copied into the target page's DatabaseEd.
        database->OnEnter = [this, database] {
            FillDatabases(database, cbServer->currentText(), UserEd->text(), PasswordEd->text(), DatabaseEd);
        };
        cbDatabase = database;
        // Starts without a separator; choosing a type fills in that type's default.
        cbSqlDelimiter = NewCombo(ts1, "cbSqlDelimiter", {"/", "GO"}, ckText, QString());
        sbODBCManager = NewButton(ts1, "sbODBCManager", QStringLiteral("ODBC Administrator"),
                                  QStringLiteral("ODBC Data Source Administrator"));
        sbTestConnection =
            NewButton(ts1, "sbTestConnection", QStringLiteral("Test Connection"), QStringLiteral("Test Connection"));
        // Rows are counted so that inserting a field shifts the ones below without renumbering.
        int r = 0;
        g1->addWidget(new QLabel(QStringLiteral("Data Base type:"), ts1), r, 0);
        g1->addWidget(cbDbType2, r++, 1);
        g1->addWidget(Label39, r, 0);
        g1->addWidget(cbServer, r++, 1);
        g1->addWidget(new QLabel(QStringLiteral("User Name:"), ts1), r, 0);
        g1->addWidget(UserEd, r++, 1);
        g1->addWidget(new QLabel(QStringLiteral("Password:"), ts1), r, 0);
        g1->addWidget(PasswordEd, r++, 1);
        g1->addWidget(Label42, r, 0);
        g1->addWidget(cbDatabase, r++, 1);
        g1->addWidget(new QLabel(QStringLiteral("Sql Statements Delimiter:"), ts1), r, 0);
        g1->addWidget(cbSqlDelimiter, r++, 1);
        auto *b1 = new QHBoxLayout;
        b1->addStretch(1);
        b1->addWidget(sbODBCManager);
        b1->addWidget(sbTestConnection);
        g1->addLayout(b1, r++, 0, 1, 2);
        g1->setRowStretch(r, 1);
        g1->setColumnStretch(1, 1);

        pcSourceConnection->addWidget(ts0);
        pcSourceConnection->addWidget(ts1);
        l->addWidget(pcSourceConnection);
        l->addStretch(1);

        connect(bthTestConnection, &QPushButton::clicked, this,
                [this] { GuardSlot(this, [this] { bthTestConnectionClick(); }); });
        connect(sbTestConnection, &QPushButton::clicked, this,
                [this] { GuardSlot(this, [this] { sbTestConnectionClick(); }); });
        // textActivated fires only on a user's choice, so texts set by SetComboText never run this
        // handler.
        connect(cbDbType2, &QComboBox::textActivated, this, [this] { GuardSlot(this, [this] { cbDbType2Change(); }); });
    }
    // ---- 9 source type
    {
        QWidget *p = AddPage(wpODBCSourceType);
        QVBoxLayout *l = PageLayout(p);
        auto *g = NewGroup(p, QStringLiteral("Source Is:"));
        auto *gl = new QVBoxLayout(g);
        rbOdbcTables = NewRadio(g, "rbOdbcTables", QStringLiteral("Table(s)"), true);
        rbOdbcStatemet = NewRadio(g, "rbOdbcStatemet", QStringLiteral("Select Statement"));
        gl->addWidget(rbOdbcTables);
        gl->addWidget(rbOdbcStatemet);
        l->addWidget(g);
        l->addStretch(1);
        // Code that selects a button switches the page; a user's click also lists the tables.
        connect(rbOdbcTables, &QRadioButton::toggled, this, [this] { ShowSourceOrStatement(); });
        // Both buttons share one click handler, which reads which one is now checked.
        for (QRadioButton *rb : {rbOdbcTables, rbOdbcStatemet})
            connect(rb, &QRadioButton::clicked, this, [this] { GuardSlot(this, [this] { rbOdbcTablesClick(); }); });
    }
    // ---- 10 source tables or statement
    {
        QWidget *p = AddPage(wpSourceIsTableOrSql);
        QVBoxLayout *l = PageLayout(p);
        // Stack index 0 holds the table lists and index 1 the statement editor;
        // ShowSourceOrStatement and the Next check rely on these numbers.
        pc = Named(new QStackedWidget(p), "pc");
        auto *tsTable = Named(new QWidget(pc), "tsTable");
        auto *g = new QGridLayout(tsTable);
        g->setContentsMargins(0, 0, 0, 0);
        JvIncSearch = NewEdit(tsTable, "JvIncSearch", QStringLiteral("Incremental Search"));
        JvIncSearch->setPlaceholderText(QStringLiteral("Search"));
        lbAlTables = Named(new QListWidget(tsTable), "lbAlTables");
        lbAlTables->setToolTip(QStringLiteral("All Tables"));
        lbSourceTables = Named(new QListWidget(tsTable), "lbSourceTables");
        lbSourceTables->setToolTip(QStringLiteral("Source Tables"));
        // Sorted, so the order items are added in does not matter, and SourceTableItems returns
        // them alphabetically.
        for (QListWidget *lw : {lbAlTables, lbSourceTables}) {
            lw->setSortingEnabled(true);
            lw->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
        // Square tool buttons of one size for the four moves.
        auto arrow = [&](const char *Name, const char *Caption) {
            auto *b = Named(new QToolButton(tsTable), Name);
            b->setText(QLatin1String(Caption));
            b->setMinimumSize(36, 28);
            return b;
        };
        sbRight = arrow("sbRight", ">");
        sbLeft = arrow("sbLeft", "<");
        sbRightAll = arrow("sbRightAll", ">>");
        SbLeftAll = arrow("SbLeftAll", "<<");
        auto *moves = new QVBoxLayout;
        moves->addStretch(1);
        for (QToolButton *b : {sbRight, sbLeft, sbRightAll, SbLeftAll})
            moves->addWidget(b);
        moves->addStretch(1);
        cbODBCUseMask = NewCheck(tsTable, "cbODBCUseMask", QStringLiteral("Use Mask to find tables to load"));
        ODBCMaskEdt = NewEdit(tsTable, "ODBCMaskEdt", QStringLiteral("Mask"));
        btnGetTablesList = NewButton(tsTable, "btnGetTablesList", QStringLiteral("Update Tables List"));
        cbShowSystemTables = NewCheck(tsTable, "cbShowSystemTables", QStringLiteral("Show System Tables"));
        g->addWidget(new QLabel(QStringLiteral("All Tables:"), tsTable), 0, 0);
        g->addWidget(new QLabel(QStringLiteral("Source Tables:"), tsTable), 0, 2);
        g->addWidget(JvIncSearch, 1, 0);
        g->addWidget(lbAlTables, 2, 0);
        g->addLayout(moves, 2, 1);
        g->addWidget(lbSourceTables, 1, 2, 2, 1);
        auto *maskRow = new QHBoxLayout;
        maskRow->addWidget(cbODBCUseMask);
        maskRow->addWidget(ODBCMaskEdt, 1);
        g->addLayout(maskRow, 3, 0, 1, 3);
        auto *listRow = new QHBoxLayout;
        listRow->addWidget(cbShowSystemTables);
        listRow->addStretch(1);
        listRow->addWidget(btnGetTablesList);
        g->addLayout(listRow, 4, 0, 1, 3);
        g->setColumnStretch(0, 1);
        g->setColumnStretch(2, 1);
        g->setRowStretch(2, 1);

        auto *tsStatement = Named(new QWidget(pc), "tsStatement");
        auto *sl = new QVBoxLayout(tsStatement);
        sl->setContentsMargins(0, 0, 0, 0);
        // The statement editor offers Build SQL only.
        SqlEditorSource = Named(new TSqlEditorFrm(tsStatement), "SqlEditorSource");
        for (QAction *a : SqlEditorSource->tb->actions())
            a->setVisible(a == SqlEditorSource->tbBuildSql);
        // A lone icon says too little.
        SqlEditorSource->tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Unchecks the log button and then calls ShowLogPanel so the panel follows that state.
        SqlEditorSource->tbShowLog->setChecked(false);
        SqlEditorSource->ShowLogPanel();
        SqlEditorSource->smEditor->setWrapMode(QsciScintilla::WrapWord);
        sl->addWidget(SqlEditorSource, 1);
        pc->addWidget(tsTable);
        pc->addWidget(tsStatement);
        l->addWidget(pc, 1);

        // textEdited fires only on typing, so filling these edits from a configuration does not
        // refilter.
        connect(JvIncSearch, &QLineEdit::textEdited, this, [this] { GuardSlot(this, [this] { JvIncSearchChange(); }); });
        connect(ODBCMaskEdt, &QLineEdit::textEdited, this, [this] { GuardSlot(this, [this] { ODBCMaskEdtChange(); }); });
        // Ticking the box refilters at once; unticking leaves the chosen list as it is, because
        // ODBCMaskEdtChange returns when the box is clear.
        connect(cbODBCUseMask, &QCheckBox::clicked, this, [this] { GuardSlot(this, [this] { ODBCMaskEdtChange(); }); });
        connect(sbRight, &QToolButton::clicked, this, [this] { sbRightClick(); });
        // A double click moves the selection just like the arrow buttons.
        connect(lbAlTables, &QListWidget::itemDoubleClicked, this, [this] { sbRightClick(); });
        connect(sbLeft, &QToolButton::clicked, this, [this] { sbLeftClick(); });
        connect(lbSourceTables, &QListWidget::itemDoubleClicked, this, [this] { sbLeftClick(); });
        connect(sbRightAll, &QToolButton::clicked, this, [this] { sbRightAllClick(); });
        connect(SbLeftAll, &QToolButton::clicked, this, [this] { SbLeftAllClick(); });
        connect(btnGetTablesList, &QPushButton::clicked, this, [this] {
            GuardSlot(this, [this] {
                RefreshSourceTables();
                ShowMessage(this, QStringLiteral("Done!"));
            });
        });
        // The system-tables box lists again straight away, with or without system tables.
        connect(cbShowSystemTables, &QCheckBox::clicked, this, [this] { GuardSlot(this, [this] { RefreshSourceTables(); }); });
        connect(SqlEditorSource->tbBuildSql, &QAction::triggered, this,
                [this] { GuardSlot(this, [this] { SqlEditorFrmtbBuildSqlClick(); }); });
    }
    // ---- 11 target connection
    {
        QWidget *p = AddPage(wpTargetConnection);
        QVBoxLayout *l = PageLayout(p);
        auto *conn = new QGridLayout;
        conn->setHorizontalSpacing(10);
        cbDbType = NewCombo(p, "cbDbType", dbTypes, ckReadOnlyText, "ORACLE");
        Label17 = Named(new QLabel(QStringLiteral("Server:"), p), "Label17");
        cbTdServer = NewCombo(p, "cbTdServer", {}, ckText);
        tdUserEdt = NewEdit(p, "tdUserEdt");
        tdPasswordEdt = PasswordEdit(p, "tdPasswordEdt");
        Label18 = Named(new QLabel(QStringLiteral("Database:"), p), "Label18");
        auto *database = Named(new TDropDownCombo(p), "DatabaseEd");
        // The target's list is copied into the export tab's cbDatabase, so both tabs offer the
        // same databases.
        database->OnEnter = [this, database] {
            FillDatabases(database, cbTdServer->currentText(), tdUserEdt->text(), tdPasswordEdt->text(), cbDatabase);
        };
        DatabaseEd = database;
        auto *tables = Named(new TDropDownCombo(p), "cbtdTables");
        // Tables are fetched on the first drop-down only; afterwards the Update button or the
        // system-tables box lists them again.
        tables->OnDropDown = [this] {
            if (cbtdTables->count() == 0)
                RefreshTargetTables();
        };
        cbtdTables = tables;
        // Starts empty like the export tab's separator; a type choice sets its default.
        cbSeparator = NewCombo(p, "cbSeparator", {"/", "GO"}, ckText, QString());
        cbShowTargetSystemTables = NewCheck(p, "cbShowTargetSystemTables", QStringLiteral("Show System Tables"));
        JvgSpeedButton1 = NewButton(p, "JvgSpeedButton1", QStringLiteral("ODBC Administrator"),
                                    QStringLiteral("ODBC Data Source Administrator"));
        JvgSpeedButton2 = NewButton(p, "JvgSpeedButton2", QStringLiteral("Update Tables List"));
        sbTestTargetConnection = NewButton(p, "sbTestTargetConnection", QStringLiteral("Test Connection"),
                                           QStringLiteral("Test Connection"));
        int r = 0;
        conn->addWidget(new QLabel(QStringLiteral("Data Base type:"), p), r, 0);
        conn->addWidget(cbDbType, r++, 1);
        conn->addWidget(Label17, r, 0);
        conn->addWidget(cbTdServer, r++, 1);
        conn->addWidget(new QLabel(QStringLiteral("User Name:"), p), r, 0);
        conn->addWidget(tdUserEdt, r++, 1);
        conn->addWidget(new QLabel(QStringLiteral("Password:"), p), r, 0);
        conn->addWidget(tdPasswordEdt, r++, 1);
        conn->addWidget(Label18, r, 0);
        conn->addWidget(DatabaseEd, r++, 1);
        conn->addWidget(new QLabel(QStringLiteral("Table:"), p), r, 0);
        conn->addWidget(cbtdTables, r++, 1);
        conn->addWidget(new QLabel(QStringLiteral("Sql Statements Delimiter:"), p), r, 0);
        conn->addWidget(cbSeparator, r++, 1);
        conn->addWidget(cbShowTargetSystemTables, r++, 1);
        conn->setColumnStretch(1, 1);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(JvgSpeedButton1);
        buttons->addWidget(JvgSpeedButton2);
        buttons->addWidget(sbTestTargetConnection);
        buttons->addStretch(1);
        auto *top = new QHBoxLayout;
        top->addLayout(conn, 1);
        top->addSpacing(12);
        top->addLayout(buttons);
        l->addLayout(top);

        pcAdv = Named(new QStackedWidget(p), "pcAdv");
        auto *oracle = new QWidget(pcAdv);
        auto *ol = new QHBoxLayout(oracle);
        ol->setContentsMargins(0, 0, 0, 0);
        rbDPL = NewRadio(oracle, "rbDPL", QStringLiteral("Use direct path loading"), true);
        rbCP = NewRadio(oracle, "rbCP", QStringLiteral("Use conventional path"));
        auto *method = NewGroup(oracle, QStringLiteral("Loading Method:"));
        auto *ml = new QVBoxLayout(method);
        ml->addWidget(rbDPL);
        ml->addWidget(rbCP);
        auto *conventional = NewGroup(oracle, QStringLiteral("Convetional path:"));
        auto *cf = new QFormLayout(conventional);
        rseArraySize = NewArraySizeSpin(conventional, "rseArraySize");
        cbCommit = NewCheck(conventional, "cbCommit", QStringLiteral("Commit every Array"));
        cbCommit->setToolTip(QStringLiteral("Works only for conventional path"));
        cf->addRow(QStringLiteral("Array Size:"), rseArraySize);
        cf->addRow(QString(), cbCommit);
        ol->addWidget(method, 1);
        ol->addWidget(conventional, 1);

        auto *sqlServer = NewGroup(pcAdv, QStringLiteral("Loading Options:"));
        auto *sg2 = new QGridLayout(sqlServer);
        rseBatchSize = NewSpin(sqlServer, "rseBatchSize", 0, 100000000, 1000);
        cbKeepIdentity = NewCheck(sqlServer, "cbKeepIdentity", QStringLiteral("Keep Identity"));
        cbCheckConstraints = NewCheck(sqlServer, "cbCheckConstraints", QStringLiteral("Check Constraints"));
        cbFireTriggers = NewCheck(sqlServer, "cbFireTriggers", QStringLiteral("Fire Triggers"));
        cbKeepNulls = NewCheck(sqlServer, "cbKeepNulls", QStringLiteral("Keep Nulls"));
        sg2->addWidget(new QLabel(QStringLiteral("Batch Size:"), sqlServer), 0, 0);
        sg2->addWidget(rseBatchSize, 0, 1);
        sg2->addWidget(cbKeepIdentity, 1, 0);
        sg2->addWidget(cbCheckConstraints, 1, 1);
        sg2->addWidget(cbFireTriggers, 2, 0);
        sg2->addWidget(cbKeepNulls, 2, 1);
        sg2->setColumnStretch(2, 1);

        auto *odbc = NewGroup(pcAdv, QStringLiteral("Commit:"));
        auto *odl = new QVBoxLayout(odbc);
        // Every Statement is the preselected commit choice.
        RadioButton1 = NewRadio(odbc, "RadioButton1", QStringLiteral("Every Statement"), true);
        rbOnceCompleted = NewRadio(odbc, "rbOnceCompleted", QStringLiteral("Once Import is completed"));
        odl->addWidget(RadioButton1);
        odl->addWidget(rbOnceCompleted);

        // Each type's options sit at the top of the space the largest one needs.
        for (QWidget *page : {static_cast<QWidget *>(oracle), static_cast<QWidget *>(sqlServer),
                              static_cast<QWidget *>(odbc)}) {
            auto *holder = new QWidget(pcAdv);
            auto *hl = new QVBoxLayout(holder);
            hl->setContentsMargins(0, 0, 0, 0);
            // Each options panel moves into a holder with a stretch beneath it. The holders are
            // added as Oracle, SQL Server, ODBC, matching AdvancedTab 0, 1 and 2.
            page->setParent(holder);
            hl->addWidget(page);
            hl->addStretch(1);
            pcAdv->addWidget(holder);
        }
        // The Maximum vertical policy keeps the stack from growing past its size hint, leaving
        // extra height to the page's stretch.
        pcAdv->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        l->addWidget(pcAdv);
        l->addStretch(1);

        connect(cbDbType, &QComboBox::textActivated, this, [this] { GuardSlot(this, [this] { cbDbTypeChange(); }); });
        connect(sbTestTargetConnection, &QPushButton::clicked, this,
                [this] { GuardSlot(this, [this] { sbTestTargetConnectionClick(); }); });
        connect(cbShowTargetSystemTables, &QCheckBox::clicked, this,
                [this] { GuardSlot(this, [this] { RefreshTargetTables(); }); });
        connect(JvgSpeedButton2, &QPushButton::clicked, this, [this] {
            GuardSlot(this, [this] {
                RefreshTargetTables();
                ShowMessage(this, QStringLiteral("Done!"));
            });
        });
    }
    for (QPushButton *b : {btnOdbcAdmin, sbODBCManager, JvgSpeedButton1}) {
        // The administrator is a program a setting names; without one there is nothing to start.
        b->setVisible(!adminCommand.isEmpty());
        // One handler starts the administrator for all three buttons.
        connect(b, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { btnOdbcAdminClick(); }); });
    }
}

// ---------------------------------------------------------------- source connection

void TWizardFrm::OdbcSourcePEnterPage()
{
    // For an import, the server combo is filled for the kind of the selected source type. For an
    // export, the type handler refreshes the export tab's servers, labels and separator.
    if (!IsExportMode()) {
        QStringList servers;
        FImpDM->ListServers(SourceListKind(SelectedSourceType()), servers);
        SetComboItems(cbODBC, servers, true);
    } else {
        cbDbType2Change();
    }
    // The enabled flags are applied on every entry to both tabs, whichever one is shown.
    for (QWidget *w : std::initializer_list<QWidget *>{cbDbType2, cbServer, UserEd, PasswordEd, cbDatabase})
        w->setEnabled(FImportConnectionEnabled);
    for (QWidget *w : std::initializer_list<QWidget *>{cbODBC, cbDatabase2, UserEdt, PasswordEdt})
        w->setEnabled(FSourceConnectionEnabled);
}

bool TWizardFrm::OdbcSourcePNextButtonClick()
{
    QString msg;
    // Import: a connection is opened and closed at once only to test the settings; the open's own
    // error text is not used. Any failure, returned or thrown, ends in the kSourceConnectFailed
    // text.
    const bool ok = Guarded(msg, [this] {
        if (!IsExportMode()) {
            TAdoConnection adc;
            adc.SetConnectionString(ReaderConnectionToAdo(GetSourceConnection()));
            QString err;
            const bool opened = adc.Open(err);
            adc.Close();
            return opened;
        }
        // Export: the export tab's database becomes the target page's connection, and the tables
        // are listed from it, because export mode lists through the target record.
        CopyDatabaseTabToTarget();
        RefreshSourceTables();
        return true;
    });
    return Check(ok ? QString() : QString::fromLatin1(kSourceConnectFailed));
}

void TWizardFrm::CopyDatabaseTabToTarget()
{
    // Only texts are copied, so no type-change handler runs; CopyTargetToDatabaseTab copies the
    // other way.
    SetComboText(cbDbType, cbDbType2->currentText());
    SetComboText(cbSeparator, cbSqlDelimiter->currentText());
    SetComboText(DatabaseEd, cbDatabase->currentText());
    tdPasswordEdt->setText(PasswordEd->text());
    tdUserEdt->setText(UserEd->text());
    SetComboText(cbTdServer, cbServer->currentText());
}

void TWizardFrm::CopyTargetToDatabaseTab()
{
    SetComboText(cbDbType2, cbDbType->currentText());
    SetComboText(cbServer, cbTdServer->currentText());
    SetComboText(cbDatabase, DatabaseEd->currentText());
    UserEd->setText(tdUserEdt->text());
    PasswordEd->setText(tdPasswordEdt->text());
    SetComboText(cbSqlDelimiter, cbSeparator->currentText());
}

void TWizardFrm::bthTestConnectionClick()
{
    const TDataSourceType t = SelectedSourceType();
    // Only SQL Server passes a database; other kinds are tested against the server alone.
    const QString database = t == dsSqlServer ? cbDatabase2->currentText() : QString();
    FImpDM->TestConnection(SourceCheckKind(t), cbODBC->currentText(), database, UserEdt->text(), PasswordEdt->text());
    ShowMessage(this, QStringLiteral("Connected!"));
}

void TWizardFrm::sbTestConnectionClick()
{
    // The type combo's text is passed as the kind as it stands.
    FImpDM->TestConnection(cbDbType2->currentText(), cbServer->currentText(), cbDatabase->currentText(),
                           UserEd->text(), PasswordEd->text());
    ShowMessage(this, QStringLiteral("Connected!"));
}

void TWizardFrm::sbTestTargetConnectionClick()
{
    FImpDM->TestConnection(cbDbType->currentText(), cbTdServer->currentText(), DatabaseEd->currentText(),
                           tdUserEdt->text(), tdPasswordEdt->text());
    ShowMessage(this, QStringLiteral("Connected!"));
}

void TWizardFrm::btnOdbcAdminClick() { StartOdbcAdministrator(this); }

void TWizardFrm::FillDatabases(TDropDownCombo *Box, const QString &Server, const QString &User,
                               const QString &Password, QComboBox *CopyTo)
{
    // Nothing is copied when the listing fails or no second combo is given; otherwise every item
    // now in Box is passed to CopyTo.
    if (!Box->ListDatabases(Server, User, Password) || !CopyTo)
        return;
    QStringList list;
    for (int i = 0; i < Box->count(); ++i)
        list << Box->itemText(i);
    SetComboItems(CopyTo, list, false);
}

// ---------------------------------------------------------------- database types

void TWizardFrm::cbDbType2Change()
{
    // The target combo gets the export tab's type first, because cbDbTypeChange reads cbDbType
    // only.
    SetComboText(cbDbType, cbDbType2->currentText());
    cbDbTypeChange();
}

void TWizardFrm::cbDbTypeChange()
{
    const QString kind = cbDbType->currentText();
    QStringList servers;
    // Both server combos get the same list, so both tabs offer the servers of the chosen kind.
    FImpDM->ListServers(kind, servers);
    SetComboItems(cbTdServer, servers, true);
    SetComboItems(cbServer, servers, true);
    // The database row is hidden first and shown again only for a type that wants it. An unknown
    // text keeps it hidden and leaves the tab, label and separator as they were.
    Label18->hide();
    DatabaseEd->hide();
    // E.g. SQL SERVER with a blank separator gives tab 1, "Server Name:", a database row and GO;
    // ORACLE with GO already set keeps GO.
    const TTargetTypeView v = TargetTypeView(kind, cbSeparator->currentText());
    if (v.Known) {
        pcAdv->setCurrentIndex(v.AdvancedTab);
        Label17->setText(v.ServerLabel);
        Label18->setVisible(v.ShowDatabase);
        DatabaseEd->setVisible(v.ShowDatabase);
        SetComboText(cbSeparator, v.Separator);
    }
    // System tables are offered only for ODBC.
    cbShowSystemTables->setVisible(kind == QLatin1String("ODBC"));
    // The export tab then copies the separator, label and database visibility. isHidden is read
    // because the page may not be on screen, where isVisible would report false.
    SetComboText(cbSqlDelimiter, cbSeparator->currentText());
    Label39->setText(Label17->text());
    Label42->setVisible(!Label18->isHidden());
    cbDatabase->setVisible(!DatabaseEd->isHidden());
}

// ---------------------------------------------------------------- source type and tables

void TWizardFrm::ShowSourceOrStatement()
{
    // Also retitles the page for the choice.
    if (rbOdbcTables->isChecked()) {
        pc->setCurrentIndex(0);
        SetPageTitle(wpSourceIsTableOrSql, QStringLiteral("Source Tables"));
        SetPageSubtitle(wpSourceIsTableOrSql, QStringLiteral("  Select Source Tables"));
    } else {
        pc->setCurrentIndex(1);
        SetPageTitle(wpSourceIsTableOrSql, QStringLiteral("Source SQL"));
        SetPageSubtitle(wpSourceIsTableOrSql, QStringLiteral("  Enter Source Sql"));
    }
}

void TWizardFrm::rbOdbcTablesClick()
{
    ShowSourceOrStatement();
    // Tables are listed only for the table choice; a statement needs no list.
    if (rbOdbcTables->isChecked())
        RefreshSourceTables();
}

void TWizardFrm::ODBCSourceTypePEnterPage() { rbOdbcTablesClick(); }

bool TWizardFrm::ODBCSourceTypePNextButtonClick()
{
    // Runs the click handling again, so leaving the page always lists tables for the table choice.
    // The choice also sets up the export target page: tables export into a directory (index 0), a
    // statement into one file (index 1).
    rbOdbcTablesClick();
    if (rbOdbcTables->isChecked()) {
        SetPageTitle(wpTargetFile, QStringLiteral("Export Directory"));
        SetPageSubtitle(wpTargetFile, QStringLiteral("   Choose Directory to export data into"));
        pcExport->setCurrentIndex(0);
    } else {
        SetPageTitle(wpTargetFile, QStringLiteral("Export File"));
        SetPageSubtitle(wpTargetFile, QStringLiteral("   Choose export File"));
        pcExport->setCurrentIndex(1);
    }
    return true;
}

void TWizardFrm::SourceIsTableOrSqlPEnterPage()
{
    // Each entry lists again, so a changed connection shows its own tables.
    if (rbOdbcTables->isChecked())
        RefreshSourceTables();
}

bool TWizardFrm::SourceIsTableOrSqlPNextButtonClick()
{
    // The check receives which tab is showing, the mask settings, how many tables are chosen and
    // the statement.
    return Check(SourceTablesPageCheck(pc->currentIndex() == 0, cbODBCUseMask->isChecked(), ODBCMaskEdt->text(),
                                       lbSourceTables->count(), SelectStatementText()));
}

void TWizardFrm::RefreshSourceTables()
{
    // A call made while a listing runs returns at once.
    if (FListing)
        return;
    // busy binds to FListing and sets it true; its destructor clears it whenever the function
    // leaves, including when ListTables throws.
    struct TListing {
        bool &Flag;
        ~TListing() { Flag = false; }
    } busy{FListing = true};
    QStringList list;
    // Export lists from the target record, which holds the export tab's database after
    // CopyDatabaseTabToTarget.
    if (IsExportMode()) {
        const TDataTargetRec t = GetTargetRec();
        FImpDM->ListTables(cbDbType->currentText(), wide(t.Server), wide(t.Database), wide(t.UserName),
                           wide(t.Password), list, cbShowSystemTables->isChecked(), true);
    } else {
        const TDataSourceType type = SelectedSourceType();
        if (type == dsExcel)
            cbShowSystemTables->setChecked(true); // a workbook's sheets are its system tables
        const bool system = cbShowSystemTables->isChecked();
        switch (type) {
        // ODBC and Oracle sources are named by the server combo alone, and SQL Server adds the
        // database. Every other source type is listed through an ODBC string built from the whole
        // source record.
        case dsODBC:
        case dsOracle:
            FImpDM->ListTables(SourceListKind(type), cbODBC->currentText(), QString(), UserEdt->text(),
                               PasswordEdt->text(), list, system, true);
            break;
        case dsSqlServer:
            FImpDM->ListTables(SourceListKind(type), cbODBC->currentText(), cbDatabase2->currentText(),
                               UserEdt->text(), PasswordEdt->text(), list, system, true);
            break;
        default:
            FImpDM->ListTables(QStringLiteral("ODBC"), ReaderConnectionToOdbc(GetSourceConnection()), QString(),
                               QString(), QString(), list, system, true);
            break;
        }
    }
    // lb keeps the full list; the search and the mask rebuild the visible lists from it.
    lb = list;
    // The search runs first, because the mask filters lbAlTables as the search left it.
    JvIncSearchChange();
    ODBCMaskEdtChange();
}

void TWizardFrm::JvIncSearchChange()
{
    // The search box finds its text anywhere in a name, without regard to case.
    const QString pattern = QLatin1Char('*') + JvIncSearch->text() + QLatin1Char('*');
    // Rebuilt from lb on each change; e.g. typing "ord" keeps both Orders and tblOrder.
    lbAlTables->clear();
    for (const QString &t : std::as_const(lb))
        if (WildcardMatch(t, pattern, Qt::CaseInsensitive))
            lbAlTables->addItem(t);
}

void TWizardFrm::ODBCMaskEdtChange()
{
    // Without the mask box, the chosen list is left to the arrow buttons.
    if (!cbODBCUseMask->isChecked())
        return;
    // The mask chooses exactly the tables a run reads.
    const QString mask = ODBCMaskEdt->text();
    lbSourceTables->clear();
    // Only tables left after the search are tested, so a search text narrows what the mask picks.
    for (int i = 0; i < lbAlTables->count(); ++i)
        if (TableMatchesMask(lbAlTables->item(i)->text(), mask))
            lbSourceTables->addItem(lbAlTables->item(i)->text());
}

void TWizardFrm::sbRightClick()
{
    const QStringList have = SourceTableItems();
    // A table already chosen is skipped, so repeated double clicks add no duplicates.
    for (QListWidgetItem *it : lbAlTables->selectedItems())
        if (!have.contains(it->text()) && lbSourceTables->findItems(it->text(), Qt::MatchExactly).isEmpty())
            lbSourceTables->addItem(it->text());
}

// Deleting an item also removes it from its list.
void TWizardFrm::sbLeftClick() { qDeleteAll(lbSourceTables->selectedItems()); }

void TWizardFrm::sbRightAllClick()
{
    // Replaces the chosen list with every table the search leaves visible.
    lbSourceTables->clear();
    for (int i = 0; i < lbAlTables->count(); ++i)
        lbSourceTables->addItem(lbAlTables->item(i)->text());
}

void TWizardFrm::SbLeftAllClick() { lbSourceTables->clear(); }

QStringList TWizardFrm::SourceTableItems() const
{
    QStringList out;
    for (int i = 0; i < lbSourceTables->count(); ++i)
        out << lbSourceTables->item(i)->text();
    return out;
}

void TWizardFrm::SetSourceTableItems(const QStringList &Items)
{
    lbSourceTables->clear();
    lbSourceTables->addItems(Items);
}

void TWizardFrm::SqlEditorFrmtbBuildSqlClick()
{
    QString cs;
    // Import builds on the source record's connection string; export builds on the export tab's
    // database.
    if (!IsExportMode())
        cs = ReaderConnectionToAdo(GetSourceConnection());
    else
        cs = ExportQueryBuilderConnection(cbDbType2->currentText(), cbServer->currentText(), UserEd->text(),
                                          PasswordEd->text(), cbDatabase->currentText());
    // The builder starts from the current statement, and its result replaces that statement.
    SetSelectStatementText(RunQueryBuilderFor(this, cs, SelectStatementText(), 3));
}

// ---------------------------------------------------------------- target connection

void TWizardFrm::TargetConnectionPEnterPage()
{
    // The type handler runs on every entry, so labels and server lists follow the combo even when
    // a configuration set only its text.
    cbDbTypeChange();
    for (QWidget *w : std::initializer_list<QWidget *>{cbDbType, cbTdServer, tdUserEdt, tdPasswordEdt, DatabaseEd})
        w->setEnabled(FTargetConnectionEnabled);
}

void TWizardFrm::RefreshTargetTables()
{
    const TDataTargetRec t = GetTargetRec();
    QStringList list;
    FImpDM->ListTables(cbDbType->currentText(), wide(t.Server), wide(t.Database), wide(t.UserName), wide(t.Password),
                       list, cbShowTargetSystemTables->isChecked(), true);
    // Fetching here also fills the combo, so its drop-down no longer lists again.
    SetComboItems(cbtdTables, list, true);
}

bool TWizardFrm::TargetConnectionPNextButtonClick()
{
    // The export tab is made to match the target first, so both agree whichever page comes next.
    CopyTargetToDatabaseTab();
    QString msg;
    // A failure to list tables counts as a failed connection; after a successful listing, the
    // chosen table is checked.
    if (!Guarded(msg, [this] {
            RefreshTargetTables();
            return true;
        }))
        return Check(QString::fromLatin1(kTargetConnectFailed));
    return Check(TargetTablePageCheck(cbtdTables->currentText()));
}

void TWizardFrm::SqlBeforePEnterPage()
{
    // The SQL editors run their scripts on the connection of the transfer.
    TWriterConnection c;
    if (!IsExportMode()) {
        // Import takes the connection that the mapping editor's before-SQL editor holds.
        c = ise->seSqlBefore->WriterConnection;
    } else {
        const TDataTargetRec t = GetTargetRec();
        c.TargetType = GetTargetDbType();
        c.Server = t.Server;
        c.Database = t.Database;
        c.UserName = t.UserName;
        c.Password = t.Password;
        // Cut into statements as the run cuts them.
        c.SqlSeparator = WideToAnsi(cbSqlDelimiter->currentText());
    }
    // Both editors get the same connection value.
    SqlEditorBefore->WriterConnection = c;
    SqlEditorAfter->WriterConnection = c;
}
