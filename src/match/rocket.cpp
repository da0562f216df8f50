// The rocket cycle object: construction, the per-tick update, collisions by tag and the wreck.
#include "match/rocket.h"

#include "match/cable.h"
#include "match/combatScore.h"
#include "match/hook.h"
#include "match/particlePool.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocketModels.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/core/twnew.h"
#include "platform/input/forceFeedback.h"
#include "platform/sound/rAudio.h"
#include "world/animationLibrary.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/painter.h"
#include "world/replayRecorder.h"
#include "world/smoke.h"
#include "world/vecOps.h"

#include <cstdio>

// Builds a rocket cycle, runs it through each tick and wrecks or destroys it, with this list
// holding the cycles from Init to the destructor. Update turns the control word into engine state
// and controls; the integration steps then move the cycle from a saved state, and CollideWithWorld
// resolves what it met. Contacts come together in OnHitBy, which deals damage, may throw the rider
// and applies the impulse. Explode handles the wreck and leaves the cycle in play with part of its
// damage taken off.
IntrusiveList<ListNode> gRockets;

namespace {

const PooledClassRegistration kRocketPool(kPoolRiderRocket, sizeof(Rocket));

constexpr uint32_t kRocketPhaseFlags = 0x34f;
// IntegrateHalfStep saves the state and advances half a tick; IntegrateFullStep starts over from
// that saved state with the whole tick.
constexpr float kTick = 1.0f / 60.0f;
constexpr float kHalfTick = 1.0f / 120.0f;
// These bits act as one-time requests: ConsumeOptionBits grants what they stand for and clears
// them.
constexpr uint32_t kOptionCoolant = 0x1000;
constexpr uint32_t kOptionLawnAnchor = 0x800;
constexpr uint32_t kOptionClaw = 0x400;
constexpr uint32_t kOptionProbe = 0x200;
constexpr int32_t kModelRenderHidden = 2;

// A cycle or hook kind from outside (a level file's option word): 0-5, else 0.
int32_t KindOrZero(int32_t kind) {
    return kind >= 0 && kind <= 5 ? kind : 0;
}

// The other end of a cable end's cable.
CableEnd* OtherEnd(CableEnd* end) {
    Cable* cable = end->cable;
    if (!cable) return nullptr;
    // The ends are members of the cable, so comparing addresses is enough; an end that is not endA
    // is taken to be endB.
    return end == &cable->endA ? &cable->endB : &cable->endA;
}

bool IsStaticObject(GameObject* object) {
    // Static means having no rigid body. Null is not static, so a cable end holding nothing does
    // not lift the height cap in CollideWithWorld.
    return object && !object->AsRigidBody();
}

} // namespace

// ---- construction

Rocket::Rocket(int32_t type, GameObject* placement) {
    // The type indexes the geometry and cycle tables, so a bad one is replaced by 0 before
    // anything reads them.
    if (type < 0 || type >= kCycleTypeCount) {
        GAME_ASSERT(type >= 0 && type < kCycleTypeCount);
        type = 0;
    }
    cycleType = type;
    if (placement) {
        position = placement->position;
        heading = placement->angles.z;
    }
    StartMarker* marker = nullptr;
    // The tag is checked before the cast, since a placement can be any object. Without a start
    // marker the default hook and cable kinds stay as they are.
    if (placement && placement->tag == FourCharTag("mark")) {
        marker = static_cast<Marker*>(placement)->AsStart();
    }
    // The start marker's four option words: left hook, right hook, left cable, right cable.
    if (marker) {
        defaultHookKinds[0] = KindOrZero(marker->optionWords[0]);
        defaultHookKinds[1] = KindOrZero(marker->optionWords[1]);
        defaultCableKinds[0] = KindOrZero(marker->optionWords[2]);
        defaultCableKinds[1] = KindOrZero(marker->optionWords[3]);
    }
    // Type 4 fills in claws and barbed cables wherever the kind is still 0, which includes marker
    // words that KindOrZero refused. This must come before Init, which copies the defaults into
    // the kinds in use.
    if (cycleType == 4) {
        for (int side = 0; side < 2; ++side) {
            if (defaultHookKinds[side] == 0) defaultHookKinds[side] = kHookClaw;
            if (defaultCableKinds[side] == 0) defaultCableKinds[side] = kCableBarbed;
        }
    }
    Init();
}

