#include "front/models/modelInstance.h"

#include <utility>

namespace {
int32_t gLiveInstances = 0;
} // namespace

ModelInstance::ModelInstance() {
    ++gLiveInstances;
}

ModelInstance::~ModelInstance() {
    if (parent) parent->DetachChild(this);
    while (childCount > 0) DetachChild(children[childCount - 1]);
    --gLiveInstances;
}

void ModelInstance::Hide() {
    renderState = 2;
}

void ModelInstance::Show() {
    renderState = 0;
}

void ModelInstance::SetPosition(float x, float y, float z) {
    position = Vec3{x, y, z};
}

void ModelInstance::ResetPosition() {
    position = Vec3{};
}

void ModelInstance::AttachChild(ModelInstance* child) {
    if (!child || child->parent || childCount >= kMaxChildren) return;
    children[childCount++] = child;
    child->parent = this;
}

void ModelInstance::DetachChild(ModelInstance* child) {
    for (int32_t i = 0; i < childCount; ++i) {
        if (children[i] != child) continue;
        for (int32_t j = i + 1; j < childCount; ++j) children[j - 1] = children[j];
        children[--childCount] = nullptr;
        child->parent = nullptr;
        return;
    }
}

void ModelInstance::SwapModels(ModelInstance* other) {
    if (!other) return;
    std::swap(kind, other->kind);
    std::swap(variant, other->variant);
    std::swap(fileName, other->fileName);
}

ModelInstance* ModelInstance::FindChildOfKind(int32_t wanted) {
    for (int32_t i = 0; i < childCount; ++i)
        if (children[i]->kind == wanted) return children[i];
    return nullptr;
}

// No model has clumps yet, so there is nothing to draw at any distance.
port::rwl::RwlClump* ModelInstance::UpdateDetail() {
    return nullptr;
}

port::rwl::RwlClump* ModelInstance::ChooseDetailClump() {
    return nullptr;
}

void ModelInstance::SetFootprint(const WallSegment*, float) {
    hasFootprint = 1;
}

int32_t LiveModelInstanceCount() {
    return gLiveInstances;
}
