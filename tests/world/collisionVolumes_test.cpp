/*
 * Checks collision geometry on plain values, without a world: boxes, rays, planes and walls, then
 * moving points and spheres against fixed shapes, and finally pushing overlapping shapes apart.
 * Small helpers build the shapes, and the functions under test return 1 or 0 and write distance,
 * point, normal or push through pointers. Those outputs are read here only after a result of 1.
 * Exact touching is the case to watch: it counts as a hit between boxes and for a sphere arriving
 * at a sphere or cylinder, but not against a wall, nor when pushing out.
 */
#include "world/collisionVolumes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CollisionBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    CollisionBox box;
    box.SetFromPoints({x0, y0, z0}, {x1, y1, z1});
    return box;
}

CollisionSphere Sphere(const Vec3& centre, float radius) {
    CollisionSphere sphere;
    sphere.Set(centre, radius);
    return sphere;
}

// Both ends get the same radius, so the shape is one sphere moving without growing.
SweptBox Swept(const Vec3& from, const Vec3& to, float radius) {
    SweptBox swept;
    swept.Set(Sphere(from, radius), Sphere(to, radius));
    return swept;
}

// Fills the fields by hand, so they have to agree: direction is the whole move, not a unit vector,
// and start plus direction gives end. From {5, 8, 1} to {5, 12, 1} it is {0, 4, 0}.
SweptSegment Segment(const Vec3& from, const Vec3& to) {
    SweptSegment segment;
    segment.start = from;
    segment.end = to;
    segment.direction = {to.x - from.x, to.y - from.y, to.z - from.z};
    segment.box.SetFromPoints(from, to);
    return segment;
}

// The order of the ends decides the front, which lies to the right when going from start to end. A
// wall running along +x faces -y, and one along +y faces +x.
WallSegment Wall(const Vec2& start, const Vec2& end, float base = 0.0f, float top = 10.0f) {
    WallSegment wall;
    wall.Set(start, end, base, top);
    return wall;
}

} // namespace

TEST(CollisionBox, OverlapCountsTouchingAndNeedsAllThreeAxes) {
    const CollisionBox unit = Box(1, 1, 1, 2, 2, 2);
    struct Case {
        CollisionBox other;
        int overlaps;
    };
    const Case cases[] = {
        {Box(2, 1, 1, 3, 2, 2), 1},                                          // shares a face
        {Box(1.5f, 1.5f, 1.5f, 4, 4, 4), 1}, {Box(2.01f, 1, 1, 3, 2, 2), 0}, // apart in x
        {Box(1, 2.5f, 1, 2, 3, 2), 0},                                       // apart in y
        {Box(1, 1, -3, 2, 2, 0.5f), 0},                                      // apart in z
        {Box(0, 0, 0, 5, 5, 5), 1},                                          // contains
    };
    for (const Case& c : cases) {
        // Asked both ways round, since the answer must not depend on which box comes first.
        EXPECT_EQ(BoxesOverlap(unit, c.other), c.overlaps);
        EXPECT_EQ(BoxesOverlap(c.other, unit), c.overlaps);
    }
}

TEST(CollisionRay, BoundsReachOutInTheDirectionOfTravel) {
    CollisionRay ray;
    // The axes are treated differently. Going down in x reaches only to 0, a y of zero counts as
    // upward and reaches 9999999, and a z of zero counts as downward and reaches -9999999.
    ray.Set({5, 5, 5}, {-1, 0, 0});
    EXPECT_EQ(ray.box.minX, 0.0f);
    EXPECT_EQ(ray.box.maxX, 5.0f);
    EXPECT_EQ(ray.box.minY, 5.0f);
    EXPECT_EQ(ray.box.maxY, 9999999.0f);
    EXPECT_EQ(ray.box.minZ, -9999999.0f);
    EXPECT_EQ(ray.box.maxZ, 5.0f);
    ray.Set({5, 5, 5}, {0, -0.0f, 1});
    EXPECT_EQ(ray.box.maxY, 5.0f); // -0.0 counts as negative
    EXPECT_EQ(ray.box.minZ, 5.0f);
}

TEST(CollisionSphere, RayHitsInFrontOnly) {
    CollisionRay ray;
    ray.Set({10, 10, 10}, {1, 0, 0});
    float distance = -1.0f;
    EXPECT_EQ(Sphere({13, 10, 10}, 1).HitByRay(ray, &distance), 1);
    // The centre is 3 units ahead and the radius is 1, so the near surface is at 2.
    EXPECT_NEAR(distance, 2.0f, 1e-5f);
    EXPECT_EQ(Sphere({13, 12, 10}, 1).HitByRay(ray, &distance), 0); // passes beside
    // Behind the origin, even with the origin inside the sphere.
    EXPECT_EQ(Sphere({9.5f, 10, 10}, 1).HitByRay(ray, &distance), 0);
}

