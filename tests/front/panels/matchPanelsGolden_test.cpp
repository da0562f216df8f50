// The panels of a match as the match code makes them over a generated sample level, drawn
// with the generated fonts and HUD pictures into a 640 x 480 display at 8 and 16 bits and
// compared with golden frames: the HUD band with each mode's text items over black, the
// results table of a war and the high-score table of a ball game.
#include "front/models/builtModels.h"
#include "front/models/modelCache.h"
#include "front/models/modelInstance.h"
#include "front/panels/highScoreBox.h"
#include "front/panels/hudPanel.h"
#include "front/panels/textEntryPanel.h"
#include "generatedArt.h"
#include "match/gameSystems.h"
#include "match/matchHud.h"
#include "match/matchResults.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "panelFixture.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "platform/display/displayPalette.h"
#include "platform/display/scene3D.h"
#include "platform/network/netSession.h"
#include "port/rwl/rwl.h"
#include "sampleLevels.h"
#include "support/golden.h"
#include "support/viewTree.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

// The first level of the first circuit of a mode.
const mkdata::SampleLevel* FirstCircuitLevel(mkdata::LevelMode mode) {
    // Network levels are passed over. A mode without a matching level gives null, which WriteLevel
    // checks before it reads the plan.
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels())
        if (level.plan.mode == mode && !level.plan.network && level.plan.circuitIndex == 1 &&
            level.plan.levelNumber == 1)
            return &level;
    return nullptr;
}

// Gives the part of the golden file's name that tells the modes apart, as in "hudRace16.png". A
// mode that is neither race nor war counts as ball.
const char* ModeName(int mode) {
    return mode == kModeRace ? "Race" : (mode == kModeWar ? "War" : "Ball");
}

