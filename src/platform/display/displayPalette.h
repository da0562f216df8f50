// The palette object of the DirectDraw displays: a DirectDraw palette and the remap table
// from the colours it was made from to its own indexes.
#pragma once

#include "port/ddraw/ddraw.h"

#include <cstdint>

struct DisplayPalette {
    port::ddraw::IDirectDrawPalette* palette = nullptr;
    // Entry i: the index in this palette nearest to colour i of the source (filled at 8 bits).
    uint8_t remap[256] = {};
};

// A palette object of 256 entries with an identity remap table; null when DirectDraw
// refuses the palette.
DisplayPalette* NewDisplayPalette(port::ddraw::IDirectDraw* directDraw,
                                  const port::win32::PALETTEENTRY* entries);
