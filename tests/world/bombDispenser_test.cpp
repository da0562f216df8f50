/*
 * Drives bomb dispensers in both ways of working: holding a bomb until it is taken, and launching
 * bombs with a speed, a spread and sometimes a fuse. CreateFromRecord turns a record into a
 * dispenser, and bombs then come from Update, which counts ticks, or straight from Dispense. The
 * results depend on globals that the tests set first: gPlayStarted lets Update produce, gGameMode
 * decides whether balls are left to the rules, and gTickCount is the base of fuse deadlines. Bombs
 * are counted from zero, so each test needs a fresh world.
 */
#include "world/objectsFixture.h"

#include <cstdint>

#include "front/models/modelInstance.h"
#include "platform/core/floatMath.h"
#include "platform/core/ptrArray.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/frontServices.h"
#include "world/matchServices.h"

namespace {

// Leaves fuse, first delay and launch speed at the record's own defaults; tests that need other
// values fill in a record themselves.
BombDispenser* MakeDispenser(int32_t bombKind, int32_t mode, int32_t count, int32_t interval,
                             float heading = 0.0f, float spread = 180.0f) {
    DispenserRecord record;
    record.position = Vec3{100, 100, 0};
    record.heading = heading;
    record.bombKind = bombKind;
    record.mode = mode;
    record.count = count;
    record.interval = interval;
    record.spread = spread;
    return BombDispenser::CreateFromRecord(record);
}

// The sign bit makes the mode negative (0x80000002), which says that the record carries launch
// values. Without it the dispenser takes the default ones and sets the bit itself.
constexpr int32_t kLaunching = 0x2 | int32_t(0x80000000u); // with launch values

} // namespace

using DispenserTest = ObjectsTest;

TEST_F(DispenserTest, LaunchWithoutSpreadFollowsTheHeading) {
    for (float heading : {0.0f, 30.0f, 200.0f}) {
        SCOPED_TRACE(heading);
        BombDispenser* dispenser = MakeDispenser(0, kLaunching, 1, 10, heading, 0.0f);
        Bomb* bomb = dispenser->Dispense(5);
        ASSERT_NE(bomb, nullptr);
        EXPECT_EQ(bomb->owner, dispenser);
        EXPECT_EQ(dispenser->heldBomb, nullptr);
        Vec2 along;
        Vec2FromHeading(along, heading);
        const float speed = 10.0f;
        // Leaves at the launch speed, 60 degrees up, along the heading.
        EXPECT_NEAR(Vec3Length(bomb->velocity), speed, 1e-3f);
        // For speed 10 at 60 degrees, z is about 8.66 and the part along the ground is 5.
        EXPECT_NEAR(bomb->velocity.z, speed * SinDegrees(60.0f), 1e-3f);
        EXPECT_NEAR(bomb->velocity.x, along.x * speed * CosDegrees(60.0f), 1e-3f);
        EXPECT_NEAR(bomb->velocity.y, along.y * speed * CosDegrees(60.0f), 1e-3f);
        // The bomb goes first, as its owner still points to the dispenser.
        delete bomb;
        delete dispenser;
    }
}

TEST_F(DispenserTest, SpreadTurnsTheLaunchByTheDrawAroundTheHeading) {
    BombDispenser* dispenser = MakeDispenser(0, kLaunching, 1, 10, 0.0f, 180.0f);
    bool left = false, right = false;
    for (uint32_t salt = 0; salt < 16; ++salt) {
        // Tick and salt change together so that the sixteen draws differ.
        gTickCount = int32_t(salt * 7);
        Bomb* bomb = dispenser->Dispense(salt);
        ASSERT_NE(bomb, nullptr);
        // The heading is 0, so x is purely the sideways part. With 5 units of ground speed, a
        // value beyond 1 means a turn of more than about 11 degrees.
        left = left || bomb->velocity.x < -1.0f;
        right = right || bomb->velocity.x > 1.0f;
        delete bomb;
    }
    EXPECT_TRUE(left && right);
}

TEST_F(DispenserTest, HoldingDispenserWaitsWhileItsBombIsTaken) {
    gPlayStarted = 1;
    BombDispenser* dispenser = MakeDispenser(0, 0, 99, 300);
    dispenser->Update();
    Bomb* first = dispenser->heldBomb;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->holder, dispenser);
    EXPECT_EQ(first->model->parent, dispenser->model);
    // More ticks than the interval of 300, yet no second bomb appears while the first is held.
    for (int i = 0; i < 400; ++i) dispenser->Update();
    EXPECT_EQ(gBombCount, 1);
    EXPECT_EQ(dispenser->Dispense(0), first); // the held bomb is what it gives
    dispenser->ReleaseBomb();
    EXPECT_EQ(first->holder, nullptr);
    EXPECT_EQ(first->model->parent, nullptr);
    // The interval runs in full after the release: 299 ticks bring nothing and the 300th makes the
    // next bomb.
    for (int i = 0; i < 299; ++i) dispenser->Update();
    EXPECT_EQ(gBombCount, 1);
    dispenser->Update();
    EXPECT_EQ(gBombCount, 2);
    // Two bombs were made, so 99 falls to 97. Handing out the held bomb through Dispense costs
    // nothing more.
    EXPECT_EQ(dispenser->remaining, 97);
    // A held bomb that is deleted lets its dispenser go.
    delete dispenser->heldBomb;
    EXPECT_EQ(dispenser->heldBomb, nullptr);
}

