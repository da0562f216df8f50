/*
 * Drives the cycle object through the fixture's MakeRocket and Mount and checks its fields
 * directly, from construction and engine control to collisions, cables and replay records. Many
 * tests walk a table of cases and build a fresh cycle for each, so no damage or thrown rider
 * carries over. The blow tests save the cycle's state, hand OnHitBy a contact of a known speed
 * change, then read zone damage and rider state. Tests that change a global such as the option
 * flags or the replay recorder put it back at the end.
 */
#include "match/rocketFixture.h"

#include "match/cable.h"
#include "match/hook.h"
#include "match/playState.h"
#include "match/rider.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"
#include "world/arena.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <algorithm>
#include <vector>

#include <string>

namespace {

using RocketObjectTest = RocketTest;

// The world point is filled in first: AttachAtWorldPoint is given only the object, so it has to
// take the point from the end itself.
CableEnd EndAt(GameObject* object, const Vec3& world) {
    CableEnd end;
    end.worldPoint = world;
    end.AttachAtWorldPoint(object);
    return end;
}

// A contact of the cycle with another object, strong enough for a speed change dv.
ContactRecord ContactWith(Rocket* rocket, GameObject* other, float dv) {
    ContactRecord contact;
    contact.other = other;
    contact.point = rocket->position;
    // The offset is along world x, which is the cycle's left only at heading 0, where the nose
    // points along +y.
    contact.point.x -= 0.1f; // left middle: zone 2
    // An impulse is mass times speed change, so scaling by the mass lets the tests state their
    // cases as speeds.
    contact.impulseMagnitude = dv * rocket->mass;
    return contact;
}

} // namespace

// On type 4 a word of 0 stands for the type's own kind, 2 for hooks and 3 for cables, and each
// side is settled alone: words {0, 1, 0, 5} give hooks {2, 1} and cables {3, 5}. On type 0 a 0
// stays 0.
TEST_F(RocketObjectTest, MarkerKindsAndTheTypeFourDefaults) {
    struct Case {
        int32_t type;
        int32_t words[4]; // left hook, right hook, left cable, right cable
        int32_t hooks[2], cables[2];
    };
    const Case cases[] = {
        {4, {0, 0, 0, 0}, {2, 2}, {3, 3}}, // The Claw! on Barbed Wire!
        {4, {1, 5, 2, 4}, {1, 5}, {2, 4}}, // given kinds stay
        {4, {0, 1, 0, 5}, {2, 1}, {3, 5}},  {0, {0, 0, 0, 0}, {0, 0}, {0, 0}},
        {0, {7, -1, 6, 3}, {0, 0}, {0, 3}}, // kinds outside 0-5 become 0
    };
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(c.type, {500, 500, 0}, 0.0f, c.words);
        ASSERT_NE(rocket, nullptr);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(rocket->hookKinds[side], c.hooks[side]) << c.type << " side " << side;
            EXPECT_EQ(rocket->cableKinds[side], c.cables[side]) << c.type << " side " << side;
            // The defaults hold the kinds after zeros and bad values are settled, not the raw
            // marker words.
            EXPECT_EQ(rocket->defaultHookKinds[side], c.hooks[side]);
            EXPECT_EQ(rocket->usesLeft[side], 9999);
            EXPECT_EQ(rocket->cableStates[side], 0);
        }
        delete rocket;
    }
}

TEST_F(RocketObjectTest, ConstructionMakesTheModelsAndTheObject) {
    Rocket* rocket = MakeRocket(3, {500, 500, 0}, 90.0f); // four exhausts, posture 0
    EXPECT_EQ(rocket->tag, FourCharTag("rock"));
    EXPECT_EQ(rocket->phaseFlags, 0x34fu);
    EXPECT_EQ(rocket->resting, 1);
    EXPECT_EQ(rocket->engineState, kEngineOff);
    EXPECT_EQ(rocket->posture, 0);
    ASSERT_NE(rocket->bodyModel, nullptr);
    EXPECT_EQ(rocket->bodyModel->kind, kModelCycleBody);
    EXPECT_EQ(rocket->bodyModel->variant, 3);
    EXPECT_EQ(rocket->bodySwapModel, rocket->bodyModel);
    // The four flames are not among the children, since their parent is still null at this point.
    EXPECT_EQ(rocket->bodyModel->childCount, 4); // two side parts, two exhaust parts
    EXPECT_EQ(rocket->rightPartModel->parent, rocket->bodyModel);
    EXPECT_FLOAT_EQ(rocket->rightPartModel->position.x, 0.5f);
    EXPECT_EQ(rocket->damagedBodyModel->kind, kModelDamagedBody);
    EXPECT_EQ(rocket->shadowModel->kind, kModelCycleShadow);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(rocket->flameModels[i], nullptr);
        EXPECT_EQ(rocket->flameModels[i]->kind, kModelFlame);
        EXPECT_EQ(rocket->flameModels[i]->variant, 2);      // flame size of type 3
        EXPECT_EQ(rocket->flameModels[i]->parent, nullptr); // attached only while running
    }
    EXPECT_FLOAT_EQ(rocket->flameModels[0]->position.y, -1.22f);
    // Heading 90: the nose points along -x.
    EXPECT_NEAR(Forward(*rocket).x, -1.0f, 1e-5f);
    // Posture follows from the cycle type: 0 for the type 3 cycle above, 1 for type 5.
    EXPECT_EQ(MakeRocket(5)->posture, 1);
}

