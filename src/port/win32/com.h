// The component-object basics the DirectDraw and DirectSound stand-ins share: result codes,
// device GUIDs and the reference-counted base of their objects.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

namespace port::win32 {

// Negative results are failures.
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool Failed(HRESULT result) {
    return result < 0;
}

// A device identifier: 16 bytes; all zero (or a null pointer) names the default device.
struct GUID {
    std::uint8_t bytes[16];
};

// Reference-counted like the original interfaces: an object starts with one reference;
// Release returns the references left and, at the last one, hands the object to
// OnLastRelease (which deletes it). A release beyond the last does nothing.
class Unknown {
public:
    DWORD AddRef() { return ++refCount_; }
    DWORD Release() {
        if (refCount_ == 0) return 0;
        DWORD left = --refCount_;
        if (left == 0) OnLastRelease();
        return left;
    }

    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

protected:
    Unknown() = default;
    virtual ~Unknown() = default;
    virtual void OnLastRelease() { delete this; }

private:
    DWORD refCount_ = 1;
};

} // namespace port::win32
