/*
 * Makes and frees plain ModelInstance records without loading a model. The creators all go through
 * NewInstance, which raises a live count that ReleaseModelInstance lowers again.
 */
#include "world/pending/levelsFrontPending.h"

#include "platform/core/ptrArray.h"

Scene3D* gModelScene = nullptr;
namespace {
PtrArray gWallModelArray(256);
} // namespace
PtrArray* gWallModels = &gWallModelArray;

namespace {
int32_t gLiveInstances = 0;

ModelInstance* NewInstance(int32_t kind, int32_t variant) {
    auto* instance = new ModelInstance;
    instance->kind = kind;
    instance->variant = variant;
    ++gLiveInstances;
    return instance;
}
} // namespace

void ModelInstance::SetFootprint(const WallSegment*, float) {
    hasFootprint = 1;
}

ModelInstance* CreateModelInstance(Scene3D*, int32_t kind, int32_t variant) {
    return NewInstance(kind, variant);
}

ModelInstance* CreateModelInstanceFromFile(Scene3D*, const char* name) {
    if (!name || !*name) return nullptr;
    // Kind -1 marks an instance known by its file name, not by a model kind.
    ModelInstance* instance = NewInstance(-1, 0);
    instance->fileName = name;
    return instance;
}

ModelInstance* CreateListedModelInstanceFromFile(Scene3D* scene, const char* name) {
    return CreateModelInstanceFromFile(scene, name);
}

void ReleaseModelInstance(ModelInstance* instance) {
    if (!instance) return;
    // The draw list holds a bare pointer, so the instance leaves it before the delete.
    if (instance->drawList) instance->drawList->Remove(instance);
    --gLiveInstances;
    delete instance;
}

// Only the first corner and the bottom height are kept; the other corner and the top are ignored.
ModelInstance* BuildWallModel(int32_t kind, float x0, float y0, float bottom, float, float, float) {
    ModelInstance* instance = NewInstance(kind, 0);
    instance->position = Vec3{x0, y0, bottom};
    return instance;
}

port::rwl::RwlClump* LoadModelClump(const char*) {
    return nullptr;
}

void PreloadLevelModels() {}

int32_t LiveModelInstanceCount() {
    return gLiveInstances;
}
