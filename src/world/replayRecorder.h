// The rolling replay recorder (the rings, the window and playback are not built yet: the
// recorder carries its flags and keeps the words objects write, in order, so that their
// records can be read back).
#pragma once

#include "platform/core/matrix.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ModelInstance;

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

    // Record words, appended in order.
    void WriteWord(uint32_t word);
    void WriteFloat(float value);
    void WriteVector(const Vec3& value);
    void WritePose(uint32_t word, const Quat& orientation, const Vec3& at);
    // The next word from the read position; 0 past the last one (never beyond the words).
    uint32_t ReadWord();
    float ReadFloat();
    Vec3 ReadVector();
    Quat ReadQuat();
    // The read position back to the first word.
    void RewindForPlayback();
    // Model events: [13, model] and the model shown; [15, model] and hidden; released at
    // once when not recording, else hidden with [12, model] and released at Clear.
    void RecordModelShown(ModelInstance* model);
    void RecordModelHidden(ModelInstance* model);
    void RecordModelReleased(ModelInstance* model);
    // Drops every word and releases the models kept for the window.
    void Clear();
    // Part and mount events (data words as the tags give them, written while recording):
    // [16, child, parent], [17, child], [19, part, parent], [18, part], [20, a, b].
    void RecordModelMounted(ModelInstance* parent, ModelInstance* child);
    void RecordModelDismounted(ModelInstance* parent, ModelInstance* child);
    void RecordPartAttached(ModelInstance* parent, ModelInstance* part);
    void RecordPartDetached(ModelInstance* parent, ModelInstance* part);
    void RecordModelsSwapped(ModelInstance* a, ModelInstance* b);
    // Released when the window drops it (here: at Clear); at once when not recording.
    void RecordModelRetired(ModelInstance* model);
    // Hidden until the playback ends (here: shown again at Clear, when still there).
    void HideUntilPlaybackEnds(ModelInstance* model);

    std::vector<uint32_t> words;
    std::size_t readIndex = 0;
    std::vector<ModelInstance*> releasedModels;
    // Ticks opened so far (the tick queue's write index, without the ring yet).
    uint32_t ticksOpened = 0;
    std::vector<uint32_t> hiddenModels; // handles

    // The model the playback's observation camera looks at (a ball that scored).
    void SetViewedObject(ModelInstance* model);
    ModelInstance* viewedModel = nullptr;
    // 1 while the objects write their frame records: every second tick of a recording.
    int RecordsThisTick() const;
};

// Event and record tags of the model events.
constexpr uint32_t kModelReleasedRecord = 12;
constexpr uint32_t kModelShownRecord = 13;
constexpr uint32_t kModelHiddenRecord = 15;
constexpr uint32_t kModelMountedRecord = 16;
constexpr uint32_t kModelDismountedRecord = 17;
constexpr uint32_t kPartDetachedRecord = 18;
constexpr uint32_t kPartAttachedRecord = 19;
constexpr uint32_t kModelsSwappedRecord = 20;

// The recorder in use; null until the game system makes it.
extern ReplayRecorder* gReplayRecorder;

// At the start of every match and demo: the game's own recorder, not playing, recording.
void ResetReplayRecording();
