// Writes every wave file the sound catalogue names into "data/sounds" (both the even and
// the odd-numbered variant of each, so either installation can be tried), synthesised so
// that each kind of sound is recognisable, and the disc's music tracks 2 to 21 with the
// disc's marker file into "cdrom". The announcer's lines are spoken by espeak-ng when it
// is installed, else they are told apart by tone patterns. Everything is mono 22050 Hz.
#include "writer.h"

#include "front/sounder.h"
#include "platform/core/floatMath.h"
#include "port/byteOrder.h"
#include "port/win32/atomicFile.h"
#include "port/winmm/riff.h"
#include "port/winmm/waveFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// WriteSounds drives everything: for each catalogue number it obtains samples from SoundOfEntry
// or, from entry 120 on, from Speak or AnnouncerTones, and Write8 turns them into an 8-bit file.
// The generators build float buffers at kRate and mostly shape them with Envelope; they may
// overshoot 1, because ToPcm8 scales loud buffers down at the end. Noise is seeded from sound or
// track numbers, so synthesised output repeats from run to run. The first failed attempt at speech
// switches the remaining announcer lines to tones, while a failed file write ends the run.
extern char** environ;

namespace mkdata {
namespace {

constexpr int kRate = 22050;

using Samples = std::vector<float>; // -1..1

// Deterministic noise: a linear congruential generator seeded per file.
struct Noise {
    // Multiplying the seed spreads neighbouring file numbers far apart, and the added 1 keeps seed
    // 0 from starting at state 0.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    float Next() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator are the weakest, so the top 24 are used; they also fit
        // a float exactly. The result runs from -1 up to just below 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
    uint32_t state;
};

Samples Silence(float seconds) {
    return Samples(static_cast<size_t>(seconds * kRate), 0.0f);
}

// Gain of sample i out of n, which needs i < n because n - i is unsigned. An attack or decay of 0
// switches that part off; decay is the time in seconds to fall to 1/e, about 37 percent.
float Envelope(size_t i, size_t n, float attack, float decay) {
    float t = static_cast<float>(i) / kRate;
    float end = static_cast<float>(n - i) / kRate;
    float a = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
    float d = decay > 0.0f ? std::exp(-t / decay) : 1.0f;
    return a * d * std::min(1.0f, end / 0.01f); // no click at the end
}

// A sine plus its octave at the strength given by harmonics. With 0.9 the sum can pass 1, which
// ToPcm8 evens out later.
Samples Tone(float seconds, float frequency, float decay, float harmonics = 0.3f) {
    Samples s = Silence(seconds);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float v = std::sin(2 * kPi * frequency * t) + harmonics * std::sin(4 * kPi * frequency * t);
        s[i] = 0.6f * v * Envelope(i, s.size(), 0.005f, decay);
    }
    return s;
}

// b must not be a itself, since inserting a vector's own range into it is undefined.
void Append(Samples& a, const Samples& b) {
    a.insert(a.end(), b.begin(), b.end());
}

// step is the frequency ratio between notes: base 523 with step 1.26 gives about 523, 659, 830 and
// 1046 Hz, an octave in four notes.
Samples Chime(float base, int notes, float step) {
    Samples s;
    for (int n = 0; n < notes; ++n)
        Append(s, Tone(0.18f, base * std::pow(step, static_cast<float>(n)), 0.12f));
    Append(s, Silence(0.05f));
    return s;
}

Samples Click(float frequency) {
    return Tone(0.06f, frequency, 0.015f, 0.8f);
}

// A plucked cable: a falling pitch with a long decay.
Samples Twang(float frequency, float seconds) {
    Samples s = Silence(seconds);
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // The phase is summed sample by sample because the pitch changes; the frequency ends at 70
        // percent of its start, so 180 Hz falls to 126 Hz. The factors 2.01 and 3.02 below lie
        // slightly off whole harmonics, which makes the partials drift against each other.
        phase += 2 * kPi * frequency * (1.0f - 0.3f * t / seconds) / kRate;
        float v =
            std::sin(phase) + 0.5f * std::sin(2.01f * phase) + 0.25f * std::sin(3.02f * phase);
        s[i] = 0.5f * v * Envelope(i, s.size(), 0.002f, seconds / 3);
    }
    return s;
}