TEST(CollisionCylinder, RayHitsWithinItsHeight) {
    CollisionCylinder cylinder;
    cylinder.Set({20, 10, 0}, 1.0f, 5.0f);
    CollisionRay ray;
    float distance = 0.0f;
    ray.Set({10, 10, 2}, {1, 0, 0});
    EXPECT_EQ(cylinder.HitByRay(ray, &distance), 1);
    // The axis is 10 units away and the radius 1, so the side is met at 9.
    EXPECT_NEAR(distance, 9.0f, 1e-4f);
    ray.Set({10, 10, 6}, {1, 0, 0});
    EXPECT_EQ(cylinder.HitByRay(ray, &distance), 0); // above the top
    ray.Set({10, 12, 2}, {1, 0, 0});
    EXPECT_EQ(cylinder.HitByRay(ray, &distance), 0); // beside
    ray.Set({10, 10, 2}, {0, 0, 1});
    EXPECT_EQ(cylinder.HitByRay(ray, &distance), 0); // straight up: no ground direction
}

TEST(CollisionPlane, HeightOfASlopeAndAVerticalPlane) {
    CollisionPlane slope{0.5f, 0.0f, 1.0f, -2.0f}; // z = 2 - x / 2
    Vec3 point{2, 7, 99};
    // The height is solved from 0.5 * 2 + z - 2 = 0, giving z = 1; the 99 passed in is overwritten
    // and plays no part.
    EXPECT_EQ(slope.HeightAt(&point), 1);
    EXPECT_FLOAT_EQ(point.z, 1.0f);
    // A z factor of zero gives no height to solve for, and negative zero has to be caught as well
    // or the division would yield infinity or NaN.
    CollisionPlane wall{1.0f, 0.0f, -0.0f, 0.0f};
    EXPECT_EQ(wall.HeightAt(&point), 0);
}

