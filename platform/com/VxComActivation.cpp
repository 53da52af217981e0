// Apartments, activation by class id or ProgID and type-library
// registration, the last two driven by the registrations under
// HKEY_CLASSES_ROOT.

#include "VxComRegistry.h"
#include "VxComUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {
const char16_t *const ActivationSource = u"VxCom";

// Records message as the calling thread's error text under GUID_NULL and hands hr back, so each
// failure path is a single return.
HRESULT Fail(HRESULT hr, const QString &message)
{
    SetErrorText(GUID_NULL, ActivationSource, reinterpret_cast<const OLECHAR *>(message.utf16()));
    return hr;
}

// Servers loaded so far, by path. A loaded library is never unloaded: it may
// have created objects (Qt's among them) that outlive every reference.
std::mutex ServersLock;
std::map<QString, LPFNGETCLASSOBJECT> Servers;

// Finds the cached DllGetClassObject for this exact path text, or loads the library and caches it.
// Lookup, load and insert all run under ServersLock, so two threads asking for one path insert it
// once.
HRESULT LoadServer(const QString &path, LPFNGETCLASSOBJECT &getClassObject)
{
    if (!QDir::isAbsolutePath(path))
        return Fail(CO_E_DLLNOTFOUND,
                    QStringLiteral("The server path \"%1\" is not an absolute path").arg(path));
    std::lock_guard<std::mutex> lock(ServersLock);
    auto it = Servers.find(path);
    if (it != Servers.end()) {
        getClassObject = it->second;
        return S_OK;
    }
    // Clears any pending dlerror text so that the message read after a failed dlopen belongs to
    // this call.
    dlerror();
    // RTLD_NOW resolves every symbol here, so a server with unresolved imports fails at load
    // rather than in the middle of a call. RTLD_NODELETE keeps it mapped, matching the
    // never-unload rule.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char *why = dlerror();
        return Fail(CO_E_DLLNOTFOUND, QStringLiteral("Cannot load \"%1\": %2")
                                          .arg(path, QString::fromLocal8Bit(why ? why : "unknown error")));
    }
    // When the export is missing nothing is cached, so a later call with the same path tries the
    // load again.
    auto fn = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
    if (!fn)
        return Fail(CO_E_ERRORINDLL, QStringLiteral("\"%1\" has no DllGetClassObject").arg(path));
    Servers.emplace(path, fn);
    getClassObject = fn;
    return S_OK;
}

// CoInitializeEx calls not yet undone on this thread.
thread_local int ApartmentInits = 0;

// Versions are written in hex without padding: major 1, minor 10 gives TypeLib\{libid}\1.a.
QString TypeLibVersionKey(const GUID &libID, uint16_t major, uint16_t minor)
{
    return QStringLiteral("TypeLib\\%1\\%2.%3")
        .arg(GuidToString(libID), QString::number(major, 16), QString::number(minor, 16));
}

QString PlatformKey(LCID lcid, SYSKIND syskind)
{
    static const char *const names[] = {"win16", "win32", "mac", "win64"};
    // A syskind outside 0..3 falls back to win32. The lcid is hex too, so lcid 0x409 with
    // SYS_WIN64 gives 409\win64.
    const char *name = unsigned(syskind) < 4 ? names[syskind] : "win32";
    return QString::number(lcid, 16) + u'\\' + QLatin1String(name);
}
} // namespace

// Only counts calls on this thread; both arguments are ignored. The first call gives S_OK, later
// ones S_FALSE, and each is undone by one CoUninitialize.
HRESULT CoInitializeEx(void *, uint32_t) noexcept
{
    return ApartmentInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() noexcept
{
    // Extra calls at zero are ignored, so the count never goes negative.
    if (ApartmentInits > 0)
        --ApartmentInits;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, uint32_t dwClsContext, REFIID riid,
                         void **ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (ApartmentInits == 0)
        return Fail(CO_E_NOTINITIALIZED, QStringLiteral("CoInitializeEx has not been called on this thread"));
    try {
        const QString clsid = GuidToString(rclsid);
        if (!(dwClsContext & CLSCTX_INPROC_SERVER))
            return Fail(REGDB_E_CLASSNOTREG, QStringLiteral("Only in-process servers are available"));
        QString path;
        // The default value of InprocServer32 holds the server path. A missing key and an empty
        // value both mean the class is not registered, while a store error passes its own code
        // through.
        HRESULT hr = ClassesRootGetValue(QStringLiteral("CLSID\\%1\\InprocServer32").arg(clsid), QString(), path);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE || path.isEmpty())
            return Fail(REGDB_E_CLASSNOTREG, QStringLiteral("Class %1 is not registered").arg(clsid));
        LPFNGETCLASSOBJECT getClassObject = nullptr;
        hr = LoadServer(path, getClassObject);
        if (FAILED(hr))
            return hr;
        TComPtr<IClassFactory> factory;
        // Any failure from the server's export is returned unchanged. The factory reference is
        // released by TComPtr on return, after CreateInstance has finished.
        hr = getClassObject(rclsid, IID_IClassFactory, factory.OutVoid());
        if (FAILED(hr))
            return hr;
        // A server that reports success yet hands back no factory is turned into an error here, so
        // it is never dereferenced.
        if (!factory)
            return Fail(CO_E_ERRORINDLL, QStringLiteral("\"%1\" returned no class factory").arg(path));
        return factory->CreateInstance(pUnkOuter, riid, ppv);
    } catch (...) {
        return Fail(E_UNEXPECTED, QStringLiteral("Unexpected error while creating an object"));
    }
}

