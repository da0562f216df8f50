// Bombs, pillars and gates with real riders, cycles and cables.
#include "match/riderFixture.h"

#include "match/harpoon.h"

#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/gate.h"
#include "world/level.h"
#include "world/pillar.h"

namespace {

class ArenaCablesTest : public RiderTest {
protected:
    // Cables are deleted before the bombs, gates and pillars, while the objects their ends are
    // attached to still exist.
    void TearDown() override {
        PurgeKilledObjects();
        DeleteAllListed(gCables);
        for (IntrusiveList<ListNode>* list : {&gBombs, &gGates, &gPillars}) DeleteAllListed(*list);
        gCircuitIndex = 0;
        gTraining = 0;
        RiderTest::TearDown();
    }

    // A cable launched by `launcher` whose far end holds `held`.
    static Cable* Hook(GameObject* launcher, GameObject* held, int32_t kind = 0,
                       const Vec3& local = Vec3{0, 0, 0}) {
        CableEnd a;
        a.AttachAtLocalPoint(launcher);
        CableEnd b;
        // The local point has to be in place before the attach call, which is given only the
        // object.
        b.localPoint = local;
        b.AttachAtLocalPoint(held);
        return Cable::Create(kind, launcher, a, b);
    }
};

} // namespace

TEST_F(ArenaCablesTest, HookedTimedBombsArmUnlessAFlailHoldsThem) {
    Rider* rider = MakeMountedRider(Vec3{100, 100, 0});
    Bomb* timed = Bomb::Create(7, Vec3{110, 100, 0});
    Hook(rider->rocket, timed);
    EXPECT_EQ(timed->armed, 1);
    // Type 7 starts its countdown at the moment it is hooked: the deadline is 300 ticks after the
    // current one.
    EXPECT_EQ(timed->fuseDeadline, gTickCount + 300);
    GameObject flail;
    // The launcher is a plain object; the tag is all that marks it as a flail.
    flail.tag = FourCharTag("flai");
    Bomb* weight = Bomb::Create(9, Vec3{120, 100, 0});
    Cable* flailCable = Hook(&flail, weight);
    EXPECT_EQ(weight->armed, 0);
    flailCable->Remove(); // before the stand-in flail goes
    PurgeKilledObjects();
    // A mine arms when it is let go from a cable.
    Bomb* mine = Bomb::Create(8, Vec3{130, 100, 0});
    Cable* cable = Hook(rider->rocket, mine);
    EXPECT_EQ(mine->armed, 0);
    cable->Remove();
    PurgeKilledObjects();
    EXPECT_EQ(mine->armed, 1);
    // A deadline of 0 with armed at 1: the released mine is live without a countdown, unlike the
    // timed bomb above.
    EXPECT_EQ(mine->fuseDeadline, 0);
}

TEST_F(ArenaCablesTest, ABallFollowsOneRocketExceptAgainstTheHeavyCable) {
    Rider* first = MakeMountedRider(Vec3{100, 100, 0});
    Rider* second = MakeMountedRider(Vec3{120, 100, 0});
    JoinTeam(first, 1);
    JoinTeam(second, 3);
    Bomb* ball = Bomb::Create(0, Vec3{110, 110, 0});
    Cable* firstCable = Hook(first->rocket, ball);
    EXPECT_EQ(ball->ownerRef.Resolve(), first);
    Hook(second->rocket, ball);
    // The losing cable is only marked as killed at this point. Its pointer must not be read after
    // the purge below.
    EXPECT_EQ(firstCable->killed, 1);
    PurgeKilledObjects();
    EXPECT_EQ(ball->ownerRef.Resolve(), second);

    Bomb* other = Bomb::Create(0, Vec3{110, 130, 0});
    Cable* heavy = Hook(first->rocket, other, 1);
    Hook(second->rocket, other);
    // The second rider's plain cable would have killed a plain one, as it did above, but a cable
    // of kind 1 keeps its hold.
    EXPECT_EQ(heavy->killed, 0);
}

TEST_F(ArenaCablesTest, BallHoldLimitTakesTheBallAwayExceptInTraining) {
    gGameMode = kModeBall;
    gCircuitIndex = 3; // 360 ticks
    Rider* rider = MakeMountedRider(Vec3{100, 100, 0});
    Bomb* ball = Bomb::Create(0, Vec3{110, 100, 0});
    Cable* cable = Hook(rider->rocket, ball);
    const int32_t start = gTickCount;
    // The limit counts from the tick of hooking. At 359 ticks the ball is still held; at 360 it is
    // due to be taken.
    gTickCount = start + 359;
    ball->CollideWithWorld();
    EXPECT_EQ(cable->killed, 0);
    gTraining = 1;
    gTickCount = start + 360;
    ball->CollideWithWorld();
    EXPECT_EQ(cable->killed, 0);
    gTraining = 0;
    // Still the same tick as the training check, so the flag alone makes the difference.
    ball->CollideWithWorld();
    EXPECT_EQ(cable->killed, 1);
}