// Brings the cycle to its starting state, then creates its models, pools and smoke. The
// constructor must have set the type, position, heading and default kinds first. Model creation
// may fail: each result is tested before use, and parts are attached only if there is a body.
void Rocket::Init() {
    rider = nullptr;
    bodyModel = leftPartModel = rightPartModel = nullptr;
    leftExhaustModel = rightExhaustModel = nullptr;
    bodySwapModel = damagedBodyModel = shadowModel = nullptr;
    cables[0] = cables[1] = nullptr;
    // State 2 is a whole part or body; damage lowers it to 1, and a side part that breaks off goes
    // to 0.
    leftPartState = rightPartState = 2;
    leftExhaustState = rightExhaustState = 2;
    bodyState = shownBodyState = 2;
    tag = FourCharTag("rock");
    leanInput = pitchInput = 0.0f;
    for (float& damage : zoneDamage) damage = 0.0f;
    damageLevel = 0.0f;
    engineHeat = 0.0f;
    engineState = kEngineOff;
    previousEngineState = 0;
    engineVoice = windVoice = nullptr;
    posture = kCycleTypeTable[cycleType].posture;
    controlWord = previousWord = changedBits = newlyPressedBits = 0;
    coat = kCoatNone;
    coatTicksLeft = 0;
    thrustSurge = 0;
    resting = 1;

    gRockets.Append(this);

    LoadHandling();
    SetupBodyGeometry();

    // The turn is about the vertical axis, so it does not alter the height found when the geometry
    // was set up.
    if (heading != 0.0f) RotateBy(MakeVec3(0.0f, 0.0f, 1.0f), heading);

    const CycleTypeRecord& type = kCycleTypeTable[cycleType];
    launchSpeed = 60.0f;
    flameKind = 0;
    for (ModelInstance*& flame : flameModels) flame = nullptr;
    // Bounded by the type's exhaust count and by the size of the flame array; slots beyond that
    // stay null, so later loops test each one.
    for (int32_t i = 0; i < type.exhaustCount && i < kMaxExhausts; ++i) {
        flameModels[i] = CreateModelInstance(gModelScene, kModelFlame, type.flameSize);
        if (flameModels[i]) {
            flameModels[i]->SetPosition(type.exhausts[i][0], type.exhausts[i][1],
                                        type.exhausts[i][2]);
        }
    }

    bodyModel = CreateModelInstance(gModelScene, kModelCycleBody, cycleType);
    // ShowDamagedBody swaps this model with the damaged one, which is made below in advance so
    // that the change needs no new model.
    bodySwapModel = bodyModel;
    rightPartModel = CreateModelInstance(gModelScene, kModelRightPart, cycleType);
    leftPartModel = CreateModelInstance(gModelScene, kModelLeftPart, cycleType);
    rightExhaustModel = CreateModelInstance(gModelScene, kModelRightExhaust, cycleType);
    leftExhaustModel = CreateModelInstance(gModelScene, kModelLeftExhaust, cycleType);
    if (bodyModel) {
        if (rightPartModel) {
            bodyModel->AttachChild(rightPartModel);
            rightPartModel->SetPosition(type.rightMount[0], type.rightMount[1], type.rightMount[2]);
        }
        if (leftPartModel) {
            bodyModel->AttachChild(leftPartModel);
            leftPartModel->SetPosition(type.leftMount[0], type.leftMount[1], type.leftMount[2]);
        }
        if (rightExhaustModel) bodyModel->AttachChild(rightExhaustModel);
        if (leftExhaustModel) bodyModel->AttachChild(leftExhaustModel);
    }
    damagedBodyModel = CreateModelInstance(gModelScene, kModelDamagedBody, cycleType);
    shadowModel = CreateModelInstance(gModelScene, kModelCycleShadow, cycleType);

    for (int side = 0; side < 2; ++side) {
        cables[side] = nullptr;
        cableStates[side] = 0;
        // The kinds in use are copies, so a cheat that changes them leaves the defaults intact. A
        // count of 9999 means no limit.
        cableKinds[side] = defaultCableKinds[side];
        hookKinds[side] = defaultHookKinds[side];
        launcherHookModels[side] = nullptr;
        usesLeft[side] = 9999;
    }

    coatSprayPool = new ParticlePool(40);
    coatSprayPool->InitSpray(40);
    dustPool = new ParticlePool(40);
    smokeEmitter = new SmokeEmitter(this);

    SetPhaseFlags(kRocketPhaseFlags);

    if (gPreloadOnCreate) PreloadModels();
}