// Filtered noise with a decay: explosions, hisses, whooshes, clunks.
Samples Burst(uint32_t seed, float seconds, float decay, float smoothing, float body) {
    Noise noise(seed);
    Samples s = Silence(seconds);
    float low = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        // A one-pole low-pass: smoothing 0.9 lets nearly all the noise through as a hiss, 0.05
        // leaves a dull rumble. The gain of 2.5 below makes up for some of the lost level.
        low += smoothing * (noise.Next() - low);
        float t = static_cast<float>(i) / kRate;
        // A low thump that starts at 55 Hz and sinks; body 0 leaves pure noise.
        float thump = body * std::sin(2 * kPi * (55.0f - 20.0f * t) * t);
        s[i] = (low * 2.5f + thump) * Envelope(i, s.size(), 0.003f, decay);
    }
    return s;
}

// A rocket engine: a buzzing sawtooth; whole cycles so that it loops without a click.
Samples Engine(float frequency, float seconds, uint32_t seed) {
    // At least one cycle, so a short or low request still yields a buffer. 70 Hz for 2 seconds
    // gives 140 cycles and 44100 samples. The frequency must be above zero, as the length is
    // divided by it.
    int cycles = std::max(1, static_cast<int>(frequency * seconds));
    size_t n = static_cast<size_t>(cycles * kRate / frequency);
    Samples s(n);
    Noise noise(seed);
    for (size_t i = 0; i < n; ++i) {
        float phase = std::fmod(static_cast<float>(i) * frequency / kRate, 1.0f);
        float saw = 2.0f * phase - 1.0f;
        // A swell once per eight engine cycles, moving the sawtooth's gain between 0.6 and 1.0.
        float wobble =
            std::sin(2 * kPi * static_cast<float>(i) * cycles / 8.0f / static_cast<float>(n));
        // Envelope is left out on purpose: its attack and end fade would be heard as a gap at each
        // repeat.
        s[i] = 0.35f * saw * (0.8f + 0.2f * wobble) + 0.05f * noise.Next();
    }
    return s;
}

// A rider's voice: a vowel-like buzz whose pitch depends on the voice set.
Samples Voice(float pitch, int vowel, float seconds) {
    static const float kFormants[5][2] = {
        {730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
    const float* f = kFormants[vowel % 5];
    Samples s = Silence(seconds);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float p = pitch * (1.0f + 0.15f * std::sin(2 * kPi * 3.0f * t));
        float v = 0.0f;
        // Twelve harmonics, each weighted by its distance from the vowel's two formants. At 140 Hz
        // the fifth harmonic, 700 Hz, lies near a formant of 730 and gets about 0.96, while the
        // first gets almost nothing.
        for (int h = 1; h <= 12; ++h) {
            float hf = p * h;
            float weight = std::exp(-std::pow((hf - f[0]) / 150.0f, 2)) +
                           0.6f * std::exp(-std::pow((hf - f[1]) / 200.0f, 2));
            v += weight * std::sin(2 * kPi * hf * t);
        }
        s[i] = 0.5f * v * Envelope(i, s.size(), 0.03f, seconds);
    }
    return s;
}

std::vector<uint8_t> ToPcm8(Samples s) {
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // Only peaks above 0.9 are scaled, so quiet sounds stay quiet: a peak of 1.2 gets scale 0.75.
    // An empty or silent buffer keeps scale 1, which avoids dividing by zero.
    float scale = peak > 0.9f ? 0.9f / peak : 1.0f;
    std::vector<uint8_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // 8-bit wave samples are unsigned with silence at 128, so a peak of 0.9 becomes 114 + 128
        // = 242.
        out[i] =
            static_cast<uint8_t>(std::clamp(std::lround(s[i] * scale * 127.0f) + 128, 0L, 255L));
    }
    return out;
}