HRESULT CLSIDFromProgID(const OLECHAR *lpszProgID, CLSID *lpclsid) noexcept
{
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    try {
        const QString progID = QString::fromUtf16(lpszProgID);
        QString text;
        // An empty ProgID counts as unregistered without a registry lookup.
        HRESULT hr = progID.isEmpty() ? S_FALSE : ClassesRootGetValue(progID + QStringLiteral("\\Clsid"), QString(), text);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE || !StringToGuid(text, *lpclsid))
            return Fail(CO_E_CLASSSTRING, QStringLiteral("No class is registered as \"%1\"").arg(progID));
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT RegisterTypeLib(const TLIBATTR &attr, const OLECHAR *helpString, const OLECHAR *fullPath,
                        const OLECHAR *helpDir) noexcept
{
    try {
        const QString path = fullPath ? QString::fromUtf16(fullPath) : QString();
        // A null or relative fullPath is rejected before any key is written.
        if (!QDir::isAbsolutePath(path))
            return E_INVALIDARG;
        const QString base = TypeLibVersionKey(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum);
        const QString dir = helpDir ? QString::fromUtf16(helpDir) : QFileInfo(path).absolutePath();
        // For version 1.0, lcid 0 and SYS_WIN32 this writes TypeLib\{libid}\1.0 = helpString,
        // 1.0\0\win32 = path, 1.0\FLAGS = flags in decimal and 1.0\HELPDIR = dir.
        const std::pair<QString, QString> entries[] = {
            {base, helpString ? QString::fromUtf16(helpString) : QString()},
            {base + u'\\' + PlatformKey(attr.lcid, attr.syskind), path},
            {base + QStringLiteral("\\FLAGS"), QString::number(attr.wLibFlags)},
            {base + QStringLiteral("\\HELPDIR"), dir},
        };
        // Entries are written in order; a failure stops the loop and leaves the earlier entries in
        // place.
        for (const auto &[key, value] : entries)
            if (FAILED(ClassesRootSetValue(key, QString(), value)))
                return TYPE_E_REGISTRYACCESS;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT UnRegisterTypeLib(REFIID libID, uint16_t wVerMajor, uint16_t wVerMinor, LCID lcid,
                          SYSKIND syskind) noexcept
{
    try {
        const QString base = TypeLibVersionKey(libID, wVerMajor, wVerMinor);
        QString unused;
        HRESULT hr = ClassesRootGetValue(base, QString(), unused);
        // A missing version key and an unreadable store both end here as TYPE_E_REGISTRYACCESS.
        if (hr != S_OK)
            return Fail(TYPE_E_REGISTRYACCESS, QStringLiteral("The type library %1 is not registered")
                                                   .arg(GuidToString(libID)));
        // The library's own entry must go; a key under it makes this fail.
        const QString platform = base + u'\\' + PlatformKey(lcid, syskind);
        if (FAILED(ClassesRootDeleteKey(platform)))
            return Fail(TYPE_E_REGISTRYACCESS, QStringLiteral("Cannot remove the type library entry %1: %2")
                                                   .arg(platform, TakeErrorDescription()));
        // Parents go only when nothing else is registered under them.
        const QString keys[] = {platform.section(u'\\', 0, -2), base + QStringLiteral("\\FLAGS"),
                                base + QStringLiteral("\\HELPDIR"), base, base.section(u'\\', 0, -2)};
        for (const QString &key : keys) {
            hr = ClassesRootDeleteKey(key);
            // E_ACCESSDENIED means the key still holds something else, such as another platform or
            // version. The loop stops there and the call still succeeds. A key that is already
            // missing gives S_FALSE and the loop goes on.
            if (hr == E_ACCESSDENIED)
                break;
            if (FAILED(hr))
                return Fail(TYPE_E_REGISTRYACCESS, QStringLiteral("Cannot remove the type library entry %1: %2")
                                                       .arg(key, TakeErrorDescription()));
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
