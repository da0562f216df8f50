// The choice between one thread and bands follows the measured times of both ways.
#include "port/rwl/bandChooser.h"

#include <gtest/gtest.h>

using port::rwl::BandChooser;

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
        const int frames = 320, probes = frames / int(BandChooser::kProbeEvery);
        const int inBands = FramesInBands(&chooser, frames, c.single, c.bands);
        EXPECT_EQ(inBands, c.bandsWin ? frames - probes : probes) << c.single << " " << c.bands;
        EXPECT_EQ(chooser.Preferred(), c.bandsWin);
    }
}

TEST(BandChooser, StartsOnOneThreadAndIgnoresEachWaysFirstFrame) {
    BandChooser chooser;
    EXPECT_FALSE(chooser.Preferred());
    // Two frames on one thread (the first not counted), then two in bands.
    EXPECT_EQ(FramesInBands(&chooser, 2, 1.0, 0.5), 0);
    EXPECT_FALSE(chooser.Preferred());
    // The first frame in bands is very slow (workers starting): it does not count.
    EXPECT_TRUE(chooser.StartFrame());
    chooser.Record(true, 50e3, 1000.0);
    chooser.EndFrame();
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
