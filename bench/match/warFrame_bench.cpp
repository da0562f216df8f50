// A whole frame of a six-rider war as the game runs it, per display mode, with its time split
// by stage: the messages pumped, the simulation tick (the one tick a 16 ms frame has due),
// the 3D frame (the view's camera update: clear, scene, end), the HUD, the panels and the
// presentation to the display's memory surfaces (the rest of the game's frame render), and
// the referee's pass.
//
// Each mode runs in a child process of its own (at one thread pinned to the last CPU with
// taskset), started from the real start-up's pieces: the
// installed sample data tree (written by mkdata --install), the paletted display over the
// headless memory surfaces at the mode's depth and pixel format, the direct match's services,
// and the play state's set-up of a war match in the arena of warArena.h with five computer
// riders, replacing the first war level of the tree. The child runs on the stepped test
// clock, 16 ms per frame, so that every frame has exactly one tick.
//
// Arguments of BM_WarFrame: depth (8 or 16), 555 (16 bits as 5-5-5), threads (1: the child
// and its renderer on one CPU; 0: the renderer's own choice, unpinned), accelerated (the
// library reports a 3D accelerator, so the accelerated display carries the game).
#include "front/screens/directMatch.h"
#include "front/view/gameView.h"
#include "match/frontServices.h"
#include "match/gameSystems.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/palettedDisplay.h"
#include "platform/display/scene3D.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "port/rwl/bandPool.h"
#include "port/rwl/rwl.h"
#include "port/winmm/time.h"
#include "sampleLevels.h"
#include "warArena.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Frames after the countdown before the measured ones; at most this many frames for the
// rules and the countdown.
constexpr int kWarmUpFrames = 60;
constexpr int kMostStartFrames = 20000;
constexpr int kFrames = 600;
constexpr int kStages = 5;
const char* const kStageNames[kStages] = {"messages", "tick", "3d", "hud_panels_present",
                                          "referee"};

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The installed sample tree and its registry, written once per run of the benchmark.
struct Tree {
    std::string root, registry;
};

bool gTreeMade = false;

const Tree& InstalledTree() {
    static const Tree tree = [] {
        gTreeMade = true;
        Tree t;
        const std::string dir =
            std::filesystem::temp_directory_path() /
            ("vesker-bench-warframe-" + std::to_string(Clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        t.root = dir + "/tree";
        t.registry = dir + "/registry.reg";
        const std::string command = "VESKER_REGISTRY='" + t.registry + "' '" + BuildDir() +
                                    "/mkdata' --install '" + t.root + "' > /dev/null";
        if (std::system(command.c_str()) != 0) t.root.clear();
        return t;
    }();
    return tree;
}

// Writes the six-rider arena over the tree's first single-player war level; its circuit and
// number come back.
bool WriteSixRiderLevel(const std::string& root, int* circuit, int* levelNumber) {
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.plan.mode != mkdata::LevelMode::kWar || sample.plan.network) continue;
        LevelFile level = bench::WarArena(5);
        level.header = sample.file.header;
        level.header.timeLimit = 60 * 60 * 10;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!level.Encode(&bytes, &error)) return false;
        std::ofstream out(root + "/levels/" + sample.fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        *circuit = sample.plan.circuitIndex + 1;
        *levelNumber = sample.plan.levelNumber;
        return bool(out);
    }
    return false;
}

