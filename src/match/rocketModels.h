// The cycle's model bookkeeping: each change to a model (attached, detached, mounted, shown,
// swapped, released, retired) is written to the replay recorder when one exists, and models
// that leave the cycle go back to the scene's free-standing draw list.
#pragma once

#include <cstdint>

class ModelInstance;

void RecordPartAttached(ModelInstance* parent, ModelInstance* part);
void RecordPartDetached(ModelInstance* parent, ModelInstance* part);
void RecordModelMounted(ModelInstance* parent, ModelInstance* child);
void RecordModelDismounted(ModelInstance* parent, ModelInstance* child);
void RecordModelShown(ModelInstance* model);
// The body and the damaged body exchanged their clumps.
void RecordModelsSwapped(ModelInstance* a, ModelInstance* b);
// Released at once, its replay handle forgotten first.
void ReleaseModel(ModelInstance* model);
// Released through the recorder: ReleaseRecorded in world/replayRecorder.h.
// Released once its record leaves the replay window (at once without a recorder).
void RetireRecorded(ModelInstance* model);
// Onto the scene's free-standing models; one already on a list is an internal error.
void ReturnToSceneList(ModelInstance* model);
// Off its draw list (a model that becomes a child of another).
void TakeOffSceneList(ModelInstance* model);
