// The rider's behaviour per tick: the state machine over RiderState and the moves made with
// the control word (posture and lean, bailing, standing, turning, running, jumping, diving,
// getting up), falling off, jostles on the rocket and revival.
#include "match/rider.h"
#include "world/controller.h"

#include "match/cable.h"
#include "match/combatScore.h"
#include "match/frontServices.h"
#include "match/particlePool.h"
#include "match/playState.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/input/forceFeedback.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/debris.h"
#include "world/frameLoop.h"
#include "world/level.h"
#include "world/vecOps.h"

namespace {

// Moves a rider through its states tick by tick: Update handles revival, then hands over to the
// one handler for the current state. FallOff leads into tumbling, Land from there to lying, and a
// movement key through getting up to GoOnFoot; a jostle is a detour that returns to riding. Within
// a state the current animation often marks the phase, so changing an animation can change the
// control flow. Code that sets position or orientation directly mostly follows it with SaveState,
// UpdateBounds and CommitCollisionShapes, in that order.
constexpr float kLeanStep = 0.0666667f;
// The limit for leaning by the controls, reached from upright in 11 steps of 1/15. Jostles may
// swing the lean further, up to 1.
constexpr float kLeanLimit = 0.7f;
constexpr int32_t kRevivalTicks = 300;
constexpr int32_t kTetherTicks = 120;
constexpr int32_t kJerkAfterTicks = 240;
// Break-free odds of computer riders by circuit (one in n).
constexpr int32_t kBreakFreeOdds[6] = {5, 5, 3, 3, 2, 2};

// Limits a step to either side. Callers pass target minus current value, so the last, shorter step
// lands on the target instead of swinging past it.
float LimitStep(float step, float limit) {
    if (step > limit) return limit;
    if (step < -limit) return -limit;
    return step;
}

// 0 is low, 1 medium and 2 high. The number is added to the first ride or lean animation id, so
// those ids have to stay consecutive in this order.
int32_t PostureFor(Rocket* rocket) {
    if (!rocket) return 1;
    if (rocket->engineState == kEngineFullThrust) return 0;
    if (rocket->engineState == kEngineIdle) return 2;
    return 1;
}

int IsVictory(int32_t id) {
    return id >= kAnimVictory && id < kAnimVictory + 6;
}

// Maps 0..1 onto the first to last frame: 0.7 of 11 frames gives frame 7. Callers check for a
// positive count first, since 0 frames would give a negative result.
int32_t FrameNearest(float fraction, int32_t frames) {
    return FloatToNearestInt(fraction * static_cast<float>(frames - 1));
}

} // namespace

// ---- the per-tick step

void Rider::Update() {
    if (playerKind == kPlayerKindLocal && gTickCount % 4 == 0 && gForceFeedback) {
        gForceFeedback->UpdateBuffeting();
    }
    // A downTick of 0 means no revival is pending. A rider down at tick 1000 revives at 1300.
    if (downTick != 0 && downTick + kRevivalTicks <= gTickCount) {
        down = 0;
        // Health comes back before ComputeFootSpeeds, which reads it, and before Land, because the
        // switch below then runs UpdateLying in this same tick and would send a rider without
        // health straight out again.
        health = 1.0f;
        for (CableEnd* end = attachments.head; end; end = end->next) {
            if (end->cable) end->cable->Release();
        }
        ComputeFootSpeeds();
        downTick = 0;
        if (state == kRiderOut) Land();
    }
    CommitCollisionShapes();
    switch (state) {
    case kRiderRiding:
        UpdateRiding();
        break;
    case kRiderTumbling:
        UpdateTumbling();
        break;
    case kRiderLying:
        UpdateLying();
        break;
    case kRiderGettingUp:
        UpdateGettingUp();
        break;
    case kRiderOnFoot:
        UpdateOnFoot();
        break;
    case kRiderOut:
        AdvanceAnimation();
        break;
    case kRiderJumping:
        UpdateJumping();
        break;
    case kRiderJostling:
        UpdateJostling();
        break;
    default:
        break;
    }
    if (particles && particles->liveCount > 0) particles->Update();
}

// ---- riding

void Rider::ShowLeanPose(float oldLean, int32_t oldPosture) {
    // The lean animation is started with 0 and then posed by hand, the size of the lean choosing
    // the frame. It is restarted only when the lean changes side or the posture changes. A lean of
    // exactly 0 shows nothing here, so callers handle upright themselves.
    if (lean < 0.0f) {
        if (!(oldLean < 0.0f) || posture != oldPosture) {
            PlayAnimation(kAnimLeanNegative + posture, 0.0f);
            poseFrameCount = standInFrames;
        }
        if (poseFrameCount > 0) SeekAnimationFrame(FrameNearest(-lean, poseFrameCount));
    } else if (lean > 0.0f) {
        if (!(oldLean > 0.0f) || posture != oldPosture) {
            PlayAnimation(kAnimLeanPositive + posture, 0.0f);
            poseFrameCount = standInFrames;
        }
        if (poseFrameCount > 0) SeekAnimationFrame(FrameNearest(lean, poseFrameCount));
    }
}

