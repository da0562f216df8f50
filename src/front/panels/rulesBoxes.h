// The boxes of text that frame a match: the rules boxes before the start, the race result
// box, the ball-game end boxes and the results table's box. The classes are declared in
// match/frontServices.h.
#pragma once

#include "front/panels/infoBox.h"

#include <cstdint>

// The displayed forms of a match-clock time (60 ticks a second): "mm:ss" and "mm:ss.hh".
struct ClockParts {
    int32_t minutes;
    int32_t seconds;
    int32_t hundredths;
};
ClockParts SplitMatchTime(int32_t ticks);

// The box background picture of the rules and race boxes (null without a display).
Pixmap* LoadInfoBackground();
