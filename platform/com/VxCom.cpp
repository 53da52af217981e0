// Strings, variants, GUID texts and error information.

#include "VxComUtil.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

// ---------------------------------------------------------------- strings

BSTR SysAllocStringByteLen(const char *psz, uint32_t len) noexcept
{
    // The byte count and the two-byte terminator must fit the 32-bit prefix.
    if (len > std::numeric_limits<uint32_t>::max() - sizeof(uint32_t) - 2)
        return nullptr;
    // The block is a 4-byte byte count, the data, then two zero bytes; the caller gets a pointer
    // past the count. For len 6 the block is 12 bytes and the result is block + 4.
    auto *block = static_cast<char *>(std::malloc(sizeof(uint32_t) + size_t(len) + 2));
    if (!block)
        return nullptr;
    std::memcpy(block, &len, sizeof(uint32_t));
    char *data = block + sizeof(uint32_t);
    // Without a source the string is len zero bytes.
    if (psz)
        std::memcpy(data, psz, len);
    else
        std::memset(data, 0, len);
    data[len] = 0;
    data[len + 1] = 0;
    return reinterpret_cast<BSTR>(data);
}

BSTR SysAllocStringLen(const OLECHAR *strIn, uint32_t ui) noexcept
{
    // ui counts two-byte characters; the guard keeps ui * 2 from wrapping, since 0x80000000 would
    // become 0 bytes.
    if (ui > std::numeric_limits<uint32_t>::max() / 2)
        return nullptr;
    return SysAllocStringByteLen(reinterpret_cast<const char *>(strIn), ui * 2);
}

BSTR SysAllocString(const OLECHAR *psz) noexcept
{
    if (!psz)
        return nullptr;
    // The length runs to the first zero character, which is not counted.
    return SysAllocStringLen(psz, uint32_t(std::char_traits<char16_t>::length(psz)));
}

void SysFreeString(BSTR bstrString) noexcept
{
    // The string pointer sits 4 bytes into the allocation, so the free starts from the count.
    if (bstrString)
        std::free(reinterpret_cast<char *>(bstrString) - sizeof(uint32_t));
}

uint32_t SysStringByteLen(BSTR bstr) noexcept
{
    if (!bstr)
        return 0;
    uint32_t len;
    // The count is copied out with memcpy, so its address needs no particular alignment.
    std::memcpy(&len, reinterpret_cast<char *>(bstr) - sizeof(uint32_t), sizeof(uint32_t));
    return len;
}

uint32_t SysStringLen(BSTR pbstr) noexcept
{
    // An odd byte count loses its last byte here: 7 bytes give 3 characters.
    return SysStringByteLen(pbstr) / 2;
}

QString BstrToString(BSTR b)
{
    // The length comes from the count, not a terminator, so embedded zero characters are kept; a
    // null string gives a null QString.
    return b ? QString(reinterpret_cast<const QChar *>(b), qsizetype(SysStringLen(b))) : QString();
}

BSTR StringToBstr(const QString &s)
{
    // A failed allocation is thrown rather than returned as a null string, which callers could not
    // tell from an empty value.
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(s.utf16()), uint32_t(s.size()));
    if (!b)
        throw std::bad_alloc();
    return b;
}

// ---------------------------------------------------------------- GUID texts

QString GuidToString(const GUID &g)
{
    // Upper-case hex in the usual braced layout: Data1 as 8 digits, Data2 and Data3 as 4, Data4 as
    // two bytes, a dash, then six bytes.
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                             g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                             g.Data4[5], g.Data4[6], g.Data4[7]);
}

bool StringToGuid(const QString &text, GUID &g)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes at fixed places.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}')
        return false;
    uint8_t bytes[16];
    int n = 0;
    // Positions 1 to 36 hold 32 hex digits read in pairs, in either case, giving 16 bytes; a dash
    // is required exactly at 9, 14, 19 and 24.
    for (int i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != u'-')
                return false;
            ++i;
            continue;
        }
        int v[2];
        for (int k = 0; k < 2; ++k) {
            char16_t c = text[i + k].unicode();
            if (c >= u'0' && c <= u'9')
                v[k] = c - u'0';
            else if (c >= u'a' && c <= u'f')
                v[k] = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                v[k] = c - u'A' + 10;
            else
                return false;
        }
        bytes[n++] = uint8_t(v[0] * 16 + v[1]);
        i += 2;
    }
    // The first fields are assembled most significant byte first in text order: "{01020304-" gives
    // Data1 0x01020304.
    g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return true;
}