// Creates each model the cycle may need later and releases it at once. It reads the cable and hook
// kinds and the posture, so Init calls it last.
void Rocket::PreloadModels() {
    static const int32_t kKinds[] = {11, 13, 12, 14, 18, 16, 17};
    for (int32_t kind : kKinds) ReleaseModel(CreateModelInstance(gModelScene, kind, cycleType));
    for (int32_t type = 0; type < kCycleTypeCount; ++type) {
        ReleaseModel(CreateModelInstance(gModelScene, kModelWreckPiece + type, 0));
    }
    ReleaseModel(CreateModelInstance(gModelScene, kModelExplosion, 0));
    ReleaseModel(CreateModelInstance(gModelScene, kModelRightCable + cableKinds[1], 0));
    ReleaseModel(CreateModelInstance(gModelScene, kModelLeftCable + cableKinds[0], 0));
    ReleaseModel(CreateModelInstance(gModelScene, kModelCableShadow, 0));
    ReleaseModel(CreateModelInstance(gModelScene, kModelHook + hookKinds[1], 0));
    ReleaseModel(CreateModelInstance(gModelScene, kModelHook + hookKinds[0], 0));
    // Mounted animations lie in sets of equal size, one per posture: posture 0 starts at the first
    // mounted animation, posture 1 one whole set later.
    const int32_t firstAnimation = kFirstMountedAnimation + kMountedAnimationSetSize * posture;
    PreloadAnimations(firstAnimation, firstAnimation + 25);
    if (!gDemoLevel) {
        MarkSound(17 + kCycleTypeTable[cycleType].soundSet);
        MarkSound(99);
        MarkSound(0);
        MarkSound(100);
        MarkSound(kCableSoundByKind[cableKinds[0]]);
        MarkSound(kCableSoundByKind[cableKinds[1]]);
    }
}

Rocket::~Rocket() {
    for (ModelInstance*& flame : flameModels) {
        if (!flame) continue;
        // Flames are taken off the body only if the engine is running, and this is recorded while
        // both models still exist.
        if (engineState != kEngineOff && bodyModel) {
            bodyModel->DetachChild(flame);
            RecordPartDetached(bodyModel, flame);
        }
    }
    if (engineVoice) engineVoice->Stop();
    if (windVoice) windVoice->Stop();
    engineVoice = windVoice = nullptr;
    delete coatSprayPool;
    delete dustPool;
    delete smokeEmitter;
    coatSprayPool = dustPool = nullptr;
    smokeEmitter = nullptr;
    for (ModelInstance*& flame : flameModels) {
        ReleaseModel(flame);
        flame = nullptr;
    }
    for (ModelInstance*& hook : launcherHookModels) {
        ReleaseModel(hook);
        hook = nullptr;
    }
    ModelInstance* parts[] = {leftPartModel, rightPartModel, leftExhaustModel, rightExhaustModel};
    for (ModelInstance* part : parts) {
        // Parts come off the body before they are released, and the body itself is released only
        // after all its children have been dealt with.
        if (part && bodyModel) bodyModel->DetachChild(part);
        ReleaseModel(part);
    }
    // The rider's model stays the rider's.
    if (bodyModel) {
        // The rider's model hangs under the body while mounted, so it must be detached before the
        // body is released below.
        if (ModelInstance* riderModel = bodyModel->FindChildOfKind(kModelRiderBody)) {
            bodyModel->DetachChild(riderModel);
        }
    }
    ReleaseModel(bodyModel);
    // Guards against releasing one model twice should both pointers name the same one.
    if (damagedBodyModel != bodyModel) ReleaseModel(damagedBodyModel);
    ReleaseModel(shadowModel);
    // The rider's link is cleared only if it still points here; a rider who has moved to another
    // cycle keeps that one.
    if (rider && rider->rocket == this) rider->rocket = nullptr;
    gRockets.Remove(this);
}

