// The choice between one thread and bands follows the measured times of both ways.
#include "port/rwl/bandChooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using port::rwl::BandChooser;
using port::rwl::LateWorkers;

namespace {

// Runs frames in which drawing one unit of work takes `single` or `bands` nanoseconds;
// returns how many of them were drawn in bands.
int FramesInBands(BandChooser* chooser, int frames, double single, double bands) {
    int inBands = 0;
    for (int i = 0; i < frames; ++i) {
        const bool way = chooser->StartFrame();
        inBands += way;
        chooser->Record(way, (way ? bands : single) * 1000.0, 1000.0);
        chooser->EndFrame();
    }
    return inBands;
}

} // namespace

TEST(BandChooser, KeepsToTheFasterWayAndProbesTheOtherNowAndThen) {
    struct Case {
        double single, bands;
        bool bandsWin;
    };
    // Bands a little faster are not worth their threads.
    for (const Case& c : {Case{1.0, 0.5, true}, Case{1.0, 0.8, true}, Case{1.0, 2.0, false},
                          Case{0.9, 1.0, false}, Case{1.0, 0.95, false}}) {
        BandChooser chooser;
        FramesInBands(&chooser, 8, c.single, c.bands); // both ways measured
        const int frames = 320;
        const int inBands = FramesInBands(&chooser, frames, c.single, c.bands);
        const int probes = c.bandsWin ? frames - inBands : inBands;
        EXPECT_GE(probes, 3) << c.single << " " << c.bands;
        EXPECT_LE(probes, frames / int(BandChooser::kProbeEvery)) << c.single << " " << c.bands;
        EXPECT_EQ(chooser.Preferred(), c.bandsWin);
    }
}

TEST(BandChooser, StartsOnOneThreadAndIgnoresEachWaysFirstFrame) {
    BandChooser chooser;
    EXPECT_FALSE(chooser.Preferred());
    // Frames on one thread (the first not counted), then as many in bands.
    const int measured = 1 + BandChooser::kFirstSamples;
    EXPECT_EQ(FramesInBands(&chooser, measured, 1.0, 0.5), 0);
    EXPECT_FALSE(chooser.Preferred());
    // The first frame in bands is very slow (workers starting): it does not count.
    EXPECT_TRUE(chooser.StartFrame());
    chooser.Record(true, 50e3, 1000.0);
    chooser.EndFrame();
    EXPECT_EQ(FramesInBands(&chooser, measured - 2, 1.0, 0.5), measured - 2);
    EXPECT_FALSE(chooser.Preferred()); // not measured enough yet
    EXPECT_EQ(FramesInBands(&chooser, 1, 1.0, 0.5), 1);
    EXPECT_TRUE(chooser.Preferred());
}

TEST(BandChooser, TurnsBackToOneThreadWhenBandsSlowDown) {
    BandChooser chooser;
    FramesInBands(&chooser, 100, 1.0, 0.5);
    ASSERT_TRUE(chooser.Preferred());
    // The machine gets busy: bands now take three times as long as one thread.
    FramesInBands(&chooser, 20, 1.0, 3.0);
    EXPECT_FALSE(chooser.Preferred());
    // ... and quiet again: the probes find bands faster once more.
    FramesInBands(&chooser, 400, 1.0, 0.5);
    EXPECT_TRUE(chooser.Preferred());
}

