/*
 * Checks what the escape and pause commands do to the panels showing during a match. The tests
 * fill the panel globals themselves, send commands through HandleGameCommand, and read back the
 * panels' timers or the command that PumpScreenMessages hands out. All of this state is global, so
 * the fixture sets up a running match beforehand, and afterwards deletes leftover panels and takes
 * out posted messages before the next test.
 */
#include "match/frontServices.h"
#include "match/referee.h"
#include "world/gameCommands.h"
#include "world/matchServices.h"

#include <gtest/gtest.h>

namespace {

class EndPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gInMatch = 1;
        gRunState = 1;
        gScreenId = 8;
        gReturnScreenId = 0;
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so slots a test has already emptied need no check.
        for (Panel** slot : {&gBanner, &gMessageBox}) {
            delete *slot;
            *slot = nullptr;
        }
        delete gResultsBox;
        gResultsBox = nullptr;
        delete gHighScoreBox;
        gHighScoreBox = nullptr;
        gInMatch = 0;
        gRunState = 0;
        gPausedByCommand = 0;
        gScreenId = 0;
        gReturnScreenId = 0;
        int32_t command;
        PumpScreenMessages(&command);
    }
};

// Gives 0 when nothing was posted, because command starts at 0 and the pump then leaves it alone.
int32_t TakePosted() {
    int32_t command = 0;
    PumpScreenMessages(&command);
    return command;
}

} // namespace

TEST_F(EndPanelsTest, EscapeClosesTheShowingEndPanelInsteadOfOpeningTheMenu) {
    gHighScoreBox = new HighScoreBox("rw0101", "t", "s", 0, 100, 100);
    gResultsBox = new ResultsBox(100, 100, 20000);
    gBanner = new Banner("WINNER", 15000);
    // The banner first, then the results table, then the high-score box.
    HandleGameCommand(nullptr, kCommandEscape);
    // The command cuts the timer from 15000 to 1 and does not delete the panel, so the pointer can
    // still be read here.
    EXPECT_EQ(gBanner->timerRemaining, 1);
    EXPECT_EQ(gResultsBox->timerRemaining, 20000);
    EXPECT_EQ(TakePosted(), 0);
    delete gBanner;
    gBanner = nullptr;
    HandleGameCommand(nullptr, kCommandEscape);
    EXPECT_EQ(gResultsBox->timerRemaining, 1);
    delete gResultsBox;
    gResultsBox = nullptr;
    // A high-score box whose timer has not started stays open; a timed one closes.
    gHighScoreBox->SetTimer(0);
    HandleGameCommand(nullptr, kCommandEscape);
    EXPECT_EQ(gHighScoreBox->timerPeriod, 0);
    EXPECT_EQ(TakePosted(), 0);
    gHighScoreBox->SetTimer(5000);
    HandleGameCommand(nullptr, kCommandEscape);
    EXPECT_EQ(gHighScoreBox->timerRemaining, 1);
    EXPECT_EQ(gReturnScreenId, 0);
}

TEST_F(EndPanelsTest, PauseShowsThePausedBannerInTheMessageBox) {
    gMessageBox = new Banner("SUDDEN DEATH!", 10000);
    HandleGameCommand(nullptr, kCommandPause);
    ASSERT_NE(gMessageBox, nullptr);
    // The sudden-death banner gave way to the blinking "PAUSED".
    EXPECT_EQ(static_cast<BlinkPanel*>(gMessageBox)->text, "PAUSED");
    // The same command again takes the banner down, and the run state is 1 as SetUp left it.
    HandleGameCommand(nullptr, kCommandPause);
    EXPECT_EQ(gMessageBox, nullptr);
    EXPECT_EQ(gRunState, 1);
}
