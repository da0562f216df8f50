#include "match/detailPresets.h"

// Model detail, full resolution, floor textures, shadows, cropping, backdrop, fast panels,
// extra scenery.
const uint8_t kDetailPresets[kDetailPresetCount][8] = {
    {0, 0, 0, 0, 4, 0, 0, 0}, {1, 0, 0, 1, 4, 1, 0, 1}, {0, 0, 1, 1, 3, 1, 1, 0},
    {0, 0, 1, 1, 3, 1, 1, 1}, {1, 0, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1, 1},
    {2, 1, 1, 1, 0, 1, 1, 1},
};
