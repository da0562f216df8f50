// Band workers. The raster's rows are cut into bands of about equal work (estimated from the
// triangles, by factors per row that the frames before measured); each band is drawn
// with every triangle whose rows (the rasterizer's own rule, found by the set-up task that
// made the triangle) meet its rows, in order. The triangles are sorted into their bands in
// tasks, a stretch of the drawing order each, and then each band draws the lists the
// stretches made for it in turn. Tasks are taken one at a time by whichever thread is free,
// the game thread too. Each thread has bands of its own (and rows of its own to clear), the
// same rows frame after frame, which it draws first; then it takes others' from their last,
// so a worker the system runs late only draws fewer. At a fixed thread count, workers that
// took no part in the frame's set-up are not counted on for its bands, and after a frame
// whose workers were late for its first shared tasks the frames are drawn on the game thread
// alone, the count tried again now and then (LateWorkers).
//
// The same workers take a frame's set-up in tasks (clearing rows; gathering, clipping and
// projecting clumps). They sleep between frames; a frame drawn in bands wakes them
// as it begins and keeps them spinning for its next task until it ends. Left to choose (the
// default), the pool draws on the game thread alone where a draw has little in it, and
// measures whole frames drawn on one thread and in bands at two, four and up to eight threads
// as they go by, keeping the fastest by the median of recent frames: on a busy or small
// machine, or one where the extra threads slow the game thread down (shared cores, lower
// clock), that is one thread.
#include "port/rwl/bandPool.h"
#include "port/rwl/bandChooser.h"
#include "port/rwl/cpuBudget.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace port::rwl {

namespace {

using Clock = std::chrono::steady_clock;

void (*gStretchHook)(int) = nullptr;

// The game thread is 0, the workers 1.. in the order they were started.
thread_local int tWorker = 0;

inline void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

} // namespace

namespace {

// A triangle's estimated cost per row: its bounding box's width, plus a row's set-up.
float WorkPerRow(const Prepared& p, float width) {
    const float x0 = std::min({p.a.x, p.b.x, p.c.x}), x1 = std::max({p.a.x, p.b.x, p.c.x});
    const float span = std::min(x1 - x0, width);
    return (span > 0.0f ? span : 0.0f) + 16.0f; // also NaN
}

// A triangle's estimated cost in all: per row, times the height of its bounding box within the
// target's rows. Cheaper than the rows by the rasterizer's rule, which the total need not
// have: the chooser compares totals found this same way whichever way a frame is drawn.
double TriangleWork(const Prepared& p, const Target& t, float width) {
    const float top = std::max(std::min({p.a.y, p.b.y, p.c.y}), float(t.clipY0));
    const float bottom = std::min(std::max({p.a.y, p.b.y, p.c.y}), float(t.clipY1));
    if (!(bottom > top)) return 0; // also NaN
    return double(WorkPerRow(p, width)) * double(bottom - top);
}

} // namespace

double EstimateRunWork(const Target& t, const PreparedRun& run) {
    const float width = float(t.clipX1 - t.clipX0);
    double total = 0;
    for (const Prepared& p : run.triangles) total += TriangleWork(p, t, width);
    return total;
}

void LearnRowCosts(const int* bounds, int bands, int top, const float* work, const double* times,
                   std::vector<float>* scale) {
    double allWork = 0, allTime = 0;
    for (int b = 0; b < bands; ++b) {
        allTime += times[b];
        for (int y = bounds[b]; y < bounds[b + 1]; ++y) allWork += double(work[y - top]);
    }
    if (!(allTime > 0) || !(allWork > 0) || scale->empty()) return;
    std::vector<float>& s = *scale;
    for (int b = 0; b < bands; ++b) {
        double bandWork = 0;
        for (int y = bounds[b]; y < bounds[b + 1]; ++y) bandWork += double(work[y - top]);
        if (!(bandWork > 0)) continue;
        // Half the way (as a factor), and at most a factor of two a frame: a band whose thread
        // the system stopped for a while says little of its rows.
        const double ratio = (times[b] / allTime) / (bandWork / allWork);
        const float step = float(std::sqrt(std::clamp(ratio, 0.25, 4.0)));
        for (int y = bounds[b]; y < bounds[b + 1]; ++y) s[std::size_t(y - top)] *= step;
    }
    double sum = 0;
    for (float f : s) sum += double(f);
    const float mean = float(sum / double(s.size()));
    for (float& f : s) f = std::clamp(f / mean, 1.0f / 16, 16.0f);
}

