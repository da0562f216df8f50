/*
 * Exercises sound samples and the voices that play them: loading, volume steps, the sharing of a
 * limited number of channels, and damaged wave files. A test writes a wave file under a number,
 * makes a sample for it, loads it or leaves it to stream, opens the voices and plays. Play takes a
 * voice from a pool; UpdateSoundVoices then gives it a channel or retires it, so a test calls that
 * before it looks at a channel. Realism, volume and installation type are globals that have to be
 * set before the code that reads them. An owned voice that has ended keeps its place in the pool
 * until IsFinished reports it.
 */
#include "platform/soundFixture.h"

#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "port/dsound/dsound.h"

#include <fstream>

namespace {

// Values run from 40 to 209, so the cast loses nothing, and the order repeats only after 170 bytes
// because 7 and 170 share no factor.
std::vector<uint8_t> Ramp(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(40 + (i * 7) % 170);
    return data;
}

size_t CountList(const IntrusiveList<ListNode>& list) {
    size_t n = 0;
    for (ListNode* p = list.head; p; p = p->next) ++n;
    return n;
}

} // namespace

TEST_F(SoundFixture, RealismSetsVoicesHeardAndRange) {
    gPerformanceRating = 127;
    SetSoundRealism(4);
    EXPECT_EQ(gVoicesHeard, 8);
    EXPECT_FLOAT_EQ(gAudibleRange, 150.0f);
    SetSoundRealism(8);
    EXPECT_EQ(gVoicesHeard, 10);
    EXPECT_FLOAT_EQ(gNearSoundDistance, 1.0f);
    uint8_t level = 0;
    // The ratings stand on both sides of each boundary: 15 gives level 0 and 16 gives 4, 95 still
    // gives 4 and 96 gives 8.
    for (auto [rating, expected] : {std::pair{15, 0}, {16, 4}, {95, 4}, {96, 8}}) {
        gPerformanceRating = static_cast<uint8_t>(rating);
        DefaultSoundRealism(&level);
        EXPECT_EQ(level, expected) << rating;
    }
}

TEST_F(SoundFixture, AudibilityFallsWithDistanceAndWeighsThePriority) {
    WriteSound(100, Ramp(2000));
    SoundSample* s = MakeSample(100, kSoundVolumeControl | kSoundPanned, 4, 3);
    ASSERT_EQ(s->Load(), 1);
    OpenSoundVoices();
    FixedEmitter e;
    e.at = {50.0f, 0.0f, 0.0f};
    auto* v = static_cast<SoundVoice*>(s->Play(1.0f, 1.0f, &e, 0, 1));
    ASSERT_NE(v, nullptr);
    v->ComputeAudibility();
    // The expected gain fits a straight fall of 1 - distance / 100: 50 units away leaves 0.5.
    EXPECT_NEAR(v->gain, 0.5f, 1e-3f);
    EXPECT_NEAR(v->audibility, 1.0f, 1e-2f);
    // The voice reads the emitter afresh at each computation, so moving it is enough. The same
    // straight fall would leave a gain of 0.01 here, yet the audibility has to be exactly 0, not
    // merely small.
    e.at = {99.0f, 0.0f, 0.0f};
    v->ComputeAudibility();
    EXPECT_EQ(v->audibility, 0.0f);
    // Stopped while the emitter is still in scope, because the voice refers to it by pointer.
    v->Stop();
}

