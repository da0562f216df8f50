/*
 * Drives walls that sink into the floor and rise again, and checks their movement, triggers,
 * timers, collision listing, replay records and sound. A wall keeps a fraction from 0 (sunk) to 1
 * (up); Move changes it by a rate and derives a step from 0 to 3, and the tests read that step or
 * the state that Update moves through. They call these methods directly and raise gTickCount
 * themselves where a wait is to pass.
 */
#include "world/objectsFixture.h"

#include <cstdint>
#include <utility>

#include "front/sounder.h"
#include "platform/sound/devAudio.h"
#include "port/fourCharTag.h"
#include "support/heardSample.h"
#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/levelFixture.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/popwall.h"
#include "world/replayRecorder.h"

namespace {

class PopWallTest : public ObjectsTest {
protected:
    // The base fixture does not delete gPopWalls, so the walls go first; left until later, their
    // models would still be listed when it compares the model count.
    void TearDown() override {
        while (ListNode* node = gPopWalls.head) delete node;
        ObjectsTest::TearDown();
    }
    static PopWall* Make(int32_t type, int32_t mode = 0, int32_t startOffset = 0) {
        PopWallRecord record;
        record.position = Vec3{100.0f, 100.0f, 0.0f};
        record.type = type;
        record.mode = mode;
        record.startOffset = startOffset;
        record.triggerSpeed = 5.0f;
        return PopWall::CreateFromRecord(record);
    }
};

TEST_F(PopWallTest, FractionsGiveStepsAndTheFirstStepComesPastAThreeHundredth) {
    PopWall* wall = Make(1);
    const struct {
        float fraction;
        int32_t step;
    } cases[] = {{0.0f, 0}, {0.1f, 1},          {0.5f, 2},
                 {1.0f, 3}, {1.0f / 300.0f, 0}, {1.0f / 300.0f + 0.0001f, 1}};
    for (const auto& c : cases) {
        wall->fraction = c.fraction;
        wall->Move(0.0f);
        EXPECT_EQ(wall->step, c.step) << c.fraction;
    }
    wall->fraction = 0.99f;
    // 0.99 + 0.05 passes 1 and 0.01 - 0.05 passes 0; both are held to the end they pass and Move
    // returns 1. From 0, a move of 0.01 reaches neither end and returns 0.
    EXPECT_EQ(wall->Move(0.05f), 1);
    EXPECT_EQ(wall->fraction, 1.0f);
    wall->fraction = 0.01f;
    EXPECT_EQ(wall->Move(-0.05f), 1);
    EXPECT_EQ(wall->fraction, 0.0f);
    EXPECT_EQ(wall->Move(0.01f), 0);
}

// However its step changes, a wall's two faces and two end caps are listed for collisions
// exactly while it stands above the floor, and none is left once it is deleted.
TEST_F(PopWallTest, AWallsVolumesAreListedWhileItStandsAndGoWithIt) {
    PopWall* wall = Make(1);
    ASSERT_EQ(wall->step, 3);
    EXPECT_EQ(CountEntries(gWallVolumes, wall), 2);
    EXPECT_EQ(CountEntries(gObstacleVolumes, wall), 2);
    // Two sinking moves and two standing moves in a row check that volumes are neither unlisted
    // nor listed twice. The fraction runs 0, 0, 0.2, 0.7, 0, 1.
    const struct {
        float rate;
        int32_t listed;
    } moves[] = {{-1.0f, 0}, {-1.0f, 0}, {0.2f, 2}, {0.5f, 2}, {-1.0f, 0}, {1.0f, 2}};
    for (const auto& m : moves) {
        wall->Move(m.rate);
        EXPECT_EQ(CountEntries(gWallVolumes, wall), m.listed)
            << m.rate << " to step " << wall->step;
        EXPECT_EQ(CountEntries(gObstacleVolumes, wall), m.listed) << m.rate;
    }
    // Deleted while sunk, so the destructor meets volumes that are already off the lists.
    wall->Move(-1.0f);
    delete wall;
    EXPECT_EQ(CountEntries(gWallVolumes, wall), 0);
    EXPECT_EQ(CountEntries(gObstacleVolumes, wall), 0);
}

TEST_F(PopWallTest, TypesOutsideTheTableMakeNoWall) {
    EXPECT_EQ(Make(5), nullptr);
    EXPECT_EQ(Make(-1), nullptr);
    EXPECT_EQ(ListLength(gPopWalls), 0);
}

TEST_F(PopWallTest, SlowWallDropsForASlowBallStaysSunkThenRisesAndHoldsAgain) {
    PopWall* wall = Make(3);
    EXPECT_EQ(wall->state, 4);
    EXPECT_EQ(wall->step, 3);
    Bomb* ball = Bomb::Create(0, Vec3{100.0f, 103.0f, 0.0f});
    ball->velocity = Vec3{20.0f, 0.0f, 0.0f}; // faster than the trigger speed: no drop
    wall->Update();
    EXPECT_EQ(wall->state, 4);
    ball->velocity = Vec3{1.0f, 0.0f, 0.0f};
    wall->Update(); // triggered, sinks at 0.25 a tick
    // Moves the ball out of reach, so that it cannot trigger the wall again once it is up.
    ball->position = Vec3{300.0f, 300.0f, 0.0f};
    // Starts at 1 because the triggering Update already made the first move: 0.75, 0.5, 0.25, 0 is
    // four.
    int32_t sinkTicks = 1;
    while (wall->step > 0 && sinkTicks < 10) {
        wall->Update();
        ++sinkTicks;
    }
    EXPECT_EQ(sinkTicks, 4);
    wall->Update(); // the next move finds the bottom
    EXPECT_EQ(wall->state, 1);
    wall->Update(); // and the wait of 120 ticks starts
    EXPECT_EQ(wall->state, 2);
    const int32_t sunkAt = gTickCount;
    int32_t ticks = 0;
    while (wall->state != 4 && ticks < 400) {
        // The wait runs on the clock, which stood still during the sinking, so from here it must
        // advance with each Update.
        ++gTickCount;
        wall->Update();
        ++ticks;
    }
    EXPECT_EQ(wall->state, 4);
    EXPECT_EQ(wall->step, 3);
    // Sunk for the 120 ticks of its wait, then 60 rising moves, the first in the tick the wait
    // ends and the last reaching the hold.
    EXPECT_EQ(gTickCount - sunkAt, 120 + 59);
}

TEST_F(PopWallTest, ModeBitZeroLetsOnlyBombsTrigger) {
    PopWall* slow = Make(3, 1);
    GameObject other;
    other.position = Vec3{100.0f, 101.0f, 0.0f};
    IntrusiveList<ListNode> list;
    list.Append(&other);
    EXPECT_EQ(slow->IsTriggered(list.head), 0);
    list.Remove(&other);
    Bomb* bomb = Bomb::Create(7, Vec3{100.0f, 101.0f, 0.0f});
    EXPECT_EQ(slow->IsTriggered(gBombs.head), 1);
    PopWall* any = Make(3, 0);
    list.Append(&other);
    EXPECT_EQ(any->IsTriggered(list.head), 1);
    // Beyond the wall's ends or 8 units in front of it nothing triggers.
    for (Vec3 at : {Vec3{106.0f, 100.0f, 0.0f}, Vec3{100.0f, 108.5f, 0.0f}}) {
        other.position = at;
        EXPECT_EQ(any->IsTriggered(list.head), 0);
    }
    list.Remove(&other);
    delete bomb;
}

TEST_F(PopWallTest, FastWallDropsOnlyAtTheTriggerSpeed) {
    // The reverse of type 3: a ball at the trigger speed of 5 or faster drops it, and 4.9 is too
    // slow.
    PopWall* fast = Make(4);
    Bomb* ball = Bomb::Create(0, Vec3{100.0f, 103.0f, 0.0f});
    for (auto [speed, fires] : {std::pair{4.9f, 0}, {5.0f, 1}, {9.0f, 1}}) {
        ball->velocity = Vec3{speed, 0.0f, 0.0f};
        EXPECT_EQ(fast->IsTriggered(gBombs.head), fires) << speed;
    }
}

TEST_F(PopWallTest, TimedWallsWaitTheirFirstWaitPlusTheOffset) {
    gTickCount = 1000;
    EXPECT_EQ(Make(1, 0, 30)->deadline, 1000 + 240 + 30);
    EXPECT_EQ(Make(2, 0, 0)->deadline, 1000 + 240);
    // A negative offset asks for a random one, from 0 up to but not including the first wait of
    // 240.
    PopWall* drawn = Make(1, 0, -1);
    EXPECT_GE(drawn->deadline, 1000 + 240);
    EXPECT_LT(drawn->deadline, 1000 + 480);
    // Record timings with a first wait of 0 draw no offset.
    PopWallRecord record;
    record.type = 1;
    // With mode -1 the waits come from the record: type 1 starts on timeUp, type 2 on timeDown.
    record.mode = -1;
    record.startOffset = -5;
    record.timeUp = 0;
    EXPECT_EQ(PopWall::CreateFromRecord(record)->deadline, 1000);
    // A file's waits and offsets of any size give a deadline held to the tick range.
    record.timeUp = INT32_MAX;
    record.startOffset = INT32_MAX;
    EXPECT_EQ(PopWall::CreateFromRecord(record)->deadline, INT32_MAX);
    record.type = 2;
    record.timeDown = INT32_MAX - 1000;
    record.startOffset = 1;
    EXPECT_EQ(PopWall::CreateFromRecord(record)->deadline, INT32_MAX);
}

TEST_F(PopWallTest, EachNewStepIsRecordedWithItsModelAndEnds) {
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    // Put in place before the wall is made, as the records looked for are written during its
    // creation.
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    PopWall* wall = Make(2);
    recorder.RewindForPlayback();
    // The model's shown event comes first, then the step record.
    while (recorder.readIndex < recorder.words.size() && recorder.ReadWord() != 8u) {
    }
    ModelInstance* shown = ResolveModelInstanceHandle(recorder.ReadWord());
    EXPECT_EQ(shown, wall->model);
    EXPECT_EQ(shown->kind, 76);
    recorder.ReadVector(); // angles
    EXPECT_EQ(recorder.ReadVector().x, 100.0f);
    EXPECT_NEAR(recorder.ReadVector().x, wall->endACentre.x, 1e-6f);
    EXPECT_NEAR(recorder.ReadVector().x, wall->endBCentre.x, 1e-6f);
    // The wall goes while the local recorder is still in place, and the old one is put back before
    // the local one leaves scope, so the global never points to a dead object.
    delete wall;
    recorder.Clear();
    gReplayRecorder = saved;
}

} // namespace

