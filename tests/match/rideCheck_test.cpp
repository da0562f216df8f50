// The ride check: a player's rider on a cycle in a generated war level, driven by a scripted
// control word through the whole frame loop: thrust, lean, a cable fired at a post, held,
// released. The run must behave, and replay bit for bit after an unload and in a new process.
#include "match/cable.h"
#include "match/hook.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "port/win32/messageBox.h"
#include "sampleLevelFixture.h"
#include "support/childProcess.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/vecOps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr uint32_t kAccel = 0x200;
constexpr uint32_t kFireRight = 0x2;
constexpr uint32_t kJoinRelease = 0x100;
constexpr int32_t kRideTicks = 600;
constexpr int32_t kFireTick = 40;
constexpr int32_t kReleaseTick = 420;
constexpr float kPostOffset = 12.0f;

// The scripted control word of a tick.
uint32_t RideWord(int32_t tick) {
    uint32_t word = tick < 480 ? kAccel : 0;
    if (tick >= kFireTick && tick < kFireTick + 8) word |= kFireRight;
    if (tick >= 30 && tick < 45) word |= kControlLeanLeft;
    if (tick >= 45 && tick < 60) word |= kControlLeanRight;
    if (tick >= 200 && tick < 240) word |= kControlLeanLeft;
    if (tick >= 260 && tick < 300) word |= kControlLeanRight;
    if (tick >= kReleaseTick && tick < kReleaseTick + 6) word |= kJoinRelease;
    return word;
}

// Hands the script's word instead of the input manager's.
class ScriptedController : public Controller {
public:
    void SetControlWord(uint32_t) override {
        controlWord = RideWord(gTickCount);
        if (enabled && rider) SetRiderControlWord(rider, controlWord);
    }
};

// What one ride showed.
struct RideResult {
    uint64_t digest = 0;
    Vec3 start{};
    Vec3 forward{};
    Vec3 afterThrust{};
    int32_t fullThrust = 0;
    int32_t caughtPost = 0;
    int32_t taut = 0;
    float headingAtCatch = 0.0f;
    float headingTurned = 0.0f;
    int32_t cablesLeft = -1;
    int32_t hooksLeft = -1;
    int32_t internalErrors = 0;
};

int32_t Count(const IntrusiveList<ListNode>& list) {
    int32_t n = 0;
    for (ListNode* node = list.head; node; node = node->next) ++n;
    return n;
}

float Heading(RigidBody* body) {
    Vec3 forward;
    body->GetForwardAxis(&forward);
    return FloatAtan2(-forward.x, forward.y) * 57.29578f;
}

float HeadingDifference(float a, float b) {
    float d = a - b;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

class RideCheck : public SampleLevelFixture {
protected:
    void SetUp() override {
        SampleLevelFixture::SetUp();
        WriteLevelWithPosts();
    }

    // The sample's first war level, without its computer riders, with a row of posts to the
    // right of start 1.
    void WriteLevelWithPosts() {
        const mkdata::SampleLevel* sample = FindSampleLevel(mkdata::LevelMode::kWar);
        ASSERT_NE(sample, nullptr);
        LevelFile file = sample->file;
        for (LevelRecord& record : file.records) {
            if (auto* marker = std::get_if<MarkerRecord>(&record)) {
                if (marker->kind == 0 && marker->startSlot == 1) startPoint = marker->position;
                // The player rides alone: a computer rider's cables would be counted with the
                // player's, and its hits would change the ride.
                if (marker->kind == 0 && marker->riderType >= 0) {
                    marker->riderType = -1;
                    marker->flags = 2;
                }
            }
        }
        // A row of posts right of the start. A hook in flight bounces off wall faces before
        // its line can reach a fence's own posts, so the posts stand free.
        float x = startPoint.x + kPostOffset;
        for (int i = 0; i < 56; ++i) {
            PillarRecord post;
            post.position = Vec3{x, startPoint.y - 5.0f + 0.9f * static_cast<float>(i), 0.0f};
            post.type = 0;
            file.records.push_back(post);
        }
        circuit = sample->plan.circuitIndex + 1;
        levelNumber = sample->plan.levelNumber;
        WriteLevel(file, sample->fileName);
    }

    // One ride from loading the level to the end of the script.
    RideResult Ride() {
        RideResult result;
        UsePlayerRider(1, 2, 0, new ScriptedController);
        gGameMode = kModeWar;
        gRandomSeed = 12345;
        int32_t boxesBefore = port::win32::ShownBoxCount();
        LoadLevel(0, kModeWar, circuit, levelNumber, 0, 0);
        ResetSimulationClock();
        gPlayStarted = 1;
        Rocket* rocket = rider->rocket;
        if (!rocket) {
            ADD_FAILURE() << "the player's rider has no cycle";
            return result;
        }
        result.start = rocket->position;
        rocket->GetForwardAxis(&result.forward);
        SimulationDigest digest;
        for (int32_t tick = 0; tick < kRideTicks; tick += 2) {
            StepWorld(2);
            if (rider->rocket != rocket) break;
            digest.Add(rocket);
            digest.Add(rider);
            if (tick + 2 == kFireTick) {
                result.afterThrust = rocket->position;
                result.fullThrust = rocket->engineState == kEngineFullThrust;
            }
            Cable* cable = rocket->cables[1];
            if (cable && cable->attached && cable->endB.object &&
                cable->endB.object->tag == FourCharTag("pill")) {
                if (!result.caughtPost) result.headingAtCatch = Heading(rocket);
                result.caughtPost = 1;
                result.taut |= cable->taut;
                float turned = FloatAbs(HeadingDifference(Heading(rocket), result.headingAtCatch));
                if (turned > result.headingTurned) result.headingTurned = turned;
            }
        }
        result.digest = digest.value;
        result.cablesLeft = Count(gCables);
        result.hooksLeft = Count(gHooks);
        result.internalErrors = InternalErrorsSince(boxesBefore);
        gPlayStarted = 0;
        UnloadLevel(0);
        return result;
    }

    int circuit = 1, levelNumber = 1;
    Vec3 startPoint{};
};

} // namespace

