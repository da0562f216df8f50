// Computer riders on foot in a war arena: getting out of a turret's fire and keeping out of it
// on the way to a cycle, walking up to something that lies against a fence, round a block of
// walls, and giving up a cycle it cannot get onto.
#include "match/ai/aiController.h"

#include "match/harpoon.h"
#include "match/riderFixture.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "world/marker.h"
#include "world/popwall.h"
#include "world/wall.h"

namespace {

class AiWarTest : public RiderTest {
protected:
    void TearDown() override {
        DeleteAllListed(gHarpoonTurrets);
        RiderTest::TearDown();
    }
    // A computer rider on foot at the point, heading +y, its controller's own position set.
    Rider* OnFoot(AiController* controller, const Vec3& at) {
        Rider* rider = MakeRider(at);
        controller->Attach(rider);
        rider->state = kRiderOnFoot;
        controller->lastRiderState = kRiderOnFoot;
        controller->ownPosition = at;
        controller->ownGround = Ground(at);
        return rider;
    }
};

float Length(const Vec2& a, const Vec2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return FloatSqrt(dx * dx + dy * dy);
}

} // namespace

// Dragged to the muzzle by the hook, a rider would walk some 35 units to get beyond the reach,
// longer than the turret takes to reload: it leaves the arc sideways. Straight in front of the
// turret, beyond the reach is the shorter way.
TEST_F(AiWarTest, ARiderOnFootLeavesATurretsFireTheShorterWay) {
    HarpoonTurret* turret = MakeFootTurret();
    ASSERT_NE(turret, nullptr);
    const Vec2 muzzle = Ground(turret->muzzle);
    const struct {
        Vec2 at;
        float longestWalk;
        bool beyondReach;
    } cases[] = {
        {{196.0f, 199.0f}, 10.0f, false}, // by the muzzle, a little to its -y side
        {{196.0f, 201.0f}, 10.0f, false}, // the same on the +y side
        {{175.0f, 201.0f}, 15.0f, true},  // 24 units in front
    };
    for (const auto& c : cases) {
        AiController controller(2);
        Rider* rider = OnFoot(&controller, Vec3{c.at.x, c.at.y, 0.0f});
        ASSERT_NE(TurretFiringAtFoot(rider, c.at), nullptr);
        const Vec2 out = WayOutOfTurret(turret, c.at);
        EXPECT_EQ(TurretFiringAtFoot(rider, out), nullptr) << c.at.x << "," << c.at.y;
        EXPECT_LT(Length(out, c.at), c.longestWalk) << c.at.x << "," << c.at.y;
        EXPECT_EQ(Length(out, muzzle) > 33.0f, c.beyondReach) << c.at.x << "," << c.at.y;
        // It stays on its own side of the turret's heading.
        EXPECT_GT((out.y - muzzle.y) * (c.at.y - muzzle.y), 0.0f) << c.at.x << "," << c.at.y;
    }
}

// A cycle out of the turret's fire that lies beyond it is not walked to across its fire: one
// walking back to its cycle that way was hooked and thrown down again and again.
TEST_F(AiWarTest, ARiderOnFootWalksToNoCycleAcrossATurretsFire) {
    ASSERT_NE(MakeFootTurret(), nullptr);
    AiController controller(2);
    Rider* rider = OnFoot(&controller, Vec3{150.0f, 200.0f, 0.0f});
    ASSERT_EQ(TurretFiringAtFoot(rider, Ground(rider->position)), nullptr);
    Rocket* behindTurret = MakeRocket(Vec3{240.0f, 200.0f, 0.0f});
    Rocket* clear = MakeRocket(Vec3{150.0f, 295.0f, 0.0f});
    ASSERT_EQ(TurretFiringAtFoot(rider, Ground(behindTurret->position)), nullptr);
    EXPECT_EQ(WalkCrossesTurretFire(rider, Ground(rider->position), Ground(behindTurret->position)),
              1);
    EXPECT_EQ(WalkCrossesTurretFire(rider, Ground(rider->position), Ground(clear->position)), 0);
    AiCommand step;
    controller.PlanOnFoot(&step);
    EXPECT_EQ(step.Object(), clear);
}

