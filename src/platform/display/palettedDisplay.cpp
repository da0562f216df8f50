/*
 * Translates 8-bit image indices into indices of the palette on screen. CreatePalette and
 * LoadPalette pair a DirectDraw palette with a remap table filled by GDI's nearest-colour search.
 * SetPalette makes such a palette current, RealizePalette applies it, and LoadPixmap and
 * CreatePixmap send new pixmaps through its table. The palette therefore has to be current before
 * those pixmaps are made; RemapPixmap can map one afterwards. While the display is not open, the
 * four load and create methods return null.
 */
#include "platform/display/palettedDisplay.h"

#include "platform/display/ddrwpmap.h"
#include "platform/display/displayPalette.h"
#include "platform/display/rsutils.h"
#include "platform/shell/installHint.h"
#include "port/win32/gdi.h"
#include "port/win32/messageBox.h"

#include <cstdio>
#include <cstring>

using namespace port::ddraw;
using namespace port::win32;

namespace {

constexpr const char* kLoadError = "Error Loading Pixmap";

// A temporary GDI palette of 256 entries, deleted with the object.
class GdiPalette {
public:
    // Creation can fail and leave a null handle, so users test get() before they call Nearest.
    explicit GdiPalette(const PALETTEENTRY* entries) {
        LOGPALETTE lp{};
        lp.palVersion = 0x300;
        lp.palNumEntries = 256;
        std::memcpy(lp.palPalEntry, entries, sizeof lp.palPalEntry);
        handle_ = port::win32::CreatePalette(&lp);
    }
    ~GdiPalette() {
        if (handle_) DeleteObject(handle_);
    }
    GdiPalette(const GdiPalette&) = delete;
    GdiPalette& operator=(const GdiPalette&) = delete;
    HPALETTE get() const { return handle_; }
    uint8_t Nearest(BYTE r, BYTE g, BYTE b) const {
        return static_cast<uint8_t>(GetNearestPaletteIndex(handle_, RGB(r, g, b)));
    }

private:
    HPALETTE handle_ = nullptr;
};

} // namespace

void PalettedDisplay::SetPalette(DisplayPalette* palette) {
    currentPalette = palette;
}

void PalettedDisplay::RealizePalette() {
    if (open && currentPalette && depth <= 8) ApplyPaletteToScreen(currentPalette->palette);
}

DisplayPalette* PalettedDisplay::CreatePalette(int first, int count, const void* entriesArg,
                                               const uint8_t* imageColors) {
    if (!open) return nullptr;
    // Entries outside 0..255 are dropped.
    if (first < 0 || first > 256) first = 0;
    if (count < 0) count = 0;
    // With first 250 and count 20, six entries remain; first 256 is accepted and leaves none.
    if (count > 256 - first) count = 256 - first;
    PALETTEENTRY entries[256] = {};
    if (entriesArg)
        std::memcpy(entries + first, entriesArg, static_cast<std::size_t>(count) * sizeof *entries);
    DisplayPalette* made = NewDisplayPalette(directDraw, entries);
    if (!made || depth != 8) return made;
    GdiPalette gdi(entries);
    if (!gdi.get()) return made;
    // The remap index is the image's own colour number i, not first + i.
    for (int i = 0; imageColors && i < count; ++i)
        made->remap[i] =
            gdi.Nearest(imageColors[i * 3], imageColors[i * 3 + 1], imageColors[i * 3 + 2]);
    // This applies currentPalette, not the palette just made, which shows after SetPalette and
    // another RealizePalette.
    RealizePalette();
    return made;
}

DisplayPalette* PalettedDisplay::LoadPalette(const char* fileName) {
    if (!open || !fileName) return nullptr;
    PALETTEENTRY file[256] = {};
    ReadPaletteFile(fileName, file);
    if (depth != 8) return NewDisplayPalette(directDraw, file);
    PALETTEENTRY merged[256] = {};
    // The merge realizes the file's colours in the window's DC and reads back what the system
    // palette became. The DC is released before the result is tested, so the failure path does not
    // keep it.
    HDC dc = port::win32::GetDC(window);
    const int ok = GetMergedSystemPalette(dc, file, merged);
    port::win32::ReleaseDC(window, dc);
    if (!ok) return nullptr;
    DisplayPalette* made = NewDisplayPalette(directDraw, merged);
    if (!made) return nullptr;
    GdiPalette gdi(merged);
    // The DirectDraw palette holds the merged colours, so each file index needs the merged entry
    // closest to its file colour.
    for (int i = 0; i < 256 && gdi.get(); ++i)
        made->remap[i] = gdi.Nearest(file[i].peRed, file[i].peGreen, file[i].peBlue);
    // The merge may have disturbed the system palette, so the current one is applied again.
    RealizePalette();
    return made;
}

