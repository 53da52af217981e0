// A stand-in for the control library, registered under the control's class
// id: it records every call a host makes, in order, and fails the member it
// is told to fail.

#include "VxComHosting.h"
#include "VxComUtil.h"
#include "VxWizardAX_TLB.h"

#include <QStringList>
#include <QWidget>

namespace {
// Every recorded call, in the order made, shared by all controls this library creates;
// FakeControlTakeCalls hands the list out and empties it.
QStringList Calls;
// Name of the member whose calls fail, compared against the member text each call passes to
// Record; for a property put through Invoke this is the DISPID as decimal text.
QString FailOn;

// Appends the call first, so a failing call still shows in the log. Only when member equals FailOn
// does it set error info on IID_IVxWizardX with the text "<member> failed on purpose" and return
// E_FAIL. For example, with FailOn "Execute", Execute is recorded as "Execute" and returns E_FAIL,
// while every other member returns S_OK.
HRESULT Record(const QString &call, const QString &member)
{
    Calls.append(call);
    if (member != FailOn)
        return S_OK;
    SetErrorText(IID_IVxWizardX, u"FakeControl", reinterpret_cast<const OLECHAR *>(
                                                      QStringLiteral("%1 failed on purpose").arg(member).utf16()));
    return E_FAIL;
}

// Renders a VARIANT the way the expected call lists spell it: VARIANT_TRUE becomes -1, zero
// becomes 0 and any other boolean value becomes ?; strings are put in double quotes; VT_I4 is
// written in decimal; any other type shows its vt code.
QString VariantText(const VARIANT &v)
{
    switch (v.vt) {
    case VT_BOOL: return v.boolVal == VARIANT_TRUE ? QStringLiteral("-1") : v.boolVal ? QStringLiteral("?") : QStringLiteral("0");
    case VT_BSTR: return QLatin1Char('"') + BstrToString(v.bstrVal) + QLatin1Char('"');
    case VT_I4: return QString::number(v.lVal);
    default: return QStringLiteral("<vt %1>").arg(v.vt);
    }
}

// One object answers the wizard, control and persistence interfaces, so a host can query from any
// of them to any other. The reference count starts at one, owned by whoever created it.
class TFakeControl final : public IVxWizardX, public IVxOleControl, public IVxPersistState {
public:
    // IUnknown and IDispatch both resolve to the IVxWizardX base, so all three of those queries
    // return the same pointer. Each success adds a reference that the caller must release.
    HRESULT QueryInterface(REFIID riid, void **ppv) noexcept override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IVxWizardX)
            *ppv = static_cast<IVxWizardX *>(this);
        else if (riid == IID_IVxOleControl)
            *ppv = static_cast<IVxOleControl *>(this);
        else if (riid == IID_IVxPersistState)
            *ppv = static_cast<IVxPersistState *>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() noexcept override { return ++FRefs; }
    uint32_t Release() noexcept override
    {
        const uint32_t n = --FRefs;
        if (n == 0)
            delete this;
        return n;
    }

