// Registry settings: the game's key "Tarnwick\1.0" and the machine profile key
// "System analysis" below HKEY_LOCAL_MACHINE\Software\Halvane, the routines that read and
// write them, and the settings globals.
#pragma once

#include <cstdint>

inline constexpr const char* kGameSettingsKey = "Tarnwick\\1.0";
inline constexpr const char* kSystemAnalysisKey = "System analysis";

// --- display and sound options ("Tarnwick\1.0")
extern float gMusicVolumeSetting; // 0..1, as stored
extern float gMusicVolume;        // in effect
extern float gSoundVolumeSetting;
extern float gSoundVolume;
extern int32_t gDisplayRealism; // detail preset 0..9
extern int32_t gSoundRealism;   // 0..9
extern int32_t gFullScreen;     // 0 or 1
extern int32_t gModelDetail;    // 0..2
extern int32_t gLowResolution;  // 0 or 1
extern int32_t gFloorTextures;  // 0 or 1
extern int32_t gShadows;        // 0 or 1
extern int32_t gCropping;       // view size preset 0..6
extern int32_t gBackdrop;       // 0 or 1
extern int32_t gPanelUpdateMs;  // HUD refresh period, 50..500
extern int32_t gExtraSounds;    // 1 when the sound realism is 4 or more
extern int32_t gShowFrameRate;
extern uint16_t gOptionFlags; // option and cheat bits

// --- player choices and network defaults
inline constexpr int kMultiplayerNameSize = 13; // 12 characters and the terminator
extern int32_t gRiderType;
extern int32_t gCycleType; // -1: none chosen
extern char gMultiplayerName[kMultiplayerNameSize];
extern int32_t gNetTimeLimit; // minutes
extern int32_t gNetLaps;

// --- machine profile ("System analysis")
extern uint8_t gDisplayDeviceGuid[16]; // all zero: the default device
extern uint8_t gSoundDeviceGuid[16];
extern uint8_t gProcessorRating;
extern uint8_t gMemoryRating;
extern uint8_t gDiskRating;
extern uint8_t gCdRomRating;
extern uint8_t gDisplayRating;
extern uint8_t gSoundRating;
extern uint32_t gClockSpeed;
extern uint8_t gPerformanceRating;

// Access routines: open (the writers create) HKEY_LOCAL_MACHINE\Software\Halvane and the
// subkey below it, close both and return 1 on success, 0 otherwise.
int WriteRegistryDword(const char* subkey, const char* name, uint32_t value);
int WriteRegistryString(const char* subkey, const char* name, const char* text);
int WriteRegistryBinary(const char* subkey, const char* name, const void* bytes, uint32_t length);
// 1 only for a REG_DWORD of 4 bytes.
int ReadRegistryDword(const char* subkey, const char* name, uint32_t* value);
// 1 only for a REG_SZ that fits; the text in the buffer is always terminated and *size
// becomes the stored size.
int ReadRegistryString(const char* subkey, const char* name, char* buffer, uint32_t* size);
// 1 only for a REG_BINARY that fits; *size becomes its length.
int ReadRegistryBinary(const char* subkey, const char* name, void* buffer, uint32_t* size);

// The performance rating of the ratings, each 0..255: (3 m + 2 (5 p + 2 v + d) + s) / 20.
uint8_t ComputePerformanceRating(uint32_t processor, uint32_t memory, uint32_t disk,
                                 uint32_t display, uint32_t sound);

void LoadDeviceChoice();
void LoadSystemRatings();
void LoadSettings();
// Only once LoadSettings has run (before, nothing is written and the answer is 1). 0 when
// the registry file could not be written.
int SaveSettings();
void LoadPlayerSettings();
void SavePlayerSettings();

// Test hook: forgets that the settings were loaded.
void ResetSettingsLoaded();
// Test hook: counts the settings as loaded (or not); returns the state before.
bool MarkSettingsLoaded(bool loaded);
