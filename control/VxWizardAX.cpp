// The in-process server: its class factory and the library's four exports.

#include "VxWizardAX.h"

#include "VxComRegistry.h"
#include "VxComUtil.h"
#include "VxWizardImpl1.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>

extern "C" {
// C linkage keeps these names undecorated, so the component object layer can look them up by name;
// being noexcept, each reports every outcome through its HRESULT.
HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) noexcept;
HRESULT DllCanUnloadNow() noexcept;
HRESULT DllRegisterServer() noexcept;
HRESULT DllUnregisterServer() noexcept;
}

namespace {
// ObjectCount is moved only by ServerObjectCreated and ServerObjectDestroyed, LockCount only by
// LockServer; DllCanUnloadNow reads both, and atomics keep each single step indivisible.
std::atomic<int> ObjectCount{0};
std::atomic<int> LockCount{0};

// What registration records for the one control class.
const QString ClassDescription = QStringLiteral("VxWizardX Control");
// Written both as its own key and under the class's ProgID sub-key, with a Clsid sub-key pointing
// back, so a lookup by either name reaches the other.
const QString ProgID = QStringLiteral("VxWizardAX.VxWizardX");
const QString ThreadingModel = QStringLiteral("Apartment");
// Recompose on resize, cannot link inside, inside-out, activate when visible,
// set client site first; no extra bits.
constexpr uint32_t MiscStatus = 0x20191;
// Appended to the library path in the ToolboxBitmap32 value, giving "<path>,1".
constexpr int ToolboxBitmapID = 1;
const QString VerbEntry = QStringLiteral("Properties,0,2"); // the primary verb (0), flags 0 and 2
// Shared by Fail and every ComGuard call, so errors from the factory and from registration carry
// the same source name.
const char16_t *const FactorySource = u"VxWizardAX";

// Hands message to SetErrorText against IID_IClassFactory, then returns hr unchanged, so a caller
// can write "return Fail(...)".
HRESULT Fail(HRESULT hr, const QString &message)
{
    SetErrorText(IID_IClassFactory, FactorySource, reinterpret_cast<const OLECHAR *>(message.utf16()));
    return hr;
}

// The control factory: one per library, living from load to unload, so its
// own references are not counted. Each CreateInstance makes a new control.
class TVxControlFactory final : public IClassFactory {
public:
    // Both accepted IIDs yield the same pointer; nothing is counted because the factory is never
    // freed.
    HRESULT QueryInterface(REFIID riid, void **ppv) noexcept override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Constant results: the factory is a static object that outlives every reference, so it never
    // deletes itself and callers get no real count.
    uint32_t AddRef() noexcept override { return 2; }
    uint32_t Release() noexcept override { return 1; }

    // Arguments are checked and *ppv cleared before the thread and application checks, so a
    // refused call builds nothing and leaves the caller's pointer null.
    HRESULT CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppv) noexcept override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        // Controls are windows: they need the host's QApplication and live on
        // its user-interface thread.
        const QCoreApplication *app = QCoreApplication::instance();
        // With no application instance this test is skipped, and the QApplication test below then
        // fails with E_FAIL.
        if (app && QThread::currentThread() != app->thread())
            return Fail(RPC_E_WRONG_THREAD, QStringLiteral("Controls can only be created on the user-interface thread"));
        if (!qobject_cast<const QApplication *>(app))
            return Fail(E_FAIL, QStringLiteral("The VxWizardX control needs a QApplication: the host must create "
                                               "one before it creates the control"));
        TVxWizardX *control = nullptr;
        // On a failed result control is never used, and the caller's *ppv stays null.
        HRESULT hr = ComGuard(IID_IClassFactory, FactorySource, [&] { control = new TVxWizardX(); });
        if (FAILED(hr))
            return hr;
        hr = control->QueryInterface(riid, ppv);
        // The pointer from new is released right after QueryInterface, so the caller holds only
        // the reference QueryInterface gave.
        control->Release();
        return hr;
    }

    // A nonzero fLock counts up and zero counts down, never below 0, so an unmatched unlock cannot
    // leave a negative count that blocks DllCanUnloadNow.
    HRESULT LockServer(int32_t fLock) noexcept override
    {
        if (fLock)
            ++LockCount;
        else if (LockCount > 0)
            --LockCount;
        return S_OK;
    }
};

// The single factory: DllGetClassObject hands out its address.
TVxControlFactory Factory;

// The full path of this library, as loaded.
QString LibraryPath()
{
    // dladdr on one of this library's own functions names the file it was loaded from; realpath
    // then makes that absolute and resolves links. Either failure throws EOleSysError, which
    // ComGuard in the register exports reports as a failure.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) || !info.dli_fname)
        throw EOleSysError(E_FAIL, QStringLiteral("Cannot find the path of the loaded library"));
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        throw EOleSysError(E_FAIL, QStringLiteral("Cannot resolve the path \"%1\"").arg(QFile::decodeName(info.dli_fname)));
    return QFile::decodeName(resolved);
}

// Builds "CLSID\\" plus the class GUID string, with an optional sub-key: ClassKey("Verb\\0") ends
// in "\\Verb\\0".
QString ClassKey(const QString &sub = QString())
{
    QString key = QStringLiteral("CLSID\\") + GuidToString(CLSID_VxWizardX);
    return sub.isEmpty() ? key : key + u'\\' + sub;
}

