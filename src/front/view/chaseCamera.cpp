#include "front/view/chaseCamera.h"

#include "front/view/cameraTargets.h"
#include "front/view/viewCamera.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/network/netSession.h"
#include "world/base.h"
#include "world/replayRecorder.h"

using namespace port::rwl;

ChaseCamera* gChaseCamera = nullptr;
ChaseCamera* gSecondChaseCamera = nullptr;

namespace {

Vec3 FocusPoint(GameObject* object) {
    Vec3 p{};
    if (object) object->GetFocusPoint(&p);
    return p;
}

float Length(const Vec3& v) {
    return FloatSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

float WrapDegrees(float angle) {
    if (angle < -180.0f) angle += 360.0f;
    if (angle > 180.0f) angle -= 360.0f;
    return angle;
}

ChaseCamera::ChaseCamera() {
    lastControlWord = 0xFFFFFFFFu; // nothing counts as newly pressed in the first update
}

ChaseCamera::~ChaseCamera() = default;

int ChaseCamera::GetPosition(Vec3* out) {
    if (out) *out = eye;
    return 1;
}

void ChaseCamera::BindViewCamera(ViewCamera* bound) {
    view = bound;
    if (view && view->camera) {
        RwlSetCameraPosition(view->camera, eye.x, eye.y, eye.z);
        RwlSetCameraLookUp(view->camera, 0.0f, 0.0f, 1.0f);
    }
}

void ChaseCamera::SetTarget(GameObject* object) {
    previousHeadingRate = 0.0f;
    lookAroundAngle = lookAroundRate = 0.0f;
    target = object;
    followDistance = 30.0f;
    currentElevation = 15.0f;
    yaw = object && object->tag == FourCharTag("ride") ? TargetHeading(object) : 0.0f;
    elevation = elevationGoal = currentElevation;
    distance = distanceGoal = followDistance;
    heading = headingGoal = yaw;
    elevationRate = distanceRate = headingRate = 0.0f;
    Rocket* rocket = TargetRocket(object);
    lookAt = FocusPoint(rocket ? static_cast<GameObject*>(rocket) : object);
}

void ChaseCamera::Update(uint32_t controlWord) {
    elevationGoal = 15.0f;
    const Vec3 eyeBefore = eye, lookAtBefore = lookAt;
    const uint32_t pressed = controlWord & ~lastControlWord;
    lastControlWord = controlWord;
    if (!gNetworkPlay) {
        if (pressed & kCtlReplay) {
            if (gReplayRecorder && !gReplayRecorder->playing) {
                gReplayRecorder->playing = 1;
                gReplayRecorder->playbackStartPending = 1;
                gReplayRecorder->matchOver = 0;
            }
        } else if (pressed & kCtlSaveReplay) {
            SaveReplayWindow();
        }
    }
    if (!target) return;
    const int32_t state = TargetRiderState(target);
    Rocket* rocket = TargetRocket(target);
    const bool onRocket = state == 0 || state == 7;
    if (onRocket && rocket && !RocketAnchoredBothSides(rocket)) {
        GameObject* followed = rocket;
        Vec3 p = FocusPoint(followed);
        Vec3 v{};
        if (Vec3* velocity = followed->GetVelocityRef()) v = *velocity;
        if (previousRiderState == 4) {
            Vec3 d{eye.x - p.x, eye.y - p.y, eye.z - p.z};
            distance = Length(d);
            elevation = FloatAtan2(d.z, FloatSqrt(d.x * d.x + d.y * d.y)) * 57.29578f;
            heading = FloatAtan2(-d.x, d.y) * 57.29578f + 180.0f;
            elevationGoal = elevation;
            distanceGoal = distance;
            headingGoal = heading;
            lookAroundRate = 0.0f;
        }
        if (v.x * v.x + v.y * v.y > 0.5f) headingGoal = FloatAtan2(-v.x, v.y) * 57.29578f;
        lookAroundAngle *= 0.95f;
        if (lookAroundAngle < -180.0f) {
            lookAroundAngle += 342.0f;
            lookAroundRate += 18.0f;
        } else if (lookAroundAngle > 180.0f) {
            lookAroundAngle -= 342.0f;
            lookAroundRate -= 18.0f;
        }
        if (controlWord != 0) {
            if (pressed & kCtlCameraPresetDown) zoomPreset = zoomPreset > 1 ? zoomPreset - 1 : 1;
            if (pressed & kCtlCameraPresetUp) zoomPreset = zoomPreset < 4 ? zoomPreset + 1 : 4;
            if ((controlWord & kCtlLookLeft) && (controlWord & kCtlLookRight))
                lookAroundRate = 0.0f;
            else if (pressed & kCtlLookLeft)
                lookAroundRate += 1.8f;
            else if (pressed & kCtlLookRight)
                lookAroundRate -= 1.8f;
        }
        lookAroundAngle += lookAroundRate;
        const float speed = Length(v);
        float f = 0.0f;
        if (speed > 85.0f) {
            f = 1.0f;
        } else if (speed >= 20.0f) {
            float s = (speed - 20.0f) * 0.015384615f;
            f = s * s;
        }
        float zoom = float(zoomPreset);
        if (followed->tag == FourCharTag("rock") && RocketHasAttachments(rocket)) zoom += 1.0f;
        distanceGoal = (f * 20.0f + 7.8333335f) * zoom;
        if (elevationGoal - elevation != 0.0f)
            elevationRate = elevationRate * 0.5f + (elevationGoal - elevation) * 0.0125f;
        if (distanceGoal - distance != 0.0f)
            distanceRate = distanceRate * 0.10000002384f + (distanceGoal - distance) * 0.005f;
        headingRate = WrapDegrees(headingGoal - heading);
        float ahead = FloatClamp(speed * 0.25f - 1.0f, 0.0f, 4.0f);
        Vec3 forward{0.0f, 1.0f, 0.0f};
        followed->GetForwardAxis(&forward);
        forward.z = 0.0f;
        Vec3Normalize(forward);
        p = {p.x + ahead * forward.x, p.y + ahead * forward.y, p.z + ahead * forward.z};
        Vec3 rightAxis{1.0f, 0.0f, 0.0f};
        followed->GetRightAxis(&rightAxis);
        Vec3 dv{previousVelocity.x - v.x, previousVelocity.y - v.y, previousVelocity.z - v.z};
        float sideways = (dv.x * rightAxis.x + dv.y * rightAxis.y + dv.z * rightAxis.z) * 4.0f;
        if (sideways > 1.0f) sideways = 1.0f;
        if (sideways < -1.0f) sideways = -1.0f; // limited below too: a hard swerve stays bounded
        previousVelocity = v;
        Vec3 m{p.x - lookAt.x, p.y - lookAt.y, p.z - lookAt.z};
        Vec3 ds{m.x - lookAtStep.x, m.y - lookAtStep.y, m.z - lookAtStep.z};
        if (ds.x * ds.x + ds.y * ds.y + ds.z * ds.z <= 0.2f) {
            lookAt = p;
            lookAtStep = m;
        } else {
            Vec3 step{m.x * 0.25f + lookAtStep.x * 0.65f, m.y * 0.25f + lookAtStep.y * 0.65f,
                      m.z * 0.25f + lookAtStep.z * 0.65f};
            lookAt = {lookAt.x + step.x, lookAt.y + step.y, lookAt.z + step.z};
            lookAtStep = step;
        }
        headingRate = FloatClamp(headingRate, -5.0f, 5.0f);
        headingRate =
            FloatClamp(headingRate, previousHeadingRate - 1.0f, previousHeadingRate + 1.0f);
        previousHeadingRate = headingRate;
        elevation += elevationRate;
        distance += distanceRate;
        heading = WrapDegrees(heading + headingRate);
        currentElevation = elevation;
        followDistance = distance;
        yaw = heading - 180.0f - sideways + lookAroundAngle;
        float a = elevation * 0.017453292f, b = yaw * 0.017453292f, r = distance;
        float ca = FloatCos(a), sa = FloatSin(a), cb = FloatCos(b), sb = FloatSin(b);
        eye = {lookAt.x - ca * sb * r, lookAt.y + ca * cb * r, lookAt.z + sa * r};
    } else if (state == 4 || state == 6) {
        Vec3 p = FocusPoint(target);
        Vec3 d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        float t = WrapDegrees(FloatAtan2(-d.x, d.y) * 57.29578f - TargetHeading(target));
        Vec3 side{-d.y, d.x, 0.0f};
        Vec3Normalize(side);
        float k = FloatClamp(t * 0.014285714f, -0.45f, 0.45f);
        eye = {eye.x + side.x * k, eye.y + side.y * k, eye.z + side.z * k};
        d.z = 2.5f - eye.z;
        float g = (Length(d) - 7.0f) * 0.0016666667f;
        eye = {eye.x + d.x * g, eye.y + d.y * g, eye.z + d.z * g};
        lookAt = p;
    } else {
        Vec3 p = FocusPoint(target);
        Vec3 d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        float k;
        if (onRocket && rocket) {
            k = (d2 - 42.0f) * 0.00014f;
            d.z = 1.8f - eye.z;
        } else {
            k = (d2 - 12.0f) * 0.0001f;
            d.z = 2.5f - eye.z;
        }
        if (k > 0.5f) k = 0.5f;
        eye = {eye.x + d.x * k, eye.y + d.y * k, eye.z + d.z * k};
        lookAt = p;
    }
    previousRiderState = state;
    Vec3 de{eye.x - eyeBefore.x, eye.y - eyeBefore.y, eye.z - eyeBefore.z};
    Vec3 dl{lookAt.x - lookAtBefore.x, lookAt.y - lookAtBefore.y, lookAt.z - lookAtBefore.z};
    if (de.x * de.x + de.y * de.y + de.z * de.z + dl.x * dl.x + dl.y * dl.y + dl.z * dl.z <
        0.0001f) {
        eye = eyeBefore;
        lookAt = lookAtBefore;
    }
}

void ChaseCamera::SetupView() {
    if (!view || !view->camera) return;
    RwlSetCameraPosition(view->camera, eye.x, eye.y, eye.z);
    RwlPointCameraAt(view->camera, lookAt.x, lookAt.y, lookAt.z);
    RwlSetCameraLookUp(view->camera, 0.0f, 0.0f, 1.0f);
    RwlAdjustCamera(view->camera, 0.0f);
}

int GetChaseCameraEye(Vec3* out) {
    // The eye is known once the camera follows something.
    if (!gChaseCamera || !gChaseCamera->target || !out) return 0;
    *out = gChaseCamera->eye;
    return 1;
}
