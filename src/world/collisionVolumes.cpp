/*
 * Builds the collision shapes with their bounding boxes and tests them against rays, moving points
 * and moving spheres. Each setter stores the shape and refreshes its box and derived values such
 * as squared radii or the wall normal, so a shape must be set before it is tested. Most tests
 * first compare boxes and then do the exact geometry, returning 0 without touching the outputs on
 * a miss. The swept tests use the whole path to decide whether there is contact, but report time,
 * point and normal for the start of the path. The push-out tests look at one resting position
 * instead and give a displacement. No state is shared between calls.
 */
#include "world/collisionVolumes.h"

#include "world/vecOps.h"

#include <bit>
#include <cmath>

namespace {

constexpr float kFarBound = 9999999.0f;

// x and y bounds compare by the signed-integer order of their bit patterns.
inline int32_t OrderKey(float f) {
    return std::bit_cast<int32_t>(f);
}
inline float MinByKey(float a, float b) {
    return OrderKey(b) < OrderKey(a) ? b : a;
}
inline float MaxByKey(float a, float b) {
    return OrderKey(b) > OrderKey(a) ? b : a;
}
inline float MinZ(float a, float b) {
    return b < a ? b : a;
}
inline float MaxZ(float a, float b) {
    return b > a ? b : a;
}

// (rA + rB)^2 in the game's own order of terms.
inline float SumOfRadiiSquared(float ra, float raSquared, float rb, float rbSquared) {
    return 2.0f * ra * rb + raSquared + rbSquared;
}

} // namespace

void CollisionBox::SetFromPoints(const Vec3& a, const Vec3& b) {
    minX = MinByKey(a.x, b.x);
    maxX = MaxByKey(a.x, b.x);
    minY = MinByKey(a.y, b.y);
    maxY = MaxByKey(a.y, b.y);
    minZ = MinZ(a.z, b.z);
    maxZ = MaxZ(a.z, b.z);
}

void CollisionBox::SetAroundPoint(const Vec3& p, float r) {
    minX = p.x - r;
    minY = p.y - r;
    minZ = p.z - r;
    maxX = p.x + r;
    maxY = p.y + r;
    maxZ = p.z + r;
}

void CollisionBox::AddPoint(const Vec3& p) {
    AddPointAtHeight(p, p.z);
}

void CollisionBox::AddPointAtHeight(const Vec3& p, float z) {
    minX = MinByKey(minX, p.x);
    maxX = MaxByKey(maxX, p.x);
    minY = MinByKey(minY, p.y);
    maxY = MaxByKey(maxY, p.y);
    minZ = MinZ(minZ, z);
    maxZ = MaxZ(maxZ, z);
}

void CollisionBox::AddBox(const CollisionBox& b) {
    minX = MinByKey(minX, b.minX);
    maxX = MaxByKey(maxX, b.maxX);
    minY = MinByKey(minY, b.minY);
    maxY = MaxByKey(maxY, b.maxY);
    minZ = MinZ(minZ, b.minZ);
    maxZ = MaxZ(maxZ, b.maxZ);
}

void CollisionBox::Translate(const Vec3& offset) {
    minX += offset.x;
    minY += offset.y;
    minZ += offset.z;
    maxX += offset.x;
    maxY += offset.y;
    maxZ += offset.z;
}

// Looks for a separating gap on each axis. The comparisons are strict, so a box ending at x = 5
// overlaps one starting at x = 5. On x and y the keys match the order in which the boxes were
// built.
int BoxesOverlap(const CollisionBox& a, const CollisionBox& b) {
    if (OrderKey(a.minX) > OrderKey(b.maxX) || OrderKey(b.minX) > OrderKey(a.maxX)) return 0;
    if (OrderKey(a.minY) > OrderKey(b.maxY) || OrderKey(b.minY) > OrderKey(a.maxY)) return 0;
    if (a.minZ > b.maxZ || b.minZ > a.maxZ) return 0;
    return 1;
}