namespace {

// Bail/Dive on the rocket: step off with the engine off, else thrown.
bool HandleBail(Rider* rider) {
    // True tells the caller that the state has changed and that it must return at once.
    if (!(rider->newlyPressedBits & kControlBailDive)) return false;
    if (rider->rocket && rider->rocket->engineState == kEngineOff) {
        rider->GoOnFoot((rider->controlWord & kControlLeanLeft) ? kFootStepOffLeft
                                                                : kFootStepOffRight);
        // The same bit starts a dive on foot, so the press is used up here.
        rider->newlyPressedBits &= ~kControlBailDive;
        return true;
    }
    rider->FallOff(kFallThrown, nullptr);
    return true;
}

} // namespace

void Rider::UpdateRiding() {
    for (CableEnd* end = attachments.head; end; end = end->next) {
        Cable* cable = end->cable;
        if (!cable) continue;
        float dx = cable->endA.worldPoint.x - cable->endB.worldPoint.x;
        float dy = cable->endA.worldPoint.y - cable->endB.worldPoint.y;
        // Only the horizontal distance counts, compared squared. With a cable of length 10, dx 8
        // and dy 7 give 113 against 100, and the rider is pulled off.
        if (dx * dx + dy * dy > cable->length * cable->length) {
            FallOff(kFallThrown, nullptr);
            return;
        }
    }
    if (HandleBail(this)) return;
    AdvanceAnimation();
    if (!rocket) return;
    // With the engine off, victory and boost requests are not looked at and stay pending.
    if (rocket->engineState == kEngineOff) {
        if (currentAnimation != kAnimStopped) PlayAnimation(kAnimStopped, 1.0f);
        return;
    }
    if (victoryRequest) {
        victoryAnimation = kAnimVictory + static_cast<int32_t>(DeterministicRandom(0) % 6);
        PlayAnimation(victoryAnimation, 1.0f);
        QueueAnimation(kAnimRideMedium, 1.0f);
        victoryRequest = 0;
        // Lean and posture are set to match the medium ride queued behind the animation, so that
        // normal leaning resumes from the pose then shown.
        lean = 0.0f;
        posture = 1;
    }
    if (IsVictory(currentAnimation) && IsAnimationPlaying()) return;
    // Reached only once no victory animation is playing, so a boost asked for meanwhile starts
    // afterwards.
    if (boostRequest) {
        PlayAnimation(kAnimBoost, 1.0f);
        QueueAnimation(kAnimRideMedium, 1.0f);
        boostRequest = 0;
        lean = 0.0f;
        posture = 1;
    }
    if (currentAnimation == kAnimBoost && IsAnimationPlaying()) return;

    float oldLean = lean;
    int32_t oldPosture = posture;
    float target = 0.0f;
    if (controlWord & kControlLeanLeft) {
        target = 1.0f;
    } else if (controlWord & kControlLeanRight) {
        target = -1.0f;
    }
    // Positive is left. The target of 1 lies beyond the limit, so a held key settles at 0.7. On
    // release the lean returns by 1/15 a tick, and the shorter last step gives exactly 0, which
    // the comparison below relies on.
    lean += LimitStep(target - lean, kLeanStep);
    lean = FloatClamp(lean, -kLeanLimit, kLeanLimit);
    posture = PostureFor(rocket);

    if (lean == 0.0f) {
        if (posture == oldPosture) {
            if (oldLean != 0.0f) PlayAnimation(kAnimRideLow + posture, 1.0f);
            return;
        }
        // Two transition animations serve all posture changes by running forwards or backwards.
        // Low to medium is medium-to-low reversed; a change to high uses medium-to-high even when
        // it comes from low.
        if (posture == 1 && oldPosture < 1) {
            PlayAnimation(kAnimRideMediumToLow, -1.0f);
        } else if (posture == 2) {
            PlayAnimation(kAnimRideMediumToHigh, 1.0f);
        } else if (posture == 1) {
            PlayAnimation(kAnimRideMediumToHigh, -1.0f);
        } else {
            PlayAnimation(kAnimRideMediumToLow, 1.0f);
        }
        QueueAnimation(kAnimRideLow + posture, 1.0f);
        return;
    }
    ShowLeanPose(oldLean, oldPosture);
}

// ---- falling off

