// Palette utilities: palette files (BMP colour tables or raw RIFF palettes), the 3-3-2 ramp,
// the system palette merged with a realized one, the free palette range and entry copies.
#pragma once

#include "port/win32/gdi.h"

#include <cstdint>

// Fills out (256 entries) from a palette file; a file that cannot be read gives the 3-3-2
// ramp. Always 1 (0 only for a null name, which fills nothing).
int ReadPaletteFile(const char* fileName, port::win32::PALETTEENTRY* out);
// The colour table of a BMP file into out (at most 256 entries); the number read, 0 on failure.
int ReadBmpPalette(const char* fileName, port::win32::PALETTEENTRY* out);
void Make332Palette(port::win32::PALETTEENTRY* out);
// The system palette as it looks while entries are realized in dc; 1 or 0.
int GetMergedSystemPalette(port::win32::HDC dc, const port::win32::PALETTEENTRY* entries,
                           port::win32::PALETTEENTRY* out);
// The palette entries the game may set: item 3 of the 3D device when it answers, else 10/236.
int GetFreePaletteRange(int* first, int* count);
// entries must hold 256 entries; returns the next free index.
int LoadPaletteRange(const char* fileName, port::win32::PALETTEENTRY* entries, int first,
                     int count);
void CopyPaletteEntries(int count, const port::win32::PALETTEENTRY* source, uint8_t* dest4,
                        uint8_t* dest3, uint8_t* dest4Flags);
