/*
 * Exercises how sound gets from a wave file through a channel to the output, by comparing the
 * captured samples with the file's own bytes. A sample that is not loaded is streamed: its channel
 * has a buffer of one and a half seconds, filled at the start and, for long or looping sounds,
 * topped up by a refill thread. Loaded samples and dedicated channels take other paths through the
 * same voices. Run moves playback on, UpdateSoundVoices lets the scheduler act, and TakeCapture
 * returns the output since the last call and empties it, so a call before the start lines output
 * up with the sound.
 */
#include "platform/soundFixture.h"

#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "port/dsound/dsound.h"
#include "port/win32/sync.h"
#include "port/winmm/time.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <cstdio>

namespace {

// Values run from 30 to 219. Adding i / 251 shifts the pattern by one every 251 bytes, so a block
// played twice, skipped or taken from a neighbouring place shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(30 + (i * 13 + i / 251) % 190);
    return data;
}

// First index where the played samples differ from the sound looped from its start.
// A sound plays its "data" chunk less the last four bytes.
size_t FirstMismatch(const std::vector<int16_t>& left, const std::vector<uint8_t>& data,
                     bool loop) {
    // The sound must be longer than four bytes: with four the remainder below divides by zero, and
    // with fewer the subtraction wraps.
    size_t played = data.size() - 4;
    for (size_t i = 0; i < left.size(); ++i) {
        // Captured sample 0 has to be the first sample of the sound. A one-shot must be followed
        // by exact silence, while a loop wraps to its start. The result equals left.size() when
        // everything matches.
        int16_t want = (loop || i < played) ? Expected8(data[i % played]) : 0;
        if (left[i] != want) return i;
    }
    return left.size();
}

} // namespace

class StreamTest : public SoundFixture {
protected:
    SoundVoice* PlayStream(SoundSample* s, int loop) {
        OpenSoundVoices();
        // Drops older output before the update gives the voice its channel, so the next capture
        // begins with this sound. The voice is owned, so it can still be asked for its state after
        // it ends.
        port::dsound::TakeCapture();
        auto* v = static_cast<SoundVoice*>(s->Play(1.0f, 1.0f, nullptr, loop, 1));
        UpdateSoundVoices();
        return v;
    }
};

TEST_F(StreamTest, OneSecondSoundFitsItsBufferPlaysOnceAndIsKept) {
    auto data = Pattern(22050);
    WriteSound(300, data);
    SoundSample* s = MakeSample(300);
    SoundVoice* v = PlayStream(s, 0);
    ASSERT_NE(v->channel, nullptr);
    SoundChannel* c = v->channel;
    // The 22046 bytes played fit into the 33075-byte buffer, so one fill holds them all and
    // neither an open file nor a refill thread is needed.
    EXPECT_EQ(s->waveFile, nullptr) << "closed right after the start fill";
    EXPECT_EQ(c->refillThread, nullptr);
    EXPECT_EQ(c->bytesRemaining, 0u);
    // The buffer lasts 1500 ms and is played out even though the sound takes 1000: at 1400 ms the
    // voice is still active, at 1600 ms it has ended.
    Run(1400);
    UpdateSoundVoices();
    EXPECT_EQ(v->state, kVoiceActive) << "the sound, then half a second of silence";
    Run(200);
    UpdateSoundVoices();
    EXPECT_EQ(v->IsFinished(), 1);
    auto left = LeftChannel(port::dsound::TakeCapture());
    ASSERT_GE(left.size(), 33075u);
    EXPECT_EQ(FirstMismatch(left, data, false), left.size());

    // Played again, the channel that still holds it is taken and nothing is read.
    std::remove(SoundPath(300).c_str());
    SoundVoice* again = PlayStream(s, 0);
    EXPECT_EQ(again->channel, c);
    Run(500);
    left = LeftChannel(port::dsound::TakeCapture());
    EXPECT_EQ(FirstMismatch(left, data, false), left.size());
    again->Stop();
}

