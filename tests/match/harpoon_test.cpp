/*
 * Follows harpoon turrets from the level record to the shot: parsing with defaults and refusals,
 * choosing a target, sweeping the gun, holding a caught object and reloading. Records come from
 * the Turret helper and reach the game either through an encoded level file or straight through
 * CreateFromRecord. Most shots are hooked on by hand with Attach instead of flying a hook, and
 * gTickCount is set directly to reach the release and reload ticks. Killed cables stay until
 * PurgeKilledObjects, and the turret learns of their end there.
 */
#include "match/cableFixture.h"
#include "match/harpoon.h"
#include "platform/memoryStream.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/level.h"

#include <cmath>
#include <set>

namespace {

class HarpoonTest : public CableTest {
protected:
    // The three lists are global, so a turret, dispenser or bomb left by one test would be counted
    // in the next.
    void TearDown() override {
        DeleteAllListed(gHarpoonTurrets);
        DeleteAllListed(gDispensers);
        DeleteAllListed(gBombs);
        CableTest::TearDown();
    }

    // Parses a level holding the records; the report tells how it went.
    static void ParseRecords(const std::vector<LevelRecord>& records, size_t cut = 0) {
        LevelFile file;
        file.header.mode = 2;
        file.records = records;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(file.Encode(&bytes, &error)) << error;
        // Dropping bytes from the end of a valid file makes it stop in the middle of its last
        // record.
        bytes.resize(bytes.size() - cut);
        bytes.reserve(bytes.size() + 1);
        MemoryStream stream(std::move(bytes));
        ParseLevelFile(&stream, "turrets.dat");
    }

    // The common record that the tests vary: it faces -x from (200, 200) with a reach of 30.
    // Without kHarpoonExtendedFields in the flags, the launch speed, retract rate, hold and reload
    // are not read from the record, and the turret takes its defaults.
    static HarpoonRecord Turret(int32_t kind, int32_t flags) {
        HarpoonRecord r;
        r.position = Vec3{200.0f, 200.0f, 0.0f};
        r.heading = 90.0f;
        r.kind = kind;
        r.cableKind = 2;
        r.hookKind = 4;
        r.targetFlags = flags;
        r.reach = 30.0f;
        r.pitchLimit = 30.0f;
        r.sweepHalfAngle = 45.0f;
        return r;
    }

    static HarpoonTurret* First() { return static_cast<HarpoonTurret*>(gHarpoonTurrets.head); }
};

} // namespace

TEST_F(HarpoonTest, RecordsWithAndWithoutTheExtendedFields) {
    // The flag in targetFlags decides whether the extra fields are in the record at all; the plain
    // record beside it shows the defaults.
    HarpoonRecord extended = Turret(2, kTargetRockets | kHarpoonExtendedFields);
    extended.launchSpeed = 44.0f;
    extended.retractRate = 33.0f;
    extended.holdTicks = -1;
    extended.reloadTicks = 15;
    extended.dispenser.position = Vec3{200.0f, 210.0f, 0.0f};
    extended.dispenser.bombKind = 7;
    ParseRecords({Turret(1, kTargetBombs), extended});
    EXPECT_EQ(gLevelParseReport.complete, 1);
    ASSERT_EQ(CountListed(gHarpoonTurrets), 2);

    HarpoonTurret* plain = First();
    EXPECT_FLOAT_EQ(plain->launchSpeed, 60.0f);
    EXPECT_FLOAT_EQ(plain->reservedReal, 3.0f);
    EXPECT_FLOAT_EQ(plain->retractRate, 50.0f);
    EXPECT_EQ(plain->holdTicks, 180);
    EXPECT_EQ(plain->reloadTicks, 120);
    EXPECT_FLOAT_EQ(plain->position.z, 0.15f); // a gun at height 0 stands at 0.15
    EXPECT_EQ(plain->phaseFlags, 0x201u);
    EXPECT_FLOAT_EQ(plain->sweepDirection, 1.0f);
    // Muzzle 0.85 along the heading (90: facing -x), reach box narrowed by the pitch.
    EXPECT_NEAR(plain->muzzle.x, 200.0f - 0.85f, 1e-4f);
    // The pitch limit of 30 degrees cuts the upward reach to 30 * sin(30) = 15.
    EXPECT_NEAR(plain->reachBox.maxZ - plain->muzzle.z, 15.0f, 1e-4f);

    auto* second = static_cast<HarpoonTurret*>(plain->next);
    EXPECT_FLOAT_EQ(second->launchSpeed, 44.0f);
    EXPECT_FLOAT_EQ(second->retractRate, 33.0f);
    EXPECT_EQ(second->holdTicks, -1);
    EXPECT_EQ(second->reloadTicks, 15);
    // A kind 2 turret builds a dispenser of its own from the nested record, and the two point at
    // each other.
    ASSERT_NE(second->dispenser, nullptr);
    EXPECT_EQ(second->dispenser->owner, second);
    EXPECT_FLOAT_EQ(second->dispenserPosition.y, 210.0f);
}

