// Costs of the riders' animation: reading a script of the rider skeleton from memory, and one
// rendered frame's Advance and Apply of six riders' mixers with two entries each (a run blended
// with a stand), against the 16.7 ms frame.
#include "port/rwl/modelFormat.h"
#include "port/rwl/rwl.h"
#include "world/animationScript.h"
#include "world/animationSkeleton.h"
#include "world/asAction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds synthetic animation scripts in memory and times two things: parsing a script, and moving
// several riders' mixers on by one frame and posing their clumps. SwingScript supplies the bytes
// for both benchmarks, written through U16 and F32. The second benchmark also has
// WriteSkeletonModel write a model file, which it reads back once per rider so that each mixer
// poses a clump of its own. Script labels and the model library must be set up before scripts and
// clumps are made, and are released after them.
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;
constexpr int kRiders = 6;

// Low byte first, whatever the host's byte order: 0x0102 is written as 02 01.
void U16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies the bit pattern through memcpy, which avoids an aliasing cast, then writes it low byte
// first: 1.0f becomes 00 00 80 3F.
void F32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// A tweenable script of the rider skeleton: every part swings about x, n poses.
std::vector<uint8_t> SwingScript(int poses, float amplitude) {
    std::vector<uint8_t> out;
    U16(out, kRiderPartCount);
    for (int i = 0; i < kRiderPartCount; ++i) U16(out, static_cast<uint16_t>(i));
    out.push_back(1); // RATE
    F32(out, 30.0f);
    out.push_back(3); // TWEENABLE
    for (int p = 0; p < poses; ++p) {
        out.push_back(5); // POSE
        // One full sine period over the script. The last pose stops one step short of the first,
        // so a looped script does not show the same pose twice. With 12 poses and amplitude 0.8,
        // pose 3 is at the peak, 0.8 radians.
        float angle = amplitude * std::sin(6.2831853f * float(p) / float(poses));
        for (int i = 0; i < kRiderPartCount; ++i) {
            out.push_back(0);
            U16(out, static_cast<uint16_t>(i));
            out.push_back(13); // ROTATE
            // A unit quaternion about x, with the scalar part last, hence the half angle: 0.8
            // radians gives about (0.389, 0, 0, 0.921).
            F32(out, std::sin(angle * 0.5f));
            F32(out, 0.0f);
            F32(out, 0.0f);
            F32(out, std::cos(angle * 0.5f));
            out.push_back(14); // TRANSLATE
            for (float v : kRiderSkeleton[i].offset) F32(out, v);
        }
    }
    out.push_back(255);
    return out;
}

