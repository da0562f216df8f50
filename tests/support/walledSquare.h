// The walled square that test and benchmark levels are built in: an arena record of
// gridCells x gridCells cells and four walls joining the corners (lo, lo), (lo, hi), (hi, hi)
// and (hi, lo). Header only, so that the benchmarks use it too.
#pragma once

#include "world/levelFormat.h"

#include <cstdint>

namespace testsupport {

inline void AddWalledSquare(LevelFile* level, float lo, float hi, int32_t gridCells) {
    ArenaRecord arena;
    arena.gridWidth = gridCells;
    arena.gridHeight = gridCells;
    level->records.push_back(arena);
    const Vec2 corners[4] = {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
    for (int i = 0; i < 4; ++i) {
        WallRecord wall;
        wall.endA = corners[i];
        wall.endB = corners[(i + 1) % 4];
        wall.position = Vec3{(wall.endA.x + wall.endB.x) / 2, (wall.endA.y + wall.endB.y) / 2, 0};
        level->records.push_back(wall);
    }
}

} // namespace testsupport