// A rider on foot running at a fence 15 units ahead: what lies against the fence, or on the
// rider's side of it, is walked up to; only what lies beyond it makes the fence an obstacle.
TEST_F(AiWarTest, ARiderOnFootGoingToSomethingAgainstAFenceIsNotStoppedByIt) {
    Wall* fence = Wall::CreateWithTop(1, 0, Vec2{50.0f, 115.0f}, Vec2{150.0f, 115.0f}, 3.0f);
    ASSERT_NE(fence, nullptr);
    AiController controller(15);
    Rider* rider = OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    rider->runSpeed = 0.12f;
    const struct {
        Vec3 target;
        int inTheWay;
    } cases[] = {
        {{100.0f, 114.0f, 0.0f}, 0}, // lying against it
        {{101.0f, 116.5f, 0.0f}, 0}, // against it on the far side
        {{60.0f, 105.0f, 0.0f}, 0},  // off to the side, this side of it
        {{100.0f, 130.0f, 0.0f}, 1}, // beyond it
    };
    for (const auto& c : cases) {
        Rider* lying = MakeRider(c.target, 0, 1);
        lying->state = kRiderLying;
        controller.Perceive();
        AiCommand step;
        AimCommand(&step, lying, controller.ownGround.x, controller.ownGround.y);
        step.kind = kMove;
        const int side = controller.ScanObstacle(&step);
        EXPECT_EQ(side != 0, c.inTheWay != 0) << c.target.y;
        if (c.inTheWay) {
            ASSERT_NE(controller.obstacle, nullptr);
            EXPECT_EQ(controller.obstacle->object, fence);
        }
        delete lying;
    }
    delete fence;
}

// A wall or a standing pop-up wall between a rider on foot and the cycle it walks to is in its
// way however close the cycle lies to the far face (one stopped just beyond a pop-up wall had
// the rider run up and down the near face); a cycle against the near face is walked up to.
TEST_F(AiWarTest, ARiderOnFootTakesAWallBetweenItAndACycleJustBeyondForAnObstacle) {
    AiController controller(15);
    Rider* rider = OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    rider->runSpeed = 0.12f;
    for (const bool popUp : {false, true}) {
        GameObject* line = nullptr;
        if (popUp) {
            PopWallRecord record;
            record.position = Vec3{100.0f, 115.0f, 0.0f}; // from x 95.25 to 104.75, standing
            record.type = 0;
            line = PopWall::CreateFromRecord(record);
        } else {
            line = Wall::CreateWithTop(0, 0, Vec2{50.0f, 115.0f}, Vec2{150.0f, 115.0f}, 10.0f);
        }
        ASSERT_NE(line, nullptr);
        const struct {
            float y;
            int inTheWay;
        } cases[] = {{113.5f, 0}, {116.5f, 1}, {118.0f, 1}};
        for (const auto& c : cases) {
            Rocket* cycle = MakeRocket(Vec3{101.0f, c.y, 0.0f});
            controller.Perceive();
            AiCommand step;
            AimCommand(&step, cycle, controller.ownGround.x, controller.ownGround.y);
            step.kind = kMove;
            const int side = controller.ScanObstacle(&step);
            EXPECT_EQ(side != 0, c.inTheWay != 0) << (popUp ? "pop-up wall " : "wall ") << c.y;
            if (c.inTheWay && controller.obstacle) {
                EXPECT_EQ(controller.obstacle->object, line) << c.y;
            }
            delete cycle;
        }
        delete line;
    }
}

// Inside a fenced yard whose pieces meet end to end there is no end to walk round: a rider on
// foot goes for no target and no cycle beyond the fence. It makes its round of the markers it
// can walk to, or waits; a fence standing free is walked round.
TEST_F(AiWarTest, ARiderOnFootGoesForNothingBeyondAClosedFence) {
    const Vec2 corners[4] = {{0.0f, 0.0f}, {0.0f, 200.0f}, {200.0f, 200.0f}, {200.0f, 0.0f}};
    Wall* fence[4];
    for (int i = 0; i < 4; ++i) {
        fence[i] = Wall::CreateWithTop(1, 0, corners[i], corners[(i + 1) % 4], 3.0f);
        ASSERT_NE(fence[i], nullptr);
    }
    gLocalRider = MakeRider(Vec3{250.0f, 100.0f, 0.0f}, 0, 1);
    EXPECT_EQ(IsWalledOff(Vec2{100.0f, 100.0f}, Vec2{250.0f, 100.0f}), 1);
    EXPECT_EQ(IsWalledOff(Vec2{100.0f, 100.0f}, Vec2{150.0f, 150.0f}), 0);
    {
        AiController controller(2);
        OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
        Rocket* outside = MakeRocket(Vec3{210.0f, 100.0f, 0.0f});
        Rocket* inside = MakeRocket(Vec3{20.0f, 20.0f, 0.0f});
        AiCommand step;
        controller.PlanOnFoot(&step);
        EXPECT_EQ(step.Object(), inside);
        delete outside;
        delete inside;
    }
    {
        AiController controller(2);
        OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
        AiCommand step;
        EXPECT_EQ(controller.PlanOnFoot(&step), 0u);
        EXPECT_EQ(step.kind, kDontDoAnything);
        EXPECT_EQ(step.Object(), nullptr);
        MarkerRecord record;
        record.kind = kMarkerPlain;
        record.position = Vec3{150.0f, 150.0f, 0.0f};
        Marker* marker = Marker::CreateFromRecord(record);
        ASSERT_NE(marker, nullptr);
        AiCommand patrol;
        controller.PlanOnFoot(&patrol);
        EXPECT_EQ(patrol.Object(), marker);
        delete marker;
    }
    // With a gap in the fence, the target is gone for.
    delete fence[2];
    {
        AiController controller(2);
        OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
        AiCommand step;
        controller.PlanOnFoot(&step);
        EXPECT_EQ(step.Object(), gLocalRider);
    }
    for (int i : {0, 1, 3}) delete fence[i];
}

