// Rsutils, the game's unit of palette utilities: palette files, the 3-3-2 ramp, the merged
// system palette, the free palette range and palette ranges loaded from files.
#include "platform/display/rsutils.h"

#include "platform/core/devFile.h"
#include "platform/core/filePtr.h"
#include "platform/core/gameAssert.h"
#include "platform/display/bmpHeader.h"
#include "port/rwl/rwl.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace port::win32;

namespace {

// The header of 24 bytes plus 256 entries of 4 bytes.
constexpr int kRawPaletteSize = 1048;
constexpr int kRawPaletteHeader = 24;

// The comparison is case-sensitive and uses the last dot, so a name ending in "BMP" is read as a
// raw palette.
bool HasBmpExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot + 1, "bmp") == 0;
}

} // namespace

// The top three bits of the index give red, the next three green and the low two blue, each scaled
// to 0..255. Index 0xB5 has red 5, green 5 and blue 1, which become 182, 182 and 85.
void Make332Palette(PALETTEENTRY* out) {
    for (int i = 0; i < 256; ++i) {
        out[i].peRed = static_cast<BYTE>(((i & 0xE0) >> 5) * 255 / 7);
        out[i].peGreen = static_cast<BYTE>(((i & 0x1C) >> 2) * 255 / 7);
        out[i].peBlue = static_cast<BYTE>((i & 3) * 255 / 3);
        out[i].peFlags = 0;
    }
}

int ReadBmpPalette(const char* fileName, PALETTEENTRY* out) {
    if (!fileName) return 0;
    FilePtr file(OpenDataFile(nullptr, fileName, nullptr, "rb"));
    if (!file) return 0;
    BmpHeader bmp;
    if (!ReadBmpHeader(file.get(), &bmp)) return 0;
    GAME_ASSERT_AT(bmp.ColorCount() <= 256, "Rsutils", 64);
    // The limit holds even if the assertion lets execution continue, because table has room for
    // 256 colours.
    const uint32_t count = std::min<uint32_t>(bmp.ColorCount(), 256);
    uint8_t table[256 * 4];
    // A short table counts as failure and leaves out untouched.
    if (count && std::fread(table, 4, count, file.get()) != count) return 0;
    // BMP tables store blue first, while PALETTEENTRY starts with red.
    for (uint32_t k = 0; k < count; ++k)
        out[k] = PALETTEENTRY{table[k * 4 + 2], table[k * 4 + 1], table[k * 4], 0};
    return static_cast<int>(count);
}

int ReadPaletteFile(const char* fileName, PALETTEENTRY* out) {
    // A null name leaves out as it was and still returns 1.
    if (!fileName) return 1;
    if (HasBmpExtension(fileName)) {
        // A BMP with fewer than 256 colours leaves the later entries unchanged, so the caller
        // should initialize them.
        if (ReadBmpPalette(fileName, out) == 0) Make332Palette(out);
        return 1;
    }
    FilePtr file(OpenDataFile(nullptr, fileName, nullptr, "rb"));
    uint8_t data[kRawPaletteSize];
    // A missing or short palette file gives the ramp rather than stale bytes.
    if (!file || std::fread(data, 1, sizeof data, file.get()) != sizeof data) {
        Make332Palette(out);
        return 1;
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = data + kRawPaletteHeader + i * 4;
        out[i] = PALETTEENTRY{e[0], e[1], e[2], e[3]};
    }
    return 1;
}

// The palette is selected and realized just long enough to read the system entries, then the
// previous one is put back.
int GetMergedSystemPalette(HDC dc, const PALETTEENTRY* entries, PALETTEENTRY* out) {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 256;
    std::memcpy(lp.palPalEntry, entries, sizeof lp.palPalEntry);
    HPALETTE palette = CreatePalette(&lp);
    if (!palette) return 0;
    HPALETTE previous = SelectPalette(dc, palette, 0);
    RealizePalette(dc);
    const UINT read = GetSystemPaletteEntries(dc, 0, 256, out);
    SelectPalette(dc, previous, 0);
    RealizePalette(dc);
    // Deletion comes after the old palette is selected again, as a palette must not be deleted
    // while a DC uses it.
    DeleteObject(palette);
    // A partial read, as on a display without a 256-entry system palette, is a failure.
    return read == 256 ? 1 : 0;
}

// Returns the device's flag, or 0 when the default range is used, which covers entries 10 to 245.
int GetFreePaletteRange(int* first, int* count) {
    int32_t flag = 0;
    if (port::rwl::RwlGetDeviceInfo(3, &flag, 4) == 0 || flag == 0) {
        *first = 10;
        *count = 236;
        return 0;
    }
    // Both start at 0 because the results of the two queries are not checked.
    int32_t n = 0, start = 0;
    port::rwl::RwlGetDeviceInfo(5, &n, 4);
    port::rwl::RwlGetDeviceInfo(6, &start, 4);
    *count = n;
    *first = start;
    return flag;
}

// A first outside 0..256 is returned unchanged and nothing is written.
int LoadPaletteRange(const char* fileName, PALETTEENTRY* entries, int first, int count) {
    if (first < 0 || first > 256) return first;
    if (fileName) {
        PALETTEENTRY read[256];
        const int n = ReadBmpPalette(fileName, read);
        // The file's table lands at first; nothing is written past entry 255.
        const int stored = std::min(n, 256 - first);
        std::memcpy(entries + first, read,
                    static_cast<std::size_t>(std::max(stored, 0)) * sizeof *read);
        // count limits the returned index, not the entries stored. With first 10, count 100 and a
        // file of 256 colours, entries 10 to 255 are written and 110 is returned, so a range
        // loaded there replaces the surplus. An unreadable file returns first.
        return first + std::min(n, count);
    }
    // Without a file name the range gets generated colours: red 255, green rising from 0, and blue
    // 0 at the first entry, then falling from 255.
    const int n = std::min(count, 256 - first);
    for (int i = 0; i < n; ++i)
        entries[first + i] =
            PALETTEENTRY{255, static_cast<BYTE>(i), static_cast<BYTE>((256 - i) & 0xFF), 0};
    return first + count;
}

// Each destination may be null and is then skipped. dest4 leaves every fourth byte as it was,
// while dest4Flags receives the flags there.
void CopyPaletteEntries(int count, const PALETTEENTRY* source, uint8_t* dest4, uint8_t* dest3,
                        uint8_t* dest4Flags) {
    for (int i = 0; i < count; ++i) {
        const PALETTEENTRY& e = source[i];
        if (dest4) {
            dest4[i * 4] = e.peRed;
            dest4[i * 4 + 1] = e.peGreen;
            dest4[i * 4 + 2] = e.peBlue;
        }
        if (dest3) {
            dest3[i * 3] = e.peRed;
            dest3[i * 3 + 1] = e.peGreen;
            dest3[i * 3 + 2] = e.peBlue;
        }
        if (dest4Flags) {
            dest4Flags[i * 4] = e.peRed;
            dest4Flags[i * 4 + 1] = e.peGreen;
            dest4Flags[i * 4 + 2] = e.peBlue;
            dest4Flags[i * 4 + 3] = e.peFlags;
        }
    }
}
