// The rolling replay recorder (recording and playback are not built yet: the recorder
// only carries its flags, records nothing and plays nothing).
#pragma once

#include <cstdint>

class ReplayRecorder {
public:
    // Opens the record of one simulation tick.
    void BeginTick();
    // Plays recorded ticks for n ticks of frame time.
    void PlayTicks(int n);

    int32_t stopRequest = 0;
    int32_t playing = 0;
    int32_t recordParity = 0;
    int32_t playbackStartPending = 0;
    float speedCarry = 0.0f;
    int32_t recording = 0;
    int32_t matchOver = 0;
};

// The recorder in use; null until the game system makes it.
extern ReplayRecorder* gReplayRecorder;

// At the start of every match and demo: the game's own recorder, not playing, recording.
void ResetReplayRecording();
