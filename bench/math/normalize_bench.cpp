// Vector normalisation through the reciprocal-square-root table against 1 / std::sqrt.
// Both loops normalise the same vectors; "ratio" is the table form's time per vector over the
// reference's (below 1 means the table is faster).
#include "platform/core/vector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The fixed seed makes each call return the same vectors, so separate benchmarks work on equal
// input.
std::vector<Vec3> MakeVectors() {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> any(-700.0f, 700.0f);
    std::vector<Vec3> vectors(4096);
    for (Vec3& v : vectors) v = {any(random), any(random), any(random)};
    return vectors;
}

// Normalises in place and returns the old length: (3, 4, 0) gives s = 25, returns 5 and leaves
// (0.6, 0.8, 0).
float NormalizeReference(Vec3& v) {
    float s = Vec3LengthSquared(v);
    // A zero vector stays as it is; dividing by its length would turn the components into NaN.
    if (s == 0.0f) return 0.0f;
    float length = std::sqrt(s);
    float scale = 1.0f / length;
    v = {v.x * scale, v.y * scale, v.z * scale};
    return length;
}

template <class Normalize>
double SecondsPerPass(const std::vector<Vec3>& input, std::vector<Vec3>& work,
                      Normalize normalize) {
    // Refilled before the clock starts: the previous pass left unit vectors here, and the copy
    // must not count.
    work = input;
    auto start = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (Vec3& v : work) sum += normalize(v);
    // Using the sum and the data keeps the optimiser from dropping the loop.
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(work.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_NormalizeTableVsSqrt(benchmark::State& state) {
    const std::vector<Vec3> input = MakeVectors();
    std::vector<Vec3> work;
    double table = 0.0, reference = 0.0;
    for (auto _ : state) {
        // Both forms run in every iteration, so a drift in machine speed touches both totals.
        table += SecondsPerPass(input, work, [](Vec3& v) { return Vec3Normalize(v); });
        reference += SecondsPerPass(input, work, NormalizeReference);
    }
    // Three iterations make 3 * 4096 = 12288 vectors; a total of 0.00012288 s is then 10 ns each.
    double vectors = double(state.iterations()) * double(input.size());
    state.counters["table_ns"] = table / vectors * 1e9;
    state.counters["sqrt_ns"] = reference / vectors * 1e9;
    state.counters["ratio"] = reference > 0.0 ? table / reference : 0.0;
    // Doubled because each vector is normalised once by either form.
    state.SetItemsProcessed(int64_t(vectors) * 2);
}

// Each form alone, for a look at its throughput.
template <float (*Normalize)(Vec3&)> void BM_Normalize(benchmark::State& state) {
    const std::vector<Vec3> input = MakeVectors();
    std::vector<Vec3> work = input;
    for (auto _ : state) {
        // This copy is inside the timed loop, so the reported throughput includes it.
        work = input;
        for (Vec3& v : work) benchmark::DoNotOptimize(Normalize(v));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

} // namespace

BENCHMARK(BM_NormalizeTableVsSqrt);
BENCHMARK_TEMPLATE(BM_Normalize, Vec3Normalize)->Name("BM_NormalizeTable");
BENCHMARK_TEMPLATE(BM_Normalize, NormalizeReference)->Name("BM_NormalizeSqrt");

BENCHMARK_MAIN();