void CollisionRay::Set(const Vec3& newOrigin, const Vec3& newDirection) {
    origin = newOrigin;
    direction = newDirection;
    UpdateBounds();
}

void CollisionRay::UpdateBounds() {
    // x and y: a set sign bit (also -0.0) reaches back to the arena's edge at 0.
    if (std::signbit(direction.x)) {
        box.minX = 0.0f;
        box.maxX = origin.x;
    } else {
        box.minX = origin.x;
        box.maxX = kFarBound;
    }
    if (std::signbit(direction.y)) {
        box.minY = 0.0f;
        box.maxY = origin.y;
    } else {
        box.minY = origin.y;
        box.maxY = kFarBound;
    }
    // Keys below 1 are those of +0.0 and of values with the sign bit set, so a level ray gets the
    // downward half of space. Its own height is the upper bound, which still contains it.
    if (OrderKey(direction.z) < 1) {
        box.minZ = -kFarBound;
        box.maxZ = origin.z;
    } else {
        box.minZ = origin.z;
        box.maxZ = kFarBound;
    }
}

int CollisionPlane::HeightAt(Vec3* point) const {
    // A vertical plane has no single height over a point and would divide by zero; point->z is
    // then left as it was.
    if (c == 0.0f) return 0;
    point->z = -(a * point->x + b * point->y + d) / c;
    return 1;
}

void CollisionSphere::Set(const Vec3& newCentre, float newRadius) {
    centre = newCentre;
    radius = newRadius;
    radiusSquared = newRadius * newRadius;
    box.SetAroundPoint(newCentre, newRadius);
}

// Projects the centre onto the ray and goes back by half the chord. With the centre 5 ahead on the
// ray and radius 1, p is 5, h is 1 - 25 + 25 = 1 and the distance is 4. The direction must have
// unit length for p to be a distance.
int CollisionSphere::HitByRay(const CollisionRay& ray, float* distance) const {
    if (!BoxesOverlap(box, ray.box)) return 0;
    Vec3 w = Sub(centre, ray.origin);
    float p = Dot(ray.direction, w);
    // A centre behind the origin is a miss, even when the origin lies inside the sphere. An origin
    // inside with the centre ahead gives a negative distance.
    if (p < 0.0f) return 0;
    float h = radiusSquared - Dot(w, w) + p * p;
    if (h < 0.0f) return 0;
    *distance = p - FastSqrt(h);
    return 1;
}

void CollisionCylinder::Set(const Vec3& baseCentre, float newRadius, float newHeight) {
    base = baseCentre;
    radius = newRadius;
    radiusSquared = newRadius * newRadius;
    height = newHeight;
    box.minX = base.x - newRadius;
    box.maxX = base.x + newRadius;
    box.minY = base.y - newRadius;
    box.maxY = base.y + newRadius;
    box.minZ = base.z;
    box.maxZ = base.z + newHeight;
}

// Solves the circle seen from above first, then checks the height of the hit against the
// cylinder's ends. The flat ends themselves are not tested.
int CollisionCylinder::HitByRay(const CollisionRay& ray, float* distance) const {
    if (!BoxesOverlap(box, ray.box)) return 0;
    float wx = base.x - ray.origin.x;
    float wy = base.y - ray.origin.y;
    float p = Dot2(ray.direction.x, ray.direction.y, wx, wy);
    if (p < 0.0f) return 0;
    // A sloping ray has a horizontal part shorter than 1, so p must be divided by that length to
    // become a horizontal distance: direction (0.6, 0, 0.8) with the axis 5 ahead gives p = 3, g =
    // 0.6 and q = 5. A vertical ray has no horizontal part and counts as a miss.
    float g = FastSqrt(Dot2(ray.direction.x, ray.direction.y, ray.direction.x, ray.direction.y));
    if (g == 0.0f) return 0;
    float q = p / g;
    float h = radiusSquared - Dot2(wx, wy, wx, wy) + q * q;
    if (h < 0.0f) return 0;
    float along = q - FastSqrt(h);
    float hitHeight = along * ray.direction.z + ray.origin.z - base.z;
    if (hitHeight < 0.0f || hitHeight > height) return 0;
    *distance = along;
    return 1;
}

