/*
 * Checks the line between two ends through its whole life: the spring pull, the flight and catch
 * of its hook, reeling back, splicing, sweeping against posts, riders and bombs, and its replay
 * frames. The tests build a line between fixture objects or fire one with a hook, then call the
 * tick's steps by hand, so a step runs only when a test asks for it. After moving an object they
 * call UpdateCableEnds, so that the ends follow before the next step. A killed line stays readable
 * until PurgeKilledObjects, which is why results are read before the purge. The four fixture
 * aliases only sort the tests into groups.
 */
#include "match/cableContact.h"
#include "match/cableFixture.h"
#include "platform/core/floatMath.h"
#include "port/rwl/rwl.h"
#include "world/bomb.h"
#include "world/replayRecorder.h"
#include "world/wall.h"

#include <cmath>

namespace {

using CableSpringTest = CableTest;
using CableFlightTest = CableTest;
using CableSpliceTest = CableTest;
using CableContactTest = CableTest;

} // namespace

TEST_F(CableSpringTest, TensionFollowsStretchAndClosingSpeedWithinThePerBodyLimit) {
    struct Case {
        int32_t kind;
        float length;
        float separatingSpeed; // of end A along +x
        float massB;
        float tension;
    };
    // The bodies stand 10 apart, so a length of 5 is a stretch of 5. Speed apart adds to the pull
    // and closing speed takes from it: 2 units a second add 1600 on the plain line, while 4
    // closing take only 20 off the bungee. The heavy row has a light body B, whose mass of 5 sets
    // the limit.
    const Case cases[] = {
        {kCablePlain, 5.0f, 0.0f, 20.0f, -20000.0f},  // -(5 x 5) x 800
        {kCablePlain, 5.0f, 2.0f, 20.0f, -21600.0f},  // -(25 + 1 x 2) x 800
        {kCableHeavy, 5.0f, 0.0f, 5.0f, -7500.0f},    // 4000 per unit of mass: 1500 x 5
        {kCableBungee, 5.0f, 0.0f, 20.0f, -5000.0f},  // -(5 x 20) x 50
        {kCableBungee, 5.0f, -4.0f, 20.0f, -4980.0f}, // closing: -(100 - 0.4) x 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        RigidBody* a = MakeBody(Vec3{110.0f, 100.0f, 1.0f}, 20.0f);
        RigidBody* b = MakeBody(Vec3{100.0f, 100.0f, 1.0f}, c.massB);
        Cable* cable = Cable::Create(c.kind, nullptr, EndAt(a, a->position), EndAt(b, b->position));
        cable->SetLength(c.length);
        // The speed goes into the end record and not into the body, because the spring reads its
        // damping speed from the ends.
        cable->endA.worldVelocity = Vec3{c.separatingSpeed, 0.0f, 0.0f};
        cable->ApplyForces(0);
        EXPECT_EQ(cable->taut, 1);
        EXPECT_FLOAT_EQ(cable->tension, c.tension);
        EXPECT_FLOAT_EQ(a->forceSum.x, c.tension); // A is pulled towards B
        EXPECT_FLOAT_EQ(b->forceSum.x, -c.tension);
        EXPECT_FLOAT_EQ(a->forceSum.y, 0.0f);
        // The second force pass adds as much again: the spring runs in both.
        cable->ApplyForces(1);
        EXPECT_FLOAT_EQ(a->forceSum.x, 2.0f * c.tension);
        cable->Remove();
        PurgeKilledObjects();
    }
}

TEST_F(CableSpringTest, ASlackLineAndALineWithADepartedEndPullNothing) {
    RigidBody* a = MakeBody(Vec3{104.0f, 100.0f, 1.0f}, 20.0f);
    // Not made with MakeBody: the test deletes this body itself, and the fixture would delete it a
    // second time.
    auto* b = new RigidBody;
    b->SetMassAndInertia(20.0f, 1.0f, 1.0f, 1.0f);
    b->position = Vec3{100.0f, 100.0f, 1.0f};
    Cable* cable =
        Cable::Create(kCablePlain, nullptr, EndAt(a, a->position), EndAt(b, b->position));
    cable->SetLength(5.0f);
    cable->ApplyForces(0);
    EXPECT_EQ(cable->taut, 0);
    EXPECT_FLOAT_EQ(a->forceSum.x, 0.0f);

    // The ends are 4 apart, so a length of 1 would stretch the line by 3. From here on only the
    // missing object can explain why nothing is pulled.
    cable->SetLength(1.0f);
    delete b; // its end stays on the line without an object
    EXPECT_EQ(cable->endB.object, nullptr);
    cable->ApplyForces(0);
    cable->ApplyConstraints();
    cable->Update();
    EXPECT_FLOAT_EQ(a->forceSum.x, 0.0f);
}

