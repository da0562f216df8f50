// Shared set-up of the tests that play generated sample levels through the frame loop: a
// private data tree the levels are written into, a clean world and phase lists, the
// player's rider with a controller of the test's own, and a digest of the simulation.
#pragma once

#include "match/rider.h"
#include "sampleLevels.h"
#include "world/controller.h"
#include "world/level.h"
#include "world/matchServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

class ParticlePool;

// FNV-1a over 32-bit words: equal digests mean bit-identical runs.
struct SimulationDigest {
    uint64_t value = 1469598103934665603ull;
    void Add(uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value ^= (word >> (8 * i)) & 0xFFu;
            value *= 1099511628211ull;
        }
    }
    void Add(int32_t word) { Add(static_cast<uint32_t>(word)); }
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Add(bits);
    }
    void Add(const Vec3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    // Pose and motion of a body.
    void Add(const RigidBody* body);
    // The live particles of a pool (none when there is no pool).
    void Add(const ParticlePool* pool);
};

class SampleLevelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a level into the tree's "levels" directory under its sample name.
    void WriteLevel(const LevelFile& file, const std::string& fileName);
    void WriteLevel(const mkdata::SampleLevel& sample) { WriteLevel(sample.file, sample.fileName); }
    // The player's rider (made on the first call, with the controller, which the fixture
    // then owns), made the local rider of player one.
    Rider* UsePlayerRider(int32_t playerKind, int32_t riderType, int32_t cycleType,
                          Controller* newController);
    // The "Internal error" boxes shown since the given box count.
    static int32_t InternalErrorsSince(int32_t boxCount);

    std::string root, savedRoot, savedCdRom;
    PlayerRecord record;
    Rider* rider = nullptr;
    Controller* controller = nullptr;
};

// The first sample level of the mode (not a network level) on the circuit and level number;
// any circuit or level where they are -1.
const mkdata::SampleLevel* FindSampleLevel(mkdata::LevelMode mode, int circuit = -1,
                                           int level = -1);
