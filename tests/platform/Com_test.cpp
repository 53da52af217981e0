/*
 * Tests the platform's COM layer: BSTR allocation, GUID text, VARIANT coercion and clearing, the
 * per-thread error slot, ComGuard's mapping of exceptions, and the registry file behind
 * type-library registration and class activation. Registry tests run under ComRegistryTest, which
 * points VX_REGISTRY_FILE at a new temporary file and enters an apartment before each test, then
 * leaves it afterwards, so registry writes never carry over from one test to the next. Many
 * failure checks read the text the failing call left behind through TakeErrorDescription.
 */
#include "Registry.h"
#include "VxComRegistry.h"
#include "VxComUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Each test gets its own registry file.
class ComRegistryTest : public testing::Test {
protected:
    // Points the registry at this test's file before entering the apartment, so everything the
    // test touches uses the temporary file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("VX_REGISTRY_FILE", QFile::encodeName(file));
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    // Undoes SetUp in reverse order. A test that leaves the apartment must enter it again, or this
    // CoUninitialize is unbalanced.
    void TearDown() override
    {
        CoUninitialize();
        qunsetenv("VX_REGISTRY_FILE");
    }
    // Reads the default value of a ClassesRoot key. An absent key shows as "<missing>", so it
    // cannot be mistaken for an empty value.
    QString Value(const QString &key)
    {
        QString v;
        return ClassesRootGetValue(key, QString(), v) == S_OK ? v : QStringLiteral("<missing>");
    }
    QTemporaryDir dir;
    // Built from dir, so dir must stay declared before it.
    QString file = dir.filePath(QStringLiteral("registry.ini"));
};

// Counts its references, to see that variants release what they hold.
struct TCounted final : IUnknown {
    // Starts at 1 for the stack owner. Release never deletes, because the object lives on the
    // stack.
    int Refs = 1;
    HRESULT QueryInterface(REFIID, void **ppv) noexcept override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return ++Refs; }
    uint32_t Release() noexcept override { return --Refs; }
};

constexpr GUID SomeClass = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

} // namespace

TEST(ComStrings, LengthPrefixedAndTerminated)
{
    // The prefix holds the byte length: 5 units of 2 bytes give 10. The terminator follows the
    // fifth unit.
    BSTR b = SysAllocStringLen(u"ab\0cd", 5); // embedded NUL kept
    ASSERT_NE(b, nullptr);
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char *>(b) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_EQ(b[5], u'\0');
    EXPECT_EQ(BstrToString(b), QString::fromUtf16(u"ab\0cd", 5));
    SysFreeString(b);

    // Three bytes give a length of 1 unit (3 / 2 rounded down). The comparison checks the three
    // bytes and then two zero bytes.
    BSTR bytes = SysAllocStringByteLen("xyz", 3); // odd byte length, still terminated
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "xyz\0\0", 5), 0);
    SysFreeString(bytes);

    // A null BSTR is the empty string; sizes that cannot be prefixed are refused.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(BstrToString(nullptr).isEmpty());
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // Lengths whose byte count no longer fits the 32-bit prefix are refused with a null result.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
    SysFreeString(nullptr);
}

TEST(ComGuids, BracedTextRoundTripsAndBadTextIsRefused)
{
    OLECHAR text[39];
    // 38 characters plus the terminator need 39 units. A buffer one unit short makes the call
    // return 0.
    ASSERT_EQ(StringFromGUID2(SomeClass, text, 39), 39);
    EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("{12345678-9ABC-DEF0-0123-456789ABCDEF}"));
    EXPECT_EQ(StringFromGUID2(SomeClass, text, 38), 0);
    CLSID parsed{};
    // Lower-case hex parses to the same GUID as the upper-case text written above.
    ASSERT_EQ(CLSIDFromString(u"{12345678-9abc-def0-0123-456789abcdef}", &parsed), S_OK);
    EXPECT_EQ(parsed, SomeClass);
    EXPECT_EQ(GuidToString(IID_IDispatch), QStringLiteral("{00020400-0000-0000-C000-000000000046}"));

    const char16_t *bad[] = {
        u"12345678-9ABC-DEF0-0123-456789ABCDEF",     // no braces
        u"{12345678-9ABC-DEF0-0123-456789ABCDEF",    // no closing brace
        u"{12345678-9ABC-DEF0-0123+456789ABCDEF}",   // wrong separator
        u"{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // not hex
        u"{12345678-9ABC-DEF0-0123-456789ABCDEF0}",  // too long
        u"{1234567-89ABC-DEF0-0123-456789ABCDEF}",   // dash misplaced
        u"",
    };
    // Each bad text gets CO_E_CLASSSTRING. The text is streamed so a failure names which one
    // passed.
    for (const char16_t *t : bad)
        EXPECT_EQ(CLSIDFromString(t, &parsed), CO_E_CLASSSTRING) << QString::fromUtf16(t).toStdString();
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), CO_E_CLASSSTRING);
}

