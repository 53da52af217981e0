/*
 * Implements IDispatch for IVxWizardX without a type library, using the IVxWizardXMembers table
 * for names and DISPIDs. Invoke checks the thread, interface id, flags, argument count and named
 * arguments, and coerces the single argument to the member's declared type. CallMember then
 * reaches the interface's own virtual get_, put_ or method through VX_IVXWIZARDX_MEMBERS. A
 * failing member comes back as DISP_E_EXCEPTION with EXCEPINFO filled from the thread's error
 * info. Both entry points refuse calls from any thread other than the one that constructed the
 * object.
 */
#include "VxWizardDispatch.h"

#include "VxComUtil.h"

#include <cstring>

namespace {
// Linear search of the member table; null means no entry has the DISPID, which Invoke reports as
// DISP_E_MEMBERNOTFOUND.
const TVxDispMember *FindMember(DISPID id)
{
    for (const auto &m : IVxWizardXMembers)
        if (m.DispId == id)
            return &m;
    return nullptr;
}

// Compares without regard to case; a null caller name never matches, so it yields
// DISP_E_UNKNOWNNAME rather than being read.
bool SameName(const OLECHAR *name, const char *ascii)
{
    return name && QString::fromUtf16(name).compare(QLatin1String(ascii), Qt::CaseInsensitive) == 0;
}

// The one in parameter a method or put takes, if any.
bool TakesArgument(const TVxDispMember &m, bool put)
{
    // A put always takes its new value. A method takes one only if it names a parameter and has no
    // return value, so a method with an out,retval parameter takes none.
    return put || (m.Kind == TVxMemberKind::Method && m.ParamName && !m.RetVal);
}

// Invoke has already coerced the argument to the member's VARTYPE, so the union field read here is
// the one that is set; enumerations fall through to lVal.
template <class T>
T FromVariant(const VARIANT &v)
{
    if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        return v.boolVal;
    else if constexpr (std::is_same_v<T, BSTR>)
        return v.bstrVal;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return v.ulVal;
    else
        return T(v.lVal);
}

// Calls a get (or a method with an out,retval parameter) and moves its value
// into the result.
template <class T, class F>
HRESULT CallGet(F &&get, VARIANT &result)
{
    // Value-initialised, and the result's vt is set only after success, so Invoke's VariantClear
    // on failure has nothing to release.
    T value{};
    HRESULT hr = get(&value);
    if (FAILED(hr))
        return hr;
    // A BSTR's ownership passes to the result VARIANT, which the caller later clears.
    result.vt = VxVarType<T>();
    if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        result.boolVal = value;
    else if constexpr (std::is_same_v<T, BSTR>)
        result.bstrVal = value;
    else if constexpr (std::is_same_v<T, uint32_t>)
        result.ulVal = value;
    else
        result.lVal = int32_t(value);
    return hr;
}

// A member's failure: its code and error text go into EXCEPINFO.
HRESULT Exception(HRESULT hr, EXCEPINFO *excep)
{
    // Without an EXCEPINFO the member's own HRESULT goes back to the caller instead of
    // DISP_E_EXCEPTION.
    if (!excep)
        return hr;
    // Zeroed so every field the error object does not supply, such as the help file and
    // deferred-fill callback, is null.
    std::memset(excep, 0, sizeof(EXCEPINFO));
    excep->scode = hr;
    TComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Out()) == S_OK) {
        info->GetSource(&excep->bstrSource);
        info->GetDescription(&excep->bstrDescription);
    }
    // Falls back to the control's source name when there is no error object, or when it gave no
    // source.
    if (!excep->bstrSource)
        excep->bstrSource = SysAllocString(VxWizardXSourceName);
    return DISP_E_EXCEPTION;
}
} // namespace

HRESULT TVxWizardXDispatch::WrongThread() noexcept
{
    SetErrorText(IID_IVxWizardX, VxWizardXSourceName,
                 u"The control was called from a thread other than the one that created it");
    return RPC_E_WRONG_THREAD;
}

// Reports no type information, so clients must bind by name through GetIDsOfNames.
HRESULT TVxWizardXDispatch::GetTypeInfoCount(uint32_t *pctinfo) noexcept
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

