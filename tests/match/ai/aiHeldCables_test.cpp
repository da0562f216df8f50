// Computer riders with cables out: what they plan while a cable holds something, and how
// they hop, duck or pass cables in their way.
#include "match/ai/aiController.h"

#include "match/cableFixture.h"
#include "platform/core/floatMath.h"
#include "platform/worldServices.h"
#include "world/bomb.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/pillar.h"

class AiCableTest : public CableTest {
protected:
    void TearDown() override {
        ClearCourse();
        CableTest::TearDown();
    }
    // Takes away the cables (first from the cycles holding them), balls, gates, pillars and goals.
    void ClearCourse() {
        for (ListNode* node = gRockets.head; node; node = node->next) {
            Rocket* rocket = static_cast<Rocket*>(node);
            rocket->cables[0] = rocket->cables[1] = nullptr;
        }
        DeleteAllListed(gCables);
        DeleteAllListed(gBombs);
        DeleteAllListed(gGates);
        DeleteAllListed(gPillars);
        DeleteAllListed(gGoals);
    }
    // A computer rider on a cycle at (100, 100) heading +y at speed 20.
    Rider* Mounted(AiController* controller) {
        return MakeComputerRider(controller, Vec3{100.0f, 100.0f, 0.0f}, Vec3{0.0f, 20.0f, 0.0f});
    }
    // The rocket's cable on that side (0 left, 1 right) holding the object.
    Cable* Hold(Rocket* rocket, int side, GameObject* object) {
        Cable* cable = Cable::Create(0, rocket, EndAt(rocket, rocket->position),
                                     EndAt(object, object->position));
        rocket->cables[side] = cable;
        return cable;
    }
    // A free cable between two points (no launcher).
    Cable* Line(const Vec3& a, const Vec3& b) {
        return Cable::Create(0, nullptr, EndAt(MakeAnchor(a), a), EndAt(MakeAnchor(b), b));
    }
};

TEST_F(AiCableTest, HeldCablesDecideTheStepByWhatTheyHold) {
    gLocalRider = MakeMountedRider(Vec3{100.0f, 400.0f, 0.0f});
    struct Case {
        const char* what;
        int32_t personality;
        int32_t expectedKind;
    };
    // A ball without toss, dump or swing bits: let go toward the farthest object off the
    // heading (first, while the table holds only this block's objects).
    {
        AiController c(5);
        Rider* rider = Mounted(&c);
        Bomb* ball = Bomb::Create(0, Vec3{105.0f, 110.0f, 0.0f});
        Pillar* far = Pillar::Create(0, Vec3{160.0f, 100.0f, 0.0f});
        Pillar* ahead = Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f});
        Hold(rider->rocket, 0, ball);
        c.Perceive();
        c.PlanHeldCables(c.last, rider->rocket);
        EXPECT_EQ(c.last->kind, kFreeLeft);
        EXPECT_EQ(c.last->Object(), far);
        (void)ahead;
    }
    // Both cables on one pillar to the left of the motion: the right one lets go.
    {
        AiController c(5);
        Rider* rider = Mounted(&c);
        Pillar* pillar = Pillar::Create(0, Vec3{80.0f, 110.0f, 0.0f});
        Hold(rider->rocket, 0, pillar);
        Hold(rider->rocket, 1, pillar);
        c.PlanHeldCables(c.last, rider->rocket);
        EXPECT_EQ(c.last->kind, kFreeRight);
    }
    // Holding two objects, neither the target, with kAiHoldTargetOnly: both go.
    {
        AiController c(2);
        Rider* rider = Mounted(&c);
        Hold(rider->rocket, 0, Pillar::Create(0, Vec3{80.0f, 110.0f, 0.0f}));
        Hold(rider->rocket, 1, Bomb::Create(0, Vec3{120.0f, 110.0f, 0.0f}));
        c.PlanHeldCables(c.last, rider->rocket);
        EXPECT_EQ(c.last->kind, kFreeBoth);
    }
    // An explosive bomb: ridden into the target with kAiSwingTarget, else tossed at it.
    const Case bombCases[] = {{"swing", 0, kGet}, {"toss", 5, kToss}};
    for (const Case& k : bombCases) {
        AiController c(k.personality);
        Rider* rider = Mounted(&c);
        Hold(rider->rocket, 1, Bomb::Create(7, Vec3{120.0f, 110.0f, 0.0f}));
        c.PlanHeldCables(c.last, rider->rocket);
        EXPECT_EQ(c.last->kind, k.expectedKind) << k.what;
        EXPECT_EQ(c.last->Object(), gLocalRider) << k.what;
        rider->rocket->cables[1] = nullptr;
    }
    // Another rider's cycle: let go toward the target, no shots for 240 ticks.
    {
        gTickCount = 1000;
        AiController c(5);
        Rider* rider = Mounted(&c);
        Rider* other = MakeMountedRider(Vec3{130.0f, 120.0f, 0.0f});
        Hold(rider->rocket, 1, other->rocket);
        c.PlanHeldCables(c.last, rider->rocket);
        EXPECT_EQ(c.last->kind, kFreeRight);
        EXPECT_EQ(c.last->Object(), gLocalRider);
        EXPECT_EQ(c.shotCooldownTick, 1240);
    }
}

