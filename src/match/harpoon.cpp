/*
 * Runs the harpoon turrets: they look for a target inside an arc about their heading and shoot a
 * hook on a cable, and kinds other than 0 sweep while they wait. The cable field steers Update.
 * While it is null the turret sweeps and aims; Fire sets it, and Update then follows the line
 * until the hold runs out. RemoveAttachment is where the turret forgets the line and starts the
 * reload. gHarpoonTurrets lists each turret from its constructor to its destructor.
 */
#include "match/harpoon.h"

#include "match/cable.h"
#include "match/hook.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/stream.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/cableEnd.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/objectTags.h"
#include "world/vecOps.h"

#include <cstdint>

IntrusiveList<ListNode> gHarpoonTurrets;

namespace {

constexpr int32_t kStealthCycleType = 8;
constexpr int32_t kRandomHold = -1;
constexpr int32_t kRandomHoldRange = 120;
constexpr int32_t kRandomHoldMinimum = 6;

// The tick that many ticks from now; the counts come from level files, so the sum saturates
// instead of overflowing.
int32_t TicksFromNow(int32_t ticks) {
    // A negative count gives a tick already past: -5 at tick 100 gives 95, so that wait is over at
    // once.
    int64_t tick = int64_t(gTickCount) + ticks;
    if (tick > INT32_MAX) return INT32_MAX;
    if (tick < INT32_MIN) return INT32_MIN;
    return int32_t(tick);
}

void ShowModel(ModelInstance* model) {
    if (model) model->Show();
}

void HideModel(ModelInstance* model) {
    if (model) model->Hide();
}

// 1 when the turret may aim at the object by its target flags.
bool PassesFilters(const GameObject* object, int32_t flags) {
    // A rocket without a rider or with stealth is refused whatever the flags say. The flags for
    // rockets and bombs are not read here; ChooseTarget tests them before it walks those lists.
    if (object->tag == kTagRocket) {
        auto* rocket = static_cast<const Rocket*>(object);
        if (!rocket->rider || rocket->cycleType == kStealthCycleType ||
            rocket->coat == kCoatStealth) {
            return false;
        }
        return rocket->rider->playerKind != kPlayerKindComputer || (flags & kTargetComputerRiders);
    }
    if (object->tag == kTagRider) {
        auto* rider = static_cast<const Rider*>(object);
        if (rider->playerKind == kPlayerKindComputer && !(flags & kTargetComputerRiders))
            return false;
        return (flags & (rider->rocket ? kTargetMountedRiders : kTargetRidersOnFoot)) != 0;
    }
    return true;
}

} // namespace

// ---- reading

HarpoonTurret* HarpoonTurret::CreateFromStream(Stream* stream) {
    LevelReader reader(stream);
    HarpoonRecord record;
    record.Transfer(reader);
    if (reader.Failed() || record.refused) return nullptr;
    return CreateFromRecord(record);
}

HarpoonTurret* HarpoonTurret::CreateFromRecord(const HarpoonRecord& record) {
    return new HarpoonTurret(record);
}

