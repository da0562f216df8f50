/*
 * Mixes the playing sound buffers into 16-bit samples. For each block, PrepareVoice turns a
 * buffer's volume, pan, pitch and 3D settings into two gains and a step, MixBuffer resamples the
 * ring with them and adds it to a float accumulator, and MixLocked clips the sum to the output.
 * The SDL callback drives MixLocked directly, while headless runs go through CatchUpLocked, which
 * mixes as many frames as the millisecond clock has made due. Both paths pass the result to
 * RecordMixedLocked. Functions ending in Locked take no lock themselves: the caller must already
 * hold the mixer's.
 */
#include "port/dsound/mixer.h"

#include "port/byteOrder.h"
#include "port/winmm/time.h"

#include <algorithm>
#include <cmath>

namespace port::dsound {
namespace {

constexpr float kSpeedOfSound = 343.0f; // units per second at distance factor 1
// 1.0 in 32.32 fixed point: whole frames in the high 32 bits, the fraction in the low 32.
constexpr std::uint64_t kOne = 1ull << 32;

struct Vec {
    float x, y, z;
};

Vec ToVec(const D3DVECTOR& v) {
    return {v.x, v.y, v.z};
}
Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vec a) {
    return std::sqrt(Dot(a, a));
}

// Hundredths of a decibel to an amplitude factor; the minimum is silence.
float Attenuation(LONG hundredths) {
    if (hundredths <= DSBVOLUME_MIN) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    // Amplitude is 10^(dB/20), and hundredths make the divisor 2000: -2000 (-20 dB) gives 0.1,
    // -600 about 0.5.
    return std::pow(10.0f, static_cast<float>(hundredths) / 2000.0f);
}

struct VoiceMix {
    float left;
    float right;
    std::uint64_t step; // source frames per output frame, 32.32
};

// Runs once per buffer and block, so the gains and the step stay constant within a block. It reads
// only current3D and listener; deferred values waiting in the pending copies are not heard.
VoiceMix PrepareVoice(const Mixer& mixer, const BufferState& buffer) {
    float volume = (buffer.flags & DSBCAPS_CTRLVOLUME) ? Attenuation(buffer.volume) : 1.0f;
    float left = volume;
    float right = volume;
    float rate =
        static_cast<float>(buffer.frequency ? buffer.frequency : buffer.format.samplesPerSec);
    const Params3D& p = buffer.current3D;
    bool panned = (buffer.flags & DSBCAPS_CTRLPAN) != 0;
    if ((buffer.flags & DSBCAPS_CTRL3D) && mixer.listenerMade && p.mode != DS3DMODE_DISABLE) {
        const ListenerParams& l = mixer.listener;
        Vec rel = ToVec(p.position);
        Vec relVelocity = ToVec(p.velocity);
        // A head-relative position is already measured from the listener, so only normal mode
        // subtracts the listener's place.
        if (p.mode == DS3DMODE_NORMAL) rel = Sub(rel, ToVec(l.position));
        float distance = Length(rel);
        if (l.rolloffFactor > 0.0f && distance > p.minDistance) {
            float d = std::min(distance, p.maxDistance);
            // Full volume up to minDistance, then falling: with minimum 1 and rolloff 1, distance
            // 4 gives 1 / (1 + 3) = 0.25. Beyond maxDistance the gain stops falling but does not
            // drop to zero.
            float gain = p.minDistance / (p.minDistance + l.rolloffFactor * (d - p.minDistance));
            left *= gain;
            right *= gain;
        }
        // A sound at the listener's own place has no direction: the buffer's pan holds.
        if (distance > 1.0e-6f) {
            panned = false;
            Vec unit{rel.x / distance, rel.y / distance, rel.z / distance};
            // Points to the listener's right: the default top (0,1,0) and front (0,0,1) give
            // (1,0,0). If top and front are parallel the length is zero, and s = 0 leaves both
            // ears equal.
            Vec side = Cross(ToVec(l.top), ToVec(l.front));
            float sideLength = Length(side);
            float s = sideLength > 1.0e-6f ? Dot(unit, side) / sideLength : 0.0f;
            s = std::clamp(s, -1.0f, 1.0f);
            // The far ear hears up to 12 dB less.
            if (s > 0.0f) left *= 1.0f - 0.75f * s;
            if (s < 0.0f) right *= 1.0f + 0.75f * s;
            if (l.dopplerFactor > 0.0f && p.mode == DS3DMODE_NORMAL) {
                float toward = Dot(ToVec(l.velocity), unit) * l.distanceFactor;
                float away = Dot(relVelocity, unit) * l.distanceFactor;
                // Moving towards the source raises the pitch, and a source moving away lowers it:
                // at 343 units per second away from a resting listener, with both factors 1, the
                // ratio is 343 / 686 = 0.5.
                float ratio = (kSpeedOfSound + l.dopplerFactor * toward) /
                              (kSpeedOfSound + l.dopplerFactor * away);
                rate *= std::clamp(ratio, 0.25f, 4.0f);
            }
        }
    }
    if (panned) {
        // Pan only weakens the opposite side and never boosts the near one: pan 2000 leaves the
        // left at 0.1, and 10000 silences it.
        if (buffer.pan > 0) left *= Attenuation(-buffer.pan);
        if (buffer.pan < 0) right *= Attenuation(buffer.pan);
    }
    // A 22050 Hz voice in a 44100 Hz output steps 0.5 frames, stored as 0x80000000.
    double step = static_cast<double>(rate) / static_cast<double>(mixer.output.samplesPerSec);
    return {left, right, static_cast<std::uint64_t>(step * static_cast<double>(kOne))};
}

float SampleAt(const BufferState& buffer, const std::uint8_t* data, DWORD frame, int channel) {
    // 8-bit PCM is unsigned with silence at 128; 16-bit is signed. Both come out between -1 and
    // just under 1.
    if (buffer.format.bitsPerSample == 8) {
        return (static_cast<float>(data[frame * buffer.format.blockAlign + channel]) - 128.0f) /
               128.0f;
    }
    const std::uint8_t* p = data + frame * buffer.format.blockAlign + channel * 2;
    auto value = static_cast<std::int16_t>(ReadLe16(p));
    return static_cast<float>(value) / 32768.0f;
}

void MixBuffer(const Mixer& mixer, BufferState& buffer, float* acc, DWORD frames) {
    DWORD count = buffer.FrameCount();
    // An empty ring has no frame to read, and its end of 0 would make the modulo below divide by
    // zero.
    if (count == 0) {
        buffer.playing = false;
        return;
    }
    VoiceMix mix = PrepareVoice(mixer, buffer);
    const std::uint8_t* data = buffer.data->data();
    const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
    int outChannels = mixer.output.channels;
    int stereoSource = buffer.format.channels == 2 ? 1 : 0;
    // Brings the cursor inside the ring before the first read, since the loop checks the end only
    // after each step.
    if (buffer.position >= end) buffer.position = buffer.looping ? buffer.position % end : 0;
    for (DWORD i = 0; i < frames; ++i) {
        auto frame = static_cast<DWORD>(buffer.position >> 32);
        float fraction = static_cast<float>(buffer.position & 0xFFFFFFFFu) / 4294967296.0f;
        DWORD next = frame + 1;
        // The neighbour for interpolation: a loop blends its last frame into the first, a one-shot
        // holds the last frame instead of reading past the data.
        if (next >= count) next = buffer.looping ? 0 : frame;
        float a = SampleAt(buffer, data, frame, 0);
        float l = a + (SampleAt(buffer, data, next, 0) - a) * fraction;
        float r = l;
        if (stereoSource) {
            float b = SampleAt(buffer, data, frame, 1);
            r = b + (SampleAt(buffer, data, next, 1) - b) * fraction;
        }
        if (outChannels == 2) {
            acc[2 * i] += l * mix.left;
            acc[2 * i + 1] += r * mix.right;
        } else {
            acc[i] += 0.5f * (l * mix.left + r * mix.right);
        }
        buffer.position += mix.step;
        if (buffer.position >= end) {
            if (!buffer.looping) {
                buffer.playing = false;
                buffer.position = 0;
                return;
            }
            // Modulo rather than one subtraction, because a large step can pass a very short ring
            // more than once.
            buffer.position %= end;
        }
    }
}

} // namespace

Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