// On a busy machine every way has a frame now and then many times slower than the others (a
// thread the system stopped for a while). The choice follows the usual frames: one such frame
// neither drives it to the other way nor keeps it from one that is faster.
TEST(BandChooser, AFrameNowAndThenFarSlowerDoesNotTurnTheChoice) {
    struct Case {
        double single, bands;
        bool bandsWin;
    };
    for (const Case& c : {Case{1.0, 1.3, false}, Case{1.3, 1.0, true}}) {
        BandChooser chooser;
        int inBands = 0;
        const int frames = 32 * 40;
        for (int i = 0; i < frames; ++i) {
            const int way = chooser.StartFrame();
            // Every seventh frame of either way is stopped for a while.
            const bool stopped = i % 7 == 3;
            const double rate = (way ? c.bands : c.single) * (stopped ? 8.0 : 1.0);
            chooser.Record(way, rate * 1000.0, 1000.0);
            chooser.EndFrame();
            if (i >= 64) inBands += way;
        }
        // The other way is drawn in the probes alone, no more often than every kProbeEvery.
        const int counted = frames - 64;
        const int others = c.bandsWin ? counted - inBands : inBands;
        EXPECT_GE(others, 2) << c.single << " " << c.bands;
        EXPECT_LE(others, counted / int(BandChooser::kProbeEvery)) << c.single << " " << c.bands;
        EXPECT_EQ(chooser.Preferred(), c.bandsWin);
    }
}

// Probes that find their way slower come half as often each time, down to every
// kProbeEveryMost-th frame; one that finds its way faster brings them back to every
// kProbeEvery-th, and the choice turns soon after.
TEST(BandChooser, ProbesComeLessOftenWhileTheyFindTheirWaySlower) {
    BandChooser chooser;
    FramesInBands(&chooser, 8, 1.0, 2.0);
    ASSERT_FALSE(chooser.Preferred());
    std::vector<int> probes;
    for (int frame = 8; frame < 4000; ++frame)
        if (FramesInBands(&chooser, 1, 1.0, 2.0)) probes.push_back(frame);
    ASSERT_GE(probes.size(), 8u);
    std::vector<int> gaps;
    for (std::size_t i = 1; i < probes.size(); ++i) gaps.push_back(probes[i] - probes[i - 1]);
    const int most = int(BandChooser::kProbeEveryMost);
    EXPECT_EQ(gaps[0], int(BandChooser::kProbeEvery));
    for (std::size_t i = 1; i < gaps.size(); ++i)
        EXPECT_EQ(gaps[i], std::min(2 * gaps[i - 1], most)) << i;
    EXPECT_EQ(chooser.ProbeGap(), BandChooser::kProbeEveryMost);
    // The machine gets quiet: bands are faster now. The next probe finds it, and the probes
    // after it come every kProbeEvery frames until the choice has turned.
    int frames = 0;
    while (!FramesInBands(&chooser, 1, 1.0, 0.5) && frames < most) ++frames;
    ASSERT_LT(frames, most);
    EXPECT_EQ(chooser.ProbeGap(), BandChooser::kProbeEvery);
    const int turnedWithin = int(BandChooser::kProbeEvery) * (BandChooser::kSamples + 1);
    for (frames = 0; !chooser.Preferred() && frames < turnedWithin; ++frames)
        FramesInBands(&chooser, 1, 1.0, 0.5);
    EXPECT_TRUE(chooser.Preferred());
}

TEST(BandChooser, DrawsWithoutWorkDoNotMoveTheFigures) {
    BandChooser chooser;
    FramesInBands(&chooser, 8, 1.0, 0.5);
    ASSERT_TRUE(chooser.Preferred());
    for (int i = 0; i < 50; ++i) {
        chooser.StartFrame();
        chooser.Record(true, 1e9, 0.0); // nothing measured worth counting
        chooser.EndFrame();
    }
    EXPECT_TRUE(chooser.Preferred());
    FramesInBands(&chooser, 8, 1.0, 0.5);
    EXPECT_TRUE(chooser.Preferred());
}

