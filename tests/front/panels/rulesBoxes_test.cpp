/*
 * Builds each rules, end and result box and checks its accumulated text, its blinking values, its
 * place on the 640 x 480 screen and its effect on the panel and dirty rectangle counts. A box
 * keeps its steady text in one string and puts the value that blinks into a child panel, leaving
 * an empty line or no text in its place. The tests therefore read both and compare them side by
 * side. The network and team flags are globals that decide which lines a box prints, so they have
 * to be set before the box is constructed.
 */
#include "front/panels/blinkPanel.h"
#include "front/panels/rulesBoxes.h"
#include "panelFixture.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::kInfoHeight;
using testsupport::kInfoWidth;
using testsupport::kLineHeight;

// The two play flags are global, so they are cleared after every test. A test that left them set
// would change the texts of boxes built by the next one.
class RulesBoxTest : public testsupport::PanelTest {
protected:
    void TearDown() override {
        gNetworkPlay = 0;
        gTeamPlay = 0;
        PanelTest::TearDown();
    }
};

// The texts of the blinking children, in order, with where each stands.
struct Blinking {
    std::string text;
    int32_t x, y;
    bool operator==(const Blinking&) const = default;
};
// The casts are unchecked: every child of the box must be a BlinkPanel whose shown panel is a
// TextPanel. A box that gains another kind of child needs a different walk here. The position is
// the blink panel's own, which does not include the alignment offset of the text inside it.
std::vector<Blinking> BlinkingTexts(InfoBox* box) {
    std::vector<Blinking> texts;
    for (ChildNode* node = box->children; node; node = node->next) {
        auto* blink = static_cast<BlinkPanel*>(node->panel);
        auto* shown = static_cast<TextPanel*>(blink->shownPanel);
        texts.push_back({shown->text, blink->x, blink->y});
    }
    return texts;
}

TEST_F(RulesBoxTest, EveryBoxPrintsItsTextsInSingleAndNetworkPlay) {
    // At 60 ticks a second, 7384 is 2 x 3600 + 3 x 60 + 4. The boxes show it as 02:03 and drop the
    // 4 ticks.
    constexpr int32_t kTime = 7384; // 2 minutes, 3 seconds and 4 ticks
    struct Case {
        const char* name;
        int32_t network, teams;
        std::function<InfoBox*()> make;
        std::string text;
        std::vector<Blinking> blinking;
    };
    // A blinking value stands on the line of its label, counted from 75. With a point spread,
    // "Time Limit" is the third label of the ball box, so its value is at 75 + 2 * row; without
    // the spread it is the second, at 75 + row. The expected strings begin with the title, which
    // runs straight into the first label because no line break is stored between them.
    const int32_t row = kLineHeight;
    const Case cases[] = {
        {"race",
         0,
         0,
         [] { return new RaceRulesBox(4, 3, kTime); },
         "Rocket RacingNumber Of Laps\nGates Per Lap\nQualifying Time\n3\n4\n",
         {{"02:03", 240, 75 + 2 * row}}},
        {"race network",
         1,
         0,
         [] { return new RaceRulesBox(4, 3, kTime); },
         "Rocket RacingNumber Of Laps\nGates Per Lap\n3\n4\n",
         {}},
        {"ball",
         0,
         0,
         [] { return new BallRulesBox(kTime, 0, 5); },
         "Rocket BallPoints To Win\nTime Limit\n5\n",
         {{"02:03", 240, 75 + row}}},
        {"ball spread",
         0,
         0,
         [] { return new BallRulesBox(kTime, 2, 5); },
         "Rocket BallPoints To Win\nPoint Spread\nTime Limit\n5\n2\n",
         {{"02:03", 240, 75 + 2 * row}}},
        {"ball teams",
         1,
         1,
         [] { return new BallRulesBox(kTime, 2, 5); },
         "Rocket BallTime Limit\nScore in YELLOW goals\n",
         {{"02:03", 240, 75}}},
        {"war",
         0,
         0,
         [] { return new WarRulesBox(kTime, 0); },
         "Rocket WarTime Limit\n\n\n\nKICK BUTT!!!",
         {{"02:03", 220, 75}}},
        {"war points",
         0,
         0,
         [] { return new WarRulesBox(kTime, 900); },
         "Rocket WarPoints To Win\nTime Limit\n\n900\n\n\nKICK BUTT!!!",
         {{"02:03", 220, 75 + row}}},
        {"try again",
         0,
         0,
         [] { return new BallTryAgainBox(3, 2, 5); },
         "Try AgainGoals Made\nGoals To Win\nPoint Spread\n\n5\n2\n",
         {{"3", 245, 75}}},
        {"lose",
         0,
         0,
         [] { return new BallLoseBox(1, 0, 5); },
         "You LoseGoals Made\nGoals To Win\n\n5\n",
         {{"1", 245, 75}}},
        {"advance",
         0,
         0,
         [] { return new BallAdvanceBox(6, 5); },
         "You Advance!Goals Made\nGoals To Win\n\n5\n",
         {{"6", 220, 75}}},
    };
    for (const Case& c : cases) {
        // The flags go first because the constructor already prints the text, which is read right
        // after make().
        gNetworkPlay = c.network;
        gTeamPlay = c.teams;
        std::unique_ptr<InfoBox> box(c.make());
        EXPECT_EQ(box->text, c.text) << c.name;
        EXPECT_EQ(BlinkingTexts(box.get()), c.blinking) << c.name;
        EXPECT_EQ(box->GetWidth(), kInfoWidth) << c.name;
        // The box is centred on x 320 and on y (480 - 100) / 2 = 190, which is 50 above the middle
        // of the screen.
        EXPECT_EQ(box->x, 320 - kInfoWidth / 2);
        EXPECT_EQ(box->y, (480 - 100) / 2 - kInfoHeight / 2);
        // A box counts itself in when built and out when destroyed. Destroying one that was never
        // drawn must leave no dirty rectangle behind.
        EXPECT_EQ(GetPanelCount(), 1) << c.name;
        box.reset();
        EXPECT_EQ(GetPanelCount(), 0);
        EXPECT_EQ(DirtyRectCount(), 0);
    }
}