TEST_F(CableFlightTest, CatchLengthsByKind) {
    struct Case {
        int32_t kind;
        float distance;
        float length;
    };
    // A caught line takes half the distance, a bungee the full distance, and neither goes below 2.
    // At 3 units a plain line would get 1.5 and is raised to 2; a bungee at 1.5 is raised to 2 as
    // well.
    const Case cases[] = {
        {kCablePlain, 10.0f, 5.0f},   {kCableFine, 10.0f, 5.0f}, {kCableShrinker, 10.0f, 5.0f},
        {kCableBungee, 10.0f, 10.0f}, {kCablePlain, 3.0f, 2.0f}, {kCableBungee, 1.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.distance);
        GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
        GameObject* post = MakeAnchor(Vec3{100.0f + c.distance, 100.0f, 1.0f});
        Cable* cable = Fire(launcher, launcher->position, Vec3{101.0f, 100.0f, 1.0f}, c.kind, 3);
        Hook* hook = cable->GetHook();
        ASSERT_NE(hook, nullptr);
        // Attach is called directly, without a search along the ray, so the length depends on the
        // given post alone and not on where the hook was, 1 unit out.
        cable->Attach(EndAt(post, post->position));
        EXPECT_EQ(cable->attached, 1);
        EXPECT_EQ(cable->inFlight, 0);
        EXPECT_FLOAT_EQ(cable->length, c.length);
        EXPECT_EQ(cable->shrinking, c.kind == kCableShrinker ? 1 : 0);
        EXPECT_EQ(cable->endB.object, post);
        EXPECT_EQ(cable->endB.mark, 3); // the hook kind that caught
        EXPECT_EQ(hook->killed, 1);     // the hook goes once its end leaves it
        cable->Remove();
        PurgeKilledObjects();
    }
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(CableFlightTest, AMissTurnsBackAtTheReachOrAfterSixtyTicksAndReelsInUntilItDies) {
    GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    // The hook starts 23.9 units out, just inside the reach of 24, so the first update leaves it
    // flying. At exactly 24 it turns back.
    Cable* cable = Fire(launcher, launcher->position, Vec3{123.9f, 100.0f, 1.0f});
    Hook* hook = cable->GetHook();
    cable->Update();
    EXPECT_EQ(cable->inFlight, 1);
    hook->position = Vec3{124.0f, 100.0f, 1.0f};
    hook->UpdateCableEnds();
    cable->Update();
    EXPECT_EQ(cable->inFlight, 0);
    EXPECT_EQ(cable->retracting, 1);
    // The update that turns the line back also reels in the first step: 50 units a second is about
    // 0.83 a tick, which leaves about 23.17.
    EXPECT_FLOAT_EQ(cable->length, 24.0f - 50.0f / 60.0f);
    cable->Update();
    EXPECT_FLOAT_EQ(cable->length, 24.0f - 2.0f * (50.0f / 60.0f));
    // Starts at 2 because the two updates above have each reeled in one step. The bound of 100
    // ends the loop if the line never dies.
    int ticks = 2;
    while (!cable->killed && ticks < 100) {
        cable->Update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 29); // 24 / (50 / 60) = 28.8
    EXPECT_EQ(hook->killed, 1);

    // A short throw turns back at its deadline.
    Cable* second = Fire(launcher, launcher->position, Vec3{105.0f, 100.0f, 1.0f});
    // One tick before the deadline the hook still flies; on the deadline itself it turns back.
    gTickCount = second->flightDeadline - 1;
    second->Update();
    EXPECT_EQ(second->inFlight, 1);
    gTickCount = second->flightDeadline;
    second->Update();
    EXPECT_EQ(second->retracting, 1);
    // The hook is only 5 units out, yet the reel starts from the full reach of 24, just as after a
    // long throw.
    EXPECT_FLOAT_EQ(second->length, 24.0f - 50.0f / 60.0f);
}

TEST_F(CableFlightTest, AReelingLineStillCatchesOnTheWayBack) {
    GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    GameObject* owner = MakeAnchor(Vec3{110.0f, 100.0f, 0.0f});
    Cable* cable = Fire(launcher, launcher->position, Vec3{124.0f, 100.0f, 1.0f});
    cable->Update();
    ASSERT_EQ(cable->retracting, 1);
    // The post is added only once the line is reeling, so it cannot be caught on the way out. Its
    // axis lies 0.3 beside the ray and its radius is 0.5, so the ray meets the surface at x =
    // 109.6, y = 100. The end is nevertheless expected on the axis, at (110, 100.3).
    MakePost(owner, Vec3{110.0f, 100.3f, 0.0f}, 0.5f, 3.0f);
    cable->Update();
    EXPECT_EQ(cable->attached, 1);
    EXPECT_EQ(cable->retracting, 0);
    EXPECT_EQ(cable->endB.object, owner);
    // On the axis, not on the surface.
    EXPECT_FLOAT_EQ(cable->endB.worldPoint.x, 110.0f);
    EXPECT_FLOAT_EQ(cable->endB.worldPoint.y, 100.3f);
}

TEST_F(CableFlightTest, ALengthZeroLineLivesUntilItsEndsComeWithinHalfAUnit) {
    RigidBody* a = MakeBody(Vec3{101.0f, 100.0f, 1.0f}, 1.0f);
    GameObject* b = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    Cable* cable =
        Cable::Create(kCablePlain, nullptr, EndAt(a, a->position), EndAt(b, b->position));
    // A length of 0 alone does not kill a line that is not retracting: here the ends are still 1
    // unit apart.
    cable->SetLength(0.0f);
    cable->Update();
    EXPECT_EQ(cable->killed, 0);
    EXPECT_FLOAT_EQ(cable->length, 0.0f);
    // Exactly half a unit apart already counts as within the limit.
    a->position = Vec3{100.5f, 100.0f, 1.0f};
    a->UpdateCableEnds();
    cable->Update();
    EXPECT_EQ(cable->killed, 1);
}

TEST_F(CableFlightTest, TheNearestObstacleCatchesWhateverTheOrderOfTheList) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
        GameObject* nearOwner = MakeAnchor(Vec3{105.0f, 100.0f, 0.0f});
        GameObject* farOwner = MakeAnchor(Vec3{112.0f, 100.0f, 0.0f});
        Vec3 nearBase{105.0f, 100.0f, 0.0f};
        Vec3 farBase{112.0f, 100.0f, 0.0f};
        // The order in which the posts are added is the only thing that changes between the
        // rounds. Both stand between the launcher and the hook at x = 120, so both are on the ray.
        if (nearFirst) MakePost(nearOwner, nearBase, 0.5f, 3.0f);
        MakePost(farOwner, farBase, 0.5f, 3.0f);
        if (!nearFirst) MakePost(nearOwner, nearBase, 0.5f, 3.0f);
        Cable* cable = Fire(launcher, launcher->position, Vec3{120.0f, 100.0f, 1.0f});
        cable->Update();
        EXPECT_EQ(cable->endB.object, nearOwner);
        cable->Remove();
        PurgeKilledObjects();
        // Posts left registered would stand in the way of the next round, and the collider list
        // must not outlive the cylinders that clear() frees.
        for (auto& post : posts) RemoveCylinderCollider(post.get());
        posts.clear();
    }
}

