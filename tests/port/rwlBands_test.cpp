// Bands drawn by several threads: each band draws every triangle that reaches its rows and no
// other, in order, so that the picture is that of one thread drawing them all.
#include "port/rwl/bandPool.h"
#include "port/rwl/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

using port::rwl::Paint;
using port::rwl::Prepared;
using port::rwl::PreparedPolygon;
using port::rwl::PreparedRun;
using port::rwl::ScreenVertex;
using port::rwl::Target;

constexpr int kWidth = 48, kHeight = 240;

ScreenVertex At(float x, float y) {
    return {x, y, 1.0f, 0.0f, 0.0f};
}

struct Frame {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    Target target;
    Frame() {
        target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        target.stride = kWidth * 2;
        target.depth = 16;
        target.clipX0 = 0;
        target.clipY0 = 2; // the clip rows do not start at the raster's first
        target.clipX1 = kWidth;
        target.clipY1 = kHeight - 3;
    }
};

// Triangles whose first and last rows fall on every row: one row high (the top corner on a
// row's centre, which that row takes, the bottom on the next row's, which it does not), a
// little more or less than a row from just off a centre, and taller ones across several rows,
// opaque and translucent over each other, so that a triangle missing from a band it reaches,
// drawn in a band twice or out of order changes pixels. A few have a corner that is not a
// number. Each in a paint of its own.
std::vector<Prepared> Triangles(std::vector<Paint>* paints) {
    std::vector<Prepared> out;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto add = [&](ScreenVertex a, ScreenVertex b, ScreenVertex c, int alpha) {
        Paint paint;
        paint.flat = std::uint16_t(0x1000 + 0x2345 * std::uint32_t(paints->size() + 1));
        paint.alpha = alpha;
        paints->push_back(paint);
        out.push_back({a, b, c});
    };
    for (int r = -2; r < kHeight + 2; ++r) {
        const float y = float(r) + 0.5f, x = float((r * 7) % 20);
        add(At(x, y), At(x + 24.0f, y), At(x + 4.0f, y + 1.0f), 32);
        add(At(x + 10.0f, y + 1e-3f), At(x + 30.0f, y + 0.4f), At(x + 12.0f, y + 1.0f - 1e-3f),
            r % 3 ? 32 : 12);
        add(At(x + 3.0f, y - 1e-3f), At(x + 20.0f, y + 1.0f + 1e-3f), At(x + 8.0f, y + 0.5f), 20);
        if (r % 4 == 0)
            add(At(x, y + 0.25f), At(float(kWidth), y + float(r % 9) + 0.75f),
                At(2.0f, y + float(r % 13) + 2.0f), r % 8 ? 32 : 16);
        if (r % 50 == 7) add(At(x, y), At(x + 9.0f, nan), At(x + 4.0f, y + 6.0f), 32);
    }
    return out;
}

// The triangles as polygons of one to three in the paint of their first, the polygons cut
// into runs of these many (the rest in the last), as set-up tasks leave them, and the runs
// kept in the reverse order: drawing order is the polygons', not the runs'.
struct Frame3 {
    std::vector<PreparedRun> runs;
    std::vector<PreparedPolygon> polygons;
};
Frame3 Cut(const std::vector<Prepared>& triangles, std::initializer_list<std::size_t> sizes) {
    Frame3 out;
    out.runs.resize(sizes.size());
    std::uint32_t at = 0, polygon = 0;
    std::size_t k = 0, inRun = 0;
    while (at < triangles.size()) {
        while (k + 1 < sizes.size() && inRun >= *(sizes.begin() + long(k))) ++k, inRun = 0;
        const std::uint32_t run = std::uint32_t(sizes.size() - 1 - k);
        PreparedRun& r = out.runs[run];
        const std::uint32_t count =
            std::min<std::uint32_t>(1 + polygon++ % 3, std::uint32_t(triangles.size()) - at);
        out.polygons.push_back({run, std::uint32_t(r.triangles.size()), count, at});
        r.triangles.insert(r.triangles.end(), triangles.begin() + long(at),
                           triangles.begin() + long(at + count));
        at += count;
        ++inRun;
    }
    return out;
}

} // namespace