// A kind outside its table refuses the turret's record only (one line of the level report,
// no box; the level reads on); a record cut short ends the level there.
TEST_F(HarpoonTest, BadKindsRefuseTheRecordAndATruncatedRecordEndsTheLevel) {
    struct Case {
        int32_t kind;
        int32_t cableKind;
        int refused;
    };
    // The first four rows step just outside a table: kinds 3 and -1, then cable kinds 12 and -1.
    // The last row uses cable kind 11, which is still accepted.
    const Case cases[] = {{3, 0, 1}, {-1, 0, 1}, {1, 12, 1}, {1, -1, 1}, {0, 11, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.cableKind);
        port::win32::ResetShownBoxes();
        HarpoonRecord r = Turret(c.kind, 0);
        r.cableKind = c.cableKind;
        // The writer refuses what the reader refuses, so the bytes are made by hand.
        LevelWriter writer;
        // The fields must follow the order in which the reader takes them: tag, position, heading,
        // four integers, then three reals. The flags are 0, so no extended fields come after them.
        writer.Tag(HarpoonRecord::kTag);
        Vec3 at = r.position;
        writer.Vector(at);
        for (float* real : {&r.heading}) writer.Real(*real);
        for (int32_t* word : {&r.kind, &r.cableKind, &r.hookKind, &r.targetFlags})
            writer.Int(*word);
        for (float* real : {&r.reach, &r.pitchLimit, &r.sweepHalfAngle}) writer.Real(*real);
        LevelFile header;
        header.header.mode = 2;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(header.Encode(&bytes, &error));
        // The header is encoded from a level without records, and the handmade record is appended
        // to it as the only one.
        bytes.insert(bytes.end(), writer.Bytes().begin(), writer.Bytes().end());
        bytes.reserve(bytes.size() + 1);
        MemoryStream stream(std::move(bytes));
        ParseLevelFile(&stream, "turrets.dat");
        EXPECT_EQ(CountListed(gHarpoonTurrets), c.refused ? 0 : 1);
        EXPECT_EQ(gLevelParseReport.complete, 1);
        EXPECT_EQ(gLevelParseReport.refusedRecords, c.refused);
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        // This has to be an ASSERT, because messages[0] is read below and must exist.
        ASSERT_EQ(gLevelParseReport.messages.size(), size_t(c.refused));
        if (c.refused) {
            EXPECT_NE(gLevelParseReport.messages[0].find("turrets.dat: the \"harp\" record"),
                      std::string::npos);
        }
        // The next case counts the turrets again, so it has to start with an empty list.
        DeleteAllListed(gHarpoonTurrets);
    }

    // The file ends inside the extended fields: the short-record path, no reads beyond.
    port::win32::ResetShownBoxes();
    ParseRecords({Turret(1, kHarpoonExtendedFields)}, 6);
    EXPECT_EQ(gLevelParseReport.shortRecord, 1);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    ASSERT_EQ(gLevelParseReport.messages.size(), 1u);
    EXPECT_NE(gLevelParseReport.messages[0].find("ends inside the \"harp\" record"),
              std::string::npos);
    DeleteAllListed(gHarpoonTurrets);
}

