/*
 * Implements a control made of a placeholder panel, a set of properties and a wizard form that is
 * created on first use. The panel holds the control's bounds and visibility and remembers both
 * while it has no parent. Each member first pushes the properties into the wizard's widgets
 * through ApplyToWizard, which refuses while the wizard is open. It then shows the wizard or runs
 * a configuration operation, and copies the widgets back through ReadFromWizard. SaveState and
 * LoadState write the bounds and every property into a component stream and read them back, using
 * the Store and Assign overloads for each field type. Enumerations travel as identifiers taken
 * from the name tables.
 */
#include "VxWizard.h"

#include "AboutUn.h"
#include "FileNameEdit.h"
#include "UiPrompts.h"
#include "VxComUtil.h"
#include "VxWizardState.h"
#include "WizardUn.h"
#include "WizardWidgets.h"
#include "qelDataReaderUn.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {
// Each table lists its enumeration's identifiers in the order of their values. Store indexes a
// table by the value, and Assign turns a matched position back into the value, so a new enumerator
// needs its name at the same position.
const char *const OperationTypeNames[] = {"otImport", "otExport"};
const char *const DataSourceTypeNames[] = {"dsNone",   "dsText",  "dsODBC",      "dsDbf",    "dsAccess",
                                           "dsExcel", "dsSqlServer", "dsOracle", "dsEntered"};
const char *const DataTargetTypeNames[] = {"dtNone",  "dtText",  "dtODBC",      "dtDbf",
                                           "dtAccess", "dtExcel", "dtSqlServer", "dtOracle"};
const char *const TransformationTypeNames[] = {"ttADD", "ttADDONLY", "ttADDUPDATE", "ttUPDATE", "ttDELETE"};

const QString StateClassName = QStringLiteral("TVxWizard");
// The bounds travel as four separate integer properties under these names, and they are written
// before the listed properties.
const char *const BoundsNames[] = {"Left", "Top", "Width", "Height"};

template <class F>
void ForEachProperty(TVxWizardProperties &P, F &&Visit)
{
// VX_WIZARD_PROPERTIES expands VX_VISIT once per property, so Visit receives each property's name
// as text and a reference to its field. The overloads of Store and Assign then choose the handling
// by the field's type.
#define VX_VISIT(type, name) Visit(QStringLiteral(#name), P.name);
    VX_WIZARD_PROPERTIES(VX_VISIT)
#undef VX_VISIT
}

// Booleans, numbers and enumerations are always stored, strings when not empty.
void Store(TComponentImage &Image, const QString &Name, bool Value) { Image.Properties.append({Name, Value}); }
// 4294967295 is stored as -1, and Assign accepts that value back, because its range starts at
// INT32_MIN.
void Store(TComponentImage &Image, const QString &Name, uint32_t Value)
{
    // A Cardinal travels as the 32-bit integer of the same bits.
    Image.Properties.append({Name, int64_t(int32_t(Value))});
}
void Store(TComponentImage &Image, const QString &Name, const QString &Value)
{
    // An empty string is left out of the image. LoadState starts from the current values, so an
    // absent property keeps whatever the control already holds rather than becoming empty.
    if (!Value.isEmpty())
        Image.Properties.append({Name, Value});
}
template <class E>
    requires std::is_enum_v<E>
void Store(TComponentImage &Image, const QString &Name, E Value)
{
    // The enumerator is written as an identifier, its name looked up by the value's position in
    // the table.
    Image.Properties.append({Name, TStreamIdent{QLatin1String(EnumValueNames(Value)[Value])}});
}

[[noreturn]] void BadValue(const QString &Name)
{
    // This is thrown as std::runtime_error so that LoadState's handler turns it into an
    // EOleSysError that names the property.
    throw std::runtime_error(QStringLiteral("The stored value of %1 is not valid").arg(Name).toStdString());
}

template <class T>
const T &Expect(const QString &Name, const TStreamValue &Value)
{
    if (const T *v = std::get_if<T>(&Value))
        return *v;
    BadValue(Name);
}

