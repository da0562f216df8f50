// Band workers: a frame's triangles drawn by several threads, each band of rows by one of
// them, in the same back-to-front order, so the picture does not depend on who draws what.
#pragma once

#include "port/rwl/draw.h"

#include <cstdint>
#include <vector>

namespace port::rwl {

// A triangle ready for the rasterizer.
struct Prepared {
    ScreenVertex a, b, c;
};

// A run of a frame's prepared triangles (the work of one set-up task), with what cutting the
// frame into bands takes of it, found where the run was made.
struct alignas(64) PreparedRun {
    struct Rows {
        std::int32_t first, end; // the rows [first, end) of the target the triangle draws in
    };
    std::vector<Prepared> triangles;
    bool measured = false; // rows, work and total below are those of the triangles
    std::vector<Rows> rows;
    // Estimated work (a unit is about a pixel) per row of the target from row workFirst (from
    // the first clip row), as the change from the row before: its triangles' rows begin and end
    // there. From the first row any triangle reaches to the last row any ends at; past those,
    // no change.
    int workFirst = 0;
    std::vector<float> work;
    double total = 0;
};

// Finds the rows and the estimated work of the run's triangles in the target.
void MeasureRun(const Target& target, PreparedRun* run);
// The estimated work of the run's triangles in the target, as MeasureRun finds its total.
double EstimateRunWork(const Target& target, const PreparedRun& run);

// What a frame drawn in bands teaches of its rows' cost: `scale` holds a factor per row from
// `top` by which each row's estimated work is taken when the rows are next cut into bands.
// Band b held rows [bounds[b], bounds[b + 1]), whose scaled work is work[row - top], and took
// times[b] to draw; each band's rows' factors move part of the way (at most a factor of two)
// towards what would have made its share of the work its share of the time. The factors keep
// a mean of 1 and stay within 1/16..16.
void LearnRowCosts(const int* bounds, int bands, int top, const float* work, const double* times,
                   std::vector<float>* scale);

// Keys of polygons to sort by, one list of a frame's.
struct DepthList {
    const std::uint32_t* keys;
    std::size_t count;
};

// Piece `piece` of `pieces` of one stable sort of the lists' keys (read list after list, the
// keys numbered from 0 in that order), ascending: writes the numbers of the keys in
// [bounds[piece - 1], bounds[piece]) (from 0 for the first piece, to past every key for the
// last; each bound taken as at least those before it) in sorted order, equal keys in their
// numbers' order, to `order` from the piece's place in the whole (the count of keys below the
// piece). Pieces cut at any bounds make the one sorted list between them. Each sets next[k - 1] to
// the key at place count * k / pieces of the whole where that place falls in it: bounds for equal
// pieces of the same keys.
void SortDepthPiece(const DepthList* lists, int count, const std::uint64_t* bounds, int piece,
                    int pieces, std::uint32_t* order, std::uint64_t* next);

// A polygon to draw: triangles [first, first + count) of a run, in the paint of that index in
// the frame's paints (a count of 0 draws nothing).
struct PreparedPolygon {
    std::uint32_t run, first, count, paint;
};

// The band thread setting: 0 chooses per frame by measurement (one thread, or bands at two,
// four or the CPUs the process may use up to 8, whichever has drawn fastest; never bands
// where it may use one CPU), 1..8 up to that many threads for every frame worth cutting (its
// bands only on the workers that took part in its shared set-up; after frames a worker was
// late for, on the calling thread alone, but for a frame at the count now and then that
// looks whether they are back: see LateWorkers).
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

// Runs task(context, begin, end) over parts of the rows [0, rows) across the calling thread
// and up to threads - 1 workers, each taking first the rows it drew in its own bands in the
// frame before; returns when all are done.
void RunRowTasks(int rows, int threads, void (*task)(void*, int, int), void* context);

// Decides, ahead of DrawInBands and on any thread (one task of a job, while the calling
// thread is at other work), how the runs will be drawn, and cuts their bands: the next
// DrawInBands of the frame with the same runs, rows and clear (present or not) takes that plan.
// Nothing else of the pool may run meanwhile but other tasks of the same job.
void PlanBands(const Target& target, PreparedRun* runs, int count, bool clear);

// Draws polygons[order[0]], polygons[order[1]], ... in turn, in bands across the workers where
// that pays; measures the runs not measured yet where it needs their rows or work. With a
// clear, clear(clearContext, begin, end) is done over every row of the target first: in bands,
// by each band over its own rows before it draws them (it must write no pixel outside the
// rows it is given, nor any outside the target's clip rows).
void DrawInBands(const Target& target, PreparedRun* runs, int count,
                 const std::vector<PreparedPolygon>& polygons,
                 const std::vector<std::uint32_t>& order, const std::vector<Paint>& paints,
                 void (*clear)(void*, int, int) = nullptr, void* clearContext = nullptr);

// For tests: hook(stretch) runs on the thread that is to sort that stretch of a draw's order
// into bands, before it sorts it (nullptr: none). Set while no draw is under way.
void SetStretchSortHook(void (*hook)(int stretch));

} // namespace port::rwl
