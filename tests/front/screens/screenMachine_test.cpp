// The screen machine's results, chains and posted commands, run with stand-in states.
#include "front/screens/frontEndClock.h"
#include "front/screens/gameApp.h"
#include "front/screens/introMovieScreen.h"
#include "front/screens/menuScreen.h"
#include "front/screens/screen.h"
#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/input/rInput.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "port/winmm/time.h"
#include "support/golden.h"
#include "world/gameCommands.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

namespace {

// An id with no script, or one whose answers are used up, makes Run return kResultQuit, so a run
// that strays from its script ends instead of looping.
std::map<int32_t, std::deque<int>> gResults; // what each id's Run answers, in turn
std::vector<int32_t> gRan;                   // ids run, in order
std::vector<int32_t> gScreenIdsSeen;         // gScreenId while each ran
// Counts the Leave calls that got a nonzero argument; a Leave(0) on an ordinary change of screen
// is not counted.
int gLeaveOnes = 0;

// Stands in for whatever screen the machine asks for. Run notes its id and the gScreenId of that
// moment, then hands out the next scripted answer, so a test reads the machine's route from gRan
// afterwards.
class ScriptedState : public AppState {
public:
    explicit ScriptedState(int32_t id) : id_(id) {}
    int Run() override {
        gRan.push_back(id_);
        gScreenIdsSeen.push_back(gScreenId);
        // operator[] adds an empty queue for an unknown id, which then takes the quit path below.
        // The id is already in gRan by then, so a wrong turn still shows in the comparison.
        auto& queue = gResults[id_];
        if (queue.empty()) return kResultQuit;
        const int r = queue.front();
        queue.pop_front();
        return r;
    }
    int Leave(int shuttingDown) override {
        if (shuttingDown) ++gLeaveOnes;
        return 0;
    }
    void Draw(port::win32::HWND, const port::win32::RECT*) override {}

private:
    int32_t id_;
};

// Installed as gScreenFactoryHook. The state comes from new, and the one that is still current at
// the end of a test is deleted in TearDown.
AppState* MakeScripted(int32_t id) {
    return new ScriptedState(id);
}

class ScreenMachine : public ::testing::Test {
protected:
    // Also called by hand between the rows of a table, so it has to reset everything a row can
    // change, the recorded ids included.
    void SetUp() override {
        gResults.clear();
        gRan.clear();
        gScreenIdsSeen.clear();
        gLeaveOnes = 0;
        gScreenFactoryHook = MakeScripted;
        gScreenId = 0;
        gReturnScreenId = 0;
        gFrontEndMultiplayer = 0;
        gNetworkPlay = 0;
        gPostedCommand = 0;
    }
    void TearDown() override {
        gScreenFactoryHook = nullptr;
        // The machine keeps its last state current after the loop ends, so it is freed here.
        // Setting the pointer to null lets TearDown run twice, as it does after the table test,
        // without a double delete.
        delete gCurrentScreen;
        gCurrentScreen = nullptr;
        gScreenId = 0;
        gNetworkPlay = 0;
    }
};

// Each row starts at screen 2, and an answer of 0 ends the run. The expected multiplayer value
// shows which results copy gNetworkPlay: -2 does, while -3 leaves the 0 that SetUp stored.
TEST_F(ScreenMachine, ResultsChooseTheNextScreen) {
    struct Case {
        const char* what;
        std::map<int32_t, std::deque<int>> results;
        int32_t returnId;
        int32_t networkPlay;
        std::vector<int32_t> ran;
        int32_t multiplayerAfter;
    };
    // Traced for the network row: 2 answers -2, which copies gNetworkPlay (1) and runs 8; 8
    // answers -4, which with a copy of 1 leads back to 2; 2 then answers 0. In single play the
    // copy is 0 and the same -4 leads to 15.
    const Case cases[] = {
        {"an id goes there", {{2, {14}}, {14, {0}}}, 0, 0, {2, 14}, 0},
        {"-9 goes to the stored screen", {{2, {-9}}, {5, {0}}}, 5, 0, {2, 5}, 0},
        {"-9 with none stored goes to the title", {{2, {-9, 0}}}, 0, 0, {2, 2}, 0},
        {"-2 then -4 in single play: level selection",
         {{2, {-2}}, {8, {-4}}, {15, {0}}},
         0,
         0,
         {2, 8, 15},
         0},
        {"-2 then -4 in network play: the title", {{2, {-2, 0}}, {8, {-4}}}, 0, 1, {2, 8, 2}, 1},
        {"-3 plays screen 9", {{2, {-3}}, {9, {-4}}, {15, {0}}}, 0, 1, {2, 9, 15}, 0},
        {"-6 ends the loop", {{2, {-6}}}, 0, 0, {2}, 0},
        {"-10 ends the loop", {{2, {-10}}}, 0, 0, {2}, 0},
    };
    for (const Case& c : cases) {
        // Clears what the row before left behind; it must come before the row's own values are
        // stored, because it zeroes the return id and the network flag.
        SetUp();
        gResults = c.results;
        gReturnScreenId = c.returnId;
        gNetworkPlay = c.networkPlay;
        RunScreenMachine();
        EXPECT_EQ(gRan, c.ran) << c.what;
        EXPECT_EQ(gFrontEndMultiplayer, c.multiplayerAfter) << c.what;
        EXPECT_EQ(gReturnScreenId, 0) << c.what;
        EXPECT_EQ(gFrontEndSession, nullptr) << c.what;
        TearDown();
    }
}

TEST_F(ScreenMachine, LaunchChosenLevelKeepsTheOlderMultiplayerCopy) {
    // Screen 15 has one answer but is visited twice. On the second visit its queue is empty, so it
    // quits and the run ends there.
    gResults = {{2, {-2}}, {8, {-4}}, {15, {-3}}, {9, {-4}}};
    gNetworkPlay = 0;
    // Differs from gNetworkPlay on purpose: if -2 did not overwrite it with 0, the -4 from screen
    // 8 would go to the title instead of 15.
    gFrontEndMultiplayer = 1;
    RunScreenMachine();
    // -2 took the copy (0); -3 kept it, so its -4 goes to the level selection again.
    EXPECT_EQ(gRan, (std::vector<int32_t>{2, 8, 15, 9, 15}));
}

TEST_F(ScreenMachine, ChainsSetTheScreenIdOnlyAfterStartUp) {
    gResults = {{666, {19}}, {19, {0}}};
    gScreenId = 0;
    // Started with gScreenId at 0, the chain runs 666 and 19 without touching the id, so both see
    // 0.
    EXPECT_EQ(RunScreenChain(666), 0);
    EXPECT_EQ(gScreenIdsSeen, (std::vector<int32_t>{0, 0}));

    gScreenIdsSeen.clear();
    // 18 leads to 5, 5 leads back to 18, and the second visit to 18 answers -9. The chain does not
    // follow the -9 but returns it to its caller.
    gResults = {{18, {5, -9}}, {5, {18}}};
    // A nonzero id makes the chain store each screen's id while it runs, and put 8 back when it is
    // done.
    gScreenId = 8;
    gReturnScreenId = 8;
    EXPECT_EQ(RunScreenChain(18), -9);
    EXPECT_EQ(gScreenIdsSeen, (std::vector<int32_t>{18, 5, 18}));
    EXPECT_EQ(gScreenId, 8) << "the old id comes back";
    EXPECT_EQ(gReturnScreenId, 0) << "-9 consumes the stored id";
    EXPECT_EQ(gCurrentScreen, nullptr);
}

// Ending the loop does not leave the last state with 1; that happens in ShutdownFrontEnd, which
// also clears the pointer.
TEST_F(ScreenMachine, LastStateIsLeftWithOneOnceAtShutdown) {
    gResults = {{2, {0}}};
    RunScreenMachine();
    ASSERT_NE(gCurrentScreen, nullptr) << "the last state stays current";
    EXPECT_EQ(gLeaveOnes, 0);
    ShutdownFrontEnd();
    EXPECT_EQ(gLeaveOnes, 1);
    EXPECT_EQ(gCurrentScreen, nullptr);
}

TEST_F(ScreenMachine, OnlyTheLaterOfTwoPostsIsTaken) {
    PostScreenCommand(5);
    PostScreenCommand(18);
    // Starts at a value that nobody posted, so the checks show that the pump writes the command
    // itself.
    int32_t command = 99;
    // There is one slot, so 18 has replaced 5. The pump answers 0 when it hands over a command,
    // and 1 with the command set to 0 when none is waiting.
    EXPECT_EQ(PumpScreenMessages(&command), 0);
    EXPECT_EQ(command, 18);
    EXPECT_EQ(PumpScreenMessages(&command), 1);
    EXPECT_EQ(command, 0);
}

// A picture screen run on the stepped clock.
class TimedScreen : public Screen {
public:
    explicit TimedScreen(int seconds) : seconds_(seconds) {}
    int GetTimeout() override { return seconds_; }
    // The time-out and the input path return different numbers, 40 and 41, so the result of Run
    // tells which of them ended the screen.
    int OnTimeout() override { return 40; }
    int OnInput() override { return 41; }
    int WantsControls() override { return 0; }
    void LoadSounds() override {}
    void UnloadSounds() override {}

private:
    int seconds_;
};

// Runs real screens on the test clock with a step of 16 ms. Run has to move that clock itself: the
// tests measure the time it used from timeGetTime before and after.
class ScreenRun : public ::testing::Test {
protected:
    void SetUp() override {
        port::winmm::SetTestClock(100000);
        port::winmm::UseTestClock(true);
        gFrontEndStepMs = 16;
        // With 0 here a pass is skipped and the deadline moves on, so Run would not reach its
        // time-out.
        gAppActive = 1;
        gPostedCommand = 0;
        gPendingKey = -1;
    }
    void TearDown() override {
        port::winmm::UseTestClock(false);
        gFrontEndStepMs = -1;
        gPendingKey = -1;
        gPostedCommand = 0;
    }
};

TEST_F(ScreenRun, TimesOutAndDrainsHeldInput) {
    TimedScreen screen(1);
    screen.Enter();
    // A key still down from the screen before must not count as input here. Were it not drained,
    // Run would answer 41 at once instead of 40 after a second.
    gPendingKey = 0x41; // held when the screen starts
    const uint32_t start = port::winmm::timeGetTime();
    EXPECT_EQ(screen.Run(), 40);
    EXPECT_GE(port::winmm::timeGetTime() - start, 1000u);
    EXPECT_EQ(gPendingKey, -1);
}

TEST_F(ScreenRun, PostedCommandComesBeforeInput) {
    TimedScreen screen(1);
    screen.Enter();
    PostScreenCommand(7);
    // Both a command and a key are waiting. Run must answer 7 and not 41, and it must empty the
    // command slot so that the next screen does not take it again.
    gPendingKey = 0x41;
    EXPECT_EQ(screen.Run(), 7);
    EXPECT_EQ(gPostedCommand, 0);
}

TEST_F(ScreenRun, NoTimeoutNeverFires) {
    TimedScreen screen(0);
    screen.Enter();
    // A time-out of 0 seconds is stored as the largest 32-bit value instead of a deadline that has
    // already passed.
    EXPECT_EQ(screen.deadline, 0xFFFFFFFFu);
}

// A picture screen whose passes the test takes one at a time.
class SteppedScreen : public TimedScreen {
public:
    SteppedScreen() : TimedScreen(1) {}
    using Screen::kPassSkip;
    using Screen::StartPass;
};

TEST_F(ScreenRun, InTheBackgroundTheTimeOutStartsOver) {
    gAppActive = 0;
    SteppedScreen screen;
    screen.Enter();
    bool first = true;
    int result = 0;
    for (int pass = 0; pass < 200; ++pass) { // 3.2 s behind another application
        port::winmm::AdvanceTestClock(16);
        ASSERT_EQ(screen.StartPass(&first, &result), SteppedScreen::kPassSkip);
    }
    // The deadline counts ticks, 60 to a second, so the one-second time-out lies 60 ticks after
    // the last skipped pass.
    EXPECT_EQ(screen.deadline, static_cast<uint32_t>(ElapsedTicks()) + 60u)
        << "each background pass sets the deadline again";
    gAppActive = 1;
    const uint32_t back = port::winmm::timeGetTime();
    EXPECT_EQ(screen.Run(), 40);
    EXPECT_GE(port::winmm::timeGetTime() - back, 1000u)
        << "the whole time-out runs after the game comes back";
    EXPECT_LT(port::winmm::timeGetTime() - back, 1100u);
}

TEST_F(ScreenRun, TheIntroMovieEndsWithACommandPostedBeforeItPlays) {
    gRootDirectory = testsupport::MakeTempDir("intro"); // no movie here
    gInstallationType = 0;
    IntroMovieScreen intro;
    // The command is answered before the missing file matters, hence -4. The second Run finds the
    // slot empty, fails to open the movie and returns 0.
    PostScreenCommand(-4);
    EXPECT_EQ(intro.Run(), -4);
    EXPECT_EQ(gPostedCommand, 0);
    EXPECT_EQ(intro.Run(), 0) << "a movie that cannot be opened is skipped";
}

// A menu (no time-out) that ends itself from its idle work after ten seconds.
class PatientMenu : public MenuScreen {
public:
    int OnTimeout() override { return 40; }
    // Returning 1 ends Run with the value in *result; returning 0 lets the menu go on.
    int OnIdle(int* result) override {
        if (port::winmm::timeGetTime() - start_ < 10000) return 0;
        *result = 41;
        return 1;
    }
    void LoadSounds() override {}
    void UnloadSounds() override {}

private:
    // Taken when the menu is constructed, so the test clock must already be set; the fixture's
    // SetUp sees to that.
    uint32_t start_ = port::winmm::timeGetTime();
};

TEST_F(ScreenRun, AMenuWithoutTimeOutRunsUntilItEndsItself) {
    PatientMenu menu;
    menu.Enter();
    EXPECT_EQ(menu.deadline, 0xFFFFFFFFu);
    EXPECT_EQ(menu.Run(), 41) << "the time-out never fired";
    menu.Leave(0);
}

} // namespace

