// The computer riders' controller: personalities, the think cadence, the cones, the nearby
// table, throttle, aiming, the guards against lost objects and non-finite targets, and
// computer riders riding toward their targets through the world step.
#include "match/ai/aiController.h"

#include "match/cable.h"
#include "match/harpoon.h"
#include "match/riderFixture.h"
#include "match/rocketFixture.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "world/bomb.h"
#include "world/flail.h"
#include "world/gate.h"
#include "world/marker.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/wall.h"

#include <cmath>
#include <vector>

namespace {

Vec2 AtDegrees(float degrees, float length = 1.0f) {
    float s;
    float c;
    SinCosDegrees(degrees, s, c);
    return Vec2{c * length, s * length};
}

bool Finite(const AiCommand& step) {
    const float values[] = {step.targetPoint.x,    step.targetPoint.y,    step.targetPosition.x,
                            step.targetPosition.y, step.targetPosition.z, step.direction.x,
                            step.direction.y,      step.sideVector.x,     step.sideVector.y,
                            step.distance};
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

} // namespace

TEST(AiPersonality, EveryIdHasItsWordAndOthersTheDefault) {
    const struct {
        int32_t id;
        uint32_t word;
    } cases[] = {{0, 0x2002114},  {1, 0x2009118},  {2, 0x4C88},     {3, 0x80898},    {4, 0x100838},
                 {5, 0x100018},   {6, 0x2108494},  {7, 0x10018},    {8, 0x1001A},    {9, 0x2050018},
                 {10, 0x30014},   {11, 0x2070014}, {12, 0x2038098}, {13, 0x30858},   {14, 0x600000},
                 {15, 0x1400000}, {16, 0xC00000},  {17, 0x2000839}, {18, 0x200B118}, {19, 0xA114},
                 {-1, 0xA114}};
    for (const auto& c : cases) {
        AiController controller(c.id);
        EXPECT_EQ(controller.behaviour, c.word) << "id " << c.id;
        EXPECT_EQ(controller.personality, c.id);
    }
}

TEST(AiCones, LimitsLieBetweenTheTestedAngles) {
    const Vec2 ahead{1.0f, 0.0f};
    const struct {
        float degrees;
        int narrow;
        int wide;
    } cases[] = {{0.0f, 1, 1},  {11.4f, 1, 1}, {11.6f, 0, 1}, {-11.6f, 0, 1},
                 {45.5f, 0, 1}, {45.7f, 0, 0}, {170.0f, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsInNarrowCone(ahead, AtDegrees(c.degrees, 7.0f)), c.narrow) << c.degrees;
        EXPECT_EQ(IsInWideCone(ahead, AtDegrees(c.degrees, 7.0f)), c.wide) << c.degrees;
    }
    // A zero vector lies in no cone.
    EXPECT_EQ(IsInWideCone(ahead, Vec2{0.0f, 0.0f}), 0);
}

TEST(AiNearby, KeepsTheEightNearestInOrderAndTiesInListOrder) {
    AiController controller(0);
    GameObject objects[10];
    for (int i = 0; i < 9; ++i) controller.InsertNearby(&objects[i], 0, float(9 - i));
    ASSERT_EQ(controller.nearbyCount, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(controller.nearby[i].distance, float(i + 1));
    controller.InsertNearby(&objects[9], 0, 0.5f);
    EXPECT_EQ(controller.nearby[0].object, &objects[9]);
    EXPECT_EQ(controller.nearby[7].distance, 7.0f);

    AiController ties(0);
    ties.InsertNearby(&objects[0], 0, 4.0f);
    ties.InsertNearby(&objects[1], 0, 4.0f);
    ties.InsertNearby(&objects[2], 0, 1.0f);
    EXPECT_EQ(ties.nearby[0].object, &objects[2]);
    EXPECT_EQ(ties.nearby[1].object, &objects[0]);
    EXPECT_EQ(ties.nearby[2].object, &objects[1]);
}

class AiRiderTest : public RiderTest {
protected:
    void TearDown() override {
        DeleteAllListed(gBombs);
        DeleteAllListed(gPillars);
        DeleteAllListed(gGates);
        DeleteAllListed(gMarkers);
        DeleteAllListed(gPopWalls);
        DeleteAllListed(gHarpoonTurrets);
        RiderTest::TearDown();
    }
    // The lean of a move step with the tag and (ground) direction given, in the game given, for
    // a cycle heading +y at the speed given.
    static uint32_t MoveStepLean(Rider* rider, int32_t mode, uint32_t tag, const Vec2& direction,
                                 float speed) {
        gGameMode = mode;
        AiCommand step;
        step.kind = kMove;
        step.tag = tag;
        step.direction = direction;
        step.distance = direction.x * direction.x + direction.y * direction.y;
        return SteerLean(&step, rider->rocket, Vec2{0.0f, speed});
    }
    // A computer rider on a cycle at (100, 100) heading +y, moving at the given speed.
    Rider* Mounted(AiController* controller, float speed) {
        Rider* rider =
            MakeComputerRider(controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, speed, 0.0f});
        rider->rocket->GetForwardAxis(&forward);
        return rider;
    }
    // The computer rider's cycle at rest there in the given game, a wall just to its left, the
    // local player far off.
    Rider* AtRestBesideAWall(AiController* controller, int32_t mode, Wall** wall) {
        gGameMode = mode;
        gLocalRider = MakeMountedRider(Vec3{400.0f, 400.0f, 0.0f});
        *wall = Wall::Create(0, 0, Vec2{97.0f, 90.0f}, Vec2{97.0f, 110.0f});
        return Mounted(controller, 0.0f);
    }
    Vec3 forward{};
};

TEST_F(AiRiderTest, ADisabledControllerOrAnOffTickKeepsTheWord) {
    AiController controller(5);
    Rider* rider = Mounted(&controller, 0.0f);
    rider->rocket->engineState = kEngineOff;
    controller.controlWord = 0xDEAD;
    rider->controlWord = 0xBEEF;
    controller.enabled = 0;
    gTickCount = 4;
    controller.SetControlWord(0x123);
    EXPECT_EQ(controller.controlWord, 0xDEADu);
    EXPECT_EQ(rider->controlWord, 0xBEEFu);
    controller.enabled = 1;
    gTickCount = 6;
    controller.SetControlWord(0x123);
    EXPECT_EQ(controller.controlWord, 0xDEADu);
    EXPECT_EQ(rider->controlWord, 0xBEEFu);
    // On a think tick the word is the planner's (never the offered one) and reaches the rider.
    gTickCount = 8;
    controller.SetControlWord(0x123);
    EXPECT_NE(controller.controlWord, 0xDEADu);
    EXPECT_NE(controller.controlWord, 0x123u);
    EXPECT_EQ(rider->controlWord, controller.controlWord);
}

TEST_F(AiRiderTest, ThrottleAimsAtTheWantedSpeed) {
    AiController controller(5);
    Rider* rider = Mounted(&controller, 1.0f);
    AiCommand step;
    step.kind = kMove;
    const struct {
        Vec2 direction;
        float distance;
        float speed;
        uint32_t expected;
    } cases[] = {
        // Straight ahead and far: speed 90.
        {{0.0f, 500.0f}, 250000.0f, 89.0f, 0x200},
        {{0.0f, 500.0f}, 250000.0f, 91.0f, 0x400},
        // 15 units away off the heading: speed 5.
        {{15.0f, 0.0f}, 225.0f, 4.9f, 0x200},
        {{15.0f, 0.0f}, 225.0f, 5.5f, 0x400},
        // Far off the heading: 150000 gives 150, above 120, so 100.
        {{300.0f, 250.0f}, 150000.0f, 99.0f, 0x200},
        {{300.0f, 250.0f}, 150000.0f, 101.0f, 0x400},
        // Behind: speed 5.
        {{0.0f, -50.0f}, 2500.0f, 6.0f, 0x400},
        // Nearly at rest: brake.
        {{0.0f, 50.0f}, 2500.0f, 0.5f, 0x400},
    };
    for (const auto& c : cases) {
        step.direction = c.direction;
        step.distance = c.distance;
        const Vec2 v{0.0f, c.speed};
        EXPECT_EQ(controller.SteerThrottle(&step, rider->rocket, v), c.expected)
            << c.direction.x << "," << c.direction.y << " at " << c.speed;
    }
    // An engine that is off only gets the random start.
    rider->rocket->engineState = kEngineOff;
    for (gTickCount = 0; gTickCount < 8; ++gTickCount) {
        const uint32_t expected = (DeterministicRandomZero() & 1) ? 0x200u : 0u;
        EXPECT_EQ(controller.SteerThrottle(&step, rider->rocket, Vec2{0.0f, 50.0f}), expected);
    }
}

TEST_F(AiRiderTest, ATargetBehindTurnsTheStepIntoARotationTowardItsSide) {
    AiController controller(5);
    Rider* rider = Mounted(&controller, 10.0f);
    Pillar* behindRight = Pillar::Create(0, Vec3{130.0f, 60.0f, 0.0f});
    Pillar* ahead = Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f});
    AiCommand step;
    controller.SetCommand(&step, behindRight, kMove);
    EXPECT_EQ(step.kind, kRotation);
    Vec3 right;
    rider->rocket->GetRightAxis(&right);
    EXPECT_GT(step.direction.x * right.x + step.direction.y * right.y, 0.0f);
    EXPECT_EQ(SteerLean(&step, rider->rocket, Vec2{0.0f, 10.0f}), 0x20u);
    controller.SetCommand(&step, ahead, kGet);
    EXPECT_EQ(step.kind, kGet);
    EXPECT_EQ(step.distance, 10000.0f);
}