void WallSegment::Set(const Vec2& newStart, const Vec2& newEnd, float newBase, float newTop) {
    start = newStart;
    end = newEnd;
    baseZ = newBase;
    topZ = newTop;
    Derive();
}

void WallSegment::SetStart(const Vec2& newStart) {
    start = newStart;
    Derive();
}

void WallSegment::SetEnd(const Vec2& newEnd) {
    end = newEnd;
    Derive();
}

// Recomputes everything that follows from the ends and heights. A wall from (0, 0) to (10, 0) gets
// the normal (0, -1), and d makes normal · point + d zero on the wall's line.
void WallSegment::Derive() {
    normal.x = end.y - start.y;
    normal.y = -(end.x - start.x);
    Vec2Normalize(normal);
    d = -(start.x * normal.x + start.y * normal.y);
    ComputeLine();
    // A top below the base is raised to the base, so base 3 and top 1 give a flat box at 3.
    box.SetFromPoints(MakeVec3(start.x, start.y, baseZ), MakeVec3(end.x, end.y, MaxZ(baseZ, topZ)));
}

// The tests here measure sides from start along the normal, which a shift does not turn, so they
// follow the moved wall.
void WallSegment::Translate(const Vec3& offset) {
    start.x += offset.x;
    start.y += offset.y;
    end.x += offset.x;
    end.y += offset.y;
    baseZ += offset.z;
    topZ += offset.z;
    box.Translate(offset);
}

void WallSegment::ComputeLine() {
    // A wall of constant x has no finite slope. It is marked by the far bound as slope, and
    // intercept then holds x instead of y at x = 0. Otherwise (2, 1) to (4, 5) gives slope 2 and
    // intercept -3.
    if (start.x == end.x) {
        slope = kFarBound;
        intercept = start.x;
        return;
    }
    slope = (end.y - start.y) / (end.x - start.x);
    intercept = start.y - start.x * slope;
}

// Joining the boxes of both ends encloses the whole straight path. The radius is taken from the
// previous sphere.
void SweptBox::Set(const CollisionSphere& previous, const CollisionSphere& current) {
    direction = Sub(current.centre, previous.centre);
    start = previous.centre;
    end = current.centre;
    radius = previous.radius;
    radiusSquared = previous.radiusSquared;
    box = previous.box;
    box.AddBox(current.box);
}

void SweptSphereSet::ComputeBounds() {
    // An empty set keeps its old box.
    if (count < 1 || !spheres) return;
    box = spheres[0].box;
    for (int32_t i = 1; i < count; ++i) box.AddBox(spheres[i].box);
}

int SweptSegmentHitsFloor(const SweptSegment& segment, float h, float* t, Vec3* point) {
    // The 0.01 margin lets a point resting just above or below the floor count. Level motion is
    // accepted too; only rising points are turned away.
    if (!(segment.box.minZ <= h + 0.01f && segment.box.maxZ > h - 0.01f)) return 0;
    if (segment.direction.z > 0.0f) return 0;
    *t = 0.0f;
    *point = MakeVec3(segment.start.x, segment.start.y, h);
    return 1;
}

int SweptSphereHitsFloor(const SweptBox& swept, float h, float* t, Vec3* point) {
    // Unlike the point test, this one has no margin and wants real downward motion, so a sphere
    // sliding level or just touching the floor gives no contact.
    if (!(swept.box.minZ < h && h < swept.box.maxZ)) return 0;
    if (!(swept.direction.z < 0.0f)) return 0;
    *t = 0.0f;
    *point = MakeVec3(swept.start.x, swept.start.y, h);
    return 1;
}

