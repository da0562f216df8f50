// The rider object: construction, factories, reset between levels, the control word,
// mounting, and its physics, bounds and collision overrides.
#include "match/rider.h"

#include "match/cable.h"
#include "match/frontServices.h"
#include "match/particlePool.h"
#include "match/playState.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/core/twnew.h"
#include "port/rwl/rwl.h"
#include "world/asAction.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/vecOps.h"

#include <cstdio>
#include <cstring>

// Holds the riders without owning them: the constructor appends and the destructor removes, so the
// list never keeps a destroyed rider.
IntrusiveList<ListNode> gRiders;

namespace {

const PooledClassRegistration kRiderPool(kPoolRiderRocket, sizeof(Rider));

constexpr float kLightMass = 25.0f;
constexpr float kHeavyMass = 75.0f;
constexpr uint16_t kOptionHideLocalRider = 0x2000;
constexpr int32_t kDustPoolSize = 40;

ModelInstance* MakeModel(int32_t kind, int32_t variant) {
    return CreateModelInstance(gModelScene, kind, variant);
}

} // namespace

// A type out of range asserts and then falls back to 0, which keeps the later kRiderVoiceSets
// lookup within its table.
Rider::Rider(int32_t type, const Vec3& where, float heading, int32_t isPlayer) {
    tag = FourCharTag("ride");
    if (type < 0 || type >= kRiderTypeCount) {
        GAME_ASSERT(type >= 0 && type < kRiderTypeCount);
        type = 0;
    }
    riderType = type;
    position = where;
    gRiders.Append(this);
    SetMassAndInertia(type == kRiderTypeHeavy ? kHeavyMass : kLightMass, 1.0f, 1.0f, 2.0f);
    health = 1.0f;
    ComputeFootSpeeds();
    SetPhaseFlags(kRiderPhaseFlags);
    mixer = new AnimationMixer(2);
    currentAnimation = kAnimNone;
    queuedAnimation = kAnimNone;
    victoryAnimation = kAnimVictory;

    // Only the model variant changes here. riderType keeps the real type, so mass and voice are
    // unaffected.
    int32_t variant = type;
    if (isPlayer && !IsNetworkGame() && (gOptionFlags & kOptionHideLocalRider)) {
        variant = kRiderTypeHeavy;
    }
    bodyModel = MakeModel(kModelRider, variant);
    standingShadow = MakeModel(kModelRiderShadow, 0);
    runningShadow = MakeModel(kModelRiderRunningShadow, 0);
    tumblingShadow = MakeModel(kModelRiderTumblingShadow, 0);
    shownShadow = tumblingShadow;

    // The turn is about the vertical z axis, and angles.z is set alongside it so that both forms
    // of the heading agree.
    if (heading != 0.0f) {
        RotateBy(MakeVec3(0.0f, 0.0f, 1.0f), heading);
        angles.z = heading;
    }
    SetCollisionSizes(0, 4);
    GoOnFoot(kFootReset);

    voiceSet = kRiderVoiceSets[type];
    // Voice set 0 is left to players; other riders who would get it use set 2.
    if (!isPlayer && voiceSet == 0) voiceSet = 2;
    if (gPreloadOnCreate && !gDemoLevel) {
        static const int32_t kLines[] = {28, 29, 31, 32, 34, 35, 36, 38, 39, 40, 41, 44};
        for (int32_t n : kLines) MarkSound(kVoiceSetSize * voiceSet + n);
    }
    // Creating any rider resets this global count, so riders must exist before finishers are
    // counted.
    gFinisherCount = 0;
}

// Cuts the links that other objects hold to this rider before its own parts are released. The
// rocket and controller are changed only if they still point here, since either may have been
// given to another rider.
Rider::~Rider() {
    gRiders.Remove(this);
    if (rocket && rocket->rider == this) rocket->rider = nullptr;
    rocket = nullptr;
    if (team) team->RemoveMember(this);
    if (controller && controller->rider == this) controller->rider = nullptr;
    for (Rider*& placed : gRacePlaces) {
        if (placed == this) placed = nullptr;
    }
    if (gLocalRider == this) gLocalRider = nullptr;
    delete particles;
    particles = nullptr;
    delete mixer;
    mixer = nullptr;
    ReleaseModelInstance(bodyModel);
    ReleaseModelInstance(standingShadow);
    ReleaseModelInstance(runningShadow);
    ReleaseModelInstance(tumblingShadow);
    ReleaseModelInstance(markerModel);
}

