/*
 * Builds a level box from the bounds of its model. CreateFromRecord copies the record and hands
 * over to Setup, which measures the model, lays four upright sides round it, turns them about the
 * box's position and only then registers the chosen ones. The sides are members of the box, so
 * while they are registered as colliders the box must stay alive; its destructor takes them out
 * again.
 */
#include "world/sceneryBox.h"

#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "port/rwl/rwl.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/sceneryObject.h"
#include "world/wall.h"

#include <cstring>

IntrusiveList<ListNode> gSceneryBoxes;

namespace {

constexpr float kDefaultBoxSize = 8.0f;
constexpr float kFootprintScale = 0.99f;
constexpr uint32_t kSideColliderFlags =
    kColliderStopsObjects | kColliderStopsCableRays | kColliderStopsCableSegments;

// Setup and CreateFromRecord both ask this and must get the same answer, or the box would be
// deleted together with the sides it had just registered.
bool KeepsOwnSides() {
    return gExtraScenery != 0 || IsNetworkGame();
}

} // namespace

SceneryBox* SceneryBox::CreateFromStream(Stream* stream) {
    return CreateFromRecord(ReadRecord<SceneryBoxRecord>(stream));
}

SceneryBox* SceneryBox::CreateFromRecord(const SceneryBoxRecord& record) {
    if (!(gOptionFlags & kOptionSceneryBoxes)) return nullptr;
    // A box without a model has neither a footprint nor sides to build.
    if (!record.modelName[0]) return nullptr;
    auto* box = new SceneryBox;
    box->position = record.position;
    box->tag = FourCharTag("box ");
    box->angles = record.angles;
    std::memcpy(box->modelName, record.modelName, sizeof box->modelName);
    box->modelName[kModelNameLength] = '\0';
    box->sideFlags = record.sideFlags;
    box->Setup();
    if (KeepsOwnSides()) return box;
    delete box; // the walls it left along its sides stay
    return nullptr;
}

void SceneryBox::Setup() {
    gSceneryBoxes.Append(this);
    listed = 1;
    model = nullptr;

    port::rwl::RwlV3d min{}, max{};
    port::rwl::RwlClump* clump = LoadModelClump(modelName);
    if (clump && port::rwl::RwlGetClumpBoundingBox(clump, &min, &max)) {
        modelBounds.SetFromPoints(Vec3{min.x, min.y, min.z}, Vec3{max.x, max.y, max.z});
    } else {
        // The fallback cube has its corner, not its centre, at the model's origin: it reaches from
        // 0 to 8 on each axis.
        modelBounds.SetFromPoints(Vec3{0.0f, 0.0f, 0.0f},
                                  Vec3{kDefaultBoxSize, kDefaultBoxSize, kDefaultBoxSize});
    }
    port::rwl::RwlDestroyClump(clump); // only its bounds were wanted
    BuildSides();

    model = CreateModelInstanceFromFile(gModelScene, modelName);
    // Without a model the sides stay unturned and none becomes a collider or a wall.
    if (!model) return;

    // The ends are turned as offsets from the position; turning world coordinates directly would
    // swing the box round the world's origin.
    Vec2 centre{position.x, position.y};
    for (WallSegment& side : outline.sides) {
        Vec2 start{side.start.x - centre.x, side.start.y - centre.y};
        Vec2 end{side.end.x - centre.x, side.end.y - centre.y};
        Vec2Rotate(start, start, angles.z);
        Vec2Rotate(end, end, angles.z);
        side.SetStart(Vec2{start.x + centre.x, start.y + centre.y});
        side.SetEnd(Vec2{end.x + centre.x, end.y + centre.y});
    }
    RecomputeOutlineBounds();
    PlaceModel();

    // Bit i picks side i in the order of BuildSides: flags 5 pick sides 0 and 2, the minY and maxY
    // faces before turning.
    for (int i = 0; i < 4; ++i) {
        if (!(sideFlags & (1 << i))) continue;
        ++registeredSides;
        const WallSegment& side = outline.sides[i];
        if (KeepsOwnSides()) {
            AddWallCollider(&side, this, kSideColliderFlags);
        } else {
            // The wall copies the ends, so it can outlive this box; its height is the one Create
            // sets, not the side's.
            Wall::Create(0, 0, side.start, side.end);
        }
    }

    model->SetFootprint(outline.sides, kFootprintScale);
    if (model->drawList) {
        AssertionFailed("modeler", 229);
    } else {
        gWallModels->Append(model);
        model->drawList = gWallModels;
    }
}

void SceneryBox::BuildSides() {
    outline.count = 4;
    const CollisionBox& b = modelBounds;
    // Counter-clockwise seen from above, so each side has the outside of the box on its right,
    // where Wall puts its face.
    const Vec2 corners[4] = {
        {b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    for (int i = 0; i < 4; ++i) {
        outline.sides[i].Set(corners[i], corners[(i + 1) % 4], b.minZ, b.maxZ);
        outline.sides[i].Translate(position);
    }
    RecomputeOutlineBounds();
}

void SceneryBox::RecomputeOutlineBounds() {
    outline.bounds = outline.sides[0].box;
    for (int i = 1; i < 4; ++i) outline.bounds.AddBox(outline.sides[i].box);
}

SceneryBox::~SceneryBox() {
    if (listed) gSceneryBoxes.Remove(this);
    for (const WallSegment& side : outline.sides) RemoveWallCollider(&side);
    ReleaseModelInstance(model);
}

void SceneryBox::PlaceModel() {
    PlaceModelAt(model, *this);
}
