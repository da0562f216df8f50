/*
 * Each hit lowers nearestDistance, so later spheres must beat it: hits at 9, 4 and 6 under a limit
 * of 10 return 2.
 */
#include "world/cableSegment.h"

#include "world/vecOps.h"

int FindNearestSphereHit(CableSegment* record, const CollisionSphere* spheres, int count) {
    int nearest = 0;
    for (int i = 0; i < count; ++i) {
        float t = 0.0f;
        if (!spheres[i].HitByRay(record->ray, &t)) continue;
        if (t < record->nearestDistance) {
            record->nearestDistance = t;
            record->hitPoint = Add(record->ray.origin, Scale(record->ray.direction, t));
            nearest = i + 1;
        }
    }
    return nearest;
}
