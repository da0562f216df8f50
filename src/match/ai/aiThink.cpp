// The computer rider's think loop: keeping, dropping, detouring or replacing the steps of its
// plan, and turning the current step into a control word.
#include "match/ai/aiController.h"

#include "match/cable.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/floatMath.h"
#include "platform/worldServices.h"
#include "world/bomb.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/segmentDistance.h"
#include "world/vecOps.h"
#include "world/wall.h"

#include <algorithm>

int IsRaceMode() {
    return gGameMode == kModeRace ? 1 : 0;
}

namespace {

constexpr uint32_t kWordRunForward = 0x2000;
constexpr uint32_t kWordStruggle = 0x3800;
constexpr uint32_t kWordBailOut = 0x4000;
constexpr uint32_t kWordRelease = 0x100;

int Cone(const Vec2& a, const Vec2& b, float limit) {
    const float dot = Vec2Dot(a, b);
    const float product = Vec2Dot(a, a) * Vec2Dot(b, b);
    return dot > 0.0f && dot * dot > limit * product && !(product < dot * dot) ? 1 : 0;
}

int IsListed(const IntrusiveList<ListNode>& list, const GameObject* object) {
    for (ListNode* node = list.head; node; node = node->next) {
        if (node == object) return 1;
    }
    return 0;
}

// The point of segment a-b nearest to p.
Vec2 NearestOnSegment(const Vec2& a, const Vec2& b, const Vec2& p) {
    const Vec2 ab{b.x - a.x, b.y - a.y};
    const float length = Vec2Dot(ab, ab);
    float t = length > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Vec2{a.x + ab.x * t, a.y + ab.y * t};
}

// A ball let go now flies, on its ground line, in through the goal's mouth between the posts.
// An aim within about 11 degrees of the goal's centre alone lets a ball let go 80 units out miss
// even the widest goal by several units.
bool IsOnLineIntoGoal(GameObject* ball, Goal* goal) {
    const int32_t size = goal->size >= 0 && goal->size < kGoalSizeCount ? goal->size : 1;
    const GoalDimensions& dimensions = kGoalDimensions[size];
    Vec3 forward;
    Vec3 right;
    goal->GetForwardAxis(&forward);
    goal->GetRightAxis(&right);
    const Vec2 mouth{goal->position.x + forward.x * dimensions.halfDepth,
                     goal->position.y + forward.y * dimensions.halfDepth};
    const Vec2 across = Ground(right);
    const Vec2 u = Ground(ball->velocity);
    const float crossing = Vec2PerpDot(u, across);
    if (crossing == 0.0f) return false;
    const Vec2 fromMouth{ball->position.x - mouth.x, ball->position.y - mouth.y};
    // Where along the mouth (from its middle) the line meets it.
    const float along = Vec2PerpDot(u, fromMouth) / crossing;
    const float radius = ball->tag == FourCharTag("bomb") ? static_cast<Bomb*>(ball)->radius : 0.0f;
    const float reach = dimensions.halfWidth - kGoalPostRadius - radius;
    return along < reach && along > -reach && Vec2Dot(u, Vec2{-fromMouth.x, -fromMouth.y}) > 0.0f;
}

// A cycle pressed against the face of a goal or a wall by its thrust rides its nose up the face
// and climbs it; a lean then rolls it against the face instead of swinging it away, try after
// try. Turning out, the nose is held down: it comes off the face and the turn swings it clear.
constexpr uint32_t kWordNoseDown = 0x40;

// A racer swinging on a pillar of the gate it has still to pass, on a cable shorter than the
// gate is wide: the swing's circle crosses the gate between its pillars, so holding on takes the
// rider through. Letting go as soon as the swing faced the next gate, the racer mostly flew off
// on the wrong side of the gate and came back to hook the pillar again.
bool SwingCarriesThroughGate(const Rider* rider, const Rocket* rocket, const GameObject* held) {
    if (!IsRaceMode() || !rider || !held) return false;
    const Gate* gate = rider->currentGate;
    if (!gate || gate->type == kGateTypeSinglePillar || !gate->pillarB) return false;
    if (held != static_cast<const GameObject*>(gate->pillarA) &&
        held != static_cast<const GameObject*>(gate->pillarB)) {
        return false;
    }
    const Vec2 width{gate->pointA.x - gate->pointB.x, gate->pointA.y - gate->pointB.y};
    const Vec2 arm{rocket->position.x - held->position.x, rocket->position.y - held->position.y};
    return Vec2Dot(arm, arm) < Vec2Dot(width, width);
}

// In a race, 1 for a pillar of a gate other than the racer's current one (a gate passed).
bool IsPassedGatePillar(const GameObject* object, const Gate* current) {
    return IsRaceMode() && object && object->tag == FourCharTag("pill") && object->owner &&
           object->owner != static_cast<const GameObject*>(current);
}

// A two-pillar gate as a racer lines up with it: its middle, the unit normal of its line, half
// its width, and the cycle's turning radius at idle. False for a gate of one pillar (or none
// wide) and for a cycle that cannot lean.
struct GateFrame {
    Vec2 centre;
    Vec2 normal;
    float half = 0.0f;
    float radius = 0.0f;
};

bool FrameGate(const Rocket* rocket, const Gate* gate, GateFrame* frame) {
    if (!gate || gate->type == kGateTypeSinglePillar || !gate->pillarB) return false;
    const LeanHandling& lean = rocket->handling.lean;
    if (!(lean.yawCommand > 0.0f) || !(lean.yawDamping > 0.0f)) return false;
    const Vec2 a = Ground(gate->pointA);
    const Vec2 b = Ground(gate->pointB);
    const Vec2 across{b.x - a.x, b.y - a.y};
    const float width = FloatSqrt(Vec2Dot(across, across));
    if (!(width > 0.0f)) return false;
    frame->normal = Vec2{across.y / width, -across.x / width};
    frame->centre = Vec2{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    frame->half = 0.5f * width;
    frame->radius = rocket->handling.topSpeeds.idle * lean.yawDamping / lean.yawCommand;
    return true;
}

// A racer that has missed its gate and is heading away from it close by turns back on a circle
// wider than the distance it has to come round in (at idle speed about three times as wide as
// the gate), and misses again, circling. It runs out instead to a point on the gate's centre
// line on the side it came out on, two and a half turning radii beyond the gate's half width,
// from which it can turn round and come back lined up. Answers 0 for a racer heading for the
// gate's line (it may still come round to the gate) or already far enough out.
int GateRunOutPoint(Rocket* rocket, const Gate* gate, const Vec2& own, Vec2* out) {
    GateFrame frame;
    if (!FrameGate(rocket, gate, &frame)) return 0;
    const Vec2& normal = frame.normal;
    const Vec2& centre = frame.centre;
    const Vec2 rel{own.x - centre.x, own.y - centre.y};
    const Vec2 v = GroundHeading(rocket);
    const float y = Vec2Dot(rel, normal);
    const float vy = Vec2Dot(v, normal);
    if (y * vy < 0.0f) return 0;
    const float half = frame.half;
    const float radius = frame.radius;
    const float near = half + 2.0f * radius;
    if (Vec2Dot(rel, rel) > near * near) return 0;
    const float side = y > 0.0f || (y == 0.0f && vy >= 0.0f) ? 1.0f : -1.0f;
    const float reach = side * (half + 2.5f * radius);
    *out = Vec2{centre.x + normal.x * reach, centre.y + normal.y * reach};
    return 1;
}

// A racer's run-out point (a point of no object, ahead of a gate step) is done once it lies
// behind the cycle's motion. Judged only by the line it was first aimed along, a point the racer
// had swung past on its way out stayed ahead of that line: the racer, turning the long way round
// for a point behind it, circled beside it for half a minute.
bool IsRunOutPassed(const AiCommand* step, const Rocket* rocket, const Vec2& toTarget) {
    if (!IsRaceMode() || !rocket || step->tag != 0 || step->object != kNullObjectHandle) {
        return false;
    }
    const AiCommand* next = step->next;
    while (next && next->kind == kUninitialized) next = next->next;
    if (!next || next->tag != FourCharTag("gate")) return false;
    const Vec2 v = Ground(rocket->velocity);
    return Vec2Dot(v, v) >= 1.0f && Vec2Dot(toTarget, v) < 0.0f;
}

// How long after the start a racer behind another on its way to the first gate holds back.
constexpr int32_t kStartHoldTicks = 150;

// At the start a racer whose way to the first gate runs into a racer just ahead of it (same
// row or the one in front) waits, its engine idling or not yet started, until that one has got
// away: racing off together for a gate 25 units ahead, the rear one rode into the one in front,
// both fell beside the gate and circled it for half a minute. A cycle standing still after the
// first moments (the idle player's) is not waited for.
bool HoldsBackAtStart(const Rider* rider, const Rocket* rocket, const Vec2& own) {
    if (!IsRaceMode() || !rider || !rocket || rider->lapsDone != 0 || rider->gatesPassed != 0) {
        return false;
    }
    const int32_t elapsed = GetElapsedMatchTime();
    if (elapsed < 0 || elapsed >= kStartHoldTicks) return false;
    const Gate* gate = rider->currentGate;
    if (!gate) return false;
    const Vec2 toGate{gate->position.x - own.x, gate->position.y - own.y};
    const float gateDistance = FloatSqrt(Vec2Dot(toGate, toGate));
    if (!(gateDistance > 0.0f)) return false;
    const Vec2 along{toGate.x / gateDistance, toGate.y / gateDistance};
    for (ListNode* node = gRockets.head; node; node = node->next) {
        const Rocket* other = static_cast<const Rocket*>(node);
        if (other == rocket || !other->rider) continue;
        const Vec2 v = Ground(other->velocity);
        if (elapsed > 30 && !(Vec2Dot(v, v) >= 1.0f)) continue;
        const Vec2 rel{other->position.x - own.x, other->position.y - own.y};
        const float ahead = Vec2Dot(rel, along);
        const float aside = Vec2PerpDot(along, rel);
        if (ahead > 0.0f && ahead < 20.0f && ahead < gateDistance && aside < 7.0f &&
            aside > -7.0f) {
            return true;
        }
    }
    return false;
}

// The ticks a cycle takes to where a wall drops for it and to the wall's face.
struct Arrival {
    int32_t triggerTicks = -1;
    int32_t faceTicks = -1;
};

// The ticks until a cycle at the forward speed given, its engine held at the drive (per unit of
// mass) and top speed given, has gone the two distances: its speed moves toward the top speed as
// the drive against the drag does. False when it takes more than ten seconds.
bool Arrive(float speed, float drive, float top, float first, float second, Arrival* arrival) {
    if (!(top > 0.0f)) return false;
    float s = speed;
    float travelled = 0.0f;
    *arrival = Arrival{};
    for (int32_t tick = 1; tick <= 600; ++tick) {
        s += drive * (1.0f - (s / top) * (s / top)) / 60.0f;
        travelled += s / 60.0f;
        if (arrival->triggerTicks < 0 && travelled >= first) arrival->triggerTicks = tick;
        if (travelled >= second) {
            arrival->faceTicks = tick;
            return arrival->triggerTicks >= 0;
        }
    }
    return false;
}

// How a racer's throttle meets its gate's wall that drops only for a cycle coming at it fast:
// 1 to come on at full thrust, -1 to hold back (idle), 0 when it has no say (no such wall, or
// the racer is not coming at it). Racers close behind the one that dropped such a wall came on
// at full thrust and met it rising (no cycle drops a rising wall), fell there and circled the
// gate for half a minute. The racer comes on when at full thrust it would be through before
// the sunk wall starts to rise, or reach it only after it stands again; otherwise it idles where
// that puts its arrival back past the wall's standing (see below).
int FastWallThrottle(const Rocket* rocket, const Gate* gate) {
    const PopWall* wall = gate ? gate->popWall : nullptr;
    if (!wall || wall->type != PopWall::kTypeDropsForFast) return 0;
    const Vec2 rel{rocket->position.x - wall->position.x, rocket->position.y - wall->position.y};
    const float across = Vec2Dot(rel, wall->heading);
    const float along = Vec2Dot(rel, wall->side);
    const Vec2 motion = Ground(rocket->velocity);
    const float closing =
        across >= 0.0f ? -Vec2Dot(motion, wall->heading) : Vec2Dot(motion, wall->heading);
    const float speed = FloatSqrt(Vec2Dot(motion, motion));
    if (!(closing >= 1.0f) || !(speed > 0.0f)) return 0;
    const float distance = FloatAbs(across);
    // Seconds to the wall's line at this speed, and where along it the motion meets it.
    const float seconds = distance / closing;
    const float meets = along + Vec2Dot(motion, wall->side) * seconds;
    if (seconds > 6.0f || FloatAbs(meets) > 12.0f) return 0;

    // Where the wall drops for a fast cycle (8 units out), and its face less the cycle's nose.
    constexpr float kTriggerDepth = 8.0f;
    constexpr float kFaceDepth = 2.0f;
    constexpr int32_t kMargin = 3;
    const float mass = rocket->mass > 0.0f ? rocket->mass : 1.0f;
    const TopSpeeds& tops = rocket->handling.topSpeeds;
    const float stretch = speed / closing;
    const float toTrigger = std::max(distance - kTriggerDepth, 0.0f) * stretch;
    const float toFace = std::max(distance - kFaceDepth, 0.0f) * stretch;
    Arrival full;
    if (!Arrive(speed, rocket->handling.drive.fullThrust / mass, tops.fullThrust, toTrigger, toFace,
                &full)) {
        return 0;
    }
    const int32_t now = gTickCount;
    const float riseTicks = wall->riseRate > 0.0f ? 1.0f / wall->riseRate : 0.0f;
    int32_t standsAt = now;
    switch (wall->state) {
    case PopWall::kStateStanding:
        return 1;
    case PopWall::kStateRising:
        standsAt = now + static_cast<int32_t>((1.0f - wall->fraction) * riseTicks) + 1;
        break;
    default: {
        // Dropping or sunk: it starts to rise at its deadline (a dropping one has yet to set it).
        const float fallTicks = wall->fallRate < 0.0f ? wall->fraction / -wall->fallRate : 0.0f;
        const int32_t risesAt = wall->state == PopWall::kStateSunk
                                    ? wall->deadline
                                    : now + static_cast<int32_t>(fallTicks) + 1 + wall->timeDown;
        if (now + full.faceTicks + kMargin <= risesAt) return 1;
        standsAt = risesAt + static_cast<int32_t>(riseTicks) + 1;
        break;
    }
    }
    if (now + full.triggerTicks >= standsAt + kMargin) return 1;
    // Holding back is worth it only when idling from here gets the racer there after the wall
    // stands: idling the whole way from far off behind a wall others kept dropping, racers came
    // at it slowly while it rose again all the same. Where it cannot, a racer meets a rising wall
    // as slowly as it can, and goes all out for one that has yet to rise.
    Arrival idle;
    if (Arrive(speed, rocket->handling.idleDrive / mass, tops.idle, toTrigger, toFace, &idle) &&
        now + idle.triggerTicks >= standsAt + kMargin) {
        return -1;
    }
    return wall->state == PopWall::kStateRising ? -1 : 1;
}

// A racer swinging on a pillar of a gate it has passed does not steer clear of that gate's
// other pillar: taking it for something in the way, it let go to turn from it, facing wherever
// the swing had brought it, often away from the next gate, and rode off for half a minute.
bool IsPartnerOfHeldPillar(const GameObject* object, Rocket* rocket, const Gate* current) {
    if (!IsPassedGatePillar(object, current)) return false;
    for (int side = 0; side < 2; ++side) {
        const GameObject* held = HeldObject(rocket, side);
        if (held && held != object && held->tag == FourCharTag("pill") &&
            held->owner == object->owner) {
            return true;
        }
    }
    return false;
}

// How far from the point along the unit direction the nearest wall stands (the limit when none
// is nearer).
float WallDistanceAlong(const Vec2& from, const Vec2& u, float limit) {
    float nearest = limit;
    for (ListNode* node = gWalls.head; node; node = node->next) {
        const Wall* wall = static_cast<const Wall*>(node);
        if (!wall->segment) continue;
        const Vec2 a = wall->segment->start;
        const Vec2 e{wall->segment->end.x - a.x, wall->segment->end.y - a.y};
        // The ray meets the wall's line at from + t u, at a + w e along the wall.
        float t = 0.0f;
        float w = 0.0f;
        if (!RayMeetsLine(from, u, a, e, &t, &w)) continue;
        if (t > 0.0f && t < nearest && w >= 0.0f && w <= 1.0f) nearest = t;
    }
    return nearest;
}

int IsMovingTag(uint32_t tag) {
    return tag == FourCharTag("rock") || tag == FourCharTag("ride") || tag == FourCharTag("bomb");
}

} // namespace

int IsInNarrowCone(const Vec2& a, const Vec2& b) {
    return Cone(a, b, kAiNarrowCone);
}

int IsInWideCone(const Vec2& a, const Vec2& b) {
    return Cone(a, b, kAiWideCone);
}

void AimCommand(AiCommand* step, GameObject* object, float ownX, float ownY) {
    // Aimed at nothing, the step keeps its previous target point.
    if (object) {
        step->targetPosition = object->position;
        step->targetPoint = Ground(object->position);
    }
    step->object = object ? object->handle : kNullObjectHandle;
    step->tag = object ? object->tag : 0;
    step->direction = Vec2{step->targetPoint.x - ownX, step->targetPoint.y - ownY};
    step->sideVector = step->direction;
    step->distance = Vec2Dot(step->direction, step->direction);
}

void CopyCommandTarget(const AiCommand* from, AiCommand* to) {
    to->targetPoint = from->targetPoint;
    to->targetPosition = from->targetPosition;
    to->object = from->object;
    to->direction = from->direction;
    to->sideVector = from->sideVector;
    to->distance = from->distance;
}

Vec2 AiController::GroundMotion() const {
    if (Rocket* rocket = OwnRocket()) return Ground(rocket->velocity);
    if (!rider) return Vec2{0.0f, 1.0f};
    float s;
    float c;
    SinCosDegrees(rider->GetHeading(), s, c);
    return Vec2{-s, c};
}

void AiController::DropPlan() {
    for (AiCommand* step = head; step; step = step->next) step->kind = kUninitialized;
}

AiCommand* AiController::CurrentStep() {
    AiCommand* step = head;
    while (step && step->kind == kUninitialized) step = step->next;
    return step;
}

void AiController::SetCommand(AiCommand* step, GameObject* object, int32_t kind) {
    if (!rider) return;
    Rocket* rocket = OwnRocket();
    GameObject* self = rocket ? static_cast<GameObject*>(rocket) : rider;
    Vec3 dir;
    if (rocket) {
        dir = rocket->velocity;
        // A cycle at rest has no direction of motion: what lies behind is judged by where it
        // faces, so that a target straight ahead is not taken for one behind.
        if (!(Vec2Dot(Ground(dir), Ground(dir)) >= 1.0f)) rocket->GetForwardAxis(&dir);
    } else {
        rider->GetForwardAxis(&dir);
    }
    const Vec3 P = self->position;
    AimCommand(step, object, P.x, P.y);
    if (!object) {
        step->kind = kind;
        return;
    }
    const Vec3 rel = Sub(object->position, P);
    if (Dot(dir, rel) > 0.0f) {
        step->kind = kind;
        return;
    }
    Vec3 R;
    self->GetRightAxis(&R);
    const Vec3 minusR = Scale(R, -1.0f);
    if (Dot(rel, R) < Dot(rel, minusR)) R = minusR;
    step->direction = Ground(R);
    step->sideVector = step->direction;
    step->kind = kRotation;
}

void AiController::RefreshCommand(AiCommand* step) {
    switch (step->kind) {
    case kRotation:
    case kFreeBoth:
    case kFreeLeft:
    case kFreeRight:
    case kReplay:
        return;
    default:
        break;
    }
    if (step->kind != kAvoidHeight && IsMovingTag(step->tag)) {
        if (GameObject* object = step->Object()) {
            step->targetPosition = object->position;
            step->targetPoint = Ground(object->position);
        }
    }
    step->direction = Vec2{step->targetPoint.x - ownGround.x, step->targetPoint.y - ownGround.y};
    step->distance = Vec2Dot(step->direction, step->direction);
}

int AiController::IsCommandDone(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    const Vec2 toTarget{step->targetPoint.x - ownGround.x, step->targetPoint.y - ownGround.y};
    switch (step->kind) {
    case kMove:
        if (step->distance < 4.0f) return 1;
        if (IsRunOutPassed(step, rocket, toTarget)) return 1;
        // A still point is done once passed: the point round the end of a wall, a pillar, a
        // marker. A cycle that missed one by a few units circled it for half a minute (and
        // a pillar cannot be come within 2 units of). Riders, cycles and balls are chased;
        // a race gate is done by passing through it.
        return !IsMovingTag(step->tag) && step->tag != FourCharTag("gate") &&
                       Vec2Dot(toTarget, step->sideVector) < 0.0f
                   ? 1
                   : 0;
    case kAvoidPoint:
        return IsInNarrowCone(GroundMotion(), step->direction) ? 0 : 1;
    case kAvoidWall:
        return step->distance < 25.0f || Vec2Dot(toTarget, step->sideVector) < 0.0f ? 1 : 0;
    case kAvoidHeight:
        if (ScanObstacle(step)) return 1;
        // Passed is done, however near: a cycle that misses the point by a few units would
        // otherwise circle back to it.
        return Vec2Dot(toTarget, step->sideVector) < 0.0f ? 1 : 0;
    case kRotation:
        return IsInNarrowCone(GroundMotion(), step->direction);
    case kGet:
        if (rocket && step->distance < 900.0f) step->kind = kAttachEither;
        return 0;
    case kAttachEither:
    case kAttachLeft:
    case kAttachRight: {
        if (!rocket) return 0;
        GameObject* object = step->Object();
        if (!object) return 0;
        const bool left = HeldObject(rocket, 0) == object;
        const bool right = HeldObject(rocket, 1) == object;
        if ((step->kind == kAttachEither && (left || right)) ||
            (step->kind == kAttachLeft && left) || (step->kind == kAttachRight && right)) {
            PlanHeldCables(step, rocket);
        }
        return 0;
    }
    case kFreeBoth:
        return rocket && !rocket->cables[0] && !rocket->cables[1] ? 1 : 0;
    case kFreeLeft:
        return rocket && !rocket->cables[0] ? 1 : 0;
    case kFreeRight:
        return rocket && !rocket->cables[1] ? 1 : 0;
    case kToss:
        return rocket && CountHoldingCables(rocket) == 0 ? 1 : 0;
    default:
        return 0;
    }
}

int AiController::IsCommandInvalid(AiCommand* step) {
    GameObject* object = step->Object();
    // A step whose object has gone is dropped whatever its tag; the lists are checked too
    // for the two kinds of object that leave them before they are deleted.
    if (step->object != kNullObjectHandle && !object) return 1;
    if (step->tag == FourCharTag("cabl") && !IsListed(gCables, object)) return 1;
    if (step->tag == FourCharTag("bomb") && !IsListed(gBombs, object)) return 1;
    Rocket* rocket = OwnRocket();
    const Vec2 fromTarget{ownGround.x - step->targetPoint.x, ownGround.y - step->targetPoint.y};
    switch (step->kind) {
    case kMove:
        // A rider on foot walking to a cycle gives it up once another rider has mounted it: it
        // walked after a racer's cycle round the track for a minute and more.
        if (!rocket && object && object->tag == FourCharTag("rock")) {
            Rocket* cycle = AsRocket(object);
            return cycle && cycle->rider && cycle->rider != rider ? 1 : 0;
        }
        return 0;
    case kAvoidHeight:
    case kRotation:
    case kReplay:
    case 18:
        return 0;
    case kAvoidPoint:
        return step->distance < 9.0f ? 1 : 0;
    case kAvoidWall: {
        if (!object) return 1;
        Vec2 a{};
        Vec2 b{};
        if (!LineObstacleSegment(object, ownGround, &a, &b)) return 1;
        if (DistanceSquaredToSegment2D(a.x, a.y, b.x, b.y, ownGround.x, ownGround.y) < 9.0f) {
            return 1;
        }
        return Vec2Dot(fromTarget, step->sideVector) > 0.0f ? 1 : 0;
    }
    case kGet:
        if (!rocket) {
            Rocket* cycle = object ? AsRocket(object) : nullptr;
            return cycle && IsListed(gRockets, cycle) && !cycle->rider ? 0 : 1;
        }
        return Vec2Dot(step->direction, Ground(rocket->velocity)) < 0.0f ? 1 : 0;
    case kAttachEither:
    case kAttachLeft:
    case kAttachRight: {
        if (step->distance > 1600.0f || !rocket) return 1;
        Vec3 forward;
        rocket->GetForwardAxis(&forward);
        if (Vec2Dot(step->direction, Ground(forward)) < 0.0f) return 1;
        if (AttachConflicts(step, rocket)) {
            DropPlan();
            return 1;
        }
        return 0;
    }
    case kFreeBoth:
    case kFreeLeft:
    case kFreeRight:
    case kToss:
        return rocket ? 0 : 1;
    default:
        return Vec2Dot(fromTarget, step->sideVector) > 0.0f ? 1 : 0;
    }
}

uint32_t AiController::Think() {
    if (!rider) return 0;
    NoteRaceProgress();
    const uint32_t r = DeterministicRandomZero();
    const int32_t s = rider->state;
    if (s != lastRiderState || lastRiderState == kRiderJostling) DropPlan();
    // Time thrown down is no time spent failing to get nearer a cycle: a rider knocked down
    // beside its cycle gave it up as it got to its feet and walked 400 units to another one.
    if (s != lastRiderState) besideCycleSinceTick = -1;
    Rocket* rocket = OwnRocket();
    if ((behaviour & kAiBailOut) && rocket) return (r & 1) ? 0 : kWordBailOut;
    lastRiderState = s;
    obstacleScanned = 0;
    if (s == kRiderLying) return (r & 1) ? kWordRunForward : 0;
    if (s == kRiderTumbling) return rider->attachmentCount > 0 && (r & 1) ? kWordStruggle : 0;
    if (s == kRiderGettingUp) return 0;

    ownPosition = rocket ? rocket->position : rider->position;
    ownGround = Ground(ownPosition);
    Perceive();
    if (const uint32_t word = Unwedge(rocket)) return word;
    if (const uint32_t word = UnblockOnFoot()) return word;
    if (const uint32_t word = RecoverLostRacer(rocket)) return word;

    AiCommand* step = head;
    for (;;) {
        while (step && step->kind == kUninitialized) step = step->next;
        if (step && step->kind == kDontDoAnything) {
            if (idleUntilTick > gTickCount) return 0;
            step->kind = kUninitialized;
            step = step->next;
            continue;
        }
        if (!step) return ChooseStrategy();
        if (CableHoldsChanged(rocket)) return ChooseStrategy();
        if (gGameMode == kModeRace) {
            Gate* gate = rider->currentGate;
            for (AiCommand* later = step; later; later = later->next) {
                if (later->kind == kUninitialized || later->tag != FourCharTag("gate")) continue;
                GameObject* object = later->Object();
                if (object && object == gate) continue;
                const bool gatePillar = gate && object && object->tag == FourCharTag("pill") &&
                                        (object == gate->pillarA || object == gate->pillarB);
                // A run-out or detour planned for a gate passed is stale with it.
                if (!gatePillar) {
                    DropPlan();
                    return ChooseStrategy();
                }
            }
        }
        obstacle = nullptr;
        obstacleSide = 0;
        bool drop = IsCommandInvalid(step) != 0;
        if (!drop) {
            RefreshCommand(step);
            drop = IsCommandDone(step) != 0;
        }
        if (!drop) break;
        step->kind = kUninitialized;
        step = step->next;
    }

    AiCommand* S = step;
    AiCommand* P = S->previous;
    if (!P) return Execute(S);
    if (IsRaceMode() && rocket && S->tag == FourCharTag("gate") &&
        (S->kind == kMove || S->kind == kRotation) && CountHoldingCables(rocket) == 0) {
        GameObject* object = S->Object();
        Vec2 point{};
        if (object && object->tag == FourCharTag("gate") &&
            GateRunOutPoint(rocket, static_cast<Gate*>(object), ownGround, &point)) {
            AimCommand(P, nullptr, ownGround.x, ownGround.y);
            P->targetPoint = point;
            P->targetPosition = Vec3{point.x, point.y, object->position.z};
            P->direction = Vec2{point.x - ownGround.x, point.y - ownGround.y};
            P->sideVector = P->direction;
            P->distance = Vec2Dot(P->direction, P->direction);
            P->kind = kMove;
            return Execute(P);
        }
    }
    if (!obstacleScanned) ScanObstacle(S);
    bool avoid = false;
    if (obstacleSide && obstacle) {
        GameObject* object = obstacle->object;
        avoid = !(IsInPlan(object, S) ||
                  (rocket && (IsHeldByCables(object, rocket) ||
                              IsPartnerOfHeldPillar(object, rocket, rider->currentGate))));
    }
    if (!avoid && CheckGatePillars(S)) avoid = true;
    if (!avoid) {
        const int32_t k = S->kind;
        const bool steering = k == kMove || k == kAvoidPoint || k == kAvoidWall || k == kRotation ||
                              k == kGet || k == kToss || k == kFlail || k == kGoAway;
        if (rocket && steering) {
            const Vec2 v = Ground(rocket->velocity);
            if (Vec2Dot(S->direction, v) > 0.0f && IsInWideCone(v, S->direction)) return Execute(S);
            // A racer turns round by leaning sooner than by swinging on an anchor farther ahead
            // than its turning circle is across: riding out to a pillar hundreds of units on
            // past the gate it had just passed, it lost half a minute before the next gate.
            // Nor does it swing on one on the side away from its target: swinging the wrong way
            // round pillar after pillar, one rode half a lap back along the course.
            float limit = 2.0f * S->distance;
            const Vec2* toward = nullptr;
            if (IsRaceMode()) {
                limit = std::min(limit, TurnDiameterSquared(rocket, v));
                toward = &S->direction;
            }
            if (FindSwingAnchor(P, rocket->velocity, limit, toward)) return Execute(P);
        }
        return Execute(S);
    }

    GameObject* object = obstacle->object;
    if (gGameMode == kModeRace && object->owner && IsInPlan(object->owner, S)) {
        if (obstacle->tag == FourCharTag("pill")) return Execute(PlanPillarDetour(S, P, object));
        return Execute(rocket ? PlanHeightAvoid(P) : PlanLineAvoid(P));
    }
    DropPlan();
    AiCommand* L = last;
    const uint32_t tag = obstacle->tag;
    if (tag == FourCharTag("goal")) return Execute(PlanLineAvoid(L));
    if (tag == FourCharTag("cabl") || tag == FourCharTag("harp") || tag == FourCharTag("popw")) {
        return Execute(rocket ? PlanHeightAvoid(L) : PlanLineAvoid(L));
    }
    if (tag == FourCharTag("wall")) {
        const bool fence =
            object->tag == FourCharTag("wall") && static_cast<Wall*>(object)->kind == 1;
        return Execute(rocket && fence ? PlanHeightAvoid(L) : PlanLineAvoid(L));
    }
    return Execute(PlanPointAvoid(L));
}

// A cycle held at rest against something (a corner, a post, the end of a wall) by its own idle
// thrust, jostling at every touch, drops its plan at every think and leans to whichever side its
// new target lies: it rocks in place. After a second at rest it turns away from the nearest
// thing for two seconds (or until it has got away), the other way on the next try, its nose
// held down; at full thrust, or every third and fourth try with the engine idling. Pinned nose
// first where two walls meet, a cycle turned through hardly a tenth of a turn in a second, and
// a second's try left it where it was for most of a minute.
uint32_t AiController::Unwedge(Rocket* rocket) {
    const bool mounted = rider->state == kRiderRiding || rider->state == kRiderJostling;
    if (!rocket || !mounted || rocket->engineState == kEngineOff) {
        slowSinceTick = -1;
        escapeUntilTick = 0;
        escapeWord = 0;
        escapeTries = 0;
        return 0;
    }
    // A try ends once the cycle has got away from where it came to rest.
    if (gTickCount < escapeUntilTick &&
        Vec2DistanceSquared(ownGround, rockPoint) < 4.0f * kAiRockingReach * kAiRockingReach) {
        return escapeWord;
    }
    const Vec2 v = Ground(rocket->velocity);
    // Judged every think: it keeps where the rest began.
    const int rocking = RocksInPlace(v);
    if (!(Vec2Dot(v, v) < 1.0f) && !rocking) {
        slowSinceTick = -1;
        escapeWord = 0;
        escapeTries = 0;
        return 0;
    }
    if (slowSinceTick < 0) slowSinceTick = gTickCount;
    if (gTickCount - slowSinceTick < kAiWedgedTicks) return 0;
    uint32_t side = 0x10;
    if (escapeWord) {
        side = (escapeWord & 0x30u) ^ 0x30u;
    } else if (nearbyCount > 0) {
        GameObject* object = nearby[0].object;
        Vec2 at = Ground(object->position);
        Vec2 a{};
        Vec2 b{};
        if (LineObstacleSegment(object, ownGround, &a, &b)) at = NearestOnSegment(a, b, ownGround);
        Vec3 forward;
        rocket->GetForwardAxis(&forward);
        const Vec2 toward{at.x - ownGround.x, at.y - ownGround.y};
        side = Vec2PerpDot(Ground(forward), toward) < 0.0f ? 0x20u : 0x10u;
    }
    // Two tries at full thrust, then two with the engine idling: a cycle pinned nose first
    // against a wall by its thrust turns only once the thrust lets go of it.
    escapeWord = side | kWordNoseDown | ((escapeTries & 2) ? kControlBrake : kControlAccel);

    ++escapeTries;
    escapeUntilTick = gTickCount + kAiTurnOutTicks;
    slowSinceTick = -1;
    return escapeWord;
}

void AiController::NoteRaceProgress() {
    if (!IsRaceMode()) return;
    // Only time on the cycle counts: a racer thrown off on its way gets its time back.
    const bool mounted = rider->state == kRiderRiding || rider->state == kRiderJostling;
    if (progressSinceTick >= 0 && !mounted) progressSinceTick += gTickCount - progressNotedTick;
    progressNotedTick = gTickCount;
    if (progressSinceTick >= 0 && rider->gatesPassed == progressGates &&
        rider->lapsDone == progressLaps && rider->currentGate == progressGate) {
        return;
    }
    if (lostSide != 0) DropPlan();
    progressGates = rider->gatesPassed;
    progressLaps = rider->lapsDone;
    progressGate = rider->currentGate;
    progressSinceTick = gTickCount;
    lostSide = 0;
    lostComingIn = 0;
}

// A racer lost at its gate (circling beside it after a crash, thrown down by a pillar it hooked,
// swerving round the others there, missing it by a little on every try) gives up racing for it:
// it runs out at idle speed (its turning circle smallest) along the gate's centre line on the
// side it is on, as far as the walls there allow, then comes back straight for the middle of the
// gate. Having passed the gate's line outside the pillars, it runs out on the side it is now on;
// turned back short of the line, it runs out again. It hooks nothing, fires at nothing and
// swerves for no one on the way. Racers that race well never come to this.
uint32_t AiController::RecoverLostRacer(Rocket* rocket) {
    if (!IsRaceMode() || !rocket || progressSinceTick < 0 ||
        gTickCount - progressSinceTick < kAiLostRacerTicks) {
        return 0;
    }
    const Gate* gate = rider->currentGate;
    if (rocket->engineState == kEngineOff) return 0;
    GateFrame frame;
    if (!FrameGate(rocket, gate, &frame)) return 0;
    const float radius = frame.radius;
    const float half = frame.half;
    const Vec2& normal = frame.normal;
    const Vec2& centre = frame.centre;
    const Vec2 rel{ownGround.x - centre.x, ownGround.y - centre.y};
    const Vec2 motion = Ground(rocket->velocity);
    if (lostSide == 0) {
        // Lost is a racer that is still about its gate and not heading for it: one on a long
        // way to its gate, or coming at it, races on.
        const float near = half + 4.0f * radius;
        const Vec2 toCentre{-rel.x, -rel.y};
        if (Vec2Dot(rel, rel) > near * near ||
            (Vec2Dot(motion, motion) >= 1.0f && IsInWideCone(motion, toCentre))) {
            return 0;
        }
        DropPlan();
    }
    if (CountHoldingCables(rocket) > 0) return kWordRelease | kControlBrake;
    const Vec2 v = GroundHeading(rocket);
    const float y = Vec2Dot(rel, normal);
    const int32_t side = y > 0.0f || (y == 0.0f && Vec2Dot(v, normal) >= 0.0f) ? 1 : -1;
    if (side != lostSide) {
        lostSide = side;
        lostComingIn = 0;
    }
    const Vec2 out{normal.x * static_cast<float>(side), normal.y * static_cast<float>(side)};
    // Far enough out to turn round and line up on the way back, short of a wall by more than
    // a turn's width.
    float reach = half + 2.5f * radius;
    reach = std::min(reach, WallDistanceAlong(centre, out, reach + 2.0f * radius) - 2.0f * radius);
    reach = std::max(reach, half + radius);
    const Vec2 runOut{centre.x + out.x * reach, centre.y + out.y * reach};
    const Vec2 toRunOut{runOut.x - ownGround.x, runOut.y - ownGround.y};
    if (!lostComingIn && (y * static_cast<float>(side) >= reach - 0.5f * radius ||
                          Vec2Dot(toRunOut, toRunOut) < radius * radius)) {
        lostComingIn = 1;
    } else if (lostComingIn && Vec2Dot(rel, rel) < radius * radius && Vec2Dot(rel, v) > 0.0f) {
        // Turned back short of the gate's line (by what stands in the gate, say): out again.
        lostComingIn = 0;
    }
    const Vec2 target = lostComingIn ? centre : runOut;
    AiCommand aim;
    aim.kind = kMove;
    aim.targetPoint = target;
    // Through a gate with its lowest cable strung the cycle hops (nose up); under the higher
    // ones it keeps its nose down.
    const bool hop = gate->type == kGateTypeCables && gate->cables[0];
    aim.targetPosition = Vec3{target.x, target.y, gate->position.z + (hop ? 10.0f : 0.0f)};
    aim.direction = Vec2{target.x - ownGround.x, target.y - ownGround.y};
    aim.sideVector = aim.direction;
    aim.distance = Vec2Dot(aim.direction, aim.direction);
    const Vec2 d = aim.direction;
    // Up to idle speed at full thrust (from rest at idle thrust it took twenty seconds), then
    // idling: the turning circle is smallest there.
    const float idle = rocket->handling.topSpeeds.idle;
    uint32_t throttle =
        Vec2Dot(motion, motion) < 0.81f * idle * idle ? kControlAccel : kControlBrake;
    // Within the narrow cone (taken so that a point dead ahead is in it).
    const float along = Vec2Dot(v, d);
    const float aside = Vec2PerpDot(v, d);
    const bool ahead =
        along > 0.0f && aside * aside <= (1.0f - kAiNarrowCone) * Vec2Dot(v, v) * Vec2Dot(d, d);
    // Lined up on the way in, it comes on at full thrust; not at a wall that drops for a slow
    // cycle (or on a timer). At one that drops only for a fast one it comes on once that gets it
    // through (idling, it never did).
    const bool fastWall = gate->popWall && gate->popWall->type == PopWall::kTypeDropsForFast;
    if (lostComingIn && (!gate->popWall || fastWall) && ahead) {
        throttle = FastWallThrottle(rocket, gate) < 0 ? kControlBrake : kControlAccel;
    }
    uint32_t word = throttle | SteerPitch(&aim, rocket, v);
    if (ahead) return word;
    // The short way round, even for a point inside the turning circle: run on straight from
    // such a point, it was carried a long way off (into a wall, or far along the gate's line) and
    // came back across the centre line far from the gate. Circling it, it comes within the turn
    // to line up or runs out on from there.
    return word | (Vec2PerpDot(v, d) < 0.0f ? kControlLeanLeft : kControlLeanRight);
}

// Two riders on cycles each going for the other, both leaning hard the same way, passed within
// ten units at every turn for a minute: neither ever came round inside the other's circle. A
// whole turn made after a target on the move without getting to it is given up: the rider runs
// on without circling for two seconds, and comes at the target from where that leaves it.
void AiController::NoteCircling(const AiCommand* step, const Rocket* rocket) {
    const GameObject* object = step->Object();
    const Vec2 v = rocket ? Ground(rocket->velocity) : Vec2{};
    const bool chase = object && CirclingReaches(step) && Vec2Dot(v, v) >= 1.0f;
    if (!chase || object->handle != circledTarget) {
        circledTarget = chase ? object->handle : kNullObjectHandle;
        circledHeading = v;
        circledTurn = 0.0f;
        return;
    }
    circledTurn += Atan2Degrees(Vec2PerpDot(circledHeading, v), Vec2Dot(circledHeading, v));
    circledHeading = v;
    if (FloatAbs(circledTurn) > 360.0f) {
        circlingGivenUpUntilTick = gTickCount + kAiCircleBreakTicks;
        circledTurn = 0.0f;
    }
}

int AiController::MayCircle() const {
    return gTickCount >= circlingGivenUpUntilTick ? 1 : 0;
}

uint32_t AiController::Execute(AiCommand* step) {
    const bool onFoot = lastRiderState != kRiderRiding && lastRiderState != kRiderJostling;
    uint32_t word = 0;
    if (!onFoot) NoteCircling(step, OwnRocket());
    switch (step->kind) {
    case kMove:
        word = onFoot ? ExecuteOnFoot(step) : ExecuteMove(step);
        break;
    case kAttachEither:
    case kAttachLeft:
    case kAttachRight:
        word = onFoot ? ExecuteOnFoot(step) : ExecuteAttach(step);
        break;
    case kFreeBoth:
    case kFreeLeft:
    case kFreeRight:
        word = onFoot ? ExecuteOnFoot(step) : ExecuteFree(step);
        break;
    case kToss:
        word = onFoot ? ExecuteOnFoot(step) : ExecuteToss(step);
        break;
    case kReplay:
        word = onFoot ? ExecuteOnFoot(step) : ExecuteReplay(step);
        break;
    case 18:
        word = ExecuteSteering(step);
        break;
    default:
        word = onFoot ? ExecuteOnFoot(step) : ExecuteSteering(step);
        break;
    }
    // At its gate's wall that drops only for a fast cycle a racer's throttle follows the wall's
    // timing, over the idling of lining up: idling there, racers met a standing wall too slowly
    // to drop it.
    if (onFoot) return word;
    Rocket* rocket = OwnRocket();
    const int fastWall = IsRaceMode() && rocket ? FastWallThrottle(rocket, rider->currentGate) : 0;
    if (HoldsBackAtStart(rider, rocket, ownGround) || fastWall < 0) {
        word = (word & ~kControlAccel) | kControlBrake;
    } else if (fastWall > 0) {
        word = (word & ~kControlBrake) | kControlAccel;
    }
    return word;
}

uint32_t AiController::SteerSpeed(AiCommand* step, Rocket* rocket, const Vec2& v) {
    return SteerThrottle(step, rocket, v) | SteerPitch(step, rocket, v);
}

uint32_t AiController::ExecuteSteering(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!rocket) return 0;
    const Vec2 v = Ground(rocket->velocity);
    return SteerThrottle(step, rocket, v) | SteerPitch(step, rocket, v) |
           SteerLean(step, rocket, v, MayCircle()) | FireOpportunistic(step, rocket, v);
}