// A hit is a crossing from the front, or from the wall's line itself, to behind it. A point that
// starts behind never hits. The wall's length and height count only through the box overlap.
int SweptSegmentHitsWall(const SweptSegment& segment, const WallSegment& wall, float* t,
                         Vec3* point, Vec3* normal) {
    if (!BoxesOverlap(segment.box, wall.box)) return 0;
    const Vec2& n = wall.normal;
    if (!(Dot2(segment.direction.x, segment.direction.y, n.x, n.y) < 0.0f)) return 0;
    float endSide = Dot2(segment.end.x - wall.start.x, segment.end.y - wall.start.y, n.x, n.y);
    if (!(endSide < 0.0f)) return 0;
    float startSide =
        Dot2(segment.start.x - wall.start.x, segment.start.y - wall.start.y, n.x, n.y);
    if (!(startSide >= 0.0f)) return 0;
    *t = 0.0f;
    *point = segment.start;
    *normal = MakeVec3(n.x, n.y, 0.0f);
    return 1;
}

int SweptSphereHitsWall(const SweptBox& swept, const WallSegment& wall, float* t, Vec3* point,
                        Vec3* normal) {
    if (!BoxesOverlap(swept.box, wall.box)) return 0;
    const Vec2& n = wall.normal;
    // The distance travelled towards the wall along its normal.
    float approach = -Dot2(swept.direction.x, swept.direction.y, n.x, n.y);
    if (!(approach > 0.0f)) return 0;
    float side = Dot2(swept.start.x - wall.start.x, swept.start.y - wall.start.y, n.x, n.y);
    if (!(side > 0.0f)) return 0;
    // The gap between surface and wall must be smaller than the approach. A centre 3 in front with
    // radius 1 hits for an approach of 2.5, but not for exactly 2. A sphere already overlapping
    // hits at any positive approach.
    if (!(side - swept.radius < approach)) return 0;
    *t = 0.0f;
    *normal = MakeVec3(n.x, n.y, 0.0f);
    *point = Sub(swept.start, Scale(*normal, swept.radius));
    return 1;
}

int SweptSphereHitsSphere(const SweptBox& swept, const CollisionSphere& sphere, float* t,
                          Vec3* point, Vec3* normal) {
    if (!BoxesOverlap(swept.box, sphere.box)) return 0;
    Vec3 w = Sub(sphere.centre, swept.start);
    float p = Dot(w, swept.direction);
    // Motion away from the other sphere is no hit even if the two overlap, so separating objects
    // are not bounced again.
    if (p < 0.0f) return 0;
    // A sphere that did not move is nearest at its start (no 0/0 for u).
    Vec3 nearest = swept.start;
    float lengthSquared = Dot(swept.direction, swept.direction);
    if (lengthSquared != 0.0f) {
        // u is the fraction of the path at which the centre comes closest; past 1 the end of the
        // path is used.
        float u = p / lengthSquared;
        if (u < 0.0f) {
            nearest = swept.start;
        } else if (u < 1.0f) {
            nearest = Add(swept.start, Scale(swept.direction, u));
        } else {
            nearest = swept.end;
        }
    }
    Vec3 gap = Sub(nearest, sphere.centre);
    float reach =
        SumOfRadiiSquared(swept.radius, swept.radiusSquared, sphere.radius, sphere.radiusSquared);
    if (!(reach >= Dot(gap, gap))) return 0;
    Vec3 away = Sub(swept.start, sphere.centre);
    Vec3 unit = MakeVec3(0.0f, 0.0f, 0.0f);
    Vec3NormalizeInto(unit, away);
    *t = 0.0f;
    *normal = unit;
    *point = Sub(swept.start, Scale(unit, swept.radius));
    return 1;
}

