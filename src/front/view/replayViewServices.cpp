// What replays ask of the view and the model manager: the playback's observation camera behind
// the world's chase-camera interface, and which model kinds and variants exist.
#include "front/models/modelKinds.h"
#include "front/view/observationCamera.h"
#include "world/frontServices.h"

ChaseCamera* CreatePlaybackCamera(ChaseCamera* followed) {
    return new ObservationCamera(followed);
}

float GetPlaybackSlowMotion(const ChaseCamera* camera) {
    return camera ? static_cast<const ObservationCamera*>(camera)->slowMotion : 2.0f;
}

void SetPlaybackCameraRider(ChaseCamera* camera, ModelInstance* model) {
    if (camera) static_cast<ObservationCamera*>(camera)->viewedRiderModel = model;
}

int IsModelKindAndVariant(int32_t kind, int32_t variant) {
    ModelKindRow row;
    return GetModelKindRow(kind, variant, &row) ? 1 : 0;
}