TEST_F(StreamTest, LoopingStreamsLoopWithoutAGap) {
    // Over 4000 ms, about 88200 frames, the longer sound passes its seam once and the shorter one
    // eight times.
    for (size_t bytes : {50000u, 10000u}) { // longer than the buffer, and one that fits
        auto data = Pattern(bytes);
        uint32_t number = 400 + static_cast<uint32_t>(bytes % 1000) * 2;
        WriteSound(number, data);
        SoundSample* s = MakeSample(number);
        SoundVoice* v = PlayStream(s, 1);
        ASSERT_NE(v->channel, nullptr);
        // A looping sound has a refill thread even when it would fit the buffer, unlike the
        // one-shot above.
        EXPECT_NE(v->channel->refillThread, nullptr);
        Run(4000);
        auto left = LeftChannel(port::dsound::TakeCapture());
        ASSERT_GE(left.size(), 88000u);
        EXPECT_EQ(FirstMismatch(left, data, true), left.size()) << bytes << " bytes";
        v->Stop();
        // Stop gives up the channel at once, without waiting for an update.
        EXPECT_EQ(v->channel, nullptr);
    }
}

TEST_F(StreamTest, LongOneShotStreamPlaysToItsEndThenStops) {
    auto data = Pattern(66150); // three seconds, twice the buffer
    WriteSound(500, data);
    SoundSample* s = MakeSample(500);
    SoundVoice* v = PlayStream(s, 0);
    ASSERT_NE(v->channel, nullptr);
    // The scheduler retires the voice, so it has to run after each step. The limit of 8 s leaves
    // room for three seconds of sound and up to two buffers of silence.
    for (int i = 0; i < 80 && v->state == kVoiceActive; ++i) {
        Run(100);
        UpdateSoundVoices();
    }
    EXPECT_EQ(v->IsFinished(), 1);
    auto left = LeftChannel(port::dsound::TakeCapture());
    ASSERT_GT(left.size(), data.size());
    // Covers both the sound and the tail: old bytes left in the buffer after the last refill would
    // be heard here as something other than silence.
    EXPECT_EQ(FirstMismatch(left, data, false), left.size());
    EXPECT_LT(left.size(), data.size() + 2 * 33075u) << "stopped within two buffers of silence";
}

TEST_F(StreamTest, SixteenBitStereoFilesAtOtherRatesStreamToo) {
    // One second of a constant level at 44100 Hz, 16-bit stereo: 176400 bytes.
    std::vector<uint8_t> data;
    for (int i = 0; i < 44100 * 2; ++i) {
        // Low byte first: 0x3E80 is 16000.
        data.push_back(0x80);
        data.push_back(0x3E); // 16000
    }
    WriteSound(600, data, 2, 44100, 16);
    SoundSample* s = MakeSample(600);
    SoundVoice* v = PlayStream(s, 0);
    ASSERT_NE(v->channel, nullptr);
    for (int i = 0; i < 40 && v->state == kVoiceActive; ++i) {
        Run(100);
        UpdateSoundVoices();
    }
    EXPECT_EQ(v->IsFinished(), 1);
    auto left = LeftChannel(port::dsound::TakeCapture());
    // Converted to the 8-bit stream: 16000 >> 8 = 62 above the middle.
    size_t level = 0;
    while (level < left.size() && left[level] == Expected8(128 + 62)) ++level;
    EXPECT_NEAR(static_cast<double>(level), 22050.0, 3.0) << "one second at 22050 Hz output";
    // Starts three frames past the end of the level, because the rate conversion may leave
    // in-between values at the edge.
    for (size_t i = level + 3; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
}

TEST_F(StreamTest, PitchMovesOnlyPastAThresholdAndIsLimited) {
    WriteSound(700, Pattern(22050));
    SoundSample* s = MakeSample(700, kSoundVolumeControl | kSoundPitchControl);
    ASSERT_EQ(s->Load(), 1);
    SoundVoice* v = PlayStream(s, 1);
    SoundChannel* c = v->channel;
    ASSERT_NE(c, nullptr);
    port::dsound::DWORD frequency = 0;
    // 4 percent is too small a step, so the buffer keeps its rate. 6 percent is applied, 22050 *
    // 1.06 = 23373, and a factor of 10 would give 220500 but stops at DirectSound's limit of
    // 100000.
    c->SetPitch(1.04f, 22050.0f);
    c->buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    c->SetPitch(1.06f, 22050.0f);
    c->buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 23373u);
    c->SetPitch(10.0f, 22050.0f);
    c->buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 100000u);
    v->Stop();
}

