// Collision shapes, hit zones and damage of the rocket cycle.
#include "match/rockHit.h"

#include "match/rocket.h"
#include "match/rocketModels.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "world/collision.h"
#include "world/debris.h"
#include "world/frontServices.h"
#include "world/replayRecorder.h"
#include "world/smoke.h"
#include "world/vecOps.h"

namespace {

// Vec3 + s x d.
Vec3 Along(const Vec3& base, float s, const Vec3& d) {
    return Add(base, Scale(d, s));
}

} // namespace

int32_t SmokeLevelForDamage(float level) {
    if (level < 0.25f) return 0;
    if (level < 0.5f) return 1;
    if (level < 0.75f) return 2;
    return 3;
}

// Derives everything later hit tests measure with from the type's geometry row. Lengths run along
// local y, nose positive and tail negative. Sizes are set before PushOutOfFloor because that walks
// the points, and the bounds follow it because it may move the cycle.
void Rocket::SetupBodyGeometry() {
    const BodyGeometry& g = kBodyGeometry[cycleType];
    bodyGeometry = &g;
    sphereFrontOffset = g.noseLength - g.noseRadius;
    // Sphere centres run from one nose radius behind the nose tip to one tail radius short of the
    // tail end. The division needs a geometry row with at least two spheres.
    sphereSpacing =
        (sphereFrontOffset - g.tailRadius + g.tailLength) / static_cast<float>(g.sphereCount - 1);
    noseBoundary = sphereFrontOffset + 0.5f * g.noseRadius;
    // The two boundaries cut the length into equal thirds. With nose length 3 and tail length 3
    // they fall at 1 and -1.
    frontBoundary = g.noseLength - (g.noseLength + g.tailLength) / 3.0f;
    rearBoundary = (g.noseLength + g.tailLength) / 3.0f - g.tailLength;

    SetMassAndInertia(mass, 1.6f, 2.0f, 0.7f);

    Vec3 box = MakeVec3(1.6f, 2.0f, 0.7f);
    // Half the diagonal of the 1.6 x 2.0 x 0.7 box is about 1.33, so UpdateBounds can use one
    // radius that holds for every orientation.
    halfDiagonal = 0.5f * Vec3Length(box);
    restHeight = FloatMax(g.noseBottom, g.tailBottom);

    SetCollisionSizes(g.pointCount, g.sphereCount);

    PushOutOfFloor();
    UpdateBounds();
    CommitCollisionShapes();
}

void Rocket::PushOutOfFloor() {
    if (!current.pointsValid) ComputeWorldPoints(&current);
    // The box of the points alone: the spheres reach below the wheels.
    CollisionBox points;
    // A zero-sized box on the first point seeds the union, so nothing but real points enters it;
    // this needs at least one point.
    points.SetAroundPoint(current.points[0], 0.0f);
    for (int32_t i = 1; i < pointCount; ++i) points.AddPoint(current.points[i]);
    PushPointsOutOfFloor(this, points);
}

// Strings spheres from nose to tail along the forward axis. For the current state it also grows
// the box, on top of the points if those are valid, else from the position alone.
// ComputeWorldPoints restarts that box, so a box covering both needs the points computed first.
void Rocket::ComputeWorldBoxes(CollisionState* state) {
    if (!state || !state->spheres) return;
    const Vec3 F = state->rotation.Row(1);
    const Vec3& P = state->position;
    const bool own = state == &current;
    if (own && !current.pointsValid) current.box.SetAroundPoint(P, 0.0f);
    const BodyGeometry& g = *bodyGeometry;
    Vec3 Q = Along(P, sphereFrontOffset, F);
    const float count = static_cast<float>(sphereCount);
    for (int32_t i = 0; i < sphereCount; ++i) {
        // i / count (not count - 1): the last sphere stays short of the tail radius.
        float radius = g.noseRadius + (g.tailRadius - g.noseRadius) * static_cast<float>(i) / count;
        state->spheres[i].Set(Q, radius);
        if (own) current.box.AddBox(state->spheres[i].box);
        Q = Along(Q, -sphereSpacing, F);
    }
    state->spheresValid = 1;
    if (own) SpanSweepBounds();
}

