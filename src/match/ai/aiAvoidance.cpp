// Obstacles in a computer rider's way and the steps that take it over, under or around them.
#include "match/ai/aiController.h"

#include "match/cable.h"
#include "match/harpoon.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/fastSqrt.h"
#include "platform/core/floatMath.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/segmentDistance.h"
#include "world/vecOps.h"
#include "world/wall.h"

namespace {

Vec2 Minus(const Vec2& a, const Vec2& b) {
    return Vec2{a.x - b.x, a.y - b.y};
}

float GroundDistanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool IsAttachOnRider(const AiCommand* step) {
    const int32_t kind = step->kind;
    if (kind != kAttachEither && kind != kAttachLeft && kind != kAttachRight) return false;
    return step->tag == FourCharTag("rock") || step->tag == FourCharTag("ride");
}

bool IsLineTag(uint32_t tag) {
    return tag == FourCharTag("wall") || tag == FourCharTag("goal") || tag == FourCharTag("cabl") ||
           tag == FourCharTag("popw");
}

bool Straddles(float p, float q) {
    return (p < 0.0f && q >= 0.0f) || (p > 0.0f && q <= 0.0f);
}

// The release choice of the point-avoid planner, or 0 when no cable holds an anchor.
int32_t AnchorRelease(Rocket* rocket) {
    GameObject* left = HeldObject(rocket, 0);
    GameObject* right = HeldObject(rocket, 1);
    const bool leftAnchor = IsCableAnchor(left) != 0;
    const bool rightAnchor = IsCableAnchor(right) != 0;
    if (leftAnchor && rightAnchor) return kFreeBoth;
    if (!leftAnchor && !rightAnchor) return 0;
    if (!right) return kFreeLeft;
    if (!left) return kFreeRight;
    return leftAnchor ? kFreeLeft : kFreeRight;
}

// A cable fastened to the step's object (its launcher or the object it holds) ends where the
// rider is going: it never stands between the rider and that object (a cycle thrown from, say,
// with its cable still out).
// A gate's own cables are strung between its pillars, not launched from it: they stand across
// the gate and are exactly what a racer going through it must hop or duck.
bool IsFastenedTo(const Cable* cable, const GameObject* object) {
    if (!object) return false;
    const bool launched = cable->launcher == object && object->tag != FourCharTag("gate");
    return launched || cable->endA.object == object || cable->endB.object == object;
}

// An end of a line obstacle (relative to own) in the step's direction is in the way when it
// is not beyond the step's target: a wall's far corner behind the target blocks nothing.
bool EndInTheWay(const Vec2& end, const AiCommand* step) {
    return IsInNarrowCone(end, step->direction) && !(Vec2Dot(end, end) > step->distance);
}

// A line A-B against a motion M from own: whether the rider approaches the line, whether the
// motion passes between the ends, the end to keep clear of when the line is crossed before
// the point P, and the end in the step's way otherwise (each side 0 for none).
struct LineHit {
    bool approaches = false;
    bool crosses = false;
    int32_t crossSide = 0;
    int32_t endSide = 0;
};

LineHit TestLine(const Vec2& own, const Vec2& A, const Vec2& B, const Vec2& M, const Vec2& P,
                 const AiCommand* step) {
    LineHit hit;
    const Vec2 D = Minus(A, B);
    const float s1 = Vec2PerpDot(D, Minus(own, B));
    const float s2 = Vec2PerpDot(D, M);
    hit.approaches = (s1 < 0.0f && 0.0f <= s2) || (s1 > 0.0f && 0.0f >= s2);
    if (!hit.approaches) return hit;
    const Vec2 a = Minus(A, own);
    const Vec2 b = Minus(B, own);
    const float t1 = Vec2PerpDot(M, a);
    const float t2 = Vec2PerpDot(M, b);
    Vec2 e1 = t1 <= 0.0f ? a : b;
    Vec2 e2 = t1 <= 0.0f ? b : a;
    hit.crosses = Straddles(t1, t2) && Vec2PerpDot(e1, M) > 0.0f && Vec2PerpDot(e2, M) < 0.0f;
    if (hit.crosses) {
        const float q1 = Vec2PerpDot(D, Minus(P, B));
        const float q2 = Vec2PerpDot(D, Minus(own, B));
        if ((q1 < 0.0f) != (q2 < 0.0f)) {
            Vec2Normalize(e1);
            Vec2Normalize(e2);
            const float m1 = Vec2Dot(M, e1);
            const float m2 = Vec2Dot(M, e2);
            hit.crossSide = (m1 <= m2 && t1 <= 0.0f) || (m1 > m2 && t1 > 0.0f) ? 1 : 2;
            return hit;
        }
    }
    hit.endSide = EndInTheWay(a, step) ? 1 : (EndInTheWay(b, step) ? 2 : 0);
    return hit;
}

// A wall or a pop-up wall, which a rider on foot cannot get through (a fence, beside which a
// rider on foot finds the player lying, is left out).
bool IsSolidWall(const GameObject* object) {
    return object->tag == FourCharTag("popw") ||
           (object->tag == FourCharTag("wall") && static_cast<const Wall*>(object)->kind != 1);
}

// How far ahead in time at its own speed a rider looks for what is in its way.
constexpr float kLookAheadSeconds = 1.5f;

// A racer's cycle ahead that moves on the same way is in the way only when it is closed on
// within the look-ahead at the speed the two close at: swerving for a racer that rode on ahead
// as fast, the one behind missed the gate they were both lined up with.
bool IsRacerPulledAway(GameObject* object, const Vec2& rel, const Vec2& motion) {
    const Rocket* other = IsRaceMode() ? AsRocket(object) : nullptr;
    if (!other) return false;
    const Vec2 closing = Minus(motion, Ground(other->velocity));
    const float rate = Vec2Dot(closing, rel);
    // Closing at rate / |rel|, the gap goes in |rel|^2 / rate seconds.
    return !(rate > 0.0f) || Vec2Dot(rel, rel) > kLookAheadSeconds * rate;
}

void Recompute(AiCommand* step, const Vec2& own) {
    step->direction = Minus(step->targetPoint, own);
    step->sideVector = step->direction;
    step->distance = Vec2Dot(step->direction, step->direction);
}

} // namespace

