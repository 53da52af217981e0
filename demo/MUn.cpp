/*
 * Hosts the VxWizardX control on a fixed-size form and drives it through IVxWizardX. The
 * constructor builds the widgets, then CreateControl creates the control, places it in the options
 * group and loads its stored state from a resource. If any of that fails, the reason is kept in
 * FCreateError and every later use of the control throws it. Each button first copies the six
 * page-option check boxes into the control, using PutBoolean and PutProperty through
 * IDispatch::Invoke, and then calls one control method. Check turns a failing HRESULT into
 * std::runtime_error.
 */
#include "MUn.h"

#include "UiPrompts.h"
#include "VxComHosting.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// DISPIDs of the properties the form puts, taken from the type library's
// member list so they cannot drift from it: Disp<name>.
#define VX_DEMO_NO_DISPID(...)
// The member list takes four per-kind macros, and only the fourth, called with a property's name,
// id and type, emits anything: the property Visible becomes the constant DispVisible, which
// showEvent uses.
#define VX_DEMO_PROP_DISPID(name, id, type) [[maybe_unused]] constexpr DISPID Disp##name = id;
VX_IVXWIZARDX_MEMBERS(VX_DEMO_NO_DISPID, VX_DEMO_NO_DISPID, VX_DEMO_NO_DISPID, VX_DEMO_PROP_DISPID)
#undef VX_DEMO_PROP_DISPID
#undef VX_DEMO_NO_DISPID

const char *const UsageExample = R"(// Host code driving the control through IVxWizardX.
// S(text) stands for a BSTR holding text.
TComPtr<IVxWizardX> w;
CoCreateInstance(CLSID_VxWizardX, nullptr,
                 CLSCTX_INPROC_SERVER, IID_IVxWizardX,
                 w.OutVoid());

// Import: the host fixes the target table.
w->put_Visible(VARIANT_FALSE);  // hidden at run time
w->put_ParseConnection(VARIANT_FALSE);
w->put_SourceConnectionEnabled(VARIANT_FALSE);
w->put_TargetConnectionEnabled(VARIANT_FALSE);
w->put_ShowSqlBeforePage(VARIANT_FALSE);
w->put_ShowSqlAfterPage(VARIANT_FALSE);
w->put_ImportTargetType(TxDataTargetType::dtSqlServer);
w->put_TargetServerName(S(u"SALESSRV"));
w->put_TargetDatabase(S(u"Sales"));
w->put_TargetUserName(S(u"loader"));
w->put_TargetPassword(S(u"<password>"));
w->put_TargetTable(S(u"Orders"));
w->LoadFromFile(S(u"/data/orders.trm"));
w->put_ImportSourceType(TxDataSourceType::dsText);
w->put_SourceFile(S(u"/data/orders.csv"));
w->put_SourceFileIsDelimited(VARIANT_TRUE);
w->put_SourceFileDelimiter(S(u","));
w->put_LogFile(S(u"/data/orders.log"));
w->put_RejectedRecordsFile(S(u"/data/orders.tab"));
w->Execute();

// Export: one table of an Access database
// into a comma-delimited file.
w->put_ParseConnection(VARIANT_FALSE);
w->put_OperationType(TxOperationType::otExport);
w->put_ExportSourceType(TxDataTargetType::dtODBC);
w->put_ExportSourceServerName(S(
    u"DRIVER={Microsoft Access Driver (*.mdb)};"
    u"DBQ=/data/sales.mdb"));
w->put_ExportDirectory(S(u"/data/export"));
w->put_ExportSourceIsTable(VARIANT_TRUE);
w->put_ExportFileDelimeter(S(u","));
w->put_ExportSourceTables(S(u"Orders"));
w->put_SqlDelimiter(S(u"\\"));
w->Execute();
)";

// Throws when the resource cannot be opened. The constructor's read of Orders.trm is outside any
// try, so there the exception leaves construction; in CreateControl it is caught.
QByteArray ReadResource(const QString &Name)
{
    QFile f(Name);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The demo's resource %1 is missing").arg(Name).toStdString());
    return f.readAll();
}

