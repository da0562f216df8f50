/*
 * Checks what contacts, damage, cables, strung lines and blasts do to a rider by calling the
 * rider's handlers with hand-made input and reading state, health and velocity afterwards.
 * ContactOf and EndAt build that input, so no physics step is needed; where time matters, Tick
 * advances it. Case tables make a new rider per row, except in the damage test, where health
 * carries from step to step. Posts, bodies and controllers are locals, so cables and riders that
 * outlive them must be deleted or detached first.
 */
#include "match/riderFixture.h"

#include "platform/core/deterministicRandom.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/controller.h"
#include "world/level.h"

#include <vector>

namespace {

using RiderHitsTest = RiderTest;

// A fixed object a cable can be tied to (not a rigid body, like a post).
class Post : public GameObject {
public:
    explicit Post(const Vec3& at) { position = at; }
};

// The local point is worked out from the object's placement at this moment, so the object must
// already stand where the cable is to hold it.
CableEnd EndAt(GameObject* object, const Vec3& world) {
    CableEnd end;
    end.object = object;
    end.worldPoint = world;
    object->WorldToLocal(&end.localPoint, world);
    return end;
}

// Here q is a change of speed: multiplied by the mass it becomes the impulse, so the cases don't
// depend on the rider's mass. Both linear pairs are the same, which lets one record serve
// HandleContact and OnHitBy. The direction isn't normalised, so {0.2, 1, 0} gives a vector
// slightly longer than impulseMagnitude.
ContactRecord ContactOf(GameObject* other, float q, float mass, const Vec3& direction) {
    ContactRecord contact;
    contact.other = other;
    contact.impulseMagnitude = q * mass;
    contact.firstLinear = Scale(direction, q * mass);
    contact.secondLinear = contact.firstLinear;
    return contact;
}

} // namespace

TEST_F(RiderHitsTest, AHardContactIsAppliedAsAHundredButHurtsInFull) {
    Rider* rider = MakeRider({100, 100, 3});
    rider->state = kRiderTumbling;
    rider->SaveState();
    ContactRecord contact = ContactOf(nullptr, 250.0f, rider->mass, {0, 0, 1});
    rider->HandleContact(&contact);
    EXPECT_FLOAT_EQ(rider->velocity.z, 100.0f);
    // The speed was cut to 100, but the loss uses the full 250: 250 / 300 leaves about 0.167,
    // where the cut value would have left 0.667.
    EXPECT_FLOAT_EQ(rider->health, 1.0f - 250.0f / 300.0f);
    EXPECT_EQ(rider->state, kRiderTumbling);

    // The same blow from another object applies its own (second) pair.
    Rider* struck = MakeRider({120, 100, 3});
    struck->state = kRiderLying;
    struck->SaveState();
    ContactRecord hit = ContactOf(nullptr, 250.0f, struck->mass, {1, 0, 0});
    struck->OnHitBy(nullptr, &hit);
    EXPECT_EQ(struck->state, kRiderTumbling); // knocked down again
    EXPECT_FLOAT_EQ(struck->velocity.x, 100.0f);
}

TEST_F(RiderHitsTest, DamageThresholdsAndGoingDown) {
    Rider* rider = MakeRider({100, 100, 0});
    Controller controller;
    controller.Attach(rider);
    struct Step {
        float amount;
        float health;
        int result;
        int down;
    };
    // Each row starts from the health the row before left, so their order matters. The result is 1
    // only for the call that takes the rider down; later damage returns 0 while down stays 1.
    const Step steps[] = {
        {0.005f, 1.0f, 0, 0},   // too small to count
        {0.006f, 0.994f, 0, 0}, //
        {-0.5f, 1.0f, 0, 0},    // healing stops at 1
        {0.5f, 0.5f, 0, 0},     //
        {0.5f, 0.0f, 0, 0},     // exactly the rest: 0, not down
        {0.01f, 0.0f, 1, 1},    // below 0: down, once
        {0.5f, 0.0f, 0, 1},     //
        {-0.5f, 0.0f, 0, 1},    // no healing at 0
    };
    for (const Step& step : steps) {
        EXPECT_EQ(rider->Damage(step.amount), step.result) << step.amount;
        EXPECT_NEAR(rider->health, step.health, 1e-6f);
        EXPECT_EQ(rider->down, step.down);
    }
    EXPECT_EQ(controller.enabled, 0);
    // A lying rider with no health goes out.
    rider->state = kRiderLying;
    Tick(rider, 0);
    EXPECT_EQ(rider->state, kRiderOut);
    EXPECT_EQ(rider->IsOutOfPlay(), 1);
    // The controller is a local and the rider lives until TearDown, so both pointers are cleared
    // before either could dangle.
    controller.rider = nullptr;
    rider->controller = nullptr;
}

