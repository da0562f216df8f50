/*
 * Checks the rider as an object of the world: how it is made, takes control words, mounts a cycle,
 * is hit by cables, sets its bounds, resets, is recorded and played back, and is drawn with its
 * marker. Most tests make a rider with the fixture's helpers, set a few fields by hand and call
 * one method directly instead of running whole ticks; the last one runs the phases of a tick in
 * order. Several put the address of a local recorder, camera, cable end or cycle into shared
 * state, and these links must be undone before the local is gone.
 */
#include "match/riderFixture.h"

#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <cstring>

namespace {

using RiderObjectTest = RiderTest;

} // namespace

TEST_F(RiderObjectTest, ConstructionByTypeAndHostileTypes) {
    Rider* light = MakeRider({10, 10, 0}, 3);
    EXPECT_EQ(light->tag, FourCharTag("ride"));
    EXPECT_EQ(light->mass, 25.0f);
    EXPECT_EQ(light->phaseFlags, 0x3efu);
    EXPECT_EQ(light->state, kRiderOnFoot);
    EXPECT_EQ(light->health, 1.0f);
    EXPECT_EQ(light->voiceSet, 2); // a computer rider of a male type
    EXPECT_EQ(light->sphereCount, 4);
    Rider* heavy = MakeRider({20, 10, 0}, kRiderTypeHeavy, 1);
    EXPECT_EQ(heavy->mass, 75.0f);
    EXPECT_EQ(heavy->voiceSet, 0);
    // Together with the two riders above this covers the three voice sets: 2 for the computer
    // rider, 0 for the heavy player and 1 for a player of type 6.
    EXPECT_EQ(MakeRider({30, 10, 0}, 6, 1)->voiceSet, 1);
    EXPECT_EQ(InternalErrorBoxes(), 0);

    // A type from outside 0-8 is reported by the constructor and taken as 0.
    Rider* bad = MakeRider({40, 10, 0}, 12);
    EXPECT_EQ(bad->riderType, 0);
    EXPECT_EQ(InternalErrorBoxes(), 1);

    // A marker type above 8 spawns nothing; a player record outside 0-8 rides type 0.
    MarkerRecord record;
    record.kind = kMarkerStart;
    // 9 is the first value past the valid types 0 to 8.
    record.riderType = 9;
    StartMarker marker(record);
    EXPECT_EQ(Rider::CreateFromMarker(&marker), nullptr);
    PlayerRecord player;
    player.riderType = -3;
    player.playerKind = 3;
    Rider* remote = Rider::CreateForPlayer(&player);
    EXPECT_EQ(remote->riderType, 0);
    EXPECT_EQ(remote->playerKind, 3);
    EXPECT_NE(remote->particles, nullptr);
    // Still the one box from the constructor: neither the refused marker nor the corrected player
    // record adds a report.
    EXPECT_EQ(InternalErrorBoxes(), 1);
}

TEST_F(RiderObjectTest, MarkerHeadingTurnsTheBody) {
    MarkerRecord record;
    record.kind = kMarkerStart;
    record.riderType = 2;
    record.position = {50, 60, 0};
    // The third angle is the heading, in degrees.
    record.angles = {0, 0, 90};
    StartMarker marker(record);
    Rider* rider = Rider::CreateFromMarker(&marker);
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->position.x, 50.0f);
    EXPECT_NEAR(rider->GetBodyHeading(), 90.0f, 1e-4f);
    Vec3 forward;
    rider->GetForwardAxis(&forward);
    EXPECT_NEAR(forward.x, -1.0f, 1e-5f); // heading 90 faces -x
}

TEST_F(RiderObjectTest, PressesShowOnlyInTheTickTheBitTurnsOn) {
    Rider* rider = MakeRider({10, 10, 0});
    struct Step {
        uint32_t word, changed, pressed;
    };
    // Each row is compared with the word of the row before. A changed bit differs from the last
    // word; a pressed bit has changed and is now on. Going from 0x2010 to 0x0010 changes 0x2000,
    // but that bit is now off, so nothing is pressed.
    const Step steps[] = {
        {0x2000, 0x2000, 0x2000}, {0x2000, 0, 0}, {0x2010, 0x10, 0x10},
        {0x0010, 0x2000, 0},      {0, 0x10, 0},   {0x4000, 0x4000, 0x4000},
    };
    for (const Step& step : steps) {
        rider->SetControlWord(step.word);
        EXPECT_EQ(rider->controlWord, step.word);
        EXPECT_EQ(rider->changedBits, step.changed);
        EXPECT_EQ(rider->newlyPressedBits, step.pressed);
    }
    // The mounted rider hands the word to its cycle.
    Rider* mounted = MakeMountedRider({30, 10, 0});
    mounted->SetControlWord(0x201);
    // The cycle gets the word within the same call, without waiting for a tick.
    EXPECT_EQ(mounted->rocket->controlWord, 0x201u);
}