int32_t ToInt32(const QString &Name, const TStreamValue &Value)
{
    const int64_t v = Expect<int64_t>(Name, Value);
    // Bounds must fit a 32-bit int, so an out-of-range stored value is refused rather than
    // truncated.
    if (v < INT32_MIN || v > INT32_MAX)
        BadValue(Name);
    return int32_t(v);
}

void Assign(const QString &Name, const TStreamValue &Value, bool &Field) { Field = Expect<bool>(Name, Value); }
void Assign(const QString &Name, const TStreamValue &Value, QString &Field) { Field = Expect<QString>(Name, Value); }
void Assign(const QString &Name, const TStreamValue &Value, uint32_t &Field)
{
    const int64_t v = Expect<int64_t>(Name, Value);
    // Both the signed form that Store writes and plain values up to UINT32_MAX are accepted. -1
    // becomes 4294967295, while -2147483649 and 4294967296 are refused.
    if (v < INT32_MIN || v > UINT32_MAX)
        BadValue(Name);
    Field = uint32_t(v);
}
template <class E>
    requires std::is_enum_v<E>
void Assign(const QString &Name, const TStreamValue &Value, E &Field)
{
    // The value must have been stored as an identifier, not as text. Matching ignores case, so
    // "ttadd" selects ttADD, and a name missing from the table is refused.
    const QString &ident = Expect<TStreamIdent>(Name, Value).Name;
    const auto names = EnumValueNames(Field);
    for (size_t i = 0; i < names.size(); ++i)
        if (ident.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            Field = E(i);
            return;
        }
    BadValue(Name);
}

// A Cardinal into a spin edit, which holds an int.
int SpinValue(uint32_t Value)
{
    // Values above INT_MAX are clamped; 3000000000 shows as 2147483647, so reading the spin edit
    // back can give a smaller number than was set.
    return int(std::min<uint32_t>(Value, INT_MAX));
}

// A radio pair: the property selects one button, or else its partner.
void Select(QRadioButton *Yes, QRadioButton *No, bool Value)
{
    (Value ? Yes : No)->setChecked(true);
}

// What the wizard reports as a Boolean result with a message becomes a failure.
void Check(bool Ok, const QString &Msg)
{
    if (!Ok)
        throw std::runtime_error(Msg.toStdString());
}
} // namespace

std::span<const char *const> EnumValueNames(TOperationType) { return OperationTypeNames; }
std::span<const char *const> EnumValueNames(TDataSourceType) { return DataSourceTypeNames; }
std::span<const char *const> EnumValueNames(TDataTargetType) { return DataTargetTypeNames; }
std::span<const char *const> EnumValueNames(TTransformationType) { return TransformationTypeNames; }

// This proxy reads and writes the owner's panel visibility, so it can be used like a plain bool.
TVxPanelVisibility::operator bool() const { return FOwner.PanelVisible(); }

TVxPanelVisibility &TVxPanelVisibility::operator=(bool Visible)
{
    FOwner.SetPanelVisible(Visible);
    return *this;
}

TVxWizard::TVxWizard()
{
    CreatePanel();
}

TVxWizard::~TVxWizard()
{
    // The wizard is destroyed before the panel. If FPanel has become null, the delete does
    // nothing.
    FWizard.reset();
    delete FPanel.data();
}

void TVxWizard::CreatePanel()
{
    FPanel = new QLabel(QStringLiteral("VxWizardX"));
    FPanel->setObjectName(QStringLiteral("VxWizardX"));
    FPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FPanel->setAlignment(Qt::AlignCenter);
    FPanel->setGeometry(FBounds);
    // A new panel has no parent and counts as hidden. FPanelVisible keeps the wanted visibility
    // until a parent is set.
    FPanelVisible = false;
}

void TVxWizard::SetParentWidget(QWidget *Parent)
{
    // Visibility is read before a missing panel is recreated, because CreatePanel resets
    // FPanelVisible. The panel is shown only once it has a parent, since a parentless widget would
    // open as a window of its own.
    const bool visible = PanelVisible();
    if (!FPanel)
        CreatePanel();
    FPanel->setParent(Parent);
    FPanel->setGeometry(FBounds);
    FPanelVisible = visible;
    if (Parent)
        FPanel->setVisible(visible);
}

