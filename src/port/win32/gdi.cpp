// GDI text and palettes. Faces: every logical font is drawn with a DejaVu face (the fixed
// pitch face for the OEM character set, the bold face from weight 700), without
// anti-aliasing so that 8-bit targets get exact colours. Heights are cell heights in pixels;
// a logical width other than 0 stretches the glyphs to that average character width.
#include "port/win32/gdi.h"

#include "port/ddraw/ddraw.h"
#include "port/image/dejavuFaces.h"
#include "port/win32/sdlWindowInternal.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace port::win32 {

// Tells which derived struct a GdiObject really is. There are no virtual functions, so every
// static_cast down from GdiObject depends on this tag being checked or known.
enum class ObjectKind { kFont, kPalette, kBrush };

// Common head of fonts, palettes and brushes. Without a virtual destructor an object must be
// deleted through its real type, as DeleteObject does.
struct GdiObject {
    ObjectKind kind;
    // Stock objects are static, so DeleteObject refuses them.
    bool stock = false;
    // Raised and lowered by SelectObject and SelectPalette and lowered when a context is
    // destroyed. DeleteObject refuses while it is above 0, which keeps a context from holding a
    // freed object.
    int selected = 0; // contexts that hold it
};

namespace {

// Holds only the request; the face is resolved from it again at each measuring or drawing call.
struct FontObject : GdiObject {
    LOGFONT logFont{};
};

struct BrushObject : GdiObject {
    COLORREF color = 0;
};

struct PaletteObject : GdiObject {
    LOGPALETTE palette{};
};

// Decides where drawing goes: a memory context has its own target, a window's context asks for one
// at each call, and a screen context has none.
enum class DcKind { kScreen, kWindow, kMemory };

} // namespace

// A null font or palette stands for the default one, which is therefore not counted as selected. A
// new context writes black text on an opaque white ground, aligned to the top left.
struct DeviceContext {
    DcKind kind = DcKind::kScreen;
    HWND window = nullptr;
    // Filled only for memory contexts.
    DcTarget target;
    FontObject* font = nullptr;
    PaletteObject* palette = nullptr;
    // Set by SelectPalette; it makes RealizePalette leave the system palette alone.
    bool paletteBackground = false;
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    int backMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
};

