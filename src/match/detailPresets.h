// The ten detail presets that the "Display realism" setting selects.
#pragma once

#include <cstdint>

inline constexpr int kDetailPresetCount = 10;
// Model detail, full resolution, floor textures, shadows, cropping, backdrop, fast panels,
// extra scenery.
extern const uint8_t kDetailPresets[kDetailPresetCount][8];

// Billboards and scenery box models are made.
extern int32_t gExtraScenery;

// Clamps the preset to 0..9 and applies its row, then the views' render flags, render
// resolution and crop.
void SetDetailLevel(int preset);
