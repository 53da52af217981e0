// The wizard's shell and navigation: the header, route map and button bar
// around the pages, moving between pages, the form's life.
#include "WizardUn.h"

#include "WizardShell.h"

#include "DMToolsUn.h"
#include "UiPrompts.h"
#include "impDMun.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImageReader>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

TWizardFrm::TWizardFrm(QWidget *Parent) : QDialog(Parent), FImpDM(std::make_unique<TimpDM>())
{
    setObjectName(QStringLiteral("WizardFrm"));
    setWindowTitle(QStringLiteral("Vexmora Wizard"));
    setSizeGripEnabled(true);
    // Every page starts out allowed by the host. SetPageEnabled can later switch individual pages
    // off.
    FHostEnabled.fill(true);
    dmTools(); // the shared resources live as long as the application
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The timer ticks once, one second after it is started, and is not repeated until started
    // again.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { GuardSlot(this, [this] { Timer1Timer(); }); });

    // The shell must exist before the page builders run, because AddPage puts each page into
    // FPages.
    BuildShell();
    BuildCollectingPages();
    BuildConnectionPages();
    BuildRunPages();
    // The source-type rules follow every radio button but those of the load
    // page and the source type page, also when code selects one.
    for (QRadioButton *r : {rbImport, rbExport, rbText, rbExcel, rbOdbc, rbAccess, rbDBF, rbMSSQL, rbOracle,
                            rbFixed, rbDelimited, rbADD, rbADDUPDATE, rbUPDATE, rbDELETE, rbADDONLY, rbDPL, rbCP,
                            RadioButton1, rbOnceCompleted})
        connect(r, &QRadioButton::toggled, this, [this](bool On) {
            // Only the button being switched on runs the rules. The button of the same group being
            // switched off would otherwise run them a second time.
            if (On)
                GuardSlot(this, [this] { rbTextClick(); });
        });
    // Enter never presses a button: the wizard is walked with its own buttons.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    resize(928, 596);
    // The form starts in import mode on the welcome page. Moving there runs the welcome page's
    // enter handler, which is the same one the source type page uses.
    SetExportMode(false);
    MoveTo(wpWelcome);
}

// The pending tick is stopped while the form is being torn down, so Timer1Timer cannot be reached
// from it.
TWizardFrm::~TWizardFrm() { Timer1->stop(); }

void TWizardFrm::BuildShell()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    // The route map sits on the left at its fixed width. The header and the page stack share the
    // remaining width to its right.
    RouteMapSteps = new TWizardRouteMap(this);
    body->addWidget(RouteMapSteps);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    FHeader = new TWizardHeader(this);
    right->addWidget(FHeader);
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("Wizard"));
    right->addWidget(FPages, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ButtonBar"));
    bar->setFixedHeight(42);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(10, 6, 10, 6);
    bl->setSpacing(6);
    // Every bar button gets the same minimum width, and an object name that matches its member.
    auto button = [&](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromUtf8(Caption), bar);
        b->setObjectName(QLatin1String(Name));
        b->setMinimumWidth(84);
        return b;
    };
    StartButton = button("StartButton", "To &Start Page");
    LastButton = button("LastButton", "To &Last Page");
    BackButton = button("BackButton", "< &Back");
    NextButton = button("NextButton", "&Next >");
    FinishButton = button("FinishButton", "&Finish");
    CancelButton = button("CancelButton", "Cancel");
    HelpButton = button("HelpButton", "&Help");
    bl->addWidget(StartButton);
    bl->addWidget(LastButton);
    bl->addStretch(1);
    bl->addWidget(BackButton);
    bl->addWidget(NextButton);
    bl->addSpacing(8);
    bl->addWidget(FinishButton);
    bl->addWidget(CancelButton);
    bl->addWidget(HelpButton);
    outer->addWidget(bar);

    connect(StartButton, &QPushButton::clicked, this, &TWizardFrm::StartClick);
    connect(LastButton, &QPushButton::clicked, this, &TWizardFrm::LastClick);
    connect(BackButton, &QPushButton::clicked, this, &TWizardFrm::BackClick);
    connect(NextButton, &QPushButton::clicked, this, &TWizardFrm::NextClick);
    connect(FinishButton, &QPushButton::clicked, this, &TWizardFrm::FinishClick);
    connect(CancelButton, &QPushButton::clicked, this, &TWizardFrm::CancelClick);
}