namespace {

// A resolved face: the SDL_ttf font at the point size that fits the cell height.
struct Face {
    TTF_Font* font = nullptr;
    int cellHeight = 0;
    int ascent = 0;
    int naturalAverage = 1;
    int averageWidth = 1;
    // averageWidth divided by naturalAverage; TextOutA divides by it to get from a drawn column
    // back to a glyph column.
    float xScale = 1.0f;
    LONG weight = 400;
};

TTF_Font* OpenAt(image::DejaVuFace file, int points) {
    return image::OpenDejaVuFace(file, points);
}

const LOGFONT kSystemFont = {16, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, ""};

// Picks the face from character set and weight, then searches for the largest point size whose
// line fits the cell. The face name of the logical font plays no part.
bool ResolveFace(const LOGFONT& lf, Face* face) {
    using image::DejaVuFace;
    const DejaVuFace file =
        lf.lfCharSet == OEM_CHARSET
            ? (lf.lfWeight >= FW_BOLD ? DejaVuFace::kMonoBold : DejaVuFace::kMono)
            : (lf.lfWeight >= FW_BOLD ? DejaVuFace::kSansBold : DejaVuFace::kSans);
    // A positive height is the cell height. A negative one is the character height, enlarged by a
    // sixth to get a cell: -12 gives 14. 0 gives 16.
    int cell = lf.lfHeight > 0 ? lf.lfHeight : lf.lfHeight < 0 ? -lf.lfHeight * 7 / 6 : 16;
    cell = std::clamp(cell, 4, 512);
    // The largest point size whose line height fits the cell.
    int points = std::max(1, cell * 6 / 7);
    // Only a first guess, 13 points for a cell of 16. The loops below correct it downwards, then
    // upwards.
    TTF_Font* f = OpenAt(file, points);
    if (!f) return false;
    while (points > 1 && TTF_FontHeight(f) > cell) f = OpenAt(file, --points);
    // Climbs until the next size is too tall or cannot be opened. After a walk down, the next size
    // was already too tall, so this ends at once.
    while (TTF_Font* bigger = OpenAt(file, points + 1)) {
        if (TTF_FontHeight(bigger) > cell) break;
        f = bigger;
        ++points;
    }
    if (!f) return false;
    face->font = f;
    face->cellHeight = cell;
    // Even the smallest size may be taller than the cell, and the limit keeps the descent in
    // GetTextMetricsA from going below 0.
    face->ascent = std::min(cell, TTF_FontAscent(f));
    int w = 0, h = 0;
    TTF_SizeText(f, "x", &w, &h);
    // The width of "x" stands for the average character. It is at least 1 because the scale below
    // divides by it.
    face->naturalAverage = std::max(1, w);
    face->averageWidth = lf.lfWidth > 0 ? lf.lfWidth : face->naturalAverage;
    // A logical width of 12 over a natural 8 gives 1.5; without a logical width the scale is 1.
    face->xScale =
        static_cast<float>(face->averageWidth) / static_cast<float>(face->naturalAverage);
    face->weight = lf.lfWeight ? lf.lfWeight : 400;
    return true;
}

const LOGFONT& FontOf(const DeviceContext* dc) {
    return dc && dc->font ? dc->font->logFont : kSystemFont;
}

int ScaledWidth(const Face& face, int natural) {
    return static_cast<int>(std::lround(static_cast<float>(natural) * face.xScale));
}

// The height is the asked cell height, not the font's own line height, so measured text and drawn
// background agree. Empty text is 0 wide but still one cell high.
bool Extent(const Face& face, const char* text, int length, SIZE* size) {
    size->cx = 0;
    size->cy = face.cellHeight;
    if (length <= 0) return true;
    // The caller's text is counted and may lack a terminator, which SDL_ttf needs.
    std::string s(text, static_cast<std::size_t>(length));
    int w = 0, h = 0;
    if (TTF_SizeText(face.font, s.c_str(), &w, &h) != 0) return false;
    size->cx = ScaledWidth(face, w);
    return true;
}

// Turns a colour into the value stored in the target: for 8 bits the nearest index in the target's
// palette, or in the system palette if it has none, otherwise the channels packed by the masks.
// Callers do it once per colour, since the search goes through 256 entries.
DWORD PixelOf(const DcTarget& t, COLORREF color) {
    if (t.bitsPerPixel == 8)
        return NearestPaletteEntry(t.palette ? t.palette : SystemPalette(), 256, color);
    return PackChannel(GetRValue(color), t.redMask) | PackChannel(GetGValue(color), t.greenMask) |
           PackChannel(GetBValue(color), t.blueMask);
}

void PutPixel(const DcTarget& t, int x, int y, DWORD value) {
    // Clipping here lets text start or end outside the target.
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
    std::uint8_t* p = t.pixels + y * t.pitch + x * (t.bitsPerPixel / 8);
    if (t.bitsPerPixel == 8) {
        *p = static_cast<std::uint8_t>(value);
    } else if (t.bitsPerPixel == 16) {
        auto v = static_cast<std::uint16_t>(value);
        // memcpy writes the 16-bit value without needing p to be aligned for it.
        std::memcpy(p, &v, 2);
    }
}

// The one system palette, built on first use. Entries 0 to 9 and 246 to 255 hold the fixed
// colours; those between are black until RealizePalette fills them.
PALETTEENTRY* MutableSystemPalette() {
    static PALETTEENTRY entries[256];
    static bool made = false;
    if (!made) {
        made = true;
        static const BYTE low[10][3] = {
            {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
        static const BYTE high[10][3] = {
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 10; ++i) {
            entries[i] = {low[i][0], low[i][1], low[i][2], 0};
            entries[246 + i] = {high[i][0], high[i][1], high[i][2], 0};
        }
    }
    return entries;
}

} // namespace

// Scales an 8-bit channel to the width of its mask and moves it into place. For mask 0xF800 the
// shift is 11 and the width 5, so 255 becomes 31 and then 0xF800. The set bits of the mask must be
// in one run.
DWORD PackChannel(BYTE c, DWORD mask) {
    // Without this the search for the lowest set bit would find none and not end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    DWORD v = bits >= 8 ? static_cast<DWORD>(c) << (bits - 8) : static_cast<DWORD>(c) >> (8 - bits);
    return (v << shift) & mask;
}

// Compares squared distances over red, green and blue. With equal distances the lowest index wins,
// so black gives 0 and not one of the unfilled black entries further up. A count of 0 also gives
// 0.
UINT NearestPaletteEntry(const PALETTEENTRY* entries, UINT count, COLORREF color) {
    UINT best = 0;
    // Negative means that no entry has been looked at, so the first one is taken at any distance.
    long bestDistance = -1;
    for (UINT i = 0; i < count; ++i) {
        long dr = static_cast<long>(entries[i].peRed) - GetRValue(color);
        long dg = static_cast<long>(entries[i].peGreen) - GetGValue(color);
        long db = static_cast<long>(entries[i].peBlue) - GetBValue(color);
        long dist = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
    }
    return best;
}

// Points at the live table: the pointer stays valid, but the colours change with RealizePalette.
const PALETTEENTRY* SystemPalette() {
    return MutableSystemPalette();
}

HDC CreateMemoryDC(const DcTarget& target) {
    // PutPixel can write only these two depths.
    if (!target.pixels || (target.bitsPerPixel != 8 && target.bitsPerPixel != 16)) return nullptr;
    auto* dc = new DeviceContext();
    dc->kind = DcKind::kMemory;
    // Copies the description, not the pixels, so the pixel memory must outlive the context.
    dc->target = target;
    return dc;
}

// Lowers the counts of the selected objects so that they can be deleted afterwards; the objects
// themselves remain the caller's. ReleaseDC ends here too.
void DestroyMemoryDC(HDC dc) {
    if (!dc) return;
    if (dc->font) --dc->font->selected;
    if (dc->palette) --dc->palette->selected;
    delete dc;
}

namespace {

void ReleaseWindowDc(HWND window, HDC dc) {
    ReleaseDC(window, dc);
}

// BeginPaint hands out this stand-in's window contexts.
[[maybe_unused]] const bool kPaintContexts = [] {
    // Runs while the program's static objects are set up; the constant exists only to make that
    // happen.
    SetWindowDcProvider(&GetDC, &ReleaseWindowDc);
    return true;
}();

} // namespace

HWND WindowOfDC(HDC dc) {
    return dc && dc->kind == DcKind::kWindow ? dc->window : nullptr;
}

const DcTarget* TargetOfDC(HDC dc) {
    return dc && dc->kind == DcKind::kMemory ? &dc->target : nullptr;
}

// Each call makes a new context with default settings, so a font or colour set on an earlier one
// for the same window is gone. The caller gives it back with ReleaseDC.
HDC GetDC(HWND window) {
    auto* dc = new DeviceContext();
    dc->kind = window ? DcKind::kWindow : DcKind::kScreen;
    dc->window = window;
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    // Memory contexts are not released here; they belong to DestroyMemoryDC.
    if (!dc || dc->kind == DcKind::kMemory) return 0;
    DestroyMemoryDC(dc);
    return 1;
}

int GetDeviceCaps(HDC dc, int index) {
    // Window and screen contexts, and a null one, report the display mode, not the size of the
    // window.
    const ddraw::DisplayModeSpec mode = ddraw::CurrentDisplayMode();
    const bool memory = dc && dc->kind == DcKind::kMemory;
    switch (index) {
    case BITSPIXEL:
        return memory ? dc->target.bitsPerPixel : mode.bitsPerPixel;
    case PLANES:
        return 1;
    case HORZRES:
        return memory ? dc->target.width : mode.width;
    case VERTRES:
        return memory ? dc->target.height : mode.height;
    default:
        return 0;
    }
}

HGDIOBJ GetStockObject(int which) {
    static BrushObject blackBrush{{ObjectKind::kBrush, true, 0}, RGB(0, 0, 0)};
    static BrushObject whiteBrush{{ObjectKind::kBrush, true, 0}, RGB(255, 255, 255)};
    return which == BLACK_BRUSH ? &blackBrush : which == WHITE_BRUSH ? &whiteBrush : nullptr;
}

HFONT CreateFontIndirectA(const LOGFONT* font) {
    if (!font) return nullptr;
    auto* f = new FontObject();
    f->kind = ObjectKind::kFont;
    f->logFont = *font;
    // The name may have come without a terminator.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return f;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object || object->stock || object->selected > 0) return 0;
    // Brushes need no branch, as the only ones are the static stock brushes refused above.
    if (object->kind == ObjectKind::kFont)
        delete static_cast<FontObject*>(object);
    else if (object->kind == ObjectKind::kPalette)
        delete static_cast<PaletteObject*>(object);
    return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object) return nullptr;
    if (object->kind != ObjectKind::kFont) return nullptr;
    // Stands for a context's null font, so that a first selection has something to return.
    // Selecting it again later sets the context back to null.
    static FontObject systemFont = [] {
        FontObject f;
        f.kind = ObjectKind::kFont;
        f.stock = true;
        f.logFont = kSystemFont;
        return f;
    }();
    FontObject* previous = dc->font ? dc->font : &systemFont;
    auto* font = static_cast<FontObject*>(object);
    // The old font's count goes down before the new one's goes up, so selecting the font already
    // held leaves its count as it was.
    if (dc->font) --dc->font->selected;
    dc->font = font == &systemFont ? nullptr : font;
    if (dc->font) ++dc->font->selected;
    return previous;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRIC* metrics) {
    if (!dc || !metrics) return 0;
    Face face;
    const LOGFONT& lf = FontOf(dc);
    if (!ResolveFace(lf, &face)) return 0;
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = face.cellHeight;
    metrics->tmAscent = face.ascent;
    // The rest of the cell, so ascent and descent add up to the height.
    metrics->tmDescent = face.cellHeight - face.ascent;
    metrics->tmAveCharWidth = face.averageWidth;
    int w = 0, h = 0;
    // "W" stands for the widest character.
    TTF_SizeText(face.font, "W", &w, &h);
    metrics->tmMaxCharWidth = ScaledWidth(face, w);
    metrics->tmWeight = face.weight;
    metrics->tmCharSet = lf.lfCharSet;
    return 1;
}

BOOL GetTextExtentPointA(HDC dc, const char* text, int length, SIZE* size) {
    if (!dc || !size || (!text && length > 0)) return 0;
    Face face;
    if (!ResolveFace(FontOf(dc), &face)) return 0;
    return Extent(face, text, length, size) ? 1 : 0;
}

namespace {

// What a context draws into: a memory context its own target, a window's context its part of
// the screen (in windowTarget); null when there is nothing to draw into.
const DcTarget* DrawTargetOf(HDC dc, DcTarget* windowTarget) {
    if (dc->kind == DcKind::kWindow)
        return ddraw::WindowDrawTarget(dc->window, windowTarget) ? windowTarget : nullptr;
    return dc->kind == DcKind::kMemory ? &dc->target : nullptr;
}

} // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush || brush->kind != ObjectKind::kBrush) return 0;
    DcTarget windowTarget;
    const DcTarget* target = DrawTargetOf(dc, &windowTarget);
    // Having nothing to draw into counts as success, as with a screen context.
    if (!target) return 1;
    const DcTarget& t = *target;
    const DWORD value = PixelOf(t, static_cast<const BrushObject*>(brush)->color);
    // The rectangle is cut to the target before the loops, so a huge one costs no more than the
    // target's area. Right and bottom are excluded.
    const int left = std::max<int>(rect->left, 0), top = std::max<int>(rect->top, 0);
    const int right = std::min<int>(rect->right, t.width);
    const int bottom = std::min<int>(rect->bottom, t.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) PutPixel(t, x, y, value);
    return 1;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
    if (!dc || (!text && length > 0) || length < 0) return 0;
    if (length == 0) return 1;
    DcTarget windowTarget;
    const DcTarget* target = DrawTargetOf(dc, &windowTarget);
    if (!target) return 1;
    Face face;
    if (!ResolveFace(FontOf(dc), &face)) return 0;
    SIZE extent{};
    if (!Extent(face, text, length, &extent)) return 0;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared, and first; a plain
    // bit test would take centred text for right-aligned. TA_BASELINE and TA_BOTTOM below go the
    // same way.
    if ((dc->align & TA_CENTER) == TA_CENTER)
        x -= extent.cx / 2;
    else if (dc->align & TA_RIGHT)
        x -= extent.cx;
    if ((dc->align & TA_BASELINE) == TA_BASELINE)
        y -= face.ascent;
    else if (dc->align & TA_BOTTOM)
        y -= extent.cy;
    const DcTarget& t = *target;
    // Fills the whole cell box before the glyphs are drawn over it. In transparent mode the old
    // pixels stay.
    if (dc->backMode == OPAQUE) {
        DWORD back = PixelOf(t, dc->backColor);
        for (int yy = 0; yy < extent.cy; ++yy)
            for (int xx = 0; xx < extent.cx; ++xx) PutPixel(t, x + xx, y + yy, back);
    }
    std::string s(text, static_cast<std::size_t>(length));
    // The solid mode gives an 8-bit surface where 0 is background, with no shades between. Only
    // zero or not is read from it, so the white given here never reaches the target.
    SDL_Surface* glyphs = TTF_RenderText_Solid(face.font, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return 0;
    const DWORD ink = PixelOf(t, dc->textColor);
    SDL_LockSurface(glyphs);
    // Rows below the cell are dropped, so text stays within its measured height.
    const int rows = std::min(glyphs->h, face.cellHeight);
    for (int xx = 0; xx < extent.cx; ++xx) {
        // Goes from drawn column to glyph column, so stretching leaves no gaps: at a scale of 1.5
        // the columns 0, 1, 2, 3 read 0, 0, 1, 2.
        int sx = static_cast<int>(static_cast<float>(xx) / face.xScale);
        // Rounding of the extent can lead past the last glyph column, which would read outside the
        // row.
        if (sx >= glyphs->w) sx = glyphs->w - 1;
        for (int yy = 0; yy < rows; ++yy) {
            const auto* row = static_cast<const std::uint8_t*>(glyphs->pixels) + yy * glyphs->pitch;
            if (row[sx]) PutPixel(t, x + xx, y + yy, ink);
        }
    }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    // The top byte is dropped, so only plain colours are stored and handed back as the previous
    // value.
    return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->backColor, color & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
    // 0 marks a refused mode; otherwise the previous mode is returned, for restoring it later.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->backMode, mode);
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!dc) return GDI_ERROR;
    return std::exchange(dc->align, align);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // The count limit also guards the readers of palPalEntry, which trust palNumEntries.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
        palette->palNumEntries > 256)
        return nullptr;
    auto* p = new PaletteObject();
    p->kind = ObjectKind::kPalette;
    p->palette = *palette;
    return p;
}

