// bench_ai: the think benchmark, or with --sweep the computer riders' sweep over every
// single-player sample level of every mode, the player idle, several seeds, one process per
// match (several at a time), with a table per level.
#include "aiSweep.h"

#include <benchmark/benchmark.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--sweep-one") == 0) {
        return aisweep::PlayOneMatch(argc, argv);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sweep") == 0) return aisweep::Main(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