// A racer swinging on a pillar of the gate it has still to pass, on a cable shorter than the gate
// is wide, holds on although it faces where it lets go toward: its swing crosses the gate between
// the pillars. On a longer cable, or on a pillar of a gate already passed, it lets go. Within a
// second of its shot it holds on to a pillar, but not to one of a gate passed: hooked to turn a
// little on the way through, it faced its next gate in that second and swung a whole turn round
// into the gate's other pillar.
TEST_F(AiCableTest, ARacerHoldsASwingThatCarriesItThroughItsGate) {
    const int32_t mode = gGameMode;
    gGameMode = kModeRace;
    gLocalRider = MakeMountedRider(Vec3{100.0f, 400.0f, 0.0f});
    Gate* gate = MakeGate(Vec3{115.0f, 100.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
    Gate* next = MakeGate(Vec3{100.0f, 300.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f}, 2);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(next, nullptr);
    AiController c(5);
    Rider* rider = Mounted(&c);
    rider->currentGate = gate;
    rider->nextGate = next;
    gTickCount = 1000;
    Pillar* lone = Pillar::Create(0, Vec3{122.0f, 100.0f, 0.0f});
    ASSERT_NE(lone, nullptr);
    const struct {
        const char* what;
        Pillar* held;
        Gate* current;
        int32_t cooldown; // ticks of the shot's cooldown left
        bool letGo;
    } cases[] = {
        {"8 units out on a pillar 14 apart", gate->pillarA, gate, 0, false},
        {"22 units out on a pillar 14 apart", gate->pillarB, gate, 0, true},
        {"on a pillar of a gate passed", gate->pillarA, next, 0, true},
        {"22 units out, the shot's cooldown running", gate->pillarB, gate, 30, false},
        {"on a pillar of a gate passed, the cooldown running", gate->pillarA, next, 30, true},
        {"on a pillar of no gate, the cooldown running", lone, next, 30, false},
    };
    for (const auto& k : cases) {
        rider->currentGate = k.current;
        c.shotCooldownTick = k.cooldown > 0 ? gTickCount + k.cooldown : -1;
        Cable* cable = Hold(rider->rocket, 0, k.held);
        AimCommand(c.last, next, c.ownGround.x, c.ownGround.y); // straight ahead
        c.last->kind = kFreeLeft;
        c.ExecuteFree(c.last);
        EXPECT_EQ(cable->killed != 0, k.letGo) << k.what;
        rider->rocket->cables[0] = nullptr;
    }
    gGameMode = mode;
}

// A racer swinging on a pillar of the gate it has just passed lets go when it faces its next
// gate, though it rides at that gate's other pillar; riding at a pillar of another gate, it lets
// go as soon as it faces away from that pillar, to turn from it.
TEST_F(AiCableTest, ARacerSwingingOnAPassedGateLetsGoTowardItsNextGatePastThatGatesOtherPillar) {
    const int32_t mode = gGameMode;
    gGameMode = kModeRace;
    const struct {
        const char* what;
        bool partner; // the pillar ahead is the held pillar's partner, or another gate's
        bool turnsFromIt;
    } cases[] = {
        {"the passed gate's other pillar ahead", true, false},
        {"another gate's pillar ahead", false, true},
    };
    for (const auto& k : cases) {
        // Each case on a course of its own (the case before's cycle stood where this one does).
        ClearCourse();
        DeleteAllListed(gRiders);
        DeleteAllListed(gRockets);
        gLocalRider = MakeMountedRider(Vec3{100.0f, 400.0f, 0.0f});
        // Riding +x at 20 from (100, 100): the pillar ahead stands at (107, 100). The passed
        // gate's other pillar is at (93, 100) in the first case; in the second the passed gate
        // lies at (100, 60) and a pillar of a third gate stands ahead.
        Gate* passed = k.partner ? MakeGate(Vec3{100.0f, 100.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f})
                                 : MakeGate(Vec3{100.0f, 60.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f});
        Gate* next = MakeGate(Vec3{100.0f, 300.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f}, 2);
        Gate* third =
            k.partner ? nullptr : MakeGate(Vec3{114.0f, 100.0f, 0.0f}, Vec3{7.0f, 0.0f, 0.0f}, 3);
        ASSERT_NE(passed, nullptr) << k.what;
        ASSERT_NE(next, nullptr) << k.what;
        const GameObject* ahead = k.partner ? static_cast<GameObject*>(passed->pillarB)
                                            : static_cast<GameObject*>(third->pillarA);
        AiController c(5);
        Rider* rider = MakeComputerRider(&c, Vec3{100.0f, 100.0f, 0.0f}, Vec3{20.0f, 0.0f, 0.0f});
        rider->currentGate = next;
        gTickCount = 1000;
        Hold(rider->rocket, 0, passed->pillarA);
        c.lastRiderState = rider->state;
        c.previousLeftHolds = 1;
        c.Perceive();
        // The held pillar's plan: let go toward the next gate.
        AimCommand(c.last, next, c.ownGround.x, c.ownGround.y);
        c.last->kind = kFreeLeft;
        c.Think();
        EXPECT_EQ(c.last->kind, kFreeLeft) << k.what;
        EXPECT_EQ(c.last->Object(), k.turnsFromIt ? ahead : static_cast<GameObject*>(next))
            << k.what;
    }
    gGameMode = mode;
}

TEST_F(AiCableTest, ALowCableIsJumpedAHighOneDuckedAndTheOwnCableIgnored) {
    const struct {
        float height;
        float wantedZ;
    } cases[] = {{1.0f, 10.0f}, {2.0f, 10.0f}, {5.0f, 0.0f}};
    for (const auto& k : cases) {
        AiController c(5);
        Rider* rider = Mounted(&c);
        Cable* line = Line(Vec3{60.0f, 130.0f, k.height}, Vec3{140.0f, 130.0f, k.height});
        c.Perceive();
        AiCommand* S = c.middle;
        c.SetCommand(S, Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f}), kMove);
        ASSERT_EQ(S->kind, kMove);
        EXPECT_NE(c.ScanObstacle(S), 0) << k.height;
        ASSERT_NE(c.obstacle, nullptr);
        EXPECT_EQ(c.obstacle->object, line);
        AiCommand* planned = c.PlanHeightAvoid(c.last);
        EXPECT_EQ(planned->kind, kAvoidHeight);
        EXPECT_EQ(planned->targetPosition.z, k.wantedZ) << k.height;
        // Just beyond the line, ahead along the motion.
        EXPECT_GT(planned->targetPoint.y, 130.0f);
        // A stopped engine sees nothing.
        rider->rocket->engineState = kEngineOff;
        EXPECT_EQ(c.ScanObstacle(S), 0);
        rider->rocket->engineState = kEngineCruise;
        DeleteAllListed(gCables);
        DeleteAllListed(gPillars);
        DeleteAllListed(gRiders);
        DeleteAllListed(gRockets);
    }
    // The own cycle's cable across the path is never an obstacle.
    AiController c(5);
    Rider* rider = Mounted(&c);
    GameObject* anchor = MakeAnchor(Vec3{140.0f, 130.0f, 1.0f});
    Cable* own = Cable::Create(
        0, rider->rocket, EndAt(MakeAnchor(Vec3{60.0f, 130.0f, 1.0f}), Vec3{60.0f, 130.0f, 1.0f}),
        EndAt(anchor, anchor->position));
    rider->rocket->cables[0] = own;
    c.Perceive();
    AiCommand step;
    c.SetCommand(&step, Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f}), kMove);
    EXPECT_EQ(c.ScanObstacle(&step), 0);
}

