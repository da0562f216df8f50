#include "platform/core/deterministicRandom.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/worldFixture.h"

#include "support/childProcess.h"
#include "support/golden.h"

#include <bit>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A ball that integrates, bounces off the floor, a wall and the other balls every tick.
class Ball : public SphereBody {
public:
    explicit Ball(const Vec3& at) : SphereBody(at, 1.0f) {
        applyContacts = true;
        SetPhaseFlags(0x4E);
        gBombs.Append(this);
    }
    ~Ball() override { gBombs.Remove(this); }

    void ApplyForces(int) override { ApplyForceAtPoint({0, 0, -30.0f * mass}, position); }
    void IntegrateHalfStep() override {
        CommitCollisionShapes();
        SaveAndIntegrate(1.0f / 120.0f);
    }
    void IntegrateFullStep() override {
        IntegrateFromSaved(1.0f / 60.0f);
        UpdateBounds();
    }
    void CollideWithWorld() override {
        CollideBombWithBombs(this, sweepBounds);
        CollideBoxesWithWorld(this, sweepBounds, 0.8f);
        PushBoxesOutOfWorld(this, sweepBounds);
    }
};

// Runs 24 balls for 240 ticks and returns the bit patterns of every position.
std::vector<uint32_t> Simulate() {
    WallSegment wall;
    wall.Set({40, 0}, {0, 0}, 0.0f, 10.0f); // front faces +y
    AddWallCollider(&wall, nullptr, 7);
    std::vector<std::unique_ptr<Ball>> balls;
    gTickCount = 0;
    for (int i = 0; i < 24; ++i) {
        balls.push_back(std::make_unique<Ball>(Vec3{2.0f + 1.5f * i, 3.0f + (i % 3), 4.0f}));
        float vy = static_cast<float>(DeterministicRandom(uint32_t(i)) % 21) - 20.0f;
        balls.back()->ApplyImpulse({0, vy * 6.0f, 0}, {0, 0, 0});
        balls.back()->UpdateBounds();
    }
    StepWorld(240);
    std::vector<uint32_t> bits;
    for (const auto& ball : balls) {
        for (float v : {ball->position.x, ball->position.y, ball->position.z})
            bits.push_back(std::bit_cast<uint32_t>(v));
    }
    balls.clear();
    RemoveWallCollider(&wall);
    return bits;
}

class DeterminismTest : public WorldTest {};
class DeterminismChild : public WorldTest {};

std::vector<uint32_t> ReadBits(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint32_t> bits;
    uint32_t word = 0;
    while (in.read(reinterpret_cast<char*>(&word), sizeof word)) bits.push_back(word);
    return bits;
}

} // namespace

TEST_F(DeterminismTest, SameStartGivesBitIdenticalWorlds) {
    std::vector<uint32_t> first = Simulate();
    // Allocate in between so that the second run's objects lie at other addresses.
    std::vector<std::unique_ptr<char[]>> padding;
    for (int i = 0; i < 32; ++i) padding.push_back(std::make_unique<char[]>(200 + i));
    std::vector<uint32_t> second = Simulate();
    EXPECT_EQ(first, second);
    // The balls did move and bounce: none is left where it started or below the floor.
    for (size_t i = 2; i < first.size(); i += 3) {
        EXPECT_GE(std::bit_cast<float>(first[i]), -0.01f);
    }
    for (size_t i = 1; i < first.size(); i += 3) {
        EXPECT_GE(std::bit_cast<float>(first[i]), 0.9f) << "through the wall";
    }
}

// Run in a child only: writes the state bits of its run to the file it is given.
TEST_F(DeterminismChild, WritesItsRun) {
    const char* out = std::getenv("VESKER_DETERMINISM_OUT");
    if (!out) GTEST_SKIP() << "runs only as the child of AnotherProcessGivesTheSameBits";
    std::vector<uint32_t> bits = Simulate();
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bits.data()),
               static_cast<std::streamsize>(bits.size() * sizeof(uint32_t)));
}

TEST_F(DeterminismTest, AnotherProcessGivesTheSameBits) {
    const std::string path = testsupport::MakeTempDir("determinism") + "/run.bin";
    testsupport::ChildResult child = testsupport::RunTestInChild(
        "DeterminismChild.WritesItsRun", {{"VESKER_DETERMINISM_OUT", path}});
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
    std::vector<uint32_t> here = Simulate();
    EXPECT_EQ(ReadBits(path), here);
    EXPECT_EQ(here.size(), 72u);
}
