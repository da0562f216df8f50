#include "world/replayRecorder.h"

ReplayRecorder* gReplayRecorder = nullptr;

void ReplayRecorder::BeginTick() {}

void ReplayRecorder::PlayTicks(int) {}

void ResetReplayRecording() {
    if (!gReplayRecorder) return;
    gReplayRecorder->playing = 0;
    gReplayRecorder->playbackStartPending = 0;
    gReplayRecorder->stopRequest = 0;
    gReplayRecorder->matchOver = 0;
    gReplayRecorder->speedCarry = 0.0f;
    gReplayRecorder->recording = 1;
}