int LineObstacleSegment(GameObject* object, const Vec2& own, Vec2* a, Vec2* b) {
    if (!object) return 0;
    if (object->tag == FourCharTag("wall")) {
        Wall* wall = static_cast<Wall*>(object);
        if (!wall->segment) return 0;
        *a = wall->segment->start;
        *b = wall->segment->end;
        return 1;
    }
    if (object->tag == FourCharTag("goal")) {
        const WallSegment* side = static_cast<Goal*>(object)->FindNearestSide(own);
        if (!side) return 0;
        *a = side->start;
        *b = side->end;
        return 1;
    }
    if (object->tag == FourCharTag("cabl")) {
        Cable* cable = static_cast<Cable*>(object);
        *a = Ground(cable->endA.worldPoint);
        *b = Ground(cable->endB.worldPoint);
        return 1;
    }
    if (object->tag == FourCharTag("popw")) {
        // The nearer face, the front one on ties.
        PopWall* wall = static_cast<PopWall*>(object);
        const Vec2* front = wall->frontEnds;
        const Vec2* back = wall->backEnds;
        const float toFront = DistanceSquaredToSegment2D(front[0].x, front[0].y, front[1].x,
                                                         front[1].y, own.x, own.y);
        const float toBack =
            DistanceSquaredToSegment2D(back[0].x, back[0].y, back[1].x, back[1].y, own.x, own.y);
        const Vec2* face = toBack < toFront ? back : front;
        *a = face[0];
        *b = face[1];
        return 1;
    }
    return 0;
}

int IsBeyondHeldPillar(Rocket* rocket, GameObject* object) {
    GameObject* held = HeldObject(rocket, 0);
    if (!held || held->tag != FourCharTag("pill")) held = HeldObject(rocket, 1);
    if (!held || held->tag != FourCharTag("pill")) return 0;
    const float toRocket = GroundDistanceSquared(held->position, rocket->position);
    if (object->tag == FourCharTag("wall")) {
        Wall* wall = static_cast<Wall*>(object);
        if (!wall->segment) return 0;
        const WallSegment& s = *wall->segment;
        return DistanceSquaredToSegment2D(s.start.x, s.start.y, s.end.x, s.end.y, held->position.x,
                                          held->position.y) > toRocket
                   ? 1
                   : 0;
    }
    return toRocket < GroundDistanceSquared(object->position, rocket->position) ? 1 : 0;
}

