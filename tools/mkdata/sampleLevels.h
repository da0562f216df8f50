// The sample levels: a small description per level, turned into level files through the
// game's own record layouts, and the level lists that name them.
#pragma once

#include "world/levelFormat.h"

#include <string>
#include <vector>

namespace mkdata {

enum class LevelMode { kBall = 0, kRace = 1, kWar = 2 };

// One level as the generator describes it; everything else follows from these values.
struct LevelPlan {
    std::string displayName;
    LevelMode mode = LevelMode::kBall;
    int circuitIndex = 0; // 0 training; network levels use 3
    int levelNumber = 1;  // 1-based within its circuit or list
    bool network = false;
    float width = 400.0f; // inside of the perimeter walls
    float height = 400.0f;
    int sky = 0;           // 0: the loader's choice by mode and circuit
    int theme = 0;         // wall texture theme override, 0: by circuit
    int perimeterKind = 0; // wall kind of the perimeter (0 wall, 1 fence, 7-99 heights)
    int opponents = 3;     // computer riders at start slots 3-6 (a fifth at slot 7)
    int variant = 0;       // layout variation
    int minutes = 5;       // time limit (ball and war)
    int laps = 3;          // race
    int gates = 6;         // race
    int grid = 4;          // arena grid cells per side (1-6)
    // Choices of a level's own where the common layout defeated the computer riders:
    // personalities of the computer riders in slot order (empty: by mode, slot and level),
    // gate types by gate index (-1 or missing: by variant), and the length along each side of
    // the short walls cut across the perimeter's corners (0: square corners; the single-player
    // levels get the generator's own cut unless they name one).
    std::vector<int> personalities;
    std::vector<int> gateTypes;
    float cornerCut = 0.0f;
};

struct SampleLevel {
    LevelPlan plan;
    std::string fileName; // "rb0102.dat", "mprw01.dat"
    LevelFile file;
};

// Every level the sample tree holds: the circuits of each mode (training first) and the
// multiplayer lists.
const std::vector<SampleLevel>& SampleLevels();

// The circuits of a mode in list order; entry 0 is the training circuit.
std::vector<std::vector<const SampleLevel*>> SampleCircuits(LevelMode mode);
// The multiplayer levels of a mode in list order.
std::vector<const SampleLevel*> SampleNetworkLevels(LevelMode mode);

// The model files that scenery records of the sample levels name.
extern const char* const kSampleSceneryModels[];
extern const int kSampleSceneryModelCount;

// The level-list texts: "<Mode>lvls.rss" of the level selection and "MP<Mode>L.rss" of the
// network lobby.
std::string CircuitListText(LevelMode mode);
std::string NetworkListText(LevelMode mode);
// File names of those lists (lower case).
std::string CircuitListName(LevelMode mode);
std::string NetworkListName(LevelMode mode);

} // namespace mkdata