// Going for the player beyond a turret, a rider on foot walks round the turret's fire: to a
// point beyond its reach that it comes to without coming into the fire.
TEST_F(AiWarTest, ARiderOnFootWalksRoundATurretsFireToItsTarget) {
    ASSERT_NE(MakeFootTurret(), nullptr);
    gLocalRider = MakeRider(Vec3{260.0f, 205.0f, 0.0f}, 0, 1);
    AiController controller(2);
    Rider* rider = OnFoot(&controller, Vec3{150.0f, 200.0f, 0.0f});
    const Vec2 from = Ground(rider->position);
    ASSERT_EQ(WalkCrossesTurretFire(rider, from, Ground(gLocalRider->position)), 1);
    AiCommand step;
    controller.PlanOnFoot(&step);
    EXPECT_EQ(step.Object(), nullptr);
    EXPECT_EQ(WalkCrossesTurretFire(rider, from, step.targetPoint), 0);
    EXPECT_EQ(WalkCrossesTurretFire(rider, step.targetPoint, Ground(gLocalRider->position)), 0);
    // A marker beyond the turret stays the step's object on the way round.
    MarkerRecord record;
    record.kind = kMarkerPlain;
    record.position = Vec3{260.0f, 195.0f, 0.0f};
    Marker* marker = Marker::CreateFromRecord(record);
    ASSERT_NE(marker, nullptr);
    AiCommand toMarker;
    AimCommand(&toMarker, marker, from.x, from.y);
    toMarker.kind = kMove;
    ASSERT_EQ(controller.AimRoundTurrets(&toMarker), 1);
    EXPECT_EQ(toMarker.Object(), marker);
    EXPECT_EQ(toMarker.tag, FourCharTag("mark"));
    EXPECT_EQ(WalkCrossesTurretFire(rider, from, toMarker.targetPoint), 0);
    delete marker;
    // With the way clear, the target itself is gone for.
    gLocalRider->position = Vec3{150.0f, 120.0f, 0.0f};
    AiCommand clear;
    controller.PlanOnFoot(&clear);
    EXPECT_EQ(clear.Object(), gLocalRider);
}

// The player lying inside a turret's fire is not walked to: every way there ends in the fire,
// and one went to the point round the turret nearest to it and turned and stepped there for
// over half a minute. The rider waits (or makes its round of the markers) instead.
TEST_F(AiWarTest, ARiderOnFootGoesForNoTargetLyingInATurretsFire) {
    ASSERT_NE(MakeFootTurret(), nullptr);
    gLocalRider = MakeRider(Vec3{180.0f, 205.0f, 0.0f}, 0, 1);
    gLocalRider->state = kRiderLying;
    for (const bool inFire : {true, false}) {
        AiController controller(2);
        Rider* rider = OnFoot(&controller, Vec3{150.0f, 240.0f, 0.0f});
        ASSERT_EQ(TurretFiringAtFoot(rider, Ground(rider->position)), nullptr);
        ASSERT_EQ(TurretFiringAtFoot(rider, Ground(gLocalRider->position)) != nullptr, inFire);
        AiCommand step;
        controller.PlanOnFoot(&step);
        if (inFire) {
            EXPECT_EQ(step.kind, kDontDoAnything);
            EXPECT_EQ(step.Object(), nullptr);
        } else {
            EXPECT_EQ(step.Object(), gLocalRider);
        }
        gLocalRider->position = Vec3{150.0f, 160.0f, 0.0f};
    }
}