int AiController::ScanObstacle(AiCommand* step) {
    obstacleScanned = 1;
    obstacle = nullptr;
    obstacleSide = 0;
    Rocket* rocket = OwnRocket();
    Vec2 M{};
    if (rocket) {
        if (rocket->engineState == kEngineOff) return 0;
        M = Ground(rocket->velocity);
    } else {
        if (step->kind == kRotation || !rider) return 0;
        const Vec2 h = GroundMotion();
        const float speed = rider->state == kRiderOnFoot ? rider->runSpeed * 60.0f : 0.0f;
        M = Vec2{h.x * speed, h.y * speed};
    }
    const float motionSquared = Vec2Dot(M, M);
    // Without motion nothing is in the way (and no distance is divided by zero).
    if (!(motionSquared > 0.0f)) return 0;
    GameObject* stepObject = step->Object();
    for (int32_t i = 0; i < nearbyCount; ++i) {
        NearbyEntry& entry = nearby[i];
        GameObject* object = entry.object;
        if (rocket && IsBeyondHeldPillar(rocket, object)) return 0;
        if (IsLineTag(object->tag)) {
            // A pop-up wall sunk into the floor stands in no racer's way: steering over it as
            // over a standing one, a racer close behind the one that dropped it went past its gate.
            if (gGameMode == kModeRace && object->tag == FourCharTag("popw") &&
                static_cast<PopWall*>(object)->step == 0) {
                continue;
            }
            // Closing on a rider or a cycle to hook it, within reach of a cable's throw, a line
            // wholly beyond the target is not in the way: the rider fires before it gets there.
            // Avoiding it dropped every attack on a rider that stood less than a look-ahead
            // (2.5 s of motion) from a wall.
            if (IsAttachOnRider(step) && entry.distance > step->distance) return 0;
            if (object->tag == FourCharTag("cabl")) {
                Cable* cable = static_cast<Cable*>(object);
                if ((behaviour & kAiIgnoreRiderCables) && cable->GetOwnerRider()) continue;
                if (rocket && (cable == rocket->cables[0] || cable == rocket->cables[1])) continue;
                if (IsFastenedTo(cable, stepObject)) continue;
            }
            Vec2 A;
            Vec2 B;
            if (!LineObstacleSegment(object, ownGround, &A, &B)) continue;
            if (!rocket) {
                // Where the rider and its target lie: on one side of the line (> 0), or apart.
                const Vec2 D = Minus(A, B);
                const float sides = Vec2PerpDot(D, Minus(ownGround, B)) *
                                    Vec2PerpDot(D, Minus(step->targetPoint, B));
                // A rider on foot going to something that lies against the line (the player
                // knocked down beside a fence) gets to it before the line: going round an end of
                // the fence, one walked a hundred units away and back again, for over a minute.
                // Not so a wall standing between them: one whose cycle had stopped just beyond a
                // pop-up wall never got round to it, and walked 450 units to another in the end.
                if (stepObject &&
                    DistanceSquaredToSegment2D(A.x, A.y, B.x, B.y, step->targetPoint.x,
                                               step->targetPoint.y) < 9.0f &&
                    !(sides < 0.0f && IsSolidWall(object))) {
                    continue;
                }
                // Nor is a line in the way of a rider on foot whose target lies on its own side
                // of it: it turns to the target instead of going round the line. Heading at the
                // fence beside the player lying against it, one went round a fence piece 150
                // units long.
                if (sides > 0.0f) continue;
            }
            const Vec2 P{ownGround.x + 2.5f * M.x, ownGround.y + 2.5f * M.y};
            const LineHit hit = TestLine(ownGround, A, B, M, P, step);
            if (!hit.approaches) continue;
            if (hit.crosses) {
                if (object == stepObject) return 0;
                if (hit.crossSide) {
                    obstacle = &entry;
                    obstacleSide = hit.crossSide;
                    return obstacleSide;
                }
            }
            if (hit.endSide) {
                if (object == stepObject) return 0;
                obstacle = &entry;
                obstacleSide = hit.endSide;
                return obstacleSide;
            }
            continue;
        }
        const float ratio = entry.distance / motionSquared;
        if (ratio > kLookAheadSeconds * kLookAheadSeconds || entry.distance > step->distance)
            return 0;
        if (gGameMode == kModeBall) {
            if (object->tag == FourCharTag("pill") && static_cast<Pillar*>(object)->type == 2) {
                return 0;
            }
            if (object->tag == FourCharTag("harp") &&
                static_cast<HarpoonTurret*>(object)->kind == 1) {
                return 0;
            }
        }
        const Vec2 rel = Minus(Ground(object->position), ownGround);
        const bool inWay =
            (object->tag == FourCharTag("flai") && IsInWideCone(M, rel)) || IsInNarrowCone(M, rel);
        if (!inWay) continue;
        if (object == stepObject) return 0;
        if (IsRacerPulledAway(object, rel, M)) continue;
        obstacle = &entry;
        obstacleSide = 1;
        return 1;
    }
    return 0;
}

