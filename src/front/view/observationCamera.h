// The chase camera variant that watches a rider's model from outside: it orbits, rises and
// falls on the player's keys, drifts between two heights on its own, switches riders and
// sets the replay speed. The class is declared in match/frontServices.h.
#pragma once

#include "match/frontServices.h"
