// The level loader: turns a level file (or, when none opens, a built-in level) into the
// level's objects and globals, places the riders at their start markers, and unloads it all
// again after the match.
#pragma once

#include "world/levelFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class Stream;

// --- level globals (rewritten by every load)
extern int32_t gLevelMode;
extern int32_t gLevelFileNumber;
extern int32_t gLevelFlags;
extern int32_t gLevelBallVariant;
extern int32_t gDifficulty;
extern int32_t gCircuitIndex;
extern int32_t gWarPointsToWin;
extern int32_t gTimeLimit; // ticks of 1/60 s
extern int32_t gPointsToWin;
extern int32_t gPointSpread;
extern int32_t gBallsPerSpawn;
extern int32_t gMaxBalls;
extern int32_t gQualifyingTime;
extern int32_t gLaps;
extern int32_t gGatesPerLap;
extern int32_t gGateOrder[kMaxGateOrder];
extern int32_t gSkyOverride;
extern int32_t gWallThemeOverride;
extern int32_t gBallVariant;

extern int32_t gLevelLoaded;
extern int32_t gDemoLevel;
// 1 while a level's or a player's objects are made: constructors mark their sounds.
extern int32_t gPreloadOnCreate;
extern int32_t gBillboardAnnouncement;
extern char* gLevelFileName;    // without extension; owned here
extern char* gLevelDisplayName; // owned here
extern int32_t gPlacedRiderCount;
extern int32_t gTraining;
extern int32_t gLevelNumber;
extern int32_t gCircuit; // 1-based; the training circuit is 1

// How far beside its start point the default level parks its cycle (x units).
inline constexpr float kDefaultLevelParkingOffset = 8.0f;

// Mode prefixes of the level file names: ball, race, war, test.
inline constexpr int kLevelModePrefixCount = 4;
extern const char* const kLevelModePrefixes[kLevelModePrefixCount];

// What the last ParseLevelFile found.
struct LevelParseReport {
    int32_t complete = 0;        // every record up to the end of the file was read
    int32_t refused = 0;         // the header was refused: nothing was made
    int32_t unknownTag = 0;      // stopped at a tag of no class
    int32_t shortRecord = 0;     // the file ended inside a record (or the header)
    int32_t stopOffset = -1;     // where the parsing stopped early
    int32_t records = 0;         // top-level records read
    int32_t countByTag[16] = {}; // indexed by LevelTagIndex
    // Records that made nothing for a value outside its table (a refused turret counts on
    // its own; its pillar is made without it).
    int32_t refusedRecords = 0;
    // Start markers whose cycle type names no cycle (made without one); counted after parsing.
    int32_t refusedCycleMarkers = 0;
    // The lines the loader wrote about the file (also on standard error), one per finding.
    std::vector<std::string> messages;
};
extern LevelParseReport gLevelParseReport;

// Index of a record tag in the loader's table (0..14); -1 for a tag of no class.
int LevelTagIndex(uint32_t tag);

// Loads a level and places the riders. chooseFile 1 lets the user pick the file; mode
// names the file prefix (0-3); circuit is 1-based.
void LoadLevel(int chooseFile, int mode, int circuit, int levelNumber, int demo, int skipPreload);
// Reads one level file. Returns 1 when the header was taken (objects may have been made
// even when the parsing stopped early), 0 when the file was refused as a whole.
int ParseLevelFile(Stream* stream, const char* fileName = nullptr);
void BuildDefaultLevel();
void PlaceLevelRiders();
void UnloadLevel(int keepNetworkSession);
void SetLevelDisplayName(const char* text);

// The level file name for a mode prefix, circuit and level ("rr0103.dat", "mprb01.dat");
// false when the mode or circuit has no file name.
bool MakeLevelFileName(char* out, size_t outSize, int mode, int circuit, int levelNumber,
                       int network);

int32_t ChooseWallTextureSet();         // 0-5
int32_t ChooseSkyIndex();               // 1-19
int32_t ChooseBillboard(uint32_t salt); // 1-25
