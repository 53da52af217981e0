#include "VxWizard.h"

#include "AboutUn.h"
#include "VxComUtil.h"
#include "VxWizardState.h"

#include <QLabel>
#include <stdexcept>

namespace {
const char *const OperationTypeNames[] = {"otImport", "otExport"};
const char *const DataSourceTypeNames[] = {"dsNone",   "dsText",  "dsODBC",      "dsDbf",    "dsAccess",
                                           "dsExcel", "dsSqlServer", "dsOracle", "dsEntered"};
const char *const DataTargetTypeNames[] = {"dtNone",  "dtText",  "dtODBC",      "dtDbf",
                                           "dtAccess", "dtExcel", "dtSqlServer", "dtOracle"};
const char *const TransformationTypeNames[] = {"ttADD", "ttADDONLY", "ttADDUPDATE", "ttUPDATE", "ttDELETE"};

const QString StateClassName = QStringLiteral("TVxWizard");
const char *const BoundsNames[] = {"Left", "Top", "Width", "Height"};

template <class F>
void ForEachProperty(TVxWizardProperties &P, F &&Visit)
{
#define VX_VISIT(type, name) Visit(QStringLiteral(#name), P.name);
    VX_WIZARD_PROPERTIES(VX_VISIT)
#undef VX_VISIT
}

// Booleans, numbers and enumerations are always stored, strings when not empty.
void Store(TComponentImage &Image, const QString &Name, bool Value) { Image.Properties.append({Name, Value}); }
void Store(TComponentImage &Image, const QString &Name, uint32_t Value)
{
    // A Cardinal travels as the 32-bit integer of the same bits.
    Image.Properties.append({Name, int64_t(int32_t(Value))});
}
void Store(TComponentImage &Image, const QString &Name, const QString &Value)
{
    if (!Value.isEmpty())
        Image.Properties.append({Name, Value});
}
template <class E>
    requires std::is_enum_v<E>
void Store(TComponentImage &Image, const QString &Name, E Value)
{
    Image.Properties.append({Name, TStreamIdent{QLatin1String(EnumValueNames(Value)[Value])}});
}

[[noreturn]] void BadValue(const QString &Name)
{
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
    if (v < INT32_MIN || v > INT32_MAX)
        BadValue(Name);
    return int32_t(v);
}

void Assign(const QString &Name, const TStreamValue &Value, bool &Field) { Field = Expect<bool>(Name, Value); }
void Assign(const QString &Name, const TStreamValue &Value, QString &Field) { Field = Expect<QString>(Name, Value); }
void Assign(const QString &Name, const TStreamValue &Value, uint32_t &Field)
{
    const int64_t v = Expect<int64_t>(Name, Value);
    if (v < INT32_MIN || v > UINT32_MAX)
        BadValue(Name);
    Field = uint32_t(v);
}
template <class E>
    requires std::is_enum_v<E>
void Assign(const QString &Name, const TStreamValue &Value, E &Field)
{
    const QString &ident = Expect<TStreamIdent>(Name, Value).Name;
    const auto names = EnumValueNames(Field);
    for (size_t i = 0; i < names.size(); ++i)
        if (ident.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            Field = E(i);
            return;
        }
    BadValue(Name);
}

[[noreturn]] void NotAvailable(const char *Operation)
{
    throw EOleSysError(E_NOTIMPL, QStringLiteral("%1 is not available: this build of the control has no wizard")
                                      .arg(QLatin1String(Operation)));
}
} // namespace

std::span<const char *const> EnumValueNames(TOperationType) { return OperationTypeNames; }
std::span<const char *const> EnumValueNames(TDataSourceType) { return DataSourceTypeNames; }
std::span<const char *const> EnumValueNames(TDataTargetType) { return DataTargetTypeNames; }
std::span<const char *const> EnumValueNames(TTransformationType) { return TransformationTypeNames; }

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
    delete FPanel.data();
}

void TVxWizard::CreatePanel()
{
    FPanel = new QLabel(QStringLiteral("VxWizardX"));
    FPanel->setObjectName(QStringLiteral("VxWizardX"));
    FPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FPanel->setAlignment(Qt::AlignCenter);
    FPanel->setGeometry(FBounds);
    FPanelVisible = false;
}

void TVxWizard::SetParentWidget(QWidget *Parent)
{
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
    return FPanel ? FPanel->geometry() : FBounds;
}

bool TVxWizard::PanelVisible() const
{
    if (!FPanel)
        return false;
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
        if (image.ClassName != StateClassName)
            throw std::runtime_error(
                QStringLiteral("It holds a %1, not a %2").arg(image.ClassName, StateClassName).toStdString());
        for (const TStreamProperty &p : image.Properties) {
            bool found = false;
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
    static_cast<TVxWizardProperties &>(*this) = properties;
    SetBounds(QRect(bounds[0], bounds[1], bounds[2], bounds[3]));
}

void TVxWizard::ShowWizard() { NotAvailable("ShowWizard"); }
void TVxWizard::OpenScript() { NotAvailable("OpenScript"); }
void TVxWizard::Execute() { NotAvailable("Execute"); }
void TVxWizard::SetScript(const QString &) { NotAvailable("SetScript"); }
QString TVxWizard::GetScript() { NotAvailable("GetScript"); }
void TVxWizard::LoadFromFile(const QString &) { NotAvailable("LoadFromFile"); }
void TVxWizard::SaveToFile(const QString &) { NotAvailable("SaveToFile"); }

void TVxWizard::ShowAboutBox()
{
    TVxWizardXAbout about(FPanel && FPanel->parentWidget() ? FPanel->window() : nullptr);
    about.exec();
}
