/*
 * Sends changes to a cycle's models through the replay recorder and keeps scene list membership in
 * step with each model's drawList pointer. Without a recorder, showing and retiring act on the
 * model directly, while the attach, mount and swap records do nothing. A model's drawList is set
 * exactly when ReturnToSceneList has appended it and cleared when TakeOffSceneList removes it.
 */
#include "match/rocketModels.h"

#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"

void RecordPartAttached(ModelInstance* parent, ModelInstance* part) {
    if (gReplayRecorder && part) gReplayRecorder->RecordPartAttached(parent, part);
}

void RecordPartDetached(ModelInstance* parent, ModelInstance* part) {
    if (gReplayRecorder && part) gReplayRecorder->RecordPartDetached(parent, part);
}

void RecordModelMounted(ModelInstance* parent, ModelInstance* child) {
    if (gReplayRecorder && child) gReplayRecorder->RecordModelMounted(parent, child);
}

void RecordModelDismounted(ModelInstance* parent, ModelInstance* child) {
    if (gReplayRecorder && child) gReplayRecorder->RecordModelDismounted(parent, child);
}

void RecordModelShown(ModelInstance* model) {
    if (!model) return;
    if (gReplayRecorder) {
        gReplayRecorder->RecordModelShown(model);
    } else {
        model->Show();
    }
}

void RecordModelsSwapped(ModelInstance* a, ModelInstance* b) {
    if (gReplayRecorder && a && b) gReplayRecorder->RecordModelsSwapped(a, b);
}

void ReleaseModel(ModelInstance* model) {
    if (!model) return;
    // The handle goes first, while the model still exists.
    ForgetModelInstanceHandle(model);
    ReleaseModelInstance(model);
}

void RetireRecorded(ModelInstance* model) {
    if (!model) return;
    if (gReplayRecorder) {
        gReplayRecorder->RecordModelRetired(model);
    } else {
        ReleaseModel(model);
    }
}

void ReturnToSceneList(ModelInstance* model) {
    if (!model) return;
    if (model->drawList) {
        GAME_ASSERT_AT(model->drawList == nullptr, "modeler", 229);
        return;
    }
    // With no scene list, or a full one, the model stays unlisted and its drawList stays null, so
    // a later TakeOffSceneList simply skips it.
    if (!gSceneModels || gSceneModels->count >= gSceneModels->capacity) return;
    gSceneModels->Append(model);
    model->drawList = gSceneModels;
}

void TakeOffSceneList(ModelInstance* model) {
    if (!model || !model->drawList) return;
    model->drawList->Remove(model);
    model->drawList = nullptr;
}
