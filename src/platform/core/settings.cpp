/*
 * Moves settings, player choices and hardware ratings between global variables and registry
 * values. The typed read and write functions go through ReadValue and WriteValue, which open a
 * key, access one value and close the key again. LoadSystemRatings has to run before LoadSettings,
 * whose default display realism comes from gPerformanceRating. LoadSettings lays stored values
 * over defaults, puts them in effect, applies single overrides and saves the result. SaveSettings
 * writes only while gSettingsLoaded is set, so globals that were never loaded do not replace
 * stored values.
 */
#include "platform/core/settings.h"

#include "platform/core/devFile.h"
#include "platform/matchServices.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/devMusic.h"
#include "port/byteOrder.h"
#include "port/win32/registry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace port::win32;

// The Setting variables hold what is read and saved; LoadSettings copies them to the plain volume
// variables when it puts them in effect.
float gMusicVolumeSetting = 0.4f;
float gMusicVolume = 0.4f;
float gSoundVolumeSetting = 0.9f;
float gSoundVolume = 0.9f;
int32_t gDisplayRealism = 0;
int32_t gSoundRealism = 0;
int32_t gFullScreen = 1;
int32_t gModelDetail = 0;
int32_t gLowResolution = 0;
int32_t gFloorTextures = 0;
int32_t gShadows = 0;
int32_t gCropping = 0;
int32_t gBackdrop = 0;
int32_t gPanelUpdateMs = 166;
int32_t gExtraSounds = 0;
int32_t gShowFrameRate = 0;
uint16_t gOptionFlags = 40;

int32_t gRiderType = 0;
int32_t gCycleType = -1;
char gMultiplayerName[kMultiplayerNameSize] = "";
int32_t gNetTimeLimit = 8;
int32_t gNetLaps = 3;

uint8_t gDisplayDeviceGuid[16] = {};
uint8_t gSoundDeviceGuid[16] = {};
uint8_t gProcessorRating = 0;
uint8_t gMemoryRating = 0;
uint8_t gDiskRating = 0;
uint8_t gCdRomRating = 0;
uint8_t gDisplayRating = 0;
uint8_t gSoundRating = 0;
uint32_t gClockSpeed = 100;
uint8_t gPerformanceRating = 0;