TEST_F(SoundFixture, PoolHasFortyTwoVoicesAndOwnedVoicesWaitForTheirOwner) {
    WriteSound(100, Ramp(200)); // about 9 ms
    SoundSample* s = MakeSample(100, kSoundVolumeControl, 255);
    ASSERT_EQ(s->Load(), 1);
    OpenSoundVoices();
    std::vector<Voice*> voices;
    // Only voice 0 is owned. The sample's own limit of 255 lies far above 42, so it is the pool
    // that refuses the next play.
    for (int i = 0; i < 42; ++i) voices.push_back(s->Play(1.0f, 1.0f, nullptr, 0, i == 0));
    EXPECT_NE(voices.back(), nullptr);
    EXPECT_EQ(s->Play(1.0f, 1.0f, nullptr, 0, 0), nullptr) << "the 43rd voice";
    // Puts 41 voices back, without which the loose voice below could not start.
    for (size_t i = 1; i < voices.size(); ++i) voices[i]->Stop();
    auto* owned = static_cast<SoundVoice*>(voices[0]);
    Voice* loose = s->Play(1.0f, 1.0f, nullptr, 0, 0);
    UpdateSoundVoices();
    EXPECT_NE(owned->channel, nullptr);
    EXPECT_EQ(owned->IsFinished(), 0);
    Run(100);
    UpdateSoundVoices();
    EXPECT_EQ(loose->state, kVoiceFree) << "not owned: free as soon as it ends";
    EXPECT_EQ(owned->state, kVoiceEnded);
    EXPECT_EQ(s->playingCount, 0);
    // IsFinished changes state as well as reporting it: it returns 1 for the ended voice and gives
    // it back to the pool, so kVoiceEnded has to be checked before this call.
    EXPECT_EQ(owned->IsFinished(), 1);
    EXPECT_EQ(owned->state, kVoiceFree);
    EXPECT_EQ(CountList(gFreeVoices), 42u);
}

TEST_F(SoundFixture, VoiceLimitStopsAVoiceNobodyKeeps) {
    WriteSound(100, Ramp(22050));
    SoundSample* s = MakeSample(100, kSoundVolumeControl, 2);
    ASSERT_EQ(s->Load(), 1);
    OpenSoundVoices();
    // The sample allows two voices at a time, so the third play has to stop one. The owned voice
    // is the older but must be passed over, since its holder still uses the pointer.
    Voice* kept = s->Play(1.0f, 1.0f, nullptr, 0, 1);
    Voice* first = s->Play(1.0f, 1.0f, nullptr, 0, 0);
    UpdateSoundVoices();
    EXPECT_EQ(s->playingCount, 2);
    Voice* third = s->Play(1.0f, 1.0f, nullptr, 0, 0);
    EXPECT_EQ(first->state, kVoiceFree) << "the unowned one made room";
    EXPECT_EQ(kept->state, kVoiceActive);
    EXPECT_EQ(third->state, kVoiceActive);
    kept->Stop();
    third->Stop();
}

TEST_F(SoundFixture, SchedulerGivesChannelsToTheMostAudibleVoices) {
    WriteSound(100, Ramp(22050));
    WriteSound(102, Ramp(22050));
    SoundSample* loud = MakeSample(100, kSoundVolumeControl | kSoundPanned, 8, 200);
    SoundSample* quiet = MakeSample(102, kSoundVolumeControl | kSoundPanned, 8, 0);
    ASSERT_EQ(loud->Load(), 1);
    ASSERT_EQ(quiet->Load(), 1);
    OpenSoundVoices();
    // Five channels for seven voices: the three loud ones and two of the quiet ones at gain 0.9
    // take them all. That leaves out the third quiet one-shot and the quiet loop at gain 0.4.
    ASSERT_EQ(gVoicesHeard, 5);
    FixedEmitter near, far;
    near.at = {10.0f, 0.0f, 0.0f};
    far.at = {60.0f, 0.0f, 0.0f};
    std::vector<SoundVoice*> quiets, louds;
    for (int i = 0; i < 3; ++i)
        quiets.push_back(static_cast<SoundVoice*>(quiet->Play(1.0f, 1.0f, &near, 0, 1)));
    SoundVoice* waitingLoop = static_cast<SoundVoice*>(quiet->Play(1.0f, 1.0f, &far, 1, 1));
    for (int i = 0; i < 3; ++i)
        louds.push_back(static_cast<SoundVoice*>(loud->Play(1.0f, 1.0f, &far, 0, 1)));
    UpdateSoundVoices();
    // Priority 200 at gain 0.4 outweighs priority 0 at gain 0.9.
    EXPECT_EQ(AsVoice(gActiveVoices.head)->resource, loud);
    for (auto* v : louds) EXPECT_NE(v->channel, nullptr);
    int heard = 0;
    for (auto* v : quiets) heard += v->channel != nullptr;
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(quiets[2]->state, kVoiceEnded) << "a one-shot that loses out is retired";
    EXPECT_EQ(waitingLoop->state, kVoiceActive) << "a looping one waits";
    EXPECT_EQ(waitingLoop->channel, nullptr);
    // The active list is kept in falling order of audibility, so neighbours are compared pairwise;
    // equal values are allowed because the near voices share one place and one sample.
    for (ListNode* n = gActiveVoices.head; n && n->next; n = n->next) {
        EXPECT_GE(static_cast<SoundVoice*>(n)->audibility,
                  static_cast<SoundVoice*>(n->next)->audibility);
    }
    for (auto* v : louds) v->Stop();
    UpdateSoundVoices();
    EXPECT_NE(waitingLoop->channel, nullptr) << "room again: the loop sounds";
    for (auto* v : quiets) v->Stop();
    waitingLoop->Stop();
}