// A null record gives a type 0 rider of player kind 1. Only this factory creates the dust
// particles, so marker riders have none unless they are given some elsewhere.
Rider* Rider::CreateForPlayer(PlayerRecord* record) {
    int32_t type = record ? record->riderType : 0;
    if (type < 0 || type >= kRiderTypeCount) {
        std::printf("Warning: player rider type %d is out of range; type 0 is used\n", type);
        type = 0;
    }
    auto* rider = new Rider(type, MakeVec3(0.0f, 0.0f, 0.0f), 0.0f, 1);
    rider->playerKind = record ? record->playerKind : 1;
    rider->particles = new ParticlePool(kDustPoolSize);
    return rider;
}

Rider* Rider::CreateFromMarker(StartMarker* marker) {
    if (!marker) return nullptr;
    // A negative type means no rider and is skipped silently, while one that is too large is
    // reported. Neither is replaced by type 0 as in CreateForPlayer.
    if (marker->riderType < 0) return nullptr;
    if (marker->riderType >= kRiderTypeCount) {
        std::printf("Start marker rider type %d is out of range: no rider\n", marker->riderType);
        return nullptr;
    }
    return new Rider(marker->riderType, marker->position, marker->angles.z, 0);
}

// Brings a rider back to an unmounted, on-foot state for the next level. Name, player kind and
// controller are kept, but team membership is dropped and has to be set up again.
void Rider::Reset() {
    // Takes the head afresh on each pass because Remove changes it. The end's object pointer is
    // cleared too, so the cable end no longer refers to this rider.
    while (CableEnd* end = attachments.head) {
        end->object = nullptr;
        attachments.Remove(end);
        --attachmentCount;
        GAME_ASSERT_AT(attachmentCount >= 0, "base", 152);
        if (attachmentCount < 0) attachmentCount = 0;
    }
    followedHook = nullptr;
    tether = nullptr;
    health = 1.0f;
    StopRunningLoop();
    LeaveRocket();
    ShowShadowAgain();
    GoOnFoot(kFootReset);
    controlWord = 0;
    previousWord = 0;
    changedBits = 0;
    newlyPressedBits = 0;
    goalMark = 0;
    down = 0;
    noHighScore = 0;
    downTick = 0;
    currentGate = nullptr;
    nextGate = nullptr;
    farGateLogged = 0;
    if (team) team->RemoveMember(this);
}

// Longer names are cut to kRiderNameSize - 1 characters. The buffer is zeroed first, so a null
// text leaves an empty name and no old characters remain behind a shorter one.
void Rider::SetName(const char* text) {
    std::memset(name, 0, sizeof(name));
    if (!text) return;
    std::strncpy(name, text, kRiderNameSize - 1);
    name[kRiderNameSize - 1] = '\0';
}

void Rider::SetControlWord(uint32_t word) {
    previousWord = controlWord;
    controlWord = word;
    // XOR finds the bits that differ, and the AND below keeps those that are now set. Going from 5
    // to 6 gives changed bits 3 and newly pressed bits 2; the released bit 1 appears only in
    // changedBits.
    changedBits = word ^ previousWord;
    newlyPressedBits = word & changedBits;
    if (rocket) rocket->controlWord = word;
}

void Rider::ShowShadowAgain() {
    ShowRiderModel(shownShadow);
    hidden = 0;
}

void Rider::LeaveRocket() {
    // The rocket's side of the link is cleared first, while the pointer to it is still held.
    if (rocket) rocket->SetRider(nullptr);
    rocket = nullptr;
}

// With no cable ends attached only the placement is taken from the rocket; otherwise CopyState is
// used on the whole body.
void Rider::SnapToRocket() {
    if (!rocket) return;
    if (attachmentCount == 0) {
        position = rocket->position;
        orientation = rocket->orientation;
        rotation = rocket->rotation;
    } else {
        CopyState(rocket);
    }
}

