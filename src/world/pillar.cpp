/*
 * Builds pillars from level records or from a bare type, gives them collision cylinders and
 * models, and lets some types act on the cables hooked to them. Both creators fill in type and
 * position before Init, which takes the size, the colliders and the base model from them. The
 * mount bits left after creation decide which mount models BuildModels attaches. Update advances
 * the spin, PlaceModel adds it to the heading, and WindCable moves a cable end along the post.
 */
#include "world/pillar.h"

#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "world/arena.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/gate.h"
#include "world/matchServices.h"

namespace {
// Pillars share the exact-size pool of the arena pieces.
const PooledClassRegistration kPillarPool(kPoolArenaPiece, sizeof(Pillar));
} // namespace

IntrusiveList<ListNode> gPillars;

const PillarType kPillarTypes[kPillarTypeCount] = {
    {6.0f, 0.5f, 101}, {6.0f, 0.5f, 107}, {0.5f, 0.5f, 102}, {6.0f, 0.5f, 103},
    {6.0f, 0.5f, 104}, {6.0f, 0.5f, 105}, {6.0f, 0.5f, 106},
};
const float kPillarMountHeights[3] = {1.41f, 3.72f, 5.85f};

// Types outside the table use row 0, so CreateFromRecord can keep a record's type unchecked: type
// 9 gets the size and model of type 0.
const PillarType& PillarTypeRow(int32_t type) {
    return type >= 0 && type < kPillarTypeCount ? kPillarTypes[type] : kPillarTypes[0];
}

namespace {
constexpr uint32_t kBodyFlags =
    kColliderStopsObjects | kColliderStopsCableRays | kColliderStopsCableSegments;
// Leaves out cable rays, because Init gives the short type a second cylinder for them.
constexpr uint32_t kShortBodyFlags = kColliderStopsObjects | kColliderStopsCableSegments;
constexpr int32_t kSpinningBaseModelKind = 109;
constexpr int32_t kSurfaceBaseModelKind = 110; // + surface code

bool IsSpinning(int32_t type) {
    return type == kPillarTypeWinding || type == kPillarTypeReeling;
}
} // namespace

Pillar* Pillar::CreateFromStream(Stream* stream, float heading) {
    return CreateFromStreamRecord(stream, &CreateFromRecord, heading);
}

Pillar* Pillar::CreateFromRecord(const PillarRecord& record, float heading) {
    auto* pillar = new Pillar;
    pillar->tag = FourCharTag("pill");
    pillar->position = record.position;
    pillar->angles.z = heading;
    pillar->type = record.type;
    pillar->mounts = record.mounts;
    for (int i = 0; i < 3; ++i) {
        if (!(record.mounts & (1 << i))) continue;
        // A refused turret record leaves its mount empty.
        if (record.turrets[i].refused) {
            // Clearing the bit also keeps BuildModels from adding a mount model here.
            pillar->mounts &= ~(1 << i);
            continue;
        }
        // Starts from the current heading, so a turret at mount 1 sees what mount 0 left behind.
        float turretHeading = pillar->angles.z;
        HarpoonTurret* turret =
            CreateMountedTurret(record.turrets[i], pillar, kPillarMountHeights[i], &turretHeading);
        pillar->mountSlots[i].turret = turret;
        // The last mounted turret sets the pillar's heading.
        if (turret) pillar->angles.z = turretHeading;
    }
    pillar->Init();
    return pillar;
}

Pillar* Pillar::Create(int32_t type, const Vec3& at) {
    if (type < 0 || type >= kPillarTypeCount) type = 0;
    auto* pillar = new Pillar;
    pillar->tag = FourCharTag("pill");
    pillar->position = at;
    pillar->type = type;
    pillar->Init();
    return pillar;
}

void Pillar::Init() {
    gPillars.Append(this);
    lit = 0;
    height = PillarTypeRow(type).height;
    radius = PillarTypeRow(type).radius;
    spin = 0.0f;
    cylinder.Set(position, radius, height);
    if (type == kPillarTypeShort) {
        AddCylinderCollider(&cylinder, this, kShortBodyFlags);
        // The short post is only 0.5 high, so cable rays test a cylinder 5.0 high instead, while
        // objects and cable segments still meet the low one. AdjustCableContact then caps the hit
        // point at the pillar's real height.
        cableCylinder = new CollisionCylinder;
        cableCylinder->Set(position, radius, kPillarCableCylinderHeight);
        AddCylinderCollider(cableCylinder, this, kColliderStopsCableRays);
    } else {
        AddCylinderCollider(&cylinder, this, kBodyFlags);
    }
    BuildModels();
    if (IsSpinning(type)) SetPhaseFlags(0x201);
}

Pillar::~Pillar() {
    // The collision lists were given pointers to these cylinders, so both are taken out before
    // their memory goes.
    RemoveCylinderCollider(&cylinder);
    if (cableCylinder) {
        RemoveCylinderCollider(cableCylinder);
        delete cableCylinder;
        cableCylinder = nullptr;
    }
    gPillars.Remove(this);
    ReleaseModels();
}

void Pillar::ReleaseModels() {
    for (Mount& mount : mountSlots) {
        if (!mount.model) continue;
        // Detached before release, so that the main model does not keep a pointer to a freed
        // child.
        if (mainModel) mainModel->DetachChild(mount.model);
        ReleaseModelInstance(mount.model);
        mount.model = nullptr;
    }
    ReleaseModelInstance(mainModel);
    ReleaseModelInstance(baseModel);
    mainModel = nullptr;
    baseModel = nullptr;
}

