#include "world/replayRecorder.h"

#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"

#include <cstring>

ReplayRecorder* gReplayRecorder = nullptr;

namespace {

// The words of a 480-tick window; later words are not kept (no ring yet).
constexpr std::size_t kMaxWords = 480 * 128;
// Models released while recording that are kept hidden; the oldest goes beyond this.
constexpr std::size_t kMaxKeptModels = 256;

} // namespace

void ReplayRecorder::BeginTick() {
    // Objects write their frame records every second tick, from the first one on.
    ++ticksOpened;
    recordParity = int32_t(ticksOpened & 1u);
}

void ReplayRecorder::PlayTicks(int) {}

void ReplayRecorder::WriteWord(uint32_t word) {
    if (words.size() < kMaxWords) words.push_back(word);
}

void ReplayRecorder::WriteFloat(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    WriteWord(word);
}

void ReplayRecorder::WriteVector(const Vec3& value) {
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
}

void ReplayRecorder::WritePose(uint32_t word, const Quat& orientation, const Vec3& at) {
    WriteWord(word);
    WriteFloat(orientation.w);
    WriteFloat(orientation.x);
    WriteFloat(orientation.y);
    WriteFloat(orientation.z);
    WriteVector(at);
}

uint32_t ReplayRecorder::ReadWord() {
    if (readIndex >= words.size()) return 0;
    return words[readIndex++];
}

float ReplayRecorder::ReadFloat() {
    uint32_t word = ReadWord();
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

Vec3 ReplayRecorder::ReadVector() {
    Vec3 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

Quat ReplayRecorder::ReadQuat() {
    Quat q;
    q.w = ReadFloat();
    q.x = ReadFloat();
    q.y = ReadFloat();
    q.z = ReadFloat();
    return q;
}

void ReplayRecorder::RewindForPlayback() {
    readIndex = 0;
}

void ReplayRecorder::RecordModelShown(ModelInstance* model) {
    if (!model) return;
    model->Show();
    if (!recording) return;
    WriteWord(kModelShownRecord);
    WriteWord(ModelInstanceHandle(model));
}

void ReplayRecorder::RecordModelHidden(ModelInstance* model) {
    if (!model) return;
    model->Hide();
    if (!recording) return;
    WriteWord(kModelHiddenRecord);
    WriteWord(ModelInstanceHandle(model));
}

void ReplayRecorder::RecordModelReleased(ModelInstance* model) {
    if (!model) return;
    if (!recording) {
        ForgetModelInstanceHandle(model);
        ReleaseModelInstance(model);
        return;
    }
    model->Hide();
    WriteWord(kModelReleasedRecord);
    WriteWord(ModelInstanceHandle(model));
    if (releasedModels.size() >= kMaxKeptModels) {
        ForgetModelInstanceHandle(releasedModels.front());
        ReleaseModelInstance(releasedModels.front());
        releasedModels.erase(releasedModels.begin());
    }
    releasedModels.push_back(model);
}

void ReplayRecorder::Clear() {
    for (uint32_t handle : hiddenModels) {
        if (ModelInstance* model = ResolveModelInstanceHandle(handle)) model->Show();
    }
    hiddenModels.clear();
    for (ModelInstance* model : releasedModels) {
        ForgetModelInstanceHandle(model);
        ReleaseModelInstance(model);
    }
    releasedModels.clear();
    words.clear();
    readIndex = 0;
    ticksOpened = 0;
    recordParity = 0;
    recording = 0;
}

void ReplayRecorder::RecordModelMounted(ModelInstance* parent, ModelInstance* child) {
    if (!recording || !child) return;
    WriteWord(kModelMountedRecord);
    WriteWord(ModelInstanceHandle(child));
    WriteWord(ModelInstanceHandle(parent));
}

void ReplayRecorder::RecordModelDismounted(ModelInstance*, ModelInstance* child) {
    if (!recording || !child) return;
    WriteWord(kModelDismountedRecord);
    WriteWord(ModelInstanceHandle(child));
}

void ReplayRecorder::RecordPartAttached(ModelInstance* parent, ModelInstance* part) {
    if (!recording || !part) return;
    WriteWord(kPartAttachedRecord);
    WriteWord(ModelInstanceHandle(part));
    WriteWord(ModelInstanceHandle(parent));
}

void ReplayRecorder::RecordPartDetached(ModelInstance*, ModelInstance* part) {
    if (!recording || !part) return;
    WriteWord(kPartDetachedRecord);
    WriteWord(ModelInstanceHandle(part));
}

void ReplayRecorder::RecordModelsSwapped(ModelInstance* a, ModelInstance* b) {
    if (!recording || !a || !b) return;
    WriteWord(kModelsSwappedRecord);
    WriteWord(ModelInstanceHandle(a));
    WriteWord(ModelInstanceHandle(b));
}

void ReplayRecorder::RecordModelRetired(ModelInstance* model) {
    if (!model) return;
    if (!recording) {
        ForgetModelInstanceHandle(model);
        ReleaseModelInstance(model);
        return;
    }
    model->Hide();
    if (releasedModels.size() >= kMaxKeptModels) {
        ForgetModelInstanceHandle(releasedModels.front());
        ReleaseModelInstance(releasedModels.front());
        releasedModels.erase(releasedModels.begin());
    }
    releasedModels.push_back(model);
}

void ReplayRecorder::HideUntilPlaybackEnds(ModelInstance* model) {
    if (!model || model->renderState == 2) return;
    model->Hide();
    hiddenModels.push_back(ModelInstanceHandle(model));
}

void ResetReplayRecording() {
    if (!gReplayRecorder) return;
    gReplayRecorder->Clear();
    gReplayRecorder->playing = 0;
    gReplayRecorder->playbackStartPending = 0;
    gReplayRecorder->stopRequest = 0;
    gReplayRecorder->matchOver = 0;
    gReplayRecorder->speedCarry = 0.0f;
    gReplayRecorder->recording = 1;
}

void ReplayRecorder::SetViewedObject(ModelInstance* model) {
    viewedModel = model;
}

int ReplayRecorder::RecordsThisTick() const {
    return recording && (gTickCount & 1) == 0;
}
