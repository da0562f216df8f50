// The countdowns and banners a match puts over the view: the start and respawn countdowns,
// the end banners, "PAUSED", the pickup message and the scoring announcement. The classes are
// declared in match/frontServices.h.
#pragma once

#include "front/panels/panel.h"

#include <cstdint>

// Where the countdowns stand: the screen's centre column, above the view's middle.
int32_t CountdownY(int32_t displayHeight);