void Rider::FallOff(int32_t reason, GameObject* other) {
    // A rider already tumbling gets no second impulse, score or tether. The one change is that a
    // dive turns into a flail.
    if (state == kRiderTumbling) {
        if (currentAnimation == kAnimDive) {
            PlayAnimation(health > 0.0f ? kAnimFlail : kAnimFlailDead, 1.0f);
        }
        return;
    }
    hardLandingCry = 0;
    StopRunningLoop();
    int32_t oldState = state;
    int wasMounted = oldState == kRiderRiding || oldState == kRiderJostling;
    Rocket* leftRocket = nullptr;
    if (wasMounted && rocket) {
        // The pointer is kept because the tether further down is tied to the rocket after the
        // rider has left it. CopyState has to come before LeaveRocket, while the rocket is still
        // at hand.
        leftRocket = rocket;
        CopyState(rocket);
        rocket->StopEngine();
        LeaveRocket();
        ShowShadowAgain();
        position.z += 0.75f;
    }
    state = kRiderTumbling;
    if (oldState == kRiderTumbling || oldState == kRiderLying) {
        UpdateBounds();
        PushBoxesOutOfWorld(this, sweepBounds);
    }
    SaveState();
    UpdateBounds();
    CommitCollisionShapes();

    Vec3 zero = MakeVec3(0.0f, 0.0f, 0.0f);
    int32_t flail = health > 0.0f ? kAnimFlail : kAnimFlailDead;
    switch (reason) {
    case kFallThrown: {
        PlaySound(kVoiceEffort);
        PlayAnimation(kAnimFlail, 1.0f);
        // The throw goes to the side of the lean, and to the right when upright. The factor of
        // mass makes the change of speed the same for any weight: 6 sideways and 3 upwards.
        Vec3 side = Scale(RightAxis(), (lean > 0.0f ? -6.0f : 6.0f) * mass);
        ApplyImpulse(Add(side, Scale(UpAxis(), 3.0f * mass)), zero);
        break;
    }
    case kFallDive: {
        PlayAnimation(kAnimDive, 1.0f);
        Stop();
        // The body is tipped forward before UpAxis is read, so the push follows the tilted body.
        // From upright, the speed of 7 splits into about 6.1 forward and 3.5 up.
        RotateBy(RightAxis(), -60.0f);
        position = Add(position, UpAxis());
        UpdateBounds();
        PushBoxesOutOfWorld(this, sweepBounds);
        ApplyImpulse(Scale(UpAxis(), 7.0f * mass), zero);
        break;
    }
    case kFallBlow: {
        PlayAnimation(flail, 1.0f);
        Vec3 up = UpAxis();
        // The full kick goes only to a body moving slower than 5 along its own up axis. The spin
        // about the right axis is added in either case.
        Vec3 linear = Dot(velocity, up) < 5.0f ? Scale(up, 5.0f * mass) : up;
        ApplyImpulse(linear, Scale(RightAxis(), 20.0f * mass));
        break;
    }
    case kFallHooked: {
        PlayAnimation(health > 0.0f ? kAnimDrag : kAnimDragDead, 1.0f);
        auto* cable = static_cast<Cable*>(other);
        // The cast proves nothing by itself, so the tag is checked before GetOwnerRider is called.
        // Any other object, or null, gives no scorer and no points.
        Rider* scorer =
            cable && cable->tag == FourCharTag("cabl") ? cable->GetOwnerRider() : nullptr;
        if (scorer) RecordYankScore(scorer, this, wasMounted ? 1000 : 200);
        if (gGameMode == kModeBall) goalMark = 1;
        break;
    }
    case kFallKnockedDown:
        PlayAnimation(flail, 1.0f);
        PlaySound(kVoiceKnockedDown);
        break;
    default:
        PlayAnimation(flail, 1.0f);
        break;
    }

    // In ball and race games a rider knocked off its rocket stays tied to it by a cable of length
    // 4, with the expiry set 120 ticks ahead. An existing tether is never replaced, and a failed
    // Create leaves both fields as they were.
    if ((gGameMode == kModeBall || gGameMode == kModeRace) && leftRocket && !tether) {
        CableEnd riderEnd;
        riderEnd.object = this;
        riderEnd.localPoint = MakeVec3(0.25f, 0.0f, 0.15f);
        LocalToWorld(&riderEnd.worldPoint, riderEnd.localPoint);
        CableEnd rocketEnd;
        rocketEnd.object = leftRocket;
        rocketEnd.localPoint = zero;
        rocketEnd.worldPoint = leftRocket->position;
        Cable* made = Cable::Create(0, nullptr, riderEnd, rocketEnd);
        if (made) {
            made->owner = this;
            made->SetLength(4.0f);
            tether = made;
            tetherExpiry = gTickCount + kTetherTicks;
        }
    }

    // A computer rider waiting on its cycle (its controller held back until the heavy rider is
    // down) that is knocked off can wait no longer: it joins in, or it would lie where it fell
    // for the rest of the match, its controller handing it no word to get up with. A rider
    // whose health ran out stays held back.
    if (wasMounted && playerKind == kPlayerKindComputer && controller && !controller->enabled &&
        health > 0.0f && !down && gGameMode != kModeRace) {
        controller->enabled = 1;
    }
}

// ---- tumbling

int Rider::CableHasRunningRocket(Cable* cable) {
    // Looks at both ends, since the rocket may hold either one. The tag is checked before the
    // cast.
    if (!cable) return 0;
    GameObject* ends[2] = {cable->endA.object, cable->endB.object};
    for (GameObject* object : ends) {
        if (object && object != this && object->tag == FourCharTag("rock") &&
            static_cast<Rocket*>(object)->engineState != kEngineOff) {
            return 1;
        }
    }
    return 0;
}

// Exactly one cable is required, so a rider held by two is treated as tumbling freely.
int Rider::DraggedByRunningRocket(CableEnd* end) {
    return end && attachmentCount == 1 && CableHasRunningRocket(end->cable);
}

