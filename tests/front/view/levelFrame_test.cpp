// A generated war level as the game shows it: loaded from its file with the generated models,
// scripts and sky, the riders left on their cycles at their start markers (no controller
// drives them), 90 ticks through the frame loop, then one frame from the chase camera behind
// the first rider (exact 16-bit golden).
#include "front/view/viewFixture.h"

#include "animationData.h"
#include "front/view/chaseCamera.h"
#include "front/view/sceneRenderer.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "port/win32/messageBox.h"
#include "sampleLevels.h"
#include "support/golden.h"
#include "viewData.h"
#include "world/animationLibrary.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class LevelFrameTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        std::string error;
        ASSERT_TRUE(mkdata::WriteAnimations(root, &error)) << error;
        FreeAnimations();
        savedMode = gGameMode;
        savedCircuit = gCircuitIndex;
        savedLevel = gLevelNumber;
        savedOptions = gOptionFlags;
        savedScenery = gExtraScenery;
        savedSkyAngle = gSkyAngle;
        savedSky = gSkyOverride;
        savedTheme = gWallThemeOverride;
        savedTick = gTickCount;
        savedSeed = gRandomSeed;
        std::filesystem::create_directories(std::filesystem::path(root) / "levels");
        ASSERT_TRUE(AddSky(11));
        gLoadedMode = -1;
        gNetworkPlay = 0;
        gOptionFlags = 40;
        gExtraScenery = 0;
        DestroyPhaseLists();
        CreatePhaseLists();
    }
    void TearDown() override {
        gPlayStarted = 0;
        if (gLevelLoaded) UnloadLevel(0);
        delete gChaseCamera;
        gChaseCamera = nullptr;
        DestroyPhaseLists();
        FreeAnimations();
        // The level's mode, circuit, sky and wall theme, the clock and the seed choose what
        // later tests in this program draw.
        gGameMode = savedMode;
        gCircuitIndex = savedCircuit;
        gLevelNumber = savedLevel;
        gOptionFlags = savedOptions;
        gExtraScenery = savedScenery;
        gSkyAngle = savedSkyAngle;
        gSkyOverride = savedSky;
        gWallThemeOverride = savedTheme;
        gTickCount = savedTick;
        gRandomSeed = savedSeed;
        ViewSceneTest::TearDown();
    }

    int32_t savedMode = 0, savedCircuit = 0, savedLevel = 0, savedScenery = 0;
    int32_t savedSky = 0, savedTheme = 0, savedTick = 0;
    uint32_t savedSeed = 0;
    uint16_t savedOptions = 0;
    float savedSkyAngle = 0.0f;

    // The shared tree holds only the skies of the other view tests: the rasters directory
    // becomes this tree's own (links to the shared files) with the level's sky written in.
    bool AddSky(int n) {
        namespace fs = std::filesystem;
        const fs::path rasters = fs::path(root) / "data" / "rasters";
        std::error_code ec;
        const fs::path shared = fs::read_symlink(rasters, ec);
        if (ec) return false;
        fs::remove(rasters, ec);
        fs::create_directory(rasters, ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(shared, ec))
            fs::create_symlink(entry.path(), rasters / entry.path().filename(), ec);
        std::string error;
        const bool written = !ec && mkdata::WriteSky(root, n, &error);
        EXPECT_TRUE(written) << error;
        return written;
    }

    // Writes the generated level of that name into the tree; null when there is none.
    const mkdata::SampleLevel* WriteSample(const std::string& name) {
        for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
            if (level.fileName != name) continue;
            std::vector<uint8_t> bytes;
            std::string error;
            EXPECT_TRUE(level.file.Encode(&bytes, &error)) << error;
            std::ofstream(root + "/levels/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            return &level;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(LevelFrameTest, RidersOnTheirCyclesAtTheStartOfAGeneratedWarLevel) {
    const mkdata::SampleLevel* level = WriteSample("rw0201.dat");
    ASSERT_NE(level, nullptr);
    gGameMode = kModeWar;
    gRandomSeed = 12345;
    ResetSimulationClock();
    LoadLevel(0, kModeWar, level->plan.circuitIndex + 1, level->plan.levelNumber, 0, 0);
    ResetSimulationClock();
    ASSERT_TRUE(gLevelLoaded);

    Rider* first = nullptr;
    int mounted = 0;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        Rider* rider = static_cast<Rider*>(node);
        if (!first) first = rider;
        mounted += rider->rocket != nullptr;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_GE(mounted, 2);
    for (Controller* c = gControllers.head; c; c = c->next) c->enabled = 0;

    MakeView(640, 395, {0, 0, 0}, {0, 1, 0});
    if (!gChaseCamera) gChaseCamera = new ChaseCamera;
    gChaseCamera->BindViewCamera(view);
    gChaseCamera->SetTarget(first);
    const Vec3 start = first->rocket ? first->rocket->position : first->position;
    gPlayStarted = 1;
    for (int tick = 0; tick < 90; tick += 2) StepWorld(2);
    // Nobody drives: the cycles are where their markers put them.
    const Vec3 now = first->rocket ? first->rocket->position : first->position;
    EXPECT_NEAR(now.x, start.x, 0.5f);
    EXPECT_NEAR(now.y, start.y, 0.5f);

    gChaseCamera->SetupView();
    const port::image::RgbImage frame = RenderFrame();
    EXPECT_TRUE(testsupport::MatchesGolden(frame, "view/rw0201-start16.png"));
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
}
