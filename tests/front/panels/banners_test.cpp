/*
 * Runs countdowns, banners and the score message on a 640 by 480 screen and checks them through
 * their fields, the panel count and the dirty rectangle count. Time passes only through Update
 * calls, whose result of 1 means that the panel has run out. The match countdown also feeds the
 * announcer queue and starts the music, so its test resets that shared state on both sides.
 */
#include "front/panels/banners.h"
#include "front/panels/messageList.h"
#include "match/announcer.h"
#include "match/matchHud.h"
#include "panelFixture.h"
#include "platform/display/displayDevice.h"
#include "platform/sound/song.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::kCharWidth;
using testsupport::TextWidth;

using BannersTest = testsupport::PanelTest;

// Follows the links from the head without removing anything, so the result is in queue order, and
// empty for a null head.
std::vector<int32_t> Queued() {
    std::vector<int32_t> entries;
    for (AnnouncementNode* node = gAnnouncerQueue; node; node = node->next)
        entries.push_back(node->entry);
    return entries;
}

TEST_F(BannersTest, ACountdownStepsOneNumberPerTimerRunOut) {
    CountdownPanel countdown(3, 320, 100, 1);
    EXPECT_EQ(GetPanelCount(), 1);
    EXPECT_EQ(DirtyRectCount(), 1);
    EXPECT_EQ(countdown.Update(1000, nullptr), 0);
    EXPECT_EQ(countdown.number->value, 2);
    // With a period of 1000 ms, 3 becomes 2, then 1, and the third update ends the countdown.
    EXPECT_EQ(countdown.Update(1000, nullptr), 0);
    EXPECT_EQ(countdown.Update(1000, nullptr), 1);
    EXPECT_EQ(DirtyRectCount(), 1) << "one rectangle while it exists";

    CountdownPanel slow(5, 320, 100, 1);
    EXPECT_EQ(slow.Update(5000, nullptr), 0);
    EXPECT_EQ(slow.number->value, 4) << "one step per update, no carry-over";
}

TEST_F(BannersTest, TheMatchCountdownGivesHalfItsTimeAndAnnouncesEachNumber) {
    ResetAnnouncer();
    {
        // The inner scope destroys the countdown before the two counts below are checked for zero.
        MatchCountdown countdown(3, 320, CountdownY(480), 1);
        EXPECT_EQ(countdown.number->y, 125);
        EXPECT_EQ(countdown.Update(1, nullptr), 0);
        EXPECT_EQ(countdown.number->timerRemaining, 1000) << "1 ms passes 0 ms on";
        EXPECT_EQ(countdown.Update(2000, nullptr), 0);
        EXPECT_EQ(countdown.Update(2000, nullptr), 0);
        // Both values are set wrong on purpose, so the checks below pass only if the last update
        // changes them.
        gCurrentPlaylist = nullptr;
        gGameMusic.activeCount = 1;
        EXPECT_EQ(countdown.Update(2000, nullptr), 1);
        EXPECT_EQ(Queued(), (std::vector<int32_t>{160, 159, 158}));
        EXPECT_EQ(gCurrentPlaylist, &gGameMusic) << "the match music starts with the match";
        EXPECT_EQ(gGameMusic.activeCount, gGameMusic.trackCount) << "from all of its tracks";
    }
    EXPECT_EQ(GetPanelCount(), 0);
    EXPECT_EQ(DirtyRectCount(), 0);
    ResetAnnouncer();
}

TEST_F(BannersTest, BannersStandAboveTheCentreAndReplacingOneRestoresTheCount) {
    Banner banner("WINNER", 15000);
    EXPECT_EQ(banner.x, 320 - TextWidth("WINNER") / 2);
    EXPECT_EQ(banner.y, (480 - 100) / 2 - testsupport::kLineHeight / 2 - 96);
    EXPECT_EQ(banner.Update(15000, nullptr), 1);

    // Taken while the first banner still exists, so the counts below are relative to it.
    const int32_t count = GetPanelCount();
    const int rects = DirtyRectCount();
    Panel* slot = new MessagePanel("Cable: Barbed Wire");
    EXPECT_EQ(slot->x, 320 - TextWidth("Cable: Barbed Wire") / 2);
    delete slot;
    slot = new PausedBanner;
    EXPECT_EQ(GetPanelCount(), count + 1);
    EXPECT_EQ(DirtyRectCount(), rects + 1);
    auto* paused = static_cast<PausedBanner*>(slot);
    EXPECT_EQ(paused->text, "PAUSED");
    EXPECT_EQ(paused->blankPanel->raster, nullptr) << "over the view the blank shows nothing";
    EXPECT_EQ(paused->Update(1000000, nullptr), 0) << "PAUSED never runs out";
    delete slot;
    EXPECT_EQ(GetPanelCount(), count);
    EXPECT_EQ(DirtyRectCount(), rects);
}

TEST_F(BannersTest, TheScoreMessageKeepsClearOfTheHomeScore) {
    SetScoreMessageTop(30);
    const std::string text(10, 'S'); // 50 wide: centred at 295
    struct Case {
        int homeChars;
        int32_t x;
    };
    // r = 260: 295 <= 300, so r + 40; r = 250: 295 > 290, so centred.
    const Case cases[] = {{52, 300}, {51, 295}, {50, 295}};
    // With 51 characters r is 255, and 255 + 40 = 295 equals the centred position, so both rules
    // meet there.
    for (const Case& c : cases) {
        gHomeScoreItem =
            new HudText(FontSpec{"ylws01s"}, 12, 8, 0, std::string(c.homeChars, 'H').c_str(), 0);
        ScoreMessagePanel message(text.c_str(), 5000);
        EXPECT_EQ(message.x, c.x) << c.homeChars;
        EXPECT_EQ(message.y, 30);
        int32_t sx = 0;
        message.shownPanel->GetPos(&sx, nullptr);
        EXPECT_EQ(sx, c.x);
        // The pointer is cleared with the delete, because the message outlives the item until the
        // end of the round.
        delete gHomeScoreItem;
        gHomeScoreItem = nullptr;
    }
    EXPECT_EQ(GetPanelCount(), 0) << "the score message is not transient";
    SetScoreMessageTop(8);
}

} // namespace