// A target behind is turned to on the left; a racer turns to the side its target lies on unless
// it lies about dead behind: turning left for a gate behind on its right, racers swung the long
// way round into the walls and came back to it after a quarter of a minute.
TEST_F(AiRiderTest, ARacerTurnsToTheSideOfATargetBehind) {
    AiController controller(4);
    Rider* rider = Mounted(&controller, 15.0f);
    const struct {
        int32_t mode;
        Vec2 direction;
        uint32_t lean;
    } cases[] = {
        {kModeRace, {60.0f, -30.0f}, 0x20u},  // behind on the right
        {kModeRace, {-60.0f, -30.0f}, 0x10u}, // behind on the left
        {kModeRace, {2.0f, -60.0f}, 0x10u},   // about dead behind
        {kModeWar, {60.0f, -30.0f}, 0x10u},   {kModeBall, {60.0f, -30.0f}, 0x10u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoveStepLean(rider, c.mode, 0, c.direction, 15.0f), c.lean)
            << "mode " << c.mode << " at " << c.direction.x << "," << c.direction.y;
    }
    gGameMode = kModeRace;
}

// A cycle at the speed its idle thrust holds turns on a circle some 20 units across at full
// lean: a target beside it within the circle is circled for ever if leaned toward, so the lean
// is held back until the cycle has run out far enough; a target beyond the circle, or on the
// side the lean does not turn to, is leaned toward. A war rider circling a rider or a cycle
// comes round to hook or bump it, and a ball rider to catch its ball: they lean on; a war
// rider going for a bomb or a pop wall circled it for a minute and more, and holds back.
TEST_F(AiRiderTest, ARacersTargetInsideTheTurningCircleIsNotLeanedToward) {
    AiController controller(4);
    Rider* rider = Mounted(&controller, 15.0f);
    const struct {
        int32_t mode;
        uint32_t tag;
        uint32_t lean;
    } modes[] = {{kModeWar, FourCharTag("rock"), 0x20u},  {kModeWar, FourCharTag("ride"), 0x20u},
                 {kModeWar, FourCharTag("bomb"), 0u},     {kModeWar, FourCharTag("popw"), 0u},
                 {kModeBall, FourCharTag("bomb"), 0x20u}, {kModeBall, FourCharTag("goal"), 0u},
                 {kModeRace, FourCharTag("gate"), 0u}};
    for (const auto& m : modes) {
        EXPECT_EQ(MoveStepLean(rider, m.mode, m.tag, Vec2{8.0f, 4.0f}, 15.0f), m.lean)
            << "mode " << m.mode << " tag " << std::hex << m.tag;
    }
    gGameMode = kModeRace;
    const Vec2 v{0.0f, 15.0f};
    const struct {
        Vec2 direction;
        int32_t kind;
        uint32_t lean;
    } cases[] = {
        {{8.0f, 4.0f}, kGet, 0u},       // right, ahead, inside the circle
        {{-8.0f, 4.0f}, kMove, 0u},     // left, ahead, inside
        {{-6.0f, -3.0f}, kMove, 0u},    // left, behind, inside: the turn left circles it
        {{6.0f, -3.0f}, kMove, 0u},     // right, behind, inside: so does the turn right
        {{60.0f, 30.0f}, kGet, 0x20u},  // right, beyond the circle
        {{-60.0f, 30.0f}, kMove, 0x10u} // left, beyond
    };
    for (const auto& c : cases) {
        AiCommand step;
        step.kind = c.kind;
        step.direction = c.direction;
        step.distance = c.direction.x * c.direction.x + c.direction.y * c.direction.y;
        EXPECT_EQ(SteerLean(&step, rider->rocket, v), c.lean)
            << c.direction.x << "," << c.direction.y;
    }
    // The attach step holds back its lean the same way; ahead within the narrow cone it still
    // leans as before.
    AiCommand attach;
    attach.kind = kAttachEither;
    attach.direction = Vec2{8.0f, 4.0f};
    attach.distance = 80.0f;
    EXPECT_EQ(controller.ExecuteAttach(&attach) & 0x30u, 0u);
    attach.direction = Vec2{60.0f, 30.0f};
    attach.distance = 4500.0f;
    EXPECT_EQ(controller.ExecuteAttach(&attach) & 0x30u, 0x20u);
}

