#include "front/models/modelKinds.h"

#include "platform/core/notBuilt.h"
#include "platform/core/ptrArray.h"

ModelInstance* CreateModelInstance(Scene3D*, int32_t kind, int32_t variant) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "CreateModelInstance");
    auto* instance = new ModelInstance;
    instance->kind = kind;
    instance->variant = variant;
    return instance;
}

void ReleaseModelInstance(ModelInstance* instance) {
    if (!instance) return;
    if (instance->drawList) instance->drawList->Remove(instance);
    delete instance;
}

void PreloadLevelModels() {}

// Filled by the model manager as it loads the effect textures (none loaded yet).
port::rwl::RwlMaterial* gExplosionFrames[2][8] = {};
int32_t gExplosionFrameCounts[2] = {};
port::rwl::RwlMaterial* gSmokeTextures[8] = {};
