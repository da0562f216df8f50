/*
 * Steps the referee through matches and checks how they start, are decided and end. The step's
 * argument is the number of ticks passed, sixty to a second, and it drives the timed panels and
 * the clock; network play takes its clock from the tick count instead. Riders are added before the
 * HUD is built, and the steps come after that. The rules box gives way to the countdown, which
 * starts play, and a decision puts up a banner or a results table that has to run out before the
 * match is over.
 */
#include "match/announcer.h"
#include "match/gameBall.h"
#include "match/referee.h"
#include "matchFixture.h"
#include "platform/network/netSession.h"
#include "platform/worldServices.h"
#include "port/winmm/time.h"
#include "world/level.h"
#include "world/replayRecorder.h"

#include <string>
#include <vector>

namespace {

using Referee = MatchFixture;

// Walks the queue from its head without taking anything out, so a later call sees the earlier
// entries again; an empty queue gives an empty vector.
std::vector<int32_t> QueuedAnnouncements() {
    std::vector<int32_t> entries;
    for (AnnouncementNode* node = gAnnouncerQueue; node; node = node->next)
        entries.push_back(node->entry);
    return entries;
}

// The cast gives null both for no banner and for a panel that is not a TextPanel, so either reads
// as an empty string.
std::string BannerText() {
    auto* banner = dynamic_cast<TextPanel*>(gBanner);
    return banner ? banner->text : std::string();
}

TEST_F(Referee, RulesBoxThenTheCountdownStartThePlayAndTheClock) {
    AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    ASSERT_NE(gRulesBox, nullptr);
    EXPECT_EQ(gClockRunning, 0);
    EXPECT_EQ(gMatchClock, gTimeLimit);

    // 5000 ms of rules box: 300 ticks in frames of one tick (the carried remainder makes it
    // exactly 300, not 313 frames of 16 ms).
    for (int frame = 1; frame < 300; ++frame) RefereeStep(1);
    EXPECT_NE(gRulesBox, nullptr);
    RefereeStep(1);
    EXPECT_EQ(gRulesBox, nullptr);
    ASSERT_NE(gCountdownPanel, nullptr);
    EXPECT_EQ(QueuedAnnouncements(), (std::vector<int32_t>{161}));

    // 3, 2 and 1 for 2000 ms of panel time each, also in frames of one tick; the countdown
    // already had the 17 ms of the frame that made it.
    for (int frame = 1; frame < 359; ++frame) RefereeStep(1);
    // Three numbers of 2000 ms make 6000 ms, or 360 ticks. The frame that made the countdown was
    // the first of them and the loop adds 358, so play may start only with the next step.
    EXPECT_EQ(gPlayStarted, 0);
    RefereeStep(1);
    EXPECT_EQ(gPlayStarted, 1);
    EXPECT_EQ(gClockRunning, 1);
    EXPECT_EQ(gCountdownPanel, nullptr);
    EXPECT_EQ(QueuedAnnouncements(), (std::vector<int32_t>{161, 160, 159, 158}));
    RefereeStep(10);
    EXPECT_EQ(gMatchClock, gTimeLimit - 10);
}

TEST_F(Referee, PausedFramesHoldThePanelsButNotTheMessageBox) {
    AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    gMessageBox = new MessagePanel("Coolant!");
    port::winmm::AdvanceTestClock(5);
    RefereeStep(0); // the first call takes the time as its start
    port::winmm::AdvanceTestClock(60000);
    // A minute of wall clock with no ticks is twelve times the 5000 ms of the rules box, which
    // would be gone if it followed that clock.
    RefereeStep(0);
    EXPECT_NE(gRulesBox, nullptr) << "panel time follows the ticks";
    EXPECT_EQ(gMessageBox, nullptr) << "the message box follows the wall clock";
}

TEST_F(Referee, SingleWarWithoutOpponentsIsWonAtOnceAndShowsTheHighScores) {
    AddLocalRider(3);
    SetUpMatchHud();
    RefereeStep(0);
    EXPECT_EQ(gMatchDecided, 1);
    EXPECT_EQ(gLevelWon, 1);
    EXPECT_EQ(BannerText(), "WINNER");
    EXPECT_EQ(gReplayRecorder ? gReplayRecorder->matchOver : 1, 1);
    const std::vector<int32_t> queued = QueuedAnnouncements();
    ASSERT_GE(queued.size(), 2u);
    EXPECT_EQ(queued[0], kAnnounceWinner);
    EXPECT_EQ(queued[1], kAnnounceRiderName + 3);
    // The banner (15000 ms), then the high-score box (15000 ms: no entry).
    for (int frame = 0; frame < 900 && gBanner; ++frame) RefereeStep(1);
    EXPECT_EQ(gBanner, nullptr);
    ASSERT_NE(gHighScoreBox, nullptr);
    EXPECT_LT(RunUntilOver(1, 900), 901);
    EXPECT_EQ(gMatchOverState, 1);
}

struct WarEnd {
    const char* name;
    int32_t pointsToWin;
    int32_t homePoints;
    const char* banner;
    int highScores;
};

class WarTimeUp : public MatchFixture, public ::testing::WithParamInterface<WarEnd> {};

TEST_P(WarTimeUp, DecidesByThePointsToWin) {
    const WarEnd& c = GetParam();
    gWarPointsToWin = c.pointsToWin;
    gTimeLimit = 120;
    AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    RunUntilPlayStarts();
    gHomeTeam->goals = c.homePoints;
    // The limit of 120 ticks is used up after 8 steps of 15, well within the 20 allowed here.
    for (int frame = 0; frame < 20 && !gMatchDecided; ++frame) RefereeStep(15);
    EXPECT_EQ(gMatchClock, 0);
    EXPECT_EQ(BannerText(), c.banner);
    EXPECT_EQ(gClockRunning, 0) << "the end stops the clock";
    for (int frame = 0; frame < 60 && gBanner; ++frame) RefereeStep(15);
    if (c.highScores) {
        EXPECT_NE(gHighScoreBox, nullptr);
    } else {
        EXPECT_EQ(gHighScoreBox, nullptr);
        EXPECT_EQ(gMatchOverState, 1) << "a lost war ends with its banner";
    }
}

// A target of 0 means that no score wins, not even 5000. With a target of 1000, 999 points miss it
// and exactly 1000 are enough.
INSTANTIATE_TEST_SUITE_P(Cases, WarTimeUp,
                         ::testing::Values(WarEnd{"NoTarget", 0, 5000, "TIME IS UP", 0},
                                           WarEnd{"TargetMissed", 1000, 999, "TIME IS UP", 0},
                                           WarEnd{"TargetReached", 1000, 1000, "WINNER", 1}),
                         [](const ::testing::TestParamInfo<WarEnd>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Referee, GameOverEndsWithItsBannerWithoutHighScores) {
    Rider* local = AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    RunUntilPlayStarts();
    // The computer rider is still in, so this ends as a loss and not as the win that a war without
    // opponents gives.
    local->state = kRiderOut;
    RefereeStep(1);
    EXPECT_EQ(BannerText(), "GAME OVER");
    EXPECT_EQ(gMatchDecided, 1);
    EXPECT_EQ(gClockRunning, 0);
    const int frames = RunUntilOver(1, 2000);
    // 900 frames of one tick are the banner's 15000 ms; a high-score box after it would make the
    // count longer.
    EXPECT_EQ(frames, 900);
    EXPECT_EQ(gHighScoreBox, nullptr);
}

struct BallEnd {
    const char* name;
    int32_t home, away, pointsToWin, spread;
    int32_t result;
};

class BallTimeUp : public MatchFixture, public ::testing::WithParamInterface<BallEnd> {};

TEST_P(BallTimeUp, DecidesWinTryAgainOrLoss) {
    const BallEnd& c = GetParam();
    gGameMode = kModeBall;
    gPointsToWin = c.pointsToWin;
    gPointSpread = c.spread;
    AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    RunUntilPlayStarts();
    gHomeTeam->goals = c.home;
    gAwayTeam->goals = c.away;
    // With one tick left, the step of 0 must decide nothing; the step of 1 then brings the clock
    // to 0 and the decision with it.
    gMatchClock = 1;
    RefereeStep(0);
    EXPECT_EQ(gMatchDecided, 0) << "nothing is decided while time is left";
    RefereeStep(1);
    EXPECT_EQ(gMatchDecided, 1);
    EXPECT_EQ(gBallResult, c.result);
    EXPECT_EQ(gLevelWon, c.result == 1 ? 1 : 0);
    EXPECT_NE(gBanner, nullptr);
    // The end box runs 15000 ms; then the high-score box, entering a score only for a win.
    for (int frame = 0; frame < 60 && gBanner; ++frame) RefereeStep(15);
    EXPECT_NE(gHighScoreBox, nullptr);
}

// 5 to 3 reaches the 5 goals needed, but its lead of 2 wins only with a spread of 2, not 3. Being
// behind at 5 to 6 loses although the goals were reached, and 4 to 0 falls short of 5 goals
// whatever its lead.
INSTANTIATE_TEST_SUITE_P(
    Cases, BallTimeUp,
    ::testing::Values(BallEnd{"SpreadNotMet", 5, 3, 5, 3, 0}, BallEnd{"Won", 5, 3, 5, 2, 1},
                      BallEnd{"Lost", 5, 6, 5, 2, -1}, BallEnd{"TooFewGoals", 4, 0, 5, 0, 0}),
    [](const ::testing::TestParamInfo<BallEnd>& info) { return std::string(info.param.name); });

// A race counts up from 0, so the clock itself is the elapsed time. A ball game counts down from
// its limit: at 450 of 600 the elapsed time is 600 - 450 = 150, and the display shows the 450
// left.
TEST_F(Referee, MatchClockValues) {
    gGameMode = kModeRace;
    SetMatchClockStart();
    EXPECT_EQ(gMatchClock, 0);
    gMatchClock = 250;
    EXPECT_EQ(GetElapsedMatchTime(), 250);
    EXPECT_EQ(GetDisplayedMatchTime(), 250);
    gGameMode = kModeBall;
    gTimeLimit = 600;
    SetMatchClockStart();
    EXPECT_EQ(gMatchClock, 600);
    gMatchClock = 450;
    EXPECT_EQ(GetElapsedMatchTime(), 150);
    EXPECT_EQ(GetRemainingMatchTime(), 450);
    EXPECT_EQ(GetDisplayedMatchTime(), 450);
}

} // namespace

namespace {

class NetworkEnds : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        gNetworkPlay = 1;
    }
    // The clock runs on the simulation ticks in network play (alike on every machine), not
    // on the wall clock.
    static void AdvanceTicks(int ticks) {
        gTickCount += ticks;
        // The wall clock moves a whole second per tick, sixty times too fast. After 300 ticks it
        // is 300 s on, far past the 10 s that a limit of 600 ticks lasts, so a match clock that
        // followed it would end the war too early.
        port::winmm::AdvanceTestClock(port::winmm::DWORD(ticks * 1000));
    }
};