TEST_F(AiCableTest,
       ACableTheMotionPassesBesideIsHoppedThroughItsMiddleAndOneBeyondTheTargetIgnored) {
    AiController c(5);
    Rider* rider = Mounted(&c);
    rider->rocket->velocity = Vec3{0.0f, 40.0f, 0.0f};
    // Heading north at x = 100; the cable lies to the north-east, its end A in the step's
    // direction.
    Line(Vec3{130.0f, 160.0f, 1.0f}, Vec3{150.0f, 160.0f, 1.0f});
    c.Perceive();
    AiCommand* S = c.middle;
    c.SetCommand(S, Pillar::Create(0, Vec3{140.0f, 180.0f, 0.0f}), kMove);
    ASSERT_EQ(S->kind, kMove);
    ASSERT_EQ(c.ScanObstacle(S), 1);
    AiCommand* hop = c.PlanHeightAvoid(c.last);
    EXPECT_EQ(hop->kind, kAvoidHeight);
    // Through the middle (140, 160), a tenth of the way on beyond it.
    EXPECT_NEAR(hop->targetPoint.x, 144.0f, 0.01f);
    EXPECT_NEAR(hop->targetPoint.y, 166.0f, 0.01f);
    EXPECT_EQ(hop->targetPosition.z, 10.0f);
    // A target short of the line: the end beyond it is in nobody's way.
    c.SetCommand(S, Pillar::Create(0, Vec3{115.0f, 130.0f, 0.0f}), kMove);
    c.Perceive();
    EXPECT_EQ(c.ScanObstacle(S), 0);
}

