#pragma once
// TVxWizardX: the COM face of the control. Every member converts its
// arguments and forwards to the control object TVxWizard; no exception
// leaves a member, and calls from another thread are refused. Hosts embed
// the control's panel through IVxOleControl and keep its state through
// IVxPersistState.

#include "VxComHosting.h"
#include "VxWizard.h"
#include "VxWizardDispatch.h"

#include <atomic>
#include <memory>

class TVxWizardX final : public TVxWizardXDispatch,
                         public ISupportErrorInfo,
                         public IVxOleControl,
                         public IVxPersistState {
public:
    TVxWizardX();
    ~TVxWizardX();
    TVxWizardX(const TVxWizardX &) = delete;
    TVxWizardX &operator=(const TVxWizardX &) = delete;

    HRESULT QueryInterface(REFIID riid, void **ppvObject) noexcept override;
    uint32_t AddRef() noexcept override;
    uint32_t Release() noexcept override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;

    HRESULT SetParentWidget(void *parent) noexcept override;
    HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) noexcept override;
    HRESULT Load(BSTR state) noexcept override;
    HRESULT Save(BSTR *state) noexcept override;

#define VX_IMPL_METHOD(name, id) HRESULT name() noexcept override;
#define VX_IMPL_METHOD_IN(name, id, type, param) HRESULT name(type param) noexcept override;
#define VX_IMPL_METHOD_RET(name, id, type) HRESULT name(type *Value) noexcept override;
#define VX_IMPL_PROP(name, id, type)                                                               \
    HRESULT get_##name(type *Value) noexcept override;                                             \
    HRESULT put_##name(type Value) noexcept override;
    VX_IVXWIZARDX_MEMBERS(VX_IMPL_METHOD, VX_IMPL_METHOD_IN, VX_IMPL_METHOD_RET, VX_IMPL_PROP)
#undef VX_IMPL_METHOD
#undef VX_IMPL_METHOD_IN
#undef VX_IMPL_METHOD_RET
#undef VX_IMPL_PROP

private:
    template <class F>
    HRESULT Call(F &&body, REFIID source = IID_IVxWizardX) noexcept;
    template <class T, class Field>
    HRESULT Get(T *Value, const Field &field) noexcept;

    std::atomic<uint32_t> FRefCount{1};
    std::unique_ptr<TVxWizard> FControl;
};