// A rider jerking on the cable of a running rocket: the jerk loop goes on until a movement key
// starts a jerk; a finished jerk may break free (computer riders by the circuit's odds): the
// cable snaps, or its end goes to a piece of debris torn off the rider.
void Rider::StruggleOnCable(CableEnd* first) {
    if (currentAnimation == kAnimJerkLoop) {
        // Only a fresh press counts; holding a key down does not start another jerk.
        if (newlyPressedBits & kControlMovementKeys) PlayAnimation(kAnimJerk, 1.0f);
        SetHookHeight(0.75f);
        AdvanceAnimation();
        return;
    }
    if (IsAnimationPlaying()) {
        SetHookHeight(0.75f);
        AdvanceAnimation();
        return;
    }
    int success;
    if (playerKind == kPlayerKindComputer) {
        int32_t circuit = gCircuitIndex < 0 ? 0 : (gCircuitIndex > 5 ? 5 : gCircuitIndex);
        success = DeterministicRandom(0) % kBreakFreeOdds[circuit] == 1;
    } else {
        // 17 is binary 10001, so the attempt fails only when both of those bits are clear, about
        // one draw in four.
        success = (DeterministicRandom(0) & 17) != 0;
    }
    if (!success) {
        // After a failure the loop starts again, and another key press is needed for the next try.
        PlayAnimation(kAnimJerkLoop, 1.0f);
        SetHookHeight(0.75f);
        AdvanceAnimation();
        return;
    }
    Cable* cable = first->cable;
    if (cable && HasCable(cable)) {
        // Three times in four the cable snaps. Otherwise its end moves to a piece of debris, of
        // kind 45 or 44 with equal odds; if no piece can be made, the rider stays hooked.
        if (DeterministicRandom(1) % 100 >= 25) {
            PlaySoundEntry(0, this);
            cable->Kill();
            followedHook = nullptr;
        } else {
            int32_t kind = DeterministicRandom(2) % 100 < 50 ? 45 : 44;
            GameObject* piece = Debris::SpawnPiece(this, 1.0f, kind);
            PlaySound(kVoiceStruckByBarbed);
            if (piece) {
                // Copied from the old end so that the remaining fields carry over; only the object
                // and its two points change.
                CableEnd moved = *first;
                moved.object = piece;
                moved.localPoint = MakeVec3(0.0f, 0.0f, 0.0f);
                moved.worldPoint = piece->position;
                cable->ReattachEnd(first, moved);
                followedHook = nullptr;
            }
        }
    }
    AdvanceAnimation();
}

// The free tumble: a nudge when it has all but stopped, the falling cry, the stand-in speed,
// landing when slow on the ground (a cable end not pulled by a running rocket slackens) and
// the ground's drag on a rider sliding flat.
void Rider::TumbleToRest(CableEnd* first) {
    float speedSquared = Dot(velocity, velocity);
    // Slower than 0.33 with hardly any tilting spin. A body at rest but not flat could never pass
    // the landing test below, so a turn about the right axis tips it over.
    if (speedSquared < 0.1089f &&
        angularVelocity.x * angularVelocity.x + angularVelocity.y * angularVelocity.y < 0.0025f) {
        ApplyImpulse(MakeVec3(0.0f, 0.0f, 0.0f), Scale(RightAxis(), 2.0f * mass));
    }
    Vec3 up = UpAxis();
    // The up axis is within about 6 degrees of level, so the rider lies on back or face rather
    // than standing.
    int flat = up.z > -0.1f && up.z < 0.1f;
    float speed = FloatSqrt(speedSquared);
    // One cry per fall: the flag is cleared by FallOff. It takes a rider head up, above 6 and
    // faster than 10.
    if ((currentAnimation == kAnimFlail || currentAnimation == kAnimFlailDead) && !hardLandingCry &&
        up.z > 0.0f && position.z > 6.0f && speed > 10.0f) {
        hardLandingCry = 1;
        PlaySound(kVoiceFallingCry);
    }
    if (IsAnimationPlaying()) {
        // Playback follows the speed, rising from 0.5 at 3 to 1.0 at 9; a speed of 6 gives 0.75.
        if (speed <= 3.0f) {
            standInSpeed = 0.5f;
        } else if (speed <= 9.0f) {
            standInSpeed = 0.5f + (speed - 3.0f) / 12.0f;
        } else {
            standInSpeed = 1.0f;
        }
    }
    if (speed < 3.0f && position.z < 0.5f) {
        if (!flat) {
            AdvanceAnimation();
            return;
        }
        if (attachmentCount == 0) {
            Land();
            return;
        }
        // A single cable without a running rocket is lengthened, 4 becoming 5.2, so that it does
        // not pull on the lying rider. With two cables or a running rocket the rider goes on
        // tumbling.
        if (attachmentCount == 1 && first && !CableHasRunningRocket(first->cable)) {
            if (first->cable) first->cable->SetLength(first->cable->length * 1.3f);
            SetHookHeight(0.1f);
            Land();
            return;
        }
    }
    if (flat && speed > 4.0f && position.z < 0.5f) {
        // Works against the horizontal motion, at a point 10 below the rider, so it adds spin as
        // well as slowing the slide.
        Vec3 impulse = MakeVec3(velocity.x * -0.0125f, velocity.y * -0.0125f, 0.0f);
        ApplyImpulseAtPoint(impulse, MakeVec3(position.x, position.y, position.z - 10.0f));
    }
    AdvanceAnimation();
}