TEST(RwlBands, EveryBandDrawsTheTrianglesThatReachItsRowsInOrder) {
    std::vector<Paint> paints;
    const std::vector<Prepared> triangles = Triangles(&paints);
    Frame one;
    const Frame3 whole = Cut(triangles, {100000});
    for (const PreparedPolygon& polygon : whole.polygons)
        for (std::uint32_t i = 0; i < polygon.count; ++i) {
            const Prepared& p = whole.runs[0].triangles[polygon.first + i];
            port::rwl::DrawTriangle(one.target, paints[polygon.paint], p.a, p.b, p.c);
        }
    // Every clip row is drawn in, and none outside the clip rows.
    int emptyRows = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        int drawn = 0;
        for (int x = 0; x < kWidth; ++x) drawn += one.pixels[std::size_t(y * kWidth + x)] != 0;
        if (y >= one.target.clipY0 && y < one.target.clipY1)
            emptyRows += drawn == 0;
        else
            outside += drawn;
    }
    ASSERT_EQ(emptyRows, 0);
    ASSERT_EQ(outside, 0);

    const int saved = port::rwl::BandThreads();
    struct Case {
        int threads;
        std::initializer_list<std::size_t> runs;
        bool measuredBefore; // as preparing tasks leave them, or measured by the draw
    };
    for (const Case& c :
         {Case{2, {100000}, false}, Case{3, {5, 200, 1, 90}, true}, Case{4, {300, 0, 300}, true},
          Case{8, {100000}, false}, Case{8, {1, 1, 400}, true}}) {
        Frame3 cut = Cut(triangles, c.runs);
        std::vector<PreparedRun>& runs = cut.runs;
        Frame banded;
        if (c.measuredBefore)
            for (PreparedRun& run : runs) port::rwl::MeasureRun(banded.target, &run);
        port::rwl::SetBandThreads(c.threads);
        // The polygons listed in another order than they are drawn in, as gathered, with the
        // drawing order apart; and among them some that draw nothing.
        std::vector<PreparedPolygon> listed;
        std::vector<std::uint32_t> order(cut.polygons.size());
        for (std::size_t k = cut.polygons.size(); k-- > 0;) {
            if (k % 5 == 2) listed.push_back({0, 0, 0, 0});
            order[k] = std::uint32_t(listed.size());
            listed.push_back(cut.polygons[k]);
        }
        // Drawn again, the bands are cut by what the frames before measured of their rows.
        for (int frame = 0; frame < 3; ++frame) {
            std::fill(banded.pixels.begin(), banded.pixels.end(), std::uint16_t(0));
            port::rwl::DrawInBands(banded.target, runs.data(), int(runs.size()), listed, order,
                                   paints);
            int wrongRows = 0, firstWrong = -1;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (banded.pixels[std::size_t(y * kWidth + x)] !=
                        one.pixels[std::size_t(y * kWidth + x)]) {
                        if (firstWrong < 0) firstWrong = y;
                        ++wrongRows;
                        break;
                    }
            EXPECT_EQ(wrongRows, 0) << c.threads << " threads, " << runs.size() << " runs, frame "
                                    << frame << ": first wrong row " << firstWrong;
        }
    }
    port::rwl::SetBandThreads(saved);
}

// A band draws a stretch's lists only once that stretch is sorted, whichever it waits for:
// the stretches after the first are held up before they are sorted while the bands begin.
TEST(RwlBands, BandsWaitForEachStretchTheyDraw) {
    std::vector<Paint> paints;
    const std::vector<Prepared> triangles = Triangles(&paints);
    Frame3 cut = Cut(triangles, {400, 400, 400});
    Frame one, banded;
    std::vector<std::uint32_t> order(cut.polygons.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = std::uint32_t(k);
        const PreparedPolygon& polygon = cut.polygons[k];
        for (std::uint32_t i = 0; i < polygon.count; ++i) {
            const Prepared& p = cut.runs[polygon.run].triangles[polygon.first + i];
            port::rwl::DrawTriangle(one.target, paints[polygon.paint], p.a, p.b, p.c);
        }
    }
    const int saved = port::rwl::BandThreads();
    port::rwl::SetBandThreads(4);
    port::rwl::SetStretchSortHook([](int stretch) {
        if (stretch > 0) std::this_thread::sleep_for(std::chrono::milliseconds(3 * stretch));
    });
    for (int frame = 0; frame < 4; ++frame) {
        std::fill(banded.pixels.begin(), banded.pixels.end(), std::uint16_t(0));
        port::rwl::DrawInBands(banded.target, cut.runs.data(), int(cut.runs.size()), cut.polygons,
                               order, paints);
        EXPECT_TRUE(banded.pixels == one.pixels) << "frame " << frame;
    }
    port::rwl::SetStretchSortHook(nullptr);
    port::rwl::SetBandThreads(saved);
}