TEST_F(DispenserTest, BallGameDispensersLeaveBallsToTheRules) {
    gGameMode = 0;
    gPlayStarted = 1;
    BombDispenser* balls = MakeDispenser(0, kLaunching, 5, 1);
    BombDispenser* mines = MakeDispenser(8, kLaunching, 3, 1);
    // The record asked for 5 balls, but in this game mode the ball dispenser starts empty; mines
    // keep their count.
    EXPECT_EQ(balls->remaining, 0);
    EXPECT_EQ(mines->remaining, 3);
    for (int i = 0; i < 10; ++i) {
        balls->Update();
        mines->Update();
    }
    // Ten ticks at interval 1 would be enough for ten mines, so the count of 3 is what stops it.
    // Both dispensers stay in the world after running out.
    EXPECT_EQ(gBombCount, 3);
    EXPECT_EQ(gDispenserCount, 2);
}

TEST_F(DispenserTest, NothingBeforeTheStartNorAtTheCap) {
    BombDispenser* dispenser = MakeDispenser(0, kLaunching, 30, 1);
    for (int i = 0; i < 5; ++i) dispenser->Update();
    EXPECT_EQ(gBombCount, 0);
    gPlayStarted = 1;
    std::vector<Bomb*> filler;
    // The filler stands well away from the dispenser at 100, 100.
    for (int i = 0; i < kMaxBombs; ++i) filler.push_back(Bomb::Create(0, Vec3{300, 300, 0}));
    dispenser->Update();
    EXPECT_EQ(gBombCount, kMaxBombs);
    EXPECT_EQ(dispenser->Dispense(0), nullptr);
    // Its countdown ran out: it tries again every tick until there is room.
    delete filler.back();
    dispenser->Update();
    EXPECT_EQ(gBombCount, kMaxBombs);
    // Only the successful try is charged, 30 to 29; the tries made before the start and at the cap
    // cost nothing.
    EXPECT_EQ(dispenser->remaining, 29);
}

TEST_F(DispenserTest, LaunchedTimedBombArmsWithItsDefaultFuse) {
    DispenserRecord record;
    record.position = Vec3{100, 100, 0};
    record.bombKind = 7;
    record.mode = kLaunching; // negative: the record carries launch values
    record.fuse = -1;
    BombDispenser* dispenser = BombDispenser::CreateFromRecord(record);
    // Read before Dispense, because the deadline counts from the tick of the launch.
    int32_t now = gTickCount;
    Bomb* bomb = dispenser->Dispense(0);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->armed, 1);
    // The record's fuse of -1 selects the default of this kind, 300 ticks.
    EXPECT_EQ(bomb->fuseDeadline, now + 300);
}

TEST_F(DispenserTest, FirstDelayAndPreloading) {
    DispenserRecord record;
    record.bombKind = 2;
    record.mode = 0x40000000;
    record.firstDelay = 45;
    record.count = 1;
    BombDispenser* dispenser = BombDispenser::CreateFromRecord(record);
    EXPECT_EQ(dispenser->countdown, 45);
    EXPECT_NE(dispenser->mode & int32_t(0x80000000u), 0); // launch values are the defaults
    EXPECT_FLOAT_EQ(dispenser->launchSpeed, 10.0f);
    // The preload makes the models and gives them straight back: none stays listed.
    int32_t listed = gSceneModels->count;
    PreloadDispenserModels();
    EXPECT_EQ(gSceneModels->count, listed);
    record.bombKind = 10;
    EXPECT_EQ(BombDispenser::CreateFromRecord(record), nullptr);
    // A first delay at the counter's end makes a bomb at once and does not wrap.
    record.bombKind = 0;
    // Taking one from INT32_MIN would overflow a signed integer, so the countdown has to be tested
    // before it is lowered.
    record.firstDelay = INT32_MIN;
    gPlayStarted = 1;
    BombDispenser* eager = BombDispenser::CreateFromRecord(record);
    eager->Update();
    EXPECT_EQ(gBombCount, 1);
    // After the bomb the countdown restarts from the interval, not from the first delay.
    EXPECT_EQ(eager->countdown, eager->interval);
}