TEST(ComVariants, ChangeTypeCoercesTheInterfaceTypes)
{
    auto i4 = [](int32_t v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; };
    auto r8 = [](double v) { VARIANT x; VariantInit(&x); x.vt = VT_R8; x.dblVal = v; return x; };
    auto bl = [](bool v) { VARIANT x; VariantInit(&x); x.vt = VT_BOOL; x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; return x; };
    auto str = [](const char16_t *s) { VARIANT x; VariantInit(&x); x.vt = VT_BSTR; x.bstrVal = SysAllocString(s); return x; };
    auto empty = [] { VARIANT x; VariantInit(&x); return x; };
    auto null = [] { VARIANT x; VariantInit(&x); x.vt = VT_NULL; return x; };

    struct Case {
        const char *what;
        VARIANT src;
        VARTYPE to;
        HRESULT hr;
        QString text; // expected result, rendered as text
    };
    // Each case's result is rendered back to text for comparison. 2.5 and 3.5 round half to even
    // (2 and 4), true becomes -1 as an integer, and 40000 exceeds the short range. Empty converts
    // to 0 or an empty string, but null refuses.
    Case cases[] = {
        {"int to text", i4(-5), VT_BSTR, S_OK, "-5"},
        {"real to text", r8(2.5), VT_BSTR, S_OK, "2.5"},
        {"bool to text", bl(true), VT_BSTR, S_OK, "True"},
        {"empty to text", empty(), VT_BSTR, S_OK, ""},
        {"text with blanks to int", str(u" 12 "), VT_I4, S_OK, "12"},
        {"exponent text to int", str(u"1e3"), VT_I4, S_OK, "1000"},
        {"word to int", str(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"empty text to int", str(u""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"half rounds to even (down)", r8(2.5), VT_I4, S_OK, "2"},
        {"half rounds to even (up)", r8(3.5), VT_I4, S_OK, "4"},
        {"huge real to int", r8(1e300), VT_I4, DISP_E_OVERFLOW, ""},
        {"negative to unsigned", i4(-1), VT_UI4, DISP_E_OVERFLOW, ""},
        {"largest unsigned from text", str(u"4294967295"), VT_UI4, S_OK, "4294967295"},
        {"beyond unsigned from text", str(u"4294967296"), VT_UI4, DISP_E_OVERFLOW, ""},
        {"int to short out of range", i4(40000), VT_I2, DISP_E_OVERFLOW, ""},
        {"one to bool", i4(1), VT_BOOL, S_OK, "True"},
        {"zero to bool", i4(0), VT_BOOL, S_OK, "False"},
        {"'true' to bool", str(u"true"), VT_BOOL, S_OK, "True"},
        {"'FALSE' to bool", str(u"FALSE"), VT_BOOL, S_OK, "False"},
        {"number text to bool", str(u"2"), VT_BOOL, S_OK, "True"},
        {"word to bool", str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        {"bool to int", bl(true), VT_I4, S_OK, "-1"},
        {"empty to int", empty(), VT_I4, S_OK, "0"},
        {"null to int", null(), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"text to real", str(u"0.25"), VT_R8, S_OK, "0.25"},
    };
    for (Case &c : cases) {
        VARIANT out;
        VariantInit(&out);
        const HRESULT hr = VariantChangeType(&out, &c.src, 0, c.to);
        EXPECT_EQ(hr, c.hr) << c.what;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(out.vt, c.to) << c.what;
            VARIANT shown;
            VariantInit(&shown);
            // Rendering through VT_BSTR lets one expected string cover every target type.
            ASSERT_EQ(VariantChangeType(&shown, &out, 0, VT_BSTR), S_OK) << c.what;
            EXPECT_EQ(BstrToString(shown.bstrVal).toStdString(), c.text.toStdString()) << c.what;
            VariantClear(&shown);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << c.what; // the destination is untouched on failure
        }
        VariantClear(&out);
        // Frees the BSTR sources that str() allocated.
        VariantClear(&c.src);
    }
}

TEST(ComVariants, ReferencesAreFollowedAndOwnedValuesReleased)
{
    // A by-reference argument, as late-bound callers pass variables.
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = SysAllocString(u"7");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.byref = &inner;
    VARIANT out;
    VariantInit(&out);
    // The text "7" is reached through the reference and converted.
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_UI4), S_OK);
    EXPECT_EQ(out.ulVal, 7u);

    // Converting in place frees the old string; copying duplicates it.
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &inner), S_OK);
    // A copy owns its own string, so clearing inner afterwards cannot affect copy.
    EXPECT_NE(copy.bstrVal, inner.bstrVal);
    // Source and destination are the same variant. The old string is released and replaced by the
    // integer.
    ASSERT_EQ(VariantChangeType(&copy, &copy, 0, VT_I4), S_OK);
    EXPECT_EQ(copy.vt, VT_I4);
    EXPECT_EQ(copy.lVal, 7);
    VariantClear(&inner);

    TCounted object;
    VARIANT unk;
    VariantInit(&unk);
    unk.vt = VT_UNKNOWN;
    unk.punkVal = &object;
    // 1 from construction plus this AddRef for the reference unk holds gives 2. VariantCopy then
    // adds one more, giving 3.
    object.AddRef();
    VARIANT unkCopy;
    VariantInit(&unkCopy);
    ASSERT_EQ(VariantCopy(&unkCopy, &unk), S_OK);
    EXPECT_EQ(object.Refs, 3);
    // An interface pointer does not convert to an integer, and the failed call leaves object's
    // count unchanged.
    EXPECT_EQ(VariantChangeType(&out, &unk, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&unk);
    VariantClear(&unkCopy);
    // Clearing both variants releases both references, back to the owner's 1.
    EXPECT_EQ(object.Refs, 1);
    EXPECT_EQ(unk.vt, VT_EMPTY);

    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x2000 | VT_I4; // an array: not a type this layer knows how to free
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
}

