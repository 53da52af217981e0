// The control library seen as a host sees it: loaded by class id through the
// component object layer, called through raw virtual-table slots and through
// IDispatch.

#include "OdbcTestSupport.h"
#include "QELImporter.h"
#include "Registry.h"
#include "UiTestSupport.h"
#include "VxComHosting.h"
#include "VxComRegistry.h"
#include "VxComUtil.h"
#include "VxWizardAX_TLB.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace {

const QString LibraryPath = QStringLiteral(VX_WIZARDAX_PATH);

// The library's exports, as a registration tool or a host finds them.
struct TExports {
    // Path of the built control library, supplied by the build as VX_WIZARDAX_PATH. The tests load
    // it directly, and the registration tool test copies it into another folder.
    void *Handle = dlopen(QFile::encodeName(LibraryPath).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // Casts the symbol's address to the function type F. dlsym answers null for a name the library
    // does not export, and SetUp checks all four entry points for that.
    template <class F>
    F Get(const char *name) const { return reinterpret_cast<F>(dlsym(Handle, name)); }
    // The four entry points a COM server exports. They are resolved once, when the shared instance
    // is built, and every test then uses the same pointers.
    LPFNGETCLASSOBJECT GetClassObject = Get<LPFNGETCLASSOBJECT>("DllGetClassObject");
    LPFNCANUNLOADNOW CanUnloadNow = Get<LPFNCANUNLOADNOW>("DllCanUnloadNow");
    LPFNREGISTERSERVER Register = Get<LPFNREGISTERSERVER>("DllRegisterServer");
    LPFNREGISTERSERVER Unregister = Get<LPFNREGISTERSERVER>("DllUnregisterServer");
};

// The function-local static opens the library and resolves its symbols on first use only. Every
// test in the process shares that one handle, so counts such as live objects carry over between
// tests.
const TExports &Exports()
{
    static const TExports exports;
    return exports;
}

// A raw virtual-table call, as code compiled against the interface makes it.
template <class T>
HRESULT SlotCall(IUnknown *object, int slot, T arg)
{
    using Fn = HRESULT (*)(IUnknown *, T);
    // The first pointer-sized word of a COM object is its virtual-table pointer. Slots 0 to 2
    // belong to IUnknown and 3 to 6 to IDispatch, so the control's own first member, ShowWizard,
    // sits at slot 7.
    void **table = *reinterpret_cast<void ***>(object);
    // The object goes in as the first argument, where a member call puts its this pointer. The
    // call skips the compiled interface entirely, so a wrong slot in the library shows up here.
    return reinterpret_cast<Fn>(table[slot])(object, arg);
}

// The same raw call for members that take nothing but the object, such as ShowWizard, Execute and
// AboutBox.
HRESULT SlotCall0(IUnknown *object, int slot)
{
    using Fn = HRESULT (*)(IUnknown *);
    void **table = *reinterpret_cast<void ***>(object);
    return reinterpret_cast<Fn>(table[slot])(object);
}

// Returns a VARIANT with only its type set. The caller fills in the payload for that type, or a
// get slot writes it straight into the union.
VARIANT Var(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
// VarStr allocates a BSTR that the VARIANT then owns. Invoke clears its argument variants after
// the call, which frees that string once.
VARIANT VarI4(int32_t i) { VARIANT v = Var(VT_I4); v.lVal = i; return v; }
VARIANT VarStr(const QString &s) { VARIANT v = Var(VT_BSTR); v.bstrVal = StringToBstr(s); return v; }

// IDispatch::Invoke with the arguments in their natural order.
struct TInvoke {
    // hr starts as E_FAIL, so a TInvoke that never reached Invoke reads as a failure. ArgErr
    // starts at 0xFFFFFFFF as the "not set" mark that the late-bound cases compare against.
    HRESULT hr = E_FAIL;
    VARIANT Result = Var(VT_EMPTY);
    EXCEPINFO Excep{};
    uint32_t ArgErr = 0xFFFFFFFF;
    // Frees what Invoke handed back: the result variant and the two strings of the exception
    // information. A field the control never filled stays empty or null, so freeing it does
    // nothing.
    ~TInvoke()
    {
        VariantClear(&Result);
        SysFreeString(Excep.bstrSource);
        SysFreeString(Excep.bstrDescription);
    }
};

// IDispatch::Invoke expects its arguments last to first, so callers list them in natural order and
// they are reversed here. riid defaults to GUID_NULL, the value Invoke requires; one test passes
// IID_IDispatch to see it refused.
void Invoke(TInvoke &r, IDispatch *d, DISPID id, uint16_t flags, std::vector<VARIANT> args = {},
            std::vector<DISPID> named = {}, REFIID riid = GUID_NULL)
{
    // reversed holds bitwise copies, and their BSTRs still belong to the variants in args. That is
    // why only args is cleared after the call: each string is freed once.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // The fields in order are the argument array, the named-argument DISPIDs, and the two counts.
    // An empty vector gives a count of 0, so its data pointer is never read.
    DISPPARAMS params{reversed.data(), named.data(), uint32_t(reversed.size()), uint32_t(named.size())};
    // Locale 0. Result, exception information and argument index land in r, so the caller can
    // inspect them and r's destructor frees them.
    r.hr = d->Invoke(id, riid, 0, flags, &params, &r.Result, &r.Excep, &r.ArgErr);
    // Frees every argument whether or not the call succeeded. The control must therefore copy
    // anything it keeps from an argument.
    for (VARIANT &v : args)
        VariantClear(&v);
}

// Puts a value through IDispatch as late-bound hosts do: one argument named DISPID_PROPERTYPUT.
HRESULT InvokePut(IDispatch *d, DISPID id, VARIANT value)
{
    // A put whose single value is not named DISPID_PROPERTYPUT is refused with
    // DISP_E_PARAMNOTFOUND, as the "put value not named" case shows, so the name is always
    // supplied here.
    TInvoke r;
    Invoke(r, d, id, DISPATCH_PROPERTYPUT, {value}, {DISPID_PROPERTYPUT});
    return r.hr;
}

// Converts a copy of the value to text and prefixes its variant type number. For example, a VT_UI4
// holding 5 gives "19:5" and a VT_BSTR holding "a" gives "8:a". A value that cannot be converted
// gives "<vt N>" instead.
QString VariantText(const VARIANT &v)
{
    VARIANT text = Var(VT_EMPTY);
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        return QStringLiteral("<vt %1>").arg(v.vt);
    // The converted copy owns its own BSTR, so it is cleared once the text has been taken from it.
    const QString s = QStringLiteral("%1:%2").arg(v.vt).arg(BstrToString(text.bstrVal));
    VariantClear(&text);
    return s;
}

// A text member called as a host calls it, with a BSTR of its own.
HRESULT PutText(IVxWizardX *x, HRESULT (IVxWizardX::*member)(BSTR), const QString &value)
{
    // The caller owns an in-parameter BSTR, so it is freed straight after the call. A control that
    // kept the pointer instead of copying the text would read freed memory later.
    BSTR b = StringToBstr(value);
    const HRESULT hr = (x->*member)(b);
    SysFreeString(b);
    return hr;
}

// Reads a text member through its out parameter and frees the string the control allocated. A
// failed call is recorded by EXPECT_EQ rather than stopping the test, so the string's text still
// comes back for the caller's own check.
QString GetText(IVxWizardX *x, HRESULT (IVxWizardX::*member)(BSTR *))
{
    BSTR b = nullptr;
    EXPECT_EQ((x->*member)(&b), S_OK);
    const QString s = BstrToString(b);
    SysFreeString(b);
    return s;
}

// Execute, with the wizard closed once its run has ended; the run's status text.
HRESULT ExecuteToTheEnd(IVxWizardX *x, QString &status)
{
    // The callback is registered before Execute is called, because Execute returns only after the
    // callback has closed the wizard. Its result is what this helper hands back.
    WhenModal([&](QWidget *wizard) {
        // The button named BtnCancel reads "Finished" once a run is over; the wait below uses that
        // text as the end mark.
        auto *button = wizard->findChild<QPushButton *>(QStringLiteral("BtnCancel"));
        // The run starts at the timer's tick; until then the page shows the run before.
        auto *timer = wizard->findChild<QTimer *>(QStringLiteral("Timer1"));
        // Without the timer the end of the run cannot be told apart from the page still showing an
        // earlier run.
        ASSERT_NE(timer, nullptr);
        // Both conditions are needed. A stopped timer alone can come before the run starts, and a
        // "Finished" button alone can be left over from the run before.
        EXPECT_TRUE(WaitUntil([&] { return !timer->isActive() && button->text() == QLatin1String("Finished"); }));
        // The status text is copied before close(), while the wizard's label still exists.
        status = wizard->findChild<QLabel *>(QStringLiteral("MStatus"))->text();
        wizard->close();
    });
    // Returns Execute's own result. The run's status text reaches the caller through status.
    return x->Execute();
}

// Gives each test its own registry file in a temporary folder, enters an apartment in SetUp and
// leaves it in TearDown. The library's exports are shared by every test in the process.
class VxWizardAXTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The registry file's path lies inside dir, so a folder that failed to be created makes
        // the whole test meaningless.
        ASSERT_TRUE(dir.isValid());
        // The variable is set before any export is called, so registration in this test writes
        // only to its own temporary file.
        qputenv("VX_REGISTRY_FILE", QFile::encodeName(registryFile));
        ASSERT_NE(Exports().Handle, nullptr) << dlerror();
        // All four exports must be present. The tests call each of them without checking for null
        // again.
        ASSERT_TRUE(Exports().GetClassObject && Exports().CanUnloadNow && Exports().Register && Exports().Unregister);
        // Apartment-threaded, the model the registration writes as ThreadingModel. A test below
        // checks that other threads are refused.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    void TearDown() override
    {
        // Leaves the apartment that SetUp entered, before the variable is restored.
        CoUninitialize();
        // Puts the variable back to the value that was read when the fixture was built, before
        // SetUp changed it.
        qputenv("VX_REGISTRY_FILE", previousRegistryFile);
    }

    // An empty name reads the key's default value. A key or value that is absent reads as
    // "<missing>", so a mismatch prints something readable.
    QString Value(const QString &key, const QString &name = QString())
    {
        QString v;
        return ClassesRootGetValue(key, name, v) == S_OK ? v : QStringLiteral("<missing>");
    }
    // Every key under HKEY_CLASSES_ROOT, parents before children.
    QStringList AllKeys(const QString &under = QString())
    {
        // Walks the tree depth first: each key comes right before its own subtree, for example
        // "CLSID", then "CLSID\{id}", then "CLSID\{id}\InprocServer32". A key that cannot be
        // opened contributes nothing.
        TRegistry reg(TRegistryRoot::ClassesRoot);
        QStringList keys;
        if (!reg.OpenKeyReadOnly(under))
            return keys;
        for (const QString &k : reg.GetKeyNames()) {
            // At the root the key name stands alone; below it, the parent path and a backslash
            // come first.
            const QString path = under.isEmpty() ? k : under + u'\\' + k;
            keys << path << AllKeys(path);
        }
        return keys;
    }
    // Returns a raw pointer carrying one reference. Callers put it into a TComPtr through Out() so
    // the reference is released.
    IVxWizardX *Create()
    {
        IVxWizardX *x = nullptr;
        // A failure is recorded with its error text and null is returned. Callers then stop on
        // ASSERT_TRUE.
        EXPECT_EQ(CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IVxWizardX,
                                   reinterpret_cast<void **>(&x)),
                  S_OK)
            << TakeErrorDescription().toStdString();
        return x;
    }

