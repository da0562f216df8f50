// The computer rider on foot: running toward its step's target and getting out of a spot where
// it runs on the spot.
#include "match/ai/aiController.h"

#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "platform/worldServices.h"
#include "world/segmentDistance.h"
#include "world/vecOps.h"
#include "world/wall.h"

namespace {

constexpr uint32_t kWordRunForward = 0x2000;

// Sign of the turn from a-b to a-p.
float Side(const Vec2& a, const Vec2& b, const Vec2& p) {
    return Vec2PerpDot(Vec2{b.x - a.x, b.y - a.y}, Vec2{p.x - a.x, p.y - a.y});
}

} // namespace

int SegmentsCross(const Vec2& a, const Vec2& b, const Vec2& p, const Vec2& q) {
    return Side(a, b, p) * Side(a, b, q) < 0.0f && Side(p, q, a) * Side(p, q, b) < 0.0f ? 1 : 0;
}

int MeetsOtherWall(const Wall* wall, const Vec2& p) {
    for (ListNode* node = gWalls.head; node; node = node->next) {
        const Wall* other = static_cast<const Wall*>(node);
        if (other == wall || !other->segment) continue;
        const WallSegment& s = *other->segment;
        if (DistanceSquaredToSegment2D(s.start.x, s.start.y, s.end.x, s.end.y, p.x, p.y) < 1.0f) {
            return 1;
        }
    }
    return 0;
}

