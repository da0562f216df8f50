/*
 * Checks what a match builds on a display: the rider portraits, the two view cameras with their
 * render flags, and HUD text drawn into a pixmap. Each test calls Make first, since the pictures
 * and views need a display. Portraits and cameras are kept in globals, so the fixture frees them
 * before the display goes. The text test reads single pixels to find where an item landed.
 */
#include "../platform/displayFixture.h"
#include "match/frontServices.h"
#include "match/gameSystems.h"
#include "match/matchHud.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class GameSystems : public testsupport::DisplayTest {
protected:
    // The portraits and cameras are freed while the display still exists, and the pointers are
    // nulled so that the next test starts with none. The loop takes each pointer by reference, or
    // only a copy would be nulled. gActiveView is the first camera under another name, so it is
    // cleared but not deleted.
    void TearDown() override {
        for (Pixmap*& portrait : gPortraits) {
            delete portrait;
            portrait = nullptr;
        }
        delete gFirstViewCamera;
        gFirstViewCamera = nullptr;
        delete gSecondViewCamera;
        gSecondViewCamera = nullptr;
        gActiveView = nullptr;
        gLowResolution = 0;
        testsupport::DisplayTest::TearDown();
    }
};

TEST_F(GameSystems, MissingPortraitsAreKeyedBlanksWithOneWarning) {
    Make(16);
    port::win32::ResetShownBoxes();
    LoadRiderPortraits(); // the test tree holds no HUD pictures
    int warnings = 0;
    for (int i = 0; i < port::win32::ShownBoxCount(); ++i) {
        if (port::win32::GetShownBox(i).text.find("portrait") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(port::win32::ShownBoxCount(), 1) << "no loader error box for a missing picture";
    for (int type = 0; type < kPortraitCount; ++type) {
        ASSERT_NE(gPortraits[type], nullptr) << type;
        EXPECT_GT(gPortraits[type]->width, 0);
        EXPECT_EQ(gPortraits[type]->GetPixel(0, 0), gPortraits[type]->GetColorKey());
    }
    // Rider types outside the table look up portrait 0.
    for (int type : {-1, 8, 1000}) EXPECT_EQ(GetPortrait(type), gPortraits[0]) << type;
    EXPECT_EQ(GetPortrait(5), gPortraits[5]);
}

TEST_F(GameSystems, TheFirstViewIsTheActiveOneAndLowResolutionHalvesIt) {
    Make(16);
    gLowResolution = 1;
    SetUpCameras(640, 480);
    ASSERT_NE(gFirstViewCamera, nullptr);
    EXPECT_NE(gSecondViewCamera, nullptr);
    EXPECT_EQ(gActiveView, gFirstViewCamera);
    EXPECT_EQ(gFirstViewCamera->viewportWidth, 320);
    EXPECT_EQ(gFirstViewCamera->viewportHeight, 240);
    EXPECT_EQ(GetFirstViewCamera(), gFirstViewCamera->camera);

    gModelDetail = 1;
    gFloorTextures = 0;
    ApplyViewRenderFlags();
    // Detail 1 gives 8 and missing floor textures give 2, so both views hold 8 + 2 = 10.
    EXPECT_EQ(gFirstViewCamera->renderFlags, 10);
    EXPECT_EQ(gSecondViewCamera->renderFlags, 10);
    struct Case {
        int32_t detail, floor;
        uint32_t flags;
    };
    // Detail 0 gives 4, detail 1 gives 8 and detail 2 gives nothing; switching the floor textures
    // off adds 2.
    for (const Case& c : {Case{0, 1, 4}, Case{1, 1, 8}, Case{2, 1, 0}, Case{2, 0, 2}}) {
        gModelDetail = c.detail;
        gFloorTextures = c.floor;
        EXPECT_EQ(ViewRenderFlags(), c.flags) << c.detail << " " << c.floor;
    }
}

} // namespace

namespace {

using HudTextDraw = testsupport::DisplayTest;

TEST_F(HudTextDraw, ANegativeXDrawsFromTheRightEdge) {
    Make(16);
    HudText right(FontSpec{kHudFont, 0, 0, 0}, -20, 8, 0, "Gate %d", 1);
    HudText left(FontSpec{kHudFont, 0, 0, 0}, 12, 8, 0, "Lap %d", 1);
    EXPECT_EQ(right.alignment, 2);
    EXPECT_EQ(right.x, 20);
    EXPECT_EQ(right.redraw, 1);
    EXPECT_EQ(left.alignment, 0);
    std::unique_ptr<Pixmap> target(display->CreatePixmap(640, 480, 0, nullptr, 0, nullptr));
    ASSERT_NE(target, nullptr);
    const uint32_t ink = display->MakeColor(255, 255, 255);
    // A solid 10 by 5 raster stands in for the text, so that its edges are known to the pixel.
    for (HudText* item : {&right, &left}) {
        item->raster = display->CreatePixmap(10, 5, 0, nullptr, 0, nullptr);
        ASSERT_NE(item->raster, nullptr);
        item->raster->FillRect(ink, 0, 0, 10, 5);
        item->Draw(target.get());
    }
    // The right item covers columns 640 - 20 - 10 = 610 to 619 and rows 8 to 12, so column 620
    // must stay free of ink.
    EXPECT_EQ(target->GetPixel(640 - 20 - 10, 8), ink)
        << "the raster ends 20 pixels from the right";
    EXPECT_EQ(target->GetPixel(640 - 20 - 1, 12), ink);
    EXPECT_NE(target->GetPixel(640 - 20, 8), ink);
    EXPECT_EQ(target->GetPixel(12, 8), ink);
    EXPECT_NE(target->GetPixel(11, 8), ink);
    right.visible = 0;
    // The ink of the first draw has to be wiped, or it would still be at column 610 and the check
    // of the hidden item would fail.
    target->FillRect(0, 0, 0, 640, 480);
    right.Draw(target.get());
    EXPECT_NE(target->GetPixel(640 - 20 - 10, 8), ink) << "a hidden item draws nothing";
    for (HudText* item : {&right, &left}) {
        delete item->raster;
        item->raster = nullptr;
    }
}

} // namespace