TEST_F(CableSpliceTest, TheJoinedLineRunsBetweenTheFarObjectsWithBothLengths) {
    RigidBody* rocket = MakeBody(Vec3{100.0f, 100.0f, 1.0f}, 10.0f);
    GameObject* left = MakeAnchor(Vec3{90.0f, 100.0f, 1.0f});
    GameObject* right = MakeAnchor(Vec3{110.0f, 100.0f, 1.0f});
    Cable* first = Cable::Create(kCablePlain, rocket, EndAt(rocket, rocket->position),
                                 EndAt(left, left->position));
    Cable* second = Cable::Create(kCableShrinker, rocket, EndAt(rocket, rocket->position),
                                  EndAt(right, right->position));
    first->SetLength(6.0f);
    second->SetLength(4.0f);
    second->shrinking = 1;
    gTickCount = 77;
    // The flag is 1 because the line's owner, the rocket, is also the object at one of its ends.
    // Splicing takes that end away, and the flag with it.
    EXPECT_EQ(first->ownerIsEnd, 1);
    // The first line survives. Its rocket end moves to the far object of the second, the lengths
    // add up (6 + 4 = 10), and the second line's shrinking carries over. The second line is
    // killed.
    Cable* joined = Cable::Splice(first, second);
    EXPECT_EQ(joined, first);
    EXPECT_EQ(first->endA.object, right);
    EXPECT_EQ(first->endB.object, left);
    EXPECT_FLOAT_EQ(first->length, 10.0f);
    EXPECT_EQ(first->ownerIsEnd, 0);
    EXPECT_EQ(first->spliceTick, 77);
    EXPECT_EQ(first->shrinking, 1);
    EXPECT_EQ(second->killed, 1);
    EXPECT_EQ(first->killed, 0);
    // Both lines have let go of the rocket, and the object on the right is now held by the
    // surviving line's end A alone.
    EXPECT_EQ(rocket->attachmentCount, 0);
    EXPECT_EQ(right->attachmentCount, 1);
    EXPECT_EQ(right->attachments.head, &first->endA);

    // Both far ends on one object: the result dies too.
    Cable* c = Cable::Create(kCablePlain, rocket, EndAt(rocket, rocket->position),
                             EndAt(left, left->position));
    // The two far ends are a unit apart but on the same object. The object decides, not the point,
    // so the joined line dies instead of tying an object to itself.
    Cable* d = Cable::Create(kCablePlain, rocket, EndAt(rocket, rocket->position),
                             EndAt(left, Vec3{90.0f, 101.0f, 1.0f}));
    Cable::Splice(c, d);
    EXPECT_EQ(c->killed, 1);
    EXPECT_EQ(d->killed, 1);
}

