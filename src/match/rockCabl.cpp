// The cycle's cable control: the left and right machines that turn the fire and join bits
// into launches, releases and splices; time-outs; strain breaks; splice scoring; the
// launcher hooks; the cheat words.
#include "match/rockCabl.h"

#include "match/cable.h"
#include "match/combatScore.h"
#include "match/hook.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/input/forceFeedback.h"
#include "platform/shell/main.h"
#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/debris.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/objectTags.h"
#include "world/spool.h"
#include "world/vecOps.h"

#include <cstring>

// The entry with the empty word ends the table: ApplyCheatCode stops there, so a new code must go
// before it.
const CheatCode kCheatCodes[8] = {
    {"quibdorn", 0x8000}, {"tarpsin", 0x4000}, {"glomp", 0x2000},  {"wizzle", 0x1000},
    {"snorbelk", 0x800},  {"pifnek", 0x400},   {"vaskrit", 0x200}, {"", 0},
};

// The bit is flipped, not set, so entering the same word a second time turns the option off again.
// The result is 1 for any match, whichever way the bit went, and 0 for null or an unknown word.
// The comparison is exact, including case.
int ApplyCheatCode(const char* word) {
    if (!word) return 0;
    for (const CheatCode* code = kCheatCodes; code->word[0]; ++code) {
        if (std::strcmp(word, code->word) == 0) {
            gOptionFlags = uint16_t(gOptionFlags ^ code->optionBit);
            return 1;
        }
    }
    return 0;
}

namespace {

constexpr float kLaunchForwardShare = 0.66f;
constexpr float kLauncherOffset = 0.15f;
constexpr int32_t kHostileRiderType = 8;
constexpr int32_t kWeakCycleType = 4;
// Strain is the absolute tension divided by the cable's distance. The Whole pair applies when the
// cycle has no side part left to lose or is of the weak type, and ends in losing the cable; the
// Part pair ends in losing a side part. The tick counts are calls of CheckCableStrain above the
// limit.
constexpr float kStrainLimitWhole = 500.0f;
constexpr int32_t kStrainTicksWhole = 300;
constexpr float kStrainLimitPart = 1000.0f;
constexpr int32_t kStrainTicksPart = 120;

const char* const kBadStateMessages[2][2] = {
    {"bad cable state (left-none)\n", "bad cable state (left-splice)\n"},
    {"bad cable state (right-none)\n", "bad cable state (right-splice)\n"}};

bool Is(const GameObject* object, uint32_t tag) {
    return object && object->tag == tag;
}

// Each bad state is reported once; the machine repairs it.
void ReportBadState(int side, int which) {
    static bool reported[2][2] = {};
    if (reported[side][which]) return;
    reported[side][which] = true;
    ReportError(0, "Internal error", "%s", kBadStateMessages[side][which]);
}

} // namespace

// ---- per tick

