// The rolling replay recorder: every simulation tick opens a tick in three fixed rings (events,
// ticks, data); moving objects write a frame record of their model's pose every second tick,
// model events and animation steps are written as they happen. When a ring is full the oldest
// tick goes with its data and events, so the window always ends at the present. The same class
// holds copies of the window and replays loaded from files (replayFile), and plays them back
// (replayPlayback).
#pragma once

#include "platform/core/matrix.h"
#include "platform/core/ptrArray.h"
#include "platform/core/quaternion.h"
#include "platform/core/ringQueue.h"
#include "platform/core/vector.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

class AnimationMixer;
class ChaseCamera;
class DemoScript;
class Stream;
struct ModelInstance;

// Record tags: the first word of every data record and the tag of every event record (scoped:
// the objects' headers name their own frame tags).
enum class ReplayRecordTag : uint32_t {
    kRocketFrameRecord = 0,
    kCableFrameRecord = 1,
    kBombFrameRecord = 2,
    kDebrisFrameRecord = 3,
    kNewDebrisFrameRecord = 4,
    kExplosionFrameRecord = 5,
    kHookFrameRecord = 6,
    kFlailFrameRecord = 7,
    kPopWallFrameRecord = 8,
    kModelRetiredRecord = 11,
    kModelReleasedRecord = 12,
    kModelShownRecord = 13,
    kDebrisRemovedRecord = 14,
    kModelHiddenRecord = 15,
    kModelMountedRecord = 16,
    kModelDismountedRecord = 17,
    kPartDetachedRecord = 18,
    kPartAttachedRecord = 19,
    kModelsSwappedRecord = 20,
    kRiderOnFootRecord = 21,
    kRiderMountedRecord = 22,
    kAnimationStartRecord = 23,
    kAnimationAdvanceRecord = 24,
    kAnimationSeekRecord = 25,
};
inline constexpr uint32_t kReplayTagCount = 26;
constexpr uint32_t TagWord(ReplayRecordTag tag) {
    return static_cast<uint32_t>(tag);
}
// The model event tags as words.
inline constexpr uint32_t kModelRetiredRecord = 11;
inline constexpr uint32_t kModelReleasedRecord = 12;
inline constexpr uint32_t kModelShownRecord = 13;
inline constexpr uint32_t kDebrisRemovedRecord = 14;
inline constexpr uint32_t kModelHiddenRecord = 15;
inline constexpr uint32_t kModelMountedRecord = 16;
inline constexpr uint32_t kModelDismountedRecord = 17;
inline constexpr uint32_t kPartDetachedRecord = 18;
inline constexpr uint32_t kPartAttachedRecord = 19;
inline constexpr uint32_t kModelsSwappedRecord = 20;

// Words of one event record: tick word, tag, a, b, c, d.
inline constexpr int32_t kReplayEventWords = 6;
// The window of the recorder made at start-up, in ticks; the data ring holds 128 words a tick.
inline constexpr int32_t kReplayWindowTicks = 480;
inline constexpr int32_t kReplayWordsPerTick = 128;

class ReplayRecorder;

// The data words of a recorder as a list, oldest first from where the last rewind left the
// read position (the form the objects' record tests read).
class ReplayDataWords {
public:
    explicit ReplayDataWords(ReplayRecorder* owner) : owner_(owner) {}
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    uint32_t operator[](std::size_t index) const;
    // Empties the three rings.
    void clear();
    // Empties the rings and writes the words as data.
    ReplayDataWords& operator=(std::initializer_list<uint32_t> words);