TEST_F(AiCableTest, AHopIsDoneOncePassedEvenBesideItsPoint) {
    AiController c(5);
    Mounted(&c);
    Line(Vec3{60.0f, 130.0f, 1.0f}, Vec3{140.0f, 130.0f, 1.0f});
    c.Perceive();
    c.SetCommand(c.middle, Pillar::Create(0, Vec3{100.0f, 200.0f, 0.0f}), kMove);
    ASSERT_NE(c.ScanObstacle(c.middle), 0);
    AiCommand* hop = c.PlanHeightAvoid(c.last);
    ASSERT_EQ(hop->kind, kAvoidHeight);
    const Vec2 point = hop->targetPoint;
    const struct {
        float along;
        int done;
    } cases[] = {{-2.0f, 0}, {2.0f, 1}};
    for (const auto& k : cases) {
        // Three units to the side of the point, short of it or past it.
        c.ownGround = Vec2{point.x + 3.0f, point.y + k.along};
        c.RefreshCommand(hop);
        EXPECT_EQ(c.IsCommandDone(hop), k.done) << k.along;
    }
}

TEST_F(AiCableTest, ACableFastenedToTheTargetIsNotInTheWayToIt) {
    AiController c(5);
    Mounted(&c);
    // A cycle ahead with its cable out to the side: the cable's end lies where the rider goes.
    Rocket* cycle = MakeRocket(Vec3{100.0f, 160.0f, 0.0f});
    Hold(cycle, 0, MakeAnchor(Vec3{140.0f, 160.0f, 1.0f}));
    c.Perceive();
    AiCommand step;
    c.SetCommand(&step, cycle, kMove);
    ASSERT_EQ(step.kind, kMove);
    EXPECT_EQ(c.ScanObstacle(&step), 0);
    EXPECT_EQ(c.ScanPathObstacle(&step), 0);
}

