// What a computer rider goes for when its plan is empty: one strategy per game mode for a
// mounted rider whose cables hold nothing, and one for a rider without a cycle.
#include "match/ai/aiController.h"

#include "match/gameBall.h"
#include "match/harpoon.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/worldServices.h"
#include "world/gate.h"
#include "world/marker.h"
#include "world/segmentDistance.h"
#include "world/vecOps.h"
#include "world/wall.h"

namespace {

bool Half(uint32_t r) {
    return (r & 1) != 0;
}

bool ThreeInFour(uint32_t r) {
    return (r & 0x11) != 0;
}

} // namespace

HarpoonTurret* TurretFiringAtFoot(const Rider* rider, const Vec2& point) {
    for (ListNode* node = gHarpoonTurrets.head; node; node = node->next) {
        auto* turret = static_cast<HarpoonTurret*>(node);
        if (!(turret->targetFlags & kTargetRidersOnFoot)) continue;
        if (rider->playerKind == kPlayerKindComputer &&
            !(turret->targetFlags & kTargetComputerRiders)) {
            continue;
        }
        // Its reach around the muzzle, and the arc about its heading that it aims within, each
        // taken a little wide.
        const Vec2 d{point.x - turret->muzzle.x, point.y - turret->muzzle.y};
        const float reach = turret->reach + 3.0f;
        if (d.x * d.x + d.y * d.y > reach * reach) continue;
        const Vec2 facing = Ground(turret->aimDirection);
        const float along = d.x * facing.x + d.y * facing.y;
        const float lengths =
            FloatSqrt((d.x * d.x + d.y * d.y) * (facing.x * facing.x + facing.y * facing.y));
        float s;
        float c;
        SinCosDegrees(FloatMin(turret->sweepHalfAngle + 10.0f, 180.0f), s, c);
        if (along >= c * lengths) return turret;
    }
    return nullptr;
}

Vec2 WayOutOfTurret(const HarpoonTurret* turret, const Vec2& from) {
    // Straight away from the muzzle beyond the reach, or sideways out of the arc the turret aims
    // within, whichever is the shorter walk. Near the muzzle (where a caught rider is dragged
    // to) the way out beyond the reach took longer than the turret's reload: hooked again on
    // the way, a rider was held there for over a minute. The arc is left by a margin beyond the
    // one the rider judges the turret's fire by, so that the point, once reached, is out of it.
    const Vec2 muzzle = Ground(turret->muzzle);
    Vec2 away{from.x - muzzle.x, from.y - muzzle.y};
    float length = FloatSqrt(away.x * away.x + away.y * away.y);
    Vec2 facing = Ground(turret->aimDirection);
    const float facingLength = FloatSqrt(facing.x * facing.x + facing.y * facing.y);
    if (facingLength > 0.01f) facing = Vec2{facing.x / facingLength, facing.y / facingLength};
    if (!(length > 0.01f)) {
        away = facing;
        length = facingLength > 0.01f ? 1.0f : 0.0f;
    }
    const float out = (turret->reach + 8.0f) / (length > 0.01f ? length : 1.0f);
    const Vec2 beyond{muzzle.x + away.x * out, muzzle.y + away.y * out};
    const float edge = turret->sweepHalfAngle + 20.0f;
    if (!(facingLength > 0.01f) || !(length > 0.01f) || edge >= 180.0f) return beyond;
    // The arc's edge on the rider's side, at its distance from the muzzle (some units at least).
    const float side = Vec2PerpDot(facing, away) < 0.0f ? 1.0f : -1.0f; // left: turn left
    Vec2 edgeDirection;
    Vec2Rotate(edgeDirection, facing, side * edge);
    const float radius = FloatMax(length, 8.0f);
    const Vec2 aside{muzzle.x + edgeDirection.x * radius, muzzle.y + edgeDirection.y * radius};
    return Vec2DistanceSquared(aside, from) < Vec2DistanceSquared(beyond, from) ? aside : beyond;
}

namespace {

// The first turret whose fire a rider on foot walking straight between the points comes into
// (the end point included), or null. Every few units, and never more than 64 points: a turret's
// reach is tens of units wide.
const HarpoonTurret* TurretOnWalk(const Rider* rider, const Vec2& from, const Vec2& to) {
    const Vec2 d{to.x - from.x, to.y - from.y};
    const float length = FloatSqrt(d.x * d.x + d.y * d.y);
    const int32_t points = static_cast<int32_t>(FloatMin(64.0f, FloatMax(1.0f, length / 4.0f)));
    for (int32_t i = 1; i <= points; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(points);
        if (const HarpoonTurret* turret =
                TurretFiringAtFoot(rider, Vec2{from.x + d.x * t, from.y + d.y * t})) {
            return turret;
        }
    }
    return nullptr;
}

} // namespace