void Rider::UpdateTumbling() {
    int32_t flail = health > 0.0f ? kAnimFlail : kAnimFlailDead;
    CableEnd* first = attachments.head;
    int jerking = currentAnimation == kAnimJerkLoop || currentAnimation == kAnimJerk;
    // followedHook remembers the cable end that dragTicks belongs to. A new first end restarts the
    // count and the flail; losing the last one ends a jerk in progress.
    if (!first) {
        followedHook = nullptr;
        if (jerking) {
            PlayAnimation(flail, 1.0f);
            dragTicks = 0;
        }
    } else if (followedHook != first) {
        followedHook = first;
        dragTicks = 0;
        PlayAnimation(flail, 1.0f);
    }
    ++dragTicks;

    // The jerk animations are valid only while a running rocket drags the rider. Once that stops,
    // the flail returns and the tick goes on as an ordinary tumble.
    if (currentAnimation == kAnimJerkLoop || currentAnimation == kAnimJerk) {
        if (DraggedByRunningRocket(first)) {
            StruggleOnCable(first);
            return;
        }
        PlayAnimation(flail, 1.0f);
    }

    // A computer rider whose first end has mark 2 does not begin to jerk, and nor does a rider
    // dragged by its own tether; both fall through to the free tumble.
    int notClawedComputer = !(playerKind == kPlayerKindComputer && first && first->mark == 2);
    if (health > 0.0f && DraggedByRunningRocket(followedHook) && followedHook->cable != tether &&
        notClawedComputer) {
        // The count starts at 1 in the tick the cable is first seen, so jerking begins on the
        // 241st tick. Until then the return below keeps the dragged rider from landing.
        if (dragTicks > kJerkAfterTicks) {
            animationBeforeJerk = currentAnimation;
            PlayAnimation(kAnimJerkLoop, 1.0f);
            SetHookHeight(0.75f);
        }
        AdvanceAnimation();
        return;
    }

    TumbleToRest(first);
}

// Turns a tumble into a clean lying pose: the side is read from the forward axis, the heading is
// kept, and the body is laid exactly level on the ground.
void Rider::Land() {
    GAME_ASSERT_AT(state == kRiderTumbling || state == kRiderOut, "rider", 1254);
    StopRunningLoop();
    goalMark = 0;
    Stop();
    UpdateBounds();
    Vec3 forward = ForwardAxis();
    faceDown = forward.z < 0.0f ? 1 : 0;
    float pitch = faceDown ? -90.0f : 90.0f;
    // The heading has to be read before SetOrientation replaces the axes it comes from.
    float heading = GetBodyHeading();
    Quat aboutX;
    aboutX.SetAxisAngle(1.0f, 0.0f, 0.0f, pitch);
    Quat aboutZ;
    aboutZ.SetAxisAngle(0.0f, 0.0f, 1.0f, heading);
    Quat turned;
    // The pitch acts first and the heading second, so the body is laid down and then turned about
    // the vertical.
    QuatMultiply(turned, aboutZ, aboutX);
    SetOrientation(turned);
    // Uses the new up axis, now level, so this shifts the body one unit towards its feet.
    position = Sub(position, UpAxis());
    position.z = 0.0f;
    state = kRiderLying;
    PlayAnimation(faceDown ? kAnimLyingFace : kAnimLyingBack, 1.0f);
    UpdateBounds();
    PushBoxesOutOfWorld(this, sweepBounds);
    SaveState();
    UpdateBounds();
    CommitCollisionShapes();
    groundTick = gTickCount;
}

// ---- lying and getting up

void Rider::UpdateLying() {
    // A rider without health cannot get up. It waits in the out state, from which the revival in
    // Update brings it back through Land.
    if (health <= 0.0f) {
        StopRunningLoop();
        state = kRiderOut;
        outTick = gTickCount;
        return;
    }
    if (newlyPressedBits & kControlMovementKeys) {
        GAME_ASSERT_AT(state == kRiderLying, "rider", 1339);
        StopRunningLoop();
        int32_t pick = static_cast<int32_t>(DeterministicRandom(0) % 3);
        PlayAnimation((faceDown ? kAnimGetUpFace : kAnimGetUpBack) + pick, 1.0f);
        // The queued stand is also a signal: UpdateGettingUp takes its appearance as the end of
        // getting up.
        QueueAnimation(kAnimStand, 1.0f);
        PlaySound(kVoiceGettingUp);
        state = kRiderGettingUp;
        return;
    }
    AdvanceAnimation();
    if (gTickCount > groundTick + 60) {
        int32_t pick = static_cast<int32_t>(DeterministicRandom(0) % 5);
        if (faceDown) {
            PlayAnimation(kAnimLyingFaceFidget + pick, 1.0f);
            QueueAnimation(kAnimLyingFace, 1.0f);
        } else {
            PlayAnimation(kAnimLyingBackFidget + pick, 1.0f);
            QueueAnimation(kAnimLyingBack, 1.0f);
        }
        // The first fidget comes just over 60 ticks after landing. Setting the mark 300 ahead puts
        // the next one more than 360 ticks later.
        groundTick = gTickCount + 300;
    }
}

void Rider::UpdateGettingUp() {
    AdvanceAnimation();
    if (currentAnimation == kAnimStand) {
        // The animation has raised the rider while the body itself still lies flat. The body is
        // turned upright only now, when the stand pose takes over, with the sign set by the side
        // it lay on.
        RotateBy(RightAxis(), faceDown ? 90.0f : -90.0f);
        position.z = 0.0f;
        SaveState();
        UpdateBounds();
        CommitCollisionShapes();
        GoOnFoot(kFootKeepAnimation);
    }
    CableEnd* first = attachments.head;
    if (attachmentCount == 1 && first && !CableHasRunningRocket(first->cable)) {
        SetHookHeight(0.1f);
    }
}