// Running past what it goes for, within the circle it runs on: ahead, the rider runs on
// straight; abeam or behind, it stops to turn on the spot instead of running rings round it.
// Standing, it turns on the spot toward what lies well off its heading, and runs once it
// nearly faces it; what lies near is faced straight first (setting off a little off it, one
// crept round the lying player at a few units for half a minute).
TEST_F(AiWarTest, ARiderOnFootStopsForWhatItHasRunPast) {
    AiController controller(15);
    Rider* rider = OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    // Heading +y at 7.2 units a second, turning 1 degree a tick: a circle of radius 6.9.
    rider->topRunTurnRate = 1.0f;
    constexpr float kOneTick = 0.5f / 60.0f;
    rider->runAcceleration = kOneTick;
    const struct {
        float runSpeed;
        Vec2 direction;
        uint32_t word;
    } cases[] = {
        {0.12f, {3.0f, 2.0f}, 0x2000u},    // ahead on the right: straight on
        {0.12f, {3.0f, -2.0f}, 0u},        // behind on the right: stop
        {0.12f, {-4.0f, 0.5f}, 0x2000u},   // just ahead on the left
        {0.12f, {-4.0f, -0.5f}, 0u},       // just behind on the left
        {0.0f, {3.0f, -2.0f}, 0x1000u},    // standing: turn right on the spot
        {0.0f, {10.0f, 40.0f}, 0x3000u},   // standing, nearly facing it: turn right and run
        {0.0f, {1.0f, 4.0f}, 0x1000u},     // the same near: turn on the spot to face it first
        {0.0f, {0.5f, 4.0f}, 0x3000u},     // near and facing it: run
        {0.12f, {30.0f, -20.0f}, 0x3000u}, // behind, beyond the circle: turn in, running
        // A run just wound down leaves a rounding's worth of speed: standing all the same.
        {1e-8f, {3.0f, -2.0f}, 0x1000u},
        {kOneTick, {3.0f, -2.0f}, 0x3000u}, // a run of one tick is a run
    };
    for (const auto& c : cases) {
        rider->runSpeed = c.runSpeed;
        AiCommand step;
        step.kind = kMove;
        step.direction = c.direction;
        EXPECT_EQ(controller.ExecuteOnFoot(&step), c.word)
            << c.runSpeed << " " << c.direction.x << "," << c.direction.y;
    }
}

// A rider on foot on its round of the markers keeps going for the marker it has not reached:
// the plan after its turn to face one used to take the next, and it only ever turned.
TEST_F(AiWarTest, ARiderOnFootOnItsRoundKeepsItsMarkerUntilItGetsThere) {
    MarkerRecord record;
    record.kind = kMarkerPlain;
    record.startSlot = 1;
    record.position = Vec3{100.0f, 200.0f, 0.0f};
    Marker* first = Marker::CreateFromRecord(record);
    record.startSlot = 2;
    record.position = Vec3{300.0f, 100.0f, 0.0f};
    Marker* second = Marker::CreateFromRecord(record);
    ASSERT_TRUE(first && second);
    gLocalRider = MakeRider(Vec3{400.0f, 400.0f, 0.0f}, 0, 1);
    AiController controller(15);
    Rider* rider = OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    // A tick on which the round is gone on with (bit 0 of the draw set).
    for (gTickCount = 100; !(DeterministicRandomZero() & 1); ++gTickCount) {
    }
    controller.lastPatrolMarker = first->handle;
    AiCommand step;
    controller.PlanOnFoot(&step);
    EXPECT_EQ(step.Object(), first);
    // There, it goes on to the next.
    rider->position = first->position;
    controller.ownPosition = first->position;
    controller.ownGround = Ground(first->position);
    AiCommand next;
    controller.PlanOnFoot(&next);
    EXPECT_EQ(next.Object(), second);
    delete first;
    delete second;
}