int AiController::ScanPathObstacle(AiCommand* step) {
    obstacle = nullptr;
    obstacleSide = 0;
    GameObject* stepObject = step->Object();
    const Vec2 M = step->direction;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        NearbyEntry& entry = nearby[i];
        GameObject* object = entry.object;
        if (object == stepObject) return 0;
        if (object->tag != FourCharTag("cabl") && object->tag != FourCharTag("wall")) continue;
        if (object->tag == FourCharTag("cabl") &&
            IsFastenedTo(static_cast<Cable*>(object), stepObject)) {
            continue;
        }
        Vec2 A;
        Vec2 B;
        if (!LineObstacleSegment(object, ownGround, &A, &B)) continue;
        const LineHit hit = TestLine(ownGround, A, B, M, step->targetPoint, step);
        if (!hit.approaches) continue;
        const int32_t side = hit.crosses && hit.crossSide ? hit.crossSide : hit.endSide;
        if (side) {
            obstacle = &entry;
            obstacleSide = side;
            return side;
        }
    }
    return 0;
}

AiCommand* AiController::PlanHeightAvoid(AiCommand* step) {
    GameObject* object = obstacle ? obstacle->object : nullptr;
    AimCommand(step, object, ownGround.x, ownGround.y);
    Rocket* rocket = OwnRocket();
    if (!object || !rocket) return step;
    const Vec2 v = Ground(rocket->velocity);
    Vec2 A;
    Vec2 B;
    float height = 0.0f;
    if (object->tag == FourCharTag("cabl")) {
        Cable* cable = static_cast<Cable*>(object);
        A = Ground(cable->endA.worldPoint);
        B = Ground(cable->endB.worldPoint);
        const float h = (cable->endA.worldPoint.z + cable->endB.worldPoint.z) / 2.0f;
        height = h <= 2.0f ? 10.0f : 0.0f;
    } else if (object->tag == FourCharTag("wall")) {
        Wall* wall = static_cast<Wall*>(object);
        if (!wall->segment) return step;
        if (rocket->hoverCeiling < wall->top) return PlanLineAvoid(step);
        A = wall->segment->start;
        B = wall->segment->end;
    } else if (object->tag == FourCharTag("popw")) {
        LineObstacleSegment(object, ownGround, &A, &B);
    } else {
        Recompute(step, ownGround);
        return step;
    }
    const float d = DistanceSquaredToSegment2D(A.x, A.y, B.x, B.y, ownGround.x, ownGround.y);
    const float speedSquared = Vec2Dot(v, v);
    // A cycle at rest meets nothing: no hop is planned (and nothing is divided by zero).
    if (!(speedSquared > 0.0f)) return step;
    const float q = d / speedSquared;
    const float k = 1.1f * (q > 0.0f ? q * FastRecipSqrt(q) : 0.0f);
    Vec2 point{ownGround.x + k * v.x, ownGround.y + k * v.y};
    // A motion that passes beside the line (the obstacle was an end in the step's direction)
    // crosses it through the middle instead, a little beyond.
    const Vec2 D = Minus(A, B);
    const bool crosses =
        Straddles(Vec2PerpDot(D, Minus(ownGround, B)), Vec2PerpDot(D, Minus(point, B))) &&
        Straddles(Vec2PerpDot(v, Minus(A, ownGround)), Vec2PerpDot(v, Minus(B, ownGround)));
    const Vec2 middle{(A.x + B.x) / 2.0f, (A.y + B.y) / 2.0f};
    // A wall that drops for a cycle coming at it drops only for one that comes within a few
    // units of its middle: crossing it near an end, racers rode into it.
    const bool drops = gGameMode == kModeRace && object->tag == FourCharTag("popw") &&
                       static_cast<PopWall*>(object)->DropsWhenApproached();
    if (!crosses || drops) {
        const Vec2 through = Minus(middle, ownGround);
        point = Vec2{middle.x + 0.1f * through.x, middle.y + 0.1f * through.y};
    } else if (Vec2DistanceSquared(point, A) < 4.0f || Vec2DistanceSquared(point, B) < 4.0f) {
        point = middle;
    }
    step->targetPoint = point;
    step->targetPosition = MakeVec3(point.x, point.y, height);
    step->kind = kAvoidHeight;
    Recompute(step, ownGround);
    return step;
}