    // Read when the fixture is constructed, before SetUp changes the variable, so TearDown can
    // restore it.
    const QByteArray previousRegistryFile = qgetenv("VX_REGISTRY_FILE");
    QTemporaryDir dir;
    // Builds its path from dir, which must be declared above it because members initialise in
    // declaration order.
    QString registryFile = dir.filePath(QStringLiteral("registry.ini"));
};

// How many values each enumeration property takes (0 to count - 1).
int EnumCount(const char *property)
{
    // The counts match the ranges the control accepts: a value v is in range when 0 <= v < count.
    // The tests use them both to make valid values (i % count) and to make invalid ones.
    const QLatin1String name(property);
    if (name == QLatin1String("OperationType"))
        return 2;
    if (name == QLatin1String("ImportSourceType"))
        return 9;
    if (name == QLatin1String("TransformationType"))
        return 5;
    // Every enumeration name not listed above falls through to 8.
    return 8; // ImportTargetType, ExportSourceType
}

} // namespace

// Checks the exported member table row by row against the published slots, DISPIDs, names, kinds
// and types.
TEST(VxWizardAXTypeLibrary, MembersFollowThePublishedTable)
{
    // slot, DISPID, name, kind ('m' method, 'p' property), type
    struct Row {
        // For a property, slot is its get slot and its put slot is slot + 1. That is why property
        // slots go up by 2 while method slots go up by 1.
        int slot;
        DISPID id;
        const char *name;
        char kind;
        const char *type;
    };
    // Row order must match IVxWizardXMembers index by index. AboutBox at slot 144 and WizardImage
    // at slot 145, with DISPID 236, break the ascending DISPID order on purpose to fit the slots.
    const Row rows[] = {
        {7, 201, "ShowWizard", 'm', "none"}, {8, 202, "OpenScript", 'm', "none"},
        {9, 203, "Execute", 'm', "none"}, {10, 204, "SetScript", 'm', "script: BSTR"},
        {11, 205, "GetScript", 'm', "Value: BSTR retval"}, {12, 206, "LoadFromFile", 'm', "filename: BSTR"},
        {13, 207, "SaveToFile", 'm', "filename: BSTR"},
        {14, 208, "SourceConnectionEnabled", 'p', "bool"}, {16, 209, "TargetConnectionEnabled", 'p', "bool"},
        {18, 210, "ImportConnectionEnabled", 'p', "bool"}, {20, 211, "ParseConnection", 'p', "bool"},
        {22, 212, "OperationType", 'p', "enum"}, {24, 213, "ImportSourceType", 'p', "enum"},
        {26, 214, "OdbcSourceDsnName", 'p', "BSTR"}, {28, 215, "OdbcSourceUserName", 'p', "BSTR"},
        {30, 216, "OdbcSourcePassword", 'p', "BSTR"}, {32, 217, "OdbcSourceTable", 'p', "BSTR"},
        {34, 218, "OdbcSourceTables", 'p', "BSTR"}, {36, 219, "OdbcSourceIsTable", 'p', "bool"},
        {38, 220, "OdbcSourceSelectStatement", 'p', "BSTR"}, {40, 221, "OdbcSourceUseMask", 'p', "bool"},
        {42, 222, "OdbcSourceShowSystemTables", 'p', "bool"}, {44, 223, "OdbcSourceMask", 'p', "BSTR"},
        {46, 224, "SourceFile", 'p', "BSTR"}, {48, 225, "SourceFileIsDelimited", 'p', "bool"},
        {50, 226, "SourceFileDelimiter", 'p', "BSTR"}, {52, 227, "SourceFileQuote", 'p', "BSTR"},
        {54, 228, "SourceFileHeaderLines", 'p', "ulong"}, {56, 229, "SourceFileFooterLines", 'p', "ulong"},
        {58, 230, "SourceFileIsCrossTable", 'p', "bool"}, {60, 231, "SourceFileFirstField", 'p', "ulong"},
        {62, 232, "SourceFileBlocks", 'p', "ulong"}, {64, 233, "SourceFileBlockLength", 'p', "ulong"},
        {66, 234, "SourceFileUseMask", 'p', "bool"}, {68, 235, "SourceFileMask", 'p', "BSTR"},
        {70, 237, "ImportTargetType", 'p', "enum"}, {72, 238, "TargetServerName", 'p', "BSTR"},
        {74, 239, "TargetDatabase", 'p', "BSTR"}, {76, 240, "TargetUserName", 'p', "BSTR"},
        {78, 241, "TargetPassword", 'p', "BSTR"}, {80, 242, "TargetTable", 'p', "BSTR"},
        {82, 243, "TransformationType", 'p', "enum"}, {84, 244, "RejectedRecordsFile", 'p', "BSTR"},
        {86, 245, "RejectedRecordsDelimeter", 'p', "BSTR"}, {88, 246, "RejectedRecordsQualifier", 'p', "BSTR"},
        {90, 247, "RejectedEnabled", 'p', "bool"}, {92, 248, "ExportSourceType", 'p', "enum"},
        {94, 249, "ExportSourceServerName", 'p', "BSTR"}, {96, 250, "ExportSourceDatabase", 'p', "BSTR"},
        {98, 251, "ExportSourceUserName", 'p', "BSTR"}, {100, 252, "ExportSourcePassword", 'p', "BSTR"},
        {102, 253, "ExportSourceIsTable", 'p', "bool"}, {104, 254, "ExportSourceTables", 'p', "BSTR"},
        {106, 255, "ExportSourceSelectStatement", 'p', "BSTR"}, {108, 256, "ExportSourceUseMask", 'p', "bool"},
        {110, 257, "ExportSourceMask", 'p', "BSTR"}, {112, 258, "ExportFile", 'p', "BSTR"},
        {114, 259, "ExportDirectory", 'p', "BSTR"}, {116, 260, "ExportFileDelimeter", 'p', "BSTR"},
        {118, 261, "ExportFileQualifier", 'p', "BSTR"}, {120, 262, "LogFile", 'p', "BSTR"},
        {122, 263, "LoggingEnabled", 'p', "bool"}, {124, 264, "SqlBefore", 'p', "BSTR"},
        {126, 265, "SqlAfter", 'p', "BSTR"}, {128, 266, "SqlDelimiter", 'p', "BSTR"},
        {130, 267, "ShowWelcomePage", 'p', "bool"}, {132, 268, "ShowLoadPage", 'p', "bool"},
        {134, 269, "ShowSavePage", 'p', "bool"}, {136, 270, "ShowSqlBeforePage", 'p', "bool"},
        {138, 271, "ShowSqlAfterPage", 'p', "bool"}, {140, 272, "ShowBanner", 'p', "bool"},
        {142, 281, "Visible", 'p', "bool"}, {144, -552, "AboutBox", 'm', "none"},
        {145, 236, "WizardImage", 'p', "BSTR"},
    };
    // The counts are checked first, so indexing both arrays by i stays within bounds.
    ASSERT_EQ(std::size(rows), IVxWizardXMembers.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &r = rows[i];
        const TVxDispMember &m = IVxWizardXMembers[i];
        // Maps the member's variant type to the table's words: VT_I4 reads as "enum" and any other
        // type as "none".
        const char *vt = m.Type == VT_BOOL ? "bool" : m.Type == VT_BSTR ? "BSTR" : m.Type == VT_UI4 ? "ulong"
                         : m.Type == VT_I4 ? "enum" : "none";
        QString type = QLatin1String(vt);
        // A member with a parameter reads as "name: type", plus " retval" for an out value. For
        // example, GetScript gives "Value: BSTR retval" and SetScript gives "script: BSTR".
        if (m.ParamName)
            type = QStringLiteral("%1: %2%3").arg(QLatin1String(m.ParamName), type, m.RetVal ? " retval" : "");
        // The index is streamed into the message, so a mismatch points at the row.
        EXPECT_EQ(QLatin1String(m.Name), QLatin1String(r.name)) << i;
        EXPECT_EQ(m.DispId, r.id) << r.name;
        EXPECT_EQ(m.Slot, r.slot) << r.name;
        EXPECT_EQ(m.Kind == TVxMemberKind::Method ? 'm' : 'p', r.kind) << r.name;
        EXPECT_EQ(type.toStdString(), r.type) << r.name;
    }
}