QWidget *TWizardFrm::AddPage(TWizardPage Page)
{
    // AddPage copies the page's name, title and subtitle from the page text table into arrays
    // indexed by the page. MoveTo later reads FPageWidgets and the texts from those arrays.
    const TWizardPageText &t = WizardPageText(Page);
    auto *w = new QWidget(FPages);
    w->setObjectName(QLatin1String(t.Name));
    FPages->addWidget(w);
    FPageWidgets[Page] = w;
    FTitles[Page] = QString::fromUtf8(t.Title);
    FSubtitles[Page] = QString::fromUtf8(t.Subtitle);
    return w;
}

// ---------------------------------------------------------------- pages

TWizardNavigator TWizardFrm::Navigator() const
{
    // A navigator is built fresh on every call from the host flags, the export mode and the
    // selected source type. The route and the next and prior pages therefore follow the current
    // radio buttons without any cached state.
    TWizardNavigator n;
    n.HostEnabled = FHostEnabled;
    n.ExportMode = IsExportMode();
    n.SourceType = SelectedSourceType();
    return n;
}

void TWizardFrm::SetPageEnabled(TWizardPage Page, bool Enabled)
{
    FHostEnabled[Page] = Enabled;
    // Enabling or disabling a page can change which page comes next or before, so the buttons and
    // route map are refreshed at once.
    UpdateButtons();
}

// The answer comes from a navigator, not from FHostEnabled alone, so it also takes the export mode
// and source type into account.
bool TWizardFrm::IsPageEnabled(TWizardPage Page) const { return Navigator().IsPageEnabled(Page); }

QString TWizardFrm::PageTitle(TWizardPage Page) const { return FTitles[Page]; }
QString TWizardFrm::PageSubtitle(TWizardPage Page) const { return FSubtitles[Page]; }

void TWizardFrm::SetPageTitle(TWizardPage Page, const QString &Title)
{
    FTitles[Page] = Title;
    // Only the active page's header is redrawn now. Other pages pick up their new texts when
    // MoveTo shows them.
    if (Page == FActivePage)
        FHeader->SetTexts(FTitles[Page], FSubtitles[Page]);
}

void TWizardFrm::SetPageSubtitle(TWizardPage Page, const QString &Subtitle)
{
    FSubtitles[Page] = Subtitle;
    if (Page == FActivePage)
        FHeader->SetTexts(FTitles[Page], FSubtitles[Page]);
}

void TWizardFrm::SetActivePage(TWizardPage Page)
{
    GuardSlot(this, [&] { MoveTo(Page); });
}

void TWizardFrm::ActivateFirstPage()
{
    const int first = Navigator().FirstPage();
    // If the navigator finds no first page (a negative result), the welcome page is shown instead.
    SetActivePage(TWizardPage(first < 0 ? wpWelcome : first));
}

void TWizardFrm::MoveTo(int Page)
{
    // Out-of-range targets are ignored. This covers the -1 that NextPage or PriorPage returns when
    // there is no further page, so MoveTo(-1) leaves the wizard where it is.
    if (Page < 0 || Page >= wpCount)
        return;
    // Every way off the progress page stops its run, also one waiting for
    // its tick.
    if (FActivePage == wpProgress && Page != wpProgress)
        FStopRequested = true;
    FActivePage = TWizardPage(Page);
    FPages->setCurrentWidget(FPageWidgets[Page]);
    FHeader->SetTexts(FTitles[Page], FSubtitles[Page]);
    // The buttons are updated before the enter handler runs so they already match the new page.
    // They are updated again afterwards because the handler can change the mode, source type or
    // texts that the navigator reads.
    UpdateButtons();
    RunEnterHandler(FActivePage);
    UpdateButtons();
}

