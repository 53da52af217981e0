#pragma once
// C++ helpers for code that implements or calls the component object layer.

#include "VxCom.h"

#include <QString>
#include <exception>
#include <new>
#include <stdexcept>

QString BstrToString(BSTR b);
// A new BSTR holding s; throws std::bad_alloc when out of memory.
BSTR StringToBstr(const QString &s);
QString GuidToString(const GUID &g);             // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
bool StringToGuid(const QString &text, GUID &g); // braced form only
// Takes the thread's error information and returns its description (empty
// when there is none).
QString TakeErrorDescription();

// An error that carries its own result code across the interface.
class EOleSysError : public std::runtime_error {
public:
    EOleSysError(HRESULT code, const QString &message)
        : std::runtime_error(message.toStdString()), ErrorCode(code), Message(message)
    {
    }
    HRESULT ErrorCode;
    QString Message;
};

// Runs body (returning void) and turns any exception into a result code
// with the message in the thread's error information; S_OK otherwise.
template <class F>
HRESULT ComGuard(REFIID source, const char16_t *sourceName, F &&body) noexcept
{
    try {
        body();
        return S_OK;
    } catch (const EOleSysError &e) {
        SetErrorText(source, sourceName, reinterpret_cast<const OLECHAR *>(e.Message.utf16()));
        return e.ErrorCode;
    } catch (const std::bad_alloc &) {
        SetErrorText(source, sourceName, u"Out of memory");
        return E_OUTOFMEMORY;
    } catch (const std::exception &e) {
        SetErrorText(source, sourceName,
                     reinterpret_cast<const OLECHAR *>(QString::fromUtf8(e.what()).utf16()));
        return E_UNEXPECTED;
    } catch (...) {
        SetErrorText(source, sourceName, u"Unknown error");
        return E_UNEXPECTED;
    }
}

// Holds one interface reference and releases it.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(const TComPtr &) = delete;
    TComPtr &operator=(const TComPtr &) = delete;
    ~TComPtr() { Reset(); }
    void Reset()
    {
        if (FPtr)
            FPtr->Release();
        FPtr = nullptr;
    }
    T *Get() const { return FPtr; }
    T *operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    void **OutVoid()
    {
        Reset();
        return reinterpret_cast<void **>(&FPtr);
    }
    T **Out()
    {
        Reset();
        return &FPtr;
    }

private:
    T *FPtr = nullptr;
};
