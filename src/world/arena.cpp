/*
 * Keeps the level's single floor object and a global grid of surface codes. A level record is
 * checked, its grid is copied into the globals, and then the new object displaces the one before
 * it. Lookups turn a ground point into a cell of that grid, which belongs to no object and so
 * outlasts each arena.
 */
#include "world/arena.h"

#include "platform/core/floatMath.h"
#include "world/frontServices.h"

Arena* gArena = nullptr;
int32_t gArenaGridWidth = 4;
int32_t gArenaGridHeight = 4;
int32_t gArenaGrid[kMaxArenaCells] = {};

Arena::Arena() {
    Init();
}

void Arena::Init() {
    tag = FourCharTag("aren");
    // Only one arena lives at a time: the one before is given up, not leaked.
    if (gArena && gArena != this) delete gArena;
    gArena = this;
    model = CreateModelInstance(gModelScene, kModelArenaFloor, 0);
}

Arena::~Arena() {
    ReleaseModelInstance(model);
    if (gArena == this) gArena = nullptr;
}

Arena* Arena::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

Arena* Arena::CreateFromRecord(const ArenaRecord& record) {
    // Each side is bounded first, so the product cannot overflow.
    if (record.gridWidth < 1 || record.gridHeight < 1 || record.gridWidth > kMaxArenaCells ||
        record.gridHeight > kMaxArenaCells ||
        record.gridWidth * record.gridHeight > kMaxArenaCells) {
        // Refused before anything is written, so the current arena and its grid stay in force.
        return nullptr;
    }
    gArenaGridWidth = record.gridWidth;
    gArenaGridHeight = record.gridHeight;
    for (int32_t i = 0; i < record.gridWidth * record.gridHeight; ++i) {
        gArenaGrid[i] = record.cells[i];
    }
    auto* arena = new Arena;
    arena->position = record.position;
    return arena;
}

int32_t Arena::CellIndex(int axis, float coordinate) {
    int32_t cells = axis == 0 ? gArenaGridWidth : gArenaGridHeight;
    // The grid spans 1000 units along each axis whatever its cell count: with 4 cells, 2000 scales
    // to 8 and is clamped to 3.
    float scaled = coordinate * 0.001f;
    scaled = scaled * float(cells);
    int32_t i = FloatToNearestInt(scaled);
    if (i >= cells) i = cells - 1;
    if (i < 0) i = 0;
    return i;
}

int32_t GetArenaSurfaceAt(const Vec2& point) {
    // Cells lie row by row along x: at width 4, row 2 and column 1 give index 9.
    int32_t index = Arena::CellIndex(1, point.y) * gArenaGridWidth + Arena::CellIndex(0, point.x);
    if (index < 0 || index >= kMaxArenaCells) return 0;
    return gArenaGrid[index];
}
