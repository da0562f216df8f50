/*
 * Gives level tests a temporary game directory, a model manager over its own scene, and helpers
 * that build, encode, write and parse level data. A test usually takes SmallLevel, changes it,
 * encodes it and hands the bytes to Parse, or writes them below the root for code that opens
 * files. The game keeps its state in globals, so SetUp saves the directories and the model scene,
 * and TearDown puts them back after the level is gone.
 */
#include "world/levelFixture.h"

#include "front/models/modelCache.h"
#include "front/view/chaseCamera.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/scene3D.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "support/viewTree.h"
#include "world/arena.h"
#include "world/matchServices.h"

#include <cstdio>
#include <filesystem>

void LevelTest::SetUp() {
    root = testsupport::MakeTempDir("levels");
    std::filesystem::create_directories(std::filesystem::path(root) / "levels");
    savedRoot = gRootDirectory;
    savedCdRom = gCdRomDirectory;
    // Both directories lead to the temporary root, so a lookup through either one finds the files
    // of the test.
    gRootDirectory = root;
    gCdRomDirectory = root;
    gInstallationType = 0;
    gGameMode = 0;
    gLoadedMode = -1;
    gNetworkPlay = 0;
    gExtraScenery = 0;
    gOptionFlags = 40;
    gArenaGridWidth = 4;
    gArenaGridHeight = 4;
    // The model manager over a scene of its own, with the generated models and textures.
    EXPECT_TRUE(testsupport::LinkViewData(root));
    savedModelScene = gModelScene;
    ShutdownModelManager();
    modelScene = new Scene3D;
    InitModelManager();
    gModelScene = modelScene;
    port::win32::ResetShownBoxes();
}

void LevelTest::TearDown() {
    // The level goes first, while the model manager and the scene that its models were made in
    // still exist.
    ClearLevel();
    // A level loaded for a local rider leaves a chase camera following it; the rider is the
    // test's own, so neither may outlive the test (the frame loop of a later test would
    // follow a freed object).
    delete gChaseCamera;
    gChaseCamera = nullptr;
    gLocalRider = nullptr;
    gPlayerOneRecord = nullptr;
    gNetworkPlay = 0;
    ShutdownModelManager();
    // The manager is shut down before its scene is deleted, and started again for the tests that
    // follow.
    delete modelScene;
    modelScene = nullptr;
    InitModelManager();
    gModelScene = savedModelScene;
    port::win32::ResetShownBoxes();
    gRootDirectory = savedRoot;
    gCdRomDirectory = savedCdRom;
}

void LevelTest::ClearLevel() {
    // Set by hand so that UnloadLevel finds a level marked as loaded, even when a test went
    // through Parse or loaded nothing.
    gLevelLoaded = 1;
    UnloadLevel(0);
}

std::vector<uint8_t> LevelTest::Encode(const LevelFile& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The function returns a value, so a fatal ASSERT cannot be used here; a failed encoding is
    // reported and the test goes on.
    EXPECT_TRUE(file.Encode(&bytes, &error)) << error;
    return bytes;
}

void LevelTest::WriteLevelFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = root + "/levels/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failure here leaves this helper but not the test that called it.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int LevelTest::Parse(const std::vector<uint8_t>& bytes) {
    // Room for one more byte keeps the buffer real even for an empty file.
    std::vector<uint8_t> copy;
    copy.reserve(bytes.size() + 1);
    copy.insert(copy.end(), bytes.begin(), bytes.end());
    MemoryStream stream(std::move(copy));
    return ParseLevelFile(&stream, "test.dat");
}

WallRecord WallFrom(float ax, float ay, float bx, float by, int kind, float top) {
    WallRecord w;
    w.endA = Vec2{ax, ay};
    w.endB = Vec2{bx, by};
    w.kind = kind;
    w.top = top;
    return w;
}

LevelFile LevelTest::SmallLevel(int mode) {
    LevelFile f;
    f.header.mode = mode;
    f.header.timeLimit = 18000;
    f.header.laps = 3;
    f.header.gatesPerLap = 2;
    // The two gates of a lap are numbers 5 and 4, in that order. No gate record is included, so a
    // test that needs the gates adds them.
    f.header.gateOrder[0] = 5;
    f.header.gateOrder[1] = 4;
    ArenaRecord arena;
    arena.gridWidth = 2;
    arena.gridHeight = 2;
    // The last of the four cells of the 2 by 2 grid.
    arena.cells[3] = 2;
    f.records.push_back(arena);
    // Each wall starts where the one before it ends, which closes a square from 10 to 200 around
    // the start marker at (50, 50).
    f.records.push_back(WallFrom(10, 10, 10, 200));
    f.records.push_back(WallFrom(10, 200, 200, 200));
    f.records.push_back(WallFrom(200, 200, 200, 10));
    f.records.push_back(WallFrom(200, 10, 10, 10));
    MarkerRecord start;
    start.kind = 0;
    start.position = Vec3{50, 50, 0};
    start.startSlot = 1;
    f.records.push_back(start);
    return f;
}

int ListLength(const IntrusiveList<ListNode>& list) {
    int n = 0;
    for (ListNode* node = list.head; node; node = node->next) ++n;
    return n;
}
