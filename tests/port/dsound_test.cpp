#include "port/dsound/dsound.h"
#include "port/winmm/time.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace port::dsound;
namespace winmm = port::winmm;

namespace {

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        winmm::UseTestClock(true);
        // The clock is set before the device is created, so each device starts from the same time.
        // The repeat test near the end of the fixture's tests depends on this when it calls SetUp
        // again.
        winmm::SetTestClock(1000);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        // The primary buffer is described without size or format, since SetFormat supplies the
        // format below. The 3D flag is what lets it hand out the listener interface.
        DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        // This is the same rate as the buffers from MakeBuffer, so at their own frequency one
        // source frame matches one output frame.
        winmm::WAVEFORMATEX out{winmm::WAVE_FORMAT_PCM, 2, 22050, 0, 0, 16, 0};
        ASSERT_EQ(primary->SetFormat(&out), DS_OK);
        ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener,
                                          reinterpret_cast<void**>(&listener)),
                  DS_OK);
        // With no rolloff, distance does not weaken a sound, so the 3D tests, which place it 10
        // units away, measure direction alone.
        listener->SetRolloffFactor(0.0f, DS3D_IMMEDIATE);
        StartCapture();
    }
    void TearDown() override {
        // Release returns the references left, so the loop drops them all. The null checks matter
        // because gtest runs TearDown even when an ASSERT ended SetUp early.
        if (listener)
            while (listener->Release() > 0) {
            }
        if (primary) primary->Release();
        if (ds) ds->Release();
        // Cleared because TearDown can run more than once in a test; stale pointers would be
        // released again if a later SetUp stopped early.
        listener = nullptr;
        primary = nullptr;
        ds = nullptr;
        winmm::UseTestClock(false);
    }

    // A 16-bit mono buffer holding one constant value (or a ramp when step is given).
    IDirectSoundBuffer* MakeBuffer(DWORD frames, int value, DWORD flags, int step = 0) {
        // A mono 16-bit frame takes two bytes, hence frames * 2 for the sizes. The caller owns the
        // returned buffer and must release it.
        winmm::WAVEFORMATEX f{winmm::WAVE_FORMAT_PCM, 1, 22050, 0, 0, 16, 0};
        DSBUFFERDESC desc{20, flags, frames * 2, 0, &f};
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        void* p1;
        DWORD n1;
        // A lock of the whole buffer from offset 0 cannot wrap, so the second region is not asked
        // for.
        EXPECT_EQ(b->Lock(0, frames * 2, &p1, &n1, nullptr, nullptr, 0), DS_OK);
        auto* s = static_cast<int16_t*>(p1);
        // The sum must stay within 16 bits: 5000 frames from -3000 in steps of 3 end at -3000 + 3
        // * 4999 = 11997.
        for (DWORD i = 0; i < frames; ++i)
            s[i] = static_cast<int16_t>(value + step * static_cast<int>(i));
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
        return b;
    }

    // Advances the clock and returns the mean absolute level of each output channel.
    std::pair<double, double> Levels(DWORD ms) {
        // Drops whatever was captured earlier, so the averages cover only the time advanced here
        // and not the levels before a change of volume or position.
        TakeCapture();
        winmm::AdvanceTestClock(ms);
        auto samples = TakeCapture();
        double l = 0, r = 0;
        // Samples are interleaved, left then right. The absolute value keeps negative samples from
        // cancelling positive ones.
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            l += std::abs(samples[i]);
            r += std::abs(samples[i + 1]);
        }
        // The count is in frames. If nothing was captured this is 0 / 0, a NaN that compares equal
        // to nothing, so ms must be long enough to produce samples.
        double n = static_cast<double>(samples.size() / 2);
        return {l / n, r / n};
    }

    bool Playing(IDirectSoundBuffer* b) {
        DWORD status = 0;
        b->GetStatus(&status);
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
};

// A buffer created without one of these flags refuses the matching setter, as the test of refused
// formats shows for the volume.
constexpr DWORD kAll = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

} // namespace