TEST_F(AiCableTest, GoingAroundALineEndTurnsTwentyDegreesAtOnePointThreeTimesTheEnd) {
    const struct {
        float halfWidth;
        bool detour;
    } cases[] = {{40.0f, true}, {8.0f, false}};
    for (const auto& k : cases) {
        AiController c(5);
        Rider* rider = MakeRider(Vec3{100.0f, 100.0f, 0.0f});
        c.Attach(rider);
        c.ownPosition = rider->position;
        c.ownGround = Ground(rider->position);
        Cable* line = Line(Vec3{100.0f - k.halfWidth, 100.0f + 0.75f * k.halfWidth, 1.0f},
                           Vec3{100.0f + k.halfWidth, 100.0f + 0.75f * k.halfWidth, 1.0f});
        c.Perceive();
        NearbyEntry entry{line, line->tag, 0.0f};
        c.obstacle = &entry;
        c.obstacleSide = 1;
        AiCommand* step = c.PlanLineAvoid(c.last);
        const Vec2 e1{-k.halfWidth, 0.75f * k.halfWidth};
        if (!k.detour) {
            // 1.3 x 10 units is within 15: no detour point, the rider turns along the line.
            EXPECT_EQ(step->kind, kRotation) << k.halfWidth;
            continue;
        }
        EXPECT_EQ(step->kind, kMove);
        const Vec2 e = step->direction;
        EXPECT_NEAR(step->distance, 1.69f * Vec2LengthSquared(e1), 1.0f);
        // Turned 20 degrees away from the line (toward -y from the end at upper left).
        const float cosine = Vec2Dot(e, e1) / (Vec2Length(e) * Vec2Length(e1));
        EXPECT_NEAR(cosine, 0.9397f, 1e-3f);
        EXPECT_LT(e.y / Vec2Length(e), e1.y / Vec2Length(e1));
        EXPECT_FLOAT_EQ(step->targetPoint.x, c.ownGround.x + e.x);
        DeleteAllListed(gCables);
    }
}

