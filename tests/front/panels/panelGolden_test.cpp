// The panels drawn into a 640 x 480 display at 8 and 16 bits, compared with golden frames:
// the HUD band with a countdown, a rules box and PAUSED; the race result box with finishers
// and a score message in the message list; the results box; the high-score box with a
// half-typed name and its caret.
#include "front/panels/banners.h"
#include "front/panels/highScoreBox.h"
#include "front/panels/hudPanel.h"
#include "front/panels/messageList.h"
#include "front/panels/rulesBoxes.h"
#include "front/panels/textEntryPanel.h"
#include "match/playState.h"
#include "panelFixture.h"
#include "platform/display/displayPalette.h"
#include "platform/display/rsutils.h"
#include "support/golden.h"
#include "world/level.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class PanelGolden : public testsupport::PanelTest, public ::testing::WithParamInterface<int> {
protected:
    int Depth() const override { return GetParam(); }
    void SetUp() override {
        PanelTest::SetUp();
        testsupport::WriteHudPictures(root);
        if (Depth() == 8) {
            port::win32::PALETTEENTRY entries[256];
            Make332Palette(entries);
            palette = display->CreatePalette(0, 256, entries, nullptr);
            display->SetPalette(palette);
            display->RealizePalette();
        }
        back = display->GetDrawRaster();
        back->FillRect(display->MakeColor(0, 0, 0), 0, 0, 0, 0);
    }
    void TearDown() override {
        gHud->Unload();
        if (palette) display->FreePalette(palette);
        PanelTest::TearDown();
    }
    ::testing::AssertionResult Matches(const std::string& name) {
        if (display->Present() != 1) return ::testing::AssertionFailure() << "not presented";
        return testsupport::MatchesGolden(Shown(),
                                          "panels/" + name + std::to_string(GetParam()) + ".png");
    }
    DisplayPalette* palette = nullptr;
    Pixmap* back = nullptr;
};

TEST_P(PanelGolden, HudCountdownRulesAndPaused) {
    ASSERT_EQ(gHud->Load(), 1);
    gHud->DrawAll(back);
    BallRulesBox rules(7384, 2, 5);
    rules.Draw(back);
    MatchCountdown countdown(3, 320, CountdownY(480), 1);
    countdown.Draw(back);
    PausedBanner paused;
    paused.Draw(back);
    EXPECT_TRUE(Matches("hud"));
}

TEST_P(PanelGolden, EveryRulesAndEndBox) {
    struct Case {
        const char* name;
        std::function<InfoBox*()> make;
    };
    const Case cases[] = {
        {"raceRules", [] { return new RaceRulesBox(4, 3, 7384); }},
        {"ballRules", [] { return new BallRulesBox(7384, 0, 5); }},
        {"warRules", [] { return new WarRulesBox(7384, 0); }},
        {"tryAgain", [] { return new BallTryAgainBox(3, 2, 5); }},
        {"lose", [] { return new BallLoseBox(1, 0, 5); }},
        {"advance", [] { return new BallAdvanceBox(6, 5); }},
    };
    for (const Case& c : cases) {
        back->FillRect(display->MakeColor(0, 0, 0), 0, 0, 0, 0);
        std::unique_ptr<InfoBox> box(c.make());
        box->Draw(back);
        EXPECT_TRUE(Matches(c.name)) << c.name;
    }
}

TEST_P(PanelGolden, RaceResultAndScoreMessage) {
    RaceResultBox box(3600);
    box.AddFinisher(0, 7000);
    box.AddFinisher(1, 7384);
    box.SetTimer(10000);
    box.Draw(back);
    MessageList list;
    list.SetViewRect(0, 0, 640, 395);
    SetScoreMessageTop(20);
    list.Add(new ScoreMessagePanel("Ace scores! (100 points)", 5000));
    list.Draw(back, 1);
    SetScoreMessageTop(8);
    EXPECT_TRUE(Matches("raceResult"));
}

TEST_P(PanelGolden, ResultsTable) {
    ResultsBox box(500, 120, 30000);
    box.Printf("RANK\n");
    box.cursorX = box.lineStartX = 60;
    box.cursorY = 0;
    box.Printf("PLAYER");
    box.cursorX = 300;
    box.Printf("SCORE\n");
    box.Printf("Ace");
    box.cursorX = 300;
    box.Printf("%d\n", 900);
    box.Draw(back);
    EXPECT_TRUE(Matches("results"));
}

TEST_P(PanelGolden, HighScoresWithAHalfTypedName) {
    const int32_t mode = gGameMode, points = gPointsToWin;
    gGameMode = kModeBall;
    gPointsToWin = 5;
    {
        HighScoreBox box("golden", "Rocket Ball", "Sample", nullptr, 640, 480 - 85);
        ASSERT_EQ(box.InsertScore(8), 4);
        for (int code : {int('Z'), int('e'), int('e')}) QueueTypedKey(code);
        box.Update(16, nullptr);
        box.zoomActive = 0;
        box.Draw(back);
        EXPECT_TRUE(Matches("highScores"));
        box.tableRedraw = 0;
    }
    gGameMode = mode;
    gPointsToWin = points;
}

INSTANTIATE_TEST_SUITE_P(Depths, PanelGolden, ::testing::Values(8, 16));

} // namespace
