/*
 * Projects the point onto the segment to decide whether an end or the line between is nearest.
 */
#include "world/segmentDistance.h"

float DistanceSquaredToSegment2D(float x0, float y0, float x1, float y1, float px, float py) {
    float dx = x1 - x0;
    float dy = y1 - y0;
    float wx = px - x0;
    float wy = py - y0;
    float along = wx * dx + wy * dy;
    // A zero-length segment gives 0 and leaves here, before the division.
    if (along <= 0.0f) return wx * wx + wy * wy;
    float lengthSquared = dx * dx + dy * dy;
    if (along >= lengthSquared) {
        float ex = px - x1;
        float ey = py - y1;
        return ex * ex + ey * ey;
    }
    float cross = wx * dy - wy * dx;
    return cross * cross / lengthSquared;
}
