// Stand-in for the shell's view rectangle until it lands.
#pragma once

#include <cstdint>

struct PendingRect {
    int32_t left, top, right, bottom;
};

// The display's screen rectangle, copied at start-up; the game view's area.
extern PendingRect gViewRect;
