// One 640x480 frame of a match through the scene renderer: the generated arena's floor and
// sky, walls round it, six cycles with their launchers, riders and shadows, and cables out,
// at 8 and 16 bits. Reports the frame time as a fraction of the 60 Hz budget (the game side,
// stepping the objects, is apart). The goal is under 3 ms on one core.
#include "front/models/builtModels.h"
#include "front/models/modelCache.h"
#include "front/models/modelInstance.h"
#include "front/models/modelKinds.h"
#include "front/view/viewCamera.h"
#include "match/gameSystems.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/scene3D.h"
#include "port/rwl/rwl.h"
#include "viewData.h"
#include "world/arena.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace port::rwl;

namespace {

// Generates a data tree on disk, points the engine's globals at it, fills a scene with a small
// match and renders it repeatedly from a fixed camera. The scene, the view and the list of made
// models are globals or outlive a single helper, so the benchmark function has to set them up in
// order and take them down before its next run. The benchmark loop gives the library's own timing,
// while the two counters come from a separate batch of frames timed afterwards.
constexpr double kBudgetMs = 1000.0 / 60.0;

// The static path is empty only on the first call, so the tree is written once per process and
// shared by both depths and all repeated runs. Leftovers of an earlier process are removed first.
// The writers are chained with ||, so the first failure skips the rest; it is printed and the path
// is still returned.
std::string DataTree() {
    static std::string dir;
    if (dir.empty()) {
        dir = (std::filesystem::temp_directory_path() / "vesker-view-bench").string();
        std::filesystem::remove_all(dir);
        std::string error;
        if (!mkdata::WriteModels(dir, &error) || !mkdata::WriteTextures(dir, &error) ||
            !mkdata::WriteSky(dir, 7, &error) || !mkdata::WriteHud(dir, &error))
            std::fprintf(stderr, "view bench: %s\n", error.c_str());
    }
    return dir;
}

// Holds every model that BuildMatch makes, including those attached to a cycle as children, so
// that the teardown can delete them.
std::vector<ModelInstance*> gMade;

// Reads gModelScene, which must therefore be set before BuildMatch runs. A null result is handed
// back but not recorded.
ModelInstance* Make(int32_t kind, int32_t variant) {
    ModelInstance* m = CreateModelInstance(gModelScene, kind, variant);
    if (m) gMade.push_back(m);
    return m;
}

void BuildMatch() {
    gArenaGridWidth = 3;
    gArenaGridHeight = 3;
    for (int i = 0; i < 9; ++i) gArenaGrid[i] = i % 3;
    Make(19, 0);
    // The fifth corner repeats the first, so four segments between neighbouring corners close the
    // ring.
    const float corners[5][2] = {{420, 420}, {580, 420}, {580, 600}, {420, 600}, {420, 420}};
    for (int i = 0; i < 4; ++i)
        gMade.push_back(BuildWallModel(i == 2 ? 103 : 0, corners[i][0], corners[i][1], 0,
                                       corners[i + 1][0], corners[i + 1][1], 6));
    for (int i = 0; i < 6; ++i) {
        // Two rows of three: cycle 4 has column 1 and row 1, which puts it at x = 482, y = 494.
        const float x = 470.0f + 12.0f * float(i % 3), y = 480.0f + 14.0f * float(i / 3);
        ModelInstance* cycle = Make(5, i);
        cycle->position = {x, y, 0.45f};
        cycle->angles.z = float(i * 25);
        cycle->AttachChild(Make(6, i));
        cycle->AttachChild(Make(7, i));
        ModelInstance* rider = Make(4, i);
        rider->position = {x, y, 0.55f};
        rider->angles.z = cycle->angles.z;
        ModelInstance* shadow = Make(15, i);
        shadow->position = {x, y, 0.02f};
        // A cable out to a pylon ahead: scaled along +y from the cycle.
        ModelInstance* cable = Make(88 + (i % 6), 0);
        cable->position = {x, y, 1.0f};
        cable->scale = {1, 25, 1};
        cable->angles.z = -20.0f;
        // The sort points are the cable's two ends. A length of 25 along +y, turned by -20
        // degrees, reaches 25 * sin 20 = 8.55 in x and 25 * cos 20 = 23.49 in y, hence the offsets
        // below; they must change along with the scale or the angle.
        cable->sortPoints[0] = cable->position;
        cable->sortPoints[1] = {x + 8.5f, y + 23.5f, 1.0f};
    }
    for (int i = 0; i < 3; ++i) {
        ModelInstance* pylon = Make(101 + i, 0);
        pylon->position = {460.0f + 30.0f * float(i), 540, 0};
    }
}

void SceneRenderFrame(benchmark::State& state) {
    const int depth = int(state.range(0));
    const std::string root = DataTree();
    gRootDirectory = gCdRomDirectory = root;
    gInstallationType = 0;
    SetDeviceFormat(depth, 6);
    RwlOpenLibrary("MSWindows", 0);
    // The first path replaces the search list and the second is added to it, so paths from a
    // previous run don't pile up.
    RwlAddSearchPath((root + "/data/models").c_str(), kRwlSearchReplace);
    RwlAddSearchPath((root + "/data/textures").c_str(), kRwlSearchAppend);
    gModelDetail = 2;
    gFloorTextures = gShadows = gBackdrop = 1;
    gScene = new Scene3D;
    gWorldScene = RwlCreateScene();
    InitModelManager();
    gModelScene = gScene;
    BuildMatch();
    auto* view = new ViewCamera(gScene, 640, 480, nullptr, nullptr);
    view->SetViewSize(640, 480, 60.0f);
    gActiveView = view;
    RwlSetCameraPosition(view->camera, 488, 455, 6);
    RwlSetCameraLookUp(view->camera, 0, 0, 1);
    RwlPointCameraAt(view->camera, 488, 500, 1);
    RwlSetRenderThreads(1);   // one core
    // Rendering once here keeps that load out of the measured frames.
    view->Render(3, nullptr); // loads the sky
    for (auto _ : state) {
        view->Render(3, nullptr);
        benchmark::ClobberMemory();
    }
    double ms = 0;
    // A fixed batch of 20 frames is averaged for the counters, apart from the loop above. An
    // average of 2.5 ms gives a budget fraction of 2.5 / 16.67 = 0.15.
    if (state.iterations() > 0) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) view->Render(3, nullptr);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count() /
             20;
    }
    state.counters["frame_ms"] = ms;
    state.counters["budget_fraction"] = ms / kBudgetMs;
    // The global is cleared before its view is deleted, and the models go before the scene they
    // were created in. Clearing gMade matters because the function runs again: old pointers left
    // in it would be deleted twice.
    gActiveView = nullptr;
    delete view;
    for (ModelInstance* m : gMade) delete m;
    gMade.clear();
    ShutdownModelManager();
    InitModelManager();
    delete gScene;
    gScene = nullptr;
    RwlDestroyScene(gWorldScene);
    gWorldScene = nullptr;
    RwlCloseLibrary();
}

BENCHMARK(SceneRenderFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