TEST_F(ArenaCablesTest, CableGateStringsItsCablesAtTheirHeights) {
    GateRecord record;
    record.position = Vec3{105, 100, 0};
    record.type = 2;
    record.pillarA.position = Vec3{100, 100, 0};
    record.pillarB.position = Vec3{110, 100, 0};
    record.cableKinds[0] = 1;
    // A kind of -1 leaves its slot empty. The slots are not closed up, so the third entry stays at
    // index 2 with that slot's height.
    record.cableKinds[1] = -1;
    record.cableKinds[2] = 3;
    Gate* gate = Gate::CreateFromRecord(record);
    ASSERT_NE(gate->cables[0], nullptr);
    EXPECT_EQ(gate->cables[1], nullptr);
    ASSERT_NE(gate->cables[2], nullptr);
    EXPECT_EQ(gate->cables[0]->kind, 1);
    EXPECT_FLOAT_EQ(gate->cables[0]->endA.worldPoint.z, 1.25f);
    EXPECT_FLOAT_EQ(gate->cables[2]->endB.worldPoint.z, 3.33f);
    EXPECT_EQ(gate->cables[2]->endB.object, gate->pillarB);
    EXPECT_EQ(gate->cables[2]->owner, gate);
    // One attachment for each cable that was strung: two, not three, since the middle slot is
    // empty.
    EXPECT_EQ(gate->pillarA->attachmentCount, 2);
}

TEST_F(ArenaCablesTest, ReelingPillarWindsInTheCablesFixedToIt) {
    Rider* rider = MakeMountedRider(Vec3{100, 100, 0});
    Pillar* reel = Pillar::Create(5, Vec3{110, 100, 0});
    Cable* cable = Hook(rider->rocket, reel);
    EXPECT_EQ(cable->winding, 1);
    EXPECT_FLOAT_EQ(cable->windingRate, 4.0f);
    // The rate is also kept per tick, at 60 ticks to the second: 4 / 60 is about 0.067 units.
    EXPECT_FLOAT_EQ(cable->windingRatePerTick, 4.0f / 60.0f);
    Pillar* plain = Pillar::Create(0, Vec3{120, 100, 0});
    // The same rider's cable on a pillar of type 0 does not wind, so the pillar's type decides and
    // not the launcher.
    EXPECT_EQ(Hook(rider->rocket, plain)->winding, 0);
}

TEST_F(ArenaCablesTest, HookingASinglePillarGatePassesItOnlyWithTheRidersOwnCable) {
    gGameMode = kModeRace;
    gGatesPerLap = 3;
    GateRecord record;
    record.position = Vec3{110, 100, 0};
    record.type = 10;
    record.number = 1;
    record.pillarA.position = Vec3{110, 100, 0};
    Gate* gate = Gate::CreateFromRecord(record);
    Rider* rider = MakeMountedRider(Vec3{100, 100, 0});
    rider->currentGate = gate;
    const int32_t before = rider->gatesPassed;
    // The rider's cable catches the pillar: its far end moves onto it.
    Bomb* first = Bomb::Create(0, Vec3{105, 90, 0});
    // The cable is first hooked to a ball and then moved, so that the gate is passed through
    // ReattachEnd, as in a catch.
    Cable* cable = Hook(rider->rocket, first);
    CableEnd onPillar;
    onPillar.AttachAtLocalPoint(gate->pillarA);
    cable->ReattachEnd(&cable->endB, onPillar);
    EXPECT_EQ(rider->gatesPassed, before + 1);
    // A cable no longer held by its rocket (spliced away) passes nothing.
    rider->currentGate = gate;
    Bomb* second = Bomb::Create(0, Vec3{105, 80, 0});
    Cable* loose = Hook(rider->rocket, second);
    // Splicing clears this flag too, so setting it to 0 imitates a spliced cable without needing a
    // second one. The gate was made current again just before, so the unchanged count cannot come
    // from the rider having moved on.
    loose->ownerIsEnd = 0;
    loose->ReattachEnd(&loose->endB, onPillar);
    EXPECT_EQ(rider->gatesPassed, before + 1);
}

TEST_F(ArenaCablesTest, MountedTurretsStandOnThePillarAndTheLastSetsItsHeading) {
    PillarRecord record;
    record.position = Vec3{100, 100, 0};
    // One bit for each mount: 5 is binary 101, so bit 1 is clear and slot 1 stays without a
    // turret.
    record.mounts = 5; // mounts 0 and 2
    record.turrets[0].position = Vec3{100, 100, 0};
    record.turrets[0].heading = 10.0f;
    record.turrets[2].position = Vec3{100, 100, 0};
    record.turrets[2].heading = 70.0f;
    Pillar* pillar = Pillar::CreateFromRecord(record, 0.0f);
    ASSERT_NE(pillar->mountSlots[0].turret, nullptr);
    EXPECT_EQ(pillar->mountSlots[1].turret, nullptr);
    ASSERT_NE(pillar->mountSlots[2].turret, nullptr);
    HarpoonTurret* low = pillar->mountSlots[0].turret;
    HarpoonTurret* high = pillar->mountSlots[2].turret;
    EXPECT_EQ(low->owner, pillar);
    // The records place both turrets at z = 0, so the heights 1.41 and 5.85 come from the mounts
    // and not from the records.
    EXPECT_FLOAT_EQ(low->position.z, 1.41f);
    EXPECT_FLOAT_EQ(high->position.z, 5.85f);
    // The heading is that of turret 2, not the 10 of turret 0 nor the 0 passed to
    // CreateFromRecord.
    EXPECT_FLOAT_EQ(pillar->angles.z, 70.0f);
    // TearDown above does not name the turrets, so they go here, before the pillar that owns them
    // is deleted.
    DeleteHarpoonTurrets();
}