TEST_F(AiCableTest, OpportunisticShotsNeedTheCableOfTheirSideAndSpareHiddenCycles) {
    gGameMode = kModeWar;
    AiController controller(2); // a war personality that shoots at any cycle
    Rocket* own = Mounted(&controller)->rocket;
    Rocket* other = MakeMountedRider(Vec3{100.0f, 110.0f, 0.0f})->rocket;
    AiCommand step;
    step.kind = kMove;
    const Vec2 v{0.0f, 20.0f};
    // The other cycle 5 units to one side of the heading, 10 ahead, after the cooldown.
    auto shoot = [&](float side) {
        other->position = Vec3{100.0f + side, 110.0f, 0.0f};
        gTickCount += 100;
        controller.Perceive();
        return controller.FireOpportunistic(&step, own, v);
    };
    const uint32_t plus = shoot(5.0f);
    const uint32_t minus = shoot(-5.0f);
    ASSERT_EQ(plus | minus, 0x3u);
    ASSERT_NE(plus, minus);
    const float leftSide = plus == 0x1u ? 5.0f : -5.0f;

    // The left cable out: no shot to the left, but the attempt waits 60 ticks all the same;
    // to the right it still fires.
    Pillar* postA = Pillar::Create(0, Vec3{60.0f, 100.0f, 0.0f});
    Hold(own, 0, postA);
    EXPECT_EQ(shoot(leftSide), 0u);
    EXPECT_EQ(controller.shotCooldownTick, gTickCount + 60);
    EXPECT_EQ(shoot(-leftSide), 0x2u);
    // Both out: never.
    Pillar* postB = Pillar::Create(0, Vec3{140.0f, 100.0f, 0.0f});
    Hold(own, 1, postB);
    EXPECT_EQ(shoot(leftSide), 0u);
    EXPECT_EQ(shoot(-leftSide), 0u);
    own->cables[0] = own->cables[1] = nullptr;

    // A cycle under the stealth coat or of type 8 ends the walk without a shot or a wait.
    for (int hidden = 0; hidden < 2; ++hidden) {
        other->coat = hidden == 0 ? kCoatStealth : kCoatNone;
        other->cycleType = hidden == 0 ? 0 : 8;
        const int32_t cooldown = controller.shotCooldownTick;
        EXPECT_EQ(shoot(leftSide), 0u) << hidden;
        EXPECT_EQ(controller.shotCooldownTick, cooldown) << hidden;
    }
    other->cycleType = 0;
    EXPECT_EQ(shoot(leftSide), 0x1u);
}

// A rider tossing a ball at a goal 90 units ahead lets go only once the ball's line runs in
// through the mouth between the posts (8 degrees off the centre passes beside the widest goal),
// and then leaves the ball to roll: it neither goes for it nor fires at it for 180 ticks.
TEST_F(AiCableTest, ATossedBallIsLetGoOnItsLineIntoTheMouthAndLeftToRoll) {
    gGameMode = kModeBall;
    gLocalRider = MakeMountedRider(Vec3{400.0f, 100.0f, 0.0f});
    GoalRecord record;
    record.position = Vec3{100.0f, 300.0f, 0.0f};
    record.heading = 180.0f; // the mouth faces the rider
    record.size = 2;
    Goal* goal = Goal::CreateFromRecord(record);
    ASSERT_NE(goal, nullptr);
    AiController c(7);
    Rider* rider = Mounted(&c);
    Bomb* ball = Bomb::Create(0, Vec3{100.0f, 210.0f, 0.5f});
    Cable* cable = Hold(rider->rocket, 0, ball);
    gTickCount = 1000;
    c.Perceive();
    AimCommand(c.last, goal, c.ownGround.x, c.ownGround.y);
    c.last->kind = kToss;
    for (float degrees : {8.0f, -8.0f}) {
        float sine;
        float cosine;
        SinCosDegrees(degrees, sine, cosine);
        ball->velocity = Vec3{40.0f * sine, 40.0f * cosine, 0.0f};
        c.ExecuteToss(c.last);
        EXPECT_FALSE(cable->killed) << degrees;
    }
    ball->velocity = Vec3{1.0f, 40.0f, 0.0f};
    c.ExecuteToss(c.last);
    EXPECT_TRUE(cable->killed);
    rider->rocket->cables[0] = nullptr;

    // Left to roll: another ball off to the side is the one to get, and the tossed one right
    // ahead draws no shot.
    ball->position = Vec3{100.0f, 110.0f, 0.5f};
    Bomb* other = Bomb::Create(0, Vec3{160.0f, 150.0f, 0.5f});
    gTickCount = 1100;
    c.Perceive();
    EXPECT_EQ(c.PlanBall(c.last) & 0x3u, 0u);
    EXPECT_EQ(c.last->Object(), other);
    // Once it has had its time it is a ball like any other: gone for and fired at.
    gTickCount = 1180;
    c.Perceive();
    EXPECT_NE(c.PlanBall(c.last) & 0x3u, 0u);
    EXPECT_EQ(c.last->Object(), ball);
}
