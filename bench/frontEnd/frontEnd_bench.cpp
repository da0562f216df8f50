// Start-up time of the real program: from exec to the first picture of the title screen, the
// start-up pictures ended at once by scripted keys, on the real clock, as a ratio of one
// second (the target is below 1).
#include "port/image/pngFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

const std::string& Registry() {
    static const std::string registry = [] {
        const std::string dir = std::filesystem::temp_directory_path() / "vesker-bench-frontend";
        std::filesystem::create_directories(dir);
        const std::string reg = dir + "/registry.reg";
        const std::string command = "VESKER_REGISTRY='" + reg + "' '" + BuildDir() +
                                    "/mkdata' --install '" + dir + "/data' > /dev/null";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "mkdata failed\n");
        return reg;
    }();
    return registry;
}

// The title shows: its three buttons (blue in their lower half, highlighted or not) under a
// dark sky.
bool IsTitle(const std::string& png) {
    port::image::RgbImage image;
    if (!port::image::ReadPng(png, &image) || image.width != 640 || image.height != 480)
        return false;
    auto at = [&image](int x, int y) { return &image.rgb[(y * 640 + x) * 3]; };
    for (int x : {170, 300, 440}) {
        const std::uint8_t* p = at(x, 470);
        if (p[2] <= p[0] + 40 || p[2] <= 80) return false;
    }
    return at(5, 5)[2] < 80;
}

// Screenshots go to memory when the machine has a memory file system: writing them is the
// bench's own work, not the program's.
std::filesystem::path ScratchRoot() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

double SecondsToTitle() {
    const std::string dir = ScratchRoot() / "vesker-bench-run";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/shots");
    {
        // Every start-up picture ends at the first key after it shows: one comes every 10 ms.
        std::ofstream script(dir + "/script.txt");
        for (int t = 20; t < 4000; t += 10)
            script << t << " key down space\n" << t + 5 << " key up space\n";
    }
    // The program runs in the background through the shell; its process id comes back in a
    // file so that it can be ended once the title shows.
    const std::string pidFile = dir + "/pid";
    const std::string command =
        "env VESKER_HEADLESS=1 VESKER_REGISTRY='" + Registry() + "' VESKER_SCREENSHOT_DIR='" + dir +
        "/shots' VESKER_INPUT_SCRIPT='" + dir + "/script.txt' '" + BuildDir() +
        "/vesker' > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    const auto start = std::chrono::steady_clock::now();
    double seconds = -1.0;
    if (std::system(command.c_str()) == 0) {
        // Frames are written to a temporary name and renamed, so every "*.png" is whole.
        std::size_t seen = 0;
        while (seconds < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            std::vector<std::string> frames;
            for (const auto& f : std::filesystem::directory_iterator(dir + "/shots"))
                if (f.path().extension() == ".png") frames.push_back(f.path().string());
            std::sort(frames.begin(), frames.end());
            for (; seen < frames.size(); ++seen) {
                if (IsTitle(frames[seen])) {
                    seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::ifstream in(pidFile);
        long pid = 0;
        if (in >> pid && pid > 0) std::system(("kill -9 " + std::to_string(pid)).c_str());
    }
    return seconds;
}

void BM_ExecToTitle(benchmark::State& state) {
    Registry();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double s = SecondsToTitle();
        if (s < 0) {
            state.SkipWithError("the title did not show");
            return;
        }
        total += s;
        ++runs;
        state.SetIterationTime(s);
    }
    state.counters["ratio_of_1s"] = runs ? total / runs : 0.0;
}

} // namespace

BENCHMARK(BM_ExecToTitle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
