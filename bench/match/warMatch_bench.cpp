// Cost of one tick of a running war match, against the 16 ms tick budget: the local rider on
// its cycle in a walled arena with pillars, bombs and a dispenser, without and with five
// computer riders (thinking in the tick as in play), the frame step's tick and the referee's
// pass over the match's panels.
#include "warArena.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_WarMatchTick(benchmark::State& state) {
    bench::WarMatch match(int(state.range(0)));
    if (!match.Loaded()) {
        state.SkipWithError("the arena does not load");
        return;
    }
    StepWorld(60);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StepWorld(1);
        RefereeStep(1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perTick = seconds / static_cast<double>(state.iterations());
    state.counters["computer_riders"] = double(state.range(0));
    state.counters["us_per_tick"] = perTick * 1e6;
    state.counters["tick_budget_fraction"] = perTick / bench::kTickBudgetSeconds;
}

} // namespace

BENCHMARK(BM_WarMatchTick)->Arg(0)->Arg(5);
