/*
 * Runs rigid bodies against the floor, walls, cylinders, other rockets and blasts, and reads back
 * what the collision calls report. A test places a body, usually gives it an impulse, steps it so
 * that its sweep bounds cover start and end, then makes a collide or push call. Collide calls
 * deliver contacts, which the bodies collect, while push calls change the position directly. Walls
 * and cylinders are found through global lists whose entries point at locals of the test, so the
 * fixture empties both lists afterwards.
 */
#include "world/collision.h"

#include "match/rider.h"
#include "match/rocket.h"

#include "world/arena.h"
#include "world/matchServices.h"
#include "world/worldFixture.h"

namespace {

class CollisionTest : public WorldTest {
protected:
    // Walls and pillars are locals of a test body and are gone by now, but their entries would
    // stay for the next test to meet. Taking the head each time ends when the list is empty,
    // because a removal unlinks that entry.
    void TearDown() override {
        while (gWallVolumes.head) RemoveWallCollider(gWallVolumes.head->Wall());
        while (gObstacleVolumes.head) RemoveCylinderCollider(gObstacleVolumes.head->Cylinder());
        WorldTest::TearDown();
    }
};

// The front lies to the right when looking from start to end: a wall from (0, 20) to (40, 20)
// faces -y, so swapping the ends turns it round.
WallSegment MakeWall(const Vec2& start, const Vec2& end) {
    WallSegment wall;
    wall.Set(start, end, 0.0f, 10.0f);
    return wall;
}

} // namespace