uint32_t AiController::ExecuteMove(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    const Vec2 v = GroundMotion();
    if (!rocket) return 0;
    uint32_t word = SteerSpeed(step, rocket, v);
    GameObject* object = step->Object();
    Gate* gate =
        object && object->tag == FourCharTag("gate") ? static_cast<Gate*>(object) : nullptr;
    // The gate is lined up with while it lies ahead; one behind is turned toward first.
    if (IsRaceMode() && step->tag == FourCharTag("gate") && gate && gate->type != 10 &&
        Vec2Dot(step->direction, v) > 0.0f) {
        word |= SteerThroughGate(rocket, step);
    } else if (step->distance > 1.0f) {
        word |= SteerLean(step, rocket, v, MayCircle());
    }
    return word | FireOpportunistic(step, rocket, v);
}

uint32_t AiController::ExecuteAttach(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!rocket) return 0;
    const Vec2 v = Ground(rocket->velocity);
    const Vec2 d = step->direction;
    uint32_t word = SteerSpeed(step, rocket, v);
    const bool onLeft = Vec2PerpDot(v, d) < 0.0f;
    const uint32_t toward =
        LeanToward(rocket, v, d, onLeft ? 0x10u : 0x20u, MayCircle() && CirclingReaches(step));
    if (IsInNarrowCone(v, d)) {
        if (step->distance >= 900.0f) {
            word |= toward;
        } else if (HeldObject(rocket, 0)) {
            word |= 0x10;
        } else if (HeldObject(rocket, 1)) {
            word |= 0x20;
        } else {
            word |= onLeft ? 0x20u : 0x10u;
        }
    } else {
        word |= toward;
    }
    return word | FireOpportunistic(step, rocket, v);
}

