// The action mixer's part tables: every part of a model clump filed by its part number, so
// that animations can pose the model (the mixer itself is not built yet).
#pragma once

namespace port::rwl {
struct RwlClump;
}

// Files the clump's parts by part number (tag & 0x7fff, below 256) in a table kept as the
// clump's user data; FreePartFrameTable frees it and clears the data.
void BuildPartFrameTable(port::rwl::RwlClump* clump);
void FreePartFrameTable(port::rwl::RwlClump* clump);

// The table of a clump: count entries of part clumps by part number (null where none).
struct PartFrameTable {
    port::rwl::RwlClump** parts = nullptr;
    int count = 0;
};