// Depth and game mode.
class MatchPanelGolden : public testsupport::PanelTest,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    // PanelTest::SetUp asks for this when it makes the display, so the parameter decides the depth
    // of everything drawn.
    int Depth() const override { return std::get<0>(GetParam()); }
    int Mode() const { return std::get<1>(GetParam()); }

    // The order matters: the base makes the directory and display, the old globals are saved
    // before they are overwritten, and models and phase lists exist before the rider and the
    // level. The HUD is loaded and given its rider before SetUpMatchHud builds the panels.
    void SetUp() override {
        PanelTest::SetUp();
        savedCdRom = gCdRomDirectory;
        saved = {gGameMode, gRiderType, int32_t(gRandomSeed)};
        // The level makes a chase camera of this test's own to follow the rider.
        savedCamera = gChaseCamera;
        gChaseCamera = nullptr;
        // The models and textures of the generated tree; the HUD pictures of this test's own.
        ASSERT_TRUE(testsupport::LinkViewData(root));
        std::error_code ec;
        // remove takes away a link or an empty directory but not a directory's contents, so
        // pictures behind a link stay untouched. Its error goes into ec and does not stop the
        // test.
        std::filesystem::remove(std::filesystem::path(root) / "data" / "hud", ec);
        std::string error;
        ASSERT_TRUE(testsupport::WriteGeneratedPanelArt(root, &error)) << error;
        StartModelManager();
        // The palette has to be in place before the first MakeColor below, since at 8 bits a
        // colour is an index into it.
        if (Depth() == 8) UseGamePalette();
        back = display->GetDrawRaster();
        gCdRomDirectory = root;
        gNetworkPlay = 0;
        gLoadedMode = -1;
        DestroyPhaseLists();
        CreatePhaseLists();
        WriteLevel();
        record.playerKind = 1;
        record.riderType = 2;
        record.cycleType = 0;
        gRiderType = record.riderType;
        rider = Rider::CreateForPlayer(&record);
        gPlayerOneRecord = &record;
        gLocalRider = rider;
        gGameMode = Mode();
        // A fixed seed, set before the level loads, keeps random choices the same in each run;
        // otherwise the golden frames could not be compared.
        gRandomSeed = 12345;
        // As the play state does: the level, the HUD's rider, then the match's panels.
        ResetSimulationClock();
        LoadLevel(0, Mode(), circuit, levelNumber, 0, 0);
        ResetSimulationClock();
        ASSERT_TRUE(gLevelLoaded);
        SetLevelDisplayName(displayName.c_str()); // as the level selection does
        ASSERT_NE(rider->rocket, nullptr) << "the match code put the rider on a cycle";
        ASSERT_EQ(gHud->Load(), 1);
        gHud->rider = gLocalRider;
        LoadRiderPortraits();
        gMessageList->fillColour = display->MakeColor(64, 64, 64);
        SetUpMatchHud();
        // The view ends where the HUD band begins, at 480 less the band's height.
        gMessageList->SetViewRect(0, 0, 640, 480 - gHud->height);
    }
    // Runs even after a failed assertion in SetUp, hence the checks on the level, palette and
    // model manager. Panels go before the HUD, the level before the rider, and the models after
    // all of them; the display goes last, in the base.
    void TearDown() override {
        EXPECT_EQ(port::win32::ShownBoxCount(), 0) << "no warning or internal error";
        ClearMatchPanels();
        gMessageList->SetViewRect(0, 0, 0, 0);
        gHud->rider = nullptr;
        gHud->Unload();
        if (gLevelLoaded) UnloadLevel(0);
        delete gChaseCamera; // it follows the rider
        gChaseCamera = savedCamera;
        delete rider;
        gLocalRider = nullptr;
        gPlayerOneRecord = nullptr;
        gPlayStarted = 0;
        // Taken by reference, so the global array itself is set to null and no later test finds a
        // deleted portrait.
        for (Pixmap*& portrait : gPortraits) {
            delete portrait;
            portrait = nullptr;
        }
        DestroyPhaseLists();
        StopModelManager();
        gCdRomDirectory = savedCdRom;
        gGameMode = saved[0];
        gRiderType = saved[1];
        gRandomSeed = uint32_t(saved[2]);
        gMessageList->fillColour = 0;
        if (palette) display->FreePalette(palette);
        PanelTest::TearDown();
    }

    void StartModelManager() {
        using namespace port::rwl;
        // Set before anything is opened, so that TearDown calls for the clean-up even if a later
        // step of SetUp fails.
        modelsStarted = true;
        RwlOpenLibrary("MSWindows", 0);
        // The first call replaces the search path and the second adds to it, so models are looked
        // for before textures and no directory of an earlier test remains.
        RwlAddSearchPath((root + "/data/models").c_str(), kRwlSearchReplace);
        RwlAddSearchPath((root + "/data/textures").c_str(), kRwlSearchAppend);
        scene = new Scene3D;
        gWorldScene = RwlCreateScene();
        InitModelManager();
        gModelScene = scene;
    }
    void StopModelManager() {
        if (!modelsStarted) return;
        modelsStarted = false;
        // Takes the last instance until the list is empty. The loop ends only because releasing an
        // instance also shortens its list; a list that was never made is skipped.
        auto empty = [](PtrArray* list) {
            while (list && list->count > 0)
                ReleaseModelInstance(static_cast<ModelInstance*>(list->items[list->count - 1]));
        };
        empty(gFloorModels);
        empty(gPanelModels);
        empty(gWallModels);
        empty(gSceneModels);
        // The manager shuts down after its instances are released and while the scenes still
        // exist. The library closes last, as destroying the world scene needs it.
        ShutdownModelManager();
        delete scene;
        scene = nullptr;
        port::rwl::RwlDestroyScene(gWorldScene);
        gWorldScene = nullptr;
        InitModelManager();
        gModelScene = nullptr;
        port::rwl::RwlCloseLibrary();
    }

    // The game's 8-bit palette: the 6 x 6 x 6 colour cube of "hud12".
    void UseGamePalette() {
        port::win32::PALETTEENTRY entries[256] = {};
        // Index i stands for 36 * red + 6 * green + blue, each 0 to 5 in steps of 51. Entry 137 is
        // red 3, green 4, blue 5, that is 153, 204, 255. Entries 216 to 255 stay black.
        for (int i = 0; i < 216; ++i)
            entries[i] = {uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51), 0};
        palette = display->CreatePalette(0, 256, entries, nullptr);
        display->SetPalette(palette);
        display->RealizePalette();
    }

    // Puts the sample level on disk under root, which SetUp has made the CD-ROM directory, and
    // keeps the numbers LoadLevel is called with. A circuitIndex of 1 becomes circuit 2.
    void WriteLevel() {
        const mkdata::SampleLevel* sample =
            FirstCircuitLevel(static_cast<mkdata::LevelMode>(Mode()));
        ASSERT_NE(sample, nullptr);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(sample->file.Encode(&bytes, &error)) << error;
        std::filesystem::create_directories(std::filesystem::path(root) / "levels");
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before LoadLevel runs.
        std::ofstream(root + "/levels/" + sample->fileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        displayName = sample->plan.displayName;
        circuit = sample->plan.circuitIndex + 1;
        levelNumber = sample->plan.levelNumber;
    }

    void ClearBack() { back->FillRect(display->MakeColor(0, 0, 0), 0, 0, 0, 0); }

    ::testing::AssertionResult Matches(const std::string& name) {
        // The drawing went into the back raster, so it has to be presented before Shown can give
        // the frame to compare. The name and depth make the path, such as "panels/hudWar8.png".
        if (display->Present() != 1) return ::testing::AssertionFailure() << "not presented";
        return testsupport::MatchesGolden(Shown(),
                                          "panels/" + name + std::to_string(Depth()) + ".png");
    }

    std::string savedCdRom, displayName;
    // Game mode, rider type and random seed, in the order TearDown puts them back.
    std::vector<int32_t> saved;
    ChaseCamera* savedCamera = nullptr;
    int circuit = 1, levelNumber = 1;
    // gPlayerOneRecord points at this member, so TearDown clears that pointer before the fixture
    // is destroyed.
    PlayerRecord record;
    Rider* rider = nullptr;
    DisplayPalette* palette = nullptr;
    Pixmap* back = nullptr;
    Scene3D* scene = nullptr;
    bool modelsStarted = false;
};