// The constructor already takes position and heading from the marker. PlaceAtObject then sets them
// again and pushes the turned cycle out of the floor.
Rocket* Rocket::Create(int32_t type, StartMarker* marker) {
    auto* rocket = new Rocket(type, marker);
    if (marker) rocket->PlaceAtObject(marker);
    return rocket;
}

Rocket* Rocket::CreateFromMarker(StartMarker* marker) {
    if (!marker) return nullptr;
    // A negative type means the marker wants no cycle and is passed over silently. A type past the
    // table is reported and counted, and no cycle is made either.
    if (marker->cycleType < 0) return nullptr;
    if (marker->cycleType >= kCycleTypeCount) {
        std::fprintf(stderr,
                     "Level start marker at (%.2f, %.2f) names cycle type %d (0-9 exist): no "
                     "cycle is made there.\n",
                     static_cast<double>(marker->position.x),
                     static_cast<double>(marker->position.y), marker->cycleType);
        ++gLevelParseReport.refusedCycleMarkers;
        return nullptr;
    }
    return Create(marker->cycleType, marker);
}

// Unlike CreateFromMarker, a bad type still yields a cycle, of type 0. A missing record also gives
// type 0.
Rocket* Rocket::CreateForPlayer(PlayerRecord* record, StartMarker* marker) {
    int32_t type = record ? record->cycleType : 0;
    if (type < 0 || type >= kCycleTypeCount) {
        std::fprintf(
            stderr, "Warning: a player's cycle type %d is not one of 0-9; type 0 is used.\n", type);
        type = 0;
    }
    return Create(type, marker);
}

Rocket* CreateRocketFromMarker(StartMarker* marker) {
    return Rocket::CreateFromMarker(marker);
}

Rocket* CreateRocketForPlayer(PlayerRecord* record, StartMarker* marker) {
    return Rocket::CreateForPlayer(record, marker);
}

// ---- rider, engine, queries

int Rocket::IsLocalPlayer() const {
    // A cycle without a rider is never the local player's.
    return rider && rider->playerKind == kPlayerKindLocal;
}

int Rocket::HasLocalFeedback() const {
    return gForceFeedback && IsLocalPlayer();
}

void Rocket::SetRider(Rider* newRider) {
    if (newRider) {
        // The rider is stored first because HasLocalFeedback reads it to decide whether this is
        // the local player. Only the cycle's side of the link is set here, not the rider's pointer
        // back.
        rider = newRider;
        if (HasLocalFeedback()) StartRideForces();
        ModelInstance* riderModel = rider->bodyModel;
        if (riderModel && bodyModel) {
            TakeOffSceneList(riderModel);
            bodyModel->AttachChild(riderModel);
            const float* seat = kCycleTypeTable[cycleType].seat;
            riderModel->SetPosition(seat[0], seat[1], seat[2]);
            RecordModelMounted(bodyModel, riderModel);
        }
        return;
    }
    // Must run before the rider is cleared below, or HasLocalFeedback would say no and the forces
    // would go on.
    if (HasLocalFeedback()) StopForces();
    if (bodyModel) {
        if (ModelInstance* riderModel = bodyModel->FindChildOfKind(kModelRiderBody)) {
            bodyModel->DetachChild(riderModel);
            ReturnToSceneList(riderModel);
            RecordModelDismounted(bodyModel, riderModel);
        }
    }
    rider = nullptr;
}

void Rocket::StopEngine() {
    engineState = kEngineOff;
    // Stopping the engine also lets go of both cables. With a rider on, a fresh press of the
    // accelerator starts the engine again in Update.
    ReleaseBothCables();
}

int Rocket::HasAttachments() {
    return attachmentCount > 0 ? 1 : 0;
}

