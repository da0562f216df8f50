// GDI stand-in: device contexts of the screen, the window and of display surfaces, text
// drawn with DejaVu faces through SDL2_ttf, and logical palettes with a 256-entry system
// palette. Only what the game's display code calls.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

namespace port::win32 {

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A logical palette always has room for 256 entries; palNumEntries says how many count.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

inline constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmCharSet;
};

inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE MAC_CHARSET = 77;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr LONG FW_BOLD = 700;

struct DeviceContext;
using HDC = DeviceContext*;
struct GdiObject;
using HGDIOBJ = GdiObject*;
using HFONT = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HBRUSH = HGDIOBJ;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;

// Background modes and text alignment.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFFu;
inline constexpr UINT CLR_INVALID = 0xFFFFFFFFu;

// Device context of a window's client area, or of the screen for a null window.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);

HGDIOBJ GetStockObject(int which);
HFONT CreateFontIndirectA(const LOGFONT* font);
// Frees a font or palette; stock objects and objects still selected stay.
BOOL DeleteObject(HGDIOBJ object);
// Selects a font into the context and returns the previous one.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Fills the rectangle (right and bottom edges excluded) with the brush's colour, as TextOutA
// draws: into a memory context, or into a window's part of the screen.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

BOOL GetTextMetricsA(HDC dc, TEXTMETRIC* metrics);
BOOL GetTextExtentPointA(HDC dc, const char* text, int length, SIZE* size);
// Draws into a memory context, or through a window's context into its part of the screen.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// Realizing a foreground palette in a window or screen context loads its entries 10..245
// into the system palette; the 20 static colours stay where they are.
UINT RealizePalette(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

// --- for the DirectDraw stand-in: device contexts over pixel memory (surface DCs) and
// the colour helpers its pictures share with GDI.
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
