/*
 * Tests how game settings pass between a registry file and global variables, with a fresh file for
 * each test. The ratings have to be loaded before the settings, since they pick the preset that
 * fills in what is not stored. Single stored values override the preset, those out of range are
 * limited, and the load writes the result back. Saving settings works only after a load, and the
 * file is written only when a value has changed. The fixture puts the globals and the environment
 * variable back, as tests in one process share them.
 */
#include "platform/core/settings.h"
#include "port/win32/atomicFile.h"
#include "port/win32/registry.h"
#include "support/golden.h"
#include "support/savedSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Each test starts from an empty registry file of its own.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // getenv may return null, from which a std::string must not be built, so an unset variable
        // is kept as empty text. It has to be read before setenv below replaces it.
        saved_ = std::getenv("VESKER_REGISTRY") ? std::getenv("VESKER_REGISTRY") : "";
        std::string path = testsupport::MakeTempDir("settings") + "/registry.reg";
        setenv("VESKER_REGISTRY", path.c_str(), 1);
        testsupport::SaveSettingsGlobals(&settings_);
        // Back to the not-loaded state, in which SaveSettings writes nothing.
        ResetSettingsLoaded();
        gPerformanceRating = 0;
    }
    void TearDown() override {
        settings_.Restore();
        ResetSettingsLoaded();
        setenv("VESKER_REGISTRY", saved_.c_str(), 1);
    }

    static void PutVolume(const char* name, float value) {
        ASSERT_TRUE(WriteRegistryBinary(kGameSettingsKey, name, &value, 4));
    }
    static uint32_t Dword(const char* name) {
        // A read that fails leaves this marker in place, so the comparison in the calling test
        // fails as well.
        uint32_t v = 0xDEADBEEF;
        EXPECT_TRUE(ReadRegistryDword(kGameSettingsKey, name, &v)) << name;
        return v;
    }
    static float Volume(const char* name) {
        float v = -1.0f;
        uint32_t size = 4;
        EXPECT_TRUE(ReadRegistryBinary(kGameSettingsKey, name, &v, &size)) << name;
        return v;
    }

    std::string saved_;
    testsupport::SavedGlobals settings_;
};

} // namespace

TEST_F(Settings, AnEmptyKeyGetsEveryDisplayAndSoundValueWithItsDefault) {
    LoadSystemRatings(); // nothing stored: every rating 0
    EXPECT_EQ(gPerformanceRating, 0);
    // The load itself writes the defaults into the registry, which is why they can be read back
    // without a save.
    LoadSettings();
    EXPECT_EQ(gDisplayRealism, 0);
    EXPECT_FLOAT_EQ(Volume("Music volume"), 0.4f);
    EXPECT_FLOAT_EQ(Volume("Sound volume"), 0.9f);
    EXPECT_EQ(Dword("Display realism"), 0u);
    EXPECT_EQ(Dword("Sound realism"), 0u); // rating below 16
    EXPECT_EQ(Dword("Full screen"), 1u);
    // Preset 0: model detail 0, half resolution, no floor textures or shadows, cropping 4,
    // no backdrop, slow panels.
    EXPECT_EQ(Dword("Model detail"), 0u);
    EXPECT_EQ(Dword("Low resolution"), 1u);
    EXPECT_EQ(Dword("Floor textures"), 0u);
    EXPECT_EQ(Dword("Shadows"), 0u);
    EXPECT_EQ(Dword("Cropping"), 4u);
    EXPECT_EQ(Dword("Backdrop"), 0u);
    EXPECT_EQ(Dword("Panel update"), 166u);
    EXPECT_EQ(gOptionFlags, 40);
    EXPECT_EQ(gExtraSounds, 0);
}