HarpoonTurret::HarpoonTurret(const HarpoonRecord& record) {
    position = record.position;
    angles.z = record.heading;
    // The record layout refuses kinds outside the tables; a turret made another way is
    // checked again here.
    kind = record.kind;
    if (kind < 0 || kind >= kHarpoonKindCount) {
        AssertionFailed("harpoon", __LINE__);
        kind = 1;
    }
    cableKind = record.cableKind;
    if (cableKind < 0 || cableKind >= kCableSecondSetOffset + kCableKindCount) {
        AssertionFailed("harpoon", __LINE__);
        cableKind = kCablePlain;
    }
    // A bad hook kind becomes the plain hook without an assertion, unlike the two kinds above.
    hookKind =
        (record.hookKind >= 0 && record.hookKind < kHookKindCount) ? record.hookKind : kHookPlain;
    targetFlags = record.targetFlags;
    reach = record.reach;
    pitchLimit = record.pitchLimit;
    sweepHalfAngle = record.sweepHalfAngle;
    launchSpeed = record.launchSpeed;
    reservedReal = record.reservedReal;
    retractRate = record.retractRate;
    holdTicks = record.holdTicks;
    reloadTicks = record.reloadTicks;
    if (kind == 2) {
        dispenser = BombDispenser::CreateFromRecord(record.dispenser);
        if (dispenser) dispenser->owner = this;
    }

    tag = FourCharTag("harp");
    if (kind != 0) {
        // This has to come before UpdateMuzzle, which takes the muzzle and the reach box from the
        // position. Kind 0 keeps its height and has no gun model.
        if (position.z == 0.0f) position.z = kHarpoonLowestHeight;
        gunModel = CreateModelInstance(gModelScene, kHarpoonGunModel, 0);
    }
    hookModel = CreateModelInstance(gModelScene, kHookModelBase + hookKind, 0);
    cable = nullptr;
    releaseTick = 0;
    nextFireTick = 0;
    yawOffset = 0.0f;
    if (kind == 0) {
        // A direction of 0 switches the sweep in Update off.
        sweepDirection = 0.0f;
        SetPhaseFlags(0x1);
    } else {
        sweepDirection = 1.0f;
        SetPhaseFlags(0x201);
    }
    UpdateMuzzle();
    gHarpoonTurrets.Append(this);
    if (kind == 2 && dispenser) dispenserPosition = dispenser->position;
    PlaceModel();
    if (gPreloadOnCreate) {
        ReleaseModelInstance(
            CreateModelInstance(gModelScene, kCableModelFirstSet + cableKind % kCableKindCount, 0));
        ReleaseModelInstance(CreateModelInstance(gModelScene, kCableShadowModel, 0));
    }
}

HarpoonTurret::~HarpoonTurret() {
    gHarpoonTurrets.Remove(this);
    ReleaseModelInstance(gunModel);
    ReleaseModelInstance(hookModel);
    gunModel = nullptr;
    hookModel = nullptr;
}

// ---- geometry

void HarpoonTurret::UpdateMuzzle() {
    // Has to run again whenever position or heading changes. The aim follows the plain heading
    // without yawOffset, so the target arc stays put while the gun sweeps. The pitch limit cuts
    // the box in height: a reach of 100 and a limit of 30 give 50 up and 50 down.
    Vec3FromHeading(aimDirection, Heading());
    muzzle = Add(position, Scale(aimDirection, kHarpoonMuzzleOffset));
    firingDirection = aimDirection;
    reachBox.SetAroundPoint(muzzle, reach);
    float rise = reach * SinDegrees(pitchLimit);
    reachBox.minZ = muzzle.z - rise;
    reachBox.maxZ = muzzle.z + rise;
}

// Turns by the swept yaw, so a point fixed to the turret swings with the gun. WorldToLocal undoes
// it in reverse order, subtracting first and then turning back; the two must change together.
void HarpoonTurret::LocalToWorld(Vec3* out, const Vec3& point) {
    Vec3 turned;
    Vec3RotateAboutZ(turned, point, Heading() + yawOffset);
    *out = Add(turned, position);
}

void HarpoonTurret::WorldToLocal(Vec3* out, const Vec3& point) {
    Vec3 offset = Sub(point, position);
    Vec3RotateAboutZ(*out, offset, -(Heading() + yawOffset));
}

void HarpoonTurret::PlaceModel() {
    float yaw = Heading() + yawOffset;
    PlaceModelByAngles(gunModel, position, MakeVec3(angles.x, angles.y, yaw));
    if (hookModel) {
        Vec3 forward;
        Vec3FromHeading(forward, yaw);
        PlaceModelByAngles(hookModel, Add(position, Scale(forward, kHarpoonMuzzleOffset)),
                           MakeVec3(angles.x, angles.y, yaw));
    }
}

// ---- per tick