TEST_F(MixerTest, VolumeOfMinusSixHundredHalvesTheAmplitudeAndMinimumIsSilent) {
    auto* b = MakeBuffer(22050, 16000, kAll);
    b->Play(0, 0, DSBPLAY_LOOPING);
    auto full = Levels(100);
    // The expected level is about 15999.5 on the left, so a centred mono sound reaches that
    // channel at full strength instead of being split between the two.
    EXPECT_NEAR(full.first, 16000 * 32767.0 / 32768.0, 2.0);
    // Volume is in hundredths of a decibel: -600 is -6 dB, and 10^(-6/20) is about 0.501.
    b->SetVolume(-600);
    auto half = Levels(100);
    EXPECT_NEAR(half.first / full.first, 0.5, 0.01);
    EXPECT_NEAR(half.second / full.second, 0.5, 0.01);
    // The minimum must give exact zeros, so this check has no tolerance.
    b->SetVolume(DSBVOLUME_MIN);
    EXPECT_EQ(Levels(50).first, 0.0);
    b->Release();
}

TEST_F(MixerTest, PanAndThreeDimensionalPlacementFavourTheSoundsSide) {
    auto* panned = MakeBuffer(22050, 16000, kAll);
    // A negative pan favours the left. The right falls by 2000 hundredths of a decibel, and
    // 10^(-20/20) gives the ratio 0.1 checked below.
    panned->SetPan(-2000);
    panned->Play(0, 0, DSBPLAY_LOOPING);
    auto lv = Levels(50);
    EXPECT_NEAR(lv.second / lv.first, 0.1, 0.01); // -20 dB on the right
    panned->Release();

    // kAll is not used here because DirectSound does not allow pan control and 3D control on the
    // same buffer.
    auto* placed = MakeBuffer(22050, 16000, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(placed->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)),
              DS_OK);
    b3->SetPosition(10.0f, 0.0f, 0.0f, DS3D_IMMEDIATE); // the listener faces +z, up +y: +x is right
    placed->Play(0, 0, DSBPLAY_LOOPING);
    auto right = Levels(50);
    // A factor of two only establishes the side; the exact panning curve is left open.
    EXPECT_GT(right.second, right.first * 2);
    b3->SetPosition(-10.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
    auto left = Levels(50);
    EXPECT_GT(left.first, left.second * 2);
    // The 3D interface came from QueryInterface with a reference of its own, so it is released
    // separately from the buffer.
    b3->Release();
    placed->Release();
}

TEST_F(MixerTest, DeferredThreeDimensionalSettingsWaitForTheCommit) {
    auto* b = MakeBuffer(22050, 16000, DSBCAPS_CTRL3D);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    b3->SetPosition(0.0f, 0.0f, 10.0f, DS3D_IMMEDIATE); // straight ahead
    b->Play(0, 0, DSBPLAY_LOOPING);
    auto ahead = Levels(50);
    EXPECT_NEAR(ahead.first, ahead.second, 1.0);
    // Neither change may be heard yet. The new position alone would already make the right louder,
    // so the levels below must equal the earlier ones.
    b3->SetPosition(10.0f, 0.0f, 0.0f, DS3D_DEFERRED);
    listener->SetOrientation(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, DS3D_DEFERRED);
    auto still = Levels(50);
    EXPECT_DOUBLE_EQ(still.first, ahead.first);
    EXPECT_DOUBLE_EQ(still.second, ahead.second);
    // One commit on the listener also applies the position deferred on the buffer. Had only the
    // position been taken the right would be louder, and with only the turn the sound would lie
    // straight behind, so a louder left needs both.
    listener->CommitDeferredSettings();
    auto after = Levels(50); // turned around: +x is now on the left
    EXPECT_GT(after.first, after.second * 2);
    b3->Release();
    b->Release();
}

TEST_F(MixerTest, DoublingTheFrequencyEndsTheSampleInHalfTheTime) {
    auto* b = MakeBuffer(22050, 1000, kAll); // one second at its own rate
    // 22050 frames at 44100 Hz last 500 ms. The checks at 490 and 510 ms stand on either side of
    // that end, and the buffer must not loop or it would never stop.
    b->SetFrequency(44100);
    b->Play(0, 0, 0);
    winmm::AdvanceTestClock(490);
    EXPECT_TRUE(Playing(b));
    winmm::AdvanceTestClock(20);
    EXPECT_FALSE(Playing(b));
    b->Release();
}

