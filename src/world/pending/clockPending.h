// Stand-in for the game clocks until they land.
#pragma once

#include <cstdint>

// Milliseconds since the clock started.
uint32_t ElapsedMilliseconds();
