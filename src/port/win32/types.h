// Basic Windows-style types and handles shared by the win32 stand-in and its callers.
#pragma once

#include <cstdint>

namespace port::win32 {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
struct KernelObject; // waitable kernel objects (sync.h)
using HANDLE = KernelObject*;

// Opaque handles; each is defined by the stand-in that makes it.
struct Window;
using HWND = Window*;
struct Instance;
using HINSTANCE = Instance*;
struct Menu;
using HMENU = Menu*;
struct Icon;
using HICON = Icon*;
struct Cursor;
using HCURSOR = Cursor*;
struct AcceleratorTable;
using HACCEL = AcceleratorTable*;

inline constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
inline constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
inline constexpr DWORD MAKELONG(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}

} // namespace port::win32