TEST_F(RiderHitsTest, StrainKnocksDownThenMayBreakTheCable) {
    Post post({100, 80, 1});
    struct Case {
        int32_t kind;
        Vec3 force;
        float strain;
    };
    // Kind 0 counts the pull four times: 600 gives 2400. Kind 1 counts its length once: (600, 800)
    // gives 1000. Kind 5 reaches 5500 from a pull of only 1.
    const Case cases[] = {
        {0, {600, 0, 0}, 2400.0f}, {1, {600, 800, 0}, 1000.0f}, {5, {1, 0, 0}, 5500.0f}};
    for (const Case& c : cases) {
        Rider* rider = MakeRider({100, 100, 0});
        Cable* cable = Cable::Create(c.kind, nullptr, EndAt(&post, post.position),
                                     EndAt(rider, {100, 100, 1}));
        ASSERT_EQ(rider->state, kRiderTumbling); // hooked
        // A tumbling rider takes every pull unchanged.
        EXPECT_EQ(rider->TakeCableTension(c.force), 1);
        EXPECT_EQ(rider->strain, 0.0f);
        // Tying the cable made the rider tumble, a state in which strain doesn't build up, so he
        // is laid down by hand to reach the other path.
        rider->state = kRiderLying;
        float length = cable->length;
        EXPECT_EQ(rider->TakeCableTension(c.force), 1);
        EXPECT_FLOAT_EQ(rider->strain, c.strain);
        // The factor is 1 / 1.3.
        EXPECT_FLOAT_EQ(cable->length, length * 0.7692308f); // the first pull shortens
        EXPECT_EQ(rider->state, kRiderTumbling);             // knocked down again
        delete rider;
        delete cable;
    }

    // Past 25000 each pull has an even chance to break the line.
    int broke = 0, kept = 0;
    for (int32_t tick = 0; tick < 12; ++tick) {
        // The draw depends on the tick, so a different tick per round gives the loop both
        // outcomes.
        gTickCount = tick;
        Rider* rider = MakeRider({100, 100, 0});
        Cable* cable =
            Cable::Create(0, nullptr, EndAt(&post, post.position), EndAt(rider, {100, 100, 1}));
        rider->state = kRiderLying;
        // Starts right at the limit; a pull of 100 on a kind 0 cable counts as 400 and takes it
        // past.
        rider->strain = 25000.0f;
        // Makes the same draw the rider is about to make. It matches only while the tick and the
        // argument are the same as in TakeCableTension.
        int breaks = (DeterministicRandom(0) & 1) != 0;
        int result = rider->TakeCableTension({100, 0, 0});
        EXPECT_EQ(result, breaks ? 0 : 1);
        EXPECT_EQ(cable->killed, breaks);
        // This pull is too weak to knock a lying rider down, so he tumbles only if the line
        // breaks.
        EXPECT_EQ(rider->state, breaks ? kRiderTumbling : kRiderLying);
        broke += breaks;
        kept += !breaks;
        PurgeKilledObjects();
        delete rider;
        // A broken cable was already freed by the purge; deleting it again would free it twice.
        if (!breaks) delete cable;
    }
    EXPECT_GT(broke, 0);
    EXPECT_GT(kept, 0);
}