TEST_F(AiRiderTest, AChaserRunsOutOfItsTurningCircleAroundAStillTargetOnly) {
    AiController controller(18);
    Rider* rider = Mounted(&controller, 15.0f);
    gGameMode = kModeWar;
    // The idle player's cycle beside the chaser, inside the circle it turns on to the right.
    Rider* player = MakeMountedRider(Vec3{108.0f, 104.0f, 0.0f});
    AiCommand chase;
    controller.SetCommand(&chase, player->rocket, kMove);
    ASSERT_EQ(chase.kind, kMove);
    const Vec2 v{0.0f, 15.0f};
    player->rocket->velocity = Vec3{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0u) << "circling a still cycle never reaches it";
    AiCommand onFoot;
    Rider* walker = MakeRider(Vec3{108.0f, 104.0f, 0.0f});
    controller.SetCommand(&onFoot, walker, kMove);
    EXPECT_EQ(SteerLean(&onFoot, rider->rocket, v), 0u);
    // On the move, the target comes within reach of the circle: the chaser comes round.
    player->rocket->velocity = Vec3{3.0f, 0.0f, 0.0f};
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0x20u);
    // Beyond the circle a still target is leaned toward as ever.
    player->rocket->velocity = Vec3{0.0f, 0.0f, 0.0f};
    player->rocket->position = Vec3{160.0f, 130.0f, 0.0f};
    controller.SetCommand(&chase, player->rocket, kMove);
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0x20u);
    // Nearly dead ahead, a still target is steered onto to ram it, though it lies within the
    // narrow cone; a moving one (or the heading within a unit of it) is left to the cone.
    player->rocket->position = Vec3{103.0f, 125.0f, 0.0f};
    controller.SetCommand(&chase, player->rocket, kMove);
    ASSERT_TRUE(IsInNarrowCone(v, chase.direction));
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0x20u);
    player->rocket->position = Vec3{97.0f, 125.0f, 0.0f};
    controller.SetCommand(&chase, player->rocket, kMove);
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0x10u);
    player->rocket->position = Vec3{100.5f, 125.0f, 0.0f};
    controller.SetCommand(&chase, player->rocket, kMove);
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0u);
    player->rocket->position = Vec3{103.0f, 125.0f, 0.0f};
    player->rocket->velocity = Vec3{3.0f, 0.0f, 0.0f};
    controller.SetCommand(&chase, player->rocket, kMove);
    EXPECT_EQ(SteerLean(&chase, rider->rocket, v), 0u);
}

TEST_F(AiRiderTest, AChaserGivesUpCirclingAfterAWholeTurnWithoutGettingToItsTarget) {
    AiController controller(18);
    Rider* rider = Mounted(&controller, 15.0f);
    gGameMode = kModeWar;
    // A cycle on the move inside the circle the chaser turns on to the right.
    Rider* player = MakeMountedRider(Vec3{108.0f, 104.0f, 0.0f});
    player->rocket->velocity = Vec3{3.0f, 0.0f, 0.0f};
    AiCommand chase;
    controller.SetCommand(&chase, player->rocket, kMove);
    ASSERT_EQ(controller.ExecuteMove(&chase) & 0x30u, 0x20u);
    auto turnTo = [&](float degrees) {
        gTickCount += 4;
        const Vec2 h = AtDegrees(degrees, 15.0f);
        rider->rocket->velocity = Vec3{h.x, h.y, 0.0f};
        controller.NoteCircling(&chase, rider->rocket);
    };
    // Round to the right in steps of 10 degrees: short of a whole turn it circles on.
    for (int i = 0; i <= 35; ++i) turnTo(90.0f - 10.0f * i);
    EXPECT_EQ(controller.MayCircle(), 1) << "350 degrees";
    turnTo(-280.0f);
    turnTo(-290.0f);
    EXPECT_EQ(controller.MayCircle(), 0) << "370 degrees";
    rider->rocket->velocity = Vec3{0.0f, 15.0f, 0.0f};
    EXPECT_EQ(controller.ExecuteMove(&chase) & 0x30u, 0u) << "runs on out of the circle";
    gTickCount += kAiCircleBreakTicks;
    EXPECT_EQ(controller.MayCircle(), 1) << "and comes round again after the break";
    // Turns one way and back never add up to a whole turn, however long they go on.
    for (int i = 0; i < 40; ++i) turnTo(i % 2 ? 60.0f : 120.0f);
    EXPECT_EQ(controller.MayCircle(), 1);
    // Another target starts the count again.
    for (int i = 0; i <= 30; ++i) turnTo(90.0f - 10.0f * i);
    Rider* other = MakeMountedRider(Vec3{92.0f, 104.0f, 0.0f});
    other->rocket->velocity = Vec3{3.0f, 0.0f, 0.0f};
    controller.SetCommand(&chase, other->rocket, kMove);
    for (int i = 31; i <= 40; ++i) turnTo(90.0f - 10.0f * i);
    EXPECT_EQ(controller.MayCircle(), 1) << "a new target, 100 degrees";
}

TEST_F(AiRiderTest, ACycleAtRestJudgesWhatLiesBehindByItsFacing) {
    AiController controller(5);
    Mounted(&controller, 0.0f);
    Pillar* ahead = Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f});
    Pillar* behind = Pillar::Create(0, Vec3{100.0f, 20.0f, 0.0f});
    AiCommand step;
    controller.SetCommand(&step, ahead, kMove);
    EXPECT_EQ(step.kind, kMove);
    controller.SetCommand(&step, behind, kMove);
    EXPECT_EQ(step.kind, kRotation);
}

TEST_F(AiRiderTest, ARaceGateBehindIsTurnedTowardBeforeItIsLinedUpWith) {
    gGameMode = kModeRace;
    AiController c(5);
    Mounted(&c, 20.0f);
    Gate* gate = MakeGate(Vec3{100.0f, 50.0f, 0.0f}, Vec3{10.0f, 0.0f, 0.0f});
    ASSERT_NE(gate, nullptr);
    AiCommand step;
    AimCommand(&step, gate, c.ownGround.x, c.ownGround.y);
    step.kind = kMove;
    // Lined up with, the gate straight behind would have the rider turn right along it and
    // left toward it by turns; it turns left, as for any target behind.
    const uint32_t word = c.ExecuteMove(&step);
    EXPECT_EQ(word & 0x30u, 0x10u);
}

TEST_F(AiRiderTest, PopWallsArePerceivedAndSetTheSpeedOfTheWallsThatDrop) {
    AiController c(5);
    Rider* rider = Mounted(&c, 20.0f);
    PopWallRecord record;
    record.position = Vec3{100.0f, 130.0f, 0.0f};
    record.triggerSpeed = 15.0f;
    const struct {
        int32_t type;
        uint32_t throttle;
    } cases[] = {{3, 0x400u}, {4, 0x200u}};
    for (const auto& k : cases) {
        record.type = k.type;
        PopWall* wall = PopWall::CreateFromRecord(record);
        ASSERT_NE(wall, nullptr);
        c.Perceive();
        ASSERT_NE(c.FindNearby(wall), nullptr);
        AiCommand step;
        AimCommand(&step, wall, c.ownGround.x, c.ownGround.y);
        step.kind = kMove;
        EXPECT_EQ(c.SteerThrottle(&step, rider->rocket, Vec2{0.0f, 20.0f}), k.throttle) << k.type;
        // With the engine off the throttle starts it first, on the ticks the draw allows.
        rider->rocket->engineState = kEngineOff;
        for (gTickCount = 0; gTickCount < 8; ++gTickCount) {
            const uint32_t start = (DeterministicRandom(0) & 1) ? 0x200u : 0u;
            EXPECT_EQ(c.SteerThrottle(&step, rider->rocket, Vec2{0.0f, 0.5f}), start) << k.type;
        }
        rider->rocket->engineState = kEngineCruise;
        // Hopped at height 0, just beyond its nearer face along the motion.
        c.obstacle = c.FindNearby(wall);
        c.obstacleSide = 1;
        AiCommand* hop = c.PlanHeightAvoid(c.last);
        EXPECT_EQ(hop->kind, kAvoidHeight);
        EXPECT_EQ(hop->targetPosition.z, 0.0f);
        EXPECT_GT(hop->targetPoint.y, 130.0f);
        EXPECT_NEAR(hop->targetPoint.x, 100.0f, 0.01f);
        delete wall;
    }
}