namespace {

TEST_F(ScreenMachine, ANegativeStartUpResultUndoesTheStartUp) {
    // The first start-up screen fails with -1. StartFrontEnd then has to answer 0 and undo its
    // work, not carry on with a half-made front end.
    gResults = {{666, {-1}}};
    EXPECT_EQ(StartFrontEnd(), 0);
    EXPECT_EQ(gRan, (std::vector<int32_t>{666})) << "the later start-up screens do not run";
    EXPECT_EQ(gFrontEndStarted, 0);
    EXPECT_EQ(gInputManager, nullptr) << "what the start-up made is given back";
}

} // namespace

namespace {

// Help opened over the options screen that the pause menu opened: the screen stored for the
// pause menu's resume is still there when help closes; one help stored itself goes again.
TEST_F(ScreenMachine, HelpGivesBackOnlyTheReturnScreenItStored) {
    struct Case {
        int32_t storedBefore, after;
    };
    for (const Case c : {Case{14, 14}, Case{0, 0}}) {
        gResults = {{kScreenHelp, {kResultClose}}};
        gScreenId = kScreenOptions;
        gReturnScreenId = c.storedBefore;
        ShowHelpScreen();
        // gRan is not cleared between the two rows, so the last entry is the one that belongs to
        // this call.
        EXPECT_EQ(gRan.back(), kScreenHelp);
        EXPECT_EQ(gReturnScreenId, c.after) << "stored before: " << c.storedBefore;
        EXPECT_EQ(gHelpShowing, 0);
    }
    gReturnScreenId = 0;
    gScreenId = 0;
}

} // namespace
