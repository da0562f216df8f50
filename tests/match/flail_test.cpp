// Flails with real weights and cables: arms, the spin cycle, thrown and rehung weights, the
// frame of the turning hub and its replay record.
#include "match/riderFixture.h"

#include "platform/core/settings.h"
#include "platform/core/vector.h"
#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/flail.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/pillar.h"
#include "world/replayRecorder.h"

#include <cmath>
#include <vector>

namespace {

// Builds flails in an arena emptied of bombs, with the flail option switched on. Tests drive them
// by stepping the world from tick 0, or call a flail's methods directly, then look at its arms,
// cables and weights. Teardown deletes the cables first, while the flails and bombs at their ends
// still exist.
class FlailTest : public RiderTest {
protected:
    void SetUp() override {
        RiderTest::SetUp();
        DeleteAllListed(gBombs);
        gOptionFlags = kOptionFlails;
    }
    void TearDown() override {
        PurgeKilledObjects();
        DeleteAllListed(gCables);
        for (IntrusiveList<ListNode>* list : {&gFlails, &gBombs, &gPillars, &gExplosions, &gDebris})
            DeleteAllListed(*list);
        gOptionFlags = 0;
        RiderTest::TearDown();
    }

    // Arms get different heights and hangs, so a mix-up between two arms shows in the positions:
    // heights 5.5, 5.25, 5.0 and 4.75, hangs 1.0, 1.25, 1.5 and 1.75. The cast holds only while
    // the flail option is on, since CreateFromRecord otherwise makes a pillar; the tag check
    // reports that.
    static Flail* Make(int32_t layout, int32_t flags = 0, int32_t weightKind = 0) {
        FlailRecord record;
        record.position = Vec3{100.0f, 100.0f, 0.0f};
        record.layout = layout;
        record.flags = flags;
        record.weightKind = weightKind;
        for (int i = 0; i < 4; ++i) {
            record.armHeights[i] = 5.5f - 0.25f * float(i);
            record.armHangs[i] = 1.0f + 0.25f * float(i);
        }
        GameObject* made = Flail::CreateFromRecord(record);
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(made ? made->tag : 0u, FourCharTag("flai"));
        return static_cast<Flail*>(made);
    }

    // Steps the world until the tick count reaches `tick`.
    static void StepTo(int32_t tick) {
        while (gTickCount < tick) StepWorld(1);
    }

    static int CountListed(const IntrusiveList<ListNode>& list) {
        int n = 0;
        for (ListNode* node = list.head; node; node = node->next) ++n;
        return n;
    }