// Checks that each export follows the COM contract, on bad input as well as good.
TEST_F(VxWizardAXTest, ExportsAnswerAsTheContractSays)
{
    const TExports &x = Exports();
    // Another class id: null out pointer and CLASS_E_CLASSNOTAVAILABLE.
    void *p = reinterpret_cast<void *>(1);
    // IID_IDispatch stands in for a class id that no one serves.
    EXPECT_EQ(x.GetClassObject(IID_IDispatch, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<void *>(1);
    // The right class id with an interface other than IClassFactory is refused with E_NOINTERFACE.
    EXPECT_EQ(x.GetClassObject(CLSID_VxWizardX, IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // A null out pointer is answered with E_POINTER instead of being written through.
    EXPECT_EQ(x.GetClassObject(CLSID_VxWizardX, IID_IClassFactory, nullptr), E_POINTER);

    TComPtr<IClassFactory> factory;
    ASSERT_EQ(x.GetClassObject(CLSID_VxWizardX, IID_IClassFactory, factory.OutVoid()), S_OK);
    // Preset to non-null again, so the checks below prove the factory writes null when it refuses.
    IUnknown *object = reinterpret_cast<IUnknown *>(1);
    // Any non-null outer unknown asks for aggregation, which the factory refuses. The factory
    // itself is used here only as some non-null pointer.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown *>(factory.Get()), IID_IUnknown,
                                      reinterpret_cast<void **>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // The control does not implement IClassFactory, so this fails and the out pointer reads null.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void **>(&object)), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // Unloading is allowed only with no live object and no lock.
    EXPECT_EQ(x.CanUnloadNow(), S_OK);
    TComPtr<IVxWizardX> a, b;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVxWizardX, a.OutVoid()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVxWizardX, b.OutVoid()), S_OK);
    // Two creations give two distinct objects.
    EXPECT_NE(a.Get(), b.Get()); // every CreateInstance makes a new control
    EXPECT_EQ(x.CanUnloadNow(), S_FALSE);
    // One object still alive keeps the answer at S_FALSE.
    a.Reset();
    EXPECT_EQ(x.CanUnloadNow(), S_FALSE);
    b.Reset();
    EXPECT_EQ(x.CanUnloadNow(), S_OK);
    // A lock alone, with no live object, also forbids unloading, until the matching unlock.
    factory->LockServer(1);
    EXPECT_EQ(x.CanUnloadNow(), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(x.CanUnloadNow(), S_OK);
}

// Checks that registration writes exactly its own entries and that unregistration removes exactly
// those.
TEST_F(VxWizardAXTest, RegistrationWritesAndRemovesExactlyItsEntries)
{
    // Registration is expected to write the resolved absolute path, so the expected value is built
    // the same way.
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(QFile::encodeName(LibraryPath).constData(), resolved), nullptr);
    const QString path = QFile::decodeName(resolved);
    const QString cls = QStringLiteral("CLSID\\") + GuidToString(CLSID_VxWizardX);
    const QString lib = QStringLiteral("TypeLib\\") + GuidToString(LIBID_VxWizardAX) + QStringLiteral("\\1.0");
    // Each row holds a key, a value name (empty means the key's default value) and the expected
    // data.
    const QString expected[][3] = {
        {lib, {}, QStringLiteral("VxWizardAX Library")},
        {lib + QStringLiteral("\\409\\win32"), {}, path},
        {lib + QStringLiteral("\\FLAGS"), {}, QStringLiteral("2")},
        {lib + QStringLiteral("\\HELPDIR"), {}, QFileInfo(path).absolutePath()},
        {cls, {}, QStringLiteral("VxWizardX Control")},
        {cls + QStringLiteral("\\InprocServer32"), {}, path},
        {cls + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")},
        {QStringLiteral("VxWizardAX.VxWizardX"), {}, QStringLiteral("VxWizardX Control")},
        {QStringLiteral("VxWizardAX.VxWizardX\\Clsid"), {}, GuidToString(CLSID_VxWizardX)},
        {cls + QStringLiteral("\\ProgID"), {}, QStringLiteral("VxWizardAX.VxWizardX")},
        {cls + QStringLiteral("\\Version"), {}, QStringLiteral("1.0")},
        {cls + QStringLiteral("\\TypeLib"), {}, GuidToString(LIBID_VxWizardAX)},
        {cls + QStringLiteral("\\MiscStatus"), {}, QStringLiteral("0")},
        {cls + QStringLiteral("\\MiscStatus\\1"), {}, QStringLiteral("131473")},
        {cls + QStringLiteral("\\ToolboxBitmap32"), {}, path + QStringLiteral(",1")},
        {cls + QStringLiteral("\\Control"), {}, QString()},
        {cls + QStringLiteral("\\Verb"), {}, QString()},
        {cls + QStringLiteral("\\Verb\\0"), {}, QStringLiteral("Properties,0,2")},
    };
    // The second round writes over the existing entries and must leave the same values and no
    // extra keys.
    for (int round = 0; round < 2; ++round) { // registering again writes the same
        ASSERT_EQ(Exports().Register(), S_OK) << TakeErrorDescription().toStdString();
        // Splits each three-string row into key, name and value.
        for (const auto &[key, name, value] : expected)
            EXPECT_EQ(Value(key, name).toStdString(), value.toStdString()) << key.toStdString();
    }
    // Nothing else, and siblings in the order they were written (the store keeps it).
    const QString progID = QStringLiteral("VxWizardAX.VxWizardX");
    // The exact list, in the order AllKeys reports it. lib.section(u'\\', 0, 1) keeps the first
    // two backslash-separated parts, giving "TypeLib\{library id}", the parent of the version key.
    const QStringList keys = {
        QStringLiteral("TypeLib"), lib.section(u'\\', 0, 1), lib, lib + QStringLiteral("\\409"),
        lib + QStringLiteral("\\409\\win32"), lib + QStringLiteral("\\FLAGS"), lib + QStringLiteral("\\HELPDIR"),
        QStringLiteral("CLSID"), cls, cls + QStringLiteral("\\InprocServer32"), cls + QStringLiteral("\\ProgID"),
        cls + QStringLiteral("\\Version"), cls + QStringLiteral("\\TypeLib"), cls + QStringLiteral("\\MiscStatus"),
        cls + QStringLiteral("\\MiscStatus\\1"), cls + QStringLiteral("\\ToolboxBitmap32"),
        cls + QStringLiteral("\\Control"), cls + QStringLiteral("\\Verb"), cls + QStringLiteral("\\Verb\\0"),
        progID, progID + QStringLiteral("\\Clsid"),
    };
    // Both lists are joined with '|', so one comparison shows the whole difference.
    EXPECT_EQ(AllKeys().join(u'|').toStdString(), keys.join(u'|').toStdString());

    // Sub-keys go before their parents, or the store would refuse; the
    // shared parents CLSID and TypeLib stay.
    ASSERT_EQ(Exports().Unregister(), S_OK) << TakeErrorDescription().toStdString();
    // Only the two parents that other servers also use are left.
    EXPECT_EQ(AllKeys().join(u'|'), QStringLiteral("TypeLib|CLSID"));
    // Unregistering again finds nothing to delete and still succeeds.
    EXPECT_EQ(Exports().Unregister(), S_OK); // nothing left to remove is no error

    // A key it did not write, under its class or under its type library's
    // entry, is not silently left behind.
    for (const QString &extra : {cls + QStringLiteral("\\Implemented Categories"),
                                 lib + QStringLiteral("\\409\\win32\\Extra")}) {
        // Registration runs again for each extra key, because the previous round ended by
        // unregistering.
        ASSERT_EQ(Exports().Register(), S_OK);
        // Setting a value creates the key, which the control's registration never wrote.
        ASSERT_EQ(ClassesRootSetValue(extra, QString(), QString()), S_OK);
        // Unregistration is refused as a whole when a key holds sub-keys it did not write. The
        // reason mentions sub-keys.
        EXPECT_EQ(Exports().Unregister(), E_FAIL) << extra.toStdString();
        EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("sub-keys"))) << extra.toStdString();
        // Once the foreign key is deleted, unregistration succeeds, leaving the store empty for
        // the next round.
        ASSERT_EQ(ClassesRootDeleteKey(extra), S_OK);
        ASSERT_EQ(Exports().Unregister(), S_OK);
    }
}

// Checks that registration into a store that cannot be opened reports failure with a reason.
TEST_F(VxWizardAXTest, RegistrationIntoAnUnusableStoreFails)
{
    // mkpath creates a directory where the registry file should be, so the store cannot be opened
    // as a file.
    ASSERT_TRUE(QDir().mkpath(registryFile)); // a folder where the file should be
    EXPECT_EQ(Exports().Register(), E_FAIL);
    EXPECT_FALSE(TakeErrorDescription().isEmpty());
}

// Creates the control the way a host does, then calls every property and method through raw slots
// and through IDispatch.
TEST_F(VxWizardAXTest, HostCreatesByClassIdAndProgIDAndCallsEverySlot)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    CLSID clsid{};
    // The ProgID is looked up through the VxWizardAX.VxWizardX\Clsid entry that Register wrote.
    ASSERT_EQ(CLSIDFromProgID(u"VxWizardAX.VxWizardX", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VxWizardX);
    TComPtr<IVxWizardX> x;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVxWizardX, x.OutVoid()), S_OK);
    TComPtr<IDispatch> disp;
    ASSERT_EQ(x->QueryInterface(IID_IDispatch, disp.OutVoid()), S_OK);
    // IDispatch and IVxWizardX are the same pointer, so slot indexes count from the same virtual
    // table.
    EXPECT_EQ(static_cast<IUnknown *>(disp.Get()), static_cast<IUnknown *>(x.Get()));
    TComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(x->QueryInterface(IID_ISupportErrorInfo, support.OutVoid()), S_OK);
    // The control declares that it supports error information for its own interface.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IVxWizardX), S_OK);
    TComPtr<IUnknown> none;
    // The event interface is one the control calls out on, not one it implements, so
    // QueryInterface refuses it.
    EXPECT_EQ(x->QueryInterface(DIID_IVxWizardXEvents, none.OutVoid()), E_NOINTERFACE);

    // A new control reads false, 0, empty and ordinal 0 everywhere.
    for (const TVxDispMember &m : IVxWizardXMembers) {
        // Methods are skipped; only properties have a value to read.
        if (m.Kind != TVxMemberKind::Property)
            continue;
        TInvoke r;
        Invoke(r, disp.Get(), m.DispId, DISPATCH_PROPERTYGET);
        ASSERT_EQ(r.hr, S_OK) << m.Name;
        // Expected default text per type. For example, a VT_UI4 reads "19:0" and a VT_BSTR reads
        // "8:".
        EXPECT_EQ(VariantText(r.Result), QStringLiteral("%1:%2").arg(m.Type).arg(
            m.Type == VT_BOOL ? "False" : m.Type == VT_BSTR ? "" : "0")) << m.Name;
    }

    // Distinct values put through the raw slots come back through IDispatch
    // by DISPID, and the other way round: slot order and DISPIDs agree.
    auto expectedText = [](const TVxDispMember &m, int i, int round) {
        switch (m.Type) {
        case VT_BOOL: return QStringLiteral("11:%1").arg((i + round) % 2 ? "True" : "False");
        // The property's name makes each text distinct, so a put that landed on the wrong member
        // shows. The ü checks that text outside ASCII survives.
        case VT_BSTR: return QStringLiteral("8:%1 %2 ü").arg(QLatin1String(m.Name)).arg(round);
        // The values lie above INT32_MAX, so a signed conversion anywhere would show. For example,
        // i = 5 in round 1 gives 4000000006.
        case VT_UI4: return QStringLiteral("19:%1").arg(4000000000u + i + round);
        // The modulo keeps every value in range. For example, ImportSourceType with i = 10 and
        // round 1 gives 11 % 9 = 2.
        default: return QStringLiteral("3:%1").arg((i + round) % EnumCount(m.Name));
        }
    };
    // i counts only properties, the same way expectedText does.
    int i = 0;
    for (const TVxDispMember &m : IVxWizardXMembers) {
        if (m.Kind != TVxMemberKind::Property)
            continue;
        ++i;
        HRESULT hr;
        switch (m.Type) {
        // The put slot is the get slot + 1. Odd i puts -1, the Boolean true, matching round 0 of
        // expectedText.
        case VT_BOOL: hr = SlotCall<VARIANT_BOOL>(x.Get(), m.Slot + 1, i % 2 ? -1 : 0); break;
        case VT_BSTR: {
            // The text is "<Name> 0 ü", exactly round 0's expected text without its type prefix.
            BSTR b = StringToBstr(QStringLiteral("%1 0 ü").arg(QLatin1String(m.Name)));
            hr = SlotCall<BSTR>(x.Get(), m.Slot + 1, b);
            // Freed straight after the call; the later reads prove the control kept a copy.
            SysFreeString(b);
            break;
        }
        case VT_UI4: hr = SlotCall<uint32_t>(x.Get(), m.Slot + 1, 4000000000u + i); break;
        default: hr = SlotCall<int32_t>(x.Get(), m.Slot + 1, i % EnumCount(m.Name)); break;
        }
        ASSERT_EQ(hr, S_OK) << m.Name;
    }
    // The counter restarts so i again matches the first pass.
    i = 0;
    for (const TVxDispMember &m : IVxWizardXMembers) {
        if (m.Kind != TVxMemberKind::Property)
            continue;
        ++i;
        TInvoke r;
        // Both flags are set, as late-bound hosts send them for a property read.
        Invoke(r, disp.Get(), m.DispId, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
        ASSERT_EQ(r.hr, S_OK) << m.Name;
        EXPECT_EQ(VariantText(r.Result).toStdString(), expectedText(m, i, 0).toStdString());
        // Put the next value by DISPID, as text: it is coerced to the property's type.
        const QString next = expectedText(m, i, 1).section(u':', 1);
        ASSERT_EQ(InvokePut(disp.Get(), m.DispId, VarStr(next)), S_OK) << m.Name;
    }
    // Reads through the raw get slots. A value put by DISPID reaching the right slot shows that
    // the DISPIDs and slots point to the same member.
    i = 0;
    for (const TVxDispMember &m : IVxWizardXMembers) {
        if (m.Kind != TVxMemberKind::Property)
            continue;
        ++i;
        // The variant is typed to match, so the get slot writes straight into its payload.
        // VariantClear then frees a returned BSTR.
        VARIANT got = Var(m.Type);
        switch (m.Type) {
        case VT_BOOL: ASSERT_EQ(SlotCall<VARIANT_BOOL *>(x.Get(), m.Slot, &got.boolVal), S_OK); break;
        case VT_BSTR: ASSERT_EQ(SlotCall<BSTR *>(x.Get(), m.Slot, &got.bstrVal), S_OK); break;
        case VT_UI4: ASSERT_EQ(SlotCall<uint32_t *>(x.Get(), m.Slot, &got.ulVal), S_OK); break;
        default: ASSERT_EQ(SlotCall<int32_t *>(x.Get(), m.Slot, &got.lVal), S_OK); break;
        }
        EXPECT_EQ(VariantText(got).toStdString(), expectedText(m, i, 1).toStdString());
        VariantClear(&got);
    }

    // WizardImage now names no picture, so every method but the about box
    // fails at once with error information, through the slots and through
    // IDispatch; the about box opens and closes.
    for (const TVxDispMember &m : IVxWizardXMembers) {
        if (m.Kind != TVxMemberKind::Method)
            continue;
        // -552 is the DISPID the table gives AboutBox.
        const bool about = m.DispId == -552;
        HRESULT hr;
        BSTR text = nullptr;
        // The close callback is registered before the call, because the about box opens modally.
        if (about)
            WhenModal([](QWidget *box) { box->close(); });
        if (m.RetVal) {
            // The out pointer is preset to non-null, to prove a failed GetScript writes null.
            text = reinterpret_cast<BSTR>(1);
            hr = SlotCall<BSTR *>(x.Get(), m.Slot, &text);
            EXPECT_EQ(text, nullptr) << m.Name;
        } else if (m.ParamName) {
            // Members that take a file or script get an argument, which is never used because the
            // call fails first.
            text = SysAllocString(u"/tmp/some.trm");
            hr = SlotCall<BSTR>(x.Get(), m.Slot, text);
            SysFreeString(text);
        } else {
            hr = SlotCall0(x.Get(), m.Slot);
        }
        // Every method but AboutBox fails with E_UNEXPECTED, and its error text mentions the
        // picture.
        EXPECT_EQ(hr, about ? S_OK : E_UNEXPECTED) << m.Name;
        // The description is taken on every round, so each check sees only the text of its own
        // call.
        EXPECT_EQ(TakeErrorDescription().contains(QStringLiteral("picture")), !about) << m.Name;

        TInvoke r;
        if (about)
            WhenModal([](QWidget *box) { box->close(); });
        // Members with an input parameter get one positional argument. GetScript's retval is not
        // passed as an argument.
        Invoke(r, disp.Get(), m.DispId, DISPATCH_METHOD,
               m.ParamName && !m.RetVal ? std::vector<VARIANT>{VarStr(QStringLiteral("x"))} : std::vector<VARIANT>{});
        if (about) {
            EXPECT_EQ(r.hr, S_OK);
            continue;
        }
        // Through IDispatch the failure comes back as DISP_E_EXCEPTION. The member's code, text
        // and the ProgID as source sit in the exception information.
        EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << m.Name;
        EXPECT_EQ(r.Excep.scode, E_UNEXPECTED) << m.Name;
        EXPECT_TRUE(BstrToString(r.Excep.bstrDescription).contains(QStringLiteral("picture"))) << m.Name;
        EXPECT_EQ(BstrToString(r.Excep.bstrSource), QStringLiteral("VxWizardAX.VxWizardX"));
    }
}