TEST_F(RiderHitsTest, OutOfPlayByWhatHoldsTheRider) {
    Post post({100, 80, 1});
    Rider* tied = MakeRider({100, 100, 0});
    Cable* toPost =
        Cable::Create(0, nullptr, EndAt(&post, post.position), EndAt(tied, {100, 100, 1}));
    // A fixed object at the other end is enough, even though the rider isn't down.
    EXPECT_EQ(tied->IsOutOfPlay(), 1);

    Rider* held = MakeRider({150, 100, 0});
    Rocket* rocket = MakeRocket({150, 120, 0});
    Cable::Create(0, rocket, EndAt(rocket, rocket->position), EndAt(held, {150, 100, 1}));
    held->down = 1;
    EXPECT_EQ(held->IsOutOfPlay(), 0); // down, but one cable to a cycle
    Rocket* second = MakeRocket({170, 100, 0});
    Cable::Create(0, second, EndAt(second, second->position), EndAt(held, {150, 100, 1}));
    // Two cycles hold him now, but that counts only together with down, as the next check shows.
    EXPECT_EQ(held->IsOutOfPlay(), 1);
    held->down = 0;
    EXPECT_EQ(held->IsOutOfPlay(), 0);
    // The post is a local, so its cable must go before the test returns. The other cables join
    // heap objects and can wait for TearDown.
    delete toPost;
}

TEST_F(RiderHitsTest, HookedWhileMountedScoresTheYankOff) {
    int32_t points[2] = {};
    for (int mounted = 0; mounted < 2; ++mounted) {
        Rider* scorer = MakeMountedRider({100, 100, 0});
        Rider* victim = mounted ? MakeMountedRider({100, 120, 0}) : MakeRider({100, 120, 0});
        JoinTeam(scorer, 1);
        JoinTeam(victim, 2);
        Cable* cable = Cable::Create(0, scorer->rocket, EndAt(scorer->rocket, scorer->position),
                                     EndAt(victim, {100, 120, 1.5f}));
        EXPECT_EQ(victim->state, kRiderTumbling);
        EXPECT_EQ(victim->rocket, nullptr);
        EXPECT_EQ(victim->followedHook, &cable->endB);
        // The cable was tied at world height 1.5; hooking moves the point to 0.85 in the rider's
        // own frame.
        EXPECT_EQ(cable->endB.localPoint.z, 0.85f); // held to the body's axis
        EXPECT_EQ(cable->endB.localPoint.x, 0.0f);
        points[mounted] = scorer->score;
        delete cable;
        delete victim;
        delete scorer;
    }
    EXPECT_GT(points[0], 0);
    // Both rounds use the same places and speeds, so comparing the ratio leaves the speed's share
    // of the score out of the test.
    EXPECT_EQ(points[1], points[0] * 5); // 1000 against 200 at the same speed
}

TEST_F(RiderHitsTest, JostlesByTheHitsDirectionAndStrength) {
    struct Case {
        float q;
        Vec3 direction;
        float target; // swing target, or
        int32_t anim; // the jostle animation
    };
    // A push of 100 swings the rider to 0.8 with the sign of x. At 200 an animation plays instead,
    // picked by the larger part of the direction: y 1 against x 0.2 is a front hit, x 1 against y
    // 0.2 a side hit. The target column isn't compared in those rows.
    const Case cases[] = {
        {100, {1, 0, 0}, 0.8f, kAnimNone},
        {100, {-1, 0, 0}, -0.8f, kAnimNone},
        {200, {0.2f, 1, 0}, 0.0f, kAnimJostleFrontCentre},
        {200, {1, 0.2f, 0}, 0.0f, kAnimJostleSideCentreLeft},
        {200, {-1, 0.2f, 0}, 0.0f, kAnimJostleSideCentreRight},
    };
    for (const Case& c : cases) {
        Rider* rider = MakeMountedRider({100, 100, 0});
        ContactRecord contact = ContactOf(nullptr, c.q, rider->mass, c.direction);
        rider->JostleFromImpact(&contact, 0);
        EXPECT_EQ(rider->state, kRiderJostling);
        if (c.anim == kAnimNone) {
            EXPECT_EQ(rider->jostleByAnimation, 0);
            EXPECT_FLOAT_EQ(rider->jostleTarget, c.target);
        } else {
            EXPECT_EQ(rider->jostleByAnimation, 1);
            EXPECT_EQ(rider->currentAnimation, c.anim);
        }
        // A weaker blow while jostling is ignored.
        float target = rider->jostleTarget;
        // Half the strength and reversed in x, so accepting it would show as a changed target.
        ContactRecord weak = ContactOf(nullptr, c.q * 0.5f, rider->mass, {-c.direction.x, 0, 0});
        rider->JostleFromImpact(&weak, 0);
        EXPECT_EQ(rider->jostleTarget, target);
        delete rider->rocket;
        delete rider;
    }
    // Riders off their cycle are not jostled.
    Rider* walker = MakeRider({100, 100, 0});
    ContactRecord contact = ContactOf(nullptr, 100, walker->mass, {1, 0, 0});
    walker->JostleFromImpact(&contact, 0);
    EXPECT_EQ(walker->state, kRiderOnFoot);
}