// Left to choose among several thread counts, the chooser tries each once, keeps to the
// fastest (more threads only when clearly faster) and probes the others in turn.
TEST(BandChooser, KeepsToTheFastestOfSeveralThreadCounts) {
    const int counts[] = {2, 4, 8};
    struct Case {
        double rate[4]; // one thread, 2, 4, 8
        int fastest;
    };
    for (const Case& c : {Case{{1.0, 0.6, 0.4, 0.3}, 3}, Case{{1.0, 0.6, 0.4, 0.5}, 2},
                          Case{{1.0, 0.6, 0.58, 0.55}, 1}, Case{{1.0, 1.2, 1.5, 2.5}, 0},
                          Case{{1.0, 0.95, 0.93, 0.92}, 0}}) {
        BandChooser chooser(counts, 3);
        ASSERT_EQ(chooser.Ways(), 4);
        EXPECT_EQ(chooser.Threads(0), 1);
        EXPECT_EQ(chooser.Threads(3), 8);
        int drawn[4] = {};
        for (int frame = 0; frame < 32 * 30; ++frame) {
            const int way = chooser.StartFrame();
            ASSERT_GE(way, 0);
            ASSERT_LT(way, 4);
            ++drawn[way];
            chooser.Record(way, c.rate[way] * 1000.0, 1000.0);
            chooser.EndFrame();
        }
        EXPECT_EQ(chooser.Preferred(), c.fastest);
        // Every other way is probed now and then, about equally: beyond its first frames
        // (one not counted, then kFirstSamples), at least once and at most a few times.
        for (int way = 0; way < 4; ++way) {
            if (way == c.fastest) {
                EXPECT_GT(drawn[way], 32 * 30 * 9 / 10);
            } else {
                EXPECT_GE(drawn[way], 2 + BandChooser::kFirstSamples) << way;
                EXPECT_LE(drawn[way], 14) << way;
            }
        }
    }
}

// Counts out of order, repeated or of one thread are left out.
TEST(BandChooser, TakesOnlyRisingCountsAboveOne) {
    const int counts[] = {1, 4, 4, 2, 8};
    BandChooser chooser(counts, 5);
    ASSERT_EQ(chooser.Ways(), 3);
    EXPECT_EQ(chooser.Threads(1), 4);
    EXPECT_EQ(chooser.Threads(2), 8);
    BandChooser alone(counts, 0);
    EXPECT_EQ(alone.Ways(), 1);
    for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(alone.StartFrame(), 0);
}

// At a fixed count: frames after one the workers were late for are drawn alone, and the
// frames at the count that look whether they are back come half as often while they find the
// workers late again, down to every kMostGap-th; one that finds them on time brings the count
// back at once, and a later late frame costs kFirstGap frames alone again.
TEST(LateWorkers, FramesAloneAfterLateWorkersGrowUntilTheyTurnUp) {
    LateWorkers rule;
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_FALSE(rule.StartFrame()) << frame;
        rule.EndFrame(false);
    }
    // Late at every frame drawn at the count: the runs of frames alone between them.
    std::vector<int> alone;
    int run = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        if (rule.StartFrame()) {
            ++run;
            continue;
        }
        if (frame > 0) alone.push_back(run);
        run = 0;
        rule.EndFrame(true);
    }
    ASSERT_GE(alone.size(), 8u);
    EXPECT_EQ(alone[0], LateWorkers::kFirstGap);
    for (std::size_t i = 1; i < alone.size(); ++i)
        EXPECT_EQ(alone[i], std::min(2 * alone[i - 1], LateWorkers::kMostGap)) << i;
    EXPECT_EQ(alone.back(), LateWorkers::kMostGap);
    // The workers are back: the next frame at the count finds them, and every frame after
    // it is drawn at the count.
    int frames = 0;
    while (rule.StartFrame()) ++frames;
    EXPECT_LE(frames, LateWorkers::kMostGap);
    rule.EndFrame(false);
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_FALSE(rule.StartFrame()) << frame;
        rule.EndFrame(false);
    }
    rule.EndFrame(true);
    for (int frame = 0; frame < LateWorkers::kFirstGap; ++frame) EXPECT_TRUE(rule.StartFrame());
    EXPECT_FALSE(rule.StartFrame());
}