// A bad type is handled differently on each path. A marker makes no cycle and raises a counter, a
// player's record falls back to type 0, and the bare constructor falls back to type 0 and shows a
// box.
TEST_F(RocketObjectTest, CycleTypesOutsideTheTableMakeNoCycleOrTypeZero) {
    // The counter is global and may not be zero here, so the test compares with the value it had
    // before.
    const int32_t refused = gLevelParseReport.refusedCycleMarkers;
    EXPECT_EQ(MakeRocket(12), nullptr);
    EXPECT_EQ(gLevelParseReport.refusedCycleMarkers, refused + 1);
    // This must be checked before the player's cycle is made; it shows that a refused marker
    // leaves nothing in the list.
    EXPECT_EQ(gRockets.head, nullptr);

    PlayerRecord record;
    record.cycleType = 15;
    StartMarker marker(Vec3{500, 500, 0});
    Rocket* rocket = Rocket::CreateForPlayer(&record, &marker);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->cycleType, 0);

    // Clearing the boxes here makes the count below cover the direct construction alone.
    port::win32::ResetShownBoxes();
    Rocket direct(-3, nullptr);
    EXPECT_EQ(direct.cycleType, 0);
    EXPECT_EQ(port::win32::ShownBoxCount(), 1); // the constructor's assertion
}

// The parked cycle gets the same Accel word for four ticks and stays off, which shows that the
// rider, not the word, is what it lacks.
TEST_F(RocketObjectTest, EngineFollowsAccelAndBrakeOnlyWithARider) {
    Rocket* parked = MakeRocket(0, {400, 400, 0});
    for (int tick = 0; tick < 4; ++tick) {
        parked->controlWord = kControlAccel;
        Tick();
    }
    EXPECT_EQ(parked->engineState, kEngineOff);

    Rocket* rocket = MakeRocket(0);
    Mount(rocket, 0);
    // The steps run on one cycle in order, and each expected state depends on the one before: a
    // released control gives cruise only because the engine was already running.
    struct Step {
        uint32_t word;
        RocketEngineState state;
    };
    const Step steps[] = {
        {kControlBrake, kEngineOff},                        // only a fresh Accel starts it
        {kControlAccel, kEngineFullThrust},                 // pressed
        {kControlAccel, kEngineFullThrust},                 // held
        {0, kEngineCruise},                                 // released
        {kControlBrake, kEngineIdle},                       // braking
        {kControlBrake | kControlAccel, kEngineFullThrust}, // Accel wins
        {0, kEngineCruise},
    };
    for (const Step& step : steps) {
        rocket->controlWord = step.word;
        rocket->Update();
        EXPECT_EQ(rocket->engineState, step.state) << step.word;
    }
    // The last step left the engine in cruise, so this is a stop from a running state.
    rocket->StopEngine();
    EXPECT_EQ(rocket->engineState, kEngineOff);
}

TEST_F(RocketObjectTest, ARestingCycleStopsAndAMovedOneWakes) {
    Rocket* rocket = MakeRocket(0);
    rocket->velocity = {0.2f, 0.0f, 0.0f};
    // Momentum is set along with velocity, as mass times speed, so that the two agree when Update
    // runs.
    rocket->linearMomentum = {0.2f * rocket->mass, 0.0f, 0.0f};
    rocket->Update();
    EXPECT_EQ(rocket->resting, 1);
    EXPECT_EQ(rocket->velocity.x, 0.0f); // stopped
    // The same cycle, now at rest, gets a speed of 1.0. The limit between staying down and waking
    // thus lies somewhere from 0.2 to 1.0.
    rocket->velocity = {1.0f, 0.0f, 0.0f};
    rocket->linearMomentum = {rocket->mass, 0.0f, 0.0f};
    rocket->Update();
    EXPECT_EQ(rocket->resting, 0);
}