    // Reports no type information, so a host can only reach properties by DISPID through Invoke.
    HRESULT GetTypeInfoCount(uint32_t *n) noexcept override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo **) noexcept override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR **, uint32_t, LCID, DISPID *) noexcept override { return E_NOTIMPL; }
    // Only the standard property-put shape (one argument, named DISPID_PROPERTYPUT) is recorded as
    // "put <id> = <value>", and it fails when FailOn equals the id text. For example, a VT_BOOL
    // true put to 281 is recorded as "put 281 = -1". Any other shape is recorded as "Invoke <id>
    // with flags <flags>" and fails only on "Invoke".
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS *params, VARIANT *, EXCEPINFO *,
                   uint32_t *) noexcept override
    {
        if (flags != DISPATCH_PROPERTYPUT || !params || params->cArgs != 1 || params->cNamedArgs != 1 ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return Record(QStringLiteral("Invoke %1 with flags %2").arg(id).arg(flags), QStringLiteral("Invoke"));
        return Record(QStringLiteral("put %1 = %2").arg(id).arg(VariantText(params->rgvarg[0])), QString::number(id));
    }

// Generators for VX_IVXWIZARDX_MEMBERS. A plain method records and fails by its own name, and the
// _IN form adds its BSTR argument in parentheses. The _RET form nulls the out value first, so the
// caller sees null on success or failure alike. Property accessors record get_ or put_ names and
// pass an empty member.
#define FAKE_METHOD(name, id)                                                                      \
    HRESULT name() noexcept override { return Record(QStringLiteral(#name), QStringLiteral(#name)); }
#define FAKE_METHOD_IN(name, id, type, param)                                                      \
    HRESULT name(type param) noexcept override                                                     \
    {                                                                                              \
        return Record(QStringLiteral(#name "(%1)").arg(BstrToString(param)), QStringLiteral(#name)); \
    }
#define FAKE_METHOD_RET(name, id, type)                                                            \
    HRESULT name(type *Value) noexcept override                                                    \
    {                                                                                              \
        *Value = nullptr;                                                                          \
        return Record(QStringLiteral(#name), QStringLiteral(#name));                               \
    }
#define FAKE_PROP(name, id, type)                                                                  \
    HRESULT get_##name(type *) noexcept override { return Record(QStringLiteral("get_" #name), QString()); } \
    HRESULT put_##name(type) noexcept override { return Record(QStringLiteral("put_" #name), QString()); }
    // Instantiates the four generators above for the member list that VX_IVXWIZARDX_MEMBERS
    // supplies.
    VX_IVXWIZARDX_MEMBERS(FAKE_METHOD, FAKE_METHOD_IN, FAKE_METHOD_RET, FAKE_PROP)

    HRESULT SetParentWidget(void *parent) noexcept override
    {
        // Identifies the parent by its objectName, which is how the expected
        // "SetParentWidget(rgInterface)" arises.
        return Record(QStringLiteral("SetParentWidget(%1)").arg(static_cast<QWidget *>(parent)->objectName()),
                      QStringLiteral("SetParentWidget"));
    }
    HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) noexcept override
    {
        return Record(QStringLiteral("SetBounds(%1, %2, %3, %4)").arg(left).arg(top).arg(width).arg(height),
                      QStringLiteral("SetBounds"));
    }
    // Treats the BSTR as raw bytes: SysStringByteLen counts bytes rather than characters. Those
    // bytes are logged as lowercase hex, matching the form's .state file dumped the same way.
    HRESULT Load(BSTR state) noexcept override
    {
        const QByteArray bytes(reinterpret_cast<const char *>(state), SysStringByteLen(state));
        return Record(QStringLiteral("Load(%1)").arg(QString::fromLatin1(bytes.toHex())), QStringLiteral("Load"));
    }
    // Always hands back a null state, whether the call succeeds or fails.
    HRESULT Save(BSTR *state) noexcept override
    {
        *state = nullptr;
        return Record(QStringLiteral("Save"), QStringLiteral("Save"));
    }

private:
    // The initial reference belongs to CreateInstance, which drops it once the query has added the
    // caller's.
    uint32_t FRefs = 1;
};

// The single factory is a static object: AddRef and Release count nothing and return fixed values,
// and it never deletes itself.
class TFakeFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) noexcept override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory *>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 2; }
    uint32_t Release() noexcept override { return 1; }
    // Builds a control holding one reference, then queries the requested interface, which adds the
    // caller's reference on success. Dropping the creation reference afterwards leaves the caller
    // as sole owner on success. On E_NOINTERFACE the count reaches zero and the control deletes
    // itself. The outer pointer is ignored.
    HRESULT CreateInstance(IUnknown *, REFIID riid, void **ppv) noexcept override
    {
        auto *control = new TFakeControl;
        const HRESULT hr = control->QueryInterface(riid, ppv);
        control->Release();
        return hr;
    }
    HRESULT LockServer(int32_t) noexcept override { return S_OK; }
} Factory;
} // namespace

extern "C" {
// Looked up by name by the COM-style loader. It clears *ppv first, so a refused class leaves null,
// and it hands out the static factory only for CLSID_VxWizardX.
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) noexcept
{
    *ppv = nullptr;
    return rclsid == CLSID_VxWizardX ? Factory.QueryInterface(riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
}

// For the test: the calls so far (taken), and the member to fail ("" for none;
// a property put by its DISPID, e.g. "272").
__attribute__((visibility("default"))) void FakeControlTakeCalls(QStringList *out)
{
    *out = Calls;
    // Clearing makes each take return only the calls made since the previous take, so callers can
    // check one action at a time.
    Calls.clear();
}
__attribute__((visibility("default"))) void FakeControlFailOn(const QString *member)
{
    FailOn = *member;
}
}
