// The race's place item follows the local rider's rank at each HUD refresh.
#include "front/view/gameView.h"
#include "front/view/viewFixture.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/rider.h"
#include "world/gate.h"
#include "world/level.h"
#include "world/pillar.h"

#include <gtest/gtest.h>

namespace {

class RacePlaceTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        savedMode = gGameMode;
        savedGates = gGatesPerLap;
        savedLaps = gLaps;
        gGameMode = kModeRace;
        gGatesPerLap = 3;
        gLaps = 2;
        GateRecord record;
        record.position = {100.0f, 100.0f, 0.0f};
        record.number = 1;
        gate = Gate::CreateFromRecord(record);
        for (Rider*& rider : riders) {
            rider = new Rider(0, record.position, 0.0f, 0);
            rider->nextGate = gate;
        }
        gLocalRider = riders[0];
        gLastShownPlace = 1;
    }
    void TearDown() override {
        gPlaceItem = nullptr;
        gLocalRider = nullptr;
        for (Rider* rider : riders) delete rider;
        // The gate's pillars are listed objects of their own (a level unload deletes them).
        delete gate->pillarA;
        delete gate->pillarB;
        delete gate;
        gLastShownPlace = 1;
        gGameMode = savedMode;
        gGatesPerLap = savedGates;
        gLaps = savedLaps;
        ViewSceneTest::TearDown();
    }
    static HudText* MakeItem() {
        return new HudText(FontSpec{kHudFont, 0, 0, 0}, kPlaceLineX, kHudLineY, 0, "Place: %d", 1);
    }

    Gate* gate = nullptr;
    Rider* riders[3] = {};
    int32_t savedMode = 0, savedGates = 0, savedLaps = 0;
};

} // namespace

TEST_F(RacePlaceTest, ThePlaceItemShowsTheLocalRidersRankAsItChanges) {
    HudText* item = MakeItem();
    gPlaceItem = item;
    Rider* local = riders[0];
    struct Step {
        int32_t localGates, rivalGates, shown;
    } steps[] = {{0, 1, 3}, {0, 2, 3}, {2, 1, 1}, {2, 3, 3}};
    for (const Step& s : steps) {
        local->gatesPassed = s.localGates;
        riders[1]->gatesPassed = riders[2]->gatesPassed = s.rivalGates;
        RefreshRacePlace();
        EXPECT_EQ(local->place + 1, s.shown);
        EXPECT_EQ(item->value, s.shown) << s.localGates << " " << s.rivalGates;
        EXPECT_EQ(item->text, "Place: " + std::to_string(s.shown));
    }

    // The next match's item starts at 1 although the last shown place was third.
    ASSERT_EQ(gLastShownPlace, 2);
    delete item;
    item = MakeItem();
    gPlaceItem = item;
    RefreshRacePlace();
    EXPECT_EQ(item->value, 3);

    // A rider past its last gate keeps the place it was shown.
    local->nextGate = nullptr;
    local->gatesPassed = 5;
    RefreshRacePlace();
    EXPECT_EQ(local->place, 0);
    EXPECT_EQ(item->value, 3);

    // Without a local rider (demo) or an item (other modes) nothing is printed.
    gLocalRider = nullptr;
    RefreshRacePlace();
    EXPECT_EQ(item->value, 3);
    gPlaceItem = nullptr;
    gLocalRider = local;
    RefreshRacePlace();
    delete item;
}