    static Vec3 EndA(Cable* cable) {
        GameObject* object = nullptr;
        Vec3 at{};
        GetCableEnd(cable, 0, &object, &at);
        return at;
    }
};

TEST_F(FlailTest, LayoutsHangOneTwoOrFourWeightsOnTheirArms) {
    for (int32_t layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        const int32_t before = gBombCount;
        Flail* flail = Make(layout);
        // Layouts 0, 1 and 2 give 1, 2 and 4 arms. The slots past that number must stay empty.
        const int32_t arms = 1 << layout;
        EXPECT_EQ(flail->ArmCount(), arms);
        EXPECT_EQ(gBombCount - before, arms);
        for (int32_t i = 0; i < 4; ++i) {
            const Flail::Arm& arm = flail->arms[i];
            if (i >= arms) {
                EXPECT_EQ(arm.cable, nullptr);
                EXPECT_EQ(arm.model, nullptr);
                continue;
            }
            ASSERT_NE(arm.cable, nullptr);
            ASSERT_NE(arm.weight, nullptr);
            EXPECT_EQ(arm.weight->owner, flail);
            EXPECT_EQ(GetCableLauncher(arm.cable), flail);
            EXPECT_EQ(arm.model->kind, kFlailArmModelKind);
            // End A at 3.25 from the hub at the arm's height; the weight below by hang + 0.5.
            const Vec3 a = EndA(arm.cable);
            EXPECT_NEAR(a.x, 100.0f + kFlailArmPoints[i].x, 1e-4f);
            EXPECT_NEAR(a.y, 100.0f + kFlailArmPoints[i].y, 1e-4f);
            EXPECT_NEAR(a.z, flail->armHeights[i], 1e-5f);
            EXPECT_NEAR(arm.weight->position.x, a.x, 1e-4f);
            // Arm 0 hangs its weight at 5.5 - 1.0 - 0.5 = 4.0, arm 1 at 5.25 - 1.25 - 0.5 = 3.5.
            EXPECT_NEAR(arm.weight->position.z, a.z - flail->armHangs[i] - 0.5f, 1e-4f);
        }
        if (layout == 1) {
            // Two weights on opposite sides of the hub.
            EXPECT_NEAR(flail->arms[0].weight->position.y + flail->arms[1].weight->position.y,
                        200.0f, 1e-4f);
        }
        EXPECT_EQ(flail->hubModel->kind, kFlailHubModelKind);
        // Each layout starts from an empty arena. Cables go before the flail and the weights they
        // join.
        PurgeKilledObjects();
        DeleteAllListed(gCables);
        DeleteAllListed(gFlails);
        DeleteAllListed(gBombs);
    }
}

TEST_F(FlailTest, WithFlailsSwitchedOffAPlainPillarStandsInItsPlace) {
    gOptionFlags = 0;
    FlailRecord record;
    record.position = Vec3{40.0f, 50.0f, 0.0f};
    record.layout = 2;
    // The result is kept as a GameObject because its type depends on the option. Make cannot be
    // used here: it expects a flail.
    GameObject* made = Flail::CreateFromRecord(record);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->tag, FourCharTag("pill"));
    auto* pillar = static_cast<Pillar*>(made);
    EXPECT_EQ(pillar->type, 0);
    EXPECT_EQ(pillar->height, 6.0f);
    EXPECT_EQ(pillar->position.x, 40.0f);
    EXPECT_EQ(pillar->position.y, 50.0f);
    EXPECT_EQ(gFlails.head, nullptr);
    EXPECT_EQ(gBombCount, 0);
}

TEST_F(FlailTest, SpinsUpTurnsSlowsAndRestsOnTheCycleOfItsTimings) {
    Flail* flail = Make(0);
    std::vector<std::pair<int32_t, float>> changes;
    float mode = flail->spinMode;
    float highest = 0.0f;
    while (gTickCount < 1500) {
        // The step advances the tick count, so the tick is read before it and a change is listed
        // under the tick that caused it.
        const int32_t tick = gTickCount;
        StepWorld(1);
        if (flail->spinMode != mode) changes.emplace_back(tick, flail->spinMode);
        mode = flail->spinMode;
        highest = std::fmax(highest, flail->spinRate);
        EXPECT_GE(flail->spinAngle, 0.0f);
        EXPECT_LE(flail->spinAngle, 360.0f);
    }
    // Up for 160 ticks, 300 to the change, down for 160, 120 at rest: a 738-tick cycle.
    const std::vector<std::pair<int32_t, float>> expected = {
        {0, 1.0f},   {159, 0.0f},   {459, -1.0f}, {618, 0.0f}, {738, 1.0f},
        {897, 0.0f}, {1197, -1.0f}, {1356, 0.0f}, {1476, 1.0f}};
    // The phases share their end ticks, which is why the cycle is 738 and not 740: 159 + 300 + 159
    // + 120. The second round repeats the first 738 later, for example 159 + 738 = 897 and 459 +
    // 738 = 1197.
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(highest, Flail::kTopRate);
    // spinRadians holds the turning rate in radians per second, not the angle; the factor is pi /
    // 180.
    EXPECT_NEAR(flail->spinRadians, flail->spinRate * 0.017453292f, 1e-6f);
}