HRESULT CLSIDFromString(const OLECHAR *lpsz, CLSID *pclsid) noexcept
{
    if (!pclsid)
        return E_POINTER;
    if (!lpsz)
        return CO_E_CLASSSTRING;
    // Any text StringToGuid refuses, including one without braces, gives CO_E_CLASSSTRING.
    return StringToGuid(QString::fromUtf16(lpsz), *pclsid) ? S_OK : CO_E_CLASSSTRING;
}

int StringFromGUID2(REFIID rguid, OLECHAR *lpsz, int cchMax) noexcept
{
    // The buffer needs 39 characters, 38 for the text and one terminator; the result counts the
    // terminator, or is 0 when the buffer is null or short.
    if (!lpsz || cchMax < 39)
        return 0;
    const QString s = GuidToString(rguid);
    std::memcpy(lpsz, s.utf16(), 38 * sizeof(OLECHAR));
    lpsz[38] = 0;
    return 39;
}

// ---------------------------------------------------------------- variants

void VariantInit(VARIANT *pvarg) noexcept
{
    if (pvarg) {
        // The whole union is zeroed, so no stale pointer survives next to VT_EMPTY.
        std::memset(pvarg, 0, sizeof(VARIANT));
        pvarg->vt = VT_EMPTY;
    }
}