// ---- on foot

void Rider::SetUprightHeading(float heading) {
    Quat upright;
    upright.SetAxisAngle(0.0f, 0.0f, 1.0f, heading);
    SetOrientation(upright);
}

// Standing turns show only in the twist pose until this call puts them into the orientation. It
// has to run before anything that reads the forward axis, such as a run or a dive.
void Rider::ApplyPendingYaw() {
    if (pendingYaw != 0.0f) RotateBy(MakeVec3(0.0f, 0.0f, 1.0f), pendingYaw);
    standTurnRate = 0.0f;
    pendingYaw = 0.0f;
}

void Rider::GoOnFoot(int32_t mode) {
    if (mode != kFootReset) {
        StopRunningLoop();
        // Reads the old state, so it has to come before the state is changed below.
        if (state == kRiderTumbling) goalMark = 0;
    }
    if (mode == kFootStepOffLeft || mode == kFootStepOffRight) {
        GAME_ASSERT_AT(rocket != nullptr, "rider", 1398);
        if (rocket) {
            Stop();
            Vec3 forward = ForwardAxis();
            // Built from the forward axis alone, which drops the pitch and roll taken from the
            // rocket.
            SetUprightHeading(Atan2Degrees(-forward.x, forward.y));
            Vec3 right = rocket->RightAxis();
            Vec3 shift = Scale(right, 1.5f);
            // The offset uses the rocket's right axis, so it has to be worked out before
            // LeaveRocket.
            position = mode == kFootStepOffLeft ? Sub(position, shift) : Add(position, shift);
            position.z = 0.0f;
            state = kRiderOnFoot;
            UpdateBounds();
            PushBoxesOutOfWorld(this, sweepBounds);
            LeaveRocket();
            ShowShadowAgain();
        }
    }
    runInput = 0.0f;
    runSpeed = 0.0f;
    runTurnInput = 0.0f;
    runTurnRate = 0.0f;
    standTurnInput = 0.0f;
    standTurnRate = 0.0f;
    pendingYaw = 0.0f;
    yawRange = 360.0f;
    if (mode != kFootKeepAnimation) PlayAnimation(kAnimStand, 1.0f);
    state = kRiderOnFoot;
    idleTick = gTickCount;
    SaveState();
    UpdateBounds();
    CommitCollisionShapes();
}

