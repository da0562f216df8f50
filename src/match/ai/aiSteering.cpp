// Steering of a computer rider's cycle: throttle, pitch, lean, lining up with a gate or goal,
// and cables fired at fitting objects close ahead.
#include "match/ai/aiController.h"

#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/worldServices.h"
#include "world/gate.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/vecOps.h"

namespace {

// A cycle nobody may target: the type-8 cycle or one under the stealth coat.
bool IsUntargetable(const Rocket* rocket) {
    return rocket && (rocket->cycleType == 8 || rocket->coat == kCoatStealth);
}

bool IsAttachKind(int32_t kind) {
    return kind == kAttachEither || kind == kAttachLeft || kind == kAttachRight;
}

// How far inside a pillar a line through the gate must cross it to be held without turning.
constexpr float kGateHoldLineMargin = 3.0f;

// 1 when the cycle's line of motion (its facing at rest) crosses the gate ahead between its
// pillars, at least the margin inside each.
int IsOnLineThroughGate(Rocket* rocket, const Gate* gate, float margin) {
    if (!gate || gate->type == kGateTypeSinglePillar || !gate->pillarB) return 0;
    const Vec2 v = GroundHeading(rocket);
    const Vec2 a = Ground(gate->pointA);
    const Vec2 b = Ground(gate->pointB);
    const Vec2 across{b.x - a.x, b.y - a.y};
    const float width = FloatSqrt(Vec2Dot(across, across));
    if (!(width > 2.0f * margin)) return 0;
    // The line meets the gate's line at a + t (b - a), after a time s along v.
    float s = 0.0f;
    float t = 0.0f;
    if (!RayMeetsLine(Ground(rocket->position), v, a, across, &s, &t)) return 0;
    const float inside = margin / width;
    return s > 0.0f && t > inside && t < 1.0f - inside ? 1 : 0;
}

} // namespace

Vec2 GroundHeading(Rocket* rocket) {
    Vec2 v = Ground(rocket->velocity);
    if (!(Vec2Dot(v, v) >= 1.0f)) {
        Vec3 forward;
        rocket->GetForwardAxis(&forward);
        v = Ground(forward);
    }
    return v;
}

bool RayMeetsLine(const Vec2& from, const Vec2& u, const Vec2& a, const Vec2& e, float* alongRay,
                  float* alongLine) {
    const float crossing = Vec2PerpDot(u, e);
    if (crossing == 0.0f) return false;
    const Vec2 fromA{from.x - a.x, from.y - a.y};
    *alongRay = Vec2PerpDot(e, fromA) / crossing;
    *alongLine = Vec2PerpDot(u, fromA) / crossing;
    return true;
}

uint32_t AiController::SteerThrottle(AiCommand* step, Rocket* rocket, const Vec2& v) {
    const Vec2 d = step->direction;
    // An engine that is off is started first: braking for a slow wall ahead never starts it, and
    // a cycle come to rest with its engine off stayed at rest for as long as its target was such
    // a wall.
    if (rocket->engineState == kEngineOff)
        return (DeterministicRandomZero() & 1) ? kControlAccel : 0u;
    // The pop walls that drop for slow (type 3) or for fast (type 4) cycles ahead.
    GameObject* object = step->Object();
    if (step->tag == FourCharTag("popw") && object && object->tag == FourCharTag("popw") &&
        IsInWideCone(v, d)) {
        const int32_t type = static_cast<PopWall*>(object)->type;
        if (type == PopWall::kTypeDropsForSlow) return 0x400;
        if (type == PopWall::kTypeDropsForFast) return 0x200;
    }
    const float s = Vec2Dot(v, v);
    if (s < 1.0f) return 0x400;
    float wanted;
    if (Vec2Dot(v, d) < 0.0f) {
        wanted = 5.0f;
    } else if (IsInNarrowCone(v, d)) {
        wanted = 90.0f;
    } else if (IsRaceMode() && step->tag == FourCharTag("gate") && step->distance > 6400.0f &&
               IsInWideCone(v, d)) {
        // A racer lining up with its gate from more than 80 units off heads away from the gate's
        // middle while it comes round to the gate's line: held to idle for it, racers came at
        // their gates slowly all the way, and at a wall that drops only for a fast cycle too
        // slowly to drop it.
        wanted = 90.0f;
    } else if (step->distance < 400.0f) {
        wanted = 5.0f;
    } else {
        wanted = step->distance * 0.0001f * 10.0f;
        if (wanted > 120.0f) wanted = 100.0f;
    }
    return s - wanted * wanted < 2.0f ? kControlAccel : kControlBrake;
}

