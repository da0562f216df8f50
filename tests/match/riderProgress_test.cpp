/*
 * Checks how a racer's gate progress, laps, places, nearest opponent and team celebration come out
 * on a course of three gates and two laps. SetUp fills the race globals and builds the gates;
 * MakeRacer then sends a rider through StartAtMarker, which picks its current and next gate. From
 * there the tests call PassGate, or write progress fields by hand and call RankRacers. The game
 * mode is a global, so the war cases change it before they make the riders they check.
 */
#include "match/riderFixture.h"

#include "world/gate.h"
#include "world/level.h"

#include <vector>

namespace {

class RiderProgressTest : public RiderTest {
protected:
    void SetUp() override {
        // The base goes first, so the race settings below have the last word.
        RiderTest::SetUp();
        gGameMode = kModeRace;
        gGatesPerLap = 3;
        gLaps = 2;
        gGateOrder[0] = 1;
        gGateOrder[1] = 2;
        gGateOrder[2] = 3;
        // Gate numbers start at 1 and the gates stand at x = 100, 200 and 300. The order table
        // above holds these numbers, not indexes into the vector.
        for (int32_t n = 1; n <= 3; ++n) {
            GateRecord record;
            record.position = {100.0f * static_cast<float>(n), 100.0f, 0.0f};
            record.number = n;
            gates.push_back(Gate::CreateFromRecord(record));
        }
    }
    void TearDown() override {
        // The vector holds plain pointers, so the gates must be deleted by hand.
        for (Gate* gate : gates) delete gate;
        gGatesPerLap = 3;
        gLaps = 3;
        RiderTest::TearDown();
    }

    // n must be 1 to 3: it is not checked, and 0 would turn into a huge index.
    Gate* GateNumber(int32_t n) { return gates[static_cast<size_t>(n - 1)]; }

    // A racer on foot at a start marker of that gate and direction.
    Rider* MakeRacer(int32_t startGate, int32_t direction) {
        MarkerRecord record;
        record.kind = kMarkerStart;
        record.riderType = 1;
        record.position = {50, 50, 0};
        record.startGate = startGate;
        record.direction = direction;
        StartMarker marker(record);
        // Made at the origin, so that a later x of 50 shows the marker moved the rider.
        Rider* rider = MakeRider({0, 0, 0}, 1);
        rider->StartAtMarker(&marker);
        return rider;
    }

    std::vector<Gate*> gates;
};

// Gives 0 for no gate, a number no gate of this course has, so the tables can hold plain numbers.
int32_t NumberOf(Gate* gate) {
    return gate ? gate->number : 0;
}

} // namespace

TEST_F(RiderProgressTest, GatesForwardMakeLapsAndTheLastLapFinishes) {
    Rider* rider = MakeRacer(1, 1);
    ASSERT_NE(GateNumber(1), nullptr);
    EXPECT_EQ(rider->position.x, 50.0f); // a marker without a cycle puts the racer on foot
    EXPECT_EQ(NumberOf(rider->currentGate), 1);
    EXPECT_EQ(NumberOf(rider->nextGate), 2);
    struct Step {
        int32_t cross, current, next, passed, laps;
    };
    // Each row builds on the one before. The gate count falls back to 0 when a lap is done. With
    // one of two laps done, crossing gate 2 already leaves no next gate, because gate 3 is the
    // finish.
    const Step steps[] = {
        {1, 2, 3, 1, 0}, {2, 3, 1, 2, 0}, {3, 1, 2, 0, 1}, // a lap: crossings 1, 2, 3
        {3, 1, 2, 0, 1},                                   // not the current gate: nothing
        {1, 2, 3, 1, 1}, {2, 3, 0, 2, 1},                  // last lap: no gate after 3
        {3, 0, 0, 0, 2},                                   // finished
    };
    for (const Step& step : steps) {
        rider->PassGate(GateNumber(step.cross));
        EXPECT_EQ(NumberOf(rider->currentGate), step.current) << "crossing " << step.cross;
        EXPECT_EQ(NumberOf(rider->nextGate), step.next) << "crossing " << step.cross;
        EXPECT_EQ(rider->gatesPassed, step.passed);
        EXPECT_EQ(rider->lapsDone, step.laps);
    }
    EXPECT_EQ(gFinisherCount, 1);
}

