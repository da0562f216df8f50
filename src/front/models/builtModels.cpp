#include "front/models/builtModels.h"

#include "platform/core/notBuilt.h"

ModelInstance* BuildWallModel(int32_t kind, float x0, float y0, float bottom, float, float, float) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "BuildWallModel");
    auto* instance = new ModelInstance;
    instance->kind = kind;
    instance->position = Vec3{x0, y0, bottom};
    return instance;
}