TEST(WallSegment, NormalLineAndBounds) {
    WallSegment wall = Wall({0, 0}, {10, 0}, 1.0f, 4.0f);
    EXPECT_FLOAT_EQ(wall.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(wall.normal.y, -1.0f); // the front faces -y
    EXPECT_FLOAT_EQ(wall.d, 0.0f);
    EXPECT_FLOAT_EQ(wall.slope, 0.0f);
    EXPECT_EQ(wall.box.minZ, 1.0f);
    EXPECT_EQ(wall.box.maxZ, 4.0f);
    WallSegment vertical = Wall({7, 0}, {7, 10});
    // A wall along y has no finite slope, so 9999999 stands in for it and the intercept holds the
    // wall's x instead.
    EXPECT_EQ(vertical.slope, 9999999.0f);
    EXPECT_EQ(vertical.intercept, 7.0f);
    EXPECT_FLOAT_EQ(vertical.normal.x, 1.0f);
    WallSegment low = Wall({0, 0}, {10, 0}, 3.0f, 1.0f);
    EXPECT_EQ(low.box.maxZ, 3.0f); // top below base: the box keeps the base
    wall.Translate({1, 2, 3});
    EXPECT_FLOAT_EQ(wall.start.y, 2.0f);
    EXPECT_FLOAT_EQ(wall.topZ, 7.0f);
    EXPECT_FLOAT_EQ(wall.d, 0.0f); // not derived again
    // Unlike Translate, SetEnd works the line out again, so the normal swings from -y to +x.
    wall.SetEnd({1, 12});          // now running along +y from (1, 2)
    EXPECT_NEAR(wall.normal.x, 1.0f, 1e-6f);
}

TEST(SweptTests, PointsCrossingAWallFromTheFront) {
    const WallSegment wall = Wall({0, 10}, {20, 10}); // front faces -y
    struct Case {
        Vec3 from, to;
        int hit;
    };
    // Walls are one-sided: the front is the side of smaller y, so only moves towards larger y can
    // hit. The wall spans z 0 to 10, which lets the point at 11 pass over.
    const Case cases[] = {
        {{5, 8, 1}, {5, 12, 1}, 1},   // through from the front
        {{5, 10, 1}, {5, 11, 1}, 1},  // starts exactly on the wall
        {{5, 12, 1}, {5, 8, 1}, 0},   // from behind
        {{5, 8, 1}, {5, 9.5f, 1}, 0}, // does not reach it
        {{5, 8, 11}, {5, 12, 11}, 0}, // over the top
    };
    for (const Case& c : cases) {
        float t;
        Vec3 point, normal;
        EXPECT_EQ(SweptSegmentHitsWall(Segment(c.from, c.to), wall, &t, &point, &normal), c.hit)
            << c.from.y << " -> " << c.to.y << " at " << c.from.z;
        if (c.hit) {
            EXPECT_FLOAT_EQ(normal.y, -1.0f);
        }
    }
}

TEST(SweptTests, FloorHitsNeedADownwardMove) {
    float t;
    Vec3 point;
    EXPECT_EQ(SweptSphereHitsFloor(Swept({1, 1, 0.5f}, {1, 1, -0.5f}, 1), 0, &t, &point), 1);
    EXPECT_EQ(point.z, 0.0f);
    EXPECT_EQ(SweptSphereHitsFloor(Swept({1, 1, -0.5f}, {1, 1, 0.5f}, 1), 0, &t, &point), 0);
    // The bottom of the sphere comes down only to 4 - 1 = 3.
    EXPECT_EQ(SweptSphereHitsFloor(Swept({1, 1, 5}, {1, 1, 4}, 1), 0, &t, &point), 0);
    // A point at rest slightly above the floor counts as a hit, so the test allows a small gap and
    // refuses only upward moves.
    EXPECT_EQ(SweptSegmentHitsFloor(Segment({1, 1, 0.005f}, {1, 1, 0.005f}), 0, &t, &point), 1);
    EXPECT_EQ(SweptSegmentHitsFloor(Segment({1, 1, -0.5f}, {1, 1, 0.5f}), 0, &t, &point), 0);
}

TEST(SweptTests, SphereReachingAWall) {
    const WallSegment wall = Wall({0, 10}, {20, 10});
    float t;
    Vec3 point, normal;
    // With radius 1 the sphere meets the wall at y 10 when its centre is at 9, and this move ends
    // past that. The reported point has y 9 and is not on the wall line.
    EXPECT_EQ(SweptSphereHitsWall(Swept({5, 8, 1}, {5, 9.5f, 1}, 1), wall, &t, &point, &normal), 1);
    EXPECT_FLOAT_EQ(point.y, 9.0f);
    EXPECT_EQ(SweptSphereHitsWall(Swept({5, 7, 1}, {5, 7.5f, 1}, 1), wall, &t, &point, &normal), 0);
    // Ending exactly touching is not yet a hit against a wall.
    EXPECT_EQ(SweptSphereHitsWall(Swept({5, 7, 1}, {5, 9, 1}, 1), wall, &t, &point, &normal), 0);
    // Starts overlapping the wall but moves away from it, so it is left to go.
    EXPECT_EQ(SweptSphereHitsWall(Swept({5, 9.5f, 1}, {5, 8, 1}, 1), wall, &t, &point, &normal), 0);
}

TEST(SweptTests, SphereAgainstSphereTouchingOverlappingAndMissing) {
    const CollisionSphere target = Sphere({10, 10, 1}, 1);
    struct Case {
        Vec3 from, to;
        int hit;
    };
    // Two radii of 1 make a reach of 2 around x 10: an end at 8 just touches, while 7.9 leaves a
    // gap of 0.1. The last case starts touching at 12 and moves off, which is no hit.
    const Case cases[] = {
        {{6, 10, 1}, {8, 10, 1}, 1},       // ends exactly touching
        {{6, 10, 1}, {9, 10, 1}, 1},       // ends overlapping
        {{6, 10, 1}, {14, 10, 1}, 1},      // passes through
        {{6, 10, 1}, {7.9f, 10, 1}, 0},    // stops short
        {{6, 13, 1}, {14, 13, 1}, 0},      // passes beside
        {{8.5f, 10, 1}, {8.5f, 10, 1}, 1}, // did not move, overlapping
        {{7.5f, 10, 1}, {7.5f, 10, 1}, 0}, // did not move, apart
        {{12, 10, 1}, {14, 10, 1}, 0},     // moving away
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        Vec3 point{}, normal{};
        int hit = SweptSphereHitsSphere(Swept(c.from, c.to, 1), target, &t, &point, &normal);
        EXPECT_EQ(hit, c.hit) << c.from.x << "," << c.from.y << " -> " << c.to.x;
        if (!hit) continue;
        // The hit is always reported at the start of the move, even when the sphere passes right
        // through. Starting at x 6, the point is at 7, one radius towards the target.
        EXPECT_EQ(t, 0.0f);
        // A mover that stands still has a direction of zero length, and normalising that would
        // give NaN.
        EXPECT_FALSE(std::isnan(normal.x) || std::isnan(normal.y) || std::isnan(normal.z));
        EXPECT_NEAR(normal.x, -1.0f, 1e-5f); // from the target towards the mover's start
        EXPECT_NEAR(point.x, c.from.x + 1.0f, 1e-5f);
    }
    // Coincident centres: a hit with a zero normal, never NaN.
    float t;
    // Filled with 5 beforehand, so the zeros below show that the normal was really written.
    Vec3 point, normal{5, 5, 5};
    EXPECT_EQ(
        SweptSphereHitsSphere(Swept({10, 10, 1}, {10, 10, 1}, 1), target, &t, &point, &normal), 1);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.z, 0.0f);
}