TEST(ComErrorInfo, OneSlotPerThreadTakenOnRead)
{
    ASSERT_EQ(SetErrorText(IID_IDispatch, u"Source", u"First failure"), S_OK);
    // The second call replaces the first, so the slot holds only "Second failure".
    ASSERT_EQ(SetErrorText(IID_IDispatch, u"Source", u"Second failure"), S_OK);
    QString otherThread = QStringLiteral("unset");
    // The slot is per thread, so another thread finds it empty.
    std::thread([&] { otherThread = TakeErrorDescription(); }).join();
    EXPECT_EQ(otherThread, QString());

    TComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.Out()), S_OK);
    GUID g{};
    BSTR source = nullptr;
    info->GetGUID(&g);
    info->GetSource(&source);
    EXPECT_EQ(g, IID_IDispatch);
    EXPECT_EQ(BstrToString(source), QStringLiteral("Source"));
    SysFreeString(source);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(BstrToString(text), QStringLiteral("Second failure"));
    SysFreeString(text);

    // Starts non-null to show that a failed read writes nullptr.
    IErrorInfo *none = reinterpret_cast<IErrorInfo *>(1);
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE); // taken by the first read
    EXPECT_EQ(none, nullptr);
}

TEST(ComGuard, ExceptionsBecomeResultCodesWithText)
{
    struct Case {
        std::function<void()> body;
        HRESULT hr;
        QString text;
    } cases[] = {
        {[] {}, S_OK, QString()},
        {[] { throw EOleSysError(E_NOTIMPL, QStringLiteral("Not here")); }, E_NOTIMPL, QStringLiteral("Not here")},
        {[] { throw std::runtime_error("Disk full"); }, E_UNEXPECTED, QStringLiteral("Disk full")},
        {[] { throw std::bad_alloc(); }, E_OUTOFMEMORY, QStringLiteral("Out of memory")},
        {[] { throw 42; }, E_UNEXPECTED, QStringLiteral("Unknown error")},
    };
    for (const Case &c : cases) {
        // Empties the slot so a case that throws nothing is checked against no text.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(ComGuard(IID_IUnknown, u"Test", c.body), c.hr);
        EXPECT_EQ(TakeErrorDescription(), c.text);
    }
}