void MixLocked(Mixer& mixer, std::int16_t* out, DWORD frames) {
    size_t samples = static_cast<size_t>(frames) * mixer.output.channels;
    // Sets every sum back to zero, as the voices only add to it.
    mixer.accumulator.assign(samples, 0.0f);
    for (auto& buffer : mixer.buffers) {
        if (buffer->playing && !buffer->lost)
            MixBuffer(mixer, *buffer, mixer.accumulator.data(), frames);
    }
    for (size_t i = 0; i < samples; ++i) {
        // Loud voices can add up past full scale; clamping first keeps the conversion from
        // overflowing 16 bits.
        float v = std::clamp(mixer.accumulator[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<std::int16_t>(std::lround(v));
    }
}

void CatchUpLocked(Mixer& mixer) {
    if (!mixer.open || !mixer.headless) return;
    DWORD now = winmm::timeGetTime();
    // The first call only sets the starting point, so time before it is not rendered.
    if (!mixer.clockStarted) {
        mixer.clockStarted = true;
        mixer.clockBase = now;
        mixer.framesRendered = 0;
        return;
    }
    // Counted from the base, not from the last call, so that rounding does not add up: at 22050
    // Hz, 10 ms gives 220 frames and 20 ms gives 441, not 440.
    std::uint64_t target =
        static_cast<std::uint64_t>(now - mixer.clockBase) * mixer.output.samplesPerSec / 1000u;
    if (target <= mixer.framesRendered) return;
    std::uint64_t due = target - mixer.framesRendered;
    // A clock set back before the base makes the unsigned difference huge, so it lands here too.
    if (due > 60ull * mixer.output.samplesPerSec) {
        // A jump of the clock (set back, or a long stall): start counting again from now.
        mixer.clockBase = now;
        mixer.framesRendered = 0;
        return;
    }
    constexpr DWORD kChunk = 2048;
    while (due > 0) {
        // Working in chunks bounds the scratch buffer, however much time has passed.
        DWORD frames = static_cast<DWORD>(std::min<std::uint64_t>(due, kChunk));
        mixer.scratch.resize(static_cast<size_t>(frames) * mixer.output.channels);
        MixLocked(mixer, mixer.scratch.data(), frames);
        if (mixer.capturing) {
            mixer.capture.insert(mixer.capture.end(), mixer.scratch.begin(), mixer.scratch.end());
        }
        RecordMixedLocked(mixer, mixer.scratch.data(), mixer.scratch.size());
        due -= frames;
    }
    mixer.framesRendered = target;
}

void RecordMixedLocked(Mixer& mixer, const std::int16_t* samples, size_t count) {
    if (mixer.recordPath.empty() || count == 0) return;
    // The first samples kept fix the format of the whole recording.
    if (mixer.recorded.empty()) {
        mixer.recordRate = mixer.output.samplesPerSec;
        mixer.recordChannels = mixer.output.channels;
    } else if (mixer.recordRate != mixer.output.samplesPerSec ||
               mixer.recordChannels != mixer.output.channels) {
        // One file holds one format: what plays in another one is left out.
        mixer.recordFormatChanged = true;
        return;
    }
    // At most twenty minutes of 48 kHz stereo: a forgotten setting must not eat the memory.
    constexpr size_t kMostSamples = 20u * 60u * 48000u * 2u;
    // A block that would pass the limit is left out whole, not cut. The limit is 115,200,000
    // samples, about 230 MB.
    if (mixer.recorded.size() + count > kMostSamples) return;
    mixer.recorded.insert(mixer.recorded.end(), samples, samples + count);
}

} // namespace port::dsound
