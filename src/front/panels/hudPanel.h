// The heads-up display below the view (HudPanel is declared in match/frontServices.h): the
// gauges, the radar, the clock and the portrait area, redrawn only where they changed.
#pragma once

#include "front/panels/panel.h"

#include <cstdint>

class Rider;

// 1 when the HUD was made on the accelerated display.
extern int32_t gHudAccelerated;
// The opponent whose name and portrait the area shows (network play).
extern Rider* gShownOpponent;
extern Pixmap* gOpponentBackground;
extern Pixmap* gOpponentRaster;
// 1 when that part went into one buffer of the accelerated display and must go into the other.
extern int32_t gHealthRedrawPending;
extern int32_t gHeatRedrawPending;
extern int32_t gClockRedrawPending;
extern int32_t gOpponentRedrawPending;

// Catalogue sounds of the gauges' crossings.
inline constexpr int32_t kSoundEngineHot = 110;
inline constexpr int32_t kSoundHealthLow = 111;

// The clock's five characters (minutes tens and units, ":", seconds tens and units).
void FormatClockDigits(int32_t shownSeconds, char (&digits)[5][4]);