// The limit lies between the two speeds used: a contact of 5 mounts the rider, one of 7 throws him
// down and hurts him.
TEST_F(RiderHitsTest, AnEmptyCycleMountsASlowRiderAndKnocksDownAFastOne) {
    Rocket* rocket = MakeRocket({100, 100, 0});
    Rider* slow = MakeRider({102, 100, 0});
    ContactRecord gentle = ContactOf(rocket, 5.0f, slow->mass, {1, 0, 0});
    slow->OnHitBy(rocket, &gentle);
    EXPECT_EQ(slow->state, kRiderRiding);
    EXPECT_EQ(rocket->rider, slow);

    Rocket* other = MakeRocket({200, 100, 0});
    Rider* fast = MakeRider({202, 100, 0});
    ContactRecord hard = ContactOf(other, 7.0f, fast->mass, {1, 0, 0});
    fast->SaveState();
    fast->OnHitBy(other, &hard);
    EXPECT_EQ(fast->state, kRiderTumbling);
    EXPECT_EQ(other->rider, nullptr);
    EXPECT_LT(fast->health, 1.0f);
}

TEST_F(RiderHitsTest, CrossingAStrungLineBouncesAndBreaksIt) {
    Post left({100, 90, 1});
    Post right({100, 110, 1});
    Rocket* owner = MakeRocket({300, 300, 0});
    for (int dragging = 0; dragging < 2; ++dragging) {
        Rider* rider = MakeMountedRider({99, 100, 0});
        Rocket* rocket = rider->rocket;
        // Declared inside the loop, so the line tied to it has to be deleted before this round
        // ends.
        RigidBody body;
        body.position = right.position;
        GameObject* far = dragging ? static_cast<GameObject*>(&body) : &right;
        Cable* line =
            Cable::Create(0, owner, EndAt(&left, left.position), EndAt(far, far->position));
        rocket->position = {99, 100, 0.5f};
        // The crossing is found between two poses. This one, at x 99, is committed as the earlier
        // pose; the second PrepareCollision takes x 101, and the line at x 100 lies between.
        // Without the commit there would be no movement across it.
        rider->PrepareCollision();
        rider->CommitCollisionShapes();
        rocket->position = {101, 100, 0.5f};
        rocket->velocity = {120, 0, 0};
        // Momentum is stored apart from velocity, so both are set to agree.
        rocket->linearMomentum = Scale(rocket->velocity, rocket->mass);
        rider->PrepareCollision();
        EXPECT_EQ(rider->CheckCableCrossing(), 1);
        if (dragging) {
            // A line dragging a body clotheslines the rider.
            EXPECT_EQ(rider->state, kRiderTumbling);
            EXPECT_EQ(rider->velocity.x, 0.0f);
            EXPECT_EQ(line->killed, 0);
        } else {
            EXPECT_LT(rider->velocity.x, 120.0f); // bounced back
            EXPECT_EQ(line->killed, 1);           // a rocket's line breaks
        }
        PurgeKilledObjects();
        // The broken line went with the purge; the dragging one survived and still points at the
        // local body.
        if (dragging) delete line;
        delete rider;
        delete rocket;
    }
}