TEST_F(SoundFixture, PausingLoopingVoicesLeavesOneShotsAudible) {
    WriteSound(100, Ramp(22050));
    SoundSample* s = MakeSample(100);
    ASSERT_EQ(s->Load(), 1);
    OpenSoundVoices();
    auto* loop = static_cast<SoundVoice*>(s->Play(1.0f, 1.0f, nullptr, 1, 1));
    auto* once = static_cast<SoundVoice*>(s->Play(1.0f, 1.0f, nullptr, 0, 1));
    UpdateSoundVoices();
    // No UpdateSoundVoices call follows the pauses and resumes below, so the marks, channels and
    // states must already be right when these functions return.
    PauseLoopingVoices(AsVoice(gActiveVoices.head));
    EXPECT_EQ(loop->pauseMark, 1);
    EXPECT_EQ(once->pauseMark, 0);
    EXPECT_NE(once->channel, nullptr);
    ResumeVoices(AsVoice(gActiveVoices.head));
    EXPECT_EQ(loop->pauseMark, 0);
    EXPECT_NE(loop->channel, nullptr);
    // A paused one-shot is inaudible, so the scheduler retires it.
    PauseVoices(AsVoice(gActiveVoices.head));
    EXPECT_EQ(once->state, kVoiceEnded);
    EXPECT_EQ(loop->pauseMark, 1);
    ResumeVoices(AsVoice(gActiveVoices.head));
    EXPECT_EQ(loop->pauseMark, 0);
    loop->Stop();
    once->Stop();
}

TEST_F(SoundFixture, VolumeStepsAndVariants) {
    // The steps are attenuations in hundredths of a decibel, so half volume is 20 dB down. Volumes
    // outside 0 to 1 are held to the first and last step, 0 and 20, which keeps the table index in
    // range.
    EXPECT_EQ(kSoundVolumeSteps[SoundVolumeStep(0.5f * 1.0f)], -2000);
    EXPECT_EQ(SoundVolumeStep(-1.0f), 0);
    EXPECT_EQ(SoundVolumeStep(3.0f), 20);
    gInstallationType = 0;
    // The same request for 666 at 128 gives 666 with the full installation and 667 with reduced
    // sounds. The last case shows that the choice can also go down, from 667 to 666.
    EXPECT_EQ(SoundResource::ChooseVariant(666, 128), 666u);
    EXPECT_EQ(SoundResource::ChooseVariant(666, 255), 667u);
    gInstallationType = kInstallReducedSounds;
    EXPECT_EQ(SoundResource::ChooseVariant(666, 128), 667u);
    EXPECT_EQ(SoundResource::ChooseVariant(667, 0), 666u);
    gInstallationType = 0;

    WriteSound(100, Ramp(500));
    SoundSample* s = MakeSample(100);
    // Set before the voice gets its channel, so that the channel's volume is worked out from 0.5
    // and lands on the -2000 step checked above.
    gSoundVolume = 0.5f;
    ASSERT_EQ(s->Load(), 1);
    OpenSoundVoices();
    auto* v = static_cast<SoundVoice*>(s->Play(1.0f, 1.0f, nullptr, 0, 1));
    UpdateSoundVoices();
    ASSERT_NE(v->channel, nullptr);
    EXPECT_EQ(v->channel->currentVolume, -2000);
    v->Stop();
}