static bool IsKnownType(VARTYPE vt)
{
    // A reference variant counts as known because clearing it frees nothing.
    if (vt & VT_BYREF)
        return true; // the referenced data belongs to the caller
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R8: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_UI4:
    case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

HRESULT VariantClear(VARIANT *pvarg) noexcept
{
    if (!pvarg)
        return E_INVALIDARG;
    // An unknown type is refused and the variant left as it was.
    if (!IsKnownType(pvarg->vt))
        return DISP_E_BADVARTYPE;
    // Only strings and interfaces own anything here: the string is freed, the interface released,
    // and the variant reset to empty.
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if ((pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) && pvarg->punkVal)
        pvarg->punkVal->Release();
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANT *pvargDest, const VARIANT *pvargSrc) noexcept
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    if (!IsKnownType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    // The copy is completed before the destination is cleared, so a failure leaves the destination
    // intact; strings are duplicated byte for byte, odd lengths included, and interfaces gain a
    // reference.
    VARIANT copy = *pvargSrc;
    if (copy.vt == VT_BSTR && copy.bstrVal) {
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char *>(pvargSrc->bstrVal),
                                             SysStringByteLen(pvargSrc->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
        copy.punkVal->AddRef();
    }
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The destination could not be cleared, so the copy's own string or reference is given
        // back.
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

namespace {
// A source value reduced to one of the few shapes conversions work from.
struct TScalar {
    enum { Empty, Int, Real, Bool, Text } Kind = Int;
    int64_t I = 0;
    double R = 0;
    QString S;
};

// Reads the source, following one level of reference; false when the type
// has no scalar value (null, error, objects, unknown types).
bool ReadScalar(const VARIANT &v, TScalar &out)
{
    VARTYPE vt = v.vt;
    const void *p = &v.iVal;
    // One level of reference is followed; a reference to a variant is read only when that inner
    // variant is not itself a reference.
    if (vt & VT_BYREF) {
        if (!v.byref)
            return false;
        vt = VARTYPE(vt & ~VT_BYREF);
        if (vt == VT_VARIANT) {
            const auto *inner = static_cast<const VARIANT *>(v.byref);
            return !(inner->vt & VT_BYREF) && ReadScalar(*inner, out);
        }
        p = v.byref;
    }
    switch (vt) {
    case VT_EMPTY: out.Kind = TScalar::Empty; out.I = 0; return true;
    case VT_I2: out.Kind = TScalar::Int; out.I = *static_cast<const int16_t *>(p); return true;
    case VT_I4: case VT_INT: out.Kind = TScalar::Int; out.I = *static_cast<const int32_t *>(p); return true;
    case VT_UI4: case VT_UINT: out.Kind = TScalar::Int; out.I = *static_cast<const uint32_t *>(p); return true;
    case VT_R8: out.Kind = TScalar::Real; out.R = *static_cast<const double *>(p); return true;
    case VT_BOOL:
        out.Kind = TScalar::Bool;
        // Any nonzero VARIANT_BOOL reads as -1, so later conversions see one true value.
        out.I = *static_cast<const VARIANT_BOOL *>(p) ? -1 : 0;
        return true;
    case VT_BSTR: out.Kind = TScalar::Text; out.S = BstrToString(*static_cast<const BSTR *>(p)); return true;
    default: return false;
    }
}

bool ParseNumber(const QString &text, double &value)
{
    // Whitespace is trimmed and a leading plus skipped, which from_chars would refuse; the whole
    // text must be consumed and finite: " +2.5 " gives 2.5, while "2.5x" and "inf" fail.
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    const char *b = s.data() + (s[0] == '+' ? 1 : 0), *e = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && ptr == e && std::isfinite(value);
}

// The value as a whole number, halves rounded to even.
HRESULT ToInteger(const TScalar &s, double &value)
{
    switch (s.Kind) {
    case TScalar::Empty: case TScalar::Int: case TScalar::Bool: value = double(s.I); return S_OK;
    case TScalar::Real: value = s.R; break;
    case TScalar::Text:
        if (!ParseNumber(s.S, value))
            return DISP_E_TYPEMISMATCH;
        break;
    }
    // Only a real can be non-finite here, and a NaN or infinity counts as overflow.
    if (!std::isfinite(value))
        return DISP_E_OVERFLOW;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    value = std::nearbyint(value);
    return S_OK;
}

template <class T>
HRESULT ToRange(const TScalar &s, T &out)
{
    double v;
    HRESULT hr = ToInteger(s, v);
    if (FAILED(hr))
        return hr;
    // The range check uses the rounded value: 32767.5 rounds to 32768 and overflows VT_I2.
    if (v < double(std::numeric_limits<T>::min()) || v > double(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    out = T(v);
    return S_OK;
}
} // namespace

HRESULT VariantChangeType(VARIANT *pvargDest, const VARIANT *pvarSrc, uint16_t wFlags,
                          VARTYPE vt) noexcept
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    // Equal types are copied without conversion, reference variants included; wFlags is not read.
    if (pvarSrc->vt == vt)
        return VariantCopy(pvargDest, pvarSrc);
    try {
        VARIANT r;
        VariantInit(&r);
        // An empty target needs no source value, so even a null or object source converts.
        if (vt != VT_EMPTY) {
            TScalar s;
            if (!ReadScalar(*pvarSrc, s))
                return DISP_E_TYPEMISMATCH;
            HRESULT hr = S_OK;
            switch (vt) {
            case VT_I2: hr = ToRange(s, r.iVal); break;
            case VT_I4: case VT_INT: hr = ToRange(s, r.lVal); break;
            case VT_UI4: case VT_UINT: hr = ToRange(s, r.ulVal); break;
            case VT_R8:
                // Text must parse as a whole number text; integers and booleans convert directly,
                // so true becomes -1.0.
                if (s.Kind == TScalar::Real)
                    r.dblVal = s.R;
                else if (s.Kind == TScalar::Text)
                    hr = ParseNumber(s.S, r.dblVal) ? S_OK : DISP_E_TYPEMISMATCH;
                else
                    r.dblVal = double(s.I);
                break;
            case VT_BOOL:
                if (s.Kind == TScalar::Text) {
                    const QString t = s.S.trimmed();
                    double d;
                    // Text is True or False in any case, or a number that is true when nonzero:
                    // "0" is false, "2" true, "yes" a mismatch.
                    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
                        r.boolVal = VARIANT_TRUE;
                    else if (t.compare(u"False", Qt::CaseInsensitive) == 0)
                        r.boolVal = VARIANT_FALSE;
                    else if (ParseNumber(t, d))
                        r.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
                    else
                        hr = DISP_E_TYPEMISMATCH;
                } else {
                    r.boolVal = (s.Kind == TScalar::Real ? s.R != 0 : s.I != 0) ? VARIANT_TRUE : VARIANT_FALSE;
                }
                break;
            case VT_BSTR: {
                QString t;
                switch (s.Kind) {
                case TScalar::Empty: break;
                case TScalar::Int: t = QString::number(s.I); break;
                // Reals keep 15 significant digits; an empty source gives an empty string.
                case TScalar::Real: t = QString::number(s.R, 'g', 15); break;
                case TScalar::Bool: t = s.I ? QStringLiteral("True") : QStringLiteral("False"); break;
                case TScalar::Text: t = s.S; break;
                }
                r.bstrVal = StringToBstr(t);
                break;
            }
            default:
                // Any other target type is a mismatch; r still holds nothing to free.
                return DISP_E_TYPEMISMATCH;
            }
            if (FAILED(hr))
                return hr;
            r.vt = vt;
        }
        // The destination is cleared only after the conversion succeeded; if clearing fails, the
        // new value is freed and the destination left alone.
        HRESULT hr = VariantClear(pvargDest);
        if (FAILED(hr)) {
            VariantClear(&r);
            return hr;
        }
        *pvargDest = r;
        return S_OK;
    } catch (const std::bad_alloc &) {
        // StringToBstr throws on a failed allocation, which becomes E_OUTOFMEMORY.
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// ---------------------------------------------------------------- error information

namespace {
class TErrorObject final : public IErrorInfo {
public:
    TErrorObject(const GUID &g, QString source, QString description)
        : FGuid(g), FSource(std::move(source)), FDescription(std::move(description))
    {
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) noexcept override
    {
        if (!ppv)
            return E_POINTER;
        // Only IUnknown and IErrorInfo are answered, both with the same pointer and a new
        // reference.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *ppv = static_cast<IErrorInfo *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1 for the creator; the last Release deletes the object.
    uint32_t AddRef() noexcept override { return ++FRefs; }
    uint32_t Release() noexcept override
    {
        const uint32_t n = --FRefs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT GetGUID(GUID *p) noexcept override
    {
        if (!p)
            return E_POINTER;
        *p = FGuid;
        return S_OK;
    }
    HRESULT GetSource(BSTR *p) noexcept override { return Text(FSource, p); }
    HRESULT GetDescription(BSTR *p) noexcept override { return Text(FDescription, p); }
    // The help file is an allocated empty string, not a null one.
    HRESULT GetHelpFile(BSTR *p) noexcept override { return Text(QString(), p); }
    HRESULT GetHelpContext(uint32_t *p) noexcept override
    {
        if (!p)
            return E_POINTER;
        *p = 0;
        return S_OK;
    }

private:
    static HRESULT Text(const QString &s, BSTR *p) noexcept
    {
        if (!p)
            return E_POINTER;
        *p = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(s.utf16()), uint32_t(s.size()));
        // A null string here means the allocation failed.
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    std::atomic<uint32_t> FRefs{1};
    GUID FGuid;
    QString FSource, FDescription;
};

// Releases the thread's error object when the thread ends.
struct TErrorSlot {
    IErrorInfo *Info = nullptr;
    ~TErrorSlot()
    {
        if (Info)
            Info->Release();
    }
};
// Each thread has its own slot, so an error set on one thread is never taken on another.
thread_local TErrorSlot ErrorSlot;
} // namespace

HRESULT SetErrorInfo(uint32_t, IErrorInfo *perrinfo) noexcept
{
    // The new object gains its reference before the old is released, so setting the object already
    // held does not free it.
    if (perrinfo)
        perrinfo->AddRef();
    if (ErrorSlot.Info)
        ErrorSlot.Info->Release();
    ErrorSlot.Info = perrinfo;
    return S_OK;
}

HRESULT GetErrorInfo(uint32_t, IErrorInfo **pperrinfo) noexcept
{
    if (!pperrinfo)
        return E_POINTER;
    // Taking the error object empties the slot.
    *pperrinfo = ErrorSlot.Info;
    // The slot's reference passes to the caller, who must release it; with no object the result is
    // S_FALSE.
    ErrorSlot.Info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}

HRESULT SetErrorText(REFIID source, const OLECHAR *sourceName, const OLECHAR *description) noexcept
{
    try {
        auto *e = new TErrorObject(source, sourceName ? QString::fromUtf16(sourceName) : QString(),
                                   description ? QString::fromUtf16(description) : QString());
        // The slot takes its own reference, and dropping the creator's leaves it the only holder.
        SetErrorInfo(0, e);
        e->Release();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

QString TakeErrorDescription()
{
    IErrorInfo *info = nullptr;
    // Reading the description also clears the thread's error, so a second call returns an empty
    // string.
    if (GetErrorInfo(0, &info) != S_OK)
        return QString();
    BSTR text = nullptr;
    // A failed GetDescription leaves text null, which becomes an empty string.
    info->GetDescription(&text);
    info->Release();
    const QString s = BstrToString(text);
    SysFreeString(text);
    return s;
}
