// Stand-ins for the model manager and the sound catalogue as far as the level objects use
// them, until those land: model instances only record what they were made as and where
// they were placed; sounds are only counted.
#pragma once

#include "platform/core/vector.h"

#include <cstdint>
#include <string>

class Scene3D;
namespace port::rwl {
struct RwlClump;
}
class PtrArray;
struct WallSegment;

struct ModelInstance {
    int32_t transformMode = 0;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 angles{};
    Vec3 position{};
    int32_t kind = 0;
    int32_t variant = 0;
    std::string fileName; // models made from a named file
    PtrArray* drawList = nullptr;
    int32_t hasFootprint = 0;

    // The ground quad for the depth sort, corners pulled towards the centre by the scale.
    void SetFootprint(const WallSegment* sides, float footprintScale);
};

extern Scene3D* gModelScene;
// Depth-sorted structure models (capacity 256).
extern PtrArray* gWallModels;

ModelInstance* CreateModelInstance(Scene3D* scene, int32_t kind, int32_t variant);
ModelInstance* CreateModelInstanceFromFile(Scene3D* scene, const char* name);
ModelInstance* CreateListedModelInstanceFromFile(Scene3D* scene, const char* name);
void ReleaseModelInstance(ModelInstance* instance);
ModelInstance* BuildWallModel(int32_t kind, float x0, float y0, float bottom, float x1, float y1,
                              float top);
// The 3D-library clump of a model file; null when it does not load (no model files yet).
port::rwl::RwlClump* LoadModelClump(const char* name);
void PreloadLevelModels();
// Instances made and not yet released (a test hook of the stand-in).
int32_t LiveModelInstanceCount();
