// Circuit and level selection of a game mode, with the mode's level list (".rss") and its
// progress record (".rsb") in "levels\info".
#pragma once

#include "front/screens/menuScreen.h"

#include <cstdint>
#include <string>
#include <vector>

class FontRef;

inline constexpr int kMaxCircuits = 256;
inline constexpr int kMaxCircuitLevels = 31;
inline constexpr int kLevelListLineLength = 98;

struct CircuitEntry {
    std::vector<std::string> names; // display names, at most 100 characters each
    int32_t count = 0;
};

// Hot-spot ids of the fixed buttons.
inline constexpr int32_t kLevelStartId = 0x10000;
inline constexpr int32_t kLevelNextCircuitId = 0x20000;
inline constexpr int32_t kLevelPreviousCircuitId = 0x30000;
inline constexpr int32_t kLevelBackId = 0x40000;

// Open circuits (K + 1 of the progress file; 0 when none is open yet).
extern int32_t gOpenCircuits;
// Completion masks: entry k belongs to circuit k + 1.
extern std::vector<uint32_t> gCircuitMasks;
// List index of the selected level's circuit (0 training).
extern int32_t gSelectedCircuit;
// The mask bit of the level the start button last started; 0 once recorded.
extern uint32_t gStartedLevelBit;

// "Ball", "Race" or "War" by gGameMode ("Ball" for other values).
const char* LevelModeName();
// Reads the mode's progress file into gOpenCircuits and gCircuitMasks.
void LoadCircuitProgress();
// Writes K = gOpenCircuits - 1 and that many masks; 1 on success.
int SaveCircuitProgress();
// The mask of circuit k (1-based list index; 0 for training or beyond the masks).
uint32_t CircuitMask(int circuit);
// Makes sure masks exist for circuits 1..count (at most the list's limit).
void EnsureCircuitMasks(int count);

// Records a won level: opens the next circuit when the last open one is complete; 1 when
// every circuit is complete (the masks are then cleared). open and masks are updated.
int ApplyLevelWin(const std::vector<CircuitEntry>& circuits, int32_t* open,
                  std::vector<uint32_t>* masks);

// Parses a level list; false when it is malformed (the caller then falls back).
bool ParseLevelList(std::FILE* file, std::vector<CircuitEntry>* circuits);

class LevelSelectScreen : public MenuScreen {
public:
    int Run() override;
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;
    void FreeResources() override;
    void LoadSounds() override;
    void Init() override;
    int ActivateHotSpot(HotSpot* hotSpot, int* result, int x, int y) override;
    void DrawOverlay(Pixmap* target) override;

    // 1 when the list was read, 0 when the fallback list (one training level) was taken.
    int ReadLevelList();
    void BuildLevelButtons(int circuit, int selectedLevel);

    int32_t shownPage = 0;
    int32_t builtPage = -1;
    std::vector<CircuitEntry> circuits;
    int32_t circuitCount = 0;
    FontRef* fontNormal = nullptr;
    FontRef* fontHighlighted = nullptr;
    Pixmap* markCross = nullptr;
    Pixmap* markEmpty = nullptr;
    Pixmap* markCheck = nullptr;
    int32_t selectedLevel = 0;
    HotSpot* selectedButton = nullptr;
    int32_t victory = 0;
    int32_t ready = 0;

private:
    void Redraw();
    int RowHeight();
};