void TVxWizard::SetBounds(const QRect &Bounds)
{
    FBounds = Bounds;
    if (FPanel)
        FPanel->setGeometry(Bounds);
}

QRect TVxWizard::Bounds() const
{
    // Once a panel exists its actual geometry wins, so a resize by the host or a layout shows up
    // in Bounds and in the saved state.
    return FPanel ? FPanel->geometry() : FBounds;
}

bool TVxWizard::PanelVisible() const
{
    if (!FPanel)
        return false;
    // With a parent, the widget's hidden flag decides; without one the remembered flag does,
    // because the panel is never shown while it has no parent.
    return FPanel->parentWidget() ? !FPanel->isHidden() : FPanelVisible;
}

void TVxWizard::SetPanelVisible(bool Visible)
{
    FPanelVisible = Visible;
    if (FPanel && FPanel->parentWidget())
        FPanel->setVisible(Visible);
}

QByteArray TVxWizard::SaveState() const
{
    TComponentImage image{StateClassName, QString(), {}};
    const QRect r = Bounds();
    const int32_t bounds[] = {r.left(), r.top(), r.width(), r.height()};
    for (int i = 0; i < 4; ++i)
        image.Properties.append({QLatin1String(BoundsNames[i]), int64_t(bounds[i])});
    // The properties are visited on a copy, because ForEachProperty takes a non-const reference
    // and this method is const.
    TVxWizardProperties properties = *this;
    ForEachProperty(properties, [&](const QString &name, const auto &field) { Store(image, name, field); });
    return WriteComponentStream(image);
}

void TVxWizard::LoadState(const QByteArray &State)
{
    // Everything is read into copies first, so a damaged stream changes nothing.
    TVxWizardProperties properties = *this;
    const QRect r = Bounds();
    int32_t bounds[] = {r.left(), r.top(), r.width(), r.height()};
    try {
        const TComponentImage image = ReadComponentStream(State);
        // A stream written for another class is refused as a whole.
        if (image.ClassName != StateClassName)
            throw std::runtime_error(
                QStringLiteral("It holds a %1, not a %2").arg(image.ClassName, StateClassName).toStdString());
        for (const TStreamProperty &p : image.Properties) {
            bool found = false;
            // A name is matched first against the bounds names and then against the listed
            // properties, both ignoring case. The found flag stops a name from being applied
            // twice, and any unmatched name fails the whole load.
            for (int i = 0; i < 4 && !found; ++i)
                if (p.Name.compare(QLatin1String(BoundsNames[i]), Qt::CaseInsensitive) == 0) {
                    bounds[i] = ToInt32(p.Name, p.Value);
                    found = true;
                }
            ForEachProperty(properties, [&](const QString &name, auto &field) {
                if (!found && p.Name.compare(name, Qt::CaseInsensitive) == 0) {
                    Assign(name, p.Value, field);
                    found = true;
                }
            });
            if (!found)
                throw std::runtime_error(QStringLiteral("It names the unknown property %1").arg(p.Name).toStdString());
        }
    } catch (const std::runtime_error &e) {
        throw EOleSysError(E_FAIL, QStringLiteral("The control's stored state cannot be loaded: %1")
                                       .arg(QString::fromStdString(e.what())));
    }
    // The copies are assigned only after every property has been read. The properties go first,
    // then the bounds through SetBounds, so the panel moves as well.
    static_cast<TVxWizardProperties &>(*this) = properties;
    SetBounds(QRect(bounds[0], bounds[1], bounds[2], bounds[3]));
}

TWizardFrm &TVxWizard::EnsureWizard()
{
    // The form is created once and kept, so its widgets carry their values from one call to the
    // next.
    if (!FWizard)
        FWizard = std::make_unique<TWizardFrm>();
    return *FWizard;
}