TEST_F(MixerTest, DuplicateSharesTheDataButHasItsOwnVolume) {
    auto* original = MakeBuffer(22050, 16000, kAll);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(original, &copy), DS_OK);
    copy->SetVolume(-600);
    copy->Play(0, 0, DSBPLAY_LOOPING);
    auto quiet = Levels(50);
    // -6 dB leaves about 0.501 of 16000, or 8016.
    EXPECT_NEAR(quiet.first, 16000 * 0.501, 20.0);
    // Starts at 1 so that the 0 expected below can only come from GetVolume.
    LONG v = 1;
    original->GetVolume(&v);
    EXPECT_EQ(v, 0);
    // Writing the original's memory changes what the duplicate plays.
    void* p1;
    DWORD n1;
    ASSERT_EQ(original->Lock(0, 22050 * 2, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    std::memset(p1, 0, n1);
    original->Unlock(p1, n1, nullptr, 0);
    EXPECT_EQ(Levels(50).first, 0.0);
    copy->Release();
    original->Release();
}

TEST_F(MixerTest, PlayCursorWrapsAndLocksSplitAtTheEnd) {
    // 1000 frames are 2000 bytes; cursors and lock offsets below are counted in bytes.
    auto* b = MakeBuffer(1000, 0, kAll);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // 100 ms at 22050 Hz are 2205 frames: twice round and 205 frames on.
    winmm::AdvanceTestClock(100);
    DWORD play = 0, write = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    // 2205 - 2 * 1000 leaves 205 frames, which is byte 410.
    EXPECT_EQ(play, 205u * 2);
    void *p1, *p2;
    DWORD n1, n2;
    // From byte 1800 there are 200 bytes to the end, so the other 200 come back as a second region
    // at the start. Both regions go back to Unlock.
    ASSERT_EQ(b->Lock(1800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(n2, 200u);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // Offset 2000 is the first byte past the end. It is refused, not wrapped to 0.
    EXPECT_EQ(b->Lock(2000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(MixerTest, SameCallsAtTheSameClockGiveTheSameSamples) {
    std::vector<int16_t> runs[2];
    for (auto& run : runs) {
        TearDown(); // a fresh device at the same clock time for each run
        SetUp();
        // A ramp at an altered rate, with pan and a volume change part way, makes the output
        // depend on position, resampling and the moment of each call. A constant tone would hide
        // small differences in position.
        auto* b = MakeBuffer(5000, -3000, kAll, 3);
        b->SetFrequency(31000);
        b->SetPan(700);
        b->Play(0, 0, DSBPLAY_LOOPING);
        TakeCapture();
        winmm::AdvanceTestClock(73);
        b->SetVolume(-1234);
        winmm::AdvanceTestClock(41);
        run = TakeCapture();
        b->Release();
    }
    // Without this, two empty captures would count as equal.
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(MixerTest, FormatsTheMixerCannotTakeAreRefused) {
    // Each format differs from an accepted one in a single respect: sample size, then format tag,
    // then channel count. desc keeps pointing at f, so assigning f changes the next request.
    winmm::WAVEFORMATEX f{winmm::WAVE_FORMAT_PCM, 1, 22050, 0, 0, 12, 0};
    DSBUFFERDESC desc{20, 0, 1000, 0, &f};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    f = {3, 1, 22050, 0, 0, 16, 0};
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    f = {winmm::WAVE_FORMAT_PCM, 6, 22050, 0, 0, 16, 0};
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    // The failed calls must leave no buffer behind in b.
    EXPECT_EQ(b, nullptr);
    auto* plain = MakeBuffer(100, 0, 0);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    plain->Release();
}

TEST(DirectSoundDevice, NoDeviceModeFailsCreation) {
    SetNoSoundDevice(true);
    // A non-null starting value shows that the failed call itself writes null.
    IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    SetNoSoundDevice(false);
    // Naming a particular device fails even though sound is available again; the null GUID
    // succeeds next.
    GUID other{{1}};
    EXPECT_EQ(DirectSoundCreate(&other, &ds, nullptr), DSERR_NODRIVER);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    IDirectSound* second = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DSERR_ALLOCATED);
    // The count must reach 0 here, or the device would stay taken for later tests.
    EXPECT_EQ(ds->Release(), 0u);
}

namespace {

// The samples of a 16-bit PCM wave file as this stand-in writes it (44-byte header).
std::vector<int16_t> ReadRecording(const std::string& path, int* channels, int* rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing, short or foreign file gives an empty result and leaves channels and rate
    // untouched.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return {};
    // Reads two bytes, low byte first. The cast to uint8_t stops a negative char from spreading
    // its sign into the upper bits. A rate of 22050 is stored as 22 56 00 00 in hex, so word(24)
    // holds it all and word(26) is 0.
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    };
    *channels = static_cast<int>(word(22));
    *rate = static_cast<int>(word(24) | word(26) << 16);
    // The division drops an odd byte at the end.
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// Opens the device with a 16-bit stereo primary format and plays a constant tone for `ms`.
void PlayToneAndClose(int16_t value, DWORD ms) {
    // The caller must have the test clock running. A failed ASSERT leaves only this helper, not
    // the test that called it.
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC primaryDesc{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
    winmm::WAVEFORMATEX out{winmm::WAVE_FORMAT_PCM, 2, 22050, 0, 0, 16, 0};
    ASSERT_EQ(primary->SetFormat(&out), DS_OK);
    winmm::WAVEFORMATEX f{winmm::WAVE_FORMAT_PCM, 1, 22050, 0, 0, 16, 0};
    DSBUFFERDESC desc{20, 0, 22050 * 2, 0, &f};
    IDirectSoundBuffer* tone = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &tone, nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(tone->Lock(0, 22050 * 2, &p, &n, nullptr, nullptr, 0), DS_OK);
    std::fill_n(static_cast<int16_t*>(p), n / 2, value);
    tone->Unlock(p, n, nullptr, 0);
    winmm::AdvanceTestClock(1); // the mixer's clock starts here
    tone->Play(0, 0, DSBPLAY_LOOPING);
    winmm::AdvanceTestClock(ms);
    tone->Release();
    primary->Release();
    // Reaching 0 closes the device, which the next opening needs.
    EXPECT_EQ(ds->Release(), 0u);
}

} // namespace

TEST(DirectSoundDevice, SoundCaptureSettingRecordsEveryOpeningOfTheDevice) {
    // A directory of the test's own: test programs running at the same time never share it.
    const std::string path = testsupport::MakeTempDir("sound-capture") + "/capture.wav";
    // The destructor runs on each way out of the test, so neither the capture setting nor the test
    // clock leaks into later tests.
    struct Restore {
        ~Restore() {
            unsetenv("VESKER_SOUND_CAPTURE");
            winmm::UseTestClock(false);
        }
    } restore; // also when an assertion ends the test early
    winmm::UseTestClock(true);
    winmm::SetTestClock(5000);
    // Set before the device is opened, so that the opening finds it.
    setenv("VESKER_SOUND_CAPTURE", path.c_str(), 1);
    PlayToneAndClose(8000, 200);
    int channels = 0, rate = 0;
    auto first = ReadRecording(path, &channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050);
    // 200 ms at 22050 Hz are 4410 frames. The tolerance of 30 leaves room for the extra
    // millisecond the helper advances before playing, about 22 frames.
    EXPECT_NEAR(static_cast<double>(first.size()) / 2, 22050 * 0.2, 30);
    ASSERT_FALSE(first.empty());
    // A sample from the middle keeps clear of the start and end of the tone.
    EXPECT_NEAR(first[first.size() / 2], 8000 * 32767.0 / 32768.0, 2.0);

    // A second opening (as after a movie) adds to the same file.
    PlayToneAndClose(-4000, 100);
    auto both = ReadRecording(path, &channels, &rate);
    // 4410 and 2205 frames make 6615; the tolerance is doubled because two openings each add their
    // own margin.
    EXPECT_NEAR(static_cast<double>(both.size()) / 2, 22050 * 0.3, 60);
    ASSERT_GT(both.size(), first.size());
    // The last sample belongs to the negative tone, so the second recording follows the first in
    // the file.
    EXPECT_LT(both.back(), -3900);
}