// A cycle rising above 3.3 is put back to its height before the step, unless it hangs only on
// cables whose far objects are static.
TEST_F(RocketObjectTest, HeightCapSparesCyclesHangingOnStaticAnchors) {
    struct Case {
        int anchor; // 0 none, 1 static object, 2 rigid body
        float expected;
    };
    // The capped cycles return to 3.2, the saved height, and not to the 3.3 limit. Another cycle
    // as far object is a rigid body that can itself move, so it does not lift the cap.
    const Case cases[] = {{0, 3.2f}, {1, 3.6f}, {2, 3.2f}};
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0, {500, 500, 0});
        GameObject post;
        post.position = {500, 510, 5};
        Rocket* other = MakeRocket(0, {520, 520, 0});
        Cable* cable = nullptr;
        if (c.anchor) {
            GameObject* far = c.anchor == 1 ? &post : static_cast<GameObject*>(other);
            cable = Cable::Create(0, rocket, EndAt(rocket, rocket->position),
                                  EndAt(far, far->position));
        }
        rocket->SaveState();
        // Written after SaveState, so that 3.2 rather than the height at creation counts as the
        // height before the step.
        rocket->savedPosition.z = 3.2f;
        rocket->position.z = 3.6f;
        rocket->movedFlag = 1;
        // The position was changed by hand, so the bounds are brought up to date before the
        // collision pass.
        rocket->UpdateBounds();
        rocket->CollideWithWorld();
        EXPECT_NEAR(rocket->position.z, c.expected, 1e-5f) << "anchor " << c.anchor;
        if (cable) {
            // The cable goes first, while the objects at both its ends still exist.
            cable->Remove();
            delete cable;
        }
        delete other;
        delete rocket;
    }
}

TEST_F(RocketObjectTest, ArenaContactsThrowButNeverDamageOrJostle) {
    struct Case {
        bool arena;
        float dv;
        bool damaged, thrown;
    };
    GameObject wall;
    wall.tag = FourCharTag("wall");
    // The speed changes lie on either side of the player's throwing threshold of 28.75 (1.15 x
    // 25): 5 leaves the rider seated, 40 throws him.
    const Case cases[] = {
        {true, 5.0f, false, false},
        {true, 40.0f, false, true},
        {false, 5.0f, true, false},
        {false, 40.0f, true, true},
    };
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0);
        Rider* rider = Mount(rocket, 1);
        rocket->SaveState();
        ContactRecord contact = ContactWith(rocket, c.arena ? gArena : &wall, c.dv);
        // The cycle receives its own blow; what it struck is named only by the contact's other
        // field.
        rocket->OnHitBy(rocket, &contact);
        float damage = 0.0f;
        // Summing the zones keeps the check independent of which zone the contact point falls in.
        for (float zone : rocket->zoneDamage) damage += zone;
        EXPECT_EQ(damage > 0.0f, c.damaged) << c.arena << " " << c.dv;
        EXPECT_EQ(rider->state == kRiderTumbling, c.thrown) << c.arena << " " << c.dv;
        // Only the wall at 5.0 jostles: the rider keeps his seat there, and the other object is
        // not the arena.
        EXPECT_EQ(rider->state == kRiderJostling, !c.arena && !c.thrown);
        delete rider;
        delete rocket;
    }
}

// The knock-off threshold: 1.15 x the cruise top speed for a player, 1.3 x the full-thrust top
// speed for a computer rider (type 0: 25 and 30).
TEST_F(RocketObjectTest, KnockOffThresholdsForPlayersAndComputerRiders) {
    struct Case {
        int32_t playerKind;
        float dv;
        bool thrown;
    };
    // For a player 1.15 x 25 = 28.75, so 28 holds and 29 throws. For a computer rider, kind 0, 1.3
    // x 30 = 39, so 38 holds and 39.5 throws. Kind 3 is thrown at 29 and so goes by the player's
    // threshold.
    const Case cases[] = {
        {1, 28.0f, false}, {1, 29.0f, true}, {0, 38.0f, false}, {0, 39.5f, true}, {3, 29.0f, true}};
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0);
        Rider* rider = Mount(rocket, c.playerKind);
        rocket->SaveState();
        ContactRecord contact = ContactWith(rocket, gArena, c.dv);
        rocket->OnHitBy(rocket, &contact);
        EXPECT_EQ(rider->state == kRiderTumbling, c.thrown) << c.playerKind << " " << c.dv;
        delete rider;
        delete rocket;
    }
}