// A failing result stops the action with the control's reason.
void Check(HRESULT Hr, QString Why = QString())
{
    // The error text is chosen in order: the caller's reason, then the control's error
    // description, then the raw code as 8 zero-padded hex digits, so an HRESULT of 0x5 reads
    // "0x00000005".
    if (SUCCEEDED(Hr))
        return;
    if (Why.isEmpty())
        Why = TakeErrorDescription();
    if (Why.isEmpty())
        Why = QStringLiteral("The control's call failed with 0x%1").arg(uint32_t(Hr), 8, 16, QLatin1Char('0'));
    throw std::runtime_error(Why.toStdString());
}

QCheckBox *CheckBox(const char *Name, const QString &Caption, QWidget *Parent)
{
    auto *box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    // Every page option starts on, so each one is put as true until the user clears its box.
    box->setChecked(true);
    return box;
}

QPushButton *Button(const char *Name, const QString &Caption, QWidget *Parent)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    button->setMinimumWidth(120);
    return button;
}
} // namespace

// The form's resources live in a static library: name them so they are linked.
static void InitDemoResources()
{
    // Called from a function outside any namespace, as Q_INIT_RESOURCE requires; it must run
    // before ReadResource opens ":/demo/..." paths.
    Q_INIT_RESOURCE(VxWizardXDemo);
}

