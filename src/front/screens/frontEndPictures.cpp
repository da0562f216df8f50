/*
 * Turns picture names into paths, draws a named picture on the front raster under its own palette,
 * and keeps a copy of the screen. ShowPicture takes its path from GetFrontEndFilePath and its
 * palette from a cache that owns both the palettes and the name strings. FreePicturePaletteCache
 * has to run while gDisplay still exists, because palettes are given back through it.
 */
#include "front/screens/frontEndPictures.h"

#include "platform/core/devFile.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Rows are found by their kind, not by their index: the row of kind 5 stands before the row of
// kind 4.
const FrontEndDirectory kFrontEndDirectories[kFrontEndDirectoryCount] = {
    {kFrontEndPictures, "data\\select", "bmp"},
    {kFrontEndButtons, "data\\select\\buttons", "bmp"},
    {kFrontEndMovies, "data\\select\\movies", "rle"},
    {kFrontEndHud, "data\\hud", "bmp"},
    {kFrontEndControlPictures, "data\\select\\control", "bmp"},
    {kFrontEndControlButtons, "data\\select\\control\\buttons", "bmp"},
};

char gFrontEndPath[kFrontEndPathSize] = {};
PicturePaletteEntry gPicturePaletteCache[kPicturePaletteCacheSize] = {};
int32_t gPicturePaletteCount = 0;
DisplayPalette* gCurrentPicturePalette = nullptr;
int32_t gPicturesEnabled = 1;
Pixmap* gScreenSnapshot = nullptr;

namespace {

char* CopyName(const char* name) {
    const std::size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Without a display the palette is not given back, but the name is still freed. Clearing the entry
// makes a second call harmless.
void FreeEntry(PicturePaletteEntry* entry) {
    if (gDisplay && entry->palette) gDisplay->FreePalette(entry->palette);
    delete[] entry->name;
    *entry = {};
}

} // namespace

const char* GetFrontEndFilePath(int kind, const char* name) {
    if (!name) name = "";
    for (const FrontEndDirectory& row : kFrontEndDirectories) {
        if (row.kind != kind) continue;
        if (DataFileExists(gFrontEndPath, row.subdirectory, name, row.extension,
                           sizeof gFrontEndPath))
            return gFrontEndPath;
        break;
    }
    // An unlisted kind or a missing file ends here; the name is cut to 259 characters.
    std::snprintf(gFrontEndPath, sizeof gFrontEndPath, "%s", name);
    return gFrontEndPath;
}

void ShowPicture(const char* name) {
    if (!gPicturesEnabled || !gDisplay || !name) return;
    // The path is copied: the palette and picture loaders may look further paths up.
    char path[kFrontEndPathSize];
    std::snprintf(path, sizeof path, "%s", GetFrontEndFilePath(kFrontEndPictures, name));
    Pixmap* front = gDisplay->GetFrontRaster();
    if (front) front->FillRect(0, 0, 0, 0, 0);

    DisplayPalette* palette = nullptr;
    // The flag is separate because a null palette is cached too: testing the pointer would take
    // that entry for a miss and add the name again.
    bool cached = false;
    for (int i = 0; i < gPicturePaletteCount; ++i) {
        if (std::strcmp(gPicturePaletteCache[i].name, name) == 0) {
            palette = gPicturePaletteCache[i].palette;
            cached = true;
            break;
        }
    }
    if (!cached) {
        palette = gDisplay->LoadPalette(path);
        // The ninth name drops entry 0: entries 1 to 7 move down to 0 to 6, the count falls from 8
        // to 7, and the new entry goes into slot 7.
        if (gPicturePaletteCount == kPicturePaletteCacheSize) {
            FreeEntry(&gPicturePaletteCache[0]);
            std::memmove(&gPicturePaletteCache[0], &gPicturePaletteCache[1],
                         sizeof gPicturePaletteCache[0] * (kPicturePaletteCacheSize - 1));
            --gPicturePaletteCount;
        }
        gPicturePaletteCache[gPicturePaletteCount++] = {palette, CopyName(name)};
    }
    gCurrentPicturePalette = palette;
    gDisplay->SetPalette(palette);

    // The palette is set before the picture loads. Without a picture the function ends with that
    // palette set but not realized.
    std::unique_ptr<Pixmap> picture(gDisplay->LoadPixmap(path, 0, 0));
    if (!picture) return;
    gDisplay->RealizePalette();
    if (front) picture->StretchTo(front, 0, 0, 0, 0, 0, 0, 0, 0);
}

void SnapshotScreen() {
    if (!gDisplay) return;
    // Made once at the display's size; later calls copy the front raster into the same pixmap.
    if (!gScreenSnapshot)
        gScreenSnapshot =
            gDisplay->CreatePixmap(gDisplay->width, gDisplay->height, 0, nullptr, 0, nullptr);
    Pixmap* front = gDisplay->GetFrontRaster();
    if (gScreenSnapshot && front) front->StretchTo(gScreenSnapshot, 0, 0, 0, 0, 0, 0, 0, 0);
}

void ReleaseScreenSnapshot() {
    delete gScreenSnapshot;
    gScreenSnapshot = nullptr;
}

void FreePicturePaletteCache() {
    for (int i = 0; i < gPicturePaletteCount; ++i) FreeEntry(&gPicturePaletteCache[i]);
    gPicturePaletteCount = 0;
}