int SweptSphereHitsCylinder(const SweptBox& swept, const CollisionCylinder& cylinder, float* t,
                            Vec3* point, Vec3* normal) {
    if (!BoxesOverlap(swept.box, cylinder.box)) return 0;
    float wx = cylinder.base.x - swept.start.x;
    float wy = cylinder.base.y - swept.start.y;
    float p = Dot2(wx, wy, swept.direction.x, swept.direction.y);
    if (p < 0.0f) return 0;
    float lengthSquared =
        Dot2(swept.direction.x, swept.direction.y, swept.direction.x, swept.direction.y);
    // Purely vertical motion has no horizontal path, so the start is taken as nearest.
    float u = lengthSquared == 0.0f ? 0.0f : p / lengthSquared;
    float nx = swept.start.x;
    float ny = swept.start.y;
    if (u <= 0.0f) {
        // at the start
    } else if (u < 1.0f) {
        nx = swept.start.x + swept.direction.x * u;
        ny = swept.start.y + swept.direction.y * u;
    } else {
        nx = swept.end.x;
        ny = swept.end.y;
    }
    float gx = nx - cylinder.base.x;
    float gy = ny - cylinder.base.y;
    float reach = SumOfRadiiSquared(swept.radius, swept.radiusSquared, cylinder.radius,
                                    cylinder.radiusSquared);
    if (!(reach >= Dot2(gx, gy, gx, gy))) return 0;
    // It is the sphere's centre that must lie between base and top: level motion at 2.5 over a
    // cylinder of height 2 misses even with radius 1.
    float centreHeight = swept.direction.z * u + swept.start.z - cylinder.base.z;
    if (centreHeight < 0.0f || centreHeight > cylinder.height) return 0;
    Vec3 away = MakeVec3(swept.start.x - cylinder.base.x, swept.start.y - cylinder.base.y, 0.0f);
    Vec3 unit = MakeVec3(0.0f, 0.0f, 0.0f);
    Vec3NormalizeInto(unit, away);
    *t = 0.0f;
    *normal = unit;
    *point = MakeVec3(swept.start.x - swept.radius * unit.x, swept.start.y - swept.radius * unit.y,
                      swept.start.z);
    return 1;
}

// s is the signed gap between the wall and the sphere's near surface. A centre 0.25 in front with
// radius 1 gives s = -0.75 and a push of 0.75 along the normal. The wall counts as an endless
// plane here, so the caller must choose walls the sphere is really near.
int PushSphereOutOfWall(const WallSegment& wall, const CollisionSphere& sphere, Vec3* push) {
    const Vec2& n = wall.normal;
    float s = Dot2(sphere.centre.x - wall.start.x, sphere.centre.y - wall.start.y, n.x, n.y) -
              sphere.radius;
    if (s >= 0.0f) return 0;
    *push = MakeVec3(n.x * -s, n.y * -s, 0.0f);
    return 1;
}

int PushSphereOutOfCylinder(const CollisionCylinder& cylinder, const CollisionSphere& sphere,
                            Vec3* push) {
    Vec2 d;
    d.x = cylinder.base.x - sphere.centre.x;
    d.y = cylinder.base.y - sphere.centre.y;
    float q = d.x * d.x + d.y * d.y;
    // A centre exactly on the axis offers no direction to push in.
    if (q == 0.0f) return 0;
    // The push is a difference of squares, not of distances: the game's feel relies on it.
    float e =
        q - 2.0f * sphere.radius * cylinder.radius - cylinder.radiusSquared - sphere.radiusSquared;
    if (e >= 0.0f) return 0;
    // d points from the sphere to the axis and e is negative, so the product leads outwards. At
    // distance 2 with radii 1 and 2, e is 4 - 9 = -5 and the push is 5 long. Height plays no part.
    Vec2Normalize(d);
    *push = MakeVec3(d.x * e, d.y * e, 0.0f);
    return 1;
}