// The rider skeleton as a model file (one triangle per part), read back as a clump.
std::string WriteSkeletonModel() {
    port::rwl::ModelDesc model;
    std::vector<port::rwl::ModelClump*> parts(kRiderPartCount, nullptr);
    // Parents must come before their children, because each step looks up its parent's entry in
    // parts, which is null until that parent has been added.
    static const int kOrder[kRiderPartCount] = {0,  7,  14, 15, 8, 9, 10, 11,
                                                12, 13, 1,  2,  3, 4, 5,  6};
    for (int tag : kOrder) {
        const RiderJoint& joint = kRiderSkeleton[tag];
        port::rwl::ModelClump& parent =
            joint.parent < 0 ? model.root : *parts[size_t(joint.parent)];
        // parts keeps raw pointers to elements of these vectors. Reserving up front stops a later
        // sibling from reallocating the vector and leaving those pointers dangling; this holds for
        // up to 8 children per parent.
        parent.parts.reserve(8);
        parent.parts.emplace_back();
        port::rwl::ModelClump& part = parent.parts.back();
        part.tag = tag;
        for (int k = 0; k < 3; ++k) part.transform[12 + k] = joint.offset[k];
        part.vertices = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0, -0.1f}};
        port::rwl::ModelPolygon triangle;
        triangle.index[0] = 0, triangle.index[1] = 1, triangle.index[2] = 2;
        triangle.material = -1;
        part.polygons.push_back(triangle);
        parts[size_t(tag)] = &part;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "vesker-animation-bench").string();
    std::filesystem::create_directories(dir);
    std::string path = dir + "/skeleton.rwx";
    // A failed write is only printed and the path is returned all the same, so the caller has to
    // check the clump it reads.
    std::string error;
    if (!port::rwl::WriteTextModel(path, model, &error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return path;
}

void BM_ReadScript(benchmark::State& state) {
    std::vector<uint8_t> bytes = SwingScript(static_cast<int>(state.range(0)), 0.6f);
    for (auto _ : state) {
        // The script is built and destroyed in every iteration, so both are part of the measured
        // time.
        AnimationScript script(bytes.data(), bytes.size(), "bench", 30.0f);
        benchmark::DoNotOptimize(script.frameCount);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_SixRidersAdvanceAndApply(benchmark::State& state) {
    CreateScriptLabels();
    port::rwl::RwlOpenLibrary("MSWindows", 0);
    std::string path = WriteSkeletonModel();
    std::vector<uint8_t> runBytes = SwingScript(12, 0.8f);
    std::vector<uint8_t> standBytes = SwingScript(16, 0.05f);
    {
        AnimationScript run(runBytes.data(), runBytes.size(), "run", 30.0f);
        AnimationScript stand(standBytes.data(), standBytes.size(), "stand", 30.0f);
        run.loopTime = 0.0f;
        stand.loopTime = 0.0f;
        std::vector<port::rwl::RwlClump*> clumps;
        std::vector<AnimationMixer*> mixers;
        for (int i = 0; i < kRiders; ++i) {
            port::rwl::RwlClump* clump = port::rwl::RwlReadClumpFile(path.c_str());
            if (!clump) {
                // After this call the timing loop below runs no iterations, but control still
                // reaches the cleanup, which frees the riders built so far.
                state.SkipWithError("the skeleton model did not load");
                break;
            }
            BuildPartFrameTable(clump);
            clumps.push_back(clump);
            AnimationMixer* mixer = new AnimationMixer(2);
            mixer->Add(&run, 1.0f);
            mixer->Add(&stand, 0.5f);
            // Starts each rider 0.1 further on than the one before, so the six are not all sampled
            // at the same point of the scripts.
            mixer->Advance(0.1f * float(i), 0.0f, 0);
            mixers.push_back(mixer);
        }
        double seconds = 0.0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            // Clumps and mixers are appended in pairs, so one index picks a rider's mixer and its
            // clump.
            for (size_t i = 0; i < mixers.size(); ++i) {
                mixers[i]->Advance(1.0f / 30.0f, 0.0f, 0);
                mixers[i]->Apply(clumps[i]);
            }
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // The mean covers all riders together, and the divisor falls back to 1 when no iteration
        // ran. A mean of 0.00025 s reports 250 us and a budget fraction of 0.015.
        double perFrame =
            seconds / static_cast<double>(state.iterations() ? state.iterations() : 1);
        state.counters["us_per_frame"] = perFrame * 1e6;
        state.counters["frame_budget_fraction"] = perFrame / kFrameBudgetSeconds;
        // The mixers were given pointers to run and stand, which are locals of this block, so they
        // are deleted before the block ends.
        for (AnimationMixer* mixer : mixers) delete mixer;
        for (port::rwl::RwlClump* clump : clumps) {
            // The table is released through its clump, so this comes before the clump is
            // destroyed.
            FreePartFrameTable(clump);
            port::rwl::RwlDestroyClump(clump);
        }
    }
    port::rwl::RwlCloseLibrary();
    FreeScriptLabels();
}

} // namespace

// The argument is the number of poses; going from 16 to 64 makes the pose data four times as long,
// which shows how parsing scales with script length.
BENCHMARK(BM_ReadScript)->Arg(16)->Arg(64);
BENCHMARK(BM_SixRidersAdvanceAndApply);

BENCHMARK_MAIN();