TEST_F(RulesBoxTest, RulesBoxesRunOutAfterFiveSecondsAndEndBoxesAfterFifteen) {
    RaceRulesBox rules(4, 3, 3600);
    EXPECT_EQ(rules.Update(4999, nullptr), 0);
    EXPECT_EQ(rules.Update(1, nullptr), 1);
    BallAdvanceBox end(6, 5);
    EXPECT_EQ(end.timerPeriod, 15000);
}

// The 4 ticks left over become 4 * 100 / 60 = 6 hundredths, rounded down. This is the .06 in the
// race results.
TEST(MatchTime, SplitsIntoMinutesSecondsAndHundredths) {
    const ClockParts t = SplitMatchTime(7384);
    EXPECT_EQ(t.minutes, 2);
    EXPECT_EQ(t.seconds, 3);
    EXPECT_EQ(t.hundredths, 6);
}

using RaceResultTest = RulesBoxTest;

// A key of 1 marks the local rider and 0 any other. Riders ahead of the local one are listed in
// the steady text, the local line blinks over an empty line, and the title depends on the local
// place. After a local win the later riders still get places 2 and 3 but add no text. A second
// local finisher is refused with -1 and changes nothing.
TEST_F(RaceResultTest, EveryFinisherIsCountedAndTheLocalRiderGetsItsPlace) {
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        std::vector<int32_t> places;
        std::string text;
        std::vector<std::string> blinking;
    };
    const Case cases[] = {
        {"local third",
         {0, 0, 1},
         {1, 2, 3},
         "You Lose!1 ... Time 02:03.06\n2 ... Time 02:03.06\n\n",
         {"3 ... Time 02:03.06"}},
        {"local first", {1, 0, 0}, {1, 2, 3}, "You Win!\n", {"1 ... Time 02:03.06"}},
        {"second local refused",
         {0, 1, 1},
         {1, 2, -1},
         "You Lose!1 ... Time 02:03.06\n\n",
         {"2 ... Time 02:03.06"}},
    };
    for (const Case& c : cases) {
        // The qualifying time of 7400 is just above the 7384 of each finisher, so a win adds no
        // "Try Again!" lines.
        RaceResultBox box(7400);
        std::vector<int32_t> places;
        for (int32_t key : c.keys) places.push_back(box.AddFinisher(key, 7384));
        EXPECT_EQ(places, c.places) << c.name;
        EXPECT_EQ(box.text, c.text) << c.name;
        std::vector<std::string> blinking;
        for (const Blinking& b : BlinkingTexts(&box)) blinking.push_back(b.text);
        EXPECT_EQ(blinking, c.blinking) << c.name;
    }
}

TEST_F(RaceResultTest, ASlowWinnerIsToldToTryAgain) {
    // 3600 ticks are 60 seconds, shown as 01:00. The winner's 7384 is slower, so the win keeps its
    // title but gains the advice to try again.
    RaceResultBox box(3600);
    EXPECT_EQ(box.AddFinisher(1, 7384), 1);
    EXPECT_EQ(box.text, "You Win!\nQualifying Time 01:00\n\nTry Again!");
}

TEST_F(RaceResultTest, TheBoxShowsAndRegistersOnceWhenItsTimerIsSet) {
    {
        RaceResultBox hidden(3600);
        EXPECT_EQ(hidden.visible, 0);
        hidden.AddFinisher(0, 100);
        EXPECT_EQ(GetPanelCount(), 0);
    }
    EXPECT_EQ(GetPanelCount(), 0) << "never shown: nothing to unregister";
    EXPECT_EQ(DirtyRectCount(), 0);
    {
        // SetTimer is what shows and registers this box, unlike the rules boxes, which register
        // when built. The second call must not register it again, or the counts would stay above 0
        // after the single unregistering in the destructor.
        RaceResultBox box(3600);
        box.SetTimer(10000);
        box.SetTimer(10000);
        EXPECT_EQ(box.visible, 1);
        EXPECT_EQ(GetPanelCount(), 1);
        EXPECT_EQ(DirtyRectCount(), 1);
    }
    EXPECT_EQ(GetPanelCount(), 0);
    EXPECT_EQ(DirtyRectCount(), 0);
}

TEST_F(RulesBoxTest, TheResultsBoxIsPlacedAboveTheCentre) {
    // Half of 500 and half of 200 are taken from the centre point (320, 190), which puts the
    // top-left at (70, 90).
    ResultsBox box(500, 200, 30000);
    EXPECT_EQ(box.x, 320 - 250);
    EXPECT_EQ(box.y, (480 - 100) / 2 - 100);
    EXPECT_EQ(box.GetWidth(), 500);
    box.Printf("RANK\n");
    EXPECT_EQ(box.cursorY, kLineHeight);
    EXPECT_EQ(GetPanelCount(), 1);
}

} // namespace
