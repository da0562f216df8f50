/*
 * Checks how a cycle's coats, engine flames and shadow change, and how one frame of it is recorded
 * and played back. The tests set the cycle's fields by hand and run one update at a time:
 * ApplyCoat starts a coat, UpdateCoat runs its timer and its damage or repair, and
 * UpdateEngineEffects fits the flames to the engine state. Recording and playback find their
 * recorder through gReplayRecorder, so the replay tests point it at a local one and put the saved
 * pointer back at the end.
 */
#include "match/rocketFixture.h"

#include "match/particlePool.h"
#include "match/rider.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

#include <cstring>

namespace {

using EffectsTest = RocketTest;

// Zone damage does not go below 0, so a sum of 0 means that no zone is damaged.
float ZoneSum(const Rocket* rocket) {
    float sum = 0.0f;
    for (float zone : rocket->zoneDamage) sum += zone;
    return sum;
}

} // namespace

TEST_F(EffectsTest, SameCoatAddsItsTimeAnotherRestartsWithItsOwn) {
    Rocket* rocket = MakeRocket(0);
    rocket->ApplyCoat(kCoatAero);
    EXPECT_EQ(rocket->coatTicksLeft, 3600);
    rocket->ApplyCoat(kCoatAero);
    EXPECT_EQ(rocket->coatTicksLeft, 7200);
    // Another coat drops the 7200 ticks that were left: the timer reads 180, not 7380.
    rocket->ApplyCoat(kCoatCoolant);
    EXPECT_EQ(rocket->coat, kCoatCoolant);
    EXPECT_EQ(rocket->coatTicksLeft, 180);
    EXPECT_EQ(rocket->coatSprayPool->coat, kCoatCoolant);
    rocket->ApplyCoat(kCoatNone); // nothing
    rocket->ApplyCoat(9);         // not a coat: nothing
    EXPECT_EQ(rocket->coat, kCoatCoolant);
    EXPECT_EQ(rocket->coatTicksLeft, 180);
}

TEST_F(EffectsTest, CoatsRunDownOnlyWhileTheEngineRuns) {
    Rocket* rocket = MakeRocket(0);
    rocket->ApplyCoat(kCoatAero);
    rocket->UpdateCoat();
    EXPECT_EQ(rocket->coatTicksLeft, 3600); // engine off: held
    rocket->engineState = kEngineCruise;
    rocket->UpdateCoat();
    EXPECT_EQ(rocket->coatTicksLeft, 3599);
    // An Aero-coat changes nothing but its timer.
    EXPECT_EQ(ZoneSum(rocket), 0.0f);
    EXPECT_EQ(rocket->flameKind, 0);
    // The tick that brings the timer from 1 to 0 also takes the coat off, so no coat remains with
    // no time left.
    rocket->coatTicksLeft = 1;
    rocket->UpdateCoat();
    EXPECT_EQ(rocket->coat, kCoatNone);
}

TEST_F(EffectsTest, CoolantRepairsAndAcidDamagesEveryTick) {
    // Spread over the coolant's 180 ticks, this comes to 0.25 for a zone that takes the full
    // amount.
    const float rate = 0.25f / 180.0f;
    Rocket* cooled = MakeRocket(0);
    // Repairs stop at 0, so the zones need some damage for the repair to show.
    for (float& zone : cooled->zoneDamage) zone = 0.5f;
    cooled->ApplyCoat(kCoatCoolant);
    cooled->engineState = kEngineCruise;
    cooled->UpdateCoat();
    EXPECT_FLOAT_EQ(cooled->zoneDamage[3], 0.5f - rate); // the exhaust row takes it whole
    // The middle row takes only 0.66 of the amount, for repairs as for damage.
    EXPECT_FLOAT_EQ(cooled->zoneDamage[2], 0.5f - rate * 0.66f);

    Rocket* acid = MakeRocket(0);
    acid->ApplyCoat(kCoatAcidBath);
    acid->engineState = kEngineCruise;
    // Applying the coat adds no zone damage of its own, so three updates give exactly three times
    // the rate.
    for (int tick = 0; tick < 3; ++tick) acid->UpdateCoat();
    EXPECT_FLOAT_EQ(acid->zoneDamage[3], 3.0f * rate);
}