TMFrm::TMFrm(QWidget *Parent) : QWidget(Parent)
{
    // Resources are registered first because the constructor and CreateControl both read from
    // them.
    InitDemoResources();
    setObjectName(QStringLiteral("MFrm"));
    setWindowTitle(QStringLiteral("Vexmora Activex Demo"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(450, 587);

    rgInterface = new QGroupBox(QStringLiteral("Interface Options:"), this);
    rgInterface->setObjectName(QStringLiteral("rgInterface"));
    cbxShowWelcomePage = CheckBox("cbxShowWelcomePage", QStringLiteral("Show Welcome Page"), rgInterface);
    cbxShowLoad = CheckBox("cbxShowLoad", QStringLiteral("Show Load configuration Page"), rgInterface);
    cbxShowSave = CheckBox("cbxShowSave", QStringLiteral("Show Save configuration Page"), rgInterface);
    cbxShowSqlBefore = CheckBox("cbxShowSqlBefore", QStringLiteral("Show Sql Before Page"), rgInterface);
    cbxShowSqlAfter = CheckBox("cbxShowSqlAfter", QStringLiteral("Show Sql After Page"), rgInterface);
    cbxShowBanner = CheckBox("cbxShowBanner", QStringLiteral("Show Banner"), rgInterface);
    auto *options = new QVBoxLayout(rgInterface);
    for (QCheckBox *box : {cbxShowWelcomePage, cbxShowLoad, cbxShowSave, cbxShowSqlBefore, cbxShowSqlAfter, cbxShowBanner})
        options->addWidget(box);
    options->addStretch();

    JvgGroupBox1 = new QGroupBox(QStringLiteral("Methods:"), this);
    JvgGroupBox1->setObjectName(QStringLiteral("JvgGroupBox1"));
    Button1 = Button("Button1", QStringLiteral("Execute"), JvgGroupBox1);
    Button2 = Button("Button2", QStringLiteral("ShowWizard"), JvgGroupBox1);
    Button3 = Button("Button3", QStringLiteral("OpenScript"), JvgGroupBox1);
    Button5 = Button("Button5", QStringLiteral("About"), JvgGroupBox1);
    auto *methods = new QVBoxLayout(JvgGroupBox1);
    // ShowWizard is placed above Execute, so the layout order differs from the creation order.
    for (QPushButton *b : {Button2, Button1, Button3, Button5})
        methods->addWidget(b, 0, Qt::AlignHCenter);
    methods->addStretch();

    Label1 = new QLabel(QStringLiteral("Wizard Image"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A plain container that pairs the file-name edit with its "..." button in one row.
    JvFilenameEdit1 = new QWidget(this);
    JvFilenameEdit1->setObjectName(QStringLiteral("JvFilenameEdit1"));
    JvFilenameEdit1Text = new QLineEdit(JvFilenameEdit1);
    JvFilenameEdit1Text->setObjectName(QStringLiteral("JvFilenameEdit1Text"));
    JvFilenameEdit1Button = new QToolButton(JvFilenameEdit1);
    JvFilenameEdit1Button->setObjectName(QStringLiteral("JvFilenameEdit1Button"));
    JvFilenameEdit1Button->setText(QStringLiteral("..."));
    JvFilenameEdit1Button->setToolTip(QStringLiteral("Choose the picture shown beside the wizard's pages"));
    auto *imageRow = new QHBoxLayout(JvFilenameEdit1);
    imageRow->setContentsMargins(0, 0, 0, 0);
    imageRow->setSpacing(2);
    imageRow->addWidget(JvFilenameEdit1Text, 1);
    imageRow->addWidget(JvFilenameEdit1Button);
    Label1->setBuddy(JvFilenameEdit1Text);

    JvgGroupBox2 = new QGroupBox(QStringLiteral("Usage example:"), this);
    JvgGroupBox2->setObjectName(QStringLiteral("JvgGroupBox2"));
    Memo1 = new QPlainTextEdit(JvgGroupBox2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    code.setPointSizeF(code.pointSizeF() * 0.9); // the longest line fits the box
    Memo1->setFont(code);
    // The example is fixed text shown read-only; none of it is run.
    Memo1->setPlainText(QString::fromUtf8(UsageExample));
    auto *example = new QVBoxLayout(JvgGroupBox2);
    example->addWidget(Memo1);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The hidden editor holds the sample configuration that Button1Click sends to the control as
    // its script.
    Memo2->setPlainText(QString::fromUtf8(ReadResource(QStringLiteral(":/demo/Orders.trm"))));
    Memo2->hide();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 9, 16, 8);
    grid->setHorizontalSpacing(15);
    grid->setVerticalSpacing(6);
    grid->addWidget(rgInterface, 0, 0);
    grid->addWidget(JvgGroupBox1, 0, 1);
    // Keeps the options and methods row at least 184 pixels high, whatever the group boxes' own
    // sizes are.
    grid->setRowMinimumHeight(0, 184);
    grid->addItem(new QSpacerItem(0, 6), 1, 0);
    grid->addWidget(Label1, 2, 0, 1, 2);
    grid->addWidget(JvFilenameEdit1, 3, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 6), 4, 0);
    grid->addWidget(JvgGroupBox2, 5, 0, 1, 2);
    // Only the usage-example row stretches, so it takes any extra height.
    grid->setRowStretch(5, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { Button3Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { Button5Click(); }); });
    connect(JvFilenameEdit1Button, &QToolButton::clicked, this, [this] { GuardSlot(this, [this] { BrowseWizardImage(); }); });

    // Called last because SetParentWidget needs rgInterface, which exists only after the widgets
    // are built.
    CreateControl();
}

TMFrm::~TMFrm() = default;

void TMFrm::CreateControl()
{
    // The result is kept and checked inside the try, so a failed creation is handled like any
    // other failure.
    HRESULT hr = CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IVxWizardX, FControl.OutVoid());
    try {
        Check(hr);
        // Placed inside the options group, then given the form's stored state.
        TComPtr<IVxOleControl> site;
        Check(FControl->QueryInterface(IID_IVxOleControl, site.OutVoid()));
        Check(site->SetParentWidget(rgInterface));
        Check(site->SetBounds(162, 113, 36, 41));
        TComPtr<IVxPersistState> persist;
        Check(FControl->QueryInterface(IID_IVxPersistState, persist.OutVoid()));
        const QByteArray state = ReadResource(QStringLiteral(":/demo/VxWizardX1.state"));
        // The state bytes travel as a byte-length BSTR because Load takes one. The string is freed
        // before hr is checked, so it is released even when Load fails.
        BSTR bytes = SysAllocStringByteLen(state.constData(), uint32_t(state.size()));
        hr = persist->Load(bytes);
        SysFreeString(bytes);
        Check(hr);
    } catch (const std::exception &e) {
        // Leaves FControl empty and keeps the message. showEvent shows it once, and Control()
        // throws it on each button press.
        FControl.Reset();
        FCreateError = QStringLiteral("The VxWizardX control is not available: %1\n\n"
                                      "scripts/run-demo builds and registers it.")
                           .arg(QString::fromUtf8(e.what()));
    }
}

IVxWizardX &TMFrm::Control()
{
    if (!FControl)
        throw std::runtime_error(FCreateError.toStdString());
    return *FControl.Get();
}

void TMFrm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // FShown restricts centring, the error message and hiding the control to the first show.
    if (FShown)
        return;
    FShown = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (!FControl) {
        ShowError(this, FCreateError);
        return;
    }
    // The control is not to be seen at run time.
    GuardSlot(this, [this] { PutBoolean(DispVisible, false); });
}