namespace {
TEST_F(PopWallTest, EndsFixedToTheWallMoveWithItsSteps) {
    PopWall* wall = Make(1);
    CableEnd end;
    end.object = wall;
    end.localPoint = Vec3{0, 0, 3.0f};
    end.worldPoint = Vec3{100, 100, 3.0f};
    wall->attachments.Append(&end);
    wall->fraction = 0.5f; // step 3 to step 2
    wall->Move(0.0f);
    EXPECT_EQ(wall->step, 2);
    // One step lowers the wall by 1.25, and a cable end fixed to it drops by the same in both
    // local and world coordinates.
    EXPECT_NEAR(end.localPoint.z, 3.0f - 1.25f, 1e-6f);
    EXPECT_NEAR(end.worldPoint.z, 3.0f - 1.25f, 1e-6f);
    // The end lives on the stack and must leave the wall's list before tear-down deletes the wall.
    wall->attachments.Remove(&end);
}
} // namespace

using testsupport::HeardSample;

TEST_F(PopWallTest, AHardBlowSoundsTheWallButACycleNeverDoes) {
    PopWall* wall = Make(0);
    HeardSample heard;
    const testsupport::HeardEntry struck(97, &heard);
    GameObject ball;
    ball.tag = FourCharTag("bomb");
    GameObject cycle;
    cycle.tag = FourCharTag("rock");
    const struct {
        GameObject* striker;
        float impulse;
        int plays;
    } cases[] = {{&ball, 600.0f, 1}, {&ball, 500.0f, 1}, {&ball, 499.0f, 0}, {&cycle, 600.0f, 0}};
    // An impulse of exactly 500 already sounds the wall; the object tagged rock stays silent even
    // at 600.
    for (const auto& c : cases) {
        heard.plays = 0;
        ContactRecord contact;
        contact.impulseMagnitude = c.impulse;
        wall->OnHitBy(c.striker, &contact);
        EXPECT_EQ(heard.plays, c.plays) << c.impulse;
    }
    // Not reset in the loop, so it still holds the place of the last play, from the second case.
    EXPECT_EQ(heard.playedAt, static_cast<ListNode*>(wall));
}
