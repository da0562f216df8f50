// The cable's contact tests: the flight ray that makes a catch and the sweep of a moving
// line that strikes riders, knocks bombs and is cut by obstacles.
#include "match/cableContact.h"
#include "match/cable.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/floatMath.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/debris.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/objectTags.h"
#include "world/vecOps.h"

namespace {

// An end counts as moved only once it has left a cube of this size around its stored previous
// point; a smaller step makes no sweep of its own.
constexpr float kMovedEndCube = 0.2f;
constexpr float kMaxAngularSpeed = 10.0f;
constexpr int32_t kSplicedOwnerSpareTicks = 120;

// Only these four states can be struck by a sweeping line. The flight ray does not ask this here,
// so it hands riders in other states to their own intersection test.
bool StruckByCables(const Rider* rider) {
    int32_t s = rider->state;
    return s == kRiderRiding || s == kRiderOnFoot || s == kRiderJumping || s == kRiderJostling;
}

// The body's world spheres of now, computed when stale.
const CollisionSphere* CurrentSpheres(GameObject* object) {
    // The spheres are computed lazily, so reading them without this check could test last tick's
    // positions. The result may be null, which is why both callers test it in their loop
    // condition.
    if (!object->current.spheresValid) object->ComputeWorldBoxes(&object->current);
    return object->current.spheres;
}

} // namespace

// ---- the wedge

void CableWedge::Set(const Vec3& newPivot, const Vec3& previousEnd, const Vec3& currentEnd,
                     int32_t end) {
    // Clearing the flags lets one wedge object serve both ends in turn. If prepared or prepared2D
    // stayed set, the second sweep would run on the first end's geometry.
    pivot = newPivot;
    previousPoint = previousEnd;
    currentPoint = currentEnd;
    movedEnd = end;
    prepared = 0;
    prepared2D = 0;
    valid = 0;
}

void CableWedge::Prepare() {
    // Set before the validity test, so a degenerate wedge is worked out once and then rejected
    // cheaply for each later sphere.
    prepared = 1;
    edge1 = Sub(previousPoint, pivot);
    // Normalizing works in place and returns the old length, so from here edge1 is a direction and
    // length1 holds the only record of how long the line was.
    length1 = Vec3Normalize(edge1);
    edge2 = Sub(currentPoint, pivot);
    length2 = Vec3Normalize(edge2);
    normal = Cross(edge1, edge2);
    // Edges along one line (or of no length) span no plane: the wedge hits nothing.
    valid = (length1 > 0.0f && length2 > 0.0f && Vec3Normalize(normal) > 0.0f) ? 1 : 0;
    if (!valid) return;
    // With edge1 along x and edge2 along y, the normal is z, edgeNormal1 is +y (towards edge2) and
    // edgeNormal2 is -x (past the current edge, away from edge1 reversed). A point between the
    // edges therefore has a dot product of at least 0 with the first and at most 0 with the
    // second.
    edgeNormal1 = Cross(normal, edge1);
    Vec3Normalize(edgeNormal1);
    edgeNormal2 = Cross(normal, edge2);
    Vec3Normalize(edgeNormal2);
    // The angle turned in one tick, times 60 ticks, gives radians per second: 0.1 becomes 6, while
    // 0.2 would be 12 and is held at 10. The clamp is needed because rounding can push the dot
    // product of two unit vectors just past 1, outside the range of acos.
    float turn = FloatAcos(FloatClamp(Dot(edge1, edge2), -1.0f, 1.0f)) * 60.0f;
    angularSpeed = FloatMin(turn, kMaxAngularSpeed);
}

