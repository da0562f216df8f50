/*
 * Keeps a rolling window of simulation ticks in three rings and holds on to released models while
 * events in it may still need them. BeginTick pushes the data write index as a mark that closes
 * the data written before it; DropOldestTick removes the oldest mark with that data and its
 * events. Writers reach the data ring through MakeDataRoom and the event ring through AppendEvent,
 * which drop old ticks to get room. The reading methods take words from the same data ring, and
 * the free functions keep the list of recorders and the one in use.
 */
#include "world/replayRecorder.h"

#include "platform/core/ptrArray.h"
#include "world/frontServices.h"
#include "world/mixerHandle.h"
#include "world/modelHandle.h"

#include <cstdio>
#include <cstring>

ReplayRecorder* gReplayRecorder = nullptr;
PtrArray gReplayList(3);
ReplayRecorder* gPendingReplay = nullptr;

namespace {

uint32_t FloatBits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

float BitsFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

uint32_t Handle(ModelInstance* model) {
    return ModelInstanceHandle(model);
}

void LogOnce(bool& logged, const char* text) {
    if (logged) return;
    logged = true;
    std::fprintf(stderr, "%s", text);
}

} // namespace

// The handle is forgotten before the instance goes back, so a recorded word no longer resolves to
// it. Null is accepted because callers pass on whatever a handle resolves to.
void ReleaseRecordedModel(ModelInstance* model) {
    if (!model) return;
    ForgetModelInstanceHandle(model);
    ReleaseModelInstance(model);
}

void ReleaseRecorded(ModelInstance* model) {
    if (!model) return;
    if (gReplayRecorder) {
        gReplayRecorder->RecordModelReleased(model);
    } else {
        ReleaseRecordedModel(model);
    }
}

int AddToReplayList(ReplayRecorder* recorder) {
    if (!recorder || gReplayList.count >= gReplayList.capacity) return 0;
    gReplayList.Append(recorder);
    return 1;
}

void RemoveFromReplayList(ReplayRecorder* recorder) {
    if (recorder) gReplayList.Remove(recorder);
}

// --- the data words as a list

std::size_t ReplayDataWords::size() const {
    const RingQueue& data = owner_->dataQueue;
    // Counts from rewindBase, so words already read still count. A wrapped write index gives a
    // negative difference: write 5 and base 60 in a ring of 64 give -55, then 9 words.
    int64_t count = int64_t(data.write) - int64_t(owner_->rewindBase);
    if (count < 0) count += data.size;
    return std::size_t(count);
}

uint32_t ReplayDataWords::operator[](std::size_t index) const {
    const RingQueue& data = owner_->dataQueue;
    if (index >= size()) return 0;
    return data.buffer[(uint64_t(owner_->rewindBase) + index) % uint64_t(data.size)];
}

// Resets the indices without going through DropOldestEvent, so no model is released here;
// ReplayRecorder::Clear is the path that does that.
void ReplayDataWords::clear() {
    owner_->eventQueue.read = owner_->eventQueue.write = 0;
    owner_->tickQueue.read = owner_->tickQueue.write = 0;
    owner_->dataQueue.read = owner_->dataQueue.write = 0;
    owner_->rewindBase = 0;
    owner_->readIndex = 0;
}

ReplayDataWords& ReplayDataWords::operator=(std::initializer_list<uint32_t> list) {
    clear();
    for (uint32_t word : list) owner_->WriteWord(word);
    return *this;
}

// --- the recorder

ReplayRecorder::ReplayRecorder(int32_t ticks)
    : eventQueue(ticks), tickQueue(ticks), dataQueue(ticks * kReplayWordsPerTick) {}

// Leaves the list before items[0] is read, so the recorder that replaces this one in
// gReplayRecorder cannot be the object being destroyed.
ReplayRecorder::~ReplayRecorder() {
    Clear();
    RemoveFromReplayList(this);
    if (gReplayRecorder == this)
        gReplayRecorder =
            gReplayList.count > 0 ? static_cast<ReplayRecorder*>(gReplayList.items[0]) : nullptr;
    if (gPendingReplay == this) gPendingReplay = nullptr;
}

// Needs a whole record in the ring. A retired or released record is what keeps its model alive, so
// dropping it is the moment to release; word 1 is the tag, word 2 the model's identity.
void ReplayRecorder::DropOldestEvent() {
    uint32_t record[kReplayEventWords];
    for (uint32_t& word : record) word = eventQueue.Pop();
    if (modelList) return; // a copy's identities name no live model
    if (record[1] == kModelRetiredRecord || record[1] == kModelReleasedRecord) {
        if (viewedObject == record[2]) viewedObject = 0;
        ReleaseRecordedModel(ResolveModelInstanceHandle(record[2]));
    }
}

