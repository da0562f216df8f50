/*
 * Checks the sound catalogue against a temporary data directory: how entries number and pick their
 * variants, how sets of sounds are loaded and given back, and how the announcer's channel and the
 * listener behave. The tests that need sound data write small wave files first, then create the
 * catalogue, then preload a set. PreloadSounds and UnloadSounds share gSoundLoadCount, and the
 * first and last users open and close the voice pool. Reported errors are read back from the
 * recorded message boxes or from stderr.
 */
#include "front/sounder.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/sound/devAudio.h"
#include "port/win32/messageBox.h"
#include "port/winmm/time.h"
#include "port/winmm/waveFile.h"
#include "support/golden.h"
#include "world/base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace win32 = port::win32;
namespace winmm = port::winmm;

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::MakeTempDir("catalogue");
        std::filesystem::create_directories(root + "/data/sounds");
        savedRoot = gRootDirectory;
        gRootDirectory = root;
        gInstallationType = 0;
        winmm::UseTestClock(true);
        ASSERT_EQ(OpenDirectSound(), 1);
        // Boxes shown up to this point are forgotten, so the counts in a test cover its own calls.
        win32::ResetShownBoxes();
    }
    void TearDown() override {
        while (gSoundLoadCount > 0) UnloadSounds();
        // The order matters: the loop above first gives back sets that a test left loaded, then
        // the catalogue goes, and the sound device its samples were made on is closed last.
        DestroySoundCatalogue();
        CloseDirectSound();
        gInstallationType = 0;
        winmm::UseTestClock(false);
        gRootDirectory = savedRoot;
    }
    // The file name is the sound number itself. The content is mono, 8 bits at 22050 Hz, so 2000
    // bytes last about 91 ms.
    void Write(uint32_t number) {
        ASSERT_TRUE(winmm::WriteWaveFile(root + "/data/sounds/" + std::to_string(number) + ".wav",
                                         {winmm::WAVE_FORMAT_PCM, 1, 22050, 0, 0, 8, 0},
                                         std::vector<uint8_t>(2000, 0xA0)));
    }
    int Boxes(const std::string& text) {
        int n = 0;
        for (int i = 0; i < win32::ShownBoxCount(); ++i) {
            auto box = win32::GetShownBox(i);
            // The comparison adds 0 or 1; a box counts when both its text and its caption match.
            n += box.text == text && box.caption == "Internal error";
        }
        return n;
    }
    std::string root, savedRoot;
};

} // namespace

TEST_F(CatalogueTest, EntriesMakeTheirVariantsInReverseWithTheQualityChoice) {
    EXPECT_EQ(gSoundCatalogue[0].baseId, 666u);
    EXPECT_EQ(gSoundCatalogue[38].variantCount, 6u);
    EXPECT_EQ(gSoundCatalogue[161].baseId, 17128u);
    // Set before the catalogue is created, because the sound numbers checked below are settled by
    // then.
    gInstallationType = kInstallReducedSounds;
    CreateSoundCatalogue();
    SoundEntry* six = GetSoundEntry(38); // 12320 x6
    ASSERT_NE(six->variants, nullptr);
    for (uint32_t slot = 0; slot < 6; ++slot) {
        // Slot 0 holds the highest number: 12320 + 2 * 5 + 1 = 12331, and slot 5 holds 12321.
        // Variants lie two numbers apart, which leaves the odd number of each pair for the reduced
        // set.
        EXPECT_EQ(six->variants[slot]->soundNumber, 12320u + 2 * (5 - slot) + 1) << slot;
    }
    EXPECT_EQ(GetSoundEntry(0)->variants[0]->soundNumber, 667u) << "quality 127, reduced set";
    // The reduced set does not shift this entry to odd numbers. The order is still reversed, so
    // base 17000 sits in slot 1.
    EXPECT_EQ(GetSoundEntry(120)->variants[1]->soundNumber, 17000u) << "quality 0: even";
    EXPECT_EQ(GetSoundEntry(120)->variants[0]->soundNumber, 17002u);
    EXPECT_EQ(GetSoundEntry(17)->variants[0]->flags, 255);
}

TEST_F(CatalogueTest, PickingAVariantFallsBackToTheFirstPresentOne) {
    CreateSoundCatalogue();
    SoundEntry* six = GetSoundEntry(38);
    // Must equal the draw that PickSoundVariant makes, so the generator has to give the same
    // number for both.
    uint32_t drawn = DeterministicRandom(0) % 6;
    EXPECT_EQ(PickSoundVariant(six), six->variants[drawn]);
    SoundSample* kept = six->variants[drawn];
    six->variants[drawn] = nullptr;
    // The search for a replacement starts at slot 0, so the answer is 0 unless that is the slot
    // just emptied; then it is 1.
    uint32_t first = drawn == 0 ? 1 : 0;
    EXPECT_EQ(PickSoundVariant(six), six->variants[first]);
    // Put back so that the catalogue owns the sample again when TearDown destroys it.
    six->variants[drawn] = kept;
    EXPECT_EQ(PickSoundVariant(nullptr), nullptr);
    PlaySoundOnce(nullptr, nullptr, 1.0f); // does nothing
    EXPECT_EQ(StartSound(nullptr, nullptr, 1.0f, 1.0f), nullptr);
    // Each bad index is reported once per run, so a repeat of this test asks for new ones.
    static int run = 0;
    // The last valid index is 161. The first run asks for 162 and -1, the next for 163 and -2. The
    // upper one is asked for twice below, yet one line about it is expected.
    const int32_t above = 162 + run, below = -1 - run;
    ++run;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetSoundEntry(above), nullptr);
    EXPECT_EQ(GetSoundEntry(above), nullptr);
    EXPECT_EQ(GetSoundEntry(below), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Sound index " + std::to_string(above) +
                        " is outside the catalogue (0..161)\n" + "Sound index " +
                        std::to_string(below) + " is outside the catalogue (0..161)\n");
}

