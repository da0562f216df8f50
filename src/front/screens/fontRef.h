// References to the fonts of screens, panels and the HUD, and the cache of raster fonts that
// the panels of a match share. FontRef, FlushFontCache and gFontCacheOn are declared in
// match/frontServices.h.
#pragma once

#include "match/frontServices.h"

inline constexpr int kFontCacheSize = 10;
// Number of fonts in the cache.
int FontCacheCount();