// Direction 0 steps the order index down: from 1 (gate 2) to 0 (gate 1), then round to 2 (gate 3).
// The lap counts after the three crossings 2, 1 and 3, so it is closed by the number of gates
// passed and not by reaching gate 1.
TEST_F(RiderProgressTest, BackwardWalksTheOrderDownWithWrapAround) {
    Rider* rider = MakeRacer(2, 0);
    EXPECT_EQ(rider->gateOrderIndex, 1);
    EXPECT_EQ(NumberOf(rider->currentGate), 2);
    EXPECT_EQ(NumberOf(rider->nextGate), 1);
    rider->PassGate(GateNumber(2));
    EXPECT_EQ(NumberOf(rider->currentGate), 1);
    EXPECT_EQ(NumberOf(rider->nextGate), 3);
    rider->PassGate(GateNumber(1));
    EXPECT_EQ(NumberOf(rider->currentGate), 3);
    EXPECT_EQ(NumberOf(rider->nextGate), 2);
    rider->PassGate(GateNumber(3));
    EXPECT_EQ(rider->lapsDone, 1);
    EXPECT_EQ(NumberOf(rider->currentGate), 2);
}

TEST_F(RiderProgressTest, AStartGateOutsideTheOrderIndexesPastIt) {
    Rider* rider = MakeRacer(7, 1);
    EXPECT_EQ(rider->currentGate, nullptr);
    // No entry matched gate 7, so the index ends at the gate count, one past the last entry.
    EXPECT_EQ(rider->gateOrderIndex, 3);
    EXPECT_EQ(NumberOf(rider->nextGate), 2); // index 4 wraps once to 1
    // Outside races a start marker sets no gates.
    gGameMode = kModeWar;
    Rider* warrior = MakeRacer(1, 1);
    EXPECT_EQ(warrior->currentGate, nullptr);
}

TEST_F(RiderProgressTest, RankingPlacesEveryRacerAndKeepsTies) {
    std::vector<Rider*> racers;
    for (int i = 0; i < 9; ++i) {
        Rider* rider = MakeRacer(1, 1);
        rider->position = GateNumber(1)->position; // all at their gate: no distance
        racers.push_back(rider);
    }
    MakeRider({10, 10, 0}, kRiderTypeHeavy); // never ranked
    // One lap with no gates must beat two gates with no lap.
    racers[4]->lapsDone = 1;
    racers[6]->gatesPassed = 2;
    racers[6]->currentGate = GateNumber(3);
    racers[6]->position = GateNumber(3)->position;
    RankRacers();
    EXPECT_EQ(gRacePlaces[0], racers[4]);
    EXPECT_EQ(gRacePlaces[1], racers[6]);
    EXPECT_EQ(gRacePlaces[2], racers[0]); // equal progress keeps the list order
    EXPECT_EQ(gRacePlaces[3], racers[1]);
    // Behind the two leaders come racers 0, 1, 2, 3, 5, 7 and 8. Racer 7 is thus eighth, yet entry
    // 7 stays null: for places this low only the rider's own place tells.
    EXPECT_EQ(gRacePlaces[7], nullptr);
    EXPECT_EQ(racers[8]->place, 8); // the ninth racer has a place too
    EXPECT_EQ(racers[4]->place, 0);
    EXPECT_EQ(racers[5]->place, 6);

    // A racer lost far from its gate is told of without a box.
    racers[2]->position = {5000, 5000, 0};
    RankRacers();
    RankRacers();
    EXPECT_EQ(InternalErrorBoxes(), 0);
    // Its laps and gates still equal the others', so the distance to its gate decides and drops it
    // from place 4 to 8.
    EXPECT_EQ(racers[2]->place, 8);
}

TEST_F(RiderProgressTest, NearestOpponentSkipsStealthAndFarRiders) {
    gGameMode = kModeWar;
    Rider* rider = MakeRider({100, 100, 0});
    EXPECT_EQ(rider->FindNearestOpponent(), nullptr);
    MakeRider({100, 120.5f, 0}); // beyond 20 units
    EXPECT_EQ(rider->FindNearestOpponent(), nullptr);
    // Two riders in range, at 10 and 5 units, one mounted and one on foot: distance alone must
    // decide.
    Rider* near = MakeMountedRider({110, 100, 0});
    Rider* nearer = MakeRider({105, 100, 0});
    EXPECT_EQ(rider->FindNearestOpponent(), nearer);
    delete nearer;
    EXPECT_EQ(rider->FindNearestOpponent(), near);
    // The coat is the cycle's. Its rider is still only 10 units away, but is now passed over.
    near->rocket->coat = kCoatStealth;
    EXPECT_EQ(rider->FindNearestOpponent(), nullptr);
}

TEST_F(RiderProgressTest, CelebrationReachesTheTeamsMountedRiders) {
    Rider* home = MakeMountedRider({100, 100, 0});
    Rider* homeOnFoot = MakeRider({120, 100, 0});
    Rider* away = MakeMountedRider({140, 100, 0});
    JoinTeam(home, 1);
    JoinTeam(homeOnFoot, 1);
    JoinTeam(away, 2);
    // Only home is both mounted and in team 1; each of the others misses one of the two
    // conditions.
    CelebrateTeamScore(1);
    EXPECT_EQ(home->victoryRequest, 1);
    EXPECT_EQ(homeOnFoot->victoryRequest, 0);
    EXPECT_EQ(away->victoryRequest, 0);
}