void Rider::UpdateOnFoot() {
    if (newlyPressedBits & kControlBailDive) {
        ApplyPendingYaw();
        newlyPressedBits &= ~kControlBailDive;
        FallOff(kFallDive, nullptr);
        PlaySound(kVoiceEffort);
        return;
    }
    if (newlyPressedBits & kControlJumpOnFoot) {
        ApplyPendingYaw();
        StopRunningLoop();
        // Any running speed is dropped, so the jump goes straight up at 4. Starting at height 1
        // keeps it clear of the landing test at 0.5.
        linearMomentum = MakeVec3(0.0f, 0.0f, 0.0f);
        velocity = linearMomentum;
        position.z = 1.0f;
        ApplyImpulse(MakeVec3(0.0f, 0.0f, 4.0f * mass), MakeVec3(0.0f, 0.0f, 0.0f));
        idleTick = gTickCount;
        PlayAnimation(kAnimJump, 1.0f);
        state = kRiderJumping;
        PlaySound(kVoiceEffort);
        return;
    }
    AdvanceAnimation();

    if (controlWord & kControlMovementKeys) {
        // Waiting for the start of the stand animation avoids cutting it midway. The first fidget
        // needs over 300 idle ticks, the next over 900.
        idleTick = gTickCount;
    } else if (gTickCount > idleTick + 300 && GetAnimationFrame() < 1.0f) {
        PlayAnimation(kAnimStandFidget + static_cast<int32_t>(DeterministicRandom(0) % 5), 1.0f);
        QueueAnimation(kAnimStand, 1.0f);
        idleTick = gTickCount + 600;
    }

    float wasSpeed = runSpeed;
    runInput = (controlWord & kControlRunForward) ? 1.0f : 0.0f;
    float step = topRunSpeed * runInput - runSpeed;
    if (step != 0.0f) runSpeed += LimitStep(step, runAcceleration);

    Vec3 zero = MakeVec3(0.0f, 0.0f, 0.0f);
    if (runSpeed != 0.0f) {
        if (wasSpeed == 0.0f) {
            // The twist goes into the orientation before ForwardAxis is read, so the run starts
            // the way the rider appears to face.
            ApplyPendingYaw();
            standTurnInput = 0.0f;
            if (!runningLoop) PlaySound(kVoiceRunningLoop);
        }
        Vec3 forward = ForwardAxis();
        // runSpeed is per tick and velocity per second, hence the 60. Momentum is set along with
        // velocity so that the two agree.
        velocity = MakeVec3(forward.x * runSpeed * 60.0f, forward.y * runSpeed * 60.0f, 0.0f);
        linearMomentum = Scale(velocity, mass);
        linearMomentum.z = 0.0f;
        angularVelocity = zero;
        angularMomentum = zero;
        if (currentAnimation != runAnimation) PlayAnimation(runAnimation, 1.0f);

        if (controlWord & kControlTurnLeftOnFoot) {
            // Compares with the previous input before overwriting it: reversing the turn starts
            // again from a rate of 0 instead of first using up the old one.
            if (runTurnInput == -1.0f) runTurnRate = 0.0f;
            runTurnInput = 1.0f;
        } else if (controlWord & kControlTurnRightOnFoot) {
            if (runTurnInput == 1.0f) runTurnRate = 0.0f;
            runTurnInput = -1.0f;
        } else {
            runTurnInput = 0.0f;
            runTurnRate = 0.0f;
        }
        runTurnRate += LimitStep(topRunTurnRate * runTurnInput - runTurnRate, runTurnAcceleration);
        if (runTurnRate != 0.0f) RotateBy(MakeVec3(0.0f, 0.0f, 1.0f), runTurnRate);
        return;
    }

    // True only in the tick in which the run comes to a stop, so the stand animation is started
    // once.
    if (wasSpeed != 0.0f) {
        runTurnInput = 0.0f;
        runTurnRate = 0.0f;
        velocity = zero;
        linearMomentum = zero;
        StopRunningLoop();
        if (currentAnimation != kAnimStand) PlayAnimation(kAnimStand, 1.0f);
    }
    standTurnInput = 0.0f;
    if (controlWord & kControlTurnLeftOnFoot) {
        standTurnInput = 1.0f;
    } else if (controlWord & kControlTurnRightOnFoot) {
        standTurnInput = -1.0f;
    }
    standTurnRate +=
        LimitStep(topStandTurnRate * standTurnInput - standTurnRate, standTurnAcceleration);
    float oldYaw = pendingYaw;
    pendingYaw += standTurnRate;
    // The range is a full turn, so taking it off leaves the heading as it was. The pose is left
    // alone for this tick.
    if (pendingYaw > yawRange) {
        pendingYaw -= yawRange;
        return;
    }
    if (pendingYaw < -yawRange) {
        pendingYaw += yawRange;
        return;
    }
    if (pendingYaw == oldYaw) return;
    // With the turn key up, the twist is put into the orientation while the yaw is still changing,
    // and the remaining turn rate is dropped.
    if (standTurnInput == 0.0f) {
        ApplyPendingYaw();
        PlayAnimation(kAnimStand, 1.0f);
        return;
    }
    if (pendingYaw > 0.0f) {
        PlayAnimation(kAnimTwistLeft, 1.0f);
        if (standInFrames > 0)
            SeekAnimationFrame(FrameNearest(pendingYaw / yawRange, standInFrames));
    } else if (pendingYaw < 0.0f) {
        PlayAnimation(kAnimTwistRight, 1.0f);
        if (standInFrames > 0) {
            SeekAnimationFrame(FrameNearest(-pendingYaw / yawRange, standInFrames));
        }
    } else {
        PlayAnimation(kAnimStand, 1.0f);
    }
}

// The animation marks the phase: jump, then landing, then stand, which hands over to GoOnFoot. A
// movement key held during the landing cuts it short.
void Rider::UpdateJumping() {
    AdvanceAnimation();
    if (currentAnimation != kAnimJumpLanding) {
        if (currentAnimation == kAnimStand) {
            GoOnFoot(kFootKeepAnimation);
            return;
        }
        // The downward speed is required as well as the height, so a rider still rising is not
        // taken to have landed.
        if (velocity.z < 0.0f && position.z <= 0.5f) {
            Vec3 zero = MakeVec3(0.0f, 0.0f, 0.0f);
            velocity.z = 0.0f;
            position.z = 0.0f;
            angularVelocity = zero;
            angularMomentum = zero;
            linearMomentum = zero;
            PlayAnimation(kAnimJumpLanding, 1.0f);
            QueueAnimation(kAnimStand, 1.0f);
        }
        return;
    }
    if (!IsAnimationPlaying() || (controlWord & kControlMovementKeys)) {
        PlayAnimation(kAnimStand, 1.0f);
        GoOnFoot(kFootKeepAnimation);
    }
}

// ---- jostles

void Rider::Jostle(int32_t kind) {
    victoryRequest = 0;
    StopRunningLoop();
    auto swing = [this](float target) {
        jostleByAnimation = 0;
        jostleStart = lean;
        jostleTarget = target;
        // The swing takes about 15 ticks out, and UpdateJostling brings it back to jostleStart at
        // the same pace.
        jostleRate = (target - lean) / 15.0f;
        state = kRiderJostling;
    };
    auto byAnimation = [this](int32_t id) {
        jostleByAnimation = 1;
        // An animated jostle does not keep the lean; it ends upright.
        jostleStart = 0.0f;
        PlayAnimation(id, 1.0f);
        state = kRiderJostling;
    };
    switch (kind) {
    case kJostleLeft:
    case kJostleRight: {
        float target = kind == kJostleLeft ? lean + 0.8f : lean - 0.8f;
        // A lean of 0.5 pushed left would reach 1.3, so it becomes a side jostle. That call plays
        // an animation and does not come back here.
        if (target > 1.0f) {
            Jostle(kJostleSideLeft);
        } else if (target < -1.0f) {
            Jostle(kJostleSideRight);
        } else {
            swing(target);
        }
        return;
    }
    case kJostleFront:
    case kJostleFront2:
        byAnimation(lean == 0.0f  ? kAnimJostleFrontCentre
                    : lean > 0.0f ? kAnimJostleFrontLeft
                                  : kAnimJostleFrontRight);
        return;
    case kJostleSideLeft:
        if (lean >= 0.0f) {
            byAnimation(lean == 0.0f ? kAnimJostleSideCentreLeft : kAnimJostleSideLeft);
        } else {
            // A rider leaning away from the push swings right across: from -0.5 the sum is 1.5,
            // clamped to 1.
            swing(FloatClamp(lean + 2.0f, -1.0f, 1.0f));
        }
        return;
    case kJostleSideRight:
        if (lean <= 0.0f) {
            byAnimation(lean == 0.0f ? kAnimJostleSideCentreRight : kAnimJostleSideRight);
        } else {
            swing(FloatClamp(lean - 2.0f, -1.0f, 1.0f));
        }
        return;
    default:
        return;
    }
}