void HarpoonTurret::Update() {
    if (cable) {
        float dx = cable->endB.worldPoint.x - position.x;
        float dy = cable->endB.worldPoint.y - position.y;
        // The gun turns to face the far end of the line. The heading is taken off because
        // yawOffset is relative to it: an end at (-5, 5) from the turret lies at 45 degrees, so a
        // heading of 30 leaves 15. An end straight above or below has no direction and gives 0.
        yawOffset = (dx == 0.0f && dy == 0.0f) ? 0.0f : Atan2Degrees(-dx, dy) - Heading();
        UpdateCableEnds();
        if (!cable->attached) return; // the hook still flies
        // A nonzero result means that the line has passed to the bomb and cable is null by now, so
        // nothing below may touch it.
        if (kind == 2 && dispenser && ChainBomb()) return;
        // Zero means that no release is set yet, so the hold runs from the catch and not from the
        // shot. A random hold is 0 to 119 plus 6, thus 6 to 125 ticks.
        if (releaseTick == 0) {
            int32_t hold = holdTicks;
            if (holdTicks == kRandomHold) {
                hold = int32_t(DeterministicRandom(0) % kRandomHoldRange) + kRandomHoldMinimum;
            }
            releaseTick = TicksFromNow(hold);
        }
        if (gTickCount < releaseTick) return;
        // The probe has to strike before Remove, while the cable still names the object it holds.
        GameObject* held = cable->endB.object;
        if (cable->endB.mark == kHookProbe && held && held->AsRigidBody() &&
            held->tag != kTagHook) {
            Hook::ProbeStrike(cable, held);
        }
        cable->Remove();
        return;
    }

    if (sweepDirection > 0.0f) {
        yawOffset += kHarpoonSweepStep;
        // An offset beyond the half angle, as following a cable can leave behind, is pulled back
        // to the edge here before the sweep turns round.
        if (yawOffset >= sweepHalfAngle) {
            yawOffset = sweepHalfAngle;
            sweepDirection = -1.0f;
        }
    } else if (sweepDirection < 0.0f) {
        yawOffset -= kHarpoonSweepStep;
        if (yawOffset <= -sweepHalfAngle) {
            yawOffset = -sweepHalfAngle;
            sweepDirection = 1.0f;
        }
    }
    if (sweepDirection != 0.0f) UpdateCableEnds();
    // Targets are looked for only on every fourth tick, and not before the reload is over.
    if (gTickCount % 4 == 0 && gTickCount >= nextFireTick) {
        if (ChooseTarget()) Fire();
    }
}

GameObject* HarpoonTurret::FindTarget(ListNode* first) {
    // Takes the first object in list order that passes, not the nearest one.
    for (ListNode* node = first; node; node = node->next) {
        auto* object = static_cast<GameObject*>(node);
        if (object->killed || !BoxesOverlap(object->current.box, reachBox)) continue;
        if (!PassesFilters(object, targetFlags)) continue;
        Vec3 aim = Add(object->position, Scale(object->velocity, kHarpoonLead));
        Vec3 v = Sub(aim, muzzle);
        Vec3 flat = MakeVec3(v.x, v.y, 0.0f);
        // An aim straight above or below the muzzle has no flat length and is passed over.
        // Otherwise the flat direction is held against the sweep angle and the slope against the
        // pitch limit: v of (0, 30, 30) climbs 45 degrees and fails a limit of 30.
        if (Vec3Normalize(flat) == 0.0f) continue;
        if (Vec3AngleBetweenUnit(flat, aimDirection) > sweepHalfAngle) continue;
        Vec3Normalize(v);
        if (Vec3AngleBetweenUnit(flat, v) > pitchLimit) continue;
        firingDirection = v;
        return object;
    }
    return nullptr;
}