// A chaser whose target lies still behind it, inside the circle its cycle turns on, rides at
// it (slowing, running on until it can turn in) instead of turning round and round it; one
// lying beyond the circle is turned toward.
TEST_F(AiWarTest, AChaserRidesAtAStillTargetBehindItInsideItsTurn) {
    gGameMode = kModeWar;
    AiController controller(18);
    Rocket* rocket =
        MakeComputerRider(&controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 16.0f, 0.0f})->rocket;
    gLocalRider = MakeRider(Vec3{106.0f, 97.0f, 0.0f}, 0, 1);
    gLocalRider->state = kRiderLying;
    const struct {
        Vec3 at;
        int32_t kind;
    } cases[] = {{{106.0f, 97.0f, 0.0f}, kMove}, {{100.0f, 20.0f, 0.0f}, kRotation}};
    for (const auto& c : cases) {
        gLocalRider->position = c.at;
        const Vec2 d{c.at.x - 100.0f, c.at.y - 100.0f};
        ASSERT_EQ(IsInsideTurn(rocket, Ground(rocket->velocity), d), c.kind == kMove ? 1 : 0);
        AiCommand step;
        ASSERT_EQ(controller.TryChaseTarget(&step), 1);
        EXPECT_EQ(step.kind, c.kind) << c.at.y;
        EXPECT_EQ(step.Object(), gLocalRider);
    }
}

// In war a chaser that takes no shot at the target's cycle rams it, on the draws that would have
// it come by to hook it (passing beside the cycle, it never touched it); one that may hook it
// still comes by to hook it.
TEST_F(AiWarTest, AChaserThatTakesNoShotAtTheTargetsCycleRamsIt) {
    gGameMode = kModeWar;
    gLocalRider = MakeMountedRider(Vec3{100.0f, 160.0f, 0.0f});
    // A tick whose draw has bit 0 set (the hooking kind).
    for (gTickCount = 100; !(DeterministicRandomZero() & 1); ++gTickCount) {
    }
    const struct {
        int32_t personality;
        int32_t kind;
    } cases[] = {{0, kMove}, {18, kMove}, {2, kGet}};
    for (const auto& c : cases) {
        AiController controller(c.personality);
        MakeComputerRider(&controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 16.0f, 0.0f});
        AiCommand step;
        ASSERT_EQ(controller.TryChaseTarget(&step), 1) << c.personality;
        EXPECT_EQ(step.Object(), gLocalRider->rocket) << c.personality;
        EXPECT_EQ(step.kind, c.kind) << c.personality;
    }
}

// A wall across the way of a rider on foot that has no detour point round its ends to take is
// walked along, to a little past the end ahead on the rider's own side, not turned along on
// the spot.
TEST_F(AiWarTest, ARiderOnFootWalksAlongAWallToPastItsEnd) {
    Wall* wall = Wall::Create(0, 0, Vec2{90.0f, 108.0f}, Vec2{104.0f, 108.0f});
    ASSERT_NE(wall, nullptr);
    AiController controller(2);
    Rider* rider = OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    rider->runSpeed = 0.12f;
    controller.Perceive();
    AiCommand step;
    step.targetPoint = Vec2{100.0f, 160.0f};
    step.kind = kMove;
    step.direction = Vec2{0.0f, 60.0f};
    step.distance = 3600.0f;
    ASSERT_NE(controller.ScanObstacle(&step), 0);
    ASSERT_EQ(controller.obstacle->object, wall);
    AiCommand* planned = controller.PlanLineAvoid(&step);
    EXPECT_EQ(planned->kind, kMove);
    // Past an end, on the rider's side of the wall.
    const Vec2 p = planned->targetPoint;
    EXPECT_TRUE(p.x < 90.0f || p.x > 104.0f) << p.x;
    EXPECT_LT(p.y, 108.0f);
    delete wall;
}