TWizardFrm &TVxWizard::ApplyToWizard()
{
    TWizardFrm &w = EnsureWizard();
    // A host calling in while the wizard is open (from a timer of its own,
    // say) would move the wizard off its page or change a running transfer.
    if (w.isVisible())
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The wizard is open: this call can be made once it is closed"));
    // The connection flags and the wizard image come first. After them comes only the group for
    // the current OperationType, so the other group's own widgets keep whatever they hold.
    w.FParseConnection = ParseConnection;
    w.FSourceConnectionEnabled = SourceConnectionEnabled;
    w.FTargetConnectionEnabled = TargetConnectionEnabled;
    w.FImportConnectionEnabled = ImportConnectionEnabled;
    if (!WizardImage.isEmpty()) {
        QString msg;
        // A wizard image that cannot be loaded throws with the wizard's message, before either
        // group is pushed.
        Check(w.LoadWizardImage(WizardImage, msg), msg);
    }
    if (OperationType != otImport)
        ApplyExportGroup(w);
    else
        ApplyImportGroup(w);
    w.cbLogFile->setChecked(LoggingEnabled);
    w.feLog->SetFileName(LogFile);
    w.cbRejectedRecords->setChecked(RejectedEnabled);
    SetComboText(w.cbRQuote, RejectedRecordsQualifier);
    w.feRejected->SetFileName(RejectedRecordsFile);
    w.SetSqlBeforeText(SqlBefore);
    w.SetSqlAfterText(SqlAfter);
    w.SetPageEnabled(wpWelcome, ShowWelcomePage);
    w.SetPageEnabled(wpOpen, ShowLoadPage);
    w.SetPageEnabled(wpSave, ShowSavePage);
    w.SetPageEnabled(wpSqlBefore, ShowSqlBeforePage);
    w.SetPageEnabled(wpSqlAfter, ShowSqlAfterPage);
    w.SetShowBanner(ShowBanner);
    w.ActivateFirstPage();
    return w;
}

void TVxWizard::ApplyImportGroup(TWizardFrm &W)
{
    W.feText->SetFileName(SourceFile);
    W.cbTEXTUseMask->setChecked(SourceFileUseMask);
    W.TEXTMaskEdt->setText(SourceFileMask);
    Select(W.rbDelimited, W.rbFixed, SourceFileIsDelimited);
    SetComboText(W.cbDataQuote, SourceFileQuote);
    SetComboText(W.cbDataDelimeter, SourceFileDelimiter);
    // Cardinals go through SpinValue, so values above INT_MAX reach the widget clamped.
    W.rseHeaderLines->setValue(SpinValue(SourceFileHeaderLines));
    W.rseFooterLines->setValue(SpinValue(SourceFileFooterLines));
    W.StepCbx->setChecked(SourceFileIsCrossTable);
    W.StartPosition->setValue(SpinValue(SourceFileFirstField));
    W.Steps->setValue(SpinValue(SourceFileBlocks));
    W.StepLength->setValue(SpinValue(SourceFileBlockLength));
    SetComboText(W.cbODBC, OdbcSourceDsnName);
    W.UserEdt->setText(OdbcSourceUserName);
    W.PasswordEdt->setText(OdbcSourcePassword);
    W.SetSourceTableItems(SplitTableList(OdbcSourceTables));
    Select(W.rbOdbcTables, W.rbOdbcStatemet, OdbcSourceIsTable);
    W.SetSelectStatementText(OdbcSourceSelectStatement);
    W.cbODBCUseMask->setChecked(OdbcSourceUseMask);
    W.ODBCMaskEdt->setText(OdbcSourceMask);
    W.SetTargetDbType(ImportTargetType);
    SetComboText(W.cbTdServer, TargetServerName);
    SetComboText(W.DatabaseEd, TargetDatabase);
    W.tdPasswordEdt->setText(TargetPassword);
    W.tdUserEdt->setText(TargetUserName);
    SetComboText(W.cbtdTables, TargetTable);
    SetComboText(W.cbSeparator, SqlDelimiter);
}