// Places the eight body corners from the position and the rotation rows (right, forward, up). The
// order is relied on elsewhere: 0 and 1 are the lower nose corners, left then right, which
// CollideWithWorld tests for scraping; 2 and 3 are the lower tail, 4 to 7 the same round at the
// top.
void Rocket::ComputeWorldPoints(CollisionState* state) {
    if (!state || !state->points || pointCount < 8) return;
    const Vec3 R = state->rotation.Row(0);
    const Vec3 F = state->rotation.Row(1);
    const Vec3 U = state->rotation.Row(2);
    const Vec3& P = state->position;
    const BodyGeometry& g = *bodyGeometry;
    const Vec3 N = Along(P, g.noseLength, F);
    const Vec3 T = Along(P, -g.tailLength, F);
    Vec3* p = state->points;
    Vec3 down, side;
    down = Scale(U, -g.noseBottom);
    side = Scale(R, g.noseHalfWidth);
    Vec3AddInto(p[0], N, down);
    Vec3SubInto(p[0], p[0], side);
    Vec3AddInto(p[1], N, down);
    Vec3AddInto(p[1], p[1], side);
    down = Scale(U, -g.tailBottom);
    side = Scale(R, g.tailHalfWidth);
    Vec3AddInto(p[2], T, down);
    Vec3AddInto(p[2], p[2], side);
    Vec3AddInto(p[3], T, down);
    Vec3SubInto(p[3], p[3], side);
    Vec3 up = Scale(U, g.noseTop);
    side = Scale(R, g.noseHalfWidth);
    Vec3AddInto(p[4], N, up);
    Vec3SubInto(p[4], p[4], side);
    Vec3AddInto(p[5], N, up);
    Vec3AddInto(p[5], p[5], side);
    up = Scale(U, g.tailTop);
    side = Scale(R, g.tailHalfWidth);
    Vec3AddInto(p[6], T, up);
    Vec3AddInto(p[6], p[6], side);
    Vec3AddInto(p[7], T, up);
    Vec3SubInto(p[7], p[7], side);

    state->box.SetAroundPoint(p[0], 0.0f);
    for (int i = 1; i < 8; ++i) state->box.AddPoint(p[i]);
    if (state == &current) SpanSweepBounds();
    state->pointsValid = 1;
}

// The box ignores rotation, so it needs renewing only when the position changes.
void Rocket::UpdateBounds() {
    CollisionBox box;
    box.SetAroundPoint(position, halfDiagonal);
    RenewBounds(box, true);
}

// Works in the cycle's own frame. The nose has no sides and gives 0; behind it the thirds give 1
// to 3 on the left and 5 to 7 on the right, so 4 is never returned. A point exactly on the centre
// line counts as left.
int Rocket::GetHitZone(const Vec3& point) {
    Vec3 local;
    WorldToLocal(&local, point);
    if (local.y >= noseBoundary) return 0;
    int zone = local.y >= frontBoundary ? 1 : local.y > rearBoundary ? 2 : 3;
    if (local.x > 0.0f) zone += 4;
    return zone;
}

void Rocket::DamageFromContact(ContactRecord* contact) {
    // Impulse over mass is the change of speed. A change of 10 gives 0.05 damage and one scrap
    // piece, 40 gives 0.2 and three; a change of about 1 or less does nothing.
    float d = contact->impulseMagnitude / mass * 0.005f;
    if (d <= 0.005f) return;
    AddZoneDamage(d, GetHitZone(contact->point));
    if (IsLocalPlayer()) {
        int32_t count = d <= 0.1f ? 1 : d <= 0.15f ? 2 : 3;
        Debris::SpawnScrap(this, 0.0f, count);
    }
}