TEST_F(CableContactTest, TheWedgeHitsSpheresOnItsFaceButNotAtThePivotOrTheTip) {
    struct Case {
        const char* name;
        Vec3 centre;
        float radius;
        int hit;
    };
    // The sphere has to reach the plane: with a radius of 0.5, a centre 0.4 off it touches and one
    // 0.6 off does not. The pivot and tip rows do lie in the plane, but they overlap the pivot or
    // the point (10, 0) the tip starts from, and those contacts are left out.
    const Case cases[] = {
        {"inside", {3.0f, 3.0f, 0.0f}, 0.5f, 1},
        {"grazing the plane", {3.0f, 3.0f, 0.4f}, 0.5f, 1},
        {"off the plane", {3.0f, 3.0f, 0.6f}, 0.5f, 0},
        {"at the pivot", {0.2f, 0.1f, 0.0f}, 0.5f, 0},
        {"at the moving tip", {9.8f, 0.3f, 0.0f}, 0.5f, 0},
        {"beyond the swept edge", {-1.0f, 3.0f, 0.0f}, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CableWedge wedge;
        // End B swept from (10, 0) to (0, 10) about the pivot at the origin.
        wedge.Set(Vec3{0.0f, 0.0f, 0.0f}, Vec3{10.0f, 0.0f, 0.0f}, Vec3{0.0f, 10.0f, 0.0f}, 1);
        CollisionSphere sphere;
        sphere.Set(c.centre, c.radius);
        Vec3 point{};
        Vec3 normal{};
        Vec3 speed{};
        EXPECT_EQ(wedge.HitSphere(sphere, &point, &normal, &speed), c.hit);
        if (!c.hit) continue;
        EXPECT_FLOAT_EQ(wedge.angularSpeed, 10.0f); // a quarter turn in a tick is capped
        EXPECT_NEAR(point.z, 0.0f, 1e-6f);
        // The line has swept past the sphere: the normal points back to its previous side.
        EXPECT_GT(normal.x, 0.0f);
        EXPECT_LT(normal.y, 0.0f);
        // The returned speed has a positive part along the normal, so like the normal it points to
        // the side the line came from.
        EXPECT_GT(Dot(speed, normal), 0.0f);
    }
    // An end moving along the line spans no plane: nothing is hit, nothing divides by 0.
    CableWedge along;
    along.Set(Vec3{0.0f, 0.0f, 0.0f}, Vec3{10.0f, 0.0f, 0.0f}, Vec3{20.0f, 0.0f, 0.0f}, 1);
    CollisionSphere onLine;
    // Both edges from the pivot lie along x, so their cross product is zero and gives no plane
    // normal. The sphere sits right on the line and still must not be hit.
    onLine.Set(Vec3{5.0f, 0.0f, 0.0f}, 1.0f);
    Vec3 p, n, v;
    EXPECT_EQ(along.HitSphere(onLine, &p, &n, &v), 0);
}

namespace {

// A fixed object with the wall's rule for cables caught on it.
class Fence : public GameObject {
public:
    // Forwards to the shared rule for fixed objects, so the test runs that rule without building a
    // real wall.
    int AllowCableContact(Cable* cable, ColliderEntry* entry) override {
        return AllowFixedObjectCableContact(this, cable, entry, "wall", 271);
    }
};

} // namespace

TEST_F(CableContactTest, ASweptLineIsCutByAPostUnlessTheEndObjectOwningItForbids) {
    // End A swings across a post between the ends.
    auto swing = [&](GameObject* far, const Vec3& farPoint) {
        // End A goes from y = 95 to 105 while the far end stays at (120, 100). Halfway along, at x
        // = 110, the line passes from y = 97.5 to 102.5 and so across the post at y = 100.
        RigidBody* a = MakeBody(Vec3{100.0f, 95.0f, 1.0f}, 10.0f);
        Cable* cable =
            Cable::Create(kCablePlain, nullptr, EndAt(a, a->position), EndAt(far, farPoint));
        a->position = Vec3{100.0f, 105.0f, 1.0f};
        a->UpdateCableEnds();
        cable->Update();
        // Read before Remove below, which marks the line as killed in any case.
        int cut = cable->killed;
        EXPECT_EQ(cable->endA.previousWorldPoint.y, 105.0f); // the sweep moves on
        cable->Remove();
        PurgeKilledObjects();
        return cut;
    };
    GameObject* stranger = MakeAnchor(Vec3{110.0f, 100.0f, 0.0f});
    GameObject* far = MakeAnchor(Vec3{120.0f, 100.0f, 1.0f});
    CollisionCylinder* between = MakePost(stranger, Vec3{110.0f, 100.0f, 0.0f}, 0.25f, 3.0f);
    EXPECT_EQ(swing(far, far->position), 1);
    // A post too low for the line at that point.
    between->Set(Vec3{110.0f, 100.0f, 0.0f}, 0.25f, 0.5f);
    // The line runs at z = 1 and the post now ends at 0.5, so the line passes over it.
    EXPECT_EQ(swing(far, far->position), 0);
    RemoveCylinderCollider(between);

    // The far end's own post: a plain object (a pillar, a spool) never cuts its own line.
    CollisionCylinder* own = MakePost(far, Vec3{110.0f, 100.0f, 0.0f}, 0.25f, 3.0f);
    EXPECT_EQ(swing(far, far->position), 0);
    RemoveCylinderCollider(own);

    // Caught on post A of a fence: its post B in the way still cuts; the catch itself not.
    auto* fence = new Fence;
    owned.emplace_back(fence);
    MakePost(fence, Vec3{120.0f, 100.0f, 0.0f}, 0.25f, 3.0f);
    // The fence's only post so far stands at the very point where the line is caught, so it must
    // not cut.
    EXPECT_EQ(swing(fence, Vec3{120.0f, 100.0f, 1.0f}), 0);
    MakePost(fence, Vec3{112.0f, 100.0f, 0.0f}, 0.25f, 3.0f);
    // Post B belongs to the same object as the catch but stands 8 units away from it, so being the
    // end's own object does not spare the line here.
    EXPECT_EQ(swing(fence, Vec3{120.0f, 100.0f, 1.0f}), 1);
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(CableContactTest, CableAndHookFramesPlayBackOntoTheirModels) {
    ReplayRecorder recorder;
    // The recorder is a local object, so the global pointer has to be put back before the test
    // returns.
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    Cable* cable = Fire(launcher, launcher->position, Vec3{103.0f, 104.0f, 1.0f});
    Hook* hook = cable->GetHook();
    // Frames are not recorded on every tick: this one takes them and the next does not. The same
    // calls are made in both, so that the recorded data shows which tick was kept.
    recorder.BeginTick(); // a tick that records frames
    cable->RecordFrame();
    hook->RecordFrame();
    recorder.BeginTick(); // one that does not
    cable->RecordFrame();
    hook->RecordFrame();
    ASSERT_NE(cable->model, nullptr);
    ASSERT_NE(hook->model, nullptr);
    // The models are zeroed after recording, so that the values checked below can only come from
    // the playback.
    cable->model->position = Vec3{};
    cable->model->scale = Vec3{};
    hook->model->position = Vec3{};

    // Skip the show events of the models, then play the two frames back.
    recorder.RewindForPlayback();
    uint32_t tag = recorder.ReadWord();
    while (tag == kModelShownRecord) {
        // A show event is its tag followed by one word, which has to be read past to reach the
        // next tag.
        recorder.ReadWord();
        tag = recorder.ReadWord();
    }
    ASSERT_EQ(tag, kCableFrameRecord);
    PlayBackCableFrame(&recorder);
    EXPECT_FLOAT_EQ(cable->model->position.x, 100.0f);
    // The model is stretched along y to the distance between the ends: from (100, 100) to (103,
    // 104) that is 3 and 4, so 5.
    EXPECT_FLOAT_EQ(cable->model->scale.y, 5.0f);
    EXPECT_FLOAT_EQ(cable->model->angles.z, Atan2Degrees(-3.0f, 4.0f));
    EXPECT_FLOAT_EQ(cable->shadowModel->position.z, 0.02f);
    ASSERT_EQ(recorder.ReadWord(), kHookFrameRecord);
    PlayBackHookFrame(&recorder);
    EXPECT_FLOAT_EQ(hook->model->position.y, 104.0f);
    EXPECT_EQ(recorder.ReadWord(), 0u); // nothing from the second tick

    // A record cut short or naming gone models plays nothing and reads nothing beyond.
    PlayBackCableFrame(&recorder);
    PlayBackHookFrame(&recorder);
    gReplayRecorder = saved;
    recorder.recording = 0;
}

TEST_F(CableFlightTest, ABombAndACycleOnTheRayTheNearerCatchesWhicheverListComesFirst) {
    for (bool bombNearer : {true, false}) {
        SCOPED_TRACE(bombNearer);
        GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 0.5f});
        Vec3 nearPoint{106.0f, 100.0f, 0.5f};
        Vec3 farPoint{114.0f, 100.0f, 0.5f};
        Bomb* bomb = Bomb::Create(0, bombNearer ? nearPoint : farPoint);
        Rocket* cycle = MakeRocket(bombNearer ? farPoint : nearPoint);
        // No world step runs here, so the bounds are brought up to date by hand before the ray is
        // tested against them.
        cycle->UpdateBounds();
        bomb->UpdateBounds();
        Cable* cable = Fire(launcher, launcher->position, Vec3{122.0f, 100.0f, 0.5f});
        cable->Update();
        GameObject* nearer = bombNearer ? static_cast<GameObject*>(bomb) : cycle;
        EXPECT_EQ(cable->endB.object, nearer);
        cable->Remove();
        PurgeKilledObjects();
        // Both lists are emptied, so that the next round has only its own bomb and cycle on the
        // ray.
        DeleteAllListed(gBombs);
        DeleteAllListed(gRockets);
    }
}