TEST_F(SoundFixture, DataLengthIsTheChunkLessFourBytes) {
    WriteSound(100, std::vector<uint8_t>(1000, 0x90));
    SoundSample* s = MakeSample(100);
    ASSERT_EQ(s->OpenWave(), 1);
    EXPECT_EQ(s->dataLength, 996u);
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header come before the
    // samples.
    EXPECT_EQ(s->dataStart, 44u);
    EXPECT_EQ(s->frequency, 22050.0f);
    EXPECT_EQ(s->bitsPerSample, 8u);
    s->CloseWave();
}

TEST_F(SoundFixture, BrokenWaveFilesFailOnceWithAReasonAndPlayNothing) {
    WriteSound(100, Ramp(3000));
    std::ifstream in(SoundPath(100), std::ios::binary);
    std::vector<char> good{std::istreambuf_iterator<char>(in), {}};
    struct Case {
        uint32_t number;
        std::vector<char> bytes;
        const char* reason;
    };
    auto patched = [&](size_t at, char c) {
        auto b = good;
        b[at] = c;
        return b;
    };
    // Offsets in the 44-byte header: 12 and 36 begin the chunk names, 20 the format tag and 34 the
    // bits per sample. A cut at 40 falls just before the data chunk's size.
    std::vector<Case> cases = {
        {200, {good.begin(), good.begin() + 40}, "truncated"},
        {202, patched(12, 'x'), "\"fmt \""},
        {204, patched(36, 'x'), "\"data\""},
        {206, patched(20, 3), "not PCM"},
        {208, patched(34, 12), "cannot take"},
        {210, {}, "RIFF WAVE"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a sample opens the file.
        std::ofstream(SoundPath(c.number), std::ios::binary)
            .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    OpenSoundVoices();
    for (const auto& c : cases) {
        SoundSample* s = MakeSample(c.number);
        testing::internal::CaptureStderr();
        EXPECT_EQ(s->Load(), 0);
        EXPECT_EQ(s->Load(), 0);
        Voice* v = s->Play(1.0f, 1.0f, nullptr, 0, 0); // streams: nothing opens
        UpdateSoundVoices();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.number << ": " << said;
        // The first newline must also be the last character: two failed loads and a failed play
        // together give one line of output. The check before this one rules out empty output,
        // which would pass here too.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "reported once: " << said;
        EXPECT_EQ(v->state, kVoiceFree);
    }
    SoundSample* missing = MakeSample(998);
    testing::internal::CaptureStderr();
    EXPECT_EQ(missing->Load(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("998.wav: missing"), std::string::npos);
}

TEST_F(SoundFixture, EveryCutAndGarbledByteOfAWaveFileLoadsOrFailsCleanly) {
    WriteSound(100, Ramp(64));
    std::ifstream in(SoundPath(100), std::ios::binary);
    std::vector<char> good{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(good.size(), 44u + 64u);
    OpenSoundVoices();
    auto tryBytes = [&](const std::vector<char>& bytes, const std::string& what) {
        std::ofstream(SoundPath(300), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        SoundSample* s = MakeSample(300);
        testing::internal::CaptureStderr();
        int loaded = s->Load();
        // A sample that loads holds no more than the file's own data.
        if (loaded) {
            // 44 is the header size. The whole file of 108 bytes allows up to 64, and a size field
            // raised to 0xFF must not lift the count past what is there.
            EXPECT_LE(s->loadedBytes + 44u, bytes.size()) << what;
        }
        Voice* v = s->Play(1.0f, 1.0f, nullptr, 0, 0);
        UpdateSoundVoices();
        Run(100);
        UpdateSoundVoices();
        // The text is dropped because both outcomes are allowed, but the capture has to end here:
        // Google Test permits one stderr capture at a time.
        testing::internal::GetCapturedStderr();
        if (v) v->Stop();
    };
    for (size_t cut = 0; cut < good.size(); ++cut) {
        tryBytes({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)},
                 "cut at " + std::to_string(cut));
    }
    // Every header byte set to values that break sizes and fields.
    for (size_t at = 0; at < 44; ++at) {
        for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
            auto bytes = good;
            bytes[at] = static_cast<char>(value);
            tryBytes(bytes, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
}