TEST_F(EffectsTest, AcidBathHurtsAndUnseatsTheRider) {
    Rocket* rocket = MakeRocket(0);
    Rider* rider = Mount(rocket, 0);
    // The harm to the rider comes from applying the coat; no UpdateCoat is needed. The cycle's
    // link to the rider must be cleared too, or it would still count as ridden.
    rocket->ApplyCoat(kCoatAcidBath);
    EXPECT_FLOAT_EQ(rider->health, 0.75f);
    EXPECT_NE(rider->state, kRiderRiding);
    EXPECT_EQ(rocket->rider, nullptr);
}

TEST_F(EffectsTest, BoosterCoatsChangeTheFlamesUntilTheyEnd) {
    Rocket* rocket = MakeRocket(8); // two exhausts
    rocket->engineState = kEngineCruise;
    // This pass hangs the flames on the body. It has to come before the coats, since the parent
    // checks below expect flames that are already attached.
    rocket->UpdateEngineEffects(); // flames on the body
    rocket->ApplyCoat(kCoatRedBooster);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(rocket->flameModels[i], nullptr);
        EXPECT_EQ(rocket->flameModels[i]->kind, 55);
        EXPECT_EQ(rocket->flameModels[i]->parent, rocket->bodyModel);
    }
    // This type has two exhausts, so the third slot stays empty.
    EXPECT_EQ(rocket->flameModels[2], nullptr);
    // A second booster changes the flames at once, without the first having to run out.
    rocket->ApplyCoat(kCoatBlueBooster);
    EXPECT_EQ(rocket->flameModels[0]->kind, 56);
    rocket->coatTicksLeft = 1;
    rocket->UpdateCoat();
    // The end of the coat brings back the plain flame kind and keeps the flames on the body, as
    // the engine is still running.
    EXPECT_EQ(rocket->flameModels[0]->kind, 54);
    EXPECT_EQ(rocket->flameModels[1]->parent, rocket->bodyModel);
    rocket->engineState = kEngineOff;
    rocket->UpdateEngineEffects();
    EXPECT_EQ(rocket->flameModels[0]->parent, nullptr); // detached with the engine off
    EXPECT_EQ(rocket->flameLength, 0.0f);
}

// Full thrust after idle or cruise surges the engine voice for 120 ticks; a start straight into
// full thrust does not.
TEST_F(EffectsTest, ThrustSurgeOnlyFromIdleOrCruise) {
    struct Case {
        RocketEngineState from;
        int32_t surge;
    };
    const Case cases[] = {{kEngineOff, 0}, {kEngineIdle, 120}, {kEngineCruise, 120}};
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0);
        Rider* rider = Mount(rocket, 0);
        rocket->engineState = c.from;
        // The first pass makes the cycle take note of the starting state, since the surge depends
        // on the change between two passes. Any surge this pass sets is cleared before the one
        // under test.
        rocket->UpdateEngineEffects();
        rocket->thrustSurge = 0;
        rocket->engineState = kEngineFullThrust;
        rocket->UpdateEngineEffects();
        EXPECT_EQ(rocket->thrustSurge, c.surge) << c.from;
        // Full thrust gives the full length from every starting state; cruise gives 0.5, as the
        // frame record test shows.
        EXPECT_EQ(rocket->flameLength, 1.0f);
        delete rider;
        delete rocket;
    }
}