int Rocket::IsAnchoredBothSides() {
    if (!cables[0] || !cables[1]) return 0;
    if (!cables[0]->attached || !cables[1]->attached) return 0;
    GameObject* far[2] = {cables[0]->endB.object, cables[1]->endB.object};
    // Both cables on one object do not count; the cycle must be held between two different
    // anchors.
    if (!far[0] || !far[1] || far[0] == far[1]) return 0;
    static const uint32_t kAnchors[] = {
        FourCharTag("wall"), FourCharTag("pill"), FourCharTag("flai"), FourCharTag("aren"),
        FourCharTag("harp"), FourCharTag("goal"), FourCharTag("pain"), FourCharTag("spoo")};
    for (GameObject* object : far) {
        bool anchor = false;
        for (uint32_t t : kAnchors) anchor = anchor || object->tag == t;
        if (!anchor) return 0;
    }
    return 1;
}

// Rolls the cycle about its forward axis by a quarter or half turn, whichever brings its up axis
// nearest to vertical. Above 0.5, a tilt of less than 60 degrees, it is left alone; below -0.5 it
// is turned over.
void Rocket::Upright() {
    const Vec3 U = rotation.Row(2);
    const Vec3 F = rotation.Row(1);
    const Vec3 R = rotation.Row(0);
    if (U.z < -0.5f) {
        RotateBy(F, 180.0f);
    } else if (FloatAbs(U.z) <= 0.5f) {
        // Lying on its side, the sign follows which side is uppermost: with the right side up, the
        // roll brings the old right axis round to be the new up.
        RotateBy(F, R.z > 0.0f ? 90.0f : -90.0f);
    }
    // The saved state is renewed after the turn because later moves start from it.
    SaveState();
    UpdateBounds();
    CommitCollisionShapes();
}

void Rocket::HideLauncherHooks() {
    if (!gReplayRecorder) return;
    for (ModelInstance* hook : launcherHookModels) {
        if (hook) gReplayRecorder->HideUntilPlaybackEnds(hook);
    }
}

void Rocket::PlaceAtObject(GameObject* object) {
    position = object->position;
    Quat turn;
    turn.SetAxisAngle(0.0f, 0.0f, 1.0f, object->angles.z);
    SetOrientation(turn);
    // Bounds and shapes are brought up to date for the new place, then once more after
    // PushOutOfFloor, which may have shifted the cycle.
    UpdateBounds();
    CommitCollisionShapes();
    PushOutOfFloor();
    UpdateBounds();
    CommitCollisionShapes();
}

// ---- the tick

void Rocket::ConsumeOptionBits() {
    // Cheats act only outside network games and only on the local rider's cycle. Otherwise the
    // bits stay set until such a cycle updates.
    if (IsNetworkGame() || !rider || rider != gLocalRider) return;
    if (gOptionFlags & kOptionCoolant) {
        ApplyCoat(kCoatCoolant);
        rider->noHighScore = 1;
        gOptionFlags = static_cast<uint16_t>(gOptionFlags & ~kOptionCoolant);
    }
    // Each pass handles and clears one bit, which ends the loop. With several set, the last one
    // handled wins: all three together end with hook kind 1 on both sides.
    while (gOptionFlags & (kOptionLawnAnchor | kOptionClaw | kOptionProbe)) {
        int32_t hook;
        uint32_t bit;
        if (gOptionFlags & kOptionLawnAnchor) {
            bit = kOptionLawnAnchor;
            hook = 4;
        } else if (gOptionFlags & kOptionClaw) {
            bit = kOptionClaw;
            hook = 2;
        } else {
            bit = kOptionProbe;
            hook = 1;
        }
        gOptionFlags = static_cast<uint16_t>(gOptionFlags & ~bit);
        hookKinds[0] = hookKinds[1] = hook;
        // The grant is a count of 999, below the 9999 that stands for no limit, and it bars the
        // rider from the high scores.
        usesLeft[0] = usesLeft[1] = 999;
        rider->noHighScore = 1;
    }
}

