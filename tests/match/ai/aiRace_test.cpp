// Computer racers at their gates: holding a line through a gate, and coming back to a gate they
// could not line up with.
#include "match/ai/aiController.h"

#include "match/referee.h"
#include "match/riderFixture.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/worldServices.h"
#include "world/gate.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/wall.h"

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
        DeleteAllListed(gWalls);
        DeleteAllListed(gPopWalls);
        RiderTest::TearDown();
    }
    // Takes away the racers (their controllers gone with the case before), gates and pillars.
    void ClearCourse() {
        DeleteAllListed(gRiders);
        DeleteAllListed(gRockets);
        DeleteAllListed(gGates);
        DeleteAllListed(gPillars);
        DeleteAllListed(gPopWalls);
    }
    // A computer racer on a cycle at the point, heading +y, moving at the velocity given.
    Rider* Racer(AiController* controller, const Vec3& at, const Vec3& velocity) {
        return MakeComputerRider(controller, at, velocity);
    }
    // The racer at its current gate, long without passing one: lost there.
    static void LoseAt(AiController* c, Rider* rider, Gate* gate) {
        rider->currentGate = gate;
        c->lastRiderState = rider->state;
        c->progressGate = gate;
        c->progressSinceTick = gTickCount - 700; // past kAiLostRacerTicks
        c->SetCommand(c->last, gate, kMove);
    }
    // On a course cleared at tick 4000, a racer at (100, 147) (7 units before a gate at (100, 140)
    // whose centre line runs along y) moved out by the idle turning radii given, moving along the
    // heading given at the idle speeds given.
    Rider* RacerInRadii(AiController* c, const Vec2& radii, const Vec2& heading, float idles) {
        ClearCourse();
        gTickCount = 4000;
        Rider* rider = Racer(c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
        const float speed = idles * rider->rocket->handling.topSpeeds.idle;
        const float radius = IdleTurnRadius(rider);
        rider->rocket->position = Vec3{100.0f + radii.x * radius, 147.0f + radii.y * radius, 0.0f};
        rider->rocket->velocity = Vec3{heading.x * speed, heading.y * speed, 0.0f};
        return rider;
    }
    // The circle a racer's cycle turns on at full lean and idle speed.
    static float IdleTurnRadius(const Rider* rider) {
        const LeanHandling& handling = rider->rocket->handling.lean;
        return rider->rocket->handling.topSpeeds.idle * handling.yawDamping / handling.yawCommand;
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

// A racer that has just missed its gate, passing beside it and heading away, runs out straight
// to a point on the gate's centre line on the side it heads for, far enough out to turn round
// and come back lined up; a racer lined up with the gate plans no such point, and the point is
// forgotten with the gate once the gate is passed.
TEST_F(AiRaceTest, ARacerThatMissedItsGateRunsOutToComeBackLinedUp) {
    const struct {
        const char* what;
        Vec3 at;
        bool runsOut;
    } cases[] = {
        {"beside the gate, heading away", Vec3{115.0f, 145.0f, 0.0f}, true},
        {"lined up, heading through", Vec3{100.0f, 110.0f, 0.0f}, false},
    };
    for (const auto& k : cases) {
        DeleteAllListed(gGates);
        DeleteAllListed(gPillars);
        gTickCount = 400;
        AiController c(5);
        Rider* rider = Racer(&c, k.at, Vec3{0.0f, 17.0f, 0.0f});
        Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        Gate* next = MakeGate(Vec3{300.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f}, 2);
        ASSERT_NE(gate, nullptr) << k.what;
        ASSERT_NE(next, nullptr) << k.what;
        rider->currentGate = gate;
        rider->nextGate = next;
        c.lastRiderState = rider->state;
        c.SetCommand(c.last, gate, kMove);
        c.Think();
        const float idleDiameter = 2.0f * IdleTurnRadius(rider);
        if (!k.runsOut) {
            EXPECT_EQ(c.middle->kind, kUninitialized) << k.what;
            continue;
        }
        EXPECT_EQ(c.middle->kind, kMove) << k.what;
        EXPECT_EQ(c.middle->Object(), nullptr) << k.what;
        EXPECT_NEAR(c.middle->targetPoint.x, 100.0f, 0.01f) << k.what;
        EXPECT_GT(c.middle->targetPoint.y, 140.0f + idleDiameter) << k.what;
        // Through the gate after all: the point goes with it.
        rider->currentGate = next;
        rider->nextGate = nullptr;
        c.Think();
        EXPECT_EQ(c.middle->kind, kUninitialized) << k.what;
        EXPECT_EQ(c.last->Object(), next) << k.what;
    }
}

// A run-out point is done once it lies behind the racer's motion, though the racer is not past
// it along the line it first aimed at it on: swinging past the point, the racer would otherwise
// turn the long way round for it and circle beside it. One still ahead is kept.
TEST_F(AiRaceTest, ARunOutPointBehindTheRacerIsDone) {
    const struct {
        const char* what;
        float alongFromPoint; // where the racer is along the gate's centre line, from the point
        bool done;
    } cases[] = {
        {"swung past the point", 10.0f, true},
        {"still short of the point", -20.0f, false},
    };
    for (const auto& k : cases) {
        DeleteAllListed(gGates);
        DeleteAllListed(gPillars);
        gTickCount = 400;
        AiController c(5);
        Rider* rider = Racer(&c, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 17.0f, 0.0f});
        const float radius = IdleTurnRadius(rider);
        const Vec2 point{100.0f, 140.0f + 7.0f + 2.5f * radius};
        const Vec3 at{95.0f, point.y + k.alongFromPoint, 0.0f};
        rider->rocket->position = at;
        c.ownPosition = at;
        c.ownGround = Ground(at);
        Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        rider->currentGate = gate;
        c.lastRiderState = rider->state;
        c.SetCommand(c.last, gate, kMove);
        // The run-out step as first aimed, from out to the side of the point.
        AimCommand(c.middle, nullptr, point.x - 40.0f, point.y);
        c.middle->targetPoint = point;
        c.middle->direction = Vec2{40.0f, 0.0f};
        c.middle->sideVector = c.middle->direction;
        c.middle->kind = kMove;
        c.Think();
        const bool kept = c.middle->kind == kMove && c.middle->Object() == nullptr &&
                          c.middle->targetPoint.x == point.x && c.middle->targetPoint.y == point.y;
        EXPECT_EQ(!kept, k.done) << k.what;
    }
}

// At the start a racer with another racer just ahead on its way to the first gate idles until
// that one has got away; one with a clear way, a moment later in the race, or once a gate is
// passed, rides on at full thrust, as it does behind a cycle standing still after the first
// moments.
TEST_F(AiRaceTest, ARacerBehindAnotherAtTheStartHoldsBack) {
    const int32_t clock = gMatchClock;
    const struct {
        const char* what;
        Vec3 ahead;         // where the other racer is
        Vec3 aheadVelocity; // and how it moves
        int32_t elapsed;    // ticks since the start
        int32_t gatesPassed;
        bool holds;
    } cases[] = {
        {"one 10 ahead, moving off", {100, 110, 0}, {0, 15, 0}, 60, 0, true},
        {"one 4 aside and 12 ahead", {104, 112, 0}, {0, 15, 0}, 60, 0, true},
        {"one in the row beside", {112, 100, 0}, {0, 15, 0}, 60, 0, false},
        {"one 25 ahead, away", {100, 125, 0}, {0, 15, 0}, 60, 0, false},
        {"one ahead, after the start", {100, 110, 0}, {0, 15, 0}, 400, 0, false},
        {"one ahead, a gate passed", {100, 110, 0}, {0, 15, 0}, 60, 1, false},
        {"one standing still ahead", {100, 110, 0}, {0, 0, 0}, 60, 0, false},
    };
    for (const auto& k : cases) {
        ClearCourse();
        gMatchClock = k.elapsed;
        AiController c(5);
        Rider* rider = Racer(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 20.0f, 0.0f});
        AiController front(5);
        Racer(&front, k.ahead, k.aheadVelocity);
        Gate* gate = MakeGate(Vec3{100.0f, 160.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        rider->currentGate = gate;
        rider->gatesPassed = k.gatesPassed;
        c.lastRiderState = rider->state;
        c.SetCommand(c.last, gate, kMove);
        const uint32_t word = c.Execute(c.last);
        EXPECT_EQ((word & kControlAccel) == 0, k.holds) << k.what;
        EXPECT_EQ((word & kControlBrake) != 0, k.holds) << k.what;
    }
    gMatchClock = clock;
}

// A racer's cycle ahead on the racer's line is swerved for only when the racer closes on it
// within the look-ahead at the speed the two close at: one riding on ahead as fast, or nearly,
// is no obstacle; one standing still or far slower is.
TEST_F(AiRaceTest, ARacerAheadIsAvoidedOnlyWhenClosedOn) {
    const struct {
        const char* what;
        float aheadSpeed; // the cycle 15 units ahead, moving the same way
        bool avoided;
    } cases[] = {
        {"as fast", 30.0f, false},
        {"a little slower", 25.0f, false},
        {"far slower", 10.0f, true},
        {"standing still", 0.0f, true},
    };
    for (const auto& k : cases) {
        ClearCourse();
        AiController c(5);
        Rider* rider = Racer(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 30.0f, 0.0f});
        AiController front(5);
        Rider* ahead = Racer(&front, Vec3{100.0f, 115.0f, 0.0f}, Vec3{0.0f, k.aheadSpeed, 0.0f});
        Gate* gate = MakeGate(Vec3{100.0f, 300.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        rider->currentGate = gate;
        c.lastRiderState = rider->state;
        c.SetCommand(c.last, gate, kMove);
        c.Perceive();
        const int side = c.ScanObstacle(c.last);
        EXPECT_EQ(side != 0, k.avoided) << k.what;
        if (k.avoided) {
            ASSERT_NE(c.obstacle, nullptr) << k.what;
            EXPECT_EQ(c.obstacle->object, ahead->rocket) << k.what;
        }
    }
}

// A racer that has passed no gate for eight seconds, about its gate and not heading for it, runs
// out at idle speed along the gate's centre line on the side it is on, as far as a wall there
// allows, then turns back for the middle of the gate; having passed the gate's line outside the
// pillars it runs out on its new side, and turned back short of the line it runs out again. A
// racer that passed a gate a few seconds ago, or that heads for its gate, races on as before,
// and one lost is itself again as soon as it passes its gate.
TEST_F(AiRaceTest, ALostRacerRunsOutAlongItsGatesCentreLineAndComesBack) {
    // The gate at (100, 140), its pillars at x 93 and 107; its centre line runs along y. The wall,
    // where there is one, crosses the centre line three idle turning radii beyond the gate's half
    // width, so that the run-out ends one radius out.
    const struct {
        const char* what;
        Vec2 at; // where the racer is (y: 147 + that many radii, when radiiOut is set)
        float radiiOut;
        Vec2 v;
        bool wall;
        bool comingIn; // on its way back in (else out to the run-out point)
        int lean;      // 0 straight on, else a lean toward where it goes
    } cases[] = {
        {"out on its side, short of the run-out", {100, 150}, 0, {0, 25}, false, false, 0},
        {"beside the gate, heading off sideways", {150, 150}, 0, {25, 0}, false, false, 1},
        {"short of a wall, heading for it", {100, 150}, 0, {0, 25}, true, true, 1},
        {"beyond the run-out, heading away", {100, 0}, 3.0f, {0, 25}, false, true, 1},
    };
    for (const auto& k : cases) {
        ClearCourse();
        DeleteAllListed(gWalls);
        gTickCount = 4000;
        AiController c(5);
        Rider* rider = Racer(&c, Vec3{k.at.x, k.at.y, 0.0f}, Vec3{k.v.x, k.v.y, 0.0f});
        const float idle = rider->rocket->handling.topSpeeds.idle;
        const float radius = IdleTurnRadius(rider);
        // The fixture's distances hold for the cycle's turning circle and idle speed.
        ASSERT_GT(radius, 7.0f) << k.what;
        ASSERT_LT(idle, 25.0f) << k.what;
        const Vec2 at{k.at.x, k.radiiOut > 0.0f ? 147.0f + k.radiiOut * radius : k.at.y};
        rider->rocket->position = Vec3{at.x, at.y, 0.0f};
        Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        Gate* next = MakeGate(Vec3{300.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f}, 2);
        ASSERT_NE(gate, nullptr) << k.what;
        ASSERT_NE(next, nullptr) << k.what;
        if (k.wall) {
            const float wallY = 147.0f + 3.0f * radius;
            ASSERT_NE(Wall::Create(0, 0, Vec2{60.0f, wallY}, Vec2{140.0f, wallY}), nullptr);
        }
        rider->nextGate = next;
        LoseAt(&c, rider, gate);
        const uint32_t word = c.Think();
        EXPECT_EQ(word & (kControlAccel | kControlBrake), kControlBrake) << k.what;
        EXPECT_EQ(word & 0x3u, 0u) << k.what; // no hook fired
        EXPECT_NE(c.lostSide, 0) << k.what;
        EXPECT_EQ(c.lostComingIn != 0, k.comingIn) << k.what;
        const uint32_t lean = word & 0x30u;
        EXPECT_EQ(lean != 0, k.lean != 0) << k.what;
        if (!k.lean) continue;
        const float reach = k.wall ? 7.0f + radius : 7.0f + 2.5f * radius;
        const Vec2 target = k.comingIn ? Vec2{100.0f, 140.0f} : Vec2{100.0f, 140.0f + reach};
        const Vec2 d{target.x - at.x, target.y - at.y};
        EXPECT_EQ(lean, Vec2PerpDot(k.v, d) < 0.0f ? 0x10u : 0x20u) << k.what;
    }

    ClearCourse();
    AiController c(5);
    Rider* rider = Racer(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 25.0f, 0.0f});
    Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
    ASSERT_NE(gate, nullptr);
    rider->currentGate = gate;
    c.lastRiderState = rider->state;
    c.progressGate = gate;
    // A gate passed five seconds ago: the racer rides on for its gate at full thrust.
    c.progressSinceTick = gTickCount - 300;
    c.SetCommand(c.last, gate, kMove);
    EXPECT_NE(c.Think() & kControlAccel, 0u);
    EXPECT_EQ(c.lostSide, 0);
    // Long without a gate, but heading for this one: it rides on.
    c.progressSinceTick = gTickCount - 700;
    EXPECT_NE(c.Think() & kControlAccel, 0u);
    EXPECT_EQ(c.lostSide, 0);
    // Heading away from it, short of it: it idles, to run out on its own side first.
    rider->rocket->velocity = Vec3{0.0f, -25.0f, 0.0f};
    EXPECT_EQ(c.Think() & (kControlAccel | kControlBrake), kControlBrake);
    const int32_t nearSide = c.lostSide;
    EXPECT_NE(nearSide, 0);
    EXPECT_EQ(c.lostComingIn, 0);
    // It passes the gate's line outside a pillar: it runs out on the far side now.
    c.lostComingIn = 1;
    rider->rocket->position = Vec3{125.0f, 150.0f, 0.0f};
    rider->rocket->velocity = Vec3{0.0f, 25.0f, 0.0f};
    c.Think();
    EXPECT_EQ(c.lostSide, -nearSide);
    EXPECT_EQ(c.lostComingIn, 0);
    // Coming in, it turns back just short of the gate's line: it runs out again.
    c.lostComingIn = 1;
    rider->rocket->position = Vec3{100.0f, 143.0f, 0.0f};
    c.Think();
    EXPECT_EQ(c.lostSide, -nearSide);
    EXPECT_EQ(c.lostComingIn, 0);
    // Through its gate at last: itself again.
    rider->gatesPassed = 1;
    c.SetCommand(c.last, gate, kMove);
    c.Think();
    EXPECT_EQ(c.lostSide, 0);
    EXPECT_EQ(c.progressSinceTick, gTickCount);
}

// A lost racer leans the short way round for where it goes even when that point lies inside its
// turning circle, on the way out as on the way back: run on straight from such a point, a fast
// racer was carried a long way off, into a wall or along the gate's line, and came back across
// the centre line far from the gate.
TEST_F(AiRaceTest, ALostRacerCirclesForAPointInsideItsTurn) {
    // The gate at (100, 140), its pillars at x 93 and 107; the run-out point on its centre line
    // 7 + 2.5 radii out. The racer, at three times idle speed, has the run-out point or the gate's
    // middle close beside it.
    const struct {
        const char* what;
        Vec2 radii; // where the racer is: (100, 147) + that many idle turning radii
        Vec2 v;     // its heading (times three idle speeds)
        bool comingIn;
    } cases[] = {
        {"on its way out, the run-out point to its right", {-1.5f, 1.5f}, {0, 1}, false},
        {"on its way out, the run-out point to its left", {1.5f, 1.5f}, {0, 1}, false},
        {"turning back, the gate to its left", {1.5f, 2.5f}, {-1, 0}, true},
        {"turning back, the gate to its right", {-1.5f, 2.5f}, {1, 0}, true},
    };
    for (const auto& k : cases) {
        AiController c(5);
        Rider* rider = RacerInRadii(&c, k.radii, k.v, 3.0f);
        const float radius = IdleTurnRadius(rider);
        const Vec2 at = Ground(rider->rocket->position);
        const Vec2 v = Ground(rider->rocket->velocity);
        Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        LoseAt(&c, rider, gate);
        const Vec2 target =
            k.comingIn ? Vec2{100.0f, 140.0f} : Vec2{100.0f, 147.0f + 2.5f * radius};
        const Vec2 d{target.x - at.x, target.y - at.y};
        // The fixture puts the point inside the turning circle, on the side turned to.
        ASSERT_TRUE(IsInsideTurn(rider->rocket, v, d)) << k.what;
        const uint32_t word = c.Think();
        EXPECT_NE(c.lostSide, 0) << k.what;
        EXPECT_EQ(c.lostComingIn != 0, k.comingIn) << k.what;
        EXPECT_EQ(word & (kControlAccel | kControlBrake), kControlBrake) << k.what;
        EXPECT_EQ(word & 0x30u, Vec2PerpDot(v, d) < 0.0f ? 0x10u : 0x20u) << k.what;
    }
}

// A lost racer lined up on its way back comes in at full thrust, and so it does through a gate
// whose wall drops only for a fast cycle: idling there, it never dropped the wall and rode into
// it on every try. Through a gate whose wall drops for a slow cycle it comes in idling.
TEST_F(AiRaceTest, ALostRacerComesBackFastThroughAWallThatDropsForAFastCycle) {
    const struct {
        const char* what;
        int32_t wallType; // -1: no wall
        uint32_t throttle;
    } cases[] = {
        {"no wall", -1, kControlAccel},
        {"a wall that drops for a slow cycle", 3, kControlBrake},
        {"a wall that drops for a fast cycle", 4, kControlAccel},
    };
    for (const auto& k : cases) {
        AiController c(5);
        // On the centre line two radii out, heading for the gate at idle speed.
        Rider* rider = RacerInRadii(&c, Vec2{0.0f, 2.0f}, Vec2{0.0f, -1.0f}, 1.0f);
        Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        if (k.wallType >= 0) {
            PopWallRecord record;
            record.position = gate->position;
            record.type = k.wallType;
            gate->popWall = PopWall::CreateFromRecord(record);
            ASSERT_NE(gate->popWall, nullptr) << k.what;
        }
        LoseAt(&c, rider, gate);
        c.lostSide = 1;
        c.lostComingIn = 1;
        const uint32_t word = c.Think();
        EXPECT_EQ(c.lostComingIn, 1) << k.what;
        EXPECT_EQ(word & (kControlAccel | kControlBrake), k.throttle) << k.what;
        EXPECT_EQ(word & 0x30u, 0u) << k.what; // lined up: no lean
    }
}

// A racer making for its gate within the wide cone of its motion and far from it comes on at
// full thrust: held to idle whenever its gate lay off the narrow cone, racers lining up with a
// gate from far off came at it slowly all the way, and at a wall that drops only for a fast cycle
// too slowly to drop it. Nearer, or with the gate farther off its motion, it lines up idling as
// before, and so does a rider in war making for any gate-tagged step.
TEST_F(AiRaceTest, ARacerFarFromItsGateWithinTheWideConeComesOnAtFullThrust) {
    const struct {
        const char* what;
        float distance;
        float degrees; // between the motion and the way to the gate
        int32_t mode;
        uint32_t throttle;
    } cases[] = {
        {"far, 30 degrees off", 150.0f, 30.0f, kModeRace, kControlAccel},
        {"far, 40 degrees off", 150.0f, 40.0f, kModeRace, kControlAccel},
        {"far, 60 degrees off", 150.0f, 60.0f, kModeRace, kControlBrake},
        {"60 units off, 30 degrees off", 60.0f, 30.0f, kModeRace, kControlBrake},
        {"far, 30 degrees off, in war", 150.0f, 30.0f, kModeWar, kControlBrake},
    };
    for (const auto& k : cases) {
        ClearCourse();
        gGameMode = k.mode;
        AiController c(5);
        Rider* rider = Racer(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 30.0f, 0.0f});
        AiCommand step;
        step.kind = kMove;
        step.tag = FourCharTag("gate");
        step.direction =
            Vec2{k.distance * SinDegrees(k.degrees), k.distance * CosDegrees(k.degrees)};
        step.distance = k.distance * k.distance;
        const Vec2 v{0.0f, 30.0f};
        EXPECT_EQ(c.SteerThrottle(&step, rider->rocket, v), k.throttle) << k.what;
    }
}

// A pop-up wall across a racer's way is steered over while it stands; sunk into the floor it is
// in no one's way (steering over it as over a standing one, a racer close behind the one that
// dropped it went past its gate). A wall that drops for a cycle coming at it is crossed through
// its middle, where it drops (crossing one near an end, racers rode into it); another is crossed
// on the racer's own line.
TEST_F(AiRaceTest, ARacerSteersOverAStandingPopWallButNotASunkOne) {
    const struct {
        const char* what;
        int32_t type;
        bool sunk;
        float crossingX; // where the planned crossing lies across the racer's way
    } cases[] = {
        {"standing, drops for a fast cycle", 4, false, 100.0f},
        {"standing, drops for a slow cycle", 3, false, 100.0f},
        {"standing, on a timer", 1, false, 103.0f},
        {"sunk", 4, true, 0.0f},
    };
    for (const auto& k : cases) {
        ClearCourse();
        AiController c(5);
        // 3 units right of the wall's middle, heading across it.
        Rider* rider = Racer(&c, Vec3{103.0f, 100.0f, 0.0f}, Vec3{0.0f, 30.0f, 0.0f});
        Gate* gate = MakeGate(Vec3{100.0f, 300.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        PopWallRecord record;
        record.position = Vec3{100.0f, 130.0f, 0.0f}; // from x 95.25 to 104.75, 30 units on
        record.type = k.type;
        PopWall* wall = PopWall::CreateFromRecord(record);
        ASSERT_NE(wall, nullptr) << k.what;
        if (k.sunk) wall->Move(-1.0f);
        ASSERT_EQ(wall->step, k.sunk ? 0 : 3) << k.what;
        rider->currentGate = gate;
        c.lastRiderState = rider->state;
        c.SetCommand(c.last, gate, kMove);
        c.Perceive();
        const int side = c.ScanObstacle(c.last);
        EXPECT_EQ(side != 0, !k.sunk) << k.what;
        if (k.sunk) continue;
        ASSERT_NE(c.obstacle, nullptr) << k.what;
        EXPECT_EQ(c.obstacle->object, wall) << k.what;
        AiCommand step;
        c.PlanHeightAvoid(&step);
        EXPECT_EQ(step.kind, kAvoidHeight) << k.what;
        EXPECT_GT(step.targetPoint.y, 130.0f) << k.what;
        EXPECT_NEAR(step.targetPoint.x, k.crossingX, 0.5f) << k.what;
    }
}

// A racer coming at its gate's wall that drops only for a fast cycle idles while at full thrust
// it would meet the wall rising, which no cycle drops, and idling would get it there once the
// wall stands: close behind the racer that dropped it, racers met it rising, fell there and
// circled the gate for half a minute. It comes on at a standing wall, through a sunk one it is
// past before it rises, at a rising one it reaches only once it stands again, and at a sunk one
// it cannot keep from meeting rising (idling the whole way from far off behind a wall others kept
// dropping, racers came at it slowly while it rose all the same); a rising one it cannot keep
// from meeting it meets as slowly as it can. Coming on is at full thrust even where lining up
// with the gate would idle: idling there, racers came at a standing wall too slowly to drop it.
TEST_F(AiRaceTest, ARacerMeetsAWallThatDropsForAFastCycleSunkOrStandingNotRising) {
    const struct {
        const char* what;
        float distance; // from the wall, coming at it at full speed
        float degrees;  // between the motion and the way to the wall's middle
        int32_t state;
        int32_t risesIn; // ticks until a sunk wall starts to rise
        uint32_t throttle;
    } cases[] = {
        {"standing", 25.0f, 0.0f, 4, 0, kControlAccel},
        {"standing, coming at it off its middle", 25.0f, 20.0f, 4, 0, kControlAccel},
        {"sunk for two seconds more", 25.0f, 0.0f, 2, 120, kControlAccel},
        {"sunk, rising soon; idling, it gets there once it stands", 52.0f, 0.0f, 2, 28,
         kControlBrake},
        {"sunk, rising before it gets there even idling", 25.0f, 0.0f, 2, 6, kControlAccel},
        {"rising from the floor", 25.0f, 0.0f, 3, 0, kControlBrake},
        {"rising from the floor, far off", 150.0f, 0.0f, 3, 0, kControlAccel},
    };
    for (const auto& k : cases) {
        ClearCourse();
        gTickCount = 4000;
        AiController c(5);
        // Half a unit off the middle: the cone tests can fail a motion exactly along the way.
        Rider* rider = Racer(&c, Vec3{100.5f, 140.0f - k.distance, 0.0f}, Vec3{});
        const float top = rider->rocket->handling.topSpeeds.fullThrust;
        rider->rocket->velocity =
            Vec3{top * SinDegrees(k.degrees), top * CosDegrees(k.degrees), 0.0f};
        Gate* gate = MakeGate(Vec3{100.0f, 140.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        ASSERT_NE(gate, nullptr) << k.what;
        PopWallRecord record;
        record.position = gate->position;
        record.type = PopWall::kTypeDropsForFast;
        PopWall* wall = PopWall::CreateFromRecord(record);
        ASSERT_NE(wall, nullptr) << k.what;
        gate->popWall = wall;
        if (k.state != 4) {
            wall->Move(-1.0f);
            wall->state = k.state;
            wall->deadline = gTickCount + k.risesIn;
        }
        rider->currentGate = gate;
        c.lastRiderState = rider->state;
        c.SetCommand(c.last, gate, kMove);
        const uint32_t word = c.Think();
        EXPECT_EQ(word & (kControlAccel | kControlBrake), k.throttle) << k.what;
    }
}

// A swing turns the cycle toward the side its anchor lies on: a racer turning round for its gate
// behind swings on no pillar on the other side of its motion (swinging the wrong way round pillar
// after pillar, one rode half a lap back along the course). Asked without a way to turn, the
// nearest anchor ahead is taken whatever its side.
TEST_F(AiRaceTest, ARacerSwingsOnlyOnAnAnchorOnTheSideItTurnsTo) {
    AiController c(5);
    Racer(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 30.0f, 0.0f});
    Pillar* left = Pillar::Create(0, Vec3{80.0f, 160.0f, 0.0f});
    Pillar* right = Pillar::Create(0, Vec3{125.0f, 165.0f, 0.0f});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    c.Perceive();
    const Vec3 velocity{0.0f, 30.0f, 0.0f};
    const Vec2 towardRight{60.0f, -80.0f};
    const Vec2 towardLeft{-60.0f, -80.0f};
    const struct {
        const Vec2* toward;
        const Pillar* anchor;
    } cases[] = {{nullptr, left}, {&towardRight, right}, {&towardLeft, left}};
    for (const auto& k : cases) {
        AiCommand step;
        ASSERT_NE(c.FindSwingAnchor(&step, velocity, 1.0e6f, k.toward), nullptr);
        EXPECT_EQ(step.kind, kGet);
        EXPECT_EQ(step.Object(), k.anchor) << (k.toward ? k.toward->x : 0.0f);
    }
}