void Rocket::UpdateCables() {
    // A repellent coat sheds every line another object hooked on.
    if (coat == kCoatCableRepellent) {
        // However many lines are shed in this pass, the sound plays once.
        bool first = true;
        for (CableEnd* end = attachments.head; end; end = end->next) {
            Cable* cable = end->cable;
            if (!cable || cable->killed || cable->launcher == this) continue;
            cable->Remove();
            if (first) PlaySoundEntry(105, this);
            first = false;
        }
    }
    // A break moves the end onto the broken part: the next end is taken first.
    for (CableEnd* end = attachments.head; end;) {
        CableEnd* next = end->next;
        Cable* cable = end->cable;
        // Only taut lines launched by someone else can strain the cycle; its own never break parts
        // off it.
        if (cable && !cable->killed && cable->taut && cable->launcher != this) {
            CheckCableStrain(cable);
        }
        end = next;
    }
    // The join button acts before the fire bits, so the machines below start from the states the
    // splice or release left behind.
    if (newlyPressedBits & kControlJoinCable) Splice();

    const uint32_t fireBits[2] = {kControlFireCableLeft, kControlFireCableRight};
    for (int side = 0; side < 2; ++side) {
        // Both edges of a button drive the machine, press and release alike. With one cable: press
        // launches, release gives Out, the next press lets go.
        if (!(changedBits & fireBits[side])) continue;
        bool held = (controlWord & fireBits[side]) != 0;
        int32_t s = cableStates[side];
        // Read afresh for each side, so the right machine sees what the left one stored in this
        // same pass. If both buttons come up together from OutHeld, left moves to WaitingSplice
        // and right then splices.
        int32_t t = cableStates[1 - side];
        switch (s) {
        // The edge is spent on the repair: a press that finds this state launches nothing.
        case kCableStateInvalid:
            ReportBadState(side, 0);
            s = kCableStateNone;
            break;
        case kCableStateNone:
            // A release can arrive here when the cable was lost while the button was still down;
            // it must do nothing.
            if (held) {
                LaunchCable(side);
                cableTimeStamps[side] = gTickCount;
                s = kCableStateFiredHeld;
            }
            break;
        case kCableStateFiredHeld:
            s = kCableStateOut;
            break;
        case kCableStateOut:
            // With no cable on the other side a press lets go at once. Otherwise the choice waits
            // for the release, since the rider may be starting a two-button splice.
            if (t == kCableStateNone) {
                ReleaseCable(side);
                s = kCableStateNone;
            } else {
                s = kCableStateOutHeld;
            }
            break;
        case kCableStateOutHeld:
            // The first button to come up while both are held only waits; the second one makes the
            // splice. If the other side was never pressed, the release simply drops this cable.
            if (t == kCableStateOutHeld) {
                s = kCableStateWaitingSplice;
            } else if (t == kCableStateWaitingSplice) {
                Splice();
                s = kCableStateNone;
            } else {
                ReleaseCable(side);
                s = kCableStateNone;
            }
            break;
        case kCableStateBadSplice:
            ReportBadState(side, 1);
            s = kCableStateWaitingSplice;
            break;
        // A further edge moves the state off WaitingSplice, so the other side's release no longer
        // finds that exact value and drops its own cable instead of splicing.
        default:
            // Waiting for the other side: nothing happens until the cable goes.
            if (s >= kCableStateWaitingSplice) ++s;
            break;
        }
        // This overwrites anything RemoveAttachment stored while the case ran, so a case that lets
        // go must set s to None itself.
        cableStates[side] = s;
    }

    // Own time-outs, right cable first.
    for (int side = 1; side >= 0; --side) {
        Cable* cable = cables[side];
        if (!cable || cable->killed) continue;
        GameObject* far = cable->endB.object;
        // Zero means no time-out. The tests below run from general to specific and the last match
        // wins: suction replaces wall, and in modes 0 and 1 a rider or rocket target replaces
        // both.
        int32_t timeout = 0;
        bool announce = false;
        if (far && !far->AsRigidBody()) timeout = kCableTimeoutWall;
        if (cable->endB.mark == kHookSuction) timeout = kCableTimeoutSuction;
        if (gGameMode == 0 || gGameMode == 1) {
            if (Is(far, kTagRider) && static_cast<Rider*>(far)->riderType != kHostileRiderType) {
                timeout = kCableTimeoutTarget;
                // The sound is only for the local rider, whether holding the cable or caught by
                // it.
                announce = rider == gLocalRider || far == gLocalRider;
            } else if (Is(far, kTagRocket)) {
                timeout = kCableTimeoutTarget;
                announce = rider == gLocalRider || static_cast<Rocket*>(far)->rider == gLocalRider;
            } else if (gTraining && Is(far, kTagBomb)) {
                // In training a bomb may be held without this limit, even by a suction hook.
                timeout = 0;
            }
        }
        if (timeout && gTickCount - cable->endA.tickStamp >= timeout) {
            if (announce) PlaySoundEntry(22, nullptr);
            cable->Release();
        }
    }

    // Every end on the cycle lets go after its limit.
    for (CableEnd* end = attachments.head; end; end = end->next) {
        Cable* cable = end->cable;
        if (!cable || cable->killed) continue;
        int32_t limit =
            (gGameMode == 2 || cable->launcher == this) ? kCableEndLimitLong : kCableEndLimitShort;
        if (gTickCount - end->tickStamp >= limit) cable->Release();
    }
}