// The chooser compares the work of frames drawn on one thread, whose work is only estimated,
// with that of frames drawn in bands, whose runs are measured: both find the same total, for
// triangles within the clip rows, across their edges and with a corner that is not a number.
TEST(RwlBands, EstimatedWorkIsTheMeasuredRunsTotal) {
    std::vector<Paint> paints;
    const std::vector<Prepared> triangles = Triangles(&paints);
    Frame frame;
    for (std::size_t first : {std::size_t(0), std::size_t(40), std::size_t(400)}) {
        PreparedRun run;
        run.triangles.assign(triangles.begin() + long(first), triangles.end());
        const std::size_t size = run.triangles.size();
        const double estimated = port::rwl::EstimateRunWork(frame.target, run);
        port::rwl::MeasureRun(frame.target, &run);
        EXPECT_GT(run.total, 0.0) << size;
        EXPECT_EQ(estimated, run.total) << size;
    }
}

// A run's work per row, as the band cut reads it (changes from row to row, kept from the first
// row a triangle reaches to the last one ends at), is the triangle's on exactly its rows and
// nothing on any other, for each triangle alone; a run of them all reaches the rows of all.
TEST(RwlBands, MeasuredWorkLiesOnTheRowsTheTrianglesDrawIn) {
    std::vector<Paint> paints;
    const std::vector<Prepared> triangles = Triangles(&paints);
    Frame frame;
    const int top = frame.target.clipY0, rows = frame.target.clipY1 - top;
    int wrong = 0, lowest = rows, highest = 0;
    for (const Prepared& p : triangles) {
        PreparedRun run;
        run.triangles = {p};
        port::rwl::MeasureRun(frame.target, &run);
        const PreparedRun::Rows r = run.rows[0];
        if (r.first >= r.end) {
            wrong += !run.work.empty();
            continue;
        }
        lowest = std::min(lowest, r.first - top);
        highest = std::max(highest, r.end - top);
        wrong += run.workFirst != r.first - top;
        wrong += run.work.size() != std::size_t(r.end - r.first) + 1;
        float running = 0;
        for (std::size_t i = 0; i < run.work.size(); ++i) {
            running += run.work[i];
            const bool inRows = int(i) < r.end - r.first;
            wrong += inRows ? !(running > 0) : running != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    PreparedRun all;
    all.triangles = triangles;
    port::rwl::MeasureRun(frame.target, &all);
    EXPECT_EQ(all.workFirst, lowest);
    EXPECT_EQ(all.work.size(), std::size_t(highest - lowest) + 1);
}

namespace {

// Rows [0, rows) cut into `bands` bands of equal work, as the pool cuts them.
std::vector<int> CutAtEqualWork(const std::vector<float>& work, int bands) {
    double total = 0;
    for (float w : work) total += double(w);
    std::vector<int> bounds(std::size_t(bands) + 1, int(work.size()));
    bounds[0] = 0;
    double sum = 0;
    int band = 1;
    for (std::size_t r = 0; r < work.size() && band < bands; ++r) {
        sum += double(work[r]);
        while (band < bands && sum >= total * band / bands)
            bounds[std::size_t(band++)] = int(r) + 1;
    }
    return bounds;
}

} // namespace

// The factors by which rows' estimated work is taken follow what the bands measured: rows of
// a band that took more than its share of the time cost more next time, by at most a factor of
// two a frame, and with nothing measured nothing changes. Frame after frame, bands cut by the
// learnt work come to take equal time where the estimate is wrong by a factor of three.
TEST(RwlBands, RowCostsFollowTheMeasuredBandTimes) {
    const int top = 5;
    struct Step {
        std::vector<double> times;
        float lowest, highest; // the first band's rows' factor over the last band's
    };
    for (const Step& step :
         {Step{{3, 1}, 1.7f, 1.8f}, Step{{1, 1}, 1.0f, 1.0f}, Step{{1000, 1}, 2.8f, 2.85f},
          Step{{0, 0}, 1.0f, 1.0f}, Step{{1, 3}, 0.55f, 0.6f}}) {
        const std::vector<int> bounds = {top, top + 50, top + 100};
        const std::vector<float> work(100, 2.0f);
        std::vector<float> scale(100, 1.0f);
        port::rwl::LearnRowCosts(bounds.data(), 2, top, work.data(), step.times.data(), &scale);
        double mean = 0;
        for (float f : scale) mean += double(f) / 100;
        EXPECT_NEAR(mean, 1.0, 1e-4) << step.times[0];
        EXPECT_EQ(scale[0], scale[49]);
        EXPECT_EQ(scale[50], scale[99]);
        const float ratio = scale[0] / scale[50];
        EXPECT_GE(ratio, step.lowest) << step.times[0] << " against " << step.times[1];
        EXPECT_LE(ratio, step.highest) << step.times[0] << " against " << step.times[1];
    }

    // The top 60 of 120 rows cost three times what they are estimated at, against the rest.
    const int rows = 120, bands = 4;
    std::vector<float> scale(rows, 1.0f), work(rows);
    double spread = 0;
    for (int frame = 0; frame < 30; ++frame) {
        for (int y = 0; y < rows; ++y) work[std::size_t(y)] = scale[std::size_t(y)];
        std::vector<int> bounds = CutAtEqualWork(work, bands);
        std::vector<double> times(bands, 0.0);
        for (int b = 0; b < bands; ++b)
            for (int y = bounds[std::size_t(b)]; y < bounds[std::size_t(b) + 1]; ++y)
                times[std::size_t(b)] += y < 60 ? 3.0 : 1.0;
        spread = *std::max_element(times.begin(), times.end()) /
                 *std::min_element(times.begin(), times.end());
        if (frame == 0) {
            EXPECT_GT(spread, 2.0);
        }
        for (int& y : bounds) y += top;
        port::rwl::LearnRowCosts(bounds.data(), bands, top, work.data(), times.data(), &scale);
    }
    EXPECT_LT(spread, 1.15);
}

// A sort in pieces cut at any keys (out of order too) gives the one sort's list: back to front,
// equal keys in the order they were gathered, across lists and pieces (many keys here are equal,
// some differ in their last byte alone, some are 0 or the highest there is, a list is empty).
// Bounds taken from a sort cut the same keys into pieces of about equal size.
TEST(RwlBands, DepthSortInPiecesIsTheOneStableSort) {
    std::vector<std::vector<std::uint32_t>> lists(7);
    std::uint32_t seed = 12345;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const std::size_t size = l == 2 ? 0 : 40 + 97 * l;
        for (std::size_t i = 0; i < size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t pick = seed >> 8;
            lists[l].push_back(pick % 7 == 0   ? 0xFFFFFFFFu
                               : pick % 7 == 1 ? 0u
                               : pick % 3 == 0 ? 0x80000000u + (pick % 5) * 0x01010101u
                               : pick % 5 == 0 ? 0x40000000u + pick % 256
                                               : seed);
        }
    }
    std::vector<port::rwl::DepthList> depthLists;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected; // key, number
    for (const auto& list : lists) {
        depthLists.push_back({list.data(), list.size()});
        for (std::uint32_t key : list) expected.push_back({key, std::uint32_t(expected.size())});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t n = expected.size();
    struct Case {
        int pieces;
        std::vector<std::uint64_t> bounds;
    };
    std::vector<Case> cases = {{1, {}},
                               {2, {0x80000000u}},
                               {3, {0, 0}},
                               {3, {0xFFFFFFFFu, 0xFFFFFFFFu}},
                               {4, {0x80000000u, 0x80000000u, 0x80000001u}},
                               {5, {1, 0x80000000u, 0x82828282u, 0xFFFFFFFFu}},
                               {8, {0, 0, 0, 0, 0, 0, std::uint64_t(1) << 32}},
                               {6, {0x90000000u, 0, 0x40000000u, 0xFFFFFFFFu, 7}}};
    for (Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            std::vector<std::uint32_t> order(n, 0xFFFFFFFFu);
            std::vector<std::uint64_t> next(std::size_t(c.pieces), 0);
            // The pieces are sorted in any order, by any thread: here first to last, then back.
            for (int k = 0; k < c.pieces; ++k) {
                const int piece = round == 0 ? k : c.pieces - 1 - k;
                port::rwl::SortDepthPiece(depthLists.data(), int(depthLists.size()),
                                          c.bounds.data(), piece, c.pieces, order.data(),
                                          next.data());
            }
            int wrong = 0;
            for (std::size_t i = 0; i < n; ++i) wrong += order[i] != expected[i].second;
            EXPECT_EQ(wrong, 0) << c.pieces << " pieces, round " << round;
            // The bounds it leaves cut the list into pieces of about equal size, as far as equal
            // keys allow: the next round takes them.
            next.resize(std::size_t(c.pieces - 1));
            for (std::size_t k = 0; k < next.size(); ++k) {
                const std::size_t at = n * (k + 1) / std::size_t(c.pieces);
                EXPECT_EQ(next[k], expected[at].first) << c.pieces << " pieces, bound " << k;
            }
            c.bounds = next;
        }
    }
}
