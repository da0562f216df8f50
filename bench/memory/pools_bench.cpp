// Allocation churn of game-object sizes through the game's pooled operator new against
// plain malloc/free. Both loops run the same sequence: 512 live blocks, each step frees
// one and makes another of the next size. "ratio" is pooled time over malloc time
// (below 1 means the pools are faster). The goal is a ratio of at most 0.8, on one thread
// and on four. The model-instance case churns model instances (the objects the scene makes
// and gives back most often) through their exact-size pool against malloc of the same size.
#include "front/models/modelInstance.h"
#include "platform/core/twnew.h"
#include "port/heap/heap.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kLive = 512;
constexpr std::size_t kSteps = 20000;

std::vector<std::size_t> MakeSizes() {
    static constexpr std::array<std::size_t, 9> kSizes = {12, 16, 24, 24, 40, 80, 160, 200, 600};
    std::mt19937 random(7);
    std::vector<std::size_t> sizes(kSteps);
    for (std::size_t& s : sizes) s = kSizes[random() % kSizes.size()];
    return sizes;
}

template <class Allocate, class Release>
double SecondsPerRun(const std::vector<std::size_t>& sizes, Allocate allocate, Release release) {
    std::array<void*, kLive> live{};
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        void*& slot = live[(i * 7919) % kLive];
        release(slot);
        slot = allocate(sizes[i]);
        std::memset(slot, 1, 8);
    }
    for (void*& slot : live) release(slot);
    benchmark::DoNotOptimize(live.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PooledNewVsMalloc(benchmark::State& state) {
    InitMemory();
    const std::vector<std::size_t> sizes = MakeSizes();
    double pooled = 0.0, reference = 0.0;
    for (auto _ : state) {
        pooled += SecondsPerRun(
            sizes, [](std::size_t n) { return ::operator new(n); },
            [](void* p) { ::operator delete(p); });
        reference += SecondsPerRun(
            sizes, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    }
    double steps = double(state.iterations()) * double(sizes.size());
    // Per thread, averaged over the threads (the default would add them up).
    constexpr auto kAverage = benchmark::Counter::kAvgThreads;
    state.counters["pooled_ns"] = benchmark::Counter(pooled / steps * 1e9, kAverage);
    state.counters["malloc_ns"] = benchmark::Counter(reference / steps * 1e9, kAverage);
    state.counters["ratio"] =
        benchmark::Counter(reference > 0.0 ? pooled / reference : 0.0, kAverage);
    state.SetItemsProcessed(int64_t(steps) * 2);
}

// The same churn on four threads at once: each thread has its own live set, and the pools
// are shared, as the game's threads share them.
void BM_PooledNewVsMallocFourThreads(benchmark::State& state) {
    BM_PooledNewVsMalloc(state);
}

// Model instances: the same churn with every block of the instance's size; "pooled" says
// whether the blocks came from the model-instance pool.
void BM_ModelInstanceNewVsMalloc(benchmark::State& state) {
    InitMemory();
    const std::vector<std::size_t> sizes(kSteps, sizeof(ModelInstance));
    auto* probe = new ModelInstance;
    const bool fromPool = port::heap::PoolOfBlock(probe) == GetPooledClassPool(kPoolModelInstance);
    delete probe;
    double pooled = 0.0, reference = 0.0;
    for (auto _ : state) {
        pooled += SecondsPerRun(
            sizes, [](std::size_t n) { return ::operator new(n); },
            [](void* p) { ::operator delete(p); });
        reference += SecondsPerRun(
            sizes, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    }
    double steps = double(state.iterations()) * double(sizes.size());
    state.counters["pooled_ns"] = pooled / steps * 1e9;
    state.counters["malloc_ns"] = reference / steps * 1e9;
    state.counters["ratio"] = reference > 0.0 ? pooled / reference : 0.0;
    state.counters["from_pool"] = fromPool ? 1.0 : 0.0;
    state.counters["block_bytes"] = double(sizeof(ModelInstance));
    state.SetItemsProcessed(int64_t(steps) * 2);
}

} // namespace

BENCHMARK(BM_PooledNewVsMalloc);
BENCHMARK(BM_ModelInstanceNewVsMalloc);
BENCHMARK(BM_PooledNewVsMallocFourThreads)->Threads(4)->UseRealTime();
BENCHMARK_MAIN();
