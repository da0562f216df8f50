// Device contexts over pixel memory, used by the DirectDraw stand-in for surface DCs.
#pragma once

#include "port/win32/gdi.h"

#include <cstdint>

namespace port::win32 {

struct DcTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int bitsPerPixel = 0;
    DWORD redMask = 0;
    DWORD greenMask = 0;
    DWORD blueMask = 0;
    const PALETTEENTRY* palette = nullptr; // colours of an 8-bit target (256 entries)
};

HDC CreateMemoryDC(const DcTarget& target);
void DestroyMemoryDC(HDC dc);

// A colour component (0..255) in the bits of a channel mask.
DWORD PackChannel(BYTE component, DWORD mask);
// The index of the nearest of count entries (squared distance; the first of equals).
UINT NearestPaletteEntry(const PALETTEENTRY* entries, UINT count, COLORREF color);

// The window of a window device context; null for other contexts.
HWND WindowOfDC(HDC dc);
// The pixel memory of a memory device context; null for other contexts.
const DcTarget* TargetOfDC(HDC dc);

// The 256 entries of the system palette (static colours plus what was realized).
const PALETTEENTRY* SystemPalette();

} // namespace port::win32