// Adds damage to one zone and carries out what crossing 0.5 or 1.0 brings: damaged models, a lost
// side part or the wreck. A negative amount repairs the zone, down to 0, but brings no model back.
void Rocket::AddZoneDamage(float amount, int32_t zone) {
    if (zone < 0 || zone >= kDamageZoneCount) return;
    const int32_t row = ZoneRow(zone);
    const int32_t side = zone >= 5 ? kSideRight : kSideLeft;
    const int32_t sideRow = bodyGeometry->sidePartRow;
    const int32_t exhaustRow = bodyGeometry->exhaustRow;
    // The part tested is the opposite side's one.
    const bool testedPresent = (side == kSideLeft ? rightPartState : leftPartState) != 0;

    const float old = zoneDamage[zone];
    // The nose takes a third of a blow and other zones two thirds. Only an exhaust zone without a
    // side part in front of it, by the test above, takes it whole: a blow of 0.3 adds 0.099, 0.198
    // or 0.3.
    if (zone == 0) {
        amount *= 0.33f;
    } else if (!(row == exhaustRow && (sideRow != exhaustRow || !testedPresent))) {
        amount *= 0.66f;
    }
    float value = old + amount;
    if (value >= 1.0f) {
        value = 1.0f;
        // A side part absorbs the blow that would have filled its zone: the part is lost and the
        // zone drops to 0.5 instead of wrecking the cycle.
        if (row == sideRow && testedPresent) {
            BreakOffSidePart(side);
            value = 0.5f;
        }
    }
    // Comparing with the old value makes this fire only on the upward crossing of 0.5. If the part
    // broke off just above, its state is already 0 and DamageSideParts passes it over.
    if (value >= 0.5f && value < 1.0f && old < 0.5f) {
        if (row == sideRow && testedPresent) {
            DamageSideParts(side);
        } else if (row == exhaustRow && (sideRow != exhaustRow || !testedPresent)) {
            DamageExhaustParts(side);
        }
    }
    if (value < 0.0f) value = 0.0f;

    bool wrecked = false;
    // Only a change to exactly 1 wrecks, so a zone already full does not set off a second
    // explosion when hit again.
    if (value != zoneDamage[zone]) {
        zoneDamage[zone] = value;
        wrecked = value == 1.0f;
        float level = 0.0f;
        for (int32_t z = 0; z < kDamageZoneCount; ++z) {
            if (z != 4) level = FloatMax(level, zoneDamage[z]);
        }
        damageLevel = level;
        if (damageLevel > 0.5f && bodyState == 2) {
            bodyState = 1;
            ShowDamagedBody();
        }
    }
    if (smokeEmitter) smokeEmitter->SetLevel(SmokeLevelForDamage(damageLevel));
    if (wrecked) {
        // Inside AddDamageAllZones the wreck is only noted, and that method explodes once after
        // its last zone.
        if (wreckDeferral > 0) {
            wreckPending = 1;
        } else {
            Explode();
        }
    }
}

void Rocket::AddDamageAllZones(float amount) {
    // One wreck per call: zones that reach full damage during the pass share one Explode.
    ++wreckDeferral;
    for (int32_t zone = kDamageZoneCount - 1; zone >= 0; --zone) AddZoneDamage(amount, zone);
    --wreckDeferral;
    if (wreckDeferral == 0 && wreckPending) {
        // Cleared before the call because Explode itself ends in AddDamageAllZones, which would
        // find the flag still set and explode again.
        wreckPending = 0;
        Explode();
    }
}

// Part states run 2 whole, 1 damaged, 0 gone. Only a whole part changes here, so a repeated call
// does nothing and a lost part never comes back.
void Rocket::DamageSideParts(int32_t mask) {
    for (int32_t side = kSideLeft; side <= kSideRight; ++side) {
        if (!(mask & side)) continue;
        int32_t& state = side == kSideLeft ? leftPartState : rightPartState;
        if (state != 2) continue;
        ModelInstance*& model = side == kSideLeft ? leftPartModel : rightPartModel;
        const int32_t damagedKind =
            side == kSideLeft ? kModelDamagedLeftPart : kModelDamagedRightPart;
        SwapPartModel(model, damagedKind,
                      side == kSideLeft ? kCycleTypeTable[cycleType].leftMount
                                        : kCycleTypeTable[cycleType].rightMount);
        state = 1;
    }
}

void Rocket::DamageExhaustParts(int32_t mask) {
    for (int32_t side = kSideLeft; side <= kSideRight; ++side) {
        if (!(mask & side)) continue;
        int32_t& state = side == kSideLeft ? leftExhaustState : rightExhaustState;
        if (state != 2) continue;
        ModelInstance*& model = side == kSideLeft ? leftExhaustModel : rightExhaustModel;
        const int32_t damagedKind =
            side == kSideLeft ? kModelDamagedLeftExhaust : kModelDamagedRightExhaust;
        static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
        SwapPartModel(model, damagedKind, kOrigin);
        state = 1;
    }
}