TEST_F(RiderHitsTest, ABlastThrowsAndHurtsByMode) {
    struct Case {
        int32_t mode;
        float health;
    };
    // The same blast costs 0.33 of the health in war and all of it in ball mode. TearDown puts the
    // mode back.
    const Case cases[] = {{kModeWar, 0.67f}, {kModeBall, 0.0f}};
    for (const Case& c : cases) {
        gGameMode = c.mode;
        Rider* rider = MakeMountedRider({100, 100, 0});
        rider->ThrowByBlast(200.0f);
        EXPECT_EQ(rider->state, kRiderTumbling);
        EXPECT_NEAR(rider->health, c.health, 1e-5f);
        EXPECT_GT(rider->velocity.z, 0.0f);
        delete rider;
    }
}

// ReleaseWaitingRiders is given no markers; it finds those that exist. Of the three here one is
// plain and one is used, so only the marker at x 400 can be taken, and the rocket's position shows
// which was chosen.
TEST_F(RiderHitsTest, WaitingRidersTakeFreeStartMarkersOnly) {
    MarkerRecord plain;
    plain.kind = kMarkerPlain;
    plain.position = {10, 10, 0};
    PlainMarker path(plain);
    MarkerRecord record;
    record.kind = kMarkerStart;
    record.position = {300, 200, 0};
    record.angles = {0, 0, 90};
    StartMarker used(record);
    used.used = 1;
    record.position = {400, 200, 0};
    StartMarker free(record);

    Rider* waiting = MakeMountedRider({50, 50, 0});
    Controller controller;
    controller.Attach(waiting);
    // A disabled controller on an unhurt rider is what makes him count as waiting.
    controller.enabled = 0;
    ReleaseWaitingRiders();
    EXPECT_EQ(controller.enabled, 1);
    EXPECT_EQ(free.used, 1);
    EXPECT_EQ(waiting->rocket->position.x, 400.0f);

    // A hurt waiting rider stays; so does one when no marker is left.
    controller.enabled = 0;
    // Freed again, so that only the lowered health can keep the rider where he is.
    free.used = 0;
    waiting->health = 0.5f;
    ReleaseWaitingRiders();
    EXPECT_EQ(controller.enabled, 0);
    controller.rider = nullptr;
    waiting->controller = nullptr;
}

TEST_F(RiderHitsTest, DraggedLongEnoughTheRiderJerksAndRollsToBreakFree) {
    Rocket* dragger = MakeRocket({100, 80, 0});
    dragger->engineState = kEngineCruise;
    Rider* rider = MakeRider({100, 100, 3});
    Cable* cable =
        Cable::Create(0, dragger, EndAt(dragger, dragger->position), EndAt(rider, {100, 100, 4}));
    ASSERT_EQ(rider->state, kRiderTumbling);
    // Exactly 240 ticks are still too few; the next one starts the loop.
    for (int i = 0; i < 240; ++i) Tick(rider, 0);
    EXPECT_NE(rider->currentAnimation, kAnimJerkLoop);
    Tick(rider, 0);
    EXPECT_EQ(rider->currentAnimation, kAnimJerkLoop); // past 240 ticks of dragging
    // The jerk loop moves the hook point down from the 0.85 set on hooking.
    EXPECT_EQ(rider->followedHook->localPoint.z, 0.75f);

    // A circuit index from outside 0-5 uses the last row of the odds (one in two).
    gCircuitIndex = 99;
    int rolls = 0;
    for (int i = 0; i < 40 && !cable->killed; ++i) {
        // Only a change from 0 to the key counts as a press, so the word alternates and odd rounds
        // press.
        Tick(rider, i % 2 ? kControlRunForward : 0); // each press starts a jerk
        if (rider->currentAnimation != kAnimJerk) continue;
        // Without a jerk script the roll comes at the next tick.
        bool success = DeterministicRandom(0) % 2 == 1;
        bool sheds = DeterministicRandom(1) % 100 < 25;
        Tick(rider, 0);
        ++rolls;
        // When both draws are true nothing is asserted about this roll, and the loop carries on
        // unless the cable is gone.
        if (success && !sheds) {
            EXPECT_EQ(cable->killed, 1);
        } else if (!success) {
            EXPECT_EQ(rider->currentAnimation, kAnimJerkLoop);
        }
    }
    EXPECT_GT(rolls, 0);
    EXPECT_EQ(cable->killed, 1);
    // The fixture doesn't reset this global, so 99 would otherwise carry over into later tests.
    gCircuitIndex = 0;
    PurgeKilledObjects();
}
