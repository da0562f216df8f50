/*
 * Turns one preset number into the global detail settings by copying a table row into them, then
 * has the views take them over.
 */
#include "match/detailPresets.h"

#include "match/frontServices.h"
#include "match/gameSystems.h"
#include "platform/core/settings.h"

// Model detail, full resolution, floor textures, shadows, cropping, backdrop, fast panels,
// extra scenery.
const uint8_t kDetailPresets[kDetailPresetCount][8] = {
    {0, 0, 0, 0, 4, 0, 0, 0}, {1, 0, 0, 1, 4, 1, 0, 1}, {0, 0, 1, 1, 3, 1, 1, 0},
    {0, 0, 1, 1, 3, 1, 1, 1}, {1, 0, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1, 1},
    {2, 1, 1, 1, 0, 1, 1, 1},
};

int32_t gExtraScenery = 0;

void SetDetailLevel(int preset) {
    if (preset < 0) preset = 0;
    if (preset >= kDetailPresetCount) preset = kDetailPresetCount - 1;
    const uint8_t* row = kDetailPresets[preset];
    gModelDetail = row[0];
    // The table column means full resolution, so it is inverted here: preset 0 holds 0 and yields
    // 1.
    gLowResolution = row[1] ? 0 : 1;
    gFloorTextures = row[2];
    gShadows = row[3];
    gCropping = row[4];
    gBackdrop = row[5];
    // Presets 0 and 1 get 166 ms, the rest 100.
    gPanelUpdateMs = row[6] ? 100 : 166;
    gExtraScenery = row[7];
    // Comes last so that it works from the new row's values.
    ApplyViewDetail();
}