uint32_t AiController::SteerPitch(AiCommand* step, Rocket*, const Vec2&) {
    const float h = ownPosition.z - step->targetPosition.z;
    if (step->kind == kAvoidHeight) {
        if (h > 0.0f) return 0x40;
        return h < 0.0f ? 0x80u : 0u;
    }
    if (!(step->distance < 1600.0f)) return 0;
    if (h > 0.5f) return 0x40;
    return h < -0.5f ? 0x80u : 0u;
}

int IsInsideTurn(const Rocket* rocket, const Vec2& v, const Vec2& d) {
    const LeanHandling& lean = rocket->handling.lean;
    if (!(lean.yawDamping > 0.0f) || !(Vec2Dot(v, v) >= 1.0f)) return 0;
    // At full lean the cycle yaws at about yawCommand / yawDamping radians a second, so it turns
    // on a circle of radius speed / rate, tangent to v. A point at d lies inside the circle on its
    // own side when |d|^2 < 2 radius |d across v| / |v|, that is rate |d|^2 < 2 |v x d|; the rate
    // is taken a little low, for the lean that builds up and the slip of a sharp turn.
    const float rate = 0.85f * lean.yawCommand / lean.yawDamping;
    return rate * Vec2Dot(d, d) < 2.0f * FloatAbs(Vec2PerpDot(v, d)) ? 1 : 0;
}

float TurnDiameterSquared(const Rocket* rocket, const Vec2& v) {
    const LeanHandling& lean = rocket->handling.lean;
    if (!(lean.yawCommand > 0.0f) || !(lean.yawDamping > 0.0f)) return 0.0f;
    // The radius is speed / rate, the rate at full lean about yawCommand / yawDamping.
    const float rate = lean.yawCommand / lean.yawDamping;
    return 4.0f * Vec2Dot(v, v) / (rate * rate);
}

int IsStillChaseTarget(const AiCommand* step) {
    if (IsRaceMode()) return 0;
    if (step->tag != FourCharTag("rock") && step->tag != FourCharTag("ride")) return 0;
    const GameObject* object = step->Object();
    return object && Vec2Dot(Ground(object->velocity), Ground(object->velocity)) < 1.0f ? 1 : 0;
}

int CirclingReaches(const AiCommand* step) {
    if (IsRaceMode()) return 0;
    const uint32_t tag = step->tag;
    // A rider or cycle standing still inside the circle stays inside it: a chaser circled the
    // idle player's cycle at full lean for over a minute. Only one on the move comes within
    // reach of the circle.
    if (tag == FourCharTag("rock") || tag == FourCharTag("ride")) return !IsStillChaseTarget(step);
    return gGameMode == kModeBall && tag == FourCharTag("bomb") ? 1 : 0;
}

uint32_t LeanToward(Rocket* rocket, const Vec2& v, const Vec2& d, uint32_t lean, int circling) {
    // A target inside the turning circle on the side turned to is circled for ever however hard
    // the cycle leans. Where circling gets the rider nowhere, it runs on straight until the
    // target lies outside the circle, then comes at it.
    const uint32_t targetSide = Vec2PerpDot(v, d) < 0.0f ? 0x10u : 0x20u;
    if (rocket && !circling && lean == targetSide && IsInsideTurn(rocket, v, d)) return 0;
    return lean;
}