TEST_F(AiRiderTest, AFlailIsInTheWayWithinTheWideConeAPillarOnlyWithinTheNarrowOne) {
    gOptionFlags = kOptionFlails;
    AiController c(5);
    Mounted(&c, 20.0f);
    Pillar* target = Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f});
    // 34 degrees off the motion, 18 units away.
    const Vec3 aside{110.0f, 115.0f, 0.0f};
    FlailRecord record;
    record.position = aside;
    GameObject* flail = Flail::CreateFromRecord(record);
    ASSERT_NE(flail, nullptr);
    ASSERT_EQ(flail->tag, FourCharTag("flai"));
    c.Perceive();
    AiCommand step;
    c.SetCommand(&step, target, kMove);
    EXPECT_EQ(c.ScanObstacle(&step), 1);
    ASSERT_NE(c.obstacle, nullptr);
    EXPECT_EQ(c.obstacle->object, flail);
    // Its arms' cables and weights go first: they point at the flail.
    DeleteAllListed(gCables);
    DeleteAllListed(gBombs);
    delete flail;
    Pillar::Create(0, aside);
    c.Perceive();
    EXPECT_EQ(c.ScanObstacle(&step), 0);
    gOptionFlags = 0;
}

// A rider closing on another's cycle at speed sees a wall 60 units ahead, within its look-ahead
// of 2.5 s of motion but beyond the cycle: riding at it, it turns away along the wall; about to
// hook it (within reach of its cables) it does not. A ball or a pillar it goes to hook next to a
// wall is not a rider: the wall stays in the way.
TEST_F(AiRiderTest, AWallBeyondARiderWithinReachIsNotInTheWay) {
    AiController c(2);
    Mounted(&c, 32.0f);
    // 21 units ahead, 12 degrees off the motion: out of the narrow cone, no point obstacle.
    const Vec3 at{104.5f, 121.0f, 0.0f};
    Rocket* target = MakeMountedRider(at)->rocket;
    Pillar* pillar = Pillar::Create(0, Vec3{95.5f, 121.0f, 0.0f});
    Wall* wall = Wall::Create(0, 0, Vec2{150.0f, 160.0f}, Vec2{50.0f, 160.0f});
    ASSERT_NE(wall, nullptr);
    c.Perceive();
    AiCommand step;
    c.SetCommand(&step, target, kGet);
    EXPECT_NE(c.ScanObstacle(&step), 0);
    ASSERT_NE(c.obstacle, nullptr);
    EXPECT_EQ(c.obstacle->object, wall);
    for (const int32_t kind : {kAttachEither, kAttachLeft, kAttachRight}) {
        step.kind = kind;
        EXPECT_EQ(c.ScanObstacle(&step), 0) << kind;
        EXPECT_EQ(c.obstacle, nullptr) << kind;
    }
    AiCommand pillarStep;
    c.SetCommand(&pillarStep, pillar, kAttachEither);
    EXPECT_NE(c.ScanObstacle(&pillarStep), 0);
    ASSERT_NE(c.obstacle, nullptr);
    EXPECT_EQ(c.obstacle->object, wall);
    // A wall nearer than the cycle stays in the way of the attach step too.
    delete wall;
    wall = Wall::Create(0, 0, Vec2{150.0f, 115.0f}, Vec2{50.0f, 115.0f});
    c.Perceive();
    EXPECT_NE(c.ScanObstacle(&step), 0);
    ASSERT_NE(c.obstacle, nullptr);
    EXPECT_EQ(c.obstacle->object, wall);
    delete wall;
}

TEST_F(AiRiderTest, StepThresholds) {
    AiController controller(5);
    Mounted(&controller, 10.0f);
    Pillar* pillar = Pillar::Create(0, Vec3{100.0f, 120.0f, 0.0f});
    AiCommand step;
    controller.SetCommand(&step, pillar, kGet);
    // A kGet nearer than 30 units becomes an attach step; one farther than 40 is dropped.
    step.distance = 899.0f;
    EXPECT_EQ(controller.IsCommandDone(&step), 0);
    EXPECT_EQ(step.kind, kAttachEither);
    step.distance = 1601.0f;
    EXPECT_EQ(controller.IsCommandInvalid(&step), 1);
    step.distance = 1599.0f;
    EXPECT_EQ(controller.IsCommandInvalid(&step), 0);
    step.kind = kMove;
    step.distance = 3.9f;
    EXPECT_EQ(controller.IsCommandDone(&step), 1);
    step.distance = 4.1f;
    EXPECT_EQ(controller.IsCommandDone(&step), 0);
    step.kind = kAvoidPoint;
    step.distance = 8.9f;
    EXPECT_EQ(controller.IsCommandInvalid(&step), 1);
    step.distance = 9.1f;
    EXPECT_EQ(controller.IsCommandInvalid(&step), 0);
}

TEST_F(AiRiderTest, AStillPointPassedIsDoneHoweverWideItWasMissed) {
    AiController c(15);
    Mounted(&c, 20.0f);
    Wall* wall = Wall::Create(0, 0, Vec2{60.0f, 130.0f}, Vec2{140.0f, 130.0f});
    ASSERT_NE(wall, nullptr);
    Rocket* cycle = MakeMountedRider(Vec3{160.0f, 140.0f, 0.0f})->rocket;
    Pillar* pillar = Pillar::Create(0, Vec3{160.0f, 140.0f, 0.0f});
    Gate* gate = MakeGate(Vec3{160.0f, 140.0f, 0.0f}, Vec3{10.0f, 0.0f, 0.0f});
    const struct {
        GameObject* object;
        int done;
    } cases[] = {{wall, 1}, {pillar, 1}, {cycle, 0}, {gate, 0}};
    for (const auto& t : cases) {
        // Beyond the wall's end, as the way round it is planned.
        AiCommand detour;
        AimCommand(&detour, t.object, 100.0f, 100.0f);
        detour.targetPoint = Vec2{160.0f, 140.0f};
        detour.direction = Vec2{60.0f, 40.0f};
        detour.sideVector = detour.direction;
        detour.kind = kMove;
        c.ownGround = Vec2{150.0f, 130.0f};
        c.RefreshCommand(&detour);
        EXPECT_EQ(c.IsCommandDone(&detour), 0);
        // Gone by it 10 units wide: the point round a wall and a pillar are done; a cycle is
        // still chased, a gate still to be passed through.
        c.ownGround = Vec2{170.0f, 140.0f};
        c.RefreshCommand(&detour);
        EXPECT_EQ(c.IsCommandDone(&detour), t.done);
    }
    delete wall;
}