void CableWedge::Prepare2D() {
    if (!prepared) Prepare();
    prepared2D = 1;
    pivot2D = Vec2{pivot.x, pivot.y};
    Vec2 e1{edge1.x, edge1.y};
    Vec2 e2{edge2.x, edge2.y};
    Vec2Normalize(e1);
    Vec2Normalize(e2);
    edge1In2D = e1;
    edge2In2D = e2;
    // Both edge normals are the edge turned clockwise, which is right when edge2 lies clockwise of
    // edge1. When the wedge turns the other way (normal.z above 0) the loop below flips them, so
    // the signs match the 3D tests and the chord normal points away from the pivot.
    edgeNormal1In2D = Vec2{e1.y, -e1.x};
    edgeNormal2In2D = Vec2{e2.y, -e2.x};
    Vec2 chord{currentPoint.x - previousPoint.x, currentPoint.y - previousPoint.y};
    Vec2Normalize(chord);
    chordNormal2D = Vec2{-chord.y, chord.x};
    if (normal.z > 0.0f) {
        for (Vec2* v : {&edgeNormal1In2D, &edgeNormal2In2D, &chordNormal2D}) {
            v->x = -v->x;
            v->y = -v->y;
        }
    }
    previousEnd2D = Vec2{previousPoint.x, previousPoint.y};
    plane.a = normal.x;
    plane.b = normal.y;
    plane.c = normal.z;
    // Chosen so that the pivot satisfies the plane equation; SweepObstacles then asks this plane
    // for the line's height at a post.
    plane.d = -Dot(pivot, normal);
}

// Works relative to the pivot: first the distance from the wedge's plane, then the two edges, then
// the extent along the line. The outputs are written only on a hit.
int CableWedge::HitSphere(const CollisionSphere& sphere, Vec3* point, Vec3* contactNormal,
                          Vec3* contactVelocity) {
    if (!prepared) Prepare();
    if (!valid) return 0;
    float r = sphere.radius;
    if (!(r > 0.0f)) return 0;
    Vec3 c = Sub(sphere.centre, pivot);
    float h = Dot(c, normal);
    // h is the signed distance from the plane. The radius used below shrinks with it as a cosine:
    // for r = 1 it is 1 at h = 0, about 0.71 at h = 0.5 and 0 at h = 1.
    if (h > r || h < -r) return 0;
    // The sphere's radius where the plane cuts it.
    float rr = r * CosDegrees(h / r * 90.0f);
    // The circle may overhang either edge by its own radius and still count, so a touch at the
    // border of the sweep is kept.
    if (Dot(c, edgeNormal1) < -rr || Dot(c, edgeNormal2) > rr) return 0;
    float along = Dot(c, edge1);
    // Measured along the previous edge. With length1 = 10 and rr = 1 the centre must lie between 1
    // and 9, and a line shorter than twice rr hits nothing.
    if (along < rr || along > length1 - rr) return 0;
    Vec3 onPlane = Sub(c, Scale(normal, h));
    Vec3 toward = onPlane;
    float reach = Vec3Normalize(toward);
    // The contact point is the point of the circle nearest the pivot. With the centre 5 from the
    // pivot and rr = 1 it lies at 4, and the line's speed there is 4 times angularSpeed.
    Vec3 offset = Sub(onPlane, Scale(toward, rr));
    *point = Add(pivot, offset);
    // From the line, which has swept past the centre by the end of the tick, towards it: the
    // side of the previous edge. (Bombs take the impulse reversed and grown, Cable::SweepBombs.)
    Vec3 n = Cross(offset, normal);
    Vec3Normalize(n);
    *contactNormal = n;
    *contactVelocity = Scale(n, angularSpeed * (reach - rr));
    return 1;
}

// ---- the flight ray

int Cable::FindFlightHit(CableSegment* record, const Vec3& start, const Vec3& rayDirection,
                         float segmentLength) {
    record->cable = this;
    record->ray.Set(start, rayDirection);
    record->hitObject = nullptr;
    record->hitPoint = Vec3{};
    // The limit starts at the full segment, and an accepted obstacle lowers it for the tests after
    // it. Every list has to be searched, since a nearer hit may be in a later one.
    record->nearestDistance = segmentLength;
    record->bounds.SetFromPoints(start, Add(start, Scale(rayDirection, segmentLength)));
    int hit = 0;
    hit |= HitObjectList(gBombs.head, record);
    hit |= HitObjectList(gRiders.head, record);
    hit |= HitObjectList(gRockets.head, record);
    hit |= HitObjectList(gDebris.head, record);
    hit |= HitObstacleVolumes(record);
    return hit;
}

int Cable::HitObjectList(ListNode* first, CableSegment* record) {
    int hit = 0;
    for (ListNode* node = first; node; node = node->next) {
        auto* object = static_cast<GameObject*>(node);
        // The object's test gets a copy, so whatever a failed test wrote into it is dropped and
        // the best hit so far survives.
        CableSegment copy = *record;
        copy.hitObject = object;
        if (object->IntersectCableSegment(&copy)) {
            *record = copy;
            hit = 1;
        }
    }
    return hit;
}