GameObject* HarpoonTurret::ChooseTarget() {
    GameObject* found = nullptr;
    if (targetFlags & kTargetRockets) found = FindTarget(gRockets.head);
    const int32_t riderFlags = kTargetMountedRiders | kTargetRidersOnFoot;
    // Without a rocket, riders come before bombs. With one, a random bit gives riders an even
    // chance if they are wanted; when none qualifies, the rocket stays chosen and firingDirection
    // still points at it, since FindTarget writes that only on success.
    if (!found) {
        if (targetFlags & riderFlags) found = FindTarget(gRiders.head);
        if (!found && (targetFlags & kTargetBombs)) found = FindTarget(gBombs.head);
    } else if ((targetFlags & riderFlags) && (DeterministicRandom(0) & 1)) {
        if (GameObject* rider = FindTarget(gRiders.head)) found = rider;
    }
    return found;
}

void HarpoonTurret::Fire() {
    if (cable) {
        // A second line would be lost to the turret.
        AssertionFailed("harpoon", 511);
        return;
    }
    Vec3 hookVelocity = Scale(firingDirection, launchSpeed);
    // Both ends start at the muzzle, one tied to the turret and the other to the hook. The far
    // end's mark carries the hook kind, by which Update later knows a probe.
    CableEnd near;
    near.worldPoint = muzzle;
    near.AttachAtWorldPoint(this);
    Hook* hook = Hook::Create(hookKind, muzzle, hookVelocity);
    CableEnd far;
    far.worldPoint = muzzle;
    far.AttachAtWorldPoint(hook);
    far.mark = hook->kind;
    cable = Cable::Create(cableKind, this, near, far);
    cable->owner = this;
    cable->BeginFlight(reach, retractRate);
    releaseTick = 0;
    nextFireTick = 0;
    // The hook is now out on the line; RemoveAttachment shows this model again.
    HideModel(hookModel);
}

int HarpoonTurret::ChainBomb() {
    if (!cable) {
        AssertionFailed("harpoon", 275);
        return 0;
    }
    if (!cable->endB.object || cable->endB.object->tag != kTagRocket || !dispenser) return 0;
    Bomb* bomb = dispenser->Dispense(0);
    if (!bomb) return 0;
    // The line is tied to the bomb's surface on the turret's side: a bomb at the origin with
    // radius 2 and a turret at (10, 0, 0) give (2, 0, 0).
    Vec3 toTurret = Sub(position, bomb->position);
    Vec3Normalize(toTurret);
    CableEnd onBomb;
    onBomb.worldPoint = Add(bomb->position, Scale(toTurret, bomb->radius));
    onBomb.AttachAtWorldPoint(bomb);
    // Leaving the turret makes it forget the line and reload.
    Cable* chained = cable;
    chained->ReattachEnd(&chained->endA, onBomb);
    if (chained->length < kHarpoonMinChainLength) chained->length = kHarpoonMinChainLength;
    bomb->Arm(0);
    return 1;
}

void HarpoonTurret::RemoveAttachment(CableEnd* end) {
    if (end->cable == cable && cable) {
        cable = nullptr;
        nextFireTick = TicksFromNow(reloadTicks);
        ShowModel(hookModel);
    } else {
        AssertionFailed("harpoon", 412);
    }
    GameObject::RemoveAttachment(end);
}

// ---- what the world core asks of turrets

HarpoonTurret* CreateHarpoonTurret(const HarpoonRecord& record) {
    return HarpoonTurret::CreateFromRecord(record);
}

HarpoonTurret* CreateMountedTurret(const HarpoonRecord& record, GameObject* pillar,
                                   float mountHeight, float* heading) {
    HarpoonTurret* turret = HarpoonTurret::CreateFromRecord(record);
    turret->owner = pillar;
    turret->position.z = mountHeight;
    // The constructor worked from the record's height, so muzzle, reach box and models are placed
    // again for the mount.
    turret->UpdateMuzzle();
    turret->PlaceModel();
    if (heading) *heading = turret->angles.z;
    return turret;
}

void DeleteHarpoonTurrets() {
    for (ListNode* node = gHarpoonTurrets.head; node;) {
        // Read before the delete, since the destructor unlinks the node and its memory is then
        // gone.
        ListNode* next = node->next;
        delete node;
        node = next;
    }
}
