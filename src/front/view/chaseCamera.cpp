/*
 * Moves a chase camera one step per Update, choosing one of three ways to follow from the rider's
 * state, and SetupView then copies the result to the bound view. Riding keeps smoothed angles and
 * a distance and works out the eye from them, while the other two ways shift the eye directly.
 * SetTarget has to come before Update can move anything.
 */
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

// A null object gives the origin.
Vec3 FocusPoint(GameObject* object) {
    Vec3 p{};
    if (object) object->GetFocusPoint(&p);
    return p;
}

float Length(const Vec3& v) {
    return FloatSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Outside network play: the replay key plays the window, the save key keeps it.
void HandleReplayKeys(uint32_t pressed) {
    // The replay key wins when both keys go down together, and is ignored while a replay is
    // playing.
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

// Back on the rocket after trailing on foot: the smoothed values start from the eye as it is.
void TakeUpFromEye(ChaseCamera& c, const Vec3& p) {
    Vec3 d{c.eye.x - p.x, c.eye.y - p.y, c.eye.z - p.z};
    c.distance = Length(d);
    c.elevation = FloatAtan2(d.z, FloatSqrt(d.x * d.x + d.y * d.y)) * kRadiansToDegrees;
    // Adds the half turn that PlaceEye takes off again, so the eye does not jump. An eye at +x of
    // p gives -90 + 180 = 90.
    c.heading = FloatAtan2(-d.x, d.y) * kRadiansToDegrees + 180.0f;
    // Holds the elevation for this step only, since Update sets the goal back to 15 each time.
    c.elevationGoal = c.elevation;
    c.distanceGoal = c.distance;
    c.headingGoal = c.heading;
    c.lookAroundRate = 0.0f;
}

// The look-around angle dies away; the look keys turn it, the preset keys zoom.
void TurnLookAround(ChaseCamera& c, uint32_t controlWord, uint32_t pressed) {
    // With a steady rate the angle settles at 20 times that rate, so one key press of 1.8 ends at
    // 36 degrees.
    c.lookAroundAngle *= 0.95f;
    // The 342 here and the 18 added with the rate below make one full turn, so the view does not
    // jump. The settling angle moves by 20 x 18 = 360 as well.
    if (c.lookAroundAngle < -180.0f) {
        c.lookAroundAngle += 342.0f;
        c.lookAroundRate += 18.0f;
    } else if (c.lookAroundAngle > 180.0f) {
        c.lookAroundAngle -= 342.0f;
        c.lookAroundRate -= 18.0f;
    }
    if (controlWord != 0) {
        if (pressed & kCtlCameraPresetDown) c.zoomPreset = c.zoomPreset > 1 ? c.zoomPreset - 1 : 1;
        if (pressed & kCtlCameraPresetUp) c.zoomPreset = c.zoomPreset < 4 ? c.zoomPreset + 1 : 4;
        // Tested before the single keys, so holding both stops the turn and the angle dies away to
        // 0.
        if ((controlWord & kCtlLookLeft) && (controlWord & kCtlLookRight))
            c.lookAroundRate = 0.0f;
        else if (pressed & kCtlLookLeft)
            c.lookAroundRate += 1.8f;
        else if (pressed & kCtlLookRight)
            c.lookAroundRate -= 1.8f;
    }
    c.lookAroundAngle += c.lookAroundRate;
}

// The look-at point follows p: at once when its step hardly changes, else eased.
void StepLookAt(ChaseCamera& c, const Vec3& p) {
    Vec3 m{p.x - c.lookAt.x, p.y - c.lookAt.y, p.z - c.lookAt.z};
    Vec3 ds{m.x - c.lookAtStep.x, m.y - c.lookAtStep.y, m.z - c.lookAtStep.z};
    // Compares squared length, so the limit is a change of about 0.45 units.
    if (ds.x * ds.x + ds.y * ds.y + ds.z * ds.z <= 0.2f) {
        c.lookAt = p;
        c.lookAtStep = m;
    } else {
        // From rest, a gap of 4 gives a step of 1; the share of the last step carries the motion
        // on.
        Vec3 step{m.x * 0.25f + c.lookAtStep.x * 0.65f, m.y * 0.25f + c.lookAtStep.y * 0.65f,
                  m.z * 0.25f + c.lookAtStep.z * 0.65f};
        c.lookAt = {c.lookAt.x + step.x, c.lookAt.y + step.y, c.lookAt.z + step.z};
        c.lookAtStep = step;
    }
}

// The heading turns at a bounded rate; the eye stands at the smoothed elevation, distance
// and yaw from the look-at point.
void PlaceEye(ChaseCamera& c, float sideways) {
    // Limits the rate itself, then its change per update: after a rate of 2, a wanted 40 becomes 5
    // and then 3.
    c.headingRate = FloatClamp(c.headingRate, -5.0f, 5.0f);
    c.headingRate =
        FloatClamp(c.headingRate, c.previousHeadingRate - 1.0f, c.previousHeadingRate + 1.0f);
    c.previousHeadingRate = c.headingRate;
    c.elevation += c.elevationRate;
    c.distance += c.distanceRate;
    c.heading = WrapDegrees(c.heading + c.headingRate);
    c.currentElevation = c.elevation;
    c.followDistance = c.distance;
    // At heading 0 the yaw is -180, which puts the eye on the -y side, behind the target. Looking
    // around changes only the yaw, so the heading is kept.
    c.yaw = c.heading - 180.0f - sideways + c.lookAroundAngle;
    float a = c.elevation * kDegreesToRadians, b = c.yaw * kDegreesToRadians, r = c.distance;
    float ca = FloatCos(a), sa = FloatSin(a), cb = FloatCos(b), sb = FloatSin(b);
    c.eye = {c.lookAt.x - ca * sb * r, c.lookAt.y + ca * cb * r, c.lookAt.z + sa * r};
}

// Riding: behind the rocket along its course, farther back the faster it goes, a little ahead
// of it and swung out on a swerve.
void FollowRocket(ChaseCamera& c, Rocket* rocket, uint32_t controlWord, uint32_t pressed) {
    GameObject* followed = rocket;
    Vec3 p = FocusPoint(followed);
    Vec3 v{};
    if (Vec3* velocity = followed->GetVelocityRef()) v = *velocity;
    if (c.previousRiderState == 4) TakeUpFromEye(c, p);
    // Near standstill the velocity gives no useful direction, so the last goal stays.
    if (v.x * v.x + v.y * v.y > 0.5f) c.headingGoal = FloatAtan2(-v.x, v.y) * kRadiansToDegrees;
    TurnLookAround(c, controlWord, pressed);
    const float speed = Length(v);
    float f = 0.0f;
    if (speed > 85.0f) {
        f = 1.0f;
    } else if (speed >= 20.0f) {
        // Runs from 0 at speed 20 to 1 at 85; at 52.5, s is 0.5 and f is 0.25.
        float s = (speed - 20.0f) * 0.015384615f;
        f = s * s;
    }
    float zoom = float(c.zoomPreset);
    if (followed->tag == FourCharTag("rock") && RocketHasAttachments(rocket)) zoom += 1.0f;
    // With f at 0.25 and preset 2 this is (5 + 7.83) x 2, about 25.7. An attached rocket counts as
    // one preset more.
    c.distanceGoal = (f * 20.0f + 7.8333335f) * zoom;
    // The rate keeps half of itself and adds 1/80 of the gap, so the elevation starts and stops
    // softly.
    if (c.elevationGoal - c.elevation != 0.0f)
        c.elevationRate = c.elevationRate * 0.5f + (c.elevationGoal - c.elevation) * 0.0125f;
    if (c.distanceGoal - c.distance != 0.0f)
        c.distanceRate = c.distanceRate * 0.10000002384f + (c.distanceGoal - c.distance) * 0.005f;
    // Wrapping picks the shorter way round: from -170 to 170 is -20, not 340.
    c.headingRate = WrapDegrees(c.headingGoal - c.heading);
    // No lead up to speed 4, and the full 4 units from speed 20.
    float ahead = FloatClamp(speed * 0.25f - 1.0f, 0.0f, 4.0f);
    Vec3 forward{0.0f, 1.0f, 0.0f};
    followed->GetForwardAxis(&forward);
    forward.z = 0.0f;
    Vec3Normalize(forward);
    p = {p.x + ahead * forward.x, p.y + ahead * forward.y, p.z + ahead * forward.z};
    Vec3 rightAxis{1.0f, 0.0f, 0.0f};
    followed->GetRightAxis(&rightAxis);
    Vec3 dv{c.previousVelocity.x - v.x, c.previousVelocity.y - v.y, c.previousVelocity.z - v.z};
    // A change of a quarter unit along the right axis already reaches the limit of one degree.
    float sideways = (dv.x * rightAxis.x + dv.y * rightAxis.y + dv.z * rightAxis.z) * 4.0f;
    if (sideways > 1.0f) sideways = 1.0f;
    if (sideways < -1.0f) sideways = -1.0f; // limited below too: a hard swerve stays bounded
    c.previousVelocity = v;
    StepLookAt(c, p);
    PlaceEye(c, sideways);
}

// On foot (states 4 and 6): the eye drifts round behind the rider's heading, 2.5 high and
// seven units off.
void TrailOnFoot(ChaseCamera& c) {
    Vec3 p = FocusPoint(c.target);
    Vec3 d{p.x - c.eye.x, p.y - c.eye.y, p.z - c.eye.z};
    // Zero when the eye is right behind the rider.
    float t = WrapDegrees(FloatAtan2(-d.x, d.y) * kRadiansToDegrees - TargetHeading(c.target));
    Vec3 side{-d.y, d.x, 0.0f};
    Vec3Normalize(side);
    // An angle of 21 gives a sidestep of 0.3; the limit is reached at 31.5.
    float k = FloatClamp(t * 0.014285714f, -0.45f, 0.45f);
    c.eye = {c.eye.x + side.x * k, c.eye.y + side.y * k, c.eye.z + side.z * k};
    d.z = 2.5f - c.eye.z;
    // Negative inside seven units, so the eye then backs away.
    float g = (Length(d) - 7.0f) * 0.0016666667f;
    c.eye = {c.eye.x + d.x * g, c.eye.y + d.y * g, c.eye.z + d.z * g};
    c.lookAt = p;
}

// Otherwise the eye creeps after the target: lower and farther off by a rocket.
void CreepAfter(ChaseCamera& c, bool byRocket) {
    Vec3 p = FocusPoint(c.target);
    Vec3 d{p.x - c.eye.x, p.y - c.eye.y, p.z - c.eye.z};
    float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // Grows with the squared distance and is negative when close, so the eye retreats. Capped at
    // half the gap, it cannot overshoot.
    float k;
    if (byRocket) {
        k = (d2 - 42.0f) * 0.00014f;
        d.z = 1.8f - c.eye.z;
    } else {
        k = (d2 - 12.0f) * 0.0001f;
        d.z = 2.5f - c.eye.z;
    }
    if (k > 0.5f) k = 0.5f;
    c.eye = {c.eye.x + d.x * k, c.eye.y + d.y * k, c.eye.z + d.z * k};
    c.lookAt = p;
}

} // namespace

// Corrects by one turn only, so the input must lie within -540..540.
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

// Restarts the smoothing at 30 units and 15 degrees. The eye is not moved until the next Update.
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
    // Keeps the bits that were not set last time: 01 followed by 11 gives 10.
    const uint32_t pressed = controlWord & ~lastControlWord;
    lastControlWord = controlWord;
    if (!gNetworkPlay) HandleReplayKeys(pressed);
    if (!target) return;
    const int32_t state = TargetRiderState(target);
    Rocket* rocket = TargetRocket(target);
    const bool onRocket = state == 0 || state == 7;
    if (onRocket && rocket && !RocketAnchoredBothSides(rocket)) {
        FollowRocket(*this, rocket, controlWord, pressed);
    } else if (state == 4 || state == 6) {
        TrailOnFoot(*this);
    } else {
        // Also reached while riding a rocket anchored on both sides.
        CreepAfter(*this, onRocket && rocket);
    }
    previousRiderState = state;
    // A move too small to see is not made.
    Vec3 de{eye.x - eyeBefore.x, eye.y - eyeBefore.y, eye.z - eyeBefore.z};
    Vec3 dl{lookAt.x - lookAtBefore.x, lookAt.y - lookAtBefore.y, lookAt.z - lookAtBefore.z};
    // Undoes only the eye and the look-at point; the smoothed values keep their progress, so slow
    // motion while riding still adds up.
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

// Leaves out untouched when it returns 0.
int GetChaseCameraEye(Vec3* out) {
    // The eye is known once the camera follows something.
    if (!gChaseCamera || !gChaseCamera->target || !out) return 0;
    *out = gChaseCamera->eye;
    return 1;
}
