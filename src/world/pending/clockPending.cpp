#include "world/pending/clockPending.h"

#include "port/winmm/time.h"

// The clock is taken as started at 0 until the real clocks land.
uint32_t ElapsedMilliseconds() { return port::winmm::timeGetTime(); }