TEST_F(NetworkEnds, AWarEndsOnTimeWithTheResultsTable) {
    gGameMode = kModeWar;
    gTimeLimit = 600;
    AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    StartMatchClock();
    AdvanceTicks(300);
    RefereeStep(0);
    EXPECT_EQ(gMatchDecided, 0);
    EXPECT_GT(GetRemainingMatchTime(), 0);
    // Both advances together make 601 ticks, one past the limit of 600, so the remaining time has
    // to stop at 0 and not go on to -1.
    AdvanceTicks(301);
    RefereeStep(0);
    EXPECT_EQ(GetRemainingMatchTime(), 0);
    EXPECT_EQ(gMatchDecided, 1);
    ASSERT_NE(gResultsBox, nullptr) << "the final scores are shown";
    EXPECT_EQ(gBanner, nullptr);
    // The results table stays 30 s, then the loop ends.
    EXPECT_EQ(RunUntilOver(15, 200), 120);
    EXPECT_EQ(gMatchOverState, 1);
}

TEST_F(NetworkEnds, ATiedBallGameGoesToSuddenDeathOnceAndTheNextLeadEndsIt) {
    gGameMode = kModeBall;
    gTimeLimit = 60;
    AddLocalRider();
    AddComputerRider(1, 2);
    SetUpMatchHud();
    StartMatchClock();
    gHomeTeam->goals = 2;
    gAwayTeam->goals = 2;
    AdvanceTicks(61);
    RefereeStep(0);
    ASSERT_NE(gMessageBox, nullptr);
    EXPECT_EQ(static_cast<TextPanel*>(gMessageBox)->text, "SUDDEN DEATH!");
    Panel* shown = gMessageBox;
    RefereeStep(0);
    EXPECT_EQ(gMessageBox, shown) << "the banner is shown once";
    EXPECT_EQ(gMatchDecided, 0) << "play goes on";
    // Time has already run out, so no more ticks are needed: the away team's lead of 3 to 2
    // decides the match at the next step.
    gAwayTeam->goals = 3;
    RefereeStep(0);
    EXPECT_EQ(gMatchDecided, 1);
    EXPECT_EQ(gBallResult, -1);
    EXPECT_NE(gResultsBox, nullptr);
}

} // namespace