int WalkCrossesTurretFire(const Rider* rider, const Vec2& from, const Vec2& to) {
    return TurretOnWalk(rider, from, to) ? 1 : 0;
}

int TurretDetour(const Rider* rider, const Vec2& from, const Vec2& to, Vec2* via) {
    const HarpoonTurret* turret = TurretOnWalk(rider, from, to);
    if (!turret) return 0;
    // Points round the muzzle beyond the reach; the one reached without coming into any
    // turret's fire that makes the shortest way on wins.
    const Vec2 muzzle = Ground(turret->muzzle);
    const float radius = turret->reach + 10.0f;
    float best = -1.0f;
    for (int32_t k = 0; k < 24; ++k) {
        float sine;
        float cosine;
        SinCosDegrees(15.0f * static_cast<float>(k), sine, cosine);
        const Vec2 p{muzzle.x + cosine * radius, muzzle.y + sine * radius};
        if (WalkCrossesTurretFire(rider, from, p) || IsWalledOff(from, p)) continue;
        float way = FloatSqrt(Vec2DistanceSquared(p, from)) + FloatSqrt(Vec2DistanceSquared(to, p));
        // A way on that comes into a turret's fire again counts as a long one.
        if (WalkCrossesTurretFire(rider, p, to)) way += 1000.0f;
        if (best < 0.0f || way < best) {
            best = way;
            *via = p;
        }
    }
    return best < 0.0f ? 0 : 1;
}

int AiController::AimRoundTurrets(AiCommand* step) {
    Vec2 via{};
    if (!TurretDetour(rider, ownGround, step->targetPoint, &via)) return 0;
    const uint32_t tag = step->tag;
    const bool moving =
        tag == FourCharTag("ride") || tag == FourCharTag("rock") || tag == FourCharTag("bomb");
    GameObject* object = moving ? nullptr : step->Object();
    step->targetPoint = via;
    step->targetPosition = Vec3{via.x, via.y, ownPosition.z};
    // A still object stays the step's object, the point round the turret standing in for its
    // position until the step is done there; the point where a moving one stands now is kept
    // to no longer than this walk.
    AimCommand(step, nullptr, ownGround.x, ownGround.y);
    if (object) {
        step->object = object->handle;
        step->tag = tag;
    }
    step->kind = kMove;
    return 1;
}

int LiesStillAgainstWall(const GameObject* object) {
    const Vec2 v = Ground(object->velocity);
    if (!(v.x * v.x + v.y * v.y < 1.0f)) return 0;
    for (ListNode* node = gWalls.head; node; node = node->next) {
        const Wall* wall = static_cast<const Wall*>(node);
        if (!wall->segment) continue;
        const WallSegment& s = *wall->segment;
        if (DistanceSquaredToSegment2D(s.start.x, s.start.y, s.end.x, s.end.y, object->position.x,
                                       object->position.y) < 16.0f) {
            return 1;
        }
    }
    return 0;
}

int AiController::TryChaseTarget(AiCommand* step) {
    const uint32_t r = DeterministicRandomZero();
    const bool chase = (behaviour & kAiChaseAlways) || ((behaviour & kAiChaseHalf) && Half(r)) ||
                       ((behaviour & kAiChaseOften) && ThreeInFour(r));
    if (!chase) return 0;
    Rider* target = GetTargetRider();
    if (!target || target == rider) return 0;
    GameObject* object = target;
    if (Rocket* cycle = target->rocket) {
        if (cycle->cycleType == 8 || cycle->coat == kCoatStealth) return 0;
        object = cycle;
    } else if (OwnRocket() &&
               (LiesStillAgainstWall(target) || IsWalledOff(ownGround, Ground(target->position)))) {
        // A rider lying against a wall is not ridden at: the wall is in the way of every run at
        // it, and a chaser turned away from the wall and back again for over half a minute. Nor
        // is one thrown out beyond the arena's edge: a chaser circled inside the fence beside
        // it for forty seconds.
        return 0;
    }
    int32_t kind = Half(r) ? kGet : kMove;
    // A chaser that takes no shot at the target's cycle rams it: coming by to hook it, it passed
    // beside the idle player's cycle pass after pass, never touching it, for minutes.
    if (gGameMode == kModeWar && (behaviour & kAiTargetOnly) && object == target->rocket) {
        kind = kMove;
    }
    SetCommand(step, object, kind);
    // A target standing still behind, inside the circle the cycle turns on, is never faced by
    // turning: the cycle circled the player lying on the ground for half a minute. It rides at
    // it instead, slowing and running on straight until it can turn in.
    Rocket* rocket = OwnRocket();
    if (rocket && step->kind == kRotation && IsStillChaseTarget(step)) {
        const Vec2 d{object->position.x - ownGround.x, object->position.y - ownGround.y};
        if (IsInsideTurn(rocket, Ground(rocket->velocity), d)) {
            AimCommand(step, object, ownGround.x, ownGround.y);
            step->kind = kMove;
        }
    }
    return 1;
}