// A cycle coming at a wall about square on near one of its ends turns along it toward the other
// end, whatever its motion's last degree says; far from both ends, or coming at it aslant, it
// turns the way it goes.
TEST_F(AiWarTest, ACycleSquareOnToAWallNearAnEndTurnsAlongItTowardTheOtherEnd) {
    gGameMode = kModeWar;
    const struct {
        float y;
        Vec3 velocity;
        float wantedY; // the sign of the way turned along the wall
    } cases[] = {
        {62.0f, Vec3{-15.0f, -0.5f, 0.0f}, 1.0f}, // a unit from the lower end: up
        {62.0f, Vec3{-15.0f, 0.5f, 0.0f}, 1.0f},
        {298.0f, Vec3{-15.0f, 0.5f, 0.0f}, -1.0f},  // a unit from the upper end: down
        {62.0f, Vec3{-10.0f, -10.0f, 0.0f}, -1.0f}, // aslant toward the lower end: down
        {298.0f, Vec3{-10.0f, 10.0f, 0.0f}, 1.0f},
        {180.0f, Vec3{-15.0f, -0.5f, 0.0f}, -1.0f}, // far from both ends: as it goes
        {180.0f, Vec3{-15.0f, 0.5f, 0.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        Wall* wall = Wall::Create(0, 0, Vec2{20.0f, 60.0f}, Vec2{20.0f, 300.0f});
        ASSERT_NE(wall, nullptr);
        AiController controller(2);
        MakeComputerRider(&controller, Vec3{28.0f, c.y, 0.0f}, c.velocity);
        controller.Perceive();
        NearbyEntry entry{wall, wall->tag, 64.0f};
        controller.obstacle = &entry;
        controller.obstacleSide = 1;
        AiCommand step;
        AiCommand* planned = controller.PlanLineAvoid(&step);
        EXPECT_EQ(planned->kind, kRotation) << c.y;
        EXPECT_GT(planned->direction.y * c.wantedY, 0.0f)
            << "at y " << c.y << " moving " << c.velocity.x << " " << c.velocity.y;
        delete wall;
        DeleteAllListed(gRiders);
        DeleteAllListed(gRockets);
    }
}

// A rider on foot facing a cycle just beyond a short wall (a pop-up wall's face, say) walks round
// the end nearer to where its heading meets the wall, to a point from which the straight walk to
// the cycle clears that end: from a point level with the end the walk met the wall again, and
// the rider went to and fro between the two ends for half a minute. On a long wall, too, the
// end taken is the one its heading is nearer to, not the one its heading leans toward.
TEST_F(AiWarTest, ARiderOnFootGoesRoundTheNearerEndToWhereItClearsTheWall) {
    const struct {
        Vec2 a, b;    // the wall
        Vec2 at;      // the rider
        Vec2 cycle;   // what it walks to, facing it
        bool towardA; // the end it goes round
    } cases[] = {
        {{340.0f, 515.0f}, {340.0f, 525.0f}, {337.0f, 520.0f}, {342.0f, 521.0f}, false},
        {{340.0f, 515.0f}, {340.0f, 525.0f}, {337.0f, 520.0f}, {342.0f, 519.0f}, true},
        {{90.0f, 108.0f}, {130.0f, 108.0f}, {92.0f, 100.0f}, {96.0f, 112.0f}, true},
    };
    for (const auto& k : cases) {
        Wall* wall = Wall::Create(0, 0, k.a, k.b);
        ASSERT_NE(wall, nullptr);
        AiController controller(2);
        Rider* rider = OnFoot(&controller, Vec3{k.at.x, k.at.y, 0.0f});
        const Vec2 d{k.cycle.x - k.at.x, k.cycle.y - k.at.y};
        // Facing the cycle (the body's heading is 0, +y).
        rider->pendingYaw = Atan2Degrees(-d.x, d.y);
        rider->runSpeed = 0.12f;
        controller.Perceive();
        AiCommand step;
        step.targetPoint = k.cycle;
        step.kind = kMove;
        step.direction = d;
        step.distance = Vec2Dot(d, d);
        ASSERT_NE(controller.ScanObstacle(&step), 0) << k.cycle.y;
        ASSERT_EQ(controller.obstacle->object, wall);
        AiCommand* planned = controller.PlanLineAvoid(&step);
        ASSERT_EQ(planned->kind, kMove);
        const Vec2 p = planned->targetPoint;
        const Vec2 end = k.towardA ? k.a : k.b;
        const Vec2 other = k.towardA ? k.b : k.a;
        EXPECT_LT(Vec2DistanceSquared(p, end), Vec2DistanceSquared(p, other)) << k.cycle.y;
        // On the rider's side of the wall, and the walk on from there clears it.
        EXPECT_EQ(SegmentsCross(k.a, k.b, k.at, p), 0) << k.cycle.y;
        EXPECT_EQ(SegmentsCross(k.a, k.b, p, k.cycle), 0) << k.cycle.y;
        DeleteAllListed(gRiders);
        delete wall;
    }
}

// A cycle that cannot hop a fence goes round an end of it that stands free, never round an end
// that meets another wall (a piece of the arena's edge): running there, a racer went a hundred
// and fifty units the wrong way along the edge from the gate it had just missed.
TEST_F(AiWarTest, ACycleGoesRoundNoEndOfAFenceThatMeetsAnotherWall) {
    for (const bool joined : {false, true}) {
        Wall* fence = Wall::Create(1, 0, Vec2{70.0f, 200.0f}, Vec2{150.0f, 200.0f});
        ASSERT_NE(fence, nullptr);
        Wall* other = Wall::Create(1, 0, Vec2{joined ? 70.0f : 40.0f, 200.0f},
                                   Vec2{joined ? 70.0f : 40.0f, 260.0f});
        ASSERT_NE(other, nullptr);
        AiController controller(2);
        MakeComputerRider(&controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 20.0f, 0.0f});
        controller.Perceive();
        NearbyEntry entry{fence, fence->tag, 0.0f};
        controller.obstacle = &entry;
        controller.obstacleSide = 1; // the end at (70, 200) first
        AiCommand* planned = controller.PlanLineAvoid(controller.last);
        if (!joined) {
            // Round the free end: to its left of the heading.
            ASSERT_EQ(planned->kind, kMove);
            EXPECT_LT(planned->targetPoint.x, 70.0f);
        } else {
            // The other end lies outside the way ahead: it turns along the fence instead.
            EXPECT_EQ(planned->kind, kRotation);
        }
        DeleteAllListed(gRiders);
        DeleteAllListed(gRockets);
        delete other;
        delete fence;
    }
}

// In the ball game a ridden cycle straight ahead is gone for to be hooked (a step given up once
// it is behind), not followed; a cycle nobody rides is ridden to.
TEST_F(AiWarTest, InTheBallGameARiddenCycleAheadIsGoneForToHookIt) {
    gGameMode = kModeBall;
    AiController controller(8);
    MakeComputerRider(&controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 20.0f, 0.0f});
    Rider* other = MakeMountedRider(Vec3{100.0f, 160.0f, 0.0f});
    for (const bool ridden : {true, false}) {
        other->rocket->rider = ridden ? other : nullptr;
        controller.Perceive();
        AiCommand step;
        ASSERT_EQ(controller.AimAhead(&step), 1);
        EXPECT_EQ(step.Object(), other->rocket);
        EXPECT_EQ(step.kind, ridden ? kGet : kMove) << ridden;
    }
    other->rocket->rider = other;
}