TEST_F(RiderObjectTest, NamesKeepElevenCharactersAndTheirEnd) {
    Rider* rider = MakeRider({10, 10, 0});
    // Twelve letters, one more than fits, so the last one is dropped and the end mark keeps its
    // place.
    rider->SetName("TwelveLetter");
    EXPECT_STREQ(rider->name, "TwelveLette");
    // Percent signs are kept as plain text and are not read as a format.
    rider->SetName("%s%n%x");
    EXPECT_STREQ(rider->name, "%s%n%x");
    // A null name empties the old one instead of leaving it in place.
    rider->SetName(nullptr);
    EXPECT_STREQ(rider->name, "");
}

TEST_F(RiderObjectTest, MountingLinksBothWaysAndHidesTheShadow) {
    Rocket* rocket = MakeRocket({20, 20, 0}, 2);
    Rider* rider = MakeRider({18, 20, 0});
    // The rider starts two units beside the cycle, so the position check below shows that mounting
    // moves it there.
    rider->PlaceOnRocket(rocket);
    EXPECT_EQ(rider->rocket, rocket);
    EXPECT_EQ(rocket->rider, rider);
    EXPECT_EQ(rider->state, kRiderRiding);
    EXPECT_EQ(rider->posture, 1);
    EXPECT_EQ(rider->currentAnimation, kAnimStopped);
    EXPECT_EQ(rider->position.x, rocket->position.x);
    EXPECT_EQ(rider->hidden, 0);
    ASSERT_NE(rider->shownShadow, nullptr);
    EXPECT_EQ(rider->shownShadow->renderState, 2);

    // Passing null is how a rider is taken off. It has to clear the pointers on both sides and
    // bring the shadow back.
    rider->PlaceOnRocket(nullptr);
    EXPECT_EQ(rider->rocket, nullptr);
    EXPECT_EQ(rocket->rider, nullptr);
    EXPECT_NE(rider->shownShadow->renderState, 2);
}

TEST_F(RiderObjectTest, HeavyRiderOnCycleFourIsHiddenFromCables) {
    Rider* rider = MakeRider({20, 20, 0}, kRiderTypeHeavy);
    rider->PlaceOnRocket(MakeRocket({20, 20, 0}, 4));
    EXPECT_EQ(rider->hidden, 1);
    Cable probe;
    CableSegment segment{};
    segment.cable = &probe;
    // The ray runs along y at height 1 straight at the rider, the line that hits a visible body in
    // the cable test below. Being hidden is what makes it miss.
    segment.ray.Set({20, 10, 1}, {0, 1, 0});
    EXPECT_EQ(rider->IntersectCableSegment(&segment), 0);
    rider->PlaceOnRocket(nullptr);
    EXPECT_EQ(rider->hidden, 0);

    // The local rider hidden by the option bit enters no high score.
    gOptionFlags = 0x2000;
    // The option bit is set before the rider is made, because the constructor already picks the
    // body: type 1 gets the heavy variant.
    Rider* local = MakeRider({40, 20, 0}, 1, 1);
    EXPECT_EQ(local->bodyModel->variant, kRiderTypeHeavy);
    // Set before mounting, since the hiding checked below is decided when the rider is placed on
    // the cycle.
    gLocalRider = local;
    local->PlaceOnRocket(MakeRocket({40, 20, 0}, 1));
    EXPECT_EQ(local->hidden, 1);
    EXPECT_EQ(local->noHighScore, 1);
}