void Rider::UpdateJostling() {
    if (HandleBail(this)) return;
    // Taken before AdvanceAnimation so that the end of a victory animation within this tick can be
    // noticed below.
    int wasVictory = IsVictory(currentAnimation) && IsAnimationPlaying();
    AdvanceAnimation();
    if (victoryRequest) {
        // Picks from the first two victory animations only, where riding picks from all six.
        victoryAnimation = kAnimVictory + static_cast<int32_t>(DeterministicRandom(0) & 1);
        PlayAnimation(victoryAnimation, 1.0f);
        QueueAnimation(kAnimRideMedium, 1.0f);
        posture = 1;
        victoryRequest = 0;
        wasVictory = 0;
    }
    // A victory that has just ended also ends the jostle it interrupted, with the lean back at its
    // starting value.
    if (wasVictory && !(currentAnimation == victoryAnimation && IsAnimationPlaying())) {
        lean = jostleStart;
        EndJostle();
        return;
    }
    if (IsVictory(currentAnimation) && IsAnimationPlaying()) return;

    if (jostleByAnimation) {
        if (!IsAnimationPlaying()) {
            lean = jostleStart;
            EndJostle();
        }
        return;
    }
    float oldLean = lean;
    int32_t oldPosture = posture;
    lean += jostleRate;
    // The sign of the rate decides which side of the target counts as past it.
    int reached = jostleRate >= 0.0f ? lean >= jostleTarget : lean <= jostleTarget;
    if (reached) {
        lean = jostleTarget;
        // The first arrival turns the swing round and the second ends it. From lean 0 with target
        // 0.8, the lean rises by 0.0533 a tick, then falls back to 0.
        if (jostleTarget != jostleStart) {
            jostleTarget = jostleStart;
            jostleRate = (jostleStart - lean) / 15.0f;
        } else {
            EndJostle();
            return;
        }
    }
    posture = PostureFor(rocket);
    ShowLeanPose(oldLean, oldPosture);
    if (lean == 0.0f && oldLean != 0.0f) PlayAnimation(kAnimRideLow + posture, 1.0f);
}

// Restores a riding pose that matches the lean left by the jostle, then gives control back to
// UpdateRiding.
void Rider::EndJostle() {
    if (lean > 0.0f) {
        PlayAnimation(kAnimLeanPositiveMedium, 0.0f);
        if (standInFrames > 0) SeekAnimationFrame(FrameNearest(lean, standInFrames));
    } else if (lean < 0.0f) {
        PlayAnimation(kAnimLeanNegativeMedium, 0.0f);
        if (standInFrames > 0) SeekAnimationFrame(FrameNearest(-lean, standInFrames));
    } else {
        PlayAnimation(kAnimRideMedium, 1.0f);
    }
    state = kRiderRiding;
}

// ---- speeds and requests

void Rider::ComputeFootSpeeds() {
    // Only computer riders slow down with health; others get the full figures. The values are
    // written per second and divided by 60 for a tick, so a top run of 8 falls to 2 at health 0.
    float h = playerKind != kPlayerKindComputer ? 1.0f : health;
    topRunSpeed = (6.0f * h + 2.0f) / 60.0f;
    runAcceleration = (0.75f * h + 0.25f) / 60.0f;
    topRunTurnRate = (15.0f * h + 45.0f) / 60.0f;
    runTurnAcceleration = (35.0f * h + 5.0f) / 60.0f;
    topStandTurnRate = (120.0f * h + 60.0f) / 60.0f;
    standTurnAcceleration = (40.0f * h + 20.0f) / 60.0f;
    // The run animation follows real health for every rider: 0.5 gives two steps above the limp,
    // capped at the sprint.
    int32_t run = kAnimRunLimp + FloatToNearestInt(health * 4.0f);
    runAnimation = run > kAnimRunSprint ? kAnimRunSprint : run;
}

// Ignored unless mounted, so a goal scored while the rider is on foot leaves no celebration
// waiting for the next ride.
void Rider::RequestVictoryAnimation() {
    if (state == kRiderRiding || state == kRiderJostling) victoryRequest = 1;
}

// During a jostle the request is kept but not acted on until UpdateRiding runs again.
void Rider::RequestBoostAnimation() {
    if (state == kRiderRiding || state == kRiderJostling) boostRequest = 1;
}
