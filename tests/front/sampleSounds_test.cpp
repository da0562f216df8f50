// The generated data tree holds a loadable wave file for every sound of the catalogue and
// the disc's music tracks.
#include "front/sounder.h"
#include "platform/core/devFile.h"
#include "platform/sound/devAudio.h"
#include "port/winmm/cdAudio.h"
#include "port/winmm/time.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(SampleSounds, EveryCatalogueFileLoadsAndEveryTrackIsAudio) {
    std::string root = testsupport::MakeTempDir("mkdata-sounds");
    // Only standard output is discarded, so error messages of the generator still reach the test
    // log.
    std::string command = std::string(VESKER_BINARY_DIR) + "/mkdata " + root + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Puts back what the test changes, also when an assertion ends it early.
    struct Restore {
        // The old root is copied when the object is built, so the object must be declared before
        // gRootDirectory is changed.
        std::string root = gRootDirectory;
        ~Restore() {
            port::winmm::UseTestClock(false);
            gInstallationType = 0;
            gRootDirectory = root;
        }
    } restore;
    gRootDirectory = root;
    port::winmm::UseTestClock(true);
    ASSERT_EQ(OpenDirectSound(), 1);
    // The catalogue is built anew for each installation type, after the type is set, and destroyed
    // before the next round.
    for (uint16_t installation : {uint16_t{0}, kInstallReducedSounds}) {
        gInstallationType = installation;
        CreateSoundCatalogue();
        // Standard error is captured while loading, so a warning about a file fails the test even
        // if Load reports success.
        testing::internal::CaptureStderr();
        int loaded = 0;
        for (SoundEntry& e : gSoundCatalogue) {
            // Each Load adds its answer to the sum, so the total equals the number of variants
            // when every one of them answers 1.
            for (uint32_t k = 0; k < e.variantCount; ++k) loaded += e.variants[k]->Load();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        int expected = 0;
        for (SoundEntry& e : gSoundCatalogue) expected += static_cast<int>(e.variantCount);
        EXPECT_EQ(loaded, expected) << "installation " << installation;
        // Some sounds are longer than a streaming buffer.
        EXPECT_GT(GetSoundEntry(10)->variants[0]->dataLength, 33075u);
        // The engine voices loop at every pitch: a steady hum, not a short note.
        for (int engine : {17, 18, 19, 20}) {
            EXPECT_GE(GetSoundEntry(engine)->variants[0]->dataLength, 22050u) << engine;
        }
        EXPECT_EQ(GetSoundEntry(120)->variants[0]->frequency, 22050.0f);
        EXPECT_EQ(GetSoundEntry(120)->variants[0]->bitsPerSample, 8u);
        DestroySoundCatalogue();
    }
    CloseDirectSound();
    port::winmm::UseTestClock(false);
    gInstallationType = 0;

    using namespace port::winmm;
    std::string disc = root + "/cdrom";
    EXPECT_TRUE(std::filesystem::exists(disc + "/ItsTW"));
    // The open command fills in open.deviceId, which the status, play and close commands below
    // need.
    MCI_OPEN_PARMS open{0, 0, MCI_DEVTYPE_CD_AUDIO, disc.c_str(), nullptr};
    ASSERT_EQ(
        mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT, &open),
        0u);
    MCI_STATUS_PARMS status{0, 0, MCI_STATUS_NUMBER_OF_TRACKS, 0};
    ASSERT_EQ(mciSendCommand(open.deviceId, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
    EXPECT_EQ(status.returnValue, 21u);
    // Track 1 is not played. Each range runs from the start of a track to the start of the next,
    // so the last one ends at track 22, one past the 21 on the disc, and must still be accepted.
    for (DWORD track = 2; track <= 21; ++track) {
        MCI_PLAY_PARMS play{0, MCI_MAKE_TMSF(track, 0, 0, 0), MCI_MAKE_TMSF(track + 1, 0, 0, 0)};
        EXPECT_EQ(mciSendCommand(open.deviceId, MCI_PLAY, MCI_FROM | MCI_TO, &play), 0u) << track;
    }
    mciSendCommand(open.deviceId, MCI_CLOSE, 0, nullptr);
}