TEST_F(FlailTest, ExplosiveWeightsFlyOffAsItSlowsExplodeLaterAndComeBackAtRest) {
    Flail* flail = Make(1, 1, 7);
    // The flail forgets its weights when it throws them, so the test keeps its own pointers to
    // follow them.
    Bomb* first[2] = {flail->arms[0].weight, flail->arms[1].weight};
    // This runs ticks 0 to 458, which leaves the slow-down tick itself for the single step below.
    StepTo(459);
    EXPECT_EQ(flail->spinMode, 0.0f);
    EXPECT_EQ(first[0]->armed, 0) << "a flail's timed weights hang unarmed";
    StepWorld(1); // tick 459: it starts to slow down
    EXPECT_EQ(flail->spinMode, -1.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(flail->arms[i].cable, nullptr);
        EXPECT_EQ(flail->arms[i].weight, nullptr);
        EXPECT_EQ(first[i]->armed, 1);
        // The fuse counts from the throw, not from the making of the weight, because the weight
        // hung unarmed until now.
        EXPECT_EQ(first[i]->fuseDeadline, 459 + Flail::kWeightFuse);
        EXPECT_EQ(first[i]->attachmentCount, 0);
    }
    EXPECT_EQ(gBombCount, 2);
    StepTo(582);
    // Both went off 120 ticks after they were thrown, and are gone after their blast.
    for (Bomb* thrown : first) {
        // The bombs must still exist when they are read, so this happens at 582; by 600 they are
        // deleted and the pointers in first are no longer valid.
        EXPECT_GE(thrown->explosionTick, 579);
        EXPECT_LE(thrown->explosionTick, 580);
    }
    StepTo(600);
    EXPECT_EQ(gBombCount, 0);
    // Tick 618 has just run: it brought the rate to 0 but hung nothing. New weights come one tick
    // later, when the flail starts a tick already at rest.
    StepTo(619);
    EXPECT_EQ(flail->spinRate, 0.0f);
    EXPECT_EQ(flail->arms[0].cable, nullptr) << "no weights while it still turns";
    StepWorld(1); // the first tick of the rest
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(flail->arms[i].cable, nullptr);
        EXPECT_EQ(flail->arms[i].weight->kind, 7);
        EXPECT_EQ(flail->arms[i].weight->armed, 0);
    }
    EXPECT_EQ(gBombCount, 2);
}

TEST_F(FlailTest, WithTwentyFourBombsInTheArenaNoWeightIsMade) {
    // Fills the arena to its limit, so the flail made next finds no room for a weight.
    for (int i = 0; i < kMaxBombs; ++i) Bomb::Create(0, Vec3{float(10 * i), 0.0f, 0.0f});
    Flail* flail = Make(2, 1, 7);
    for (const Flail::Arm& arm : flail->arms) {
        EXPECT_EQ(arm.cable, nullptr);
        EXPECT_EQ(arm.weight, nullptr);
        EXPECT_NE(arm.model, nullptr) << "the arms are there without weights";
    }
    EXPECT_EQ(gBombCount, kMaxBombs);
    // Room for one: the first arm gets it at the next rest.
    delete static_cast<Bomb*>(gBombs.head);
    // The deleted bomb leaves one free place. Arm 0 takes it, which fills the arena again, so arm
    // 1 still gets nothing.
    flail->MakeArm(0);
    flail->MakeArm(1);
    EXPECT_NE(flail->arms[0].cable, nullptr);
    EXPECT_EQ(flail->arms[1].cable, nullptr);
}