TEST_F(CableFlightTest, TheClawTakesTheRiderOffARiddenCycle) {
    Rider* rider = MakeMountedRider(Vec3{110.0f, 100.0f, 0.0f});
    rider->rocket->UpdateBounds();
    GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 0.5f});
    Cable* cable =
        Fire(launcher, launcher->position, Vec3{120.0f, 100.0f, 0.5f}, kCablePlain, kHookClaw);
    cable->Update();
    // The rider and the cycle under him are both in the line's way. With the claw the end goes to
    // the rider, and the mark keeps the hook kind that took him.
    EXPECT_EQ(cable->endB.object, rider);
    EXPECT_EQ(cable->endB.mark, kHookClaw);
}

TEST_F(CableSpringTest, ARiderHangingAloneIsPulledAndTheFarObjectFeelsNothing) {
    RigidBody* far = MakeBody(Vec3{100.0f, 100.0f, 1.0f}, 10.0f);
    Rider* rider = MakeRider(Vec3{110.0f, 100.0f, 0.0f});
    Cable* cable = Cable::Create(kCablePlain, nullptr, EndAt(far, far->position),
                                 EndAt(rider, rider->position));
    cable->SetLength(1.0f);
    // Clears whatever force the rider already carries, so that the sum below holds only the line's
    // pull.
    rider->forceSum = Vec3{};
    cable->ApplyForces(0);
    EXPECT_EQ(cable->taut, 1);
    EXPECT_FLOAT_EQ(far->forceSum.x, 0.0f);
    EXPECT_LT(rider->forceSum.x, 0.0f); // towards the far end
}

