// Hit zones and damage of the rocket cycle: the body geometry's spheres, floor points and
// bounds, the eight damage zones, damaged and broken-off parts (members of Rocket, rocket.h).
#pragma once

#include "match/cycleTables.h"
#include "platform/core/vector.h"

#include <cstdint>

class Rocket;

// The damage zone row of a zone: 0 nose, 1 front, 2 middle, 3 rear.
inline int32_t ZoneRow(int32_t zone) {
    return zone & 3;
}

// Smoke level of a damage level: 0 below 0.25, 1 below 0.5, 2 below 0.75, else 3.
int32_t SmokeLevelForDamage(float damageLevel);