TEST_F(ComRegistryTest, TypeLibraryKeysAreWrittenAndRemoved)
{
    const QString base = QStringLiteral("TypeLib\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\1.0");
    // LIBFLAG_FCONTROL is stored as FLAGS "2". The locale 0x0409 shows up as the key 409.
    const TLIBATTR attr = {SomeClass, 0x0409, SYS_WIN32, 1, 0, LIBFLAG_FCONTROL};
    const TLIBATTR other = {SomeClass, 0x0409, SYS_WIN32, 2, 0, 0};
    ASSERT_EQ(RegisterTypeLib(attr, u"Some Library", u"/opt/some dir/libsome.so", nullptr), S_OK);
    // A second version under the same library key, with its own help directory.
    ASSERT_EQ(RegisterTypeLib(other, u"Some Library 2", u"/opt/v2/libsome.so", u"/opt/help"), S_OK);
    EXPECT_EQ(Value(base), QStringLiteral("Some Library"));
    EXPECT_EQ(Value(base + QStringLiteral("\\409\\win32")), QStringLiteral("/opt/some dir/libsome.so"));
    EXPECT_EQ(Value(base + QStringLiteral("\\FLAGS")), QStringLiteral("2"));
    // With no help directory given, HELPDIR is the directory of the library path.
    EXPECT_EQ(Value(base + QStringLiteral("\\HELPDIR")), QStringLiteral("/opt/some dir"));
    // A relative library path is refused.
    EXPECT_EQ(RegisterTypeLib(attr, nullptr, u"relative/libsome.so", nullptr), E_INVALIDARG);

    // Removing one version keeps the other and the library's own key.
    ASSERT_EQ(UnRegisterTypeLib(SomeClass, 1, 0, 0x0409, SYS_WIN32), S_OK);
    TRegistry reg(TRegistryRoot::ClassesRoot);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("TypeLib\\{12345678-9ABC-DEF0-0123-456789ABCDEF}")));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("2.0")});
    // Version 1 is already gone, so removing it again fails.
    EXPECT_EQ(UnRegisterTypeLib(SomeClass, 1, 0, 0x0409, SYS_WIN32), TYPE_E_REGISTRYACCESS);
    ASSERT_EQ(UnRegisterTypeLib(SomeClass, 2, 0, 0x0409, SYS_WIN32), S_OK);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("TypeLib")));
    // Removing the last version also removed the library's key.
    EXPECT_TRUE(reg.GetKeyNames().isEmpty());

    // Another platform of the same version keeps the shared keys; a key under
    // the library's own entry makes the removal fail instead of passing it over.
    const TLIBATTR win64 = {SomeClass, 0x0409, SYS_WIN64, 1, 0, LIBFLAG_FCONTROL};
    ASSERT_EQ(RegisterTypeLib(attr, u"Some Library", u"/opt/libsome.so", nullptr), S_OK);
    ASSERT_EQ(RegisterTypeLib(win64, u"Some Library", u"/opt/libsome64.so", nullptr), S_OK);
    ASSERT_EQ(ClassesRootSetValue(base + QStringLiteral("\\409\\win32\\Extra"), QString(), QString()), S_OK);
    // The extra subkey under win32 blocks the removal, and the error text names the key.
    EXPECT_EQ(UnRegisterTypeLib(SomeClass, 1, 0, 0x0409, SYS_WIN32), TYPE_E_REGISTRYACCESS);
    EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("409\\win32")));
    EXPECT_EQ(Value(base + QStringLiteral("\\409\\win32")), QStringLiteral("/opt/libsome.so"));
    ASSERT_EQ(ClassesRootDeleteKey(base + QStringLiteral("\\409\\win32\\Extra")), S_OK);
    ASSERT_EQ(UnRegisterTypeLib(SomeClass, 1, 0, 0x0409, SYS_WIN32), S_OK);
    EXPECT_EQ(Value(base + QStringLiteral("\\409\\win32")), QStringLiteral("<missing>"));
    EXPECT_EQ(Value(base + QStringLiteral("\\409\\win64")), QStringLiteral("/opt/libsome64.so"));
    // win64 of the same version still needs the shared keys, so they stay.
    EXPECT_EQ(Value(base + QStringLiteral("\\FLAGS")), QStringLiteral("2"));
}