// Checks the conversions and null handling the property accessors apply.
TEST_F(VxWizardAXTest, PropertyPutsConvertAsTheControlDoes)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    VARIANT_BOOL b = 0;
    // 1 is not the Boolean true (-1), but it is accepted and reads back as VARIANT_TRUE.
    ASSERT_EQ(x->put_LoggingEnabled(1), S_OK); // any non-zero is true
    ASSERT_EQ(x->get_LoggingEnabled(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    TxDataTargetType t{};
    // 3 lies within the property's range and is kept exactly as given.
    ASSERT_EQ(x->put_ImportTargetType(TxDataTargetType(3)), S_OK); // an engine value the interface does not name
    ASSERT_EQ(x->get_ImportTargetType(&t), S_OK);
    EXPECT_EQ(int32_t(t), 3);
    // A null BSTR input is accepted as the empty string.
    ASSERT_EQ(x->put_SourceFile(nullptr), S_OK); // a null BSTR is the empty string
    // The out pointer is preset to non-null. The get returns an allocated empty string rather than
    // null.
    BSTR s = reinterpret_cast<BSTR>(1);
    ASSERT_EQ(x->get_SourceFile(&s), S_OK);
    EXPECT_EQ(SysStringLen(s), 0u);
    EXPECT_NE(s, nullptr);
    SysFreeString(s);
    // Null out pointers are answered with E_POINTER, for a property and for a method alike.
    EXPECT_EQ(x->get_SourceFile(nullptr), E_POINTER);
    EXPECT_EQ(x->GetScript(nullptr), E_POINTER);
}

// Checks that enumeration puts outside the range are refused and leave the stored value alone.
TEST_F(VxWizardAXTest, EnumerationsOutOfRangeAreRefusedAndChangeNothing)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    TComPtr<IDispatch> disp;
    ASSERT_EQ(x->QueryInterface(IID_IDispatch, disp.OutVoid()), S_OK);
    for (const TVxDispMember &m : IVxWizardXMembers) {
        // Only enumeration properties, which are the VT_I4 ones.
        if (m.Kind != TVxMemberKind::Property || m.Type != VT_I4)
            continue;
        const int count = EnumCount(m.Name);
        // The highest value is taken; below 0, one past the end and a value
        // whose low byte is in range are refused.
        ASSERT_EQ(SlotCall<int32_t>(x.Get(), m.Slot + 1, count - 1), S_OK) << m.Name;
        // For ImportSourceType (count 9) the bad values are -1, 9, 0x108 = 264 and INT32_MIN. 264
        // has a low byte of 8, which is in range, so a check on the low byte alone would let it
        // through.
        for (int32_t bad : {-1, count, 0x100 + count - 1, INT32_MIN}) {
            EXPECT_EQ(SlotCall<int32_t>(x.Get(), m.Slot + 1, bad), E_INVALIDARG) << m.Name << " " << bad;
            // The reason names the property and its range. For count 9 it reads "0 to 8".
            const QString why = TakeErrorDescription();
            EXPECT_TRUE(why.contains(QLatin1String(m.Name)) && why.contains(QStringLiteral("0 to %1").arg(count - 1)))
                << why.toStdString();
            TInvoke r;
            // The same value put through IDispatch is refused as an exception whose code is
            // E_INVALIDARG.
            Invoke(r, disp.Get(), m.DispId, DISPATCH_PROPERTYPUT, {VarI4(bad)}, {DISPID_PROPERTYPUT});
            EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << m.Name;
            EXPECT_EQ(r.Excep.scode, E_INVALIDARG) << m.Name;
        }
        // Preset to -7, so a get that writes nothing shows. The value must still be count - 1 from
        // the put at the start.
        int32_t got = -7;
        ASSERT_EQ(SlotCall<int32_t *>(x.Get(), m.Slot, &got), S_OK);
        EXPECT_EQ(got, count - 1) << m.Name;
    }
}