// Forty turrets each catch a post at a different tick. Every hold must lie within 6 to 125 ticks,
// and the set must collect more than five different lengths, which a fixed hold would not give.
TEST_F(HarpoonTest, ARandomHoldLetsGoAfterSixToOneHundredTwentyFiveTicks) {
    std::set<int32_t> holds;
    for (int i = 0; i < 40; ++i) {
        HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(Turret(1, kTargetBombs));
        // A hold of -1 asks for a random length; the reload keeps its default of 120.
        turret->holdTicks = -1;
        GameObject* post = MakeAnchor(Vec3{195.0f, 200.0f, 1.0f});
        turret->Fire();
        ASSERT_NE(turret->cable, nullptr);
        turret->cable->Attach(EndAt(post, post->position));
        gTickCount = 1000 + 37 * i;
        // The first Update after the catch picks releaseTick. With a hold of 60 at tick 1000 that
        // is 1060: at 1059 the cable must still live, and at 1060 it is killed.
        turret->Update();
        int32_t hold = turret->releaseTick - gTickCount;
        EXPECT_GE(hold, 6);
        EXPECT_LE(hold, 125);
        holds.insert(hold);
        gTickCount = turret->releaseTick - 1;
        turret->Update();
        EXPECT_EQ(turret->cable->killed, 0);
        gTickCount = turret->releaseTick;
        turret->Update();
        EXPECT_EQ(turret->cable->killed, 1);
        // Killing only marks the cable. The purge clears turret->cable and starts the reload, so
        // both are checked after it.
        PurgeKilledObjects();
        EXPECT_EQ(turret->cable, nullptr);
        EXPECT_EQ(turret->nextFireTick, gTickCount + 120);
        delete turret;
    }
    EXPECT_GT(holds.size(), 5u);

    // Counts from a file that would run past the last tick hold and reload until then.
    HarpoonRecord record = Turret(1, kTargetBombs | kHarpoonExtendedFields);
    record.holdTicks = INT32_MAX;
    record.reloadTicks = INT32_MAX;
    HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(record);
    GameObject* post = MakeAnchor(Vec3{195.0f, 200.0f, 1.0f});
    turret->Fire();
    turret->cable->Attach(EndAt(post, post->position));
    turret->Update();
    // gTickCount is above 1000 here, so adding INT32_MAX would overflow an int32_t; the sum stops
    // at INT32_MAX instead.
    EXPECT_EQ(turret->releaseTick, INT32_MAX);
    // The release tick is out of reach, so the cable is removed by hand to make the turret compute
    // its reload, which stops at the same limit.
    turret->cable->Remove();
    PurgeKilledObjects();
    EXPECT_EQ(turret->nextFireTick, INT32_MAX);
    delete turret;
}