TEST_F(StreamTest, AStreamedPlayCutsTheControlsOnlyUntilTheSampleIsLoaded) {
    WriteSound(760, Pattern(22050));
    const uint8_t made = kSoundVolumeControl | kSoundPitchControl | kSoundPanned;
    SoundSample* s = MakeSample(760, made);
    SoundVoice* streamed = PlayStream(s, 0);
    ASSERT_NE(streamed->channel, nullptr);
    // The cut is made in the sample's own flags, not just in the voice, so Load has to put back
    // the controls the sample was made with.
    EXPECT_EQ(s->flags, kSoundPitchControl) << "a streamed play has frequency control only";
    streamed->Stop();

    ASSERT_EQ(s->Load(), 1);
    EXPECT_EQ(s->flags, made);
    auto* loaded = static_cast<SoundVoice*>(s->Play(0.5f, 1.0f, nullptr, 0, 1));
    ASSERT_NE(loaded, nullptr);
    // Half the base volume shows that the control works again and is not merely flagged.
    EXPECT_FLOAT_EQ(loaded->volume, s->baseVolume * 0.5f) << "volume control is back";
    loaded->Stop();
}

TEST_F(StreamTest, PlainPanFollowsTheVoicesPanValue) {
    WriteSound(800, Pattern(22050));
    SoundSample* s = MakeSample(800, kSoundVolumeControl | kSoundPanned);
    SoundVoice* v = PlayStream(s, 1);
    ASSERT_NE(v->channel, nullptr);
    Vec3 origin{0.0f, 0.0f, 0.0f};
    // Pan is in hundredths of a decibel, negative to the left. Half way over gives the same 2000
    // that half volume gives, and -1 reaches the end of DirectSound's range.
    for (auto [pan, expected] :
         {std::pair{-0.5f, -2000}, {0.0f, 0}, {0.5f, 2000}, {-1.0f, -10000}}) {
        v->pan = pan;
        // Both points are the same and the voice has no position source, so the pan value alone
        // decides the result.
        v->channel->SetPosition(origin, origin, 0.0f);
        EXPECT_EQ(v->channel->currentPan, expected) << pan;
    }
    v->Stop();
}

TEST_F(StreamTest, DedicatedChannelPlaysItsSampleAndIsTakenAgain) {
    auto data = Pattern(11025);
    WriteSound(17000, data);
    SoundSample* s = MakeSample(17000);
    OpenSoundVoices();
    SoundChannel* channel = CreateSoundChannel(22050, 8);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(gDedicatedChannels.head, channel);
    port::dsound::TakeCapture();
    SoundVoice* v = s->Play(channel, 1.0f, 1.0f, nullptr, 0, 0);
    ASSERT_NE(v, nullptr);
    // Owned although the last argument is 0: a voice on a dedicated channel belongs to the caller
    // in any case.
    EXPECT_EQ(v->owned, 1);
    UpdateSoundVoices();
    EXPECT_EQ(v->channel, channel);
    // Twice the length of the sound, so the silence after it is compared as well.
    Run(1000);
    auto left = LeftChannel(port::dsound::TakeCapture());
    EXPECT_EQ(FirstMismatch(left, data, false), left.size());
    v->Stop();
    SoundVoice* again = s->Play(channel, 1.0f, 1.0f, nullptr, 0, 0);
    UpdateSoundVoices();
    EXPECT_EQ(again->channel, channel);
    again->Stop();
}

TEST_F(StreamTest, BudgetBoundsTheStreamingChannels) {
    OpenSoundVoices();
    int streams = 0;
    for (SoundChannel* c = gStreamChannels.head; c; c = c->next) ++streams;
    // At 33075 bytes each, 63 buffers take 2083725 bytes and the 31 of the reduced installation
    // 1025325.
    EXPECT_EQ(streams, 63);
    int bufferless = 0;
    for (SoundChannel* c = gBufferlessChannels.head; c; c = c->next) ++bufferless;
    // One for each of the 42 voices in the pool.
    EXPECT_EQ(bufferless, 42);
    CloseSoundVoices();
    EXPECT_EQ(gSoftwareSoundBytes, 0u);
    // The voices are closed before the type changes, and InitSoundSystem runs again before they
    // are reopened, so the second count is made under the new setting.
    gInstallationType = kInstallReducedSounds;
    InitSoundSystem();
    OpenSoundVoices();
    streams = 0;
    for (SoundChannel* c = gStreamChannels.head; c; c = c->next) ++streams;
    EXPECT_EQ(streams, 31);
}