TEST_F(EffectsTest, ShadowShrinksInPlayAndGrowsInPlayback) {
    struct Case {
        float height, live, playback;
    };
    // The scale moves by 0.25 x height / 2.8, with the height held between 0 and 2.8: at 1.4 that
    // is 0.125, down to 0.875 in play and up to 1.125 in playback. A height of 6 counts as 2.8,
    // and -0.5 as 0.
    const Case cases[] = {{-0.5f, 1.0f, 1.0f},
                          {0.0f, 1.0f, 1.0f},
                          {1.4f, 0.875f, 1.125f},
                          {2.8f, 0.75f, 1.25f},
                          {6.0f, 0.75f, 1.25f}};
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0, {500, 500, 0}, 90.0f);
        // Set after MakeRocket, which places the cycle on the floor.
        rocket->position.z = c.height;
        rocket->PlaceModel();
        EXPECT_FLOAT_EQ(rocket->shadowModel->scale.x, c.live) << c.height;
        EXPECT_FLOAT_EQ(rocket->shadowModel->scale.z, 1.0f);
        EXPECT_FLOAT_EQ(rocket->shadowModel->position.z, 0.02f);
        EXPECT_NEAR(rocket->shadowModel->angles.z, 90.0f, 1e-3f);

        // Drops whatever was recorded while the cycle was made and placed, so that the frame
        // record is the first thing read.
        recorder.words.clear();
        recorder.readIndex = 0;
        recorder.recordParity = 1; // a record tick
        rocket->RecordFrame();
        // The playback expects the record's kind to be read already, so this read is needed to
        // line up the words and is not just a check.
        ASSERT_EQ(recorder.ReadWord(), kRocketFrameRecord);
        PlayBackRocketFrame();
        EXPECT_FLOAT_EQ(rocket->shadowModel->scale.x, c.playback) << c.height;
        delete rocket;
    }
    gReplayRecorder = saved;
}

// Record 0 carries model handles, the pose, the flame length and the flames; playing it back
// puts the models where the cycle was.
TEST_F(EffectsTest, FrameRecordRoundTrip) {
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    Rocket* rocket = MakeRocket(4, {510, 520, 0}, 33.0f); // three exhausts
    rocket->engineState = kEngineCruise;
    rocket->UpdateEngineEffects();
    recorder.words.clear();

    recorder.recordParity = 0; // not a record tick: nothing written
    rocket->RecordFrame();
    EXPECT_TRUE(recorder.words.empty());
    recorder.recordParity = 1;
    rocket->RecordFrame();
    // Twelve words, from the kind at 0 to the flame count at 11, and then one for each of the
    // three flames.
    ASSERT_EQ(recorder.words.size(), 15u);
    EXPECT_EQ(recorder.words[1], ModelInstanceHandle(rocket->bodyModel));
    EXPECT_EQ(recorder.words[11], 3u);
    float length;
    const uint32_t lengthWord = recorder.words[10];
    // The word holds the float's bits; a cast would convert the number instead.
    std::memcpy(&length, &lengthWord, sizeof length);
    EXPECT_EQ(length, 0.5f);

    // The models are moved away, then put back by the playback.
    const Vec3 where = rocket->position;
    const Quat turn = rocket->orientation;
    rocket->bodyModel->position = {0, 0, 0};
    rocket->bodyModel->orientation = {1, 0, 0, 0};
    rocket->shadowModel->position = {0, 0, 0};
    recorder.RewindForPlayback();
    ASSERT_EQ(recorder.ReadWord(), kRocketFrameRecord);
    PlayBackRocketFrame();
    // The playback must use up exactly the words that were written, or the next record would be
    // read from the wrong place.
    EXPECT_EQ(recorder.readIndex, recorder.words.size());
    // Compared bit for bit, because position and orientation have to come through the record
    // without any rounding.
    EXPECT_EQ(std::memcmp(&rocket->bodyModel->position, &where, sizeof where), 0);
    EXPECT_EQ(std::memcmp(&rocket->bodyModel->orientation, &turn, sizeof turn), 0);
    EXPECT_EQ(rocket->bodyModel->transformMode, 1);
    EXPECT_FLOAT_EQ(rocket->shadowModel->position.x, where.x);
    EXPECT_NEAR(rocket->shadowModel->angles.z, 33.0f, 1e-3f);

    // A garbled record naming more flames than a cycle has is refused without reading on.
    recorder.words = {kRocketFrameRecord, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu};
    recorder.RewindForPlayback();
    recorder.ReadWord();
    PlayBackRocketFrame();
    EXPECT_EQ(recorder.readIndex, recorder.words.size());
    gReplayRecorder = saved;
}