// Checks name lookup and Invoke's argument checks, all of which refuse a call before the control's
// member is reached.
TEST_F(VxWizardAXTest, LateBoundCallsAreCheckedBeforeTheyReachTheControl)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);

    // Names, case-insensitively; parameter names get their position.
    struct NameCase {
        std::vector<const char16_t *> names;
        HRESULT hr;
        std::vector<DISPID> ids;
    } names[] = {
        {{u"sourcefile"}, S_OK, {224}},
        {{u"WIZARDIMAGE"}, S_OK, {236}},
        {{u"AboutBox"}, S_OK, {-552}},
        {{u"Visible"}, S_OK, {281}},
        {{u"SetScript", u"SCRIPT"}, S_OK, {204, 0}},
        {{u"SetScript", u"filename"}, DISP_E_UNKNOWNNAME, {204, DISPID_UNKNOWN}},
        {{u"RejectedRecordsDelimiter"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        {{u"NoSuchMember", u"x"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
    };
    // Builds the writable OLECHAR* array that GetIDsOfNames takes.
    for (const NameCase &c : names) {
        std::vector<OLECHAR *> list;
        for (const char16_t *n : c.names)
            list.push_back(const_cast<OLECHAR *>(n));
        // Preset to 12345 so every entry must be written. Parameter names resolve to their
        // position: SCRIPT gives 0. An unknown name gives DISPID_UNKNOWN while the known names in
        // the same call are still filled, for example {204, DISPID_UNKNOWN}.
        std::vector<DISPID> ids(list.size(), 12345);
        EXPECT_EQ(x->GetIDsOfNames(GUID_NULL, list.data(), uint32_t(list.size()), 0, ids.data()), c.hr)
            << QString::fromUtf16(c.names[0]).toStdString();
        EXPECT_EQ(ids, c.ids) << QString::fromUtf16(c.names[0]).toStdString();
    }

    // argErr 0 names the first argument as the one refused. The other cases leave it unset.
    struct InvokeCase {
        const char *what;
        DISPID id;
        uint16_t flags;
        std::vector<VARIANT> args;
        std::vector<DISPID> named;
        HRESULT hr;
        uint32_t argErr; // 0xFFFFFFFF: not set
    };
    std::vector<InvokeCase> cases;
    // 273 appears nowhere in the member table.
    cases.push_back({"no such DISPID", 273, DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND, 0xFFFFFFFF});
    cases.push_back({"method called as a put", 201, DISPATCH_PROPERTYPUT, {VarI4(1)}, {DISPID_PROPERTYPUT}, DISP_E_MEMBERNOTFOUND, 0xFFFFFFFF});
    cases.push_back({"property called as a method only", 224, DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND, 0xFFFFFFFF});
    // A get takes no argument, so one argument is a wrong count.
    cases.push_back({"get with an argument", 224, DISPATCH_PROPERTYGET, {VarI4(1)}, {}, DISP_E_BADPARAMCOUNT, 0xFFFFFFFF});
    cases.push_back({"put without a value", 224, DISPATCH_PROPERTYPUT, {}, {}, DISP_E_BADPARAMCOUNT, 0xFFFFFFFF});
    cases.push_back({"put with two values", 224, DISPATCH_PROPERTYPUT, {VarI4(1), VarI4(2)}, {DISPID_PROPERTYPUT}, DISP_E_BADPARAMCOUNT, 0xFFFFFFFF});
    // A put's value must be named DISPID_PROPERTYPUT. Without the name, argument 0 is reported as
    // not found.
    cases.push_back({"put value not named", 224, DISPATCH_PROPERTYPUT, {VarI4(1)}, {}, DISP_E_PARAMNOTFOUND, 0});
    cases.push_back({"method without its argument", 204, DISPATCH_METHOD, {}, {}, DISP_E_BADPARAMCOUNT, 0xFFFFFFFF});
    // 5 is not a parameter position of SetScript, so argument 0 is reported as not found.
    cases.push_back({"method with a wrong named argument", 204, DISPATCH_METHOD, {VarStr("x")}, {5}, DISP_E_PARAMNOTFOUND, 0});
    // DISPID 228 is SourceFileHeaderLines, an unsigned property. Text that is not a number, and
    // -1, are both refused instead of wrapped around.
    cases.push_back({"text into an unsigned", 228, DISPATCH_PROPERTYPUT, {VarStr("many")}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0});
    cases.push_back({"negative into an unsigned", 228, DISPATCH_PROPERTYPUT, {VarI4(-1)}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0});
    // DISPID 263 is LoggingEnabled; "maybe" has no Boolean reading.
    cases.push_back({"word into a Boolean", 263, DISPATCH_PROPERTYPUT, {VarStr("maybe")}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0});
    // An empty VT_DISPATCH variant cannot become a text.
    cases.push_back({"object into a text", 224, DISPATCH_PROPERTYPUT, {Var(VT_DISPATCH)}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0});
    // The arguments are moved into Invoke, which clears them, so each BSTR is freed once and cases
    // keeps no owning copy.
    for (InvokeCase &c : cases) {
        TInvoke r;
        Invoke(r, x.Get(), c.id, c.flags, std::move(c.args), c.named);
        EXPECT_EQ(r.hr, c.hr) << c.what;
        EXPECT_EQ(r.ArgErr, c.argErr) << c.what;
    }
    // The property kept its value through every refused put.
    TInvoke r;
    // Still 0 after every refused put. For example, the -1 did not become 4294967295.
    Invoke(r, x.Get(), 228, DISPATCH_PROPERTYGET);
    EXPECT_EQ(VariantText(r.Result), QStringLiteral("19:0"));
    TInvoke wrongIid;
    // Any riid other than GUID_NULL is refused with DISP_E_UNKNOWNINTERFACE.
    Invoke(wrongIid, x.Get(), 228, DISPATCH_PROPERTYGET, {}, {}, IID_IDispatch);
    EXPECT_EQ(wrongIid.hr, DISP_E_UNKNOWNINTERFACE);
    // A named method argument reaches the method.
    TInvoke named;
    // Named DISPID 0 is LoadFromFile's filename position. The failure naming the path shows that
    // the argument reached the method.
    Invoke(named, x.Get(), 206, DISPATCH_METHOD, {VarStr("/nonexistent/x.trm")}, {0});
    EXPECT_EQ(named.hr, DISP_E_EXCEPTION);
    EXPECT_TRUE(BstrToString(named.Excep.bstrDescription).contains(QStringLiteral("/nonexistent/x.trm")));
    // Without EXCEPINFO the member's own result comes back.
    VARIANT arg = VarStr("/nonexistent/x.trm");
    DISPPARAMS params{&arg, nullptr, 1, 0};
    // With no exception information to fill, Invoke returns the member's own E_UNEXPECTED instead
    // of DISP_E_EXCEPTION.
    EXPECT_EQ(x->Invoke(206, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), E_UNEXPECTED);
    VariantClear(&arg);
    uint32_t count = 9;
    // Preset to 9, so the 0 must be written. The control offers no type information through
    // IDispatch.
    EXPECT_EQ(x->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

// Checks that a control answers only on the thread that created it, and that no other thread may
// create one.
TEST_F(VxWizardAXTest, OnlyTheCreatingThreadMayCall)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    // Each result starts as S_OK, so a call that was never made cannot pass.
    HRESULT put = S_OK, get = S_OK, invoke = S_OK, create = S_OK, uninitialised = S_OK;
    QString text;
    std::thread([&] {
        // Nothing is created on a thread that has not entered an apartment.
        IUnknown *early = nullptr;
        // Called before this thread has entered any apartment.
        uninitialised = CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void **>(&early));
        // The thread enters its own apartment, so the calls below come from outside the control's
        // thread.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The put is refused, and its error text mentions the thread.
        put = x->put_LogFile(nullptr);
        text = TakeErrorDescription();
        BSTR b = nullptr;
        get = x->get_LogFile(&b);
        VARIANT v = Var(VT_EMPTY);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // Late-bound calls are refused in the same way as direct ones.
        invoke = x->Invoke(262, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
        // Controls are made only on the user-interface thread.
        IUnknown *other = nullptr;
        create = CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void **>(&other));
        // Balances this thread's CoInitializeEx before the thread ends.
        CoUninitialize();
    }).join();
    EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
    EXPECT_EQ(put, RPC_E_WRONG_THREAD);
    EXPECT_EQ(get, RPC_E_WRONG_THREAD);
    EXPECT_EQ(invoke, RPC_E_WRONG_THREAD);
    EXPECT_EQ(create, RPC_E_WRONG_THREAD);
    EXPECT_TRUE(text.contains(QStringLiteral("thread")));
    // The refusals left the control usable on its own thread.
    EXPECT_EQ(x->put_LogFile(nullptr), S_OK);
}

// Checks the registration tool against a copy of the library in a folder whose name holds a blank.
TEST_F(VxWizardAXTest, RegistrationToolRegistersALibraryInAPathWithABlank)
{
    // The blank checks that the path reaches the tool as one argument.
    const QString folder = dir.filePath(QStringLiteral("Program Files/Vx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/VxWizardAX.so");
    ASSERT_TRUE(QFile::copy(LibraryPath, copy));
    // Waits with no time limit and returns the exit code with both output streams, so a failure
    // message shows everything the tool printed.
    auto run = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(VX_REGSVR_PATH), args);
        p.waitForFinished(-1);
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // The child inherits VX_REGISTRY_FILE, so the tool writes into this test's store.
    auto [code, out] = run({copy});
    ASSERT_EQ(code, 0) << out.toStdString();
    const QString cls = QStringLiteral("CLSID\\") + GuidToString(CLSID_VxWizardX);
    // There is no short form of a path here: both entries hold the full path.
    EXPECT_EQ(Value(cls + QStringLiteral("\\InprocServer32")), copy);
    EXPECT_EQ(Value(cls + QStringLiteral("\\ToolboxBitmap32")), copy + QStringLiteral(",1"));
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    EXPECT_EQ(x->put_Visible(VARIANT_TRUE), S_OK);

    // -u removes the class key.
    std::tie(code, out) = run({QStringLiteral("-u"), copy});
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(Value(cls), QStringLiteral("<missing>"));
    // No argument gives exit code 2 and a usage text.
    std::tie(code, out) = run({});
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(out.contains(QStringLiteral("usage")));
    // A path that is not a control library gives exit code 3.
    std::tie(code, out) = run({dir.filePath(QStringLiteral("registry.ini"))});
    EXPECT_EQ(code, 3);
}

// Checks embedding the control's panel in a host widget and carrying its state across as bytes.
TEST_F(VxWizardAXTest, HostEmbedsThePanelAndKeepsTheControlsState)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    TComPtr<IVxOleControl> ole;
    TComPtr<IVxPersistState> persist;
    ASSERT_EQ(x->QueryInterface(IID_IVxOleControl, ole.OutVoid()), S_OK);
    ASSERT_EQ(x->QueryInterface(IID_IVxPersistState, persist.OutVoid()), S_OK);

    auto host = std::make_unique<QWidget>();
    // Attaching creates the panel as a child of host, named VxWizardX.
    ASSERT_EQ(ole->SetParentWidget(host.get()), S_OK);
    // The arguments are left, top, width and height, as the QRect check below shows.
    ASSERT_EQ(ole->SetBounds(162, 113, 36, 41), S_OK);
    // A negative width is refused.
    EXPECT_EQ(ole->SetBounds(0, 0, -1, 5), E_INVALIDARG);
    auto *panel = host->findChild<QWidget *>(QStringLiteral("VxWizardX"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(162, 113, 36, 41));
    EXPECT_TRUE(panel->isHidden()); // hidden until the host sets Visible
    // Preset to -7, so the get must write a value.
    VARIANT_BOOL visible = -7;
    ASSERT_EQ(x->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_FALSE);
    ASSERT_EQ(x->put_Visible(VARIANT_TRUE), S_OK);
    EXPECT_FALSE(panel->isHidden());

    // The state travels as bytes and loads into another control unchanged.
    BSTR table = SysAllocString(u"Orders");
    ASSERT_EQ(x->put_TargetTable(table), S_OK);
    SysFreeString(table);
    ASSERT_EQ(x->put_TransformationType(TxTransformationType::ttUPDATE), S_OK);
    BSTR state = nullptr;
    // The state comes back as raw bytes in a BSTR. SysStringByteLen gives its exact length,
    // including any zero bytes.
    ASSERT_EQ(persist->Save(&state), S_OK);
    const QByteArray bytes(reinterpret_cast<const char *>(state), SysStringByteLen(state));
    EXPECT_TRUE(bytes.startsWith("TPF0\x09TVxWizard\x00"));
    TComPtr<IVxWizardX> y;
    *y.Out() = Create();
    TComPtr<IVxPersistState> persistY;
    ASSERT_EQ(y->QueryInterface(IID_IVxPersistState, persistY.OutVoid()), S_OK);
    // Loading into a second control and saving again gives exactly the same bytes.
    ASSERT_EQ(persistY->Load(state), S_OK);
    BSTR again = nullptr;
    ASSERT_EQ(persistY->Save(&again), S_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(again), SysStringByteLen(again)), bytes);
    SysFreeString(again);
    TxTransformationType t{};
    ASSERT_EQ(y->get_TransformationType(&t), S_OK);
    EXPECT_EQ(t, TxTransformationType::ttUPDATE);

    // A damaged stream fails with a reason and changes nothing.
    BSTR cut = SysAllocStringByteLen(bytes.constData(), uint32_t(bytes.size() - 3));
    // Set before the failed load, so a load that applied anything would show as ttUPDATE.
    ASSERT_EQ(x->put_TransformationType(TxTransformationType::ttADD), S_OK);
    EXPECT_EQ(persist->Load(cut), E_FAIL);
    EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("ends too early")));
    // A null state also fails, and its reason names the expected start marker.
    EXPECT_EQ(persist->Load(nullptr), E_FAIL);
    EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("TPF0")));
    ASSERT_EQ(x->get_TransformationType(&t), S_OK);
    EXPECT_EQ(t, TxTransformationType::ttADD);
    SysFreeString(cut);
    SysFreeString(state);
    // A null out pointer is refused before anything is saved.
    EXPECT_EQ(persist->Save(nullptr), E_POINTER);

    // The host may delete the panel first; the control copes and keeps its bounds.
    delete panel;
    // With its panel gone, the control reads as not visible, although Visible was set before.
    ASSERT_EQ(x->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_FALSE);
    // A put with no panel still succeeds.
    EXPECT_EQ(x->put_Visible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(persist->Save(&state), S_OK);
    // The saved state still carries Left and Top entries, kept from SetBounds after the panel went
    // away.
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(state), SysStringByteLen(state))
                    .contains(QByteArrayLiteral("\x04Left\x03\xA2\x00\x03Top\x02\x71")));
    SysFreeString(state);
    // Attached again, it gets a new panel; released, the control takes it away.
    ASSERT_EQ(ole->SetParentWidget(host.get()), S_OK);
    EXPECT_NE(host->findChild<QWidget *>(QStringLiteral("VxWizardX")), nullptr);
    // Releasing the last references destroys the control, which removes its panel. host is still
    // alive at this point, so the lookup below is valid.
    ole.Reset();
    persist.Reset();
    x.Reset();
    EXPECT_EQ(host->findChild<QWidget *>(QStringLiteral("VxWizardX")), nullptr);
}

