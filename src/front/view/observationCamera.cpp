/*
 * Moves an outside camera around a rider's model, one step per Update. The keys shift the eye
 * first, then a pull proportional to distance draws it toward the model, and last the look-at
 * point follows. Without a viewed model, Update handles only the replay and rider keys.
 */
#include "front/view/observationCamera.h"

#include "front/controlBits.h"
#include "front/view/cameraTargets.h"
#include "front/view/chaseCamera.h"
#include "front/view/viewCamera.h"
#include "platform/core/deterministicRandom.h"
#include "world/replayRecorder.h"

namespace {

Vec3 Normalised(float x, float y) {
    Vec3 v{x, y, 0.0f};
    Vec3Normalize(v);
    return v;
}

} // namespace

ObservationCamera::ObservationCamera(ChaseCamera* chase) {
    BindViewCamera(gActiveView);
    // The camera given is the one followed (not necessarily the main chase camera).
    if (chase) {
        target = chase->target;
        chase->GetPosition(&eye);
    }
    // With all bits set, keys already held when the camera is created do not count as pressed in
    // the first Update.
    lastControlWord = 0xFFFFFFFFu;
    viewedRiderModel = TargetModel(chase ? chase->target : nullptr);
    // Gives 0 to 7. Only 0 selects the eased look-at in Update; the other seven values snap to the
    // model.
    snapFlag = int32_t(DeterministicRandomZero() & 7u);
    updateCount = 0;
    slowMotion = 2.0f;
}

ObservationCamera::~ObservationCamera() = default;

void ObservationCamera::SetTarget(GameObject* object) {
    ChaseCamera::SetTarget(object);
    eye = {1.0f, 1.0f, 1.0f};
}

void ObservationCamera::Update(uint32_t controlWord) {
    const uint32_t pressed = controlWord & ~lastControlWord;
    lastControlWord = controlWord;
    const bool replaying = gReplayRecorder && gReplayRecorder->playing;
    if (pressed & kCtlReplay) {
        if (replaying) gReplayRecorder->stopRequest = 1;
    } else if (pressed & kCtlNextRider) {
        if (replaying) {
            viewedRiderModel = NextViewedRiderModel(viewedRiderModel);
        } else {
            target = NextRider(target);
            viewedRiderModel = TargetModel(target);
            ShowObservedRider(target);
        }
    }
    if (!viewedRiderModel) return;
    const ModelInstance* followed =
        viewedRiderModel->parent ? viewedRiderModel->parent : viewedRiderModel;
    Vec3 p = followed->position;
    if (p.z < 1.5f) p.z = 1.5f;
    Vec3 d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    // Negative within about 3.46 units (the root of 12), where the pull below turns into a slight
    // push. At distance 20 it is 388, giving k = 0.0388; the cap of 0.5 applies from about 71
    // units.
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z - 12.0f;
    followFactor = 0.0001f;
    // Bit 0x100 flips every 256 updates: 2.0 for counts 0 to 255, then 6.5 for 256 to 511.
    heightGoal = (updateCount & 0x100) ? 6.5f : 2.0f;
    if (controlWord & kCtlLeanLeft) {
        Vec3 side = Normalised(-d.y, d.x);
        eye = {eye.x + 0.33f * side.x, eye.y + 0.33f * side.y, eye.z};
    } else if (controlWord & kCtlLeanRight) {
        Vec3 side = Normalised(d.y, -d.x);
        eye = {eye.x + 0.33f * side.x, eye.y + 0.33f * side.y, eye.z};
    }
    if (controlWord & kCtlPitchDown) {
        if (eye.z < 7.0f) eye.z += 0.1f;
    } else if (controlWord & kCtlPitchUp) {
        if (eye.z > 1.25f) eye.z -= 0.1f;
    }
    if (pressed & kCtlFireCableRight) {
        if (slowMotion > 1.0f) slowMotion -= 0.5f;
    } else if (pressed & kCtlFireCableLeft) {
        if (slowMotion < 4.0f) slowMotion += 0.5f;
    }
    // Replaced only after d2 has used the real height difference.
    d.z = heightGoal - eye.z;
    float k = followFactor * d2;
    if (k > 0.5f) k = 0.5f;
    eye = {eye.x + d.x * k, eye.y + d.y * k, eye.z + d.z * k};
    if (snapFlag) {
        lookAt = p;
    } else {
        Vec3 m{p.x - lookAt.x, p.y - lookAt.y, p.z - lookAt.z};
        // Measures the change against the last step, so steady motion is followed exactly: at 0.5
        // units per update both are 0.5 and the point snaps. After a jump it closes a tenth of the
        // gap each time until about half a unit is left.
        Vec3 s{m.x - lookAtStep.x, m.y - lookAtStep.y, m.z - lookAtStep.z};
        if (s.x * s.x + s.y * s.y + s.z * s.z > 0.2f) {
            m = {m.x * 0.1f, m.y * 0.1f, m.z * 0.1f};
            lookAt = {lookAt.x + m.x, lookAt.y + m.y, lookAt.z + m.z};
        } else {
            lookAt = p;
        }
        lookAtStep = m;
    }
    ++updateCount;
}