void TVxWizard::ApplyExportGroup(TWizardFrm &W)
{
    // The export source type is shown in the same database-type selector that the import uses for
    // its target, and ReadExportGroup reads it back from there.
    W.SetTargetDbType(ExportSourceType);
    SetComboText(W.cbServer, ExportSourceServerName);
    SetComboText(W.cbDatabase, ExportSourceDatabase);
    W.UserEd->setText(ExportSourceUserName);
    W.PasswordEd->setText(ExportSourcePassword);
    W.SetSelectStatementText(ExportSourceSelectStatement);
    // The export group shares the table/statement pair, the table list and the mask widgets with
    // the ODBC import source, so these widgets hold only one group's values at a time.
    Select(W.rbOdbcTables, W.rbOdbcStatemet, ExportSourceIsTable);
    W.SetSourceTableItems(SplitTableList(ExportSourceTables));
    W.cbODBCUseMask->setChecked(ExportSourceUseMask);
    W.ODBCMaskEdt->setText(ExportSourceMask);
    W.deExport->SetFileName(ExportDirectory);
    W.feExport->SetFileName(ExportFile);
    SetComboText(W.cbDataDelimeter, ExportFileDelimeter);
    SetComboText(W.cbDataQuote, ExportFileQualifier);
    SetComboText(W.cbSqlDelimiter, SqlDelimiter);
}

void TVxWizard::ReadFromWizard()
{
    TWizardFrm &w = EnsureWizard();
    // Reading back mirrors ApplyToWizard: only the current operation's group is read, then the
    // fields common to both.
    if (OperationType != otImport)
        ReadExportGroup(w);
    else
        ReadImportGroup(w);
    RejectedRecordsFile = w.feRejected->FileName();
    RejectedRecordsQualifier = w.cbRQuote->currentText();
    RejectedEnabled = w.cbRejectedRecords->isChecked();
    LogFile = w.feLog->FileName();
    LoggingEnabled = w.cbLogFile->isChecked();
    SqlBefore = w.SqlBeforeText();
    SqlAfter = w.SqlAfterText();
}

void TVxWizard::ReadImportGroup(TWizardFrm &W)
{
    // ImportSourceType is read from the wizard's source connection rather than from a single
    // widget.
    ImportSourceType = W.GetSourceConnection().SourceType;
    OdbcSourceDsnName = W.cbODBC->currentText();
    OdbcSourceUserName = W.UserEdt->text();
    OdbcSourcePassword = W.PasswordEdt->text();
    OdbcSourceTables = JoinTableList(W.SourceTableItems());
    OdbcSourceIsTable = W.rbOdbcTables->isChecked();
    OdbcSourceSelectStatement = W.SelectStatementText();
    OdbcSourceUseMask = W.cbODBCUseMask->isChecked();
    OdbcSourceMask = W.ODBCMaskEdt->text();
    SourceFile = W.feText->FileName();
    SourceFileIsDelimited = W.rbDelimited->isChecked();
    SourceFileDelimiter = W.cbDataDelimeter->currentText();
    SourceFileQuote = W.cbDataQuote->currentText();
    SourceFileHeaderLines = uint32_t(W.rseHeaderLines->value());
    SourceFileFooterLines = uint32_t(W.rseFooterLines->value());
    SourceFileIsCrossTable = W.StepCbx->isChecked();
    SourceFileFirstField = uint32_t(W.StartPosition->value());
    SourceFileBlocks = uint32_t(W.Steps->value());
    SourceFileBlockLength = uint32_t(W.StepLength->value());
    SourceFileUseMask = W.cbTEXTUseMask->isChecked();
    SourceFileMask = W.TEXTMaskEdt->text();
    ImportTargetType = W.GetTargetDbType();
    TargetServerName = W.cbTdServer->currentText();
    TargetDatabase = W.DatabaseEd->currentText();
    TargetUserName = W.tdUserEdt->text();
    TargetPassword = W.tdPasswordEdt->text();
    TargetTable = W.cbtdTables->currentText();
    SqlDelimiter = W.cbSeparator->currentText();
}