// Heading away from its target, a rider swings on an anchor ahead to come round. A racer takes
// only one nearer than its turning circle is across (some 107 units at speed 40): riding out to
// one 200 units on it lost half a minute before its next gate. Outside a race the far anchor
// is still taken.
TEST_F(AiRiderTest, ARacerSwingsOnlyOnAnAnchorNearerThanItsTurningCircleIsAcross) {
    Pillar* behind = Pillar::Create(0, Vec3{100.0f, -50.0f, 0.0f});
    const struct {
        int32_t mode;
        float ahead;
        bool swings;
    } cases[] = {{kModeRace, 200.0f, false}, {kModeRace, 80.0f, true}, {kModeWar, 200.0f, true}};
    for (const auto& c : cases) {
        gGameMode = c.mode;
        Pillar* anchor = Pillar::Create(0, Vec3{100.0f, 100.0f + c.ahead, 0.0f});
        AiController controller(5);
        Rider* rider = Mounted(&controller, 40.0f);
        controller.lastRiderState = rider->state;
        controller.middle->kind = kMove;
        AimCommand(controller.middle, behind, 100.0f, 100.0f);
        gTickCount = 400;
        controller.Think();
        EXPECT_EQ(controller.head->kind == kGet && controller.head->Object() == anchor, c.swings)
            << "mode " << c.mode << " anchor " << c.ahead << " ahead";
        Rocket* cycle = rider->rocket;
        delete rider;
        delete cycle;
        delete anchor;
    }
}

// A rider on foot walking to a riderless cycle gives it up once another rider has mounted it:
// it followed a racer's cycle round the track for a minute and more.
TEST_F(AiRiderTest, ARiderOnFootGivesUpACycleAnotherRiderHasMounted) {
    AiController controller(4);
    Rider* walker = MakeRider(Vec3{100.0f, 100.0f, 0.0f});
    controller.Attach(walker);
    controller.ownGround = Vec2{100.0f, 100.0f};
    Rocket* cycle = MakeRocket(Vec3{100.0f, 140.0f, 0.0f});
    Rider* other = MakeRider(Vec3{150.0f, 150.0f, 0.0f});
    AiCommand step;
    step.kind = kMove;
    AimCommand(&step, cycle, 100.0f, 100.0f);
    EXPECT_EQ(controller.IsCommandInvalid(&step), 0);
    cycle->rider = walker;
    EXPECT_EQ(controller.IsCommandInvalid(&step), 0);
    cycle->rider = other;
    EXPECT_EQ(controller.IsCommandInvalid(&step), 1);
    // A rider on its own cycle keeps a move step at another rider's cycle (a chase).
    cycle->rider = nullptr;
    Rider* mounted = MakeMountedRider(Vec3{60.0f, 60.0f, 0.0f});
    AiController chaser(0);
    chaser.Attach(mounted);
    cycle->rider = other;
    EXPECT_EQ(chaser.IsCommandInvalid(&step), 0);
    cycle->rider = nullptr;
}

TEST_F(AiRiderTest, ARiderOnFootKeepsOutOfTheReachOfATurretThatFiresAtIt) {
    // Facing -x from (200, 200), 30 units of reach, aiming within 45 degrees of its heading.
    HarpoonTurret* turret = MakeFootTurret();
    ASSERT_NE(turret, nullptr);
    AiController controller(2);
    Rider* walker = MakeRider(Vec3{185.0f, 205.0f, 0.0f});
    ASSERT_EQ(walker->playerKind, kPlayerKindComputer);
    controller.Attach(walker);
    Rocket* near = MakeRocket(Vec3{180.0f, 195.0f, 0.0f});
    Rocket* far = MakeRocket(Vec3{100.0f, 140.0f, 0.0f});
    // In its reach, the rider walks out of its fire before anything else: 18 degrees off the
    // turret's heading, sideways out of the arc on its own side (about 12 units) rather than
    // beyond the reach (22 units).
    controller.ownPosition = walker->position;
    controller.ownGround = Ground(walker->position);
    AiCommand out;
    controller.PlanOnFoot(&out);
    EXPECT_EQ(out.Object(), nullptr);
    EXPECT_EQ(TurretFiringAtFoot(walker, out.targetPoint), nullptr);
    const Vec2 d{out.targetPoint.x - turret->muzzle.x, out.targetPoint.y - turret->muzzle.y};
    const Vec2 walk{out.targetPoint.x - 185.0f, out.targetPoint.y - 205.0f};
    EXPECT_LT(walk.x * walk.x + walk.y * walk.y, 15.0f * 15.0f);
    EXPECT_GT(d.y, 0.0f);
    // Out of it, the nearer cycle in the turret's reach is left for one beyond it; behind the
    // turret, or for a turret that leaves computer riders alone, the nearer cycle is taken.
    const struct {
        Vec3 at;
        int32_t flags;
        Rocket* chosen;
    } cases[] = {{{150.0f, 200.0f, 0.0f}, kTargetRidersOnFoot | kTargetComputerRiders, far},
                 {{150.0f, 200.0f, 0.0f}, kTargetRidersOnFoot, near}};
    for (const auto& c : cases) {
        turret->targetFlags = c.flags;
        walker->position = c.at;
        controller.ownPosition = c.at;
        controller.ownGround = Ground(c.at);
        AiCommand step;
        controller.PlanOnFoot(&step);
        EXPECT_EQ(step.Object(), c.chosen) << std::hex << c.flags;
    }
    // Behind the turret, for a rider behind it too (its walk keeps out of the fire).
    near->position = Vec3{215.0f, 200.0f, 0.0f};
    walker->position = Vec3{240.0f, 200.0f, 0.0f};
    controller.ownPosition = walker->position;
    controller.ownGround = Ground(walker->position);
    turret->targetFlags = kTargetRidersOnFoot | kTargetComputerRiders;
    AiCommand behind;
    controller.PlanOnFoot(&behind);
    EXPECT_EQ(behind.Object(), near);
}

// A rider on foot running on the spot (into the side of a goal on its way round it) turns away
// after a second, running on, the other way on the next try; one that gets somewhere never does.
TEST_F(AiRiderTest, ARiderOnFootRunsStraightOutOfTheCircleItWouldTurnOnAroundItsTarget) {
    AiController c(15);
    Rider* rider = MakeRider(Vec3{100.0f, 100.0f, 0.0f});
    c.Attach(rider);
    rider->state = kRiderOnFoot;
    c.lastRiderState = kRiderOnFoot;
    // Heading +y at 7.2 units a second, turning 1 degree a tick: a circle of radius 6.9.
    rider->runSpeed = 0.12f;
    rider->topRunTurnRate = 1.0f;
    const struct {
        Vec2 direction;
        uint32_t word;
    } cases[] = {
        {{3.0f, 2.0f}, 0x2000u},    // right, inside the circle: straight on
        {{-3.0f, 2.0f}, 0x2000u},   // left, inside
        {{30.0f, 20.0f}, 0x3000u},  // right, beyond: turn right, running
        {{-30.0f, 20.0f}, 0x2800u}, // left, beyond
    };
    for (const auto& t : cases) {
        AiCommand step;
        step.kind = kMove;
        step.direction = t.direction;
        EXPECT_EQ(c.ExecuteOnFoot(&step), t.word) << t.direction.x << "," << t.direction.y;
    }
    // Standing, the rider turns toward a far target it nearly faces as it sets off; a near one
    // it first faces straight, turning on the spot.
    rider->runSpeed = 0.0f;
    AiCommand far;
    far.kind = kMove;
    far.direction = Vec2{20.0f, 30.0f};
    EXPECT_EQ(c.ExecuteOnFoot(&far), 0x3000u);
    AiCommand near;
    near.kind = kMove;
    near.direction = Vec2{2.0f, 3.0f};
    EXPECT_EQ(c.ExecuteOnFoot(&near), 0x1000u);
    delete rider;
}

