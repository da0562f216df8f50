/*
 * Runs the sound system over a temporary directory and a clock that tests move by hand. SetUp
 * saves the globals it changes, then opens the device and starts capture; TearDown closes
 * everything before putting those globals back. Between them, tests write wave files, make samples
 * and call Run, which advances time and refills the streams itself.
 */
#include "platform/soundFixture.h"

#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "port/dsound/dsound.h"
#include "port/win32/sync.h"
#include "port/winmm/time.h"
#include "port/winmm/waveFile.h"
#include "support/golden.h"
#include "support/savedSettings.h"

#include <cmath>
#include <filesystem>

void SoundFixture::SetUp() {
    root = testsupport::MakeTempDir("sound");
    std::filesystem::create_directories(root + "/data/sounds");
    savedRoot = gRootDirectory;
    gRootDirectory = root;
    testsupport::SaveSettingsGlobals(&saved);
    saved.Add(gInstallationType);
    gInstallationType = 0;
    gSoundVolume = 1.0f;
    gSoundRealism = 0;
    gPerformanceRating = 0;
    port::winmm::UseTestClock(true);
    port::winmm::SetTestClock(5000);
    // A failure here leaves SetUp at once, but googletest still calls TearDown.
    ASSERT_EQ(OpenDirectSound(), 1);
    InitSoundSystem();
    SetSoundRealism(0);
    port::dsound::StartCapture();
}

void SoundFixture::TearDown() {
    CloseSoundVoices();
    for (auto* s : samples) delete s;
    samples.clear();
    ShutdownSoundSystem();
    CloseDirectSound();
    port::winmm::UseTestClock(false);
    saved.Restore();
    gRootDirectory = savedRoot;
}

std::string SoundFixture::SoundPath(uint32_t number) const {
    return root + "/data/sounds/" + std::to_string(number) + ".wav";
}

void SoundFixture::WriteSound(uint32_t number, const std::vector<uint8_t>& data, uint16_t channels,
                              uint32_t rate, uint16_t bits) {
    ASSERT_TRUE(port::winmm::WriteWaveFile(
        SoundPath(number), {port::winmm::WAVE_FORMAT_PCM, channels, rate, 0, 0, bits, 0}, data));
}

// The fixture owns the sample and deletes it in TearDown, so a test must not.
SoundSample* SoundFixture::MakeSample(uint32_t number, uint8_t flags, uint8_t limit,
                                      uint8_t priority) {
    auto* s = new SoundSample(number, 0, priority, flags, limit, 1.0f);
    samples.push_back(s);
    return s;
}

// Time moves in whole steps, so Run(250, 100) advances 300 ms. The step must be above zero or the
// loop never ends.
void SoundFixture::Run(uint32_t milliseconds, uint32_t step) {
    for (uint32_t done = 0; done < milliseconds; done += step) {
        port::winmm::AdvanceTestClock(step);
        port::win32::EnterCriticalSection(gStreamLock);
        for (SoundVoice* v = gVoicePool; v && v < gVoicePool + 42; ++v) {
            if (v->channel && v->channel->refillThread) v->channel->RefillPass();
        }
        port::win32::LeaveCriticalSection(gStreamLock);
    }
}

std::vector<int16_t> SoundFixture::LeftChannel(const std::vector<int16_t>& capture) const {
    std::vector<int16_t> left;
    // Left and right values alternate, so the even indexes are the left channel.
    for (size_t i = 0; i < capture.size(); i += 2) left.push_back(capture[i]);
    return left;
}

// Byte 128 is silence and gives 0; 0 gives -32767 and 255 gives 32511.
int16_t Expected8(uint8_t b) {
    float v = (static_cast<float>(b) - 128.0f) / 128.0f * 32767.0f;
    return static_cast<int16_t>(std::lround(v));
}