int Cable::HitObstacleVolumes(CableSegment* record) {
    int hit = 0;
    for (ColliderEntry* entry = gObstacleVolumes.head; entry; entry = entry->next) {
        const CollisionCylinder* cylinder = entry->Cylinder();
        // A catch needs an object to hold the hook, so volumes with no owner are passed over here,
        // although SweepObstacles still lets them cut a line.
        if (!cylinder || !entry->owner) continue;
        if (!BoxesOverlap(cylinder->box, record->bounds)) continue;
        if (!ColliderTakesPart(entry, kColliderStopsCableRays, kQueryCableRay, this)) continue;
        float t = 0.0f;
        // The distance must be strictly smaller, so of two obstacles at equal distance the first
        // in the list stays.
        if (!cylinder->HitByRay(record->ray, &t) || !(t < record->nearestDistance)) continue;
        CableSegment copy = *record;
        copy.nearestDistance = t;
        copy.hitPoint = Add(record->ray.origin, Scale(record->ray.direction, t));
        // The line catches on the axis, not on the surface.
        copy.hitPoint.x = cylinder->base.x;
        copy.hitPoint.y = cylinder->base.y;
        copy.hitObject = entry->owner;
        // The owner may change the copy or refuse the contact. A refusal leaves nearestDistance
        // alone, so an obstacle further along can still be caught.
        if (entry->owner->AdjustCableContact(&copy, entry)) {
            *record = copy;
            hit = 1;
        }
    }
    return hit;
}

// ---- the sweep

void Cable::SweepAgainstWorld() {
    CollisionBox motion;
    motion.SetFromPoints(endA.worldPoint, endB.worldPoint);
    motion.AddPoint(endA.previousWorldPoint);
    motion.AddPoint(endB.previousWorldPoint);
    bool movedA = !Vec3WithinCube(endA.worldPoint, endA.previousWorldPoint, kMovedEndCube);
    bool movedB = !Vec3WithinCube(endB.worldPoint, endB.previousWorldPoint, kMovedEndCube);
    CableWedge wedge;
    if (movedA) {
        // The area swept by the line is split into two triangles along the diagonal from A's
        // previous point to B's current point. This one pivots on B's current point and the second
        // on A's previous point, so together they cover the whole motion.
        wedge.Set(endB.worldPoint, endA.previousWorldPoint, endA.worldPoint, 0);
        SweepRiders(motion, &wedge);
        // A hit can kill the cable, so each later stage checks for that first.
        if (!killed) SweepBombs(motion, &wedge);
        if (!killed) SweepObstacles(motion, &wedge);
    }
    if (movedB && !killed) {
        wedge.Set(endA.previousWorldPoint, endB.previousWorldPoint, endB.worldPoint, 1);
        SweepRiders(motion, &wedge);
        if (!killed) SweepBombs(motion, &wedge);
        if (!killed) SweepObstacles(motion, &wedge);
    }
    // Done after both sweeps, because the second wedge still needs A's previous point. An end that
    // hardly moved keeps its old point, so slow drift adds up until it is swept in one go.
    if (movedA) endA.previousWorldPoint = endA.worldPoint;
    if (movedB) endB.previousWorldPoint = endB.worldPoint;
}

void Cable::SweepRiders(const CollisionBox& box, CableWedge* wedge) {
    Rider* spared = nullptr;
    // The launching rocket's rider is spared for as long as ownerIsEnd is set, and otherwise for
    // 120 ticks after a splice: spliced at tick 500, he can be struck from tick 620.
    if (launcher && launcher->tag == kTagRocket &&
        (ownerIsEnd || gTickCount - spliceTick < kSplicedOwnerSpareTicks)) {
        spared = static_cast<Rocket*>(launcher)->rider;
    }
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        if (rider == spared || rider == endA.object || rider == endB.object) continue;
        if (rider->hidden || !StruckByCables(rider)) continue;
        if (!BoxesOverlap(rider->current.box, box)) continue;
        const CollisionSphere* spheres = CurrentSpheres(rider);
        for (int32_t i = 0; spheres && i < rider->sphereCount; ++i) {
            ContactRecord contact;
            Vec3 lineVelocity;
            if (!wedge->HitSphere(spheres[i], &contact.point, &contact.normal, &lineVelocity)) {
                continue;
            }
            contact.other = this;
            // A sphere that yields no impulse does not end the search. The first that does is
            // reported and the loop stops, so a rider is struck at most once per wedge.
            if (!ComputeMovingContactImpulse(rider, &contact, lineVelocity)) continue;
            contact.secondLinear = contact.firstLinear;
            contact.secondAngular = contact.firstAngular;
            rider->OnHitBy(this, &contact);
            break;
        }
        if (killed) return;
    }
}