TEST_F(HarpoonTest, TargetsByFlagsWithinTheFixedHeading) {
    // Heading 90 faces -x; the gun's sweep never widens what it may aim at.
    Rider* player = MakeMountedRider(Vec3{185.0f, 200.0f, 0.0f});
    player->playerKind = 1;
    Rider* computer = MakeMountedRider(Vec3{185.0f, 205.0f, 0.0f});
    Rider* walker = MakeRider(Vec3{190.0f, 195.0f, 0.0f}, 0, 1);
    walker->playerKind = 1;
    // This rocket has no rider and must not be chosen, although at about 12 units it is nearer to
    // the turret than the player's at 15.
    Rocket* empty = MakeRocket(Vec3{188.0f, 198.0f, 0.0f});
    // Standing at x = 215, this rider is behind a gun that faces -x, so the heading rules it out.
    Rider* behind = MakeMountedRider(Vec3{215.0f, 200.0f, 0.0f});
    behind->playerKind = 1;
    // No world step runs in this test, so the bounds of riders and rockets are brought up to date
    // by hand.
    for (ListNode* node = gRiders.head; node; node = node->next) {
        static_cast<Rider*>(node)->UpdateBounds();
    }
    for (ListNode* node = gRockets.head; node; node = node->next) {
        static_cast<Rocket*>(node)->UpdateBounds();
    }
    struct Case {
        int32_t flags;
        GameObject* target;
    };
    // The computer-rider flag widens the choice and does not replace it, so the third row still
    // gives the player. The last row finds nothing because no bomb exists.
    const Case cases[] = {
        {kTargetRockets, player->rocket},
        {kTargetMountedRiders, player},
        {kTargetMountedRiders | kTargetComputerRiders, player},
        {kTargetRidersOnFoot, walker},
        {kTargetBombs, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(Turret(1, c.flags));
        turret->yawOffset = 180.0f; // the gun points away: it does not matter
        EXPECT_EQ(turret->ChooseTarget(), c.target);
        delete turret;
    }
    // Computer riders only with their flag; a stealth coat and cycle type 8 hide a rocket.
    player->rocket->coat = kCoatStealth;
    HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(Turret(1, kTargetRockets));
    // The player's rocket is hidden, the computer's needs its flag and the third has no rider, so
    // nothing is left to aim at.
    EXPECT_EQ(turret->FindTarget(gRockets.head), nullptr);
    // With the flag added the computer's rocket becomes a target, until its cycle type is set to 8
    // below.
    turret->targetFlags = kTargetRockets | kTargetComputerRiders;
    EXPECT_EQ(turret->FindTarget(gRockets.head), computer->rocket);
    computer->rocket->cycleType = 8;
    EXPECT_EQ(turret->FindTarget(gRockets.head), nullptr);
    delete turret;
    (void)empty;
}

TEST_F(HarpoonTest, TheGunSweepsToItsHalfAngleAndBack) {
    HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(Turret(1, 0));
    // The gun turns 3 degrees per Update: 15 * 3 = 45 reaches the half angle, where the direction
    // flips, and the next step gives 42.
    for (int i = 0; i < 15; ++i) turret->Update();
    EXPECT_FLOAT_EQ(turret->yawOffset, 45.0f);
    EXPECT_FLOAT_EQ(turret->sweepDirection, -1.0f);
    turret->Update();
    EXPECT_FLOAT_EQ(turret->yawOffset, 42.0f);
    // From 42, 29 steps of 3 take off 87 and end exactly at -45, where the direction flips again.
    for (int i = 0; i < 29; ++i) turret->Update();
    EXPECT_FLOAT_EQ(turret->yawOffset, -45.0f);
    EXPECT_FLOAT_EQ(turret->sweepDirection, 1.0f);
    // The line's near end turns with the gun.
    Vec3 world;
    // The gun stands at -45 degrees here, so the point comes back unchanged only if both
    // conversions apply the same turn.
    turret->LocalToWorld(&world, Vec3{0.0f, 1.0f, 0.0f});
    Vec3 back;
    turret->WorldToLocal(&back, world);
    EXPECT_NEAR(back.y, 1.0f, 1e-5f);
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    // Kind 0 does not sweep although its record has a half angle of 45, and it is not raised to
    // 0.15 as a gun is.
    HarpoonTurret* still = HarpoonTurret::CreateFromRecord(Turret(0, 0));
    still->Update();
    EXPECT_FLOAT_EQ(still->yawOffset, 0.0f);
    EXPECT_EQ(still->gunModel, nullptr);
    EXPECT_FLOAT_EQ(still->position.z, 0.0f); // no gun: stays on the floor
}

TEST_F(HarpoonTest, AKindTwoTurretChainsADispensedBombToACaughtCycleAndReloads) {
    HarpoonRecord record = Turret(2, kTargetRockets);
    record.dispenser.position = Vec3{200.0f, 210.0f, 0.0f};
    record.dispenser.bombKind = 7;
    record.dispenser.count = 5;
    HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(record);
    ASSERT_NE(turret->dispenser, nullptr);
    Rocket* cycle = MakeRocket(Vec3{180.0f, 200.0f, 0.0f});
    gTickCount = 400;
    turret->Fire();
    // The cable is kept in a local variable because the Update below clears turret->cable while
    // the cable itself lives on.
    Cable* cable = turret->cable;
    ASSERT_NE(cable, nullptr);
    cable->Attach(EndAt(cycle, cycle->position));
    // One Update after the catch replaces the turret's end of the cable with an armed bomb from
    // the dispenser. The turret is then free of the cable, so its reload starts at once, without a
    // purge: 400 + 120 = 520.
    turret->Update();
    EXPECT_EQ(turret->cable, nullptr);
    EXPECT_EQ(turret->nextFireTick, 400 + 120);
    ASSERT_NE(cable->endA.object, nullptr);
    EXPECT_EQ(cable->endA.object->tag, FourCharTag("bomb"));
    auto* bomb = static_cast<Bomb*>(cable->endA.object);
    EXPECT_EQ(bomb->armed, 1);
    EXPECT_GE(cable->length, 4.0f);
    EXPECT_EQ(cable->endB.object, cycle);
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(HarpoonTest, ACaughtCycleHangsOnATwoPointBridleTowardsTheTurret) {
    HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(Turret(1, kTargetRockets));
    Rocket* cycle = MakeRocket(Vec3{180.0f, 200.0f, 0.5f});
    turret->Fire();
    Cable* cable = turret->cable;
    cable->Attach(EndAt(cycle, cycle->position));
    // The cycle is about 20 units away, far more than a length of 5, so the cable must be taut and
    // pull.
    cable->SetLength(5.0f);
    // Cleared so that the sum afterwards holds the pull of the cable and nothing else.
    cycle->forceSum = Vec3{};
    cable->ApplyForces(0);
    EXPECT_EQ(cable->taut, 1);
    EXPECT_GT(cycle->forceSum.x, 0.0f); // the turret lies at +x
    EXPECT_FLOAT_EQ(cable->tensionForce.x, cycle->forceSum.x);
    EXPECT_FALSE(std::isnan(cycle->torqueSum.z));
}