TEST_F(FlailTest, AnArmWhoseCableDiesIsRehungOnlyByAnExplosiveFlail) {
    for (int32_t flags : {0, 1}) {
        SCOPED_TRACE(flags);
        // The spin cycle runs on the tick count. Starting each flail at 0 puts tick 700 inside the
        // rest that lasts from 618 to 738.
        gTickCount = 0;
        Flail* flail = Make(1, flags, 0);
        StepTo(10);
        RemoveCable(flail->arms[1].cable);
        // RemoveCable alone is not enough for the checks below: the purge deletes the cable, and
        // after it the arm holds neither cable nor weight and one attachment is left of two.
        PurgeKilledObjects();
        EXPECT_EQ(flail->arms[1].cable, nullptr);
        EXPECT_EQ(flail->arms[1].weight, nullptr);
        EXPECT_EQ(flail->attachmentCount, 1);
        // Balls thrown off at the slow-down (explosive flag) or kept (none); through the rest.
        StepTo(700);
        // With the flag set, arm 0 has also lost its first weight at the slow-down, and the rest
        // hangs new ones on both arms. Without it arm 0 has kept its first cable through the whole
        // cycle and arm 1 stays bare.
        if (flags) {
            EXPECT_NE(flail->arms[0].cable, nullptr);
            EXPECT_NE(flail->arms[1].cable, nullptr);
            EXPECT_EQ(flail->attachmentCount, 2);
        } else {
            EXPECT_NE(flail->arms[0].cable, nullptr);
            EXPECT_EQ(flail->arms[1].cable, nullptr);
            EXPECT_EQ(flail->attachmentCount, 1);
        }
        PurgeKilledObjects();
        DeleteAllListed(gCables);
        DeleteAllListed(gFlails);
        DeleteAllListed(gBombs);
    }
}

// A flail deleted before its cables leaves nothing pointing at it: its cables have no
// launcher or owner and are killed, its weights have no owner.
TEST_F(FlailTest, AFlailDeletedBeforeItsCablesLeavesThemNothingToPointAt) {
    Flail* flail = Make(1);
    std::vector<Cable*> cables;
    std::vector<Bomb*> weights;
    for (int32_t i = 0; i < flail->ArmCount(); ++i) {
        ASSERT_NE(flail->arms[i].cable, nullptr);
        // The pointers are copied while the flail exists, since its arms cannot be read after the
        // delete.
        cables.push_back(flail->arms[i].cable);
        weights.push_back(flail->arms[i].weight);
        ASSERT_EQ(GetCableLauncher(cables.back()), flail);
        ASSERT_EQ(weights.back()->owner, flail);
    }
    const int cablesBefore = CountListed(gCables);
    delete flail;
    for (size_t i = 0; i < cables.size(); ++i) {
        EXPECT_EQ(GetCableLauncher(cables[i]), nullptr);
        EXPECT_EQ(CableObject(cables[i])->owner, nullptr);
        EXPECT_EQ(CableObject(cables[i])->killed, 1);
        // The variable starts as the cable itself, so a null afterwards shows that GetCableEnd
        // wrote it and that the end has no object.
        GameObject* object = CableObject(cables[i]);
        Vec3 at{};
        GetCableEnd(cables[i], 0, &object, &at);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(weights[i]->owner, nullptr);
    }
    // The purge deletes the cables without reaching the flail.
    PurgeKilledObjects();
    // The deleted flail must not be touched while the killed cables go; only its own cables may
    // leave the list.
    EXPECT_EQ(CountListed(gCables), cablesBefore - int(cables.size()));
}

TEST_F(FlailTest, PointVelocityIsTheMotionOfTheTurningArmPoints) {
    Flail* flail = Make(0);
    // A heading of its own is given to the hub so that the test also covers the sum of heading and
    // spin angle, not the spin alone.
    flail->angles.z = 30.0f;
    flail->spinRate = 120.0f;
    // No update runs in this test, so the rate in radians has to be set by hand to match the rate
    // in degrees.
    flail->spinRadians = 120.0f * 0.017453292f;
    const Vec3 local{0.0f, 3.25f, 4.0f};
    for (float angle : {0.0f, 75.0f, 200.0f}) {
        SCOPED_TRACE(angle);
        // Half a degree either side, turned at 120 degrees per second.
        const float step = 0.5f;
        // One degree at 120 degrees per second takes 1/120 second. At 3.25 from the axis the
        // expected speed is about 2.094 * 3.25 = 6.8 units per second.
        const float seconds = 2.0f * step / flail->spinRate;
        Vec3 before, after, at;
        flail->spinAngle = angle - step;
        flail->LocalToWorld(&before, local);
        flail->spinAngle = angle + step;
        flail->LocalToWorld(&after, local);
        flail->spinAngle = angle;
        flail->LocalToWorld(&at, local);
        Vec3 velocity;
        flail->GetPointVelocity(&velocity, at);
        EXPECT_NEAR(velocity.x, (after.x - before.x) / seconds, 0.01f);
        EXPECT_NEAR(velocity.y, (after.y - before.y) / seconds, 0.01f);
        // The hub turns about the vertical axis, so its points have no vertical speed.
        EXPECT_EQ(velocity.z, 0.0f);
        Vec3 back;
        // The angle is still the one used for at, so the way back must give the same local point.
        flail->WorldToLocal(&back, at);
        EXPECT_NEAR(back.x, local.x, 1e-4f);
        EXPECT_NEAR(back.y, local.y, 1e-4f);
        EXPECT_NEAR(back.z, local.z, 1e-6f);
    }
}

