/*
 * Implements TVxWizardX's COM members by running each through Call. Call refuses off-thread calls
 * and runs the body under ComGuard, naming the interface whose error info should describe a
 * failure. Property getters and setters are generated from VX_IVXWIZARDX_MEMBERS: get converts the
 * TVxWizard field with an overloaded ToCom, and put converts back with FromCom. Methods turn BSTR
 * arguments into QString and forward them to TVxWizard. The reference count is atomic, and the
 * Release that brings it to zero deletes the object.
 */
#include "VxWizardImpl1.h"

#include "VxComUtil.h"
#include "VxWizardAX.h"

#include <QRect>
#include <QWidget>
#include <new>

namespace {
// Conversions between the interface's types and the control's fields.
void ToCom(VARIANT_BOOL *v, bool field) { *v = field ? VARIANT_TRUE : VARIANT_FALSE; }
// Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
void FromCom(VARIANT_BOOL v, bool &field, const char *) { field = v != 0; }
void FromCom(VARIANT_BOOL v, TVxPanelVisibility &field, const char *) { field = v != 0; }
void ToCom(BSTR *v, const QString &field) { *v = StringToBstr(field); }
void FromCom(BSTR v, QString &field, const char *) { field = BstrToString(v); }
void ToCom(uint32_t *v, uint32_t field) { *v = field; }
void FromCom(uint32_t v, uint32_t &field, const char *) { field = v; }

// The interface's enumerations carry the engine's ordinals: get widens the
// ordinal; put refuses a value outside the enumeration and keeps the field.
template <class Tx, class E>
    requires std::is_enum_v<Tx> && std::is_enum_v<E>
void ToCom(Tx *v, E field)
{
    *v = Tx(int32_t(field));
}
// The bound is the number of names EnumValueNames lists for the field's type. With four names, for
// example, ordinal 4 throws "4 is not a valid value of <name> (0 to 3)" and leaves the field
// unchanged.
template <class Tx, class E>
    requires std::is_enum_v<Tx> && std::is_enum_v<E>
void FromCom(Tx v, E &field, const char *name)
{
    const int32_t ordinal = int32_t(v);
    const auto count = int32_t(EnumValueNames(field).size());
    if (ordinal < 0 || ordinal >= count)
        throw EOleSysError(E_INVALIDARG, QStringLiteral("%1 is not a valid value of %2 (0 to %3)")
                                             .arg(ordinal)
                                             .arg(QLatin1String(name))
                                             .arg(count - 1));
    field = E(ordinal);
}

// ToCom and FromCom cast straight between the COM enumerations and the engine's, so the build
// fails here if their ordinals differ.
static_assert(int(TxOperationType::otExport) == otExport);
static_assert(int(TxDataSourceType::dsText) == dsText && int(TxDataSourceType::dsODBC) == dsODBC &&
              int(TxDataSourceType::dsExcel) == dsExcel && int(TxDataSourceType::dsNone) == dsNone &&
              int(TxDataSourceType::dsAccess) == dsAccess && int(TxDataSourceType::dsDbf) == dsDbf &&
              int(TxDataSourceType::dsSqlServer) == dsSqlServer && int(TxDataSourceType::dsOracle) == dsOracle);
static_assert(int(TxDataTargetType::dtOracle) == dtOracle && int(TxDataTargetType::dtSqlServer) == dtSqlServer &&
              int(TxDataTargetType::dtODBC) == dtODBC && int(TxDataTargetType::dtNone) == dtNone);
static_assert(int(TxTransformationType::ttADDONLY) == ttADDONLY &&
              int(TxTransformationType::ttADDUPDATE) == ttADDUPDATE &&
              int(TxTransformationType::ttUPDATE) == ttUPDATE && int(TxTransformationType::ttDELETE) == ttDELETE);
} // namespace

// ServerObjectCreated runs only once FControl exists; if the allocation throws, neither it nor the
// destructor runs.
TVxWizardX::TVxWizardX() : FControl(std::make_unique<TVxWizard>())
{
    ServerObjectCreated();
}

TVxWizardX::~TVxWizardX()
{
    ServerObjectDestroyed();
}

HRESULT TVxWizardX::QueryInterface(REFIID riid, void **ppvObject) noexcept
{
    if (!ppvObject)
        return E_POINTER;
    // IUnknown and IDispatch resolve to the IVxWizardX base, so each request for them returns the
    // same pointer, as COM identity requires.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IVxWizardX)
        *ppvObject = static_cast<IVxWizardX *>(this);
    else if (riid == IID_ISupportErrorInfo)
        *ppvObject = static_cast<ISupportErrorInfo *>(this);
    else if (riid == IID_IVxOleControl)
        *ppvObject = static_cast<IVxOleControl *>(this);
    else if (riid == IID_IVxPersistState)
        *ppvObject = static_cast<IVxPersistState *>(this);
    else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    // Each successful query adds a reference that the caller must release.
    AddRef();
    return S_OK;
}