TEST_F(Settings, StoredValuesAreLimitedWhenReadAndSavedLimited) {
    // NaN compares false with any limit, so it would slip through plain range checks. It becomes
    // the default 0.4, while the infinities go to the nearer end, 1 or 0.
    struct Case {
        float music;
        float sound;
        float musicUsed;
        float soundUsed;
    } volumes[] = {
        {1.5f, -0.2f, 1.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.4f,
         1.0f},
        {0.25f, -std::numeric_limits<float>::infinity(), 0.25f, 0.0f},
    };
    for (const Case& c : volumes) {
        ResetSettingsLoaded();
        PutVolume("Music volume", c.music);
        PutVolume("Sound volume", c.sound);
        LoadSettings();
        EXPECT_FLOAT_EQ(gMusicVolume, c.musicUsed);
        EXPECT_FLOAT_EQ(gSoundVolume, c.soundUsed);
        EXPECT_FLOAT_EQ(Volume("Music volume"), c.musicUsed);
        EXPECT_FLOAT_EQ(Volume("Sound volume"), c.soundUsed);
    }
    // Stored numbers are limited as unsigned values: 0x80000000 for the cropping gives the upper
    // end 6, where a signed reading would be negative and fall to the lower end. Panel update is
    // held between 50 and 500.
    struct Dw {
        const char* name;
        uint32_t stored;
        uint32_t used;
    } dwords[] = {
        {"Panel update", 20, 50},
        {"Panel update", 1000, 500},
        {"Panel update", 250, 250},
        {"Display realism", 12, 9},
        {"Sound realism", 0xFFFFFFFF, 9},
        {"Full screen", 7, 1},
        {"Full screen", 0, 0},
        {"Model detail", 5, 2},
        {"Cropping", 7, 6},
        {"Cropping", 0x80000000, 6},
        {"Shadows", 3, 1},
    };
    for (const Dw& d : dwords) {
        ResetSettingsLoaded();
        ASSERT_TRUE(WriteRegistryDword(kGameSettingsKey, d.name, d.stored));
        LoadSettings();
        EXPECT_EQ(Dword(d.name), d.used) << d.name << " " << d.stored;
        // Undoes the panel rows. Values under other names remain stored, which does not matter
        // because a row reads back just its own name.
        ASSERT_TRUE(WriteRegistryDword(kGameSettingsKey, "Panel update", 166));
    }
}

TEST_F(Settings, PresetFromTheRatingAndSingleValuesOverride) {
    // Every rating 255: performance 255, display realism 9, sound realism 8.
    const char* ratings[] = {"Processor rating", "Memory rating", "Disk rating"};
    // 0x1FF is 511, beyond the top of the rating scale, and must count as 255.
    for (const char* r : ratings) ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, r, 0x1FF));
    ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, "Display device", 2));
    ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, "Display device 2 rating", 255));
    ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, "Sound device", 0));
    ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, "Sound device 0 rating", 255));
    ASSERT_TRUE(WriteRegistryDword(kGameSettingsKey, "Installation type", 0x12345));
    ASSERT_TRUE(WriteRegistryDword(kGameSettingsKey, "Shadows", 0));
    LoadSystemRatings();
    EXPECT_EQ(gPerformanceRating, 255);
    LoadSettings();
    EXPECT_EQ(gDisplayRealism, 9);
    EXPECT_EQ(gSoundRealism, 8);
    EXPECT_EQ(gExtraSounds, 1);
    EXPECT_EQ(gModelDetail, 2);
    EXPECT_EQ(gShadows, 0); // the single value wins over the preset
    EXPECT_EQ(gPanelUpdateMs, 100);
    // The expected sum is 150 + 2 * 680 + 10 = 1520, and the integer division by 20 gives 76.
    EXPECT_EQ(ComputePerformanceRating(100, 50, 20, 80, 10),
              (150 + 2 * (500 + 160 + 20) + 10) / 20);
}

TEST_F(Settings, SaveBeforeLoadWritesNothing) {
    // SetUp has cleared the loaded state, so the globals do not stand for anything stored yet.
    // Writing them now would replace a player's stored settings.
    SaveSettings();
    uint32_t v;
    EXPECT_FALSE(ReadRegistryDword(kGameSettingsKey, "Full screen", &v));
}

TEST_F(Settings, DeviceChoiceTakesSixteenByteGuidsOnly) {
    const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, "Display device", 3));
    ASSERT_TRUE(WriteRegistryBinary(kSystemAnalysisKey, "Display device 3 GUID", guid, 16));
    ASSERT_TRUE(WriteRegistryDword(kSystemAnalysisKey, "Sound device", 1));
    // Half a GUID. It must be dropped whole rather than copied over the first eight bytes.
    ASSERT_TRUE(WriteRegistryBinary(kSystemAnalysisKey, "Sound device 1 GUID", guid, 8));
    // A pattern that is not zero, to tell a cleared GUID from one that was left alone.
    std::memset(gSoundDeviceGuid, 0xAA, 16);
    LoadDeviceChoice();
    EXPECT_EQ(std::memcmp(gDisplayDeviceGuid, guid, 16), 0);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(gSoundDeviceGuid, zero, 16), 0);
}