// A chaser on its cycle does not ride at the player lying against a wall (every run at it meets
// the wall), nor at one lying beyond a wall that meets others at both its ends (the arena's
// edge: a chaser circled inside the fence beside it for forty seconds); lying in the open, or
// beyond a wall it can ride round, the player is chased.
TEST_F(AiWarTest, AChaserLeavesAloneThePlayerLyingAgainstAWall) {
    gGameMode = kModeWar;
    Wall* wall = Wall::Create(0, 0, Vec2{0.0f, 20.0f}, Vec2{200.0f, 20.0f});
    ASSERT_NE(wall, nullptr);
    AiController controller(18);
    MakeComputerRider(&controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, -16.0f, 0.0f});
    gLocalRider = MakeRider(Vec3{100.0f, 22.0f, 0.0f}, 0, 1);
    gLocalRider->state = kRiderLying;
    const struct {
        float y;
        bool edge; // walls meet the wall at both its ends
        int chased;
    } cases[] = {{22.0f, false, 0}, {60.0f, false, 1}, {14.0f, false, 1}, {14.0f, true, 0}};
    for (const auto& k : cases) {
        Wall* left = k.edge ? Wall::Create(0, 0, Vec2{0.0f, 20.0f}, Vec2{0.0f, 200.0f}) : nullptr;
        Wall* right =
            k.edge ? Wall::Create(0, 0, Vec2{200.0f, 20.0f}, Vec2{200.0f, 200.0f}) : nullptr;
        gLocalRider->position = Vec3{100.0f, k.y, 0.0f};
        AiCommand step;
        EXPECT_EQ(controller.TryChaseTarget(&step), k.chased) << k.y << " " << k.edge;
        if (k.chased) {
            EXPECT_EQ(step.Object(), gLocalRider);
        }
        delete left;
        delete right;
    }
    delete wall;
}

// A block of four walls standing free in the arena is walked round: a cycle beyond it is not
// walled off (two riders walked to and fro between such a cycle and the player for two
// minutes); what lies inside the block is.
TEST_F(AiWarTest, ARiderOnFootWalksRoundAFreeBlockOfWalls) {
    Wall* walls[] = {
        Wall::Create(0, 0, Vec2{344.0f, 55.0f}, Vec2{344.0f, 47.0f}),
        Wall::Create(0, 0, Vec2{344.0f, 47.0f}, Vec2{352.0f, 47.0f}),
        Wall::Create(0, 0, Vec2{352.0f, 55.0f}, Vec2{344.0f, 55.0f}),
        Wall::Create(0, 0, Vec2{352.0f, 47.0f}, Vec2{352.0f, 55.0f}),
    };
    for (Wall* wall : walls) ASSERT_NE(wall, nullptr);
    const struct {
        Vec2 from;
        Vec2 to;
        int walledOff;
    } cases[] = {
        {{340.0f, 44.0f}, {351.0f, 61.0f}, 0}, // across the block, to a cycle beside it
        {{102.0f, 59.0f}, {351.0f, 61.0f}, 0}, // past it
        {{348.0f, 51.0f}, {351.0f, 61.0f}, 1}, // from inside it
        {{330.0f, 51.0f}, {348.0f, 51.0f}, 1}, // to inside it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWalledOff(c.from, c.to), c.walledOff) << c.from.x << "," << c.from.y;
    }
    for (Wall* wall : walls) delete wall;
}

