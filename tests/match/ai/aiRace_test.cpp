// Computer racers at their gates: holding a line through a gate, and coming back to a gate they
// could not line up with.
#include "match/ai/aiController.h"

#include "match/riderFixture.h"
#include "platform/worldServices.h"
#include "world/gate.h"
#include "world/pillar.h"

class AiRaceTest : public RiderTest {
protected:
    void SetUp() override {
        RiderTest::SetUp();
        mode = gGameMode;
        gGameMode = kModeRace;
    }
    void TearDown() override {
        gGameMode = mode;
        DeleteAllListed(gGates);
        DeleteAllListed(gPillars);
        RiderTest::TearDown();
    }
    // A computer racer on a cycle at the point, heading +y, moving at the velocity given.
    Rider* Racer(AiController* controller, const Vec3& at, const Vec3& velocity) {
        Rider* rider = MakeMountedRider(at);
        controller->Attach(rider);
        rider->rocket->velocity = velocity;
        rider->rocket->engineState = kEngineCruise;
        controller->ownPosition = rider->rocket->position;
        controller->ownGround = Ground(controller->ownPosition);
        return rider;
    }
    int32_t mode = 0;
};

// A racer whose line of motion already crosses its gate between the pillars rides straight on,
// wherever between them it crosses; one whose line misses the gate, or passes a pillar by less
// than a few units, still turns to line up.
TEST_F(AiRaceTest, ARacerOnALineThroughItsGateHoldsIt) {
    const struct {
        const char* what;
        float gateX; // the gate's centre; its pillars stand 7 units either side
        bool turns;
    } cases[] = {
        {"through the middle", 100.0f, false},
        {"4 units inside the left pillar", 103.0f, false},
        {"4 units inside the right pillar", 97.0f, false},
        {"1 unit inside a pillar", 106.0f, true},
        {"beside the gate", 92.0f, true},
    };
    for (const auto& k : cases) {
        AiController c(5);
        Rider* rider = Racer(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 20.0f, 0.0f});
        Gate* gate = MakeGate(Vec3{k.gateX, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        AiCommand step;
        AimCommand(&step, gate, c.ownGround.x, c.ownGround.y);
        step.kind = kMove;
        EXPECT_EQ(SteerThroughGate(rider->rocket, &step) != 0, k.turns) << k.what;
    }
}
