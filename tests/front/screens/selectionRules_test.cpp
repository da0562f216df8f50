// The stepping rules of the selection and settings screens.
#include "front/screens/controlsScreen.h"
#include "front/screens/cycleSelectScreen.h"
#include "front/screens/modeSelectScreen.h"
#include "front/screens/optionsScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CycleSteps, ThePreviousUnlockedCycleWrapsFromZeroToNine) {
    struct Case {
        uint32_t mask;
        int start;
        std::vector<int> steps;
    };
    // 0x245 has bits 0, 2, 6 and 9 set. From 0 the search wraps to 9, then passes over the locked
    // ones to 6, 2 and 0, and wraps again.
    const Case cases[] = {
        {0x245, 0, {9, 6, 2, 0, 9}},
        {0xF, 3, {2, 1, 0, 3}},
        {0x1, 0, {0, 0}}, // nothing else unlocked: back to the start
    };
    for (const Case& c : cases) {
        int i = c.start;
        for (int expected : c.steps) {
            i = PreviousSelectableCycle(i, c.mask);
            EXPECT_EQ(i, expected) << "mask " << c.mask;
        }
    }
    // Opening: a locked stored type steps down to an unlocked one; 7 and -1 open at 0.
    EXPECT_EQ(PreviousSelectableCycle(ValidCycleIndex(5), 0x245), 2);
    // 7 lies between 0 and 9 and is still refused, just like the values outside that range.
    EXPECT_EQ(ValidCycleIndex(7), 0);
    EXPECT_EQ(ValidCycleIndex(-1), 0);
    EXPECT_EQ(ValidCycleIndex(10), 0);
    EXPECT_EQ(ValidCycleIndex(9), 9);
}

// A float such as 0.7f is stored slightly below 0.7, so cutting off ten times its value could give
// 6. The conversion has to round for a saved step to come back unchanged.
TEST(VolumeSteps, EveryStepSavedOpensAtTheSameStep) {
    for (int step = 0; step <= 10; ++step) EXPECT_EQ(VolumeToStep(StepToVolume(step)), step);
    EXPECT_EQ(VolumeToStep(0.4f), 4);
    EXPECT_EQ(VolumeToStep(0.9f), 9);
    EXPECT_EQ(VolumeToStep(0.7f), 7);
}

// The second argument is the number of steps, so 11 gives results from 0 to 10, and a click beyond
// either end stays on the end step.
TEST(DialClicks, MarksChooseTheLowerStepAndClampAtTheEnds) {
    EXPECT_EQ(DialStepAt(kLongDialMarks, 11, 0), 0) << "left of the first mark";
    EXPECT_EQ(DialStepAt(kLongDialMarks, 11, 14), 0) << "on a mark: the lower step";
    EXPECT_EQ(DialStepAt(kLongDialMarks, 11, 20), 1);
    EXPECT_EQ(DialStepAt(kLongDialMarks, 11, 143), 10);
    EXPECT_EQ(DialStepAt(kLongDialMarks, 11, 400), 10) << "right of the last mark";
    EXPECT_EQ(DialStepAt(kShortDialMarks, 10, 144), 8);
}

// The second argument is the time the first is divided by, so 0 must be answered before the
// remainder is taken. A flight starts when bit 0 or bit 4 of the remainder is set; 34 has bits 1
// and 5.
TEST(Flyer, NoFlightIsDrawnAtTimeZero) {
    EXPECT_EQ(FlightStarts(12345, 0), 0);
    EXPECT_EQ(FlightStarts(1, 100), 1);   // 1 % 100 = 1: bit 0
    EXPECT_EQ(FlightStarts(16, 100), 1);  // bit 4
    EXPECT_EQ(FlightStarts(2, 100), 0);   // bit 1 only
    EXPECT_EQ(FlightStarts(234, 100), 0); // 34 = 0b100010
}

// The arguments are the control set and the current row. After row 3 the keyboard set goes on to
// 4, while set 1 jumps to 7.
TEST(ControlCapture, RowsAdvanceAndWrapBySet) {
    EXPECT_EQ(NextActionRow(0, 15), 0) << "keyboard wraps to row 0";
    EXPECT_EQ(NextActionRow(3, 15), 7) << "mouse skips the steering rows";
    EXPECT_EQ(NextActionRow(1, 3), 7);
    EXPECT_EQ(NextActionRow(0, 3), 4);
    EXPECT_EQ(NextActionRow(2, 9), 10);
}

} // namespace
