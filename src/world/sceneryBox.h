// Scenery boxes: a crate or shed with a model of its own whose chosen sides are solid.
// With extra scenery (or in network play) the box keeps its model and its sides are its own
// collision faces; otherwise it leaves plain walls along its solid sides and goes.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

struct ModelInstance;

class SceneryBox : public GameObject {
public:
    // The level reader: the box, or null when the record made nothing lasting (option bit
    // 0x08 clear, no model name, no extra scenery).
    static SceneryBox* CreateFromStream(Stream* stream);
    static SceneryBox* CreateFromRecord(const SceneryBoxRecord& record);
    ~SceneryBox() override;

    void PlaceModel() override;

    struct Sides {
        int32_t count = 4;
        CollisionBox bounds;
        WallSegment sides[4];
    };

    char modelName[kModelNameLength + 1] = {};
    ModelInstance* model = nullptr;
    int32_t registeredSides = 0;
    int32_t sideFlags = 0;
    Sides outline;
    CollisionBox modelBounds;

private:
    SceneryBox() = default;
    void Setup();
    void BuildSides();
    void RecomputeOutlineBounds();
    int32_t listed = 0;
};

inline constexpr uint16_t kOptionSceneryBoxes = 0x08;

extern IntrusiveList<ListNode> gSceneryBoxes;