TEST_P(MatchPanelGolden, HudBandAndTextItems) {
    if (Mode() == kModeWar) {
        // Some way into a fight: both gauges part full.
        rider->health = 0.6f;
        rider->rocket->engineHeat = 0.35f;
    }
    ClearBack();
    gHud->DrawAll(back);
    // The 1 forces the draw, so panels not marked as changed are in the frame too.
    gMessageList->Draw(back, 1);
    EXPECT_TRUE(Matches(std::string("hud") + ModeName(Mode())));
}

INSTANTIATE_TEST_SUITE_P(DepthsAndModes, MatchPanelGolden,
                         ::testing::Combine(::testing::Values(8, 16),
                                            ::testing::Values(int(kModeBall), int(kModeRace),
                                                              int(kModeWar))));

// A class of its own lets its tests run for war alone; a test on the base class would run in all
// three modes.
class WarPanelGolden : public MatchPanelGolden {};

TEST_P(WarPanelGolden, ResultsTableOfTheLevelsRiders) {
    // The riders get 900, 650, 400 and so on in list order, so no two rows tie. The scores must be
    // set before RecordFinalScores reads them.
    int32_t score = 900;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        static_cast<Rider*>(node)->score = score;
        score -= 250;
    }
    RecordFinalScores();
    ASSERT_NE(gResultsBox, nullptr);
    ClearBack();
    gResultsBox->Draw(back);
    EXPECT_TRUE(Matches("results"));
}

INSTANTIATE_TEST_SUITE_P(Depths, WarPanelGolden,
                         ::testing::Combine(::testing::Values(8, 16),
                                            ::testing::Values(int(kModeWar))));

class BallPanelGolden : public MatchPanelGolden {
protected:
    // Runs the box's zoom to its end (20 steps of 16 ms, inside the caret's first 500 ms).
    void Settle() {
        // These updates also take the queued name codes from the ring, so the letters are in the
        // entry when the zoom has ended.
        for (int i = 0; i < 20; ++i) gHighScoreBox->Update(16, nullptr);
        ASSERT_EQ(gHighScoreBox->zoomActive, 0);
    }
};

TEST_P(BallPanelGolden, HighScoreTables) {
    // No goal: the default table, no name entry.
    ShowHighScoreBox(0);
    ASSERT_NE(gHighScoreBox, nullptr);
    EXPECT_EQ(gHighScoreBox->nameEntry, nullptr);
    ClearBack();
    gHighScoreBox->Draw(back);
    EXPECT_TRUE(Matches("highScoreDefaults"));
    gHighScoreBox->tableRedraw = 0;

    // Eight goals enter fifth; the name is half typed, the caret under the next letter.
    ASSERT_NE(gHomeTeam, nullptr);
    // Set before the box is shown, because showing it decides whether there is a name entry.
    gHomeTeam->goals = 8;
    ShowHighScoreBox(0);
    ASSERT_NE(gHighScoreBox->nameEntry, nullptr);
    // Queued only now, since creating the name entry empties the ring. Three codes fit into its
    // four places.
    for (int code : {int('Z'), int('e'), int('e')}) QueueTypedKey(code);
    Settle();
    ClearBack();
    gHighScoreBox->Draw(back);
    EXPECT_TRUE(Matches("highScoreTyping"));
    gHighScoreBox->tableRedraw = 0;
}

INSTANTIATE_TEST_SUITE_P(Depths, BallPanelGolden,
                         ::testing::Combine(::testing::Values(8, 16),
                                            ::testing::Values(int(kModeBall))));

} // namespace
