#include "front/models/modeler.h"

#include "platform/core/ptrArray.h"

Scene3D* gModelScene = nullptr;
namespace {
PtrArray gPanelModelArray(256);
PtrArray gSceneModelArray(256);
PtrArray gWallModelArray(256);
} // namespace
PtrArray* gPanelModels = &gPanelModelArray;
PtrArray* gSceneModels = &gSceneModelArray;
PtrArray* gWallModels = &gWallModelArray;

// No model textures are loaded yet, so there is nothing to advance.
void AnimateModelTextures() {}

// The draw lists and the model cache are made with the manager; nothing more to do yet.
void InitModelManager() {}
void ShutdownModelManager() {}
