#include "world/sceneryObject.h"

#include "world/frontServices.h"

#include <cstring>

IntrusiveList<ListNode> gSceneryObjects;

void PlaceModelAt(ModelInstance* model, const GameObject& object) {
    if (!model) return;
    model->transformMode = 0;
    model->scale = Vec3{1.0f, 1.0f, 1.0f};
    model->angles = object.angles;
    model->position = object.position;
}

SceneryObject* SceneryObject::CreateFromStream(Stream* stream) {
    return CreateFromRecord(ReadRecord<SceneryRecord>(stream));
}

SceneryObject* SceneryObject::CreateFromRecord(const SceneryRecord& record) {
    auto* object = new SceneryObject;
    object->position = record.position;
    object->tag = FourCharTag("gene");
    object->angles = record.angles;
    std::memcpy(object->modelName, record.modelName, sizeof object->modelName);
    object->modelName[kModelNameLength] = '\0';
    gSceneryObjects.Append(object);
    if (object->modelName[0]) {
        object->model = CreateListedModelInstanceFromFile(gModelScene, object->modelName);
        object->PlaceModel();
    }
    return object;
}

SceneryObject::~SceneryObject() {
    gSceneryObjects.Remove(this);
    ReleaseModelInstance(model);
}

void SceneryObject::PlaceModel() {
    PlaceModelAt(model, *this);
}
