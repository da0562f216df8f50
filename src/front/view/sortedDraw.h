// Back-to-front drawing of walls (models along a segment) and placed models (models at a
// point) in the ground plane, and the small 2D tests it uses. Points are given relative to
// the eye.
#pragma once

#include "platform/core/vector.h"

class ModelInstance;

// 0..3: bit 1 the point lies within the angle the segment covers from the eye, bit 2 it lies
// farther than the segment's line; 0 when it lies across the eye's parallel or at an end.
int ClassifyPointBySegment(float px, float py, float ax, float ay, float bx, float by);
// As above for a placed model: within 0.1 of an end gives 1; outside the angle the disc test.
int ClassifyModelBySegment(float px, float py, float ax, float ay, float bx, float by);
// The model as a disc of radius 0.5: 3 when an end nearer than it grazes it, 1 when one
// farther does (or the eye is inside), else 0.
int ClassifyDiscBySegmentEnds(float px, float py, float ax, float ay, float bx, float by);
float SegmentDistanceSquared(float ax, float ay, float bx, float by, float px, float py);

// Draws both lists (each sorted farthest first) so that whatever can hide something is
// drawn after it.
void DrawSortedModels(const Vec3& eye, int placedCount, ModelInstance** placed, int wallCount,
                      ModelInstance** walls);
// Draws one instance: through the world scene when it is a rider or has children.
void DrawModelInstance(ModelInstance* instance);
// Called with every instance DrawModelInstance draws, in order, when set (for tests).
extern void (*gModelDrawObserver)(ModelInstance* instance);