TEST_F(AiRiderTest, ARiderOnFootRunningOnTheSpotTurnsAway) {
    gGameMode = kModeBall;
    gLocalRider = MakeMountedRider(Vec3{300.0f, 300.0f, 0.0f});
    for (const bool blocked : {true, false}) {
        AiController c(7);
        Rider* rider = MakeRider(Vec3{100.0f, 100.0f, 0.0f});
        c.Attach(rider);
        rider->state = kRiderOnFoot;
        c.lastRiderState = kRiderOnFoot;
        std::vector<uint32_t> escapes;
        for (gTickCount = 1000; gTickCount < 1400; gTickCount += 4) {
            rider->runSpeed = 5.0f;
            if (!blocked) rider->position.x += 0.4f;
            const int32_t before = c.footEscapeUntilTick;
            const uint32_t word = c.Think();
            if (c.footEscapeUntilTick != before) escapes.push_back(word);
        }
        if (blocked) {
            ASSERT_GE(escapes.size(), 2u);
            EXPECT_EQ(escapes[0], 0x2800u);
            EXPECT_EQ(escapes[1], 0x3000u);
        } else {
            EXPECT_TRUE(escapes.empty());
        }
        delete rider;
    }
}

TEST_F(AiRiderTest, AStepOnAnObjectThatIsGoneIsDroppedWhateverItsTag) {
    AiController controller(5);
    Mounted(&controller, 10.0f);
    gGameMode = kModeRace;
    Bomb* bomb = Bomb::Create(7, Vec3{100.0f, 115.0f, 0.0f});
    AiCommand step;
    controller.SetCommand(&step, bomb, kMove);
    // A "gate"-tagged step on a bomb never reads the bomb as a gate.
    step.tag = FourCharTag("gate");
    step.distance = 100.0f;
    EXPECT_EQ(controller.CheckGatePillars(&step), 0);
    EXPECT_EQ(controller.IsCommandInvalid(&step), 0);
    (void)controller.ExecuteMove(&step);
    delete bomb;
    EXPECT_EQ(step.Object(), nullptr);
    EXPECT_EQ(controller.IsCommandInvalid(&step), 1);
    step.tag = FourCharTag("pill");
    EXPECT_EQ(controller.IsCommandInvalid(&step), 1);
}

TEST_F(AiRiderTest, ACycleAtRestAndABallUnderTheCycleKeepEveryStepFinite) {
    AiController controller(9);
    Rider* rider = Mounted(&controller, 0.0f);
    // Engine on, at rest: no obstacle is seen and no hop is planned.
    Pillar* pillar = Pillar::Create(0, Vec3{100.0f, 101.0f, 0.0f});
    controller.Perceive();
    ASSERT_GT(controller.nearbyCount, 0);
    AiCommand step;
    step.kind = kMove;
    step.distance = 100.0f;
    EXPECT_EQ(controller.ScanObstacle(&step), 0);
    NearbyEntry entry{pillar, pillar->tag, 1.0f};
    controller.obstacle = &entry;
    EXPECT_TRUE(Finite(*controller.PlanHeightAvoid(&step)));
    EXPECT_TRUE(Finite(*controller.PlanPointAvoid(&step)));

    Bomb* ball = Bomb::Create(0, rider->rocket->position);
    EXPECT_EQ(FindBestBall(rider->rocket), ball);
    gGameMode = kModeBall;
    controller.nearbyCount = 0;
    controller.PlanBall(controller.last);
    EXPECT_TRUE(Finite(*controller.last));
}

TEST_F(AiRiderTest, PatrolMarkersRunThroughTheSlotsAndWrap) {
    MarkerRecord record;
    record.kind = kMarkerPlain;
    Marker* markers[4];
    const int32_t slots[4] = {1, 2, 2, 5};
    for (int i = 0; i < 4; ++i) {
        record.startSlot = slots[i];
        markers[i] = Marker::CreateFromRecord(record);
    }
    EXPECT_EQ(PickPatrolMarker(nullptr), markers[0]);
    bool sawSet = false;
    bool sawClear = false;
    for (gTickCount = 0; gTickCount < 16; ++gTickCount) {
        const bool bit = (DeterministicRandomZero() & 1) != 0;
        (bit ? sawSet : sawClear) = true;
        EXPECT_EQ(PickPatrolMarker(markers[0]), bit ? markers[2] : markers[1]);
        EXPECT_EQ(PickPatrolMarker(markers[1]), nullptr);
        EXPECT_EQ(PickPatrolMarker(markers[3]), markers[0]);
    }
    EXPECT_TRUE(sawSet && sawClear);
}

TEST_F(AiRiderTest, TwoHalfChasersDecideAlikeInOneTick) {
    AiController a(2);
    AiController b(2);
    Rider* first = Mounted(&a, 10.0f);
    Rider* second = MakeMountedRider(Vec3{200.0f, 100.0f, 0.0f});
    b.Attach(second);
    gLocalRider = MakeMountedRider(Vec3{100.0f, 300.0f, 0.0f});
    (void)first;
    for (gTickCount = 0; gTickCount < 12; ++gTickCount) {
        AiCommand sa;
        AiCommand sb;
        const int chaseA = a.TryChaseTarget(&sa);
        const int chaseB = b.TryChaseTarget(&sb);
        EXPECT_EQ(chaseA, chaseB);
        EXPECT_EQ(chaseA, int(DeterministicRandomZero() & 1));
        if (chaseA) {
            EXPECT_EQ(sa.Object(), gLocalRider->rocket);
        }
    }
    // A stealthy target is never chased.
    gLocalRider->rocket->coat = kCoatStealth;
    AiController always(0);
    always.Attach(first);
    AiCommand step;
    EXPECT_EQ(always.TryChaseTarget(&step), 0);
    gLocalRider = nullptr;
    EXPECT_EQ(always.TryChaseTarget(&step), 0);
}

TEST_F(AiRiderTest, OpportunisticShotsNeedAFreeCableAndWaitSixtyTicks) {
    gGameMode = kModeBall;
    AiController controller(7);
    Rider* rider = Mounted(&controller, 30.0f);
    Bomb* ball = Bomb::Create(0, Vec3{105.0f, 110.0f, 0.0f});
    controller.Perceive();
    AiCommand step;
    step.kind = kMove;
    gTickCount = 100;
    const Vec2 v{0.0f, 30.0f};
    EXPECT_EQ(controller.FireOpportunistic(&step, rider->rocket, v), 0x2u);
    EXPECT_EQ(controller.shotCooldownTick, 160);
    gTickCount = 159;
    EXPECT_EQ(controller.FireOpportunistic(&step, rider->rocket, v), 0u);
    gTickCount = 161;
    EXPECT_EQ(controller.FireOpportunistic(&step, rider->rocket, v), 0x2u);
    (void)ball;
}

class AiRideTest : public RocketTest {
protected:
    void TearDown() override {
        DeleteAllListed(gPillars);
        DeleteAllListed(gGates);
        gPlayStarted = 0;
        RocketTest::TearDown();
    }
};