TEST(SweptTests, SphereAgainstCylinder) {
    CollisionCylinder pillar;
    pillar.Set({10, 10, 0}, 1.0f, 4.0f);
    struct Case {
        Vec3 from, to;
        int hit;
    };
    // The pillar has radius 1 and rises from 0 to 4. At z 6 the sphere's lowest point is 5, which
    // clears the top.
    const Case cases[] = {
        {{6, 10, 1}, {8, 10, 1}, 1},       // touching at the end
        {{6, 10, 1}, {9, 10, 1}, 1},       // overlapping
        {{6, 10, 1}, {7, 10, 1}, 0},       // short
        {{6, 10, 6}, {9, 10, 6}, 0},       // above the top
        {{6, 13, 1}, {14, 13, 1}, 0},      // beside
        {{8.5f, 10, 1}, {8.5f, 10, 1}, 1}, // standing inside reach
    };
    for (const Case& c : cases) {
        float t;
        Vec3 point, normal{};
        int hit = SweptSphereHitsCylinder(Swept(c.from, c.to, 1), pillar, &t, &point, &normal);
        EXPECT_EQ(hit, c.hit) << c.from.x << " -> " << c.to.x << " at " << c.from.z;
        if (hit) {
            EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
            // The side of a cylinder pushes only along the ground, and the contact keeps the
            // height at which the sphere started.
            EXPECT_EQ(normal.z, 0.0f);
            EXPECT_EQ(point.z, c.from.z);
        }
    }
}

TEST(PushOut, SphereOutOfWallAndCylinder) {
    Vec3 push{};
    const WallSegment wall = Wall({0, 10}, {20, 10});
    EXPECT_EQ(PushSphereOutOfWall(wall, Sphere({5, 9.5f, 1}, 1), &push), 1);
    // The centre is 0.5 from the wall with radius 1, so it lacks 0.5 and is pushed back to the
    // front, towards -y.
    EXPECT_NEAR(push.y, -0.5f, 1e-6f);
    EXPECT_EQ(PushSphereOutOfWall(wall, Sphere({5, 9, 1}, 1), &push), 0); // touching

    CollisionCylinder pillar;
    pillar.Set({10, 10, 0}, 1.0f, 4.0f);
    // 1.5 units from the axis: pushed by 4 - 2.25 = 1.75 away from it.
    EXPECT_EQ(PushSphereOutOfCylinder(pillar, Sphere({8.5f, 10, 1}, 1), &push), 1);
    EXPECT_NEAR(push.x, -1.75f, 1e-5f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_EQ(push.z, 0.0f);
    // At distance 2 the same sum gives 4 - 4 = 0, so there is nothing to push.
    EXPECT_EQ(PushSphereOutOfCylinder(pillar, Sphere({8, 10, 1}, 1), &push), 0);  // touching
    // On the axis no direction leads away from it, so no push is given although the overlap is
    // complete.
    EXPECT_EQ(PushSphereOutOfCylinder(pillar, Sphere({10, 10, 1}, 1), &push), 0); // on the axis
}

TEST(SweptSphereSet, BoundsCoverEverySphere) {
    SweptBox spheres[2] = {Swept({1, 1, 1}, {2, 1, 1}, 0.5f), Swept({5, 5, 5}, {5, 6, 5}, 0.5f)};
    SweptSphereSet set;
    // The set only points to the array, and both count and pointer must be in place before
    // ComputeBounds walks it.
    set.count = 2;
    set.spheres = spheres;
    set.ComputeBounds();
    // The radius is included and each limit may come from a different sphere: 1 - 0.5 from the
    // first, 6 + 0.5 from the end of the second.
    EXPECT_FLOAT_EQ(set.box.minX, 0.5f);
    EXPECT_FLOAT_EQ(set.box.maxY, 6.5f);
    EXPECT_FLOAT_EQ(set.box.maxZ, 5.5f);
}
