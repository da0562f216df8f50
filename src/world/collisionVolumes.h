// Shapes of the collision system and their tests: boxes, rays, planes, spheres, vertical
// cylinders, wall segments, and the swept forms of points and spheres over one tick.
// Every test is a pure function of its arguments.
#pragma once

#include "platform/core/matrix.h"

#include <cstdint>

// Axis-aligned box. x and y are ordered by the signed-integer order of the floats' bits
// (the float order for the non-negative coordinates of an arena), z as floats.
struct CollisionBox {
    float minX = 0.0f, minY = 0.0f, minZ = 0.0f;
    float maxX = 0.0f, maxY = 0.0f, maxZ = 0.0f;

    void SetFromPoints(const Vec3& a, const Vec3& b);
    void SetAroundPoint(const Vec3& p, float r);
    void AddPoint(const Vec3& p);
    // Grows by p's x and y and by the height z.
    void AddPointAtHeight(const Vec3& p, float z);
    void AddBox(const CollisionBox& b);
    void Translate(const Vec3& offset);
};

// 1 when the boxes overlap on all three axes; touching counts.
int BoxesOverlap(const CollisionBox& a, const CollisionBox& b);

struct CollisionRay {
    Vec3 origin{};
    Vec3 direction{}; // unit length
    CollisionBox box;

    void Set(const Vec3& newOrigin, const Vec3& newDirection);
    // The part of space the ray can reach, out to +/-9999999 in its direction of travel.
    void UpdateBounds();
};

// a x + b y + c z + d = 0.
struct CollisionPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    // Sets point->z on the plane above (x, y); 0 when the plane is vertical.
    int HeightAt(Vec3* point) const;
};

struct CollisionSphere {
    Vec3 centre{};
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    CollisionBox box;

    void Set(const Vec3& newCentre, float newRadius);
    int HitByRay(const CollisionRay& ray, float* distance) const;
};

// Vertical cylinder standing on its base centre.
struct CollisionCylinder {
    Vec3 base{};
    float height = 0.0f;
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    CollisionBox box;

    void Set(const Vec3& baseCentre, float newRadius, float newHeight);
    int HitByRay(const CollisionRay& ray, float* distance) const;
};

// Vertical wall between two ground points; its front faces the right of start -> end.
struct WallSegment {
    Vec2 start{};
    Vec2 end{};
    float baseZ = 0.0f;
    float topZ = 0.0f;
    Vec2 normal{};
    float d = 0.0f;
    float slope = 0.0f;
    float intercept = 0.0f;
    CollisionBox box;

    void Set(const Vec2& newStart, const Vec2& newEnd, float newBase, float newTop);
    void SetStart(const Vec2& newStart);
    void SetEnd(const Vec2& newEnd);
    // Moves both ends, base, top and box; normal, offset and line stay as they were.
    void Translate(const Vec3& offset);
    void ComputeLine();

private:
    void Derive();
};

// Path of a collision point over a step.
struct SweptSegment {
    Vec3 direction{};
    Vec3 start{};
    Vec3 end{};
    CollisionBox box;
};

// Path of a collision sphere over a step.
struct SweptBox {
    Vec3 direction{};
    Vec3 start{};
    Vec3 end{};
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    CollisionBox box;

    void Set(const CollisionSphere& previous, const CollisionSphere& current);
};

struct SweptSphereSet {
    int32_t count = 0;
    CollisionBox box;
    SweptBox* spheres = nullptr;

    // The first swept sphere's box grown by the others'.
    void ComputeBounds();
};

// Swept tests. Contacts are taken at the start of the step, so *t is always 0.
int SweptSegmentHitsFloor(const SweptSegment& segment, float h, float* t, Vec3* point);
int SweptSphereHitsFloor(const SweptBox& swept, float h, float* t, Vec3* point);
int SweptSegmentHitsWall(const SweptSegment& segment, const WallSegment& wall, float* t,
                         Vec3* point, Vec3* normal);
int SweptSphereHitsWall(const SweptBox& swept, const WallSegment& wall, float* t, Vec3* point,
                        Vec3* normal);
// The normal points from the sphere towards the swept sphere's start.
int SweptSphereHitsSphere(const SweptBox& swept, const CollisionSphere& sphere, float* t,
                          Vec3* point, Vec3* normal);
int SweptSphereHitsCylinder(const SweptBox& swept, const CollisionCylinder& cylinder, float* t,
                            Vec3* point, Vec3* normal);

// Push-outs for a sphere that overlaps a fixed volume.
int PushSphereOutOfWall(const WallSegment& wall, const CollisionSphere& sphere, Vec3* push);
int PushSphereOutOfCylinder(const CollisionCylinder& cylinder, const CollisionSphere& sphere,
                            Vec3* push);