// Needs a real rocket, because Upright is called on it without a test. The tumbling check has to
// come first, since the last line overwrites the state.
void Rider::Mount(Rocket* newRocket) {
    if (state == kRiderTumbling) goalMark = 0;
    StopRunningLoop();
    MountRocket(newRocket);
    newRocket->Upright();
    victoryRequest = 0;
    boostRequest = 0;
    lean = 0.0f;
    posture = 1;
    poseFrameCount = 0;
    PlayAnimation(kAnimStopped, 1.0f);
    state = kRiderRiding;
}

void Rider::MountTouchedRocket(Rocket* touched) {
    Mount(touched);
}

// A null rocket means dismount: the link is dropped and the shadow shown again, but the rider's
// state is not changed here.
void Rider::PlaceOnRocket(Rocket* newRocket) {
    if (!newRocket) {
        LeaveRocket();
        ShowShadowAgain();
        return;
    }
    Mount(newRocket);
    SnapToRocket();
}

void Rider::MountRocket(Rocket* newRocket) {
    if (!newRocket) return;
    // The link is made only for a rider without a rocket, so LeaveRocket must run before a change
    // to another one. The hidden flag is worked out in either case.
    if (!rocket) {
        rocket = newRocket;
        newRocket->SetRider(this);
    }
    int localHidden =
        !IsNetworkGame() && this == gLocalRider && (gOptionFlags & kOptionHideLocalRider);
    // Stays set after dismounting; of the code here only Reset clears it.
    if (localHidden) noHighScore = 1;
    // Also decides cable contact: a hidden rider is skipped by both CheckCableCrossing and
    // IntersectCableSegment.
    hidden = ((newRocket->cycleType == 4 && riderType == kRiderTypeHeavy) || localHidden) ? 1 : 0;
    HideRiderModel(shownShadow);
}

void Rider::CopyRocketState() {
    if (rocket) CopyState(rocket);
}

// While riding, tumbling or jostling the point is the position itself; in the default case it lies
// one up axis above, so (10, 5, 0) standing upright gives (10, 5, 1). When getting up, out may
// stay unwritten, so the caller must fill it beforehand.
void Rider::GetFocusPoint(Vec3* out) {
    switch (state) {
    case kRiderRiding:
    case kRiderTumbling:
    case kRiderJostling:
        *out = position;
        return;
    case kRiderGettingUp: {
        // The chest part (tag 14) of the posed body model; without one the caller's point.
        port::rwl::RwlClump* clump = bodyModel ? bodyModel->ChooseDetailClump() : nullptr;
        port::rwl::RwlClump* head = clump ? port::rwl::RwlFindTaggedClump(clump, 14) : nullptr;
        if (!head) return;
        port::rwl::RwlMatrix* matrix = port::rwl::RwlGetScratchMatrix();
        if (!port::rwl::RwlGetClumpWorldMatrix(head, matrix)) return;
        *out = MakeVec3(port::rwl::RwlGetMatrixElement(matrix, 3, 0),
                        port::rwl::RwlGetMatrixElement(matrix, 3, 1),
                        port::rwl::RwlGetMatrixElement(matrix, 3, 2));
        return;
    }
    default: {
        Vec3 up;
        GetUpAxis(&up);
        *out = Add(position, up);
        return;
    }
    }
}

void Rider::ApplyForces(int) {
    if (state != kRiderTumbling && state != kRiderJumping) return;
    forceSum.z += mass * -9.81f;
    // Drag grows with speed and, like gravity, with mass, so mass cancels out: a fall levels off
    // near 9.81 / 0.66, about 14.9 units per second, for light and heavy riders alike.
    forceSum = Add(forceSum, Scale(velocity, mass * -0.66f));
    torqueSum = Add(torqueSum, Scale(angularVelocity, mass * -0.5f));
}