// The child: sets the match up as the start-up and the play state do, runs the frames and
// prints the median milliseconds of each stage and of the whole frame on one line.
int WarFrameChild(int threads) {
    const char* root = std::getenv("VESKER_BENCH_TREE");
    if (!root) return 2;
    int circuit = 0, levelNumber = 0;
    if (!WriteSixRiderLevel(root, &circuit, &levelNumber)) return 4;
    gRootDirectory = root;
    gCdRomDirectory = std::string(root) + "/cdrom";
    gInstallationType = 0;
    gNetworkPlay = 0;
    port::winmm::SetTestClock(100000);
    port::winmm::UseTestClock(true);

    // The start-up: the 3D library, the display (the accelerated one where the library reports
    // an accelerator), the cameras, the match services.
    Open3DLibrary();
    if (Has3DAccelerator()) {
        SetUpCameras(640, 480);
        const int card = DetectCardId();
        gDisplay = new AcceleratedDisplay(nullptr, MainWindowProc, kProgramTitle, nullptr, 640, 480,
                                          GetFirstViewCamera(), card == 0 ? 1 : 0,
                                          uint32_t(card == 1 ? 3 : 1));
    } else {
        gDisplay = new PalettedDisplay(nullptr, MainWindowProc, kProgramTitle, nullptr, 640, 480,
                                       0xFFFFFFFFu, 0, 0);
        SetUpCameras(0, 0);
    }
    if (!gDisplay->open || !gDisplay->GetWindow()) return 5;
    gMainWindow = gDisplay->GetWindow();
    gAppActive = gWindowActive = 1;
    LoadSettings();
    // The fullest picture: the whole view (the installed tree crops it to half), every detail.
    gCropping = 0;
    gModelDetail = 2;
    gFloorTextures = gShadows = gBackdrop = 1;
    StartDirectMatchServices();
    port::rwl::RwlSetRenderThreads(threads);

    // The play state's set-up of the match.
    gGameMode = kModeWar;
    gCircuit = circuit;
    gLevelNumber = levelNumber;
    auto* state = new PlayState(0);
    state->Enter();
    ResetSimulationClock();
    gPreloadOnCreate = 1;
    LoadLevel(0, gGameMode, gCircuit, gLevelNumber, 0, 0);
    gPreloadOnCreate = 0;
    gLoadedMode = gGameMode;
    if (gHud) gHud->rider = gLocalRider;
    if (gDisplay) gDisplay->RealizePalette();
    FlushFontCache();
    gFontCacheOn = 1;
    SetUpCameras(0, 0);
    if (!gActiveView) return 6;
    BindGameControls();
    SetUpMatchHud();
    if (gDisplay) gDisplay->RealizePalette();
    gGameViewActive = 1;
    gCurrentPicture[0] = '\0';
    UpdateViewDirtyRect();
    ApplyViewDetail();
    TakeDirtyEraseRect();
    SetMatchClockStart();
    int riders = 0;
    for (ListNode* node = gRiders.head; node; node = node->next) ++riders;
    if (riders != 6) return 7;
    DrawViewSurround();
    RunGameFrame();
    RenderGameFrame(gMainWindow, nullptr);

    // The frames of RunMatch's loop: messages, the due tick, the picture, the referee; the
    // measured ones start a while after the countdown has ended and play has begun.
    std::vector<double> stage[kStages], whole;
    port::rwl::TakeCameraUpdateNanoseconds();
    int playing = -1;
    for (int frame = 0; playing < kWarmUpFrames + kFrames; ++frame) {
        if (playing >= 0)
            ++playing;
        else if (gPlayStarted && !gRulesBox && !gCountdownPanel)
            playing = 0;
        else if (frame > kMostStartFrames)
            return 9;
        port::winmm::AdvanceTestClock(16);
        int32_t result = 0;
        const Clock::time_point t0 = Clock::now();
        PumpScreenMessages(&result);
        const Clock::time_point t1 = Clock::now();
        const int ticks = RunDueTicks();
        const Clock::time_point t2 = Clock::now();
        port::rwl::TakeCameraUpdateNanoseconds();
        RenderGameFrame(gMainWindow, nullptr);
        ++gFrameCount;
        const double threeD = port::rwl::TakeCameraUpdateNanoseconds() / 1e6;
        const Clock::time_point t3 = Clock::now();
        const int refereed = RefereeStep(ticks);
        const Clock::time_point t4 = Clock::now();
        if (ticks != 1 || refereed == 1) return 8; // a frame without its tick, or the match over
        if (playing < kWarmUpFrames) continue;
        stage[0].push_back(Ms(t0, t1));
        stage[1].push_back(Ms(t1, t2));
        stage[2].push_back(threeD);
        stage[3].push_back(Ms(t2, t3) - threeD);
        stage[4].push_back(Ms(t3, t4));
        whole.push_back(Ms(t0, t4));
    }
    std::fprintf(stderr, "war frame: %d riders, tick %d\n", riders, gTickCount);
    double sum = 0;
    for (double ms : whole) sum += ms;
    std::printf("frame %.5f mean %.5f", Median(whole), sum / double(whole.size()));
    for (int s = 0; s < kStages; ++s) std::printf(" %s %.5f", kStageNames[s], Median(stage[s]));
    std::printf("\n");
    std::fflush(stdout);
    // The process ends here: the match is not taken down.
    std::_Exit(0);
}