// Attributes handed to RegisterTypeLib; LIBFLAG_FCONTROL marks the library as describing controls.
const TLIBATTR TypeLibAttr = {LIBID_VxWizardAX, VxWizardAXLocale, SYS_WIN32, VxWizardAXMajorVersion,
                              VxWizardAXMinorVersion, LIBFLAG_FCONTROL};

// S_FALSE and other success codes pass. On failure it prefers the store's message; otherwise
// 0x80070005 becomes "Registry update failed (0x80070005)", padded to eight hex digits.
void Check(HRESULT hr)
{
    if (FAILED(hr)) {
        // Keep the store's message for the caller.
        QString message = TakeErrorDescription();
        if (message.isEmpty())
            message = QStringLiteral("Registry update failed (0x%1)").arg(uint32_t(hr), 8, 16, QChar(u'0'));
        throw EOleSysError(E_FAIL, message);
    }
}

// Type library first, then each row in order; the first failure throws and stops, and anything
// already written stays.
void Register()
{
    const QString path = LibraryPath();
    Check(RegisterTypeLib(TypeLibAttr, u"VxWizardAX Library", reinterpret_cast<const OLECHAR *>(path.utf16()),
                          nullptr));
    // A path with a blank needs no short form here: the loader takes any path.
    const QString entries[][3] = {
        {ClassKey(), {}, ClassDescription},
        {ClassKey(QStringLiteral("InprocServer32")), {}, path},
        {ClassKey(QStringLiteral("InprocServer32")), QStringLiteral("ThreadingModel"), ThreadingModel},
        {ProgID, {}, ClassDescription},
        {ProgID + QStringLiteral("\\Clsid"), {}, GuidToString(CLSID_VxWizardX)},
        {ClassKey(QStringLiteral("ProgID")), {}, ProgID},
        {ClassKey(QStringLiteral("Version")), {}, QString::asprintf("%d.%d", VxWizardAXMajorVersion, VxWizardAXMinorVersion)},
        {ClassKey(QStringLiteral("TypeLib")), {}, GuidToString(LIBID_VxWizardAX)},
        {ClassKey(QStringLiteral("MiscStatus")), {}, QStringLiteral("0")},
        {ClassKey(QStringLiteral("MiscStatus\\1")), {}, QString::number(MiscStatus)},
        {ClassKey(QStringLiteral("ToolboxBitmap32")), {}, path + u',' + QString::number(ToolboxBitmapID)},
        {ClassKey(QStringLiteral("Control")), {}, QString()},
        {ClassKey(QStringLiteral("Verb")), {}, QString()},
        {ClassKey(QStringLiteral("Verb\\0")), {}, VerbEntry},
    };
    // Each row is key, value name (empty for the key's default value) and value.
    for (const auto &[key, name, value] : entries)
        Check(ClassesRootSetValue(key, name, value));
}

void Unregister()
{
    // A type library that is not registered needs no removal; one that is
    // must go, or the whole unregistration fails.
    QString unused;
    // The key name takes the versions in hex, "1.0" here; any non-failing result passes Check, but
    // only S_OK leads to removal.
    const HRESULT registered = ClassesRootGetValue(
        QStringLiteral("TypeLib\\%1\\%2.%3")
            .arg(GuidToString(LIBID_VxWizardAX)).arg(VxWizardAXMajorVersion, 0, 16).arg(VxWizardAXMinorVersion, 0, 16),
        QString(), unused);
    Check(registered);
    if (registered == S_OK)
        Check(UnRegisterTypeLib(LIBID_VxWizardAX, VxWizardAXMajorVersion, VxWizardAXMinorVersion, VxWizardAXLocale,
                                SYS_WIN32));
    // Each sub-key before its parent; a missing key is passed over.
    const QString keys[] = {
        ClassKey(QStringLiteral("Verb\\0")), ClassKey(QStringLiteral("Verb")), ClassKey(QStringLiteral("Control")),
        ClassKey(QStringLiteral("ToolboxBitmap32")), ClassKey(QStringLiteral("MiscStatus\\1")),
        ClassKey(QStringLiteral("MiscStatus")), ClassKey(QStringLiteral("TypeLib")), ClassKey(QStringLiteral("Version")),
        ClassKey(QStringLiteral("ProgID")), ProgID + QStringLiteral("\\Clsid"), ProgID,
        ClassKey(QStringLiteral("InprocServer32")), ClassKey(),
    };
    for (const QString &key : keys)
        Check(ClassesRootDeleteKey(key));
}
} // namespace

// Pairs with ServerObjectDestroyed around each control object's life, keeping DllCanUnloadNow from
// allowing unload while one lives.
void ServerObjectCreated() noexcept
{
    ++ObjectCount;
}

void ServerObjectDestroyed() noexcept
{
    --ObjectCount;
}

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // CLSID_VxWizardX is the only class this server hands out.
    if (!(rclsid == CLSID_VxWizardX))
        return CLASS_E_CLASSNOTAVAILABLE;
    return Factory.QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() noexcept
{
    // S_FALSE while any control lives or LockServer holds the server.
    return ObjectCount == 0 && LockCount == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer() noexcept
{
    // Any failure collapses to E_FAIL; the detail stays with the error text ComGuard records under
    // FactorySource.
    const HRESULT hr = ComGuard(IID_IClassFactory, FactorySource, Register);
    return FAILED(hr) ? E_FAIL : S_OK;
}

HRESULT DllUnregisterServer() noexcept
{
    const HRESULT hr = ComGuard(IID_IClassFactory, FactorySource, Unregister);
    return FAILED(hr) ? E_FAIL : S_OK;
}