// A host that knows nothing but the interface: it sets properties, hands over
// a configuration, executes it on the wizard's progress page and reads the
// state back.
TEST_F(VxWizardAXTest, AHostDrivesAnExportThroughTheInterfaceAlone)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    // Its connection string serves as the script's server.
    vxtest::TSqliteDb db;
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {"create table Orders (Id integer, Customer varchar(20))",
                                 "insert into Orders values (1, 'Smith')", "insert into Orders values (2, 'Lee')"},
                                msg))
        << msg.toStdString();
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    const QString log = dir.filePath(QStringLiteral("export.log"));
    // With ParseConnection set, the connections in the script handed over are taken.
    ASSERT_EQ(x->put_ParseConnection(VARIANT_TRUE), S_OK);
    ASSERT_EQ(x->put_OperationType(TxOperationType::otExport), S_OK);
    ASSERT_EQ(x->put_LoggingEnabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_LogFile, log), S_OK);
    // Lines end in CRLF. %1 is the database connection and %2 the export folder.
    const QString script =
        QStringLiteral("EXPORT\r\n\r\nDatasource\r\n\r\nSourceType=ODBC\r\nServer=%1\r\nDatabase=\r\nUserName=\r\n"
                       "Password=\r\nSQL_SEPARATOR=\r\nSourceIsTable=True\r\nSourceTables=Orders\r\nUseMask=False\r\n"
                       "Mask=\r\nShowSystemTables=False\r\nSelectStatement=\r\n\r\nDatatarget\r\n\r\nDelimiter=;\r\n"
                       "Quote=\r\nExportFile=\r\nExportDirectory=%2\r\n\r\nSqlBefore\r\n\r\n\r\nSqlAfter\r\n\r\n")
            .arg(db.ConnectionString(), dir.path());
    // SetScript fills the properties from the script, as the two reads below show.
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, script), S_OK) << TakeErrorDescription().toStdString();
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_ExportSourceTables), QStringLiteral("Orders"));
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_ExportDirectory), dir.path());

    QString status;
    ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
    QFile exported(dir.filePath(QStringLiteral("Orders.txt")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Compared after lower-casing, so the case of the column names and values does not matter.
    EXPECT_EQ(exported.readAll().toLower(), QByteArray("id;customer\r\n1;smith\r\n2;lee\r\n"));
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_LogFile), log);
    EXPECT_TRUE(QFile::exists(log));

    // A member that fails returns its code and text and changes no property.
    EXPECT_EQ(PutText(x.Get(), &IVxWizardX::LoadFromFile, dir.filePath(QStringLiteral("missing.trm"))), E_UNEXPECTED);
    EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("missing.trm")));
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_ExportSourceTables), QStringLiteral("Orders"));
}

// Files a host may hand over by mistake or on purpose: each one either loads
// or fails with a reason, and the control goes on working.
TEST_F(VxWizardAXTest, HostileConfigurationFilesFailWithAReasonOrLoad)
{
    ASSERT_EQ(Exports().Register(), S_OK);
    TComPtr<IVxWizardX> x;
    *x.Out() = Create();
    ASSERT_TRUE(x);
    // Writes the bytes under name in the test folder and returns the file's full path.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // 70000 bytes in a repeating pattern, with no line structure.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary.append(char((i * 7919) % 256));
    // The files are a folder, an empty file, binary bytes, one line of 2 << 20 = 2097152
    // characters, a header followed by 100000 empty lines, and 20000 empty Field entries.
    const QString files[] = {
        dir.path(),
        write(QStringLiteral("empty.trm"), {}),
        write(QStringLiteral("binary.trm"), binary),
        write(QStringLiteral("oneline.trm"), QByteArray(2 << 20, 'x')),
        write(QStringLiteral("export.trm"), "EXPORT\r\n" + QByteArray(100000, '\n')),
        write(QStringLiteral("fields.trm"),
              "Datasource\r\n\r\nDataSourceType=TEXT\r\n" + QByteArray("Field=\r\n").repeated(20000)),
    };
    for (const QString &file : files) {
        const HRESULT hr = PutText(x.Get(), &IVxWizardX::LoadFromFile, file);
        const QString why = TakeErrorDescription();
        // Either S_OK, or E_UNEXPECTED with a non-empty reason.
        EXPECT_TRUE(hr == S_OK || (hr == E_UNEXPECTED && !why.isEmpty())) << file.toStdString() << " " << hr;
        BSTR script = nullptr;
        // GetScript still answers after each attempt.
        EXPECT_EQ(x->GetScript(&script), S_OK) << file.toStdString();
        SysFreeString(script);
    }
}

// A host importing into each database the tests have, through the interface
// alone, with the component layer's own registry file.
class VxWizardAXImport : public vxtest::TDbTest {
protected:
    // Registers the control and enters an apartment, but only once the database fixture is ready.
    void SetUp() override
    {
        vxtest::TDbTest::SetUp();
        // The database fixture may skip the test or fail. Returning here leaves initialized false,
        // so TearDown does not leave an apartment it never entered.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        qputenv("VX_REGISTRY_FILE", QFile::encodeName(dir.filePath(QStringLiteral("registry.ini"))));
        // Each test registers the control into its own temporary store.
        ASSERT_EQ(Exports().Register(), S_OK) << TakeErrorDescription().toStdString();
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        initialized = true;
    }
    void TearDown() override
    {
        if (initialized)
            CoUninitialize();
        // The variable is restored even for a skipped test.
        qputenv("VX_REGISTRY_FILE", previousRegistryFile);
        vxtest::TDbTest::TearDown();
    }

    // The sample configuration, its source file named with its folder.
    QString sampleScript() const
    {
        // An unreadable sample gives an empty string, and the tests assert on that.
        QFile sample(samples + QStringLiteral("Orders.trm"));
        if (!sample.open(QIODevice::ReadOnly))
            return QString();
        // LF line ends become CRLF. The bare source file name becomes a path in the samples
        // folder.
        return QString::fromUtf8(sample.readAll())
            .replace(u'\n', QStringLiteral("\r\n"))
            .replace(QStringLiteral("SourceFile=Orders.csv"),
                     QStringLiteral("SourceFile=") + samples + QStringLiteral("Orders.csv"));
    }
    // The host's properties for the sample: its text file and this database's orders.
    void hostSetsTheSample(IVxWizardX *x)
    {
        // ASSERT in a void helper returns only from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(x->put_ImportTargetType(TxDataTargetType::dtODBC), S_OK);
        ASSERT_EQ(PutText(x, &IVxWizardX::put_TargetServerName, cs), S_OK);
        ASSERT_EQ(PutText(x, &IVxWizardX::put_TargetTable, QStringLiteral("orders")), S_OK);
        ASSERT_EQ(PutText(x, &IVxWizardX::put_SourceFile, samples + QStringLiteral("Orders.csv")), S_OK);
        ASSERT_EQ(x->put_SourceFileIsDelimited(VARIANT_TRUE), S_OK);
        ASSERT_EQ(PutText(x, &IVxWizardX::put_SourceFileDelimiter, QStringLiteral(",")), S_OK);
        ASSERT_EQ(PutText(x, &IVxWizardX::put_SourceFileQuote, QStringLiteral("\"")), S_OK);
        ASSERT_EQ(x->put_SourceFileHeaderLines(1), S_OK);
    }
    // A control made by class id, with the host's properties for the sample.
    void newSampleControl(TComPtr<IVxWizardX> &x, bool ParseConnection)
    {
        // x must be empty here, so OutVoid receives the new object.
        ASSERT_EQ(CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IVxWizardX, x.OutVoid()), S_OK)
            << TakeErrorDescription().toStdString();
        // false keeps the host's connections; true takes those the configuration brings.
        ASSERT_EQ(x->put_ParseConnection(ParseConnection ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        ASSERT_NO_FATAL_FAILURE(hostSetsTheSample(x.Get()));
    }

    // The sample's target table.
    static constexpr const char *kOrdersTable =
        "create table orders (CUSTOMERID varchar(10), ORDERNO integer primary key, ORDERDATE date, "
        "AMOUNT numeric(10,2))";

    // Read at construction, before SetUp changes the variable.
    const QByteArray previousRegistryFile = qgetenv("VX_REGISTRY_FILE");
    // Ends in a slash, so sample names can simply be appended.
    const QString samples = qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/samples/");
    QTemporaryDir dir;
    bool initialized = false;
};

// The sample import, its text source and its target set by the host's
// properties: the configuration's own connections are not taken (its source
// file must still exist to be read).
TEST_P(VxWizardAXImport, AHostImportsTheSampleThroughTheInterfaceAlone)
{
    // Creates the target table the sample's field rules write into.
    exec({kOrdersTable});
    TComPtr<IVxWizardX> x;
    ASSERT_NO_FATAL_FAILURE(newSampleControl(x, false));
    const QString script = sampleScript();
    ASSERT_FALSE(script.isEmpty());
    // With ParseConnection off, the host's server and source file stay in place after SetScript,
    // as the two reads below check.
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, script), S_OK) << TakeErrorDescription().toStdString();
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_TargetServerName), cs);
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_SourceFile), samples + QStringLiteral("Orders.csv"));
    const QString log = dir.filePath(QStringLiteral("import.log"));
    const QString rejected = dir.filePath(QStringLiteral("import.tab"));
    ASSERT_EQ(x->put_LoggingEnabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_LogFile, log), S_OK);
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_RejectedRecordsFile, rejected), S_OK);

    QString status;
    ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
    // Read from the target database after the run.
    const QList<QStringList> rows = this->rows(QStringLiteral("select CUSTOMERID, ORDERNO from orders order by ORDERNO"));
    QFile logged(log);
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    const QByteArray logText = logged.readAll();
    // The log counts the same 40 records the table holds.
    EXPECT_TRUE(logText.contains("Inserted : 40 Record(s)")) << logText.toStdString();
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows.first(), (QStringList{QStringLiteral("ALFKI"), QStringLiteral("10248")}));
    // The state the wizard was left in comes back to the host.
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_LogFile), log);
    EXPECT_EQ(GetText(x.Get(), &IVxWizardX::get_TargetTable), QStringLiteral("orders"));
    TxDataTargetType target{};
    ASSERT_EQ(x->get_ImportTargetType(&target), S_OK);
    EXPECT_EQ(target, TxDataTargetType::dtODBC);
}
// A run whose target cannot be reached before the engine starts (its fields
// cannot be listed) fails Execute with the reason, as every failed run
// does, and tells an unattended host why in the run's log too; the page
// shows this run's text only, not the last run's end.
TEST_P(VxWizardAXImport, ARunThatCannotStartSaysWhyInItsLog)
{
    exec({kOrdersTable});
    TComPtr<IVxWizardX> x;
    ASSERT_NO_FATAL_FAILURE(newSampleControl(x, false));
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, sampleScript()), S_OK) << TakeErrorDescription().toStdString();
    const QString log = dir.filePath(QStringLiteral("import.log"));
    ASSERT_EQ(x->put_LoggingEnabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_LogFile, log), S_OK);
    QString status;
    // A good run comes first, so the page holds "Execution Completed". Each failing run must
    // replace that text rather than leave it.
    ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
    ASSERT_TRUE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();

    struct Case {
        QString target, reason;
    };
    // An unknown data source name, plus, on PostgreSQL with a known password, a wrong password.
    std::vector<Case> cases{{QStringLiteral("VxNoSuchSource"), QStringLiteral("Data source name not found")}};
    const QString password = qEnvironmentVariable("VX_PG_PASSWORD");
    if (isPostgres() && !password.isEmpty()) {
        // The connection string must hold the password, or the replacement below would change
        // nothing.
        ASSERT_TRUE(cs.contains(QStringLiteral("PWD=") + password));
        cases.push_back({QString(cs).replace(QStringLiteral("PWD=") + password, QStringLiteral("PWD=NotThe0ne")),
                         QStringLiteral("password authentication failed")});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        // The old log is removed, so only this run's log is read.
        ASSERT_TRUE(!QFile::exists(log) || QFile::remove(log));
        ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_TargetServerName, c.target), S_OK);
        ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), E_UNEXPECTED);
        const QString error = TakeErrorDescription();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to get list of fields:"))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason, Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Failed to get list of fields:"))) << status.toStdString();
        EXPECT_TRUE(status.contains(c.reason, Qt::CaseInsensitive)) << status.toStdString();
        EXPECT_FALSE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();

        // The log is created as a run's log is: a byte-order mark, then
        // status, time and message separated by tabs.
        QFile logged(log);
        if (!logged.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no log written";
            continue;
        }
        const QByteArray bytes = logged.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Skips the 3-byte byte-order mark before splitting.
        const QString text = QString::fromUtf8(bytes.mid(3));
        const QStringList parts = text.split(QLatin1Char('\t'));
        // Exactly 3 tab-separated parts mean one line of status, time and message.
        if (parts.size() != 3) {
            ADD_FAILURE() << "not one line of status, time and message: " << text.toStdString();
            continue;
        }
        EXPECT_EQ(parts[0], QStringLiteral("Error"));
        EXPECT_FALSE(parts[1].trimmed().isEmpty());
        EXPECT_TRUE(parts[2].startsWith(QStringLiteral("Failed to get list of fields:"))) << text.toStdString();
        EXPECT_TRUE(parts[2].contains(c.reason, Qt::CaseInsensitive)) << text.toStdString();
        // Neither the real password nor the wrong one may appear in the log.
        if (!password.isEmpty()) {
            EXPECT_FALSE(text.contains(password));
        }
        EXPECT_FALSE(text.contains(QStringLiteral("NotThe0ne")));
    }
    // The failed runs left the 40 rows of the first run untouched.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from orders")), (QList<QStringList>{{QStringLiteral("40")}}));
}
// Runs every test of the suite once for each database the tests have.
VX_INSTANTIATE_DB_TEST_SUITE(VxWizardAXImport);

