// The transient panels and boxes drawn with the generated fonts and box picture into a
// 640 x 480 display at 8 and 16 bits, over a plain sky, compared with golden frames: the start
// countdown, PAUSED, the end banner with a pickup and a score message, every rules and
// ball-game end box (through a blink of its value, too), and the race result box of a lost and
// of a won race.
#include "front/panels/banners.h"
#include "front/panels/messageList.h"
#include "front/panels/rulesBoxes.h"
#include "generatedArt.h"
#include "panelFixture.h"
#include "platform/display/displayPalette.h"
#include "support/golden.h"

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
        std::string error;
        ASSERT_TRUE(testsupport::WriteGeneratedPanelArt(root, &error)) << error;
        if (Depth() == 8) {
            // The game's palette: the 6 x 6 x 6 colour cube of the HUD pictures.
            port::win32::PALETTEENTRY entries[256] = {};
            for (int i = 0; i < 216; ++i)
                entries[i] = {uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51),
                              0};
            palette = display->CreatePalette(0, 256, entries, nullptr);
            display->SetPalette(palette);
            display->RealizePalette();
        }
        back = display->GetDrawRaster();
        ClearBack();
    }
    void TearDown() override {
        if (palette) display->FreePalette(palette);
        PanelTest::TearDown();
    }
    // A sky blue of the game palette, over which the black banner font shows as well as the
    // yellow ones.
    void ClearBack() { back->FillRect(display->MakeColor(102, 153, 204), 0, 0, 0, 0); }
    ::testing::AssertionResult Matches(const std::string& name) {
        if (display->Present() != 1) return ::testing::AssertionFailure() << "not presented";
        return testsupport::MatchesGolden(Shown(),
                                          "panels/" + name + std::to_string(GetParam()) + ".png");
    }
    // Runs the box's blinking value through its 1000 ms shown phase and its blank phase and
    // back, each phase drawn over a fresh sky: the blank phase matches blankGolden (when one
    // is named) and the value shown again matches shownGolden, the box's first picture.
    ::testing::AssertionResult BlinkOnce(InfoBox& box, int blankMs, const std::string& blankGolden,
                                         const std::string& shownGolden) {
        int32_t changed = 0;
        box.Update(1000, &changed);
        if (!changed) return ::testing::AssertionFailure() << "the value did not blink";
        ClearBack();
        box.Draw(back);
        if (!blankGolden.empty())
            if (auto blank = Matches(blankGolden); !blank) return blank << " (blank phase)";
        changed = 0;
        box.Update(blankMs, &changed);
        if (!changed) return ::testing::AssertionFailure() << "the value did not come back";
        ClearBack();
        box.Draw(back);
        if (auto shown = Matches(shownGolden); !shown) return shown << " (shown again)";
        return ::testing::AssertionSuccess();
    }
    DisplayPalette* palette = nullptr;
    Pixmap* back = nullptr;
};

TEST_P(PanelGolden, StartCountdown) {
    MatchCountdown countdown(3, 320, CountdownY(480), 1);
    countdown.Draw(back);
    EXPECT_TRUE(Matches("countdown"));
}

TEST_P(PanelGolden, Paused) {
    PausedBanner paused;
    paused.Draw(back);
    EXPECT_TRUE(Matches("paused"));
}

TEST_P(PanelGolden, EndBannerPickupAndScoreMessage) {
    Banner banner("TIME IS UP", 15000);
    banner.Draw(back);
    MessagePanel pickup("Stealth-coat!");
    pickup.Draw(back);
    MessageList list;
    list.SetViewRect(0, 0, 640, 395);
    SetScoreMessageTop(30);
    list.Add(new ScoreMessagePanel("Ace scores Yank-Off!", 5000));
    list.Draw(back, 1);
    SetScoreMessageTop(8);
    EXPECT_TRUE(Matches("banners"));
}

TEST_P(PanelGolden, EveryRulesAndEndBox) {
    struct Case {
        const char* name;
        std::function<InfoBox*()> make;
        int blankMs;
    };
    const Case cases[] = {
        {"raceRules", [] { return new RaceRulesBox(4, 3, 7384); }, 500},
        {"ballRules", [] { return new BallRulesBox(7384, 2, 5); }, 500},
        {"warRules", [] { return new WarRulesBox(7384, 0); }, 500},
        {"tryAgain", [] { return new BallTryAgainBox(3, 2, 5); }, 200},
        {"lose", [] { return new BallLoseBox(1, 0, 5); }, 200},
        {"advance", [] { return new BallAdvanceBox(6, 5); }, 200},
    };
    for (const Case& c : cases) {
        ClearBack();
        std::unique_ptr<InfoBox> box(c.make());
        box->Draw(back);
        EXPECT_TRUE(Matches(c.name)) << c.name;
        // Only the war box has a golden of its blank phase; every box must come back whole.
        const std::string blank = std::string(c.name) == "warRules" ? "warRulesBlank" : "";
        EXPECT_TRUE(BlinkOnce(*box, c.blankMs, blank, c.name)) << c.name;
    }
}

TEST_P(PanelGolden, RaceResultBoxes) {
    {
        // Another rider first, the local rider second and blinking, a third rider after.
        RaceResultBox box(3600);
        EXPECT_EQ(box.AddFinisher(0, 7000), 1);
        EXPECT_EQ(box.AddFinisher(1, 7384), 2);
        EXPECT_EQ(box.AddFinisher(0, 7600), 3);
        box.SetTimer(10000);
        box.Draw(back);
        EXPECT_TRUE(Matches("raceResultLose"));
        EXPECT_TRUE(BlinkOnce(box, 500, "", "raceResultLose"));
    }
    ClearBack();
    {
        // The local rider first but slower than the qualifying time.
        RaceResultBox box(3600);
        EXPECT_EQ(box.AddFinisher(1, 7384), 1);
        box.SetTimer(10000);
        box.Draw(back);
        EXPECT_TRUE(Matches("raceResultWin"));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PanelGolden, ::testing::Values(8, 16));

} // namespace