// error must point to a string; it is set only on failure.
bool Write8(const std::filesystem::path& path, const Samples& s, std::string* error) {
    if (!port::winmm::WriteWaveFile(
            path.string(), {port::winmm::WAVE_FORMAT_PCM, 1, kRate, 0, 0, 8, 0}, ToPcm8(s))) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// --- The announcer

const char* const kAnnouncerLines[42] = {"Ball game!",
                                         "Race!",
                                         "War!",
                                         "Goal!",
                                         "Own goal!",
                                         "Yank-Off!",
                                         "Ram-Down!",
                                         "Clothesline!",
                                         "Take-down!",
                                         "Knock-out!",
                                         "Last lap!",
                                         "New lap record!",
                                         "Qualified!",
                                         "Sudden death!",
                                         "Time!",
                                         "Home team scores!",
                                         "Away team scores!",
                                         "Home team wins!",
                                         "Away team wins!",
                                         "It's a draw!",
                                         "Foul!",
                                         "Great shot!",
                                         "Overtime!",
                                         "Penalty!",
                                         "Power up!",
                                         "Cable snapped!",
                                         "Winner!",
                                         "Advance to the next level!",
                                         "Rider one!",
                                         "Rider two!",
                                         "Rider three!",
                                         "Rider four!",
                                         "Rider five!",
                                         "Rider six!",
                                         "Rider seven!",
                                         "Rider eight!",
                                         "New high score!",
                                         "Try again!",
                                         "Go!",
                                         "One!",
                                         "Two!",
                                         "Three!"};

// Reads espeak-ng's 16-bit mono output; empty when it is not what we asked for.
Samples ReadSpoken(const std::string& path) {
    using namespace port::winmm;
    Samples s;
    HMMIO f = mmioOpen(path.c_str(), nullptr, MMIO_READ);
    if (!f) return s;
    MMCKINFO riff{};
    riff.formType = RiffChunkId("WAVE");
    MMCKINFO chunk{};
    chunk.chunkId = RiffChunkId("fmt ");
    // The common part of a format chunk, little-endian: format tag at 0 (1 is PCM), channels at 2,
    // sample rate at 4, bits per sample at 14.
    unsigned char fmt[16];
    if (mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF) == 0 &&
        mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK) == 0 &&
        mmioRead(f, reinterpret_cast<char*>(fmt), 16) == 16 && fmt[0] == 1 && fmt[2] == 1 &&
        fmt[14] == 16) {
        uint32_t rate = port::ReadLe32(fmt + 4);
        // Leaves the format chunk before searching on; if it is longer than the 16 bytes read, its
        // rest would otherwise be taken for a chunk header.
        mmioAscend(f, &chunk, 0);
        chunk.chunkId = RiffChunkId("data");
        if (mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK) == 0 && rate > 0) {
            std::vector<char> raw(chunk.size);
            LONG got = mmioRead(f, raw.data(), static_cast<LONG>(raw.size()));
            // Stops before an odd last byte, and a failed read, which returns -1, yields no
            // samples.
            for (LONG i = 0; i + 1 < got; i += 2) {
                auto v = static_cast<int16_t>(
                    port::ReadLe16(reinterpret_cast<const uint8_t*>(raw.data() + i)));
                s.push_back(static_cast<float>(v) / 32768.0f);
            }
            // Resampled to our rate by the nearest sample when espeak used another.
            if (rate != kRate && !s.empty()) {
                // Multiplying before dividing keeps the precision: 10000 samples at 44100 Hz
                // become 5000, and output sample 100 takes input sample 200.
                Samples r(s.size() * kRate / rate);
                for (size_t i = 0; i < r.size(); ++i)
                    r[i] = s[std::min(s.size() - 1, i * rate / kRate)];
                s.swap(r);
            }
        }
    }
    mmioClose(f, 0);
    return s;
}

