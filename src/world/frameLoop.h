// The clock of the game world: the main function, the frame step that turns elapsed time
// into 16 ms ticks, and the simulation step that walks the ten phase lists.
#pragma once

#include "platform/worldServices.h"
#include "world/gameCommands.h"

#include <cstdint>

class GameObject;
class PtrArray;

constexpr int kPhaseListCount = 10;
constexpr int kPhaseListCapacity = 256;
constexpr int kMaxTicksPerFrame = 15;
constexpr uint32_t kControlMenuBit = 0x100000;
constexpr uint32_t kControlPauseBit = 0x200000;

// List n holds the objects whose phase flags have bit n set; null before CreatePhaseLists.
extern PtrArray* gPhaseLists[kPhaseListCount];
// The local player's control word of the last even tick.
extern uint32_t gTickControlWord;
// Milliseconds up to which ticks have been run; 0 until the first tick.
extern uint32_t gFrameClockBase;
// Frames rendered.
extern int32_t gFrameCount;

// One frame of a match: the due ticks, then the picture. Returns the ticks run.
int RunGameFrame();
// Runs the ticks due since the last call and returns their number.
int RunDueTicks();
// Runs count ticks (the lockstep's count in network play), then the per-frame steps.
int StepWorld(int count);

void CreatePhaseLists();
void DestroyPhaseLists();
void ResetSimulationClock();
void AddToPhaseLists(GameObject* object, uint32_t mask);
void RemoveFromPhaseLists(GameObject* object, uint32_t mask);
