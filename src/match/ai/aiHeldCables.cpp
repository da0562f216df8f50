// Planning while a cable of the cycle holds something: swinging, tossing, dragging, letting
// go at the right moment and going for the next target.
#include "match/ai/aiController.h"

#include "match/gameBall.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/worldServices.h"
#include "world/bomb.h"
#include "world/gate.h"
#include "world/pillar.h"
#include "world/vecOps.h"

namespace {

// Plans the current step while at least one cable may be holding something, and decides which
// cable lets go and where the cycle heads next. PlanHeldCables reads both cables through
// HeldObject, sends a double hold to PlanBothHeld, and otherwise picks a planner by the tag of the
// held object. Those planners choose a target from the nearby table or the object lists and write
// it into the step through AimHeldStep, or through SwingOnAnchor for a swing. The picks depend on
// nearby, ownGround and ownPosition, so Perceive has to have filled the table first. Several
// branches also push shotCooldownTick forward, which holds back FireOpportunistic.
bool IsTagged(const GameObject* object, const char (&text)[5]) {
    return object && object->tag == FourCharTag(text);
}

} // namespace

// With both sides holding, an anchor on the left is let go first; otherwise the right goes,
// whatever it holds. A pillar on the left and a bomb on the right gives kFreeLeft, so the bomb is
// kept. With nothing held the answer is kFreeLeft.
int32_t ChooseReleaseSide(const GameObject* left, const GameObject* right) {
    if (!right) return kFreeLeft;
    if (!left) return kFreeRight;
    return IsCableAnchor(left) ? kFreeLeft : kFreeRight;
}

void AiController::AimHeldStep(AiCommand* step, GameObject* object, int32_t kind) {
    AimCommand(step, object, ownGround.x, ownGround.y);
    step->kind = kind;
}

GameObject* AiController::TossGoal(Rocket* rocket) {
    GameObject* goal = FindBestGoal(rocket);
    return goal ? goal : GetTargetRider();
}

// The limit is a squared distance, so anchors up to 1000 units off count. On failure the step is
// left untouched, so the caller can go on to its next choice.
int AiController::SwingOnAnchor(AiCommand* step, Rocket* rocket) {
    return FindSwingAnchor(step, rocket->velocity, 1000000.0f) != nullptr;
}

void AiController::PlanHeldCables(AiCommand* step, Rocket* rocket) {
    GameObject* L = HeldObject(rocket, 0);
    GameObject* R = HeldObject(rocket, 1);
    if (L && R) {
        PlanBothHeld(step, rocket, L, R);
        return;
    }
    const int32_t release = ChooseReleaseSide(L, R);
    // A planned next step already names where to go, so this step borrows its target and only adds
    // the release.
    if (step->next) {
        CopyCommandTarget(step->next, step);
        step->kind = release;
        return;
    }
    GameObject* H = L ? L : R;
    if (IsTagged(H, "bomb")) {
        PlanHeldBall(step, rocket, static_cast<Bomb*>(H), release);
    } else if (IsTagged(H, "pill")) {
        PlanHeldPillar(step, rocket, H, release);
    } else if (IsTagged(H, "ride")) {
        PlanHeldRider(step, rocket, H, release);
    } else if (IsTagged(H, "rock")) {
        AimHeldStep(step, GetTargetRider(), release);
        // FireOpportunistic needs shotCooldownTick below gTickCount: set at tick 1000, this blocks
        // shots through tick 1240.
        shotCooldownTick = gTickCount + 240;
    } else {
        // Also reached with nothing held, since IsTagged is false for null.
        AimHeldStep(step, PickObjectAhead(step, rocket), release);
    }
}

void AiController::PlanBothHeld(AiCommand* step, Rocket* rocket, GameObject* L, GameObject* R) {
    GameObject* targetObject = GetTargetRider();
    const int32_t release = ChooseReleaseSide(L, R);
    if (L == R) {
        // Both cables hold one object. A negative cross product puts it on the left, and then the
        // right cable is freed, so the one on the object's own side stays.
        const bool onLeft = Vec3PerpDot(rocket->velocity, Sub(L->position, ownPosition)) < 0.0f;
        AimHeldStep(step, PickObjectAhead(step, rocket), onLeft ? kFreeRight : kFreeLeft);
        return;
    }
    const bool holdsTarget = targetObject && (L == targetObject || R == targetObject);
    // Any one of these pairings drops both cables at once. The step's target is not changed, only
    // its kind.
    if (((behaviour & kAiSwingTarget) && holdsTarget) ||
        ((behaviour & kAiSwingBalls) && (IsTagged(L, "bomb") || IsTagged(R, "bomb")) &&
         (IsCableAnchor(L) || IsCableAnchor(R))) ||
        ((behaviour & kAiHoldTargetOnly) && !holdsTarget) ||
        (IsTagged(L, "pill") && IsTagged(R, "pill"))) {
        step->kind = kFreeBoth;
        return;
    }
    if (step->next) {
        CopyCommandTarget(step->next, step);
        step->kind = release;
        return;
    }
    GameObject* T = nullptr;
    GameObject* bombObject = IsTagged(L, "bomb") ? L : (IsTagged(R, "bomb") ? R : nullptr);
    if (bombObject) {
        // Kinds below 7 are the ones FindBestBall accepts as balls, and they go to a goal. Other
        // kinds go to the target rider, unless a cable already holds that rider.
        if (static_cast<Bomb*>(bombObject)->kind < 7) {
            T = FindBestGoal(rocket);
        } else if (!IsHeldByCables(targetObject, rocket)) {
            T = targetObject;
        }
    }
    if (!T) T = PickObjectAhead(step, rocket);
    AimHeldStep(step, T, release);
}