TEST_F(RideCheck, ThrustCableHoldAndReleaseReplayBitForBit) {
    RideResult first = Ride();
    // Full thrust along the heading the cycle started with.
    EXPECT_EQ(first.fullThrust, 1);
    Vec3 moved = Sub(first.afterThrust, first.start);
    moved.z = 0.0f;
    float distance = FloatSqrt(Dot(moved, moved));
    EXPECT_GT(distance, 2.0f);
    EXPECT_GT(Dot(moved, first.forward), 0.9f * distance);
    // The cable caught a post and pulled: taut, and the path bent.
    EXPECT_EQ(first.caughtPost, 1);
    EXPECT_EQ(first.taut, 1);
    EXPECT_GT(first.headingTurned, 10.0f);
    // Released: nothing is left of it.
    EXPECT_EQ(first.cablesLeft, 0);
    EXPECT_EQ(first.hooksLeft, 0);
    EXPECT_EQ(first.internalErrors, 0);

    // The same rider rides again after the unload (its reset) and agrees bit for bit.
    RideResult second = Ride();
    EXPECT_EQ(second.digest, first.digest);
    EXPECT_EQ(second.internalErrors, 0);

    // So does a new process.
    const std::string out = root + "/digest.txt";
    const testsupport::ChildResult child = testsupport::RunTestInChild(
        "RideCheck.DigestForAnotherProcess", {{"RIDE_CHECK_DIGEST", out}});
    ASSERT_TRUE(child.exited && child.exitCode == 0);
    std::ifstream in(out);
    unsigned long long other = 0;
    in >> other;
    EXPECT_EQ(other, first.digest);
}

TEST_F(RideCheck, DigestForAnotherProcess) {
    const char* out = std::getenv("RIDE_CHECK_DIGEST");
    if (!out) GTEST_SKIP() << "run by the ride check in a new process";
    RideResult result = Ride();
    std::ofstream(out) << result.digest << "\n";
}

namespace {

// A generated war level that holds the heavy rider and riders that wait for it.
const mkdata::SampleLevel* WarLevelWithWaitingRiders() {
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        if (level.plan.mode != mkdata::LevelMode::kWar || level.plan.network) continue;
        for (const LevelRecord& record : level.file.records) {
            const auto* marker = std::get_if<MarkerRecord>(&record);
            if (marker && marker->riderType == kRiderTypeHeavy) return &level;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(RideCheck, TheHeavyRiderGoingDownReleasesTheWaitingRiders) {
    const mkdata::SampleLevel* sample = WarLevelWithWaitingRiders();
    ASSERT_NE(sample, nullptr);
    WriteLevel(*sample);
    gGameMode = kModeWar;
    LoadLevel(0, kModeWar, sample->plan.circuitIndex + 1, sample->plan.levelNumber, 0, 0);

    Rider* heavy = nullptr;
    std::vector<Controller*> waiting;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        if (rider->riderType == kRiderTypeHeavy) heavy = rider;
        if (rider->controller && !rider->controller->enabled) waiting.push_back(rider->controller);
    }
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy->teamId, 0);
    ASSERT_NE(heavy->rocket, nullptr);
    EXPECT_EQ(heavy->hidden, 1); // the heavy rider is not drawn on cycle type 4
    ASSERT_EQ(waiting.size(), 2u);
    Vec3 before = waiting[0]->rider->rocket->position;

    EXPECT_EQ(heavy->Damage(2.0f), 1);
    EXPECT_EQ(waiting[0]->enabled, 1);
    EXPECT_EQ(waiting[1]->enabled, 1);
    Vec3 after = waiting[0]->rider->rocket->position;
    EXPECT_TRUE(after.x != before.x || after.y != before.y);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}
