// What a computer rider perceives: the table of the eight nearest objects, and the searches
// over it and over the object lists (goals, dispensers, bombs, balls, markers, anchors).
#include "match/ai/aiController.h"

#include "match/cable.h"
#include "match/harpoon.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/deterministicRandom.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/flail.h"
#include "world/goal.h"
#include "world/marker.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/segmentDistance.h"
#include "world/vecOps.h"
#include "world/wall.h"

namespace {

// Keeps a table of the nearest objects and answers questions about targets and held cables for the
// planners. Perceive empties the table and refills it through InsertNearby, which keeps it sorted
// by squared ground distance. PickObjectAhead, PickObjectAside and FindSwingAnchor rely on that
// order, so they give sensible answers only after Perceive has run with ownGround and ownPosition
// up to date. The goal, dispenser, bomb, ball and marker searches walk the world's lists instead
// and are not bound by the table's size. Whether a cable holds something is decided in HeldObject
// alone, and the other cable checks build on it.
float GroundDistanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Score = squared ground distance x the dot product of the two forward axes; the smallest
// below the far limit wins, the first on ties.
GameObject* FindBestByHeading(GameObject* object, const IntrusiveList<ListNode>& list,
                              bool explosiveOnly) {
    if (!object) return nullptr;
    Vec3 forward;
    object->GetForwardAxis(&forward);
    GameObject* best = nullptr;
    float bestScore = kAiFarDistanceSquared;
    for (ListNode* node = list.head; node; node = node->next) {
        GameObject* candidate = static_cast<GameObject*>(node);
        // The cast is valid only for a list of bombs, so explosiveOnly may be set only with
        // gBombs.
        if (explosiveOnly && !static_cast<Bomb*>(candidate)->IsExplosive()) continue;
        Vec3 axis;
        candidate->GetForwardAxis(&axis);
        // Opposed axes make the score negative, so such a candidate beats any that faces the same
        // way. One fully opposed at 10 units scores -100, while one facing alike at 10 units
        // scores 100.
        const float score =
            GroundDistanceSquared(object->position, candidate->position) * Dot(forward, axis);
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

} // namespace

// Side 0 is the left cable and 1 the right. A cable that exists but is not attached counts as
// holding nothing.
GameObject* HeldObject(Rocket* rocket, int side) {
    if (!rocket) return nullptr;
    Cable* cable = rocket->cables[side];
    return cable && cable->attached ? cable->endB.object : nullptr;
}

// Looks from the given step onward, that step included; steps before it are not seen.
int IsInPlan(const GameObject* object, const AiCommand* step) {
    if (!object) return 0;
    for (; step; step = step->next) {
        if (step->Object() == object) return 1;
    }
    return 0;
}

// Counts cables, not objects: two cables on one object give 2.
int CountHoldingCables(Rocket* rocket) {
    return (HeldObject(rocket, 0) ? 1 : 0) + (HeldObject(rocket, 1) ? 1 : 0);
}

int IsHeldByCables(const GameObject* object, Rocket* rocket) {
    if (!object || !rocket) return 0;
    return HeldObject(rocket, 0) == object || HeldObject(rocket, 1) == object ? 1 : 0;
}

// A pillar of type 5 is no anchor. The tag is tested before the cast, since type is read from a
// Pillar.
int IsCableAnchor(const GameObject* object) {
    if (!object) return 0;
    const uint32_t tag = object->tag;
    if (tag == FourCharTag("pill")) return static_cast<const Pillar*>(object)->type != 5 ? 1 : 0;
    return tag == FourCharTag("flai") || tag == FourCharTag("aren") || tag == FourCharTag("harp") ||
                   tag == FourCharTag("goal") || tag == FourCharTag("pain") ||
                   tag == FourCharTag("spoo")
               ? 1
               : 0;
}

int AttachConflicts(const AiCommand* step, Rocket* rocket) {
    GameObject* object = step->Object();
    GameObject* left = HeldObject(rocket, 0);
    GameObject* right = HeldObject(rocket, 1);
    switch (step->kind) {
    case kAttachLeft:
        return left && left != object ? 1 : 0;
    case kAttachRight:
        return right && right != object ? 1 : 0;
    // Either cable will do, so there is a conflict only when both are taken and at least one holds
    // something other than the step's object.
    case kAttachEither:
        return left && right && (left != object || right != object) ? 1 : 0;
    default:
        return 0;
    }
}

// Stores the new state as it compares, so a second call without a change returns 0. Only holding
// or not holding is compared: one object exchanged for another on the same side goes unnoticed.
int AiController::CableHoldsChanged(Rocket* rocket) {
    leftHolds = HeldObject(rocket, 0) ? 1 : 0;
    rightHolds = HeldObject(rocket, 1) ? 1 : 0;
    const int changed = leftHolds != previousLeftHolds || rightHolds != previousRightHolds;
    previousLeftHolds = leftHolds;
    previousRightHolds = rightHolds;
    return changed ? 1 : 0;
}

GameObject* FindBestGoal(GameObject* object) {
    return FindBestByHeading(object, gGoals, false);
}

GameObject* FindBestDispenser(GameObject* object) {
    return FindBestByHeading(object, gDispensers, false);
}

GameObject* FindBestExplosiveBomb(GameObject* object) {
    return FindBestByHeading(object, gBombs, true);
}

GameObject* FindBestBall(GameObject* object, const GameObject* skip) {
    if (!object) return nullptr;
    Vec3 forward;
    object->GetForwardAxis(&forward);
    GameObject* best = nullptr;
    // A ball owned by a flail scores exactly -1, and the strict comparison below then never picks
    // it.
    float bestScore = -1.0f;
    for (ListNode* node = gBombs.head; node; node = node->next) {
        Bomb* ball = static_cast<Bomb*>(node);
        if (ball->kind >= 7 || ball == skip) continue;
        float score;
        const float d = GroundDistanceSquared(object->position, ball->position);
        if (ball->owner && ball->owner->tag == FourCharTag("flai")) {
            score = -1.0f;
        } else if (d > 0.0f) {
            Vec3 to = Sub(ball->position, object->position);
            const float length = Vec3Length(to);
            const Vec3 unit = length > 0.0f ? Scale(to, 1.0f / length) : to;
            // Nearness weighs more than heading, and a ball behind can still win if nothing better
            // is found: dead behind at 10 units scores -0.01, dead ahead at 20 units scores
            // 0.0025.
            score = Dot(forward, unit) / d;
        } else {
            // A ball right under the cycle is the best ball there can be.
            return ball;
        }
        if (score > bestScore) {
            bestScore = score;
            best = ball;
        }
    }
    return best;
}

// Patrols the plain markers in order of startSlot. With slots 0, 1 and 2, a last marker in slot 2
// wants 3, which is past the largest and wraps to 0. A gap in the numbering gives null, as does
// having no plain marker.
Marker* PickPatrolMarker(Marker* lastMarker) {
    Marker* first = Marker::FindFirst(kMarkerPlain, 0);
    if (!first) return nullptr;
    if (!lastMarker) return first;
    int32_t smallest = 10000;
    int32_t largest = -1;
    for (Marker* m = first; m; m = Marker::FindNext(m, kMarkerPlain, 0)) {
        if (m->startSlot < smallest) smallest = m->startSlot;
        if (m->startSlot > largest) largest = m->startSlot;
    }
    int32_t wanted = lastMarker->startSlot + 1;
    if (wanted > largest) wanted = smallest;
    // Where several markers share the wanted slot, a coin toss takes the first or the last of
    // them.
    const bool takeLast = (DeterministicRandomZero() & 1) != 0;
    Marker* chosen = nullptr;
    for (Marker* m = first; m; m = Marker::FindNext(m, kMarkerPlain, 0)) {
        if (m->startSlot != wanted) continue;
        if (!chosen || takeLast) chosen = m;
    }
    return chosen;
}

void AiController::InsertNearby(GameObject* object, uint32_t tag, float distance) {
    // A full table turns away anything no closer than its last entry, ties included.
    if (nearbyCount == kAiNearbyCapacity && !(distance < nearby[nearbyCount - 1].distance)) return;
    // Stops at the first entry strictly farther, so equal distances keep the order in which they
    // were inserted.
    int32_t at = 0;
    while (at < nearbyCount && !(nearby[at].distance > distance)) ++at;
    // In a full table the shift starts at the last place, and the farthest entry is overwritten.
    // Otherwise the table grows by one: adding 400 to 100, 400, 900 moves 900 to index 3 and puts
    // the new entry at index 2.
    int32_t end = nearbyCount < kAiNearbyCapacity ? nearbyCount : kAiNearbyCapacity - 1;
    for (int32_t i = end; i > at; --i) nearby[i] = nearby[i - 1];
    nearby[at] = NearbyEntry{object, tag, distance};
    if (nearbyCount < kAiNearbyCapacity) ++nearbyCount;
}

// The pointer leads into the table itself, so the next Perceive can put another object behind it.
NearbyEntry* AiController::FindNearby(const GameObject* object) {
    if (!object) return nullptr;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        if (nearby[i].object == object) return &nearby[i];
    }
    return nullptr;
}

// Walls and cables are measured to the nearest point of their segment, everything else to its
// position. The order of the lists matters only for ties.
void AiController::Perceive() {
    nearbyCount = 0;
    Rocket* own = OwnRocket();
    const float x = ownGround.x;
    const float y = ownGround.y;
    for (ListNode* node = gWalls.head; node; node = node->next) {
        Wall* wall = static_cast<Wall*>(node);
        if (!wall->segment) continue;
        const WallSegment& s = *wall->segment;
        InsertNearby(wall, wall->tag,
                     DistanceSquaredToSegment2D(s.start.x, s.start.y, s.end.x, s.end.y, x, y));
    }
    for (ListNode* node = gCables.head; node; node = node->next) {
        Cable* cable = static_cast<Cable*>(node);
        // The cycle's own cables are left out, so they never take up a place in the table.
        if (cable->launcher == own) continue;
        const Vec3& a = cable->endA.worldPoint;
        const Vec3& b = cable->endB.worldPoint;
        InsertNearby(cable, cable->tag, DistanceSquaredToSegment2D(a.x, a.y, b.x, b.y, x, y));
    }
    auto insertList = [&](const IntrusiveList<ListNode>& list, auto&& keep) {
        for (ListNode* node = list.head; node; node = node->next) {
            GameObject* object = static_cast<GameObject*>(node);
            if (!keep(object)) continue;
            InsertNearby(object, object->tag, GroundDistanceSquared(ownPosition, object->position));
        }
    };
    insertList(gRockets, [&](GameObject* o) { return o != own; });
    // Riders who are riding or jostling are left out, while every cycle but the own one is entered
    // from gRockets.
    insertList(gRiders, [&](GameObject* o) {
        Rider* other = static_cast<Rider*>(o);
        return other != rider && other->state != kRiderRiding && other->state != kRiderJostling;
    });
    auto all = [](GameObject*) { return true; };
    insertList(gPillars, all);
    insertList(gBombs, all);
    insertList(gGoals, all);
    insertList(gFlails, all);
    insertList(gHarpoonTurrets, all);
    insertList(gPopWalls, all);
}

// Takes the nearest object in the narrow cone round the velocity that is neither planned nor held.
// If none fits, the nearest entry is returned even if it is planned or held, so null means an
// empty table.
GameObject* AiController::PickObjectAhead(AiCommand* step, Rocket* rocket) {
    if (nearbyCount == 0) return nullptr;
    const Vec2 v = Ground(rocket->velocity);
    for (int32_t i = 0; i < nearbyCount; ++i) {
        GameObject* object = nearby[i].object;
        if (IsInPlan(object, step) || IsHeldByCables(object, rocket)) continue;
        if (IsInNarrowCone(v, Ground(Sub(object->position, ownPosition)))) return object;
    }
    return nearby[0].object;
}

GameObject* AiController::PickObjectAside(AiCommand* step, Rocket* rocket) {
    if (nearbyCount == 0) return nullptr;
    const Vec2 v = Ground(rocket->velocity);
    // Searches from the farthest entry inward for one outside the narrow cone, and falls back on
    // the farthest.
    for (int32_t i = nearbyCount - 1; i >= 0; --i) {
        GameObject* object = nearby[i].object;
        if (IsInPlan(object, step) || IsHeldByCables(object, rocket)) continue;
        if (!IsInNarrowCone(v, Ground(Sub(object->position, ownPosition)))) return object;
    }
    return nearby[nearbyCount - 1].object;
}

// Changes the step only on success, when it becomes a kGet aimed at the anchor. The limit is a
// squared distance like those in the table.
AiCommand* AiController::FindSwingAnchor(AiCommand* step, const Vec3& velocity, float limit,
                                         const Vec2* toward) {
    const Vec2 v = Ground(velocity);
    for (int32_t i = 0; i < nearbyCount; ++i) {
        const NearbyEntry& entry = nearby[i];
        // Entries are sorted, so nothing after this one can be within the limit.
        if (entry.distance > limit) return nullptr;
        if (!IsCableAnchor(entry.object) || IsInPlan(entry.object, step)) continue;
        // Anchors within 40 units are passed over, so a limit of 1600 or less never finds one.
        if (!(entry.distance > 1600.0f)) continue;
        const Vec2 d = Ground(Sub(entry.object->position, ownPosition));
        if (!IsInWideCone(v, d)) continue;
        // A swing turns the cycle toward the side its anchor lies on.
        if (toward && Vec2PerpDot(v, d) * Vec2PerpDot(v, *toward) < 0.0f) continue;
        step->kind = kGet;
        AimCommand(step, entry.object, ownGround.x, ownGround.y);
        return step;
    }
    return nullptr;
}