// Runs the cycle's own logic for one tick. The button edges come first because the engine start
// below needs them, and the engine state is settled before the effects, heat and controls are
// updated.
void Rocket::Update() {
    ConsumeOptionBits();

    changedBits = controlWord ^ previousWord;
    // A bit is newly pressed if it changed and is now set. Going from 1 to 3 gives 2; going back
    // from 3 to 1 changes the same bit but gives 0.
    newlyPressedBits = changedBits & controlWord;
    previousWord = controlWord;

    UpdateCables();

    // Starts again from 2.8 every tick, so the ceiling drops back as soon as no cable holds a
    // higher point on a pillar-tagged object.
    hoverCeiling = 2.8f;
    for (Cable* cable : cables) {
        if (!cable) continue;
        GameObject* far = cable->endB.object;
        if (far && far->tag == FourCharTag("pill") && cable->endB.worldPoint.z > hoverCeiling) {
            hoverCeiling = cable->endB.worldPoint.z;
        }
    }

    if (rider) {
        // A stopped engine needs a fresh press, so a button still held from before does not
        // restart it. While running, the accelerator outranks the brake, and neither means cruise.
        // Without a rider the state stays as it was.
        if (engineState == kEngineOff) {
            if (newlyPressedBits & kControlAccel) engineState = kEngineFullThrust;
        } else if (controlWord & kControlAccel) {
            engineState = kEngineFullThrust;
        } else if (controlWord & kControlBrake) {
            engineState = kEngineIdle;
        } else {
            engineState = kEngineCruise;
        }
    }

    UpdateCoat();
    UpdateEngineEffects();
    UpdateEngineHeat();

    if (dustPool && dustPool->liveCount > 0) dustPool->Update();
    if (coatSprayPool && coatSprayPool->liveCount > 0) coatSprayPool->Update();

    ApplyControls();

    resting = 0;
    const float upZ = rotation.m[8];
    // Flat means upright, upside down or lying on a side. The first two allow about 11 degrees of
    // tilt, the last only about 1.
    const bool flat = upZ >= 0.98f || upZ <= -0.98f || (upZ > -0.02f && upZ < 0.02f);
    // The limits are squares: a speed below 0.33 and a turn rate below 0.5. A cycle that meets
    // them all near its rest height is stopped outright, so small leftover motion cannot keep it
    // creeping.
    if (flat && position.z <= restHeight + 0.1f && Vec3LengthSquared(velocity) < 0.1089f &&
        Vec3LengthSquared(angularVelocity) < 0.25f) {
        resting = 1;
        Stop();
    }

    if (HasLocalFeedback() && engineState != kEngineOff && gTickCount % 4 == 0) {
        UpdateEngineSprings();
        UpdateEngineVibration();
    }
}

void Rocket::ApplyForces(int) {
    ApplyDriveForces();
}

void Rocket::IntegrateHalfStep() {
    // The shapes are committed before the position changes, so they still describe where the cycle
    // stood at the start of the tick.
    CommitCollisionShapes();
    SaveAndIntegrate(kHalfTick);
    if (movedFlag) resting = 0;
}

void Rocket::IntegrateFullStep() {
    // Integrates from the state saved by IntegrateHalfStep, not from the half-way position, so the
    // two steps do not add up to one and a half ticks.
    IntegrateFromSaved(kTick);
    if (movedFlag) {
        resting = 0;
        UpdateBounds();
    }
    if (gTickCount % 2 == 0 && HasLocalFeedback()) UpdateCablePullForce();
}