namespace {

// States in which the rider's own velocity moves it. In the others the integration steps leave its
// position alone.
int MovesItself(int32_t state) {
    return state == kRiderTumbling || state == kRiderOnFoot || state == kRiderJumping;
}

} // namespace

// First half of a midpoint step: it saves the state and advances by 1/120 s, after which
// IntegrateFullStep goes from the saved state over the full 1/60 s. The two must run in that
// order.
void Rider::IntegrateHalfStep() {
    if (MovesItself(state)) {
        SaveAndIntegrate(1.0f / 120.0f);
        return;
    }
    // Forces gathered while not moving on its own are thrown away; otherwise they would build up
    // and act at once when the rider next tumbles or jumps.
    forceSum = MakeVec3(0.0f, 0.0f, 0.0f);
    torqueSum = forceSum;
}

void Rider::IntegrateFullStep() {
    if (MovesItself(state)) {
        IntegrateFromSaved(1.0f / 60.0f);
        return;
    }
    forceSum = MakeVec3(0.0f, 0.0f, 0.0f);
    torqueSum = forceSum;
}

void Rider::PrepareCollision() {
    if (state == kRiderRiding || state == kRiderJostling) SnapToRocket();
    UpdateBounds();
}

void Rider::FinishCollision() {
    // Snapped again after the collisions so that the rider follows any push its rocket received,
    // and before the bounds are taken from the position.
    if (state == kRiderRiding || state == kRiderJostling) SnapToRocket();
    UpdateBounds();
    // The tether is killed on the first collision finish at or after its expiry tick, and the
    // pointer is dropped with it.
    if (tether && gTickCount >= tetherExpiry) {
        tether->Kill();
        tether = nullptr;
    }
}

void Rider::UpdateBounds() {
    CollisionBox box;
    box.SetAroundPoint(position, 2.0f);
    if (state == kRiderOnFoot) {
        // These heights are absolute, measured from the ground at z = 0 and not from the rider's
        // position.
        box.minZ = 0.0f;
        box.maxZ = 4.0f;
    } else if (state == kRiderLying) {
        box.minZ = 0.0f;
        box.maxZ = 2.0f;
    }
    RenewBounds(box, true);
}

void Rider::ComputeWorldBoxes(CollisionState* transform) {
    if (!transform->spheres || sphereCount < 1) return;
    float r = (state == kRiderTumbling && attachmentCount == 0) ? 0.1f : 0.25f;
    float h = state == kRiderTumbling ? 0.75f : 1.5f;
    Vec3 up = transform->rotation.Row(2);
    Vec3 centre = Add(transform->position, Scale(up, h - r));
    Vec3 step = Scale(up, -0.334f);
    for (int32_t i = 0; i < sphereCount; ++i) {
        transform->spheres[i].Set(centre, r);
        centre = Add(centre, step);
    }
    // The spheres share one radius and lie on a straight line, so the boxes of the first and last
    // enclose those between.
    transform->box = transform->spheres[0].box;
    transform->box.AddBox(transform->spheres[sphereCount - 1].box);
    // Either end renews the sweep bounds: another object's test may build the current spheres
    // before the previous ones, and the bounds would keep the coarse box of the step's start,
    // whose floor push-out lifts a rider low in the air back up every tick.
    SpanSweepBounds();
    transform->spheresValid = 1;
}