// The mark at slot r ends the oldest tick, and events written before it was pushed carry r as
// their stamp. With r = 4 and a mark of 300, events stamped 4 go and the data read index moves to
// 300. rewindBase follows, so the word list starts at the oldest data kept.
int ReplayRecorder::DropOldestTick() {
    if (tickQueue.Count() == 0) return 0;
    const uint32_t r = tickQueue.read;
    while (eventQueue.Count() >= kReplayEventWords && eventQueue.PeekAt(0) == r) DropOldestEvent();
    dataQueue.read = tickQueue.Pop() % uint32_t(dataQueue.size);
    rewindBase = dataQueue.read;
    readIndex = 0;
    return 1;
}

// The mark ends the earlier tick and starts this one. Parity is taken after the push: write index
// 7 gives 1 and 8 gives 0, so RecordsThisTick alternates. Clearing cutTick lets data in again
// after a cut tick.
void ReplayRecorder::BeginTick() {
    if (tickQueue.FreeCount() == 0) DropOldestTick();
    tickQueue.Push(dataQueue.write);
    recordParity = int32_t(tickQueue.write & 1u);
    cutTick = 0;
}

// Drops whole ticks from the old end until count words are free. Once a tick is cut, its later
// words are refused too, so the tail of a record cannot land without its tag.
int ReplayRecorder::MakeDataRoom(int32_t count) {
    if (cutTick) return 0;
    while (dataQueue.FreeCount() < count) {
        if (DropOldestTick()) continue;
        // The present tick alone fills the ring: its data is cut, the rest of it refused.
        static bool logged = false;
        LogOnce(logged, "Replay: a tick's records do not fit the window; that tick is dropped\n");
        dataQueue.write = dataQueue.read;
        cutTick = 1;
        return 0;
    }
    return 1;
}

void ReplayRecorder::WriteWord(uint32_t word) {
    if (MakeDataRoom(1)) dataQueue.Push(word);
}

void ReplayRecorder::WriteFloat(float value) {
    WriteWord(FloatBits(value));
}

void ReplayRecorder::WriteVector(const Vec3& value) {
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
}

// Bytes are rounded up to words, 5 bytes taking 2, and room is made for the whole block first, so
// it is never stored in part.
void ReplayRecorder::WriteBytes(const void* bytes, int32_t count) {
    if (count <= 0) return;
    if (MakeDataRoom((count + 3) / 4)) dataQueue.PushBytes(bytes, count);
}

// Eight words in all. The local arrays fix the order w, x, y, z that ReadQuat expects, whatever
// the member order of Quat.
void ReplayRecorder::WritePose(uint32_t word, const Quat& orientation, const Vec3& at) {
    WriteWord(word);
    const float q[4] = {orientation.w, orientation.x, orientation.y, orientation.z};
    WriteBytes(q, sizeof q);
    const float p[3] = {at.x, at.y, at.z};
    WriteBytes(p, sizeof p);
}

void ReplayRecorder::WriteEvent(uint32_t record[kReplayEventWords]) {
    AppendEvent(record, record[1] == kPartAttachedRecord ? 3 : 2);
}

// dataWords counts from the tag on: 0 writes the event alone, 2 puts tag and a into the data ring,
// 3 adds b.
void ReplayRecorder::AppendEvent(uint32_t record[kReplayEventWords], int dataWords) {
    while (eventQueue.FreeCount() < kReplayEventWords && DropOldestTick()) {
    }
    if (eventQueue.FreeCount() < kReplayEventWords) {
        // Every event left is of the present tick: this one does not fit and is dropped.
        static bool logged = false;
        LogOnce(logged, "Replay: the event ring is full within one tick; an event is dropped\n");
        // No record will hold this model, so it is released now, as DropOldestEvent would have
        // done later.
        if (!modelList && (record[1] == kModelRetiredRecord || record[1] == kModelReleasedRecord)) {
            if (viewedObject == record[2]) viewedObject = 0;
            ReleaseRecordedModel(ResolveModelInstanceHandle(record[2]));
        }
        return;
    }
    for (int i = 0; i < dataWords; ++i) WriteWord(record[1 + i]);
    // The stamp is the slot the next mark will take, which DropOldestTick compares. The event is
    // pushed even when its data words were refused, so a kept model still gets released.
    record[0] = tickQueue.write;
    for (int i = 0; i < kReplayEventWords; ++i) eventQueue.Push(record[i]);
}