TEST_F(RocketObjectTest, UprightTurnsTheCycleBackOnItsWheels) {
    struct Case {
        Vec3 axis; // turned about the forward axis first
        float degrees;
    };
    // After a roll about the forward axis, the z of the up vector is the cosine of the angle: -1
    // at 180 degrees, about 0.17 at 80 either way and about 0.87 at 30. Against the limit of 0.5,
    // which is a 60 degree lean, only the last case is left alone.
    const Case cases[] = {
        {{0, 1, 0}, 180.0f}, {{0, 1, 0}, 80.0f}, {{0, 1, 0}, -80.0f}, {{0, 1, 0}, 30.0f}};
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0);
        rocket->RotateBy(c.axis, c.degrees);
        // Taken before Upright runs, because it decides which of the two outcomes below is
        // expected.
        const float before = Up(*rocket).z;
        rocket->Upright();
        if (before <= 0.5f) {
            EXPECT_GT(Up(*rocket).z, 0.5f) << c.degrees;
        } else {
            EXPECT_NEAR(Up(*rocket).z, before, 1e-5f) << c.degrees; // left alone
        }
        // Neither the roll nor the righting may change the heading, so the nose still points along
        // +y.
        EXPECT_NEAR(Forward(*rocket).y, 1.0f, 1e-5f);
        delete rocket;
    }
}

TEST_F(RocketObjectTest, OptionBitsGiveTheLocalCycleACoatAndHooks) {
    Rocket* rocket = MakeRocket(0);
    Rider* rider = Mount(rocket, 1);
    // Set after mounting, so that the bits meet a cycle that already has its rider when Update
    // looks at them.
    gOptionFlags = 0x1000 | 0x400 | 0x200 | 0x8000;
    rocket->Update();
    EXPECT_EQ(rocket->coat, kCoatCoolant);
    // Every hook bit is consumed in one tick, the highest first: The Probe! (0x200) is last.
    EXPECT_EQ(rocket->hookKinds[0], 1);
    EXPECT_EQ(rocket->hookKinds[1], 1);
    // Hooks given by an option bit come with 999 uses, not the 9999 a cycle is built with.
    EXPECT_EQ(rocket->usesLeft[0], 999);
    EXPECT_EQ(rider->noHighScore, 1);
    EXPECT_EQ(gOptionFlags, 0x8000); // the hook and coat bits are consumed, the others stay
    // 0x8000 is still set here, and the flags are global, so they are cleared for the tests that
    // follow.
    gOptionFlags = 0;
}

TEST_F(RocketObjectTest, AnchoredBothSidesOnTwoFixedObjectsOnly) {
    GameObject wall, pillar;
    wall.tag = FourCharTag("wall");
    pillar.tag = FourCharTag("pill");
    Rocket* other = MakeRocket(0, {520, 520, 0});
    struct Case {
        GameObject* left;
        GameObject* right;
        int anchored;
    };
    // Only two different fixed objects count. The same wall on both sides, another cycle on one
    // side, or a single cable each give 0.
    const Case cases[] = {
        {&wall, &pillar, 1}, {&wall, &wall, 0}, {&wall, other, 0}, {&wall, nullptr, 0}};
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0);
        GameObject* far[2] = {c.left, c.right};
        for (int side = 0; side < 2; ++side) {
            if (!far[side]) continue;
            // The cable is put into the cycle's slot by hand, because IsAnchoredBothSides and
            // HasAttachments are asked about the cycle's own two sides.
            rocket->cables[side] = Cable::Create(0, rocket, EndAt(rocket, rocket->position),
                                                 EndAt(far[side], far[side]->position));
        }
        EXPECT_EQ(rocket->IsAnchoredBothSides(), c.anchored);
        // One cable is enough for this, so it holds in every case, including the one with nothing
        // on the right.
        EXPECT_EQ(rocket->HasAttachments(), 1);
        // Cables are deleted before the cycle they hang on.
        for (Cable* cable : rocket->cables) delete cable;
        delete rocket;
    }
}