uint32_t SteerLean(AiCommand* step, Rocket* rocket, const Vec2& v, int mayCircle) {
    const Vec2 d = step->direction;
    if (step->kind == kRotation) return Vec2PerpDot(v, step->sideVector) < 0.0f ? 0x10u : 0x20u;
    if (step->kind == kAvoidPoint) return Vec2PerpDot(v, step->sideVector) < 0.0f ? 0x20u : 0x10u;
    const int circling = mayCircle && CirclingReaches(step);
    if (Vec2Dot(d, v) < 0.0f) {
        // A target behind is turned to on the left; a racer turns to its side, unless it lies
        // about dead behind: turning left for a gate behind on its right, racers swung the long
        // way round into the walls and came back to it after a quarter of a minute.
        const Vec2 back{-v.x, -v.y};
        const bool right = IsRaceMode() && Vec2PerpDot(v, d) > 0.0f && !IsInNarrowCone(back, d);
        return LeanToward(rocket, v, d, right ? 0x20u : 0x10u, circling);
    }
    if (IsInNarrowCone(v, d)) {
        // A rider or cycle standing still is rammed, not passed by: within the cone a chaser
        // 25 units out still missed it by up to 5, pass after pass.
        if (!IsStillChaseTarget(step)) return 0;
        const float across = Vec2PerpDot(v, d);
        if (!(across * across > Vec2Dot(v, v))) return 0; // heading within a unit of it
        return across < 0.0f ? 0x10u : 0x20u;
    }
    return LeanToward(rocket, v, d, Vec2PerpDot(v, d) < 0.0f ? 0x10u : 0x20u, circling);
}

uint32_t SteerThroughGate(Rocket* rocket, AiCommand* step) {
    GameObject* object = step->Object();
    if (!object) return 0;
    // Already on a line through the gate, the racer holds it: turning every racer toward the
    // centre line brought those that started side by side together in the middle of the first
    // gate, where they knocked one another aside.
    if (step->tag == FourCharTag("gate") && object->tag == FourCharTag("gate") &&
        IsOnLineThroughGate(rocket, static_cast<Gate*>(object), kGateHoldLineMargin)) {
        return 0;
    }
    Vec3 P;
    object->WorldToLocal(&P, rocket->position);
    Vec3 F;
    Vec3 G;
    Vec3 R;
    rocket->GetForwardAxis(&F);
    object->GetForwardAxis(&G);
    object->GetRightAxis(&R);
    if (step->tag == FourCharTag("goal") || P.y >= 0.0f) G = Scale(G, -1.0f);
    if (P.x >= 0.0f) R = Scale(R, -1.0f);
    const float a = Dot(R, F) * FloatAbs(P.y);
    const float b = (Dot(G, F) + 0.5f) * FloatAbs(P.x);
    if (b > a) return Vec3PerpDot(F, R) < 0.0f ? 0x10u : 0x20u;
    return Vec3PerpDot(F, G) < 0.0f ? 0x10u : 0x20u;
}