// Settles the moved cycle in a fixed order: painters crossed, then contacts with riders, cycles,
// bombs, floor, walls and cylinders, then the nose scrape. The push-outs come last so that
// whatever overlap remains is removed, followed by the height cap. A cycle that did not move is
// skipped.
void Rocket::CollideWithWorld() {
    if (!movedFlag) return;

    // Tests the path from the saved to the present position, so a painter passed within the tick
    // is not missed.
    if (Painter* painter = Painter::FindCrossed(sweepBounds, savedPosition, position)) {
        ApplyCoat(painter->coat);
    }

    CollideRocketWithRiders(this, sweepBounds);
    CollideRocketWithRockets(this, sweepBounds);
    CollideRocketWithBombs(this, sweepBounds);
    CollidePointsWithFloor(this, sweepBounds, 0.1f);
    CollideBoxesWithWalls(this, sweepBounds, 0.1f);
    CollideBoxesWithCylinders(this, sweepBounds, 0.1f);

    // On every fourth tick, at a speed above about 3.2, each lower nose corner near the floor gets
    // a random upward kick, so a dragging nose bounces.
    if (gTickCount % 4 == 0 && Vec3LengthSquared(velocity) > 10.0f) {
        if (!current.pointsValid) ComputeWorldPoints(&current);
        Vec3 nose[2] = {current.points[0], current.points[1]};
        float kicks[2] = {0.0f, 0.0f};
        bool kicked = false;
        for (int i = 0; i < 2; ++i) {
            if (!(nose[i].z < 0.1f)) continue;
            // The draw is scaled so that 32768 would give 500: 16384 kicks with 250 and raises no
            // dust, 24576 with 375 and does. It is drawn before the local-player test, so the
            // motion does not depend on whose cycle this is.
            float k = static_cast<float>(DeterministicRandom(static_cast<uint32_t>(i))) / 32768.0f *
                      500.0f;
            kicks[i] = k;
            if (k == 0.0f) continue;
            kicked = true;
            ApplyImpulseAtPoint(MakeVec3(0.0f, 0.0f, k), nose[i]);
            if (k > 300.0f && IsLocalPlayer() && dustPool && bodyModel &&
                bodyModel->renderState != kModelRenderHidden) {
                dustPool->EmitDust(this, nose[i], velocity, 8);
            }
        }
        if (kicked && HasLocalFeedback()) PlayScrapeJolt(nose, kicks);
    }

    PushOutOfFloor();
    PushBoxesOutOfWalls(this, sweepBounds);
    PushBoxesOutOfCylinders(this, sweepBounds);

    // Hanging only on cables anchored to static objects: no height cap.
    bool staticHang = attachmentCount > 0;
    for (CableEnd* end = attachments.head; end && staticHang; end = end->next) {
        CableEnd* other = OtherEnd(end);
        if (!other || !IsStaticObject(other->object)) staticHang = false;
    }
    // Above 3.3 a rise is undone, while falling and sideways motion are kept: going from 3.2 to
    // 3.5 puts the cycle back at 3.2.
    if (!staticHang && position.z > savedPosition.z && position.z > 3.3f) {
        Translate(MakeVec3(0.0f, 0.0f, savedPosition.z - position.z));
    }
}

void Rocket::HandleContact(ContactRecord* contact) {
    // Passing the cycle as its own striker is how OnHitBy knows the contact as one this cycle
    // found itself.
    OnHitBy(this, contact);
}

void Rocket::Translate(const Vec3& offset) {
    TranslateBounds(offset);
    position = Add(position, offset);
}

// Serves both sides of a collision. The finder, called with itself as striker, takes the first
// impulse and hands the contact on to the other object; an object struck by another takes the
// second impulse and passes nothing on, which ends the exchange.
void Rocket::OnHitBy(GameObject* striker, ContactRecord* contact) {
    if (!contact) return;
    // A blast names its struck object as the contact's other object; one whose striker is this
    // cycle itself (a probe's strike on it) is taken as a blow with no other object, never as a
    // world contact to hand back to itself.
    const bool world = striker == this && contact->other != this;
    const float dv = contact->impulseMagnitude * inverseMass;
    GameObject* other = world ? contact->other : striker;
    if (other == this) other = nullptr;
    // The floor is the arena's even while a level has no arena object (a world contact with
    // neither an object nor a volume).
    const bool arena = other ? other->tag == FourCharTag("aren") : world && !contact->volume;
    const uint32_t otherTag = other ? other->tag : 0;

    // Scored only when this cycle's nose made the contact and both cycles carry riders.
    if (other && otherTag == FourCharTag("rock") && GetHitZone(contact->point) == 0 && rider &&
        static_cast<Rocket*>(other)->rider) {
        RecordSmashScore(rider, static_cast<Rocket*>(other), contact);
    }
    if (!arena) DamageFromContact(contact);
    if (world && other) other->OnHitBy(this, contact);
    if (HasLocalFeedback() && !arena) PlayImpactJolt(contact, world ? 0 : 1);

    // ThrowOff may part the rider from the cycle, so this flag, not the rider pointer, keeps a
    // thrown rider from being jostled or the crash from being treated as a riderless one.
    bool thrown = false;
    if (rider && !rider->hidden) {
        // The change of speed needed to unseat a rider scales with the cycle's own top speeds: 1.3
        // times full thrust for a computer rider, 1.15 times cruise for others. A cruise speed of
        // 20 gives a limit of 23.
        const float threshold = rider->playerKind == kPlayerKindComputer
                                    ? 1.3f * handling.topSpeeds.fullThrust
                                    : 1.15f * handling.topSpeeds.cruise;
        if (dv > threshold) {
            thrown = true;
            if (HasLocalFeedback()) StartCrashBuffeting();
            rider->PlaySound(32);
            rider->ThrowOff();
        }
    }
    if (!thrown) {
        if (rider) {
            if (other && !arena) rider->JostleFromImpact(contact, otherTag);
        } else {
            // The crash sound of a riderless cycle depends on what it hit; -1 means silence.
            // Between two cycles only the finder of the contact may play it, so one blow does not
            // sound twice for the pair.
            float limit = -1.0f;
            if (otherTag == FourCharTag("wall")) {
                limit = 23.333f;
            } else if (otherTag == FourCharTag("pill") || otherTag == FourCharTag("harp") ||
                       otherTag == FourCharTag("pain") || otherTag == FourCharTag("popw")) {
                limit = 13.333f;
            } else if (otherTag == FourCharTag("rock") && world) {
                limit = 10.0f;
            }
            if (limit >= 0.0f && dv > limit) PlaySoundEntry(8, this);
        }
    }

    if (world) {
        ApplyImpulse(contact->firstLinear, contact->firstAngular);
    } else {
        ApplyImpulse(contact->secondLinear, contact->secondAngular);
    }
    // With the impulse applied, the move is made again from the saved state over a whole tick,
    // replacing the motion that led into the contact; the bounds then follow.
    MoveFromSaved(kTick);
    UpdateBounds();
}