void ReplayRecorder::RecordModelShown(ModelInstance* model) {
    if (!model) return;
    model->Show();
    if (!recording || playing) return;
    uint32_t record[kReplayEventWords] = {0, kModelShownRecord, Handle(model), 0, 0, 0};
    WriteEvent(record);
}

void ReplayRecorder::RecordModelHidden(ModelInstance* model) {
    if (!model) return;
    model->Hide();
    if (!recording || playing) return;
    uint32_t record[kReplayEventWords] = {0, kModelHiddenRecord, Handle(model), 0, 0, 0};
    WriteEvent(record);
}

// While recording, ownership passes to the event: the model is hidden now and goes back when its
// record leaves the window, so the caller must not release it again. Otherwise it goes back at
// once.
void ReplayRecorder::RecordModelReleased(ModelInstance* model) {
    if (!model) return;
    if (!recording || playing) {
        ReleaseRecordedModel(model);
        return;
    }
    model->Hide();
    uint32_t record[kReplayEventWords] = {0, kModelReleasedRecord,  Handle(model),
                                          0, uint32_t(model->kind), uint32_t(model->variant)};
    WriteEvent(record);
}

void ReplayRecorder::RecordModelRetired(ModelInstance* model) {
    if (!model) return;
    if (!recording || playing) {
        ReleaseRecordedModel(model);
        return;
    }
    uint32_t record[kReplayEventWords] = {0, kModelRetiredRecord, Handle(model), 0, 0, 0};
    AppendEvent(record, 0);
}

// The identity is taken before the release, after which the handle stops resolving.
// DropOldestEvent does not release for this tag, so the model goes back once.
void ReplayRecorder::RecordDebrisRemoved(ModelInstance* model) {
    if (!model) return;
    if (recording && !playing) {
        uint32_t record[kReplayEventWords] = {0, kDebrisRemovedRecord,  Handle(model),
                                              0, uint32_t(model->kind), uint32_t(model->variant)};
        WriteEvent(record);
    }
    ReleaseRecordedModel(model);
}

// The child precedes the parent in the record, unlike in the arguments. With 2 data words the
// parent is left out of the data but stays in the event. A null child writes nothing.
void ReplayRecorder::WriteLinkEvent(uint32_t tag, ModelInstance* parent, ModelInstance* child,
                                    int dataWords, bool withKind) {
    if (!recording || playing || !child) return;
    uint32_t record[kReplayEventWords] = {0,
                                          tag,
                                          Handle(child),
                                          Handle(parent),
                                          withKind ? uint32_t(child->kind) : 0u,
                                          withKind ? uint32_t(child->variant) : 0u};
    AppendEvent(record, dataWords);
}

void ReplayRecorder::RecordModelMounted(ModelInstance* parent, ModelInstance* child) {
    WriteLinkEvent(kModelMountedRecord, parent, child, 3, false);
}

void ReplayRecorder::RecordModelDismounted(ModelInstance* parent, ModelInstance* child) {
    WriteLinkEvent(kModelDismountedRecord, parent, child, 2, false);
}

void ReplayRecorder::RecordPartAttached(ModelInstance* parent, ModelInstance* part) {
    WriteLinkEvent(kPartAttachedRecord, parent, part, 3, false);
}

void ReplayRecorder::RecordPartDetached(ModelInstance* parent, ModelInstance* part) {
    WriteLinkEvent(kPartDetachedRecord, parent, part, 2, true);
}

void ReplayRecorder::RecordModelsSwapped(ModelInstance* a, ModelInstance* b) {
    if (!recording || playing || !a || !b) return;
    uint32_t record[kReplayEventWords] = {0,         kModelsSwappedRecord, Handle(a),
                                          Handle(b), uint32_t(a->kind),    uint32_t(a->variant)};
    AppendEvent(record, 3);
}

void ReplayRecorder::RecordAnimationStart(AnimationMixer* mixer, int32_t animationId) {
    if (!recording || playing || !mixer) return;
    WriteWord(TagWord(ReplayRecordTag::kAnimationStartRecord));
    WriteWord(AnimationMixerHandle(mixer));
    WriteWord(uint32_t(animationId));
}