TEST_F(Settings, PlayerSettingsRoundTripAndTheNameIsAlwaysTerminated) {
    LoadPlayerSettings();
    EXPECT_EQ(gRiderType, 0);
    EXPECT_EQ(gCycleType, -1);
    EXPECT_STREQ(gMultiplayerName, "");
    EXPECT_EQ(gNetTimeLimit, 8);
    EXPECT_EQ(gNetLaps, 3);

    // A name of 13 bytes without a terminator, and a long one.
    const char unterminated[13] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'};
    // WriteRegistryString takes a C string and cannot be given text without an ending zero, so the
    // raw calls are used with an explicit length. The path must name the same key as
    // kGameSettingsKey for the load to find the value.
    port::win32::HKEY key = nullptr;
    ASSERT_EQ(port::win32::RegCreateKeyEx(port::win32::HKEY_LOCAL_MACHINE,
                                          "Software\\Halvane\\Tarnwick\\1.0", 0, nullptr, 0,
                                          port::win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              port::win32::ERROR_SUCCESS);
    port::win32::RegSetValueEx(key, "Multiplayer Name", 0, port::win32::REG_SZ,
                               reinterpret_cast<const uint8_t*>(unterminated), 13);
    port::win32::RegCloseKey(key);
    LoadPlayerSettings();
    // The name keeps twelve characters, and the thirteenth byte, the M, gives way to the ending
    // zero.
    EXPECT_STREQ(gMultiplayerName, "ABCDEFGHIJKL");

    ASSERT_TRUE(
        WriteRegistryString(kGameSettingsKey, "Multiplayer Name", "A very long player name"));
    LoadPlayerSettings();
    EXPECT_STREQ(gMultiplayerName, "A very long ");

    gRiderType = 3;
    gCycleType = 5;
    std::strcpy(gMultiplayerName, "Kestrel");
    gNetTimeLimit = 12;
    gNetLaps = 7;
    SavePlayerSettings();
    // These differ from the saved values, so the comparisons below can succeed only if the load
    // brings the saved ones back.
    gRiderType = gCycleType = gNetTimeLimit = gNetLaps = 0;
    gMultiplayerName[0] = '\0';
    LoadPlayerSettings();
    EXPECT_EQ(gRiderType, 3);
    EXPECT_EQ(gCycleType, 5);
    EXPECT_STREQ(gMultiplayerName, "Kestrel");
    EXPECT_EQ(gNetTimeLimit, 12);
    EXPECT_EQ(gNetLaps, 7);
}

TEST_F(Settings, AccessRoutinesInsistOnTheType) {
    ASSERT_TRUE(WriteRegistryString(kGameSettingsKey, "Full screen", "1"));
    uint32_t v = 77;
    EXPECT_FALSE(ReadRegistryDword(kGameSettingsKey, "Full screen", &v));
    EXPECT_EQ(v, 77u);
    char text[4];
    // Room for three characters and the zero, while the stored text needs eight bytes. The read
    // fails and gives an empty string, not a cut one.
    uint32_t size = sizeof text;
    ASSERT_TRUE(WriteRegistryString(kGameSettingsKey, "Name", "toolong"));
    EXPECT_FALSE(ReadRegistryString(kGameSettingsKey, "Name", text, &size));
    EXPECT_STREQ(text, "");
    ASSERT_TRUE(WriteRegistryDword(kGameSettingsKey, "Number", 5));
    size = sizeof text;
    EXPECT_FALSE(ReadRegistryString(kGameSettingsKey, "Number", text, &size));
    EXPECT_FALSE(ReadRegistryBinary(kGameSettingsKey, "Number", text, &size));
    EXPECT_FALSE(ReadRegistryDword("No such key", "Number", &v));
}

namespace {
int gFileWrites = 0;
void CountWrite(port::win32::AtomicWriteStep step) {
    // The rename puts the new file in place, so counting this step alone gives one per finished
    // write.
    if (step == port::win32::AtomicWriteStep::kRenamed) ++gFileWrites;
}
} // namespace

TEST_F(Settings, ASaveWritesTheFileOnceAndOnlyWhenAValueChanged) {
    gFileWrites = 0;
    port::win32::SetAtomicWriteHook(CountWrite);
    LoadSettings(); // an empty registry: every value is new
    const int afterLoad = gFileWrites;
    // Nothing has changed since the load, so this save adds no write. The one counted below comes
    // from the player values.
    SaveSettings();
    SavePlayerSettings();
    const int afterFirstPlayerSave = gFileWrites;
    SaveSettings();
    SavePlayerSettings();
    const int afterRepeats = gFileWrites;
    gShadows = gShadows ? 0 : 1;
    SaveSettings();
    const int afterChange = gFileWrites;
    // The hook belongs to the whole process and would go on counting in later tests.
    port::win32::SetAtomicWriteHook(nullptr);

    // The keys and every value of the save go into one write.
    EXPECT_EQ(afterLoad, 1);
    EXPECT_EQ(afterFirstPlayerSave - afterLoad, 1); // the player values are new
    EXPECT_EQ(afterRepeats, afterFirstPlayerSave);
    EXPECT_EQ(afterChange - afterRepeats, 1);
    EXPECT_EQ(Dword("Shadows"), static_cast<uint32_t>(gShadows));
}
