#pragma once
// Private interfaces through which a host embeds a control and keeps its
// state, in place of the platform's control hosting and persistence.

#include "VxCom.h"

// {6F0C2A41-93D5-4B8E-A1C7-2E5B7D90F311}
constexpr IID IID_IVxOleControl = {0x6F0C2A41, 0x93D5, 0x4B8E, {0xA1, 0xC7, 0x2E, 0x5B, 0x7D, 0x90, 0xF3, 0x11}};
// {6F0C2A42-93D5-4B8E-A1C7-2E5B7D90F311}
constexpr IID IID_IVxPersistState = {0x6F0C2A42, 0x93D5, 0x4B8E, {0xA1, 0xC7, 0x2E, 0x5B, 0x7D, 0x90, 0xF3, 0x11}};

struct IVxOleControl : IUnknown {
    // parent is the host's QWidget, or null to detach the control's panel.
    virtual HRESULT SetParentWidget(void *parent) noexcept = 0;
    virtual HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) noexcept = 0;
};

struct IVxPersistState : IUnknown {
    // The state travels as bytes in a BSTR buffer (SysAllocStringByteLen,
    // SysStringByteLen); Save hands a new buffer to the caller.
    virtual HRESULT Load(BSTR state) noexcept = 0;
    virtual HRESULT Save(BSTR *state) noexcept = 0;
};
