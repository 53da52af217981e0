/*
 * Wraps TRegistry for the classes root, turning its boolean results into result codes and passing
 * the store's own error text into the thread's error information. Each call opens a fresh
 * TRegistry, so no state is shared between calls. A missing key or value is reported as S_FALSE.
 * Reopening the root afterwards tells that case apart from a store that cannot be read.
 */
#include "VxComRegistry.h"

#include "Registry.h"

namespace {
HRESULT Fail(HRESULT hr, const QString &message)
{
    SetErrorText(GUID_NULL, u"Registry", reinterpret_cast<const OLECHAR *>(message.utf16()));
    return hr;
}

// Tells a missing key or value (S_FALSE) from a store that cannot be read.
HRESULT Missing(TRegistry &reg)
{
    return reg.OpenKeyReadOnly(QString()) ? S_FALSE : Fail(E_FAIL, reg.LastError());
}
} // namespace

HRESULT ClassesRootGetValue(const QString &key, const QString &name, QString &value) noexcept
{
    try {
        TRegistry reg(TRegistryRoot::ClassesRoot);
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
            return Missing(reg);
        value = reg.ReadString(name);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT ClassesRootSetValue(const QString &key, const QString &name, const QString &value) noexcept
{
    try {
        TRegistry reg(TRegistryRoot::ClassesRoot);
        if (!reg.OpenKey(key, true) || !reg.WriteString(name, value))
            return Fail(E_FAIL, reg.LastError());
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT ClassesRootDeleteKey(const QString &key) noexcept
{
    try {
        TRegistry reg(TRegistryRoot::ClassesRoot);
        if (!reg.KeyExists(key))
            return Missing(reg);
        if (reg.DeleteKey(key))
            return S_OK;
        const QString why = reg.LastError();
        // The delete's error text is captured before this reopen, which may replace LastError.
        // E_ACCESSDENIED is chosen only when the key still opens and lists sub-keys; any other
        // cause is E_FAIL.
        if (reg.OpenKeyReadOnly(key) && !reg.GetKeyNames().isEmpty())
            return Fail(E_ACCESSDENIED, why);
        return Fail(E_FAIL, why);
    } catch (...) {
        return E_UNEXPECTED;
    }
}
