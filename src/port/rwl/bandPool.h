// Band workers: a frame's triangles drawn by several threads, each band of rows by one of
// them, in the same back-to-front order, so the picture does not depend on who draws what.
#pragma once

#include "port/rwl/draw.h"

#include <cstdint>
#include <vector>

namespace port::rwl {

// A triangle ready for the rasterizer, with the index of its paint in the frame's paints.
struct Prepared {
    ScreenVertex a, b, c;
    std::uint32_t paint;
};

// The band thread setting: 0 chooses per frame (the machine's cores up to 8, or one thread
// where bands do not pay), 1..8 that many threads for every frame worth cutting.
void SetBandThreads(int threads);
int BandThreads();

// A camera update begins: band workers wake now, so that they are ready by the time the
// first triangles are. EndBandFrame lets them sleep again.
void BeginBandFrame();
void EndBandFrame();

// Draws the triangles in order, in bands across the workers where that pays.
void DrawInBands(const Target& target, const std::vector<Prepared>& triangles,
                 const std::vector<Paint>& paints);

} // namespace port::rwl