int AiController::AimAhead(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!rocket) return 0;
    GameObject* object = PickObjectAhead(step, rocket);
    if (!object) return 0;
    SetCommand(step, object, kMove);
    if (IsCableAnchor(object)) step->kind = kGet;
    // In the ball game a ridden cycle ahead is gone for to hook it in passing, a step given up
    // once the cycle is behind: heading for it, one followed another rider round the arena at
    // its own speed for half a minute.
    Rocket* cycle = AsRocket(object);
    if (gGameMode == kModeBall && cycle && cycle->rider && step->kind == kMove) step->kind = kGet;
    return 1;
}

int AiController::Patrol(AiCommand* step) {
    GameObject* lastObject = ResolveObjectHandle(lastPatrolMarker);
    Marker* lastMarker = lastObject && lastObject->tag == FourCharTag("mark")
                             ? static_cast<Marker*>(lastObject)
                             : nullptr;
    Marker* m = PickPatrolMarker(lastMarker);
    lastPatrolMarker = m ? m->handle : kNullObjectHandle;
    if (!m) return 0;
    SetCommand(step, m, kMove);
    return 1;
}

int AiController::Roam(AiCommand* step, uint32_t r) {
    return ((behaviour & kAiSeekAhead) && ThreeInFour(r) && AimAhead(step)) ||
           ((behaviour & kAiPatrol) && Half(r) && Patrol(step));
}

uint32_t AiController::Idle(AiCommand* step) {
    AimCommand(step, nullptr, ownGround.x, ownGround.y);
    step->kind = kUninitialized;
    return 0;
}

uint32_t AiController::PlanWar(AiCommand* step) {
    const uint32_t r = DeterministicRandomZero();
    if (TryChaseTarget(step)) return Execute(step);
    if (Roam(step, r)) return Execute(step);
    if ((behaviour & kAiFetchBombs) && Half(r)) {
        if (GameObject* bomb = FindBestExplosiveBomb(OwnRocket())) {
            SetCommand(step, bomb, kGet);
            return Execute(step);
        }
    }
    return AimAhead(step) ? Execute(step) : Idle(step);
}

uint32_t AiController::PlanRace(AiCommand* step) {
    const uint32_t r = DeterministicRandomZero();
    if (TryChaseTarget(step)) return Execute(step);
    if (Roam(step, r)) return Execute(step);
    if (behaviour & kAiRaceGates) {
        Gate* gate = rider->currentGate;
        if (!gate && gGates.head) gate = static_cast<Gate*>(gGates.head);
        if (gate) {
            SetCommand(step, gate, gate->type == 10 ? kGet : kMove);
            return Execute(step);
        }
    }
    return AimAhead(step) ? Execute(step) : Idle(step);
}

uint32_t AiController::PlanBall(AiCommand* step) {
    const uint32_t r = DeterministicRandomZero();
    if (TryChaseTarget(step)) return Execute(step);
    if (!IsNoHomeScoreBallGame() && Roam(step, r)) return Execute(step);
    Rocket* rocket = OwnRocket();
    if (GameObject* ball = FindBestBall(rocket, RollingTossedBall())) {
        SetCommand(step, ball, kGet);
    } else if (GameObject* dispenser = FindBestDispenser(rocket)) {
        SetCommand(step, dispenser, kMove);
    } else if (Rider* target = GetTargetRider(); target && target != rider) {
        SetCommand(step, target->rocket ? static_cast<GameObject*>(target->rocket) : target, kGet);
    } else {
        return Idle(step);
    }
    return Execute(step);
}

