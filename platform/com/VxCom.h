#pragma once
// The component object layer shared by the control library and every host:
// binary-compatible types, interfaces in their fixed virtual-table order,
// string and variant helpers, error information and activation by class id.
//
// Interfaces are abstract classes with pure virtual members only, no data
// and no virtual destructor, so the first word of an object points at slot 0
// exactly as a compiled host expects. Every member is noexcept: no C++
// exception may cross this boundary.

#include <cstddef>
#include <cstdint>

using HRESULT = int32_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR *;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DISPID = int32_t;
using LCID = uint32_t;
using SCODE = int32_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Result codes.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002);
constexpr HRESULT E_POINTER = int32_t(0x80004003);
constexpr HRESULT E_FAIL = int32_t(0x80004005);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000E);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = int32_t(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = int32_t(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = int32_t(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = int32_t(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = int32_t(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = int32_t(0x800401F9);
constexpr HRESULT RPC_E_WRONG_THREAD = int32_t(0x8001010E);
constexpr HRESULT TYPE_E_REGISTRYACCESS = int32_t(0x8002801C);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = int32_t(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = int32_t(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = int32_t(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = int32_t(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = int32_t(0x80020006);
constexpr HRESULT DISP_E_BADVARTYPE = int32_t(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = int32_t(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = int32_t(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = int32_t(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = int32_t(0x8002000E);

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    friend constexpr bool operator==(const GUID &a, const GUID &b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID &;
using REFCLSID = const GUID &;

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
constexpr IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// Variant type codes.
enum : VARTYPE {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_BSTR = 8, VT_DISPATCH = 9,
    VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13, VT_UI4 = 19, VT_INT = 22,
    VT_UINT = 23, VT_BYREF = 0x4000
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int16_t iVal;
        int32_t lVal;
        int32_t intVal;
        uint32_t ulVal;
        uint32_t uintVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown *punkVal;
        IDispatch *pdispVal;
        void *byref;
        void *reserved[2];
    };
};
static_assert(sizeof(VARIANT) == 24);
using VARIANTARG = VARIANT;

struct DISPPARAMS {
    VARIANTARG *rgvarg;        // arguments in reverse order
    DISPID *rgdispidNamedArgs; // DISPIDs of the first cNamedArgs entries of rgvarg
    uint32_t cArgs;
    uint32_t cNamedArgs;
};

struct EXCEPINFO {
    uint16_t wCode;
    uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    uint32_t dwHelpContext;
    void *pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO *);
    SCODE scode;
};

constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

struct ITypeInfo; // type information is not offered (GetTypeInfoCount answers 0)

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void **ppvObject) noexcept = 0;
    virtual uint32_t AddRef() noexcept = 0;
    virtual uint32_t Release() noexcept = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(uint32_t *pctinfo) noexcept = 0;
    virtual HRESULT GetTypeInfo(uint32_t iTInfo, LCID lcid, ITypeInfo **ppTInfo) noexcept = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR **rgszNames, uint32_t cNames, LCID lcid,
                                  DISPID *rgDispId) noexcept = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, uint16_t wFlags,
                           DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                           uint32_t *puArgErr) noexcept = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppvObject) noexcept = 0;
    virtual HRESULT LockServer(int32_t fLock) noexcept = 0;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID *pGUID) noexcept = 0;
    virtual HRESULT GetSource(BSTR *pBstrSource) noexcept = 0;
    virtual HRESULT GetDescription(BSTR *pBstrDescription) noexcept = 0;
    virtual HRESULT GetHelpFile(BSTR *pBstrHelpFile) noexcept = 0;
    virtual HRESULT GetHelpContext(uint32_t *pdwHelpContext) noexcept = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept = 0;
};

// Strings: UTF-16, NUL-terminated, with a 4-byte byte count before the first
// character. A null BSTR is the empty string.
BSTR SysAllocString(const OLECHAR *psz) noexcept;
BSTR SysAllocStringLen(const OLECHAR *strIn, uint32_t ui) noexcept;
void SysFreeString(BSTR bstrString) noexcept;
uint32_t SysStringLen(BSTR pbstr) noexcept;
// The same buffer used for bytes (a length in bytes, not characters).
BSTR SysAllocStringByteLen(const char *psz, uint32_t len) noexcept;
uint32_t SysStringByteLen(BSTR bstr) noexcept;

// Variants.
void VariantInit(VARIANT *pvarg) noexcept;
HRESULT VariantClear(VARIANT *pvarg) noexcept;
HRESULT VariantCopy(VARIANT *pvargDest, const VARIANT *pvargSrc) noexcept;
HRESULT VariantChangeType(VARIANT *pvargDest, const VARIANT *pvarSrc, uint16_t wFlags,
                          VARTYPE vt) noexcept;

// Error information: one slot per thread.
HRESULT SetErrorInfo(uint32_t dwReserved, IErrorInfo *perrinfo) noexcept;
HRESULT GetErrorInfo(uint32_t dwReserved, IErrorInfo **pperrinfo) noexcept;
// Puts a new error object with this source interface, source and description
// into the calling thread's slot.
HRESULT SetErrorText(REFIID source, const OLECHAR *sourceName, const OLECHAR *description) noexcept;

// GUID texts in the braced form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
HRESULT CLSIDFromString(const OLECHAR *lpsz, CLSID *pclsid) noexcept;
int StringFromGUID2(REFIID rguid, OLECHAR *lpsz, int cchMax) noexcept; // chars written incl. NUL, 0 if too small

// Apartments and activation.
constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
HRESULT CoInitializeEx(void *pvReserved, uint32_t dwCoInit) noexcept;
void CoUninitialize() noexcept;
// Fails with CO_E_NOTINITIALIZED on a thread without CoInitializeEx.
// Reads CLSID\{clsid}\InprocServer32 from the registry, loads that library
// (absolute paths only; a loaded library stays loaded) and asks its factory.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, uint32_t dwClsContext, REFIID riid,
                         void **ppv) noexcept;
HRESULT CLSIDFromProgID(const OLECHAR *lpszProgID, CLSID *lpclsid) noexcept;

// Type-library registration: writes and removes TypeLib\{libid}\<major>.<minor>.
enum SYSKIND : int32_t { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
constexpr uint16_t LIBFLAG_FCONTROL = 0x2;
struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    uint16_t wMajorVerNum;
    uint16_t wMinorVerNum;
    uint16_t wLibFlags;
};
// helpString may be null; helpDir null means the folder of fullPath.
HRESULT RegisterTypeLib(const TLIBATTR &attr, const OLECHAR *helpString, const OLECHAR *fullPath,
                        const OLECHAR *helpDir) noexcept;
HRESULT UnRegisterTypeLib(REFIID libID, uint16_t wVerMajor, uint16_t wVerMinor, LCID lcid,
                          SYSKIND syskind) noexcept;

// The four exports of an in-process server.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, void **);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();
