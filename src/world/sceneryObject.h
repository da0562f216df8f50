// Scenery objects: a named model set down in the arena; no collision, no behaviour.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

struct ModelInstance;

class SceneryObject : public GameObject {
public:
    static SceneryObject* CreateFromStream(Stream* stream);
    static SceneryObject* CreateFromRecord(const SceneryRecord& record);
    ~SceneryObject() override;

    void PlaceModel() override;

    char modelName[kModelNameLength + 1] = {};
    ModelInstance* model = nullptr;

private:
    SceneryObject() = default;
};

extern IntrusiveList<ListNode> gSceneryObjects;

// Scale 1, the object's angles and position.
void PlaceModelAt(ModelInstance* model, const GameObject& object);
