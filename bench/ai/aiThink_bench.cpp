// Cost of the computer riders' thinking in a war match: five computer riders on their cycles
// with the local rider in a walled arena with pillars, bombs and a dispenser. The riders think
// every fourth tick (all five in the same tick); the counters give the mean think cost per
// tick and the worst tick as fractions of the 16 ms tick.
#include "match/ai/aiController.h"
#include "warArena.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

void BM_FiveComputerRidersThink(benchmark::State& state) {
    bench::WarMatch match(5);
    if (!match.Loaded()) {
        state.SkipWithError("the arena does not load");
        return;
    }
    // The computer riders think here, timed, instead of in the world step.
    std::vector<AiController*> thinkers;
    for (Controller* c = gControllers.head; c; c = c->next) {
        if (c != match.PlayerOne()) thinkers.push_back(static_cast<AiController*>(c));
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
    state.counters["mean_tick_budget_fraction"] = perTick / bench::kTickBudgetSeconds;
    state.counters["worst_tick_budget_fraction"] = worst / bench::kTickBudgetSeconds;
}

} // namespace

BENCHMARK(BM_FiveComputerRidersThink);