// ---- launch, release, splice

namespace {

// The launch direction and point of a side in the world.
void LaunchGeometry(Rocket* rocket, int side, Vec3* direction, Vec3* point) {
    Vec3 forward;
    Vec3 right;
    rocket->GetForwardAxis(&forward);
    rocket->GetRightAxis(&right);
    if (side == 0) right = Scale(right, -1.0f);
    *direction = Add(right, Scale(forward, kLaunchForwardShare));
    // Sideways plus 0.66 forward has a length of about 1.2, so the result is roughly 0.84 sideways
    // and 0.55 forward, some 33 degrees ahead of square. Unit length leaves the hook's speed to
    // launchSpeed alone.
    Vec3Normalize(*direction);
    Vec3 local{};
    // Without geometry the point stays at the cycle's local origin.
    if (rocket->bodyGeometry) {
        local = MakeVec3(rocket->bodyGeometry->launchPoint[0], rocket->bodyGeometry->launchPoint[1],
                         rocket->bodyGeometry->launchPoint[2]);
    }
    // The stored launch point belongs to the right side; the left one mirrors it across x.
    if (side == 0) local.x = -local.x;
    rocket->LocalToWorld(point, local);
}

} // namespace

void Rocket::LaunchCable(int32_t side) {
    if (side < 0 || side > 1) return;
    if (rider && rider == gLocalRider && gForceFeedback) PlayCableLaunchJolt(side, hookKinds[side]);
    Vec3 direction;
    Vec3 launchPoint;
    LaunchGeometry(this, side, &direction, &launchPoint);
    // The cycle's own velocity is added so that the hook leaves at launchSpeed relative to the
    // cycle, even at full ride.
    Vec3 hookVelocity = Add(Scale(direction, launchSpeed), velocity);

    CableEnd near;
    near.localPoint = MakeVec3(side == 0 ? -kLauncherOffset : kLauncherOffset, 0.0f, 0.0f);
    near.AttachAtLocalPoint(this);
    Hook* hook = Hook::Create(hookKinds[side], launchPoint, hookVelocity);
    CableEnd far;
    far.localPoint = Vec3{};
    far.AttachAtLocalPoint(hook);
    // The mark carries the hook kind on the cable itself; the time-outs and ReleaseCable test it
    // there, so a later change of hookKinds does not affect a cable already out.
    far.mark = hook->kind;

    Cable* cable =
        Cable::Create(cableKinds[side] + (side == 1 ? kCableSecondSetOffset : 0), this, near, far);
    cable->owner = this;
    cable->BeginFlight(kCycleCableReach, kCycleCableRetractRate);
    // The slot must be empty, or the pointer to the older cable would be lost. RemoveAttachment
    // keeps this true by clearing the slot and the state together.
    GAME_ASSERT_AT(!cables[side], "rockCabl", 121);
    cables[side] = cable;
}

namespace {

// Counts down one use and restores the side's default gear at zero. With usesLeft at 3, the third
// call brings back the defaults.
void UseUp(Rocket* rocket, int side) {
    if (--rocket->usesLeft[side] > 0) return;
    rocket->hookKinds[side] = rocket->defaultHookKinds[side];
    rocket->cableKinds[side] = rocket->defaultCableKinds[side];
    rocket->usesLeft[side] = kUnlimitedCableUses;
}

} // namespace