void TWizardFrm::UpdateButtons()
{
    // Calls made before BuildShell has created the page stack, buttons and route map are ignored.
    if (!FPages)
        return;
    const TWizardNavigator n = Navigator();
    const TWizardPage p = FActivePage;
    const bool welcome = p == wpWelcome, save = p == wpSave;
    StartButton->setVisible(!welcome);
    LastButton->setVisible(!welcome && !save);
    BackButton->setVisible(!welcome);
    NextButton->setVisible(!save);
    FinishButton->setVisible(!welcome);
    HelpButton->setVisible(!welcome && !save);
    // Start and Back are both enabled exactly when a prior page exists. Likewise, Last and Next
    // are enabled exactly when a next page exists.
    StartButton->setEnabled(n.PriorPage(p) >= 0);
    LastButton->setEnabled(n.NextPage(p) >= 0);
    BackButton->setEnabled(n.PriorPage(p) >= 0);
    NextButton->setEnabled(n.NextPage(p) >= 0);
    // Finish is enabled only on the log, rejected and save pages, the same pages on which
    // FinishClick accepts the dialog.
    FinishButton->setEnabled(p == wpLog || p == wpRejected || p == wpSave);
    HelpButton->setEnabled(false);
    const QList<TWizardPage> route = n.Route();
    // If the active page is not on the route, indexOf gives -1, and the route map shows every mark
    // hollow.
    RouteMapSteps->SetRoute(int(route.size()), int(route.indexOf(p)));
}

void TWizardFrm::RunEnterHandler(TWizardPage Page)
{
    switch (Page) {
    case wpWelcome:
    case wpDSType: DSTypePEnterPage(); break;
    case wpUseMask: UseMaskPEnterPage(); break;
    // The two leading blanks are kept on screen because the header labels use plain text.
    case wpTextExcel: SetPageSubtitle(wpTextExcel, QStringLiteral("  Select File Format")); break;
    case wpOdbcSource: OdbcSourcePEnterPage(); break;
    case wpODBCSourceType: ODBCSourceTypePEnterPage(); break;
    case wpSourceIsTableOrSql: SourceIsTableOrSqlPEnterPage(); break;
    case wpTargetConnection: TargetConnectionPEnterPage(); break;
    case wpMapping: MappingPEnterPage(); break;
    case wpSqlBefore: SqlBeforePEnterPage(); break;
    case wpReady: ReadyPEnterPage(); break;
    case wpLog: LogPEnterPage(); break;
    case wpRejected: RejectedPEnterPage(); break;
    default: break;
    }
}

bool TWizardFrm::RunNextHandler(TWizardPage Page)
{
    switch (Page) {
    case wpOpen: return OpenPNextButtonClick();
    // Leaving the operation type page reapplies the mode the user chose, before the navigator
    // computes the next page.
    case wpOperationType: SetExportMode(IsExportMode()); return true;
    case wpDSType: rbTextClick(); return true;
    case wpUseMask: return UseMaskPNextButtonClick();
    case wpOdbcSource: return OdbcSourcePNextButtonClick();
    case wpODBCSourceType: return ODBCSourceTypePNextButtonClick();
    case wpSourceIsTableOrSql: return SourceIsTableOrSqlPNextButtonClick();
    case wpTargetConnection: return TargetConnectionPNextButtonClick();
    case wpMapping: return MappingPNextButtonClick();
    case wpSqlBefore:
    // Both SQL pages share one check on leaving.
    case wpSqlAfter: return SqlBeforePNextButtonClick();
    case wpLogging: return LoggingPNextButtonClick();
    case wpReady: return ReadyPNextButtonClick();
    default: return true;
    }
}

bool TWizardFrm::Check(const QString &Message)
{
    // An empty message means the check passed. Any other text is shown as an error and blocks the
    // step: Check("") gives true, while Check("No file") shows the message and gives false.
    if (Message.isEmpty())
        return true;
    ShowError(this, Message);
    return false;
}

