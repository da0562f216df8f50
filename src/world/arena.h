// The arena: the single floor object of a level and the grid of surface codes (0 grass,
// 1 cement, 2 dirt) that tells the ground apart.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

struct ModelInstance;

class Arena : public GameObject {
public:
    // The default arena: the grid stays as it is.
    Arena();
    ~Arena() override;

    // The level reader. A new arena replaces (and deletes) the one before it. Null when
    // the record was refused (a grid that does not fit).
    static Arena* CreateFromStream(Stream* stream);
    static Arena* CreateFromRecord(const ArenaRecord& record);

    // The cell index along an axis (0 x, 1 y) of a coordinate, clamped to the grid.
    static int32_t CellIndex(int axis, float coordinate);

    ModelInstance* model = nullptr;

private:
    void Init();
};

// The single arena, or null; floor contacts name it as the object hit.
extern Arena* gArena;
extern int32_t gArenaGridWidth;
extern int32_t gArenaGridHeight;
extern int32_t gArenaGrid[kMaxArenaCells];

// The surface code of the cell that holds a ground point.
int32_t GetArenaSurfaceAt(const Vec2& point);