// Returns 0 on failure too, which callers cannot tell from a real match at entry 0. Components
// keep their low 8 bits, so 256 counts as 0.
int PalettedDisplay::NearestPaletteIndex(int red, int green, int blue) {
    if (!currentPalette || !currentPalette->palette) return 0;
    PALETTEENTRY entries[256];
    if (currentPalette->palette->GetEntries(0, 0, 256, entries) != DD_OK) return 0;
    GdiPalette gdi(entries);
    if (!gdi.get()) return 0;
    return gdi.Nearest(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
}

void PalettedDisplay::RemapPixmap(DisplayPalette* palette, Pixmap* pixmap) {
    if (!palette) palette = currentPalette;
    if (!palette || !pixmap) return;
    const uint8_t* colors = pixmap->GetColorTable();
    // Without its own colours the pixmap can only use the table prepared with the palette;
    // otherwise a table is built from the pixmap's colours.
    if (!colors) {
        pixmap->Remap(palette->remap);
        return;
    }
    PALETTEENTRY entries[256];
    if (!palette->palette || palette->palette->GetEntries(0, 0, 256, entries) != DD_OK) return;
    GdiPalette gdi(entries);
    if (!gdi.get()) return;
    uint8_t table[256];
    // Starting from identity leaves indices beyond the image's colour count unchanged.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    const int count = ImageColorCount(colors);
    // Colour triples start at byte 1, so colour 2 is read from bytes 7, 8 and 9.
    for (int k = 0; k < count; ++k)
        table[k] = gdi.Nearest(colors[1 + k * 3], colors[1 + k * 3 + 1], colors[1 + k * 3 + 2]);
    pixmap->Remap(table);
}

DdrawPixmap* PalettedDisplay::MakeLoadedPixmap(const char* fileName, int keyed,
                                               int keepColorTable) {
    return new DdrawPixmap(directDraw, fileName, keyed, keepColorTable);
}

DdrawPixmap* PalettedDisplay::MakeNewPixmap(int w, int h, int keyed, const uint8_t* pixels,
                                            int stride, const uint8_t* colorTable) {
    return new DdrawPixmap(directDraw, w, h, keyed, pixels, stride, colorTable);
}

void PalettedDisplay::FinishPixmap(DdrawPixmap* pixmap, int keyed, bool remap) {
    if (remap && depth == 8 && currentPalette) {
        if (pixmap->GetColorTable())
            RemapPixmap(currentPalette, pixmap);
        else
            pixmap->Remap(currentPalette->remap);
    }
    // keyColor holds red in its low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    if (keyed)
        pixmap->SetColorKey(
            MakeColor(keyColor & 0xFF, (keyColor >> 8) & 0xFF, (keyColor >> 16) & 0xFF));
}

Pixmap* PalettedDisplay::LoadPixmap(const char* fileName, int keyed, int keepColorTable) {
    if (!open) return nullptr;
    DdrawPixmap* pixmap = MakeLoadedPixmap(fileName, keyed, keepColorTable);
    if (!pixmap->valid) {
        // Full screen is left first so that the message box can be seen.
        SetFullScreen(0);
        char text[256];
        const char* name = fileName ? fileName : "";
        // At most 249 characters plus a space, two quotes and the terminator make 253, which fits
        // text.
        if (std::strlen(kLoadError) + std::strlen(name) < 250)
            std::snprintf(text, sizeof text, "%s '%s'", kLoadError, name);
        else
            std::snprintf(text, sizeof text, "%s", kLoadError);
        SayDataMissing(name);
        MessageBox(window, text, "Error", MB_ICONSTOP);
        // The caller gets the invalid pixmap rather than null, so it has to check valid as well.
        return pixmap;
    }
    FinishPixmap(pixmap, keyed, true);
    return pixmap;
}

Pixmap* PalettedDisplay::CreatePixmap(int w, int h, int keyed, const uint8_t* pixels, int stride,
                                      const uint8_t* colorTable) {
    if (!open) return nullptr;
    if (w == 0) w = width;
    if (h == 0) h = height;
    DdrawPixmap* pixmap = MakeNewPixmap(w, h, keyed, pixels, stride, colorTable);
    // Supplied pixels are remapped here, and FinishPixmap is told not to, because a second pass
    // would translate indices that are already translated.
    if (depth == 8 && currentPalette && pixels && stride) pixmap->Remap(currentPalette->remap);
    FinishPixmap(pixmap, keyed, false);
    return pixmap;
}