// ---------------------------------------------------------------- buttons

void TWizardFrm::NextClick()
{
    // FNavigating stops a second Next or Back click from starting while a step is still running.
    // It is cleared after GuardSlot returns.
    if (FNavigating)
        return;
    FNavigating = true;
    GuardSlot(this, [this] {
        const TWizardPage from = FActivePage;
        if (!RunNextHandler(from) || FActivePage != from)
            return; // stopped, or the handler went to a page of its own
        // Default log names are filled in only after the page's check has passed, just before
        // moving on.
        SetDefaultLogNames();
        // Next follows the navigator from the page the step began on. When there is no next page,
        // MoveTo receives -1 and nothing moves.
        MoveTo(Navigator().NextPage(from));
    });
    FNavigating = false;
}

void TWizardFrm::BackClick()
{
    if (FNavigating)
        return;
    FNavigating = true;
    GuardSlot(this, [this] { MoveTo(Navigator().PriorPage(FActivePage)); });
    FNavigating = false;
}

void TWizardFrm::StartClick()
{
    GuardSlot(this, [this] { MoveTo(Navigator().FirstPage()); });
}

void TWizardFrm::LastClick()
{
    GuardSlot(this, [this] { MoveTo(Navigator().LastPage()); });
}

void TWizardFrm::FinishClick()
{
    GuardSlot(this, [this] {
        // The configuration is saved only on the save page with its box checked. A refused
        // replacement or a failed save keeps the wizard open on that page.
        if (FActivePage == wpSave && cbSave->isChecked()) {
            if (!MayReplaceConfigFile(feSave->FileName()))
                return;
            QString msg;
            if (!SaveConfigFile(feSave->FileName(), msg)) {
                ShowError(this, msg);
                return;
            }
        }
        // The dialog closes only from the pages on which Finish is enabled.
        if (FActivePage == wpSave || FActivePage == wpLog || FActivePage == wpRejected)
            accept();
    });
}

void TWizardFrm::CancelClick() { reject(); }

void TWizardFrm::reject()
{
    // The stop flag is set before the dialog closes, so a run under way sees it at its next
    // progress report.
    FStopRequested = true;
    QDialog::reject();
}

void TWizardFrm::closeEvent(QCloseEvent *Event)
{
    // A run going on stops at its next progress report.
    FStopRequested = true;
    QDialog::closeEvent(Event);
}

void TWizardFrm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Only shows requested by the program run FormShow. A spontaneous show from the window system
    // does not.
    if (!Event->spontaneous())
        GuardSlot(this, [this] { FormShow(); });
}

void TWizardFrm::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
    // Spontaneous hides, such as minimising, leave the timer, the run and the remembered files
    // untouched.
    if (!Event->spontaneous()) {
        // A run still waiting for its tick never starts in a hidden wizard;
        // one under way stops.
        Timer1->stop();
        FStopRequested = true;
        // The next showing is another configuration's: the save page asks again.
        FOwnConfigFiles.clear();
    }
}

// ---------------------------------------------------------------- route map

void TWizardFrm::SetShowBanner(bool Show) { RouteMapSteps->setVisible(Show); }

// The picture replaces the current one at once. A null image leaves the column without a picture.
void TWizardFrm::SetWizardImage(const QImage &Image) { RouteMapSteps->SetImage(Image); }

bool TWizardFrm::LoadWizardImage(const QString &FileName, QString &Msg)
{
    QImageReader r(FileName);
    // The format is chosen from the file name's suffix rather than from sniffing the content.
    r.setDecideFormatFromContent(false);
    const QImage img = r.read();
    // On failure the current picture is kept, and Msg names the file and the reader's error.
    if (img.isNull()) {
        Msg = QStringLiteral("Cannot load the picture ") + FileName + QStringLiteral(": ") + r.errorString();
        return false;
    }
    SetWizardImage(img);
    return true;
}
