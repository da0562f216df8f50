// Computer riders on foot in a war arena: getting out of a turret's fire and keeping out of it
// on the way to a cycle, and walking up to something that lies against a fence.
#include "match/ai/aiController.h"

#include "match/harpoon.h"
#include "match/riderFixture.h"
#include "platform/core/floatMath.h"
#include "world/wall.h"

namespace {

class AiWarTest : public RiderTest {
protected:
    void TearDown() override {
        DeleteAllListed(gHarpoonTurrets);
        RiderTest::TearDown();
    }
    // Facing -x from (200, 200), 30 units of reach, aiming within 45 degrees of its heading, at
    // computer riders on foot.
    HarpoonTurret* MakeTurret() {
        HarpoonRecord record;
        record.position = Vec3{200.0f, 200.0f, 0.0f};
        record.heading = 90.0f;
        record.kind = 1;
        record.targetFlags = kTargetRidersOnFoot | kTargetComputerRiders;
        record.reach = 30.0f;
        record.pitchLimit = 30.0f;
        record.sweepHalfAngle = 45.0f;
        return HarpoonTurret::CreateFromRecord(record);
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
    HarpoonTurret* turret = MakeTurret();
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
    ASSERT_NE(MakeTurret(), nullptr);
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

// A rider on foot running at a fence 15 units ahead: what lies against the fence is walked up
// to; only what lies beyond it makes the fence an obstacle.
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