uint32_t TVxWizardX::AddRef() noexcept
{
    return ++FRefCount;
}

uint32_t TVxWizardX::Release() noexcept
{
    // The decremented count is kept in a local because no member can be read after delete this.
    const uint32_t n = --FRefCount;
    if (n == 0)
        delete this;
    return n;
}

HRESULT TVxWizardX::InterfaceSupportsErrorInfo(REFIID riid) noexcept
{
    // S_FALSE for every other interface tells clients not to look for error info after a failure
    // on it.
    return riid == IID_IVxWizardX || riid == IID_IVxOleControl || riid == IID_IVxPersistState ? S_OK : S_FALSE;
}

template <class F>
HRESULT TVxWizardX::Call(F &&body, REFIID source) noexcept
{
    if (!OnOwnerThread())
        return WrongThread();
    return ComGuard(source, VxWizardXSourceName, body);
}

template <class T, class Field>
HRESULT TVxWizardX::Get(T *Value, const Field &field) noexcept
{
    if (!Value)
        return E_POINTER;
    // A BSTR out value is nulled before the body runs, so after a failure the caller holds null
    // rather than an uninitialised pointer.
    if constexpr (std::is_same_v<T, BSTR>)
        *Value = nullptr;
    return Call([&] { ToCom(Value, field); });
}

// Expanded once per property; the stringised name labels FromCom's range error.
#define VX_IMPL_PROP(name, id, type)                                                               \
    HRESULT TVxWizardX::get_##name(type *Value) noexcept { return Get(Value, FControl->name); }   \
    HRESULT TVxWizardX::put_##name(type Value) noexcept                                           \
    {                                                                                              \
        return Call([&] { FromCom(Value, FControl->name, #name); });                               \
    }
// The methods are written out by hand below, so the method macros expand to nothing here.
#define VX_NO_METHOD(...)
VX_IVXWIZARDX_MEMBERS(VX_NO_METHOD, VX_NO_METHOD, VX_NO_METHOD, VX_IMPL_PROP)

HRESULT TVxWizardX::ShowWizard() noexcept
{
    return Call([&] { FControl->ShowWizard(); });
}

HRESULT TVxWizardX::OpenScript() noexcept
{
    return Call([&] { FControl->OpenScript(); });
}

HRESULT TVxWizardX::Execute() noexcept
{
    return Call([&] { FControl->Execute(); });
}

HRESULT TVxWizardX::SetScript(BSTR script) noexcept
{
    return Call([&] { FControl->SetScript(BstrToString(script)); });
}

HRESULT TVxWizardX::GetScript(BSTR *Value) noexcept
{
    if (!Value)
        return E_POINTER;
    *Value = nullptr;
    return Call([&] { *Value = StringToBstr(FControl->GetScript()); });
}

HRESULT TVxWizardX::LoadFromFile(BSTR filename) noexcept
{
    return Call([&] { FControl->LoadFromFile(BstrToString(filename)); });
}

HRESULT TVxWizardX::SaveToFile(BSTR filename) noexcept
{
    return Call([&] { FControl->SaveToFile(BstrToString(filename)); });
}

HRESULT TVxWizardX::AboutBox() noexcept
{
    return Call([&] { FControl->ShowAboutBox(); });
}

HRESULT TVxWizardX::SetParentWidget(void *parent) noexcept
{
    return Call([&] { FControl->SetParentWidget(static_cast<QWidget *>(parent)); }, IID_IVxOleControl);
}

HRESULT TVxWizardX::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) noexcept
{
    return Call(
        [&] {
            // QRect does not validate, so negative sizes are turned into E_INVALIDARG here, inside
            // Call's body.
            if (width < 0 || height < 0)
                throw EOleSysError(E_INVALIDARG, QStringLiteral("A control cannot have a negative width or height"));
            FControl->SetBounds(QRect(left, top, width, height));
        },
        IID_IVxOleControl);
}

HRESULT TVxWizardX::Load(BSTR state) noexcept
{
    // The BSTR is treated as a byte buffer sized by SysStringByteLen, matching Save's
    // SysAllocStringByteLen, so the state bytes round-trip unchanged.
    return Call([&] { FControl->LoadState(QByteArray(reinterpret_cast<const char *>(state), SysStringByteLen(state))); },
                IID_IVxPersistState);
}

HRESULT TVxWizardX::Save(BSTR *state) noexcept
{
    if (!state)
        return E_POINTER;
    *state = nullptr;
    return Call(
        [&] {
            const QByteArray bytes = FControl->SaveState();
            *state = SysAllocStringByteLen(bytes.constData(), uint32_t(bytes.size()));
            // A null allocation becomes bad_alloc, so it leaves through Call like the body's other
            // errors.
            if (!*state)
                throw std::bad_alloc();
        },
        IID_IVxPersistState);
}