namespace {

// Sorts items (depth key in the upper half, number in the lower) by their depth keys, stably,
// with `to` as room for as many: a radix sort of the keys' bytes, whose passes read in order
// and whose counts ([byte][value + 1]) one reading found. Returns where the sorted items lie.
std::uint64_t* SortByDepth(std::uint64_t* items, std::uint64_t* to, std::size_t n,
                           std::uint32_t (&counts)[4][257]) {
    if (n == 0) return items;
    std::uint64_t* from = items;
    for (int d = 0; d < 4; ++d) {
        const int shift = 32 + 8 * d;
        std::uint32_t* count = counts[d];
        if (count[((from[0] >> shift) & 0xFF) + 1] == n) continue; // one value: no change
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (std::size_t i = 0; i < n; ++i) to[count[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

} // namespace

void SortDepthPiece(const DepthList* lists, int count, const std::uint64_t* bounds, int piece,
                    int pieces, std::uint32_t* order, std::uint64_t* next) {
    // Each bound at least the one before it: bounds out of order (from a frame before with
    // fewer pieces) would make pieces overlap, two threads writing the same places.
    std::uint64_t low = 0;
    for (int k = 0; k < piece; ++k) low = std::max(low, bounds[k]);
    const std::uint64_t high =
        piece + 1 == pieces ? std::uint64_t(1) << 32 : std::max(low, bounds[piece]);
    // The piece's own lists, on the thread that sorts it: the same piece goes to any thread.
    thread_local std::vector<std::uint64_t> items, scratch;
    std::size_t n = 0;
    for (int l = 0; l < count; ++l) n += lists[l].count;
    items.resize(n);
    std::uint32_t counts[4][257] = {};
    std::size_t kept = 0, before = 0;
    std::uint32_t number = 0;
    std::uint64_t* out = items.data();
    for (int l = 0; l < count; ++l) {
        for (const std::uint32_t key : std::span(lists[l].keys, lists[l].count)) {
            // Written in any case and kept when in the piece: no branch to guess wrong.
            out[kept] = std::uint64_t(key) << 32 | number++;
            kept += key >= low && key < high;
            before += key < low;
        }
    }
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint32_t key = std::uint32_t(out[i] >> 32);
        for (int d = 0; d < 4; ++d) ++counts[d][((key >> (8 * d)) & 0xFF) + 1];
    }
    scratch.resize(kept);
    const std::uint64_t* sorted = SortByDepth(out, scratch.data(), kept, counts);
    for (std::size_t i = 0; i < kept; ++i) order[before + i] = std::uint32_t(sorted[i]);
    for (int k = 1; k < pieces; ++k) {
        const std::size_t at = n * std::size_t(k) / std::size_t(pieces);
        if (at >= before && at < before + kept) next[k - 1] = sorted[at - before] >> 32;
    }
}

void MeasureRun(const Target& t, PreparedRun* run) {
    const int rows = std::max(t.clipY1 - t.clipY0, 0);
    // Found in lists of the thread's own and copied: the run's lists were last read by other
    // threads (the rows by the sort into bands, the work by the band cut), and each store to
    // such a line would wait for it, where a copy streams them. Of the work, only the rows the
    // run's triangles reach are kept (a small model reaches a few), and the band cut reads
    // only those.
    thread_local std::vector<PreparedRun::Rows> found;
    thread_local std::vector<float> work; // every entry 0 between runs
    found.resize(run->triangles.size());
    if (work.size() != std::size_t(rows) + 1) work.assign(std::size_t(rows) + 1, 0.0f);
    double total = 0;
    const float width = float(t.clipX1 - t.clipX0);
    int low = rows, high = 0;
    for (std::size_t i = 0; i < run->triangles.size(); ++i) {
        const Prepared& p = run->triangles[i];
        PreparedRun::Rows& r = found[i];
        TriangleRows(p.a, p.b, p.c, t.clipY0, t.clipY1, &r.first, &r.end);
        total += TriangleWork(p, t, width);
        if (r.first >= r.end) continue;
        const float perRow = WorkPerRow(p, width);
        low = std::min(low, r.first - t.clipY0);
        high = std::max(high, r.end - t.clipY0);
        work[std::size_t(r.first - t.clipY0)] += perRow;
        work[std::size_t(r.end - t.clipY0)] -= perRow;
    }
    run->rows.assign(found.begin(), found.end());
    if (low < high) {
        run->workFirst = low;
        run->work.assign(work.begin() + low, work.begin() + high + 1);
        std::fill(work.begin() + low, work.begin() + high + 1, 0.0f);
    } else {
        run->workFirst = 0;
        run->work.clear();
    }
    run->total = total;
    run->measured = true;
}

namespace {

class BandPool {
public:
    static BandPool& Get() {
        // Never destroyed: workers may still wait when the program ends.
        static BandPool* pool = new BandPool();
        return *pool;
    }

    int setting() const { return setting_.load(std::memory_order_relaxed); }

    void SetSetting(int n) {
        setting_.store(n <= 0 ? 0 : std::min(n, kMaxThreads), std::memory_order_relaxed);
    }

    // Nanoseconds in camera updates since the last call.
    double TakeUpdateTime() {
        const double t = updateTime_;
        updateTime_ = 0;
        return t;
    }

    // A frame's whole time is measured, not only its draws: with workers spinning on a busy
    // machine the game thread itself runs slower.
    //
    // Workers of a frame drawn in bands are woken as it begins and kept spinning until it
    // ends, so that its gathering and preparing tasks as well as its bands find them ready.
    void BeginFrame() {
        EndFrame();
        planned_ = false;
        inFrame_ = true;
        drawInFrame_ = 0;
        frameStart_ = Clock::now();
        sharedJobs_ = 0;
        turnedUp_.store(0, std::memory_order_relaxed);
        const int n = setting();
        if (n == 0) frameWay_ = chooser_.StartFrame();
        frameSetting_ = n;
        frameAlone_ = n > 1 && late_.StartFrame();
        judged_ = false;
        frameLate_ = false;
        const int threads = SetUpThreads();
        if (threads > 1) Rouse(threads - 1);
    }

    // The threads a frame's set-up may be shared across.
    int SetUpThreads() const {
        const int n = setting();
        if (n > 0) return inFrame_ && frameAlone_ ? 1 : n;
        return inFrame_ ? chooser_.Threads(frameWay_) : 1;
    }

    // Runs task(context, 0..count-1) on the calling thread and the awake workers; returns
    // once every task is done.
    void RunTasks(int count, int threads, void (*task)(void*, int), void* context) {
        if (count <= 0) return;
        // The task word holds counts below 2^16; more tasks than that run here in turn.
        if (threads <= 1 || count == 1 || count > 0xFFFF) {
            for (int i = 0; i < count; ++i) task(context, i);
            return;
        }
        Rouse(threads - 1);
        if (inFrame_) ++sharedJobs_;
        task_ = task;
        context_ = context;
        pending_.store(count, std::memory_order_relaxed);
        const std::uint32_t job = ++job_;
        // The job's number, its task count and the next task to take, in one word.
        take_.store(std::uint64_t(job) << 32 | std::uint64_t(count) << 16,
                    std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) Wake();
        TakeTasks(job);
        // Waiting for the tasks others hold: now and then the processor is offered to whatever
        // else may run on it (on a busy machine, perhaps the very worker being waited for).
        int left;
        for (int spin = 0; (left = pending_.load(std::memory_order_acquire)) != 0; ++spin) {
            if (spin >= 4096)
                pending_.wait(left, std::memory_order_acquire);
            else if (spin % kSpinsPerYield == kSpinsPerYield - 1)
                std::this_thread::yield();
            else
                Pause();
        }
        // The frame's first job with a task for every thread tells whether its workers
        // turned up (their bits were set before the tasks they took were done): as many as
        // the process's CPUs leave room for (more threads than those take turns on them).
        if (inFrame_ && !judged_ && count >= threads) {
            judged_ = true;
            frameLate_ = std::popcount(turnedUp_.load(std::memory_order_relaxed)) <
                         std::min(threads, cores_) - 1;
        }
        task_ = nullptr;
        context_ = nullptr;
    }

    void ExpectTasks(int threads) {
        if (inFrame_ && threads > 1) Rouse(threads - 1);
    }

    void EndFrame() {
        planned_ = false;
        if (!inFrame_) return;
        inFrame_ = false;
        const double frame = Since(frameStart_);
        updateTime_ += frame;
        awake_.store(false, std::memory_order_relaxed);
        if (frameSetting_ > 1 && !frameAlone_ && judged_) late_.EndFrame(frameLate_);
        if (frameWork_ > 0) chooser_.Record(frameWay_, frame, frameWork_);
        chooser_.EndFrame();
        frameWork_ = 0;
    }

    // How a draw of the runs goes: on how many threads (1: not in bands), and its estimated
    // work as the chooser counts it (0: not counted) for the way it is drawn.
    struct Decision {
        int threads = 1;
        double work = 0;
        int way = 0;
    };

    // Decides how the runs are drawn and cuts their bands, ahead of the draw (on any thread,
    // while the game thread is at other work of the frame): a draw of the same runs into the
    // same rows that follows in the frame takes this plan instead of making its own.
    void Plan(const Target& target, PreparedRun* runs, int count, bool clear) {
        plan_ = Decide(target, runs, count);
        if (plan_.threads > 1) CutBands(target, runs, count, plan_.threads, clear);
        planRuns_ = runs;
        planCount_ = count;
        planTop_ = target.clipY0;
        planBottom_ = target.clipY1;
        planClear_ = clear;
        planned_ = true;
    }

    void Draw(const Target& target, PreparedRun* runs, int count,
              const std::vector<PreparedPolygon>& polygons, const std::vector<std::uint32_t>& order,
              const std::vector<Paint>& paints, void (*clear)(void*, int, int),
              void* clearContext) {
        const bool planned = planned_ && planRuns_ == runs && planCount_ == count &&
                             planTop_ == target.clipY0 && planBottom_ == target.clipY1 &&
                             planClear_ == (clear != nullptr);
        planned_ = false;
        const Decision decision = planned ? plan_ : Decide(target, runs, count);
        const int threads = decision.threads;
        const double work = decision.work;
        const int way = decision.way;
        const Clock::time_point start = Clock::now();
        if (threads <= 1) {
            if (clear) RunRowTasks(target.clipY1, SetUpThreads(), clear, clearContext);
            for (std::uint32_t index : order) {
                const PreparedPolygon& polygon = polygons[index];
                const Prepared* p = runs[polygon.run].triangles.data() + polygon.first;
                const Paint& paint = paints[polygon.paint];
                for (std::uint32_t i = 0; i < polygon.count; ++i, ++p)
                    DrawTriangle(target, paint, p->a, p->b, p->c);
            }
        } else {
            if (!planned) CutBands(target, runs, count, threads, clear != nullptr);
            clear_ = clear;
            clearContext_ = clearContext;
            DrawJob(target, runs, polygons, order, paints, threads);
            clear_ = nullptr;
            clearContext_ = nullptr;
            Learn(target);
        }
        if (inFrame_) ++drawInFrame_;
        if (work > 0 && inFrame_) {
            frameWork_ += work;
        } else if (work > 0) {
            chooser_.Record(way, Since(start), work);
            chooser_.EndFrame();
        }
    }

private:
    Decision Decide(const Target& target, PreparedRun* runs, int count) const {
        const int rows = target.clipY1 - target.clipY0;
        const int n = setting();
        std::size_t triangles = 0;
        for (int i = 0; i < count; ++i) triangles += runs[i].triangles.size();
        int threads = 1;
        double work = 0;
        const int way = inFrame_ ? frameWay_ : chooser_.Preferred();
        // A frame at a fixed count that the workers were late for before is drawn alone.
        const bool alone = n > 0 && inFrame_ && frameAlone_;
        if (triangles >= 4 && rows >= 16 && !alone && (n > 1 || (n == 0 && cores_ > 1))) {
            // A frame drawn on one thread by the chooser's choice needs only the total work,
            // not each triangle's rows (far cheaper: on a busy machine, where the choice is one
            // thread, finding the rows made that way slower than one thread as set).
            const bool chosenAlone = n == 0 && way == 0;
            for (int i = 0; i < count; ++i) {
                if (chosenAlone && !runs[i].measured) {
                    work += EstimateRunWork(target, runs[i]);
                    continue;
                }
                if (!runs[i].measured) MeasureRun(target, &runs[i]);
                work += runs[i].total;
            }
            if (n > 0) {
                threads = std::min(n, rows / 8);
                work = 0; // not measured for the chooser
            } else if (work < kLeastWork) {
                work = 0; // too little to measure or to cut
            } else if (way > 0) {
                threads = std::clamp(int(work / kWorkPerThread), 2,
                                     std::min(chooser_.Threads(way), rows / 8));
            }
            // At a fixed count, workers that took no part in the frame's set-up, though it was
            // shared out, are not running (on a busy machine, other programs hold their
            // processors): the bands are cut for those that did, and with none the game
            // thread draws alone. Left to choose, the measurements see to that: a frame that
            // finds its workers late is a frame of that way as the chooser counts it.
            if (threads > 1 && n > 0 && inFrame_ && sharedJobs_ > 0)
                threads =
                    std::min(threads, 1 + std::popcount(turnedUp_.load(std::memory_order_relaxed)));
        }
        return {threads, work, way};
    }

    // Cuts the rows into bands for `threads` threads, each with bands of its own, the same rows
    // frame after frame as far as the work allows, so that it draws mostly into lines its own
    // core holds.
    void CutBands(const Target& target, const PreparedRun* runs, int count, int threads,
                  bool clear) {
        const int rows = target.clipY1 - target.clipY0;
        const int bands = std::min(threads * kBandsPerThread, rows / 4);
        homes_ = std::min(threads, bands);
        for (int h = 0; h <= homes_; ++h) homeFirst_[h] = bands * h / homes_;
        SplitRows(target, runs, count, bands, clear, LearnedFor(target).scale.data());
        bandOfRow_.resize(std::size_t(rows));
        for (int b = 0; b < bands; ++b)
            for (int y = bounds_[std::size_t(b)]; y < bounds_[std::size_t(b) + 1]; ++y)
                bandOfRow_[std::size_t(y - target.clipY0)] = std::uint8_t(b);
        bandCount_ = bands;
        bandTime_.assign(std::size_t(bands), 0.0);
    }

    // What the frames before found of the time a row takes against its estimated work, for
    // the frame's first, second, ... draw in bands (a frame draws the same views in the same
    // order frame after frame): the estimate counts pixels and rows, not what they cost (a
    // texture's reads, translucency, the clear), and a thread's own bands cut by it alone
    // took from 0.8 to 1.2 times their share of the time.
    struct Learned {
        const void* pixels = nullptr;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<float> scale; // a factor per clip row, from the first
    };

    Learned& LearnedFor(const Target& t) {
        Learned& l = learned_[std::min(drawInFrame_, kLearnedDraws - 1)];
        const std::size_t rows = std::size_t(std::max(t.clipY1 - t.clipY0, 0));
        if (l.pixels != t.pixels || l.x0 != t.clipX0 || l.y0 != t.clipY0 || l.x1 != t.clipX1 ||
            l.y1 != t.clipY1 || l.scale.size() != rows) {
            l.pixels = t.pixels;
            l.x0 = t.clipX0, l.y0 = t.clipY0, l.x1 = t.clipX1, l.y1 = t.clipY1;
            l.scale.assign(rows, 1.0f);
        }
        return l;
    }

    void Learn(const Target& t) {
        LearnRowCosts(bounds_.data(), bandCount_, t.clipY0, work_.data(), bandTime_.data(),
                      &LearnedFor(t).scale);
    }

    static constexpr int kMaxThreads = 8;
    static constexpr int kBandsPerThread = 4;
    // Below this much estimated work (a unit is about a pixel, under a nanosecond) a draw
    // stays on one thread; above it each thread gets at least kWorkPerThread.
    static constexpr double kLeastWork = 40000;
    static constexpr double kWorkPerThread = 40000;
    // A pixel's clear against a drawn pixel's (a unit of work).
    static constexpr float kClearWorkPerPixel = 0.125f;
    // A worker spins this long after its last task before it sleeps: long enough for the
    // gaps between a frame's tasks and draws (sorting and finding the paints of a 640 x 480
    // arena take 30-60 us, and a worker woken from sleep is often late by as much again),
    // short enough to give its core back soon. On a busy machine a worker that spins long has
    // used up its share of the processor when its next task comes, and the system is then the
    // more likely to run it late: 200 us was too long there.
    static constexpr std::chrono::microseconds kSpinLimit{100};
    // Spins between offers of the processor to other threads (a few microseconds).
    static constexpr int kSpinsPerYield = 64;

    // Headless runs (tests, recordings) share their machine with many others: they draw on
    // one thread unless told otherwise.
    BandPool() {
        // The CPUs the process may run on now (its affinity and its control group's quota),
        // not the machine's: workers beyond those would only queue for the same cores.
        cores_ = std::clamp(UsableCpusOfProcess(), 1, kMaxThreads);
        // Left to choose, bands are tried at two, four and the cores up to eight threads.
        int counts[3], count = 0;
        for (int c : {2, 4, cores_})
            if (c <= cores_ && (count == 0 || c > counts[count - 1])) counts[count++] = c;
        chooser_ = BandChooser(counts, cores_ > 1 ? count : 0);
        const char* headless = std::getenv("VESKER_HEADLESS");
        int n = headless && std::strcmp(headless, "1") == 0 ? 1 : 0;
        if (const char* text = std::getenv("VESKER_RWL_THREADS")) n = std::atoi(text);
        SetSetting(n);
    }

    // Band bounds of equal estimated work: the runs' work per row summed, then the rows cut
    // at equal shares of the sum.
    void SplitRows(const Target& t, const PreparedRun* runs, int count, int n, bool clear,
                   const float* scale) {
        const int rows = t.clipY1 - t.clipY0;
        work_.assign(std::size_t(rows), 0.0f);
        for (int i = 0; i < count; ++i) {
            const float* from = runs[i].work.data();
            const int first = runs[i].workFirst;
            const int end = std::min(first + int(runs[i].work.size()), rows);
            for (int r = first; r < end; ++r) work_[std::size_t(r)] += from[r - first];
        }
        double total = 0;
        float running = 0;
        // Every row costs a little, and its clear (a fill or a copy, far cheaper a pixel than
        // drawing) when the bands clear their rows.
        const float rowCost =
            1.0f + (clear ? float(t.clipX1 - t.clipX0) * kClearWorkPerPixel : 0.0f);
        for (int r = 0; r < rows; ++r) {
            running += work_[std::size_t(r)];
            work_[std::size_t(r)] = (running + rowCost) * scale[r];
            total += double(work_[std::size_t(r)]);
        }
        // Each thread's own bands (homeFirst_) take equal work. A thread draws its own from
        // the first, and others, once theirs are drawn, take its bands from the last: the
        // first get the most work (nearly twice the mean), the last the least (a fifth of it),
        // so that whichever thread is free at the end takes a small one, and a worker the
        // system runs late holds up less. (From half the mean, the last band's wait was
        // 17-19 us of a four-thread frame; from a fifth, 9-12.)
        share_.assign(std::size_t(n) + 1, 0.0);
        for (int h = 0; h < homes_; ++h) {
            const int first = homeFirst_[h], end = homeFirst_[h + 1], bands = end - first;
            double sum = 0;
            for (int i = 0; i < bands; ++i)
                sum += bands > 1 ? 2.5 - 2.25 * double(i) / double(bands - 1) : 1.0;
            for (int i = 0; i < bands; ++i) {
                const double weight = bands > 1 ? 2.5 - 2.25 * double(i) / double(bands - 1) : 1.0;
                share_[std::size_t(first + i) + 1] = share_[std::size_t(first + i)] + weight / sum;
            }
        }
        const double shares = share_[std::size_t(n)];
        bounds_.assign(std::size_t(n) + 1, t.clipY1);
        bounds_[0] = t.clipY0;
        double sum = 0;
        int band = 1;
        for (int r = 0; r < rows && band < n; ++r) {
            sum += double(work_[std::size_t(r)]);
            while (band < n && sum >= total * share_[std::size_t(band)] / shares)
                bounds_[std::size_t(band++)] = t.clipY0 + r + 1;
        }
    }

    // Draws in the bands cut (CutBands).
    void DrawJob(const Target& target, const PreparedRun* runs,
                 const std::vector<PreparedPolygon>& polygons,
                 const std::vector<std::uint32_t>& order, const std::vector<Paint>& paints,
                 int threads) {
        const int bands = bandCount_;
        Rouse(threads - 1);
        // A stretch of the drawing order a thread, each sorted into lists of its own.
        stretches_ = std::min(threads, std::max(int(order.size()), 1));
        if (bins_.size() < std::size_t(stretches_ * bands))
            bins_.resize(std::size_t(stretches_ * bands));
        target_ = target;
        runs_ = runs;
        polygons_ = &polygons;
        order_ = &order;
        paints_ = &paints;
        ++drawJob_;
        for (int h = 0; h < homes_; ++h) {
            home_[h].parts.store(std::uint32_t(homeFirst_[h + 1] - homeFirst_[h]) << 16,
                                 std::memory_order_relaxed);
            lastHomeRow_[h] = bounds_[std::size_t(homeFirst_[h])];
        }
        lastHomes_ = homes_;
        // One job: the stretches first, then a turn at the bands for each thread. A band draws
        // each stretch's list once that stretch is sorted (the stretches are taken first, so
        // by threads already at them): the bands begin while the last stretches are sorted.
        RunTasks(stretches_ + homes_, threads, DrawTask, this);
        for (int i = 0; i < stretches_ * bands; ++i) bins_[std::size_t(i)].entries.clear();
        runs_ = nullptr;
        polygons_ = nullptr;
        order_ = nullptr;
        paints_ = nullptr;
    }

    static void DrawTask(void* context, int index) {
        BandPool& pool = *static_cast<BandPool*>(context);
        if (index < pool.stretches_) {
            if (gStretchHook) gStretchHook(index);
            pool.SortIntoBands(index);
            pool.sorted_[index].job.store(pool.drawJob_, std::memory_order_release);
            return;
        }
        pool.DrawTurn();
    }

    // Draws the thread's own bands (a worker beyond the frame's count has none), then takes
    // the others' from their last until none is left. A turn that finds none left ends: every
    // band is then drawn or being drawn by the thread that took it, whose turn is not over.
    void DrawTurn() {
        Turn(homes_, [this](int home, int part) { DrawBand(homeFirst_[home] + part); });
    }

    // A thread's turn at parts shared out among `homes` threads, each with parts of its own
    // (home_): its own from the first, then the others' from their last, until none is left.
    template <class DoPart> void Turn(int homes, const DoPart& doPart) {
        const int own = tWorker < homes ? tWorker : -1;
        int part;
        if (own >= 0)
            while (TakePart(own, true, &part)) doPart(own, part);
        for (int k = 1; k <= homes; ++k) {
            const int home = (std::max(own, 0) + k) % homes;
            while (TakePart(home, false, &part)) doPart(home, part);
        }
    }

    // Takes the first (for its own thread) or the last part not yet taken of a thread's own.
    bool TakePart(int home, bool first, int* part) {
        std::atomic<std::uint32_t>& parts = home_[home].parts;
        std::uint32_t word = parts.load(std::memory_order_acquire);
        for (;;) {
            const std::uint32_t next = word & 0xFFFF, end = word >> 16;
            if (next >= end) return false;
            if (parts.compare_exchange_weak(word, first ? word + 1 : word - (1u << 16),
                                            std::memory_order_acq_rel, std::memory_order_acquire)) {
                *part = int(first ? next : end - 1);
                return true;
            }
        }
    }

public:
    // Runs task(context, begin, end) over rows [0, rows) in parts, each thread first over the
    // rows it drew last in its own bands (so that it finds them in its own core's cache).
    void RunRowTasks(int rows, int threads, void (*task)(void*, int, int), void* context) {
        const int homes = std::min({threads, kMaxThreads, rows});
        if (homes <= 1) {
            task(context, 0, rows);
            return;
        }
        const bool asBefore = lastHomes_ == homes;
        rowFirst_[0] = 0;
        for (int h = 1; h < homes; ++h)
            rowFirst_[h] =
                asBefore ? std::clamp(lastHomeRow_[h], rowFirst_[h - 1], rows) : rows * h / homes;
        rowFirst_[homes] = rows;
        for (int h = 0; h < homes; ++h)
            home_[h].parts.store(std::uint32_t(kRowParts) << 16, std::memory_order_relaxed);
        rowTask_ = task;
        rowContext_ = context;
        rowHomes_ = homes;
        RunTasks(homes, threads, RowTurn, this);
        rowTask_ = nullptr;
        rowContext_ = nullptr;
    }

private:
    static void RowTurn(void* context, int) {
        BandPool& pool = *static_cast<BandPool*>(context);
        pool.Turn(pool.rowHomes_, [&pool](int home, int part) {
            const int first = pool.rowFirst_[home], rows = pool.rowFirst_[home + 1] - first;
            pool.rowTask_(pool.rowContext_, first + rows * part / kRowParts,
                          first + rows * (part + 1) / kRowParts);
        });
    }

    // Lists each triangle of the stretch's polygons for every band its rows meet, in order.
    void SortIntoBands(int stretch) {
        const std::vector<std::uint32_t>& order = *order_;
        const std::size_t begin = order.size() * std::size_t(stretch) / std::size_t(stretches_);
        const std::size_t end = order.size() * std::size_t(stretch + 1) / std::size_t(stretches_);
        Bin* bins = bins_.data() + std::size_t(stretch * bandCount_);
        const int top = target_.clipY0;
        const std::uint8_t* bandOf = bandOfRow_.data();
        // The polygons and their rows lie where other threads made them, and each is found
        // through the one before it: fetched a few polygons ahead, they arrive together.
        const PreparedPolygon* polygons = polygons_->data();
        for (std::size_t k = begin; k < end; ++k) {
            if (k + 16 < end) __builtin_prefetch(polygons + order[k + 16]);
            if (k + 8 < end) {
                const PreparedPolygon& ahead = polygons[order[k + 8]];
                __builtin_prefetch(runs_[ahead.run].rows.data() + ahead.first);
            }
            const PreparedPolygon& polygon = polygons[order[k]];
            const PreparedRun& run = runs_[polygon.run];
            const Prepared* p = run.triangles.data() + polygon.first;
            const PreparedRun::Rows* rows = run.rows.data() + polygon.first;
            for (std::uint32_t i = 0; i < polygon.count; ++i, ++p, ++rows) {
                if (rows->first >= rows->end) continue;
                const int last = bandOf[rows->end - 1 - top];
                for (int b = bandOf[rows->first - top]; b <= last; ++b)
                    bins[b].entries.push_back({p, polygon.paint});
            }
        }
    }

    // Clears the band's rows when the frame's clear is left to the bands, then draws the band's
    // triangles, clipped to its rows, the stretches' lists in turn.
    void DrawBand(int index) {
        const Clock::time_point start = Clock::now();
        Target band = target_;
        band.clipY0 = bounds_[std::size_t(index)];
        band.clipY1 = bounds_[std::size_t(index) + 1];
        if (clear_ && band.clipY0 < band.clipY1) clear_(clearContext_, band.clipY0, band.clipY1);
        const Paint* paints = paints_->data();
        double waited = 0; // not the band's own time: its rows' costs are learned from it
        for (int s = 0; s < stretches_; ++s) {
            const std::atomic<std::uint32_t>& sorted = sorted_[s].job;
            if (sorted.load(std::memory_order_acquire) != drawJob_) {
                const Clock::time_point waitStart = Clock::now();
                for (int spin = 0; sorted.load(std::memory_order_acquire) != drawJob_; ++spin)
                    spin % kSpinsPerYield == kSpinsPerYield - 1 ? std::this_thread::yield()
                                                                : Pause();
                waited += Since(waitStart);
            }
            const std::vector<Entry>& entries = bins_[std::size_t(s * bandCount_ + index)].entries;
            const std::size_t count = entries.size();
            // Each triangle lies where another thread left it, and a triangle's drawing is too
            // long for the next one's read to start beside it: asked for ahead.
            auto ask = [&](std::size_t k) {
                const char* at = reinterpret_cast<const char*>(entries[k].triangle);
                __builtin_prefetch(at);
                __builtin_prefetch(at + sizeof(Prepared) - 1);
                __builtin_prefetch(paints + entries[k].paint);
            };
            for (std::size_t k = 0; k < std::min<std::size_t>(count, kAhead); ++k) ask(k);
            for (std::size_t k = 0; k < count; ++k) {
                if (k + kAhead < count) ask(k + kAhead);
                const Entry& e = entries[k];
                DrawTriangle(band, paints[e.paint], e.triangle->a, e.triangle->b, e.triangle->c);
            }
        }
        bandTime_[std::size_t(index)] = Since(start) - waited;
    }

    // Runs tasks of the job until none is left untaken.
    void TakeTasks(std::uint32_t job) {
        std::uint64_t word = take_.load(std::memory_order_acquire);
        for (;;) {
            if (std::uint32_t(word >> 32) != job) return;
            const int index = int(word & 0xFFFF), count = int((word >> 16) & 0xFFFF);
            if (index >= count) return;
            if (!take_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
                continue;
            if (tWorker > 0 && !(turnedUp_.load(std::memory_order_relaxed) & (1u << tWorker)))
                turnedUp_.fetch_or(1u << tWorker, std::memory_order_relaxed);
            task_(context_, index);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
            word = take_.load(std::memory_order_acquire);
        }
    }

    // At least `workers` workers exist and are awake.
    void Rouse(int workers) {
        while (started_ < std::min(workers, kMaxThreads - 1)) {
            ++started_;
            std::thread([this, index = started_] {
                tWorker = index;
                Work();
            }).detach();
        }
        awake_.store(true, std::memory_order_relaxed);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) Wake();
    }

    void Wake() {
        wake_.fetch_add(1, std::memory_order_release);
        wake_.notify_all();
    }

    void Work() {
        std::uint32_t seenJob = std::uint32_t(take_.load(std::memory_order_acquire) >> 32);
        for (;;) {
            const std::uint32_t seenWake = wake_.load(std::memory_order_acquire);
            Clock::time_point last = Clock::now();
            for (int spin = 1;; ++spin) {
                const std::uint32_t job =
                    std::uint32_t(take_.load(std::memory_order_acquire) >> 32);
                if (job != seenJob) {
                    seenJob = job;
                    TakeTasks(job);
                    last = Clock::now();
                    continue;
                }
                if (!awake_.load(std::memory_order_relaxed)) break;
                Pause();
                // A spinning worker gives its processor to any other thread that wants it: on
                // a busy machine one that spins through its share is the one the system stops
                // later, while it holds a band.
                if (spin % kSpinsPerYield == 0) {
                    if (Clock::now() - last > kSpinLimit) break;
                    std::this_thread::yield();
                }
            }
            // Announce the sleep, then look once more: a job published meanwhile either sees
            // the sleeper and wakes it, or is seen here.
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            if (std::uint32_t(take_.load(std::memory_order_seq_cst) >> 32) == seenJob)
                wake_.wait(seenWake, std::memory_order_acquire);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    std::atomic<int> setting_{0};
    int cores_ = 1;
    int started_ = 0;
    // Game thread only: the frame's way of drawing and how fast each way has been.
    bool inFrame_ = false;
    int frameWay_ = 0; // the chooser's way for the frame: 0 one thread
    Clock::time_point frameStart_;
    double frameWork_ = 0;
    double updateTime_ = 0;
    BandChooser chooser_;
    std::uint32_t job_ = 0;
    // The job, read by the workers once they have taken a task of it.
    void (*task_)(void*, int) = nullptr;
    void* context_ = nullptr;
    Target target_;
    const PreparedRun* runs_ = nullptr;
    const std::vector<PreparedPolygon>* polygons_ = nullptr;
    const std::vector<std::uint32_t>* order_ = nullptr;
    const std::vector<Paint>* paints_ = nullptr;
    // The plan made ahead of a draw (Plan), for the runs and rows it names.
    bool planned_ = false;
    Decision plan_;
    const PreparedRun* planRuns_ = nullptr;
    int planCount_ = 0, planTop_ = 0, planBottom_ = 0;
    bool planClear_ = false;
    void (*clear_)(void*, int, int) = nullptr; // the frame's clear, left to its bands
    void* clearContext_ = nullptr;
    std::vector<float> work_;
    std::vector<double> share_;
    std::vector<int> bounds_;
    std::vector<double> bandTime_; // each band's drawing time, nanoseconds
    static constexpr int kLearnedDraws = 4;
    Learned learned_[kLearnedDraws];
    int drawInFrame_ = 0;                 // the frame's draws so far
    std::vector<std::uint8_t> bandOfRow_; // from the first clip row
    // A band's triangles from one stretch of the drawing order, each list on lines of its own.
    static constexpr std::size_t kAhead = 2; // triangles a band asks for ahead of drawing them
    struct Entry {
        const Prepared* triangle;
        std::uint32_t paint;
    };
    struct alignas(64) Bin {
        std::vector<Entry> entries;
    };
    std::vector<Bin> bins_; // stretch by stretch, the bands of each
    int stretches_ = 0, bandCount_ = 0;
    // The threads' own bands: [homeFirst_[h], homeFirst_[h + 1]) for the game thread (0) and
    // the workers 1.. of the frame's count; each set's next and end (in bits 16..31) untaken.
    int homes_ = 0;
    int homeFirst_[kMaxThreads + 1] = {};
    struct alignas(64) Home {
        std::atomic<std::uint32_t> parts{0};
    };
    Home home_[kMaxThreads];
    // The first row of each thread's own bands in the last frame drawn in bands, and the
    // rows of each thread's own in a job over rows (RunRowTasks), in parts of kRowParts.
    int lastHomes_ = 0;
    int lastHomeRow_[kMaxThreads] = {};
    static constexpr int kRowParts = 2;
    int rowHomes_ = 0;
    int rowFirst_[kMaxThreads + 1] = {};
    void (*rowTask_)(void*, int, int) = nullptr;
    void* rowContext_ = nullptr;
    // Shared with the workers, each on a line of its own.
    alignas(64) std::atomic<std::uint64_t> take_{0};
    alignas(64) std::atomic<int> pending_{0};
    alignas(64) std::atomic<std::uint32_t> wake_{0};
    alignas(64) std::atomic<int> sleepers_{0};
    alignas(64) std::atomic<bool> awake_{false};
    // Each stretch's lists are sorted into bands in the draw job numbered drawJob_ once its
    // word holds that number (the game thread numbers the jobs).
    std::uint32_t drawJob_ = 0;
    struct alignas(64) Sorted {
        std::atomic<std::uint32_t> job{0};
    };
    Sorted sorted_[kMaxThreads];
    // The workers (bit 1 << index) that have taken a task in the frame; the frame's jobs
    // shared out so far (game thread only).
    alignas(64) std::atomic<std::uint32_t> turnedUp_{0};
    int sharedJobs_ = 0;
    // At a fixed count: whether the workers were late for the frames before, the frame's
    // setting, whether it is drawn alone for that, and whether its workers were late.
    LateWorkers late_;
    int frameSetting_ = 0;
    bool frameAlone_ = false, judged_ = false, frameLate_ = false;
};

} // namespace

void SetStretchSortHook(void (*hook)(int stretch)) {
    gStretchHook = hook;
}

void SetBandThreads(int threads) {
    BandPool::Get().SetSetting(threads);
}

int BandThreads() {
    return BandPool::Get().setting();
}

void BeginBandFrame() {
    BandPool::Get().BeginFrame();
}

void EndBandFrame() {
    BandPool::Get().EndFrame();
}

double TakeCameraUpdateNanoseconds() {
    return BandPool::Get().TakeUpdateTime();
}

int SetUpThreads() {
    return BandPool::Get().SetUpThreads();
}

void ExpectTasks(int threads) {
    BandPool::Get().ExpectTasks(threads);
}

void RunTasks(int count, int threads, void (*task)(void*, int), void* context) {
    BandPool::Get().RunTasks(count, threads, task, context);
}

void RunRowTasks(int rows, int threads, void (*task)(void*, int, int), void* context) {
    BandPool::Get().RunRowTasks(rows, threads, task, context);
}

void PlanBands(const Target& target, PreparedRun* runs, int count, bool clear) {
    BandPool::Get().Plan(target, runs, count, clear);
}

void DrawInBands(const Target& target, PreparedRun* runs, int count,
                 const std::vector<PreparedPolygon>& polygons,
                 const std::vector<std::uint32_t>& order, const std::vector<Paint>& paints,
                 void (*clear)(void*, int, int), void* clearContext) {
    BandPool::Get().Draw(target, runs, count, polygons, order, paints, clear, clearContext);
}

} // namespace port::rwl