// Puts a property through IDispatch::Invoke. COM requires the one argument to be named
// DISPID_PROPERTYPUT for a property put.
void TMFrm::PutProperty(DISPID Id, const VARIANT &Value)
{
    IVxWizardX &control = Control();
    // A shallow copy. The caller keeps ownership of any BSTR in Value; JvFilenameEdit1AfterDialog
    // clears it.
    VARIANT arg = Value;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    EXCEPINFO excep{};
    const HRESULT hr = control.Invoke(Id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &excep, nullptr);
    // The control's description becomes the error text. All three EXCEPINFO strings are freed
    // before Check can throw.
    const QString why = BstrToString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    Check(hr, why);
}

void TMFrm::PutBoolean(DISPID Id, bool Value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = Value ? VARIANT_TRUE : VARIANT_FALSE;
    PutProperty(Id, v);
}

void TMFrm::SyncInterfaceOptions()
{
    PutBoolean(DispShowBanner, cbxShowBanner->isChecked());
    PutBoolean(DispShowSqlAfterPage, cbxShowSqlAfter->isChecked());
    PutBoolean(DispShowSqlBeforePage, cbxShowSqlBefore->isChecked());
    PutBoolean(DispShowSavePage, cbxShowSave->isChecked());
    PutBoolean(DispShowLoadPage, cbxShowLoad->isChecked());
    PutBoolean(DispShowWelcomePage, cbxShowWelcomePage->isChecked());
}

void TMFrm::Button1Click()
{
    // Control() is called before any property is put, so a missing control stops the action with
    // FCreateError.
    IVxWizardX &control = Control();
    SyncInterfaceOptions();
    // Rejoins the editor's lines with CRLF, so "a\nb" is sent as "a\r\nb".
    const QString script = Memo2->toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
    BSTR text = StringToBstr(script);
    const HRESULT hr = control.SetScript(text);
    // Freed before Check, so the BSTR is released even when SetScript fails; Execute runs only
    // after the script was accepted.
    SysFreeString(text);
    Check(hr);
    Check(control.Execute());
}

void TMFrm::Button2Click()
{
    IVxWizardX &control = Control();
    SyncInterfaceOptions();
    Check(control.ShowWizard());
}

void TMFrm::Button3Click()
{
    IVxWizardX &control = Control();
    SyncInterfaceOptions();
    // A chosen configuration brings its own connections.
    PutBoolean(DispParseConnection, true);
    Check(control.OpenScript());
}

void TMFrm::Button5Click()
{
    Check(Control().AboutBox());
}

void TMFrm::BrowseWizardImage()
{
    const QString name = UiPrompts().OpenFileName(this, QStringLiteral("Wizard Image"), JvFilenameEdit1Text->text(),
                                                  QStringLiteral("All files (*.bmp)|*.bmp"));
    // An empty name leaves both the edit and the control's WizardImage unchanged.
    if (name.isEmpty())
        return;
    JvFilenameEdit1Text->setText(name);
    JvFilenameEdit1AfterDialog(name);
}

void TMFrm::JvFilenameEdit1AfterDialog(const QString &FileName)
{
    VARIANT v;
    VariantInit(&v);
    // The VARIANT owns the BSTR, and VariantClear frees it on both the normal path and the
    // exception path.
    v.vt = VT_BSTR;
    v.bstrVal = StringToBstr(FileName);
    try {
        PutProperty(DispWizardImage, v);
    } catch (...) {
        VariantClear(&v);
        throw;
    }
    VariantClear(&v);
}
