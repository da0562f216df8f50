// Models built at run time: walls, fences, banners, billboards, ground lines and strips from
// a segment, and the arena floor from the surface grid.
#pragma once

#include "platform/core/vector.h"
#include "port/rwl/rwl.h"
#include "world/frontServices.h"

#include <cstdint>

class ModelInstance;
class Scene3D;

// The one-quad untextured floor of the current arena (drawn without floor textures).
extern port::rwl::RwlClump* gPlainFloorClump;

// Wall texture names: the six themes, then the ground lines and their medium forms.
extern const char* const kWallTextureNames[10];

ModelInstance* BuildFenceModel(int32_t kind, float x0, float y0, float x1, float y1, float height);
ModelInstance* BuildGroundLineModel(int32_t kind, float x0, float y0, float x1, float y1,
                                    float width);
// One fence panel with its two end caps, into the clump being built.
void BuildFencePanel(float u0, float repeat, float vTop, float vBottom, const Vec2& start,
                     const Vec2& end, float zBottom, float zTop);
// The textured floor clump of the arena grid; also rebuilds gPlainFloorClump.
port::rwl::RwlClump* BuildFloorModel(Scene3D* scene);

// Repeat count of a wall piece of the length and height: length / 2h + 0.5 to the nearest
// integer (halves to even), kept to 1..32; NaN and infinities count as 1.
float WallRepeatCount(float length, float height);
// Repeat count of a fence: length / 8 to the nearest integer, 1..32.
float FenceRepeatCount(float length);
// Repeat count of a ground line: the length itself, 1..32.
float LineRepeatCount(float length);
// Forgets the model scene and the plain floor (the model manager's shut-down).
void ForgetModelSceneAndFloor();
