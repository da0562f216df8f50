// Cost of the computer riders' thinking in a war match: five computer riders on their cycles
// with the local rider in a walled arena with pillars, bombs and a dispenser. The riders think
// every fourth tick (all five in the same tick); the counters give the mean think cost per
// tick and the worst tick as fractions of the 16 ms tick.
#include "match/ai/aiController.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "platform/core/stream.h"
#include "platform/worldServices.h"
#include "world/frameLoop.h"
#include "world/level.h"
#include "world/levelFormat.h"
#include "world/playerController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTickBudgetSeconds = 0.016;

LevelFile WarArena() {
    LevelFile level;
    level.header.mode = 2;
    level.header.circuitIndex = 1;
    level.header.timeLimit = 60 * 60 * 10;
    ArenaRecord arena;
    arena.gridWidth = 4;
    arena.gridHeight = 4;
    level.records.push_back(arena);
    const Vec2 corners[4] = {{10, 10}, {10, 390}, {390, 390}, {390, 10}};
    for (int i = 0; i < 4; ++i) {
        WallRecord wall;
        wall.endA = corners[i];
        wall.endB = corners[(i + 1) % 4];
        wall.position = Vec3{(wall.endA.x + wall.endB.x) / 2, (wall.endA.y + wall.endB.y) / 2, 0};
        level.records.push_back(wall);
    }
    for (int i = 0; i < 6; ++i) {
        PillarRecord pillar;
        pillar.position = Vec3{80.0f + 50.0f * float(i), 250.0f, 0.0f};
        level.records.push_back(pillar);
        BombRecord bomb;
        bomb.position = Vec3{80.0f + 50.0f * float(i), 150.0f, 1.0f};
        bomb.kind = i % 3;
        level.records.push_back(bomb);
    }
    DispenserRecord dispenser;
    dispenser.position = Vec3{200.0f, 320.0f, 0.0f};
    level.records.push_back(dispenser);
    MarkerRecord start;
    start.kind = 0;
    start.position = Vec3{200.0f, 60.0f, 0.0f};
    start.startSlot = 1;
    start.cycleType = 2;
    level.records.push_back(start);
    // Five computer riders on cycles, with fighting personalities.
    const int32_t personalities[5] = {0, 1, 2, 3, 17};
    for (int i = 0; i < 5; ++i) {
        MarkerRecord rider;
        rider.kind = 0;
        rider.position = Vec3{80.0f + 60.0f * float(i), 340.0f, 0.0f};
        rider.angles = Vec3{0.0f, 0.0f, 180.0f};
        rider.startSlot = 3 + i;
        rider.riderType = i;
        rider.cycleType = 2;
        rider.personality = personalities[i];
        level.records.push_back(rider);
    }
    return level;
}

bool LoadArena() {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WarArena().Encode(&bytes, &error)) return false;
    std::FILE* file = std::tmpfile();
    if (!file) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    FileStream stream(file);
    const int parsed = ParseLevelFile(&stream, "benchwar");
    std::fclose(file);
    return parsed != 0;
}

void BM_FiveComputerRidersThink(benchmark::State& state) {
    CreatePhaseLists();
    gGameMode = kModeWar;
    PlayerRecord record;
    record.riderType = 0;
    record.cycleType = 2;
    gPlayerOneRecord = &record;
    gLocalRider = Rider::CreateForPlayer(&record);
    auto* controller = new PlayerController(1);
    controller->Attach(gLocalRider);
    if (!LoadArena()) {
        state.SkipWithError("the arena does not load");
    } else {
        PlaceLevelRiders();
        SetUpMatchHud();
        gPlayStarted = 1;
        StartMatchClock();
        // The computer riders think here, timed, instead of in the world step.
        std::vector<AiController*> thinkers;
        for (Controller* c = gControllers.head; c; c = c->next) {
            if (c != controller) thinkers.push_back(static_cast<AiController*>(c));
        }
        for (AiController* c : thinkers) c->enabled = 0;
        StepWorld(60);
        double seconds = 0.0;
        double worst = 0.0;
        for (auto _ : state) {
            StepWorld(1);
            if ((gTickCount & 3) != 0) continue;
            const auto start = std::chrono::steady_clock::now();
            for (AiController* c : thinkers) {
                c->controlWord = c->Think();
                if (c->rider) c->rider->SetControlWord(c->controlWord);
            }
            const double tick =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds += tick;
            if (tick > worst) worst = tick;
        }
        const double perTick = seconds / static_cast<double>(state.iterations());
        state.counters["computer_riders"] = static_cast<double>(thinkers.size());
        state.counters["mean_tick_budget_fraction"] = perTick / kTickBudgetSeconds;
        state.counters["worst_tick_budget_fraction"] = worst / kTickBudgetSeconds;
        ClearMatchPanels();
        // The arena was parsed straight from its file: mark it loaded so that unloading
        // deletes its riders and their controllers before the next run.
        gLevelLoaded = 1;
        UnloadLevel(0);
    }
    delete gLocalRider; // before its controller, which the rider lets go of
    gLocalRider = nullptr;
    delete controller;
    gPlayerOneRecord = nullptr;
    DestroyPhaseLists();
}

} // namespace

BENCHMARK(BM_FiveComputerRidersThink);

BENCHMARK_MAIN();