// Replaces all models from the current type, lit flag and mount bits, so it can be called again
// after any of them changes. The lit model applies to the gate type alone.
void Pillar::BuildModels() {
    ReleaseModels();
    int32_t mainKind = PillarTypeRow(type).modelKind;
    if (type == kPillarTypeGate && lit) mainKind = kPillarLitModelKind;
    mainModel = CreateModelInstance(gModelScene, mainKind, 0);
    int32_t baseKind = kSpinningBaseModelKind;
    if (!IsSpinning(type)) {
        int32_t surface = GetArenaSurfaceAt(Vec2{position.x, position.y});
        // A code the floor models do not know is grass.
        if (surface < 0 || surface > 2) surface = 0;
        baseKind = kSurfaceBaseModelKind + surface;
    }
    baseModel = CreateModelInstance(gModelScene, baseKind, 0);
    PlaceModel();
    if (!mainModel) return;
    for (int i = 2; i >= 0; --i) {
        if (!(mounts & (1 << i))) continue;
        ModelInstance* mount = CreateModelInstance(gModelScene, kPillarMountModelKind, 0);
        mountSlots[i].model = mount;
        if (!mount) continue;
        mainModel->AttachChild(mount);
        // The height is relative to the main model the mount hangs on, which is why PlaceModel
        // places only the main and base models.
        mount->SetPosition(0.0f, 0.0f, kPillarMountHeights[i]);
    }
}

void Pillar::SetLit(int32_t on) {
    if (lit == on) return;
    lit = on;
    BuildModels();
}

void Pillar::Update() {
    if (type == kPillarTypeWinding) {
        spin += 3.0f;
    } else if (type == kPillarTypeReeling) {
        spin += 6.0f;
    } else {
        return;
    }
    // One subtraction is enough, as a step is at most 6 degrees: 360 + 6 = 366 becomes 6. Exactly
    // 360 is left as it is.
    if (spin > 360.0f) spin -= 360.0f;
}

void Pillar::PlaceModel() {
    if (mainModel) {
        mainModel->scale = Vec3{1.0f, 1.0f, 1.0f};
        mainModel->angles = Vec3{0.0f, 0.0f, spin + angles.z};
        mainModel->position = position;
    }
    if (baseModel) {
        baseModel->scale = Vec3{1.0f, 1.0f, 1.0f};
        baseModel->angles = Vec3{0.0f, 0.0f, angles.z};
        // The base stays on the floor at height 0 whatever the pillar's own height, and does not
        // turn with the spin.
        baseModel->position = Vec3{position.x, position.y, 0.0f};
    }
}

int Pillar::AdjustCableContact(CableSegment* hit, ColliderEntry*) {
    if (hit && hit->hitPoint.z > height) hit->hitPoint.z = height;
    return 1;
}

void Pillar::AddAttachment(CableEnd* end) {
    GameObject::AddAttachment(end);
    if (type == kPillarTypeReeling && end->cable) StartCableWinding(end->cable);
    // The tag check must come before the cast, since the owner need not be a gate.
    if (owner && owner->tag == FourCharTag("gate")) static_cast<Gate*>(owner)->OnCableAttached(end);
}

// Takes the far end's previous and current directions from the fixed end, seen from above, and
// turns the angle between them into a height change of the fixed end.
void Pillar::WindCable(CableEnd* fixedEnd, CableEnd* farEnd) {
    if (type != kPillarTypeWinding || !fixedEnd || !farEnd) return;
    Vec2 a{farEnd->previousWorldPoint.x - fixedEnd->worldPoint.x,
           farEnd->previousWorldPoint.y - fixedEnd->worldPoint.y};
    Vec2 b{farEnd->worldPoint.x - fixedEnd->worldPoint.x,
           farEnd->worldPoint.y - fixedEnd->worldPoint.y};
    // An end that stands on the fixed end's point has no angle: it winds nothing.
    if (Vec2LengthSquared(a) == 0.0f || Vec2LengthSquared(b) == 0.0f) return;
    // The angle has no sign, so the cross product supplies the direction. An angle of 24 gives 0.1
    // of height: down when the far end went counter-clockwise, up when clockwise.
    float t = Vec2AngleBetween(a, b) / 240.0f;
    if (a.x * b.y - a.y * b.x > 0.0f) t = -t;
    float oldHeight = fixedEnd->localPoint.z;
    float h = oldHeight + t;
    // Winding off either end drops the cable. On a post 6.0 high, 5.95 + 0.1 is held at 6.0 and
    // the cable removed; reaching the top exactly removes it too, while exactly 0 keeps it.
    if (h < 0.0f) {
        h = 0.0f;
        if (fixedEnd->cable) RemoveCable(fixedEnd->cable);
    } else if (h >= height) {
        h = height;
        if (fixedEnd->cable) RemoveCable(fixedEnd->cable);
    }
    // The velocity is the height change of this call, after clamping. Local and world heights
    // change together, because the next call starts from the local one.
    fixedEnd->worldVelocity.z = h - oldHeight;
    fixedEnd->localPoint.z = h;
    fixedEnd->worldPoint.z = position.z + h;
}