uint32_t AiController::FireOpportunistic(AiCommand* step, Rocket* rocket, const Vec2& v) {
    Rider* target = GetTargetRider();
    GameObject* stepObject = step->Object();
    const bool attachAtIt = IsAttachKind(step->kind);
    // A gate of one pillar is passed by hooking that pillar, and the gate itself is never among
    // the objects perceived: a step that goes to hook the gate aims at its pillar.
    GameObject* aimedPillar = nullptr;
    if (stepObject && stepObject->tag == FourCharTag("gate")) {
        Gate* gate = static_cast<Gate*>(stepObject);
        if (gate->type == 10) aimedPillar = gate->pillarA;
    }
    const float reachSquared = Vec3LengthSquared(rocket->velocity);
    const GameObject* tossed = RollingTossedBall();
    for (int32_t i = 0; i < nearbyCount; ++i) {
        const NearbyEntry& entry = nearby[i];
        if (entry.distance > 400.0f) return 0;
        if (!(shotCooldownTick < gTickCount)) return 0;
        GameObject* object = entry.object;
        if (IsHeldByCables(object, rocket) || object == tossed) continue;
        if (!(Vec3LengthSquared(Sub(object->position, ownPosition)) < reachSquared)) continue;
        bool eligible = false;
        if (object->tag == FourCharTag("rock")) {
            Rocket* other = AsRocket(object);
            if (IsUntargetable(other)) return 0;
            if ((behaviour & kAiTargetOnly) && target && other->rider == target) return 0;
            eligible = true;
        } else if (object->tag == FourCharTag("ride")) {
            Rider* other = RiderOfObject(object);
            const uint32_t hunters = kAiHuntRiders | kAiChaseOften | kAiChaseHalf | kAiChaseAlways;
            eligible = (behaviour & hunters) || (attachAtIt && stepObject == object);
            if (eligible) {
                if (other && IsUntargetable(other->rocket)) return 0;
                if ((behaviour & kAiTargetOnly) && other != target) return 0;
            }
        } else if (object->tag == FourCharTag("bomb") && gGameMode == kModeBall) {
            eligible = true;
        } else {
            eligible =
                attachAtIt && (stepObject == object || (aimedPillar && aimedPillar == object));
        }
        if (!eligible) continue;
        const Vec2 direction = Ground(Sub(object->position, ownPosition));
        if (!IsInWideCone(v, direction)) continue;
        uint32_t word;
        if (Vec2PerpDot(v, direction) < 0.0f) {
            word = rocket->cables[0] ? 0u : 0x1u;
        } else {
            word = rocket->cables[1] ? 0u : 0x2u;
        }
        shotCooldownTick = gTickCount + 60;
        return word;
    }
    return 0;
}

int AiController::CheckGatePillars(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!IsRaceMode() || !rocket || step->tag != FourCharTag("gate")) return 0;
    if (CountHoldingCables(rocket) > 0 || !(step->distance < 400.0f)) return 0;
    GameObject* object = step->Object();
    if (!object || object->tag != FourCharTag("gate")) return 0;
    Gate* gate = static_cast<Gate*>(object);
    if (gate->type == 10) return 0;
    const Vec3 V = rocket->velocity;
    // A gate behind the cycle is turned toward, not threaded: a pillar behind is never in the
    // way, and a hook aimed at one is dropped at the next think. (A turning step keeps the
    // distance it was aimed with, so a racer turning round after a miss kept reading the gate
    // as near, hooked at a pillar behind it every other think and ran on straight.)
    const Vec2 toGate = Ground(Sub(gate->position, ownPosition));
    if (!(Vec2Dot(toGate, Ground(V)) > 0.0f)) return 0;
    const Vec3 a = Sub(gate->pointA, ownPosition);
    const Vec3 b = Sub(gate->pointB, ownPosition);
    const float pa = Vec3PerpDot(V, a);
    const float pb = Vec3PerpDot(V, b);
    const bool between = (pa > 0.0f && pb <= 0.0f) || (pa <= 0.0f && pb > 0.0f);
    if (!between && !(IsInWideCone(Ground(V), Ground(a)) && IsInWideCone(Ground(V), Ground(b)))) {
        GameObject* pillar = FloatAbs(pa) <= FloatAbs(pb) ? static_cast<GameObject*>(gate->pillarA)
                                                          : static_cast<GameObject*>(gate->pillarB);
        if (NearbyEntry* entry = FindNearby(pillar)) {
            obstacle = entry;
            obstacleSide = 1;
            return 1;
        }
    }
    Gate* next = rider ? rider->nextGate : nullptr;
    if (!next) return 0;
    if (IsInWideCone(Ground(V), Ground(Sub(next->position, ownPosition)))) return 0;
    GameObject* pillar = FloatAbs(pa) <= FloatAbs(pb) ? static_cast<GameObject*>(next->pillarA)
                                                      : static_cast<GameObject*>(next->pillarB);
    // Only a pillar within reach of a hook (30 units) is gone for now: riding for one farther
    // off, the racer turned away from the gate it had still to pass and missed it.
    NearbyEntry* entry = FindNearby(pillar);
    if (entry && entry->distance < 900.0f) {
        obstacle = entry;
        obstacleSide = 1;
        return 1;
    }
    return 0;
}