// A rider on foot that gets no nearer the empty cycle it goes for (one lying up on a wall, or
// behind one) gives it up after some seconds, drops its plan and goes for another cycle; while
// it gets nearer it keeps going for it.
TEST_F(AiWarTest, ARiderOnFootGivesUpACycleItGetsNoNearer) {
    AiController controller(2);
    OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    Rocket* beside = MakeRocket(Vec3{110.0f, 100.0f, 3.0f});
    Rocket* farther = MakeRocket(Vec3{100.0f, 160.0f, 0.0f});
    AimCommand(controller.last, beside, 100.0f, 100.0f);
    controller.last->kind = kMove;
    // Getting 0.6 units nearer every second and a half, for longer than it may go without
    // getting nearer: still going for it.
    gTickCount = 1000;
    for (int32_t i = 0; i < 8; ++i, gTickCount += 90) {
        controller.ownGround.x = 100.0f + 0.6f * static_cast<float>(i);
        for (int32_t t = 0; t < 90; t += 4) controller.ShunUnmountedCycle();
    }
    ASSERT_EQ(controller.CurrentStep(), controller.last);
    // Then no nearer, to and fro beside it.
    for (int32_t t = 0; t <= kAiCycleUnreachedTicks; t += 4, gTickCount += 4) {
        controller.ownGround.x = (t / 40) % 2 ? 103.0f : 104.5f;
        controller.ShunUnmountedCycle();
    }
    EXPECT_EQ(controller.CurrentStep(), nullptr);
    AiCommand step;
    controller.PlanOnFoot(&step);
    EXPECT_EQ(step.Object(), farther);
    // Long after, the cycle may be gone for again.
    gTickCount += kAiShunCycleTicks;
    AiCommand later;
    controller.PlanOnFoot(&later);
    EXPECT_EQ(later.Object(), beside);
}

// The seconds a rider on foot may go without getting nearer its cycle are seconds on foot: one
// knocked down four units from its cycle got up eight units from it, was counted as getting no
// nearer all the while it lay, gave the cycle up at once and walked 400 units to another one.
TEST_F(AiWarTest, ARiderOnFootKnockedDownBesideItsCycleGoesBackForIt) {
    AiController controller(2);
    Rider* walker = OnFoot(&controller, Vec3{100.0f, 100.0f, 0.0f});
    Rocket* beside = MakeRocket(Vec3{100.0f, 104.0f, 0.0f});
    Rocket* farther = MakeRocket(Vec3{100.0f, 400.0f, 0.0f});
    ASSERT_NE(farther, nullptr);
    AimCommand(controller.last, beside, 100.0f, 100.0f);
    controller.last->kind = kMove;
    gTickCount = 1000;
    for (int32_t t = 0; t < 120; t += 4, gTickCount += 4) controller.ShunUnmountedCycle();
    // Thrown down for longer than it may go without getting nearer, it gets up 8 units off.
    for (const int32_t state : {kRiderTumbling, kRiderLying, kRiderGettingUp}) {
        walker->state = state;
        for (int32_t t = 0; t < kAiCycleUnreachedTicks / 2; t += 4, gTickCount += 4) {
            controller.Think();
        }
    }
    walker->state = kRiderOnFoot;
    walker->position = Vec3{100.0f, 96.0f, 0.0f};
    controller.Think();
    controller.ownGround = Vec2{100.0f, 96.0f};
    AimCommand(controller.last, beside, 100.0f, 96.0f);
    controller.last->kind = kMove;
    for (int32_t t = 0; t < kAiCycleUnreachedTicks / 2; t += 4, gTickCount += 4) {
        controller.ShunUnmountedCycle();
    }
    EXPECT_EQ(controller.CurrentStep(), controller.last);
    AiCommand step;
    controller.PlanOnFoot(&step);
    EXPECT_EQ(step.Object(), beside);
}