// GetTypeInfoCount reports zero, so every index is out of range.
HRESULT TVxWizardXDispatch::GetTypeInfo(uint32_t, LCID, ITypeInfo **ppTInfo) noexcept
{
    if (!ppTInfo)
        return E_POINTER;
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT TVxWizardXDispatch::GetIDsOfNames(REFIID riid, OLECHAR **rgszNames, uint32_t cNames, LCID,
                                          DISPID *rgDispId) noexcept
{
    if (!OnOwnerThread())
        return WrongThread();
    if (!(riid == GUID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // An empty request succeeds before the pointers are checked, so null arrays are accepted in
    // that case.
    if (cNames == 0)
        return S_OK;
    if (!rgszNames || !rgDispId)
        return E_INVALIDARG;
    // Every slot starts as DISPID_UNKNOWN, so names that fail to resolve stay marked even when the
    // call returns an error.
    for (uint32_t i = 0; i < cNames; ++i)
        rgDispId[i] = DISPID_UNKNOWN;
    const TVxDispMember *member = nullptr;
    for (const auto &m : IVxWizardXMembers) {
        if (SameName(rgszNames[0], m.Name)) {
            member = &m;
            break;
        }
    }
    if (!member)
        return DISP_E_UNKNOWNNAME;
    rgDispId[0] = member->DispId;
    // Further names are parameter names; a parameter's DISPID is its position.
    HRESULT hr = S_OK;
    for (uint32_t i = 1; i < cNames; ++i) {
        // Only a method that takes an argument has a parameter name, and that name maps to DISPID
        // 0, its position. For example, {member, param} gives {member's DISPID, 0}. Any other
        // extra name stays DISPID_UNKNOWN and makes the call return DISP_E_UNKNOWNNAME.
        if (TakesArgument(*member, false) && SameName(rgszNames[i], member->ParamName))
            rgDispId[i] = 0;
        else
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TVxWizardXDispatch::Invoke(DISPID dispIdMember, REFIID riid, LCID, uint16_t wFlags,
                                   DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                   uint32_t *puArgErr) noexcept
{
    if (!OnOwnerThread())
        return WrongThread();
    if (!(riid == GUID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    const DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A null DISPPARAMS is treated as a call with no arguments.
    const DISPPARAMS &params = pDispParams ? *pDispParams : none;
    // Rejects missing arrays, and more named arguments than arguments, before any array is read.
    if ((params.cArgs && !params.rgvarg) || (params.cNamedArgs && !params.rgdispidNamedArgs) ||
        params.cNamedArgs > params.cArgs)
        return E_INVALIDARG;
    const TVxDispMember *m = FindMember(dispIdMember);
    if (!m)
        return DISP_E_MEMBERNOTFOUND;
    const bool put = (wFlags & DISPATCH_PROPERTYPUT) != 0;
    // A property answers to get or put; when both flags are set, put wins. A method answers only
    // to DISPATCH_METHOD and never to a put.
    const bool callable = m->Kind == TVxMemberKind::Property ? put || (wFlags & DISPATCH_PROPERTYGET)
                                                             : !put && (wFlags & DISPATCH_METHOD);
    if (!callable)
        return DISP_E_MEMBERNOTFOUND;
    const bool takesArgument = TakesArgument(*m, put);
    // The count must match exactly, so optional or extra arguments are refused.
    if (params.cArgs != (takesArgument ? 1u : 0u))
        return DISP_E_BADPARAMCOUNT;
    // A put's value must be named DISPID_PROPERTYPUT; a method's parameter
    // may be named by its position.
    const DISPID wanted = put ? DISPID_PROPERTYPUT : 0;
    for (uint32_t i = 0; i < params.cNamedArgs; ++i) {
        if (params.rgdispidNamedArgs[i] != wanted) {
            if (puArgErr)
                *puArgErr = i;
            return DISP_E_PARAMNOTFOUND;
        }
    }
    // With one argument and no named arguments, a put is refused with puArgErr 0.
    if (put && params.cNamedArgs != 1) {
        if (puArgErr)
            *puArgErr = 0;
        return DISP_E_PARAMNOTFOUND;
    }
    VARIANT arg;
    VariantInit(&arg);
    if (takesArgument) {
        // Coerces into a fresh VARIANT, leaving the caller's argument untouched. Out-of-memory
        // passes through; any other failure is reported as a type mismatch on argument 0.
        HRESULT hr = VariantChangeType(&arg, &params.rgvarg[0], 0, m->Type);
        if (hr == E_OUTOFMEMORY)
            return hr;
        if (FAILED(hr)) {
            if (puArgErr)
                *puArgErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
    }
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = CallMember(*m, put, arg, result);
    // arg may own a BSTR made by the coercion, so it is cleared whatever the member returned.
    VariantClear(&arg);
    if (FAILED(hr)) {
        VariantClear(&result);
        return Exception(hr, pExcepInfo);
    }
    if (pVarResult)
        *pVarResult = result; // the caller's variant is expected empty
    else
        VariantClear(&result);
    return S_OK;
}

HRESULT TVxWizardXDispatch::CallMember(const TVxDispMember &m, bool put, const VARIANT &arg,
                                       VARIANT &result) noexcept
{
// VX_IVXWIZARDX_MEMBERS applies one of these four macros to each member, giving one case per
// DISPID.
#define VX_CALL_METHOD(name, id)                                                                   \
    case id:                                                                                       \
        return name();
#define VX_CALL_METHOD_IN(name, id, type, param)                                                   \
    case id:                                                                                       \
        return name(FromVariant<type>(arg));
#define VX_CALL_METHOD_RET(name, id, type)                                                         \
    case id:                                                                                       \
        return CallGet<type>([this](type *v) { return name(v); }, result);
#define VX_CALL_PROP(name, id, type)                                                               \
    case id:                                                                                       \
        return put ? put_##name(FromVariant<type>(arg))                                            \
                   : CallGet<type>([this](type *v) { return get_##name(v); }, result);

    switch (m.DispId) {
        VX_IVXWIZARDX_MEMBERS(VX_CALL_METHOD, VX_CALL_METHOD_IN, VX_CALL_METHOD_RET, VX_CALL_PROP)
    }
    // Reached when the macro list has no case for a DISPID that the table does contain.
    return DISP_E_MEMBERNOTFOUND;
}