// A date column without a Format runs through Execute. A configuration the
// mapping check refuses is not run, and Execute fails with the check's
// messages rather than answer as if it had been imported.
TEST_P(VxWizardAXImport, ExecuteRunsDatesWithoutAFormatAndFailsWhatTheCheckRefuses)
{
    exec({kOrdersTable});
    QFile sample(samples + QStringLiteral("Orders.csv"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QString data = QString::fromUtf8(sample.readAll());
    // Rewrites each date from day/month/year to year-month-day. For example, "03/09/2024" becomes
    // "2024-09-03".
    data.replace(QRegularExpression(QStringLiteral("(\\d\\d)/(\\d\\d)/(\\d{4})")), QStringLiteral("\\3-\\2-\\1"));
    QFile iso(dir.filePath(QStringLiteral("orders.csv")));
    ASSERT_TRUE(iso.open(QIODevice::WriteOnly));
    iso.write(data.toUtf8());
    iso.close();
    QString script = sampleScript();
    ASSERT_TRUE(script.contains(QStringLiteral("Format=DD/MM/YYYY")));
    // An empty Format leaves the date text to be read as it stands.
    script.replace(QStringLiteral("Format=DD/MM/YYYY"), QStringLiteral("Format="));

    TComPtr<IVxWizardX> x;
    ASSERT_NO_FATAL_FAILURE(newSampleControl(x, false));
    // Set before SetScript; with ParseConnection off, the host's source file is kept.
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_SourceFile, iso.fileName()), S_OK);
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, script), S_OK) << TakeErrorDescription().toStdString();
    QString status;
    ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
    // 40 rows whose lowest and highest dates show that every date was read as year-month-day.
    EXPECT_EQ(rows(QStringLiteral("select count(*), min(ORDERDATE), max(ORDERDATE) from orders")),
              (QList<QStringList>{{QStringLiteral("40"), QStringLiteral("2024-02-02"), QStringLiteral("2024-12-18")}}));

    // The table is emptied, so a run that wrote anything would show.
    exec({QStringLiteral("delete from orders")});
    // Maps AMOUNT to a field the source does not have.
    script.replace(QStringLiteral("MappedTo=[AMOUNT]"), QStringLiteral("MappedTo=[NOPE]"));
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, script), S_OK) << TakeErrorDescription().toStdString();
    EXPECT_EQ(ExecuteToTheEnd(x.Get(), status), E_UNEXPECTED);
    const QString refusal = QStringLiteral("Target field: AMOUNT is mapped to \"[NOPE]\", which is not a source field");
    // PostgreSQL names its columns in lower case.
    EXPECT_EQ(TakeErrorDescription().compare(refusal, Qt::CaseInsensitive), 0);
    EXPECT_TRUE(status.contains(refusal, Qt::CaseInsensitive)) << status.toStdString();
    // The refused configuration wrote nothing.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from orders")), (QList<QStringList>{{QStringLiteral("0")}}));
}

// A run a field rule aborts fails Execute with where it stopped, what the
// table keeps and the record's reason: a host that sees success would take
// the file for imported.
TEST_P(VxWizardAXImport, ExecuteFailsARunAFieldRuleAborts)
{
    exec({kOrdersTable});
    QFile sample(samples + QStringLiteral("Orders.csv"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray data = sample.readAll();
    // Exactly one occurrence, so exactly one record is changed.
    ASSERT_EQ(data.count("03/09/2024"), 1); // record 6
    QFile bad(dir.filePath(QStringLiteral("orders.csv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The 31st of September is not a date, so the date rule fails on that record.
    bad.write(data.replace("03/09/2024", "31/09/2024"));
    bad.close();
    QString script = sampleScript();
    const QString dateRules = QStringLiteral("Format=DD/MM/YYYY\r\nDefault=\r\nIfNull=Ignore\r\nIfError=");
    ASSERT_TRUE(script.contains(dateRules + QStringLiteral("Set To Null")));
    // Changes this date field's error rule from Set To Null to Abort.
    script.replace(dateRules + QStringLiteral("Set To Null"), dateRules + QStringLiteral("Abort"));

    TComPtr<IVxWizardX> x;
    ASSERT_NO_FATAL_FAILURE(newSampleControl(x, false));
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_SourceFile, bad.fileName()), S_OK);
    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, script), S_OK) << TakeErrorDescription().toStdString();
    QString status;
    EXPECT_EQ(ExecuteToTheEnd(x.Get(), status), E_UNEXPECTED);
    const QString error = TakeErrorDescription();
    // Records 1 to 5 were written and then rolled back when record 6 was rejected.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Execution Aborted at Record/Line:6. Transformation rolled back: the "
                                                "table keeps none of the 5 records written.\r\nRecord/Line:6 Record "
                                                "Rejected: Can't apply format DD/MM/YYYY")))
        << error.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
    // The table keeps none of the 5 records.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from orders")), (QList<QStringList>{{QStringLiteral("0")}}));
}

