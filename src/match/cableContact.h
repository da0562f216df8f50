// Geometry of a cable's sweep test: the triangle one moving end sweeps over a tick (the
// flight ray's record is world/cableSegment.h).
#pragma once

#include "platform/core/vector.h"
#include "world/cableSegment.h"
#include "world/collisionVolumes.h"

#include <cstdint>

class Cable;
class GameObject;

// The triangle swept by one cable end over one tick: pivot, the edge to the end's previous
// point and the edge to its current point.
struct CableWedge {
    Vec3 pivot{};
    Vec3 edge1{}; // unit, towards the previous point
    float length1 = 0.0f;
    Vec3 edge2{}; // unit, towards the current point
    float length2 = 0.0f;
    Vec3 normal{};
    Vec3 edgeNormal1{};
    Vec3 edgeNormal2{};
    float angularSpeed = 0.0f; // radians per second, at most 10
    int32_t movedEnd = 0;      // 0 end A, 1 end B
    int32_t prepared = 0;
    // Ground-plane form.
    int32_t prepared2D = 0;
    Vec2 pivot2D{};
    Vec2 edge1In2D{};
    Vec2 edge2In2D{};
    Vec2 edgeNormal1In2D{};
    Vec2 edgeNormal2In2D{};
    Vec2 chordNormal2D{};
    Vec2 previousEnd2D{};
    CollisionPlane plane;
    // 1 when the edges span a plane; a wedge of parallel edges hits nothing.
    int32_t valid = 0;

    // Stores the corners; Prepare and Prepare2D derive the rest when first needed.
    void Set(const Vec3& newPivot, const Vec3& previousEnd, const Vec3& currentEnd, int32_t end);
    void Prepare();
    void Prepare2D();
    // 1 with the contact point, its normal and the line's velocity there when the sphere
    // lies on the swept triangle (not at the pivot or the moving tip).
    int HitSphere(const CollisionSphere& sphere, Vec3* point, Vec3* normal, Vec3* velocity);

private:
    Vec3 previousPoint{};
    Vec3 currentPoint{};
};