// Tells whether another cycle's cable segment runs into this one. The cheap box test comes first,
// so the spheres are worked out only when a hit is possible.
int Rocket::IntersectCableSegment(CableSegment* segment) {
    if (!segment || !segment->cable) return 0;
    Cable* cable = segment->cable;
    if (cable->owner == this) return 0;
    if (!BoxesOverlap(segment->bounds, sweepBounds)) return 0;
    if (!current.spheresValid) ComputeWorldBoxes(&current);
    if (!FindNearestSphereHit(segment, current.spheres, sphereCount)) return 0;
    GameObject* hookObject = cable->endB.object;
    // A claw on the cable's far end catches the rider instead of the cycle, so the hit object and
    // point found above are replaced.
    if (hookObject && hookObject->tag == FourCharTag("hook") &&
        static_cast<Hook*>(hookObject)->kind == kHookClaw && rider && !rider->hidden) {
        segment->hitObject = rider;
        segment->hitPoint = rider->position;
    }
    return 1;
}

// Turns the cycle into a wreck without deleting it: debris flies, attached cables die, the rider
// is thrown, and the remaining parts and body take on their damaged look.
void Rocket::Explode() {
    if (!rider) {
        PlaySoundEntry(9, this);
    } else {
        rider->PlaySound(44);
    }
    Debris::SpawnScrap(this, 200.0f, 8);
    Debris::SpawnWreckage(this, 200.0f, 3);
    Debris::SpawnPiece(this, 200.0f, -1);

    for (CableEnd* end = attachments.head; end;) {
        // The next link is read before Kill, which may take the end out of this list.
        CableEnd* following = end->next;
        if (end->cable) end->cable->Kill();
        end = following;
    }

    if (rider) {
        // Asked before the rider is thrown, because the answer depends on the rider still being on
        // the cycle.
        if (HasLocalFeedback()) StartCrashBuffeting();
        rider->ThrowByBlast(200.0f);
    }

    BreakOffSideParts(kSideLeft | kSideRight);
    DamageExhaustParts(kSideLeft | kSideRight);
    DamageBody();
    Explosion::Create(this, 0);

    // A negative amount takes damage off, so no zone stays at 1 and a later blow can wreck the
    // cycle again. A full nose drops to 0.967, or to 0.835 in a network game, since the nose
    // factor of 0.33 applies to repairs too.
    AddDamageAllZones(IsNetworkGame() ? -0.5f : -0.1f);
}

Rocket* AsRocket(GameObject* object) {
    return object && object->tag == FourCharTag("rock") ? static_cast<Rocket*>(object) : nullptr;
}

Rider* GetRocketRider(const Rocket* rocket) {
    return rocket ? rocket->rider : nullptr;
}