TEST_F(CollisionTest, FloorIsTestedOnlyWhenTheStepSpansIt) {
    Arena arena;
    SphereBody high({10, 10, 5}, 1.0f);
    high.velocity = {0, 0, -60};
    high.Step(1.0f / 60.0f); // spheres from z 5 to 4: bounds stay above 0
    CollideBoxesWithFloor(&high, high.sweepBounds, 0.5f);
    EXPECT_TRUE(high.contacts.empty());

    SphereBody low({10, 10, 0.5f}, 1.0f, 2, 1.0f);
    low.ApplyImpulse({0, 0, -60}, {0, 0, 0});
    low.Step(1.0f / 60.0f);
    CollideBoxesWithFloor(&low, low.sweepBounds, 0.5f);
    ASSERT_EQ(low.contacts.size(), 1u); // both spheres, one averaged contact
    const ContactRecord& contact = low.contacts[0];
    // No call here passes the arena: having constructed it is enough for floor contacts to name
    // it. The floor is not a listed volume, so the volume stays null.
    EXPECT_EQ(contact.other, &arena);
    EXPECT_EQ(contact.volume, nullptr);
    EXPECT_EQ(contact.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(contact.point.y, 10.5f);
    EXPECT_GT(contact.firstLinear.z, 0.0f);
}

TEST_F(CollisionTest, WallFlagsChooseWhatTheWallStops) {
    WallSegment wall = MakeWall({0, 20}, {40, 20}); // front faces -y
    GameObject owner;
    // 5 is 1 + 4: objects and cable segments are stopped, cable rays pass. A new entry goes to the
    // tail, where the next line picks it up.
    AddWallCollider(&wall, &owner, 5);
    ColliderEntry* entry = gWallVolumes.tail;
    EXPECT_EQ(ColliderTakesPart(entry, kColliderStopsObjects, kQueryObject, nullptr), 1);
    EXPECT_EQ(ColliderTakesPart(entry, kColliderStopsCableSegments, kQueryCableSegment, nullptr),
              1);
    EXPECT_EQ(ColliderTakesPart(entry, kColliderStopsCableRays, kQueryCableRay, nullptr), 0);

    SphereBody body({10, 18.9f, 2}, 1.0f); // reaches the wall within the step
    body.ApplyImpulse({0, 60, 0}, {0, 0, 0});
    body.Step(1.0f / 60.0f);
    CollideBoxesWithWalls(&body, body.sweepBounds, 0.5f);
    ASSERT_EQ(body.contacts.size(), 1u);
    EXPECT_EQ(body.contacts[0].other, &owner);
    EXPECT_EQ(body.contacts[0].volume, &wall);
    EXPECT_FLOAT_EQ(body.contacts[0].normal.y, -1.0f);
}

TEST_F(CollisionTest, OwnerCanMakeItsVolumeTransparentForOneObject) {
    SphereBody owner({100, 100, 100}, 1.0f);
    WallSegment wall = MakeWall({0, 20}, {40, 20});
    // The second flag makes the collision code ask the wall's owner about an object. The owner
    // itself stands far off, so only its answer matters.
    AddWallCollider(&wall, &owner, kColliderStopsObjects | kColliderAsksOwner);
    SphereBody refused({10, 18.9f, 2}, 1.0f);
    SphereBody allowed({20, 18.9f, 2}, 1.0f);
    owner.refuse = &refused;
    for (SphereBody* body : {&refused, &allowed}) {
        body->ApplyImpulse({0, 60, 0}, {0, 0, 0});
        body->Step(1.0f / 60.0f);
        // This call covers the floor as well, but the spheres' lowest point is at z 1, so a
        // contact can come only from the wall.
        CollideBoxesWithWorld(body, body->sweepBounds, 0.5f);
    }
    EXPECT_TRUE(refused.contacts.empty());
    EXPECT_EQ(allowed.contacts.size(), 1u);
}

TEST_F(CollisionTest, EachSphereHittingACylinderGivesItsOwnContact) {
    CollisionCylinder pillar;
    pillar.Set({10, 20, 0}, 1.0f, 6.0f);
    GameObject owner;
    AddCylinderCollider(&pillar, &owner, 7);
    // Both spheres are 0.5 off the pillar's centre in y, one on each side, so they touch in the
    // same step at about x 8.06, where the centres are 2 apart.
    SphereBody body({7.9f, 19.5f, 2}, 1.0f, 2, 1.0f); // spheres at y 19.5 and 20.5
    body.ApplyImpulse({180, 0, 0}, {0, 0, 0});
    body.Step(1.0f / 60.0f);
    CollideBoxesWithCylinders(&body, body.sweepBounds, 0.5f);
    ASSERT_EQ(body.contacts.size(), 2u);
    EXPECT_EQ(body.contacts[0].volume, &pillar);
    EXPECT_LT(body.contacts[0].normal.x, 0.0f);
}

// Sphere bodies on the cycle list stand for cycles.
TEST_F(CollisionTest, TwoSpheresHittingOneRocketGiveOneAveragedContact) {
    SphereBody mover({10.6f, 10, 1}, 1.0f, 2, 1.0f);
    SphereBody target({12.5f, 10.5f, 1}, 1.0f);
    gRockets.Append(&mover);
    gRockets.Append(&target);
    target.Step(0.0f);
    mover.ApplyImpulse({60, 0, 0}, {0, 0, 0});
    mover.Step(1.0f / 60.0f);
    CollideRocketWithRockets(&mover, mover.sweepBounds);
    ASSERT_EQ(mover.contacts.size(), 1u);
    const ContactRecord& contact = mover.contacts[0];
    EXPECT_EQ(contact.other, &target);
    EXPECT_LT(contact.firstLinear.x, 0.0f);
    EXPECT_GT(contact.secondLinear.x, 0.0f);
    EXPECT_TRUE(target.contacts.empty()); // only the tested object is told

    // Two coincident spheres average to exactly what one sphere gives.
    SphereBody twin({10.6f, 10.5f, 1}, 1.0f, 2, 0.0f);
    SphereBody single({10.6f, 10.5f, 1}, 1.0f);
    gRockets.Append(&twin);
    gRockets.Append(&single);
    for (SphereBody* rocket : {&twin, &single}) {
        rocket->ApplyImpulse({60, 0, 0}, {0, 0, 0});
        rocket->Step(1.0f / 60.0f);
        CollideRocketWithRockets(rocket, rocket->sweepBounds);
    }
    ASSERT_EQ(twin.contacts.size(), 1u);
    ASSERT_EQ(single.contacts.size(), 1u);
    // A sum in place of an average would give the twin twice the impulse.
    EXPECT_FLOAT_EQ(twin.contacts[0].firstLinear.x, single.contacts[0].firstLinear.x);
    // gRockets is global and these bodies are locals, so they must leave the list before the test
    // returns.
    for (SphereBody* rocket : {&mover, &target, &twin, &single}) gRockets.Remove(rocket);
}

TEST_F(CollisionTest, BlastPushesAwayAndTreatsTheCentreAsATenthAway) {
    IntrusiveList<ListNode> list;
    SphereBody atCentre({10, 10, 0}, 1.0f);
    SphereBody near({13, 10, 0}, 1.0f);
    SphereBody far({40, 10, 0}, 1.0f);
    for (SphereBody* body : {&atCentre, &near, &far}) list.Append(body);
    // The last argument is the squared range, so 100 reaches 10 units: the bodies at distances 0
    // and 3 are inside, the one at 30 is not.
    ApplyBlastToList(nullptr, {10, 10, 0}, list.head, 200.0f, 100.0f);
    ASSERT_EQ(atCentre.blasts.size(), 1u);
    EXPECT_NEAR(atCentre.blasts[0].impulseMagnitude, 2000.0f, 1.0f); // 200 / 0.1
    ASSERT_EQ(near.blasts.size(), 1u);
    EXPECT_NEAR(near.blasts[0].impulseMagnitude, 200.0f / 3.0f, 0.01f);
    // The struck body's push is in secondLinear, and the record's other is that body itself. It
    // falls with the distance, not its square: 200 / 3.
    EXPECT_NEAR(near.blasts[0].secondLinear.x, 200.0f / 3.0f, 0.01f);
    EXPECT_EQ(near.blasts[0].other, &near);
    EXPECT_TRUE(far.blasts.empty()); // 900 is beyond the squared range
    for (SphereBody* body : {&atCentre, &near, &far}) list.Remove(body);
}

TEST_F(CollisionTest, PushOutOfWallsOnlyFromTheFront) {
    WallSegment wall = MakeWall({0, 20}, {40, 20});
    GameObject owner;
    AddWallCollider(&wall, &owner, 7);
    SphereBody front({10, 19.5f, 2}, 1.0f); // started in front, overlaps by 0.5
    front.Step(0.0f);
    // The sphere reaches y 20.5, so moving it back by 0.5 leaves it just touching the wall, with
    // its centre at 19.
    PushBoxesOutOfWorld(&front, front.sweepBounds);
    EXPECT_NEAR(front.position.y, 19.0f, 1e-5f);
    SphereBody behind({10, 20.5f, 2}, 1.0f); // started behind: never pulled through
    behind.Step(0.0f);
    PushBoxesOutOfWalls(&behind, behind.sweepBounds);
    EXPECT_EQ(behind.position.y, 20.5f);
}

TEST_F(CollisionTest, PushOutOfFloorAndCylinder) {
    CollisionCylinder pillar;
    pillar.Set({10, 10, 0}, 1.0f, 6.0f);
    GameObject owner;
    AddCylinderCollider(&pillar, &owner, 7);
    SphereBody body({8.5f, 10, 0.5f}, 1.0f);
    body.Step(0.0f);
    // One call must handle both overlaps. The sphere's lowest point is at z -0.5, so the floor
    // lifts its centre from 0.5 to 1.
    PushBoxesOutOfWorld(&body, body.sweepBounds);
    EXPECT_NEAR(body.position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(body.position.x, 8.5f - 1.75f, 1e-4f);
}

TEST_F(CollisionTest, RemovingAVolumeTakesOnlyItsEntry) {
    WallSegment first = MakeWall({0, 0}, {1, 0});
    WallSegment second = MakeWall({0, 1}, {1, 1});
    WallSegment never = MakeWall({0, 2}, {1, 2});
    AddWallCollider(&first, nullptr, 1);
    AddWallCollider(&second, nullptr, 1);
    // This wall was never added, so the call must leave both entries alone.
    RemoveWallCollider(&never);
    EXPECT_EQ(gWallVolumes.head->Wall(), &first);
    EXPECT_EQ(gWallVolumes.tail->Wall(), &second);
    RemoveWallCollider(&first);
    EXPECT_EQ(gWallVolumes.head->Wall(), &second);
    RemoveCylinderCollider(nullptr);
}

TEST_F(CollisionTest, EmptyRocketTouchedByARider) {
    Rocket rocket(0, nullptr); // nose along +y
    rocket.position = {10.0f, 10.0f, rocket.position.z};
    rocket.UpdateBounds();
    rocket.CommitCollisionShapes();
    // A rider on foot whose lowest spheres sweep across the cycle's middle.
    Rider rider(0, Vec3{11.1f, 10, 0}, 0.0f, 0);
    // Moving the rider without a commit leaves its earlier shape at x 11.1, so the sweep runs from
    // there to 10.1.
    rider.position.x = 10.1f;
    rider.UpdateBounds();
    EXPECT_EQ(FindEmptyRocketTouched(&rider, rider.sweepBounds), &rocket);
    rocket.rider = &rider;
    EXPECT_EQ(FindEmptyRocketTouched(&rider, rider.sweepBounds), nullptr);
    // As the later local, the rider is destroyed first; the rocket must not keep a pointer to it.
    rocket.rider = nullptr;
}

namespace {

// A rigid body that collides as one point at its centre.
class PointBody : public RigidBody {
public:
    explicit PointBody(const Vec3& at) {
        position = at;
        SetMassAndInertia(6.0f, 1.0f, 1.0f, 1.0f);
        SetCollisionSizes(1, 0);
    }
    // Reads the position from the state it is given, not from the body, so it can serve the
    // previous state as well as the current one.
    void ComputeWorldPoints(CollisionState* state) override {
        state->points[0] = state->position;
        state->pointsValid = 1;
    }
    void UpdateBounds() override {
        current.position = position;
        current.box.SetFromPoints(position, position);
        current.pointsValid = 0;
        sweepBounds = previous.box;
        sweepBounds.AddBox(current.box);
        segmentsValid = 0;
    }
    void HandleContact(ContactRecord* contact) override { contacts.push_back(*contact); }
    // A step from the current place to `to`.
    void MoveTo(const Vec3& to) {
        // The first update and the commit make the present place the start of the sweep; the
        // second update sets its end. Velocity plays no part in the move, so tests give the
        // impulse separately.
        UpdateBounds();
        CommitCollisionShapes();
        SaveState();
        position = to;
        UpdateBounds();
    }
    std::vector<ContactRecord> contacts;
};

} // namespace

TEST_F(CollisionTest, PointsBounceOffTheFloorAndWalls) {
    PointBody body({10, 10, 0.1f});
    body.ApplyImpulse({0, 0, -6}, {0, 0, 0});
    body.MoveTo({10, 10, -0.1f});
    CollidePointsWithFloor(&body, body.sweepBounds, 0.5f);
    ASSERT_EQ(body.contacts.size(), 1u);
    EXPECT_EQ(body.contacts[0].point.z, 0.0f);
    // The impulse of 6 on mass 6 gives a speed of 1. Stopping it takes 6, and the bounce factor
    // 0.5 adds 3: 6 x 1 x 1.5 = 9.
    EXPECT_NEAR(body.contacts[0].impulseMagnitude, 9.0f, 1e-4f);

    WallSegment wall = MakeWall({0, 20}, {40, 20});
    GameObject owner;
    AddWallCollider(&wall, &owner, 7);
    PointBody runner({10, 19.9f, 2});
    runner.ApplyImpulse({0, 6, 0}, {0, 0, 0});
    runner.MoveTo({10, 20.1f, 2});
    CollidePointsWithWalls(&runner, runner.sweepBounds, 0.0f);
    ASSERT_EQ(runner.contacts.size(), 1u);
    EXPECT_EQ(runner.contacts[0].other, &owner);
    EXPECT_FLOAT_EQ(runner.contacts[0].normal.y, -1.0f);
}

TEST_F(CollisionTest, PointsArePushedBackOnlyThroughTheirOwnSide) {
    WallSegment wall = MakeWall({0, 20}, {40, 20});
    AddWallCollider(&wall, nullptr, 7);
    PointBody crossed({10, 19.5f, 2});
    crossed.MoveTo({10, 20.5f, 2}); // started in front, ended 0.5 behind
    PushPointsOutOfWalls(&crossed, crossed.sweepBounds);
    // Both bodies end at 20.5, and the committed start tells them apart: this one came from 19.5
    // and goes back to the wall's plane.
    EXPECT_NEAR(crossed.position.y, 20.0f, 1e-5f);
    PointBody behind({10, 21.0f, 2});
    behind.MoveTo({10, 20.5f, 2}); // behind the wall all along: left there
    PushPointsOutOfWalls(&behind, behind.sweepBounds);
    EXPECT_EQ(behind.position.y, 20.5f);

    PointBody sunk({5, 5, 0.5f});
    sunk.MoveTo({5, 5, -0.25f});
    PushPointsOutOfFloor(&sunk, sunk.sweepBounds);
    EXPECT_FLOAT_EQ(sunk.position.z, 0.0f);
}