// Speaks a line with espeak-ng (arguments passed directly, no shell); empty on failure.
Samples Speak(const std::string& text, int voice, const std::filesystem::path& work) {
    // Both files are reused for each line, so calls sharing a work directory must not overlap.
    std::filesystem::path textFile = work / "line.txt";
    std::filesystem::path waveFile = work / "line.wav";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the child process opens it.
    std::ofstream(textFile) << text << "\n";
    // Voices 0, 1 and 2 get pitches 35, 45 and 55.
    std::string pitch = std::to_string(35 + 10 * voice);
    std::vector<std::string> args = {
        "espeak-ng",      "-v", "en", "-s", "150", "-p", pitch, "-w", waveFile.string(), "-f",
        textFile.string()};
    // The pointers refer to the strings in args, which must stay unchanged until the spawn; the
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Searches PATH and passes on our environment. It returns an error number directly, but a
    // missing program may instead show up as exit status 127, so both results are checked.
    int spawned = posix_spawnp(&child, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    // Waiting reaps the child and ensures that the wave file is finished. Without the status
    // check, a failed run could pick up the previous line's line.wav.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ReadSpoken(waveFile.string());
}

// Without espeak-ng: a pattern of beeps that counts the line's number.
Samples AnnouncerTones(int line) {
    Samples s;
    Append(s, Tone(0.25f, 330.0f, 0.2f));
    for (int n = 0; n < 1 + line % 6; ++n)
        Append(s, Tone(0.1f, 520.0f + 40.0f * static_cast<float>(line / 6), 0.08f));
    return s;
}

// --- What each catalogue entry sounds like

Samples SoundOfEntry(int entry, uint32_t number, int variant) {
    // Sets variants and the even and odd files slightly apart in pitch: variant 1 with an odd
    // number gives 1.09, turning 180 Hz into about 196.
    float shade = 1.0f + 0.06f * static_cast<float>(variant) + ((number & 1) ? 0.03f : 0.0f);
    switch (entry) {
    case 0:
    case 7:
    case 27:
    case 105:
        return Twang(180.0f * shade, 0.6f);
    case 1:
        return Chime(523.0f * shade, 4, 1.26f);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // The bursts ignore shade; their variants differ through the noise seed, which is the file
        // number.
        return Burst(number, 0.35f, 0.1f, 0.3f, 0.6f);
    case 8:
    case 9:
    case 17:
    case 18:
    case 19:
    case 20:
    case 99:
    case 100: // 17-19 the engine voices
        // At shade 1, entries 17, 18 and 19 run at 100, 115 and 130 Hz.
        return Engine(70.0f * shade + 15.0f * static_cast<float>(entry % 5), 2.0f, number); // loops
    case 106:
    case 98:
        return Burst(number, 0.8f, 0.4f, 0.9f, 0.0f); // spray hiss
    case 21:
        return Burst(number, 2.2f, 3.0f, 0.05f, 0.0f); // crowd, streamed
    case 10:
    case 85:
    case 86:
    case 87:
    case 88:
    case 103:
    case 104:
        return Burst(number, 1.8f, 0.45f, 0.15f, 1.0f); // explosion, streamed
    case 12:
    case 14:
    case 15:
    case 16:
        return Chime(392.0f * shade, 3, 1.335f);
    case 13:
    case 107:
        return Burst(number, 0.5f, 0.2f, 0.05f, 0.0f); // whoosh
    case 22:
    case 110:
    case 111:
        return Tone(0.12f, 880.0f * shade, 0.08f);
    case 23:
    case 24:
        return Tone(0.5f, 1320.0f * shade, 0.25f, 0.1f);
    case 25:
    case 26:
        // Decay 0 holds the horn at full level until the closing fade.
        return Tone(0.9f, 233.0f * shade, 0.0f, 0.9f); // horn
    case 91:
        return Chime(660.0f * shade, 5, 1.19f);
    case 92:
    case 93:
    case 101:
    case 102:
        return Burst(number, 0.25f, 0.05f, 0.5f, 1.5f); // clunk
    case 94:
    case 95:
    case 96:
    case 97:
        return Engine(140.0f * shade, 0.7f, number); // motor
    case 112:
        return Click(1500.0f * shade);
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
        // Six rising clicks from 900 to 1500 Hz; shade is not applied, so the variants of one
        // entry sound the same.
        return Click(900.0f + 120.0f * static_cast<float>(entry - 113));
    case 119:
        return Chime(784.0f * shade, 3, 1.5f);
    default:
        break;
    }
    // Entry 50 is set 1, voice 3: a pitch of 200 Hz times shade, lasting 0.36 seconds.
    if (entry >= 28 && entry <= 84) { // rider voices, three sets of 19
        int set = (entry - 28) / 19;
        int n = (entry - 28) % 19;
        return Voice((140.0f + 60.0f * static_cast<float>(set)) * shade, n,
                     0.3f + 0.02f * static_cast<float>(n));
    }
    // Entries without a case or voice, such as 11, 89 and 108, get this plain tone.
    return Tone(0.3f, 440.0f * shade, 0.15f);
}

bool WriteSounds(const std::string& dataDir, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path sounds = fs::path(dataDir) / "data" / "sounds";
    const fs::path disc = fs::path(dataDir) / "cdrom";
    std::error_code ec;
    fs::create_directories(sounds, ec);
    fs::create_directories(disc, ec);
    if (ec) {
        *error = "cannot create " + sounds.string() + " or " + disc.string();
        return false;
    }
    // The process id keeps runs at the same time from sharing line.txt and line.wav.
    const fs::path work =
        fs::temp_directory_path(ec) / ("mkdata-speech-" + std::to_string(getpid()));
    fs::create_directories(work, ec);
    // Lacking a work directory is no error; the announcer then falls back to tones.
    bool speaking = !ec;

    for (int entry = 0; entry < kSoundCatalogueSize; ++entry) {
        const SoundEntry& e = gSoundCatalogue[entry];
        uint32_t count = std::min(e.variantCount, kMaxSoundVariants);
        for (uint32_t k = 0; k < count; ++k) {
            for (uint32_t odd = 0; odd < 2; ++odd) {
                // With a baseId of 100, variant 1 yields 102 and 103. The pair is distinct only if
                // baseId is even.
                uint32_t number = (e.baseId + 2 * k) | odd;
                Samples s;
                if (entry >= 120) {
                    // Indexes kAnnouncerLines, whose 42 lines cover entries 120 to 161; a longer
                    // catalogue needs more lines there.
                    int line = entry - 120;
                    if (speaking) s = Speak(kAnnouncerLines[line], static_cast<int>(k + odd), work);
                    if (s.empty()) {
                        speaking = false; // not installed, or it failed: tones from here on
                        s = AnnouncerTones(line);
                    }
                } else {
                    s = SoundOfEntry(entry, number, static_cast<int>(k));
                }
                if (!Write8(sounds / (std::to_string(number) + ".wav"), s, error)) return false;
            }
        }
    }
    // A failed clean-up is ignored, since the sounds are already written.
    fs::remove_all(work, ec);

    // Music: short loops, each in its own key and tempo.
    static const float kScale[8] = {0, 2, 4, 5, 7, 9, 11, 12};
    for (int track = 2; track <= 21; ++track) {
        Samples s;
        // Track 12 has its root at 110 Hz, track 2 at about 123. Keys repeat after twelve tracks,
        // but tracks 2 and 14 still differ in tempo, 0.17 against 0.15 seconds a beat.
        float root = 110.0f * std::pow(2.0f, static_cast<float>(track % 12) / 12.0f);
        float beat = 0.15f + 0.01f * static_cast<float>(track % 7);
        Noise noise(static_cast<uint32_t>(track));
        for (int bar = 0; bar < 28; ++bar) {
            // The product stays below 7.98, so the index is 0 to 7 and within kScale.
            int degree = static_cast<int>((noise.Next() + 1.0f) * 3.99f);
            float note = root * 2.0f * std::pow(2.0f, kScale[degree] / 12.0f);
            Samples n = Tone(beat, note, beat * 0.8f, 0.5f);
            // The bass holds the root for two beats, then the fifth above it for two. It uses the
            // same beat length as the melody note, which lets the mixing loop below index both
            // buffers together.
            Samples bass = Tone(beat, root * (bar % 4 < 2 ? 1.0f : 1.5f), beat, 0.2f);
            for (size_t i = 0; i < n.size(); ++i) n[i] = 0.6f * n[i] + 0.4f * bass[i];
            Append(s, n);
        }
        char name[32];
        std::snprintf(name, sizeof name, "track%02d.wav", track);
        if (!Write8(disc / name, s, error)) return false;
    }
    // The marker that identifies the game disc.
    static const char kDiscMarker[] = "Vesker game disc\n";
    // The size less one leaves the string's terminating zero out of the file.
    if (!port::win32::WriteFileAtomically((disc / "ItsTW").string(), kDiscMarker,
                                          sizeof kDiscMarker - 1)) {
        *error = "cannot write " + (disc / "ItsTW").string();
        return false;
    }
    return true;
}

// WriteSounds is local to this file, so this object, pairing it with the name "sounds", is its
// only way out to the rest of the tool.
const MkdataWriter kSoundsWriter("sounds", WriteSounds);

} // namespace
} // namespace mkdata