TEST_F(StreamTest, LostBuffersAreRestoredAndRefilled) {
    // Constant levels of 64 and 32 above the middle add up to 96, so a single output sample tells
    // whether both voices sound.
    WriteSound(900, std::vector<uint8_t>(20000, 128 + 64));
    WriteSound(902, std::vector<uint8_t>(20000, 128 + 32));
    SoundSample* loaded = MakeSample(900);
    ASSERT_EQ(loaded->Load(), 1);
    SoundSample* streamed = MakeSample(902);
    // The two voices recover in different ways: the loaded one plays on a duplicate buffer, the
    // streamed one has to have its own buffer filled again from the file.
    SoundVoice* a = PlayStream(loaded, 1);
    auto* b = static_cast<SoundVoice*>(streamed->Play(1.0f, 1.0f, nullptr, 1, 1));
    UpdateSoundVoices();
    ASSERT_NE(a->channel, nullptr);
    ASSERT_NE(b->channel, nullptr);
    Run(300);
    port::dsound::LoseAllBuffers();
    port::dsound::TakeCapture();
    Run(100);
    UpdateSoundVoices(); // the scheduler plays the lost duplicate again
    Run(2000);
    UpdateSoundVoices();
    EXPECT_EQ(a->state, kVoiceActive);
    EXPECT_EQ(b->state, kVoiceActive);
    auto left = LeftChannel(port::dsound::TakeCapture());
    ASSERT_GT(left.size(), 22050u);
    // Both sound again by the end: the level is that of the two voices together.
    EXPECT_EQ(left.back(), Expected8(128 + 96));
    a->Stop();
    b->Stop();
}

TEST_F(StreamTest, PositionedVoicesArePannedOrPlacedInThreeDimensionsByRealism) {
    WriteSound(950, std::vector<uint8_t>(22050, 128 + 64));
    SoundSample* s = MakeSample(950, kSoundVolumeControl | kSoundPanned);
    ASSERT_EQ(s->Load(), 1);
    // The listener faces +y with z up: +x is its right.
    SetSoundListener({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f});
    FixedEmitter right;
    right.at = {10.0f, 0.0f, 0.0f};
    // A new voice for each setting: 4 pans the sound, 8 places it in three dimensions, and both
    // must end up on the right.
    for (int realism : {4, 8}) {
        gSoundRealism = realism;
        SetSoundRealism(realism);
        SoundVoice* v = PlayStream(s, 1);
        // Given after the voice has started, so the update that follows is what applies the
        // position.
        v->positionSource = &right;
        v->owned = 1;
        UpdateSoundVoices();
        ASSERT_NE(v->channel, nullptr);
        if (realism == 4) {
            // s = 0.75: step 5 of the volume table, on the right.
            EXPECT_EQ(v->channel->currentPan, 4000);
        }
        // Drops what was played before the position took effect; after that the last frame, left
        // sample then right, is judged.
        port::dsound::TakeCapture();
        Run(200);
        auto capture = port::dsound::TakeCapture();
        ASSERT_GT(capture.size(), 2u);
        int16_t l = capture[capture.size() - 2];
        int16_t r = capture[capture.size() - 1];
        EXPECT_GT(r, 2 * l) << "realism " << realism;
        v->Stop();
    }
    // The global would otherwise carry over into later tests.
    gSoundRealism = 0;
}

