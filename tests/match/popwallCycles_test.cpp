// Pop-up walls against real cycles and cables: the slow and fast walls' thresholds come from
// the cycle's own top speeds, a computer rider's cycle always sets them off, and a cable fixed
// to a wall goes when the wall sinks out of sight.
#include "match/riderFixture.h"

#include "world/cableEnd.h"
#include "world/pillar.h"
#include "world/popwall.h"

namespace {

class PopWallCyclesTest : public RiderTest {
protected:
    void TearDown() override {
        PurgeKilledObjects();
        DeleteAllListed(gCables);
        DeleteAllListed(gPopWalls);
        DeleteAllListed(gPillars);
        RiderTest::TearDown();
    }
    static PopWall* Make(int32_t type) {
        PopWallRecord record;
        record.position = Vec3{100.0f, 100.0f, 0.0f};
        record.type = type;
        record.triggerSpeed = 5.0f;
        return PopWall::CreateFromRecord(record);
    }
};

TEST_F(PopWallCyclesTest, CyclesSetOffSlowAndFastWallsByTheirOwnTopSpeeds) {
    // Speeds as fractions between the cycle's thresholds: slow walls drop below the middle
    // of idle and cruise, fast walls at the middle of cruise and full thrust or above.
    enum Speed { kStill, kBelowSlow, kAboveSlow, kBelowFast, kAtFast };
    const struct {
        int32_t type;
        int32_t isPlayer;
        Speed speed;
        int expected;
    } cases[] = {
        {3, 1, kStill, 1},     {3, 1, kBelowSlow, 1}, {3, 1, kAboveSlow, 0}, {3, 1, kAtFast, 0},
        {4, 1, kStill, 0},     {4, 1, kBelowFast, 0}, {4, 1, kAtFast, 1},    {3, 0, kAtFast, 1},
        {4, 0, kStill, 1},                         // a computer rider's cycle, at any speed
        {0, 1, kBelowSlow, 0}, {1, 0, kAtFast, 0}, // walls that are not set off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " player " << c.isPlayer << " speed " << int(c.speed));
        PopWall* wall = Make(c.type);
        Rider* rider = MakeRider(Vec3{100.0f, 95.0f, 0.0f}, 0, c.isPlayer);
        rider->playerKind = c.isPlayer; // as a player's record gives it
        Rocket* cycle = MakeRocket(Vec3{100.0f, 95.0f, 0.0f});
        rider->PlaceOnRocket(cycle);
        float idle = 0.0f, cruise = 0.0f, full = 0.0f;
        cycle->GetTopSpeeds(&idle, &cruise, &full);
        ASSERT_LT(idle, cruise);
        ASSERT_LT(cruise, full);
        const float slow = (idle + cruise) / 2.0f;
        const float fast = (cruise + full) / 2.0f;
        const float speeds[] = {0.0f, slow - 0.5f, slow + 0.5f, fast - 0.5f, fast + 0.01f};
        cycle->velocity = Vec3{0.0f, speeds[c.speed], 0.0f};
        EXPECT_EQ(wall->IsTriggered(gRockets.head), c.expected);
        // Out of the wall's reach nothing counts.
        cycle->position = Vec3{100.0f, 120.0f, 0.0f};
        EXPECT_EQ(wall->IsTriggered(gRockets.head), 0);
        rider->PlaceOnRocket(nullptr);
        delete cycle;
        delete rider;
        delete wall;
    }
}

TEST_F(PopWallCyclesTest, ACableFixedToAWallGoesWhenTheWallSinksOutOfSight) {
    PopWall* wall = Make(3);
    Pillar* post = Pillar::Create(0, Vec3{100.0f, 110.0f, 0.0f});
    CableEnd onWall;
    onWall.localPoint = Vec3{0.0f, 0.0f, 3.0f};
    onWall.AttachAtLocalPoint(wall);
    CableEnd onPost;
    onPost.localPoint = Vec3{0.0f, 0.0f, 3.0f};
    onPost.AttachAtLocalPoint(post);
    Cable* cable = Cable::Create(0, nullptr, onWall, onPost);
    ASSERT_EQ(wall->attachmentCount, 1);
    ASSERT_EQ(wall->state, 4);
    wall->triggered = 1; // a slow cycle came by: the wall drops at a quarter per tick
    std::vector<int32_t> steps;
    for (int i = 0; i < 4; ++i) {
        wall->Update();
        steps.push_back(wall->step);
        if (wall->step > 0) {
            EXPECT_EQ(cable->killed, 0);
        }
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(cable->killed, 1);
    PurgeKilledObjects();
    EXPECT_EQ(wall->attachmentCount, 0);
}

} // namespace
