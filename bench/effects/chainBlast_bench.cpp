// Cost of 24 bombs going off together near the viewer, against the 16 ms tick budget: the tick
// in which they explode (explosions, wreckage up to the debris cap) plus the tick of their
// blasts 15 ticks later.
#include "platform/core/settings.h"
#include "world/base.h"
#include "world/bomb.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/matchServices.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double kTickBudgetSeconds = 0.016;

void DeleteAll(IntrusiveList<ListNode>& list) {
    while (ListNode* node = list.head) delete node;
}

void BM_TwentyFourBombsChainBlast(benchmark::State& state) {
    CreatePhaseLists();
    gExplosionFrameCounts[1] = 8;
    gExtraScenery = 1;
    ChaseCamera camera;
    GameObject viewer;
    viewer.position = Vec3{102.0f, 102.0f, 0.0f};
    camera.target = &viewer;
    ChaseCamera* savedCamera = gChaseCamera;
    gChaseCamera = &camera;
    double seconds = 0.0;
    auto timedTick = [&seconds] {
        auto start = std::chrono::steady_clock::now();
        StepWorld(1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kMaxBombs; ++i) {
            Bomb* bomb = Bomb::Create(7, Vec3{100.0f + float(i % 6), 100.0f + float(i / 6), 0.5f});
            bomb->Trigger(); // all go off together
        }
        state.ResumeTiming();
        timedTick(); // explosions and wreckage
        state.PauseTiming();
        StepWorld(14);
        state.ResumeTiming();
        timedTick(); // the blasts
        state.PauseTiming();
        if (gBombCount != 0) state.SkipWithError("the bombs did not blast");
        PurgeKilledObjects();
        DeleteAll(gBombs);
        DeleteAll(gDebris);
        DeleteAll(gExplosions);
        state.ResumeTiming();
    }
    gChaseCamera = savedCamera;
    const double perTick = seconds / static_cast<double>(state.iterations());
    state.counters["us_per_blast"] = perTick * 1e6;
    state.counters["tick_budget_fraction"] = perTick / kTickBudgetSeconds;
}

} // namespace

BENCHMARK(BM_TwentyFourBombsChainBlast);

BENCHMARK_MAIN();
