#pragma once
// Class registrations live under HKEY_CLASSES_ROOT of the registry store.
// Keys are paths with "\" between their parts; the empty value name is the
// key's default value. Failures put their message into the thread's error
// information.

#include "VxCom.h"

#include <QString>

constexpr HRESULT E_ACCESSDENIED = int32_t(0x80070005);

// S_OK with the value, S_FALSE when the key or the value is missing.
HRESULT ClassesRootGetValue(const QString &key, const QString &name, QString &value) noexcept;
// Creates the key (and its parents) when needed.
HRESULT ClassesRootSetValue(const QString &key, const QString &name, const QString &value) noexcept;
// S_OK when deleted, S_FALSE when missing, E_ACCESSDENIED when the key still
// has sub-keys, E_FAIL when the store cannot be written.
HRESULT ClassesRootDeleteKey(const QString &key) noexcept;