void TVxWizard::ReadExportGroup(TWizardFrm &W)
{
    ExportSourceType = W.GetTargetDbType();
    ExportSourceServerName = W.cbServer->currentText();
    ExportSourceDatabase = W.cbDatabase->currentText();
    ExportSourceUserName = W.UserEd->text();
    ExportSourcePassword = W.PasswordEd->text();
    ExportSourceIsTable = W.rbOdbcTables->isChecked();
    ExportSourceTables = JoinTableList(W.SourceTableItems());
    ExportSourceSelectStatement = W.SelectStatementText();
    ExportSourceUseMask = W.cbODBCUseMask->isChecked();
    ExportSourceMask = W.ODBCMaskEdt->text();
    ExportFile = W.feExport->FileName();
    ExportDirectory = W.deExport->FileName();
    ExportFileDelimeter = W.cbDataDelimeter->currentText();
    ExportFileQualifier = W.cbDataQuote->currentText();
    SqlDelimiter = W.cbSqlDelimiter->currentText();
}

namespace {
// A host started with a configuration runs it at every showing of the
// wizard: a run that failed fails the member that showed it, as a host
// that sees success would take the file for transferred.
void CheckHostRun(const TWizardFrm &W)
{
    // The check applies only when the host was started with a configuration argument. Without one,
    // a failed run still leaves the member successful.
    if (!HostConfigArgument().isEmpty())
        Check(W.RunFailure().isEmpty(), TrimCtl(W.RunFailure()));
}
} // namespace

// The wizard's modal result is not looked at: however the user closed it,
// the member succeeded (but for a failed run of the host's configuration).
void TVxWizard::ShowWizard()
{
    TWizardFrm &w = ApplyToWizard();
    w.exec();
    ReadFromWizard();
    // CheckHostRun comes after ReadFromWizard, so the properties reflect the wizard even when the
    // member then throws.
    CheckHostRun(w);
}

void TVxWizard::OpenScript()
{
    TWizardFrm &w = ApplyToWizard();
    // As the load page's browse button: a chosen file is loaded, and a file
    // that cannot be loaded is shown to the user, who then sees the wizard.
    GuardSlot(&w, [&] { w.feOpen->Browse(); });
    w.exec();
    ReadFromWizard();
    CheckHostRun(w);
}

void TVxWizard::Execute()
{
    // Unlike ShowWizard, any run failure fails this member, whether or not the host gave a
    // configuration.
    TWizardFrm &w = ApplyToWizard();
    // The run starts at the timer's first tick, inside the modal loop.
    w.ScheduleRun();
    w.exec();
    ReadFromWizard();
    // A configuration the check refused, or a run that failed or was
    // aborted: a host that sees success would take it for transferred.
    Check(w.RunFailure().isEmpty(), TrimCtl(w.RunFailure()));
}

void TVxWizard::SetScript(const QString &Script)
{
    QString msg;
    // The current properties are pushed first, so the script is applied over them. If it fails,
    // Check throws before ReadFromWizard, and the properties keep their old values.
    Check(ApplyToWizard().ApplyConfigText(Script, msg), msg);
    ReadFromWizard();
}

QString TVxWizard::GetScript()
{
    // Pushing and reading back passes every property through the widgets. A Cardinal above INT_MAX
    // therefore comes back clamped after this call.
    const QString script = ApplyToWizard().BuildConfigText();
    ReadFromWizard();
    return script;
}

void TVxWizard::LoadFromFile(const QString &FileName)
{
    QString msg;
    // Loading goes through the wizard, so a file that cannot be loaded throws before the
    // properties are read back.
    Check(ApplyToWizard().LoadConfigFile(FileName, msg), msg);
    ReadFromWizard();
}

void TVxWizard::SaveToFile(const QString &FileName)
{
    QString msg;
    // The file is written from the widgets just filled from the properties, and a failed write
    // throws with the wizard's message.
    Check(ApplyToWizard().SaveConfigFile(FileName, msg), msg);
    ReadFromWizard();
}

void TVxWizard::ShowAboutBox()
{
    // The box is parented to the host's top-level window only when the panel sits in one, and
    // otherwise has no parent. Either way, showEvent centres it on the screen.
    TVxWizardXAbout about(FPanel && FPanel->parentWidget() ? FPanel->window() : nullptr);
    about.exec();
}
