#include "world/replayRecorder.h"

ReplayRecorder* gReplayRecorder = nullptr;

void ReplayRecorder::BeginTick() {}

void ReplayRecorder::PlayTicks(int) {}