void Rider::CollideWithWorld() {
    // Gates and goals are tested before the returns below, so they count for mounted riders and
    // for those on foot.
    if (gGameMode == kModeRace) {
        if (Gate* gate = Gate::FindCrossed(sweepBounds, previous.position, position)) {
            PassGate(gate);
        }
    }
    if (gGameMode == kModeBall && goalMark) {
        if (TestRiderInGoal(this)) goalMark = 0;
    }
    // A mounted rider takes no part in the world, bomb and rider collisions below; only cables are
    // checked, and only while it is visible.
    if (state == kRiderRiding || state == kRiderJostling) {
        if (!hidden) CheckCableCrossing();
        return;
    }
    if (state == kRiderOnFoot || state == kRiderJumping) {
        if (Rocket* touched = FindEmptyRocketTouched(this, sweepBounds)) {
            if (!touched->rider) {
                Mount(touched);
                // Mounting changes state and position source, so the rest of the on-foot collision
                // work is skipped for this step.
                return;
            }
        }
    }
    if (!movedFlag) return;
    CollideBoxesWithWorld(this, sweepBounds, 0.33f);
    CollideRiderWithBombs(this, sweepBounds);
    CollideRiderWithRiders(this, sweepBounds);
    PushBoxesOutOfWorld(this, sweepBounds);

    // Dust is considered on every fourth tick only, for a tumbling rider that has a particle pool.
    if (state != kRiderTumbling || !particles || gTickCount % 4 != 0) return;
    if (!current.spheresValid) ComputeWorldBoxes(&current);
    for (int32_t i = 0; i < sphereCount; ++i) {
        const CollisionSphere& sphere = current.spheres[i];
        // Skips spheres whose underside is more than 0.1 above the ground plane z = 0.
        if (sphere.centre.z > sphere.radius + 0.1f) continue;
        Vec3 ground = sphere.centre;
        ground.z = 0.0f;
        Vec3 pointVelocity;
        GetPointVelocity(&pointVelocity, ground);
        float horizontal = pointVelocity.x * pointVelocity.x + pointVelocity.y * pointVelocity.y;
        // Compares squared speed, so the threshold is 2 units per second: a ground velocity of
        // (1.5, 1.5) gives 4.5 and raises dust.
        if (horizontal > 4.0f) particles->EmitDust(this, ground, velocity, 8);
        // Only the first sphere near the ground is used, even if it was too slow, so there is at
        // most one burst per rider and tick.
        break;
    }
}

// The cables of the rider's own rocket never hit it. The spheres are rebuilt on demand, since this
// can be called before they have been computed for the current state.
int Rider::IntersectCableSegment(CableSegment* segment) {
    if (!segment || !segment->cable) return 0;
    if (rocket && segment->cable->owner == rocket) return 0;
    if (hidden) return 0;
    if (!current.spheresValid) ComputeWorldBoxes(&current);
    return FindNearestSphereHit(segment, current.spheres, sphereCount) > 0 ? 1 : 0;
}

// ---- the world core's reach into riders (world/matchServices.h)

Rider* CreateRiderFromMarker(StartMarker* marker) {
    return Rider::CreateFromMarker(marker);
}

// A null rocket is passed on and takes the rider off its present one.
void PlaceRiderOnRocket(Rider* rider, Rocket* rocket) {
    if (rider) rider->PlaceOnRocket(rocket);
}

void StartRiderAtMarker(Rider* rider, StartMarker* marker) {
    if (rider) rider->StartAtMarker(marker);
}

void ResetRider(Rider* rider) {
    if (rider) rider->Reset();
}

RigidBody* RiderBody(Rider* rider) {
    return rider;
}

// The tag identifies the real class and so makes the cast valid. For a rocket the result is its
// rider, which is null when nobody is on it.
Rider* RiderOfObject(GameObject* object) {
    if (!object) return nullptr;
    if (object->tag == FourCharTag("ride")) return static_cast<Rider*>(object);
    if (object->tag == FourCharTag("rock")) return static_cast<Rocket*>(object)->rider;
    return nullptr;
}

void SetRiderControlWord(Rider* rider, uint32_t word) {
    if (rider) rider->SetControlWord(word);
}

Controller* RiderController(Rider* rider) {
    return rider ? rider->controller : nullptr;
}

void SetRiderController(Rider* rider, Controller* controller) {
    if (rider) rider->controller = controller;
}

void CopyRiderRocketState(Rider* rider) {
    if (rider) rider->CopyRocketState();
}

int RiderRidesRocket(Rider* rider, Rocket* rocket) {
    // The rocket's link alone is not enough: the rider must also be riding or jostling, so one who
    // is linked but tumbling gives 0.
    if (!rider || !rocket || rocket->rider != rider) return 0;
    return rider->state == kRiderRiding || rider->state == kRiderJostling ? 1 : 0;
}

void RiderPassGate(Rider* rider, Gate* gate) {
    if (rider) rider->PassGate(gate);
}
