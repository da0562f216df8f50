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

// Opaque handles; each is defined by the stand-in that makes it.
struct Window;
using HWND = Window*;
struct Instance;
using HINSTANCE = Instance*;

} // namespace port::win32
