/*
 * Checks the clock, gauges, radar, warning sounds and opponent area of the HUD by reading back
 * pixels and the values it last showed. The first tests call single helpers, while the rider tests
 * load a HUD over test pictures and give it a local rider at the origin. DrawAll sets the shown
 * state and Refresh then compares the rider with it, so a test draws everything once before it
 * checks a refresh.
 */
#include "front/panels/hudPanel.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "panelFixture.h"
#include "platform/core/vector.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netSession.h"
#include "support/savedGlobals.h"
#include "world/base.h"
#include "world/frameLoop.h"
#include "world/gate.h"
#include "world/levelFormat.h"
#include "world/marker.h"
#include "world/pillar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using HudTest = testsupport::PanelTest;

TEST(HudClock, ShowsMinutesModuloAHundred) {
    struct Case {
        int32_t seconds;
        const char* shown;
    };
    // 754 seconds are 12 * 60 + 34. 5999 is the last value before the minutes wrap, and 6000, a
    // hundred minutes, shows as zero again.
    const Case cases[] = {{0, "00:00"}, {754, "12:34"}, {6000, "00:00"}, {5999, "99:59"}};
    for (const Case& c : cases) {
        // Each of the five cells is a string of its own, the colon included, and joining them
        // gives the text.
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
        // The centre pixel is (100, 50). A point 50 units ahead moves 40 * 50 / 100 = 20 pixels to
        // x = 120; the same distance to the left moves 20 * 0.5 = 10 pixels up to y = 40.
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
    // The overlay is filled with its own colour key, so it draws nothing and the pixels read below
    // come from the background or the fill.
    overlay->SetColorKey(0);
    overlay->FillRect(0, 0, 0, 100, 4);
    struct Case {
        float level;
        int columns;
    };
    // Levels outside 0 to 1 are clamped, and a level that is not a number counts as empty.
    const Case cases[] = {{0.0f, 0},   {0.5f, 50}, {1.0f, 100},
                          {1.5f, 100}, {-2.0f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases) {
        target->FillRect(0, 0, 0, 200, 10);
        hud.DrawGauge(target, 20, 3, back, fill, overlay, c.level);
        int columns = 0;
        // Row 4 lies inside the gauge, which covers rows 3 to 6 and columns 20 to 119. Column 119
        // is therefore the last that can be filled and 120 the first beyond it.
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
    // No pictures were written for this test, so Load fails. Drawing and refreshing must then do
    // nothing instead of using rasters that don't exist.
    EXPECT_EQ(hud.Load(), 0);
    EXPECT_EQ(hud.created, 0);
    Pixmap* target = CreatePanelRaster(640, 480, 0);
    hud.DrawAll(target);
    EXPECT_EQ(hud.Refresh(target, 0), 0);
    EXPECT_EQ(hud.Refresh(target, 1), 0);
    delete target;
}

// A created HUD over the test pictures with a local rider at the origin, heading 0.
class HudRiderTest : public testsupport::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The pictures must be in place before Load, which fails without them, and the phase lists
        // are made anew before the first rider is created.
        testsupport::WriteHudPictures(root);
        DestroyPhaseLists();
        CreatePhaseLists();
        gGameMode = kModeWar;
        ASSERT_EQ(hud.Load(), 1);
        local = new Rider(0, Vec3{0.0f, 0.0f, 0.0f}, 0.0f, 1);
        gLocalRider = local;
        hud.rider = local;
        // Records the sound's number instead of playing it. The lambda captures nothing, which is
        // why gCues is a static member.
        hud.playCue = [](int32_t index) { gCues.push_back(index); };
        gCues.clear();
        target = CreatePanelRaster(640, 480, 0);
    }
    // The HUD is unloaded while its rider still exists. The loops delete the list heads until none
    // is left, which relies on each deleted node unlinking itself, and the phase lists go after
    // the objects.
    void TearDown() override {
        delete target;
        hud.Unload();
        gLocalRider = nullptr;
        while (ListNode* node = gRiders.head) delete node;
        while (ListNode* node = gRockets.head) delete node;
        PurgeKilledObjects();
        ClearTeams();
        gGameMode = kModeBall;
        DestroyPhaseLists();
        PanelTest::TearDown();
    }
    Rocket* Cycle(const Vec3& at, int32_t type) {
        // The marker gives the rocket its starting place and ends with this call.
        StartMarker place(at);
        return new Rocket(type, &place);
    }
    // The radar raster's pixel where a point 100 or more units away along +x lands.
    uint32_t RadarPixel(const Vec3& at) {
        // Uses the HUD's own projection around the origin with heading 0, so it matches the drawn
        // dots only while the local rider stays where SetUp put it.
        int32_t p[2];
        hud.ProjectToRadar(p, at, hud.radarHalfWidth, hud.radarHalfHeight, Vec3{}, 0.0f);
        return hud.radarRaster->GetPixel(p[0], p[1]);
    }
    static std::vector<int32_t> gCues;
    HudPanel hud;
    Rider* local = nullptr;
    Pixmap* target = nullptr;
};
std::vector<int32_t> HudRiderTest::gCues;

TEST_F(HudRiderTest, StealthyAndHeavyCyclesLeaveNoDot) {
    // The six points lie about 60 units out in different directions, so no dot can cover another.
    const Vec3 onFoot{0.0f, 60.0f, 0.0f}, ridden{60.0f, 0.0f, 0.0f}, empty{-60.0f, 0.0f, 0.0f},
        heavy{0.0f, -60.0f, 0.0f}, stealth{42.0f, 42.0f, 0.0f}, emptyStealth{-42.0f, -42.0f, 0.0f};
    new Rider(1, onFoot, 0.0f, 0);
    Rider* rider = new Rider(2, ridden, 0.0f, 0);
    rider->PlaceOnRocket(Cycle(ridden, 0));
    Cycle(empty, 0);
    Rider* heavyRider = new Rider(3, heavy, 0.0f, 0);
    heavyRider->PlaceOnRocket(Cycle(heavy, 8));
    Rider* hidden = new Rider(4, stealth, 0.0f, 0);
    hidden->PlaceOnRocket(Cycle(stealth, 0));
    // Only the coat sets this cycle apart from the red one above, as both are of type 0 and have a
    // rider.
    hidden->rocket->coat = kCoatStealth;
    Cycle(emptyStealth, 0)->coat = kCoatStealth;
    hud.DrawRadar(target);
    EXPECT_EQ(RadarPixel(onFoot), hud.colors[4]) << "white: on foot";
    EXPECT_EQ(RadarPixel(ridden), hud.colors[6]) << "red: on a cycle";
    EXPECT_EQ(RadarPixel(empty), hud.colors[3]) << "green: an empty cycle";
    for (const Vec3& none : {heavy, stealth, emptyStealth}) {
        const uint32_t pixel = RadarPixel(none);
        // Compares with the whole colour table, so a dot in an unexpected colour fails as well.
        for (uint32_t colour : hud.colors) EXPECT_NE(pixel, colour) << none.x << "," << none.y;
    }
    EXPECT_EQ(RadarPixel(Vec3{}), hud.colors[4]) << "the HUD's own rider on the centre";
}

TEST_F(HudRiderTest, WarningSoundsPlayOnCrossingsOnly) {
    local->PlaceOnRocket(Cycle(Vec3{}, 0));
    local->rocket->engineHeat = 0.5f;
    local->health = 0.5f;
    // Makes 0.5 the shown value of both gauges, the side from which the first step crosses.
    hud.DrawAll(target);
    struct Step {
        float heat, health;
        std::vector<int32_t> cues;
    };
    // The steps build on each other, as a sound depends on the value shown before. Heat warns on
    // rising to 0.8 and health on falling to 0.2; the third step goes back so that the fourth can
    // cross again.
    const Step steps[] = {
        {0.85f, 0.15f, {kSoundEngineHot, kSoundHealthLow}}, // both cross
        {0.9f, 0.1f, {}},                                   // still beyond: nothing
        {0.5f, 0.5f, {}},                                   // back: nothing
        {0.8f, 0.2f, {kSoundEngineHot, kSoundHealthLow}},   // the limits themselves count
    };
    for (const Step& s : steps) {
        gCues.clear();
        local->rocket->engineHeat = s.heat;
        local->health = s.health;
        EXPECT_EQ(hud.Refresh(target, 0), 1);
        EXPECT_EQ(gCues, s.cues) << s.heat << " " << s.health;
    }
    // A change below the threshold (1 / the gauge height of 10) is not shown.
    local->health = 0.25f;
    hud.Refresh(target, 0);
    EXPECT_EQ(hud.shownHealth, 0.2f);
    // The change is measured from the value shown, not from the last one seen: 0.31 - 0.2 is more
    // than 0.1, although neither step, 0.05 or 0.06, reaches it.
    local->health = 0.31f;
    hud.Refresh(target, 0);
    EXPECT_EQ(hud.shownHealth, 0.31f) << "small changes that add up are";
}

TEST_F(HudRiderTest, ARiderWithoutACycleShowsNoHeatAndPlaysNoHeatSound) {
    hud.DrawAll(target);
    // The local rider has no rocket here. -1 lies below the gauge's range, so it can't be mistaken
    // for a cold engine.
    EXPECT_EQ(hud.shownHeat, -1.0f);
    hud.Refresh(target, 0);
    EXPECT_TRUE(gCues.empty());
}

TEST_F(HudRiderTest, ARaceShowsTheNextGateAndTheLineToItAndGreyOnlyForTheGateAfter) {
    gGameMode = kModeRace;
    auto makeGate = [](const Vec3& a, const Vec3& b) {
        GateRecord record;
        record.pillarA.position = a;
        record.pillarB.position = b;
        Gate* gate = Gate::CreateFromRecord(record);
        if (gate) {
            // Sets the end points to exactly the given positions, so the pixel checks don't depend
            // on what the creation works out from the pillars.
            gate->pointA = a;
            gate->pointB = b;
        }
        return gate;
    };
    // The middle of this gate is (50, 0), so a line to the rider at the origin passes through (25,
    // 0), the point checked below.
    const Vec3 a{50.0f, 10.0f, 0.0f}, b{50.0f, -10.0f, 0.0f};
    Gate* next = makeGate(a, b);
    ASSERT_NE(next, nullptr);
    local->currentGate = next;
    const uint32_t yellow = hud.colors[1], grey = hud.colors[2];
    auto count = [&](uint32_t colour) {
        int n = 0;
        for (int32_t y = 0; y < hud.radarRaster->height; ++y)
            for (int32_t x = 0; x < hud.radarRaster->width; ++x)
                n += hud.radarRaster->GetPixel(x, y) == colour;
        return n;
    };
    hud.DrawRadar(target);
    EXPECT_EQ(RadarPixel(a), yellow);
    EXPECT_EQ(RadarPixel(b), yellow);
    EXPECT_EQ(RadarPixel(Vec3{25.0f, 0.0f, 0.0f}), yellow) << "the line from the gate to the rider";
    EXPECT_EQ(count(grey), 0) << "no gate after the next: nothing grey";

    // Behind the rider and to the left, well away from the yellow gate and its line.
    Gate* after = makeGate(Vec3{-30.0f, 40.0f, 0.0f}, Vec3{-30.0f, 60.0f, 0.0f});
    ASSERT_NE(after, nullptr);
    local->nextGate = after;
    hud.DrawRadar(target);
    EXPECT_EQ(RadarPixel(after->pointA), grey);
    EXPECT_GT(count(grey), 10) << "the grey line between the two gates";
    // The rider outlives the gates until TearDown, so it must not keep pointers to them. The
    // pillars are deleted first because they are reached through the gate.
    local->currentGate = local->nextGate = nullptr;
    for (Gate* gate : {next, after}) {
        delete gate->pillarA;
        delete gate->pillarB;
        delete gate;
    }
}

TEST_F(HudRiderTest, InNetworkPlayTheOpponentAreaFollowsTheNearestOpponent) {
    // Puts the network flag back when the test ends, even if a check fails.
    testsupport::SavedGlobals globals(gNetworkPlay);
    gNetworkPlay = 1;
    Rider* nearer = new Rider(1, Vec3{10.0f, 0.0f, 0.0f}, 0.0f, 0);
    Rider* farther = new Rider(3, Vec3{15.0f, 0.0f, 0.0f}, 0.0f, 0);
    nearer->SetName("Near");
    farther->SetName("Far");
    const uint32_t mark = gDisplay->MakeColor(255, 0, 255);
    // A small magenta mark inside the opponent area shows whether that area was painted: it
    // survives if the area is left alone and vanishes if it is drawn again.
    auto markArea = [&] { target->FillRect(mark, 460, hud.y + 4, 2, 2); };
    auto marked = [&] { return target->GetPixel(460, hud.y + 4) == mark; };
    hud.DrawAll(target);
    EXPECT_EQ(gShownOpponent, nearer);
    markArea();
    hud.Refresh(target, 0);
    EXPECT_TRUE(marked()) << "the same opponent: the area is left alone";
    // At 5 units this rider is now closer than the other at 10, so the shown opponent must change.
    farther->position = Vec3{5.0f, 0.0f, 0.0f};
    hud.Refresh(target, 0);
    EXPECT_EQ(gShownOpponent, farther);
    EXPECT_FALSE(marked()) << "another opponent: the area is drawn again";
    markArea();
    hud.DrawAll(target);
    EXPECT_FALSE(marked()) << "a full redraw always draws the area";
    EXPECT_EQ(gShownOpponent, farther);
}

} // namespace

namespace {

TEST_F(HudRiderTest, TheAcceleratedDisplayComposesInACopyOfTheHudPicture) {
    // The display kind has to change between Unload and Load, because the loaded HUD was set up
    // for the earlier kind.
    hud.Unload();
    gDisplay->kind = kDisplayAccelerated;
    ASSERT_EQ(hud.Load(), 1);
    hud.rider = local;
    // Full health gives the gauge the most to paint before the picture's pixel is compared.
    local->health = 1.0f;
    const uint32_t before = hud.background->GetPixel(60, 15);
    hud.DrawAll(target);
    EXPECT_EQ(hud.background->GetPixel(60, 15), before)
        << "the picture under the gauges and the opponent area stays clean";
    EXPECT_EQ(hud.y, 480 - hud.height);
    // Unloads while the display is still marked accelerated, then restores the globals. TearDown
    // unloads once more, so a second Unload must do no harm.
    hud.Unload();
    gDisplay->kind = kDisplayWindowed;
    gHudAccelerated = 0;
}

} // namespace