TEST_F(AiRideTest, ComputerRidersRideTowardTheirTargetsInEveryMode) {
    const int32_t modes[] = {kModeWar, kModeRace, kModeBall};
    gPlayStarted = 1;
    for (int32_t mode : modes) {
        gGameMode = mode;
        gTickCount = 0;
        Rocket* target = MakeRocket(2, Vec3{500.0f, 800.0f, 0.0f});
        Rider* player = Mount(target, 1);
        Rocket* cycle = MakeRocket(2, Vec3{500.0f, 500.0f, 0.0f});
        Rider* rider = Mount(cycle, 0);
        AiController* controller = AiController::Create(0); // always chases
        ASSERT_NE(controller, nullptr);
        controller->Attach(rider);
        const float before = Vec2DistanceSquared(Ground(cycle->position), Ground(target->position));
        for (int i = 0; i < 600; ++i) Tick();
        const float after = Vec2DistanceSquared(Ground(cycle->position), Ground(target->position));
        EXPECT_LT(after, before * 0.5f) << "mode " << mode;
        EXPECT_TRUE(std::isfinite(cycle->position.x) && std::isfinite(cycle->position.y));
        delete controller;
        (void)player;
        while (gRiders.head) delete static_cast<GameObject*>(gRiders.head);
        while (gRockets.head) delete static_cast<GameObject*>(gRockets.head);
        gLocalRider = nullptr;
    }
}

TEST_F(AiRiderTest, ThinkByRiderState) {
    gLocalRider = MakeMountedRider(Vec3{100.0f, 400.0f, 0.0f});
    // A bail-out personality on its cycle presses bail out only when bit 0 of r is clear.
    {
        AiController c(14);
        Mounted(&c, 10.0f);
        for (gTickCount = 0; gTickCount < 16; gTickCount += 4) {
            const uint32_t expected = (DeterministicRandomZero() & 1) ? 0u : 0x4000u;
            EXPECT_EQ(c.Think(), expected);
        }
    }
    // Lying: run forward on odd draws; getting up: nothing.
    {
        AiController c(5);
        Rider* rider = MakeRider(Vec3{300.0f, 300.0f, 0.0f});
        c.Attach(rider);
        rider->state = kRiderLying;
        for (gTickCount = 0; gTickCount < 16; gTickCount += 4) {
            const uint32_t expected = (DeterministicRandomZero() & 1) ? 0x2000u : 0u;
            EXPECT_EQ(c.Think(), expected);
        }
        rider->state = kRiderGettingUp;
        EXPECT_EQ(c.Think(), 0u);
        // A change of state drops the whole plan.
        c.head->kind = kMove;
        c.last->kind = kGet;
        rider->state = kRiderLying;
        c.Think();
        EXPECT_EQ(c.head->kind, kUninitialized);
        EXPECT_EQ(c.last->kind, kUninitialized);
    }
    // On foot with the idle personality: stand still for 300 ticks after every plan.
    {
        AiController c(14);
        Rider* rider = MakeRider(Vec3{300.0f, 300.0f, 0.0f});
        c.Attach(rider);
        rider->state = kRiderOnFoot;
        c.lastRiderState = kRiderOnFoot;
        gTickCount = 1000;
        EXPECT_EQ(c.Think(), 0u);
        EXPECT_EQ(c.last->kind, kDontDoAnything);
        EXPECT_EQ(c.idleUntilTick, 1300);
        gTickCount = 1296;
        EXPECT_EQ(c.Think(), 0u);
        EXPECT_EQ(c.last->kind, kDontDoAnything);
    }
}

TEST_F(AiRiderTest, ARacePlanOnAPassedGateIsReplacedAtOnce) {
    gGameMode = kModeRace;
    AiController c(5);
    Rider* rider = Mounted(&c, 20.0f);
    Gate* passed = MakeGate(Vec3{100.0f, 80.0f, 0.0f}, Vec3{10.0f, 0.0f, 0.0f});
    Gate* current = MakeGate(Vec3{100.0f, 300.0f, 0.0f}, Vec3{10.0f, 0.0f, 0.0f}, 2);
    ASSERT_NE(passed, nullptr);
    ASSERT_NE(current, nullptr);
    rider->currentGate = current;
    gTickCount = 0;
    c.lastRiderState = rider->state;
    c.SetCommand(c.last, passed, kMove);
    c.last->kind = kMove;
    c.Think();
    EXPECT_EQ(c.last->Object(), current);
}

TEST_F(AiRiderTest, RacingAtAGateWithBothPillarsToOneSideMakesTheNearerOneTheObstacle) {
    gGameMode = kModeRace;
    AiController c(5);
    Mounted(&c, 20.0f);
    Gate* gate = MakeGate(Vec3{113.0f, 108.0f, 0.0f}, Vec3{5.0f, 0.0f, 0.0f});
    ASSERT_NE(gate, nullptr);
    c.Perceive();
    AiCommand step;
    c.SetCommand(&step, gate, kMove);
    ASSERT_LT(step.distance, 400.0f);
    EXPECT_EQ(c.CheckGatePillars(&step), 1);
    ASSERT_NE(c.obstacle, nullptr);
    EXPECT_EQ(c.obstacle->object, gate->pillarA);
    // Outside race mode, or heading between the pillars, there is no such obstacle.
    gGameMode = kModeWar;
    EXPECT_EQ(c.CheckGatePillars(&step), 0);
    gGameMode = kModeRace;
    c.OwnRocket()->velocity = Vec3{13.0f, 8.0f, 0.0f};
    EXPECT_EQ(c.CheckGatePillars(&step), 0);
    // Past the gate and turning round to it, the pillars behind are no obstacle, whatever the
    // turning step's distance says: a hook at one was dropped at once, every other think.
    c.OwnRocket()->velocity = Vec3{3.0f, -20.0f, 0.0f};
    step.kind = kRotation;
    step.distance = 90.0f;
    EXPECT_EQ(c.CheckGatePillars(&step), 0);
}