TEST_F(StreamTest, TheRefillThreadAloneKeepsAStreamGoingOnTheTestClock) {
    auto data = Pattern(60000);
    WriteSound(960, data);
    SoundSample* s = MakeSample(960);
    SoundVoice* v = PlayStream(s, 1);
    SoundChannel* c = v->channel;
    ASSERT_NE(c, nullptr);
    auto lastCursor = [&] {
        // The refill thread writes the cursor under this lock, so it is read under it too.
        port::win32::EnterCriticalSection(gStreamLock);
        uint32_t at = c->lastPlayCursor;
        port::win32::LeaveCriticalSection(gStreamLock);
        return at;
    };
    // The thread sleeps 500 ms of the test clock between passes. The clock moves only while
    // it sleeps, so every pass has run before the clock moves on and a pass is due at every
    // fifth step.
    auto asleep = [] {
        for (int i = 0; i < 10000; ++i) {
            if (port::winmm::NextTestClockDeadline(nullptr)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // The first pass must be over before the cursor is read, or the count of steps would start in
    // the middle of it.
    ASSERT_TRUE(asleep());
    uint32_t seen = lastCursor();
    int sincePass = 0;
    // UpdateSoundVoices is left out of this loop on purpose of the check: 50 steps of 100 ms,
    // about 110250 frames, outlast the 33075-frame buffer, so without the thread old bytes would
    // repeat.
    for (int step = 1; step <= 50; ++step) {
        port::winmm::AdvanceTestClock(100);
        sincePass += 100;
        ASSERT_TRUE(asleep()) << "the refill thread did not go back to sleep at step " << step;
        // The thread is asleep and the clock stands still, so both reads give the same value.
        if (lastCursor() != seen) {
            seen = lastCursor();
            sincePass = 0;
        }
        ASSERT_LT(sincePass, 500) << "no refill by step " << step;
    }
    auto left = LeftChannel(port::dsound::TakeCapture());
    ASSERT_GE(left.size(), 110000u);
    EXPECT_EQ(FirstMismatch(left, data, true), left.size());
    v->Stop();
}

TEST_F(StreamTest, SixteenBitDedicatedChannelLoopsAnEightBitSoundWithoutAGap) {
    auto data = Pattern(10000);
    WriteSound(17010, data);
    SoundSample* s = MakeSample(17010);
    OpenSoundVoices();
    SoundChannel* channel = CreateSoundChannel(22050, 16);
    ASSERT_NE(channel, nullptr);
    // One and a half seconds at 22050 Hz with two bytes a frame.
    EXPECT_EQ(channel->bufferBytes, 66150u);
    port::dsound::TakeCapture();
    SoundVoice* v = s->Play(channel, 1.0f, 1.0f, nullptr, 1, 1);
    UpdateSoundVoices();
    ASSERT_EQ(v->channel, channel);
    // About 66150 frames, so the 9996 samples loop six times and the widening to 16 bits is
    // checked across each seam.
    Run(3000);
    auto left = LeftChannel(port::dsound::TakeCapture());
    ASSERT_GE(left.size(), 66000u);
    EXPECT_EQ(FirstMismatch(left, data, true), left.size());
    v->Stop();
}

TEST_F(StreamTest, LoadedSampleOnADedicatedChannelKeepsTheChannelsOwnBuffer) {
    auto data = Pattern(11025);
    WriteSound(17020, data);
    SoundSample* s = MakeSample(17020);
    ASSERT_EQ(s->Load(), 1);
    OpenSoundVoices();
    SoundChannel* channel = CreateSoundChannel(22050, 8);
    ASSERT_NE(channel, nullptr);
    port::dsound::IDirectSoundBuffer* own = channel->buffer;
    // Read once the channel exists, so its buffer is included and the total must be the same again
    // after both rounds.
    uint32_t bytes = gSoftwareSoundBytes;
    port::dsound::TakeCapture();
    // The second round shows that Stop left the channel and its buffer fit for another play.
    for (int round = 0; round < 2; ++round) {
        SoundVoice* v = s->Play(channel, 1.0f, 1.0f, nullptr, 0, 0);
        UpdateSoundVoices();
        ASSERT_EQ(v->channel, channel);
        EXPECT_EQ(channel->buffer, own) << "round " << round;
        Run(1000);
        auto left = LeftChannel(port::dsound::TakeCapture());
        EXPECT_EQ(FirstMismatch(left, data, false), left.size()) << "round " << round;
        v->Stop();
        EXPECT_EQ(channel->buffer, own);
    }
    EXPECT_EQ(gSoftwareSoundBytes, bytes);
    CloseSoundVoices();
    EXPECT_EQ(gSoftwareSoundBytes, s->loadedBytes) << "only the loaded sample is left";
}

TEST_F(StreamTest, ALoopingStreamWhoseFileFailsIsRetiredAndReported) {
    auto data = Pattern(60000);
    WriteSound(970, data);
    SoundSample* s = MakeSample(970);
    SoundVoice* v = PlayStream(s, 1);
    ASSERT_NE(v->channel, nullptr);
    // Longer than the 500 ms between refills, so the stream has been topped up at least once
    // before the file is cut.
    Run(600);
    UpdateSoundVoices();
    ASSERT_EQ(v->state, kVoiceActive);
    // The file loses its sound while it streams: the next refill reads short.
    std::filesystem::resize_file(SoundPath(970), 100);
    // Capturing begins before time moves on, since the report can come from the refill during Run.
    testing::internal::CaptureStderr();
    Run(600);
    UpdateSoundVoices();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v->state, kVoiceEnded) << "not left repeating its buffer";
    EXPECT_NE(said.find("970.wav: streaming failed"), std::string::npos) << said;
    EXPECT_EQ(v->IsFinished(), 1);
}

TEST_F(StreamTest, FastStreamsAreRefilledBeforeTheirCursorLapsTheBuffer) {
    auto data = Pattern(200000);
    WriteSound(980, data);
    SoundSample* s = MakeSample(980, kSoundPitchControl);
    SoundVoice* v = PlayStream(s, 1);
    SoundChannel* c = v->channel;
    ASSERT_NE(c, nullptr);
    // A third of the 33075-frame buffer at each rate.
    for (auto [frequency, period] :
         {std::pair{22050u, 500u}, {11025u, 500u}, {44100u, 250u}, {100000u, 110u}}) {
        c->buffer->SetFrequency(frequency);
        EXPECT_EQ(c->RefillPeriod(), period) << frequency;
    }
    // At pitch 5 the buffer lasts a third of a second; refilled at that period the sound
    // goes on without a gap (500 ms passes would let the cursor lap the refill).
    c->buffer->SetFrequency(22050);
    v->pitch = 5.0f;
    UpdateSoundVoices();
    port::dsound::DWORD frequency = 0;
    c->buffer->GetFrequency(&frequency);
    ASSERT_EQ(frequency, 100000u);
    port::dsound::TakeCapture();
    // 18 steps of 110 ms, each one refill period. Nothing has been run before, so output frame 0
    // is the start of the sound, and 198000 samples are used, short of the 199996 available.
    Run(1980, c->RefillPeriod());
    auto left = LeftChannel(port::dsound::TakeCapture());
    // Every output frame steps 100000 / 22050 frames on through the sound, between two
    // of its samples.
    ASSERT_GT(left.size(), 40000u);
    double step = 100000.0 / 22050.0;
    for (size_t i = 0; i < left.size(); ++i) {
        double at = static_cast<double>(i) * step;
        auto frame = static_cast<size_t>(at);
        if (frame + 1 >= data.size() - 4) break;
        double a = Expected8(data[frame]);
        double b = Expected8(data[frame + 1]);
        // Straight-line interpolation: output frame 1 falls at 4.535, a little past half way from
        // sample 4 to sample 5.
        double want = a + (b - a) * (at - static_cast<double>(frame));
        ASSERT_NEAR(left[i], want, 40.0) << "output frame " << i;
    }
    v->Stop();
}

TEST_F(StreamTest, LoweringTheRealismTakesAThreeDimensionalVoiceBackToPanning) {
    WriteSound(990, std::vector<uint8_t>(22050, 128 + 64));
    SoundSample* s = MakeSample(990, kSoundVolumeControl | kSoundPositional);
    ASSERT_EQ(s->Load(), 1);
    SetSoundListener({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f});
    FixedEmitter emitter;
    emitter.at = {10.0f, 0.0f, 0.0f};
    gSoundRealism = 8;
    SetSoundRealism(8);
    SoundVoice* v = PlayStream(s, 1);
    v->positionSource = &emitter;
    v->owned = 1;
    auto lastFrame = [&] {
        port::dsound::TakeCapture();
        Run(200);
        UpdateSoundVoices();
        auto capture = port::dsound::TakeCapture();
        // Has to be EXPECT: an ASSERT returns without a value, which does not compile in a lambda
        // that returns a pair.
        EXPECT_GT(capture.size(), 2u);
        return std::pair{capture[capture.size() - 2], capture[capture.size() - 1]};
    };
    UpdateSoundVoices();
    auto [l3, r3] = lastFrame();
    EXPECT_GT(r3, 2 * l3) << "placed in 3D at the right";
    // Panned now, and at the left: the old 3D place must not hold.
    gSoundRealism = 4;
    SetSoundRealism(4);
    // Moved to the other side while the same voice plays on, so a 3D place left over from before
    // would pull the sound to the right and fail the checks.
    emitter.at = {-10.0f, 0.0f, 0.0f};
    UpdateSoundVoices();
    auto [l, r] = lastFrame();
    EXPECT_EQ(v->channel->currentPan, -4000);
    EXPECT_GT(l, 2 * r) << "panned to the left";
    v->Stop();
    gSoundRealism = 0;
}