TEST_F(RiderObjectTest, CableSegmentsHitTheBodyButNotFromTheOwnCycle) {
    Rider* rider = MakeMountedRider({20, 20, 0});
    Rocket* other = MakeRocket({60, 60, 0});
    Cable line;
    // The cable belongs to another cycle, so the rule for the rider's own cycle stays out of these
    // rows.
    line.owner = other;
    struct Case {
        Vec3 origin, direction;
        float reach;
        int hit;
    };
    // The body stands at y = 20 and the first two rays start at y = 10, about ten units short of
    // it: a reach of 20 gets there and 5 does not. The last ray runs along x at y = 10 and passes
    // ten units to the side.
    const Case cases[] = {
        {{20, 10, 1}, {0, 1, 0}, 20.0f, 1}, // through the body
        {{20, 10, 1}, {0, 1, 0}, 5.0f, 0},  // stops short
        {{20, 10, 5}, {0, 1, 0}, 20.0f, 0}, // above the head
        {{10, 10, 1}, {1, 0, 0}, 20.0f, 0}, // passes beside
    };
    for (const Case& c : cases) {
        CableSegment segment{};
        segment.cable = &line;
        segment.ray.Set(c.origin, c.direction);
        segment.nearestDistance = c.reach;
        // Marks the world spheres as out of date, so that every row tests freshly built ones.
        rider->current.spheresValid = 0;
        EXPECT_EQ(rider->IntersectCableSegment(&segment), c.hit) << c.origin.z << " " << c.reach;
    }
    // The same ray as the first row, which hit. Only the owner differs, and that alone must turn
    // it into a miss.
    line.owner = rider->rocket;
    CableSegment own{};
    own.cable = &line;
    own.ray.Set({20, 10, 1}, {0, 1, 0});
    own.nearestDistance = 20.0f;
    EXPECT_EQ(rider->IntersectCableSegment(&own), 0);
    // Cleared so that the cable does not end its life still naming the cycle.
    line.owner = nullptr;
}

TEST_F(RiderObjectTest, TumblingSpheresShrinkWithoutACable) {
    Rider* rider = MakeRider({10, 10, 0});
    struct Case {
        int32_t state;
        int attached;
        float radius, top;
    };
    // The four spheres hang below each other, 0.334 apart. On foot the lowest centre is 1.25 -
    // 1.002 = 0.248, so with a radius of 0.25 it just reaches the ground. Both tumbling rows top
    // out at 0.75, from 0.65 + 0.1 and from 0.5 + 0.25.
    const Case cases[] = {
        {kRiderTumbling, 0, 0.1f, 0.65f},
        {kRiderTumbling, 1, 0.25f, 0.5f},
        {kRiderOnFoot, 0, 0.25f, 1.25f},
    };
    for (const Case& c : cases) {
        rider->state = c.state;
        // Only the count is written and no cable end is hooked on, so it has to go back to 0 after
        // the loop to agree with the empty list.
        rider->attachmentCount = c.attached;
        rider->UpdateBounds();
        rider->ComputeWorldBoxes(&rider->current);
        ASSERT_EQ(rider->current.spheresValid, 1);
        EXPECT_FLOAT_EQ(rider->current.spheres[0].radius, c.radius);
        EXPECT_FLOAT_EQ(rider->current.spheres[0].centre.z, c.top);
        EXPECT_FLOAT_EQ(rider->current.spheres[3].centre.z, c.top - 3 * 0.334f);
        EXPECT_FLOAT_EQ(rider->current.box.maxZ, c.top + c.radius);
    }
    rider->attachmentCount = 0;
    // Without a drawn clump the caller's point stays.
    ModelInstance* body = rider->bodyModel;
    rider->bodyModel = nullptr;
    rider->state = kRiderGettingUp;
    Vec3 out{-1, -1, -1};
    rider->GetFocusPoint(&out);
    EXPECT_EQ(out.z, -1.0f);
    // The body is handed back, so the rider has its model again when it is taken down.
    rider->bodyModel = body;
    rider->state = kRiderOnFoot;
}

// With the rider at height 3, the top of the box lies one unit above its position on foot and one
// below it when lying. Tumbling reaches two units both ways, from 1 to 5. Sideways the box reaches
// two units from x = 10.
TEST_F(RiderObjectTest, BoundsFollowTheState) {
    Rider* rider = MakeRider({10, 10, 3});
    rider->UpdateBounds();
    EXPECT_EQ(rider->current.box.minZ, 0.0f);
    EXPECT_EQ(rider->current.box.maxZ, 4.0f);
    EXPECT_EQ(rider->current.box.minX, 8.0f);
    rider->state = kRiderLying;
    rider->UpdateBounds();
    EXPECT_EQ(rider->current.box.maxZ, 2.0f);
    rider->state = kRiderTumbling;
    rider->UpdateBounds();
    EXPECT_EQ(rider->current.box.minZ, 1.0f);
    EXPECT_EQ(rider->current.box.maxZ, 5.0f);
    rider->state = kRiderOnFoot;
}

