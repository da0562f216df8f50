// Cost of one simulation tick of six riders on cycles with their cables out, in a generated
// war level, against the 16 ms tick budget (the goal is under 0.2 ms: a fraction of 0.0125).
// Each rider accelerates and fires a cable at a row of posts to its right; the ticks are measured
// once every cable has caught and the cycles circle on them.
#include "match/cable.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "sampleLevels.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/marker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kTickBudgetSeconds = 0.016;
constexpr int kRiders = 6;
// The cables are fired at tick 40 and have caught by tick 60; they tear after tick 90.
constexpr int32_t kCaughtTick = 60;
constexpr int32_t kRestartTick = 90;

// A name part of this run for its temporary files.
std::string RunTag() {
    static const std::string tag =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return tag;
}

// Accelerates throughout; fires the right cable shortly after the start.
class RideController : public Controller {
public:
    void SetControlWord(uint32_t) override {
        controlWord = 0x200;
        if (gTickCount >= 40 && gTickCount < 48) controlWord |= 0x2;
        if (enabled && rider) SetRiderControlWord(rider, controlWord);
    }
};

// The first war level with six computer-free start slots and posts right of each.
std::string WriteLevel(const std::string& root, int* circuit, int* levelNumber,
                       std::vector<Vec3>* starts) {
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.plan.mode != mkdata::LevelMode::kWar || sample.plan.network) continue;
        LevelFile file = sample.file;
        for (LevelRecord& record : file.records) {
            auto* marker = std::get_if<MarkerRecord>(&record);
            if (!marker || marker->kind != 0) continue;
            marker->riderType = -1; // the riders here are the benchmark's own
            if (marker->startSlot != 1) marker->cycleType = -1;
            starts->push_back(marker->position);
        }
        // A row of free-standing posts right of each start (flying hooks catch cylinders).
        for (const Vec3& at : *starts) {
            for (int i = 0; i < 56; ++i) {
                PillarRecord post;
                post.position =
                    Vec3{at.x + 12.0f, at.y - 5.0f + 0.9f * static_cast<float>(i), 0.0f};
                file.records.push_back(post);
            }
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!file.Encode(&bytes, &error)) return {};
        std::ofstream(root + "/levels/" + sample.fileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        *circuit = sample.plan.circuitIndex + 1;
        *levelNumber = sample.plan.levelNumber;
        return sample.fileName;
    }
    return {};
}

void BM_SixRidersWithCables(benchmark::State& state) {
    // Headless: boxes are answered by script, nothing opens a window or a sound device.
    setenv("VESKER_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string registry =
        (std::filesystem::temp_directory_path() / ("vesker-ridebench-" + RunTag() + ".reg"))
            .string();
    setenv("VESKER_REGISTRY", registry.c_str(), 0);
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vesker-ridebench-" + RunTag());
    std::filesystem::create_directories(root / "levels");
    gRootDirectory = root.string();
    gCdRomDirectory = root.string();
    gInstallationType = 0;
    gNetworkPlay = 0;
    gOptionFlags = 40;
    int circuit = 1, levelNumber = 1;
    std::vector<Vec3> starts;
    if (WriteLevel(root.string(), &circuit, &levelNumber, &starts).empty() ||
        starts.size() < static_cast<size_t>(kRiders)) {
        state.SkipWithError("no war level");
        return;
    }
    CreatePhaseLists();
    PlayerRecord record;
    record.riderType = 1;
    Rider* player = Rider::CreateForPlayer(&record);
    auto* playerControl = new RideController;
    playerControl->Attach(player);
    gPlayerOneRecord = &record;
    gLocalRider = player;

    // From the load to the tick at which every cable has caught; the lines tear after some
    // seconds of pulling, so the ride starts again before that.
    auto startRide = [&] {
        gGameMode = kModeWar;
        gRandomSeed = 99;
        LoadLevel(0, kModeWar, circuit, levelNumber, 0, 0);
        for (int i = 1; i < kRiders; ++i) {
            StartMarker place(starts[static_cast<size_t>(i)]);
            // Deleted with the level, with its controller.
            Rider* rider = new Rider(i % 8, starts[static_cast<size_t>(i)], 0.0f, 0);
            rider->PlaceOnRocket(new Rocket(i % 10, &place));
            (new RideController)->Attach(rider);
        }
        ResetSimulationClock();
        gPlayStarted = 1;
        StepWorld(kCaughtTick);
    };
    auto endRide = [&] {
        gPlayStarted = 0;
        UnloadLevel(0);
    };

    startRide();
    int cablesOut = 0;
    for (ListNode* node = gCables.head; node; node = node->next) ++cablesOut;
    double seconds = 0.0;
    for (auto _ : state) {
        if (gTickCount >= kRestartTick) {
            endRide();
            startRide();
        }
        auto start = std::chrono::steady_clock::now();
        StepWorld(1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double perTick = seconds / static_cast<double>(state.iterations());
    state.counters["us_per_tick"] = perTick * 1e6;
    state.counters["tick_budget_fraction"] = perTick / kTickBudgetSeconds;
    state.counters["cables"] = cablesOut;

    endRide();
    delete playerControl;
    delete player;
    gLocalRider = nullptr;
    gPlayerOneRecord = nullptr;
    delete gChaseCamera;
    gChaseCamera = nullptr;
    DestroyPhaseLists();
    std::filesystem::remove_all(root);
    std::filesystem::remove(registry);
}

} // namespace

BENCHMARK(BM_SixRidersWithCables)->Unit(benchmark::kMicrosecond);