// Takes the model pointer by reference, so the cycle's own member ends up holding the new model,
// or null if none could be made. The old model is detached and recorded before its release, while
// the pointer still names a live model.
void Rocket::SwapPartModel(ModelInstance*& model, int32_t damagedKind, const float* mount) {
    if (model && model->kind == damagedKind) return;
    if (model) {
        if (bodyModel) bodyModel->DetachChild(model);
        RecordPartDetached(bodyModel, model);
        ReleaseRecorded(model);
        model = nullptr;
    }
    model = CreateModelInstance(gModelScene, damagedKind, cycleType);
    if (model && bodyModel) {
        bodyModel->AttachChild(model);
        model->SetPosition(mount[0], mount[1], mount[2]);
        RecordPartAttached(bodyModel, model);
    }
}

// Turns a mounted part into flying debris and returns the piece, or null if the part is already
// gone or no piece was made. The model passes to the debris; if none is spawned it is released
// here, and the member is cleared either way.
GameObject* Rocket::BreakOffSidePart(int32_t side) {
    if (side == (kSideLeft | kSideRight)) {
        GAME_ASSERT_AT(side != (kSideLeft | kSideRight), "rockHit", 685);
        side = kSideRight;
    }
    if (side != kSideLeft && side != kSideRight) return nullptr;
    int32_t& state = side == kSideLeft ? leftPartState : rightPartState;
    if (state == 0) return nullptr;
    ModelInstance*& model = side == kSideLeft ? leftPartModel : rightPartModel;
    Debris* piece = nullptr;
    if (model) {
        RecordModelDismounted(bodyModel, model);
        if (bodyModel) bodyModel->DetachChild(model);
        ReturnToSceneList(model);
        model->ResetPosition();
        piece = Debris::SpawnFromPart(model, this, 0.0f);
        if (!piece) ReleaseRecorded(model);
        model = nullptr;
        const int32_t sideRow = bodyGeometry->sidePartRow;
        // Losing the part relieves its own zone by a quarter, such as 0.8 to 0.6. Adding 4 picks
        // the right-hand zone of the same row.
        if (sideRow > 0) zoneDamage[sideRow + (side == kSideRight ? 4 : 0)] *= 0.75f;
    }
    state = 0;
    // The shadow follows what is still mounted: kind +1 with the left part gone, +2 with the right
    // gone, +3 with both gone.
    if (leftPartState == 0 && rightPartState == 0) {
        ReplaceShadow(kModelCycleShadow + 3);
    } else if (leftPartState == 0) {
        ReplaceShadow(kModelCycleShadow + 1);
    } else {
        ReplaceShadow(kModelCycleShadow + 2);
    }
    return piece;
}

void Rocket::BreakOffSideParts(int32_t mask) {
    if (mask & kSideLeft) {
        if (GameObject* piece = BreakOffSidePart(kSideLeft))
            static_cast<Debris*>(piece)->Launch(17);
    }
    if (mask & kSideRight) {
        if (GameObject* piece = BreakOffSidePart(kSideRight))
            static_cast<Debris*>(piece)->Launch(37);
    }
}

void Rocket::DamageBody() {
    if (bodyState != 2) return;
    bodyState = 1;
    ShowDamagedBody();
}

void Rocket::ShowDamagedBody() {
    if (bodyState == shownBodyState) return;
    // Remembering the state shown keeps the two models from being swapped a second time for the
    // same damage.
    shownBodyState = bodyState;
    if (!bodySwapModel || !damagedBodyModel) return;
    bodySwapModel->SwapModels(damagedBodyModel);
    RecordModelsSwapped(bodySwapModel, damagedBodyModel);
}

void Rocket::ReplaceShadow(int32_t kind) {
    ModelInstance* old = shadowModel;
    shadowModel = CreateModelInstance(gModelScene, kind, cycleType);
    if (old) ReleaseRecorded(old);
    if (shadowModel) RecordModelShown(shadowModel);
}
