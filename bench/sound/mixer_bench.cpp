// The mixer's cost: 32 voices of 22050 Hz sound (half of them in 3D, all at pitches other
// than their own) mixed to 22050 Hz stereo. The counter "realtime_fraction" is the time
// spent mixing as a fraction of the time the mixed sound lasts.
#include "port/dsound/dsound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace port::dsound;

namespace {

// Builds a device, a primary buffer with its listener and 32 looping voices, then times RenderMix
// alone, block after block. The setup and the releases stay outside the timed loop, but they run
// again whenever the benchmark library calls the function with another iteration count. Even
// voices are 8-bit and plain while odd ones are 16-bit and 3D, so the result can't separate the
// cost of sample width from that of 3D.
void MixThirtyTwoVoices(benchmark::State& state) {
    setenv("VESKER_HEADLESS", "1", 1);
    IDirectSound* ds = nullptr;
    if (Failed(DirectSoundCreate(nullptr, &ds, nullptr))) {
        state.SkipWithError("no mixer");
        return;
    }
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    DSBUFFERDESC primaryDesc{20, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr);
    port::winmm::WAVEFORMATEX out{port::winmm::WAVE_FORMAT_PCM, 2, 22050, 0, 0, 16, 0};
    primary->SetFormat(&out);
    IDirectSound3DListener* listener = nullptr;
    primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));

    std::vector<IDirectSoundBuffer*> voices;
    std::vector<IDirectSound3DBuffer*> placed;
    for (int v = 0; v < 32; ++v) {
        port::winmm::WAVEFORMATEX f{port::winmm::WAVE_FORMAT_PCM,
                                    1,
                                    22050,
                                    0,
                                    0,
                                    static_cast<port::winmm::WORD>(v % 2 ? 16 : 8),
                                    0};
        DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                      (v % 2 ? DSBCAPS_CTRL3D : 0);
        // The size follows the sample width, so that each voice holds one second at its own rate:
        // 22050 bytes at 8 bits, 44100 at 16.
        DSBUFFERDESC desc{20, flags, 22050u * f.bitsPerSample / 8, 0, &f};
        IDirectSoundBuffer* b = nullptr;
        ds->CreateSoundBuffer(&desc, &b, nullptr);
        void* p;
        DWORD n;
        b->Lock(0, desc.bufferBytes, &p, &n, nullptr, nullptr, 0);
        auto* bytes = static_cast<unsigned char*>(p);
        for (DWORD i = 0; i < n; ++i)
            bytes[i] = static_cast<unsigned char>(128 + 60 * std::sin(0.05 * i * (v + 1)));
        b->Unlock(p, n, nullptr, 0);
        b->SetVolume(-300 * (v % 8));
        b->SetPan(-5000 + 300 * v);
        // Steps of 900 Hz from 11025 end at 38925 for voice 31 and straddle 22050: voice 12 gets
        // 21825 and voice 13 gets 22725, so no voice matches the output rate.
        b->SetFrequency(11025 + 900u * static_cast<DWORD>(v));
        if (v % 2) {
            IDirectSound3DBuffer* b3 = nullptr;
            b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3));
            b3->SetPosition(static_cast<float>(v) - 16.0f, 0.0f, 5.0f, DS3D_IMMEDIATE);
            b3->SetVelocity(3.0f, 0.0f, -2.0f, DS3D_IMMEDIATE);
            placed.push_back(b3);
        }
        // Without looping even the slowest voice, two seconds long at 11025 Hz, would end after 20
        // blocks and later iterations would mix fewer voices.
        b->Play(0, 0, DSBPLAY_LOOPING);
        voices.push_back(b);
    }

    constexpr DWORD kFrames = 2205; // 100 ms
    std::vector<int16_t> mix(kFrames * 2);
    double seconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RenderMix(mix.data(), kFrames);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(mix.data());
    }
    // Each iteration yields 0.1 s of sound, so 1000 iterations that took 2 s in all give 2 / 100 =
    // 0.02.
    double played = static_cast<double>(state.iterations()) * kFrames / 22050.0;
    state.counters["realtime_fraction"] = seconds / played;

    // The interfaces obtained from a buffer go before that buffer, and the device goes last.
    for (auto* b3 : placed) b3->Release();
    for (auto* b : voices) b->Release();
    if (listener) listener->Release();
    primary->Release();
    ds->Release();
}

} // namespace

BENCHMARK(MixThirtyTwoVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