uint32_t AiController::ExecuteFree(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!rocket) return 0;
    const Vec2 v = Ground(rocket->velocity);
    const Vec2 d = step->direction;
    uint32_t word = SteerSpeed(step, rocket, v);
    const bool cone = IsInNarrowCone(v, d) != 0;
    if (cone) {
        const bool onRight = !(Vec2PerpDot(v, d) < 0.0f);
        const bool near = step->distance < 400.0f;
        word |= (onRight && near) || (!onRight && !near) ? 0x10u : 0x20u;
    }
    if (step->kind == kFreeBoth) return word | kWordRelease;
    // Anything but a pillar is let go at once. The shot cooldown holds back only the letting go
    // of a pillar: the planner that chose to let go of a ball (cooldown 600) or of another
    // cycle (cooldown 240) set it to keep the rider from firing again, and held back by it the
    // rider dragged what it meant to throw away for seconds.
    if (step->kind == kFreeLeft || step->kind == kFreeRight) {
        const int side = step->kind == kFreeLeft ? 0 : 1;
        GameObject* held = HeldObject(rocket, side);
        const bool pillar = held && held->tag == FourCharTag("pill");
        // A racer swinging on a pillar of a gate it has passed lets go as soon as it faces its
        // next gate, the shot's cooldown or not: hooking the pillar to turn a little as it went
        // through, it faced the next gate within the second after the shot, held on, swung a
        // whole turn round into the gate's other pillar and lost its way for half a minute.
        const bool cooled =
            shotCooldownTick < gTickCount || IsPassedGatePillar(held, rider->currentGate);
        if (held &&
            (!pillar || (cooled && cone && !SwingCarriesThroughGate(rider, rocket, held)))) {
            rocket->cables[side]->Kill();
        }
    }
    return word;
}