void Cable::SweepBombs(const CollisionBox& box, CableWedge* wedge) {
    for (ListNode* node = gBombs.head; node; node = node->next) {
        auto* bomb = static_cast<Bomb*>(node);
        if (bomb == endA.object || bomb == endB.object) continue;
        if (!BoxesOverlap(bomb->current.box, box)) continue;
        const CollisionSphere* spheres = CurrentSpheres(bomb);
        for (int32_t i = 0; spheres && i < bomb->sphereCount; ++i) {
            ContactRecord contact;
            Vec3 lineVelocity;
            if (!wedge->HitSphere(spheres[i], &contact.point, &contact.normal, &lineVelocity)) {
                continue;
            }
            contact.other = this;
            if (!ComputeMovingContactImpulse(bomb, &contact, lineVelocity)) continue;
            // An impulse of 8 along an axis is passed on as -10 in the second slot, while the
            // angular part is copied unchanged.
            contact.secondLinear = Scale(contact.firstLinear, -1.25f);
            contact.secondAngular = contact.firstAngular;
            bomb->OnHitBy(this, &contact);
            break;
        }
        if (killed) return;
    }
}

void Cable::SweepObstacles(const CollisionBox& box, CableWedge* wedge) {
    for (ColliderEntry* entry = gObstacleVolumes.head; entry; entry = entry->next) {
        const CollisionCylinder* cylinder = entry->Cylinder();
        if (!cylinder) continue;
        if (!BoxesOverlap(cylinder->box, box)) continue;
        if (!ColliderTakesPart(entry, kColliderStopsCableSegments, kQueryCableSegment, this)) {
            continue;
        }
        GameObject* holder = entry->owner;
        // An object that holds one of the ends decides for itself whether this contact counts,
        // using contactPoint, which must be set before the call.
        if (holder && (holder == endA.object || holder == endB.object)) {
            // A catch sits on the axis: compared there, a post never cuts a line caught on it.
            contactPoint = cylinder->base;
            if (!holder->AllowCableContact(this, entry)) continue;
        }
        if (!wedge->prepared2D) wedge->Prepare2D();
        // A wedge without a plane cannot meet any obstacle, so the whole scan ends here.
        if (!wedge->valid) return;
        float r = cylinder->radius;
        Vec2 d{cylinder->base.x - wedge->pivot2D.x, cylinder->base.y - wedge->pivot2D.y};
        // Seen from above, the post's circle must reach past the previous edge, the current edge
        // and the chord between the two tips. Posts within one radius of the pivot, measured along
        // the previous edge, are left out.
        if (Vec2Dot(d, wedge->edgeNormal1In2D) < -r) continue;
        if (Vec2Dot(d, wedge->edgeNormal2In2D) > r) continue;
        float along = Vec2Dot(d, wedge->edge1In2D);
        if (along < r) continue;
        Vec2 fromPrevious{cylinder->base.x - wedge->previousEnd2D.x,
                          cylinder->base.y - wedge->previousEnd2D.y};
        if (Vec2Dot(fromPrevious, wedge->chordNormal2D) > r) continue;
        Vec3 foot = MakeVec3(wedge->pivot2D.x + wedge->edge1In2D.x * along,
                             wedge->pivot2D.y + wedge->edge1In2D.y * along, 0.0f);
        // The height is taken on the wedge's plane, at the post's foot projected onto the previous
        // edge. For a post from 0 to 3, a line at 3.5 passes over it.
        if (!wedge->plane.HeightAt(&foot)) continue;
        if (foot.z < cylinder->base.z || foot.z > cylinder->base.z + cylinder->height) continue;
        PlaySoundEntry(0, endA.object);
        Kill();
        // The cable is dead after the first cut, so no further post may be tested against it.
        return;
    }
}
