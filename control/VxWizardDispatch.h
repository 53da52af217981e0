#pragma once
// Late binding for IVxWizardX: GetIDsOfNames and Invoke driven by the
// dispatch table, calling the interface's own virtual members, so any
// implementation of the members gets the same IDispatch.

#include "VxWizardAX_TLB.h"

#include <thread>

class TVxWizardXDispatch : public IVxWizardX {
public:
    HRESULT GetTypeInfoCount(uint32_t *pctinfo) noexcept override;
    HRESULT GetTypeInfo(uint32_t iTInfo, LCID lcid, ITypeInfo **ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR **rgszNames, uint32_t cNames, LCID lcid,
                          DISPID *rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, uint16_t wFlags, DISPPARAMS *pDispParams,
                   VARIANT *pVarResult, EXCEPINFO *pExcepInfo, uint32_t *puArgErr) noexcept override;

protected:
    // The object belongs to the thread that created it (apartment model).
    bool OnOwnerThread() const noexcept { return FOwnerThread == std::this_thread::get_id(); }
    static HRESULT WrongThread() noexcept;

private:
    HRESULT CallMember(const TVxDispMember &m, bool put, const VARIANT &arg, VARIANT &result) noexcept;
    const std::thread::id FOwnerThread = std::this_thread::get_id();
};

constexpr const char16_t *VxWizardXSourceName = u"VxWizardAX.VxWizardX";
