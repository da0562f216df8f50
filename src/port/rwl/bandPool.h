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

// The band thread setting: 0 chooses per frame by measurement (one thread, or bands at two,
// four or the CPUs the process may use up to 8, whichever has drawn fastest; never bands
// where it may use one CPU), 1..8 that many threads for every frame worth cutting.
void SetBandThreads(int threads);
int BandThreads();

// A camera update begins: in a frame drawn in bands the workers wake now and stay awake
// for its set-up tasks and its bands. EndBandFrame lets them sleep again.
void BeginBandFrame();
void EndBandFrame();

// Nanoseconds spent in camera updates (begin to end) since the last call.
double TakeCameraUpdateNanoseconds();

// The threads the current frame's set-up (gathering, clipping, projecting) may use: 1 when
// it stays on the calling thread.
int SetUpThreads();

// Tasks for up to `threads` threads follow soon (after a stretch of work on the calling
// thread that may outlast the workers' spinning): workers that went to sleep are woken now,
// so that they are ready when the tasks come.
void ExpectTasks(int threads);

// Runs task(context, 0..count-1) across the calling thread and up to threads - 1 workers, in
// any order and at once; returns when all are done. Tasks must not call it themselves.
void RunTasks(int count, int threads, void (*task)(void*, int), void* context);

// Draws the triangles in order, in bands across the workers where that pays.
void DrawInBands(const Target& target, const std::vector<Prepared>& triangles,
                 const std::vector<Paint>& paints);

} // namespace port::rwl