    class Iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = uint32_t;
        using pointer = const uint32_t*;
        using reference = uint32_t;
        using iterator_category = std::forward_iterator_tag;
        Iterator() = default;
        Iterator(const ReplayDataWords* words, std::size_t at) : words_(words), at_(at) {}
        uint32_t operator*() const { return (*words_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        const ReplayDataWords* words_ = nullptr;
        std::size_t at_ = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    ReplayDataWords(const ReplayDataWords&) = delete;
    ReplayDataWords& operator=(const ReplayDataWords&) = delete;

private:
    ReplayRecorder* owner_;
};

class ReplayRecorder {
public:
    // Event and tick rings of `ticks` words, data ring of ticks x 128 words.
    explicit ReplayRecorder(int32_t ticks = kReplayWindowTicks);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // --- recording

    // Opens the record of one simulation tick.
    void BeginTick();
    // Appends to the data ring, dropping oldest ticks while it has no room.
    void WriteWord(uint32_t word);
    void WriteFloat(float value);
    void WriteVector(const Vec3& value);
    void WriteBytes(const void* bytes, int32_t count);
    // The word, then the quaternion (w x y z) and the position.
    void WritePose(uint32_t word, const Quat& orientation, const Vec3& at);
    // A prepared event record {-, tag, a, b, c, d}: data [tag, a] (and b for tag 19); the
    // record's tick word is set and it joins the event ring.
    void WriteEvent(uint32_t record[kReplayEventWords]);
    // Model events: [13, model] and shown; [15, model] and hidden; released at once when not
    // recording, else hidden with [12, model] and released when the record leaves the window.
    void RecordModelShown(ModelInstance* model);
    void RecordModelHidden(ModelInstance* model);
    void RecordModelReleased(ModelInstance* model);
    // Event only; the model is released when the record leaves the window.
    void RecordModelRetired(ModelInstance* model);
    // Mounts and parts: [16, child, parent], [17, child], [19, part, parent], [18, part].
    void RecordModelMounted(ModelInstance* parent, ModelInstance* child);
    void RecordModelDismounted(ModelInstance* parent, ModelInstance* child);
    void RecordPartAttached(ModelInstance* parent, ModelInstance* part);
    void RecordPartDetached(ModelInstance* parent, ModelInstance* part);
    // Two models exchanged: [20, a, b].
    void RecordModelsSwapped(ModelInstance* a, ModelInstance* b);
    // A debris piece's own model goes: [14, model], released now (made again at playback).
    void RecordDebrisRemoved(ModelInstance* model);
    // Animation steps of a mixer: [23, mixer, id], [24, mixer, id, count], [25, mixer, id, frame].
    void RecordAnimationStart(AnimationMixer* mixer, int32_t animationId);
    void RecordAnimationAdvance(AnimationMixer* mixer, int32_t animationId, int32_t count);
    void RecordAnimationSeek(AnimationMixer* mixer, int32_t animationId, int32_t frame);
    // 1 while the objects write their frame records (recording, not playing, parity 1).
    int RecordsThisTick() const;
    // Stops a playback, drops the window's events (releasing the models they keep) and
    // empties the rings; a copy or loaded replay also frees its lists. Recording 0.
    void Clear();

    // --- playback (replayPlayback)

    // Takes a byte block from the data ring.
    void ReadBytes(void* buffer, int32_t count);
    // The next data word; 0 when the data is used up.
    uint32_t ReadWord();
    float ReadFloat();
    Vec3 ReadVector();
    Quat ReadQuat();
    // Marks the present read position as the first of `words` (object record tests).
    void RewindForPlayback();

    // This recorder and the other replay are asked to play; the other takes over.
    void QueuePlayback(ReplayRecorder* other);
    void StartPlayback();
    // Plays up to 2k recorded ticks for n ticks of frame time.
    void PlayTicks(int n);
    void StopPlayback();
    // Hides the model until the playback ends (when it is shown).
    void HideUntilPlaybackEnds(ModelInstance* model);
    void SetViewedObject(ModelInstance* model);
    // The rider model the observation camera shows after `current`.
    ModelInstance* NextViewedRider(ModelInstance* current);

    // --- files (replayFile)

    // A copy of the window with the models and debris present now, added to gReplayList.
    ReplayRecorder* MakeCopy();
    // The replay file form; 1 when everything was written.
    int Save(Stream* stream);

    // --- fields, in order
    int32_t stopRequest = 0;
    int32_t playing = 0;
    int32_t recordParity = 0;
    int32_t playbackStartPending = 0;
    float speedCarry = 0.0f;
    RingQueue eventQueue;
    RingQueue tickQueue;
    RingQueue dataQueue;
    int32_t recording = 0;
    int32_t matchOver = 0;
    PtrArray* modelList = nullptr; // null for the live recorder
    ChaseCamera* playbackCamera = nullptr;
    uint32_t savedTickRead = 0;
    uint32_t savedDataRead = 0;
    int32_t createdAtStart = 0;
    PtrArray* debrisMap = nullptr;
    PtrArray* debrisList = nullptr;
    int32_t debrisCountAtCopy = 0;
    PtrArray* modelPairs = nullptr;
    PtrArray* hiddenModels = nullptr;
    uint32_t viewedRiders[7] = {};
    uint32_t viewedObject = 0;
    DemoScript* owner = nullptr;
    // Pairs {recorded mixer word, mixer made at playback} of a loaded replay.
    PtrArray* mixerPairs = nullptr;

    // The data words from the last rewind on (tests of the objects' records).
    ReplayDataWords words{this};
    // Words read since the last rewind.
    std::size_t readIndex = 0;

    // The first data record of the present step is played (loaded replays make mixers then).
    int32_t firstStep = 0;
    // One error box per playback; the rest go to stderr.
    int32_t boxShown = 0;
    // The playback met data it cannot play and ended early (an end-of-match replay then
    // does not start again).
    int32_t aborted = 0;
    // Set while an early stop plays the rest of the window: no repeat, no script step.
    int32_t noRepeat = 0;
    // A playback that reaches the end of its data stays on its last frame until a stop request.
    int32_t holdAtEnd = 0;

    // Drops the oldest tick with its data and events; 0 when no tick is left to drop.
    int DropOldestTick();

private:
    friend class ReplayDataWords;
    // Room for `count` data words, dropping oldest ticks; 0 when even an emptied window has
    // none (the present tick's data is then cut and the rest of the tick refused).
    int MakeDataRoom(int32_t count);
    // Drops the event record at the front of the event ring, releasing a model it keeps.
    void DropOldestEvent();
    // The event record with its first data words (tag, a, b).
    void AppendEvent(uint32_t record[kReplayEventWords], int dataWords);
    // Mount and part events: data [tag, child (, parent)], event {tag, child, parent, kind,
    // variant}.
    void WriteLinkEvent(uint32_t tag, ModelInstance* parent, ModelInstance* child, int dataWords,
                        bool withKind);
    // Phases of StartPlayback (replayPlayback).
    void HideLiveMatch();
    void MakeRecordedModels();
    void TranslateEventIdentities(int32_t events);
    void UndoEvents(int32_t events);
    void StartPlaybackCamera();
    // Playback steps (replayPlayback).
    void PlayRecordedTicks(int32_t count);
    // Plays the record at the read index of a tick ending at `end`; 0 for a record that cannot
    // be played (the playback then ends).
    int PlayRecord(uint32_t end);
    // Records of PlayRecord with more to do than one call.
    void PlayNewDebrisFrame();
    void ForgetRemovedDebris();
    void PlayModelDismounted();
    void PlayAnimationRecord(uint32_t tag);
    // A loaded replay's identities of the record at the read index, through its pairs.
    int TranslateRecord(uint32_t tag);
    void AbortPlayback();

    int32_t cutTick = 0;
    uint32_t rewindBase = 0;
};

// The recorder in use: the game's own, or a loaded replay while it plays.
extern ReplayRecorder* gReplayRecorder;
// The game's own recorder first, then copies and loaded replays (capacity 3).
extern PtrArray gReplayList;
// The replay that takes over at the next playback step; null when none.
extern ReplayRecorder* gPendingReplay;

// At the start of every match and demo: the game's own recorder, not playing, recording, its
// rings emptied; every other replay in the list is deleted.
void ResetReplayRecording();
// The recorder's model releases: the handle stops resolving, the instance goes back.
void ReleaseRecordedModel(ModelInstance* model);
// Releases a model through the recorder while there is one (kept hidden while a replay may
// show it), else at once with its handle forgotten. Null is ignored.
void ReleaseRecorded(ModelInstance* model);
// Adds a recorder to gReplayList; 0 when the list is full.
int AddToReplayList(ReplayRecorder* recorder);
// Takes a recorder off gReplayList (not deleted).
void RemoveFromReplayList(ReplayRecorder* recorder);
// Level unload: every playback stops and the recorder in use is cleared.
void ClearReplaysForUnload();
