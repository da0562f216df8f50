#include "front/models/modelFiles.h"

#include "platform/core/notBuilt.h"

ModelInstance* CreateModelInstanceFromFile(Scene3D*, const char* name) {
    if (!name || !*name) return nullptr;
    static bool reported = false;
    ReportNotBuiltOnce(reported, "CreateModelInstanceFromFile");
    auto* instance = new ModelInstance;
    instance->kind = -1;
    instance->fileName = name;
    return instance;
}

ModelInstance* CreateListedModelInstanceFromFile(Scene3D* scene, const char* name) {
    return CreateModelInstanceFromFile(scene, name);
}

port::rwl::RwlClump* LoadModelClump(const char*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "LoadModelClump");
    return nullptr;
}