uint32_t AiController::PlanOnFoot(AiCommand* step) {
    const uint32_t r = DeterministicRandomZero();
    GameObject* chosen = nullptr;
    // Within the reach of a turret that fires at it, a rider on foot first walks out of its
    // reach: one walking back to its cycle beside a turret was hooked and thrown down again
    // and again for a minute.
    if (HarpoonTurret* turret = TurretFiringAtFoot(rider, ownGround)) {
        step->targetPoint = WayOutOfTurret(turret, ownGround);
        step->targetPosition = Vec3{step->targetPoint.x, step->targetPoint.y, ownPosition.z};
        step->kind = kMove;
        AimCommand(step, nullptr, ownGround.x, ownGround.y);
        return FaceAndExecute(step);
    }
    if ((behaviour & kAiPatrolOnFoot) && Half(r)) {
        GameObject* lastObject = ResolveObjectHandle(lastPatrolMarker);
        Marker* lastMarker = lastObject && lastObject->tag == FourCharTag("mark")
                                 ? static_cast<Marker*>(lastObject)
                                 : nullptr;
        // The marker gone for is kept until it is reached: the rider first turns to face it,
        // and the plan after the turn took the next marker, turned to that one, and so on,
        // never walking anywhere.
        const bool unreached =
            lastMarker && Vec2DistanceSquared(Ground(lastMarker->position), ownGround) >= 4.0f &&
            !IsWalledOff(ownGround, Ground(lastMarker->position));
        Marker* m = unreached ? lastMarker : PickPatrolMarker(lastMarker);
        lastPatrolMarker = m ? m->handle : kNullObjectHandle;
        if (m) {
            SetCommand(step, m, kMove);
            chosen = m;
        }
    }
    Rider* target = GetTargetRider();
    // A rider on foot goes for nothing it cannot walk to: one inside the arena went round and
    // round the fence pieces after the player thrown out over the fence, for over a minute.
    if (target && IsWalledOff(ownGround, Ground(target->position))) target = nullptr;
    // Nor for one lying inside a turret's fire: every way there ends in the fire, and one went to
    // the point round the turret nearest to it and turned and stepped there for half a minute.
    if (target && TurretFiringAtFoot(rider, Ground(target->position))) target = nullptr;
    if ((behaviour & kAiChaseOnFoot) && Half(r) && target && target != rider) {
        SetCommand(step, target, kMove);
        chosen = target;
    }
    if ((behaviour & kAiIdleOnFoot) && (!chosen || (behaviour & kAiBailOut))) {
        step->kind = kDontDoAnything;
        idleUntilTick = gTickCount + 300;
        return 0;
    }
    if (!chosen && !(behaviour & kAiBailOut)) {
        float bestScore = kAiFarDistanceSquared;
        for (ListNode* node = gRockets.head; node; node = node->next) {
            Rocket* cycle = static_cast<Rocket*>(node);
            if (cycle->rider || !(cycle->damageLevel < 0.999f)) continue;
            if (cycle->handle == shunnedCycle && gTickCount < shunnedUntilTick) continue;
            // A cycle where a turret would hook the rider walking up to it, or on the way to it,
            // is left alone: one walking back across a turret's fire to its cycle was hooked
            // and thrown down again and again.
            if (WalkCrossesTurretFire(rider, ownGround, Ground(cycle->position)) ||
                IsWalledOff(ownGround, Ground(cycle->position))) {
                continue;
            }
            const float dx = cycle->position.x - ownPosition.x;
            const float dy = cycle->position.y - ownPosition.y;
            const float score = (dx * dx + dy * dy) * (cycle->damageLevel + 1.0f);
            if (score < bestScore) {
                bestScore = score;
                chosen = cycle;
            }
        }
        step->kind = kMove;
    }
    if (!chosen) {
        step->kind = kMove;
        if (!target && GetTargetRider() && GetTargetRider() != rider) {
            // The target is walled off (or in a turret's fire): the rider makes its round of the
            // patrol markers that it can walk to, else it waits where it is for the target to
            // come back within reach.
            if (Patrol(step) && !IsWalledOff(ownGround, step->targetPoint)) {
                // Walked to turning on the way: a turn on the spot first would be done, and the
                // next plan pick the next marker, over and over.
                AimCommand(step, step->Object(), ownGround.x, ownGround.y);
                step->kind = kMove;
                return Execute(step);
            }
            AimCommand(step, nullptr, ownGround.x, ownGround.y);
            step->kind = kDontDoAnything;
            idleUntilTick = gTickCount + 300;
            return 0;
        }
        if (!target || target == rider) {
            // Nothing to go after: the step stays unaimed.
            return Idle(step);
        }
        AimCommand(step, target, ownGround.x, ownGround.y);
        AimRoundTurrets(step);
        return Execute(step);
    }
    AimCommand(step, chosen, ownGround.x, ownGround.y);
    AimRoundTurrets(step);
    return FaceAndExecute(step);
}

uint32_t AiController::FaceAndExecute(AiCommand* step) {
    float s;
    float c;
    SinCosDegrees(rider->GetHeading(), s, c);
    if (IsInNarrowCone(Vec2{-s, c}, step->direction)) return Execute(step);
    step->kind = kRotation;
    if (lastRiderState == kRiderOnFoot || lastRiderState == kRiderJumping) return 0;
    return Execute(step);
}