TEST_F(RiderObjectTest, MountedRiderTakesVelocitiesOnlyWhenHooked) {
    Rider* rider = MakeMountedRider({20, 20, 0});
    Rocket* rocket = rider->rocket;
    rocket->position = {25, 20, 1};
    rocket->velocity = {3, 0, 0};
    rider->PrepareCollision();
    // The rider follows the cycle's position in any case, but with nothing hooked to it its own
    // velocity stays zero.
    EXPECT_EQ(rider->position.x, 25.0f);
    EXPECT_EQ(rider->velocity.x, 0.0f);

    CableEnd end;
    end.object = rider;
    // Naming the class runs the GameObject version directly, whatever Rider may add in its own.
    rider->GameObject::AddAttachment(&end);
    rider->FinishCollision();
    EXPECT_EQ(rider->velocity.x, 3.0f);
    // The end is a local, so it must leave the rider's list before it goes out of scope.
    rider->GameObject::RemoveAttachment(&end);
}

TEST_F(RiderObjectTest, ResetPreparesThePlayersRiderForTheNextLevel) {
    Rider* rider = MakeMountedRider({20, 20, 0});
    JoinTeam(rider, 1);
    CableEnd end;
    end.object = rider;
    // No matching removal follows, because Reset itself is expected to let go of the end.
    rider->GameObject::AddAttachment(&end);
    rider->health = 0.2f;
    rider->down = 1;
    rider->downTick = 40;
    rider->goalMark = 1;
    rider->SetControlWord(0x30);
    // Kept because Reset clears the rider's pointer, and the cycle's side of the link is checked
    // too.
    Rocket* rocket = rider->rocket;

    rider->Reset();
    // Both sides must be cleared: the end forgets the rider, and the rider's list and count are
    // emptied.
    EXPECT_EQ(end.object, nullptr);
    EXPECT_EQ(rider->attachmentCount, 0);
    EXPECT_EQ(rider->attachments.head, nullptr);
    EXPECT_EQ(rider->rocket, nullptr);
    EXPECT_EQ(rocket->rider, nullptr);
    EXPECT_EQ(rider->state, kRiderOnFoot);
    EXPECT_EQ(rider->health, 1.0f);
    // The three were set to nonzero values above, so the sum is zero only if all of them were
    // cleared.
    EXPECT_EQ(rider->down + rider->downTick + rider->goalMark, 0);
    EXPECT_EQ(rider->controlWord | rider->previousWord | rider->newlyPressedBits, 0u);
    EXPECT_EQ(rider->team, nullptr);
    // Leaving the team must also take the rider off the team's member list, not just clear its own
    // pointer.
    EXPECT_EQ(FindTeam(1)->members->count, 0);
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(RiderObjectTest, FrameRecordsNameModelsByHandleAndPlayBack) {
    ReplayRecorder recorder;
    gReplayRecorder = &recorder;
    Rider* rider = new Rider(0, {30, 40, 0}, 90.0f, 0);
    Rider* mounted = MakeMountedRider({60, 40, 0});
    recorder.recording = 1;
    recorder.recordParity = 1; // frame records go on record ticks
    rider->RecordFrame();
    mounted->RecordFrame();
    // The record on foot takes 11 words: its tag, the body's handle, eight more words and the
    // shadow's handle last. The mounted record takes 3, so its tag is word 11 and its body's
    // handle word 12.
    ASSERT_EQ(recorder.words.size(), 11u + 3u);
    EXPECT_EQ(recorder.words[0], TagWord(ReplayRecordTag::kRiderOnFootRecord));
    EXPECT_EQ(recorder.words[1], ModelInstanceHandle(rider->bodyModel));
    EXPECT_NE(recorder.words[1], 0u);
    EXPECT_EQ(recorder.words[10], ModelInstanceHandle(rider->shownShadow));
    EXPECT_EQ(recorder.words[11], TagWord(ReplayRecordTag::kRiderMountedRecord));
    EXPECT_EQ(recorder.words[12], ModelInstanceHandle(mounted->bodyModel));

    // Played back, the frame places the body and its shadow where the rider was.
    rider->bodyModel->position = {};
    rider->shownShadow->position = {};
    // Recording stops before the rewind, so that the words read back are just the ones written
    // above.
    recorder.recording = 0;
    recorder.RewindForPlayback();
    // The caller reads the tag first; PlayBackRiderFrame starts at the word after it. Its argument
    // is 0 for the record on foot and 1 for the mounted one.
    ASSERT_EQ(recorder.ReadWord(), TagWord(ReplayRecordTag::kRiderOnFootRecord));
    PlayBackRiderFrame(0);
    EXPECT_EQ(rider->bodyModel->position.x, 30.0f);
    EXPECT_EQ(rider->bodyModel->position.y, 40.0f);
    EXPECT_EQ(rider->shownShadow->position.x, 30.0f);
    // The record holds only a handle for the shadow, so its place and heading have to come from
    // the body's pose.
    EXPECT_NEAR(rider->shownShadow->angles.z, 90.0f, 1e-3f);
    ASSERT_EQ(recorder.ReadWord(), TagWord(ReplayRecordTag::kRiderMountedRecord));
    PlayBackRiderFrame(1);
    // Both frames must use up exactly what was written; one word too few or too many would put
    // every later record out of step.
    EXPECT_EQ(recorder.readIndex, recorder.words.size());

    // A shadow change while recording is an event naming the shadow by its handle.
    recorder.Clear();
    recorder.recording = 1;
    ASSERT_EQ(rider->shownShadow, rider->tumblingShadow); // as made
    rider->UpdateShadow(); // standing: the standing shadow takes over
    // Two events of two words each, first the shadow that goes and then the one that comes.
    ASSERT_EQ(recorder.words.size(), 4u);
    EXPECT_EQ(recorder.words[0], kModelHiddenRecord);
    EXPECT_EQ(recorder.words[1], ModelInstanceHandle(rider->tumblingShadow));
    EXPECT_EQ(recorder.words[2], kModelShownRecord);
    EXPECT_EQ(recorder.words[3], ModelInstanceHandle(rider->standingShadow));
    EXPECT_EQ(rider->shownShadow, rider->standingShadow);
    recorder.recording = 0;

    // Words that name nothing (a stale handle, a foreign word) move nothing.
    recorder.Clear();
    // No tag is written here, since the playback call below expects it to have been read already.
    recorder.WriteWord(0xDEADBEEFu);
    recorder.WritePose(0x12345u, rider->orientation, {1, 2, 3});
    recorder.WriteWord(0);
    recorder.WriteWord(0xFFFFFFFFu);
    recorder.RewindForPlayback();
    PlayBackRiderFrame(0);
    // The body stays at 30, although the record carries the position 1, 2, 3.
    EXPECT_EQ(rider->bodyModel->position.x, 30.0f);
    // A short record reads zeros past its end instead of beyond the words.
    PlayBackRiderFrame(0);
    // The recorder is a local, so the global must not keep its address after the test.
    gReplayRecorder = nullptr;
}

TEST_F(RiderObjectTest, FocusPointByState) {
    Rider* rider = MakeRider({30, 40, 2});
    struct Case {
        int32_t state;
        Vec3 expected;
    };
    const Case cases[] = {
        {kRiderOnFoot, {30, 40, 3}},        // a unit above, along the up axis
        {kRiderTumbling, {30, 40, 2}},      // the position
        {kRiderGettingUp, {30, 40, 3.25f}}, // the body model's chest (part 14), as last drawn
    };
    // The getting-up row reads the chest from the drawn model, so the model must be placed and its
    // clump prepared before the loop.
    rider->PlaceModel();
    rider->bodyModel->PrepareClump();
    for (const Case& c : cases) {
        rider->state = c.state;
        // Starts at a value no row expects, so a call that leaves the point alone cannot pass.
        Vec3 out{-1, -1, -1};
        rider->GetFocusPoint(&out);
        EXPECT_FLOAT_EQ(out.x, c.expected.x) << c.state;
        EXPECT_FLOAT_EQ(out.y, c.expected.y) << c.state;
        EXPECT_FLOAT_EQ(out.z, c.expected.z) << c.state;
    }
    rider->state = kRiderOnFoot;
}

namespace {

// A chase camera standing at a fixed point.
class StandingCamera : public ChaseCamera {
public:
    // Gives the fixed point and always answers 1.
    int GetPosition(Vec3* out) override {
        *out = at;
        return 1;
    }
    Vec3 at{};
};

} // namespace

TEST_F(RiderObjectTest, TeamMatesCarryAMarkerSizedByTheCameraDistance) {
    gTeamPlay = 1;
    Rider* local = MakeRider({100, 100, 0}, 1, 1);
    Rider* mate = MakeRider({200, 100, 0});
    Rider* rival = MakeRider({300, 100, 0});
    gLocalRider = local;
    JoinTeam(local, 1);
    JoinTeam(mate, 1);
    JoinTeam(rival, 2);
    StandingCamera camera;
    camera.at = {100, 100, 0}; // 100 units from the team-mate
    // The camera below is a local, so the old pointer is kept and put back at the end.
    ChaseCamera* saved = gChaseCamera;
    gChaseCamera = &camera;
    // Only the mate meets both conditions: the local rider gets no marker on itself, and the rival
    // is in the other team.
    for (Rider* rider : {local, mate, rival}) rider->PlaceModel();
    EXPECT_EQ(local->markerModel, nullptr);
    EXPECT_EQ(rival->markerModel, nullptr);
    ASSERT_NE(mate->markerModel, nullptr);
    EXPECT_EQ(mate->markerModel->kind, kModelRiderMarker);
    EXPECT_FLOAT_EQ(mate->markerModel->scale.x, 2.0f);
    EXPECT_FLOAT_EQ(mate->markerModel->position.z, 8.25f);
    // Once the game is no longer played in teams, the marker stays as it is; leaving the
    // local rider's team takes it away.
    gTeamPlay = 0;
    mate->PlaceModel();
    EXPECT_NE(mate->markerModel, nullptr);
    gTeamPlay = 1;
    JoinTeam(mate, 2);
    // The marker is not removed by the change of team but by the next PlaceModel, and only while
    // team play is on.
    mate->PlaceModel();
    EXPECT_EQ(mate->markerModel, nullptr);
    gChaseCamera = saved;
    gTeamPlay = 0;
}

// A tumbling rider whose world spheres another object's test built first (a cycle rocking
// beside it tests its spheres against the rider's before the rider's own tests run) still
// comes down and lands: its sweep bounds span its spheres at both ends of the step, not the
// two-unit box it had at the start, whose floor push-out would lift it back every tick.
TEST_F(RiderObjectTest, TumblerWhoseSpheresWereBuiltFirstComesDownAndLands) {
    Rider* rider = MakeRider({20.0f, 20.0f, 0.0f});
    rider->FallOff(kFallKnockedDown, nullptr);
    // Clears whatever motion the fall gave, so that the values set below are the only ones.
    rider->Stop();
    rider->RotateBy(rider->RightAxis(), 130.0f);
    rider->position = {20.0f, 20.0f, 1.7f};
    rider->velocity = {0.0f, 0.0f, -9.0f};
    // Velocity and momentum are separate fields, so both are set to describe the same motion.
    rider->linearMomentum = Scale(rider->velocity, rider->mass);
    // Makes the pose set by hand the starting state of the first tick, so that its sweep does not
    // begin from the pose before the turn.
    rider->SaveState();
    rider->UpdateBounds();
    rider->CommitCollisionShapes();
    int tick = 0;
    for (; tick < 180 && rider->state == kRiderTumbling; ++tick) {
        // The rider's phases of one tick, as the frame loop runs them.
        rider->SetControlWord(0);
        rider->Update();
        rider->ApplyForces(1);
        rider->IntegrateHalfStep();
        rider->ApplyForces(0);
        rider->IntegrateFullStep();
        rider->PrepareCollision();
        // Placed after PrepareCollision and before CollideWithWorld, so the world test finds the
        // spheres already built. This order is the case under test.
        rider->ComputeWorldBoxes(&rider->current); // the neighbour's test
        rider->CollideWithWorld();
        rider->FinishCollision();
        // The loop advances the counter itself, as it calls the phases directly.
        ++gTickCount;
    }
    EXPECT_EQ(rider->state, kRiderLying)
        << "still tumbling at height " << rider->position.z << " after " << tick << " ticks";
    // Falling 1.7 units at 9 a second takes about 11 ticks, so 60 leaves ample room and still
    // catches a rider that is held up.
    EXPECT_LT(tick, 60);
}