AiCommand* AiController::PlanPointAvoid(AiCommand* step) {
    GameObject* object = obstacle ? obstacle->object : nullptr;
    AimCommand(step, object, ownGround.x, ownGround.y);
    Rocket* rocket = OwnRocket();
    if (rocket) {
        if (const int32_t release = AnchorRelease(rocket)) {
            if (release != kFreeBoth) {
                step->direction = Vec2{-step->direction.x, -step->direction.y};
                step->sideVector = step->direction;
            }
            step->kind = release;
            return step;
        }
        step->kind = IsCableAnchor(object) ? kGet : kAvoidPoint;
        return step;
    }
    step->kind = kAvoidPoint;
    return step;
}

// How near an end of a line a cycle coming at it square on must be for the turn along it to
// take the other way.
constexpr float kCloseLineEnd = 20.0f;

AiCommand* AiController::PlanLineAvoid(AiCommand* step) {
    GameObject* object = obstacle ? obstacle->object : nullptr;
    AimCommand(step, object, ownGround.x, ownGround.y);
    Rocket* rocket = OwnRocket();
    bool holding = false;
    if (rocket) {
        const bool leftAnchor = IsCableAnchor(HeldObject(rocket, 0)) != 0;
        const bool rightAnchor = IsCableAnchor(HeldObject(rocket, 1)) != 0;
        if (leftAnchor && rightAnchor) {
            step->kind = kFreeLeft;
            return step;
        }
        holding = leftAnchor || rightAnchor;
    }
    const Vec2 M = rocket ? Ground(rocket->velocity) : GroundMotion();
    Vec2 A;
    Vec2 B;
    if (!object || !LineObstacleSegment(object, ownGround, &A, &B)) {
        step->kind = kRotation;
        return step;
    }
    const Vec2 D = Minus(A, B);
    const float length = FloatSqrt(Vec2Dot(D, D));
    auto alongLine = [&](bool trySwing) -> AiCommand* {
        const Vec2 minusD{-D.x, -D.y};
        step->direction = Vec2Dot(M, D) <= Vec2Dot(M, minusD) ? minusD : D;
        // A cycle coming at a wall about square on (within 30 degrees) does not turn along it
        // toward an end close by when the other end lies farther: turning by its motion's last
        // degree, war riders running at an arena's edge wall a unit from where the cut corner's
        // wall meets it turned along it into the corner and stuck there nose first.
        const float along = Vec2Dot(M, D);
        if (rocket && object->tag == FourCharTag("wall") && length > 0.0f &&
            along * along < 0.25f * Vec2Dot(M, M) * length * length) {
            const float toA = Vec2Dot(Minus(A, ownGround), D) / length;
            const float toB = length - toA;
            const bool towardA = step->direction.x == D.x && step->direction.y == D.y;
            const float ahead = towardA ? toA : toB;
            const float behind = towardA ? toB : toA;
            if (ahead < kCloseLineEnd && behind > ahead) step->direction = towardA ? minusD : D;
        }
        step->sideVector = step->direction;
        if (!rocket && object->tag != FourCharTag("cabl")) {
            // On foot the rider walks along a fixed line (a wall, a goal's side, a pop wall) to a
            // little past its end, on its own side: a turn on the spot to face along it was done
            // at once, the next plan met the line again, and one stood beside a goal turning to
            // and fro for over a minute. A cable moves on: the rider turns along it.
            // Round the end nearer to where the way the rider faces meets the line, to a point
            // from which the straight walk to what lies just beyond the line clears the end: at
            // a point level with a short pop-up wall's end the walk to the cycle on its far side
            // met the wall again, the rider's heading then took it to the other end, and it went
            // to and fro between the two for half a minute.
            float alongRay = 0.0f;
            float alongLine = 0.0f;
            if (RayMeetsLine(ownGround, M, B, D, &alongRay, &alongLine) && alongRay > 0.0f) {
                step->direction = alongLine >= 0.5f ? D : Vec2{-D.x, -D.y};
                step->sideVector = step->direction;
            }
            const bool towardA = step->direction.x == D.x && step->direction.y == D.y;
            const Vec2 end = towardA ? A : B;
            if (length > 0.0f) {
                const Vec2 along{step->direction.x / length, step->direction.y / length};
                Vec2 across{-along.y, along.x};
                if (Vec2Dot(across, Minus(ownGround, B)) < 0.0f)
                    across = Vec2{-across.x, -across.y};
                step->targetPoint = Vec2{end.x + 8.0f * along.x + 1.5f * across.x,
                                         end.y + 8.0f * along.y + 1.5f * across.y};
                step->targetPosition = MakeVec3(step->targetPoint.x, step->targetPoint.y, 0.0f);
                Recompute(step, ownGround);
                step->kind = kMove;
                return step;
            }
        }
        if (holding) {
            step->kind = AnchorRelease(rocket);
            return step;
        }
        if (trySwing && rocket && step->next) {
            if (FindSwingAnchor(step, rocket->velocity, 2.0f * step->next->distance)) return step;
        }
        step->kind = kRotation;
        return step;
    };
    if (AiCommand* N = step->next) {
        const float n = Vec2PerpDot(D, Minus(N->targetPoint, B));
        const float o = Vec2PerpDot(D, Minus(ownGround, B));
        if ((n < 0.0f && o < 0.0f) || (n > 0.0f && o > 0.0f)) return alongLine(true);
    }
    const bool wall = object->tag == FourCharTag("wall");
    if (!wall || static_cast<Wall*>(object)->kind == 1) {
        const Vec2& end1 = obstacleSide == 1 ? A : B;
        const Vec2& end2 = obstacleSide == 1 ? B : A;
        const Vec2 e1 = Minus(end1, ownGround);
        const Vec2 e2 = Minus(end2, ownGround);
        const float angle = Vec2PerpDot(e1, e2) >= 0.0f ? 20.0f : -20.0f;
        for (int pass = 0; pass < 2; ++pass) {
            // The end of a fence that meets another wall is no way round it: running there
            // along a piece of the arena's edge, a racer went a hundred and fifty units the
            // wrong way from the gate it had just missed.
            if (wall && MeetsOtherWall(static_cast<Wall*>(object), pass == 0 ? end1 : end2)) {
                continue;
            }
            Vec2 e;
            Vec2Rotate(e, pass == 0 ? e1 : e2, pass == 0 ? angle : -angle);
            e = Vec2{e.x * 1.3f, e.y * 1.3f};
            step->targetPoint = Vec2{ownGround.x + e.x, ownGround.y + e.y};
            step->direction = e;
            step->sideVector = e;
            step->distance = Vec2Dot(e, e);
            step->kind = kMove;
            if (step->distance > 225.0f && !ScanPathObstacle(step)) {
                if (!rocket) return step;
                if (IsInWideCone(M, e)) {
                    if (holding) step->kind = AnchorRelease(rocket);
                    return step;
                }
            }
        }
    }
    return alongLine(false);
}

AiCommand* AiController::PlanPillarDetour(AiCommand* step, AiCommand* previous,
                                          GameObject* pillar) {
    Gate* gate = nullptr;
    for (AiCommand* s = step; s; s = s->next) {
        GameObject* object = s->Object();
        if (s->tag == FourCharTag("gate") && object && object->tag == FourCharTag("gate")) {
            gate = static_cast<Gate*>(object);
            break;
        }
    }
    if (!gate) return step;
    GameObject* other = pillar == static_cast<GameObject*>(gate->pillarA)
                            ? static_cast<GameObject*>(gate->pillarB)
                            : static_cast<GameObject*>(gate->pillarA);
    Rocket* rocket = OwnRocket();
    if (!rocket) return step;
    if (other && IsHeldByCables(other, rocket)) {
        AimCommand(previous, pillar, ownGround.x, ownGround.y);
        previous->kind = kFreeBoth;
        return previous;
    }
    if (IsInPlan(other, step)) return step;
    AimCommand(previous, pillar, ownGround.x, ownGround.y);
    previous->kind = kGet;
    return previous;
}
