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

bool IsTagged(const GameObject* object, const char (&text)[5]) {
    return object && object->tag == FourCharTag(text);
}

} // namespace

int32_t ChooseReleaseSide(const GameObject* left, const GameObject* right) {
    if (!right) return kFreeLeft;
    if (!left) return kFreeRight;
    return IsCableAnchor(left) ? kFreeLeft : kFreeRight;
}

void AiController::PlanHeldCables(AiCommand* step, Rocket* rocket) {
    const uint32_t r = DeterministicRandomZero();
    const bool half = (r & 1) != 0;
    GameObject* L = HeldObject(rocket, 0);
    GameObject* R = HeldObject(rocket, 1);
    Rider* target = GetTargetRider();
    GameObject* targetObject = target;
    const float x = ownGround.x;
    const float y = ownGround.y;
    auto aim = [&](GameObject* object, int32_t kind) {
        AimCommand(step, object, x, y);
        step->kind = kind;
    };
    auto bestGoal = [&]() -> GameObject* {
        GameObject* goal = FindBestGoal(rocket);
        return goal ? goal : targetObject;
    };
    auto swing = [&]() { return FindSwingAnchor(step, rocket->velocity, 1000000.0f) != nullptr; };

    if (L && R) {
        const int32_t release = ChooseReleaseSide(L, R);
        if (L == R) {
            const bool onLeft = Vec3PerpDot(rocket->velocity, Sub(L->position, ownPosition)) < 0.0f;
            aim(PickObjectAhead(step, rocket), onLeft ? kFreeRight : kFreeLeft);
            return;
        }
        const bool holdsTarget = targetObject && (L == targetObject || R == targetObject);
        if (((behaviour & kAiSwingTarget) && holdsTarget) ||
            ((behaviour & kAiSwingBalls) && (IsTagged(L, "bomb") || IsTagged(R, "bomb")) &&
             (IsCableAnchor(L) || IsCableAnchor(R))) ||
            ((behaviour & kAiHoldTargetOnly) && !holdsTarget) ||
            (IsTagged(L, "pill") && IsTagged(R, "pill"))) {
            step->kind = kFreeBoth;
            return;
        }
        if (!step->next) {
            GameObject* T = nullptr;
            GameObject* bombObject = IsTagged(L, "bomb") ? L : (IsTagged(R, "bomb") ? R : nullptr);
            if (bombObject) {
                if (static_cast<Bomb*>(bombObject)->kind < 7) {
                    T = FindBestGoal(rocket);
                } else if (!IsHeldByCables(targetObject, rocket)) {
                    T = targetObject;
                }
            }
            if (!T) T = PickObjectAhead(step, rocket);
            aim(T, release);
            return;
        }
        CopyCommandTarget(step->next, step);
        step->kind = release;
        return;
    }

    GameObject* H = L ? L : R;
    const int32_t release = ChooseReleaseSide(L, R);
    if (step->next) {
        CopyCommandTarget(step->next, step);
        step->kind = release;
        return;
    }
    if (IsTagged(H, "bomb")) {
        const bool ball = static_cast<Bomb*>(H)->kind < 7;
        if (behaviour & kAiTossBalls) {
            if (IsNoHomeScoreBallGame()) {
                aim(bestGoal(), kToss);
            } else if ((behaviour & kAiDumpBalls) && half) {
                aim(PickObjectAside(step, rocket), release);
                shotCooldownTick = gTickCount + 600;
            } else if ((behaviour & kAiSwingBalls) && half && swing()) {
                return;
            } else {
                aim(bestGoal(), kToss);
            }
        } else if (ball) {
            if (behaviour & kAiDumpBalls) {
                aim(PickObjectAside(step, rocket), release);
                shotCooldownTick = gTickCount + 600;
            } else if ((behaviour & kAiSwingBalls) && half && swing()) {
                return;
            } else {
                aim(PickObjectAside(step, rocket), release);
            }
        } else {
            aim(targetObject, (behaviour & kAiSwingTarget) ? kGet : kToss);
        }
        return;
    }
    if (IsTagged(H, "pill")) {
        Gate* gate = rider ? rider->currentGate : nullptr;
        const bool racing = IsRaceMode() && (behaviour & kAiRaceGates);
        if (racing && gate &&
            (H == static_cast<GameObject*>(gate->pillarA) ||
             H == static_cast<GameObject*>(gate->pillarB))) {
            Gate* next = rider->nextGate;
            if (!next && gGates.head) next = static_cast<Gate*>(gGates.head);
            aim(next, release);
            return;
        }
        if ((behaviour & kAiChainPillars) && half) {
            for (int32_t i = 0; i < nearbyCount; ++i) {
                GameObject* object = nearby[i].object;
                if (nearby[i].distance < 400.0f && IsTagged(object, "pill") &&
                    !IsHeldByCables(object, rocket)) {
                    aim(object, kGet);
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
        aim(T ? T : targetObject, release);
        return;
    }
    if (IsTagged(H, "ride")) {
        const bool isTarget = targetObject && H == targetObject;
        if ((behaviour & kAiTargetOnly) && !isTarget) {
            aim(PickObjectAhead(step, rocket), release);
        } else if ((behaviour & kAiSwingTarget) && swing()) {
            return;
        } else if (behaviour & kAiDropRiders) {
            aim(PickObjectAhead(step, rocket), release);
        } else if ((behaviour & kAiFlingRiders) && half) {
            aim(PickObjectAside(step, rocket), release);
            shotCooldownTick = gTickCount + 600;
        } else if ((behaviour & kAiDragTarget) && half && isTarget) {
            aim(PickObjectAside(step, rocket), kReplay);
            shotCooldownTick = gTickCount + 600;
        } else {
            aim(PickObjectAhead(step, rocket), release);
        }
        return;
    }
    if (IsTagged(H, "rock")) {
        aim(targetObject, release);
        shotCooldownTick = gTickCount + 240;
        return;
    }
    aim(PickObjectAhead(step, rocket), release);
}