void ReplayRecorder::RecordAnimationAdvance(AnimationMixer* mixer, int32_t animationId,
                                            int32_t count) {
    if (!recording || playing || !mixer) return;
    WriteWord(TagWord(ReplayRecordTag::kAnimationAdvanceRecord));
    WriteWord(AnimationMixerHandle(mixer));
    WriteWord(uint32_t(animationId));
    WriteWord(uint32_t(count));
}

void ReplayRecorder::RecordAnimationSeek(AnimationMixer* mixer, int32_t animationId,
                                         int32_t frame) {
    if (!recording || playing || !mixer) return;
    WriteWord(TagWord(ReplayRecordTag::kAnimationSeekRecord));
    WriteWord(AnimationMixerHandle(mixer));
    WriteWord(uint32_t(animationId));
    WriteWord(uint32_t(frame));
}

int ReplayRecorder::RecordsThisTick() const {
    return recording && !playing && recordParity ? 1 : 0;
}

// A non-null modelList marks a copy, whose events are discarded without a release because their
// identities name no live model. The live recorder drops them one by one to release what they
// keep. A caller that wants to go on recording must set recording again afterwards.
void ReplayRecorder::Clear() {
    StopPlayback();
    if (modelList) {
        delete modelList;
        modelList = nullptr;
        delete debrisList;
        debrisList = nullptr;
        eventQueue.read = eventQueue.write = 0;
    } else {
        while (eventQueue.Count() >= kReplayEventWords) DropOldestEvent();
        eventQueue.read = eventQueue.write = 0;
        // The data and ticks of the dropped events would play inconsistently: gone too.
        tickQueue.read = tickQueue.write = 0;
        dataQueue.read = dataQueue.write = 0;
        rewindBase = 0;
        readIndex = 0;
    }
    recording = 0;
}

// --- reading the data

void ReplayRecorder::ReadBytes(void* buffer, int32_t count) {
    if (count <= 0) return;
    const int32_t words = (count + 3) / 4;
    // An incomplete block is returned as zeros and the remaining data is used up, so later reads
    // give 0 too, rather than taking the leftover words for something else.
    if (dataQueue.Count() < words) {
        std::memset(buffer, 0, std::size_t(count));
        dataQueue.read = dataQueue.write;
        return;
    }
    dataQueue.PopBytes(buffer, count);
    readIndex += std::size_t(words);
}

uint32_t ReplayRecorder::ReadWord() {
    if (dataQueue.Count() == 0) return 0;
    ++readIndex;
    return dataQueue.Pop();
}

float ReplayRecorder::ReadFloat() {
    return BitsFloat(ReadWord());
}

Vec3 ReplayRecorder::ReadVector() {
    float p[3];
    ReadBytes(p, sizeof p);
    return Vec3{p[0], p[1], p[2]};
}

Quat ReplayRecorder::ReadQuat() {
    float q[4];
    ReadBytes(q, sizeof q);
    Quat result;
    result.w = q[0];
    result.x = q[1];
    result.y = q[2];
    result.z = q[3];
    return result;
}

void ReplayRecorder::RewindForPlayback() {
    dataQueue.read = rewindBase;
    readIndex = 0;
}

void ResetReplayRecording() {
    if (gReplayList.count == 0 && gReplayRecorder) AddToReplayList(gReplayRecorder);
    if (gReplayList.count == 0) return;
    auto* own = static_cast<ReplayRecorder*>(gReplayList.items[0]);
    // The destructor takes the deleted recorder off the list, which is what ends this loop; index
    // 0 stays in place.
    while (gReplayList.count > 1) {
        auto* other = static_cast<ReplayRecorder*>(gReplayList.items[gReplayList.count - 1]);
        delete other; // leaves the list itself
    }
    gReplayRecorder = own;
    gPendingReplay = nullptr;
    own->Clear();
    own->playing = 0;
    own->playbackStartPending = 0;
    own->stopRequest = 0;
    own->matchOver = 0;
    own->speedCarry = 0.0f;
    own->owner = nullptr;
    own->viewedObject = 0;
    own->recordParity = 0;
    own->recording = 1;
}

// gReplayRecorder is looked at after the playbacks have stopped, because a loaded replay stands
// there while it plays.
void ClearReplaysForUnload() {
    for (int32_t i = gReplayList.count - 1; i >= 0; --i)
        static_cast<ReplayRecorder*>(gReplayList.items[i])->StopPlayback();
    if (!gReplayRecorder) return;
    // A match resets recording before it loads its level (which unloads the last one): the
    // new window keeps recording.
    const int32_t wasRecording = gReplayRecorder->recording;
    gReplayRecorder->Clear();
    gReplayRecorder->recording = wasRecording;
}
