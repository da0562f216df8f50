// Front-end picture files by directory kind, full-screen pictures with their palettes (kept in
// a small cache) and the copy of the screen under menus drawn over a match.
#pragma once

#include "match/frontServices.h"
#include "platform/frontServices.h"

#include <cstdint>

class Pixmap;
struct DisplayPalette;

// Directory kinds of the front-end files.
enum FrontEndDirectoryKind : int32_t {
    kFrontEndPictures = 0,
    kFrontEndButtons = 1,
    kFrontEndMovies = 2,
    kFrontEndHud = 3,
    kFrontEndControlButtons = 4,
    kFrontEndControlPictures = 5
};

struct FrontEndDirectory {
    int32_t kind;
    const char* subdirectory;
    const char* extension;
};

inline constexpr int kFrontEndDirectoryCount = 6;
extern const FrontEndDirectory kFrontEndDirectories[kFrontEndDirectoryCount];

inline constexpr int kFrontEndPathSize = 260;
// Every lookup returns its path in this one buffer (the next lookup overwrites it).
extern char gFrontEndPath[kFrontEndPathSize];

struct PicturePaletteEntry {
    DisplayPalette* palette;
    char* name;
};

inline constexpr int kPicturePaletteCacheSize = 8;
// Palettes of shown pictures, oldest first; never reordered by use.
extern PicturePaletteEntry gPicturePaletteCache[kPicturePaletteCacheSize];
extern int32_t gPicturePaletteCount;
extern DisplayPalette* gCurrentPicturePalette;
// 1 from program start; cleared at front-end shut-down, after which ShowPicture draws nothing.
extern int32_t gPicturesEnabled;
// The copy of the visible screen; made on first use, kept until released.
extern Pixmap* gScreenSnapshot;

// GetFrontEndFilePath (the path of an existing file of that kind, else the bare name; both in
// gFrontEndPath), ShowPicture, SnapshotScreen and ReleaseScreenSnapshot are declared in the
// service headers.
// Frees every cached palette and name, oldest first, and empties the cache.
void FreePicturePaletteCache();