// Mounting and leaving go to the replay words as events 16 and 17 with model handles.
TEST_F(RocketObjectTest, MountAndDismountAreRecorded) {
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    // Recording is switched on before the rider mounts; otherwise the mount record would not be
    // among the words.
    recorder.recording = 1;
    Rocket* rocket = MakeRocket(0);
    Rider* rider = Mount(rocket, 0);
    ASSERT_NE(rider->bodyModel, nullptr);
    EXPECT_EQ(rider->bodyModel->parent, rocket->bodyModel);
    const uint32_t child = ModelInstanceHandle(rider->bodyModel);
    const uint32_t parent = ModelInstanceHandle(rocket->bodyModel);
    // Looks for the words as one unbroken run anywhere in the recording, so records written before
    // or after do not disturb the check.
    auto has = [&](std::vector<uint32_t> words) {
        return std::search(recorder.words.begin(), recorder.words.end(), words.begin(),
                           words.end()) != recorder.words.end();
    };
    EXPECT_TRUE(has({kModelMountedRecord, child, parent}));
    // Placing the rider on no cycle is the dismount. Its record names only the rider's model,
    // while the mount record also names the parent.
    rider->PlaceOnRocket(nullptr);
    EXPECT_EQ(rider->bodyModel->parent, nullptr);
    EXPECT_TRUE(has({kModelDismountedRecord, child}));
    // The recorder is a local of this test, so the global must not keep pointing at it after the
    // test ends.
    gReplayRecorder = saved;
}

// A probe's strike blasts around the struck cycle with the cycle as the striker: it is pushed
// and damaged like any blow, and hands nothing back to itself.
TEST_F(RocketObjectTest, ABlastStruckByItselfIsAPlainBlow) {
    Rocket* rocket = MakeRocket(0, {500, 500, 0});
    rocket->SaveState();
    // The centre is 0.1 to the left at the cycle's own height, so the push goes along +x and
    // velocity.x must come out positive.
    const Vec3 centre = {499.9f, 500.0f, rocket->position.z}; // a speed change of 6.67
    // The cycle is passed as the striker and is also in the list being blasted, which is how it
    // comes to be struck by itself.
    ApplyBlastToList(rocket, centre, gRockets.head, 200.0f, 9.0f);
    EXPECT_GT(rocket->velocity.x, 0.0f);
    float damage = 0.0f;
    for (float zone : rocket->zoneDamage) damage += zone;
    EXPECT_GT(damage, 0.0f);
}

// A cable segment across the cycle: never its own cable's; a Claw catches the rider instead.
TEST_F(RocketObjectTest, CableSegmentsHitTheCycleAndTheClawTakesItsRider) {
    Rocket* rocket = MakeRocket(0, {500, 500, 0});
    Rider* rider = Mount(rocket, 0);
    Rocket* launcher = MakeRocket(0, {490, 500, 0});
    struct Case {
        Rocket* owner;
        int32_t hookKind;
        int hit;
        GameObject* caught;
    };
    // A hook of kind 0 from another cycle catches the cycle, and one of kind 2 catches its rider.
    // The last case gives the cable to the struck cycle itself, which must report no hit.
    const Case cases[] = {
        {launcher, 0, 1, rocket}, {launcher, 2, 1, rider}, {rocket, 0, 0, nullptr}};
    for (const Case& c : cases) {
        Hook* hook = Hook::Create(c.hookKind, {495, 500, 0.3f}, {0, 0, 0});
        Cable* cable = Cable::Create(0, c.owner, EndAt(c.owner, c.owner->position),
                                     EndAt(hook, hook->position));
        CableSegment segment;
        segment.cable = cable;
        const Vec3 from = {495.0f, 500.0f, rocket->position.z};
        // The ray starts 5 units left of the cycle and runs along +x through it. The direction has
        // unit length, so distances along it are in world units.
        segment.ray.Set(from, {1.0f, 0.0f, 0.0f});
        segment.bounds.SetFromPoints(from, {505.0f, 500.0f, rocket->position.z});
        // Starts at the full length of the segment, from 495 to 505, so a real hit has to bring it
        // below 10.
        segment.nearestDistance = 10.0f;
        // The hit object is preset to the cycle, so the Claw case also shows it being replaced by
        // the rider.
        segment.hitObject = rocket;
        rocket->UpdateBounds();
        EXPECT_EQ(rocket->IntersectCableSegment(&segment), c.hit) << c.hookKind;
        if (c.hit) {
            EXPECT_EQ(segment.hitObject, c.caught);
            EXPECT_LT(segment.nearestDistance, 10.0f);
        }
        if (c.caught == rider) {
            // When the rider is caught, the hit point moves to him as well instead of staying on
            // the cycle's side.
            EXPECT_FLOAT_EQ(segment.hitPoint.x, rider->position.x);
        }
        // The cable ends on the hook, so it is deleted first.
        delete cable;
        delete hook;
    }
}
