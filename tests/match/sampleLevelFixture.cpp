/*
 * Gives each test a world of its own for playing sample levels, and folds the state of bodies and
 * particles into a digest. SetUp points the global directories at a temporary tree and rebuilds
 * the phase lists. A test then writes a level, asks for the player's rider and runs the
 * simulation. TearDown unloads the level while rider and controller still exist, frees them, and
 * puts the directories back.
 */
#include "sampleLevelFixture.h"

#include "match/particlePool.h"
#include "match/playState.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"

#include <filesystem>
#include <fstream>
#include <vector>

// The digest depends on the order of the words, so two digests compare only if their fields were
// added in the same order. Floats go in by their bits, so even a difference in the last place
// shows.
void SimulationDigest::Add(const RigidBody* body) {
    Add(body->position);
    Add(body->orientation.w);
    Add(body->orientation.x);
    Add(body->orientation.y);
    Add(body->orientation.z);
    Add(body->velocity);
    Add(body->angularVelocity);
}

// Live particles are added in slot order, so the same particles in other slots give another
// digest. An empty pool still adds its count, while a null pool adds nothing.
void SimulationDigest::Add(const ParticlePool* pool) {
    if (!pool) return;
    Add(pool->liveCount);
    for (int32_t i = 0; i < pool->capacity; ++i) {
        if (!pool->particles[i].inUse) continue;
        Add(pool->particles[i].position);
        Add(pool->particles[i].expiry);
    }
}

void SampleLevelFixture::SetUp() {
    root = testsupport::MakeTempDir("sample-level");
    std::filesystem::create_directories(std::filesystem::path(root) / "levels");
    savedRoot = gRootDirectory;
    savedCdRom = gCdRomDirectory;
    gRootDirectory = root;
    gCdRomDirectory = root;
    gInstallationType = 0;
    gNetworkPlay = 0;
    gLoadedMode = -1;
    gOptionFlags = 40; // the settings' defaults: flails in the arenas
    port::win32::ResetShownBoxes();
    // Lists left by earlier code are dropped first, so the test starts with empty ones.
    DestroyPhaseLists();
    CreatePhaseLists();
}

void SampleLevelFixture::TearDown() {
    if (gLevelLoaded) UnloadLevel(0);
    delete gChaseCamera;
    gChaseCamera = nullptr;
    // The controller was attached to the rider, so it goes before him.
    delete controller;
    controller = nullptr;
    delete rider;
    rider = nullptr;
    gLocalRider = nullptr;
    // The record is a member of the fixture, so the global must let go of it before the fixture is
    // destroyed.
    gPlayerOneRecord = nullptr;
    gPlayStarted = 0;
    DestroyPhaseLists();
    gRootDirectory = savedRoot;
    gCdRomDirectory = savedCdRom;
}

void SampleLevelFixture::WriteLevel(const LevelFile& file, const std::string& fileName) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed assertion leaves only this function: no file is written, and the calling test goes
    // on unless it checks for the failure.
    ASSERT_TRUE(file.Encode(&bytes, &error)) << error;
    // The stream is a temporary, so the file is closed and complete when the statement ends. SetUp
    // has already made the directory.
    std::ofstream(root + "/levels/" + fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Takes ownership of the controller in either case. Only the first call's kind, types and
// controller count; a later call deletes its controller and returns the same rider.
Rider* SampleLevelFixture::UsePlayerRider(int32_t playerKind, int32_t riderType, int32_t cycleType,
                                          Controller* newController) {
    if (!rider) {
        record.playerKind = playerKind;
        record.riderType = riderType;
        record.cycleType = cycleType;
        rider = Rider::CreateForPlayer(&record);
        controller = newController;
        controller->Attach(rider);
    } else {
        delete newController;
    }
    gPlayerOneRecord = &record;
    gLocalRider = rider;
    return rider;
}

int32_t SampleLevelFixture::InternalErrorsSince(int32_t boxCount) {
    int32_t errors = 0;
    // The count is used as an index: with 2 boxes before and 5 now, boxes 2, 3 and 4 are examined.
    for (int i = boxCount; i < port::win32::ShownBoxCount(); ++i) {
        errors += port::win32::GetShownBox(i).caption == "Internal error";
    }
    return errors;
}

// Returns the first match in the generated order, or null when there is none, which callers must
// check.
const mkdata::SampleLevel* FindSampleLevel(mkdata::LevelMode mode, int circuit, int level) {
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.plan.mode == mode && !sample.plan.network &&
            (circuit < 0 || sample.plan.circuitIndex == circuit) &&
            (level < 0 || sample.plan.levelNumber == level)) {
            return &sample;
        }
    }
    return nullptr;
}