// Lined up with its gate, a racer takes a pillar of the next gate for the one to hook only within
// reach of a hook (30 units): riding for one farther off, it turned away from the gate it had still
// to pass and missed it.
TEST_F(AiRiderTest, ALinedUpRacerHooksTheNextGateOnlyWithinReach) {
    gGameMode = kModeRace;
    AiController c(5);
    Rider* rider = Mounted(&c, 20.0f);
    Gate* gate = MakeGate(Vec3{100.0f, 110.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
    ASSERT_NE(gate, nullptr);
    const struct {
        float x; // of the next gate, off to the right of the heading
        int hooks;
    } cases[] = {{125.0f, 1}, {200.0f, 0}};
    for (const auto& k : cases) {
        Gate* next = MakeGate(Vec3{k.x, 100.0f, 0.0f}, Vec3{0.0f, 7.0f, 0.0f}, 2);
        ASSERT_NE(next, nullptr);
        rider->currentGate = gate;
        rider->nextGate = next;
        c.Perceive();
        ASSERT_NE(c.FindNearby(next->pillarA), nullptr) << k.x;
        AiCommand step;
        c.SetCommand(&step, gate, kMove);
        EXPECT_EQ(c.CheckGatePillars(&step), k.hooks) << k.x;
        if (k.hooks) {
            ASSERT_NE(c.obstacle, nullptr);
            EXPECT_EQ(c.obstacle->object, next->pillarA);
        }
        delete next->pillarA;
        delete next->pillarB;
        delete next;
    }
    rider->currentGate = nullptr;
    rider->nextGate = nullptr;
}

// A cycle held at rest (a wall just to its left) rocks in place by its plan alone: after a
// second at rest it turns away from the wall at full thrust for a second, its nose held down,
// and when it is still at rest a second later it tries the other way. Moving again starts the
// count afresh.
TEST_F(AiRiderTest, ACycleWedgedAtRestTurnsOutOfWhereItIsHeld) {
    AiController c(7);
    Wall* wall = nullptr;
    Rider* rider = AtRestBesideAWall(&c, kModeBall, &wall);
    ASSERT_NE(wall, nullptr);
    // The thinks up to the tick: whether one of them accelerated, and the last word.
    auto thinkUntil = [&](int32_t end, bool* accelerated) {
        uint32_t word = 0;
        *accelerated = false;
        for (; gTickCount < end; gTickCount += 4) {
            word = c.Think();
            *accelerated |= (word & 0x200u) != 0;
        }
        return word;
    };
    bool accelerated = false;
    gTickCount = 1000;
    thinkUntil(1060, &accelerated);
    EXPECT_FALSE(accelerated);
    // Each try lasts two seconds, a second at rest between tries.
    EXPECT_EQ(thinkUntil(1064, &accelerated), 0x260u); // lean right, nose down, accelerate
    EXPECT_EQ(thinkUntil(1180, &accelerated), 0x260u);
    thinkUntil(1240, &accelerated);
    EXPECT_FALSE(accelerated);
    EXPECT_EQ(thinkUntil(1244, &accelerated), 0x250u); // the other way
    EXPECT_EQ(thinkUntil(1360, &accelerated), 0x250u);
    // Still held: two tries with the engine idling, then at full thrust again.
    thinkUntil(1420, &accelerated);
    EXPECT_FALSE(accelerated);
    EXPECT_EQ(thinkUntil(1424, &accelerated), 0x460u);
    thinkUntil(1600, &accelerated);
    EXPECT_FALSE(accelerated);
    EXPECT_EQ(thinkUntil(1604, &accelerated), 0x450u);
    EXPECT_EQ(thinkUntil(1784, &accelerated), 0x260u);
    thinkUntil(1900, &accelerated);
    // Moving again after that try, a new rest starts over: its first try on the first side, at
    // full thrust, its third idling.
    rider->rocket->velocity = Vec3{0.0f, 10.0f, 0.0f};
    thinkUntil(1904, &accelerated);
    rider->rocket->velocity = Vec3{};
    thinkUntil(1964, &accelerated);
    EXPECT_FALSE(accelerated);
    EXPECT_EQ(thinkUntil(1968, &accelerated), 0x260u);
    EXPECT_EQ(thinkUntil(2148, &accelerated), 0x250u);
    thinkUntil(2324, &accelerated);
    EXPECT_EQ(thinkUntil(2328, &accelerated), 0x460u);
    // A try ends as soon as the cycle has got away from where it came to rest.
    EXPECT_EQ(thinkUntil(2332, &accelerated), 0x460u);
    rider->rocket->position.x += 4.0f;
    EXPECT_NE(thinkUntil(2336, &accelerated), 0x460u);
    delete wall;
}

// In war a cycle rocking in a corner, at a unit or two a second now and then but never getting
// away from where it came to rest, still counts as at rest; one as slow that gets somewhere, one
// rocking faster, or one in another game does not.
TEST_F(AiRiderTest, AWarCycleRockingWhereItCameToRestCountsAsAtRest) {
    const int32_t savedMode = gGameMode;
    struct Case {
        int32_t mode;
        float speed;
        float moved;
        int rocks;
    };
    for (const Case k : {Case{kModeWar, 2.0f, 0.5f, 1}, Case{kModeWar, 2.0f, 2.0f, 0},
                         Case{kModeWar, 4.0f, 0.0f, 0}, Case{kModeBall, 2.0f, 0.0f, 0},
                         Case{kModeRace, 2.0f, 0.0f, 0}}) {
        gGameMode = k.mode;
        AiController c(0);
        c.ownGround = Vec2{100.0f, 100.0f};
        // Moving: the point where it is is kept, and nothing rocks.
        EXPECT_EQ(c.RocksInPlace(Vec2{0.0f, 0.5f}), 0);
        c.slowSinceTick = 1000; // its rest began there
        c.ownGround = Vec2{100.0f + k.moved, 100.0f};
        EXPECT_EQ(c.RocksInPlace(Vec2{0.0f, k.speed}), k.rocks)
            << k.mode << " " << k.speed << " " << k.moved;
    }
    gGameMode = savedMode;
}

// A war cycle rocking against a wall at two units a second, never leaving where it came to rest,
// is turned out as one at rest is: after a second it turns away from the wall at full thrust.
TEST_F(AiRiderTest, AWarCycleRockingAgainstAWallIsTurnedOut) {
    AiController c(7);
    Wall* wall = nullptr;
    Rider* rider = AtRestBesideAWall(&c, kModeWar, &wall);
    ASSERT_NE(wall, nullptr);
    uint32_t word = 0;
    bool turned = false;
    int rock = 0;
    for (gTickCount = 1000; gTickCount < 1120 && !turned; gTickCount += 4) {
        rider->rocket->velocity = Vec3{0.0f, (rock++ & 1) ? 2.0f : 0.0f, 0.0f};
        word = c.Think();
        turned = word == 0x260u;
    }
    EXPECT_TRUE(turned) << std::hex << word;
    delete wall;
}

// A gate of one pillar is passed by hooking the pillar, and the gate is never among the objects
// perceived: a racer going to hook the gate fires at its pillar ahead, and at no other pillar.
TEST_F(AiRiderTest, ARacerHookingAGateOfOnePillarFiresAtThatPillar) {
    gGameMode = kModeRace;
    AiController c(5);
    Rider* rider = Mounted(&c, 30.0f);
    GateRecord record;
    record.type = 10;
    record.position = Vec3{105.0f, 110.0f, 0.0f};
    record.pillarA.position = record.position;
    Gate* gate = Gate::CreateFromRecord(record);
    ASSERT_NE(gate, nullptr);
    GateRecord other = record;
    other.position = Vec3{95.0f, 110.0f, 0.0f};
    other.pillarA.position = other.position;
    Gate* otherGate = Gate::CreateFromRecord(other);
    ASSERT_NE(otherGate, nullptr);
    c.Perceive();
    AiCommand step;
    c.SetCommand(&step, gate, kGet);
    step.kind = kAttachEither;
    gTickCount = 100;
    const Vec2 v{0.0f, 30.0f};
    EXPECT_EQ(c.FireOpportunistic(&step, rider->rocket, v), 0x2u); // its pillar, on the right
    // Aimed at the other gate, the shot goes left at that one's pillar.
    c.shotCooldownTick = -1;
    c.SetCommand(&step, otherGate, kGet);
    step.kind = kAttachEither;
    EXPECT_EQ(c.FireOpportunistic(&step, rider->rocket, v), 0x1u);
    // Only a step that goes to hook the gate fires at its pillar.
    c.shotCooldownTick = -1;
    step.kind = kMove;
    EXPECT_EQ(c.FireOpportunistic(&step, rider->rocket, v), 0u);
}