void BM_WarFrame(benchmark::State& state) {
    const int depth = int(state.range(0)), rgb555 = int(state.range(1));
    const int threads = int(state.range(2)), accelerated = int(state.range(3));
    const Tree& tree = InstalledTree();
    if (tree.root.empty()) {
        state.SkipWithError("mkdata --install failed (is mkdata built?)");
        return;
    }
    std::vector<double> frame, mean, stages[kStages];
    // The child's settings; a child at one thread runs on the last CPU alone.
    for (const char* name :
         {"VESKER_RWL_THREADS", "VESKER_PIXEL_FORMAT", "VESKER_SCREENSHOT_DIR", "VESKER_FRAME_MS",
          "VESKER_MAX_FRAMES", "VESKER_MATCH", "VESKER_RWL_ACCELERATOR"})
        unsetenv(name);
    setenv("VESKER_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VESKER_REGISTRY", tree.registry.c_str(), 1);
    setenv("VESKER_BENCH_TREE", tree.root.c_str(), 1);
    setenv("VESKER_DESKTOP_DEPTH", std::to_string(depth).c_str(), 1);
    if (rgb555) setenv("VESKER_PIXEL_FORMAT", "555", 1);
    if (accelerated) setenv("VESKER_RWL_ACCELERATOR", "1", 1);
    const int cpu = std::max(1, int(std::thread::hardware_concurrency())) - 1;
    const std::string command =
        (threads == 1 ? "taskset -c " + std::to_string(cpu) + " '" : std::string("'")) +
        BuildDir() + "/bench_match' --war-frame-child " + std::to_string(threads);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* child = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        std::size_t n;
        while (child && (n = std::fread(buffer, 1, sizeof buffer, child)) > 0)
            text.append(buffer, n);
        const int status = child ? pclose(child) : -1;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // The child's summary is its last line that starts with "frame ".
        const std::size_t at = text.rfind("frame ");
        double f = 0, m = 0, s[kStages] = {};
        char names[kStages][32];
        if (status != 0 || at == std::string::npos ||
            std::sscanf(text.c_str() + at,
                        "frame %lf mean %lf %31s %lf %31s %lf %31s %lf %31s %lf %31s %lf", &f, &m,
                        names[0], &s[0], names[1], &s[1], names[2], &s[2], names[3], &s[3],
                        names[4], &s[4]) != 2 + 2 * kStages) {
            state.SkipWithError(
                ("the war frame child failed (status " + std::to_string(status) + ")").c_str());
            return;
        }
        frame.push_back(f);
        mean.push_back(m);
        for (int i = 0; i < kStages; ++i) stages[i].push_back(s[i]);
    }
    state.counters["frame_ms"] = Median(frame);
    state.counters["mean_ms"] = Median(mean);
    for (int i = 0; i < kStages; ++i)
        state.counters[std::string(kStageNames[i]) + "_ms"] = Median(stages[i]);
    state.counters["budget_fraction"] = Median(frame) / 16.0;
}

BENCHMARK(BM_WarFrame)
    ->ArgNames({"depth", "555", "threads", "accelerated"})
    ->Args({16, 0, 1, 0})
    ->Args({8, 0, 1, 0})
    ->Args({16, 1, 1, 0})
    ->Args({16, 0, 1, 1})
    ->Args({16, 0, 0, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--war-frame-child") == 0)
        return WarFrameChild(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The installed tree goes with the run.
    const std::string root = gTreeMade ? InstalledTree().root : std::string();
    if (!root.empty()) std::filesystem::remove_all(std::filesystem::path(root).parent_path());
    return 0;
}