void Rocket::ReleaseCable(int32_t side) {
    if (side < 0 || side > 1) return;
    Cable* cable = cables[side];
    // A line already let go this tick is not let go twice (no second strike or pickup).
    if (!cable || cable->killed) return;
    GameObject* far = cable->endB.object;
    // The spool is given the addresses of this side's gear so it can replace them. One already
    // taken gives nothing and the cable is just let go.
    if (Is(far, kTagSpool)) {
        auto* spool = static_cast<Spool*>(far);
        if (!spool->taken) {
            spool->Take(&cableKinds[side], &hookKinds[side], &usesLeft[side],
                        rider && rider == gLocalRider);
        }
    }
    // While still in flight the far end sits on the hook object itself, so releasing early makes
    // no strike and costs no use.
    if (cable->endB.mark == kHookProbe && far && far->AsRigidBody() && far->tag != kTagHook) {
        Hook::ProbeStrike(cable, far);
        UseUp(this, side);
    }
    cable->Remove();
}

void Rocket::ReleaseBothCables() {
    for (Cable* cable : cables) {
        // Kill bypasses ReleaseCable, so no spool is taken, no probe strikes and no use is
        // counted.
        if (cable) cable->Kill();
    }
}

void Rocket::Splice() {
    Cable* left = cables[0];
    Cable* right = cables[1];
    if (left && right && left->attached && right->attached && !left->killed && !right->killed) {
        Cable* first = left;
        Cable* second = right;
        // The side whose cable goes first into the splice pays the use. That is the left, unless
        // left has default cable and right does not; with special cable on both, only the left is
        // charged.
        int kept = 0;
        if (cableKinds[0] == defaultCableKinds[0] && cableKinds[1] != defaultCableKinds[1]) {
            first = right;
            second = left;
            kept = 1;
        }
        Cable* joined = Cable::Splice(first, second);
        // Cable::Splice has to take both ends off the cycle, which resets the states through
        // RemoveAttachment.
        GAME_ASSERT_AT(cableStates[0] == 0, "rockCabl", 192);
        GAME_ASSERT_AT(cableStates[1] == 0, "rockCabl", 193);
        ScoreSplicedCable(joined);
        UseUp(this, kept);
        return;
    }
    // Without two live, attached cables the join button means letting go of whatever is out.
    ReleaseCable(0);
    ReleaseCable(1);
}

// Slot and state are cleared together here, however the cable was lost, so the next press finds
// None and may launch again.
void Rocket::RemoveAttachment(CableEnd* end) {
    for (int side = 0; side < 2; ++side) {
        if (cables[side] && end->cable == cables[side]) {
            cables[side] = nullptr;
            cableStates[side] = kCableStateNone;
        }
    }
    GameObject::RemoveAttachment(end);
}

// ---- strain and scoring

void Rocket::CheckCableStrain(Cable* cable) {
    CableEnd* mine = cable->endA.object == this   ? &cable->endA
                     : cable->endB.object == this ? &cable->endB
                                                  : nullptr;
    if (!mine) {
        AssertionFailed("rockCabl", 232);
        return;
    }
    // A zero distance counts as no strain, which avoids the division. Tension 6000 over distance
    // 10 gives 600: enough to wear on a cycle without side parts, too little for one that has
    // them.
    float strain = cable->distance > 0.0f ? FloatAbs(cable->tension / cable->distance) : 0.0f;
    bool leftPart = leftPartModel && leftPartState != 0;
    bool rightPart = rightPartModel && rightPartState != 0;
    if ((!leftPart && !rightPart) || cycleType == kWeakCycleType) {
        // The counter lives in the cable end and rises only on ticks over the limit. Nothing here
        // resets it, so the 300 ticks need not be in a row.
        if (strain > kStrainLimitWhole && ++mine->flag == kStrainTicksWhole) {
            PlaySoundEntry(0, this);
            cable->Kill();
        }
        return;
    }
    if (!(strain > kStrainLimitPart) || ++mine->flag != kStrainTicksPart) return;
    // The left part goes first when both are present; the right one needs another cable count to
    // reach its limit.
    GameObject* piece = BreakOffSidePart(leftPart ? kSideLeft : kSideRight);
    if (!piece) return;
    CableEnd onPiece;
    onPiece.localPoint = Vec3{};
    onPiece.AttachAtLocalPoint(piece);
    // The line now pulls the broken piece and the cycle is free of it.
    cable->ReattachEnd(mine, onPiece);
    PlaySoundEntry(27, piece);
    Rider* scorer = cable->GetOwnerRider();
    if (scorer && rider) RecordSparePartsScore(scorer, rider);
}