TEST_F(CableContactTest, ASweptLineStrikesRidersInTheirStatesAndSparesItsOwnersRider) {
    struct Case {
        int32_t state;
        int32_t ticksSinceSplice; // -1: still held by its cycle
        int struck;
    };
    // The first six rows lie far past the splice, so the rider's state alone decides. The last
    // three keep him on foot: the launcher's own rider is spared up to 119 ticks after a splice,
    // can be struck from 120 on, and is spared while the cycle still holds the line.
    const Case cases[] = {
        {kRiderOnFoot, 500, 1}, {kRiderJumping, 500, 1},   {kRiderTumbling, 500, 0},
        {kRiderLying, 500, 0},  {kRiderGettingUp, 500, 0}, {kRiderOut, 500, 0},
        {kRiderOnFoot, 119, 0}, {kRiderOnFoot, 120, 1},    {kRiderOnFoot, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.ticksSinceSplice);
        gTickCount = 1000;
        Rider* rider = MakeRider(Vec3{110.0f, 100.0f, 0.0f});
        rider->state = c.state;
        rider->UpdateBounds();
        Rocket* cycle = MakeRocket(Vec3{60.0f, 60.0f, 0.0f});
        cycle->rider = rider; // the line's launcher carries this rider
        RigidBody* a = MakeBody(Vec3{100.0f, 95.0f, 1.0f}, 10.0f);
        GameObject* b = c.ticksSinceSplice < 0 ? static_cast<GameObject*>(cycle)
                                               : MakeAnchor(Vec3{120.0f, 100.0f, 1.0f});
        Vec3 bPoint{120.0f, 100.0f, 1.0f};
        Cable* cable = Cable::Create(kCablePlain, cycle, EndAt(a, a->position), EndAt(b, bPoint));
        // The cycle stands far off at (60, 60). Setting both the present and the previous point by
        // hand gives the same swept area whether end B is on the cycle or on an anchor.
        cable->endB.worldPoint = bPoint;
        cable->endB.previousWorldPoint = bPoint;
        // For example, 119 ticks at tick 1000 gives a splice tick of 881.
        if (c.ticksSinceSplice >= 0) cable->spliceTick = gTickCount - c.ticksSinceSplice;
        a->position = Vec3{100.0f, 105.0f, 1.0f};
        a->UpdateCableEnds();
        cable->SweepAgainstWorld();
        // A strike shows as lost health: anything below the full 1.0 counts.
        EXPECT_EQ(rider->health < 1.0f, c.struck == 1);
        // The link is cut before the rider and the cycle are deleted one after the other.
        cycle->rider = nullptr;
        cable->Remove();
        PurgeKilledObjects();
        DeleteAllListed(gRiders);
        DeleteAllListed(gRockets);
    }
}