TEST_F(CatalogueTest, SoundSetsCountTheirUsersAndLoadOnlyForTheFirst) {
    Write(10000); // entry 112
    Write(10008); // entry 114
    Write(1066);  // entry 119
    CreateSoundCatalogue();
    PreloadSounds(0);
    EXPECT_EQ(gSoundLoadCount, 1);
    EXPECT_NE(gVoicePool, nullptr) << "the first user opens the voice pool";
    EXPECT_EQ(GetSoundEntry(112)->marked, 1u);
    EXPECT_NE(GetSoundEntry(112)->variants[0]->loadedBuffer, nullptr);
    EXPECT_EQ(GetSoundEntry(118)->marked, 1u) << "marked even without a file";
    // A nested set adds a user and loads nothing new.
    PreloadSounds(1);
    EXPECT_EQ(gSoundLoadCount, 2);
    // The file of entry 119 exists, but the nested call neither marks nor loads it, because a set
    // is already in use.
    EXPECT_EQ(GetSoundEntry(119)->marked, 0u);
    ClearSoundMarks();
    EXPECT_EQ(GetSoundEntry(112)->marked, 1u) << "marks stay while a set is loaded";
    UnloadSounds();
    UnloadSounds();
    EXPECT_EQ(gVoicePool, nullptr);
    EXPECT_EQ(GetSoundEntry(112)->variants[0]->loadedBuffer, nullptr);
    EXPECT_EQ(Boxes("Error: UnloadSounds called too many times\n"), 0);
    // One call more than there were users: the count stays at 0 instead of turning negative, and
    // the mistake is reported once.
    UnloadSounds();
    EXPECT_EQ(gSoundLoadCount, 0);
    EXPECT_EQ(Boxes("Error: UnloadSounds called too many times\n"), 1);

    // An obsolete set still counts a user.
    PreloadSounds(7);
    EXPECT_EQ(Boxes("Obsolete PreloadSounds interface called"), 1);
    EXPECT_EQ(gSoundLoadCount, 1);
    // Matches the user that the obsolete set added, so the number of error boxes does not grow.
    UnloadSounds();
    EXPECT_EQ(Boxes("Error: UnloadSounds called too many times\n"), 1);

    // The level loader's way: clear, mark, count.
    ClearSoundMarks();
    // Now that no set is loaded, clearing does take effect, unlike the attempt further up.
    EXPECT_EQ(GetSoundEntry(112)->marked, 0u);
    MarkSound(119);
    PreloadMarkedSounds();
    EXPECT_NE(GetSoundEntry(119)->variants[0]->loadedBuffer, nullptr);
}

TEST_F(CatalogueTest, AnnouncerPlaysOnItsOwnChannel) {
    Write(17000);
    CreateSoundCatalogue();
    PreloadSounds(0);
    gAnnouncerChannel = RequestSoundChannel(22050, 8);
    ASSERT_NE(gAnnouncerChannel, nullptr);
    // Slot 1 is sound 17000, since variants are stored in reverse; it is the one file this test
    // wrote.
    SoundSample* line = GetSoundEntry(120)->variants[1];
    SoundVoice* v = PlaySoundOnChannel(line, gAnnouncerChannel);
    ASSERT_NE(v, nullptr);
    // An update must not take the voice off the channel it was given.
    UpdateSoundListener(nullptr);
    EXPECT_EQ(v->channel, gAnnouncerChannel);
    EXPECT_EQ(PlaySoundOnChannel(line, nullptr), nullptr);
    EXPECT_EQ(win32::ShownBoxCount(), 1) << "asserted: no channel given";
    v->Stop();
    // The last user is gone, so the announcer's channel goes too and its pointer is cleared.
    UnloadSounds();
    EXPECT_EQ(gAnnouncerChannel, nullptr);
}

TEST_F(CatalogueTest, ListenerFollowsTheObject) {
    GameObject object;
    object.position = {12.0f, 34.0f, 5.0f};
    Vec3 forward, up, right;
    object.GetForwardAxis(&forward);
    object.GetUpAxis(&up);
    object.GetRightAxis(&right);
    // Copies the object's position and its three axes into the listener globals; the checks below
    // sample one component of each axis.
    UpdateSoundListener(&object);
    EXPECT_EQ(gListenerPosition.x, 12.0f);
    EXPECT_EQ(gListenerPosition.y, 34.0f);
    EXPECT_EQ(gListenerFront.x, forward.x);
    EXPECT_EQ(gListenerTop.z, up.z);
    EXPECT_EQ(gListenerSide.x, right.x);
    UpdateSoundListener(nullptr);
    EXPECT_EQ(gListenerPosition.y, 34.0f) << "without an object the listener stays";
}