// One control handed one configuration after another: every run writes the
// field rules of the configuration handed over last, whether the
// configuration brings its connections or the host's properties give them,
// into the same table or another one, with the same or other source field
// names, as text or as a file.
TEST_P(VxWizardAXImport, EachConfigurationRunsWithItsOwnFieldRules)
{
    exec({kOrdersTable,
          "create table orders2 (CUSTOMERID varchar(10), ORDERNO integer primary key, ORDERDATE date, "
          "AMOUNT numeric(10,2), NOTE varchar(20))"});
    // The sample's server becomes this database and its target table becomes lower-case orders.
    const QString first = sampleScript()
                              .replace(QStringLiteral("Server=ODBC_FOXPRO_TARMOX"), QStringLiteral("Server=") + cs)
                              .replace(QStringLiteral("TargetTable=Orders"), QStringLiteral("TargetTable=orders"));
    // The second: the customer calculated, the amount taken from the order number.
    const QString second =
        QString(first)
            .replace(QStringLiteral("Mapping=Mapped To\r\nMappedTo=[CUSTOMERID]\r\nCalculated="),
                     QStringLiteral("Mapping=Calculated\r\nMappedTo=\r\nCalculated='BROW'"))
            .replace(QStringLiteral("MappedTo=[AMOUNT]"), QStringLiteral("MappedTo=[ORDERNO]"));
    // Proves the replacement matched, so the later checks test the calculated field.
    ASSERT_NE(second.indexOf(QStringLiteral("Calculated='BROW'")), -1);

    struct Variant {
        const char *What;
        const char *Table;
        bool OtherNames, AsFile;
    } const variants[] = {
        {"the same table", "orders", false, false},
        {"another table with one field more", "orders2", false, false},
        {"other source field names, from a file", "orders", true, true},
    };
    // The first row a run left in Table: customer, order number, amount and, in orders2, the note.
    const auto firstRow = [&](const QString &Table) {
        const bool note = Table == QLatin1String("orders2");
        const QList<QStringList> r = rows(QStringLiteral("select CUSTOMERID, ORDERNO, AMOUNT%1 from %2 order by ORDERNO")
                                              .arg(note ? QStringLiteral(", NOTE") : QString(), Table));
        if (r.size() != 40)
            return QStringLiteral("%1 rows").arg(r.size());
        QStringList row = r.first();
        row[2] = QString::number(row[2].toDouble());
        return row.join(u'|');
    };
    // 2 × 3 = 6 runs, each with a new control.
    for (const bool parse : {false, true})
        for (const Variant &v : variants) {
            SCOPED_TRACE(std::string(v.What) + (parse ? ", connections from the configuration" : ", from the host"));
            const QString table = QLatin1String(v.Table);
            QString next = second;
            // For orders2, the target table changes and a calculated NOTE field is added before
            // the SqlBefore section.
            if (table == QLatin1String("orders2"))
                next.replace(QStringLiteral("TargetTable=orders"), QStringLiteral("TargetTable=orders2"))
                    .replace(QStringLiteral("\r\n\r\nSqlBefore"),
                             QStringLiteral("\r\nField=NOTE\r\nMapping=Calculated\r\nMappedTo=\r\nCalculated='second'\r\n"
                                            "Format=\r\nDefault=\r\nIfNull=Ignore\r\nIfError=Reject\r\nKey=False\r\n"
                                            "\r\n\r\nSqlBefore"));
            // Renames the bracketed source field names. A rule carried over from the first
            // configuration would then name fields this source lacks.
            if (v.OtherNames)
                for (const char *name : {"CUSTOMERID", "ORDERNO", "ORDERDATE", "AMOUNT"})
                    next.replace(QStringLiteral("[%1]").arg(QLatin1String(name)),
                                 QStringLiteral("[S_%1]").arg(QLatin1String(name)));
            // Both tables are emptied before each run.
            exec({"delete from orders", "delete from orders2"});

            TComPtr<IVxWizardX> x;
            ASSERT_NO_FATAL_FAILURE(newSampleControl(x, parse));

            QString status;
            ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, first), S_OK) << TakeErrorDescription().toStdString();
            ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
            // The first configuration maps the customer and amount straight from the source.
            EXPECT_EQ(firstRow(QStringLiteral("orders")), QStringLiteral("ALFKI|10248|1980.17")) << status.toStdString();
            exec({"delete from orders"});

            // Set before the next configuration is handed over.
            ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_TargetTable, table), S_OK);
            if (v.AsFile) {
                const QString file = dir.filePath(QStringLiteral("next.trm"));
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(next.toUtf8());
                f.close();
                ASSERT_EQ(PutText(x.Get(), &IVxWizardX::LoadFromFile, file), S_OK) << TakeErrorDescription().toStdString();
            } else {
                ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, next), S_OK) << TakeErrorDescription().toStdString();
            }
            // PostgreSQL lists its fields in lower case.
            const QString handedBack = GetText(x.Get(), &IVxWizardX::GetScript);
            // The text handed back holds the second configuration's calculated customer.
            EXPECT_TRUE(handedBack.contains(QStringLiteral("Field=CUSTOMERID\r\nMapping=Calculated\r\nMappedTo=\r\n"
                                                           "Calculated='BROW'\r\n"),
                                            Qt::CaseInsensitive))
                << handedBack.toStdString();
            EXPECT_EQ(handedBack.contains(QStringLiteral("Calculated='second'")), table == QLatin1String("orders2"));
            ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
            // BROW is the calculated customer. The amount equals order number 10248, because the
            // second configuration maps AMOUNT from ORDERNO.
            EXPECT_EQ(firstRow(table), table == QLatin1String("orders2") ? QStringLiteral("BROW|10248|10248|second")
                                                                         : QStringLiteral("BROW|10248|10248"))
                << status.toStdString();
        }
}

// A hand-written configuration names its source fields without brackets and
// refers to them in a calculation ("CODE", the field's text) and in the
// filter (QTY, its number). Handed to the control, whether it brings its own
// connections or the host's properties give them, it writes the rows the
// engine alone writes; so do the texts GetScript and SaveToFile hand back,
// run again by the engine alone. The source is a file with a header line, or
// a statement whose columns are named otherwise (C1, C2, C3), as the wizard
// then names the fields; the host's properties do not choose a database
// source, so that one comes from the configuration.
TEST_P(VxWizardAXImport, ExpressionsKeepNamingTheSourceFieldsOfAHandWrittenConfiguration)
{
    // src feeds the statement source; items is the target for every run.
    exec({"create table items (CODE varchar(10), QTY integer, NOTE varchar(10))",
          "create table src (CODE varchar(10), QTY integer, NOTE varchar(10))",
          "insert into src values ('A1', 1, 'x')", "insert into src values ('A2', 2, 'y')",
          "insert into src values ('A3', 3, 'z')"});
    const QString file = dir.filePath(QStringLiteral("items.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds the same three rows as src, after a header line.
        f.write("CODE,QTY,NOTE\r\nA1,1,x\r\nA2,2,y\r\nA3,3,z\r\n");
    }
    // Renames the columns, so the fields the wizard names differ from the names the expressions
    // use.
    const QString select = QStringLiteral("select CODE as C1, QTY as C2, NOTE as C3 from src");
    const auto script = [&](bool Database, const QString &Filter) {
        QString text = QStringLiteral("Datasource\r\n");
        text += Database ? QStringLiteral("DataSourceType=ODBC\r\nOdbcDsnName=%1\r\nSourceIsTable=False\r\n"
                                          "SelectStatement=%2\r\n")
                               .arg(cs, select)
                         : QStringLiteral("DataSourceType=TEXT\r\nDelimited=True\r\nDelimiter=,\r\nQuote=\"\r\n"
                                          "HeaderLines=1\r\nSourceFile=%1\r\n")
                               .arg(file);
        // The source fields carry position ranges, and the filter follows the data source lines.
        text += QStringLiteral("Filter=%1\r\n\r\nSourceFields\r\n:CODE=[1,10]\r\n:QTY=[11,20]\r\n:NOTE=[21,30]\r\n\r\n"
                               "DataTarget\r\nDataTargetType=ODBC\r\nServer=%2\r\nTargetTable=items\r\n"
                               "TransformationType=ADD\r\n\r\n")
                    .arg(Filter, cs);
        // CODE and QTY are mapped; NOTE is calculated from the text of CODE.
        for (const auto &[field, mapping, mappedTo, calculated] :
             {std::array<const char *, 4>{"CODE", "Mapped To", "CODE", ""}, {"QTY", "Mapped To", "QTY", ""},
              {"NOTE", "Calculated", "", "\"CODE\""}})
            text += QStringLiteral("Field=%1\r\nMapping=%2\r\nMappedTo=%3\r\nCalculated=%4\r\nFormat=\r\nDefault=\r\n"
                                   "IfNull=Ignore\r\nIfError=Reject\r\nKey=False\r\n\r\n")
                        .arg(QLatin1String(field), QLatin1String(mapping), QLatin1String(mappedTo),
                             QString::fromUtf8(calculated));
        return text;
    };
    // The rows written, emptying the table for the next run.
    const auto items = [&] {
        QStringList joined;
        for (const QStringList &r : rows(QStringLiteral("select CODE, QTY, NOTE from items order by CODE")))
            joined << r.join(u'|');
        exec({"delete from items"});
        return joined.join(u' ').toStdString();
    };
    // Runs the text through the engine directly as a baseline. The connections are set in code, as
    // the engine takes none from a script.
    const auto engineAlone = [&](const QString &Text, bool Database) {
        tQELImporter e;
        e.ReaderConnection.SourceType = dsText;
        if (Database)
            e.ReaderConnection.ServerName = WideToAnsi(cs); // the engine takes no connection from a script
        e.SetTargetType(dtODBC);
        TDataTargetRec target;
        target.Server = WideToAnsi(cs);
        e.SetDataTarget(target);
        // Splits on CRLF or on a bare LF, so text read back from a saved file splits the same way.
        e.Script = Text.split(QRegularExpression(QStringLiteral("\r\n|\n")));
        e.LoadScript(e.Script);
        QString msg;
        EXPECT_TRUE(e.RunImport(msg)) << msg.toStdString();
        return items();
    };
    // The filter QTY > 1 leaves out A1.
    const struct {
        QString Filter;
        std::string Rows;
    } cases[] = {
        {QString(), "A1|1|A1 A2|2|A2 A3|3|A3"},
        {QStringLiteral("QTY > 1"), "A2|2|A2 A3|3|A3"},
    };
    // 2 × 2 × 2 = 8 combinations, less the 2 where a statement source comes from the host: 6 runs.
    for (const bool database : {false, true})
        for (const auto &c : cases)
            for (const bool parse : {false, true}) {
                if (database && !parse)
                    continue;
                SCOPED_TRACE((database ? QStringLiteral("a statement, ") : QStringLiteral("a file, ")).toStdString() +
                             (c.Filter.isEmpty() ? QStringLiteral("no filter") : c.Filter).toStdString() +
                             (parse ? ", connections from the configuration" : ", from the host"));
                const QString text = script(database, c.Filter);
                // The engine alone must write the expected rows before the control is compared
                // with it.
                ASSERT_EQ(engineAlone(text, database), c.Rows);

                TComPtr<IVxWizardX> x;
                ASSERT_EQ(
                    CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IVxWizardX, x.OutVoid()),
                    S_OK)
                    << TakeErrorDescription().toStdString();
                ASSERT_EQ(x->put_ParseConnection(parse ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
                ASSERT_EQ(x->put_ImportTargetType(TxDataTargetType::dtODBC), S_OK);
                ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_TargetServerName, cs), S_OK);
                ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_TargetTable, QStringLiteral("items")), S_OK);
                // For a file source, the host's properties name the file and its layout.
                if (!database) {
                    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_SourceFile, file), S_OK);
                    ASSERT_EQ(x->put_SourceFileIsDelimited(VARIANT_TRUE), S_OK);
                    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_SourceFileDelimiter, QStringLiteral(",")), S_OK);
                    ASSERT_EQ(PutText(x.Get(), &IVxWizardX::put_SourceFileQuote, QStringLiteral("\"")), S_OK);
                    ASSERT_EQ(x->put_SourceFileHeaderLines(1), S_OK);
                }

                ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SetScript, text), S_OK)
                    << TakeErrorDescription().toStdString();
                QString status;
                ASSERT_EQ(ExecuteToTheEnd(x.Get(), status), S_OK) << TakeErrorDescription().toStdString();
                EXPECT_TRUE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
                EXPECT_EQ(items(), c.Rows) << status.toStdString();

                // SaveToFile writes the configuration as the control holds it after the run.
                const QString saved = dir.filePath(QStringLiteral("saved.trm"));
                ASSERT_EQ(PutText(x.Get(), &IVxWizardX::SaveToFile, saved), S_OK)
                    << TakeErrorDescription().toStdString();
                QFile savedFile(saved);
                ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
                // Both texts the control hands back: the one from GetScript and the saved file.
                const QString handedBack[] = {GetText(x.Get(), &IVxWizardX::GetScript),
                                              QString::fromLocal8Bit(savedFile.readAll())};
                // Each text handed back, run again by the engine alone, must write the same rows.
                for (const QString &back : handedBack)
                    EXPECT_EQ(engineAlone(back, database), c.Rows) << back.toStdString();
            }
}