TEST_F(CableSpringTest, KindsFromSixPickTheSecondSetAndUnknownKindsArePlain) {
    struct Case {
        int32_t given;
        int32_t kind;
        int32_t secondSet;
        int errors;
    };
    // Kinds 6 to 11 are the first six again with the second model set, so 11 becomes 5. Anything
    // outside 0 to 11 falls back to kind 0 in the first set and shows one error box.
    const Case cases[] = {{5, 5, 0, 0}, {6, 0, 1, 0}, {11, 5, 1, 0}, {12, 0, 0, 1}, {-1, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Resets the boxes for each row, so that an earlier row's error is not counted again.
        port::win32::ResetShownBoxes();
        GameObject* a = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
        GameObject* b = MakeAnchor(Vec3{104.0f, 100.0f, 1.0f});
        Cable* cable =
            Cable::Create(c.given, nullptr, EndAt(a, a->position), EndAt(b, b->position));
        EXPECT_EQ(cable->kind, c.kind);
        EXPECT_EQ(cable->secondModelSet, c.secondSet);
        // The product is the pull for each unit of stretch, the same slopes as in the tension
        // test: 5 x 800 for a plain line and 20 x 50 for the bungee.
        EXPECT_FLOAT_EQ(cable->stiffness * cable->scale,
                        c.kind == kCableBungee ? 1000.0f : 4000.0f);
        EXPECT_EQ(InternalErrorBoxes(), c.errors);
        // A new line takes the distance between its ends as its length.
        EXPECT_FLOAT_EQ(cable->length, 4.0f);
        cable->Remove();
        PurgeKilledObjects();
    }
}

TEST_F(CableFlightTest, AReelingLinePullsItsHookInAtMostTenUnitsPerSecondEachTick) {
    GameObject* launcher = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    Cable* cable = Fire(launcher, launcher->position, Vec3{124.0f, 100.0f, 1.0f});
    cable->Update(); // turns back: length 24 - 50/60
    Hook* hook = cable->GetHook();
    ASSERT_EQ(cable->retracting, 1);
    // The line is 50 / 60 of a unit shorter than the distance to the hook, and closing that in one
    // tick needs 50 units a second. A call changes the speed by at most 10, and the next call adds
    // to it, hence -20 below.
    cable->ApplyConstraints();
    EXPECT_FLOAT_EQ(hook->velocity.x, -10.0f); // clamped from the 50 the reel asks
    cable->ApplyConstraints();
    EXPECT_FLOAT_EQ(hook->velocity.x, -20.0f);
    // Inside its length the line leaves the hook alone.
    cable->SetLength(30.0f);
    cable->ApplyConstraints();
    EXPECT_FLOAT_EQ(hook->velocity.x, -20.0f);
}

TEST_F(CableContactTest, ASweptLineKnocksBombsButNotTheOneItHolds) {
    Bomb* loose = Bomb::Create(0, Vec3{110.0f, 100.0f, 1.0f});
    Bomb* held = Bomb::Create(0, Vec3{120.0f, 100.0f, 1.0f});
    loose->UpdateBounds();
    held->UpdateBounds();
    RigidBody* a = MakeBody(Vec3{100.0f, 95.0f, 1.0f}, 10.0f);
    Cable* cable =
        Cable::Create(kCablePlain, nullptr, EndAt(a, a->position), EndAt(held, held->position));
    a->position = Vec3{100.0f, 105.0f, 1.0f};
    a->UpdateCableEnds();
    // The loose bomb lies halfway along, where the line passes from y = 97.5 to 102.5 and pushes
    // it towards +y. The held bomb is the object at end B and is left out.
    cable->SweepAgainstWorld();
    EXPECT_GT(loose->velocity.y, 0.0f); // knocked on the way the line sweeps
    EXPECT_FLOAT_EQ(held->velocity.y, 0.0f);
    cable->Remove();
    PurgeKilledObjects();
    DeleteAllListed(gBombs);
}

// The barbed wire and the bungee cord repeat their texture along the line: the far-end
// vertices of the line model take u = length + 1 (at most 32), the near end keeps u = 0.
TEST_F(CableContactTest, BarbedAndBungeeLinesRepeatTheirTextureAlongTheLength) {
    // Both anchors share one point. The line's length comes from the world point given to end B,
    // not from where the second anchor stands.
    GameObject* a = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    GameObject* b = MakeAnchor(Vec3{100.0f, 100.0f, 1.0f});
    struct Case {
        int32_t kind; // 6-11: the second model set
        float length;
        float u;
    };
    // The added 1 counts before the cap: 40 gives 41 and 31.5 gives 32.5, and both end at 32. The
    // rows with + 6 show that the second model set follows the same rule.
    const Case cases[] = {{kCableBarbed, 5.0f, 6.0f},     {kCableBungee, 5.0f, 6.0f},
                          {kCableBarbed + 6, 2.5f, 3.5f}, {kCableBungee + 6, 12.0f, 13.0f},
                          {kCableBarbed, 40.0f, 32.0f},   {kCableBungee, 31.5f, 32.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " length " << c.length);
        const Vec3 far = Vec3{100.0f, 100.0f + c.length, 1.0f};
        Cable* cable = Cable::Create(c.kind, nullptr, EndAt(a, a->position), EndAt(b, far));
        ASSERT_NE(cable->model, nullptr);
        cable->PlaceModel();
        port::rwl::RwlClump* clump = cable->model->ChooseDetailClump();
        ASSERT_NE(clump, nullptr);
        const int count = port::rwl::RwlGetClumpVertexCount(clump);
        ASSERT_GT(count, 0);
        int farVertices = 0;
        // Vertices are numbered from 1 up to and including count.
        for (int vertex = 1; vertex <= count; ++vertex) {
            port::rwl::RwlV3d at{};
            // No expected value is negative, so a coordinate that was never written fails the
            // checks.
            float u = -1.0f, v = -1.0f;
            ASSERT_NE(port::rwl::RwlGetClumpVertex(clump, vertex, &at), nullptr);
            ASSERT_EQ(port::rwl::RwlGetClumpVertexUv(clump, vertex, &u, &v), 1);
            // The model is one unit long along y before scaling, so 0.5 separates the near
            // vertices from the far ones.
            if (at.y > 0.5f) {
                ++farVertices;
                EXPECT_FLOAT_EQ(u, c.u) << "far vertex " << vertex;
            } else {
                EXPECT_FLOAT_EQ(u, 0.0f) << "near vertex " << vertex;
            }
        }
        // The remainder by 6 drops the model set and leaves the plain kind.
        const int rewritten =
            (c.kind % 6 == kCableBarbed) ? kBarbedWireUvVertexCount : kBungeeUvVertexCount;
        // Makes sure that exactly the expected number of vertices was found at the far end, so the
        // checks in the loop cannot pass by matching none.
        EXPECT_EQ(farVertices, rewritten);
    }
}

// No sweep runs while the hook flies: at the catch the line sweeps on from where it is caught,
// so a rider standing in the triangle between where the line was launched, where its launcher
// is now and what it caught is not struck by a line that never passed there. Once the line does
// sweep across the rider, it is struck.
TEST_F(CableContactTest, ACaughtLineSweepsFromWhereItIsCaught) {
    // At x = 110 the line from the launch point to the post would lie at y = 102.5, and from the
    // launcher's later place at y = 107.5. The rider stands between them at 105, so a sweep that
    // began at the launch point would strike him.
    gTickCount = 1000;
    Rider* rider = MakeRider(Vec3{110.0f, 105.0f, 0.0f});
    rider->state = kRiderOnFoot;
    rider->UpdateBounds();
    RigidBody* launcher = MakeBody(Vec3{100.0f, 100.0f, 1.0f}, 10.0f);
    GameObject* post = MakeAnchor(Vec3{120.0f, 105.0f, 1.0f});
    Cable* cable = Fire(launcher, launcher->position, Vec3{101.0f, 101.0f, 1.0f});
    // The launcher moves on while the hook flies.
    launcher->position = Vec3{100.0f, 110.0f, 1.0f};
    launcher->UpdateCableEnds();
    // Attaching makes the present end points the start of the next sweep, so the sweep that
    // follows covers no ground.
    cable->Attach(EndAt(post, post->position));
    cable->SweepAgainstWorld();
    EXPECT_EQ(rider->health, 1.0f);
    EXPECT_EQ(rider->state, kRiderOnFoot);

    // The launcher now swings back while the line is attached. At the rider the line goes from y =
    // 107.5 to 102.5 and really crosses him.
    launcher->position = Vec3{100.0f, 100.0f, 1.0f};
    launcher->UpdateCableEnds();
    cable->SweepAgainstWorld();
    EXPECT_LT(rider->health, 1.0f);
    cable->Remove();
    PurgeKilledObjects();
}