// Only notes the palette in the context; no system colour changes until RealizePalette. A null
// palette goes back to the default one.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
    if (!dc || (palette && palette->kind != ObjectKind::kPalette)) return nullptr;
    // Stands for a context's null palette, as systemFont does for fonts. Its 20 entries are the
    // fixed system colours: 0 to 9, then 246 to 255 as 10 to 19.
    static PaletteObject defaultPalette = [] {
        PaletteObject p;
        p.kind = ObjectKind::kPalette;
        p.stock = true;
        p.palette.palVersion = 0x300;
        p.palette.palNumEntries = 20;
        for (int i = 0; i < 10; ++i) {
            p.palette.palPalEntry[i] = SystemPalette()[i];
            p.palette.palPalEntry[10 + i] = SystemPalette()[246 + i];
        }
        return p;
    }();
    PaletteObject* previous = dc->palette ? dc->palette : &defaultPalette;
    auto* p = static_cast<PaletteObject*>(palette);
    if (dc->palette) --dc->palette->selected;
    dc->palette = (p == &defaultPalette) ? nullptr : p;
    if (dc->palette) ++dc->palette->selected;
    dc->paletteBackground = background != 0;
    return previous;
}

UINT RealizePalette(HDC dc) {
    if (!dc || !dc->palette) return 0;
    if (dc->kind == DcKind::kMemory || dc->paletteBackground) return 0;
    const LOGPALETTE& lp = dc->palette->palette;
    PALETTEENTRY* sys = MutableSystemPalette();
    UINT realized = 0;
    // Each colour goes to the system entry of its own index, without looking for equal colours.
    // The fixed entries at both ends are skipped: a palette of 256 realizes 236, one of 20
    // realizes 10.
    for (UINT i = 10; i < 246 && i < lp.palNumEntries; ++i) {
        sys[i] = lp.palPalEntry[i];
        sys[i].peFlags = 0;
        ++realized;
    }
    return realized;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    if (!palette || palette->kind != ObjectKind::kPalette) return CLR_INVALID;
    const LOGPALETTE& lp = static_cast<PaletteObject*>(palette)->palette;
    return NearestPaletteEntry(lp.palPalEntry, lp.palNumEntries, color);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!palette || palette->kind != ObjectKind::kPalette || !entries) return 0;
    const LOGPALETTE& lp = static_cast<PaletteObject*>(palette)->palette;
    if (start >= lp.palNumEntries) return 0;
    // Cut to what is left: 20 entries asked from 250 in a palette of 256 give 6. The start check
    // above keeps the subtraction from wrapping.
    UINT n = std::min<UINT>(count, lp.palNumEntries - start);
    std::memcpy(entries, lp.palPalEntry + start, n * sizeof(PALETTEENTRY));
    return n;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
    // The context is only tested for null, since all contexts share one system palette.
    if (!dc || !entries || start >= 256) return 0;
    UINT n = std::min<UINT>(count, 256 - start);
    std::memcpy(entries, SystemPalette() + start, n * sizeof(PALETTEENTRY));
    return n;
}

} // namespace port::win32