TEST_F(ComRegistryTest, ActivationFailuresSayWhy)
{
    const QString key = QStringLiteral("CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\InprocServer32");
    struct Case {
        const char *what;
        QString server; // empty: not registered
        HRESULT hr;
        QString text; // part of the error text
    } cases[] = {
        {"not registered", QString(), REGDB_E_CLASSNOTREG, QStringLiteral("not registered")},
        {"relative path", QStringLiteral("VxWizardAX.so"), CO_E_DLLNOTFOUND, QStringLiteral("not an absolute path")},
        {"missing library", dir.filePath(QStringLiteral("gone.so")), CO_E_DLLNOTFOUND, QStringLiteral("gone.so")},
        {"not a library", file, CO_E_DLLNOTFOUND, QStringLiteral("Cannot load")},
        {"no factory export", QStringLiteral(VX_COM_LIBRARY), CO_E_ERRORINDLL, QStringLiteral("DllGetClassObject")},
    };
    // The first case runs before any server is written, so it must stay first.
    for (const Case &c : cases) {
        if (!c.server.isEmpty()) {
            ASSERT_EQ(ClassesRootSetValue(key, QString(), c.server), S_OK);
        }
        // Starts non-null to show that failure writes nullptr.
        IUnknown *unk = reinterpret_cast<IUnknown *>(1);
        EXPECT_EQ(CoCreateInstance(SomeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&unk)), c.hr)
            << c.what;
        EXPECT_EQ(unk, nullptr) << c.what;
        EXPECT_TRUE(TakeErrorDescription().contains(c.text)) << c.what;
    }
    EXPECT_EQ(CoCreateInstance(SomeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);

    // Activation needs the thread to have entered an apartment first; each
    // CoInitializeEx is undone by one CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // Two calls: one for the S_FALSE entry above and one for SetUp's, which leaves the thread
    // outside any apartment.
    CoUninitialize();
    CoUninitialize();
    IUnknown *unk = reinterpret_cast<IUnknown *>(1);
    EXPECT_EQ(CoCreateInstance(SomeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&unk)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(unk, nullptr);
    EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("CoInitializeEx")));
    // Enters again so TearDown's CoUninitialize stays balanced.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);

    CLSID clsid{};
    // A ProgID with no key and one whose Clsid is not a GUID both give CO_E_CLASSSTRING.
    EXPECT_EQ(CLSIDFromProgID(u"Some.Thing", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(ClassesRootSetValue(QStringLiteral("Some.Thing\\Clsid"), QString(), QStringLiteral("not a guid")), S_OK);
    EXPECT_EQ(CLSIDFromProgID(u"Some.Thing", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(ClassesRootSetValue(QStringLiteral("Some.Thing\\Clsid"), QString(), GuidToString(SomeClass)), S_OK);
    // ProgID lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID(u"some.thing", &clsid), S_OK);
    EXPECT_EQ(clsid, SomeClass);
}

TEST_F(ComRegistryTest, AWritableByOthersRegistryIsNotTrusted)
{
    // Whoever can write the file decides which code a host loads.
    const QString key = QStringLiteral("CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\InprocServer32");
    ASSERT_EQ(ClassesRootSetValue(key, QString(), QStringLiteral("/tmp/evil.so")), S_OK);
    // Once others can write the file, activation and writes both fail with E_FAIL.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOther));
    IUnknown *unk = nullptr;
    EXPECT_EQ(CoCreateInstance(SomeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&unk)),
              E_FAIL);
    EXPECT_FALSE(TakeErrorDescription().isEmpty());
    EXPECT_EQ(ClassesRootSetValue(key, QString(), QStringLiteral("/x.so")), E_FAIL);
}

TEST_F(ComRegistryTest, KeysWithSubKeysAreNotDeleted)
{
    ASSERT_EQ(ClassesRootSetValue(QStringLiteral("A\\B"), QString(), QStringLiteral("b")), S_OK);
    // A key with subkeys is refused.
    EXPECT_EQ(ClassesRootDeleteKey(QStringLiteral("A")), E_ACCESSDENIED);
    EXPECT_EQ(ClassesRootDeleteKey(QStringLiteral("A\\B")), S_OK);
    // Deleting a key that no longer exists gives S_FALSE.
    EXPECT_EQ(ClassesRootDeleteKey(QStringLiteral("A\\B")), S_FALSE);
    // A is still there as B's parent, and its lower-case name finds it.
    EXPECT_EQ(ClassesRootDeleteKey(QStringLiteral("a")), S_OK);
}