void AiController::PlanHeldBall(AiCommand* step, Rocket* rocket, Bomb* held, int32_t release) {
    // Drawn before any branch, so each call uses one random number whatever the flags say. The
    // same draw serves the dump and swing tests below, so a rider with kAiDumpBalls never reaches
    // the swing.
    const bool half = (DeterministicRandomZero() & 1) != 0;
    if (behaviour & kAiTossBalls) {
        if (IsNoHomeScoreBallGame()) {
            AimHeldStep(step, TossGoal(rocket), kToss);
        } else if ((behaviour & kAiDumpBalls) && half) {
            AimHeldStep(step, PickObjectAside(step, rocket), release);
            shotCooldownTick = gTickCount + 600;
        } else if ((behaviour & kAiSwingBalls) && half && SwingOnAnchor(step, rocket)) {
            return;
        } else {
            AimHeldStep(step, TossGoal(rocket), kToss);
        }
    } else if (held->kind < 7) {
        if (behaviour & kAiDumpBalls) {
            AimHeldStep(step, PickObjectAside(step, rocket), release);
            shotCooldownTick = gTickCount + 600;
        } else if ((behaviour & kAiSwingBalls) && half && SwingOnAnchor(step, rocket)) {
            return;
        } else {
            AimHeldStep(step, PickObjectAside(step, rocket), release);
        }
    } else {
        AimHeldStep(step, GetTargetRider(), (behaviour & kAiSwingTarget) ? kGet : kToss);
    }
}

void AiController::PlanHeldPillar(AiCommand* step, Rocket* rocket, GameObject* held,
                                  int32_t release) {
    Gate* gate = rider ? rider->currentGate : nullptr;
    const bool racing = IsRaceMode() && (behaviour & kAiRaceGates);
    // The held pillar belongs to the gate being passed, so the cycle lets go toward the gate after
    // it. Without a next gate the head of gGates is used.
    if (racing && gate &&
        (held == static_cast<GameObject*>(gate->pillarA) ||
         held == static_cast<GameObject*>(gate->pillarB))) {
        Gate* next = rider->nextGate;
        if (!next && gGates.head) next = static_cast<Gate*>(gGates.head);
        AimHeldStep(step, next, release);
        return;
    }
    if ((behaviour & kAiChainPillars) && (DeterministicRandomZero() & 1) != 0) {
        // The table is sorted nearest first and holds squared distances, so this takes the closest
        // free pillar under 20 units: one at 18 units reads 324 and passes.
        for (int32_t i = 0; i < nearbyCount; ++i) {
            GameObject* object = nearby[i].object;
            if (nearby[i].distance < 400.0f && IsTagged(object, "pill") &&
                !IsHeldByCables(object, rocket)) {
                AimHeldStep(step, object, kGet);
                return;
            }
        }
    }
    GameObject* T = nullptr;
    if (racing) {
        T = gate;
    } else if (gGameMode == kModeBall) {
        T = FindBestBall(rocket);
    } else {
        T = FindBestDispenser(rocket);
    }
    // The target rider stands in when there is no gate, ball or dispenser to go for.
    AimHeldStep(step, T ? T : GetTargetRider(), release);
}

void AiController::PlanHeldRider(AiCommand* step, Rocket* rocket, GameObject* held,
                                 int32_t release) {
    const bool half = (DeterministicRandomZero() & 1) != 0;
    GameObject* targetObject = GetTargetRider();
    const bool isTarget = targetObject && held == targetObject;
    if ((behaviour & kAiTargetOnly) && !isTarget) {
        AimHeldStep(step, PickObjectAhead(step, rocket), release);
    } else if ((behaviour & kAiSwingTarget) && SwingOnAnchor(step, rocket)) {
        return;
    } else if (behaviour & kAiDropRiders) {
        AimHeldStep(step, PickObjectAhead(step, rocket), release);
    } else if ((behaviour & kAiFlingRiders) && half) {
        AimHeldStep(step, PickObjectAside(step, rocket), release);
        shotCooldownTick = gTickCount + 600;
    } else if ((behaviour & kAiDragTarget) && half && isTarget) {
        // The target is dragged on with kReplay, where the other branches release it.
        AimHeldStep(step, PickObjectAside(step, rocket), kReplay);
        shotCooldownTick = gTickCount + 600;
    } else {
        AimHeldStep(step, PickObjectAhead(step, rocket), release);
    }
}