void Rocket::ScoreSplicedCable(Cable* cable) {
    Rider* scorer = rider;
    GameObject* a = cable->endA.object;
    GameObject* b = cable->endB.object;
    GameObject* r = nullptr;
    GameObject* x = nullptr;
    CableEnd* onX = nullptr;
    // Only a splice with a rider on one end can score. r is that rider, x whatever is on the other
    // end, and onX the end attached to x.
    if (Is(a, kTagRider)) {
        r = a;
        x = b;
        onX = &cable->endB;
    } else if (Is(b, kTagRider)) {
        r = b;
        x = a;
        onX = &cable->endA;
    } else {
        return;
    }
    auto* held = static_cast<Rider*>(r);
    if (!x || !scorer) return;
    if (x->tag == kTagRider) {
        // A line with both ends on the same rider scores nothing.
        if (x != r) RecordMatchMakerScore(scorer, held, static_cast<Rider*>(x));
        return;
    }
    if (x->AsRigidBody()) {
        if (x->tag == kTagBomb) {
            RecordBallAndChainScore(scorer, held);
        } else if (x->tag == kTagRocket) {
            RecordDragScore(scorer, held);
        }
        return;
    }
    // From here x is not a rigid body. The end must be in its list, because its next link is about
    // to be followed.
    bool listed = false;
    for (CableEnd* end = x->attachments.head; end; end = end->next) listed |= end == onX;
    if (!listed) {
        AssertionFailed("rockCabl", 548);
        return;
    }
    CableEnd* next = onX->next;
    // No end after this one on the same object means the rider is tied up there alone.
    if (!next) {
        RecordStringUpScore(scorer, held);
        return;
    }
    Cable* other = next->cable;
    if (!other) {
        AssertionFailed("rockCabl", 556);
        return;
    }
    GameObject* otherA = other->endA.object;
    GameObject* otherB = other->endB.object;
    bool bothRigid = otherA && otherB && otherA->AsRigidBody() && otherB->AsRigidBody();
    // A neighbouring line between two rigid bodies, or one on a turret, does not count as a second
    // hanging line.
    if (bothRigid || Is(otherA, kTagTurret) || Is(otherB, kTagTurret)) return;
    // Mode 0 gives no score for this: both lines are dropped with a sound instead.
    if (gGameMode == 0) {
        PlaySoundEntry(22, nullptr);
        other->Release();
        cable->Release();
    } else {
        RecordHungOutScore(scorer, held);
    }
}

// When both cables hold the same object only the left one answers 1, so the pair does not count
// twice.
int Rocket::CableDrivesBridle(Cable* cable) {
    if (cable == cables[1] && cables[0] && cables[0]->endB.object == cable->endB.object) return 0;
    return 1;
}

void Rocket::PlaceLauncherHooks() {
    for (int side = 1; side >= 0; --side) {
        ModelInstance*& model = launcherHookModels[side];
        // The hook is shown only while its cable is in, and not when both hook and cable kinds are
        // 0.
        if (cables[side] || (hookKinds[side] == 0 && cableKinds[side] == 0)) {
            if (model) ReleaseModelInstance(model);
            model = nullptr;
            continue;
        }
        if (!model) model = CreateModelInstance(gModelScene, kHookModelBase + hookKinds[side], 0);
        if (!model) continue;
        Vec3 direction;
        Vec3 point;
        LaunchGeometry(this, side, &direction, &point);
        float flat = FloatSqrt(direction.x * direction.x + direction.y * direction.y);
        model->transformMode = 0;
        model->scale = MakeVec3(1.0f, 1.0f, 1.0f);
        // The first angle is the rise above the horizontal, the last the heading, with zero along
        // +y: a direction of (1, 0, 0) gives -90 degrees.
        model->angles = MakeVec3(Atan2Degrees(direction.z, flat), 0.0f,
                                 Atan2Degrees(-direction.x, direction.y));
        model->position = point;
    }
}
