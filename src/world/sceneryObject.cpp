/*
 * Makes game objects that only show a model: a record is copied, the object joins gSceneryObjects,
 * and a model is created and placed if one is named.
 */
#include "world/sceneryObject.h"

#include "world/frontServices.h"

#include <cstring>

IntrusiveList<ListNode> gSceneryObjects;

void PlaceModelAt(ModelInstance* model, const GameObject& object) {
    PlaceModelByAngles(model, object.position, object.angles);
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
    // Ends the name even when the record fills the whole array.
    object->modelName[kModelNameLength] = '\0';
    gSceneryObjects.Append(object);
    // An object without a name is still listed and returned, with a null model, so the destructor
    // can always unlist it.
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
