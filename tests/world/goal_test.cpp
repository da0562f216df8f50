/*
 * Checks the goal box as geometry, as a collider and as a scorer. A goal has four sides,
 * registered as wall volumes, and a post at each corner; side 0 is the mouth and side 2 the back.
 * A ball comes in because the mouth asks the goal about each collision and the goal lets balls
 * through, while the other sides stay solid. The last test covers the distance helper for segments
 * by itself.
 */
#include "world/objectsFixture.h"

#include "match/rider.h"
#include "platform/network/netSession.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/goal.h"
#include "world/matchServices.h"
#include "world/segmentDistance.h"

namespace {

Goal* MakeGoal(float x, float y, float heading, int32_t size = 1, int32_t team = 0) {
    GoalRecord record;
    record.position = Vec3{x, y, 0.0f};
    record.heading = heading;
    record.size = size;
    record.team = team;
    return Goal::CreateFromRecord(record);
}

// Finds the list entry by the address of its volume, and gives null when the volume is not
// registered.
ColliderEntry* EntryOf(const void* volume) {
    for (ColliderEntry* e = gWallVolumes.head; e; e = e->next) {
        if (e->volume == volume) return e;
    }
    return nullptr;
}

} // namespace

using GoalTest = ObjectsTest;

TEST_F(GoalTest, MediumGoalCornersAndMouth) {
    Goal* goal = MakeGoal(100, 100, 0);
    // Size 1 reaches 4.2 to either side of the centre and 1.75 to front and back. Side i starts at
    // corner i, so side 0 runs along y = 101.75 from x = 104.2 to 95.8.
    const Vec2 corners[4] = {
        {104.2f, 101.75f}, {95.8f, 101.75f}, {95.8f, 98.25f}, {104.2f, 98.25f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(goal->sides[i].start.x, corners[i].x);
        EXPECT_FLOAT_EQ(goal->sides[i].start.y, corners[i].y);
        EXPECT_FLOAT_EQ(goal->posts[i].base.x, corners[i].x);
        EXPECT_FLOAT_EQ(goal->posts[i].radius, 0.15f);
        EXPECT_FLOAT_EQ(goal->sides[i].topZ, 3.5f);
    }
    // Side 0, the mouth, is the edge at y = 101.75 and faces out of the box.
    EXPECT_FLOAT_EQ(goal->sides[0].end.y, 101.75f);
    EXPECT_GT(goal->sides[0].normal.y, 0.99f);
    // Only the mouth asks its owner.
    EXPECT_EQ(EntryOf(&goal->sides[0])->flags, 15u);
    EXPECT_EQ(EntryOf(&goal->sides[2])->flags, 7u);
    ASSERT_NE(goal->model, nullptr);
    EXPECT_EQ(goal->model->kind, 128);
    EXPECT_EQ(goal->frameModel->kind, 129);
    EXPECT_FLOAT_EQ(goal->model->scale.x, 1.0f);
    delete goal;
    EXPECT_EQ(EntryOf(&goal->sides[0]), nullptr);
    EXPECT_EQ(gObstacleVolumes.head, nullptr);
}

// The edges belong to the goal: x = 104.2 and z = 3.5 are inside, 104.3 and 3.6 are not.
TEST_F(GoalTest, ContainsCountsTheSidesAndStopsAtTheTop) {
    Goal* goal = MakeGoal(100, 100, 0);
    const struct {
        Vec3 point;
        int inside;
    } cases[] = {
        {{100, 100, 1}, 1},     {{104.2f, 100, 1}, 1}, // on side 3
        {{100, 101.75f, 0}, 1}, {{100, 100, 3.5f}, 1}, {{100, 100, 3.6f}, 0},
        {{104.3f, 100, 1}, 0},  {{100, 97, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_EQ(goal->Contains(c.point), c.inside);
    }
    // Turned a quarter: the goal is wide along y.
    Goal* turned = MakeGoal(200, 200, 90);
    // After the turn 4 units along y are within the 4.2 of the width, but 4 units along x are
    // beyond the 1.75 of the depth.
    EXPECT_EQ(turned->Contains(Vec3{200, 204, 1}), 1);
    EXPECT_EQ(turned->Contains(Vec3{204, 200, 1}), 0);
}

// A result of 0 lets the object through and 1 makes it collide. It takes a ball, the mouth and an
// object query together to get 0; changing one of the three brings the collision back.
TEST_F(GoalTest, OnlyBallsPassTheMouth) {
    Goal* goal = MakeGoal(100, 100, 0);
    Bomb* ball = Bomb::Create(0, Vec3{50, 50, 0});
    GameObject other;
    other.tag = FourCharTag("ride");
    EXPECT_EQ(goal->AcceptsCollision(EntryOf(&goal->sides[0]), kQueryObject, ball), 0);
    EXPECT_EQ(goal->AcceptsCollision(EntryOf(&goal->sides[2]), kQueryObject, ball), 1);
    EXPECT_EQ(goal->AcceptsCollision(EntryOf(&goal->sides[0]), kQueryObject, &other), 1);
    EXPECT_EQ(goal->AcceptsCollision(EntryOf(&goal->sides[0]), kQueryCableRay, ball), 1);
}

TEST_F(GoalTest, BallRollsInThroughTheMouthAndScoresButBouncesOffTheBack) {
    gGameMode = 0;
    MakeGoal(100, 100, 0);
    Bomb* in = Bomb::Create(0, Vec3{100, 104, 0});
    // An impulse of speed times mass gives a speed of 10 whatever the ball weighs.
    in->ApplyImpulse(Vec3{0, -10.0f * in->mass, 0}, Vec3{0, 0, 0});
    Bomb* back = Bomb::Create(0, Vec3{100, 96, 0});
    back->ApplyImpulse(Vec3{0, 10.0f * back->mass, 0}, Vec3{0, 0, 0});
    bool scored = false;
    for (int i = 0; i < 60 && !scored; ++i) {
        Ticks(1);
        // Two balls were made, so a count of 1 means that one was taken away. From then on the
        // test must not use the pointer to the scorer.
        scored = gBombCount == 1;
    }
    // The ball that entered scored and was taken away; the other stayed outside.
    ASSERT_TRUE(scored);
    ASSERT_EQ(gBombs.head, static_cast<ListNode*>(back));
    EXPECT_LT(back->position.y, 98.25f);
    // This ball set out with a positive y speed, so a negative one shows that it bounced.
    EXPECT_LT(back->velocity.y, 0.0f);
}

// Without team play the team in the record is dropped. With it the goal keeps its team, and the
// model variant is 1 for a team other than the local rider's. Both are settled when the goal is
// made, so the checks still hold after gLocalRider is put back.
TEST_F(GoalTest, TeamsCountOnlyInNetworkTeamPlay) {
    Goal* plain = MakeGoal(100, 100, 0, 1, 2);
    EXPECT_EQ(plain->goalTeam, 0);
    EXPECT_EQ(plain->model->variant, 0);
    gTeamPlay = 1;
    gLocalPlayerIndex = 0;
    gPlayerTeams[0] = 1;
    Rider* local = gLocalRider;
    Rider rider(0, Vec3{10, 10, 0}, 0.0f, 1);
    gLocalRider = &rider;
    Goal* theirs = MakeGoal(200, 100, 0, 1, 2);
    Goal* ours = MakeGoal(300, 100, 0, 1, 1);
    // The rider is a local, so the global lets go of it before the test ends.
    gLocalRider = local;
    EXPECT_EQ(theirs->goalTeam, 2);
    EXPECT_EQ(theirs->model->variant, 1);
    EXPECT_EQ(ours->model->variant, 0);
    gPlayerTeams[0] = 0;
}

TEST_F(GoalTest, NearestSideWithinRange) {
    Goal* goal = MakeGoal(100, 100, 0, 2);
    EXPECT_EQ(goal->FindNearestSide(Vec2{100, 90}), &goal->sides[2]);
    EXPECT_EQ(goal->FindNearestSide(Vec2{100, 120}), &goal->sides[0]);
    // 600 units from the centre is out of range, so there is no nearest side.
    EXPECT_EQ(goal->FindNearestSide(Vec2{700, 100}), nullptr);
    EXPECT_FLOAT_EQ(goal->model->scale.x, 1.75f);
}

// Results are squares: (-3, 4) is 3 before the start and 4 aside, so 9 + 16 = 25.
TEST(SegmentDistance, BesideTheSegmentOrToTheNearerEnd) {
    const struct {
        float px, py, expected;
    } cases[] = {
        {5, 3, 9},    // beside: perpendicular
        {-3, 4, 25},  // before the start
        {13, -4, 25}, // beyond the end
        {10, 0, 0},   // on the end
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(DistanceSquaredToSegment2D(0, 0, 10, 0, c.px, c.py), c.expected);
    }
    EXPECT_FLOAT_EQ(DistanceSquaredToSegment2D(2, 2, 2, 2, 5, 6), 25.0f); // a point segment
}
