#include "front/panels/hudPanel.h"
#include "panelFixture.h"
#include "platform/core/vector.h"
#include "platform/display/displayDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using HudTest = testsupport::PanelTest;

TEST(HudClock, ShowsMinutesModuloAHundred) {
    struct Case {
        int32_t seconds;
        const char* shown;
    };
    const Case cases[] = {{0, "00:00"}, {754, "12:34"}, {6000, "00:00"}, {5999, "99:59"}};
    for (const Case& c : cases) {
        char digits[5][4];
        FormatClockDigits(c.seconds, digits);
        std::string shown;
        for (const auto& d : digits) shown += d;
        EXPECT_EQ(shown, c.shown) << c.seconds;
    }
}

TEST(HudRadar, DistancesReachTheRimAtAHundredUnits) {
    HudPanel hud;
    hud.radarRadius = 40;
    hud.radarAspect = 0.5f;
    const Vec3 centre{10.0f, 20.0f, 0.0f};
    struct Case {
        Vec3 at;
        float heading;
        int32_t x, y;
    };
    const Case cases[] = {
        {{60.0f, 20.0f, 3.0f}, 0.0f, 120, 50},  // 50 units along the heading: half the radius
        {{260.0f, 20.0f, 0.0f}, 0.0f, 140, 50}, // 250 units: on the rim
        {{10.0f, 70.0f, 0.0f}, 90.0f, 120, 50}, // the heading turns the radar
        {{10.0f, 70.0f, 0.0f}, 0.0f, 100, 40},  // to the left of the heading: up, squeezed
        {{10.0f, 20.0f, 0.0f}, 0.0f, 100, 50},  // the rider itself: the centre
    };
    for (const Case& c : cases) {
        int32_t out[2];
        hud.ProjectToRadar(out, c.at, 100, 50, centre, c.heading);
        EXPECT_EQ(out[0], c.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(out[1], c.y) << c.at.x << "," << c.at.y;
    }
}

TEST_F(HudTest, GaugeFillsTheLevelsShareOfItsWidthAndNoMore) {
    HudPanel hud;
    Pixmap* back = CreatePanelRaster(100, 4, 0);
    Pixmap* fill = CreatePanelRaster(100, 4, 0);
    Pixmap* overlay = CreatePanelRaster(100, 4, 1);
    Pixmap* target = CreatePanelRaster(200, 10, 0);
    const uint32_t dark = gDisplay->MakeColor(0, 0, 64);
    const uint32_t bright = gDisplay->MakeColor(0, 255, 0);
    back->FillRect(dark, 0, 0, 100, 4);
    fill->FillRect(bright, 0, 0, 100, 4);
    overlay->SetColorKey(0);
    overlay->FillRect(0, 0, 0, 100, 4);
    struct Case {
        float level;
        int columns;
    };
    const Case cases[] = {{0.0f, 0},   {0.5f, 50}, {1.0f, 100},
                          {1.5f, 100}, {-2.0f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases) {
        target->FillRect(0, 0, 0, 200, 10);
        hud.DrawGauge(target, 20, 3, back, fill, overlay, c.level);
        int columns = 0;
        for (int x = 0; x < 200; ++x) columns += target->GetPixel(x, 4) == bright ? 1 : 0;
        EXPECT_EQ(columns, c.columns) << c.level;
        EXPECT_EQ(target->GetPixel(20 + 99, 4), c.columns == 100 ? bright : dark);
        EXPECT_NE(target->GetPixel(120, 4), bright) << "nothing beyond the gauge";
    }
    target->FillRect(0, 0, 0, 200, 10);
    hud.DrawGauge(target, 20, 3, back, nullptr, overlay, 1.0f);
    EXPECT_EQ(target->GetPixel(30, 4), dark) << "no fill: the background and overlay only";
    delete back;
    delete fill;
    delete overlay;
    delete target;
}

TEST_F(HudTest, WithoutItsPicturesTheHudStaysUncreated) {
    HudPanel hud;
    EXPECT_EQ(hud.Load(), 0);
    EXPECT_EQ(hud.created, 0);
    Pixmap* target = CreatePanelRaster(640, 480, 0);
    hud.DrawAll(target);
    EXPECT_EQ(hud.Refresh(target, 0), 0);
    EXPECT_EQ(hud.Refresh(target, 1), 0);
    delete target;
}

} // namespace