namespace {

// 1 when the point lies within the box round the walls joined to the wall (through ends that
// meet another wall within a unit, and so on): outside it the walls can be walked round.
bool WithinJoinedWalls(const Wall* wall, const Vec2& p) {
    constexpr int32_t kMost = 256;
    const Wall* joined[kMost];
    int32_t count = 0;
    joined[count++] = wall;
    float minX = wall->segment->start.x;
    float maxX = minX;
    float minY = wall->segment->start.y;
    float maxY = minY;
    for (int32_t i = 0; i < count; ++i) {
        const WallSegment& s = *joined[i]->segment;
        for (const Vec2& e : {s.start, s.end}) {
            minX = FloatMin(minX, e.x);
            maxX = FloatMax(maxX, e.x);
            minY = FloatMin(minY, e.y);
            maxY = FloatMax(maxY, e.y);
        }
        for (ListNode* node = gWalls.head; node && count < kMost; node = node->next) {
            const Wall* other = static_cast<const Wall*>(node);
            if (!other->segment) continue;
            bool seen = false;
            for (int32_t k = 0; k < count && !seen; ++k) seen = joined[k] == other;
            if (seen) continue;
            const WallSegment& o = *other->segment;
            const auto meets = [&](const Vec2& e) {
                return DistanceSquaredToSegment2D(o.start.x, o.start.y, o.end.x, o.end.y, e.x,
                                                  e.y) < 1.0f;
            };
            const auto touches = [&](const Vec2& e) {
                return DistanceSquaredToSegment2D(s.start.x, s.start.y, s.end.x, s.end.y, e.x,
                                                  e.y) < 1.0f;
            };
            if (meets(s.start) || meets(s.end) || touches(o.start) || touches(o.end)) {
                joined[count++] = other;
            }
        }
    }
    return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

// Whether a rider on foot is running. A run winding down leaves a rounding's worth of speed
// (about 1e-8) on its last tick; taken for a run, it had the rider set off again at every
// think instead of turning on the spot, and one crept round a cycle 5 units off until it gave
// the cycle up. A run of one tick is at the full acceleration of a tick.
bool IsRunning(const Rider* rider) {
    return rider->runSpeed > 0.5f * rider->runAcceleration;
}

} // namespace

int IsWalledOff(const Vec2& from, const Vec2& to) {
    for (ListNode* node = gWalls.head; node; node = node->next) {
        const Wall* wall = static_cast<const Wall*>(node);
        if (!wall->segment) continue;
        const Vec2 a = wall->segment->start;
        const Vec2 b = wall->segment->end;
        if (!SegmentsCross(a, b, from, to) || !MeetsOtherWall(wall, a) || !MeetsOtherWall(wall, b))
            continue;
        // A block of walls standing free (a box in the arena, say) is walked round: one that
        // lay in the way of the walk to a cycle beside it was taken for the arena's edge, and
        // two riders walked to and fro between the cycle and the player for two minutes.
        if (WithinJoinedWalls(wall, from) || WithinJoinedWalls(wall, to)) return 1;
    }
    return 0;
}

// A rider on foot walking into the side of a goal or the end of a wall on its way to a detour
// point runs on the spot: its step is never done, and it ran there for half a minute. After a
// second running without getting a unit anywhere it turns away while running on for a second,
// the other way on the next try, and plans anew.
void AiController::ShunUnmountedCycle() {
    AiCommand* step = CurrentStep();
    // A think with no step (between one step done and the next planned) goes on counting.
    if (!step) return;
    GameObject* object = step->Object();
    Rocket* cycle = object ? AsRocket(object) : nullptr;
    if (!cycle || cycle->rider) {
        besideCycleSinceTick = -1;
        return;
    }
    const Vec2 d{cycle->position.x - ownGround.x, cycle->position.y - ownGround.y};
    const float distance = FloatSqrt(Vec2Dot(d, d));
    if (besideCycleSinceTick < 0 || besideCycle != cycle->handle ||
        distance < besideCycleNearest - 1.0f) {
        besideCycle = cycle->handle;
        besideCycleNearest = distance;
        besideCycleSinceTick = gTickCount;
        return;
    }
    if (gTickCount - besideCycleSinceTick < kAiCycleUnreachedTicks) return;
    // Seconds without getting any nearer the cycle (it lies behind a wall, or up on one): the
    // rider gives it up for a while. One ran to and fro along a wall beside such a cycle for a
    // minute and a half.
    shunnedCycle = cycle->handle;
    shunnedUntilTick = gTickCount + kAiShunCycleTicks;
    besideCycleSinceTick = -1;
    DropPlan();
}

uint32_t AiController::UnblockOnFoot() {
    if (rider->state == kRiderOnFoot && !OwnRocket()) {
        ShunUnmountedCycle();
    } else {
        besideCycleSinceTick = -1;
    }
    if (rider->state != kRiderOnFoot || OwnRocket()) {
        footSinceTick = -1;
        footEscapeUntilTick = 0;
        footEscapeWord = 0;
        return 0;
    }
    if (gTickCount < footEscapeUntilTick) return footEscapeWord;
    const Vec2 at = Ground(rider->position);
    const Vec2 moved{at.x - footPoint.x, at.y - footPoint.y};
    if (!IsRunning(rider) || footSinceTick < 0 || !(Vec2Dot(moved, moved) < 1.0f)) {
        footPoint = at;
        footSinceTick = IsRunning(rider) ? gTickCount : -1;
        return 0;
    }
    if (gTickCount - footSinceTick < kAiWedgedTicks) return 0;
    footEscapeWord = kWordRunForward | ((footEscapeWord & 0x800u) ? 0x1000u : 0x800u);
    footEscapeUntilTick = gTickCount + kAiWedgedTicks;
    footSinceTick = -1;
    DropPlan();
    return footEscapeWord;
}

int FacesToSetOff(const Vec2& heading, const Vec2& d) {
    // Near, within the circle a running rider turns on, only a target straight ahead is reached
    // by setting off: one set off at the lying player 4 units away and a few tens of degrees
    // off its heading ran past it, stopped, turned and set off again, creeping round it at a
    // few units for half a minute.
    if (Vec2LengthSquared(d) < kAiNearOnFootSquared) return IsInNarrowCone(heading, d);
    return IsInWideCone(heading, d);
}

uint32_t AiController::ExecuteOnFoot(AiCommand* step) {
    if (!rider) return 0;
    float s;
    float c;
    SinCosDegrees(rider->GetHeading(), s, c);
    const Vec2 h{-s, c};
    const float q = Vec2PerpDot(h, step->direction);
    if (step->kind == kRotation) {
        if (rider->state == kRiderOnFoot && IsRunning(rider)) return 0;
        return q >= 0.0f ? 0x1000u : 0x800u;
    }
    bool right = q >= 0.0f;
    if (step->kind != kAvoidPoint && rider->state == kRiderOnFoot && !IsRunning(rider) &&
        !FacesToSetOff(h, step->direction)) {
        // Standing, a target well off the heading is turned to on the spot before the rider runs:
        // setting off while turning, one stopped beside the player crept round it at a few
        // units, stopping and setting off again, for a quarter of a minute.
        return right ? 0x1000u : 0x800u;
    }
    if (step->kind == kAvoidPoint) {
        right = !right;
    } else if (rider->state == kRiderOnFoot && IsRunning(rider) && rider->topRunTurnRate > 0.0f) {
        // Running turns on a circle of radius speed / rate; a target inside it on the side
        // turned to is circled for ever (one circled the idle player's cycle for most of a
        // minute), so the rider runs on straight until it lies outside, then turns in.
        const float radius = rider->runSpeed / (rider->topRunTurnRate * (3.14159265f / 180.0f));
        const Vec2& d = step->direction;
        if (d.x * d.x + d.y * d.y < 2.0f * radius * FloatAbs(q)) {
            // Ahead, the rider runs on past it and turns in once it lies outside. Abeam or
            // behind, running on only takes it away, and the next pass misses it again: one
            // ran rings of 15 units round the player lying within them. It stops running, to
            // turn on the spot.
            return Vec2Dot(h, d) > 0.0f ? kWordRunForward : 0u;
        }
    }
    return right ? 0x3000u : 0x2800u;
}