TEST_F(FlailTest, FrameRecordCarriesHubAndArmsLastFirstAndPlaysBack) {
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    Flail* flail = Make(1);
    flail->spinAngle = 40.0f;
    flail->angles.z = 5.0f;
    recorder.recording = 1;
    gTickCount = 2;
    recorder.recordParity = 1;
    // Drops whatever was recorded so far, so that reading starts at the flail's own frame record.
    recorder.words.clear();
    flail->RecordFrame();
    gTickCount = 3; // ticks of the other parity write nothing
    recorder.recordParity = 0;
    flail->RecordFrame();
    recorder.RewindForPlayback();
    EXPECT_EQ(recorder.ReadWord(), Flail::kFrameRecord);
    EXPECT_EQ(ResolveModelInstanceHandle(recorder.ReadWord()), flail->hubModel);
    const Vec3 at = recorder.ReadVector();
    EXPECT_EQ(at.x, 100.0f);
    // One angle is stored for the hub: heading 5 plus spin 40. The arms' angles are not in the
    // record; playback works them out from this one.
    EXPECT_EQ(recorder.ReadFloat(), 45.0f);
    EXPECT_EQ(recorder.ReadWord(), 2u);
    EXPECT_EQ(ResolveModelInstanceHandle(recorder.ReadWord()), flail->arms[1].model);
    EXPECT_EQ(recorder.ReadFloat(), flail->armHeights[1]);
    EXPECT_EQ(ResolveModelInstanceHandle(recorder.ReadWord()), flail->arms[0].model);
    EXPECT_EQ(recorder.ReadFloat(), flail->armHeights[0]);
    // The whole record has been read and nothing follows it, which also proves that the second
    // RecordFrame wrote no words.
    EXPECT_EQ(recorder.readIndex, recorder.words.size());

    // Playback places the models from the words alone.
    flail->hubModel->angles = Vec3{};
    flail->arms[1].model->position = Vec3{};
    recorder.RewindForPlayback();
    // PlayFrame expects the record's type word to be consumed already and starts at the hub's
    // handle.
    recorder.ReadWord();
    Flail::PlayFrame();
    EXPECT_EQ(flail->hubModel->angles.z, 45.0f);
    // Arm 1 of two points the opposite way from arm 0, so it gets half a turn on top: 45 + 180 =
    // 225.
    EXPECT_EQ(flail->arms[1].model->angles.z, 45.0f + 180.0f);
    EXPECT_EQ(flail->arms[1].model->position.z, flail->armHeights[1]);
    EXPECT_EQ(recorder.readIndex, recorder.words.size());

    // A garbled arm count reads no further than four arms.
    recorder.words = {0u, 0u, 0u, 0u, 0u, 0xffffffffu, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                      0u, 0u, 0u, 0u, 0u, 0u,          0u, 0u, 0u, 0u, 0u, 0u, 0u};
    recorder.RewindForPlayback();
    Flail::PlayFrame();
    // Six words come before the arms: the hub's handle, three for the position, the angle and the
    // count. Four arms of two words each make 14, well inside the 26 given, although the count
    // asks for far more.
    EXPECT_EQ(recorder.readIndex, 6u + 8u);
    recorder.Clear();
    // The recorder is a local object, so the global must stop pointing at it before the test
    // returns and the teardown runs.
    gReplayRecorder = saved;
}

} // namespace