namespace {

constexpr const char* kCompanyKey = "Software\\Halvane";
constexpr float kDefaultMusicVolume = 0.4f;
constexpr float kDefaultSoundVolume = 0.9f;
constexpr uint32_t kMaxRealism = 9;
constexpr uint32_t kMaxModelDetail = 2;
// The view-size presets that exist are 0 to 6.
constexpr uint32_t kMaxCropping = 6;

// LoadSettings sets this just before its closing save; MarkSettingsLoaded and ResetSettingsLoaded
// change it from outside.
bool gSettingsLoaded = false;

// Opens Software\Halvane\<subkey>, creating both keys when asked.
bool OpenKey(const char* subkey, bool create, HKEY* key) {
    HKEY company = nullptr;
    LONG r =
        create ? RegCreateKeyEx(HKEY_LOCAL_MACHINE, kCompanyKey, 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &company, nullptr)
               : RegOpenKeyEx(HKEY_LOCAL_MACHINE, kCompanyKey, 0, KEY_READ, &company);
    if (r != ERROR_SUCCESS) return false;
    // In create mode a missing subkey is made as well, so the first write works on an empty
    // registry. In read mode a missing key is simply a failure.
    r = create ? RegCreateKeyEx(company, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, key, nullptr)
               : RegOpenKeyEx(company, subkey, 0, KEY_READ, key);
    // The subkey's handle does not depend on its parent's, so the parent is closed whether or not
    // the second call worked. On success the caller must close *key.
    RegCloseKey(company);
    return r == ERROR_SUCCESS;
}

int WriteValue(const char* subkey, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (!OpenKey(subkey, true, &key)) return 0;
    LONG r = RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 1 : 0;
}

// Reads a value of the expected type; *size in: buffer bytes, out: value bytes.
int ReadValue(const char* subkey, const char* name, DWORD wantedType, void* buffer, DWORD* size) {
    HKEY key = nullptr;
    if (!OpenKey(subkey, false, &key)) return 0;
    DWORD type = REG_NONE;
    LONG r = RegQueryValueEx(key, name, nullptr, &type, static_cast<BYTE*>(buffer), size);
    RegCloseKey(key);
    // The type is compared after the query, so a value of another type may already have changed
    // the buffer and *size when this returns 0.
    return r == ERROR_SUCCESS && type == wantedType ? 1 : 0;
}

// Reads a 4-byte float stored as REG_BINARY, limited to 0..1; a NaN keeps the fallback.
float ReadVolume(const char* name, float fallback) {
    uint8_t bytes[4];
    uint32_t size = sizeof bytes;
    if (!ReadRegistryBinary(kGameSettingsKey, name, bytes, &size) || size != 4) return fallback;
    uint32_t bits = port::ReadLe32(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN has to be caught first: it fails both comparisons below and would be returned as it is.
    // Of ordinary values, -0.2 becomes 0 and 1.7 becomes 1.
    if (std::isnan(value)) return fallback;
    if (value < 0.0f) return 0.0f;
    if (value >= 1.0f) return 1.0f;
    return value;
}

int WriteVolume(const char* name, float value) {
    uint32_t bits;
    // The float's bit pattern is stored, not a converted number, and ReadVolume reverses the same
    // two steps.
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[4];
    port::WriteLe32(bytes, bits);
    return WriteRegistryBinary(kGameSettingsKey, name, bytes, sizeof bytes);
}

// A DWORD limited to at most max (compared unsigned).
void ReadAtMost(const char* name, uint32_t max, int32_t* target) {
    uint32_t v;
    // A stored 0xFFFFFFFF counts as a large number and becomes max, not -1. A missing value leaves
    // the target alone, so the default or preset already there survives.
    if (ReadRegistryDword(kGameSettingsKey, name, &v))
        *target = static_cast<int32_t>(v > max ? max : v);
}

// A DWORD read as 0 or 1.
void ReadFlag(const char* name, int32_t* target) {
    uint32_t v;
    // Any nonzero value becomes 1; a missing one leaves the target as it was.
    if (ReadRegistryDword(kGameSettingsKey, name, &v)) *target = v ? 1 : 0;
}

void ReadNumber(const char* subkey, const char* name, int32_t* target) {
    uint32_t v;
    // There is no limit here, and the cast keeps the bits: a -1 saved by WriteDword as 0xFFFFFFFF
    // comes back as -1.
    if (ReadRegistryDword(subkey, name, &v)) *target = static_cast<int32_t>(v);
}

uint8_t ReadRating(const char* name) {
    uint32_t v = 0;
    // Only the low byte is kept, so a stored 300 reads as 44; a missing rating is 0.
    return ReadRegistryDword(kSystemAnalysisKey, name, &v) ? static_cast<uint8_t>(v & 0xFF) : 0;
}

// Works in two steps: the number stored under numberName completes the name of the GUID value, so
// number 2 leads to "Display device 2 GUID". The format must take one unsigned long.
void ReadDeviceGuid(const char* numberName, const char* guidFormat, uint8_t* guid) {
    uint32_t number = 0;
    if (!ReadRegistryDword(kSystemAnalysisKey, numberName, &number)) return;
    char name[64];
    std::snprintf(name, sizeof name, guidFormat, static_cast<unsigned long>(number));
    uint8_t bytes[16];
    uint32_t size = sizeof bytes;
    // The bytes land in a local first, so a value of the wrong length leaves the caller's GUID
    // unchanged.
    if (ReadRegistryBinary(kSystemAnalysisKey, name, bytes, &size) && size == sizeof bytes)
        std::memcpy(guid, bytes, sizeof bytes);
}

void WriteDword(const char* name, int32_t value) {
    WriteRegistryDword(kGameSettingsKey, name, static_cast<uint32_t>(value));
}

} // namespace

int WriteRegistryDword(const char* subkey, const char* name, uint32_t value) {
    uint8_t bytes[4];
    port::WriteLe32(bytes, value);
    return WriteValue(subkey, name, REG_DWORD, bytes, sizeof bytes);
}

int WriteRegistryString(const char* subkey, const char* name, const char* text) {
    if (!text) text = "";
    // The + 1 stores the terminator with the text, so an empty string still takes one byte.
    return WriteValue(subkey, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}

int WriteRegistryBinary(const char* subkey, const char* name, const void* bytes, uint32_t length) {
    // A null pointer is accepted only with length 0, which stores an empty value.
    if (!bytes && length) return 0;
    return WriteValue(subkey, name, REG_BINARY, bytes, length);
}

int ReadRegistryDword(const char* subkey, const char* name, uint32_t* value) {
    if (!value) return 0;
    uint8_t bytes[4];
    DWORD size = sizeof bytes;
    if (!ReadValue(subkey, name, REG_DWORD, bytes, &size) || size != 4) return 0;
    *value = port::ReadLe32(bytes);
    return 1;
}

int ReadRegistryString(const char* subkey, const char* name, char* buffer, uint32_t* size) {
    if (!buffer || !size || *size == 0) return 0;
    uint32_t capacity = *size;
    DWORD got = capacity;
    if (!ReadValue(subkey, name, REG_SZ, buffer, &got)) {
        // Failure leaves an empty string, so the caller can use the buffer either way, unless the
        // arguments themselves were refused above.
        buffer[0] = '\0';
        return 0;
    }
    // A stored text need not carry its terminator: always end it inside the buffer.
    uint32_t end = got < capacity ? got : capacity - 1;
    // With 8 bytes of room, a stored "abc" with its terminator gives got = 4 and end steps back to
    // 3; without one, got = 3 and end is already 3. Eight bytes with no terminator lose the last
    // one to make room for it.
    if (end > 0 && buffer[end - 1] == '\0') --end;
    buffer[end] = '\0';
    *size = got;
    return 1;
}

int ReadRegistryBinary(const char* subkey, const char* name, void* buffer, uint32_t* size) {
    if (!size) return 0;
    DWORD got = *size;
    // On failure *size keeps the caller's value, because the count went into a local.
    if (!ReadValue(subkey, name, REG_BINARY, buffer, &got)) return 0;
    *size = got;
    return 1;
}

uint8_t ComputePerformanceRating(uint32_t processor, uint32_t memory, uint32_t disk,
                                 uint32_t display, uint32_t sound) {
    uint32_t p = processor & 0xFF, m = memory & 0xFF, d = disk & 0xFF, v = display & 0xFF,
             s = sound & 0xFF;
    // A weighted mean: processor 10, display 4, memory 3, disk 2 and sound 1, which add up to 20,
    // so the result fits a byte. Example: processor 200, memory 100, disk 100, display 150 and
    // sound 50 give (300 + 2800 + 50) / 20 = 157.
    return static_cast<uint8_t>((3 * m + 2 * (5 * p + 2 * v + d) + s) / 20);
}

void LoadDeviceChoice() {
    // Cleared first, so that a device missing from the registry does not leave an earlier choice
    // in place.
    std::memset(gDisplayDeviceGuid, 0, sizeof gDisplayDeviceGuid);
    std::memset(gSoundDeviceGuid, 0, sizeof gSoundDeviceGuid);
    ReadDeviceGuid("Display device", "Display device %lu GUID", gDisplayDeviceGuid);
    ReadDeviceGuid("Sound device", "Sound device %lu GUID", gSoundDeviceGuid);
}

void LoadSystemRatings() {
    uint32_t type = 0;
    gInstallationType = ReadRegistryDword(kGameSettingsKey, "Installation type", &type)
                            ? static_cast<uint16_t>(type & 0xFFFF)
                            : 0;
    char name[64];
    uint32_t number = 0;
    // The rating belongs to the chosen device, so its number is looked up first; without one the
    // rating stays 0.
    gDisplayRating = 0;
    if (ReadRegistryDword(kSystemAnalysisKey, "Display device", &number)) {
        std::snprintf(name, sizeof name, "Display device %lu rating",
                      static_cast<unsigned long>(number));
        gDisplayRating = ReadRating(name);
    }
    gSoundRating = 0;
    if (ReadRegistryDword(kSystemAnalysisKey, "Sound device", &number)) {
        std::snprintf(name, sizeof name, "Sound device %lu rating",
                      static_cast<unsigned long>(number));
        gSoundRating = ReadRating(name);
    }
    gCdRomRating = ReadRating("CD-ROM rating");
    gDiskRating = ReadRating("Disk rating");
    gMemoryRating = ReadRating("Memory rating");
    gProcessorRating = ReadRating("Processor rating");
    uint32_t clock = 0;
    gClockSpeed = ReadRegistryDword(kSystemAnalysisKey, "Clock speed", &clock) ? clock : 100;
    // Must come last, since it combines the five ratings read above.
    gPerformanceRating = ComputePerformanceRating(gProcessorRating, gMemoryRating, gDiskRating,
                                                  gDisplayRating, gSoundRating);
}

void LoadSettings() {
    // 1. Defaults.
    gFullScreen = 1;
    gShowFrameRate = 0;
    gMusicVolumeSetting = kDefaultMusicVolume;
    gSoundVolumeSetting = kDefaultSoundVolume;
    gOptionFlags = 40;
    uint8_t soundRealism = 0;
    DefaultSoundRealism(&soundRealism);
    gSoundRealism = soundRealism;
    // Steps of 16 give levels 0 to 8, and 144 or more gives 9: a rating of 100 becomes 6, 143
    // becomes 8. This matches the upper limit kMaxRealism.
    gDisplayRealism = gPerformanceRating < 144 ? gPerformanceRating / 16 : 9;
    SetDetailLevel(gDisplayRealism);

    // 2. Volumes.
    gMusicVolumeSetting = ReadVolume("Music volume", kDefaultMusicVolume);
    gSoundVolumeSetting = ReadVolume("Sound volume", kDefaultSoundVolume);

    // 3. Realism and full screen.
    ReadAtMost("Display realism", kMaxRealism, &gDisplayRealism);
    ReadAtMost("Sound realism", kMaxRealism, &gSoundRealism);
    ReadFlag("Full screen", &gFullScreen);

    // 4. Put them in effect.
    gMusicVolume = gMusicVolumeSetting;
    CdSetVolume(1.0f);
    gSoundVolume = gSoundVolumeSetting;
    SetSoundRealism(gSoundRealism);
    // Applied a second time because the stored realism may differ from the default used above. It
    // has to precede the single detail reads, or the preset would replace them.
    SetDetailLevel(gDisplayRealism);

    // 5. Single detail values override the preset's.
    ReadAtMost("Model detail", kMaxModelDetail, &gModelDetail);
    ReadFlag("Low resolution", &gLowResolution);
    ReadFlag("Floor textures", &gFloorTextures);
    ReadFlag("Shadows", &gShadows);
    ReadFlag("Backdrop", &gBackdrop);
    ReadAtMost("Cropping", kMaxCropping, &gCropping);
    uint32_t panel;
    // Limited to 50..500: a stored 20 becomes 50 and 900 becomes 500. Without a stored value the
    // current interval stays.
    if (ReadRegistryDword(kGameSettingsKey, "Panel update", &panel))
        gPanelUpdateMs = static_cast<int32_t>(panel < 50 ? 50 : panel > 500 ? 500 : panel);

    // 6. Every value exists afterwards.
    gSettingsLoaded = true;
    // Derived from the sound realism on each load and not saved.
    gExtraSounds = gSoundRealism >= 4 ? 1 : 0;
    SaveSettings();
}

int SaveSettings() {
    // Reports success, since skipping the save before a load is not an error.
    if (!gSettingsLoaded) return 1;
    // One file write for the whole save, and none when nothing changed.
    BeginRegistryBatch();
    WriteVolume("Music volume", gMusicVolumeSetting);
    WriteVolume("Sound volume", gSoundVolumeSetting);
    WriteDword("Display realism", gDisplayRealism);
    WriteDword("Sound realism", gSoundRealism);
    WriteDword("Full screen", gFullScreen);
    WriteDword("Model detail", gModelDetail);
    WriteDword("Low resolution", gLowResolution);
    WriteDword("Floor textures", gFloorTextures);
    WriteDword("Shadows", gShadows);
    WriteDword("Cropping", gCropping);
    WriteDword("Backdrop", gBackdrop);
    WriteDword("Panel update", gPanelUpdateMs);
    // The results of the single writes are not looked at; the return value is that of the batch as
    // a whole.
    return EndRegistryBatch() ? 1 : 0;
}

void LoadPlayerSettings() {
    // The defaults are set first because the readers leave their targets unchanged when a value is
    // missing; values from an earlier load would otherwise remain.
    gRiderType = 0;
    gCycleType = -1;
    gMultiplayerName[0] = '\0';
    gNetTimeLimit = 8;
    gNetLaps = 3;
    ReadNumber(kGameSettingsKey, "Rider type", &gRiderType);
    ReadNumber(kGameSettingsKey, "Cycle type", &gCycleType);
    // A longer stored name is cut to 12 characters; the copy is always terminated.
    char name[256];
    uint32_t size = sizeof name;
    if (ReadRegistryString(kGameSettingsKey, "Multiplayer Name", name, &size))
        std::snprintf(gMultiplayerName, sizeof gMultiplayerName, "%.*s", kMultiplayerNameSize - 1,
                      name);
    ReadNumber(kGameSettingsKey, "Multiplayer Time Limit", &gNetTimeLimit);
    ReadNumber(kGameSettingsKey, "Multiplayer Laps", &gNetLaps);
}

void SavePlayerSettings() {
    // WriteRegistryString measures the name with strlen, so a terminator must exist inside the
    // array even if other code filled it completely.
    gMultiplayerName[kMultiplayerNameSize - 1] = '\0';
    // Unlike SaveSettings, this does not depend on gSettingsLoaded: calling it before
    // LoadPlayerSettings stores the initial values.
    BeginRegistryBatch();
    WriteDword("Rider type", gRiderType);
    WriteDword("Cycle type", gCycleType);
    WriteRegistryString(kGameSettingsKey, "Multiplayer Name", gMultiplayerName);
    WriteDword("Multiplayer Time Limit", gNetTimeLimit);
    WriteDword("Multiplayer Laps", gNetLaps);
    EndRegistryBatch();
}

void ResetSettingsLoaded() {
    // The setting values themselves stay; only saving is switched off until the flag is set again.
    gSettingsLoaded = false;
}

bool MarkSettingsLoaded(bool loaded) {
    // The earlier state is returned so that a caller can change the flag for a while and then put
    // it back.
    const bool before = gSettingsLoaded;
    gSettingsLoaded = loaded;
    return before;
}