uint32_t AiController::ExecuteToss(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!rocket) return 0;
    const Vec2 v = Ground(rocket->velocity);
    const Vec2 d = step->direction;
    uint32_t word = SteerSpeed(step, rocket, v);
    GameObject* object = step->Object();
    const bool throughObject =
        object && (object->tag == FourCharTag("gate") || object->tag == FourCharTag("goal"));
    if (!(Vec3LengthSquared(rocket->velocity) > step->distance) && throughObject) {
        word |= SteerThroughGate(rocket, step);
    } else {
        word |= Vec2PerpDot(v, d) < 0.0f ? 0x20u : 0x10u;
    }
    for (int side = 0; side < 2; ++side) {
        GameObject* held = HeldObject(rocket, side);
        if (!held) continue;
        const Vec2 heldVelocity = Ground(held->velocity);
        bool release = false;
        if (step->tag == FourCharTag("goal")) {
            const float speedSquared = Vec3LengthSquared(held->velocity);
            for (ListNode* node = gGoals.head; node && !release; node = node->next) {
                Goal* goal = static_cast<Goal*>(node);
                const Vec3 toGoal = Sub(goal->position, held->position);
                Vec3 forward;
                goal->GetForwardAxis(&forward);
                const Vec2 g = Ground(toGoal);
                release = Vec3LengthSquared(toGoal) < 6.25f * speedSquared &&
                          IsInWideCone(Ground(Scale(forward, -1.0f)), g) &&
                          IsInNarrowCone(g, heldVelocity) && IsOnLineIntoGoal(held, goal);
            }
        } else {
            release = Vec2Dot(heldVelocity, heldVelocity) > 4.0f && IsInNarrowCone(d, heldVelocity);
        }
        if (release) {
            rocket->cables[side]->Kill();
            if (step->tag == FourCharTag("goal")) {
                tossedBall = held->handle;
                tossedUntilTick = gTickCount + kTossFollowTicks;
            }
            break;
        }
    }
    return word;
}

uint32_t AiController::ExecuteReplay(AiCommand* step) {
    Rocket* rocket = OwnRocket();
    if (!rocket) return 0;
    GameObject* held = HeldObject(rocket, 0);
    if (!held) held = HeldObject(rocket, 1);
    if (!held) return 0;
    const Vec3 V = rocket->velocity;
    const Vec2 v = Ground(V);
    uint32_t word = SteerThrottle(step, rocket, v);
    word |= V.z >= 0.0f ? 0x80u : 0x40u;
    word |= Vec3PerpDot(V, held->velocity) < 0.0f ? 0x20u : 0x10u;
    return word | FireOpportunistic(step, rocket, v);
}
